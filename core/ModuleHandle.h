#pragma once

// The library's own module handle (an HINSTANCE on Windows): stored by the
// library entry when the module is loaded, read by the editor window for its
// window class and image resources. Null until stored. Any thread.
void* PluginModuleHandle();
void StorePluginModuleHandle(void* module);
