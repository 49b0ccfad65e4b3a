#pragma once

#include "Platform/System/PlatformString.h"

#include <string>

// Conversions between platform and engine strings, through UTF-8. Null input
// and bytes that are not UTF-8 give empty strings, never null.
std::string MakeStringFromNSString(const sys::PlatformString* string);
sys::PlatformStringRef MakeNSStringFromString(const std::string& string);
sys::PlatformStringRef MakeNSStringFromCString(const char* string);

// The main bundle's identifier and the application's version
// ("CFBundleShortVersionString", else "CFBundleVersion"), read once into the
// application-information record.
std::string GetBundleIdentifier();
std::string GetApplicationVersion();

// Folders, made on the first call and kept for the process; null when the
// platform gives none.
const char* GetBundlePath();
const char* GetDocumentsDirectory();
const char* GetLibraryDirectory();
const char* GetCachesDirectory();

// Sets (or removes) the "com.apple.MobileBackup" attribute that keeps the
// file out of device backups. True on success.
bool SetNoBackupFlag(const char* path, bool noBackup);

// The system fonts the font system falls back on, ending with null.
const char* const* GetSystemFallbackFonts();

// Installs the shell's uncaught-exception handler, which logs the exception
// and then calls the handler installed before it.
void InstallUncaughtExceptionHandler();
// Ends the process at once, abnormally.
[[noreturn]] void TerminateOnUnhandledException();
