/*
 * Keeps one root path behind a mutex and derives the sandbox folders from it on each call, so a
 * new root takes effect at once. Setting the root touches no disk; CreateSandboxFolders makes the
 * folders and needs the root set first.
 */
#include "Platform/System/Sandbox.h"

#include <cerrno>
#include <mutex>
#include <sys/stat.h>

namespace sys
{
namespace
{
std::mutex g_Mutex;
std::string g_Root;

std::string Under(const char* relative)
{
    const std::string root = GetSandboxRoot();
    if (root.empty())
        return std::string();
    return root.back() == '/' ? root + relative : root + "/" + relative;
}
} // namespace

void SetSandboxRoot(const std::string& root)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Root = root;
}

std::string GetSandboxRoot()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Root;
}

std::string GetSandboxDocumentsPath()
{
    return Under("Documents");
}

std::string GetSandboxLibraryPath()
{
    return Under("Library");
}

std::string GetSandboxCachesPath()
{
    return Under("Library/Caches");
}

std::string GetSandboxPreferencesPath()
{
    return Under("Library/Preferences");
}

bool MakeFolders(const std::string& path)
{
    if (path.empty())
        return false;
    // Starting at 1 skips a leading slash: "/a/b" makes "/a", then "/a/b". At npos, substr yields
    // the whole path and the loop ends.
    for (size_t at = path.find('/', 1);; at = path.find('/', at + 1))
    {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    // EEXIST is also reported for a plain file, so the final path must prove to be a folder.
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool CreateSandboxFolders()
{
    if (GetSandboxRoot().empty())
        return false;
    // "Library" needs no call of its own, being the parent of Caches.
    return MakeFolders(GetSandboxDocumentsPath()) && MakeFolders(GetSandboxCachesPath()) &&
           MakeFolders(GetSandboxPreferencesPath());
}
} // namespace sys
