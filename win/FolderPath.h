#pragma once
// Folder parts of Windows paths, as the editor's folder queries and the file
// chooser report them.
#include <string>

// Longest path or folder text the dialogs and module queries handle.
constexpr int kPathTextLimit = 255;

// Any thread. The path up to and including its last backslash ("C:\Plugins\"
// for "C:\Plugins\x.dll"); empty when there is no backslash or the last one
// ends the path.
std::string FolderOfModulePath(const char* path);

// Any thread. Drive and directory of a chosen file ("C:" + "\Music\"), as the
// file chooser remembers them; empty when the path has neither.
std::string DriveAndDirectory(const char* path);
