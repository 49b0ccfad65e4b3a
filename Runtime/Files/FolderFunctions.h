#pragma once

#include <string>

// The application's folders that are made on demand, and folder creation
// through the path's handler (so archive and memory paths behave as files do).

// The documents and caches folders, created when missing; empty on failure.
std::string GetPersistentDataPath();
std::string GetTemporaryCachePath();

// Creates base path + 32 hexadecimal digits, trying a fresh name up to the
// given number of times; logs a warning per failed attempt. Empty when every
// attempt failed.
std::string CreateUniqueFolder(const std::string& basePath, int attempts);
std::string CreateUniqueTempFolder(const std::string& prefix, int attempts);

// True when the path is (now) a directory.
bool CreateDirectoryIfNeeded(const char* path, bool withParents);
// Creates the folder and every missing parent. A relative path is resolved
// against the current directory.
bool CreateDirectoryRecursive(const std::string& path);
// True when the path is an existing file or an empty one could be created;
// false for a directory.
bool EnsureFileExists(const std::string& path);
// False when nothing exists at the path.
bool DeleteIfExists(const std::string& path, bool recursive);
