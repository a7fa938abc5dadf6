/*
 * Wraps the system's dynamic loader in three free functions that share an opaque handle, with one
 * set of bodies for Windows and one for other systems. The handle from a successful open goes to
 * the symbol lookup and at the end to the close call, after which pointers looked up through it
 * must not be used. A null handle means the open failed and the reason is in why.
 */
#include "tools/hostkit/SharedLibrary.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit {

#ifdef _WIN32
namespace {

std::string LastSystemError()
{
  char text[256] = {};
  // Read first, because a later system call could overwrite the thread's error code.
  DWORD code = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text - 1,
                 nullptr);
  std::string message(text);
  // System messages end in a line break, which would split the caller's error line.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

}  // namespace

void* OpenSharedLibrary(const std::string& path, std::string* why)
{
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module)
    *why = LastSystemError();
  return reinterpret_cast<void*>(module);
}

void* FindLibrarySymbol(void* handle, const char* name)
{
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

void CloseSharedLibrary(void* handle)
{
  FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
#else
void* OpenSharedLibrary(const std::string& path, std::string* why)
{
  // A bare file name would send dlopen searching the library path instead.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
  // the library's symbols from satisfying those of libraries loaded later.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* message = dlerror();
    *why = message ? message : "unknown error";
  }
  return handle;
}

void* FindLibrarySymbol(void* handle, const char* name)
{
  return dlsym(handle, name);
}

void CloseSharedLibrary(void* handle)
{
  dlclose(handle);
}
#endif

}  // namespace hostkit
