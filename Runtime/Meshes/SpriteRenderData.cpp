/*
 * Builds, stores and refreshes a sprite's triangles. Two generators, a plain quad and an outline
 * mesh, write positions in local units and set uvTransform, the scale and shift that lead back to
 * texture pixels; both leave the texture coordinates at zero. RefreshUVs later derives those from
 * the positions, when it is forced or the pending flag is set, and neither generator sets that
 * flag. The methods of SpriteRenderData that write to the shared block go through MakeDataUnique
 * first, so a block that someone else holds a reference to keeps its contents.
 */
#include "Runtime/Meshes/SpriteRenderData.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Meshes/SpriteOutlineGenerator.h"
#include "Runtime/Serialization/StoredAsVector.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>
#include <cmath>

template <class TransferFunction> void SpriteVertex::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(pos, "pos", kMetaValueTypeVector);
    if constexpr (TransferFunction::IsConverting())
    {
        // Version 1 data holds the coordinate after the position. Transfers that cannot convert
        // compile without this branch and handle the position alone.
        if (transfer.IsStoredVersion(1))
            transfer.Transfer(uv, "uv", kMetaValueTypeVector);
    }
}
KAVEL_INSTANTIATE_TRANSFER(SpriteVertex)

SharedSpriteRenderData::SharedSpriteRenderData(const SharedSpriteRenderData& other)
    : ThreadSharedObject(other), vertices(other.vertices), indices(other.indices)
{
}

// m_Shared is set here and replaced only by MakeDataUnique; the other methods dereference it
// without a null test.
SpriteRenderData::SpriteRenderData() : m_Shared(KavelNew<SharedSpriteRenderData>(kMemSprites)) {}

SpriteRenderData::~SpriteRenderData()
{
    // Gives back this object's own reference. Holders that came through AcquireSharedData keep the
    // block alive until they release theirs.
    m_Shared->ReleaseWithLabel(kMemSprites);
}

SharedSpriteRenderData* SpriteRenderData::AcquireSharedData() const
{
    // The extra reference also makes the next write here go to a copy, since MakeDataUnique then
    // finds a count above one.
    m_Shared->AddRef();
    return m_Shared;
}

void SpriteRenderData::MakeDataUnique()
{
    // With a count of one this object is the sole holder, so the block can be written in place.
    // With a count of two, the other holder keeps the old block and this object moves to a copy.
    if (m_Shared->GetRefCount() == 1)
        return;
    SharedSpriteRenderData* copy = KavelNew<SharedSpriteRenderData>(kMemSprites, *m_Shared);
    // Released only after the copy is made: the other holder may have let go meanwhile, and this
    // release could then free the block.
    m_Shared->ReleaseWithLabel(kMemSprites);
    m_Shared = copy;
}

SharedSpriteRenderData& SpriteRenderData::GetWritableSharedData()
{
    // The returned reference names the current block. Fetch it again after handing out a
    // reference, because the next write may move to a new block.
    MakeDataUnique();
    return *m_Shared;
}

template <class TransferFunction> void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    TRANSFER(texture);
    TRANSFER(alphaTexture);
    // Reads land in a block of this render data's own: render nodes may
    // still hold the one read before.
    if constexpr (TransferFunction::IsReading())
        MakeDataUnique();
    // Built after MakeDataUnique, which may replace m_Shared; taken earlier, they would name the
    // arrays of the old block.
    StoredAsVector<dynamic_array<SpriteVertex>> vertices{m_Shared->vertices};
    StoredAsVector<dynamic_array<uint16_t>> indices{m_Shared->indices};
    TRANSFER(vertices);
    TRANSFER(indices);
    // The 16-bit indices can end off a four-byte boundary: three of them take 6 bytes.
    transfer.Align();
    TRANSFER(textureRect);
    TRANSFER_WITH_FLAGS(textureRectOffset, kMetaValueTypeVector);
    TRANSFER(settingsRaw);
    TRANSFER_WITH_FLAGS(uvTransform, kMetaValueTypeVector);
}
KAVEL_INSTANTIATE_TRANSFER(SpriteRenderData)

void SpriteRenderData::GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float p)
{
    SharedSpriteRenderData& data = GetWritableSharedData();
    const float hw = rect.width * 0.5f;
    const float hh = rect.height * 0.5f;
    // Maps local units to texture pixels as position × p + shift. A 64 wide rectangle at x = 10
    // with no offset and p = 100 gets left = -0.32 and shift 42, and -0.32 × 100 + 42 = 10, the
    // rectangle's edge. The offset moves the local origin and cancels out in the texture.
    uvTransform = Vector4f(p, rect.x + hw + offset.x, p, rect.y + hh + offset.y);
    const float left = (-hw - offset.x) / p;
    const float right = (hw - offset.x) / p;
    const float top = (hh - offset.y) / p;
    const float bottom = (-hh - offset.y) / p;
    data.vertices.resize_uninitialized(4);
    data.vertices[0] = {Vector3f(left, top, 0), Vector2f(0, 0)};
    data.vertices[1] = {Vector3f(right, top, 0), Vector2f(0, 0)};
    data.vertices[2] = {Vector3f(left, bottom, 0), Vector2f(0, 0)};
    data.vertices[3] = {Vector3f(right, bottom, 0), Vector2f(0, 0)};
    // The corners are top left, top right, bottom left, bottom right; both triangles run clockwise
    // with y pointing up.
    static const uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    data.indices.assign(kQuad, kQuad + 6);
}

void SpriteRenderData::GenerateOutlineMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit,
                                           uint32_t extrude, bool isPolygon, float detail, SpriteOutlines* outlines,
                                           Rectf& tightRect, int32_t contextInstanceID)
{
    MakeDataUnique();
    // The result is not passed on: a failure shows to the caller as an all-zero tightRect.
    GenerateSpriteOutlineMesh(texture, rect, offset, extrude, isPolygon, pixelsPerUnit, detail, outlines, *m_Shared,
                              uvTransform, tightRect, contextInstanceID);
}

void SpriteRenderData::RefreshUVs(bool force, const Vector2f& pivot, const Rectf& rect)
{
    if (!m_UVRefreshPending && !force)
        return;
    Texture2D* tex = texture;
    // The pending flag stays set, so a later call tries again once the texture resolves.
    if (tex == nullptr)
        return;
    MakeDataUnique();
    ComputeSpriteUVs(m_Shared->vertices, GetPackingRotation(),
                     Vector2f(static_cast<float>(tex->GetGpuWidth()), static_cast<float>(tex->GetGpuHeight())),
                     uvTransform, rect, pivot, textureRect, textureRectOffset);
    m_UVRefreshPending = false;
}

void ComputeSpriteUVs(dynamic_array<SpriteVertex>& vertices, uint32_t rotation, const Vector2f& gpuSize,
                      const Vector4f& uvTransform, const Rectf& rect, const Vector2f& pivot, const Rectf& textureRect,
                      const Vector2f& textureRectOffset)
{
    // The rotation field is four bits wide and can hold up to 15; values above 4 leave the
    // coordinates as they were.
    if (rotation > 4)
        return;
    const float w = gpuSize.x;
    const float h = gpuSize.y;
    const float s = uvTransform.x, px = uvTransform.y, t = uvTransform.z, py = uvTransform.w;
    // The edges of textureRect in normalized coordinates, needed as the axes to mirror about. With
    // left 0.25 and right 0.75, a u of 0.3 becomes 0.7.
    const float left = (px - rect.width * pivot.x + textureRectOffset.x) / w;
    const float right = left + textureRect.width / w;
    const float bottom = (py - rect.height * pivot.y + textureRectOffset.y) / h;
    const float top = bottom + textureRect.height / h;
    for (SpriteVertex& v : vertices)
    {
        if (rotation == 4)
        {
            // Swaps the axes: the position's y drives u and its x drives v.
            v.uv = Vector2f((v.pos.y * s + px) / w, (v.pos.x * t + py) / h);
            continue;
        }
        float u = (v.pos.x * s + px) / w;
        float vv = (v.pos.y * t + py) / h;
        if (rotation == 1 || rotation == 3)
            u = left + right - u;
        if (rotation == 2 || rotation == 3)
            vv = bottom + top - vv;
        v.uv = Vector2f(u, vv);
    }
}

namespace
{
void SetShapeFromPath(OutlineShape& shape, const std::vector<Vector2f>& path, int32_t w, int32_t h)
{
    shape.vertices.clear();
    for (const Vector2f& p : path)
    {
        // Only the position is known here; normal, convexity and costs stay zero.
        OutlineVertex v{};
        v.x = p.x;
        v.y = p.y;
        shape.vertices.push_back(v);
    }
    SpriteOutlineGenerator::SetShapeSize(shape, w, h);
}
} // namespace

bool GenerateSpriteOutlineMesh(Texture2D* texture, const Rectf& rect, const Vector2f& offset, uint32_t extrude,
                               bool isPolygon, float p, float detail, SpriteOutlines* outlines,
                               SharedSpriteRenderData& data, Vector4f& uvTransform, Rectf& tightRect,
                               int32_t contextInstanceID)
{
    // Set before the first exit, so that each failure below reports an empty rectangle.
    tightRect = Rectf(0, 0, 0, 0);
    if (texture == nullptr)
        return false;
    const int32_t textureW = texture->GetDataWidth();
    const int32_t textureH = texture->GetDataHeight();
    // Whole pixels are found in double, and the range is checked before the casts to int, which
    // would be undefined for values an int cannot hold.
    const double x0 = std::floor(static_cast<double>(rect.x));
    const double y0 = std::floor(static_cast<double>(rect.y));
    double x1 = std::ceil(static_cast<double>(rect.x) + rect.width);
    double y1 = std::ceil(static_cast<double>(rect.y) + rect.height);
    // Negated tests also refuse NaN.
    if (!(x0 >= 0 && y0 >= 0 && x1 <= textureW + 1.0 && y1 <= textureH + 1.0))
        return false;
    // A rectangle may reach up to one pixel past the texture and is cut back: in a 64 wide
    // texture, x = 10.5 and width 54 end at 65, which becomes 64.
    x1 = std::min<double>(x1, textureW);
    y1 = std::min<double>(y1, textureH);
    // An empty block (a rectangle of no or negative size) has nothing to trace.
    if (!(x1 > x0 && y1 > y0))
        return false;
    const int32_t w = static_cast<int32_t>(x1 - x0);
    const int32_t h = static_cast<int32_t>(y1 - y0);
    // The local origin inside the pixel block. For a whole-numbered rectangle 20 wide at x = 10
    // without offset, px is 10, and adding rect.x gives the texture pixel 20.
    const float px = w / 2.0f + offset.x - (rect.x - static_cast<float>(x0));
    const float py = h / 2.0f + offset.y - (rect.y - static_cast<float>(y0));
    uvTransform = Vector4f(p, px + rect.x, p, py + rect.y);

    SpriteOutlineGenerator generator;
    // A polygon with outlines supplied uses them and reads no pixels; without them it is traced
    // like any other sprite.
    if (isPolygon && outlines != nullptr && !outlines->empty())
    {
        for (const std::vector<Vector2f>& given : *outlines)
        {
            std::vector<Vector2f> path(given);
            // Supplied points are relative to the block's centre, while the generator counts from
            // its corner: in a 64 wide block, -32 becomes 0. The shift works on a copy, so the
            // caller's outlines stay as given.
            for (Vector2f& point : path)
                point = Vector2f(point.x + w / 2.0f, point.y + h / 2.0f);
            OutlineShape shape;
            SetShapeFromPath(shape, path, w, h);
            SpriteOutlineGenerator::ClipShape(shape, 0, 0, static_cast<float>(w), static_cast<float>(h));
            if (shape.vertices.size() < 3)
                continue;
            // Clipping moved or removed points, so the bounds are computed again.
            SpriteOutlineGenerator::SetShapeSize(shape, w, h);
            generator.GetShapes().push_back(std::move(shape));
        }
    }
    else
    {
        dynamic_array<ColorRGBA32> whole(kMemTempAlloc);
        whole.resize_uninitialized(static_cast<size_t>(textureW) * static_cast<size_t>(textureH));
        if (!texture->HasPixelData() || !texture->GetPixels32(0, whole.data(), static_cast<int>(whole.size())))
        {
            LogMessage("Sprite outline generation failed - could not read texture pixel data. Did you forget to make "
                       "the texture readable?",
                       0, __FILE__, __LINE__, kLogModeError, contextInstanceID);
            return false;
        }
        dynamic_array<ColorRGBA32> block(kMemTempAlloc);
        block.resize_uninitialized(static_cast<size_t>(w) * static_cast<size_t>(h));
        // Cuts the block out row by row into the packed rows that the generator expects. With a 64
        // wide texture, y0 = 2 and x0 = 5, row 3 starts at pixel 5 × 64 + 5 = 325.
        for (int32_t row = 0; row < h; ++row)
            std::copy_n(whole.data() + (static_cast<size_t>(y0) + row) * textureW + static_cast<size_t>(x0), w,
                        block.data() + static_cast<size_t>(row) * w);
        const uint32_t clampedExtrude = std::clamp<uint32_t>(extrude, 1, 32);
        // The tracer takes the fraction to remove, the caller gives the fraction to keep: 0.75
        // becomes 0.25, and anything above 1 removes nothing. Negative values pass through and let
        // the tracer choose.
        const float tracerDetail = detail >= 0 ? 1.0f - std::min(detail, 1.0f) : detail;
        // Sprites trace with alpha threshold 0, holes kept, simplification by
        // area and the outline pushed one pixel outwards.
        generator.GenerateFromPixels(block.data(), w, h, 0, true, clampedExtrude, kOutlineSimplifyByArea, tracerDetail,
                                     1.0f);
        if (outlines != nullptr)
        {
            outlines->clear();
            for (const OutlineShape& shape : generator.GetShapes())
            {
                std::vector<Vector2f> path;
                for (const OutlineVertex& v : shape.vertices)
                    path.emplace_back(v.x - px, v.y - py);
                outlines->push_back(std::move(path));
            }
        }
    }

    dynamic_array<Vector2f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc);
    generator.Triangulate(positions, indices, isPolygon);
    // Without triangles, also when 16-bit indices would not reach, the previous geometry stays and
    // the function still returns true.
    if (!indices.empty())
    {
        data.vertices.resize_uninitialized(positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
            data.vertices[i] = {Vector3f((positions[i].x - px) / p, (positions[i].y - py) / p, 0), Vector2f(0, 0)};
        // Reversed to turn the triangulator's winding around.
        data.indices.resize_uninitialized(indices.size());
        // Reversing the whole list keeps the triples together: 0 1 2 3 4 5 becomes 5 4 3, then 2 1
        // 0.
        std::reverse_copy(indices.begin(), indices.end(), data.indices.begin());
    }
    Rectf bounds;
    // With no shapes the whole block counts as tight, which keeps this result distinct from a
    // failure.
    tightRect = generator.GetBounds(bounds) ? bounds : Rectf(0, 0, static_cast<float>(w), static_cast<float>(h));
    return true;
}
