/*
 * Declares the row, column and grid layout components and the base they share. The base keeps the
 * child list and the size totals that the passes hand on to each other, and it turns property
 * changes into rebuild requests through SetProperty. Row and column types only pass an axis and a
 * direction flag to common routines. The grid calculates its own totals and cell positions, but
 * keeps the base's collecting, alignment and placing helpers.
 */
#pragma once

#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Text/Text.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Core/PropertySetter.h"
#include "UIToolkit/Layout/Layout.h"

#include <cstdint>
#include <type_traits>

namespace KavelEngine::UI
{
// The base of the components that size and place their direct children.
struct LayoutGroup : EventSystems::UIBehaviour
{
    KV_CLASS(LayoutGroup);
    RectOffset* m_Padding;
    TextAnchor m_ChildAlignment;
    Ref<RectTransform> m_Rect;
    // In the three totals x holds the width and y the height, matching axis 0 and axis 1 in the
    // methods that take an axis.
    Vector2 m_TotalMinSize;
    Vector2 m_TotalPreferredSize;
    Vector2 m_TotalFlexibleSize;
    // Filled by the horizontal calculation in sibling order and read by the later passes, so it
    // can lag behind the real children until the next layout.
    srt::List<Ref<RectTransform>>* m_RectChildren;

    void ctor();

    RectOffset* get_padding() { return m_Padding; }
    // Assigning the same RectOffset again after editing its insets counts as no change and marks
    // nothing; assigning a different object does mark the layout.
    void set_padding(RectOffset* value) { SetProperty(m_Padding, value); }
    TextAnchor get_childAlignment() { return m_ChildAlignment; }
    void set_childAlignment(TextAnchor value) { SetProperty(m_ChildAlignment, value); }
    RectTransform* get_rectTransform();
    srt::List<Ref<RectTransform>>* get_rectChildren() { return m_RectChildren; }

    // The group's own layout-element answers: the last calculation's totals.
    float get_minWidth() { return m_TotalMinSize.x; }
    float get_preferredWidth() { return m_TotalPreferredSize.x; }
    float get_flexibleWidth() { return m_TotalFlexibleSize.x; }
    float get_minHeight() { return m_TotalMinSize.y; }
    float get_preferredHeight() { return m_TotalPreferredSize.y; }
    float get_flexibleHeight() { return m_TotalFlexibleSize.y; }
    int32_t get_layoutPriority() { return 0; }

    // Collects the children taking part; subclasses call it first.
    KV_VIRTUAL(void, CalculateLayoutInputHorizontal, (), ());
    // Subclasses call this by its qualified name, which runs the base body directly, without
    // virtual dispatch.
    void CalculateLayoutInputHorizontal_impl();

    float GetTotalMinSize(int32_t axis) { return m_TotalMinSize.get_Item(axis); }
    float GetTotalPreferredSize(int32_t axis) { return m_TotalPreferredSize.get_Item(axis); }
    float GetTotalFlexibleSize(int32_t axis) { return m_TotalFlexibleSize.get_Item(axis); }
    float GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding);
    void SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis);
    void SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size);
    bool isRootLayoutGroup();

    void SetDirty();
    // Stores a changed value and marks the layout; objects compare by reference.
    template <class T> void SetProperty(T& currentValue, T newValue)
    {
        // Pointers and handle types with an object() member take the identity test; other types,
        // such as floats, enums and vectors, are compared by value.
        if constexpr (std::is_pointer_v<T> || requires { newValue.object(); })
        {
            srt::Object* current = kvui::AsObject(currentValue);
            srt::Object* value = kvui::AsObject(newValue);
            if ((current == nullptr && value == nullptr) || kvui::ReferenceEquals(current, value))
                return;
        }
        else if (kvui::BoxedEquals(currentValue, newValue))
            return;
        // The value is stored before the layout is marked, so a rebuild sees the new one. An
        // inactive group keeps the value too, although SetDirty then requests nothing.
        currentValue = newValue;
        SetDirty();
    }

    void OnEnable_impl() { SetDirty(); }
    void OnDisable_impl();
    // Animation can change the fields without going through a setter, so the mark is made here.
    void OnDidApplyAnimationProperties_impl() { SetDirty(); }
    void OnRectTransformDimensionsChange_impl();
    void OnTransformChildrenChanged() { SetDirty(); }
};
// The name the toolkit's older parts use.
using LayoutContainer = LayoutGroup;

// One row or one column.
struct HorizontalOrVerticalLayoutGroup : LayoutGroup
{
    KV_CLASS(HorizontalOrVerticalLayoutGroup);
    // The gap between neighbouring children only; space at the edges comes from m_Padding.
    float m_Spacing;
    bool m_ChildForceExpandWidth;
    bool m_ChildForceExpandHeight;

    void ctor();
    float get_spacing() { return m_Spacing; }
    void set_spacing(float value) { SetProperty(m_Spacing, value); }
    bool get_childForceExpandWidth() { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool value) { SetProperty(m_ChildForceExpandWidth, value); }
    bool get_childForceExpandHeight() { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool value) { SetProperty(m_ChildForceExpandHeight, value); }

    void CalcAlongAxis(int32_t axis, bool isVertical);
    void SetChildrenAlongAxis(int32_t axis, bool isVertical);
};

// Passes false as the direction flag: widths are added up, and the height follows the tallest
// child.
struct HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    KV_CLASS(HorizontalLayoutGroup);
    // Declared again so that &HorizontalLayoutGroup::ctor is a member pointer of this type; naming
    // an inherited member would give one of the base type.
    void ctor() { HorizontalOrVerticalLayoutGroup::ctor(); }
    void CalculateLayoutInputHorizontal_impl();
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
};

// Passes true as the direction flag: heights are added up, and the width follows the widest child.
struct VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
{
    KV_CLASS(VerticalLayoutGroup);
    void ctor() { HorizontalOrVerticalLayoutGroup::ctor(); }
    void CalculateLayoutInputHorizontal_impl();
    void CalculateLayoutInputVertical() { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() { SetChildrenAlongAxis(1, true); }
};

// Equal cells, filled along the start axis from the start corner.
struct GridLayoutGroup : LayoutGroup
{
    KV_CLASS(GridLayoutGroup);
    // The values carry meaning: the remainder by 2 says right and the quotient by 2 says lower.
    // SetCellsAlongAxis decodes them that way, so renumbering would move the start corner.
    enum class Corner : int32_t
    {
        UpperLeft = 0,
        UpperRight = 1,
        LowerLeft = 2,
        LowerRight = 3,
    };
    // Horizontal fills a row before starting the next one; Vertical fills a column first.
    enum class Axis : int32_t
    {
        Horizontal = 0,
        Vertical = 1,
    };
    // Flexible works out the cell counts from the group's size. The fixed modes take one count
    // from m_ConstraintCount and derive the other from the number of children.
    enum class Constraint : int32_t
    {
        Flexible = 0,
        FixedColumnCount = 1,
        FixedRowCount = 2,
    };

    Corner m_StartCorner;
    Axis m_StartAxis;
    Vector2 m_CellSize;
    Vector2 m_Spacing;
    Constraint m_Constraint;
    int32_t m_ConstraintCount;

    void ctor();
    Corner get_startCorner() { return m_StartCorner; }
    void set_startCorner(Corner value) { SetProperty(m_StartCorner, value); }
    Axis get_startAxis() { return m_StartAxis; }
    void set_startAxis(Axis value) { SetProperty(m_StartAxis, value); }
    Vector2 get_cellSize() { return m_CellSize; }
    void set_cellSize(Vector2 value) { SetProperty(m_CellSize, value); }
    Vector2 get_spacing() { return m_Spacing; }
    void set_spacing(Vector2 value) { SetProperty(m_Spacing, value); }
    Constraint get_constraint() { return m_Constraint; }
    void set_constraint(Constraint value) { SetProperty(m_Constraint, value); }
    int32_t get_constraintCount() { return m_ConstraintCount; }
    // The value is raised to 1 before it is compared, so setting 0 while 1 is stored changes
    // nothing and requests no rebuild.
    void set_constraintCount(int32_t value) { SetProperty(m_ConstraintCount, value < 1 ? 1 : value); }

    // A stored count below 1 did not pass the setter; it counts as 1, so no
    // division by zero.
    int32_t ConstraintCount() { return m_ConstraintCount < 1 ? 1 : m_ConstraintCount; }
    void CalculateLayoutInputHorizontal_impl();
    void CalculateLayoutInputVertical();
    void SetLayoutHorizontal() { SetCellsAlongAxis(0); }
    void SetLayoutVertical() { SetCellsAlongAxis(1); }
    void SetCellsAlongAxis(int32_t axis);
};
} // namespace KavelEngine::UI
