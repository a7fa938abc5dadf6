#pragma once
#include <string>

namespace hostkit {

// The system's dynamic loader: LoadLibrary on Windows, dlopen elsewhere. One thread.
void* OpenSharedLibrary(const std::string& path, std::string* why);
void* FindLibrarySymbol(void* handle, const char* name);
void CloseSharedLibrary(void* handle);

}  // namespace hostkit
