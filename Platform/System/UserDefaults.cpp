#include "Platform/System/UserDefaults.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace sys
{
namespace
{
std::mutex g_StandardMutex;
std::unique_ptr<UserDefaults> g_Standard;

std::string StandardFilePath()
{
    const std::string folder = GetSandboxPreferencesPath();
    if (folder.empty())
        return std::string();
    std::string identifier = Bundle::Main().BundleIdentifier();
    // The identifier names a file; one that could leave the folder is not used.
    if (identifier.empty() || identifier.find('/') != std::string::npos || identifier[0] == '.')
        identifier = "preferences";
    return folder + "/" + identifier + ".plist";
}

// Links the file under the first free name of "<path>.corrupt",
// "<path>.corrupt.2", "<path>.corrupt.3", ...: a link never replaces a name,
// so an earlier copy survives, and the file stays in place until the atomic
// write replaces it, so an interrupted save loses nothing. `keptAs` is empty
// when the file is gone and there is nothing to keep.
bool KeepSetAsideCopy(const std::string& path, std::string& keptAs)
{
    constexpr int kMostCopies = 1000;
    for (int number = 1; number <= kMostCopies; ++number)
    {
        keptAs = path + kSetAsideSuffix;
        if (number > 1)
            keptAs += "." + std::to_string(number);
        if (::link(path.c_str(), keptAs.c_str()) == 0)
            return true;
        if (errno == ENOENT)
        {
            keptAs.clear();
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}
} // namespace

UserDefaults::UserDefaults(std::string filePath) : m_FilePath(std::move(filePath))
{
    m_Values = PlistValue::MakeDictionary();
    if (m_FilePath.empty())
        return;
    struct stat info;
    if (::stat(m_FilePath.c_str(), &info) != 0 && errno == ENOENT)
        return;
    std::vector<std::string> dropped;
    std::string error;
    std::string damage;
    if (!ReadPropertyListFileEntries(m_FilePath, m_Values, dropped, &error, &damage))
    {
        m_Values = PlistValue::MakeDictionary();
        SystemLog("Preferences file \"%s\" cannot be read (%s); it is set aside as \"%s%s\" (or that name with "
                  "the next free number) when preferences are next saved",
                  m_FilePath.c_str(), error.c_str(), m_FilePath.c_str(), kSetAsideSuffix);
        m_SetAsideBeforeWrite = true;
        return;
    }
    for (const std::string& entry : dropped)
        SystemLog("Preferences file \"%s\": entry %s dropped", m_FilePath.c_str(), entry.c_str());
    if (!damage.empty())
        SystemLog("Preferences file \"%s\" is damaged (%s); the %zu entries read whole before the damage are kept",
                  m_FilePath.c_str(), damage.c_str(), m_Values.DictionaryItems().size());
    if (!dropped.empty() || !damage.empty())
    {
        SystemLog("Preferences file \"%s\" was read in part; it is set aside as \"%s%s\" (or that name with the "
                  "next free number) when preferences are next saved",
                  m_FilePath.c_str(), m_FilePath.c_str(), kSetAsideSuffix);
        m_SetAsideBeforeWrite = true;
    }
}

UserDefaults& UserDefaults::Standard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    if (!g_Standard)
        g_Standard = std::make_unique<UserDefaults>(StandardFilePath());
    return *g_Standard;
}

void UserDefaults::ResetStandard()
{
    std::lock_guard<std::mutex> lock(g_StandardMutex);
    g_Standard.reset();
}

bool UserDefaults::ObjectForKey(const std::string& key, PlistValue& value) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const PlistValue* found = m_Values.Find(key);
    if (found == nullptr)
        return false;
    value = *found;
    return true;
}

void UserDefaults::SetObject(const std::string& key, PlistValue value)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.DictionaryItems()[key] = std::move(value);
}

void UserDefaults::RemoveObject(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.DictionaryItems().erase(key);
}

bool UserDefaults::Synchronize()
{
    if (m_FilePath.empty())
        return false;
    // One writer at a time, so an older snapshot never lands last.
    std::lock_guard<std::mutex> syncLock(m_SyncMutex);
    std::string text;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        text = WritePropertyList(m_Values);
    }
    const size_t slash = m_FilePath.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(m_FilePath.substr(0, slash)))
        return false;
    // A file that was not read whole holds what the store lacks: a copy of
    // it is kept before the first write, and nothing is written if it cannot.
    if (m_SetAsideBeforeWrite)
    {
        std::string keptAs;
        if (!KeepSetAsideCopy(m_FilePath, keptAs))
        {
            SystemLog("Preferences not saved: \"%s\" cannot be set aside as \"%s%s\" (%s)", m_FilePath.c_str(),
                      m_FilePath.c_str(), kSetAsideSuffix, std::strerror(errno));
            return false;
        }
        if (!keptAs.empty())
            SystemLog("Preferences file \"%s\" kept as \"%s\"", m_FilePath.c_str(), keptAs.c_str());
        m_SetAsideBeforeWrite = false;
    }
    return WriteFileAtomically(m_FilePath, text);
}
} // namespace sys
