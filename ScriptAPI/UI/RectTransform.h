#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Rect.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/UI/Canvas.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
} // namespace srt

namespace KavelEngine
{
struct Camera;

// The transform of a UI element: the engine keeps the five layout values and
// lays out the rectangle; everything derived from them is computed here,
// reading each value from the engine at the moment it is needed.
struct RectTransform : Transform
{
    KV_CLASS(RectTransform);

    enum class Edge : int32_t
    {
        Left = 0,
        Right = 1,
        Top = 2,
        Bottom = 3,
    };
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };

    // The handler of the class-wide reapply-driven-properties event.
    struct DrivenPropertiesHandler : srt::MulticastDelegate
    {
        KV_CLASS(DrivenPropertiesHandler);
        void Invoke(RectTransform* driven);
    };
    static inline DrivenPropertiesHandler* reapplyDrivenProperties = nullptr;

    // Bindings.
    void INTERNAL_get_rect(Rect& value);
    void INTERNAL_get_anchorMin(Vector2& value);
    void INTERNAL_set_anchorMin(Vector2& value);
    void INTERNAL_get_anchorMax(Vector2& value);
    void INTERNAL_set_anchorMax(Vector2& value);
    void INTERNAL_get_anchoredPosition(Vector2& value);
    void INTERNAL_set_anchoredPosition(Vector2& value);
    void INTERNAL_get_sizeDelta(Vector2& value);
    void INTERNAL_set_sizeDelta(Vector2& value);
    void INTERNAL_get_pivot(Vector2& value);
    void INTERNAL_set_pivot(Vector2& value);

    // Properties: getters hand the engine a zero-filled record.
    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);
    void set_offsetMin(Vector2 value);
    void set_offsetMax(Vector2 value);

    static void add_reapplyDrivenProperties(DrivenPropertiesHandler* handler);
    static void remove_reapplyDrivenProperties(DrivenPropertiesHandler* handler);
    // The engine calls it by name when a rect transform's driven values must be set again.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    // Corners counterclockwise from the lower left; an array shorter than
    // four is reported and left alone.
    void GetLocalCorners(srt::Array<Vector3>* fourCornersArray);
    void GetWorldCorners(srt::Array<Vector3>* fourCornersArray);
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // The parent rectangle's size; zero under a parent that is no rect transform.
    Vector2 GetParentSize();
};
static_assert(sizeof(RectTransform) == sizeof(Object));

// A plane: points p with dot(m_Normal, p) + m_Distance = 0.
struct Plane
{
    KV_CLASS(Plane);
    Vector3 m_Normal;
    float m_Distance;

    void ctor(Vector3 inNormal, Vector3 inPoint);
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    // The distance along the ray to the plane in enter; false when parallel
    // (enter 0) or behind the origin (enter negative).
    bool Raycast(Ray ray, float& enter) const;
};
static_assert(sizeof(Plane) == 16);

// How layout components report what they drive; nothing is kept.
struct DrivenRectTracker
{
    KV_CLASS(DrivenRectTracker);
    void Add(Object* driver, RectTransform* rectTransform, int32_t drivenProperties)
    {
        (void)driver, (void)rectTransform, (void)drivenProperties;
    }
    void Clear() {}
};
// The toolkit's name for it.
using DrivenPropertyTracker = DrivenRectTracker;

// Screen points to points on rectangles, pixel snapping and layout mirroring.
struct RectTransformUtility : srt::Object
{
    KV_CLASS(RectTransformUtility);

    // Bindings.
    static bool INTERNAL_CALL_RectangleContainsScreenPoint(RectTransform* rect, Vector2& screenPoint, Camera* cam);
    static void INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Transform* elementTransform, Canvas* canvas,
                                               Vector2& value);
    static void INTERNAL_CALL_PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas, Rect& value);

    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static void Internal_PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas, Vector2& output);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
    static bool ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector3& worldPoint);
    static bool ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam,
                                                   Vector2& localPoint);
    static Ray ScreenPointToRay(Camera* cam, Vector2 screenPos);
    // Also known as MirrorLayoutOnAxis and SwapLayoutAxes.
    static void FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 GetTransposed(Vector2 input) { return {input.y, input.x}; }

    static void MirrorLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
    {
        FlipLayoutOnAxis(rect, axis, keepPositioning, recursive);
    }
    static void SwapLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
    {
        FlipLayoutAxes(rect, keepPositioning, recursive);
    }

    // What the class initializer allocates; nothing reads it.
    static inline srt::Array<Vector3>* s_Corners = nullptr;
    static void StaticInitializer();
    // Every static member runs the class initializer first.
    static void EnsureClassInitialized();
};
} // namespace KavelEngine

namespace kvapi
{
// RectTransform with its enumerations and handler, Plane, DrivenRectTracker,
// RectTransformUtility and the canvas types.
void RegisterUITypes(srt::ImageBuilder& image);
} // namespace kvapi
