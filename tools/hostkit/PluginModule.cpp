#include "tools/hostkit/PluginModule.h"

#include "tools/hostkit/AtomicFile.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hostkit
{

namespace
{

#ifdef _WIN32
std::string LastSystemError()
{
  char text[256] = {};
  DWORD code = GetLastError();
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text - 1, nullptr);
  std::string message(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message.empty() ? "error " + std::to_string(code) : message;
}

void* OpenLibrary(const std::string& path, std::string* why)
{
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module)
    *why = LastSystemError();
  return reinterpret_cast<void*>(module);
}

void* FindSymbol(void* handle, const char* name)
{
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}

void CloseLibrary(void* handle)
{
  FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
#else
void* OpenLibrary(const std::string& path, std::string* why)
{
  // A bare file name would send dlopen searching the library path instead.
  std::string name = path.find('/') == std::string::npos ? "./" + path : path;
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle)
  {
    const char* message = dlerror();
    *why = message ? message : "unknown error";
  }
  return handle;
}

void* FindSymbol(void* handle, const char* name)
{
  return dlsym(handle, name);
}

void CloseLibrary(void* handle)
{
  dlclose(handle);
}
#endif

}  // namespace

PluginModule::~PluginModule()
{
  Unload();
}

bool PluginModule::Load(const std::string& path, std::string* error)
{
  Unload();
  modulePath = path;
  if (!FileExists(path))
  {
    if (error)
      *error = "plugin not found: " + path;
    return false;
  }
  std::string why;
  handle = OpenLibrary(path, &why);
  if (!handle)
  {
    if (error)
      *error = "cannot load plugin " + path + ": " + why;
    return false;
  }
  static const char* const kEntryNames[] = {"VSTPluginMain", "main"};
  for (const char* name : kEntryNames)
  {
    if (void* symbol = FindSymbol(handle, name))
    {
      entry = reinterpret_cast<VstPluginEntryProc>(symbol);
      entryName = name;
      return true;
    }
  }
  Unload();
  if (error)
    *error = "not a VST 2.4 plugin: " + path + " exports neither VSTPluginMain nor main";
  return false;
}

void PluginModule::Unload()
{
  if (handle)
    CloseLibrary(handle);
  handle = nullptr;
  entry = nullptr;
  entryName = "";
}

}  // namespace hostkit
