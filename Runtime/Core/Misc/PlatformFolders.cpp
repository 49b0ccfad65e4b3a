/*
 * Builds folder paths from one stored root, sets the backup attribute on files, and routes
 * preferences to the current store. The folder getters read the root anew on each call, so a
 * changed root shows at the next call. Boolean preferences are kept as strings and pass through
 * the string functions, which pick the store each time.
 */
#include "Runtime/Core/Misc/PlatformFolders.h"

#include "Platform/System/ExtendedAttributes.h"
#include "Runtime/Core/Strings/PathUtility.h"

#include <map>
#include <mutex>

namespace
{
std::mutex g_RootMutex;
std::string g_ApplicationRoot;

std::string UnderRoot(const char* relative)
{
    // An empty root must not be joined, or the result would be a path without the root.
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

// The lock covers only the choice of store; the call on it runs after release. An installed store
// therefore has to outlive such calls and handle its own locking.
PreferenceStore& GetPreferenceStore()
{
    static InProcessPreferenceStore inProcess;
    std::lock_guard<std::mutex> lock(g_PreferenceMutex);
    return g_PreferenceStore != nullptr ? *g_PreferenceStore : inProcess;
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
    // The copy is made while the lock is held, so callers never see a root being replaced.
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
    // Exclusion is a one-byte attribute with value 1; inclusion means having no attribute at all.
    if (exclude)
    {
        const char value = 1;
        return sys::SetExtendedAttribute(path, kBackupAttributeName, &value, 1);
    }
    return sys::RemoveExtendedAttribute(path, kBackupAttributeName);
}

void SetPreferenceStore(PreferenceStore* store)
{
    std::lock_guard<std::mutex> lock(g_PreferenceMutex);
    // Only the pointer is kept: the caller still owns the store, and values are not carried from
    // one store to another.
    g_PreferenceStore = store;
}

const char* GetSharedCacheFolderName()
{
    return "Shared";
}

bool GetPreferenceBool(const char* key, bool defaultValue)
{
    // A missing key reads as an empty string and so ends at the default, as do "Yes" and "true",
    // since the match is exact.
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
    // The null test comes first because the in-process store turns the key into a std::string.
    if (key == nullptr || !GetPreferenceStore().GetString(key, value))
        return std::string();
    return value;
}

void SetPreferenceString(const char* key, const std::string& value)
{
    if (key != nullptr)
        GetPreferenceStore().SetString(key, value);
}
