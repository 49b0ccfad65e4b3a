/*
 * Builds the meshes of UI graphics, hands them to the canvas renderer and finds the graphics under
 * the pointer. A change marks a graphic dirty and queues it with CanvasUpdateRegistry; at the
 * BeforeRender stage Rebuild_impl remakes its geometry, its material or both. GraphicRegistry
 * keeps the set of graphics of a canvas, updated when a graphic is enabled, disabled or moved, and
 * GraphicRaycaster walks that set and reports the hits from the highest depth down. The vertex
 * helper, the worker mesh and the sorting list are static and shared, so one use has to finish
 * before the next begins.
 */
#include "UIToolkit/Core/Graphic.h"

#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "ScriptAPI/Physics/Physics.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <algorithm>
#include <limits>

namespace KavelEngine::UI
{
namespace
{
using GraphicComponentList = srt::List<Ref<Component>>;
using CanvasList = srt::List<Ref<Canvas>>;

// get_renderMode is compared as a plain integer. Only these two modes are told apart here; any
// other counts as a canvas placed in the world.
constexpr int32_t kGraphicRenderModeOverlay = 0;
constexpr int32_t kGraphicRenderModeCamera = 1;

// A list taken here belongs to the caller until it goes back through ListPool<T>::Release, which
// VertexHelper::Dispose does.
template <class T> srt::List<T>* GraphicTakeList()
{
    return ListPool<T>::Get();
}
} // namespace

// ---- VertexHelper --------------------------------------------------------------------------------

void VertexHelper::ctor()
{
    // Six parallel lists: entry i of each describes the same vertex, so they have to grow and
    // shrink together. The index list stands apart, with three entries per triangle.
    m_Positions = GraphicTakeList<Vector3>();
    m_Colors = GraphicTakeList<Color32>();
    m_Uv0S = GraphicTakeList<Vector2>();
    m_Uv1S = GraphicTakeList<Vector2>();
    m_Normals = GraphicTakeList<Vector3>();
    m_Tangents = GraphicTakeList<Vector4>();
    m_Indices = GraphicTakeList<int32_t>();
}

void VertexHelper::ctor_mesh(Mesh* m)
{
    ctor();
    Mesh* mesh = srt::Checked(m);
    // A channel the mesh returns as null leaves its list empty. PopulateUIVertex and SetUIVertex
    // index all six vertex lists, so they need a mesh with every channel filled.
    if (auto* v = mesh->get_vertices())
        m_Positions->AddRange(v);
    if (auto* c = mesh->get_colors32())
        m_Colors->AddRange(c);
    if (auto* uv = mesh->get_uv())
        m_Uv0S->AddRange(uv);
    if (auto* uv2 = mesh->get_uv2())
        m_Uv1S->AddRange(uv2);
    if (auto* n = mesh->get_normals())
        m_Normals->AddRange(n);
    if (auto* t = mesh->get_tangents())
        m_Tangents->AddRange(t);
    // Only the triangles of submesh 0 are taken over, which matches FillMesh writing to submesh 0.
    if (auto* i = mesh->GetIndices(0))
        m_Indices->AddRange(i);
}

void VertexHelper::Clear()
{
    // Empties the lists but keeps them, unlike Dispose, so the shared helper can be filled again
    // for the next graphic.
    m_Positions->Clear();
    m_Colors->Clear();
    m_Uv0S->Clear();
    m_Uv1S->Clear();
    m_Normals->Clear();
    m_Tangents->Clear();
    m_Indices->Clear();
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int32_t i)
{
    vertex.position = m_Positions->get_Item(i);
    vertex.color = m_Colors->get_Item(i);
    vertex.uv0 = m_Uv0S->get_Item(i);
    vertex.uv1 = m_Uv1S->get_Item(i);
    vertex.normal = m_Normals->get_Item(i);
    vertex.tangent = m_Tangents->get_Item(i);
}

void VertexHelper::SetUIVertex(UIVertex vertex, int32_t i)
{
    // Overwrites an existing vertex in all six lists. It does not append, so i has to be below the
    // current vertex count.
    m_Positions->set_Item(i, vertex.position);
    m_Colors->set_Item(i, vertex.color);
    m_Uv0S->set_Item(i, vertex.uv0);
    m_Uv1S->set_Item(i, vertex.uv1);
    m_Normals->set_Item(i, vertex.normal);
    m_Tangents->set_Item(i, vertex.tangent);
}

void VertexHelper::FillMesh(Mesh* mesh)
{
    // The mesh is emptied before the size check, so after the exception it holds nothing rather
    // than its former content.
    srt::Checked(mesh)->Clear();
    // A count equal to kMaxVertices is refused too, not only a larger one.
    if (m_Positions->get_Count() >= kMaxVertices)
        srt::RaiseArgument("Mesh can not have more than 65000 vertices");
    mesh->SetVertices(m_Positions);
    mesh->SetColors(m_Colors);
    mesh->SetUVs(0, m_Uv0S);
    mesh->SetUVs(1, m_Uv1S);
    mesh->SetNormals(m_Normals);
    mesh->SetTangents(m_Tangents);
    mesh->SetTriangles(m_Indices, 0);
    // The bounds follow from the positions set above, so this comes last.
    mesh->RecalculateBounds();
}

void VertexHelper::Dispose()
{
    // The positions pointer doubles as the mark for a disposed helper. A second Dispose returns
    // here; otherwise the same lists would enter the pool twice and be handed to two users.
    if (m_Positions == nullptr)
        return;
    ListPool<Vector3>::Release(m_Positions);
    ListPool<Color32>::Release(m_Colors);
    ListPool<Vector2>::Release(m_Uv0S);
    ListPool<Vector2>::Release(m_Uv1S);
    ListPool<Vector3>::Release(m_Normals);
    ListPool<Vector4>::Release(m_Tangents);
    ListPool<int32_t>::Release(m_Indices);
    // Dropping the pointers keeps this helper away from lists the pool may already have given to
    // someone else. The helper has no lists after this and cannot take vertices until a
    // constructor runs again.
    m_Positions = nullptr;
    m_Colors = nullptr;
    m_Uv0S = m_Uv1S = nullptr;
    m_Normals = nullptr;
    m_Tangents = nullptr;
    m_Indices = nullptr;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent)
{
    // Every way of adding a single vertex ends here, which keeps the six lists at equal length.
    m_Positions->Add(position);
    m_Colors->Add(color);
    m_Uv0S->Add(uv0);
    m_Uv1S->Add(uv1);
    m_Normals->Add(normal);
    m_Tangents->Add(tangent);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0)
{
    // The channels the caller leaves out get fixed values instead of being skipped, since a
    // missing entry would shift the later vertices of that list.
    AddVert(position, color, uv0, Vector2{0.0f, 0.0f}, s_DefaultNormal, s_DefaultTangent);
}

void VertexHelper::AddVert(UIVertex v)
{
    AddVert(v.position, v.color, v.uv0, v.uv1, v.normal, v.tangent);
}

void VertexHelper::AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2)
{
    // The indices are stored as given, without a check against the vertex count, so they may name
    // vertices that are added later.
    m_Indices->Add(idx0);
    m_Indices->Add(idx1);
    m_Indices->Add(idx2);
}

void VertexHelper::AddUIVertexQuad(srt::Array<UIVertex>* verts)
{
    // Taken before the vertices are added, so it is the index of the first new one. With 8
    // vertices present the triangles become 8, 9, 10 and 10, 11, 8. The array needs at least four
    // entries, in order around the quad.
    const int32_t start = get_currentVertCount();
    for (int32_t i = 0; i < 4; ++i)
        AddVert((*srt::Checked(verts))[i]);
    AddTriangle(start, start + 1, start + 2);
    AddTriangle(start + 2, start + 3, start);
}

void VertexHelper::AddUIVertexStream(srt::List<UIVertex>* verts, srt::List<int32_t>* indices)
{
    // Either list may be null and is then left out. The indices go in unchanged, so they have to
    // count the vertices the helper already held before this call.
    if (verts != nullptr)
        CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents);
    if (indices != nullptr)
        m_Indices->AddRange(indices);
}

void VertexHelper::AddUIVertexTriangleStream(srt::List<UIVertex>* verts)
{
    if (verts == nullptr)
        return;
    // Passes the index list as well, so here the split fills in the triangles too and the caller
    // supplies no indices.
    CanvasRenderer::SplitUIVertexStreams(verts, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

void VertexHelper::GetUIVertexStream(srt::List<UIVertex>* stream)
{
    if (stream == nullptr)
        return;
    // The way back from AddUIVertexTriangleStream: vertices and indices are combined into one
    // stream in the caller's list.
    CanvasRenderer::CreateUIVertexStream(stream, m_Positions, m_Colors, m_Uv0S, m_Uv1S, m_Normals, m_Tangents,
                                         m_Indices);
}

// ---- GraphicRegistry -----------------------------------------------------------------------------

void GraphicRegistry::ctor()
{
    m_Graphics = kvapi::NewObject<srt::Dictionary<Canvas*, GraphicSet*>>();
    m_Graphics->ctor();
}

GraphicRegistry* GraphicRegistry::get_instance()
{
    if (s_Instance == nullptr)
    {
        auto* instance = kvapi::NewObject<GraphicRegistry>();
        instance->ctor();
        s_Instance = instance;
        auto* empty = kvapi::NewObject<GraphicList>();
        empty->ctor();
        // Made together with the instance, so that a lookup that went through get_instance finds
        // both.
        s_EmptyList = empty;
    }
    return s_Instance;
}

void GraphicRegistry::RegisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    // Wrapped in a Ref for the comparison, which also treats a destroyed canvas as null; the raw
    // pointer would still look valid.
    if (Ref<Canvas>(c) == nullptr)
        return;
    GraphicRegistry* self = get_instance();
    GraphicSet* graphics = nullptr;
    if (self->m_Graphics->TryGetValue(c, graphics))
    {
        // A graphic may register with the same canvas more than once, for example on enabling and
        // again after a move. It must appear only once, or a raycast would report it twice.
        graphics->AddUnique(graphic);
        return;
    }
    graphics = kvapi::NewObject<GraphicSet>();
    graphics->ctor();
    // The set is new and empty, so no test for a duplicate is needed.
    graphics->Add(graphic);
    self->m_Graphics->Add(c, graphics);
}

void GraphicRegistry::UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic)
{
    if (Ref<Canvas>(c) == nullptr)
        return;
    GraphicSet* graphics = nullptr;
    // Only the graphic leaves. The set stays in the dictionary even when it is empty, ready for
    // the next graphic of this canvas.
    if (get_instance()->m_Graphics->TryGetValue(c, graphics))
        graphics->Remove(graphic);
}

// Returns the live set, not a copy, so graphics that register or unregister while a caller walks
// it change what the caller sees.
GraphicSet* GraphicRegistry::GetGraphicsForCanvas(Canvas* canvas)
{
    GraphicSet* graphics = nullptr;
    if (canvas != nullptr && get_instance()->m_Graphics->TryGetValue(canvas, graphics))
        return graphics;
    return nullptr;
}

int32_t GraphicRegistry::GetGraphicCount(Canvas* canvas)
{
    GraphicSet* graphics = GetGraphicsForCanvas(canvas);
    // A canvas that never had a graphic has no set; the shared empty list then answers with 0.
    return graphics != nullptr ? graphics->get_Count() : s_EmptyList->get_Count();
}

// The index has to be below GetGraphicCount for the same canvas. The order is that of the set and
// says nothing about depth.
Graphic* GraphicRegistry::GetGraphic(Canvas* canvas, int32_t index)
{
    GraphicSet* graphics = GetGraphicsForCanvas(canvas);
    return graphics != nullptr ? graphics->get_Item(index) : s_EmptyList->get_Item(index);
}

// ---- Graphic -------------------------------------------------------------------------------------

void Graphic::ctor()
{
    m_Color = Color{1.0f, 1.0f, 1.0f, 1.0f};
    m_RaycastTarget = true;
    m_OnDirtyLayoutCallback = kvapi::NewObject<srt::List<EventAction<>*>>();
    m_OnDirtyLayoutCallback->ctor();
    m_OnDirtyVertsCallback = kvapi::NewObject<srt::List<EventAction<>*>>();
    m_OnDirtyVertsCallback->ctor();
    m_OnDirtyMaterialCallback = kvapi::NewObject<srt::List<EventAction<>*>>();
    m_OnDirtyMaterialCallback->ctor();
    m_ColorTweenRunner = kvapi::NewObject<CoroutineTween::TweenRunner<CoroutineTween::ColorTween>>();
    m_ColorTweenRunner->ctor();
    // The graphic itself hosts the fade coroutine; without a host the runner has nothing to run a
    // tween on.
    m_ColorTweenRunner->Init(this);
    // New graphics start on the legacy path of UpdateGeometry. The default OnPopulateMeshLegacy
    // forwards to OnPopulateMesh, so a class that overrides only the newer method still works.
    m_UseLegacyMeshGeneration = true;
    UIBehaviour::ctor();
}

void Graphic::StaticInitializer()
{
    auto* helper = kvapi::NewObject<VertexHelper>();
    helper->ctor();
    s_VertexHelper = helper;
}

VertexHelper* Graphic::get_sharedVertexHelper()
{
    // Makes sure StaticInitializer has run before the field is read; it is what creates the
    // helper.
    kvapi::RunClassConstructor<Graphic>();
    return s_VertexHelper;
}

Material* Graphic::get_defaultGraphicMaterial()
{
    // Fetched on first use, and again if the cached material has been destroyed in the meantime.
    if (s_DefaultUI == nullptr)
        s_DefaultUI = Canvas::GetDefaultCanvasMaterial();
    return s_DefaultUI.object();
}

Mesh* Graphic::get_workerMesh()
{
    // One mesh serves every graphic, so its content lasts only until the next one is rebuilt. It
    // is made again if the cached mesh is gone.
    if (s_Mesh == nullptr)
    {
        auto* mesh = kvapi::NewObject<Mesh>();
        mesh->ctor();
        mesh->set_name(srt::StringNew("Shared UI Mesh"));
        mesh->set_hideFlags(static_cast<HideFlags>(61));
        s_Mesh = mesh;
    }
    return s_Mesh.object();
}

void Graphic::set_color_impl(Color value)
{
    // Exact comparison, per component: a change of alpha alone still counts.
    if (m_Color.r == value.r && m_Color.g == value.g && m_Color.b == value.b && m_Color.a == value.a)
        return;
    m_Color = value;
    // The colour is written into the vertices by OnPopulateMesh, so a new one needs new geometry
    // but no new material or layout.
    SetVerticesDirty();
}

void Graphic::InvokeAll(srt::List<EventAction<>*>* callbacks)
{
    // The count is read at every step, so a callback registered during the round is called in it
    // too. Null entries are passed over.
    for (int32_t i = 0; i < callbacks->get_Count(); ++i)
        if (EventAction<>* callback = callbacks->get_Item(i))
            callback->Invoke();
}

void Graphic::SetAllDirty_impl()
{
    // Each of the three tests for an active graphic itself, so an inactive one skips them all.
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetLayoutDirty_impl()
{
    // Changes made while inactive are dropped here without loss, because OnEnable_impl marks
    // everything dirty.
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
    InvokeAll(m_OnDirtyLayoutCallback);
}

void Graphic::SetVerticesDirty_impl()
{
    if (!IsActive())
        return;
    // Queueing alone would have no effect, since Rebuild_impl redoes only what the flags ask for.
    // Several changes before the next rendering share one queue entry and cost one rebuild.
    m_VertsDirty = true;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
    InvokeAll(m_OnDirtyVertsCallback);
}

void Graphic::SetMaterialDirty_impl()
{
    if (!IsActive())
        return;
    // Kept apart from the vertex flag so that a change of material does not rebuild the mesh.
    m_MaterialDirty = true;
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
    InvokeAll(m_OnDirtyMaterialCallback);
}

void Graphic::OnRectTransformDimensionsChange_impl()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    // During a layout pass the new size comes from the layout itself. Marking the layout again
    // would ask for another run because of its own result, so only the vertices are redone.
    if (CanvasUpdateRegistry::IsRebuildingLayout())
        SetVerticesDirty();
    else
    {
        SetVerticesDirty();
        SetLayoutDirty();
    }
}

void Graphic::OnBeforeTransformParentChanged_impl()
{
    // Has to happen before the move, while get_canvas still gives the canvas the graphic is
    // registered with. Marking the layout here reaches the parent it is leaving.
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnTransformParentChanged_impl()
{
    // Cleared before the activity test, so even an inactive graphic does not keep the canvas of
    // its former parent. The next get_canvas looks it up afresh.
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    SetAllDirty();
}

int32_t Graphic::get_depth()
{
    return srt::Checked(get_canvasRenderer())->get_absoluteDepth();
}

RectTransform* Graphic::get_rectTransform()
{
    // A destroyed cache is not fetched again: the rect transform lives as
    // long as its object.
    if (m_RectTransform.object() == nullptr)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform.object();
}

Canvas* Graphic::get_canvas()
{
    // A graphic outside any canvas keeps a null cache, so each call searches the parents again.
    if (m_Canvas == nullptr)
        CacheCanvas();
    return m_Canvas.object();
}

void Graphic::CacheCanvas()
{
    CanvasList* list = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, list);
    // The first active and enabled canvas in the list wins. If there are canvases but none of them
    // qualifies, m_Canvas keeps the value it had, which is why the callers that need a fresh
    // answer set it to null first.
    if (list->get_Count() == 0)
        m_Canvas = nullptr;
    else
        for (int32_t i = 0; i < list->get_Count(); ++i)
            if (Ref<Canvas> c = list->get_Item(i); c != nullptr && c->get_isActiveAndEnabled())
            {
                m_Canvas = c;
                break;
            }
    ListPool<Ref<Canvas>>::Release(list);
}

CanvasRenderer* Graphic::get_canvasRenderer()
{
    // Unlike the rect transform above, a destroyed renderer is fetched again, because the Ref
    // comparison treats it as null.
    if (m_CanvasRender == nullptr)
        m_CanvasRender = GetComponent<CanvasRenderer>();
    return m_CanvasRender.object();
}

Material* Graphic::get_material_impl()
{
    // Without its own material, or once that one is destroyed, the graphic uses the default
    // material, which a derived class may replace.
    return m_Material != nullptr ? m_Material.object() : get_defaultMaterial();
}

void Graphic::set_material_impl(Material* value)
{
    if (m_Material == Ref<Material>(value))
        return;
    m_Material = value;
    SetMaterialDirty();
}

Material* Graphic::get_materialForRendering_impl()
{
    GraphicComponentList* components = ListPool<Ref<Component>>::Get();
    GetComponents(kvapi::TypeObjectOf(srt::ClassOf<IMaterialModifier>()), components);
    Material* current = get_material();
    // Each modifier gets the result of the one before it: with two of them the outcome is
    // second(first(material)). The order of the components therefore matters, and the stored
    // material is not replaced.
    for (int32_t i = 0; i < components->get_Count(); ++i)
        current = IMaterialModifier::GetModifiedMaterial(components->get_Item(i).object(), current);
    ListPool<Ref<Component>>::Release(components);
    return current;
}

void Graphic::Rebuild_impl(CanvasUpdateStage update)
{
    // A culled graphic returns with its dirty flags still set, so the work is not lost. It is done
    // at the first rebuild after the graphic is queued again and no longer culled.
    if (srt::Checked(get_canvasRenderer())->get_cull())
        return;
    // The registry calls this for each stage of a pass. Acting on one of them keeps the work to
    // once per run, and the other graphic stage does nothing.
    if (update != CanvasUpdateStage::BeforeRender)
        return;
    if (m_VertsDirty)
    {
        // The flag is cleared only after the work. If the update throws, RebuildQueue logs it and
        // the flag stays set for the next time the graphic is queued.
        UpdateGeometry();
        m_VertsDirty = false;
    }
    if (m_MaterialDirty)
    {
        UpdateMaterial();
        m_MaterialDirty = false;
    }
}

void Graphic::UpdateMaterial_impl()
{
    if (!IsActive())
        return;
    CanvasRenderer* renderer = srt::Checked(get_canvasRenderer());
    // The slot has to exist before the material is put into index 0. The texture is handed over
    // separately from the material.
    renderer->set_materialCount(1);
    renderer->SetMaterial(get_materialForRendering(), 0);
    renderer->SetTexture(get_mainTexture());
}

// A NaN size fails both tests, so it draws nothing.
bool Graphic::HasDrawableRect()
{
    Ref<RectTransform> rect = get_rectTransform();
    if (rect == nullptr)
        return false;
    const Rect r = rect->get_rect();
    // Zero passes the test, so a rect without area still runs the populate step; a negative size
    // does not.
    return r.width >= 0.0f && r.height >= 0.0f;
}

void Graphic::UpdateGeometry_impl()
{
    // Both paths fill the shared mesh and end in SetMesh. They differ in what the modifiers get:
    // the finished mesh on the legacy path, the vertex helper on the other.
    VertexHelper* vh = get_sharedVertexHelper();
    Mesh* mesh = get_workerMesh();
    GraphicComponentList* components = ListPool<Ref<Component>>::Get();
    if (m_UseLegacyMeshGeneration)
    {
        // An undrawable rect must clear the mesh rather than skip the step, because it still holds
        // the geometry of whichever graphic was built last.
        if (HasDrawableRect())
            OnPopulateMeshLegacy(mesh);
        else
            mesh->Clear();
        GetComponents(kvapi::TypeObjectOf(srt::ClassOf<IMeshModifier>()), components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            IMeshModifier::ModifyMeshLegacy(components->get_Item(i).object(), mesh);
        ListPool<Ref<Component>>::Release(components);
    }
    else
    {
        // The helper is shared in the same way, so it has to be emptied when nothing is drawn.
        if (HasDrawableRect())
            OnPopulateMesh(vh);
        else
            vh->Clear();
        GetComponents(kvapi::TypeObjectOf(srt::ClassOf<IMeshModifier>()), components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
            IMeshModifier::ModifyMesh(components->get_Item(i).object(), vh);
        ListPool<Ref<Component>>::Release(components);
        // Comes after the modifiers, as their changes are in the helper and would otherwise not
        // reach the mesh.
        vh->FillMesh(mesh);
    }
    srt::Checked(get_canvasRenderer())->SetMesh(mesh);
}

void Graphic::OnPopulateMeshLegacy_impl(Mesh* m)
{
    VertexHelper* vh = get_sharedVertexHelper();
    // Replaces the content of the mesh with what OnPopulateMesh leaves in the shared helper. An
    // override therefore has to clear the helper first, as the default one does.
    OnPopulateMesh(vh);
    vh->FillMesh(m);
}

void Graphic::OnPopulateMesh_impl(VertexHelper* vh)
{
    const Rect r = GetPixelAdjustedRect();
    // The edges of the rect. With x -50, y -20, width 100 and height 40 the corners are (-50,
    // -20), (-50, 20), (50, 20) and (50, -20), in the order they are added below.
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    const Color32 color32 = Color32::op_Implicit(get_color());
    // The helper may still hold the vertices of another graphic, and the fixed indices 0 to 3
    // below need it empty.
    vh->Clear();
    vh->AddVert(Vector3{x0, y0, 0.0f}, color32, Vector2{0.0f, 0.0f});
    vh->AddVert(Vector3{x0, y1, 0.0f}, color32, Vector2{0.0f, 1.0f});
    vh->AddVert(Vector3{x1, y1, 0.0f}, color32, Vector2{1.0f, 1.0f});
    vh->AddVert(Vector3{x1, y0, 0.0f}, color32, Vector2{1.0f, 0.0f});
    // Both triangles share the diagonal from corner 0 to corner 2 and turn the same way, so they
    // face the same side.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
}

Rect Graphic::GetPixelAdjustedRect()
{
    Ref<Canvas> c = get_canvas();
    // Without a canvas, or with one that is not pixel perfect, the plain rect is used. A missing
    // rect transform gives a rect of size 0.
    if (c == nullptr || !c->get_pixelPerfect())
        return get_rectTransform() != nullptr ? srt::Checked(get_rectTransform())->get_rect() : Rect{};
    return RectTransformUtility::PixelAdjustRect(get_rectTransform(), c.object());
}

Vector2 Graphic::PixelAdjustPoint(Vector2 point)
{
    Ref<Canvas> c = get_canvas();
    // Follows the same rule as GetPixelAdjustedRect, so points and rects of a graphic are either
    // both adjusted or both left alone.
    if (c == nullptr || !c->get_pixelPerfect())
        return point;
    return RectTransformUtility::PixelAdjustPoint(point, get_transform().object(), c.object());
}

void Graphic::OnEnable_impl()
{
    // Looked up again rather than trusted, as the graphic may have been moved while it was
    // disabled. It has to precede the registration, which uses the result.
    CacheCanvas();
    GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    if (s_WhiteTexture == nullptr)
        s_WhiteTexture = Texture2D::get_whiteTexture();
    // The dirty methods ignore an inactive graphic, so whatever changed in that time is caught up
    // here.
    SetAllDirty();
}

void Graphic::OnDisable_impl()
{
    GraphicRegistry::UnregisterGraphicForCanvas(get_canvas(), this);
    // Takes the graphic out of both rebuild queues. During a running pass the removal from that
    // pass's queue is refused and logged.
    CanvasUpdateRegistry::UnregisterFromRebuild(this);
    // Clearing the renderer takes the graphic off the screen. It may already be destroyed when the
    // whole object goes away, hence the test.
    if (Ref<CanvasRenderer>(get_canvasRenderer()) != nullptr)
        get_canvasRenderer()->Clear();
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

void Graphic::OnCanvasHierarchyChanged_impl()
{
    // The former canvas is kept because the cache is about to be replaced, and it is still needed
    // to unregister from the right set.
    Ref<Canvas> currentCanvas = m_Canvas;
    m_Canvas = nullptr;
    if (!IsActive())
        return;
    CacheCanvas();
    // Many changes in the hierarchy leave the graphic under the same canvas; then its registration
    // is left alone.
    if (currentCanvas != m_Canvas)
    {
        GraphicRegistry::UnregisterGraphicForCanvas(currentCanvas.object(), this);
        GraphicRegistry::RegisterGraphicForCanvas(get_canvas(), this);
    }
}

void Graphic::CrossFadeColor_impl(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
{
    Ref<CanvasRenderer> renderer = get_canvasRenderer();
    if (renderer == nullptr || (!useRGB && !useAlpha))
        return;
    // The fade starts from the renderer's colour, not from m_Color, and later changes only that
    // one. The mesh need not be rebuilt, and get_color keeps its value.
    const Color current = renderer->GetColor();
    if (current.r == targetColor.r && current.g == targetColor.g && current.b == targetColor.b &&
        current.a == targetColor.a)
    {
        // The colour is already right, but a tween still running would carry it away again. All
        // four components are compared, whatever the two flags say.
        m_ColorTweenRunner->StopTween();
        return;
    }
    // The case with neither flag returned above, so the last branch means alpha alone.
    const CoroutineTween::ColorTweenMode mode = useRGB && useAlpha ? CoroutineTween::ColorTweenMode::All
                                                : useRGB           ? CoroutineTween::ColorTweenMode::RGB
                                                                   : CoroutineTween::ColorTweenMode::Alpha;
    CoroutineTween::ColorTween colorTween{};
    colorTween.m_Duration = duration;
    colorTween.m_StartColor = current;
    colorTween.m_TargetColor = targetColor;
    // The tween calls the renderer's SetColor directly at every step. The method is found by its
    // name and its single parameter.
    colorTween.AddOnChangedCallback(static_cast<EventAction<Color>*>(
        srt::DelegateNew(srt::ClassOf<EventAction<Color>>(), renderer.object(),
                         srt::ClassGetMethodByName(srt::ClassOf<CanvasRenderer>(), "SetColor", 1))));
    colorTween.m_IgnoreTimeScale = ignoreTimeScale;
    colorTween.m_TweenMode = mode;
    m_ColorTweenRunner->StartTween(colorTween);
}

// Every filter from the graphic up to the first override-sorting canvas may
// veto the hit; a group with ignore-parent-groups silences the groups above.
bool Graphic::Raycast_impl(Vector2 sp, Camera* eventCamera)
{
    // A disabled graphic takes no hits, whatever its filters would say.
    if (!get_isActiveAndEnabled())
        return false;
    GraphicComponentList* components = ListPool<Ref<Component>>::Get();
    const srt::Class* filterClass = srt::ClassOf<ICanvasRaycastFilter>();
    bool ignoreParentGroups = false;
    bool continueTraversal = true;
    // The flag is tested only when moving on to the next parent, so the remaining filters on the
    // object with the override-sorting canvas still have their say.
    for (Ref<Transform> t = get_transform(); t != nullptr && continueTraversal; t = t->get_parent())
    {
        t->GetComponents(kvapi::TypeObjectOf(srt::ClassOf<Component>()), components);
        for (int32_t i = 0; i < components->get_Count(); ++i)
        {
            Component* component = components->get_Item(i).object();
            // The list may hold an empty entry for a component that cannot be resolved.
            if (component == nullptr)
                continue;
            if (srt::ObjectIsInstanceOf(component, srt::ClassOf<Canvas>()) &&
                static_cast<Canvas*>(component)->get_overrideSorting())
                continueTraversal = false;
            if (!srt::ObjectIsInstanceOf(component, filterClass))
                continue;
            bool shouldTest = true;
            if (srt::ObjectIsInstanceOf(component, srt::ClassOf<CanvasGroup>()))
            {
                auto* group = static_cast<CanvasGroup*>(component);
                // The group that sets the flag is still tested; only groups met after it are
                // skipped. If a child's group ignores its parents, the child's group counts and
                // the parent's does not, while filters that are not groups are still asked.
                if (ignoreParentGroups)
                    shouldTest = false;
                else if (group->get_ignoreParentGroups())
                {
                    ignoreParentGroups = true;
                    shouldTest = true;
                }
            }
            if (shouldTest && !ICanvasRaycastFilter::IsRaycastLocationValid(component, sp, eventCamera))
            {
                // The early exit has to return the pooled list as well, just like the normal one
                // below.
                ListPool<Ref<Component>>::Release(components);
                return false;
            }
        }
    }
    ListPool<Ref<Component>>::Release(components);
    return true;
}

// ---- GraphicRaycaster ----------------------------------------------------------------------------

void GraphicRaycaster::ctor()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockingObjects::None;
    // All bits are set, so colliders on every layer can block until the mask is changed.
    m_BlockingMask = -1;
    m_RaycastResults = kvapi::NewObject<GraphicList>();
    m_RaycastResults->ctor();
    BaseRaycaster::ctor();
}

void GraphicRaycaster::StaticInitializer()
{
    auto* sorted = kvapi::NewObject<GraphicList>();
    sorted->ctor();
    // Shared by all raycasters and made before CollectHits first uses it. It holds entries only
    // while CollectHits runs.
    s_SortedGraphics = sorted;
}

Canvas* GraphicRaycaster::get_canvas()
{
    if (m_Canvas == nullptr)
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas.object();
}

int32_t GraphicRaycaster::get_sortOrderPriority_impl()
{
    Canvas* c = srt::Checked(get_canvas());
    // Only an overlay canvas reports its own order. The others return the smallest integer, so no
    // overlay canvas can rank below them.
    if (c->get_renderMode() == kGraphicRenderModeOverlay)
        return c->get_sortingOrder();
    return std::numeric_limits<int32_t>::min();
}

int32_t GraphicRaycaster::get_renderOrderPriority_impl()
{
    Canvas* c = srt::Checked(get_canvas());
    // Works like the sort order above, but with the canvas's render order.
    if (c->get_renderMode() == kGraphicRenderModeOverlay)
        return c->get_renderOrder();
    return std::numeric_limits<int32_t>::min();
}

Camera* GraphicRaycaster::get_eventCamera_impl()
{
    Canvas* c = srt::Checked(get_canvas());
    const int32_t mode = c->get_renderMode();
    // Null means that the pointer position is used as screen pixels, without a camera. This holds
    // for an overlay canvas and for one in camera mode that has no camera set.
    if (mode == kGraphicRenderModeOverlay || (mode == kGraphicRenderModeCamera && c->get_worldCamera() == nullptr))
        return nullptr;
    Ref<Camera> world = c->get_worldCamera();
    // A canvas in the world without its own camera falls back to the main camera, which may be
    // missing too, so callers have to expect null in every mode.
    return world != nullptr ? world.object() : Camera::get_main().object();
}

void GraphicRaycaster::CollectHits(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, GraphicList* results)
{
    // The method is static and may run before anything else has touched the class, so the sorting
    // list is made sure of here.
    kvapi::RunClassConstructor<GraphicRaycaster>();
    const int32_t count = GraphicRegistry::GetGraphicCount(canvas);
    for (int32_t i = 0; i < count; ++i)
    {
        Graphic* graphic = GraphicRegistry::GetGraphic(canvas, i);
        // The cheap tests come first; Raycast walks up the whole hierarchy and is left for
        // graphics that pass the rectangle test.
        if (graphic->get_depth() == -1 || !graphic->get_raycastTarget())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition,
                                                                eventCamera))
            continue;
        if (graphic->Raycast(pointerPosition, eventCamera))
            s_SortedGraphics->Add(graphic);
    }
    s_SortedGraphics->Sort(
        [](Graphic* a, Graphic* b)
        {
            const int32_t da = a->get_depth(), db = b->get_depth();
            // Greater depth sorts first, so depth 7 comes before depth 3 and the result runs from
            // front to back.
            return da > db ? -1 : (da < db ? 1 : 0);
        });
    for (int32_t i = 0; i < s_SortedGraphics->get_Count(); ++i)
        results->Add(s_SortedGraphics->get_Item(i));
    // The list is static, so hits left in it would turn up in the next raycaster's results.
    s_SortedGraphics->Clear();
}

void GraphicRaycaster::Raycast_impl(EventSystems::PointerEventData* eventData,
                                    srt::List<EventSystems::RaycastResult>* resultAppendList)
{
    Ref<Canvas> canvas = get_canvas();
    if (canvas == nullptr)
        return;
    Camera* eventCamera = get_eventCamera();
    const Vector2 position = srt::Checked(eventData)->position;
    Vector2 eventPosition;
    // Brings the position into the range 0 to 1: on a screen 1920 wide, x 960 gives 0.5. With a
    // camera the result is relative to that camera's viewport instead.
    if (Ref<Camera>(eventCamera) == nullptr)
        eventPosition = Vector2{position.x / static_cast<float>(Screen::get_width()),
                                position.y / static_cast<float>(Screen::get_height())};
    else
    {
        const Vector3 viewport = eventCamera->ScreenToViewportPoint(Vector3{position.x, position.y, 0.0f});
        eventPosition = Vector2{viewport.x, viewport.y};
    }
    // Only above 1 is outside: the right and top edges still hit. A NaN
    // position is outside as well.
    if (!(eventPosition.x >= 0.0f && eventPosition.x <= 1.0f && eventPosition.y >= 0.0f && eventPosition.y <= 1.0f))
        return;

    // Stands for no blocker: any ordinary distance is smaller.
    float hitDistance = std::numeric_limits<float>::max();
    Ray ray{};
    if (Ref<Camera>(eventCamera) != nullptr)
        ray = eventCamera->ScreenPointToRay(Vector3{position.x, position.y, 0.0f});
    const bool overlay = canvas->get_renderMode() == kGraphicRenderModeOverlay;
    // Colliders in front of the canvas hide the graphics behind them.
    if (!overlay && m_BlockingObjects != BlockingObjects::None)
    {
        // The search reaches as far as the camera sees, from the near to the far plane; without a
        // camera a fixed length is used.
        const float length = Ref<Camera>(eventCamera) != nullptr
                                 ? eventCamera->get_farClipPlane() - eventCamera->get_nearClipPlane()
                                 : 100.0f;
        if (m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All)
        {
            KavelEngine::RaycastHit hit{};
            if (KavelEngine::Physics::Raycast(ray, hit, length, m_BlockingMask))
                hitDistance = hit.get_distance();
        }
        if (m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All)
        {
            const KavelEngine::RaycastHit2D hit = KavelEngine::Physics2D::Raycast(
                Vector2{ray.origin.x, ray.origin.y}, Vector2{ray.direction.x, ray.direction.y}, length,
                m_BlockingMask);
            // The 2D hit reports a share of the ray's length, so a fraction of 0.25 on a length of
            // 400 becomes a distance of 100, comparable with the plane distances below.
            if (hit.get_collider() != nullptr)
                hitDistance = hit.get_fraction() * length;
        }
    }

    // CollectHits only appends, so the hits of the previous call have to go first.
    m_RaycastResults->Clear();
    CollectHits(canvas.object(), eventCamera, position, m_RaycastResults);
    for (int32_t index = 0; index < m_RaycastResults->get_Count(); ++index)
    {
        Graphic* graphic = m_RaycastResults->get_Item(index);
        GameObject* go = graphic->get_gameObject().object();
        if (m_IgnoreReversedGraphics)
        {
            // Graphics seen from behind are left out. Without a camera the view direction is the
            // positive z axis; a graphic turned half round the y axis then gives a dot product of
            // -1 and is skipped, as is one seen exactly edge-on.
            const Vector3 forward{0.0f, 0.0f, 1.0f};
            const Vector3 cameraForward =
                Ref<Camera>(eventCamera) == nullptr ? forward : eventCamera->get_transform()->get_rotation() * forward;
            const Vector3 graphicForward = go->get_transform()->get_rotation() * forward;
            if (!(Vector3::Dot(cameraForward, graphicForward) > 0.0f))
                continue;
        }
        // Stays 0 for an overlay canvas or without a camera, where there is no depth to measure.
        float distance = 0.0f;
        if (Ref<Camera>(eventCamera) != nullptr && !overlay)
        {
            Ref<Transform> trans = go->get_transform();
            const Vector3 f = trans->get_forward();
            const Vector3 p = trans->get_position();
            // Where the ray meets the plane of the graphic, as a distance along the ray: f·(p -
            // origin) / f·direction. A plane 10 ahead gives 10 for a ray straight at it, and 12.5
            // if the ray covers only 0.8 of forward depth per unit.
            distance = Vector3::Dot(f, Vector3{p.x - ray.origin.x, p.y - ray.origin.y, p.z - ray.origin.z}) /
                       Vector3::Dot(f, ray.direction);
            // A negative distance puts the plane behind the start of the ray.
            if (distance < 0.0f)
                continue;
        }
        // A graphic at the same distance as the blocker counts as hidden too.
        if (distance >= hitDistance)
            continue;
        EventSystems::RaycastResult castResult{};
        castResult.m_GameObject = go;
        castResult.module = this;
        castResult.distance = distance;
        castResult.screenPosition = position;
        // The list is shared with the caller and may already hold entries, so the numbering goes
        // on from there: with 3 results present the next one gets index 3.
        castResult.index = static_cast<float>(resultAppendList->get_Count());
        castResult.depth = graphic->get_depth();
        // The sorting values come from the canvas and are the same for all hits of this call;
        // within it only depth, distance and index tell the results apart.
        castResult.sortingLayer = canvas->get_sortingLayerID();
        castResult.sortingOrder = canvas->get_sortingOrder();
        resultAppendList->Add(castResult);
    }
}

// ---- Registration --------------------------------------------------------------------------------

void VertexHelper::RegisterClass(srt::ClassBuilder<VertexHelper>& c)
{
    using AddFull = void (VertexHelper::*)(Vector3, Color32, Vector2, Vector2, Vector3, Vector4);
    using AddShort = void (VertexHelper::*)(Vector3, Color32, Vector2);
    using AddVertex = void (VertexHelper::*)(UIVertex);
    c.field<&VertexHelper::m_Positions>("m_Positions", srt::Private);
    c.field<&VertexHelper::m_Colors>("m_Colors", srt::Private);
    c.field<&VertexHelper::m_Uv0S>("m_Uv0S", srt::Private);
    c.field<&VertexHelper::m_Uv1S>("m_Uv1S", srt::Private);
    c.field<&VertexHelper::m_Normals>("m_Normals", srt::Private);
    c.field<&VertexHelper::m_Tangents>("m_Tangents", srt::Private);
    c.field<&VertexHelper::m_Indices>("m_Indices", srt::Private);
    c.constructor<&VertexHelper::ctor>();
    c.constructor<&VertexHelper::ctor_mesh>();
    c.method<&VertexHelper::Clear>("Clear");
    c.method<&VertexHelper::get_currentVertCount>("get_currentVertCount");
    c.method<&VertexHelper::get_currentIndexCount>("get_currentIndexCount");
    c.method<&VertexHelper::PopulateUIVertex>("PopulateUIVertex");
    c.method<&VertexHelper::SetUIVertex>("SetUIVertex");
    c.method<&VertexHelper::FillMesh>("FillMesh");
    c.method<&VertexHelper::Dispose>("Dispose");
    // AddVert is overloaded, so the cast is needed to say which version is meant. All three are
    // registered under one name and differ in their parameters.
    c.method<static_cast<AddFull>(&VertexHelper::AddVert)>("AddVert");
    c.method<static_cast<AddShort>(&VertexHelper::AddVert)>("AddVert");
    c.method<static_cast<AddVertex>(&VertexHelper::AddVert)>("AddVert");
    c.method<&VertexHelper::AddTriangle>("AddTriangle");
    c.method<&VertexHelper::AddUIVertexQuad>("AddUIVertexQuad");
    c.method<&VertexHelper::AddUIVertexStream>("AddUIVertexStream");
    c.method<&VertexHelper::AddUIVertexTriangleStream>("AddUIVertexTriangleStream");
    c.method<&VertexHelper::GetUIVertexStream>("GetUIVertexStream");
}

void IMeshModifier::RegisterClass(srt::ClassBuilder<IMeshModifier>& c)
{
    // One method for each path of UpdateGeometry_impl; a modifier needs both, since the graphic's
    // flag decides which one is called.
    c.abstract_method<void(Mesh*)>("ModifyMeshLegacy");
    c.abstract_method<void(VertexHelper*)>("ModifyMesh");
}

void IMaterialModifier::RegisterClass(srt::ClassBuilder<IMaterialModifier>& c)
{
    c.abstract_method<Material*(Material*)>("GetModifiedMaterial");
}

void GraphicRegistry::RegisterClass(srt::ClassBuilder<GraphicRegistry>& c)
{
    c.field<&GraphicRegistry::m_Graphics>("m_Graphics", srt::Private);
    c.static_field<&GraphicRegistry::s_Instance>("s_Instance", srt::Private);
    c.static_field<&GraphicRegistry::s_EmptyList>("s_EmptyList", srt::Private);
    c.method<&GraphicRegistry::get_instance>("get_instance");
    c.method<&GraphicRegistry::RegisterGraphicForCanvas>("RegisterGraphicForCanvas");
    c.method<&GraphicRegistry::UnregisterGraphicForCanvas>("UnregisterGraphicForCanvas");
    c.method<&GraphicRegistry::GetGraphicsForCanvas>("GetGraphicsForCanvas");
}

void Graphic::RegisterClass(srt::ClassBuilder<Graphic>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<ICanvasElement>();
    c.flags(srt::TypeAbstract);
    // A graphic draws through the canvas renderer beside it, in its rect transform.
    c.attribute<RequiredComponentAttribute>(kvapi::AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<CanvasRenderer>()));
    c.attribute<RequiredComponentAttribute>(kvapi::AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    // Data saved under the name m_Mat still loads into this field, so the string has to stay as
    // long as such data exists.
    c.field<&Graphic::m_Material>("m_Material", srt::Family)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("m_Mat"));
    c.field<&Graphic::m_Color>("m_Color", srt::Private).attribute<SerializeField>();
    c.field<&Graphic::m_RaycastTarget>("m_RaycastTarget", srt::Private).attribute<SerializeField>();
    // The caches, dirty flags and callback lists are not saved. They are set up again by the
    // constructor, the getters and the dirty methods.
    c.field<&Graphic::m_RectTransform>("m_RectTransform", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_CanvasRender>("m_CanvasRender", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_Canvas>("m_Canvas", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_VertsDirty>("m_VertsDirty", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_MaterialDirty>("m_MaterialDirty", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_OnDirtyLayoutCallback>("m_OnDirtyLayoutCallback", srt::Family | srt::NotSerialized);
    c.field<&Graphic::m_OnDirtyVertsCallback>("m_OnDirtyVertsCallback", srt::Family | srt::NotSerialized);
    c.field<&Graphic::m_OnDirtyMaterialCallback>("m_OnDirtyMaterialCallback", srt::Family | srt::NotSerialized);
    c.field<&Graphic::m_ColorTweenRunner>("m_ColorTweenRunner", srt::Private | srt::NotSerialized);
    c.field<&Graphic::m_UseLegacyMeshGeneration>("m_UseLegacyMeshGeneration", srt::Private | srt::NotSerialized);
    c.static_field<&Graphic::s_DefaultUI>("s_DefaultUI", srt::Family);
    c.static_field<&Graphic::s_WhiteTexture>("s_WhiteTexture", srt::Family);
    c.static_field<&Graphic::s_Mesh>("s_Mesh", srt::Private);
    c.static_field<&Graphic::s_VertexHelper>("s_VertexHelper", srt::Private);
    c.constructor<&Graphic::ctor>(srt::Family);
    c.method<&Graphic::get_defaultGraphicMaterial>("get_defaultGraphicMaterial");
    c.method<&Graphic::get_workerMesh>("get_workerMesh", srt::Family);
    // The virtual entries register the _impl body under the plain name, which is the name a
    // derived script class overrides.
    c.virtual_method<&Graphic::get_color_impl>("get_color");
    c.virtual_method<&Graphic::set_color_impl>("set_color");
    c.virtual_method<&Graphic::get_raycastTarget_impl>("get_raycastTarget");
    c.virtual_method<&Graphic::set_raycastTarget_impl>("set_raycastTarget");
    c.virtual_method<&Graphic::SetAllDirty_impl>("SetAllDirty");
    c.virtual_method<&Graphic::SetLayoutDirty_impl>("SetLayoutDirty");
    c.virtual_method<&Graphic::SetVerticesDirty_impl>("SetVerticesDirty");
    c.virtual_method<&Graphic::SetMaterialDirty_impl>("SetMaterialDirty");
    c.virtual_method<&Graphic::get_defaultMaterial_impl>("get_defaultMaterial");
    c.virtual_method<&Graphic::get_material_impl>("get_material");
    c.virtual_method<&Graphic::set_material_impl>("set_material");
    c.virtual_method<&Graphic::get_materialForRendering_impl>("get_materialForRendering");
    c.virtual_method<&Graphic::get_mainTexture_impl>("get_mainTexture");
    c.virtual_method<&Graphic::Rebuild_impl>("Rebuild");
    c.virtual_method<&Graphic::LayoutComplete_impl>("LayoutComplete");
    c.virtual_method<&Graphic::GraphicUpdateComplete_impl>("GraphicUpdateComplete");
    c.virtual_method<&Graphic::UpdateMaterial_impl>("UpdateMaterial", srt::Family);
    c.virtual_method<&Graphic::UpdateGeometry_impl>("UpdateGeometry", srt::Family);
    // Marked obsolete for scripts, yet still the path a new graphic takes, since the constructor
    // turns the legacy flag on.
    c.virtual_method<&Graphic::OnPopulateMeshLegacy_impl>("OnPopulateMeshLegacy", srt::Family)
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Use OnPopulateMesh(VertexHelper vh) instead."));
    c.virtual_method<&Graphic::OnPopulateMesh_impl>("OnPopulateMesh", srt::Family);
    c.virtual_method<&Graphic::SetNativeSize_impl>("SetNativeSize");
    c.virtual_method<&Graphic::Raycast_impl>("Raycast");
    c.virtual_method<&Graphic::CrossFadeColor4_impl>("CrossFadeColor4");
    c.virtual_method<&Graphic::CrossFadeColor_impl>("CrossFadeColor");
    c.virtual_method<&Graphic::CrossFadeAlpha_impl>("CrossFadeAlpha");
    c.virtual_method<&Graphic::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Graphic::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&Graphic::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange", srt::Family);
    c.virtual_method<&Graphic::OnBeforeTransformParentChanged_impl>("OnBeforeTransformParentChanged", srt::Family);
    c.virtual_method<&Graphic::OnTransformParentChanged_impl>("OnTransformParentChanged", srt::Family);
    c.virtual_method<&Graphic::OnCanvasHierarchyChanged_impl>("OnCanvasHierarchyChanged", srt::Family);
    c.virtual_method<&Graphic::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
    c.method<&Graphic::get_useLegacyMeshGeneration>("get_useLegacyMeshGeneration");
    c.method<&Graphic::set_useLegacyMeshGeneration>("set_useLegacyMeshGeneration", srt::Family);
    c.method<&Graphic::get_rectTransform>("get_rectTransform");
    c.method<&Graphic::get_canvasRenderer>("get_canvasRenderer");
    c.method<&Graphic::get_canvas>("get_canvas");
    c.method<&Graphic::get_depth>("get_depth");
    c.method<&Graphic::GetTransform>("GetTransform");
    // The registered name differs from the native one: ICanvasElement asks for IsDestroyed, and
    // CleanInvalidItems relies on finding it.
    c.method<&Graphic::IsDestroyedElement>("IsDestroyed");
    c.method<&Graphic::GetPixelAdjustedRect>("GetPixelAdjustedRect");
    c.method<&Graphic::PixelAdjustPoint>("PixelAdjustPoint");
    c.method<&Graphic::CacheCanvas>("CacheCanvas", srt::Private);
    c.method<&Graphic::RegisterDirtyLayoutCallback>("RegisterDirtyLayoutCallback");
    c.method<&Graphic::UnregisterDirtyLayoutCallback>("UnregisterDirtyLayoutCallback");
    c.method<&Graphic::RegisterDirtyVerticesCallback>("RegisterDirtyVerticesCallback");
    c.method<&Graphic::UnregisterDirtyVerticesCallback>("UnregisterDirtyVerticesCallback");
    c.method<&Graphic::RegisterDirtyMaterialCallback>("RegisterDirtyMaterialCallback");
    c.method<&Graphic::UnregisterDirtyMaterialCallback>("UnregisterDirtyMaterialCallback");
}

void GraphicRaycaster::RegisterClass(srt::ClassBuilder<GraphicRaycaster>& c)
{
    c.extends<EventSystems::BaseRaycaster>();
    // As with the material above, the second name keeps data loadable that was saved under it; the
    // next field does the same.
    c.field<&GraphicRaycaster::m_IgnoreReversedGraphics>("m_IgnoreReversedGraphics", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("ignoreReversedGraphics"));
    c.field<&GraphicRaycaster::m_BlockingObjects>("m_BlockingObjects", srt::Private)
        .attribute<SerializeField>()
        .attribute<Serialization::FormerlySerializedAsAttribute>(
            kvapi::AttributeFactory<Serialization::FormerlySerializedAsAttribute>("blockingObjects"));
    c.field<&GraphicRaycaster::m_BlockingMask>("m_BlockingMask", srt::Family).attribute<SerializeField>();
    c.field<&GraphicRaycaster::m_Canvas>("m_Canvas", srt::Private | srt::NotSerialized);
    c.field<&GraphicRaycaster::m_RaycastResults>("m_RaycastResults", srt::Private | srt::NotSerialized);
    c.static_field<&GraphicRaycaster::s_SortedGraphics>("s_SortedGraphics", srt::Private);
    c.constructor<&GraphicRaycaster::ctor>(srt::Family);
    c.method<&GraphicRaycaster::get_ignoreReversedGraphics>("get_ignoreReversedGraphics");
    c.method<&GraphicRaycaster::set_ignoreReversedGraphics>("set_ignoreReversedGraphics");
    c.method<&GraphicRaycaster::get_blockingObjects>("get_blockingObjects");
    c.method<&GraphicRaycaster::set_blockingObjects>("set_blockingObjects");
    c.method<&GraphicRaycaster::get_canvas>("get_canvas", srt::Private);
    c.virtual_method<&GraphicRaycaster::get_sortOrderPriority_impl>("get_sortOrderPriority");
    c.virtual_method<&GraphicRaycaster::get_renderOrderPriority_impl>("get_renderOrderPriority");
    c.virtual_method<&GraphicRaycaster::get_eventCamera_impl>("get_eventCamera");
    c.virtual_method<&GraphicRaycaster::Raycast_impl>("Raycast");
}
} // namespace KavelEngine::UI

namespace kvui
{
void RegisterGraphicTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    using namespace KavelEngine::UI;
    image.add<VertexHelper>("KavelEngine.UI", "VertexHelper");
    image.add<IMeshModifier>("KavelEngine.UI", "IMeshModifier");
    image.add<IMaterialModifier>("KavelEngine.UI", "IMaterialModifier");
    image.add<GraphicRegistry>("KavelEngine.UI", "GraphicRegistry");
    image.add<Graphic>("KavelEngine.UI", "Graphic");
    // The slash in the name marks the enum as nested in GraphicRaycaster, although it is a free
    // type on the native side.
    image.add_enum<BlockingObjects>("KavelEngine.UI", "GraphicRaycaster/BlockingObjects",
                                    [](srt::EnumBuilder<BlockingObjects>& e)
                                    {
                                        e.value("None", BlockingObjects::None);
                                        e.value("TwoD", BlockingObjects::TwoD);
                                        e.value("ThreeD", BlockingObjects::ThreeD);
                                        e.value("All", BlockingObjects::All);
                                    });
    image.add<GraphicRaycaster>("KavelEngine.UI", "GraphicRaycaster");
    image.add_generic<GraphicList>();
    image.add_generic<GraphicSet>();
    image.add_generic<srt::List<EventAction<>*>>();
    srt::RegisterDictionary<Graphic*, int32_t>(image);
    // The map type of GraphicRegistry, from a canvas to its set of graphics.
    srt::RegisterDictionary<Canvas*, GraphicSet*>(image);
    // From here on each ListPool comes with the ObjectPool over the same list type. They cover the
    // canvas lists of CacheCanvas and the vertex and index lists of VertexHelper.
    image.add_generic<srt::List<Ref<Canvas>>>();
    image.add_generic<ListPool<Ref<Canvas>>>();
    image.add_generic<ObjectPool<srt::List<Ref<Canvas>>*>>();
    image.add_generic<ListPool<Vector3>>();
    image.add_generic<ObjectPool<srt::List<Vector3>*>>();
    image.add_generic<ListPool<Vector2>>();
    image.add_generic<ObjectPool<srt::List<Vector2>*>>();
    image.add_generic<ListPool<Vector4>>();
    image.add_generic<ObjectPool<srt::List<Vector4>*>>();
    image.add_generic<ListPool<Color32>>();
    image.add_generic<ObjectPool<srt::List<Color32>*>>();
    image.add_generic<ListPool<int32_t>>();
    image.add_generic<ObjectPool<srt::List<int32_t>*>>();
}
} // namespace kvui
