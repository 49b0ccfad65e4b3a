#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths use '/' as the separator throughout the engine.

// a when b is empty, b when a is empty; else exactly one '/' at the seam (one
// of b's is dropped when both have one, one is added when neither has).
std::string JoinPath(std::string_view a, std::string_view b);
// path + "." + extension, or the path when the extension is empty.
std::string AppendPathExtension(std::string_view path, std::string_view extension);
// The characters after the last '.' of the last component; empty without one.
std::string GetPathExtension(std::string_view path);
// The path without its extension; unchanged when the last '.' is in a folder name.
std::string StripPathExtension(std::string_view path);
// The characters after the last '/', or the whole path.
std::string GetLastPathComponent(std::string_view path);
// The parent: "a/b/c" -> "a/b", "a/b/" -> "a", "/a" -> "/", "a" -> "", "a//b" -> "a".
std::string RemoveLastPathComponent(std::string_view path, std::string_view separators = "/");
// The characters after the first '/', or empty.
std::string SkipFirstPathComponent(std::string_view path);
// Drops a first '/' that is followed by something other than '/'.
std::string RemoveLeadingSlash(std::string_view path);
// Every '\' becomes '/', in place.
void ConvertBackslashesToSlashes(std::string& path);
// Anchored: after the prefix when the path begins with it; otherwise after its
// first occurrence anywhere; the path itself when the prefix is not found.
// Then skips '/' characters. The result points into the path.
const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored);
