/*
 * Keeps generated text meshes in one process-wide list and finds them again by comparing the
 * settings that shape them. GetCachedTextMesh normalizes the settings, searches the list and, on a
 * miss, lets Generate lay the text out and fill a new mesh. A hit or a creation stamps the entry
 * with the current frame, which PurgeUnusedTextMeshes reads to drop stale ones. The entry methods
 * map between the laid-out text and a caller's rectangle, for placing text and for converting
 * between cursor index and position.
 */
#include "Runtime/Text/TextMeshCache.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace TextRenderingPrivate
{
namespace
{

constexpr int32_t kMaxTextMeshVertices = 65532;
constexpr int32_t kUnusedFrames = 5;
// The awake mode of objects made by code.
constexpr int32_t kAwakeCreatedFromCode = 4;
constexpr int32_t kTextMeshHideFlags = 61;

// Oldest first; created on first use, for the process.
std::vector<std::unique_ptr<CachedTextMesh>>& Entries()
{
    static std::vector<std::unique_ptr<CachedTextMesh>> entries;
    return entries;
}

int32_t FrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

void DestroyEntry(CachedTextMesh& entry)
{
    // The id lookup is compared with the stored pointer, so a mesh destroyed elsewhere is only
    // forgotten, not destroyed again.
    if (entry.mesh != nullptr && Object::IDToPointer(entry.meshID) == entry.mesh)
        DestroySingleObject(entry.mesh);
    entry.mesh = nullptr;
}

bool Matches(const CachedTextMesh& e, InstanceID font, int32_t anchor, int32_t alignment, const uint16_t* text,
             int32_t length, bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize, float wrapWidth,
             float tabSize, float lineSpacing, float snapScale, int32_t fontStyle)
{
    // A wildcard lookup ends at the oldest entry whose other settings match. Sizes are compared
    // before bytes, so memcmp stays within both texts; length 0 skips it because the pointers may
    // then be null.
    return e.font == font && (anchor == kAnyTextAnchor || (e.anchor == anchor && e.alignment == alignment)) &&
           e.wrapWidth == wrapWidth && e.tabSize == tabSize && e.lineSpacing == lineSpacing &&
           e.snapScale == snapScale && e.text.size() == static_cast<size_t>(length) &&
           (length == 0 || std::memcmp(e.text.data(), text, static_cast<size_t>(length) * 2) == 0) &&
           e.fontSize == fontSize && e.fontStyle == fontStyle && e.richText == richText &&
           e.pixelCorrect == pixelCorrect && e.color == color;
}

int32_t TruncateTabSize(float tabSize)
{
    // Written so that NaN fails too: it and values outside the range give 0, since casting them
    // could be undefined. 4.9 becomes 4.
    if (!(tabSize > -1073741824.0f && tabSize < 1073741824.0f))
        return 0;
    return static_cast<int32_t>(tabSize);
}

void Generate(CachedTextMesh& entry, Font& font)
{
    const int32_t length = static_cast<int32_t>(entry.text.size());
    // Room for four vertices per character and four for the closing newline, so even an empty text
    // has 4 and the arrays below are not empty.
    std::vector<UIVertex> output(static_cast<size_t>(TextVertexCapacity(length)), UIVertex{});
    TextLayoutSettings settings;
    settings.color = entry.color;
    settings.fontSize = entry.fontSize;
    settings.maxWidth = entry.wrapWidth;
    settings.maxHeight = FLT_MAX;
    settings.richText = entry.richText;
    settings.fontStyle = entry.fontStyle;
    settings.scale = 1;
    settings.lineSpacing = entry.lineSpacing;
    settings.snapScale = entry.snapScale;
    settings.sizeRatio = 1;
    settings.alignment = entry.alignment;
    settings.tabSize = TruncateTabSize(entry.tabSize);
    settings.pixelSnap = entry.pixelCorrect;
    TextMeshGenerator generator(entry.text.data(), length, font, settings, output.data(),
                                static_cast<int32_t>(output.size()));
    // Prepare must come first: it sets the character limit used for the reserve, at six indices
    // per quad, and the state Layout works on.
    generator.Prepare();
    generator.GetIndexList(0).reserve(static_cast<size_t>(generator.GetMaxCharacters() + 1) * 6);
    generator.Layout();
    entry.rect = generator.GetRect();

    if (entry.mesh != nullptr && Object::IDToPointer(entry.meshID) == entry.mesh)
        entry.mesh->Clear(false);
    else
    {
        entry.mesh = CreateHiddenTextMesh();
        entry.meshID = entry.mesh->GetInstanceID();
    }
    Mesh& mesh = *entry.mesh;

    const uint32_t count = static_cast<uint32_t>(std::min<size_t>(output.size(), kMaxTextMeshVertices));
    std::vector<Vector3f> positions(count);
    std::vector<ColorRGBA32> colors(count);
    std::vector<Vector2f> uvs(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        positions[i] = output[i].position;
        colors[i] = output[i].color;
        uvs[i] = output[i].uv0;
    }
    mesh.SetVertices(positions.data(), count);
    mesh.SetColors32(colors.data(), count);
    mesh.SetUv(0, &uvs.data()->x, 2, count);
    const int32_t materials = generator.GetMaterialCount();
    mesh.SetSubMeshCount(static_cast<uint32_t>(materials), false);
    for (int32_t m = 0; m < materials; ++m)
    {
        // A material without characters keeps its empty submesh, so submesh m still matches
        // material slot m.
        const std::vector<uint16_t>& indices = generator.GetIndices(m);
        if (!indices.empty())
            mesh.SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(m),
                            kPrimitiveTriangles, Mesh::kIndices16Bit | Mesh::kIndicesSkipBounds);
    }
    const Rectf& r = entry.rect;
    // The box takes centre and half size: x = -5 and width 10 give centre 0 and extent 5. The
    // indices were set with the flag that skips bounds, so it is set here.
    mesh.SetLocalAABB(AABB(Vector3f(r.x + r.width / 2, r.y + r.height / 2, 0), Vector3f(r.width / 2, r.height / 2, 0)));

    const std::vector<Vector2f>& cursors = generator.GetCursorPositions();
    entry.cursorPositions.assign(cursors.begin(), cursors.begin() + generator.GetCharacterCount());
}

float RoundIf(bool round, float v)
{
    return round ? std::floor(v + 0.5f) : v;
}

} // namespace

Mesh* CreateHiddenTextMesh()
{
    // The caller owns the result and has to destroy it, as DestroyEntry and
    // TextMesh::CleanupBeforeDestroy do.
    auto* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID, 0, kMemBaseObject));
    mesh->ResetToDefaults();
    mesh->AwakeAfterLoad(kAwakeCreatedFromCode);
    mesh->SetHideFlags(kTextMeshHideFlags);
    return mesh;
}

Font* GetBuiltinFont()
{
    static PPtr<Font> builtin;
    // A failed lookup leaves the id at 0, so the next call tries again.
    if (builtin.GetInstanceID() == 0)
        if (Object* font = GetBuiltinResourceManager().GetResource(Font::kClassID, "Arial.ttf"))
            builtin = static_cast<Font*>(font);
    return builtin;
}

CachedTextMesh* GetCachedTextMesh(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment,
                                  bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                  float wrapWidth, float tabSize, float lineSpacing, float snapScale, int32_t fontStyle)
{
    if (font == nullptr)
        font = GetBuiltinFont();
    if (font == nullptr)
        return nullptr;
    length = std::max(length, 0);
    const bool dynamic = font->IsDynamic();
    // Size and style overrides do not apply to non-dynamic fonts, so both become 0 and such
    // requests share one entry. For dynamic fonts, sizes above the cap share the capped entry.
    const int32_t keySize = dynamic ? std::min(fontSize, static_cast<int32_t>(Font::kMaxFontSize)) : 0;
    const int32_t keyStyle = dynamic ? fontStyle : 0;
    // Alignment 3 follows the anchor's column: anchor 5 gives 5 % 3 = 2. Resolving it before the
    // lookup lets it share an entry with an explicit alignment 2.
    if (anchor >= 0 && anchor <= 8 && alignment == 3)
        alignment = anchor % 3;

    const InstanceID fontID = font->GetInstanceID();
    for (const std::unique_ptr<CachedTextMesh>& e : Entries())
        if (Matches(*e, fontID, anchor, alignment, text, length, richText, pixelCorrect, color, keySize, wrapWidth,
                    tabSize, lineSpacing, snapScale, keyStyle))
        {
            e->lastUsedFrame = FrameCount();
            return e.get();
        }

    // Reached only on a miss, so a text that stays cached does not log again each frame.
    if (!dynamic && (fontSize != 0 || fontStyle != 0))
        LogMessage("Font size and style overrides are only supported for dynamic fonts.", 0, __FILE__, __LINE__,
                   kLogModeWarningWithLocation, fontID);
    auto entry = std::make_unique<CachedTextMesh>();
    entry->font = fontID;
    entry->anchor = anchor == kAnyTextAnchor ? 0 : anchor;
    entry->pixelCorrect = pixelCorrect;
    entry->wrapWidth = wrapWidth;
    entry->alignment = alignment;
    entry->lineSpacing = lineSpacing;
    entry->tabSize = tabSize;
    entry->richText = richText;
    entry->fontSize = keySize;
    entry->snapScale = snapScale;
    entry->fontStyle = keyStyle;
    entry->color = color;
    entry->text.assign(text, text + length);
    Generate(*entry, *font);
    entry->lastUsedFrame = FrameCount();
    Entries().push_back(std::move(entry));
    return Entries().back().get();
}

void PurgeUnusedTextMeshes()
{
    std::vector<std::unique_ptr<CachedTextMesh>>& entries = Entries();
    const int32_t frame = FrameCount();
    // Walking backward keeps the indices still to visit valid after an erase. An entry last used
    // in frame 10 survives frame 15 and goes in frame 16; the 64-bit difference cannot overflow.
    for (size_t i = entries.size(); i-- > 0;)
        if (static_cast<int64_t>(frame) - entries[i]->lastUsedFrame > kUnusedFrames)
        {
            DestroyEntry(*entries[i]);
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void ClearTextMeshCache()
{
    std::vector<std::unique_ptr<CachedTextMesh>>& entries = Entries();
    for (std::unique_ptr<CachedTextMesh>& e : entries)
        DestroyEntry(*e);
    entries.clear();
}

size_t GetTextMeshCacheSize()
{
    return Entries().size();
}

Vector2f CachedTextMesh::GetTextOffset(const Rectf& r) const
{
    const float h = rect.height;
    float x = 0, y = 0;
    if (anchor >= 0 && anchor <= 8)
    {
        // Anchors 0 to 8 form a 3 by 3 grid: anchor 5 is column 2, row 1. Only the height is
        // subtracted, since alignment has already placed the lines around x = 0. With r.y = 10,
        // r.height = 50 and h = 20 the middle row gives (20 + 50 - 20) / 2 = 25.
        const int32_t column = anchor % 3, row = anchor / 3;
        x = column == 0 ? r.x : column == 1 ? r.x + r.width / 2 : r.x + r.width;
        y = row == 0 ? r.y : row == 1 ? (2 * r.y + r.height - h) / 2 : r.y + r.height - h;
    }
    return Vector2f(RoundIf(pixelCorrect, x), RoundIf(pixelCorrect, y));
}

Vector2f CachedTextMesh::GetCursorPosition(const Rectf& r, int32_t index) const
{
    const int32_t length = static_cast<int32_t>(text.size());
    index = std::max(0, std::min(index, length));
    // Follows the generator's vertex limit: index 16383 would need 65536 vertices. The clamp below
    // then brings the index into the cursors that exist.
    if (static_cast<int64_t>(index) * 4 + 4 > 65535)
        index = kMaxTextCharacters;
    if (cursorPositions.empty())
        return GetTextOffset(r);
    index = std::min(index, static_cast<int32_t>(cursorPositions.size()) - 1);
    const Vector2f offset = GetTextOffset(r);
    return Vector2f(cursorPositions[index].x + offset.x, cursorPositions[index].y + offset.y);
}

int32_t CachedTextMesh::GetCursorIndexAtPosition(const Rectf& r, const Vector2f& position) const
{
    const Vector2f offset = GetTextOffset(r);
    const float px = position.x - offset.x, py = position.y - offset.y;
    float H = 0;
    if (const Font* f = dynamic_cast<Font*>(Object::IDToPointer(font)))
        H = FontLineHeight(*f, static_cast<float>(fontSize));
    H = RoundIf(pixelCorrect, H);
    const float q = py - H;
    // Binary search over the cursors in text order. A point at or below the bottom of a cursor's
    // line goes on to later cursors, a point above its top to earlier ones; within the line the
    // halfway marks to the neighbours decide. With cursors at x = 0, 10 and 22, x = 12 lies
    // between 5 and 16 and yields index 1.
    int32_t low = 0, high = static_cast<int32_t>(cursorPositions.size()) - 1;
    while (low <= high)
    {
        const int32_t i = low + (high - low) / 2;
        const Vector2f p = cursorPositions[i];
        if (q >= p.y)
            low = i + 1;
        else if (py < p.y)
            high = i - 1;
        else
        {
            const int32_t last = static_cast<int32_t>(cursorPositions.size()) - 1;
            const float nextX = i < last && cursorPositions[i + 1].y == p.y ? cursorPositions[i + 1].x : 10000.0f;
            const float prevX = i > 0 && cursorPositions[i - 1].y == p.y ? cursorPositions[i - 1].x : -10000.0f;
            if (px > (p.x + nextX) / 2)
                low = i + 1;
            else if (px < (p.x + prevX) / 2)
                high = i - 1;
            else
                return i;
        }
    }
    // When no cursor matched, high is the last one before the point; above the first line, or
    // without cursors, it is -1 and becomes 0.
    return std::max(high, 0);
}

} // namespace TextRenderingPrivate
