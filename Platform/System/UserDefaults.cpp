#include "Platform/System/UserDefaults.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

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
    if (!ReadPropertyListFileEntries(m_FilePath, m_Values, dropped, &error))
    {
        m_Values = PlistValue::MakeDictionary();
        SystemLog("Preferences file \"%s\" cannot be read (%s); it is kept as \"%s%s\" when preferences are next "
                  "saved",
                  m_FilePath.c_str(), error.c_str(), m_FilePath.c_str(), kSetAsideSuffix);
        m_SetAsideBeforeWrite = true;
        return;
    }
    for (const std::string& entry : dropped)
        SystemLog("Preferences file \"%s\": entry %s dropped", m_FilePath.c_str(), entry.c_str());
    if (!dropped.empty())
    {
        SystemLog("Preferences file \"%s\" was read in part; it is kept as \"%s%s\" when preferences are next saved",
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
    // A file that was not read whole holds what the store lacks: it moves
    // aside before the first write, and nothing is written if it cannot.
    if (m_SetAsideBeforeWrite)
    {
        const std::string setAside = m_FilePath + kSetAsideSuffix;
        if (std::rename(m_FilePath.c_str(), setAside.c_str()) != 0 && errno != ENOENT)
        {
            SystemLog("Preferences not saved: \"%s\" cannot be kept as \"%s\" (%s)", m_FilePath.c_str(),
                      setAside.c_str(), std::strerror(errno));
            return false;
        }
        m_SetAsideBeforeWrite = false;
    }
    return WriteFileAtomically(m_FilePath, text);
}
} // namespace sys
