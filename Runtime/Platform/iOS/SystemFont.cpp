#include "Runtime/Platform/iOS/SystemFont.h"

#include "Platform/System/Fonts.h"

namespace
{
// The path goes through a buffer of this size; one that does not fit is left empty.
constexpr size_t kMaxFontPathBytes = 256;
} // namespace

SystemFontInfo FindSystemFont(const std::string& family, bool bold, bool italic)
{
    SystemFontInfo info;
    const std::optional<sys::FontDescriptor> match = sys::MatchFontDescriptor(family, bold, italic);
    if (!match)
        return info;
    if (match->path.size() < kMaxFontPathBytes)
        info.path = match->path;
    info.familyName = match->family;
    info.fontName = match->fontName;
    info.styleName = match->style;
    info.italic = match->italic;
    info.bold = match->bold;
    return info;
}
