#pragma once

#include <string>

// The application's folders and preferences.
//
// The platform's own folders come from one configurable application root, the
// sandbox that the platform layer sets at start-up; tests point it at a
// temporary folder. Without a root every platform folder is empty.
void SetApplicationRootFolder(const std::string& root);
std::string GetApplicationRootFolder();
std::string GetApplicationBundlePath(); // <root>/Kavel.app
std::string GetDocumentsFolder();       // <root>/Documents
std::string GetLibraryFolderPath();     // <root>/Library
std::string GetCachesFolder();          // <root>/Library/Caches

// Marks a file to be left out of (or back in) device backups through the
// "user.com.apple.MobileBackup" extended attribute. True when the call worked.
bool SetExcludedFromBackup(const char* path, bool exclude);

// Where string preferences live. The platform layer installs its store; until
// then (and after SetPreferenceStore(nullptr)) an in-process store serves.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;
    // False when the key is missing.
    virtual bool GetString(const char* key, std::string& value) = 0;
    virtual void SetString(const char* key, const std::string& value) = 0;
};
void SetPreferenceStore(PreferenceStore* store);

// The asset-bundle cache's shared folder name.
const char* GetSharedCacheFolderName();

// "yes" is true and "no" false; anything else gives the default.
bool GetPreferenceBool(const char* key, bool defaultValue);
void SetPreferenceBool(const char* key, bool value);
// Empty when missing.
std::string GetPreferenceString(const char* key);
void SetPreferenceString(const char* key, const std::string& value);
