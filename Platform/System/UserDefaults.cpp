#include "Platform/System/UserDefaults.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Sandbox.h"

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
    if (m_FilePath.empty() || !ReadPropertyListFile(m_FilePath, m_Values) ||
        m_Values.GetType() != PlistValue::Type::Dictionary)
        m_Values = PlistValue::MakeDictionary();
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
    return WriteFileAtomically(m_FilePath, text);
}
} // namespace sys
