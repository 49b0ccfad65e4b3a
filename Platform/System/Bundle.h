#pragma once

#include "Platform/System/PropertyList.h"

#include <set>
#include <string>

namespace sys
{
// An application bundle: a folder with an "Info.plist" and resources.
class Bundle
{
public:
    // A bundle without (or with an unreadable) Info.plist has an empty
    // information dictionary.
    explicit Bundle(std::string path);

    // The main bundle: the path set last, else "<sandbox root>/Kavel.app".
    static Bundle& Main();
    // Replaces the main bundle; main thread only, before anyone keeps a
    // reference to the old one.
    static void SetMainBundlePath(const std::string& path);

    const std::string& Path() const { return m_Path; }
    const PlistValue& InfoDictionary() const { return m_Info; }
    // Null when the key is missing.
    const PlistValue* ObjectForInfoDictionaryKey(const std::string& key) const;
    // "CFBundleIdentifier", empty when missing.
    std::string BundleIdentifier() const;
    // "<path>/<name>.<type>" when that file exists, else empty.
    std::string PathForResource(const std::string& name, const std::string& type) const;

    // Frameworks that are looked up at run time; all are present until a
    // driver or a test says otherwise.
    void SetFrameworkAvailable(const std::string& name, bool available);
    bool IsFrameworkAvailable(const std::string& name) const;

private:
    std::string m_Path;
    PlistValue m_Info;
    std::set<std::string> m_MissingFrameworks;
};
} // namespace sys
