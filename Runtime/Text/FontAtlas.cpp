/*
 * Packs the glyphs of dynamic fonts into one alpha texture and answers glyph queries from the
 * lookup table. CacheFontForText gathers the distinct keys of a text, and AddGlyphToAtlas renders
 * those not yet cached, finds room in the current page, uploads the pixels and records the
 * placement. When room runs out, the atlas grows, ResetGlyphAtlas empties it and the keys are
 * placed anew; then text meshes are refreshed and scripts are told. Queries for a dynamic font
 * find a glyph only after it has been cached.
 */
#include "Runtime/Text/Font.h"

#include "Runtime/Text/TextFormatChange.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>

namespace TextRenderingPrivate
{

namespace
{
// Rebuild refreshes in progress: only the outermost rebuild notifies.
int s_RebuildNesting = 0;
TextureRebuiltObserver s_TextureRebuiltObserver = nullptr;
ScriptingMethodPtr s_InvokeTextureRebuilt = nullptr;
bool s_FontClassCacheRegistered = false;

constexpr uint32_t kLargestAtlasSide = 4096;

void BuildFontClassCache()
{
    s_InvokeTextureRebuilt =
        FindScriptingMethod("KavelEngine.dll", "KavelEngine", "Font", "InvokeTextureRebuilt_Internal");
}

void ClearFontClassCache()
{
    s_InvokeTextureRebuilt = nullptr;
}

// The smallest power of two at least v, for page sides (at most 2^31).
uint32_t PowerOfTwoAtLeast(int64_t v)
{
    // Example: 160 gives 256, and values of 1 or less give 1. The loop ends at 2^31, which still
    // fits the result.
    uint64_t p = 1;
    while (static_cast<int64_t>(p) < v && p < (1u << 31))
        p <<= 1;
    return static_cast<uint32_t>(p);
}

// Stamps glyph use. Without a time manager the frame is 0.
int32_t CurrentFrame()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Size 0 stands for the font's own size, and the cap applies to both: 600 becomes 500. Packing and
// queries both come through here, so their keys agree.
int32_t CappedSize(int32_t size, int32_t fontSize)
{
    return std::min(size == 0 ? fontSize : size, Font::kMaxFontSize);
}

// The glyph size growth is sized for: the largest size at the render scale,
// rounded (0 for scales that give none or no number).
int32_t GlyphGrowth(int32_t largestSize, float scale)
{
    // Example: size 33 at scale 1.5 is 49.5, which gives 50. A result of 0 leaves the page size
    // alone in GrowAtlas.
    const double g = std::floor(static_cast<double>(largestSize) * scale + 0.5);
    return g > 0 && g < 1073741824.0 ? static_cast<int32_t>(g) : 0;
}

// Where a rectangle that fits, slid toward 0 one texel at a time along one
// axis while it still fits, comes to rest: just past the nearest placed
// rectangle it would run into, or 0. One pass instead of a fit test per texel.
int32_t SlideStop(const std::vector<AtlasRect>& used, const AtlasRect& r, bool alongX)
{
    const int64_t at = alongX ? r.x : r.y, size = alongX ? r.width : r.height;
    const int64_t across = alongX ? r.y : r.x, acrossSize = alongX ? r.height : r.width;
    int64_t stop = 0;
    for (const AtlasRect& u : used)
    {
        const int64_t uAt = alongX ? u.x : u.y, uSize = alongX ? u.width : u.height;
        const int64_t uAcross = alongX ? u.y : u.x, uAcrossSize = alongX ? u.height : u.width;
        // Overlap across the axis does not change while sliding; along it,
        // the positions that overlap u are those strictly between
        // uAt - size and uAt + uSize.
        if (uAcross + uAcrossSize <= across || uAcross >= across + acrossSize || uSize + size < 2)
            continue;
        // Rectangles further from 0 than the start are ignored, since the slide moves away from
        // them. Example: from x 15, a placed rectangle covering 0 to 10 in the same rows stops the
        // slide at 10.
        if (uAt + uSize <= at)
            stop = std::max(stop, uAt + uSize);
    }
    return static_cast<int32_t>(std::min(stop, at));
}

// Inserts into a sorted key list; false when the key was there.
bool InsertKey(std::vector<CharacterInfo>& keys, const CharacterInfo& key)
{
    // The sorted order makes the duplicate test a single comparison at the insertion point.
    auto it = std::lower_bound(keys.begin(), keys.end(), key, CharacterInfoKeyLess);
    if (it != keys.end() && !CharacterInfoKeyLess(key, *it))
        return false;
    keys.insert(it, key);
    return true;
}
} // namespace

void SetTextureRebuiltObserver(TextureRebuiltObserver observer)
{
    s_TextureRebuiltObserver = observer;
}

CharacterInfo Font::QueryKey(uint32_t code, int32_t size, int32_t style, float scale) const
{
    CharacterInfo key;
    key.index = static_cast<uint32_t>(CharacterToIndex(code));
    key.scale = scale;
    const int32_t capped = CappedSize(size, m_FontSize);
    if (!IsDynamic())
    {
        // Size 0 passes here, because CappedSize has already turned it into the font's own size. A
        // style or another size draws a warning and is replaced by size 0 and style 0.
        if (style != 0 || capped != m_FontSize)
        {
            LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                       kLogModeWarningWithLocation, GetInstanceID());
            key.size = 0;
            key.style = 0;
        }
        else
        {
            key.size = m_FontSize;
            key.style = 0;
        }
        return key;
    }
    key.size = capped;
    key.style = style;
    return key;
}

// FindCharacter is const, but IsCharacterCached has to stamp the entry it finds, hence the cast.
// The entry lives in characterLookup, so the pointer must not be kept across an insertion or a
// clear.
CharacterInfo* Font::FindKey(const CharacterInfo& key)
{
    return const_cast<CharacterInfo*>(FindCharacter(static_cast<int32_t>(key.index), key.size, key.style, key.scale));
}

void Font::GetCharacterRenderInfo(uint32_t code, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped,
                                  float scale)
{
    if (const CharacterInfo* info = FindKey(QueryKey(code, size, style, scale)))
    {
        vert = info->vert;
        uv = info->uv;
        flipped = info->flipped;
        return;
    }
    vert = Rectf{0, 0, 0, 0};
    uv = Rectf{0, 0, 0, 0};
    flipped = false;
}

float Font::GetCharacterAdvance(uint32_t code, int32_t size, int32_t style, float scale)
{
    const CharacterInfo* info = FindKey(QueryKey(code, size, style, scale));
    // Tracking is applied on reading, so a change of m_Tracking needs no new glyphs.
    return info != nullptr ? info->advance * m_Tracking : 0.0f;
}

bool Font::IsCharacterCached(uint32_t code, int32_t size, int32_t style, float scale)
{
    CharacterInfo* info = FindKey(QueryKey(code, size, style, scale));
    if (info == nullptr)
        return false;
    // Marks the glyph as used in this frame. A rebuild later in the same frame carries marked
    // glyphs over, even when another text asked for them.
    info->lastUsedFrame = CurrentFrame();
    return true;
}

bool Font::HasCharacter(uint32_t code, int32_t size, int32_t style)
{
    // A dynamic font says yes without looking for a face, so the answer does not promise a visible
    // glyph.
    if (IsDynamic())
        return code > 31;
    return IsCharacterCached(code, size, style, 1.0f);
}

bool Font::CacheFontForText(const uint16_t* characters, int32_t count, int32_t size, int32_t style,
                            const std::vector<TextFormatChange>* formatChanges, float scale)
{
    if (!IsDynamic())
        return true;
    // A texture smaller than the atlas sizes (after a failed rebuild) is
    // re-created first, so that no upload leaves it.
    if (m_AtlasStale || Object::IDToPointer(m_Texture.GetInstanceID()) == nullptr)
        if (!ResetGlyphAtlas())
            return false;

    std::vector<CharacterInfo> keys;
    double requestedSum = 0;
    int32_t largestSize = 0;
    // The format stack: (style, size), the call's own at the bottom.
    std::vector<std::pair<int32_t, int32_t>> formats{{style, size}};
    size_t nextChange = 0;
    const size_t changeCount = formatChanges != nullptr ? formatChanges->size() : 0;
    for (int64_t i = 0; i < count; ++i)
    {
        // Applies the changes reached so far before a character is read. Example: with a bold tag
        // at 0 of length 3 and its closing tag at 4 of length 4, index 0 moves to 3, that
        // character becomes bold, and index 4 moves on to 8.
        while (nextChange < changeCount && (*formatChanges)[nextChange].start <= i)
        {
            const TextFormatChange& change = (*formatChanges)[nextChange++];
            if ((change.flags & kTextFormatClosing) != 0)
            {
                // An unbalanced list never pops the call's own format.
                if (formats.size() > 1)
                    formats.pop_back();
            }
            else
            {
                // Starts from the enclosing format, so nested tags add up: italic inside bold
                // gives style 3.
                std::pair<int32_t, int32_t> top = formats.back();
                if ((change.flags & kTextFormatBold) != 0)
                    top.first |= 1;
                if ((change.flags & kTextFormatItalic) != 0)
                    top.first |= 2;
                if ((change.flags & kTextFormatSize) != 0)
                    top.second = change.size;
                formats.push_back(top);
            }
            i += std::max(change.length, 0); // the tag's own characters need no glyphs
        }
        if (i >= count)
            break;
        CharacterInfo key;
        key.index = static_cast<uint32_t>(CharacterToIndex(characters[i]));
        key.size = CappedSize(formats.back().second, m_FontSize);
        key.style = formats.back().first;
        key.scale = scale;
        if (InsertKey(keys, key))
        {
            // The squared size estimates a glyph's area; the growth step below measures cached
            // glyphs the same way.
            requestedSum += static_cast<double>(key.size) * key.size;
            largestSize = std::max(largestSize, key.size);
        }
    }

    bool rebuilt = false;
    for (size_t k = 0; k < keys.size(); ++k)
    {
        const CharacterInfo key = keys[k];
        // Turns the index back into a character code, reversing the subtraction in
        // AddCharacterInfo, and keeps 16 bits.
        const uint32_t c = (key.index + static_cast<uint32_t>(m_AsciiStartOffset)) & 0xffffu;
        if (c <= 31 || IsCharacterCached(c, key.size, key.style, key.scale) ||
            AddGlyphToAtlas(c, key.size, key.style, key.scale))
            continue;
        // Failing again after a rebuild means the estimate was too small, so the atlas grows by
        // one more step.
        if (rebuilt)
            GrowAtlas(GlyphGrowth(largestSize, scale));
        else
        {
            double total = 0;
            const int32_t frame = CurrentFrame();
            for (const CharacterInfo& entry : characterLookup)
            {
                // The sum covers the whole table, but only glyphs stamped in this frame join the
                // keys to place again; older ones go with the old atlas.
                total += static_cast<double>(entry.size) * entry.size;
                if (entry.lastUsedFrame == frame && InsertKey(keys, entry))
                {
                    largestSize = std::max(largestSize, entry.size);
                    requestedSum += static_cast<double>(entry.size) * entry.size;
                }
            }
            // Measures the glyph area held per texel when space ran out, or assumes 2 for an empty
            // table. Example: 100 glyphs of size 16 in 256 by 256 give 25600 / 65536 = 0.39. A
            // demand of 51200 then needs about 144179 texels, margin included, so the atlas grows
            // to 512 by 512.
            const double density = total >= 1 ? total / (static_cast<double>(atlasWidth) * atlasHeight) : 2.0;
            const double needed = std::floor(requestedSum / density * 1.1 + 0.5);
            const uint32_t limit = std::min<uint32_t>(
                static_cast<uint32_t>(std::max(GetGraphicsCaps().maxTextureSize, 1)), kLargestAtlasSide);
            // Growth stops past the largest texture, where the rebuild fails.
            while (static_cast<double>(atlasWidth) * atlasHeight < needed && atlasWidth <= limit &&
                   atlasHeight <= limit)
                GrowAtlas(GlyphGrowth(largestSize, scale));
        }
        if (!ResetGlyphAtlas())
            return false;
        rebuilt = true;
        // The loop's increment wraps this value to 0.
        k = static_cast<size_t>(-1); // the pass starts again
    }

    if (rebuilt)
    {
        // If the refresh comes back into this method and rebuilds again, the raised counter leaves
        // the notification to this outer level.
        ++s_RebuildNesting;
        RefreshAllTextMeshes();
        --s_RebuildNesting;
        if (s_RebuildNesting == 0)
            NotifyTextureRebuilt();
    }
    return true;
}

// Returns false, recording no glyph, when no page has room or the pixels would leave the texture.
// A glyph without pixels still gets a slot and an entry, so later queries hit and it is not
// rendered again.
bool Font::AddGlyphToAtlas(uint32_t code, int32_t size, int32_t style, float scale)
{
    RenderedGlyph glyph;
    // The default style affects the drawing alone; the entry is filed under the requested style,
    // which is what lookups ask for.
    const uint8_t* rows = RenderGlyph(code, size, scale, style | static_cast<int32_t>(m_DefaultStyle), glyph);
    int32_t W = glyph.width, H = glyph.rows, P = glyph.pitch;
    float advance = glyph.advance;
    if (rows != nullptr && P < W)
        rows = nullptr; // a bottom-up bitmap: treated as one FreeType could not make
    // A glyph with an area but no usable rows becomes empty and loses its advance. A space has no
    // area, so it keeps its advance.
    if (rows == nullptr && static_cast<int64_t>(W) * H != 0)
    {
        W = H = 0;
        advance = 0;
    }
    std::vector<uint8_t> buffer;
    bool flipped = false;
    if (rows != nullptr && W > H)
    {
        // Stores a wide glyph upright by mirroring it across the anti-diagonal. Example: in a
        // glyph 3 wide and 2 high, the pixel at x 0, y 0 goes to row 2, column 1, and the one at x
        // 2, y 1 goes to row 0, column 0. The vertex rectangle keeps the original shape.
        buffer.resize(static_cast<size_t>(W) * H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                buffer[static_cast<size_t>(W - 1 - x) * H + (H - 1 - y)] = rows[static_cast<size_t>(y) * P + x];
        std::swap(W, H);
        P = W;
        flipped = true;
        rows = buffer.data();
    }
    else if (rows != nullptr && P > W)
    {
        // Drops the padding at the row ends, since the upload below takes P as the image width.
        buffer.resize(static_cast<size_t>(W) * H);
        for (int32_t y = 0; y < H; ++y)
            std::copy_n(rows + static_cast<size_t>(y) * P, W, buffer.data() + static_cast<size_t>(y) * W);
        P = W;
        rows = buffer.data();
    }
    else if (rows == nullptr && W > H)
    {
        std::swap(W, H);
        flipped = true;
    }

    const int32_t p = m_CharacterPadding;
    // The height is negative, running down from the top edge, so subtracting the padding enlarges
    // the rectangle.
    Rectf vert = glyph.vert;
    vert.x -= p;
    vert.y += p;
    vert.width += 2 * p;
    vert.height -= 2 * p;
    const int32_t w = W + m_CharacterSpacing + 2 * p;
    const int32_t h = H + m_CharacterSpacing + 2 * p;

    if (pageSize == 0 || atlasWidth == 0)
        return false;
    const uint64_t pages = static_cast<uint64_t>(atlasWidth / pageSize) * (atlasHeight / pageSize);
    // The search resumes after the position used last and wraps to the first one once before the
    // page is given up. If this is the end iterator, the first round finds nothing and the wrap
    // follows.
    auto start = nextFreePosition;
    bool fromFirst = start == freePositions.begin();
    auto found = freePositions.end();
    for (;;)
    {
        for (auto it = start; it != freePositions.end(); ++it)
            if (FitsInPage(AtlasRect{it->x, it->y, w, h}))
            {
                found = it;
                break;
            }
        if (found != freePositions.end())
            break;
        if (!fromFirst)
        {
            start = freePositions.begin();
            fromFirst = true;
            continue;
        }
        if (pageIndex + 1ull >= pages)
            return false;
        ++pageIndex;
        ResetAtlasPacking();
        start = freePositions.begin();
    }
    AtlasRect r{found->x, found->y, w, h};
    // Slides along x first, then along y from the new x, closing gaps left by the candidate
    // position. The second slide depends on the columns the first one reached.
    r.x = SlideStop(usedRects, r, true);
    r.y = SlideStop(usedRects, r, false);

    // Pages are numbered row by row. Example: with pages of 256 in an atlas 256 wide and 512 high,
    // page 1 gives o = 256, hence an x offset of 0 and a y offset of 256.
    const uint64_t o = static_cast<uint64_t>(pageSize) * pageIndex;
    const int64_t X = r.x + static_cast<int64_t>(o % atlasWidth);
    const int64_t Y = r.y + static_cast<int64_t>(pageSize) * static_cast<int64_t>(o / atlasWidth);
    Texture2D* texture = GetAtlasTexture();
    GfxDevice* device = GetGfxDevice();
    if (rows != nullptr && texture != nullptr)
    {
        // The upload must stay inside the texture as it is.
        if (X + p < 0 || Y + p < 0 || X + p + P > texture->GetDataWidth() || Y + p + H > texture->GetDataHeight())
            return false;
        if (device != nullptr)
            device->UploadTextureSubData2D(texture->GetTextureID(), rows, static_cast<size_t>(P) * H, 0,
                                           static_cast<int32_t>(X + p), static_cast<int32_t>(Y + p), P, H,
                                           kTexFormatAlpha8,
                                           GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0);
    }

    usedRects.push_back(r);
    // The next search begins at the position after the erased one. Insertions into a set leave its
    // iterators valid, so the two below do not disturb it.
    nextFreePosition = freePositions.erase(found);
    if (r.x + w < static_cast<int64_t>(pageSize))
        freePositions.insert(FreePosition{r.x + w, r.y});
    if (r.y + h < static_cast<int64_t>(pageSize))
        freePositions.insert(FreePosition{r.x, r.y + h});

    const float aw = static_cast<float>(atlasWidth), ah = static_cast<float>(atlasHeight);
    // Starts at the far edge in y and runs back with a negative height. Example: a 6 by 8 glyph
    // with padding 1 at the origin of a 256 by 256 atlas gives y 10 / 256, width 8 / 256 and
    // height -10 / 256.
    const Rectf uv{static_cast<float>(X) / aw, static_cast<float>(H + Y + 2 * p) / ah,
                   static_cast<float>(W + 2 * p) / aw, -static_cast<float>(H + 2 * p) / ah};
    AddCharacterInfo(uv, vert, code, flipped, size == 0 ? m_FontSize : size, style, advance, scale);
    return true;
}

void Font::AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t code, bool flipped, int32_t size,
                            int32_t style, float advance, float scale)
{
    CharacterInfo info;
    info.index = code - static_cast<uint32_t>(m_AsciiStartOffset);
    info.uv = uv;
    info.vert = vert;
    info.advance = advance;
    info.size = size;
    info.style = style;
    info.scale = scale;
    info.lastUsedFrame = CurrentFrame();
    info.flipped = flipped;
    m_CharacterRects.push_back(info);
    InsertIntoLookup(info);
}

bool Font::FitsInPage(const AtlasRect& r) const
{
    if (r.x < 0 || r.y < 0 || static_cast<int64_t>(r.x) + r.width > pageSize ||
        static_cast<int64_t>(r.y) + r.height > pageSize)
        return false;
    // Strict comparisons let neighbours share an edge.
    for (const AtlasRect& u : usedRects)
        if (u.x + u.width > r.x && u.y + u.height > r.y && u.x < r.x + r.width && u.y < r.y + r.height)
            return false;
    return true;
}

void Font::ResetAtlasPacking()
{
    usedRects.clear();
    // Clearing invalidates nextFreePosition, so it is set again below, to the origin as the single
    // candidate of an empty page.
    freePositions.clear();
    freePositions.insert(FreePosition{0, 0});
    nextFreePosition = freePositions.begin();
}

void Font::GrowAtlas(int32_t glyphSize)
{
    // Doubles the shorter side: 256 by 256 becomes 256 by 512, then 512 by 512. The texture itself
    // follows in ResetGlyphAtlas.
    if (atlasWidth < atlasHeight)
        atlasWidth *= 2;
    else
        atlasHeight *= 2;
    // Asks for a page side of at least four times the largest glyph size, limited by the atlas
    // width. Example: glyph size 40 asks for 160, which is rounded up to 256.
    if (glyphSize > 0)
        pageSize = std::min(atlasWidth, std::max(pageSize, PowerOfTwoAtLeast(4 * static_cast<int64_t>(glyphSize))));
}

bool Font::ResetGlyphAtlas()
{
    if (!IsDynamic())
        return true;
    const uint32_t max =
        std::min<uint32_t>(static_cast<uint32_t>(std::max(GetGraphicsCaps().maxTextureSize, 1)), kLargestAtlasSide);
    if (atlasWidth > max || atlasHeight > max)
    {
        LogMessage(FormatString("Failed to update dynamic font (%s) texture; all the needed characters do not fit onto "
                                "a single texture (max size %i). Try using less text or a smaller font size.",
                                GetName(), static_cast<int>(max))
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        // Returns the sizes to the limit, so that a later rebuild with fewer characters can
        // succeed. The glyph table is still untouched at this point.
        atlasWidth = atlasHeight = max;
        m_AtlasStale = true;
        return false;
    }
    m_CharacterRects.clear();
    ClearCharacterLookup();
    Texture2D* texture = GetAtlasTexture();
    if (texture == nullptr)
        return false;
    // Glyphs are written on the device only; the CPU copy stays zero.
    texture->SetIsWrittenOnDevice(true);
    if (!texture->InitTexture(static_cast<int32_t>(atlasWidth), static_cast<int32_t>(atlasHeight), kTexFormatAlpha8, 0,
                              1, 1, 0))
        return false;
    texture->UpdateImageData();
    if (GfxDevice* device = GetGfxDevice())
    {
        // Clears the device copy, because AddGlyphToAtlas uploads glyph pixels without the padding
        // around them, and that padding must read as no coverage.
        const std::vector<uint8_t> zeros(static_cast<size_t>(atlasWidth) * atlasHeight, 0);
        device->UploadTextureSubData2D(texture->GetTextureID(), zeros.data(), zeros.size(), 0, 0, 0,
                                       static_cast<int32_t>(atlasWidth), static_cast<int32_t>(atlasHeight),
                                       kTexFormatAlpha8,
                                       GetActiveColorSpace() == 1 ? texture->GetStoredColorSpace() : 0);
    }
    ResetAtlasPacking();
    pageIndex = 0;
    // Example: font size 16 asks for 128, so an atlas 256 wide gets pages of 128. A larger side
    // set by GrowAtlas is kept.
    pageSize = std::min(atlasWidth, std::max(pageSize, PowerOfTwoAtLeast(8 * static_cast<int64_t>(m_FontSize))));
    m_AtlasStale = false;
    return true;
}

void Font::NotifyTextureRebuilt()
{
    if (s_TextureRebuiltObserver != nullptr)
        s_TextureRebuiltObserver(*this);
    // The method is looked up at the first notification; the registered callbacks then renew and
    // clear it with the scripting class cache.
    if (!s_FontClassCacheRegistered)
    {
        BuildFontClassCache();
        RegisterScriptingClassCacheCallbacks(&BuildFontClassCache, &ClearFontClassCache);
        s_FontClassCacheRegistered = true;
    }
    if (s_InvokeTextureRebuilt == nullptr)
        return;
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(this);
    if (wrapper == nullptr)
        return;
    ScriptingInvocation invocation(s_InvokeTextureRebuilt);
    invocation.AddObject(wrapper);
    invocation.Invoke();
}

} // namespace TextRenderingPrivate
