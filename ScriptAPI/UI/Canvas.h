#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstddef>
#include <cstdint>

namespace srt
{
class ImageBuilder;
} // namespace srt

namespace KavelEngine
{
struct Camera;
struct Material;
struct Mesh;
struct Texture;

// One UI vertex, the element of the vertex lists the UI toolkit fills and
// the layout of the canvas vertex buffer: 60 bytes.
struct UIVertex
{
    KV_CLASS(UIVertex);
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector4 tangent;

    // White, the tangent (1, 0, 0, -1), and a vertex at the origin with
    // them, a normal of z -1 and zero texture coordinates.
    static Color32 s_DefaultColor;
    static Vector4 s_DefaultTangent;
    static UIVertex simpleVert;
};
static_assert(sizeof(UIVertex) == 60 && offsetof(UIVertex, normal) == 12 && offsetof(UIVertex, color) == 24 &&
              offsetof(UIVertex, uv0) == 28 && offsetof(UIVertex, uv1) == 36 && offsetof(UIVertex, tangent) == 44);

// The root of a tree of UI graphics. Its static event runs once per frame
// before the engine builds the canvases' batches.
struct Canvas : Behaviour
{
    KV_CLASS(Canvas);

    struct WillRenderHandler : srt::MulticastDelegate
    {
        KV_CLASS(WillRenderHandler);
        void Invoke();
    };
    static inline WillRenderHandler* willRenderHandlers = nullptr;

    // Bindings.
    int32_t get_renderMode();
    bool get_isRootCanvas();
    Ref<Camera> get_worldCamera();
    float get_scaleFactor();
    void set_scaleFactor(float value);
    float get_referencePixelsPerUnit();
    void set_referencePixelsPerUnit(float value);
    bool get_pixelPerfect();
    int32_t get_renderOrder();
    bool get_overrideSorting();
    void set_overrideSorting(bool value);
    // Stored as a signed 16-bit number.
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    Ref<Canvas> get_rootCanvas();
    static Ref<Material> GetDefaultCanvasMaterial();
    static Ref<Material> GetETC1SupportedCanvasMaterial();

    // The event under both of its names; a handler of another delegate type
    // raises InvalidCastException.
    static void add_willRenderHandlers(WillRenderHandler* handler);
    static void remove_willRenderHandlers(WillRenderHandler* handler);
    static void add_willRenderCanvases(WillRenderHandler* handler) { add_willRenderHandlers(handler); }
    static void remove_willRenderCanvases(WillRenderHandler* handler) { remove_willRenderHandlers(handler); }
    // The engine calls it by name once per frame; a throwing handler stops
    // the rest and the exception goes back to the engine.
    static void SendWillRenderCanvases();
    static void ForceWillRender() { SendWillRenderCanvases(); }
    static void ForceUpdateCanvases() { SendWillRenderCanvases(); }
};
static_assert(sizeof(Canvas) == sizeof(Object));

// Components that may veto a raycast hit at a screen point.
struct ICanvasRaycastFilter : srt::Interface
{
    KV_CLASS(ICanvasRaycastFilter);
    KV_INTERFACE_METHOD(IsRaycastLocationValid, bool(Vector2, Camera*));
};

// Fades and gates a whole subtree of UI.
struct CanvasGroup : Behaviour
{
    KV_CLASS(CanvasGroup);

    // Bindings.
    float get_alpha();
    void set_alpha(float value);
    bool get_interactable();
    bool get_blocksRaycasts();
    bool get_ignoreParentGroups();

    // The blocking flag, whatever the point and camera.
    bool AcceptsRaycast(Vector2 screenPoint, Camera* eventCamera);
    // The raycast filter's question, answered by AcceptsRaycast.
    bool IsRaycastLocationValid(Vector2 screenPoint, Camera* eventCamera)
    {
        return AcceptsRaycast(screenPoint, eventCamera);
    }
};
static_assert(sizeof(CanvasGroup) == sizeof(Object));

// The native half of a UI graphic: what it draws and how.
struct CanvasRenderer : Component
{
    KV_CLASS(CanvasRenderer);

    // Bindings.
    static void INTERNAL_CALL_SetColor(CanvasRenderer* self, Color& color);
    static void INTERNAL_CALL_GetColor(CanvasRenderer* self, Color& value);
    static void INTERNAL_CALL_EnableRectClipping(CanvasRenderer* self, Rect& rect);
    void DisableRectClipping();
    void set_hasPopInstruction(bool value);
    int32_t get_materialCount();
    void set_materialCount(int32_t value);
    void SetMaterial(Material* material, int32_t index);
    void set_popMaterialCount(int32_t value);
    void SetPopMaterial(Material* material, int32_t index);
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool get_cull();
    void set_cull(bool value);
    int32_t get_absoluteDepth();
    bool get_hasMoved();
    static void SplitUIVertexStreamsInternal(srt::Object* verts, srt::Object* positions, srt::Object* colors,
                                             srt::Object* uv0S, srt::Object* uv1S, srt::Object* normals,
                                             srt::Object* tangents);
    static void SplitIndiciesStreamsInternal(srt::Object* verts, srt::Object* indicies);
    static void CreateUIVertexStreamInternal(srt::Object* verts, srt::Object* positions, srt::Object* colors,
                                             srt::Object* uv0S, srt::Object* uv1S, srt::Object* normals,
                                             srt::Object* tangents, srt::Object* indicies);

    void SetColor(Color color) { INTERNAL_CALL_SetColor(this, color); }
    // Zero-filled before the engine writes it.
    Color GetColor();
    void EnableRectClipping(Rect rect) { INTERNAL_CALL_EnableRectClipping(this, rect); }
    // Slot 0 made when missing (no slot dropped), then the material and texture.
    void SetMaterial(Material* material, Texture* texture);

    static void SplitUIVertexStreams(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                     srt::List<Color32>* colors, srt::List<Vector2>* uv0S, srt::List<Vector2>* uv1S,
                                     srt::List<Vector3>* normals, srt::List<Vector4>* tangents,
                                     srt::List<int32_t>* indicies);
    static void SplitUIVertexStreams(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                     srt::List<Color32>* colors, srt::List<Vector2>* uv0S, srt::List<Vector2>* uv1S,
                                     srt::List<Vector3>* normals, srt::List<Vector4>* tangents);
    static void CreateUIVertexStream(srt::List<UIVertex>* verts, srt::List<Vector3>* positions,
                                     srt::List<Color32>* colors, srt::List<Vector2>* uv0S, srt::List<Vector2>* uv1S,
                                     srt::List<Vector3>* normals, srt::List<Vector4>* tangents,
                                     srt::List<int32_t>* indicies);
};
static_assert(sizeof(CanvasRenderer) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// Canvas with its handler, ICanvasRaycastFilter, CanvasGroup, CanvasRenderer,
// UIVertex and its list.
void RegisterCanvasTypes(srt::ImageBuilder& image);
} // namespace kvapi
