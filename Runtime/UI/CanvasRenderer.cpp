/*
 * Turns a UI component's mesh, materials, textures, colour and clipping into the render elements
 * its canvas batches. Setters store a value and add bits to a dirty mask, which enters the
 * renderer in the manager's dirty set; SyncToCanvas later copies the marked parts into its
 * element, or into two with a pop slot, and flags the canvas for a batch build. Changes of order,
 * parent or pop instruction request an order rebuild instead. m_Canvas is the canvas last found or
 * attached to, while m_Main.renderData belongs to the one holding the element; they can differ
 * until the order is rebuilt.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasDrawing.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasUpdate.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace UI
{
namespace
{
// Steps that always need a new batch build; the matrix, bounds and clipping
// steps need one only with the batch bit (a pure ancestor move does not).
constexpr uint16_t kStepsThatRebatch = 0x100 | 0x200 | 0x020 | 0x004 | 0x040 | 0x080 | 0x008;
// Largest distance from the z = 0 plane of the root canvas at which an element still counts as
// flat.
constexpr float kFlatDepth = 0.001f;

// Sums the vertices or indices of the submeshes that can be drawn: those past kMaxSubMeshes are
// left out, as ApplyToElement leaves them out of the element.
int32_t SubMeshShare(const std::vector<SubMesh>& subMeshes, bool vertices)
{
    int32_t sum = 0;
    const size_t count = std::min<size_t>(subMeshes.size(), CanvasRenderer::kMaxSubMeshes);
    for (size_t i = 0; i < count; ++i)
        sum += static_cast<int32_t>(vertices ? subMeshes[i].vertexCount : subMeshes[i].indexCount);
    return sum;
}

bool IsActive(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Transform* TransformOf(const Component& component)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
}

bool UsesPixelPerfect(const Canvas* canvas)
{
    return canvas != nullptr && canvas->GetRenderMode() != kWorldSpace && canvas->GetPixelPerfect();
}

} // namespace

KAVEL_IMPLEMENT_CLASS(CanvasRenderer)

void RequestOrderRebuild(Canvas* canvas)
{
    if (canvas == nullptr)
        return;
    canvas->SetRenderDataFlags(Canvas::kRebuildOrder);
    // A nested canvas stands in its parent's order, so the request climbs too. It ends at the
    // first ancestor that has elements, itself flagged: with C in B in A and B empty, C, B and A
    // are marked, and nothing above A.
    for (Canvas* parent = canvas->GetParentCanvas(); parent != nullptr; parent = parent->GetParentCanvas())
    {
        parent->SetRenderDataFlags(Canvas::kRebuildOrder);
        if (!parent->GetRenderData().elements.empty())
            break;
    }
}

CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Color(1, 1, 1, 1), m_MeshData(nullptr), m_LocalBounds(EmptyBounds()), m_TextureID(0),
      m_AlphaTextureID(0), m_TexelSize{0, 0, 0, 0}, m_AlphaOnlyTexture(false), m_DirtyMask(0), m_Cull(false),
      m_RectClipping(false), m_ClipRect(0, 0, 0, 0), m_HasPopInstruction(false), m_Canvas(nullptr), m_VertexCount(0),
      m_IndexCount(0), m_NeedsPixelPerfectCheck(false)
{
}

CanvasRenderer::~CanvasRenderer()
{
    ReleaseMesh();
}

void CanvasRenderer::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &CanvasRenderer::OnTransformChanged,
                                       kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasGroupChanged, &CanvasRenderer::OnCanvasGroupChanged,
                                       kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnCanvasHierarchyChanged, &CanvasRenderer::OnCanvasHierarchyChanged,
                                       kMessageParamNone);
    SetCanvasBatchUpdateFunction(&UpdateBatches);
    SetCanvasCameraEmitFunction(&EmitCanvasesForCamera);
}

template <class TransferFunction> void CanvasRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(CanvasRenderer)

// --- Life -----------------------------------------------------------------------

void CanvasRenderer::CleanupBeforeDestroy()
{
    // The batch jobs of the canvas are waited for by the batcher before it
    // hands out elements; detaching here is what keeps them from this renderer.
    // Leaving first means the Clear below marks no canvas.
    LeaveCanvas();
    Clear();
    Super::CleanupBeforeDestroy();
}

void CanvasRenderer::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // Bit 0x1 marks a load from disk, which skips this, as do inactive and already attached
    // renderers. The others look up their canvas and ask it for an order rebuild.
    if (IsActive(*this) && (awakeMode & 1) == 0 && !m_Main.IsAttached())
    {
        m_Canvas = FindCanvas();
        RequestOrderRebuild(m_Canvas);
    }
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_Main.IsAttached())
        RequestOrderRebuild(m_Main.renderData->GetCanvas());
}

void CanvasRenderer::PrepareForDestroy()
{
    UnmarkFromCanvas();
}

Canvas* CanvasRenderer::FindCanvas() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<Canvas*>(gameObject->FindAncestorComponentOfExactClass(223)) : nullptr;
}

void CanvasRenderer::UnmarkFromCanvas()
{
    if (m_Canvas != nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->UnmarkRendererDirty(m_Canvas, this);
}

void CanvasRenderer::ForgetCanvas(Canvas& canvas)
{
    // Attached renderers are found through the slot table, dirty ones through
    // the dirty set; the copy is taken because leaving edits both.
    std::vector<CanvasRenderer*> users;
    for (CanvasRendererSlot* slot : canvas.GetRenderData().slots)
        if (slot != nullptr && slot->owner != nullptr)
            users.push_back(slot->owner);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        if (const std::set<CanvasRenderer*>* dirty = manager->GetDirtyRenderers(&canvas))
            users.insert(users.end(), dirty->begin(), dirty->end());
    // A renderer can be listed up to three times, for its two slots and as dirty. The test makes
    // the repeats harmless: after the first LeaveCanvas neither m_Canvas nor a slot points at this
    // canvas.
    for (CanvasRenderer* renderer : users)
        if (renderer->m_Canvas == &canvas || renderer->m_Main.renderData == &canvas.GetRenderData() ||
            renderer->m_Pop.renderData == &canvas.GetRenderData())
            renderer->LeaveCanvas();
}

void CanvasRenderer::LeaveCanvas()
{
    DetachFromCanvas(false);
    DetachFromCanvas(true);
    // Needs m_Canvas to find the dirty set, so the pointer is cleared after it.
    UnmarkFromCanvas();
    m_Canvas = nullptr;
}

// Arms a one-shot check on the renderers below a transform. The walk stops at nested canvases;
// `start` lets the first transform pass even if it carries a canvas itself.
void CanvasRenderer::SetPixelPerfectCheckInSubtree(Transform& transform, bool start)
{
    GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        if (!start && gameObject->QueryComponentExactClassID(Canvas::kClassID) != nullptr)
            return;
        if (auto* renderer =
                static_cast<CanvasRenderer*>(gameObject->QueryComponentExactClassID(CanvasRenderer::kClassID)))
            renderer->m_NeedsPixelPerfectCheck = true;
    }
    for (int32_t i = 0; i < transform.GetChildrenCount(); ++i)
        SetPixelPerfectCheckInSubtree(transform.GetChild(i), false);
}

// The bits are kept even without an active canvas, so nothing is lost while the renderer waits to
// be attached; just the entry in the dirty set needs one.
void CanvasRenderer::MarkDirty(uint16_t bits)
{
    m_DirtyMask = static_cast<uint16_t>(m_DirtyMask | bits);
    if (m_Canvas != nullptr && IsActive(*m_Canvas))
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->MarkRendererDirty(m_Canvas, this);
}

// --- Setters ----------------------------------------------------------------------

void CanvasRenderer::SetColor(const ColorRGBA& color)
{
    m_Color = color;
    MarkDirty(0x840);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // An exact comparison that counts while clipping is on: after DisableRectClipping the same
    // rectangle is stored and marked again.
    if (m_RectClipping && rect.x == m_ClipRect.x && rect.y == m_ClipRect.y && rect.width == m_ClipRect.width &&
        rect.height == m_ClipRect.height)
        return;
    m_ClipRect = rect;
    m_RectClipping = true;
    MarkDirty(0x810);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_RectClipping)
        return;
    m_RectClipping = false;
    MarkDirty(0x810);
}

void CanvasRenderer::SetHasPopInstruction(bool pop)
{
    if (pop == m_HasPopInstruction)
        return;
    m_HasPopInstruction = pop;
    // The pop instruction takes a second slot, so the order has to be rebuilt; marking the
    // renderer would not add or remove one.
    RequestOrderRebuild(m_Canvas);
}

void CanvasRenderer::SetMaterialCount(int32_t count)
{
    const size_t size = static_cast<size_t>(std::max(count, 0));
    if (size == m_Materials.size())
        return;
    m_Materials.resize(size);
    MarkDirty(0x808);
}

void CanvasRenderer::SetPopMaterialCount(int32_t count)
{
    const size_t size = static_cast<size_t>(std::max(count, 0));
    if (size == m_PopMaterials.size())
        return;
    m_PopMaterials.resize(size);
    MarkDirty(0x808);
}

void CanvasRenderer::SetMaterialIn(std::vector<PPtr<Material>>& materials, Material* material, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= materials.size())
    {
        LogMessage("Failed setting material. Index is out of bounds.", 0, __FILE__, __LINE__, kLogModeError);
        return;
    }
    const PPtr<Material> reference(material);
    if (materials[static_cast<size_t>(index)].GetInstanceID() == reference.GetInstanceID())
        return;
    materials[static_cast<size_t>(index)] = reference;
    MarkDirty(0x808);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_Materials, material, index);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    SetMaterialIn(m_PopMaterials, material, index);
}

Material* CanvasRenderer::GetMaterial(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Materials.size()
               ? m_Materials[static_cast<size_t>(index)].Dereference()
               : nullptr;
}

Material* CanvasRenderer::GetPopMaterial(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_PopMaterials.size()
               ? m_PopMaterials[static_cast<size_t>(index)].Dereference()
               : nullptr;
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    if (texture == nullptr)
    {
        const float none[4] = {0, 0, 0, 0};
        SetTextureData(0, none, false);
        return;
    }
    const float width = static_cast<float>(texture->GetDataWidth());
    const float height = static_cast<float>(texture->GetDataHeight());
    const float texelSize[4] = {texture->GetTexelSizeX(), texture->GetTexelSizeY(), width, height};
    const bool alphaOnly = texture->IsDerivedFrom(Texture2D::kClassID) &&
                           static_cast<Texture2D*>(texture)->GetTextureFormat() == kTexFormatAlpha8;
    SetTextureData(texture->GetTextureID(), texelSize, alphaOnly);
}

void CanvasRenderer::SetTextureData(TextureID id, const float texelSize[4], bool alphaOnly)
{
    const bool changed = id != m_TextureID || alphaOnly != m_AlphaOnlyTexture;
    m_TextureID = id;
    std::copy(texelSize, texelSize + 4, m_TexelSize);
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        MarkDirty(0x808);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    SetAlphaTextureID(texture != nullptr ? texture->GetTextureID() : 0);
}

void CanvasRenderer::SetAlphaTextureID(TextureID id)
{
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    MarkDirty(0x808);
}

void CanvasRenderer::ReleaseMesh()
{
    if (m_MeshData != nullptr)
        m_MeshData->ReleaseWithLabel(kMemVertexData);
    m_MeshData = nullptr;
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    // The element of an attached renderer holds its own reference, so dropping this one does not
    // take the mesh data from a build in flight; the element changes over in SyncToCanvas.
    ReleaseMesh();
    m_SubMeshes.clear();
    m_LocalBounds = EmptyBounds();
    if (mesh != nullptr)
    {
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_LocalBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        if (m_MeshData->m_SubMeshes.size() > static_cast<size_t>(kMaxSubMeshes))
        {
            const std::string message = std::string("Mesh '") + mesh->GetName() + "' has more than the " +
                                        std::to_string(kMaxSubMeshes) + " submeshes. Extra submeshes will be ignored.";
            LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeWarningWithLocation, mesh->GetInstanceID());
        }
        // The whole list is kept, even past the limit; SubMeshShare and ApplyToElement cap it when
        // they read it.
        m_SubMeshes.assign(m_MeshData->m_SubMeshes.begin(), m_MeshData->m_SubMeshes.end());
    }
    MarkDirty(0x825);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    if (m_Color != ColorRGBA(1, 1, 1, 1))
        m_Color = ColorRGBA(1, 1, 1, 1);
    m_Materials.clear();
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // The materials and the colour were reset directly, without their setters, so this mark covers
    // them.
    MarkDirty(0xc6d);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    MarkDirty(0xa00);
}

// --- Canvas side ------------------------------------------------------------------

void CanvasRenderer::RecountGeometry()
{
    // A culled renderer contributes nothing. With a pop instruction the same mesh is drawn from
    // two slots, so both counts double: 4 vertices and 6 indices become 8 and 12.
    int32_t vertices = m_Cull ? 0 : SubMeshShare(m_SubMeshes, true);
    int32_t indices = m_Cull ? 0 : SubMeshShare(m_SubMeshes, false);
    if (m_HasPopInstruction)
        vertices *= 2, indices *= 2;
    // Only an attached renderer's share is in its canvas's totals.
    if (CanvasRenderData* data = m_Main.renderData)
    {
        // Adds the difference from the share already counted: going from 4 to 8 vertices raises
        // the total by 4, and culling then lowers it by 8.
        data->vertexCount += vertices - m_VertexCount;
        data->indexCount += indices - m_IndexCount;
    }
    m_VertexCount = vertices;
    m_IndexCount = indices;
}

void CanvasRenderer::AttachToCanvas(Canvas* canvas, bool popSlot)
{
    m_Canvas = canvas;
    CanvasRenderData& data = canvas->GetRenderData();
    CanvasRendererSlot& slot = GetSlot(popSlot);
    slot.owner = this;
    slot.renderData = &data;
    // Indices, because the element vector may move its contents as it grows; both are the sizes
    // before the append. The slot table in turn keeps the address of this renderer's member, so
    // the slot must be detached before the renderer dies.
    slot.elementIndex = static_cast<int32_t>(data.elements.size());
    slot.slotIndex = static_cast<int32_t>(data.slots.size());
    data.elements.emplace_back();
    data.slots.push_back(&slot);
    canvas->SetRenderDataFlags(Canvas::kRebuildAll);
    // Forgets the share counted before, so that the next RecountGeometry adds the whole of it to
    // this canvas.
    m_VertexCount = 0;
    m_IndexCount = 0;
    // The element just added holds defaults, so bits 0x001 to 0x200 are all set, with 0x800, to
    // fill it on the next sync.
    MarkDirty(0xbff);
}

void CanvasRenderer::DetachFromCanvas(bool popSlot)
{
    CanvasRendererSlot& slot = GetSlot(popSlot);
    CanvasRenderData* data = slot.renderData;
    if (data == nullptr)
        return;
    // Jobs in flight read the elements, so the mesh reference may not go before they finish.
    data->WaitForBatchBuild();
    if (slot.elementIndex >= 0 && static_cast<size_t>(slot.elementIndex) < data->elements.size())
        data->elements[static_cast<size_t>(slot.elementIndex)].ReleaseMeshData();
    // Emptied rather than erased, so the indices held by other slots stay right; DetachAll and
    // ForgetCanvas skip the null entries.
    if (slot.slotIndex >= 0 && static_cast<size_t>(slot.slotIndex) < data->slots.size())
        data->slots[static_cast<size_t>(slot.slotIndex)] = nullptr;
    slot = CanvasRendererSlot();
    data->GetCanvas()->SetRenderDataFlags(Canvas::kRebuildAll);
}

// Copies the parts named by `mask` into one element. The order of the steps matters: the canvas
// bounds are computed from the element's matrix and local bounds, so both have to be brought up to
// date before them.
void CanvasRenderer::ApplyToElement(CanvasRenderElement& element, uint16_t mask, bool popSlot)
{
    // The canvas that holds the element, which the renderer may have forgotten
    // until the next order rebuild.
    const Canvas& canvas = *m_Main.renderData->GetCanvas();
    if ((mask & kDirtyMatrix) != 0)
    {
        const Transform* transform = TransformOf(*this);
        const Matrix4x4f localToWorld =
            transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f().SetIdentity();
        // Relative to the root canvas, even under a nested one: with an unscaled, unrotated root
        // at (100, 0, 0), an equally plain renderer at (130, 20, 0) gets the translation (30, 20,
        // 0).
        MultiplyAffineMatrices(canvas.GetRootWorldToLocalMatrix(), localToWorld, element.matrix);
    }
    if ((mask & kDirtyCull) != 0)
        element.cull = m_Cull;
    if ((mask & kDirtyMesh) != 0)
    {
        // The renderer keeps its own reference, so releasing first cannot free the data when the
        // element already holds the same mesh.
        element.ReleaseMeshData();
        if (m_MeshData != nullptr)
            m_MeshData->AddRef();
        element.meshData = m_MeshData;
        const size_t count = std::min<size_t>(m_SubMeshes.size(), kMaxSubMeshes);
        for (size_t i = 0; i < static_cast<size_t>(kMaxSubMeshes); ++i)
            element.subMeshes[i] = i < count ? m_SubMeshes[i] : SubMesh();
    }
    if ((mask & kDirtyLocalBounds) != 0)
        element.localBounds = m_LocalBounds;
    if ((mask & kDirtyCanvasBounds) != 0)
    {
        // Empty bounds skip the transform, where infinity times zero would give NaN.
        if (IsEmptyBounds(element.localBounds))
            element.canvasBounds = EmptyBounds();
        else
            TransformMinMaxAABB(element.localBounds, element.matrix, element.canvasBounds);
        const Vector3f& lo = element.canvasBounds.m_Min;
        const Vector3f& hi = element.canvasBounds.m_Max;
        // For canvas bounds from (0, 0) to (10, 5), rectA is (0, 0, -10, -5) and rectB is (10, 5,
        // 0, 0). The negated halves turn the tests on maxima into the same less-or-equal
        // comparison as those on minima.
        element.rectA = Vector4f(lo.x, lo.y, -hi.x, -hi.y);
        element.rectB = Vector4f(hi.x, hi.y, -lo.x, -lo.y);
        element.flat = std::fabs(lo.z) <= kFlatDepth && std::fabs(hi.z) <= kFlatDepth;
    }
    if ((mask & kDirtyClipping) != 0)
    {
        element.clipRect = m_ClipRect;
        element.clipping = m_RectClipping;
    }
    if ((mask & kDirtyColor) != 0)
        element.color = m_Color;
    if ((mask & kDirtyGroupAlpha) != 0)
    {
        bool cut = false;
        // The walk ends before the transform of the holding canvas, so a group on that game object
        // or above it is not in this product. `cut` is not needed here.
        element.groupAlpha = GetGroupAlpha(TransformOf(*this), TransformOf(canvas), cut);
    }
    if ((mask & kDirtyMaterials) != 0)
    {
        const std::vector<PPtr<Material>>& materials = popSlot ? m_PopMaterials : m_Materials;
        for (size_t i = 0; i < static_cast<size_t>(kMaxSubMeshes); ++i)
            element.materials[i] = i < materials.size() ? materials[i].GetInstanceID() : 0;
        element.textureID = m_TextureID;
        element.alphaTextureID = m_AlphaTextureID;
        std::copy(m_TexelSize, m_TexelSize + 4, element.texelSize);
        element.alphaOnly = m_AlphaOnlyTexture;
    }
    if ((mask & (kDirtyMesh | kDirtyMaterials)) != 0)
    {
        const size_t materialCount = (popSlot ? m_PopMaterials : m_Materials).size();
        // A submesh without a material entry is not drawn: three submeshes with one material give
        // 1, and an empty material list gives 0. The two slots share the mesh but have their own
        // materials, so their counts can differ.
        element.drawCount =
            static_cast<int32_t>(std::min({m_SubMeshes.size(), materialCount, static_cast<size_t>(kMaxSubMeshes)}));
    }
}

void CanvasRenderer::SyncToCanvas()
{
    const uint16_t mask = m_DirtyMask;
    if (!m_Main.IsAttached() || mask == 0)
        return;
    // Returns with the mask untouched, so an inactive renderer can catch up on a later sync. A bit
    // in kDirtyWhileInactive goes through at once and takes the rest of the mask with it.
    if (!IsActive(*this) && (mask & kDirtyWhileInactive) == 0)
        return;
    m_Main.renderData->WaitForBatchBuild();
    if ((mask & (kDirtyCull | kDirtyMesh)) != 0)
        RecountGeometry();
    CanvasRenderData& data = *m_Main.renderData;
    // An unattached pop slot has a null renderData and one in another canvas a different one; both
    // are passed over. An index of -1 turns into a huge size_t and fails the range test.
    for (CanvasRendererSlot* slot : {&m_Main, &m_Pop})
        if (slot->renderData == &data && static_cast<size_t>(slot->elementIndex) < data.elements.size())
            ApplyToElement(data.elements[static_cast<size_t>(slot->elementIndex)], mask, slot == &m_Pop);
    if ((mask & (kStepsThatRebatch | kDirtyBatch)) != 0)
        data.GetCanvas()->SetRenderDataFlags(Canvas::kRebuildBatches);
    m_DirtyMask = 0;
}

// --- Messages ---------------------------------------------------------------------

void CanvasRenderer::OnTransformChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID;
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    const uint32_t mask = static_cast<uint32_t>(data.GetInt());
    // The check is used up by the first transform message, whatever its mask. Without
    // pixel-perfect placement, a mask with 0x10 then marks 0x013, the usual 0x813 less 0x800, and
    // ends the handling there.
    if (renderer.m_NeedsPixelPerfectCheck)
    {
        renderer.m_NeedsPixelPerfectCheck = false;
        if ((mask & 0x10) != 0 && !UsesPixelPerfect(renderer.m_Canvas))
        {
            renderer.MarkDirty(0x013);
            return;
        }
    }
    bool mark = true;
    if ((mask & ChangeParent) != 0)
    {
        Canvas* found = renderer.FindCanvas();
        if (found != renderer.m_Canvas)
        {
            // Leaves the dirty set of the old canvas while m_Canvas still names it.
            renderer.UnmarkFromCanvas();
            renderer.m_Canvas = found;
        }
        Canvas* attachedTo = renderer.m_Main.IsAttached() ? renderer.m_Main.renderData->GetCanvas() : nullptr;
        if (found == nullptr)
        {
            // Outside a canvas, the one still holding the element has to rebuild its order. If
            // there is none, the request does nothing and the mark below just collects bits.
            RequestOrderRebuild(attachedTo);
            mark = attachedTo == nullptr;
        }
        else
        {
            // The canvas found and, if different, the one still holding the element are both asked
            // to rebuild; this takes the place of the mark.
            RequestOrderRebuild(found);
            if (attachedTo != nullptr && attachedTo != found)
                RequestOrderRebuild(attachedTo);
            mark = false;
        }
    }
    if ((mask & ChangeSiblingOrder) != 0 && renderer.m_Main.IsAttached())
    {
        RequestOrderRebuild(renderer.m_Main.renderData->GetCanvas());
        mark = false;
    }
    // Independent of `mark`: the game object gets this message even when an order rebuild was
    // requested instead.
    if ((mask & 0xb) != 0 && UsesPixelPerfect(renderer.m_Canvas))
        if (GameObject* gameObject = renderer.GetGameObjectPtr())
            gameObject->SendMessage(kOnRectTransformDimensionsChange);
    if (mark)
        renderer.MarkDirty(0x813);
}

void CanvasRenderer::OnCanvasGroupChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID, (void)data;
    static_cast<CanvasRenderer*>(receiver)->MarkDirty(0x880);
}

void CanvasRenderer::OnCanvasHierarchyChanged(Object* receiver, int32_t messageID, MessageData& data)
{
    (void)messageID, (void)data;
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    if (renderer.m_Canvas == nullptr)
        return;
    // Starts at the parent, whose order the nested canvas stands in, and has to read it before
    // m_Canvas is dropped. The slots stay attached, so the holding canvas can still be reached
    // through them.
    RequestOrderRebuild(renderer.m_Canvas->GetParentCanvas());
    renderer.UnmarkFromCanvas();
    renderer.m_Canvas = nullptr;
}
} // namespace UI
