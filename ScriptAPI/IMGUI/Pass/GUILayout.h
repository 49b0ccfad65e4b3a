#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Math/Rect.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
}

namespace KavelEngine
{
struct GUIStyle;
struct ObjectStack;
struct RectOffset;

// What a layout option sets.
enum class GUILayoutConstraintKind : int32_t
{
    FixedWidth = 0,
    FixedHeight = 1,
    MinWidth = 2,
    MaxWidth = 3,
    MinHeight = 4,
    MaxHeight = 5,
    StretchWidth = 6,
    StretchHeight = 7,
    Spacing = 13,
};

// A layout option attached to a cell: a float for the sizes, an int for the
// stretch factors and the spacing.
struct GUILayoutConstraint : srt::Object
{
    KV_CLASS(GUILayoutConstraint);
    GUILayoutConstraintKind kind;
    srt::Object* value;

    void ctor(GUILayoutConstraintKind kind_, srt::Object* value_);
};

// Fixed-size options.
struct GUILayoutSizes : srt::Object
{
    KV_CLASS(GUILayoutSizes);
    static GUILayoutConstraint* Width(float width);
    static GUILayoutConstraint* Height(float height);
};

using GUILayoutConstraints = srt::Array<GUILayoutConstraint*>;

// One rectangle of the automatic layout: size limits, stretch factors and a
// style. Measuring and placing go through the runtime's vtable, so
// containers and scroll containers take part with their own overrides.
struct GUILayoutCell : srt::Object
{
    KV_CLASS(GUILayoutCell);
    float minWidth;
    float maxWidth;
    float minHeight;
    float maxHeight;
    Rect rect;
    int32_t stretchWidth;
    int32_t stretchHeight;
    GUIStyle* m_LayoutStyle;

    // The indentation of the text form.
    static inline int32_t indent = 0;

    void ctor(float minWidth_, float maxWidth_, float minHeight_, float maxHeight_, GUIStyle* style);
    GUIStyle* get_style() { return m_LayoutStyle; }
    void set_style(GUIStyle* value);

    KV_VIRTUAL(RectOffset*, get_margin, (), ());
    KV_VIRTUAL(void, MeasureWidth, (), ());
    KV_VIRTUAL(void, MeasureHeight, (), ());
    KV_VIRTUAL(void, PlaceHorizontally, (float x, float width), (x, width));
    KV_VIRTUAL(void, PlaceVertically, (float y, float height), (y, height));
    KV_VIRTUAL(void, TakeStyleSettings, (GUIStyle * style), (style));
    KV_VIRTUAL(void, TakeConstraints, (GUILayoutConstraints * constraints), (constraints));

    RectOffset* get_margin_impl();
    void MeasureWidth_impl() {}
    void MeasureHeight_impl() {}
    void PlaceHorizontally_impl(float x, float width);
    void PlaceVertically_impl(float y, float height);
    void TakeStyleSettings_impl(GUIStyle* style);
    void TakeConstraints_impl(GUILayoutConstraints* constraints);
    srt::String* ToString_impl();
};

// A cell that stacks its children vertically or horizontally.
struct GUILayoutContainer : GUILayoutCell
{
    KV_CLASS(GUILayoutContainer);
    srt::List<GUILayoutCell*>* children;
    bool isVertical;
    bool placeFromZero;
    float spacing;
    bool isWindow;
    int32_t windowId;
    int32_t cursor;
    int32_t childStretchX;
    int32_t childStretchY;
    bool heightOptionGiven;
    bool widthOptionGiven;
    float childMinWidth;
    float childMaxWidth;
    float childMinHeight;
    float childMaxHeight;
    RectOffset* m_ContainerMargin;

    void ctor();
    void RewindCursor() { cursor = 0; }

    RectOffset* get_margin_impl() { return m_ContainerMargin; }
    void MeasureWidth_impl();
    void MeasureHeight_impl();
    void PlaceHorizontally_impl(float x, float width);
    void PlaceVertically_impl(float y, float height);
    void TakeStyleSettings_impl(GUIStyle* style);
    void TakeConstraints_impl(GUILayoutConstraints* constraints);
    srt::String* ToString_impl();

protected:
    // The field initial values, which run before the cell's constructor.
    void InitFields();
};

// A container whose content may be larger than the space it is given.
struct GUILayoutScrollContainer : GUILayoutContainer
{
    KV_CLASS(GUILayoutScrollContainer);
    float measuredMinWidth;
    float measuredMaxWidth;
    float measuredMinHeight;
    float measuredMaxHeight;
    float clientWidth;
    float clientHeight;
    bool allowHorizontalScroll;
    bool allowVerticalScroll;
    bool needsHorizontalScrollbar;
    bool needsVerticalScrollbar;
    GUIStyle* horizontalScrollbarStyle;
    GUIStyle* verticalScrollbarStyle;

    void ctor();
    void MeasureWidth_impl();
    void MeasureHeight_impl();
    void PlaceHorizontally_impl(float x, float width);
    void PlaceVertically_impl(float y, float height);
};

// The layout state of one owner: its tree, the open containers and the windows.
struct GUILayoutCache : srt::Object
{
    KV_CLASS(GUILayoutCache);
    GUILayoutContainer* root;
    ObjectStack* openContainers;
    GUILayoutContainer* windowContainers;

    void ctor();
};

struct GUILayoutUtility : srt::Object
{
    KV_CLASS(GUILayoutUtility);
    using CacheTable = srt::Dictionary<int32_t, GUILayoutCache*>;

    static inline CacheTable* s_OwnerCaches = nullptr;
    static inline CacheTable* s_WindowCaches = nullptr;
    static inline GUILayoutCache* s_ActiveCache = nullptr;
    static inline GUIStyle* s_SpacerStyle = nullptr;
    static void StaticInitializer();

    // Bindings.
    static void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowId, Rect& value);
    static void INTERNAL_CALL_Internal_MoveWindow(int32_t windowId, Rect& r);
    static Rect Internal_GetWindowRect(int32_t windowId);
    static void Internal_MoveWindow(int32_t windowId, Rect r) { INTERNAL_CALL_Internal_MoveWindow(windowId, r); }

    static GUILayoutCache* SelectCache(int32_t id, bool isWindow);
    static void BeginPass(int32_t id);
    static void BeginWindowPass(int32_t windowId, GUIStyle* style, GUILayoutConstraints* constraints);
    static void LayoutAll();
    static void LayoutToScreen();
    static void LayoutFloatingContainers(GUILayoutContainer* container);
    static void LayoutOneContainer(GUILayoutContainer* c);
    static GUIStyle* get_spacerStyle();
    static GUILayoutCache* get_activeCache();
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUILayoutTypes(srt::ImageBuilder& image);
} // namespace kvapi
