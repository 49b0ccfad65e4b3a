/*
 * Cuts a rectangle out of a texture and keeps it as quad or outline geometry with the numbers
 * needed to query it in local units and in texture coordinates. Create makes an object, wakes it,
 * fills it through Initialize and wakes it again, while a loaded sprite gets its fields from
 * Transfer; both ways end in AwakeAfterLoad, which derives the texture coordinates. Rectangle,
 * offset, border and padding are in pixels; GetBounds divides by m_PixelsToUnits, the UV getters
 * by the texture size. Renderers showing the sprite hang in the circular m_Users list, which is
 * emptied before the sprite goes away.
 */
#include "Runtime/Meshes/Sprite.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture/Texture2D.h"

KAVEL_IMPLEMENT_CLASS(Sprite)

namespace
{
// Wake mode of an object made at run time.
constexpr int32_t kSpriteAwakeInstantiated = 4;
} // namespace

Sprite::Sprite(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

Sprite::~Sprite()
{
    ClearUsers();
}

// Leaving the old list first lets a linked node be moved. A head without links is made to point at
// itself, so the insertion needs no empty case. With A linked, adding B gives head, B, A.
void SpriteUserNode::LinkFront(SpriteUserNode& head)
{
    Unlink();
    if (!head.IsInList())
        head.prev = head.next = &head;
    prev = &head;
    next = head.next;
    head.next->prev = this;
    head.next = this;
}

// Also works on a head that is alone in its list: the two writes hit the head itself, and the null
// links then mark it as unlinked again.
void SpriteUserNode::Unlink()
{
    if (!IsInList())
        return;
    prev->next = next;
    next->prev = prev;
    prev = next = nullptr;
}

// The order of the fields is the stored layout, so reading and writing must share this one
// function. The index check runs on reading only, once m_RD is filled.
template <class TransferFunction> void Sprite::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Rect);
    TRANSFER_WITH_FLAGS(m_Offset, kMetaValueTypeVector);
    TRANSFER_WITH_FLAGS(m_Border, kMetaValueTypeVector);
    TRANSFER(m_PixelsToUnits);
    TRANSFER(m_Extrude);
    TRANSFER(m_IsPolygon);
    transfer.Align();
    TRANSFER(m_RD);
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
        CheckStoredIndices();
}
KAVEL_IMPLEMENT_SERIALIZE(Sprite)

void Sprite::CheckStoredIndices()
{
    // An index is valid below the vertex count: with 4 vertices, 3 passes and 4 drops the
    // geometry. The function returns right after clearing, because the loop must not go on over
    // indices that were just emptied.
    const SharedSpriteRenderData& data = m_RD.GetSharedData();
    const size_t vertexCount = data.vertices.size();
    for (uint16_t index : data.indices)
    {
        if (index < vertexCount)
            continue;
        // Every draw would read past the vertices: keep no geometry instead.
        LogMessage(FormatString("Sprite '%s' has an index (%u) beyond its %zu vertices; its geometry is dropped.",
                                GetName(), static_cast<unsigned>(index), vertexCount)
                       .c_str(),
                   0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        SharedSpriteRenderData& writable = m_RD.GetWritableSharedData();
        writable.vertices.clear();
        writable.indices.clear();
        return;
    }
}

// Takes the first user afresh on each pass and unlinks it before telling its renderer, so the list
// shrinks by one whatever the callback finds. The last Unlink resets the head, which makes the
// second call, from the destructor, do nothing.
void Sprite::ClearUsers()
{
    while (m_Users.IsInList() && m_Users.next != &m_Users)
    {
        SpriteUserNode* user = m_Users.next;
        user->Unlink();
        user->renderer->ClearCachedSprite();
    }
    m_Users.Unlink();
}

void Sprite::CleanupBeforeDestroy()
{
    ClearUsers();
    Super::CleanupBeforeDestroy();
}

void Sprite::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Inverts the offset formula of Initialize. For a quad, where textureRect equals m_Rect, a
    // width of 100 and an offset of -50 give 0.5 - 0.5 = 0, the left edge.
    const Vector2f pivot(0.5f + m_Offset.x / m_RD.textureRect.width, 0.5f + m_Offset.y / m_RD.textureRect.height);
    m_RD.RefreshUVs(false, pivot, m_Rect);
}

void Sprite::Initialize(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, uint32_t extrude,
                        SpriteMeshType meshType, const Vector4f& border, bool isPolygon, float pixelsPerUnit,
                        float detail, SpriteOutlines* outlines)
{
    m_Rect = rect;
    // The offset runs from the rectangle's centre to the pivot in pixels: a 100x50 rectangle with
    // pivot (0, 1) gives (-50, 25).
    m_Offset = Vector2f(rect.width * (pivot.x - 0.5f), rect.height * (pivot.y - 0.5f));
    m_PixelsToUnits = pixelsPerUnit;
    m_Extrude = extrude;
    m_Border = border;
    m_IsPolygon = isPolygon;
    m_RD.texture = PPtr<Texture2D>(texture);

    // A tight mesh needs both sides to be at least 32 pixels and readable pixel data; a polygon
    // sprite takes the outline path regardless of size, mesh type and texture.
    const bool tight = (meshType == kSpriteMeshTypeTight && rect.width >= 32 && rect.height >= 32 &&
                        texture != nullptr && texture->HasPixelData()) ||
                       isPolygon;
    if (tight)
    {
        Rectf tightRect;
        m_RD.GenerateOutlineMesh(rect, m_Offset, pixelsPerUnit, extrude, isPolygon, detail, outlines, tightRect,
                                 GetInstanceID());
        // The outline's rectangle is relative to rect, so rect's corner is added: with rect.x = 64
        // and tightRect.x = 5, textureRect.x is 69 and the offset below becomes 5.
        m_RD.textureRect = Rectf(tightRect.x + rect.x, tightRect.y + rect.y, tightRect.width, tightRect.height);
        m_RD.settingsRaw |= kSpriteMeshTypeBit;
    }
    else
    {
        m_RD.GenerateQuadMesh(rect, m_Offset, pixelsPerUnit);
        m_RD.textureRect = m_Rect;
        // A tight request that fell back to a quad still records it.
        m_RD.settingsRaw = (m_RD.settingsRaw & ~kSpriteMeshTypeBit) | ((meshType & 1u) != 0 ? kSpriteMeshTypeBit : 0);
    }
    m_RD.textureRectOffset = Vector2f(m_RD.textureRect.x - rect.x, m_RD.textureRect.y - rect.y);
    m_RD.SetUVRefreshPending();
}

Sprite* Sprite::Create(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit,
                       uint32_t extrude, SpriteMeshType meshType, const Vector4f& border, std::string* error)
{
    // A null texture returns without touching error, so callers can't count on a message for every
    // null result.
    if (texture == nullptr)
        return nullptr;
    const int32_t w = texture->GetDataWidth();
    const int32_t h = texture->GetDataHeight();
    // Negated tests also refuse NaN.
    if (!(rect.x + rect.width <= static_cast<float>(w) && rect.y + rect.height <= static_cast<float>(h)))
    {
        if (error != nullptr)
            *error = FormatString("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x, rect.y,
                                  rect.width, rect.height, w, h);
        return nullptr;
    }
    auto* sprite = static_cast<Sprite*>(Object::Produce(kClassID, 0, kMemBaseObject));
    if (sprite == nullptr)
        return nullptr;
    sprite->ResetToDefaults();
    sprite->AwakeAfterLoad(kSpriteAwakeInstantiated);
    sprite->Initialize(texture, rect, pivot, extrude, meshType, border, false, pixelsPerUnit, -1.0f, nullptr);
    // The second wake computes the texture coordinates.
    sprite->AwakeAfterLoad(kSpriteAwakeInstantiated);
    return sprite;
}

void Sprite::MarkAllForUVRefresh()
{
    // Only sets flags; no coordinates are computed here.
    dynamic_array<Object*> sprites(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, sprites);
    for (Object* object : sprites)
        static_cast<Sprite*>(object)->m_RD.SetUVRefreshPending();
}

AABB Sprite::GetBounds(const Vector2f& offset, bool flipX, bool flipY) const
{
    // A 200x100 rectangle at 100 pixels per unit with its pivot on the left edge (offset -100)
    // spans x from 0 to 2. Flipping mirrors about the origin, offset argument included, to -2 to
    // 0; swapping the ends keeps left below right.
    const float p = m_PixelsToUnits;
    float left = -0.5f * m_Rect.width / p - m_Offset.x / p + offset.x;
    float right = 0.5f * m_Rect.width / p - m_Offset.x / p + offset.x;
    float bottom = -0.5f * m_Rect.height / p - m_Offset.y / p + offset.y;
    float top = 0.5f * m_Rect.height / p - m_Offset.y / p + offset.y;
    if (flipX)
    {
        const float oldLeft = left;
        left = -right;
        right = -oldLeft;
    }
    if (flipY)
    {
        const float oldBottom = bottom;
        bottom = -top;
        top = -oldBottom;
    }
    return AABB(Vector3f((left + right) / 2, (bottom + top) / 2, 0),
                Vector3f((right - left) / 2, (top - bottom) / 2, 0.1f));
}

Vector2f Sprite::GetTextureSizeForQueries(bool& hasTexture) const
{
    const Texture2D* texture = m_RD.texture;
    hasTexture = texture != nullptr;
    if (texture == nullptr)
        return Vector2f(0, 0);
    // The data size is also what Create checks the rectangle against; the GPU size serves when
    // there is no such copy.
    if (texture->HasOriginalSizeCopy())
        return Vector2f(static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight()));
    return Vector2f(static_cast<float>(texture->GetGpuWidth()), static_cast<float>(texture->GetGpuHeight()));
}

Vector4f Sprite::GetOuterUV() const
{
    bool hasTexture = false;
    const Vector2f size = GetTextureSizeForQueries(hasTexture);
    if (!hasTexture)
        return Vector4f(0, 0, 1, 1);
    const Rectf& tr = m_RD.textureRect;
    return Vector4f(tr.x / size.x, tr.y / size.y, (tr.x + tr.width) / size.x, (tr.y + tr.height) / size.y);
}

Vector4f Sprite::GetPadding() const
{
    // For a 100x100 rectangle, offset (10, 5) and an 80x90 textureRect, the padding is (10, 5, 10,
    // 5).
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    return Vector4f(o.x, o.y, m_Rect.width - (o.x + tr.width), m_Rect.height - (o.y + tr.height));
}

Vector4f Sprite::GetInnerUV() const
{
    bool hasTexture = false;
    const Vector2f size = GetTextureSizeForQueries(hasTexture);
    if (!hasTexture)
        return Vector4f(0, 0, 1, 1);
    const Rectf& tr = m_RD.textureRect;
    const Vector2f& o = m_RD.textureRectOffset;
    const Vector4f padding = GetPadding();
    // Borders count from the edges of m_Rect, but textureRect may be trimmed, so the trimmed part
    // is taken off each border. A left border of 16 with 10 pixels of padding lies 6 pixels inside
    // textureRect.
    return Vector4f((tr.x + m_Border.x - o.x) / size.x, (tr.y + m_Border.y - o.y) / size.y,
                    (tr.x + tr.width - (m_Border.z - padding.z)) / size.x,
                    (tr.y + tr.height - (m_Border.w - padding.w)) / size.y);
}
