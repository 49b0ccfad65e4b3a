/*
 * Computes the rectangles of automatically laid out GUI controls. A layout event starts a new tree
 * of cells and containers for the owner or window; the other events take up the tree kept in its
 * cache. Layout runs in four steps that must keep their order: measure widths from the leaves up,
 * place horizontally from the root down, then the same for heights, because the height step reads
 * results of the width step. Measure, Distribute and Span do this for both axes through the Axis
 * tables, and scroll containers wrap them to reserve room for scrollbars. SelectCache points the
 * shared active cache at the tree in use, so it has to run before a tree is started or reused.
 */
#include "ScriptAPI/IMGUI/Pass/GUILayout.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Platform/Time.h"

#include <string>

struct Rectf;

namespace KavelEngine
{
namespace
{
// A spacer's size counts, its margins do not.
bool IsSpacer(const GUILayoutCell* cell)
{
    // Spacers are recognised by the identity of their style object, not by its settings. The null
    // test covers the time before get_spacerStyle has created that object; without it, a cell with
    // a null style would pass as a spacer.
    return GUILayoutUtility::s_SpacerStyle != nullptr && cell->m_LayoutStyle == GUILayoutUtility::s_SpacerStyle;
}

bool IsNoneStyle(GUIStyle* style)
{
    // Compares pointers, so a style with the same settings as the none style still counts as a
    // real style and gets the padding treatment in Measure, Distribute and Span.
    return style == GUIStyle::get_none();
}

bool IsLayoutEvent()
{
    return srt::Checked(Event::get_current())->get_type() == GUIEventType::Layout;
}

GUILayoutContainer* NewContainer()
{
    // Creating the object and running ctor are two steps; ctor supplies the child list and the
    // margin object that the measuring code expects to find.
    GUILayoutContainer* container = kvapi::NewObject<GUILayoutContainer>();
    container->ctor();
    return container;
}

// The two axes of the measuring and placing steps, so that one procedure
// serves both: a vertical container stacks along y, a horizontal one along x.
struct Axis
{
    // These are pointers to members, applied to a concrete cell, container, offset or style with
    // the .* and ->* operators. Both tables fill them in declaration order, so a new or moved
    // entry here must be matched in kHorizontal and kVertical.
    float GUILayoutCell::*min;
    float GUILayoutCell::*max;
    int32_t GUILayoutCell::*stretch;
    float GUILayoutContainer::*childMin;
    float GUILayoutContainer::*childMax;
    int32_t GUILayoutContainer::*childStretch;
    // Taken from the opposite axis: measuring widths reads heightOptionGiven, and measuring
    // heights reads widthOptionGiven.
    bool GUILayoutContainer::*otherOptionGiven;
    int32_t (RectOffset::*lead)();
    int32_t (RectOffset::*trail)();
    void (RectOffset::*setLead)(int32_t);
    void (RectOffset::*setTrail)(int32_t);
    float (GUIStyle::*fixedSize)();
    bool (GUIStyle::*stretchFlag)();
    float Rect::*position;
    float Rect::*size;
    // Place and measure point to the dispatching methods, not to the _impl functions, so a nested
    // container or scroll container runs its own version.
    void (GUILayoutCell::*place)(float, float);
    void (GUILayoutCell::*measure)();
};
const Axis kHorizontal{&GUILayoutCell::minWidth,
                       &GUILayoutCell::maxWidth,
                       &GUILayoutCell::stretchWidth,
                       &GUILayoutContainer::childMinWidth,
                       &GUILayoutContainer::childMaxWidth,
                       &GUILayoutContainer::childStretchX,
                       &GUILayoutContainer::heightOptionGiven,
                       &RectOffset::get_left,
                       &RectOffset::get_right,
                       &RectOffset::set_left,
                       &RectOffset::set_right,
                       &GUIStyle::get_fixedWidth,
                       &GUIStyle::get_stretchWidth,
                       &Rect::x,
                       &Rect::width,
                       &GUILayoutCell::PlaceHorizontally,
                       &GUILayoutCell::MeasureWidth};
const Axis kVertical{&GUILayoutCell::minHeight,
                     &GUILayoutCell::maxHeight,
                     &GUILayoutCell::stretchHeight,
                     &GUILayoutContainer::childMinHeight,
                     &GUILayoutContainer::childMaxHeight,
                     &GUILayoutContainer::childStretchY,
                     &GUILayoutContainer::widthOptionGiven,
                     &RectOffset::get_top,
                     &RectOffset::get_bottom,
                     &RectOffset::set_top,
                     &RectOffset::set_bottom,
                     &GUIStyle::get_fixedHeight,
                     &GUIStyle::get_stretchHeight,
                     &Rect::y,
                     &Rect::height,
                     &GUILayoutCell::PlaceVertically,
                     &GUILayoutCell::MeasureHeight};

// Measures the container along the axis (the width steps; the height steps
// are the same on the other axis). `stacks` is true when the children are
// stacked along this axis, so that their sizes add up.
void Measure(GUILayoutContainer& c, const Axis& a, bool stacks, bool addMarginsAcross)
{
    GUIStyle* style = srt::Checked(c.m_LayoutStyle);
    srt::List<GUILayoutCell*>* children = srt::Checked(c.children);
    // An empty container is as large as its padding: 4 and 6 give a minimum and maximum of 10.
    // Returning here also keeps items[0] valid in the stacking branch below.
    if (children->_size == 0)
    {
        RectOffset* padding = srt::Checked(style->get_padding());
        const float total = static_cast<float>((padding->*a.lead)() + (padding->*a.trail)());
        c.*a.min = total;
        c.*a.max = total;
        return;
    }
    // The outer margins that the children ask for on the two sides. They are found differently in
    // the two branches and then become either padding or the container's own margin.
    int32_t leadMin = 0;
    int32_t trailMin = 0;
    // The totals are rebuilt from zero on each measurement, which replaces the starting values
    // from InitFields.
    c.*a.childMin = 0;
    c.*a.childMax = 0;
    c.*a.childStretch = 0;
    bool first = true;
    GUILayoutCell* const* items = children->_items->data();
    if (!stacks)
    {
        for (int32_t i = 0; i < children->_size; ++i)
        {
            GUILayoutCell* child = srt::Checked(items[i]);
            (child->*a.measure)();
            RectOffset* m = srt::Checked(child->get_margin());
            if (!IsSpacer(child))
            {
                const int32_t lead = (m->*a.lead)();
                const int32_t trail = (m->*a.trail)();
                if (first)
                {
                    // The first counted child sets both margins directly. Had they started at 0
                    // and gone through Min, positive margins could never raise them.
                    leadMin = lead;
                    trailMin = trail;
                    first = false;
                }
                else
                {
                    leadMin = Mathf::Min(lead, leadMin);
                    trailMin = Mathf::Min(trail, trailMin);
                }
                // With margins included, the widest child is judged together with the room around
                // it, so a narrow child with large margins can decide the size.
                const float across = addMarginsAcross ? static_cast<float>(lead + trail) : 0.0f;
                c.*a.childMin = Mathf::Max(child->*a.min + across, c.*a.childMin);
                c.*a.childMax = Mathf::Max(child->*a.max + across, c.*a.childMax);
            }
            // Across the stacking direction a spacer contributes its stretch and nothing else; its
            // minimum and maximum are left out above.
            c.*a.childStretch += child->*a.stretch;
        }
        if (addMarginsAcross)
        {
            // The margins shared by all counted children are taken off again, since they are added
            // back later as padding or kept as the container's margin. Children of 50 with margins
            // 4 and 4 and of 60 with margins 2 and 6 give 58 and 68; the smallest margins are 2
            // and 4, so 68 becomes 62.
            c.*a.childMin -= static_cast<float>(leadMin + trailMin);
            c.*a.childMax -= static_cast<float>(leadMin + trailMin);
        }
    }
    else
    {
        int32_t lastMargin = 0;
        for (int32_t i = 0; i < children->_size; ++i)
        {
            GUILayoutCell* child = srt::Checked(items[i]);
            (child->*a.measure)();
            RectOffset* m = srt::Checked(child->get_margin());
            if (!IsSpacer(child))
            {
                int32_t gap = 0;
                if (!first)
                {
                    const int32_t lead = (m->*a.lead)();
                    // Neighbouring margins overlap instead of adding up: a trailing 4 followed by
                    // a leading 6 leaves a gap of 6. The first counted child gets no gap, as its
                    // leading margin belongs to the outer edge.
                    gap = lastMargin > lead ? lastMargin : lead;
                }
                c.*a.childMin += static_cast<float>(gap) + (child->*a.min + c.spacing);
                c.*a.childMax += static_cast<float>(gap) + (child->*a.max + c.spacing);
                lastMargin = (m->*a.trail)();
                first = false;
            }
            else
            {
                // A spacer adds its bare size and leaves lastMargin alone, so the margins of the
                // cells on either side of it still overlap as if they were neighbours.
                c.*a.childMin += child->*a.min;
                c.*a.childMax += child->*a.max;
            }
            c.*a.childStretch += child->*a.stretch;
        }
        // Spacing was added after each counted child, so the one after the last is removed.
        // Minimums of 50 and 30 with a margin gap of 6 and a spacing of 5 make 55 + 41 = 96, then
        // 91.
        c.*a.childMin -= c.spacing;
        c.*a.childMax -= c.spacing;
        // When stacking, the outer margins come from the ends of the row: the leading one from the
        // first child, the trailing one from the last child that is not a spacer.
        RectOffset* firstMargin = srt::Checked(srt::Checked(items[0])->get_margin());
        leadMin = (firstMargin->*a.lead)();
        trailMin = lastMargin;
    }

    int32_t leadPad = 0;
    int32_t trailPad = 0;
    // Here padding and child margins overlap, and the larger wins: padding 3 against a margin of 8
    // reserves 8. In the other branch the container reserves nothing inside and takes the
    // children's outer margins as its own.
    if (!IsNoneStyle(style) || c.*a.otherOptionGiven)
    {
        RectOffset* padding = srt::Checked(style->get_padding());
        leadPad = Mathf::Max((padding->*a.lead)(), leadMin);
        trailPad = Mathf::Max((padding->*a.trail)(), trailMin);
    }
    else
    {
        // Written to the container's private margin object; the style's margin object is shared
        // and must not be changed by a measurement.
        RectOffset* own = srt::Checked(c.m_ContainerMargin);
        (own->*a.setLead)(leadMin);
        (own->*a.setTrail)(trailMin);
    }
    // A minimum set earlier by a constraint survives if it is larger. Children needing 62 with 2
    // and 4 at the edges give 68, so an earlier minimum of 100 stays and one of 40 rises to 68.
    c.*a.min = Mathf::Max(c.*a.min, c.*a.childMin + static_cast<float>(leadPad) + static_cast<float>(trailPad));
    // A maximum of 0 means that none was set: the container then takes its maximum from the
    // children and becomes as stretchable as they are, plus one if its style stretches. With an
    // explicit maximum it does not stretch at all.
    if (c.*a.max == 0.0f)
    {
        c.*a.stretch += c.*a.childStretch + ((style->*a.stretchFlag)() ? 1 : 0);
        c.*a.max = c.*a.childMax + static_cast<float>(leadPad) + static_cast<float>(trailPad);
    }
    else
    {
        c.*a.stretch = 0;
    }
    // Keeps the maximum from falling below the minimum, which placing relies on when it clamps or
    // interpolates between the two.
    c.*a.max = Mathf::Max(c.*a.max, c.*a.min);
    // A fixed size in the style overrides the children and the constraints, so it has to be
    // applied last.
    const float fixedSize = (style->*a.fixedSize)();
    if (fixedSize != 0.0f)
    {
        c.*a.min = fixedSize;
        c.*a.max = fixedSize;
        c.*a.stretch = 0;
    }
}

// Places the children one after the other along the axis they stack on.
void Distribute(GUILayoutContainer& c, const Axis& a, float position, float size)
{
    GUIStyle* style = srt::Checked(c.m_LayoutStyle);
    srt::List<GUILayoutCell*>* children = srt::Checked(c.children);
    GUILayoutCell* const* items = children->_items->data();
    const int32_t count = children->_size;
    // A styled container keeps its edges free inside the given size. For the none style the given
    // position and size are used whole, because Measure put the outer margins into the container's
    // own margin.
    if (!IsNoneStyle(style))
    {
        RectOffset* padding = srt::Checked(style->get_padding());
        int32_t lead = (padding->*a.lead)();
        int32_t trail = (padding->*a.trail)();
        // Uses the same overlap of padding and edge margins as Measure. The count is tested
        // because the first and last child are read here.
        if (count > 0)
        {
            lead = Mathf::Max(lead, (srt::Checked(srt::Checked(items[0])->get_margin())->*a.lead)());
            trail = Mathf::Max(trail, (srt::Checked(srt::Checked(items[count - 1])->get_margin())->*a.trail)());
        }
        position += static_cast<float>(lead);
        size -= static_cast<float>(trail + lead);
    }
    const float available = size - c.spacing * static_cast<float>(count - 1);
    const float childMin = c.*a.childMin;
    const float childMax = c.*a.childMax;
    // The share of the way from minimum to maximum that each child may grow. With childMin 100,
    // childMax 200 and 150 available it is 0.5, and a child ranging from 20 to 60 gets 40. The
    // test avoids a division by zero; the scale then stays 0, which gives the minimum.
    float scale = 0.0f;
    if (childMin != childMax)
        scale = Mathf::Clamp01((available - childMin) / (childMax - childMin));
    // Room beyond all maximums is divided by stretch units. With 260 available, a childMax of 200
    // and 3 units, one unit is worth 20, so a child with stretch 2 grows by 40 and one with
    // stretch 0 stays as it is.
    float extra = 0.0f;
    if (available > childMax && c.*a.childStretch > 0)
        extra = (available - childMax) / static_cast<float>(c.*a.childStretch);
    int32_t lastMargin = 0;
    bool first = true;
    for (int32_t i = 0; i < count; ++i)
    {
        GUILayoutCell* child = srt::Checked(items[i]);
        const float childSize =
            Mathf::Lerp(child->*a.min, child->*a.max, scale) + extra * static_cast<float>(child->*a.stretch);
        if (!IsSpacer(child))
        {
            RectOffset* m = srt::Checked(child->get_margin());
            // The first counted child starts at the position itself, since its leading margin was
            // already dealt with at the container's edge. Later ones move by the larger of the two
            // adjoining margins, as in Measure.
            int32_t leadMargin = 0;
            if (!first)
                leadMargin = (m->*a.lead)();
            position += static_cast<float>(leadMargin < lastMargin ? lastMargin : leadMargin);
            lastMargin = (m->*a.trail)();
            first = false;
        }
        (child->*a.place)(RoundGUI(position), RoundGUI(childSize));
        // Advances by the unrounded size. RoundGUI is applied to the values handed to the child,
        // so its adjustment is not carried along to the children that follow.
        position += childSize + c.spacing;
    }
}

// Places every child across the whole size of the axis the children do not
// stack on.
void Span(GUILayoutContainer& c, const Axis& a, float position, float size)
{
    GUIStyle* style = srt::Checked(c.m_LayoutStyle);
    srt::List<GUILayoutCell*>* children = srt::Checked(c.children);
    GUILayoutCell* const* items = children->_items->data();
    // A stretching child takes the full extent, even past its maximum. Others are held to their
    // own limits: an extent of 190 for a child ranging from 50 to 120 gives 120, and an extent of
    // 30 gives 50.
    auto place = [&](GUILayoutCell* child, float at, float extent)
    {
        if (child->*a.stretch != 0)
            (child->*a.place)(at, extent);
        else
            (child->*a.place)(at, Mathf::Clamp(extent, child->*a.min, child->*a.max));
    };
    if (!IsNoneStyle(style))
    {
        RectOffset* padding = srt::Checked(style->get_padding());
        const int32_t padLead = (padding->*a.lead)();
        const int32_t padTrail = (padding->*a.trail)();
        for (int32_t i = 0; i < children->_size; ++i)
        {
            GUILayoutCell* child = srt::Checked(items[i]);
            RectOffset* m = srt::Checked(child->get_margin());
            // Padding and margin overlap on each side separately. At position 10 and size 200,
            // margins of 4 and 4 with padding of 6 and 2 reserve 6 and 4, so the child starts at
            // 16 with an extent of 190.
            const float lead = static_cast<float>(Mathf::Max((m->*a.lead)(), padLead));
            const float at = position + lead;
            const float extent = size - static_cast<float>(Mathf::Max((m->*a.trail)(), padTrail)) - lead;
            place(child, at, extent);
        }
        return;
    }
    RectOffset* own = srt::Checked(c.get_margin());
    const int32_t ownLead = (own->*a.lead)();
    // The area is widened by the container's margins, and each child's margins are then taken off.
    // With position 10, size 100 and own margins 4 and 6, the base is 6 with size 110: a child
    // with the same margins lands on 10 and 100, one with margins 8 and 8 on 14 and 94.
    const float basePosition = position - static_cast<float>(ownLead);
    const float baseSize = size + static_cast<float>(ownLead + (own->*a.trail)());
    for (int32_t i = 0; i < children->_size; ++i)
    {
        GUILayoutCell* child = srt::Checked(items[i]);
        RectOffset* m = srt::Checked(child->get_margin());
        const int32_t lead = (m->*a.lead)();
        const int32_t trail = (m->*a.trail)();
        place(child, basePosition + static_cast<float>(lead), baseSize - static_cast<float>(lead + trail));
    }
}

srt::String* Text(const std::string& text)
{
    return srt::StringNew(text.c_str());
}
} // namespace

// ---- GUILayoutConstraint and GUILayoutSizes ----

void GUILayoutConstraint::ctor(GUILayoutConstraintKind kind_, srt::Object* value_)
{
    // The value is a boxed number whose type follows from the kind, because TakeConstraints
    // unboxes it accordingly: float for kinds 0 to 5, int32 for 6, 7 and 13.
    kind = kind_;
    value = value_;
}

GUILayoutConstraint* GUILayoutSizes::Width(float width)
{
    GUILayoutConstraint* constraint = kvapi::NewObject<GUILayoutConstraint>();
    // Width and Height box a float, which is the type that TakeConstraints unboxes for sizes.
    constraint->ctor(GUILayoutConstraintKind::FixedWidth, srt::Box(width));
    return constraint;
}
GUILayoutConstraint* GUILayoutSizes::Height(float height)
{
    GUILayoutConstraint* constraint = kvapi::NewObject<GUILayoutConstraint>();
    constraint->ctor(GUILayoutConstraintKind::FixedHeight, srt::Box(height));
    return constraint;
}

// ---- GUILayoutCell ----

void GUILayoutCell::ctor(float minWidth_, float maxWidth_, float minHeight_, float maxHeight_, GUIStyle* style)
{
    rect = Rect{0, 0, 0, 0};
    m_LayoutStyle = GUIStyle::get_none();
    minWidth = minWidth_;
    maxWidth = maxWidth_;
    minHeight = minHeight_;
    maxHeight = maxHeight_;
    // The style comes last and goes through set_style, which also derives the stretch flags. A
    // null style is replaced, so the Checked call in TakeStyleSettings_impl has an object to work
    // on.
    set_style(style != nullptr ? style : GUIStyle::get_none());
}

void GUILayoutCell::set_style(GUIStyle* value)
{
    m_LayoutStyle = value;
    // Dispatches to the class of the object, so setting the style of a container also refreshes
    // the container's copy of the margins.
    TakeStyleSettings(value);
}

RectOffset* GUILayoutCell::get_margin_impl()
{
    return srt::Checked(m_LayoutStyle)->get_margin();
}

void GUILayoutCell::PlaceHorizontally_impl(float x, float width)
{
    // Each axis is placed on its own; until the vertical step has run, y and height still hold
    // their previous values.
    rect.x = x;
    rect.width = width;
}

void GUILayoutCell::PlaceVertically_impl(float y, float height)
{
    rect.y = y;
    rect.height = height;
}

void GUILayoutCell::TakeStyleSettings_impl(GUIStyle* style)
{
    GUIStyle* s = srt::Checked(style);
    // A fixed size in the style wins over its stretch flag, so such a cell never starts out
    // stretchable on that axis. The minimum and maximum are not touched here.
    stretchWidth = s->get_fixedWidth() == 0.0f && s->get_stretchWidth() ? 1 : 0;
    stretchHeight = s->get_fixedHeight() == 0.0f && s->get_stretchHeight() ? 1 : 0;
    m_LayoutStyle = style;
}

void GUILayoutCell::TakeConstraints_impl(GUILayoutConstraints* constraints)
{
    // No constraints is a normal case and leaves the sizes from the constructor and the style in
    // force.
    if (constraints == nullptr)
        return;
    // Constraints act in array order, and a later one can push aside an earlier one. Starting from
    // 0 and 0, a minimum of 80 followed by a maximum of 50 ends as 50 and 50; the reverse order
    // ends as 80 and 80.
    for (uintptr_t i = 0; i < constraints->length; ++i)
    {
        GUILayoutConstraint* constraint = srt::Checked(constraints->data()[i]);
        // The kind is compared as a number, so renumbering the enum would send constraints to
        // other cases. Kinds without a case are ignored here; GUILayoutContainer handles 13
        // itself.
        switch (static_cast<int32_t>(constraint->kind))
        {
        case 0:
            minWidth = maxWidth = srt::Unbox<float>(constraint->value);
            stretchWidth = 0;
            break;
        case 1:
            minHeight = maxHeight = srt::Unbox<float>(constraint->value);
            stretchHeight = 0;
            break;
        case 2:
            minWidth = srt::Unbox<float>(constraint->value);
            // Raises a smaller maximum, including one of 0. A container given this constraint
            // therefore no longer counts as having no maximum when it is measured.
            if (maxWidth < minWidth)
                maxWidth = minWidth;
            break;
        case 3:
            maxWidth = srt::Unbox<float>(constraint->value);
            if (minWidth > maxWidth)
                minWidth = maxWidth;
            // A maximum switches stretching off, since a stretching child is placed without regard
            // to its limits. A later constraint of kind 6 can switch it on again.
            stretchWidth = 0;
            break;
        case 4:
            minHeight = srt::Unbox<float>(constraint->value);
            if (maxHeight < minHeight)
                maxHeight = minHeight;
            break;
        case 5:
            maxHeight = srt::Unbox<float>(constraint->value);
            if (minHeight > maxHeight)
                minHeight = maxHeight;
            stretchHeight = 0;
            break;
        case 6:
            stretchWidth = srt::Unbox<int32_t>(constraint->value);
            break;
        case 7:
            stretchHeight = srt::Unbox<int32_t>(constraint->value);
            break;
        default:
            break;
        }
    }
    // Catches limits that came in conflict from the constructor: a minimum of 60 with a maximum of
    // 40 becomes 60 and 60. A maximum of 0 is left alone because it stands for none.
    if (maxWidth != 0.0f && maxWidth < minWidth)
        maxWidth = minWidth;
    if (maxHeight != 0.0f && maxHeight < minHeight)
        maxHeight = minHeight;
}

srt::String* GUILayoutCell::ToString_impl()
{
    std::string text;
    for (int32_t i = 0; i < indent; ++i)
        text += " ";
    srt::String* styleName =
        m_LayoutStyle != nullptr ? m_LayoutStyle->get_name() : srt::StringNew("(no style)");
    // The format takes its arguments out of order: class name, style name, then the top left and
    // bottom right corners. A rectangle at 10, 20 that is 100 wide and 30 high prints as
    // (10,20)-(110,50).
    srt::String* place = kvapi::FormatValues(
        "{1}-{0} ({2},{4})-({3},{5})",
        {styleName, srt::StringNew(srt::ClassGetFullName(klass).c_str()), srt::Box(rect.x), srt::Box(rect.x + rect.width),
         srt::Box(rect.y), srt::Box(rect.y + rect.height)});
    // A plus sign after a size range marks an axis on which the cell stretches.
    srt::String* sizes = kvapi::FormatValues(
        "   -   W: {0}-{1}{2}, H: {3}-{4}{5}",
        {srt::Box(minWidth), srt::Box(maxWidth), srt::StringNew(stretchWidth != 0 ? "+" : ""), srt::Box(minHeight),
         srt::Box(maxHeight), srt::StringNew(stretchHeight != 0 ? "+" : "")});
    return srt::StringOps::Concat(Text(text), place, sizes);
}

// ---- GUILayoutContainer ----

void GUILayoutContainer::InitFields()
{
    auto* list = kvapi::NewObject<srt::List<GUILayoutCell*>>();
    list->ctor();
    children = list;
    isVertical = true;
    placeFromZero = false;
    spacing = 0.0f;
    isWindow = false;
    // Minus one marks a container that is not the root of a window; LayoutAll tests for it to
    // choose how the root is laid out.
    windowId = -1;
    cursor = 0;
    // Starting values for the child totals; Measure replaces them once the container has children.
    childStretchX = 100;
    childStretchY = 100;
    heightOptionGiven = false;
    widthOptionGiven = false;
    childMinWidth = childMaxWidth = childMinHeight = childMaxHeight = 100.0f;
    // Each container owns its margin object, because Measure may write the children's margins into
    // it.
    RectOffset* margin = kvapi::NewObject<RectOffset>();
    margin->ctor();
    m_ContainerMargin = margin;
}

void GUILayoutContainer::ctor()
{
    // Must come before the base constructor: that one sets the style, which dispatches to the
    // container's TakeStyleSettings and writes into m_ContainerMargin.
    InitFields();
    GUILayoutCell::ctor(0, 0, 0, 0, GUIStyle::get_none());
}

void GUILayoutContainer::TakeConstraints_impl(GUILayoutConstraints* constraints)
{
    if (constraints == nullptr)
        return;
    // Calls the base version directly, which applies the sizes. The loop after it goes through the
    // same array again to note which axes were constrained and to pick up the spacing.
    GUILayoutCell::TakeConstraints_impl(constraints);
    for (uintptr_t i = 0; i < constraints->length; ++i)
    {
        GUILayoutConstraint* constraint = srt::Checked(constraints->data()[i]);
        switch (static_cast<int32_t>(constraint->kind))
        {
        case 0:
        case 2:
        case 3:
            widthOptionGiven = true;
            break;
        case 1:
        case 4:
        case 5:
            heightOptionGiven = true;
            break;
        case 13:
            // The spacing arrives as a boxed int32, unlike the sizes, and is kept as a float for
            // the layout arithmetic.
            spacing = static_cast<float>(srt::Unbox<int32_t>(constraint->value));
            break;
        default:
            break;
        }
    }
}

void GUILayoutContainer::TakeStyleSettings_impl(GUIStyle* style)
{
    GUILayoutCell::TakeStyleSettings_impl(style);
    RectOffset* margin = srt::Checked(style->get_margin());
    // Copies the four numbers instead of keeping the style's object, so that later writes by
    // Measure stay within this container.
    RectOffset* own = srt::Checked(m_ContainerMargin);
    own->set_left(margin->get_left());
    own->set_right(margin->get_right());
    own->set_top(margin->get_top());
    own->set_bottom(margin->get_bottom());
}

void GUILayoutContainer::MeasureWidth_impl()
{
    // A vertical container does not stack its children along x, so its width follows the widest
    // child with margins; a horizontal one adds the widths up.
    Measure(*this, kHorizontal, !isVertical, true);
}

void GUILayoutContainer::MeasureHeight_impl()
{
    // Across the stacking direction a horizontal container adds no margins.
    Measure(*this, kVertical, isVertical, false);
}

void GUILayoutContainer::PlaceHorizontally_impl(float x, float width)
{
    GUILayoutCell::PlaceHorizontally_impl(x, width);
    // The container's own rectangle has already received the real position. From here on x is the
    // origin for the children, so with placeFromZero their rectangles are relative to the
    // container.
    if (placeFromZero)
        x = 0;
    if (isVertical)
        Span(*this, kHorizontal, x, width);
    else
        Distribute(*this, kHorizontal, x, width);
}

void GUILayoutContainer::PlaceVertically_impl(float y, float height)
{
    GUILayoutCell::PlaceVertically_impl(y, height);
    // Nothing to place, and the container's own rectangle is already set at this point.
    if (srt::Checked(children)->_size == 0)
        return;
    if (placeFromZero)
        y = 0;
    if (isVertical)
        Distribute(*this, kVertical, y, height);
    else
        Span(*this, kVertical, y, height);
}

srt::String* GUILayoutContainer::ToString_impl()
{
    srt::String* own = GUILayoutCell::ToString_impl();
    std::string text = srt::StringToUTF8(own) + " [" + std::to_string(childMinHeight) + "]\n";
    // The indentation is a static shared by all cells. It is raised by 4 around the loop, so
    // nested containers print deeper with each level, and lowered again for whatever is printed
    // next.
    const int32_t before = indent;
    std::string outer;
    for (int32_t i = 0; i < before; ++i)
        outer += " ";
    indent += 4;
    for (int32_t i = 0; i < children->_size; ++i)
        text += srt::StringToUTF8(srt::Checked(children->_items->data()[i])->ToString()) + "\n";
    text += outer + "}";
    indent -= 4;
    return Text(text);
}

// ---- GUILayoutScrollContainer ----

void GUILayoutScrollContainer::ctor()
{
    allowHorizontalScroll = true;
    allowVerticalScroll = true;
    GUILayoutContainer::ctor();
}

void GUILayoutScrollContainer::MeasureWidth_impl()
{
    // Measure reads these two fields as limits and overwrites them, so the requested values are
    // saved first.
    const float w0 = minWidth;
    const float W0 = maxWidth;
    if (allowHorizontalScroll)
    {
        // Without limits Measure returns the natural size of the content, which is what decides
        // later whether a scrollbar is needed. If this direction may not scroll, the limits stay
        // and the container behaves like a plain one.
        minWidth = 0;
        maxWidth = 0;
    }
    GUILayoutContainer::MeasureWidth_impl();
    measuredMinWidth = minWidth;
    measuredMaxWidth = maxWidth;
    if (allowHorizontalScroll)
    {
        // Scrolling lets the container be smaller than its content. Without a requested minimum it
        // is capped at 32: content needing 500 asks its parent for 32, content needing 20 still
        // asks for 20.
        if (w0 != 0.0f)
            minWidth = w0;
        else if (minWidth > 32.0f)
            minWidth = 32.0f;
        // A requested maximum returns and ends the stretching that Measure may have taken over
        // from the children while the limit was 0.
        if (W0 != 0.0f)
        {
            maxWidth = W0;
            stretchWidth = 0;
        }
    }
}

void GUILayoutScrollContainer::PlaceHorizontally_impl(float x, float width)
{
    float clientSpace = width;
    // The vertical scrollbar and its left margin come off the room for content: 200 with a bar of
    // 15 and a margin of 1 leaves 184.
    if (needsVerticalScrollbar)
    {
        GUIStyle* bar = srt::Checked(verticalScrollbarStyle);
        clientSpace -= bar->get_fixedWidth() + static_cast<float>(srt::Checked(bar->get_margin())->get_left());
    }
    // The content does not fit, so it is laid out at its full minimum width, for example 300
    // within 184, and the visible part is moved by scrolling.
    if (allowHorizontalScroll && clientSpace < measuredMinWidth)
    {
        needsHorizontalScrollbar = true;
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
        GUILayoutContainer::PlaceHorizontally_impl(x, measuredMinWidth);
        // The base call stored the content width in rect; the container itself occupies just the
        // width its parent gave it.
        rect.width = width;
        clientWidth = measuredMinWidth;
        return;
    }
    // Decided anew on each horizontal placement. The height step reads this flag, which is one
    // reason why widths are placed before heights are measured.
    needsHorizontalScrollbar = false;
    if (allowHorizontalScroll)
    {
        minWidth = measuredMinWidth;
        maxWidth = measuredMaxWidth;
    }
    GUILayoutContainer::PlaceHorizontally_impl(x, clientSpace);
    rect.width = width;
    clientWidth = clientSpace;
}

void GUILayoutScrollContainer::MeasureHeight_impl()
{
    const float h0 = minHeight;
    const float H0 = maxHeight;
    if (allowVerticalScroll)
    {
        minHeight = 0;
        maxHeight = 0;
    }
    GUILayoutContainer::MeasureHeight_impl();
    // Stored before the scrollbar is added, because PlaceVertically compares this with a space
    // from which the scrollbar has already been taken off.
    measuredMinHeight = minHeight;
    measuredMaxHeight = maxHeight;
    // A horizontal scrollbar uses up height, so its height and top margin are added to what the
    // container asks for.
    if (needsHorizontalScrollbar)
    {
        GUIStyle* bar = srt::Checked(horizontalScrollbarStyle);
        const float barHeight = bar->get_fixedHeight() + static_cast<float>(srt::Checked(bar->get_margin())->get_top());
        minHeight += barHeight;
        maxHeight += barHeight;
    }
    if (allowVerticalScroll)
    {
        // The limits return as for the width. The cap of 32 applies to content and scrollbar
        // together.
        if (h0 != 0.0f)
            minHeight = h0;
        else if (minHeight > 32.0f)
            minHeight = 32.0f;
        if (H0 != 0.0f)
        {
            maxHeight = H0;
            stretchHeight = 0;
        }
    }
}

void GUILayoutScrollContainer::PlaceVertically_impl(float y, float height)
{
    float clientSpace = height;
    if (needsHorizontalScrollbar)
    {
        GUIStyle* bar = srt::Checked(horizontalScrollbarStyle);
        clientSpace -= bar->get_fixedHeight() + static_cast<float>(srt::Checked(bar->get_margin())->get_top());
    }
    if (allowVerticalScroll && clientSpace < measuredMinHeight)
    {
        // A vertical scrollbar turns out to be needed after the widths were placed without room
        // for it. The children are placed again in the narrower width, and the heights are
        // measured again because they may depend on it.
        if (!needsHorizontalScrollbar && !needsVerticalScrollbar)
        {
            GUIStyle* bar = srt::Checked(verticalScrollbarStyle);
            clientWidth = rect.width - bar->get_fixedWidth() -
                          static_cast<float>(srt::Checked(bar->get_margin())->get_left());
            // Never narrower than the content's minimum, so the repeated placement does not call
            // for a horizontal scrollbar. From a width of 200, a bar of 15 and a margin of 1 leave
            // 184; content needing 190 keeps 190.
            if (clientWidth < measuredMinWidth)
                clientWidth = measuredMinWidth;
            const float outerWidth = rect.width;
            PlaceHorizontally_impl(rect.x, clientWidth);
            MeasureHeight_impl();
            // The repeated placement wrote the narrower width into rect; the container keeps its
            // outer width.
            rect.width = outerWidth;
        }
        // The content is placed at its full measured height, with the limits exchanged for the
        // duration of the call. Afterwards the container has its own limits and the height its
        // parent gave it, while clientHeight keeps the content height.
        const float savedMin = minHeight;
        const float savedMax = maxHeight;
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
        GUILayoutContainer::PlaceVertically_impl(y, measuredMinHeight);
        minHeight = savedMin;
        maxHeight = savedMax;
        rect.height = height;
        clientHeight = measuredMinHeight;
        return;
    }
    if (allowVerticalScroll)
    {
        minHeight = measuredMinHeight;
        maxHeight = measuredMaxHeight;
    }
    // The content fits, so it is placed in the space left beside a horizontal scrollbar; rect then
    // gets the full height back.
    GUILayoutContainer::PlaceVertically_impl(y, clientSpace);
    rect.height = height;
    clientHeight = clientSpace;
}

// ---- GUILayoutCache ----

void GUILayoutCache::ctor()
{
    root = NewContainer();
    ObjectStack* stack = kvapi::NewObject<ObjectStack>();
    stack->ctor();
    openContainers = stack;
    windowContainers = NewContainer();
    // The root lies at the bottom of the stack, so a cache that has not seen a layout event still
    // has an open container.
    openContainers->Push(root);
}

// ---- GUILayoutUtility ----

void GUILayoutUtility::StaticInitializer()
{
    auto* owners = kvapi::NewObject<CacheTable>();
    owners->ctor();
    s_OwnerCaches = owners;
    auto* windows = kvapi::NewObject<CacheTable>();
    windows->ctor();
    s_WindowCaches = windows;
    // The active cache is an object of its own and is in neither table; SelectCache copies
    // references into it. The spacer style is not created here but on first use.
    GUILayoutCache* active = kvapi::NewObject<GUILayoutCache>();
    active->ctor();
    s_ActiveCache = active;
}

void GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(int32_t windowId, Rect& value)
{
    KV_BINDING(void(int32_t, Rectf*),
               "KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,KavelEngine.Rect&)")
    (windowId, &kvapi::ToBindingRecord<Rectf>(value));
}

void GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(int32_t windowId, Rect& r)
{
    KV_BINDING(void(int32_t, const Rectf*),
               "KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,KavelEngine.Rect&)")
    (windowId, &kvapi::ToBindingRecord<const Rectf>(r));
}

Rect GUILayoutUtility::Internal_GetWindowRect(int32_t windowId)
{
    // The binding writes its answer through the reference, so the rectangle has a defined value
    // before the call.
    Rect value{0, 0, 0, 0};
    INTERNAL_CALL_Internal_GetWindowRect(windowId, value);
    return value;
}

GUILayoutCache* GUILayoutUtility::get_activeCache()
{
    // StaticInitializer creates the active cache, so the class constructor has to run before the
    // field is read.
    kvapi::RunClassConstructor<GUILayoutUtility>();
    return s_ActiveCache;
}

GUILayoutCache* GUILayoutUtility::SelectCache(int32_t id, bool isWindow)
{
    kvapi::RunClassConstructor<GUILayoutUtility>();
    // Owners and windows have separate tables, so the same number can stand for one of each
    // without a clash.
    CacheTable* table = isWindow ? s_WindowCaches : s_OwnerCaches;
    GUILayoutCache* cache = nullptr;
    if (!table->TryGetValue(id, cache))
    {
        cache = kvapi::NewObject<GUILayoutCache>();
        cache->ctor();
        // Stored at once, so that the events following a layout event find the tree that was built
        // in it.
        table->set_Item(id, cache);
    }
    // The references are copied and the active object stays the same, so code holding it sees the
    // switch. The stack is then shared by both, but assigning a new root to one does not change
    // the other.
    s_ActiveCache->root = cache->root;
    s_ActiveCache->openContainers = cache->openContainers;
    s_ActiveCache->windowContainers = cache->windowContainers;
    return cache;
}

namespace
{
// A new tree for the cache and the active cache: the root is the only open container.
void StartTree(GUILayoutCache* cache, GUILayoutContainer* root)
{
    GUILayoutCache* active = GUILayoutUtility::s_ActiveCache;
    // The new root goes into both objects: the active cache for this event, and the stored one so
    // that SelectCache finds it in the next.
    cache->root = root;
    active->root = root;
    // This clears the stored cache's stack too, because SelectCache made both refer to the same
    // one. Containers left open by an earlier pass are dropped here.
    srt::Checked(active->openContainers)->Clear();
    active->openContainers->Push(root);
    GUILayoutContainer* windows = NewContainer();
    cache->windowContainers = windows;
    active->windowContainers = windows;
}

void ReuseTree(GUILayoutCache* cache)
{
    GUILayoutCache* active = GUILayoutUtility::s_ActiveCache;
    // Nothing is created or cleared: the containers keep the rectangles computed in the last
    // layout event.
    active->root = cache->root;
    active->windowContainers = cache->windowContainers;
    active->openContainers = cache->openContainers;
}

float ScreenExtent(int32_t pixels)
{
    // Layout works in points, the screen is given in pixels: 1920 pixels at 2 pixels per point are
    // 960 points.
    return static_cast<float>(pixels) / GUIUtility::get_pixelsPerPoint();
}
} // namespace

void GUILayoutUtility::BeginPass(int32_t id)
{
    GUILayoutCache* cache = SelectCache(id, false);
    if (IsLayoutEvent())
        StartTree(cache, NewContainer());
    else
        ReuseTree(cache);
}

void GUILayoutUtility::BeginWindowPass(int32_t windowId, GUIStyle* style, GUILayoutConstraints* constraints)
{
    GUILayoutCache* cache = SelectCache(windowId, true);
    if (!IsLayoutEvent())
    {
        ReuseTree(cache);
        return;
    }
    GUILayoutContainer* root = NewContainer();
    // The style comes before the constraints because it sets the stretch flags anew and would undo
    // what a constraint had decided.
    root->set_style(style);
    root->windowId = windowId;
    if (constraints != nullptr)
        root->TakeConstraints(constraints);
    StartTree(cache, root);
}

void GUILayoutUtility::LayoutAll()
{
    kvapi::RunClassConstructor<GUILayoutUtility>();
    GUILayoutContainer* root = srt::Checked(s_ActiveCache->root);
    if (root->windowId == -1)
    {
        root->MeasureWidth();
        // The root grows no further than its content can use: with 960 points of screen and a
        // maximum of 300 it gets 300.
        root->PlaceHorizontally(0, Mathf::Min(ScreenExtent(Screen::get_width()), root->maxWidth));
        root->MeasureHeight();
        root->PlaceVertically(0, Mathf::Min(ScreenExtent(Screen::get_height()), root->maxHeight));
    }
    else
    {
        LayoutOneContainer(root);
    }
    // Floating containers have their own positions and limits, so they are laid out separately
    // after the root's tree.
    LayoutFloatingContainers(s_ActiveCache->windowContainers);
}

void GUILayoutUtility::LayoutToScreen()
{
    kvapi::RunClassConstructor<GUILayoutUtility>();
    GUILayoutContainer* root = srt::Checked(s_ActiveCache->root);
    root->MeasureWidth();
    // Unlike LayoutAll, this gives the root the whole screen whatever its maximum, and it does not
    // treat a window root differently.
    root->PlaceHorizontally(0, ScreenExtent(Screen::get_width()));
    root->MeasureHeight();
    root->PlaceVertically(0, ScreenExtent(Screen::get_height()));
    LayoutFloatingContainers(s_ActiveCache->windowContainers);
}

void GUILayoutUtility::LayoutFloatingContainers(GUILayoutContainer* container)
{
    srt::List<GUILayoutCell*>* children = srt::Checked(srt::Checked(container)->children);
    for (int32_t i = 0; i < children->_size; ++i)
        LayoutOneContainer(srt::Unbox<GUILayoutContainer*>(children->_items->data()[i]));
    // The cursor goes back to the first child once all of them have been laid out.
    container->cursor = 0;
}

void GUILayoutUtility::LayoutOneContainer(GUILayoutContainer* c)
{
    srt::Checked(c);
    if (!c->isWindow)
    {
        // Taken before measuring, which may raise both limits to fit the content. With limits of
        // 100 and 300 and content needing 400, the measured maximum is 400 and the clamp brings it
        // back to 300. The position is the one already in rect.
        const float w0 = c->minWidth;
        const float W0 = c->maxWidth;
        c->MeasureWidth();
        c->PlaceHorizontally(c->rect.x, Mathf::Clamp(c->maxWidth, w0, W0));
        const float h0 = c->minHeight;
        const float H0 = c->maxHeight;
        c->MeasureHeight();
        c->PlaceVertically(c->rect.y, Mathf::Clamp(c->maxHeight, h0, H0));
        return;
    }
    c->MeasureWidth();
    // For a window the engine holds the current rectangle. Its size is fitted to the measured
    // limits, so a width of 200 with limits of 250 and 400 becomes 250.
    const Rect r = Internal_GetWindowRect(c->windowId);
    c->PlaceHorizontally(r.x, Mathf::Clamp(r.width, c->minWidth, c->maxWidth));
    c->MeasureHeight();
    c->PlaceVertically(r.y, Mathf::Clamp(r.height, c->minHeight, c->maxHeight));
    // Reports the fitted rectangle back, so that the engine's window matches the layout.
    Internal_MoveWindow(c->windowId, c->rect);
}

GUIStyle* GUILayoutUtility::get_spacerStyle()
{
    // Created once and then reused, because IsSpacer recognises spacers by this very object; a new
    // style per call would turn earlier spacers into ordinary cells.
    if (s_SpacerStyle == nullptr)
    {
        GUIStyle* style = kvapi::NewObject<GUIStyle>();
        style->ctor();
        s_SpacerStyle = style;
    }
    // The style object is shared, so its width stretching is switched off again on each request.
    s_SpacerStyle->set_stretchWidth(false);
    return s_SpacerStyle;
}

// ---- Registration ----

void GUILayoutConstraint::RegisterClass(srt::ClassBuilder<GUILayoutConstraint>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&GUILayoutConstraint::kind>("kind");
    c.field<&GUILayoutConstraint::value>("value");
    c.constructor<&GUILayoutConstraint::ctor>();
}

void GUILayoutSizes::RegisterClass(srt::ClassBuilder<GUILayoutSizes>& c)
{
    // Abstract and sealed together is how the .NET type system marks a static class, one that can
    // be neither created nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&GUILayoutSizes::Width>("Width");
    c.method<&GUILayoutSizes::Height>("Height");
}

void GUILayoutCell::RegisterClass(srt::ClassBuilder<GUILayoutCell>& c)
{
    c.field<&GUILayoutCell::minWidth>("minWidth");
    c.field<&GUILayoutCell::maxWidth>("maxWidth");
    c.field<&GUILayoutCell::minHeight>("minHeight");
    c.field<&GUILayoutCell::maxHeight>("maxHeight");
    c.field<&GUILayoutCell::rect>("rect");
    c.field<&GUILayoutCell::stretchWidth>("stretchWidth");
    c.field<&GUILayoutCell::stretchHeight>("stretchHeight");
    c.field<&GUILayoutCell::m_LayoutStyle>("m_LayoutStyle", srt::Private);
    c.static_field<&GUILayoutCell::indent>("indent", srt::Private);
    c.constructor<&GUILayoutCell::ctor>();
    c.method<&GUILayoutCell::get_style>("get_style");
    c.method<&GUILayoutCell::set_style>("set_style");
    c.virtual_method<&GUILayoutCell::ToString_impl>("ToString");
    // The layout's own virtual operations, in their slot order.
    c.virtual_method<&GUILayoutCell::get_margin_impl>("get_margin");
    // The position in this sequence determines the slot, so a new operation placed in the middle
    // would shift the ones after it.
    c.virtual_method<&GUILayoutCell::MeasureWidth_impl>("MeasureWidth");
    c.virtual_method<&GUILayoutCell::MeasureHeight_impl>("MeasureHeight");
    c.virtual_method<&GUILayoutCell::PlaceHorizontally_impl>("PlaceHorizontally");
    c.virtual_method<&GUILayoutCell::PlaceVertically_impl>("PlaceVertically");
    c.virtual_method<&GUILayoutCell::TakeStyleSettings_impl>("TakeStyleSettings");
    c.virtual_method<&GUILayoutCell::TakeConstraints_impl>("TakeConstraints");
}

void GUILayoutContainer::RegisterClass(srt::ClassBuilder<GUILayoutContainer>& c)
{
    c.extends<GUILayoutCell>();
    c.field<&GUILayoutContainer::children>("children");
    c.field<&GUILayoutContainer::isVertical>("isVertical");
    c.field<&GUILayoutContainer::placeFromZero>("placeFromZero");
    c.field<&GUILayoutContainer::spacing>("spacing");
    c.field<&GUILayoutContainer::isWindow>("isWindow");
    c.field<&GUILayoutContainer::windowId>("windowId");
    c.field<&GUILayoutContainer::cursor>("cursor");
    c.field<&GUILayoutContainer::childStretchX>("childStretchX", srt::Family);
    c.field<&GUILayoutContainer::childStretchY>("childStretchY", srt::Family);
    c.field<&GUILayoutContainer::heightOptionGiven>("heightOptionGiven", srt::Private);
    c.field<&GUILayoutContainer::widthOptionGiven>("widthOptionGiven", srt::Private);
    c.field<&GUILayoutContainer::childMinWidth>("childMinWidth", srt::Family);
    c.field<&GUILayoutContainer::childMaxWidth>("childMaxWidth", srt::Family);
    c.field<&GUILayoutContainer::childMinHeight>("childMinHeight", srt::Family);
    c.field<&GUILayoutContainer::childMaxHeight>("childMaxHeight", srt::Family);
    c.field<&GUILayoutContainer::m_ContainerMargin>("m_ContainerMargin", srt::Private);
    c.constructor<&GUILayoutContainer::ctor>();
    c.method<&GUILayoutContainer::RewindCursor>("RewindCursor");
    c.virtual_method<&GUILayoutContainer::ToString_impl>("ToString");
    // Registered under the names used by GUILayoutCell, so that a call through a cell pointer
    // reaches the container's versions.
    c.virtual_method<&GUILayoutContainer::get_margin_impl>("get_margin");
    c.virtual_method<&GUILayoutContainer::MeasureWidth_impl>("MeasureWidth");
    c.virtual_method<&GUILayoutContainer::MeasureHeight_impl>("MeasureHeight");
    c.virtual_method<&GUILayoutContainer::PlaceHorizontally_impl>("PlaceHorizontally");
    c.virtual_method<&GUILayoutContainer::PlaceVertically_impl>("PlaceVertically");
    c.virtual_method<&GUILayoutContainer::TakeStyleSettings_impl>("TakeStyleSettings");
    c.virtual_method<&GUILayoutContainer::TakeConstraints_impl>("TakeConstraints");
}

void GUILayoutScrollContainer::RegisterClass(srt::ClassBuilder<GUILayoutScrollContainer>& c)
{
    c.extends<GUILayoutContainer>();
    c.field<&GUILayoutScrollContainer::measuredMinWidth>("measuredMinWidth");
    c.field<&GUILayoutScrollContainer::measuredMaxWidth>("measuredMaxWidth");
    c.field<&GUILayoutScrollContainer::measuredMinHeight>("measuredMinHeight");
    c.field<&GUILayoutScrollContainer::measuredMaxHeight>("measuredMaxHeight");
    c.field<&GUILayoutScrollContainer::clientWidth>("clientWidth");
    c.field<&GUILayoutScrollContainer::clientHeight>("clientHeight");
    c.field<&GUILayoutScrollContainer::allowHorizontalScroll>("allowHorizontalScroll");
    c.field<&GUILayoutScrollContainer::allowVerticalScroll>("allowVerticalScroll");
    c.field<&GUILayoutScrollContainer::needsHorizontalScrollbar>("needsHorizontalScrollbar");
    c.field<&GUILayoutScrollContainer::needsVerticalScrollbar>("needsVerticalScrollbar");
    c.field<&GUILayoutScrollContainer::horizontalScrollbarStyle>("horizontalScrollbarStyle");
    c.field<&GUILayoutScrollContainer::verticalScrollbarStyle>("verticalScrollbarStyle");
    c.constructor<&GUILayoutScrollContainer::ctor>();
    // Measuring and placing are replaced here; margins, style settings and constraints are not
    // listed and stay as the container has them.
    c.virtual_method<&GUILayoutScrollContainer::MeasureWidth_impl>("MeasureWidth");
    c.virtual_method<&GUILayoutScrollContainer::PlaceHorizontally_impl>("PlaceHorizontally");
    c.virtual_method<&GUILayoutScrollContainer::MeasureHeight_impl>("MeasureHeight");
    c.virtual_method<&GUILayoutScrollContainer::PlaceVertically_impl>("PlaceVertically");
}

void GUILayoutCache::RegisterClass(srt::ClassBuilder<GUILayoutCache>& c)
{
    c.flags(srt::TypeSealed);
    c.field<&GUILayoutCache::root>("root");
    c.field<&GUILayoutCache::openContainers>("openContainers");
    c.field<&GUILayoutCache::windowContainers>("windowContainers");
    c.constructor<&GUILayoutCache::ctor>();
}

void GUILayoutUtility::RegisterClass(srt::ClassBuilder<GUILayoutUtility>& c)
{
    c.static_field<&GUILayoutUtility::s_OwnerCaches>("s_OwnerCaches", srt::Private);
    c.static_field<&GUILayoutUtility::s_WindowCaches>("s_WindowCaches", srt::Private);
    c.static_field<&GUILayoutUtility::s_ActiveCache>("s_ActiveCache", srt::Private);
    c.static_field<&GUILayoutUtility::s_SpacerStyle>("s_SpacerStyle", srt::Private);
    c.method<&GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect>("INTERNAL_CALL_Internal_GetWindowRect",
                                                                      srt::Private);
    c.method<&GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow>("INTERNAL_CALL_Internal_MoveWindow", srt::Private);
    c.method<&GUILayoutUtility::Internal_GetWindowRect>("Internal_GetWindowRect", srt::Private);
    c.method<&GUILayoutUtility::Internal_MoveWindow>("Internal_MoveWindow", srt::Private);
    c.method<&GUILayoutUtility::SelectCache>("SelectCache");
    c.method<&GUILayoutUtility::BeginPass>("BeginPass");
    c.method<&GUILayoutUtility::BeginWindowPass>("BeginWindowPass");
    c.method<&GUILayoutUtility::LayoutAll>("LayoutAll");
    c.method<&GUILayoutUtility::LayoutToScreen>("LayoutToScreen");
    c.method<&GUILayoutUtility::LayoutFloatingContainers>("LayoutFloatingContainers");
    c.method<&GUILayoutUtility::LayoutOneContainer>("LayoutOneContainer");
    c.method<&GUILayoutUtility::get_spacerStyle>("get_spacerStyle");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterGUILayoutTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // Script code sees these names, while the switches in TakeConstraints_impl work with the
    // numbers behind them.
    image.add_enum<GUILayoutConstraintKind>("KavelEngine", "GUILayoutConstraintKind",
                                            [](srt::EnumBuilder<GUILayoutConstraintKind>& e)
                                            {
                                                e.value("FixedWidth", GUILayoutConstraintKind::FixedWidth);
                                                e.value("FixedHeight", GUILayoutConstraintKind::FixedHeight);
                                                e.value("MinWidth", GUILayoutConstraintKind::MinWidth);
                                                e.value("MaxWidth", GUILayoutConstraintKind::MaxWidth);
                                                e.value("MinHeight", GUILayoutConstraintKind::MinHeight);
                                                e.value("MaxHeight", GUILayoutConstraintKind::MaxHeight);
                                                e.value("StretchWidth", GUILayoutConstraintKind::StretchWidth);
                                                e.value("StretchHeight", GUILayoutConstraintKind::StretchHeight);
                                                e.value("Spacing", GUILayoutConstraintKind::Spacing);
                                            });
    image.add<GUILayoutConstraint>("KavelEngine", "GUILayoutConstraint");
    image.add<GUILayoutSizes>("KavelEngine", "GUILayoutSizes");
    // Base types are added ahead of the types that extend them: cell, container, then scroll
    // container.
    image.add<GUILayoutCell>("KavelEngine", "GUILayoutCell");
    image.add<GUILayoutContainer>("KavelEngine", "GUILayoutContainer");
    image.add<GUILayoutScrollContainer>("KavelEngine", "GUILayoutScrollContainer");
    image.add<GUILayoutCache>("KavelEngine", "GUILayoutCache");
    image.add<GUILayoutUtility>("KavelEngine", "GUILayoutUtility");
    // The instantiations needed by this layout code are registered too: the child list of a
    // container and the tables that map an id to its cache.
    image.add_generic<srt::List<GUILayoutCell*>>();
    srt::RegisterDictionary<int32_t, GUILayoutCache*>(image);
}
} // namespace kvapi
