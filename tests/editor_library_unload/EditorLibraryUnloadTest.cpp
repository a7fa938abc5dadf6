// A host closes the editor and the instance on a worker thread, unloads the
// library, and only then lets its GUI thread handle messages again: the
// editor's window must be destroyed there without its procedure having gone
// with the library, and its class must be given up.
#include <gtest/gtest.h>
#include <windows.h>

#include <thread>

#include "vst/VstAbi.h"

namespace {

intptr_t VST_CALLCONV Host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
  return opcode == audioMasterVersion ? 2400 : 0;
}

LRESULT CALLBACK ParentProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
  return DefWindowProcA(w, m, wp, lp);
}

HWND MakeParent()
{
  WNDCLASSA wc = {};
  wc.lpfnWndProc = ParentProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TamblorUnloadTestParent";
  RegisterClassA(&wc);
  return CreateWindowExA(0, wc.lpszClassName, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 400, 560, nullptr,
                         nullptr, wc.hInstance, nullptr);
}

// Handles the thread's messages until done() or a few seconds have passed.
template <typename Done>
bool PumpUntil(Done done)
{
  const DWORD start = GetTickCount();
  while (!done() && GetTickCount() - start < 5000) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
  return done();
}

}  // namespace

TEST(EditorLibraryUnload, AnEditorClosedOnAWorkerThreadLeavesNoWindowOfAnUnloadedLibrary)
{
  HMODULE library = LoadLibraryA("Tamblor.dll");
  ASSERT_NE(library, nullptr);
  auto entry = reinterpret_cast<VstPluginEntryProc>(reinterpret_cast<void*>(GetProcAddress(library, "VSTPluginMain")));
  ASSERT_NE(entry, nullptr);
  AEffect* effect = entry(&Host);
  ASSERT_NE(effect, nullptr);
  effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
  HWND parent = MakeParent();
  ASSERT_NE(parent, nullptr);
  ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1);
  HWND editorWindow = GetWindow(parent, GW_CHILD);
  ASSERT_NE(editorWindow, nullptr);
  int painted = 0;
  PumpUntil([&] { return ++painted > 20; });  // its first paints and timer ticks
  std::thread([effect] {
    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
  }).join();
  FreeLibrary(library);

  // The GUI thread handles its messages again (a crash here is the fault).
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(editorWindow); }));
  WNDCLASSA registered;
  EXPECT_FALSE(GetClassInfoA(library, "IAudioPluginWndClass", &registered)) << "the class outlived its window";
  DestroyWindow(parent);
}
