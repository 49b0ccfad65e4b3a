#pragma once

#include <cstdint>
#include <set>
#include <string>

// File functions on plain path strings; each picks the path's handler through
// the FileSystem.

// Made absolute first, then asked of the owning handler.
bool DirectoryExists(const char* path);
// False for a directory.
bool FileExists(const char* path);
// The path as given, not made absolute.
bool PathExists(const char* path);
bool IsAbsolutePath(const char* path);
std::string PathToAbsolutePath(const char* path);

// The direct children's paths. True also when the folder cannot be listed.
bool GetFolderContentsAtPath(const char* path, uint32_t filterFlags, std::set<std::string>& paths);

// False (and the text untouched) when the file cannot be opened or is over
// 0x7FFFFFEF bytes; an empty file is true.
bool ReadStringFromFile(std::string& text, const char* path);
// Creates or truncates; true only when every byte reached the file.
bool WriteBytesToFile(const void* data, uint64_t length, const char* path);
// True only when all the bytes asked for were read.
bool ReadFromFile(const char* path, void* buffer, uint64_t position, uint64_t length);
bool DeleteFileOrDirectory(const char* path);
// Creates the last component only; true when it is (now) a directory. Prints
// "CreateDirectory '<path>' failed: <reason>" when the creation fails.
bool CreateDirectory(const char* path);
uint64_t GetFileLength(const char* path);
bool SetFileFlags(const char* path, uint32_t mask, uint32_t flags);
bool IsFileLocked(const char* path);
