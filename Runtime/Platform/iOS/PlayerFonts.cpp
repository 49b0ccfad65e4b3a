/*
 * Registers the font class with the engine and plugs the iOS font search into the font system,
 * through an adapter that turns the platform's search result into the font system's match type.
 */
#include "Runtime/Platform/iOS/PlayerFonts.h"

#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/SystemFont.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontFaces.h"

namespace
{
TextRenderingPrivate::SystemFontMatch LookUpSystemFont(const std::string& family, bool bold, bool italic)
{
    SystemFontInfo info = FindSystemFont(family, bold, italic);
    // The strings are moved out of the local result, so their fields must not be read after this.
    return TextRenderingPrivate::SystemFontMatch{std::move(info.fontName), std::move(info.familyName),
                                                 std::move(info.styleName), std::move(info.path), info.bold,
                                                 info.italic};
}
} // namespace

void AddPlayerFonts()
{
    using TextRenderingPrivate::Font;
    AddClassRegistration(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr, &Font::CleanupClass);
    TextRenderingPrivate::SetSystemFontLookup(&LookUpSystemFont, &GetSystemFallbackFonts);
}
