/*
 * Merges duplicate vertices through a hash table on position and renumbers the indices to match.
 * WeldVertices checks its input before it writes, then walks the vertices once: BucketOf picks a
 * chain, AttributesMatch compares the extra floats, and a vertex without a match moves down to the
 * next free row. remap links the old numbering to the new, so the indices are rewritten last, in
 * one pass.
 */
#include "Runtime/Core/Geometry/VertexWelding.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kAttributesPerVertex = 8;
constexpr float kAttributeTolerance = 1e-6f;

uint32_t FloatBits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// bucketMask has to be a power of two minus one. Round values such as 1.0 have zeros in their low
// 23 bits, so the shifts fold higher bits down to where the mask looks.
uint32_t BucketOf(const Vector3f& p, uint32_t bucketMask)
{
    const uint32_t e = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7fffffffu;
    return (e ^ (e >> 12) ^ (e >> 22)) & bucketMask;
}

bool AttributesMatch(const float* a, const float* b)
{
    for (int k = 0; k < 4; ++k)
    {
        if (!(std::fabs(a[k] - b[k]) <= kAttributeTolerance))
            return false;
    }
    for (int k = 4; k < kAttributesPerVertex; ++k)
    {
        // Compared as bits, 0.0 and -0.0 differ, while a NaN equals the same NaN.
        if (FloatBits(a[k]) != FloatBits(b[k]))
            return false;
    }
    return true;
}

bool Refuse(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
    return false;
}
} // namespace

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<float>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    if (count > kMaxWeldVertices)
        return Refuse(FormatString("WeldVertices: %zu vertices are more than 16-bit indices can address (%u).", count,
                                   kMaxWeldVertices));
    const bool hasAttributes = !attributes.empty();
    if (hasAttributes && attributes.size() != count * kAttributesPerVertex)
        return Refuse(FormatString("WeldVertices: %zu attribute floats for %zu vertices; expected none or %d each.",
                                   attributes.size(), count, kAttributesPerVertex));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // remap is read with these values at the end without a further check.
        if (indices[i] >= count)
            return Refuse(FormatString("WeldVertices: index %zu refers to vertex %u of %zu.", i,
                                       static_cast<unsigned>(indices[i]), count));
    }

    remap.resize_uninitialized(count);

    // Smallest power of two that holds count: 5 vertices get 8 buckets, and 0 vertices get 1.
    uint32_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount <<= 1;
    // Bucket heads, then one chain link per unique vertex.
    dynamic_array<int32_t> table(kMemTempAlloc);
    table.resize_initialized(bucketCount + count, -1);
    int32_t* heads = table.data();
    int32_t* next = heads + bucketCount;

    uint32_t unique = 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Unique vertices are compacted into rows below i, so row i is intact.
        const Vector3f p = positions[i];
        const float* attributeRow = hasAttributes ? attributes.data() + i * kAttributesPerVertex : nullptr;
        const uint32_t bucket = BucketOf(p, bucketCount - 1);
        int32_t match = -1;
        for (int32_t f = heads[bucket]; f != -1; f = next[f])
        {
            const Vector3f& q = positions[static_cast<size_t>(f)];
            if (q.x == p.x && q.y == p.y && q.z == p.z &&
                (!hasAttributes ||
                 AttributesMatch(attributes.data() + static_cast<size_t>(f) * kAttributesPerVertex, attributeRow)))
            {
                match = f;
                break;
            }
        }
        if (match >= 0)
        {
            remap[i] = static_cast<uint16_t>(match);
            continue;
        }
        remap[i] = static_cast<uint16_t>(unique);
        positions[unique] = p;
        if (hasAttributes)
            std::memmove(attributes.data() + static_cast<size_t>(unique) * kAttributesPerVertex, attributeRow,
                         kAttributesPerVertex * sizeof(float));
        // Link to the old head before replacing it, or the rest of the chain is lost.
        next[unique] = heads[bucket];
        heads[bucket] = static_cast<int32_t>(unique);
        ++unique;
    }
    table = dynamic_array<int32_t>(kMemTempAlloc);

    // Without a merge each vertex kept its row and remap is the identity, so the indices are right
    // already.
    if (unique == count)
        return false;
    positions.resize_uninitialized(unique);
    if (hasAttributes)
        attributes.resize_uninitialized(static_cast<size_t>(unique) * kAttributesPerVertex);
    // Positions A, B, A, C give remap 0, 1, 0, 2, so index 3 becomes 2.
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = remap[indices[i]];
    return true;
}
