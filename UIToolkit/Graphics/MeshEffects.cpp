/*
 * Changes the vertices a graphic has generated, to add a drop shadow, a four-way outline or a copy
 * of the position in a second uv set. An effect finds the Graphic on its own object and marks its
 * vertices dirty when the effect is switched or changed, so that the graphic rebuilds and runs
 * ModifyMesh on fresh geometry. Shadow and Outline flatten the mesh into a pooled triangle list,
 * multiply it through ApplyShadow and write it back, while PositionAsUV1 edits the vertices in
 * place. The last part registers the types with the script runtime.
 */
#include "UIToolkit/Graphics/MeshEffects.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/Graphics/RawImage.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <algorithm>

namespace KavelEngine::UI
{
namespace
{
// Room for `count` vertices without growing, as the passes must not grow the list.
void ReserveVertices(srt::List<UIVertex>* list, int32_t count)
{
    if (list->_items == nullptr || list->_items->Length() < count)
        list->Grow(count);
}
} // namespace

// ---- base -------------------------------------------------------------------------------------

Graphic* BaseMeshEffect::get_graphic()
{
    if (m_Graphic == nullptr)
        m_Graphic = GetComponent<Graphic>();
    return m_Graphic.object();
}

// Needed on disabling too: the shadow effects return early when inactive, so their copies vanish
// once the graphic rebuilds its mesh without them. With no Graphic on the object nothing happens.
void BaseMeshEffect::DirtyGraphic()
{
    if (Ref<Graphic>(get_graphic()) != nullptr)
        get_graphic()->SetVerticesDirty();
}

void BaseMeshEffect::OnEnable_impl()
{
    DirtyGraphic();
}

void BaseMeshEffect::OnDisable_impl()
{
    DirtyGraphic();
}

void BaseMeshEffect::OnDidApplyAnimationProperties_impl()
{
    DirtyGraphic();
}

// Adapts a Mesh to ModifyMesh by loading it into a helper and writing the result back into the
// same mesh. The helper is disposed on both paths, and an exception still reaches the caller.
void BaseMeshEffect::ModifyMeshLegacy_impl(Mesh* mesh)
{
    auto* vh = kvapi::NewObject<VertexHelper>();
    vh->ctor_mesh(mesh);
    try
    {
        ModifyMesh(vh);
        vh->FillMesh(mesh);
    }
    catch (...)
    {
        vh->Dispose();
        throw;
    }
    vh->Dispose();
}

// ---- shadow -----------------------------------------------------------------------------------

void Shadow::ctor()
{
    UIBehaviour::ctor();
    m_EffectColor = Color{0.0f, 0.0f, 0.0f, 0.5f};
    m_EffectDistance = Vector2{1.0f, -1.0f};
    m_UseGraphicAlpha = true;
}

void Shadow::set_effectColor(Color value)
{
    m_EffectColor = value;
    if (get_graphic() != nullptr)
        get_graphic()->SetVerticesDirty();
}

void Shadow::set_effectDistance(Vector2 value)
{
    // Clamping comes before the comparison, so with 600 stored a new value of 900 becomes 600,
    // counts as unchanged and causes no rebuild.
    value.x = std::clamp(value.x, -kMaxEffectDistance, kMaxEffectDistance);
    value.y = std::clamp(value.y, -kMaxEffectDistance, kMaxEffectDistance);
    if (m_EffectDistance == value)
        return;
    m_EffectDistance = value;
    if (get_graphic() != nullptr)
        get_graphic()->SetVerticesDirty();
}

void Shadow::set_useGraphicAlpha(bool value)
{
    m_UseGraphicAlpha = value;
    if (get_graphic() != nullptr)
        get_graphic()->SetVerticesDirty();
}

// Each vertex is first appended unchanged, then its old slot is overwritten with the moved, tinted
// copy. The shadow thus sits earlier in the list than the original and is drawn beneath it. The
// end is passed as a fixed number because the list grows while the loop runs.
void Shadow::ApplyShadow(srt::List<UIVertex>* verts, Color32 color, int32_t start, int32_t end, float x, float y)
{
    ReserveVertices(verts, verts->get_Count() + end - start);
    for (int32_t i = start; i < end; ++i)
    {
        UIVertex v = verts->get_Item(i);
        verts->Add(v);
        v.position.x += x;
        v.position.y += y;
        Color32 tinted = color;
        // Slot i still holds the original here, so its alpha is the graphic's own. The product is
        // scaled back to a byte: 128 * 128 / 255 gives 64, so a fading graphic takes its shadow
        // along.
        if (m_UseGraphicAlpha)
            tinted.a = static_cast<uint8_t>((static_cast<int32_t>(tinted.a) * verts->get_Item(i).color.a) / 255);
        v.color = tinted;
        verts->set_Item(i, v);
    }
}

void Shadow::ModifyMesh_impl(VertexHelper* vh)
{
    if (!IsActive())
        return;
    srt::List<UIVertex>* output = ListPool<UIVertex>::Get();
    vh->GetUIVertexStream(output);
    ApplyShadow(output, static_cast<Color32>(m_EffectColor), 0, output->get_Count(), m_EffectDistance.x,
                m_EffectDistance.y);
    // The stream already contains the originals, so the old mesh has to go first or it would be
    // drawn twice.
    vh->Clear();
    vh->AddUIVertexTriangleStream(output);
    ListPool<UIVertex>::Release(output);
}

// Passes after the first work on the originals that the pass before appended. For one quad, a
// triangle stream of n = 6, the first pass turns 0-5 into a shadow and puts the originals at 6-11;
// the second shadows those, and so on until four shadows fill 0-23 and the originals end at 24-29.
void Outline::ModifyMesh_impl(VertexHelper* vh)
{
    if (!IsActive())
        return;
    srt::List<UIVertex>* verts = ListPool<UIVertex>::Get();
    vh->GetUIVertexStream(verts);
    const int32_t n = verts->get_Count();
    // Four shadows and the originals make five blocks of n, so the passes below need no further
    // growth.
    ReserveVertices(verts, n * 5);
    const Color32 color = static_cast<Color32>(m_EffectColor);
    const float x = m_EffectDistance.x, y = m_EffectDistance.y;
    ApplyShadow(verts, color, 0, n, x, y);
    ApplyShadow(verts, color, n, 2 * n, x, -y);
    ApplyShadow(verts, color, 2 * n, 3 * n, -x, y);
    ApplyShadow(verts, color, 3 * n, 4 * n, -x, -y);
    vh->Clear();
    vh->AddUIVertexTriangleStream(verts);
    ListPool<UIVertex>::Release(verts);
}

void PositionAsUV1::ModifyMesh_impl(VertexHelper* vh)
{
    UIVertex vert{};
    for (int32_t i = 0; i < vh->get_currentVertCount(); ++i)
    {
        vh->PopulateUIVertex(vert, i);
        vert.uv1 = Vector2{vert.position.x, vert.position.y};
        vh->SetUIVertex(vert, i);
    }
}

// ---- registration -----------------------------------------------------------------------------

void BaseMeshEffect::RegisterClass(srt::ClassBuilder<BaseMeshEffect>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<IMeshModifier>();
    c.flags(srt::TypeAbstract);
    c.field<&BaseMeshEffect::m_Graphic>("m_Graphic", srt::Private | srt::NotSerialized);
    c.method<&BaseMeshEffect::get_graphic>("get_graphic", srt::Family);
    c.virtual_method<&BaseMeshEffect::ModifyMeshLegacy_impl>("ModifyMeshLegacy");
    c.abstract_method<void(VertexHelper*)>("ModifyMesh");
    c.virtual_method<&BaseMeshEffect::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&BaseMeshEffect::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&BaseMeshEffect::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
}

void Shadow::RegisterClass(srt::ClassBuilder<Shadow>& c)
{
    c.extends<BaseMeshEffect>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Effects/Shadow"));
    c.field<&Shadow::m_EffectColor>("m_EffectColor", srt::Private).attribute<SerializeField>();
    c.field<&Shadow::m_EffectDistance>("m_EffectDistance", srt::Private).attribute<SerializeField>();
    c.field<&Shadow::m_UseGraphicAlpha>("m_UseGraphicAlpha", srt::Private).attribute<SerializeField>();
    c.constructor<&Shadow::ctor>(srt::Family);
    c.method<&Shadow::get_effectColor>("get_effectColor");
    c.method<&Shadow::set_effectColor>("set_effectColor");
    c.method<&Shadow::get_effectDistance>("get_effectDistance");
    c.method<&Shadow::set_effectDistance>("set_effectDistance");
    c.method<&Shadow::get_useGraphicAlpha>("get_useGraphicAlpha");
    c.method<&Shadow::set_useGraphicAlpha>("set_useGraphicAlpha");
    c.method<&Shadow::ApplyShadow>("ApplyShadow", srt::Family);
    c.virtual_method<&Shadow::ModifyMesh_impl>("ModifyMesh");
}

void Outline::RegisterClass(srt::ClassBuilder<Outline>& c)
{
    c.extends<Shadow>();
    c.attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Effects/Outline"));
    c.constructor<&Outline::ctor>(srt::Family);
    c.virtual_method<&Outline::ModifyMesh_impl>("ModifyMesh");
}

void PositionAsUV1::RegisterClass(srt::ClassBuilder<PositionAsUV1>& c)
{
    c.extends<BaseMeshEffect>();
    c.attribute<ComponentMenuPathAttribute>(
        kvapi::AttributeFactory<ComponentMenuPathAttribute>("UI/Effects/Position As UV1"));
    c.virtual_method<&PositionAsUV1::ModifyMesh_impl>("ModifyMesh");
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterMeshEffectTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    image.add<RawImage>("KavelEngine.UI", "RawImage");
    image.add<BaseMeshEffect>("KavelEngine.UI", "BaseMeshEffect");
    image.add<Shadow>("KavelEngine.UI", "Shadow");
    image.add<Outline>("KavelEngine.UI", "Outline");
    image.add<PositionAsUV1>("KavelEngine.UI", "PositionAsUV1");
    // The pooled vertex lists that Shadow and Outline borrow are generic, so they are registered
    // for this exact element type.
    image.add_generic<ListPool<KavelEngine::UIVertex>>();
    image.add_generic<ObjectPool<srt::List<KavelEngine::UIVertex>*>>();
}
} // namespace kvui
