#pragma once

#include <string>

// An installed font found by family and style; every string empty and both
// flags false when nothing was found.
struct SystemFontInfo
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string path;
    bool bold = false;
    bool italic = false;
};

// The installed face of the family that matches the traits best, for the
// font system's fonts requested by name.
SystemFontInfo FindSystemFont(const std::string& family, bool bold, bool italic);
