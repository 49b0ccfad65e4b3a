/*
 * Wraps the Linux xattr calls so that callers can leave out the "user." prefix. The three
 * functions reject null paths and names before any system call.
 */
#include "Platform/System/ExtendedAttributes.h"

#include <cstring>
#include <sys/xattr.h>

namespace sys
{
namespace
{
// "color" and "user.color" both become "user.color" and so reach the same attribute.
std::string UserName(const char* name)
{
    return std::strncmp(name, "user.", 5) == 0 ? std::string(name) : std::string("user.") + name;
}
} // namespace

bool SetExtendedAttribute(const char* path, const char* name, const void* data, size_t size)
{
    if (path == nullptr || name == nullptr)
        return false;
    // Flags of 0 create the attribute or replace its value.
    return ::setxattr(path, UserName(name).c_str(), data, size, 0) == 0;
}

bool RemoveExtendedAttribute(const char* path, const char* name)
{
    if (path == nullptr || name == nullptr)
        return false;
    return ::removexattr(path, UserName(name).c_str()) == 0;
}

bool GetExtendedAttribute(const char* path, const char* name, std::string& value)
{
    if (path == nullptr || name == nullptr)
        return false;
    const std::string full = UserName(name);
    const ssize_t size = ::getxattr(path, full.c_str(), nullptr, 0);
    if (size < 0)
        return false;
    value.resize(static_cast<size_t>(size));
    const ssize_t read = ::getxattr(path, full.c_str(), value.data(), value.size());
    if (read < 0)
        return false;
    // The second call's count decides, so an attribute that shrank in between leaves no stale
    // tail.
    value.resize(static_cast<size_t>(read));
    return true;
}
} // namespace sys
