#pragma once

#include "UIToolkit/Core/MaskableGraphic.h"

#include <cstdint>

namespace KavelEngine::UI
{
// The shader properties and keyword the stencil settings travel in; the
// built-in UI shaders read them.
namespace StencilProperty
{
inline constexpr const char* kReference = "_UIStencilRef";
inline constexpr const char* kOperation = "_UIStencilOp";
inline constexpr const char* kComparison = "_UIStencilFunc";
inline constexpr const char* kReadMask = "_UIStencilRead";
inline constexpr const char* kWriteMask = "_UIStencilWrite";
inline constexpr const char* kColorMask = "_UIColorWrite";
inline constexpr const char* kAlphaClip = "_UIAlphaClipOn";
inline constexpr const char* kAlphaClipKeyword = "KAVEL_UI_CLIP_ALPHA";
} // namespace StencilProperty

// The render-state numbers the stencil settings use.
enum class StencilOp : int32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
};
enum class CompareFunction : int32_t
{
    Equal = 3,
    Always = 8,
};
enum class ColorWriteMask : int32_t
{
    None = 0,
    All = 15,
};

// One reference-counted copy of a base material per distinct stencil
// setting, shared by every graphic that asks for it.
struct StencilMaterial : srt::Object
{
    KV_CLASS(StencilMaterial);

    struct MatEntry : srt::Object
    {
        KV_CLASS(MatEntry);
        Ref<Material> baseMat;
        Ref<Material> customMat;
        int32_t count;
        int32_t stencilId;
        StencilOp operation;
        CompareFunction compareFunction;
        int32_t readMask;
        int32_t writeMask;
        bool useAlphaClip;
        ColorWriteMask colorMask;
        void ctor() { compareFunction = CompareFunction::Always; }
    };
    using EntryList = srt::List<MatEntry*>;

    static inline EntryList* m_List = nullptr;

    static EntryList* get_entries();
    static Material* Add(Material* baseMat, int32_t stencilID, StencilOp operation, CompareFunction compareFunction,
                         ColorWriteMask colorWriteMask, int32_t readMask, int32_t writeMask);
    static Material* Add(Material* baseMat, int32_t stencilID, StencilOp operation, CompareFunction compareFunction,
                         ColorWriteMask colorWriteMask)
    {
        return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, 255, 255);
    }
    static void Remove(Material* customMat);
};

struct Mask;

// Stencil and clipping lookups over the hierarchy.
struct MaskUtilities : srt::Object
{
    KV_CLASS(MaskUtilities);
    static void NotifyStencilStateChanged(Component* mask);
    static void Notify2DMaskStateChanged(Component* mask);
    static Transform* FindRootSortOverrideCanvas(Transform* start);
    static int32_t GetStencilDepth(Transform* transform, Transform* stopAfter);
    static bool IsDescendantOrSelf(Transform* father, Transform* child);
    static RectMask2D* GetRectMaskForClippable(srt::Object* clippable);
    static void GetRectMasksForClip(RectMask2D* clipper, srt::List<Ref<RectMask2D>>* masks);
};

// Limits everything below it to the shape of its graphic, through the
// stencil buffer.
struct Mask : EventSystems::UIBehaviour
{
    KV_CLASS(Mask);
    Ref<RectTransform> m_RectTransform;
    bool m_ShowMaskGraphic;
    Ref<Graphic> m_Graphic;
    Ref<Material> m_MaskMaterial;
    Ref<Material> m_UnmaskMaterial;

    static constexpr int32_t kMaxDepth = 8;

    void ctor();
    RectTransform* get_rectTransform();
    Graphic* get_graphic();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);
    KV_VIRTUAL(bool, MaskEnabled, (), ());
    bool MaskEnabled_impl();
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);
    Material* GetModifiedMaterial(Material* baseMaterial);

    void OnEnable_impl();
    void OnDisable_impl();
};

// The rectangle of a rect transform in a canvas's space.
struct RectangularVertexClipper : srt::Object
{
    KV_CLASS(RectangularVertexClipper);
    srt::Array<Vector3>* m_WorldCorners;
    srt::Array<Vector3>* m_CanvasCorners;

    void ctor();
    Rect GetCanvasRect(RectTransform* t, Canvas* c);
};

struct Clipping : srt::Object
{
    KV_CLASS(Clipping);
    static Rect FindCullAndClipWorldRect(srt::List<Ref<RectMask2D>>* rectMaskParents, bool& validRect);
    static Rect OverlapRect(Rect a, Rect b);
};

// Clips the maskable graphics below it to its own rectangle, without the
// stencil buffer, and culls those wholly outside.
struct RectMask2D : EventSystems::UIBehaviour
{
    KV_CLASS(RectMask2D);
    RectangularVertexClipper* m_VertexClipper;
    Ref<RectTransform> m_RectTransform;
    srt::HashSet<srt::Object*>* m_ClipTargets;
    bool m_ShouldRecalculateClipRects;
    srt::List<Ref<RectMask2D>>* m_ClippingMasks;
    Rect m_LastClipRectCanvasSpace;
    bool m_LastValidClipRect;
    bool m_ForceClip;

    void ctor();
    Rect get_canvasRect();
    RectTransform* get_rectTransform();
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera);
    void PerformClipping();
    void AddClippable(srt::Object* clippable);
    void RemoveClippable(srt::Object* clippable);

    void OnEnable_impl();
    void OnDisable_impl();
    void OnTransformParentChanged_impl() { m_ShouldRecalculateClipRects = true; }
    void OnCanvasHierarchyChanged_impl() { m_ShouldRecalculateClipRects = true; }
};
} // namespace KavelEngine::UI
