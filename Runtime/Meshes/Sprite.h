#pragma once

// An asset that cuts a rectangle out of a texture and turns it into flat
// geometry in local units: a full-rect quad or a tight mesh following the
// opaque pixels (or given outlines). Texture coordinates are derived from the
// positions after loading, never stored.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/SpriteRenderData.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <string>

class SpriteRenderer;

// A renderer's link in a sprite's list of users. The list is circular
// through the sprite's head, whose renderer is null; an unlinked node has
// both links null.
struct SpriteUserNode
{
    SpriteUserNode* prev = nullptr;
    SpriteUserNode* next = nullptr;
    SpriteRenderer* renderer = nullptr;

    bool IsInList() const { return next != nullptr; }
    // Links this node first after head, leaving any list it was in.
    void LinkFront(SpriteUserNode& head);
    void Unlink();
};

class Sprite : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(Sprite, NamedObject, 213)
    KAVEL_DECLARE_SERIALIZE(Sprite)

public:
    Sprite(MemLabelId label, ObjectCreationMode mode);
    ~Sprite() override;

    void CleanupBeforeDestroy() override;
    void AwakeAfterLoad(int32_t awakeMode) override;

    // pivot is normalized to rect; outlines (optional) are closed paths in
    // pixels around the rectangle's centre, replaced by the traced ones.
    void Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude,
                    SpriteMeshType meshType, const Vector4f& border, bool isPolygon, float pixelsPerUnit,
                    float detail = -1.0f, SpriteOutlines* outlines = nullptr);

    // A new awakened sprite on the texture; null for a null texture, and
    // null with `error` filled when the rectangle reaches past the texture.
    static Sprite* Create(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                          uint32_t extrude, SpriteMeshType meshType, const Vector4f& border, std::string* error);

    // Sets the UV-refresh flag of every loaded sprite; the texture-size
    // limit changes call it after re-uploading.
    static void MarkAllForUVRefresh();

    // The renderers showing this sprite; cleared before it is destroyed.
    SpriteUserNode& GetUsers() { return m_Users; }

    SpriteRenderData& GetRenderData() { return m_RD; }
    const SpriteRenderData& GetRenderData() const { return m_RD; }

    const Rectf& GetRect() const { return m_Rect; }
    const Vector2f& GetOffset() const { return m_Offset; }
    const Vector4f& GetBorder() const { return m_Border; }
    float GetPixelsToUnits() const { return m_PixelsToUnits; }
    uint32_t GetExtrude() const { return m_Extrude; }
    bool IsPolygon() const { return m_IsPolygon; }

    // In local units; follows the rectangle, not the tight geometry.
    AABB GetBounds(const Vector2f& offset = Vector2f(0, 0), bool flipX = false, bool flipY = false) const;
    Vector4f GetOuterUV() const;
    Vector4f GetInnerUV() const;
    // left, bottom, right, top.
    Vector4f GetPadding() const;
    // (left + right, bottom + top) borders.
    Vector2f GetMinSize() const { return Vector2f(m_Border.x + m_Border.z, m_Border.y + m_Border.w); }
    // Packed into an atlas but not as a rectangle: textureRect means nothing.
    bool IsPackedTightly() const
    {
        return (m_RD.settingsRaw & (kSpritePackedBit | kSpriteRectanglePackedBit)) == kSpritePackedBit;
    }

private:
    // Drops stored geometry whose indices reach past its vertices.
    void CheckStoredIndices();
    void ClearUsers();
    Vector2f GetTextureSizeForQueries(bool& hasTexture) const;

    Rectf m_Rect = Rectf(0, 0, 0, 0);
    Vector2f m_Offset = Vector2f(0, 0);
    Vector4f m_Border = Vector4f(0, 0, 0, 0);
    float m_PixelsToUnits = 100.0f;
    uint32_t m_Extrude = 0;
    bool m_IsPolygon = false;
    SpriteRenderData m_RD;
    SpriteUserNode m_Users;
};
