/*
 * Gives layout tests a controlled graphics environment: a recording device and a texture size
 * limit of 4096, so results do not depend on the machine. Run drives a generator through Prepare,
 * Layout and its getters, and copies the outcome into a Result that remains valid after the
 * generator is gone.
 */
#pragma once

// Layout fixtures: a static font with round metrics and glyphs, and layouts
// of UTF-16 texts through the generator. Test code only.

#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <string>
#include <vector>

using TextRenderingPrivate::TextLayoutSettings;
using TextRenderingPrivate::TextMeshGenerator;

class TextLayoutTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        SetGfxDevice(&device);
        savedMax = GetGraphicsCaps().maxTextureSize;
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    void TearDown() override
    {
        // The base class tears down while the recording device is still installed. The device is a
        // member of this fixture, so the global pointer must be cleared before the fixture dies.
        FontTest::TearDown();
        GetGraphicsCaps().maxTextureSize = savedMax;
        SetGfxDevice(nullptr);
    }
    // DejaVu Sans as a dynamic font with its own atlas texture.
    Font& MakeDejaVu(int32_t size = 16) { return *MakeDejaVuFont(size); }

    // Size 10, line height 12, ascent 9, descent -3. Letters and digits
    // advance 10 with an 8 x 8 quad one unit in; the blank advances 5; "F" is
    // stored flipped; "~" has no glyph.
    Font& MakeStaticFont()
    {
        Font& font = Make<Font>();
        font.m_FontSize = 10;
        font.m_LineSpacing = 12;
        font.m_Ascent = 9;
        font.m_Descent = -3;
        // The quad spans x 1 to 9 and y 8 down to 0, so a one-unit gap on either side separates
        // the visible glyph from its advance of 10.
        for (uint32_t c = '!'; c < '~'; ++c)
            font.AddCharacterInfo(Rectf{0.1f, 0.2f, 0.3f, 0.4f}, Rectf{1, 8, 8, -8}, c, c == 'F', 10, 0, 10, 1.0f);
        font.AddCharacterInfo(Rectf{0, 0, 0, 0}, Rectf{0, 0, 0, 0}, ' ', false, 10, 0, 5, 1.0f);
        return font;
    }

    struct Result
    {
        // Holds the full capacity given to the generator; only the first vertexCount entries
        // belong to the text.
        std::vector<UIVertex> vertices;
        bool fits = false;
        Rectf rect{0, 0, 0, 0};
        int32_t vertexCount = 0, characterCount = 0, materialCount = 0, tabWidth = 0;
        std::vector<Vector2f> cursors;
        std::vector<float> advances;
        std::vector<TextRenderingPrivate::TextLine> lines;
        std::vector<uint16_t> indices[TextRenderingPrivate::kMaxTextMaterials];
    };

    static Result Run(Font& font, const std::u16string& text, const TextLayoutSettings& settings)
    {
        Result r;
        // The generator writes into this buffer through a raw pointer, so it gets its full size up
        // front and must not be resized while the generator is in use.
        r.vertices.assign(
            static_cast<size_t>(TextRenderingPrivate::TextVertexCapacity(static_cast<int32_t>(text.size()))),
            UIVertex{});
        TextMeshGenerator g(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), font,
                            settings, r.vertices.data(), static_cast<int32_t>(r.vertices.size()));
        g.Prepare();
        r.fits = g.Layout();
        r.rect = g.GetRect();
        r.vertexCount = g.GetVertexCount();
        r.characterCount = g.GetCharacterCount();
        r.materialCount = g.GetMaterialCount();
        r.tabWidth = g.GetTabWidth();
        // Only the first characterCount entries are taken, so tests cannot pick up values beyond
        // the characters laid out.
        r.cursors.assign(g.GetCursorPositions().begin(), g.GetCursorPositions().begin() + r.characterCount);
        r.advances.assign(g.GetAdvances().begin(), g.GetAdvances().begin() + r.characterCount);
        r.lines = g.GetLines();
        for (int m = 0; m < TextRenderingPrivate::kMaxTextMaterials; ++m)
            r.indices[m] = g.GetIndices(m);
        return r;
    }

    RecordingGfxDevice device;
    int32_t savedMax = 0;
};
