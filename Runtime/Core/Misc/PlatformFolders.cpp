#include "Runtime/Core/Misc/PlatformFolders.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemEntry.h"

#include <map>
#include <mutex>
#include <sys/xattr.h>

namespace
{
std::mutex g_RootMutex;
std::string g_ApplicationRoot;

std::string UnderRoot(const char* relative)
{
    const std::string root = GetApplicationRootFolder();
    return root.empty() ? std::string() : JoinPath(root, relative);
}

const char* const kBackupAttributeName = "user.com.apple.MobileBackup";

class InProcessPreferenceStore : public PreferenceStore
{
public:
    bool GetString(const char* key, std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = m_Values.find(key);
        if (it == m_Values.end())
            return false;
        value = it->second;
        return true;
    }
    void SetString(const char* key, const std::string& value) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Values[key] = value;
    }

private:
    std::mutex m_Mutex;
    std::map<std::string, std::string> m_Values;
};

std::mutex g_PreferenceMutex;
PreferenceStore* g_PreferenceStore = nullptr;

PreferenceStore& GetPreferenceStore()
{
    static InProcessPreferenceStore inProcess;
    std::lock_guard<std::mutex> lock(g_PreferenceMutex);
    return g_PreferenceStore != nullptr ? *g_PreferenceStore : inProcess;
}

// An existing application folder, or the folder created with its parents.
std::string EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    if (DirectoryExists(folder.c_str()))
        return folder;
    return CreateDirectoryRecursive(folder) ? folder : std::string();
}

bool CreateOneDirectory(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.CreateAsDirectory();
}
} // namespace

void SetApplicationRootFolder(const std::string& root)
{
    std::lock_guard<std::mutex> lock(g_RootMutex);
    g_ApplicationRoot = root;
}

std::string GetApplicationRootFolder()
{
    std::lock_guard<std::mutex> lock(g_RootMutex);
    return g_ApplicationRoot;
}

std::string GetApplicationBundlePath()
{
    return UnderRoot("Kavel.app");
}

std::string GetDocumentsFolder()
{
    return UnderRoot("Documents");
}

std::string GetLibraryFolderPath()
{
    return UnderRoot("Library");
}

std::string GetCachesFolder()
{
    return UnderRoot("Library/Caches");
}

bool SetExcludedFromBackup(const char* path, bool exclude)
{
    if (path == nullptr)
        return false;
    if (exclude)
    {
        const char value = 1;
        return setxattr(path, kBackupAttributeName, &value, 1, 0) == 0;
    }
    return removexattr(path, kBackupAttributeName) == 0;
}

void SetPreferenceStore(PreferenceStore* store)
{
    std::lock_guard<std::mutex> lock(g_PreferenceMutex);
    g_PreferenceStore = store;
}

std::string GetPersistentDataPath()
{
    return EnsureFolder(GetDocumentsFolder());
}

std::string GetTemporaryCachePath()
{
    return EnsureFolder(GetCachesFolder());
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}

std::string CreateUniqueFolder(const std::string& basePath, int attempts)
{
    for (int attempt = 0; attempt < attempts; ++attempt)
    {
        uint8_t uuid[16];
        NewUUID(uuid);
        const std::string candidate = basePath + UUIDToString(uuid);
        FileSystemEntry entry(candidate.c_str());
        if (entry.Exists())
        {
            LogMessage(FormatString("Temporary cache directory '%s' exists", candidate.c_str()).c_str(), 0, "",
                       __LINE__, kLogModeWarningWithLocation);
            continue;
        }
        if (entry.CreateAsDirectory())
            return candidate;
        LogMessage(FormatString("Failed to create temporary cache directory '%s'", candidate.c_str()).c_str(), 0, "",
                   __LINE__, kLogModeWarningWithLocation);
    }
    return std::string();
}

std::string CreateUniqueTempFolder(const std::string& prefix, int attempts)
{
    return CreateUniqueFolder(prefix, attempts);
}

bool CreateDirectoryIfNeeded(const char* path, bool withParents)
{
    FileSystemEntry entry(path);
    if (entry.Exists())
        return entry.IsDirectory();
    if (withParents)
        return CreateDirectoryRecursive(path != nullptr ? path : "");
    return entry.CreateAsDirectory();
}

namespace
{
bool CreateDirectoryRecursiveAbsolute(const std::string& path)
{
    if (path.empty())
        return true;
    FileSystemEntry entry(path.c_str());
    if (entry.IsExistingDirectory())
        return true;
    const std::string parent = RemoveLastPathComponent(path);
    if (!parent.empty())
    {
        FileSystemEntry parentEntry(parent.c_str());
        if (!parentEntry.IsExistingDirectory() && !CreateDirectoryRecursiveAbsolute(parent))
            return false;
    }
    if (entry.Exists())
        return false; // a file stands where the folder should be
    return CreateOneDirectory(path);
}
} // namespace

bool CreateDirectoryRecursive(const std::string& path)
{
    if (path.empty())
        return true;
    // A relative path without any '/' has an empty parent; it is still
    // created, relative to the current directory like every other path.
    FileSystem* fileSystem = GetFileSystem();
    return CreateDirectoryRecursiveAbsolute(fileSystem != nullptr ? fileSystem->ToAbsolute(path.c_str()) : path);
}

bool EnsureFileExists(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    if (entry.Exists())
        return !entry.IsDirectory();
    return entry.CreateAsFile();
}

bool DeleteIfExists(const std::string& path, bool recursive)
{
    FileSystemEntry entry(path.c_str());
    if (!entry.Exists())
        return false;
    return entry.Delete(recursive);
}

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    const std::string value = GetPreferenceString(key);
    if (value == "yes")
        return true;
    if (value == "no")
        return false;
    return defaultValue;
}

void SetPreferenceBool(const char* key, bool value)
{
    SetPreferenceString(key, value ? "yes" : "no");
}

std::string GetPreferenceString(const char* key)
{
    std::string value;
    if (key == nullptr || !GetPreferenceStore().GetString(key, value))
        return std::string();
    return value;
}

void SetPreferenceString(const char* key, const std::string& value)
{
    if (key != nullptr)
        GetPreferenceStore().SetString(key, value);
}
