#pragma once

#include <string>

namespace sys
{
// File extended attributes. Linux keeps user attributes in the "user."
// namespace, so names without it get that prefix. True when the call worked;
// a file system that refuses attributes makes them fail.
bool SetExtendedAttribute(const char* path, const char* name, const void* data, size_t size);
bool RemoveExtendedAttribute(const char* path, const char* name);
// False when the attribute is missing.
bool GetExtendedAttribute(const char* path, const char* name, std::string& value);
} // namespace sys
