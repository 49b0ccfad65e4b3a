#pragma once

#include <cstdint>

namespace TextRenderingPrivate
{

// The kinds of a rich-text record.
enum TextFormatFlags : int32_t
{
    kTextFormatBold = 0x1,
    kTextFormatItalic = 0x2,
    kTextFormatColor = 0x4,
    kTextFormatSize = 0x8,
    kTextFormatMaterial = 0x10,
    kTextFormatQuad = 0x20,
    kTextFormatClosing = 0x8000,
};

// One rich-text tag of a text: the characters it covers, its values and its
// kind. The tag's characters stay in the text and are laid out invisibly.
struct TextFormatChange
{
    int32_t start = 0;
    int32_t length = 0;
    uint32_t color = 0xffffffffu;
    int32_t size = 0;
    int32_t material = 0;
    float x = 0, y = 0, width = 1, height = 1;
    int32_t flags = 0;
};

} // namespace TextRenderingPrivate

#include <vector>

namespace TextRenderingPrivate
{

// The records of the text's markup in text order, or none when the markup
// is invalid or unbalanced (the text is then laid out with its tags visible).
std::vector<TextFormatChange> ParseRichTextTags(const uint16_t* text, int32_t length);

} // namespace TextRenderingPrivate
