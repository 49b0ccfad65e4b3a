#pragma once

// A sprite's geometry: positions in local units shared copy-on-write with
// render jobs, the texture rectangle they cover, packing settings and the
// transform from local units back to texture pixels.

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <cstdint>
#include <vector>

class Texture2D;

// In memory a position and its texture coordinate; files carry the position.
struct SpriteVertex
{
    KAVEL_DECLARE_TRANSFER_STRUCT(SpriteVertex)
    static constexpr bool kMightContainReferences = false;

    Vector3f pos = Vector3f(0, 0, 0);
    Vector2f uv = Vector2f(0, 0);
};

// The arrays render nodes hold a reference to while jobs read them.
class SharedSpriteRenderData : public ThreadSharedObject
{
public:
    SharedSpriteRenderData() = default;
    SharedSpriteRenderData(const SharedSpriteRenderData& other);

    dynamic_array<SpriteVertex> vertices{kMemDynamicArray};
    dynamic_array<uint16_t> indices{kMemDynamicArray};
};

// settingsRaw fields.
constexpr uint32_t kSpritePackedBit = 1u << 0;
constexpr uint32_t kSpriteRectanglePackedBit = 1u << 1;
constexpr uint32_t kSpriteRotationShift = 2;
constexpr uint32_t kSpriteRotationMask = 0xFu << kSpriteRotationShift;
constexpr uint32_t kSpriteMeshTypeBit = 1u << 6;

enum SpriteMeshType
{
    kSpriteMeshTypeFullRect = 0,
    kSpriteMeshTypeTight = 1,
};

// Closed paths in pixels.
using SpriteOutlines = std::vector<std::vector<Vector2f>>;

class SpriteRenderData
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(SpriteRenderData)

    SpriteRenderData();
    ~SpriteRenderData();
    SpriteRenderData(const SpriteRenderData&) = delete;
    SpriteRenderData& operator=(const SpriteRenderData&) = delete;

    const SharedSpriteRenderData& GetSharedData() const { return *m_Shared; }
    // A reference for another holder, who gives it back with
    // ReleaseWithLabel(kMemSprites).
    SharedSpriteRenderData* AcquireSharedData() const;
    // The block made private to this render data, for writing.
    SharedSpriteRenderData& GetWritableSharedData();
    void MakeDataUnique();

    bool IsUVRefreshPending() const { return m_UVRefreshPending; }
    void SetUVRefreshPending() { m_UVRefreshPending = true; }
    // pivot is normalized to rect.
    void RefreshUVs(bool force, const Vector2f& pivot, const Rectf& rect);

    void GenerateQuadMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit);
    // Fills the tight rectangle in pixels of the clamped pixel block; see
    // GenerateSpriteOutlineMesh.
    void GenerateOutlineMesh(const Rectf& rect, const Vector2f& offset, float pixelsPerUnit, uint32_t extrude,
                             bool isPolygon, float detail, SpriteOutlines* outlines, Rectf& tightRect,
                             int32_t contextInstanceID);

    uint32_t GetPackingRotation() const { return (settingsRaw & kSpriteRotationMask) >> kSpriteRotationShift; }

    PPtr<Texture2D> texture;
    PPtr<Texture2D> alphaTexture;
    Rectf textureRect = Rectf(0, 0, 0, 0);
    Vector2f textureRectOffset = Vector2f(0, 0);
    uint32_t settingsRaw = 0;
    Vector4f uvTransform = Vector4f(1, 0, 1, 0);

private:
    SharedSpriteRenderData* m_Shared;
    bool m_UVRefreshPending = true;
};

// Texture coordinates of every vertex from its position (see
// SpriteRenderData::RefreshUVs); gpuSize is the uploaded texture's size.
void ComputeSpriteUVs(dynamic_array<SpriteVertex>& vertices, uint32_t rotation, const Vector2f& gpuSize,
                      const Vector4f& uvTransform, const Rectf& rect, const Vector2f& pivot, const Rectf& textureRect,
                      const Vector2f& textureRectOffset);

// Traces (or takes) outlines of the rectangle's pixels and triangulates them
// into vertices and indices. Returns false, changing nothing, when the texture
// is missing or the pixel block lies outside it; tightRect is then (0,0,0,0).
// A texture without readable pixels logs an error and keeps the geometry.
bool GenerateSpriteOutlineMesh(Texture2D* texture, const Rectf& rect, const Vector2f& offset, uint32_t extrude,
                               bool isPolygon, float pixelsPerUnit, float detail, SpriteOutlines* outlines,
                               SharedSpriteRenderData& data, Vector4f& uvTransform, Rectf& tightRect,
                               int32_t contextInstanceID);
