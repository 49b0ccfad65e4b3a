/*
 * Supplies the base class of drawable UI elements, the vertex buffer they fill, a per-canvas
 * registry of graphics and the raycaster that picks among them. Changes mark a graphic dirty for
 * layout, vertices or material, and Rebuild, called with the canvas update stage, is the entry
 * point for refreshing what was marked. Operations declared with KV_VIRTUAL are called by their
 * plain name and carried out by a body ending in _impl, which derived types replace. The default
 * material, white texture, worker mesh and vertex helper are static, so graphics share them and
 * must not keep per-element state there.
 */
#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Mesh.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Core/IndexedSet.h"
#include "UIToolkit/Core/Tweens.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/EventSystem/UIBehaviour.h"

#include <cstdint>

namespace KavelEngine::UI
{
// Builds UI geometry in seven parallel pooled streams; one shared instance
// serves every graphic, since rebuilds never overlap.
struct VertexHelper : srt::Object
{
    KV_CLASS(VertexHelper);
    srt::List<Vector3>* m_Positions;
    srt::List<Color32>* m_Colors;
    srt::List<Vector2>* m_Uv0S;
    srt::List<Vector2>* m_Uv1S;
    srt::List<Vector3>* m_Normals;
    srt::List<Vector4>* m_Tangents;
    srt::List<int32_t>* m_Indices;

    // This normal and s_DefaultTangent are perpendicular unit directions: 0*1 + 0*0 + (-1)*0 = 0.
    // Change one and the other has to follow, or lighting that builds a frame from both goes
    // wrong.
    static constexpr Vector3 s_DefaultNormal{0.0f, 0.0f, -1.0f};
    static constexpr Vector4 s_DefaultTangent{1.0f, 0.0f, 0.0f, -1.0f};
    // A mesh of this many vertices or more cannot be filled.
    static constexpr int32_t kMaxVertices = 65000;

    void ctor();
    void ctor_mesh(Mesh* m);
    void Clear();
    // The number of positions stands for the number of vertices, so the streams that hold one
    // entry per vertex must grow and shrink together.
    int32_t get_currentVertCount() { return srt::Checked(m_Positions)->get_Count(); }
    // Independent of the vertex count, because triangles can share corners: a quad drawn as two
    // triangles has 4 vertices but 6 indices.
    int32_t get_currentIndexCount() { return srt::Checked(m_Indices)->get_Count(); }
    // The vertex is passed by reference because it receives the result; SetUIVertex takes its
    // vertex by value and leaves the caller's copy alone.
    void PopulateUIVertex(UIVertex& vertex, int32_t i);
    void SetUIVertex(UIVertex vertex, int32_t i);
    void FillMesh(Mesh* mesh);
    void Dispose();
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(UIVertex v);
    void AddTriangle(int32_t idx0, int32_t idx1, int32_t idx2);
    void AddUIVertexQuad(srt::Array<UIVertex>* verts);
    void AddUIVertexStream(srt::List<UIVertex>* verts, srt::List<int32_t>* indices);
    void AddUIVertexTriangleStream(srt::List<UIVertex>* verts);
    void GetUIVertexStream(srt::List<UIVertex>* stream);
};

struct IMeshModifier : srt::Interface
{
    KV_CLASS(IMeshModifier);
    // The obsolete whole-mesh form, used only by the legacy path.
    KV_INTERFACE_METHOD(ModifyMeshLegacy, void(Mesh*));
    // Works on the vertex helper, so several modifiers can edit the same geometry before it
    // becomes a mesh.
    KV_INTERFACE_METHOD(ModifyMesh, void(VertexHelper*));
};

struct IMaterialModifier : srt::Interface
{
    KV_CLASS(IMaterialModifier);
    // Takes the material chosen so far and returns the one to use instead. An implementation with
    // nothing to change returns its argument, as both mask types do when no stencil applies.
    KV_INTERFACE_METHOD(GetModifiedMaterial, Material*(Material*));
};

struct Graphic;
using GraphicList = srt::List<Graphic*>;
using GraphicSet = Collections::IndexedSet<Graphic*>;

// The enabled graphics of each canvas, for the raycaster. Entries are never
// removed: a destroyed canvas keeps its (empty) set.
struct GraphicRegistry : srt::Object
{
    KV_CLASS(GraphicRegistry);
    // The sets give index access as well as fast membership. Removal from an IndexedSet moves the
    // last graphic into the freed index, so an index from GetGraphic is not stable across an
    // unregistration.
    srt::Dictionary<Canvas*, GraphicSet*>* m_Graphics;

    static inline GraphicRegistry* s_Instance = nullptr;
    static inline GraphicList* s_EmptyList = nullptr;

    void ctor();
    static GraphicRegistry* get_instance();
    static void RegisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    static void UnregisterGraphicForCanvas(Canvas* c, Graphic* graphic);
    // Read by index; never changed by the caller.
    static int32_t GetGraphicCount(Canvas* canvas);
    static Graphic* GetGraphic(Canvas* canvas, int32_t index);
    static GraphicSet* GetGraphicsForCanvas(Canvas* canvas);
};

// The base of every visible UI element: colour, material and raycast target,
// rebuilt through the canvas update registry into its canvas renderer.
struct Graphic : EventSystems::UIBehaviour
{
    KV_CLASS(Graphic);
    Ref<Material> m_Material;
    Color m_Color;
    bool m_RaycastTarget;
    // This reference and the two after it cache components that would otherwise be looked up on
    // each use. The canvas depends on the parent chain, so CacheCanvas exists to find it again.
    Ref<RectTransform> m_RectTransform;
    Ref<CanvasRenderer> m_CanvasRender;
    Ref<Canvas> m_Canvas;
    // Vertices and material have separate flags, so that one can be rebuilt without the other.
    bool m_VertsDirty;
    bool m_MaterialDirty;
    // Three separate lists, so that a listener hears of just the kind of change it registered for.
    srt::List<EventAction<>*>* m_OnDirtyLayoutCallback;
    srt::List<EventAction<>*>* m_OnDirtyVertsCallback;
    srt::List<EventAction<>*>* m_OnDirtyMaterialCallback;
    CoroutineTween::TweenRunner<CoroutineTween::ColorTween>* m_ColorTweenRunner;
    // Tells the two mesh paths apart: OnPopulateMeshLegacy works on a Mesh directly,
    // OnPopulateMesh on the shared vertex helper.
    bool m_UseLegacyMeshGeneration;

    static inline Ref<Material> s_DefaultUI = nullptr;
    static inline Ref<Texture2D> s_WhiteTexture = nullptr;
    static inline Ref<Mesh> s_Mesh = nullptr;
    static inline VertexHelper* s_VertexHelper = nullptr;

    void ctor();
    static void StaticInitializer();
    static Material* get_defaultGraphicMaterial();
    static Mesh* get_workerMesh();
    static VertexHelper* get_sharedVertexHelper();

    // The 25 operations this class adds, in slot order.
    KV_VIRTUAL(Color, get_color, (), ());
    KV_VIRTUAL(void, set_color, (Color value), (value));
    KV_VIRTUAL(bool, get_raycastTarget, (), ());
    KV_VIRTUAL(void, set_raycastTarget, (bool value), (value));
    KV_VIRTUAL(void, SetAllDirty, (), ());
    KV_VIRTUAL(void, SetLayoutDirty, (), ());
    KV_VIRTUAL(void, SetVerticesDirty, (), ());
    KV_VIRTUAL(void, SetMaterialDirty, (), ());
    KV_VIRTUAL(Material*, get_defaultMaterial, (), ());
    KV_VIRTUAL(Material*, get_material, (), ());
    KV_VIRTUAL(void, set_material, (Material * value), (value));
    KV_VIRTUAL(Material*, get_materialForRendering, (), ());
    KV_VIRTUAL(Texture*, get_mainTexture, (), ());
    KV_VIRTUAL(void, Rebuild, (CanvasUpdateStage update), (update));
    KV_VIRTUAL(void, LayoutComplete, (), ());
    KV_VIRTUAL(void, GraphicUpdateComplete, (), ());
    KV_VIRTUAL(void, UpdateMaterial, (), ());
    KV_VIRTUAL(void, UpdateGeometry, (), ());
    KV_VIRTUAL(void, OnPopulateMeshLegacy, (Mesh * m), (m));
    KV_VIRTUAL(void, OnPopulateMesh, (VertexHelper * vh), (vh));
    KV_VIRTUAL(void, SetNativeSize, (), ());
    KV_VIRTUAL(bool, Raycast, (Vector2 sp, Camera* eventCamera), (sp, eventCamera));
    KV_VIRTUAL(void, CrossFadeColor4, (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha),
               (targetColor, duration, ignoreTimeScale, useAlpha));
    KV_VIRTUAL(void, CrossFadeColor,
               (Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB),
               (targetColor, duration, ignoreTimeScale, useAlpha, useRGB));
    KV_VIRTUAL(void, CrossFadeAlpha, (float alpha, float duration, bool ignoreTimeScale),
               (alpha, duration, ignoreTimeScale));

    Color get_color_impl() { return m_Color; }
    void set_color_impl(Color value);
    bool get_raycastTarget_impl() { return m_RaycastTarget; }
    void set_raycastTarget_impl(bool value) { m_RaycastTarget = value; }
    void SetAllDirty_impl();
    void SetLayoutDirty_impl();
    void SetVerticesDirty_impl();
    void SetMaterialDirty_impl();
    Material* get_defaultMaterial_impl() { return get_defaultGraphicMaterial(); }
    Material* get_material_impl();
    void set_material_impl(Material* value);
    Material* get_materialForRendering_impl();
    // The base has no picture of its own and offers the white texture, which leaves a colour
    // unchanged when the two are multiplied. Types that show an image override this.
    Texture* get_mainTexture_impl() { return s_WhiteTexture.object(); }
    void Rebuild_impl(CanvasUpdateStage update);
    void LayoutComplete_impl() {}
    void GraphicUpdateComplete_impl() {}
    void UpdateMaterial_impl();
    void UpdateGeometry_impl();
    void OnPopulateMeshLegacy_impl(Mesh* m);
    void OnPopulateMesh_impl(VertexHelper* vh);
    // The base has no natural size, so this does nothing until a derived type gives it a meaning.
    void SetNativeSize_impl() {}
    bool Raycast_impl(Vector2 sp, Camera* eventCamera);
    void CrossFadeColor4_impl(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
    {
        // Goes through the dispatching name, not CrossFadeColor_impl, so a type that overrides
        // CrossFadeColor also changes this shorter form and CrossFadeAlpha.
        CrossFadeColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
    }
    void CrossFadeColor_impl(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB);
    void CrossFadeAlpha_impl(float alpha, float duration, bool ignoreTimeScale)
    {
        // The black is a filler: useRGB is false, so only alpha is meant to fade.
        // CrossFadeAlpha(0.25, 2, true) becomes CrossFadeColor({0, 0, 0, 0.25}, 2, true, true,
        // false).
        CrossFadeColor(Color{0.0f, 0.0f, 0.0f, alpha}, duration, ignoreTimeScale, true, false);
    }

    // The hooks of the behaviour base.
    void OnEnable_impl();
    void OnDisable_impl();
    void OnRectTransformDimensionsChange_impl();
    void OnBeforeTransformParentChanged_impl();
    void OnTransformParentChanged_impl();
    void OnCanvasHierarchyChanged_impl();
    // Animation can write fields without going through their setters, so nothing tells which part
    // changed and the whole graphic is marked dirty.
    void OnDidApplyAnimationProperties_impl() { SetAllDirty(); }

    bool get_useLegacyMeshGeneration() { return m_UseLegacyMeshGeneration; }
    void set_useLegacyMeshGeneration(bool value) { m_UseLegacyMeshGeneration = value; }
    RectTransform* get_rectTransform();
    CanvasRenderer* get_canvasRenderer();
    Canvas* get_canvas();
    int32_t get_depth();
    Transform* GetTransform() { return get_transform().object(); }
    bool IsDestroyedElement() { return IsDestroyed(); }
    Rect GetPixelAdjustedRect();
    Vector2 PixelAdjustPoint(Vector2 point);
    void CacheCanvas();

    // No check for duplicates is made here or in the other register methods: an action added twice
    // is listed twice, and one unregister call takes out one entry. The lists are used without a
    // null test, so they must exist before the first registration.
    void RegisterDirtyLayoutCallback(EventAction<>* action) { m_OnDirtyLayoutCallback->Add(action); }
    void UnregisterDirtyLayoutCallback(EventAction<>* action) { m_OnDirtyLayoutCallback->Remove(action); }
    void RegisterDirtyVerticesCallback(EventAction<>* action) { m_OnDirtyVertsCallback->Add(action); }
    void UnregisterDirtyVerticesCallback(EventAction<>* action) { m_OnDirtyVertsCallback->Remove(action); }
    void RegisterDirtyMaterialCallback(EventAction<>* action) { m_OnDirtyMaterialCallback->Add(action); }
    void UnregisterDirtyMaterialCallback(EventAction<>* action) { m_OnDirtyMaterialCallback->Remove(action); }

private:
    static void InvokeAll(srt::List<EventAction<>*>* callbacks);
    bool HasDrawableRect();
};

// What may block UI raycasts.
enum class BlockingObjects : int32_t
{
    // The values are bit flags: TwoD (1) combined with ThreeD (2) gives All (3), so either kind
    // can be tested with a bitwise and.
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};

// The event system's raycaster for the graphics of one canvas.
struct GraphicRaycaster : EventSystems::BaseRaycaster
{
    KV_CLASS(GraphicRaycaster);
    bool m_IgnoreReversedGraphics;
    BlockingObjects m_BlockingObjects;
    int32_t m_BlockingMask;
    Ref<Canvas> m_Canvas;
    // Belongs to one raycaster, unlike s_SortedGraphics, which is a single list for all of them.
    GraphicList* m_RaycastResults;

    static inline GraphicList* s_SortedGraphics = nullptr;

    void ctor();
    static void StaticInitializer();

    bool get_ignoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_ignoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockingObjects get_blockingObjects() { return m_BlockingObjects; }
    void set_blockingObjects(BlockingObjects value) { m_BlockingObjects = value; }
    Canvas* get_canvas();

    int32_t get_sortOrderPriority_impl();
    int32_t get_renderOrderPriority_impl();
    Camera* get_eventCamera_impl();
    void Raycast_impl(EventSystems::PointerEventData* eventData,
                      srt::List<EventSystems::RaycastResult>* resultAppendList);

    // The hit graphics of one canvas, front-most first.
    static void CollectHits(Canvas* canvas, Camera* eventCamera, Vector2 pointerPosition, GraphicList* results);
};
} // namespace KavelEngine::UI
