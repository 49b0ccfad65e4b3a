/*
 * Lays a text out character by character and writes four vertices for each, so character n owns
 * vertices 4n to 4n + 3. Prepare parses the markup, caches the glyphs and sizes the arrays, and
 * has to run before Layout. Layout places characters on the previous baseline; when a line ends or
 * wraps, it is aligned and moved down as a whole, since its height depends on its largest font
 * size. Indices are added only for glyphs and embedded quads, grouped by material. Results are
 * read afterwards through GetRect and the other getters.
 */
#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace TextRenderingPrivate
{
namespace
{

constexpr float kMaxFloat = FLT_MAX;

int32_t ClampSize(double v)
{
    // Sizes never pass the metric cap; a negative or unreadable one counts as 0.
    if (!(v > 0))
        return 0;
    return v >= Font::kMaxFontSize ? Font::kMaxFontSize : static_cast<int32_t>(v);
}

ColorRGBA32 ToColor(uint32_t c)
{
    return ColorRGBA32(static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c >> 16),
                       static_cast<uint8_t>(c >> 24));
}

// Restores the previous state of immediate destruction when it leaves.
class ImmediateDestructionForbidden
{
public:
    ImmediateDestructionForbidden() : m_Previous(GetDisableImmediateDestruction())
    {
        SetDisableImmediateDestruction(true);
    }
    ~ImmediateDestructionForbidden() { SetDisableImmediateDestruction(m_Previous); }

private:
    bool m_Previous;
};

} // namespace

int32_t TextVertexCapacity(int32_t textLength)
{
    // Four vertices per character plus four for the closing newline: length 5 gives 24, an empty
    // text 4.
    return std::min(std::max(textLength, 0), kMaxTextCharacters + 1) * 4 + 4;
}

TextMeshGenerator::TextMeshGenerator(const uint16_t* text, int32_t length, Font& font,
                                     const TextLayoutSettings& settings, UIVertex* vertices, int32_t vertexCount)
    : m_Vertices(vertices), m_OutputCount(vertexCount), m_Font(font), m_Scale(settings.scale),
      m_Text(text, text + std::min(std::max(length, 0), kMaxTextCharacters + 1)), m_Alignment(settings.alignment),
      m_MaxWidth(settings.maxWidth), m_MaxHeight(settings.maxHeight), m_RichText(settings.richText),
      m_PixelSnap(settings.pixelSnap), m_FontStyle(settings.fontStyle), m_TabSize(settings.tabSize),
      m_LineSpacing(settings.lineSpacing), m_SizeRatio(settings.sizeRatio), m_SnapScale(settings.snapScale),
      m_KeepLinesOutOfBounds(settings.keepLinesOutOfBounds), m_AlignByGeometry(settings.alignByGeometry),
      m_Color(settings.color)
{
    // Size 0 asks for the font's own size. The ratio is applied with rounding: 13 at ratio 1.5 is
    // 19.5 and becomes 20.
    const int32_t requested = settings.fontSize == 0 ? font.m_FontSize : settings.fontSize;
    m_FontSize = ClampSize(std::floor(static_cast<double>(requested) * m_SizeRatio + 0.5));
    if (settings.fontSize == 0 && requested == 0)
        m_FontSize = 0;
}

float FontLineHeight(const Font& font, float size)
{
    const float s = std::min(size, static_cast<float>(Font::kMaxFontSize));
    // Size 0 means the font's unscaled metrics. Otherwise they scale linearly: a font of size 10
    // with line spacing 12 gives 24 at size 20.
    if (s == 0 || font.m_FontSize == 0)
        return font.m_LineSpacing;
    return s * font.m_LineSpacing / static_cast<float>(font.m_FontSize);
}

float TextMeshGenerator::Snap(float v) const
{
    // Rounds to the nearest multiple of 1 / m_SnapScale: at scale 2, 2.3 becomes floor(5.1) / 2 =
    // 2.5. Without pixel snapping the value passes unchanged.
    return m_PixelSnap ? std::floor(v * m_SnapScale + 0.5f) / m_SnapScale : v;
}

TextMeshGenerator::Metrics TextMeshGenerator::MetricsFor(float size) const
{
    const float s = std::min(size, static_cast<float>(Font::kMaxFontSize));
    if (s == 0 || m_Font.m_FontSize == 0)
        return {m_Font.m_LineSpacing, m_Font.m_Ascent, m_Font.m_Descent};
    const float f = static_cast<float>(m_Font.m_FontSize);
    return {s * m_Font.m_LineSpacing / f, s * m_Font.m_Ascent / f, s * m_Font.m_Descent / f};
}

void TextMeshGenerator::Prepare()
{
    const int32_t length = static_cast<int32_t>(m_Text.size());
    if (m_RichText)
        m_FormatChanges = ParseRichTextTags(m_Text.data(), length);
    for (TextFormatChange& change : m_FormatChanges)
    {
        if ((change.flags & kTextFormatSize) != 0)
        {
            // m_FontSize already contains the size ratio, so only a size given in the markup is
            // multiplied by it here.
            const double v = change.size > 0 ? static_cast<double>(change.size) * m_Scale * m_SizeRatio
                                             : static_cast<double>(m_FontSize) * m_Scale;
            change.size = ClampSize(v);
        }
        if ((change.flags & (kTextFormatMaterial | kTextFormatQuad)) != 0)
        {
            if (change.material < 0 || change.material >= kMaxTextMaterials)
            {
                LogMessage(FormatString("Only %d materials are allowed per TextMesh.", kMaxTextMaterials).c_str(), 0,
                           __FILE__, __LINE__, kLogModeWarningWithLocation);
                change.material = 0;
            }
            // The count covers the highest index, not the number of materials used: 0 and 3 give
            // 4.
            m_MaterialCount = std::max(m_MaterialCount, change.material + 1);
        }
    }
    {
        // Immediate destruction stays forbidden only while glyphs are cached. The space is cached
        // on its own because tabs need its advance even when the text contains none.
        ImmediateDestructionForbidden forbidden;
        const uint16_t space = ' ';
        m_Font.CacheFontForText(&space, 1, m_FontSize, m_FontStyle, nullptr, m_SnapScale);
        m_Font.CacheFontForText(m_Text.data(), length, m_FontSize, m_FontStyle, &m_FormatChanges, m_SnapScale);
    }
    float spaceAdvance = m_Font.GetCharacterAdvance(' ', m_FontSize, m_FontStyle, m_SnapScale);
    if (spaceAdvance == 0)
        spaceAdvance = 4;
    // From here m_TabSize is a width, no longer a count of spaces: 4 spaces with advance 5 give
    // 20. A second Prepare would multiply it again, so it runs once per generator.
    const double tab = static_cast<double>(m_TabSize) * spaceAdvance;
    m_TabSize = tab >= 1073741824.0 ? 1073741824 : tab <= -1073741824.0 ? -1073741824 : static_cast<int32_t>(tab);

    m_MinY = kMaxFloat;
    m_MaxY = 0;
    m_CursorX = m_CursorY = 0;

    // One quad of the output is held back for the closing newline. 16383 characters would need
    // 65536 vertices, which the check below refuses, so such a text is cut.
    m_MaxCharacters = std::max(0, std::min(length, (m_OutputCount - 4) / 4));
    if (static_cast<int64_t>(m_MaxCharacters) * 4 + 4 >= 65536)
    {
        LogMessage("String too long for TextMeshGenerator. Cutting off characters.", 0, __FILE__, __LINE__,
                   kLogModeError);
        m_MaxCharacters = kMaxTextCharacters;
    }
    const size_t perCharacter = static_cast<size_t>(m_MaxCharacters) + 1;
    m_CursorPositions.assign(perCharacter, Vector2f(0, 0));
    m_Advances.assign(perCharacter, 0.0f);
    m_FontSizes.assign(perCharacter, 0.0f);
    m_VertexCursor = 0;
    m_CharacterCount = 0;
}

void TextMeshGenerator::WriteQuad(int32_t n, float left, float top, float right, float bottom, const Vector2f uv[4])
{
    // Corners run top left, top right, bottom right, bottom left, with y growing downward; the
    // index lists and AlignLine rely on this order. The cursor is set from n, not increased, so
    // writing a character again, as PlaceQuad does after a wrap, replaces it.
    UIVertex* v = m_Vertices + static_cast<size_t>(n) * 4;
    const float xs[4] = {left, right, right, left};
    const float ys[4] = {top, top, bottom, bottom};
    const ColorRGBA32 color = m_Formats.back().color;
    for (int k = 0; k < 4; ++k)
    {
        v[k].position = Vector3f(xs[k], ys[k], 0);
        v[k].color = color;
        v[k].uv0 = uv[k];
    }
    m_VertexCursor = (n + 1) * 4;
    m_CharacterCount = n + 1;
}

void TextMeshGenerator::WriteDegenerate(int32_t n)
{
    // A quad without area keeps an invisible character at its 4n place in the vertices and lets it
    // move with its line.
    const Vector2f uv[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};
    WriteQuad(n, m_CursorX, m_CursorY, m_CursorX, m_CursorY, uv);
}

void TextMeshGenerator::StartWord(int32_t n)
{
    // The first visible character after blanks starts a word; m_WordStartX is how far Wrap has to
    // shift that word to bring it to x = 0.
    if (m_Whitespace > 0)
    {
        m_Whitespace = 0;
        m_WordStart = n;
        m_WordStartX = m_CursorX;
    }
}

void TextMeshGenerator::ApplyFormatChanges(int32_t& n)
{
    // Handles tags that directly follow each other, since n moves past one tag before the next is
    // tested. With a three-character bold tag before x, characters 0 to 2 become invisible, n
    // becomes 3 and x is laid out bold.
    while (m_NextChange < m_FormatChanges.size() && m_FormatChanges[m_NextChange].start <= n)
    {
        const TextFormatChange& change = m_FormatChanges[m_NextChange++];
        const bool closing = (change.flags & kTextFormatClosing) != 0;
        if (closing)
        {
            if (m_Formats.size() > 1)
                m_Formats.pop_back();
        }
        else
        {
            // An opening tag copies the current format and changes only its own part, so nested
            // bold and italic give style 3, and popping the copy restores the state before it.
            TextFormat top = m_Formats.back();
            if ((change.flags & kTextFormatBold) != 0)
                top.style |= 1;
            if ((change.flags & kTextFormatItalic) != 0)
                top.style |= 2;
            if ((change.flags & kTextFormatColor) != 0)
                top.color = ToColor(change.color);
            if ((change.flags & kTextFormatSize) != 0)
                top.size = change.size;
            if ((change.flags & kTextFormatMaterial) != 0)
                top.material = change.material;
            m_Formats.push_back(top);
        }

        int32_t next = n;
        if (!closing && (change.flags & kTextFormatQuad) != 0 && n < m_MaxCharacters)
        {
            PlaceQuad(n, change);
            next = n + 1;
        }
        // The sum is made in 64 bits because start plus length may pass INT32_MAX. The tag
        // characters written below get size 0 and so add nothing to the line height.
        const int32_t end = std::min(
            static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(change.start) + change.length, INT32_MAX)),
            m_MaxCharacters);
        for (; next < end; ++next)
        {
            WriteDegenerate(next);
            m_CursorPositions[next] = Vector2f(m_CursorX, m_CursorY);
            m_Advances[next] = 0;
            m_FontSizes[next] = 0;
        }
        n = std::max(n, end);
    }
    // FinishLine takes the line height from these sizes, so the size is stored for blanks and
    // newlines too.
    m_FontSizes[n] = static_cast<float>(m_Formats.back().size);
}

void TextMeshGenerator::PlaceQuad(int32_t n, const TextFormatChange& change)
{
    const TextFormat& format = m_Formats.back();
    float h = Snap(static_cast<float>(format.size));
    if (h == 0)
        h = m_Font.m_FontSize != 0 ? static_cast<float>(m_Font.m_FontSize) : m_Font.m_Ascent;
    // Keeps the aspect ratio: height 20 with a region 2 wide and 1 high gives width 40. A region
    // height of 0 gives width 0 instead of a division by zero.
    const float w = change.height != 0 ? Snap(h * change.width / change.height) : 0.0f;
    StartWord(n);
    if (m_MaxWidth > 0 && m_CursorX + w > m_MaxWidth)
    {
        // The quad is placed after the wrap, on the line it lands on.
        WriteDegenerate(n);
        if (!Wrap(n))
            return;
    }
    const Vector2f uv[4] = {{change.x, change.y + change.height},
                            {change.x + change.width, change.y + change.height},
                            {change.x + change.width, change.y},
                            {change.x, change.y}};
    WriteQuad(n, m_CursorX, m_CursorY - h, m_CursorX + w, m_CursorY, uv);
    m_Indices[format.material].insert(m_Indices[format.material].end(),
                                      {static_cast<uint16_t>(n * 4 + 1), static_cast<uint16_t>(n * 4 + 2),
                                       static_cast<uint16_t>(n * 4), static_cast<uint16_t>(n * 4 + 2),
                                       static_cast<uint16_t>(n * 4 + 3), static_cast<uint16_t>(n * 4)});
    m_CursorPositions[n] = Vector2f(m_CursorX, m_CursorY);
    m_Advances[n] = w;
    m_FontSizes[n] = h;
    m_CursorX += w;
    m_LineWidth += w;
    m_WordWidth += w;
    // The next glyph is then not kerned against the one before the quad.
    m_Previous = 0;
}

float TextMeshGenerator::Kerning(uint16_t previous, uint16_t c, int32_t size) const
{
    const std::vector<KerningPair>& pairs = m_Font.m_KerningValues;
    // The binary search needs the pairs sorted by first, then second character. A value of -1 in a
    // font of size 10 becomes -2 at size 20.
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), std::make_pair(previous, c),
                                     [](const KerningPair& p, const std::pair<uint16_t, uint16_t>& k)
                                     { return p.first != k.first ? p.first < k.first : p.second < k.second; });
    if (it == pairs.end() || it->first != previous || it->second != c)
        return 0;
    float factor = 1;
    if (m_FontSize != 0 && size != 0 && m_Font.m_FontSize != 0)
        factor = static_cast<float>(size) / static_cast<float>(m_Font.m_FontSize);
    return Snap(it->value * factor);
}

void TextMeshGenerator::PlaceGlyph(int32_t n, uint16_t c)
{
    const TextFormat& format = m_Formats.back();
    Rectf vert{0, 0, 0, 0}, uv{0, 0, 0, 0};
    bool flipped = false;
    m_Font.GetCharacterRenderInfo(c, format.size, format.style, vert, uv, flipped, m_SnapScale);
    const float advance = Snap(m_Font.GetCharacterAdvance(c, format.size, format.style, m_SnapScale));
    m_Advances[n] = advance;
    if (vert.width == 0)
    {
        vert.width = advance;
        vert.height = 0;
    }
    if (!m_Font.m_KerningValues.empty() && m_Previous != -1)
    {
        const float k = Kerning(static_cast<uint16_t>(m_Previous), c, format.size);
        m_CursorX += k;
        m_LineWidth += k;
        m_WordWidth += k;
    }
    float left = vert.x, right = vert.x + vert.width, top = -vert.y, bottom = -(vert.y + vert.height);
    if (m_PixelSnap)
    {
        left = Snap(left);
        right = Snap(right);
        top = Snap(top);
        bottom = Snap(bottom);
    }
    left += m_CursorX;
    right += m_CursorX;
    top += m_CursorY;
    bottom += m_CursorY;
    if (m_Font.m_CharacterPadding == 0)
    {
        if (const Texture* texture = dynamic_cast<const Texture*>(Object::IDToPointer(m_Font.GetTexture())))
        {
            // Without padding in the font the quad grows by half a pixel and its texture area by
            // half a texel on each side. copysign keeps the direction of an area whose width or
            // height is negative. In a texture 256 wide, uv.x moves by 1/512 and the width grows
            // by 1/256.
            const float p = 0.5f / m_SnapScale;
            left -= p;
            right += p;
            top -= p;
            bottom += p;
            const int32_t tw = texture->GetDataWidth(), th = texture->GetDataHeight();
            if (tw > 0 && th > 0)
            {
                const float tx = std::copysign(1.0f / static_cast<float>(tw), uv.width);
                const float ty = std::copysign(1.0f / static_cast<float>(th), uv.height);
                uv.x -= tx * 0.5f;
                uv.width += tx;
                uv.y -= ty * 0.5f;
                uv.height += ty;
            }
        }
    }
    Vector2f uvs[4] = {
        {uv.x, uv.y + uv.height}, {uv.x + uv.width, uv.y + uv.height}, {uv.x + uv.width, uv.y}, {uv.x, uv.y}};
    if (flipped)
        std::swap(uvs[0], uvs[2]);
    WriteQuad(n, left, top, right, bottom, uvs);
    std::vector<uint16_t>& indices = m_Indices[format.material];
    const uint16_t b = static_cast<uint16_t>(n * 4);
    indices.insert(indices.end(), {static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2), b,
                                   static_cast<uint16_t>(b + 2), static_cast<uint16_t>(b + 3), b});
    StartWord(n);
    // The glyph's quad is already written, because Wrap carries it to the new line. After a wrap
    // the advance is added to the new cursor; a false result means layout has stopped.
    if (m_MaxWidth > 0 && m_CursorX + advance > m_MaxWidth && !Wrap(n))
        return;
    m_CursorX += advance;
    m_LineWidth += advance;
    m_WordWidth += advance;
    m_Previous = c;
}

void TextMeshGenerator::PlaceBlank(int32_t n)
{
    const TextFormat& format = m_Formats.back();
    const float advance = Snap(m_Font.GetCharacterAdvance(' ', format.size, format.style, m_SnapScale));
    m_Advances[n] = advance;
    WriteDegenerate(n);
    // Only the first blank of a run sets the break, to the character before it, so blanks at a
    // wrap do not count in alignment. For "ab  cd" it is index 1.
    if (m_Whitespace++ == 0)
        m_BreakIndex = n - 1;
    m_LineWidth += advance;
    m_WordWidth = 0;
    m_CursorX += advance;
}

void TextMeshGenerator::PlaceTab(int32_t n)
{
    if (m_TabSize <= 0)
    {
        // No tab width: the tab is a blank without advance.
        m_Advances[n] = 0;
        WriteDegenerate(n);
        if (m_Whitespace++ == 0)
            m_BreakIndex = n - 1;
        m_WordWidth = 0;
        return;
    }
    // Unlike a blank, the tab itself is the break, so its width counts when the line is aligned.
    if (m_Whitespace++ == 0)
        m_BreakIndex = n;
    const float width = static_cast<float>(m_TabSize);
    // Goes to the next multiple of the tab width, strictly after the cursor: width 20 takes 25 to
    // 40, and 20 to 40 as well.
    const float stop = Snap((std::floor(m_CursorX / width) + 1) * width);
    m_Advances[n] = stop - m_CursorX;
    m_CursorX = m_LineWidth = stop;
    WriteDegenerate(n);
    m_WordWidth = 0;
    if (m_MaxWidth > 0 && m_MaxWidth < stop)
        Wrap(n);
}

bool TextMeshGenerator::EndLine(int32_t n)
{
    m_Advances[n] = 0;
    WriteDegenerate(n);
    // On an empty line n - 1 lies before the start, which AlignLine treats as zero width.
    // FinishLine's range includes the newline, whose size gives such a line its height.
    AlignLine(m_LineStart, n, n - 1);
    m_WidestLine = std::max(m_WidestLine, m_LineWidth);
    if (!FinishLine(m_LineStart, n + 1))
        return false;
    m_CursorX = m_LineWidth = m_WordWidth = m_WordStartX = 0;
    m_Whitespace = 0;
    m_LineStart = m_WordStart = m_BreakIndex = n + 1;
    return true;
}

bool TextMeshGenerator::Wrap(int32_t n)
{
    if (m_WordStart == m_LineStart)
    {
        // No break on this line: the word is split before this character.
        m_WordStart = n;
        m_WordStartX = m_CursorX;
        m_WordWidth = 0;
        m_BreakIndex = n - 1;
        m_Fits = false;
    }
    // The finished line is aligned and moved down first; then the characters from m_WordStart to n
    // follow by the same drop and go back to x = 0. A word starting at 60 with the cursor at 95
    // continues with the cursor at 35.
    AlignLine(m_LineStart, m_WordStart - 1, m_BreakIndex);
    m_WidestLine = std::max(m_WidestLine, m_WordStartX);
    const float before = m_CursorY;
    if (!FinishLine(m_LineStart, m_WordStart))
        return false;
    MoveCharacters(m_WordStart, n + 1, -m_WordStartX, m_CursorY - before);
    m_CursorX -= m_WordStartX;
    m_LineWidth = m_WordWidth;
    m_LineStart = m_BreakIndex = m_WordStart;
    m_WordStartX = 0;
    return true;
}

void TextMeshGenerator::MoveCharacters(int32_t a, int32_t b, float dx, float dy)
{
    // Takes a up to but not including b, and moves the cursors with the vertices so both stay in
    // step.
    for (int32_t i = a; i < b; ++i)
    {
        for (int k = 0; k < 4; ++k)
        {
            m_Vertices[static_cast<size_t>(i) * 4 + k].position.x += dx;
            m_Vertices[static_cast<size_t>(i) * 4 + k].position.y += dy;
        }
        m_CursorPositions[i].x += dx;
        m_CursorPositions[i].y += dy;
    }
}

void TextMeshGenerator::AlignLine(int32_t a, int32_t b, int32_t e)
{
    if (b < a)
        return;
    float left = m_CursorPositions[a].x;
    float right = left;
    // b is the last character to move, e the last one that counts for the right edge. A line from
    // 0 to 40 shifts by 0, -20 or -40 for alignments 0, 1 and 2, which puts x = 0 at its left,
    // centre or right; other values leave it unmoved.
    if (e >= a)
        right = m_CursorPositions[e].x + m_Advances[e];
    if (m_AlignByGeometry)
    {
        left = m_Vertices[static_cast<size_t>(a) * 4].position.x;
        right = e >= a ? m_Vertices[static_cast<size_t>(e) * 4 + 1].position.x : left;
    }
    float shift = 0;
    switch (m_Alignment)
    {
    case 0:
        shift = -left;
        break;
    case 1:
        shift = -(left + right) / 2;
        break;
    case 2:
        shift = -right;
        break;
    default:
        return;
    }
    MoveCharacters(a, b + 1, Snap(shift), 0);
}

bool TextMeshGenerator::FinishLine(int32_t a, int32_t b)
{
    float largest = 0;
    for (int32_t i = a; i < b; ++i)
        largest = std::max(largest, m_FontSizes[i]);
    largest = std::min(largest, static_cast<float>(Font::kMaxFontSize));
    const Metrics raw = MetricsFor(largest);
    const float A = Snap(raw.ascent), D = Snap(raw.descent), H = Snap(raw.lineHeight);
    // The first baseline lies one ascent below y = 0. Later ones add the line gap, the ascent and
    // the previous line's depth, all times the line spacing: with spacing 1, H = 15, A = 10 and
    // both descents -3 it is 15 - 13 + 13 = 15, so the baselines are 10 and 25.
    const float advance = m_Lines.empty() ? A : Snap(m_LineSpacing * (H - (A - D) + (A - m_PreviousDescent)));
    MoveCharacters(a, b, 0, advance);
    m_CursorY += advance;
    if (m_CursorY - D > m_MaxHeight)
    {
        m_Fits = false;
        if (!m_KeepLinesOutOfBounds)
        {
            // Takes back the whole line, so the output ends with the last line that fit.
            m_VertexCursor = a * 4;
            m_CharacterCount = a;
            m_Stopped = true;
            return false;
        }
    }
    if (!m_AlignByGeometry)
    {
        m_MinY = std::min(m_MinY, m_CursorY - A);
        m_MaxY = std::max(m_MaxY, m_CursorY - D);
    }
    else
    {
        for (int32_t i = a * 4; i < b * 4; ++i)
        {
            m_MinY = std::min(m_MinY, m_Vertices[i].position.y);
            m_MaxY = std::max(m_MaxY, m_Vertices[i].position.y);
        }
    }
    m_PreviousDescent = D;
    TextLine line;
    line.startCharacter = a;
    const float height = raw.lineHeight;
    // Casting a float outside the int32_t range is undefined, so such heights are clamped;
    // 2147483520 is the largest float below 2^31.
    line.height = height >= 2147483520.0f    ? INT32_MAX
                  : height <= -2147483520.0f ? INT32_MIN
                                             : static_cast<int32_t>(height);
    line.top = m_CursorY - A;
    m_Lines.push_back(line);
    return true;
}

bool TextMeshGenerator::Layout()
{
    m_Formats.assign(1, TextFormat{m_FontStyle, m_Color, m_FontSize, 0});
    // The extra step at m_MaxCharacters acts as a newline and finishes the last line: "ab" runs
    // for n = 0, 1 and 2. ApplyFormatChanges takes n by reference and may move it on.
    for (int32_t n = 0; n <= m_MaxCharacters; ++n)
    {
        ApplyFormatChanges(n);
        if (m_Stopped)
            return false;
        const uint16_t c = n < m_MaxCharacters ? m_Text[n] : static_cast<uint16_t>('\n');
        const Metrics metrics = MetricsFor(m_FontSizes[n]);
        m_CursorPositions[n] = Vector2f(m_CursorX, Snap(m_CursorY - metrics.ascent));
        switch (c)
        {
        case '\t':
            PlaceTab(n);
            break;
        case ' ':
            PlaceBlank(n);
            break;
        case '\n':
            EndLine(n);
            break;
        default:
            PlaceGlyph(n, c);
            break;
        }
        if (m_Stopped)
            return false;
    }
    // False after a split word or a line past the maximum height, even when all lines were kept.
    return m_Fits;
}

Rectf TextMeshGenerator::GetRect() const
{
    // The rectangle mirrors AlignLine: centred lines start at -W/2, right-aligned ones at -W.
    // Other alignments leave the width at 0.
    const float W = Snap(m_WidestLine);
    Rectf r{0, 0, 0, 0};
    switch (m_Alignment)
    {
    case 0:
        r.x = 0;
        r.width = W;
        break;
    case 1:
        r.x = Snap(-W / 2);
        r.width = W;
        break;
    case 2:
        r.x = -W;
        r.width = W;
        break;
    default:
        break;
    }
    if (m_Lines.empty())
        return r;
    r.y = Snap(m_MinY);
    r.height = Snap(m_MaxY) - Snap(m_MinY);
    return r;
}

} // namespace TextRenderingPrivate
