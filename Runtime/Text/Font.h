#pragma once

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct FT_FaceRec_;
class Material;
class Texture;
class Texture2D;

namespace TextRenderingPrivate
{

// One glyph of a font's character table.
struct CharacterInfo
{
    KAVEL_DECLARE_TRANSFER_STRUCT(CharacterInfo)

    uint32_t index = static_cast<uint32_t>(-1);
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float advance = 0;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;
};

// The lookup order: index, size, style, scale.
bool CharacterInfoKeyLess(const CharacterInfo& a, const CharacterInfo& b);

struct KerningPair
{
    uint16_t first = 0;
    uint16_t second = 0;
    float value = 0;
};

// A packing rectangle of the dynamic atlas, in page coordinates.
struct AtlasRect
{
    int32_t x, y, width, height;
};

struct FreePosition
{
    int32_t x, y;
    bool operator<(const FreePosition& o) const
    {
        const int64_t a = static_cast<int64_t>(x) + y, b = static_cast<int64_t>(o.x) + o.y;
        return a != b ? a < b : x < o.x;
    }
};

// A face name and the style bits (bit 0 bold, bit 1 italic).
struct FontKey
{
    std::string name;
    int32_t style = 0;
    bool operator<(const FontKey& o) const { return name != o.name ? name < o.name : style < o.style; }
};

// One rasterized glyph's placement: bitmap width, rows and bytes per row,
// the vertex rectangle and the advance.
struct TextFormatChange;

struct RenderedGlyph
{
    int32_t width = 0;
    int32_t rows = 0;
    int32_t pitch = 0;
    Rectf vert{0, 0, 0, 0};
    float advance = 0;
};

using FaceCache = std::map<FontKey, FT_FaceRec_*>;

// The font asset: a static font's stored glyph table and texture, or a
// dynamic font's embedded font file, rasterized on demand into its texture.
class Font : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Font, NamedObject, 128)
    KAVEL_DECLARE_SERIALIZE(Font)

public:
    static constexpr int32_t kDynamicConvertCase = -2;
    static constexpr int32_t kMaxFontSize = 500;
    // The awake-mode flag of objects loaded from disk.
    static constexpr int32_t kAwakeLoadedFromDisk = 1;

    // The class registry's set-up and clean-up of the font class.
    static void InitializeClass();
    static void CleanupClass();

    Font(MemLabelId label, ObjectCreationMode mode);
    ~Font() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;

    int32_t CharacterToIndex(uint32_t code) const;
    void RebuildCharacterLookup();
    // m_Texture when live, else the default material's "_MainTex"; 0 when neither.
    InstanceID GetTexture() const;
    // m_Texture when it is a live Texture2D.
    Texture2D* GetAtlasTexture() const;
    bool IsDynamic() const { return m_ConvertCase == kDynamicConvertCase; }

    // The character table in lookup order, without duplicate keys.
    const std::vector<CharacterInfo>& GetCharacterLookup() const { return characterLookup; }
    // The lookup entry of the key, or null.
    const CharacterInfo* FindCharacter(int32_t index, int32_t size, int32_t style, float scale) const;

    // Opens the faces of the embedded font file and fills missing metrics.
    void LoadFacesFromFontData();
    // The 8-bit coverage rows of one glyph (valid until the next call), or
    // null; out is filled either way.
    const uint8_t* RenderGlyph(uint32_t code, int32_t size, float scale, int32_t style, RenderedGlyph& out);

    // Glyph queries (sizes 0 = the font's own, style bits, render scale).
    bool HasCharacter(uint32_t code, int32_t size, int32_t style);
    bool IsCharacterCached(uint32_t code, int32_t size, int32_t style, float scale);
    void GetCharacterRenderInfo(uint32_t code, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                                float scale);
    float GetCharacterAdvance(uint32_t code, int32_t size, int32_t style, float scale);

    // The dynamic atlas: makes every character of the UTF-16 text available
    // at the size and style its format changes (null: none) give it; false
    // when the texture cannot hold them.
    bool CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                          const std::vector<TextFormatChange>* formatChanges, float scale);
    bool AddGlyphToAtlas(uint32_t code, int32_t size, int32_t style, float scale);
    bool ResetGlyphAtlas();
    void GrowAtlas(int32_t glyphSize);
    void ResetAtlasPacking();
    bool FitsInPage(const AtlasRect& r) const;
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t code, bool flipped, int32_t size, int32_t style,
                          float advance, float scale);
    void NotifyTextureRebuilt();
    // Set when a rebuild failed at the texture limit: the texture may be
    // smaller than the atlas size until the next successful rebuild.
    bool IsAtlasStale() const { return m_AtlasStale; }

    // Fields, public to the text code and its tests.
    float m_LineSpacing = 0;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    std::vector<KerningPair> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    std::vector<CharacterInfo> m_CharacterRects;
    std::vector<char> m_FontData;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    std::vector<AtlasRect> usedRects;
    std::set<FreePosition> freePositions;
    std::set<FreePosition>::iterator nextFreePosition;
    uint32_t atlasWidth = 256;
    uint32_t atlasHeight = 256;
    uint32_t pageSize = 1;
    uint32_t pageIndex = 0;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0;
    float m_Descent = 0;
    int32_t m_FontRenderingMode = 0;
    FaceCache faceCache;

private:
    // The lookup key of a query; false when a static font refuses the size or style.
    CharacterInfo QueryKey(uint32_t code, int32_t size, int32_t style, float scale) const;
    CharacterInfo* FindKey(const CharacterInfo& key);

    bool m_AtlasStale = false;
    // Changed only through InsertIntoLookup and ClearCharacterLookup, which
    // keep its indices beside it in a compact list that searches start in.
    std::vector<CharacterInfo> characterLookup;
    std::vector<uint32_t> m_LookupIndices;

    // Inserts keeping the first of equal keys.
    void InsertIntoLookup(const CharacterInfo& info);
    void ClearCharacterLookup();
    template <class TransferFunction> void TransferOldGridFont(TransferFunction& transfer);
};

// Upward entry: refreshes every text mesh after an atlas rebuild; filled by
// the text layout code, null until then.
using RefreshAllTextMeshesFunction = void (*)();
void SetRefreshAllTextMeshesFunction(RefreshAllTextMeshesFunction function);
void RefreshAllTextMeshes();

// Test seam: called with each font whose rebuilt texture is announced.
using TextureRebuiltObserver = void (*)(Font& font);
void SetTextureRebuiltObserver(TextureRebuiltObserver observer);

// A grid font larger than this is refused on reading.
constexpr int64_t kMaxGridFontCells = 65536;

} // namespace TextRenderingPrivate
