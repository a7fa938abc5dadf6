#pragma once
// A top-level window that hosts a plugin editor, with the message pump and
// the child-window count the editor tests need: a Windows window, or on Linux
// an X window (Handle is its id as a pointer-sized value); Create answers
// false without a display. The thread that creates the window owns it and
// must pump it.

#include <string>

namespace validate {

class EditorParentWindow
{
public:
  EditorParentWindow() = default;
  ~EditorParentWindow();
  EditorParentWindow(const EditorParentWindow&) = delete;
  EditorParentWindow& operator=(const EditorParentWindow&) = delete;

  static bool Supported();
  bool Create(std::string* why);
  void* Handle() const { return handle; }
  // Dispatches this thread's window messages for about `milliseconds`.
  void Pump(int milliseconds);
  // Windows below the parent (any depth).
  int ChildCount() const;

private:
  void* handle = nullptr;
  void* connection = nullptr;  // the X display connection (Linux)
};

}  // namespace validate
