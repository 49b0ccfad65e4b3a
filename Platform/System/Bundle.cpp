/*
 * Reads a bundle folder's Info.plist once at construction and answers lookups of its keys and
 * resource files. The main bundle is made on first use or replaced by path, and it also records
 * which frameworks count as missing.
 */
#include "Platform/System/Bundle.h"

#include "Platform/System/Sandbox.h"

#include <memory>
#include <sys/stat.h>

namespace sys
{
namespace
{
std::unique_ptr<Bundle> g_Main;

std::string DefaultMainBundlePath()
{
    const std::string root = GetSandboxRoot();
    return root.empty() ? std::string() : root + "/Kavel.app";
}
} // namespace

Bundle::Bundle(std::string path) : m_Path(std::move(path))
{
    // A plist whose root is, say, an array is treated like a missing one, so m_Info always starts
    // out as a dictionary.
    if (m_Path.empty() || !ReadPropertyListFile(m_Path + "/Info.plist", m_Info) ||
        m_Info.GetType() != PlistValue::Type::Dictionary)
        m_Info = PlistValue::MakeDictionary();
}

Bundle& Bundle::Main()
{
    // The default path is worked out only here, on first use. A sandbox root that changes later
    // has no effect on a main bundle that exists.
    if (!g_Main)
        g_Main = std::make_unique<Bundle>(DefaultMainBundlePath());
    return *g_Main;
}

void Bundle::SetMainBundlePath(const std::string& path)
{
    g_Main = std::make_unique<Bundle>(path);
}

const PlistValue* Bundle::ObjectForInfoDictionaryKey(const std::string& key) const
{
    return m_Info.Find(key);
}

std::string Bundle::BundleIdentifier() const
{
    const PlistValue* value = m_Info.Find("CFBundleIdentifier");
    return value != nullptr && value->GetType() == PlistValue::Type::String ? value->StringValue() : std::string();
}

std::string Bundle::PathForResource(const std::string& name, const std::string& type) const
{
    if (m_Path.empty() || name.empty())
        return std::string();
    std::string path = m_Path + "/" + name;
    if (!type.empty())
        path += "." + type;
    struct stat info;
    // Only a regular file counts; a folder of that name gives an empty string. Name "a" with type
    // "png" looks for "a.png", and an empty type adds no dot.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : std::string();
}

void Bundle::SetFrameworkAvailable(const std::string& name, bool available)
{
    if (available)
        m_MissingFrameworks.erase(name);
    else
        m_MissingFrameworks.insert(name);
}

bool Bundle::IsFrameworkAvailable(const std::string& name) const
{
    // Only missing names are stored, so a name never mentioned counts as available.
    return m_MissingFrameworks.count(name) == 0;
}
} // namespace sys
