/*
 * Turns a canvas's elements into a sorted, packed draw list in three passes that must run in
 * order, because each works on what the one before left in the entry vector. Filling expands
 * elements into entries and drops what cannot be drawn. Sorting uses a grid of cells to find which
 * earlier entries an entry overlaps, derives a depth from them, and reorders so that equal
 * materials and textures meet without changing what covers what. Cutting walks that order once and
 * closes a batch or sub-batch where the state changes or the vertex limit is reached. Mesh
 * pointers are copied through the passes without touching reference counts.
 */
#include "Runtime/UI/CanvasBatching.h"

#include "Runtime/Objects/BaseObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <unordered_map>

namespace UI
{
namespace
{
// With at most 65535 vertices, indices rebased to the start of the sub-batch run from 0 to 65534.
constexpr uint32_t kMaxSubBatchVertices = 65535;
constexpr float kClipEpsilon = 1e-6f;
// The grid only speeds up the overlap search; a cell range past this many
// cells per axis is coarsened, which changes no depth.
constexpr float kMaxGridCellsPerAxis = 256.0f;

bool IsFinite(const MinMaxAABB& b)
{
    return std::isfinite(b.m_Min.x) && std::isfinite(b.m_Min.y) && std::isfinite(b.m_Min.z) &&
           std::isfinite(b.m_Max.x) && std::isfinite(b.m_Max.y) && std::isfinite(b.m_Max.z);
}

// When neither entry clips, the rectangles are ignored, so leftover values in them cannot split a
// batch. Otherwise the tolerance is absolute and applies per component.
bool SameClip(const CanvasBatchEntry& a, const CanvasBatchEntry& b)
{
    if (a.clipping != b.clipping)
        return false;
    if (!a.clipping)
        return true;
    return std::fabs(a.clipRect.x - b.clipRect.x) <= kClipEpsilon &&
           std::fabs(a.clipRect.y - b.clipRect.y) <= kClipEpsilon &&
           std::fabs(a.clipRect.width - b.clipRect.width) <= kClipEpsilon &&
           std::fabs(a.clipRect.height - b.clipRect.height) <= kClipEpsilon;
}

// Neither depth nor flatness is compared here: entries of different depths may join once the sort
// has made them neighbours, since they are still written in sorted order.
bool SameSubBatch(const CanvasBatchEntry& a, const CanvasBatchEntry& b)
{
    return a.material == b.material && a.texture == b.texture && a.alphaOnly == b.alphaOnly && SameClip(a, b);
}

// The comparisons are strict, so rectangles that merely touch do not overlap and can stay at the
// same depth.
bool Overlaps(const CanvasBatchEntry& entry, const CanvasBatchEntry& item)
{
    return entry.rectB.x > item.rectA.x && entry.rectB.y > item.rectA.y && entry.rectB.z > item.rectA.z &&
           entry.rectB.w > item.rectA.w;
}

// liveMaterial: whether the entry's material was found alive on the main
// thread before the jobs started (-1: look it up now, on the main thread).
bool IsValid(const CanvasBatchEntry& entry, const CanvasBatchSettings& settings, int liveMaterial)
{
    // A placeholder passes before the mesh and material tests, which it could fail although its
    // place in the order is needed.
    if (entry.nested)
        return true;
    const MinMaxAABB& b = entry.canvasBounds;
    // Bounds must be empty on both axes to be rejected: a box 0 wide and 10 high is kept.
    if (settings.screenSpace && b.m_Min.x >= b.m_Max.x && b.m_Min.y >= b.m_Max.y)
        return false;
    if (entry.meshData == nullptr || entry.subMesh.vertexCount == 0 || entry.subMesh.indexCount == 0)
        return false;
    // One entry must fit a sub-batch: its indices are 16-bit.
    if (entry.subMesh.vertexCount > kMaxSubBatchVertices)
        return false;
    // The negated comparisons also reject a NaN alpha, which a plain <= 0 test would let through.
    if (entry.cull || !(entry.groupAlpha > 0.0f) || !(entry.color.a > 0.0f))
        return false;
    if (entry.material == 0)
        return false;
    // On a worker the caller passes 0 or 1, so the id map is not touched there.
    return liveMaterial >= 0 ? liveMaterial != 0 : Object::IDToPointer(entry.material) != nullptr;
}

// For k at or past drawCount the entry gets material 0 and an empty sub-mesh, which IsValid
// rejects unless the element is a nested placeholder. The mesh pointer is copied without adding a
// reference; a caller that keeps the entry past the element must take one.
CanvasBatchEntry EntryOf(const CanvasRenderElement& element, int32_t k)
{
    CanvasBatchEntry entry;
    const bool drawn = k < element.drawCount;
    entry.material = drawn ? element.materials[k] : 0;
    entry.subMesh = drawn ? element.subMeshes[k] : SubMesh();
    entry.texture = element.textureID;
    entry.alphaTexture = element.alphaTextureID;
    std::copy(element.texelSize, element.texelSize + 4, entry.texelSize);
    entry.meshData = element.meshData;
    entry.matrix = element.matrix;
    entry.rectA = element.rectA;
    entry.rectB = element.rectB;
    entry.canvasBounds = element.canvasBounds;
    entry.color = element.color;
    entry.groupAlpha = element.groupAlpha;
    entry.clipRect = element.clipRect;
    entry.alphaOnly = element.alphaOnly;
    entry.clipping = element.clipping;
    entry.nested = element.nestedPlaceholder;
    // Bounds that are not finite cannot go into the grid: such an entry is a
    // barrier, which keeps its hierarchy place.
    entry.flat = element.flat && IsFinite(element.canvasBounds);
    entry.cull = element.cull;
    return entry;
}

struct CanvasSortKey
{
    int32_t depth;
    InstanceID material;
    TextureID texture;
    int32_t index;
};

// The depth is relative to the last barrier, not the final one: the grid is cleared after a
// barrier, so items with different bases never meet in it.
struct GridItem
{
    int32_t entry;
    int32_t depth;
};

// Packs x into the high half and y into the low half. The mask keeps the sign bits of a negative y
// out of x's half: (1, -1) gives 0x1ffffffff.
int64_t CellKey(int64_t x, int64_t y)
{
    return (x << 32) ^ (y & 0xffffffff);
}
} // namespace

bool CanShareCanvasBatch(const CanvasBatchEntry& a, const CanvasBatchEntry& b)
{
    return a.flat && b.flat && !a.nested && !b.nested && a.material == b.material && a.texture == b.texture &&
           a.alphaOnly == b.alphaOnly && SameClip(a, b);
}

// With materials 0 and 2 alive and 1 destroyed the mask is binary 101, that is 5. An id of 0
// leaves its bit clear.
uint8_t LiveCanvasMaterials(const CanvasRenderElement& element)
{
    uint8_t mask = 0;
    for (int32_t k = 0; k < std::min(element.drawCount, int32_t(CanvasRenderElement::kMaxSubMeshes)); ++k)
        if (element.materials[k] != 0 && Object::IDToPointer(element.materials[k]) != nullptr)
            mask = static_cast<uint8_t>(mask | (1u << k));
    return mask;
}

void FillCanvasBatchEntries(const CanvasRenderElement* elements, size_t count, const CanvasBatchSettings& settings,
                            std::vector<CanvasBatchEntry>& out, MinMaxAABB& bounds, const uint8_t* liveMaterials)
{
    for (size_t i = 0; i < count; ++i)
    {
        const CanvasRenderElement& element = elements[i];
        // At least one pass, so that a nested placeholder with no draws still yields its entry; an
        // ordinary element with none yields an entry that IsValid drops.
        const int32_t entries = std::max(element.drawCount, 1);
        for (int32_t k = 0; k < entries; ++k)
        {
            CanvasBatchEntry entry = EntryOf(element, k);
            // The mask is indexed from the start of this range, so a caller working on part of the
            // elements must offset the pointer by the same amount.
            const int live = liveMaterials != nullptr ? (liveMaterials[i] >> k) & 1 : -1;
            if (!IsValid(entry, settings, live))
                continue;
            // An entry with non-finite bounds is still kept, but growing the total by it would
            // make the extent, and with it the cell size, useless.
            if (IsFinite(entry.canvasBounds))
            {
                bounds.Encapsulate(entry.canvasBounds.m_Min);
                bounds.Encapsulate(entry.canvasBounds.m_Max);
            }
            out.push_back(entry);
        }
    }
}

void SortCanvasBatchEntries(std::vector<CanvasBatchEntry>& entries, const CanvasBatchSettings& settings,
                            const MinMaxAABB& bounds)
{
    // Numbering happens here because ranges are filled independently and positions are known only
    // once they are joined. The number breaks ties in the sort and finds the entry again
    // afterwards.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].index = static_cast<int32_t>(i);
    float normalized = settings.normalizedBucketSize;
    if (!std::isfinite(normalized) || !(normalized > 0.0f))
        normalized = 0.1f;
    const float extent =
        IsEmptyBounds(bounds) ? 0.0f : std::max(bounds.m_Max.x - bounds.m_Min.x, bounds.m_Max.y - bounds.m_Min.y);
    // The cell is the largest of four sizes. For an extent of 51200, a normalized size of 0.001
    // and a bucket size of 120, these are 51, 120, 1 and 200, so 200 wins. The floor of 1 also
    // keeps the divisions below away from zero.
    float bucket = std::max(static_cast<float>(settings.bucketSize), std::trunc(normalized * extent));
    bucket = std::max({bucket, 1.0f, extent / kMaxGridCellsPerAxis});

    std::unordered_map<int64_t, std::vector<GridItem>> grid;
    int32_t maxDepth = 0;
    int32_t base = 0;
    int32_t lastBarrier = -1;
    bool inBarrier = false;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        CanvasBatchEntry& entry = entries[i];
        if (!entry.flat || entry.nested)
        {
            // A barrier lies above everything before it and shares its depth with nothing, so the
            // sort cannot move an entry across it.
            entry.depth = ++maxDepth;
            lastBarrier = entry.depth;
            inBarrier = true;
            continue;
        }
        // The first flat entry after a run of barriers starts afresh. If the depths so far reach
        // 1, a barrier gets 2 and the entries after it count from 3; they need no search against
        // older items, which already lie below.
        if (inBarrier)
        {
            grid.clear();
            base = lastBarrier + 1;
            inBarrier = false;
        }
        const MinMaxAABB& b = entry.canvasBounds;
        // The cell range is half open: with cells of 120, bounds from 10 to 250 cover cells 0, 1
        // and 2.
        const int64_t x0 = static_cast<int64_t>(std::floor(b.m_Min.x / bucket));
        const int64_t x1 = static_cast<int64_t>(std::ceil(b.m_Max.x / bucket));
        const int64_t y0 = static_cast<int64_t>(std::floor(b.m_Min.y / bucket));
        const int64_t y1 = static_cast<int64_t>(std::ceil(b.m_Max.y / bucket));
        int32_t depth = 0;
        for (int64_t x = x0; x < x1; ++x)
            for (int64_t y = y0; y < y1; ++y)
            {
                auto found = grid.find(CellKey(x, y));
                if (found == grid.end())
                    continue;
                // Only the deepest overlapped items in the cell matter, as shallower ones are
                // covered either way. If those at depth 2 can all share a batch with this entry it
                // stays at 2; a single one that cannot pushes it to 3.
                int32_t deepest = -1;
                for (const GridItem& item : found->second)
                    if (Overlaps(entry, entries[static_cast<size_t>(item.entry)]))
                        deepest = std::max(deepest, item.depth);
                if (deepest < 0)
                    continue;
                bool shares = true;
                for (const GridItem& item : found->second)
                    if (item.depth == deepest && Overlaps(entry, entries[static_cast<size_t>(item.entry)]) &&
                        !CanShareCanvasBatch(entry, entries[static_cast<size_t>(item.entry)]))
                        shares = false;
                depth = std::max(depth, shares ? deepest : deepest + 1);
            }
        // Inserted after the search, so an entry does not find itself. It goes into each cell it
        // covers, so a later entry can meet it in several; taking the maximum makes the repeats
        // harmless.
        for (int64_t x = x0; x < x1; ++x)
            for (int64_t y = y0; y < y1; ++y)
                grid[CellKey(x, y)].push_back({static_cast<int32_t>(i), depth});
        entry.depth = base + depth;
        maxDepth = std::max(maxDepth, entry.depth);
    }
    // The keys are sorted, not the entries: an entry is large and a key is
    // four numbers. The key is unique (the index), so no stable sort is needed.
    std::vector<CanvasSortKey> keys(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys[i] = {entries[i].depth, entries[i].material, entries[i].texture, entries[i].index};
    // Overlapping entries of one depth can share a batch, so they agree in material and texture
    // and the index keeps their element order. Others at that depth may be regrouped freely.
    std::sort(keys.begin(), keys.end(),
              [](const CanvasSortKey& a, const CanvasSortKey& b)
              {
                  if (a.depth != b.depth)
                      return a.depth < b.depth;
                  if (a.material != b.material)
                      return a.material < b.material;
                  if (a.texture != b.texture)
                      return a.texture < b.texture;
                  return a.index < b.index;
              });
    std::vector<CanvasBatchEntry> sorted;
    sorted.reserve(entries.size());
    for (const CanvasSortKey& key : keys)
        sorted.push_back(entries[static_cast<size_t>(key.index)]);
    entries.swap(sorted);
}

// Expects sorted entries and a result whose batch lists are empty, since it appends to them.
// Records match entries by position; those of nested placeholders keep valid at false.
void CutCanvasBatches(CanvasBatchResult& result, float canvasAlpha, bool linearColor)
{
    const std::vector<CanvasBatchEntry>& entries = result.entries;
    result.draws.assign(entries.size(), CanvasDrawRecord());
    uint32_t vertexPosition = 0;
    uint32_t indexPosition = 0;
    size_t i = 0;
    while (i < entries.size())
    {
        // A placeholder becomes a batch without sub-batches and ends the current material run, so
        // equal materials on either side of it stay in separate batches.
        if (entries[i].nested)
        {
            CanvasBatch batch;
            batch.nested = true;
            batch.firstSubBatch = static_cast<int32_t>(result.subBatches.size());
            result.batches.push_back(batch);
            ++i;
            continue;
        }
        CanvasBatch batch;
        batch.material = entries[i].material;
        batch.firstSubBatch = static_cast<int32_t>(result.subBatches.size());
        while (i < entries.size() && !entries[i].nested && entries[i].material == batch.material)
        {
            const CanvasBatchEntry& first = entries[i];
            CanvasSubBatch sub;
            sub.properties.mainTexture = first.texture;
            sub.properties.alphaTexture = first.alphaTexture;
            std::copy(first.texelSize, first.texelSize + 4, sub.properties.texelSize);
            const float add = first.alphaOnly ? 1.0f : 0.0f;
            sub.properties.textureSampleAdd[0] = sub.properties.textureSampleAdd[1] =
                sub.properties.textureSampleAdd[2] = add;
            sub.properties.useClipRect = first.clipping ? 1.0f : 0.0f;
            const float inf = std::numeric_limits<float>::infinity();
            // The rectangle is passed on as minimum and maximum corners: x 10, y 20, width 100,
            // height 50 becomes 10, 20, 110, 70. Without clipping the corners are infinite.
            const float clip[4] = {first.clipRect.x, first.clipRect.y, first.clipRect.x + first.clipRect.width,
                                   first.clipRect.y + first.clipRect.height};
            const float open[4] = {-inf, -inf, inf, inf};
            std::copy(first.clipping ? clip : open, (first.clipping ? clip : open) + 4, sub.properties.clipRect);
            sub.firstVertex = vertexPosition;
            sub.firstIndex = indexPosition;
            // Two matching entries of 40000 and 30000 vertices would make 70000, so the second
            // opens a new sub-batch in the same batch. The vertex test must pass for a first entry
            // or the outer loops would not advance; the size check in IsValid ensures that.
            while (i < entries.size() && !entries[i].nested && SameSubBatch(entries[i], first) &&
                   sub.vertexCount + entries[i].subMesh.vertexCount <= kMaxSubBatchVertices)
            {
                const CanvasBatchEntry& entry = entries[i];
                CanvasDrawRecord& draw = result.draws[i];
                draw.meshData = entry.meshData;
                draw.firstVertex = entry.subMesh.firstVertex;
                draw.vertexCount = entry.subMesh.vertexCount;
                draw.firstIndexByte = entry.subMesh.firstByte;
                draw.indexCount = entry.subMesh.indexCount;
                draw.matrix = entry.matrix;
                // The colour space conversion covers red, green and blue; alpha stays linear and
                // is multiplied below.
                for (int c = 0; c < 3; ++c)
                    draw.color[c] = linearColor ? GammaToLinearSpace(entry.color[c]) : entry.color[c];
                draw.color.a = canvasAlpha * entry.color.a * entry.groupAlpha;
                draw.subBatchFirstVertex = sub.firstVertex;
                draw.valid = true;
                sub.vertexCount += entry.subMesh.vertexCount;
                sub.indexCount += entry.subMesh.indexCount;
                if (IsFinite(entry.canvasBounds))
                {
                    result.bounds.Encapsulate(entry.canvasBounds.m_Min);
                    result.bounds.Encapsulate(entry.canvasBounds.m_Max);
                }
                ++i;
            }
            // Sub-batches are packed back to back: after one of 100 vertices the next starts at
            // vertex 100.
            vertexPosition += sub.vertexCount;
            indexPosition += sub.indexCount;
            result.subBatches.push_back(sub);
        }
        batch.subBatchCount = static_cast<int32_t>(result.subBatches.size()) - batch.firstSubBatch;
        result.batches.push_back(batch);
    }
    result.vertexCount = vertexPosition;
    result.indexCount = indexPosition;
}

void BuildCanvasBatches(const CanvasRenderElement* elements, size_t count, const CanvasBatchSettings& settings,
                        float inheritedAlpha, bool linearColor, CanvasBatchResult& result)
{
    // The passes append to the result, so anything left from an earlier build must go first. A
    // zero, negative or NaN alpha then leaves it empty.
    result = CanvasBatchResult();
    if (!(inheritedAlpha > 0.0f))
        return;
    MinMaxAABB bounds = EmptyBounds();
    FillCanvasBatchEntries(elements, count, settings, result.entries, bounds);
    SortCanvasBatchEntries(result.entries, settings, bounds);
    // Alpha is rounded to a whole byte step: 0.5 gives 128, hence 128 / 255.
    const float alphaByte = std::trunc(std::min(inheritedAlpha, 1.0f) * 255.0f + 0.5f);
    CutCanvasBatches(result, alphaByte / 255.0f, linearColor);
}
} // namespace UI
