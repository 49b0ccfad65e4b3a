/*
 * Joins, splits and trims paths purely as text, without looking at the file system. Most functions
 * take views and return new strings, while ConvertBackslashesToSlashes edits its argument and
 * SkipPathPrefix returns a pointer into its input. GetPathExtension and StripPathExtension share
 * ExtensionDot, so they agree on where an extension starts.
 */
#include "Runtime/Core/Strings/PathUtility.h"

#include <cstring>

std::string JoinPath(std::string_view a, std::string_view b)
{
    if (b.empty())
        return std::string(a);
    if (a.empty())
        return std::string(b);
    std::string result;
    result.reserve(a.size() + b.size() + 1);
    result.append(a);
    const bool aEnds = a.back() == '/';
    const bool bBegins = b.front() == '/';
    // "a/" and "/b" give "a/b"; only one slash of b is dropped, so "a/" and "//b" give "a//b".
    if (aEnds && bBegins)
        result.append(b.substr(1));
    else
    {
        if (!aEnds && !bBegins)
            result.push_back('/');
        result.append(b);
    }
    return result;
}

std::string AppendPathExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result.push_back('.');
        result.append(extension);
    }
    return result;
}

namespace
{
// Position of the extension's '.', or npos when the last component has none.
size_t ExtensionDot(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return dot;
    // In "a.b/c" the dot at 1 lies before the slash at 3 and belongs to a folder. A leading dot
    // does count: ".cfg" has the extension "cfg" and strips to an empty path.
    const size_t slash = path.rfind('/');
    if (slash != std::string_view::npos && slash > dot)
        return std::string_view::npos;
    return dot;
}
} // namespace

std::string GetPathExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot + 1));
}

std::string StripPathExtension(std::string_view path)
{
    const size_t dot = ExtensionDot(path);
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

std::string GetLastPathComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string RemoveLastPathComponent(std::string_view path, std::string_view separators)
{
    auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
    // Trailing separators.
    size_t end = path.size();
    while (end > 0 && isSeparator(path[end - 1]))
        --end;
    if (end == 0)
        return std::string();
    // The separator before the last component.
    size_t i = end;
    // For "a//b" this stops at 3, just after the second slash; the next loop steps back over both
    // slashes to 1, leaving "a".
    while (i > 0 && !isSeparator(path[i - 1]))
        --i;
    if (i == 0)
        return std::string();
    // Separators before it.
    while (i > 0 && isSeparator(path[i - 1]))
        --i;
    // Only separators stood before the last component, so the parent is the root, written as "/"
    // whatever set was passed.
    if (i == 0)
        return std::string("/");
    return std::string(path.substr(0, i));
}

std::string SkipFirstPathComponent(std::string_view path)
{
    const size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(slash + 1));
}

std::string RemoveLeadingSlash(std::string_view path)
{
    // "/" alone and "//a" come back unchanged.
    if (path.size() >= 2 && path[0] == '/' && path[1] != '/')
        return std::string(path.substr(1));
    return std::string(path);
}

void ConvertBackslashesToSlashes(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
}

const char* SkipPathPrefix(const char* path, const char* prefix, size_t prefixLength, bool anchored)
{
    const char* p = nullptr;
    if (anchored)
    {
        // The comparison stops at the path's terminator, so a path shorter than the prefix simply
        // does not match.
        if (std::strncmp(path, prefix, prefixLength) == 0)
            p = path + prefixLength;
    }
    else
    {
        const std::string_view haystack(path);
        const size_t found = haystack.find(std::string_view(prefix, prefixLength));
        if (found != std::string_view::npos)
            p = path + found + prefixLength;
    }
    if (p == nullptr)
        p = path;
    // Runs even when no prefix was found, so "/a" still becomes "a". Searching "x/data/a" for
    // "data" unanchored leaves "/a", then "a".
    while (*p == '/')
        ++p;
    return p;
}
