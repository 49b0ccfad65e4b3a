/*
 * Measures and places the direct children of row, column and grid containers, then registers those
 * types with the script runtime. A layout runs in passes that share state. The horizontal
 * calculation rebuilds m_RectChildren and stores the width totals, the vertical calculation reuses
 * that list for the height totals, and the two placing passes read the list and the group's
 * current size. Only the horizontal calculation refills the list, so it has to come before the
 * others. Rows and columns share one algorithm steered by a direction flag, while the grid has its
 * own arithmetic and takes from the base the child list, the alignment and the final placing call.
 */
#include "UIToolkit/Layout/LayoutGroups.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Mathf.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace KavelEngine::UI
{
namespace
{
// Gives null for a child whose transform is not a RectTransform, which the collecting loop then
// skips. The type test must stay ahead of the static_cast, which checks nothing itself.
RectTransform* GroupChildRect(Transform* child)
{
    if (Ref<Transform>(child) == nullptr || !srt::ObjectIsInstanceOf(child, srt::ClassOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(child);
}

// ceil(n / count - 0.001) as the grid counts rows and columns: a count that
// divides n exactly gives no extra row.
int32_t GroupCeilCount(int32_t n, int32_t count)
{
    // With 7 children and a count of 3, 2.333 - 0.001 rounds up to 3. With 6 children, 2 - 0.001
    // rounds up to 2, and it would still do so if the division came out a hair above 2.
    return kvapi::TruncateToInt32(std::ceil(static_cast<float>(n) / static_cast<float>(count) - 0.001f));
}

// Plain rounding up, without the tolerance: 7 over 3 gives 3, and 0 children give 0. When the
// count is the unbounded value from GroupCellsThatFit, the quotient is a tiny positive number, so
// any children at all make one line.
int32_t GroupCeilDiv(int32_t n, int32_t count)
{
    return kvapi::TruncateToInt32(std::ceil(static_cast<float>(n) / static_cast<float>(count)));
}

// A child's sizes on an axis; a force-expanded axis makes it at least 1 flexible.
struct GroupChildSizes
{
    float min, preferred, flexible;
};
// The calculating and the placing pass both read a child through here with the same forceExpand
// flag, so the flexible total and the shares later handed out rest on the same rule.
GroupChildSizes GroupSizesOf(RectTransform* child, int32_t axis, bool forceExpand)
{
    GroupChildSizes sizes{LayoutUtility::GetMinSize(child, axis), LayoutUtility::GetPreferredSize(child, axis),
                          LayoutUtility::GetFlexibleSize(child, axis)};
    // Lifts a flexible size of 0 to 1 but leaves 3 at 3, so children that ask for more keep their
    // larger share.
    if (forceExpand)
        sizes.flexible = std::max(sizes.flexible, 1.0f);
    return sizes;
}

// Cells that fit along an axis; an axis whose cell plus spacing is not
// positive is unbounded.
int32_t GroupCellsThatFit(float size, float padding, float cell, float spacing)
{
    // The negated comparison also sends NaN down this branch, and it keeps zero out of the divisor
    // below.
    if (!(cell + spacing > 0.0f))
        return std::numeric_limits<int32_t>::max();
    // N cells have only N - 1 gaps, so one spacing is added to the space before dividing. Size
    // 320, no padding, cell 100 and spacing 10 give 330.001 / 110, so 3 cells; the 0.001 keeps an
    // exact fit from rounding down to 2. The result is at least 1 even when not one cell fits, as
    // callers divide by it.
    return std::max(1, kvapi::TruncateToInt32(std::floor((size - padding + spacing + 0.001f) / (cell + spacing))));
}
} // namespace

// ---- LayoutGroup --------------------------------------------------------------------------------

void LayoutGroup::ctor()
{
    m_Padding = kvapi::NewObject<RectOffset>();
    m_Padding->ctor();
    m_ChildAlignment = TextAnchor::UpperLeft;
    // Until the first calculation the size getters answer from these zeros.
    m_TotalMinSize = m_TotalPreferredSize = m_TotalFlexibleSize = Vector2::get_zero();
    m_RectChildren = kvapi::NewObject<srt::List<Ref<RectTransform>>>();
    m_RectChildren->ctor();
    // Base construction comes last, so the padding, the child list and the defaults are already in
    // place when it runs.
    UIBehaviour::ctor();
}

// The layout code reaches the group's own rect through this getter rather than through m_Rect,
// which is only handed to CachedRectTransform as its slot.
RectTransform* LayoutGroup::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

// Rebuilds the list from nothing on each call, in sibling order, which is also the order in which
// children are later placed. Grandchildren are not visited.
void LayoutGroup::CalculateLayoutInputHorizontal_impl()
{
    m_RectChildren->Clear();
    // One pooled list serves the whole loop. Nothing here clears it between children, so the loop
    // relies on GetComponents replacing its contents.
    LayoutComponentList* ignorers = ListPool<Ref<Component>>::Get();
    RectTransform* rect = get_rectTransform();
    const int32_t childCount = rect->get_childCount();
    for (int32_t i = 0; i < childCount; ++i)
    {
        RectTransform* child = GroupChildRect(rect->GetChild(i).object());
        // An inactive child is left out of the list, so it takes up no space and leaves no gap.
        if (child == nullptr || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        child->GetComponents(kvapi::TypeObjectOf(srt::ClassOf<ILayoutIgnorer>()), ignorers);
        // A child without an ignorer takes part at once. With several ignorers a single one
        // answering false is enough: answers of true and false keep the child, and only true from
        // each of them drops it.
        bool takesPart = ignorers->get_Count() == 0;
        for (int32_t j = 0; j < ignorers->get_Count() && !takesPart; ++j)
            takesPart = !ILayoutIgnorer::get_ignoreLayout(ignorers->get_Item(j).object());
        if (takesPart)
            m_RectChildren->Add(child);
    }
    // The loop skips children with continue and not with return, so control gets here and the list
    // goes back to the pool.
    ListPool<Ref<Component>>::Release(ignorers);
}

// Finds where content starts on an axis, measured from the left or top edge. For width 200, left
// and right padding of 10 each and content of 100, the surplus is 80; centred, the content starts
// at 10 + 40 = 50. Callers pass the space without padding, because it is added here.
float LayoutGroup::GetStartOffset(int32_t axis, float requiredSpaceWithoutPadding)
{
    const float required = requiredSpaceWithoutPadding +
                           static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const float available = get_rectTransform()->get_rect().get_size().get_Item(axis);
    // Negative when the content is larger than the group. With centre alignment a surplus of -40
    // starts the content 20 before the leading padding, so it overflows evenly on both sides.
    const float surplus = available - required;
    const int32_t anchor = static_cast<int32_t>(m_ChildAlignment);
    // The anchors are numbered row by row, three to a row, so the remainder is the column and the
    // quotient the row. Value 5 is column 2 and row 1, which gives 1.0 across (right) and 0.5 down
    // (middle).
    const float alignment = static_cast<float>(axis == 0 ? anchor % 3 : anchor / 3) * 0.5f;
    return static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top()) + surplus * alignment;
}

// Writes one component of each total: axis 0 goes to x and axis 1 to y. The vertical calculation
// therefore leaves the widths from the horizontal one untouched.
void LayoutGroup::SetLayoutInputForAxis(float totalMin, float totalPreferred, float totalFlexible, int32_t axis)
{
    m_TotalMinSize.set_Item(axis, totalMin);
    m_TotalPreferredSize.set_Item(axis, totalPreferred);
    m_TotalFlexibleSize.set_Item(axis, totalFlexible);
}

// Vertical positions are insets from the parent's top edge. What a group
// drives is not recorded: the record has no effect at run time.
void LayoutGroup::SetChildAlongAxis(RectTransform* rect, int32_t axis, float pos, float size)
{
    // The list may have been filled in an earlier pass, so a child that now compares equal to null
    // is passed over.
    if (Ref<RectTransform>(rect) == nullptr)
        return;
    rect->SetInsetAndSizeFromParentEdge(axis == 0 ? RectTransform::Edge::Left : RectTransform::Edge::Top, pos, size);
}

// Looks at the immediate parent only. A group further up, with a plain object in between, does not
// stop this one from counting as a root.
bool LayoutGroup::isRootLayoutGroup()
{
    Ref<Transform> parent = get_transform()->get_parent();
    if (parent == nullptr)
        return true;
    return parent->GetComponent(kvapi::TypeObjectOf(srt::ClassOf<ILayoutGroup>())) == nullptr;
}

// An inactive group requests nothing here; OnEnable_impl marks it once it is enabled.
void LayoutGroup::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Calls the rebuilder directly, since the IsActive test in SetDirty could swallow the request
// while the component is being disabled.
void LayoutGroup::OnDisable_impl()
{
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// A nested group is resized by the group above it as part of that group's layout, so only a root
// asks for a rebuild when its size changes.
void LayoutGroup::OnRectTransformDimensionsChange_impl()
{
    if (isRootLayoutGroup())
        SetDirty();
}

// ---- HorizontalOrVerticalLayoutGroup -------------------------------------------------------------

void HorizontalOrVerticalLayoutGroup::ctor()
{
    m_Spacing = 0.0f;
    // With both flags on, children count as at least 1 flexible on each axis, so by default they
    // stretch to use up spare room.
    m_ChildForceExpandWidth = true;
    m_ChildForceExpandHeight = true;
    LayoutGroup::ctor();
}

// Adds sizes up along the group's own direction and takes the largest across it. For a row with
// padding 20, spacing 5 and preferred widths 50, 30 and 20, the loop reaches 135 and removing the
// last gap leaves 130.
void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int32_t axis, bool isVertical)
{
    const float combinedPadding =
        static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    // Both totals start at the padding, so a group without children still asks for its padding.
    float totalMin = combinedPadding;
    float totalPreferred = combinedPadding;
    float totalFlexible = 0.0f;
    // True when the axis runs across the group's direction: the vertical axis of a row or the
    // horizontal axis of a column. For a column on axis 1 both operands are true, so the result is
    // false and sizes are summed.
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const int32_t count = m_RectChildren->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = m_RectChildren->get_Item(i).object();
        const GroupChildSizes sizes = GroupSizesOf(child, axis, forceExpand);
        const float min = sizes.min, preferred = sizes.preferred, flexible = sizes.flexible;
        if (alongOtherAxis)
        {
            // Padding goes inside the max because the running total already contains it. Minimums
            // of 30 and 50 with padding 20 give 70, counting the padding once.
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPreferred = std::max(preferred + combinedPadding, totalPreferred);
            totalFlexible = std::max(flexible, totalFlexible);
        }
        else
        {
            totalMin += min + m_Spacing;
            totalPreferred += preferred + m_Spacing;
            totalFlexible += flexible;
        }
    }
    // Each child added a gap after itself, so one too many is taken off. The count test keeps an
    // empty group at its bare padding.
    if (!alongOtherAxis && count > 0)
    {
        totalMin -= m_Spacing;
        totalPreferred -= m_Spacing;
    }
    // Keeps preferred from falling below minimum, so the divisor used for minMaxLerp in
    // SetChildrenAlongAxis is not negative.
    totalPreferred = std::max(totalMin, totalPreferred);
    SetLayoutInputForAxis(totalMin, totalPreferred, totalFlexible, axis);
}

// Places the children on one axis. Along the group's direction it reads the totals stored by
// CalcAlongAxis, so that must have run for the same axis and the same children; stale totals would
// share out the wrong amount of space.
void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int32_t axis, bool isVertical)
{
    const float size = get_rectTransform()->get_rect().get_size().get_Item(axis);
    const float combinedPadding =
        static_cast<float>(axis == 0 ? m_Padding->get_horizontal() : m_Padding->get_vertical());
    const bool alongOtherAxis = isVertical ^ (axis == 1);
    const bool forceExpand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    const int32_t count = m_RectChildren->get_Count();
    if (alongOtherAxis)
    {
        const float innerSize = size - combinedPadding;
        for (int32_t i = 0; i < count; ++i)
        {
            RectTransform* child = m_RectChildren->get_Item(i).object();
            const GroupChildSizes sizes = GroupSizesOf(child, axis, forceExpand);
            const float min = sizes.min, preferred = sizes.preferred, flexible = sizes.flexible;
            // Across the direction each child is sized alone. With size 100, padding 20, minimum
            // 10 and preferred 50, a rigid child gets 50, while a flexible one may grow to the
            // inner size of 80. A minimum above the inner size wins, and the child overflows.
            const float requiredSpace = Mathf::Clamp(innerSize, min, flexible > 0.0f ? size : preferred);
            SetChildAlongAxis(child, axis, GetStartOffset(axis, requiredSpace), requiredSpace);
        }
        return;
    }
    float pos = static_cast<float>(axis == 0 ? m_Padding->get_left() : m_Padding->get_top());
    // Alignment matters only when space is left over and no child can absorb it; otherwise the
    // children start at the padding. The stored total includes the padding, which is subtracted
    // here because GetStartOffset adds it again.
    if (GetTotalFlexibleSize(axis) == 0.0f && GetTotalPreferredSize(axis) < size)
        pos = GetStartOffset(axis, GetTotalPreferredSize(axis) - combinedPadding);
    // How far the children grow from minimum to preferred: 0 at or below the total minimum, 1 from
    // the total preferred on. With totals 100 and 200, a size of 150 gives 0.5. Equal totals leave
    // it at 0, which avoids dividing by zero.
    float minMaxLerp = 0.0f;
    if (GetTotalMinSize(axis) != GetTotalPreferredSize(axis))
        minMaxLerp =
            Mathf::Clamp01((size - GetTotalMinSize(axis)) / (GetTotalPreferredSize(axis) - GetTotalMinSize(axis)));
    // The space beyond preferred per unit of flexible size. Size 300, preferred total 200 and
    // flexible total 4 give 25, so a child with flexible 1 gains 25 and one with flexible 3 gains
    // 75.
    float itemFlexibleMultiplier = 0.0f;
    if (size > GetTotalPreferredSize(axis) && GetTotalFlexibleSize(axis) > 0.0f)
        itemFlexibleMultiplier = (size - GetTotalPreferredSize(axis)) / GetTotalFlexibleSize(axis);
    for (int32_t i = 0; i < count; ++i)
    {
        RectTransform* child = m_RectChildren->get_Item(i).object();
        const GroupChildSizes sizes = GroupSizesOf(child, axis, forceExpand);
        const float min = sizes.min, preferred = sizes.preferred, flexible = sizes.flexible;
        const float childSize = Mathf::Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
        SetChildAlongAxis(child, axis, pos, childSize);
        // The next child starts one gap after this one ends. The gap added after the last child
        // goes unused.
        pos += childSize + m_Spacing;
    }
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal_impl()
{
    // The base step refills m_RectChildren and has to run first, or the widths would be summed
    // over the children of the previous pass.
    LayoutGroup::CalculateLayoutInputHorizontal_impl();
    CalcAlongAxis(0, false);
}

// The same order as for a row, but with the direction flag set, so the width comes from the widest
// child plus padding and not from a sum.
void VerticalLayoutGroup::CalculateLayoutInputHorizontal_impl()
{
    LayoutGroup::CalculateLayoutInputHorizontal_impl();
    CalcAlongAxis(0, true);
}

// ---- GridLayoutGroup ---------------------------------------------------------------------------

void GridLayoutGroup::ctor()
{
    m_StartCorner = Corner::UpperLeft;
    m_StartAxis = Axis::Horizontal;
    m_CellSize = Vector2{100.0f, 100.0f};
    m_Spacing = Vector2::get_zero();
    m_Constraint = Constraint::Flexible;
    // Has no influence while the constraint is Flexible; it takes effect once a fixed column or
    // row count is chosen.
    m_ConstraintCount = 2;
    LayoutGroup::ctor();
}

// Turns the constraint into a minimum and a preferred number of columns, then into widths. The two
// numbers differ only in the flexible case.
void GridLayoutGroup::CalculateLayoutInputHorizontal_impl()
{
    LayoutGroup::CalculateLayoutInputHorizontal_impl();
    const int32_t n = m_RectChildren->get_Count();
    int32_t minColumns = 0;
    int32_t preferredColumns = 0;
    if (m_Constraint == Constraint::FixedColumnCount)
        minColumns = preferredColumns = ConstraintCount();
    else if (m_Constraint == Constraint::FixedRowCount)
        minColumns = preferredColumns = GroupCeilCount(n, ConstraintCount());
    else
    {
        // A flexible grid can shrink to a single column but prefers a roughly square shape: for 10
        // children the root is 3.16, so it prefers 4 columns.
        minColumns = 1;
        preferredColumns = kvapi::TruncateToInt32(std::ceil(std::sqrt(static_cast<float>(n))));
    }
    const float padding = static_cast<float>(m_Padding->get_horizontal());
    // Each column brings one spacing, and the extra one is taken off at the end. Padding 20, cell
    // 100, spacing 10 and 3 columns give 20 + 330 - 10 = 340.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * static_cast<float>(preferredColumns) - m_Spacing.x,
                          -1.0f, 0);
}

// Reports the height for the number of rows needed. In the flexible case that number follows from
// the group's current width, so the width must already be set for this layout; otherwise the rows
// are counted for the old width.
void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t n = m_RectChildren->get_Count();
    int32_t minRows = 0;
    if (m_Constraint == Constraint::FixedColumnCount)
        minRows = GroupCeilCount(n, ConstraintCount());
    else if (m_Constraint == Constraint::FixedRowCount)
        minRows = ConstraintCount();
    else
    {
        const float width = get_rectTransform()->get_rect().get_size().x;
        const int32_t cellCountX =
            GroupCellsThatFit(width, static_cast<float>(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        // At 3 cells per row, 7 children need 3 rows. An unbounded cell count puts any number of
        // children in one row.
        minRows = GroupCeilDiv(n, cellCountX);
    }
    const float minSpace = static_cast<float>(m_Padding->get_vertical()) +
                           (m_CellSize.y + m_Spacing.y) * static_cast<float>(minRows) - m_Spacing.y;
    // Minimum and preferred are the same, since the number of rows is settled by this point.
    SetLayoutInputForAxis(minSpace, minSpace, -1.0f, 1);
}

// Axis 0 only sets anchors and cell sizes. Both coordinates are set on axis 1, because the
// flexible case needs the final width and height together to know how many cells fit.
void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t n = m_RectChildren->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            RectTransform* rect = m_RectChildren->get_Item(i).object();
            // Both anchors sit at (0, 1), the parent's top left corner. With the anchors on one
            // point, sizeDelta is the size itself, so the cell size can be assigned directly.
            rect->set_anchorMin(Vector2::get_up());
            rect->set_anchorMax(Vector2::get_up());
            rect->set_sizeDelta(m_CellSize);
        }
        return;
    }
    const Vector2 size = get_rectTransform()->get_rect().get_size();
    int32_t cellCountX = 1;
    int32_t cellCountY = 1;
    if (m_Constraint == Constraint::FixedColumnCount)
    {
        cellCountX = ConstraintCount();
        cellCountY = GroupCeilCount(n, cellCountX);
    }
    else if (m_Constraint == Constraint::FixedRowCount)
    {
        cellCountY = ConstraintCount();
        cellCountX = GroupCeilCount(n, cellCountY);
    }
    else
    {
        cellCountX =
            GroupCellsThatFit(size.x, static_cast<float>(m_Padding->get_horizontal()), m_CellSize.x, m_Spacing.x);
        cellCountY =
            GroupCellsThatFit(size.y, static_cast<float>(m_Padding->get_vertical()), m_CellSize.y, m_Spacing.y);
    }
    // Splits the corner into a right flag and a lower flag: UpperRight is 1, giving x 1 and y 0,
    // and LowerLeft is 2, giving x 0 and y 1. This depends on the numbering of the Corner enum.
    const int32_t cornerX = static_cast<int32_t>(m_StartCorner) % 2;
    const int32_t cornerY = static_cast<int32_t>(m_StartCorner) / 2;
    int32_t cellsPerMainAxis = 0;
    int32_t actualCellCountX = 0;
    int32_t actualCellCountY = 0;
    // With no children the clamps below keep one cell, as ceil(0) is 0.
    if (m_StartAxis == Axis::Horizontal)
    {
        // The wrapping length stays at the full count, while the actual counts shrink to what the
        // children occupy. With room for 5 columns and only 2 children the block is 2 wide, so
        // alignment centres the visible cells and not empty slots.
        cellsPerMainAxis = cellCountX;
        actualCellCountX = Mathf::Clamp(cellCountX, 1, n);
        actualCellCountY = Mathf::Clamp(cellCountY, 1, GroupCeilDiv(n, cellsPerMainAxis));
    }
    else
    {
        // The same with the axes swapped: children fill a column first, so the row count sets the
        // wrapping length and the number of columns follows from it.
        cellsPerMainAxis = cellCountY;
        actualCellCountY = Mathf::Clamp(cellCountY, 1, n);
        actualCellCountX = Mathf::Clamp(cellCountX, 1, GroupCeilDiv(n, cellsPerMainAxis));
    }
    // The size of the occupied block with gaps only between cells: 3 columns of 100 with spacing
    // 10 need 320. Padding is left out because GetStartOffset adds it.
    const Vector2 requiredSpace{
        static_cast<float>(actualCellCountX) * m_CellSize.x + static_cast<float>(actualCellCountX - 1) * m_Spacing.x,
        static_cast<float>(actualCellCountY) * m_CellSize.y + static_cast<float>(actualCellCountY - 1) * m_Spacing.y};
    const Vector2 startOffset{GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y)};
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t positionX = 0;
        int32_t positionY = 0;
        if (m_StartAxis == Axis::Horizontal)
        {
            // With 3 cells per row, child 5 lands in column 2 of row 1, counting from 0.
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            // With 3 cells per column, child 5 lands in column 1, row 2.
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors the index within the occupied block for a right or lower start corner: of 3
        // columns, 0 becomes 2 and 2 becomes 0.
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        RectTransform* child = m_RectChildren->get_Item(i).object();
        // Positions are still measured from the left and top edges whatever the start corner, as
        // the mirroring above has already dealt with it. One step is a cell plus its spacing.
        SetChildAlongAxis(child, 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * static_cast<float>(positionX),
                          m_CellSize.x);
        SetChildAlongAxis(child, 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * static_cast<float>(positionY),
                          m_CellSize.y);
    }
}
} // namespace KavelEngine::UI

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;
using GroupFormer = Serialization::FormerlySerializedAsAttribute;

void LayoutGroup::RegisterClass(srt::ClassBuilder<LayoutGroup>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<ILayoutElement>().implements<ILayoutGroup>();
    // Concrete groups have to supply the vertical calculation and both placing methods, which are
    // registered as abstract below.
    c.flags(srt::TypeAbstract);
    c.attribute<DisallowMultipleInclusionAttribute>();
    c.field<&LayoutGroup::m_Padding>("m_Padding", srt::Family).attribute<SerializeField>();
    // The former name lets data saved under m_Alignment still load into this field.
    c.field<&LayoutGroup::m_ChildAlignment>("m_ChildAlignment", srt::Family)
        .attribute<SerializeField>()
        .attribute<GroupFormer>(AttributeFactory<GroupFormer>("m_Alignment"));
    // The cached rect, the totals and the child list are working state that the layout passes
    // produce again, so they are kept out of serialized data.
    c.field<&LayoutGroup::m_Rect>("m_Rect", srt::Private | srt::NotSerialized);
    c.field<&LayoutGroup::m_TotalMinSize>("m_TotalMinSize", srt::Private | srt::NotSerialized);
    c.field<&LayoutGroup::m_TotalPreferredSize>("m_TotalPreferredSize", srt::Private | srt::NotSerialized);
    c.field<&LayoutGroup::m_TotalFlexibleSize>("m_TotalFlexibleSize", srt::Private | srt::NotSerialized);
    c.field<&LayoutGroup::m_RectChildren>("m_RectChildren", srt::Family | srt::NotSerialized);
    c.constructor<&LayoutGroup::ctor>(srt::Family);
    c.method<&LayoutGroup::get_padding>("get_padding");
    c.method<&LayoutGroup::set_padding>("set_padding");
    c.method<&LayoutGroup::get_childAlignment>("get_childAlignment");
    c.method<&LayoutGroup::set_childAlignment>("set_childAlignment");
    c.method<&LayoutGroup::get_rectTransform>("get_rectTransform", srt::Family);
    c.method<&LayoutGroup::get_rectChildren>("get_rectChildren", srt::Family);
    // The _impl body is registered under the plain method name, the one scripts see and override.
    c.virtual_method<&LayoutGroup::CalculateLayoutInputHorizontal_impl>("CalculateLayoutInputHorizontal");
    c.abstract_method<void()>("CalculateLayoutInputVertical");
    c.method<&LayoutGroup::get_minWidth>("get_minWidth");
    c.method<&LayoutGroup::get_preferredWidth>("get_preferredWidth");
    c.method<&LayoutGroup::get_flexibleWidth>("get_flexibleWidth");
    c.method<&LayoutGroup::get_minHeight>("get_minHeight");
    c.method<&LayoutGroup::get_preferredHeight>("get_preferredHeight");
    c.method<&LayoutGroup::get_flexibleHeight>("get_flexibleHeight");
    c.method<&LayoutGroup::get_layoutPriority>("get_layoutPriority");
    c.abstract_method<void()>("SetLayoutHorizontal");
    c.abstract_method<void()>("SetLayoutVertical");
    c.virtual_method<&LayoutGroup::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&LayoutGroup::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&LayoutGroup::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
    c.virtual_method<&LayoutGroup::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange",
                                                                         srt::Family);
    c.method<&LayoutGroup::OnTransformChildrenChanged>("OnTransformChildrenChanged", srt::Family);
    c.method<&LayoutGroup::GetTotalMinSize>("GetTotalMinSize", srt::Family);
    c.method<&LayoutGroup::GetTotalPreferredSize>("GetTotalPreferredSize", srt::Family);
    c.method<&LayoutGroup::GetTotalFlexibleSize>("GetTotalFlexibleSize", srt::Family);
    c.method<&LayoutGroup::GetStartOffset>("GetStartOffset", srt::Family);
    c.method<&LayoutGroup::SetLayoutInputForAxis>("SetLayoutInputForAxis", srt::Family);
    c.method<&LayoutGroup::SetChildAlongAxis>("SetChildAlongAxis", srt::Family);
    // Exposed in the form of a property getter, so the registered name differs from the C++ one.
    c.method<&LayoutGroup::isRootLayoutGroup>("get_isRootLayoutGroup", srt::Private);
    c.method<&LayoutGroup::SetDirty>("SetDirty", srt::Family);
}

void HorizontalOrVerticalLayoutGroup::RegisterClass(srt::ClassBuilder<HorizontalOrVerticalLayoutGroup>& c)
{
    c.extends<LayoutGroup>();
    // Also abstract: this level holds the shared arithmetic, and the derived row and column types
    // choose the direction.
    c.flags(srt::TypeAbstract);
    c.field<&HorizontalOrVerticalLayoutGroup::m_Spacing>("m_Spacing", srt::Family).attribute<SerializeField>();
    c.field<&HorizontalOrVerticalLayoutGroup::m_ChildForceExpandWidth>("m_ChildForceExpandWidth", srt::Family)
        .attribute<SerializeField>();
    c.field<&HorizontalOrVerticalLayoutGroup::m_ChildForceExpandHeight>("m_ChildForceExpandHeight", srt::Family)
        .attribute<SerializeField>();
    c.constructor<&HorizontalOrVerticalLayoutGroup::ctor>(srt::Family);
    c.method<&HorizontalOrVerticalLayoutGroup::get_spacing>("get_spacing");
    c.method<&HorizontalOrVerticalLayoutGroup::set_spacing>("set_spacing");
    c.method<&HorizontalOrVerticalLayoutGroup::get_childForceExpandWidth>("get_childForceExpandWidth");
    c.method<&HorizontalOrVerticalLayoutGroup::set_childForceExpandWidth>("set_childForceExpandWidth");
    c.method<&HorizontalOrVerticalLayoutGroup::get_childForceExpandHeight>("get_childForceExpandHeight");
    c.method<&HorizontalOrVerticalLayoutGroup::set_childForceExpandHeight>("set_childForceExpandHeight");
    c.method<&HorizontalOrVerticalLayoutGroup::CalcAlongAxis>("CalcAlongAxis", srt::Family);
    c.method<&HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis>("SetChildrenAlongAxis", srt::Family);
}

namespace
{
// A row and a column differ only in their direction.
template <class G> void RegisterRowOrColumn(srt::ClassBuilder<G>& c, const char* menuPath, int32_t menuOrder)
{
    // The builder's type depends on G, so each member template call needs the template keyword to
    // parse.
    c.template extends<HorizontalOrVerticalLayoutGroup>();
    c.template attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>(menuPath, menuOrder));
    c.template constructor<&G::ctor>(srt::Family);
    c.template virtual_method<&G::CalculateLayoutInputHorizontal_impl>("CalculateLayoutInputHorizontal");
    c.template virtual_method<&G::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.template virtual_method<&G::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.template virtual_method<&G::SetLayoutVertical>("SetLayoutVertical");
}
} // namespace

void HorizontalLayoutGroup::RegisterClass(srt::ClassBuilder<HorizontalLayoutGroup>& c)
{
    RegisterRowOrColumn(c, "Layout/Horizontal Layout Group", 150);
}

void VerticalLayoutGroup::RegisterClass(srt::ClassBuilder<VerticalLayoutGroup>& c)
{
    RegisterRowOrColumn(c, "Layout/Vertical Layout Group", 151);
}

void GridLayoutGroup::RegisterClass(srt::ClassBuilder<GridLayoutGroup>& c)
{
    c.extends<LayoutGroup>();
    // The row, the column and the grid use consecutive menu order numbers, 150 to 152.
    c.attribute<ComponentMenuPathAttribute>(
        AttributeFactory<ComponentMenuPathAttribute>("Layout/Grid Layout Group", 152));
    c.field<&GridLayoutGroup::m_StartCorner>("m_StartCorner", srt::Family).attribute<SerializeField>();
    c.field<&GridLayoutGroup::m_StartAxis>("m_StartAxis", srt::Family).attribute<SerializeField>();
    c.field<&GridLayoutGroup::m_CellSize>("m_CellSize", srt::Family).attribute<SerializeField>();
    c.field<&GridLayoutGroup::m_Spacing>("m_Spacing", srt::Family).attribute<SerializeField>();
    c.field<&GridLayoutGroup::m_Constraint>("m_Constraint", srt::Family).attribute<SerializeField>();
    c.field<&GridLayoutGroup::m_ConstraintCount>("m_ConstraintCount", srt::Family).attribute<SerializeField>();
    c.constructor<&GridLayoutGroup::ctor>(srt::Family);
    c.method<&GridLayoutGroup::get_startCorner>("get_startCorner");
    c.method<&GridLayoutGroup::set_startCorner>("set_startCorner");
    c.method<&GridLayoutGroup::get_startAxis>("get_startAxis");
    c.method<&GridLayoutGroup::set_startAxis>("set_startAxis");
    c.method<&GridLayoutGroup::get_cellSize>("get_cellSize");
    c.method<&GridLayoutGroup::set_cellSize>("set_cellSize");
    c.method<&GridLayoutGroup::get_spacing>("get_spacing");
    c.method<&GridLayoutGroup::set_spacing>("set_spacing");
    c.method<&GridLayoutGroup::get_constraint>("get_constraint");
    c.method<&GridLayoutGroup::set_constraint>("set_constraint");
    c.method<&GridLayoutGroup::get_constraintCount>("get_constraintCount");
    c.method<&GridLayoutGroup::set_constraintCount>("set_constraintCount");
    c.virtual_method<&GridLayoutGroup::CalculateLayoutInputHorizontal_impl>("CalculateLayoutInputHorizontal");
    c.virtual_method<&GridLayoutGroup::CalculateLayoutInputVertical>("CalculateLayoutInputVertical");
    c.virtual_method<&GridLayoutGroup::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.virtual_method<&GridLayoutGroup::SetLayoutVertical>("SetLayoutVertical");
    c.method<&GridLayoutGroup::SetCellsAlongAxis>("SetCellsAlongAxis", srt::Private);
}
} // namespace KavelEngine::UI

namespace kvui
{
// Base classes are added ahead of the classes that extend them, and nested enums are named as
// outer type, slash, inner type.
void RegisterLayoutGroupTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    constexpr const char* ns = "KavelEngine.UI";
    image.add<LayoutGroup>(ns, "LayoutGroup");
    image.add<HorizontalOrVerticalLayoutGroup>(ns, "HorizontalOrVerticalLayoutGroup");
    image.add<HorizontalLayoutGroup>(ns, "HorizontalLayoutGroup");
    image.add<VerticalLayoutGroup>(ns, "VerticalLayoutGroup");
    image.add<GridLayoutGroup>(ns, "GridLayoutGroup");
    image.add_enum<GridLayoutGroup::Corner>(ns, "GridLayoutGroup/Corner",
                                            [](srt::EnumBuilder<GridLayoutGroup::Corner>& e)
                                            {
                                                e.value("UpperLeft", GridLayoutGroup::Corner::UpperLeft);
                                                e.value("UpperRight", GridLayoutGroup::Corner::UpperRight);
                                                e.value("LowerLeft", GridLayoutGroup::Corner::LowerLeft);
                                                e.value("LowerRight", GridLayoutGroup::Corner::LowerRight);
                                            });
    image.add_enum<GridLayoutGroup::Axis>(ns, "GridLayoutGroup/Axis",
                                          [](srt::EnumBuilder<GridLayoutGroup::Axis>& e)
                                          {
                                              e.value("Horizontal", GridLayoutGroup::Axis::Horizontal);
                                              e.value("Vertical", GridLayoutGroup::Axis::Vertical);
                                          });
    image.add_enum<GridLayoutGroup::Constraint>(
        ns, "GridLayoutGroup/Constraint",
        [](srt::EnumBuilder<GridLayoutGroup::Constraint>& e)
        {
            e.value("Flexible", GridLayoutGroup::Constraint::Flexible);
            e.value("FixedColumnCount", GridLayoutGroup::Constraint::FixedColumnCount);
            e.value("FixedRowCount", GridLayoutGroup::Constraint::FixedRowCount);
        });
    // LayoutGroup::ctor creates a list of exactly this element type for m_RectChildren, so this
    // instantiation is registered along with the classes.
    image.add_generic<srt::List<KavelEngine::Ref<KavelEngine::RectTransform>>>();
}
} // namespace kvui
