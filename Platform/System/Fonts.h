#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys
{
// An installed font face, as the system's font descriptors describe it.
struct FontDescriptor
{
    std::string path;
    std::string family;
    std::string fontName; // the PostScript name
    std::string style;
    bool bold = false;
    bool italic = false;
};

// The folders whose font files count as installed (searched with their
// subfolders); "/usr/share/fonts" unless set. Main thread sets them.
std::vector<std::string> GetFontFolders();
void SetFontFolders(const std::vector<std::string>& folders);

// The installed face of exactly that family that best matches the traits:
// both traits equal, else one, else the family's regular face. None when the
// family is not installed. Thread-safe; the folders are scanned once per
// folder list.
std::optional<FontDescriptor> MatchFontDescriptor(const std::string& family, bool bold, bool italic);
} // namespace sys
