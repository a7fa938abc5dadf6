#pragma once
// What an editor window knows of its editor. The window keeps the link in its
// user data from its first message to its last, the editor keeps it while the
// window is its own; whichever lets go last frees it, so a window that
// outlives its editor (destroyed, or closed from another thread) finds a null
// editor instead of freed memory.
#include <atomic>
#include <memory>
#include <mutex>

class IGraphicsWin;

struct IEditorWindowLink : std::enable_shared_from_this<IEditorWindowLink>
{
  // Held by the window's thread while a message is inside the editor, so an
  // editor closed or destroyed from another thread waits for that message to
  // finish. Lock order: inMessage, then plugLock (a message moves a parameter
  // under plugLock for a moment); nothing that holds plugLock takes inMessage,
  // and the audio thread never does.
  std::recursive_mutex inMessage;
  // Null once the editor has let go of the window. Any thread.
  std::atomic<IGraphicsWin*> editor{nullptr};
  // An entry box's font (HFONT) left when the editor let go of the window
  // with the box still on it: deleted on the window's thread once the box,
  // a child, has gone with the window (at its last message).
  std::atomic<void*> orphanFont{nullptr};
};
