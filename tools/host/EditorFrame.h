#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tools/host/CommandLine.h"

// A top-level window of this build's window system that holds the plugin's
// editor: the one thing the editor command does differently per platform.
// Main thread, like the editor it holds.
class EditorFrame
{
public:
  // The host's idle work for the editor (effEditIdle, or a CLAP plugin's timers and file descriptors).
  using Idle = std::function<void()>;
  virtual ~EditorFrame() = default;
  // What effEditOpen gets as the parent window.
  virtual void* ParentHandle() = 0;
  // Gives the frame's inside the editor's size.
  virtual void Fit(int width, int height) = 0;
  // Lets the editor paint and idle for about half a second.
  virtual void Pump(const Idle& idle) = 0;
  // Real input as a user's mouse gives it: press at (x, y), move up dy pixels
  // in two steps, release; warns instead where the window system cannot fake input.
  virtual void Drag(const Idle& idle, const PointerDrag& drag) = 0;
  // The frame's inside as RGBA rows, the editor's child window included.
  virtual bool Capture(int width, int height, std::vector<uint8_t>* rgba) = 0;
};

// A shown frame of width x height, or null after reporting why not.
std::unique_ptr<EditorFrame> OpenEditorFrame(int width, int height);
