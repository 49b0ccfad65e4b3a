// Parses arbitrary UTF-16 text's markup and lays it out through the text
// mesh generator (tags, quads, sizes, material slots, tabs of any width,
// unpaired surrogates) on a static font with a small glyph table or on a
// dynamic DejaVu Sans. Input: see TextMarkupInput.h.

#include "Fuzz/FuzzRuntime.h"
#include "Fuzz/TextMarkup/TextMarkupInput.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <fstream>
#include <iterator>

namespace text_markup_fuzz
{
using TextRenderingPrivate::Font;

// The two fonts an input can choose between with bit 0 of its first byte. They are made once and
// shared by all inputs, so nothing here deletes them.
struct MarkupFonts
{
    Font* fixed = nullptr;
    Font* dynamic = nullptr;
};

// Starts the runtime and makes both fonts on the first call; later calls return the same pair. The
// classes must be registered and initialized before the first font is produced, which is why all
// of it sits in one initializer.
const MarkupFonts& Fonts()
{
    static const MarkupFonts fonts = []
    {
        InitializeQuietFuzzRuntime();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        MarkupFonts made;
        made.fixed = static_cast<Font*>(Object::Produce(Font::kClassID));
        made.fixed->m_FontSize = 10;
        made.fixed->m_LineSpacing = 12;
        made.fixed->m_Ascent = 9;
        made.fixed->m_Descent = -3;
        // Fills the table for codes 32 to 127 only, so other units in the text have no entry here.
        // Codes divisible by four pass true for the flag after the code, for example 'D' (68) but
        // not 'A' (65), so both kinds occur.
        for (uint32_t c = ' '; c < 0x80; ++c)
            made.fixed->AddCharacterInfo(Rectf{0.1f, 0.2f, 0.3f, 0.4f}, Rectf{1, 8, 8, -8}, c, (c & 3) == 0, 10, 0,
                                         c == ' ' ? 5.0f : 10.0f, 1.0f);
        made.fixed->m_KerningValues = {{'A', 'V', -2}, {'T', 'o', -1}};
        // If the file cannot be opened, the iterators yield nothing and the font data is empty.
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        made.dynamic = static_cast<Font*>(Object::Produce(Font::kClassID));
        made.dynamic->m_ConvertCase = Font::kDynamicConvertCase;
        made.dynamic->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        made.dynamic->m_FontNames = {"DejaVu Sans"};
        made.dynamic->m_FontSize = 16;
        // Waking comes last, when the data, names and size are already in place.
        made.dynamic->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
        return made;
    }();
    return fonts;
}
} // namespace text_markup_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace text_markup_fuzz;
    const MarkupFonts& fonts = Fonts();
    if (size < kHeaderSize)
        return 0;
    // The division drops an odd last byte: 14 input bytes leave 5 after the header and give 2
    // units. A bare header gives an empty text.
    std::vector<uint16_t> text((size - kHeaderSize) / 2);
    // Units are joined low byte first and not checked for pairing, so 00 d8 becomes a lone 0xd800.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<uint16_t>(data[kHeaderSize + 2 * i] | data[kHeaderSize + 2 * i + 1] << 8);
    const int32_t length = static_cast<int32_t>(text.size());

    // Parses the tags whatever the rich text bit says, so the parser also runs on inputs that are
    // laid out as plain text.
    const std::vector<TextRenderingPrivate::TextFormatChange> changes =
        TextRenderingPrivate::ParseRichTextTags(text.data(), length);
    (void)changes;

    TextRenderingPrivate::TextLayoutSettings settings;
    settings.richText = (data[0] & 2) != 0;
    settings.pixelSnap = (data[0] & 4) != 0;
    settings.keepLinesOutOfBounds = (data[0] & 8) != 0;
    settings.alignByGeometry = (data[0] & 16) != 0;
    settings.tabSize = data[1];
    settings.alignment = data[2] % 4;
    // The cast restores the sign: bytes fb ff give 0xfffb, which is -5.
    settings.fontSize = static_cast<int16_t>(data[3] | data[4] << 8);
    settings.maxWidth = static_cast<float>(data[5] | data[6] << 8);
    const int heightLimit = data[7] | data[8] << 8;
    // A limit of 0 leaves maxHeight at its default, while a wrap width of 0 is passed on as it is.
    if (heightLimit != 0)
        settings.maxHeight = static_cast<float>(heightLimit);
    Font& font = (data[0] & 1) != 0 ? *fonts.dynamic : *fonts.fixed;
    // The generator is told the exact size of this buffer, which comes from the capacity computed
    // for the text's length.
    std::vector<UIVertex> output(static_cast<size_t>(TextRenderingPrivate::TextVertexCapacity(length)), UIVertex{});
    TextRenderingPrivate::TextMeshGenerator generator(text.data(), length, font, settings, output.data(),
                                                      static_cast<int32_t>(output.size()));
    generator.Prepare();
    generator.Layout();
    const Rectf rect = generator.GetRect();
    (void)rect;
    // More vertices than the buffer holds means that the capacity and the layout disagree, so the
    // run is stopped.
    if (generator.GetVertexCount() > static_cast<int32_t>(output.size()))
        __builtin_trap();
    return 0;
}
