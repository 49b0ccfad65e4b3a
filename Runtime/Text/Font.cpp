/*
 * Loads and saves fonts, upgrades the data of older versions and finds the glyph entry for a
 * character. Transfer fills the stored members, and AwakeAfterLoad then turns them into working
 * state: it finishes the conversion of old grid fonts, rebuilds the lookup and, for dynamic fonts,
 * loads faces and resets the glyph atlas. The lookup consists of two parallel arrays, the sorted
 * entries and their bare character indices, which have to change together because FindCharacter
 * searches one and reads the other.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Text/FontFaces.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace TextRenderingPrivate
{

namespace
{
// Null until a function is registered; a refresh does nothing until then.
RefreshAllTextMeshesFunction s_RefreshAllTextMeshes = nullptr;

// The kerning list, held in stored order, transferred under the type name "map".
struct KerningAsMap
{
    // Refers to the caller's vector, which has to outlive this wrapper. A vector keeps the stored
    // order and any duplicate pairs, which a real map would not.
    std::vector<std::pair<std::pair<uint16_t, uint16_t>, float>>& items;
};

// A stored float size to an integer, truncated toward zero; values no int
// can hold (or NaN, from damaged data) give 0.
int32_t TruncatedFontSize(float value)
{
    // The test is negated so that NaN, which fails every comparison, is rejected too. The limit is
    // the largest float below 2^31, so whatever passes fits an int: 12.9 gives 12 and -3.7 gives
    // -3.
    if (!(std::fabs(value) < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

} // namespace TextRenderingPrivate

// A specialization has to be declared in a namespace enclosing its template, so
// TextRenderingPrivate is closed above and opened again below.
template <> struct SerializeTraits<TextRenderingPrivate::KerningAsMap>
{
    static const char* GetTypeString() { return CommonString::map; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 4;
    template <class TransferFunction>
    static void Transfer(TextRenderingPrivate::KerningAsMap& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data.items, kNoMetaFlags);
    }
};

namespace TextRenderingPrivate
{

void SetRefreshAllTextMeshesFunction(RefreshAllTextMeshesFunction function)
{
    s_RefreshAllTextMeshes = function;
}

void RefreshAllTextMeshes()
{
    if (s_RefreshAllTextMeshes != nullptr)
        s_RefreshAllTextMeshes();
}

// Orders entries by index, then size, style and scale. The lambda in FindCharacter repeats this
// order and has to be changed along with it, or searches will miss entries. Two entries count as
// the same key when neither is less than the other.
bool CharacterInfoKeyLess(const CharacterInfo& a, const CharacterInfo& b)
{
    if (a.index != b.index)
        return a.index < b.index;
    if (a.size != b.size)
        return a.size < b.size;
    if (a.style != b.style)
        return a.style < b.style;
    return a.scale < b.scale;
}

template <class TransferFunction> void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    // Has to follow the transfer of vert, whose width replaces the advance.
    if constexpr (TransferFunction::IsConverting())
    {
        // Older records kept no advance of their own: the glyph's width.
        if (!transfer.IsCurrentVersion())
            advance = vert.width;
    }
}

KAVEL_IMPLEMENT_CLASS(Font)

void Font::InitializeClass()
{
    InitializeFontClass();
}

void Font::CleanupClass()
{
    CleanupFontClass();
}

Font::Font(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
    // The origin is inserted first so that the iterator taken next refers to a real element and
    // not to the end.
    freePositions.insert(FreePosition{0, 0});
    nextFreePosition = freePositions.begin();
}

Font::~Font()
{
    CloseFaces(faceCache);
}

void Font::ResetToDefaults()
{
    m_Tracking = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

int32_t Font::CharacterToIndex(uint32_t code) const
{
    // Mode 1 converts to upper case and mode 2 to lower case, for ASCII letters only. Just the low
    // byte of the code counts in these modes, and it is taken as signed. With mode 1 and a start
    // offset of 32, 'a' (97) becomes 'A' (65) and gives index 33.
    if (m_ConvertCase == 1 || m_ConvertCase == 2)
    {
        uint8_t low = static_cast<uint8_t>(code & 0xff);
        if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            low = static_cast<uint8_t>(low - 'a' + 'A');
        else if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            low = static_cast<uint8_t>(low - 'A' + 'a');
        // A start offset read from a damaged file may be anything: the
        // difference is taken in 64 bits and wraps into the index.
        return static_cast<int32_t>(static_cast<int64_t>(static_cast<int8_t>(low)) - m_AsciiStartOffset);
    }
    return static_cast<int32_t>(static_cast<int64_t>(code) - m_AsciiStartOffset);
}

void Font::InsertIntoLookup(const CharacterInfo& info)
{
    auto it = std::lower_bound(characterLookup.begin(), characterLookup.end(), info, CharacterInfoKeyLess);
    // An entry with the same key is already present: the first one stays and the new one is
    // dropped.
    if (it != characterLookup.end() && !CharacterInfoKeyLess(info, *it))
        return;
    // The index goes in first, at the same offset, because inserting into characterLookup
    // invalidates the iterator from which the offset is computed.
    m_LookupIndices.insert(m_LookupIndices.begin() + (it - characterLookup.begin()), info.index);
    characterLookup.insert(it, info);
}

void Font::ClearCharacterLookup()
{
    characterLookup.clear();
    m_LookupIndices.clear();
}

// Fills in missing key fields before inserting, since the sort position depends on them. The
// values are written back to m_CharacterRects: an index of -1 becomes the entry's position and a
// size of 0 the font's size. Pointers returned earlier by FindCharacter are invalid afterwards.
void Font::RebuildCharacterLookup()
{
    ClearCharacterLookup();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        if (info.index == static_cast<uint32_t>(-1))
            info.index = static_cast<uint32_t>(i);
        if (info.size == 0)
            info.size = m_FontSize;
        InsertIntoLookup(info);
    }
}

// Returns the entry whose four key fields all match, or null; there is no nearest match. The
// pointer leads into characterLookup and holds only until the lookup next changes.
const CharacterInfo* Font::FindCharacter(int32_t index, int32_t size, int32_t style, float scale) const
{
    const uint32_t character = static_cast<uint32_t>(index);
    // The lookup order of an entry against the key (index, size, style, scale).
    const auto before = [&](const CharacterInfo& e)
    {
        if (e.index != character)
            return e.index < character;
        if (e.size != size)
            return e.size < size;
        if (e.style != style)
            return e.style < style;
        return e.scale < scale;
    };
    const size_t count = characterLookup.size();
    // The search below reads at least one element, so an empty lookup has to leave here.
    if (count == 0)
        return nullptr;
    const CharacterInfo* const begin = characterLookup.data();
    const CharacterInfo* const end = begin + count;
    // The first entry of the character: a lower bound on the index alone in
    // the compact index list, without branches, whose outcomes no predictor
    // could guess.
    const uint32_t* at = m_LookupIndices.data();
    // The mask is all ones when the probed index is too small and zero otherwise, so at moves by
    // half or not at all. For character 5 in {3, 5, 5, 9}, the probes at 2 and then 1 both read 5
    // and at stays on 3.
    for (size_t n = count; n > 1;)
    {
        const size_t half = n / 2;
        at += half & (size_t(0) - static_cast<size_t>(at[half] < character));
        n -= half;
    }
    // One candidate is left, and it is stepped over if it is still too small: in the example at
    // moves from 3 to the first 5. If all indices are smaller, at ends one past the last, which
    // gives end below.
    at += static_cast<size_t>(*at < character);
    const CharacterInfo* it = begin + (at - m_LookupIndices.data());
    // A character has entries for a few sizes, styles and scales: the full
    // key goes through them, and a long run is searched.
    for (int steps = 0; it != end && it->index == character && before(*it); ++it)
        if (++steps == 8)
        {
            // The eighth entry below the key switches to a binary search. It may run to the end of
            // the lookup, because the whole array is sorted by the key that before compares.
            it = std::partition_point(it, end, before);
            break;
        }
    // The search stops at the first entry not below the key, which may be a larger key or another
    // character, so each field is still checked.
    if (it == end || it->index != character || it->size != size || it->style != style || it->scale < scale ||
        scale < it->scale)
        return nullptr;
    return it;
}

// The font's own texture comes first, then the _MainTex of the default material; 0 means that
// neither exists.
InstanceID Font::GetTexture() const
{
    if (Texture* texture = m_Texture)
        return texture->GetInstanceID();
    if (Material* material = m_DefaultMaterial)
    {
        FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        Texture* texture = material->GetTexture(mainTex);
        return texture != nullptr ? texture->GetInstanceID() : 0;
    }
    return 0;
}

// Unlike GetTexture, this ignores the material and gives null for a texture of another class.
Texture2D* Font::GetAtlasTexture() const
{
    Texture* texture = m_Texture;
    if (texture == nullptr || !texture->IsDerivedFrom(Texture2D::kClassID))
        return nullptr;
    return static_cast<Texture2D*>(texture);
}

void Font::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // A negative scale is the column count left by TransferOldGridFont, whose conversion needs the
    // texture width. With 16 columns and a 256 pixel texture the scale becomes 16 / 256 = 0.0625,
    // so each glyph is 16 units wide and an advance of 1 becomes 16. The result is positive, so a
    // later awake does not convert again. Without a usable width the scale is 1.
    if (m_PixelScale < 0)
    {
        Texture* texture = static_cast<Texture*>(Object::IDToPointer(GetTexture()));
        const int32_t width = texture != nullptr ? texture->GetDataWidth() : 0;
        m_PixelScale = width > 0 ? -m_PixelScale / static_cast<float>(width) : 1.0f;
        for (CharacterInfo& info : m_CharacterRects)
        {
            info.vert = Rectf{0, 0, 1.0f / m_PixelScale, -1.0f / m_PixelScale};
            info.advance /= m_PixelScale;
        }
        m_LineSpacing /= m_PixelScale;
    }
    // The lookup holds copies of the entries, so it is built only after the conversion above has
    // changed them.
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        if (m_FontNames.empty())
        {
            LogMessage("Font does not contain font names!", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
            m_FontNames.push_back("Arial");
        }
        LoadFacesFromFontData();
        ResetGlyphAtlas();
        if (awakeMode == 0 || (awakeMode & kAwakeLoadedFromDisk) != 0)
            NotifyTextureRebuilt();
    }
    // A load from disk skips this refresh. Mode 0 lacks the disk bit, so a dynamic font then both
    // announces its texture and refreshes the meshes.
    if ((awakeMode & kAwakeLoadedFromDisk) == 0)
        RefreshAllTextMeshes();
}

template <class TransferFunction> void Font::TransferOldGridFont(TransferFunction& transfer)
{
    bool gridFont = false;
    transfer.Transfer(gridFont, "m_GridFont");
    if (!gridFont)
        return;
    int32_t countX = 0, countY = 0;
    std::vector<std::pair<int32_t, float>> perCharacterKerning;
    transfer.Transfer(countX, "m_FontCountX");
    transfer.Transfer(countY, "m_FontCountY");
    transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    // Multiplied in 64 bits, since two large counts from a damaged file, such as 65536 by 65536,
    // would overflow an int. The limit is checked before anything is reserved.
    const int64_t cells = static_cast<int64_t>(countX) * countY;
    if (countX < 1 || countY < 1 || cells > kMaxGridFontCells)
    {
        LogMessage(FormatString("Font '%s' has an invalid character grid (%d x %d); it is loaded without it.",
                                GetName(), countX, countY)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Negative on purpose: it tells AwakeAfterLoad that the glyphs are still measured in cells.
    m_PixelScale = -static_cast<float>(countX);
    const float cx = static_cast<float>(countX), cy = static_cast<float>(countY);
    m_CharacterRects.reserve(m_CharacterRects.size() + static_cast<size_t>(cells));
    for (int32_t i = 0; i < cells; ++i)
    {
        CharacterInfo info;
        info.index = static_cast<uint32_t>(i);
        const float column = static_cast<float>(static_cast<int16_t>(i % countX));
        const float row = static_cast<float>(static_cast<int16_t>(i / countX));
        // Cells count from the top row down while v grows upward. In a 16 by 16 grid, cell 17 is
        // column 1 of row 1, so x is 0.0625 and y is 1 - 0.0625 - 0.0625 = 0.875, the lower edge
        // of the cell.
        info.uv.x = column / cx;
        info.uv.y = 1.0f - row / cy - 1.0f / cy;
        info.uv.width = (1.0f / cx + info.uv.x) - info.uv.x;
        info.uv.height = (1.0f - row / cy) - info.uv.y;
        info.vert = Rectf{0, 0, 1, -1};
        info.advance = 1.0f;
        // The pairs are keyed by character code, the cells by code minus the start offset: with
        // offset 32, a pair for 65 sets the advance of cell 33. If a code occurs twice, the last
        // pair wins.
        for (const auto& pair : perCharacterKerning)
            if (static_cast<int64_t>(pair.first) - m_AsciiStartOffset == i)
                info.advance = pair.second;
        m_CharacterRects.push_back(info);
    }
}

template <class TransferFunction> void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    // Remapping visits only the references to other objects, so a new reference member has to be
    // added here as well as below.
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
        return;
    }
    else
    {
        // Stays 5 unless a converting transfer finds an older version; the upgrade steps below
        // depend on it.
        int storedVersion = 5;
        if constexpr (TransferFunction::IsConverting())
        {
            for (int v = 1; v <= 4; ++v)
                if (transfer.IsStoredVersion(v))
                    storedVersion = v;
        }
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_Tracking, "m_Tracking");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        // A dynamic font's glyphs live in memory only: stored ones are dropped
        // and none are written, while the type tree keeps the structure.
        if (IsDynamic())
        {
            std::vector<CharacterInfo> discarded;
            transfer.Transfer(discarded, "m_CharacterRects");
        }
        else
            transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        transfer.Transfer(m_Texture, "m_Texture", kMetaHideInEditor);
        std::vector<std::pair<std::pair<uint16_t, uint16_t>, float>> kerning;
        // The member list is flat while the stored form nests the two characters as a key, so the
        // pairs are repacked before writing and unpacked after reading.
        if constexpr (!TransferFunction::IsReading())
            for (const KerningPair& k : m_KerningValues)
                kerning.push_back({{k.first, k.second}, k.value});
        KerningAsMap kerningMap{kerning};
        transfer.Transfer(kerningMap, "m_KerningValues", kMetaHideInEditor);
        if constexpr (TransferFunction::IsReading())
        {
            m_KerningValues.clear();
            m_KerningValues.reserve(kerning.size());
            for (const auto& k : kerning)
                m_KerningValues.push_back(KerningPair{k.first.first, k.first.second, k.second});
        }
        // Version 1 stored the spacing without the full line: 0.1 becomes 1.1. This has to come
        // before the descent is derived from the spacing below.
        if (storedVersion == 1)
            m_LineSpacing += 1;
        transfer.Transfer(m_PixelScale, "m_PixelScale", kMetaHideInEditor);
        transfer.Align();
        if constexpr (TransferFunction::IsConverting())
        {
            // Runs after the start offset, the character rects and the pixel scale have been read,
            // because it uses the first, appends to the second and overwrites the third.
            if (storedVersion <= 3)
                TransferOldGridFont(transfer);
        }
        transfer.Transfer(m_FontData, "m_FontData", kMetaHideInEditor);
        transfer.Align();
        // The size is an int in memory but a float in the file, so it passes through a local and
        // is truncated on reading.
        float fontSize = static_cast<float>(m_FontSize);
        transfer.Transfer(fontSize, "m_FontSize", kMetaHideInEditor);
        if constexpr (TransferFunction::IsReading())
            m_FontSize = TruncatedFontSize(fontSize);
        transfer.Transfer(m_Ascent, "m_Ascent", kMetaHideInEditor);
        // Versions up to 4 have no descent of their own, so it follows from the ascent just read:
        // an ascent of 10 and a line spacing of 14 give -4.
        if (storedVersion <= 4)
            m_Descent = m_Ascent - m_LineSpacing;
        else
            transfer.Transfer(m_Descent, "m_Descent", kMetaHideInEditor);
        transfer.Transfer(m_DefaultStyle, "m_DefaultStyle", kMetaHideInEditor);
        transfer.Transfer(m_FontNames, "m_FontNames", kMetaHideInEditor);
        transfer.Align();
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts", kMetaHideInEditor);
        transfer.Align();
        transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
    }
}

KAVEL_IMPLEMENT_SERIALIZE(Font)

} // namespace TextRenderingPrivate
