#pragma once

#include <string>

namespace sys
{
// The application's sandbox: one configurable root folder holding
// "Documents", "Library", "Library/Caches" and "Library/Preferences". Without
// a root every folder is empty.
void SetSandboxRoot(const std::string& root);
std::string GetSandboxRoot();
std::string GetSandboxDocumentsPath();
std::string GetSandboxLibraryPath();
std::string GetSandboxCachesPath();
std::string GetSandboxPreferencesPath();
// Creates the folders above when missing. False when one could not be made.
bool CreateSandboxFolders();
// Creates the folder and its missing parents.
bool MakeFolders(const std::string& path);
} // namespace sys
