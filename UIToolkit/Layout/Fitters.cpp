/*
 * Scales canvases to the screen and sizes rects to their content or to an aspect ratio, then
 * describes these components to the script runtime. On the canvas side, a dispatcher picks one
 * handler by render mode and scale mode, and each handler ends in two setters that write to the
 * canvas when the number differs from the last one written. The content fitter asks the layout
 * system to rebuild when a fit mode changes, and takes minimum or preferred sizes from it. The
 * aspect fitter computes the size itself from the rect or its parent and writes it directly. The
 * registration code at the end repeats the names of fields, methods and enum values, so a change
 * to a member has to be carried through there too.
 */
#include "UIToolkit/Layout/Fitters.h"

#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/UIToolkitRegistration.h"

#include <cmath>

namespace KavelEngine::UI
{
// ---- CanvasScaler ------------------------------------------------------------------------------

void CanvasScaler::ctor()
{
    // The defaults are all in place before the base constructor runs, so code reached from it
    // already finds them set.
    m_UiScaleMode = ScaleMode::ConstantPixelSize;
    m_ReferencePixelsPerUnit = 100.0f;
    m_ScaleFactor = 1.0f;
    m_ReferenceResolution = Vector2{800.0f, 600.0f};
    m_ScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    m_MatchWidthOrHeight = 0.0f;
    m_PhysicalUnit = Unit::Points;
    m_FallbackScreenDPI = 96.0f;
    m_DefaultSpriteDPI = 96.0f;
    m_DynamicPixelsPerUnit = 1.0f;
    // These two stand for what the canvas is taken to hold before the first write. They equal the
    // values OnDisable_impl puts back, so a first result of 1 or 100 causes no write.
    m_PrevScaleFactor = 1.0f;
    m_PrevReferencePixelsPerUnit = 100.0f;
    UIBehaviour::ctor();
}

// A component near zero keeps its sign (zero counts as positive), so the
// screen ratios never divide by zero.
void CanvasScaler::set_referenceResolution(Vector2 value)
{
    // The interval is open: a component of exactly 0.00001 or -0.00001 is kept as given. For
    // example (0, 600) is stored as (0.00001, 600), and (-0.000001, 600) as (-0.00001, 600).
    constexpr float kMinimum = 0.00001f;
    m_ReferenceResolution = value;
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        const float component = m_ReferenceResolution.get_Item(axis);
        if (component > -kMinimum && component < kMinimum)
            m_ReferenceResolution.set_Item(axis, kMinimum * Mathf::Sign(component));
    }
}

// The canvas is looked up again on each enable, and the scale is applied at once. The lookup has
// to come first, because Handle and both setters do nothing while m_Canvas is null.
void CanvasScaler::OnEnable_impl()
{
    m_Canvas = GetComponent<Canvas>();
    Handle();
}

// Puts the canvas back to the neutral 1 and 100 whatever the scale mode. Going through the setters
// also updates the remembered values, so the next enable compares against what the canvas really
// holds and writes its scale again.
void CanvasScaler::OnDisable_impl()
{
    SetScaleFactor(1.0f);
    SetReferencePixelsPerUnit(100.0f);
}

// Chooses the one handler that applies now. Running it repeatedly is cheap, since the setters drop
// values that have not changed.
void CanvasScaler::Handle_impl()
{
    // Only a root canvas is scaled from here. For a nested one the function leaves before any
    // handler, so its factors stay as they are.
    if (m_Canvas == nullptr || !m_Canvas->get_isRootCanvas())
        return;
    // This test comes before the switch because render mode 2 overrides m_UiScaleMode: screen size
    // and DPI then play no part, and the factor is m_DynamicPixelsPerUnit.
    if (m_Canvas->get_renderMode() == 2)
    {
        HandleWorldCanvas();
        return;
    }
    switch (m_UiScaleMode)
    {
    case ScaleMode::ConstantPixelSize:
        HandleConstantPixelSize();
        break;
    case ScaleMode::ScaleWithScreenSize:
        HandleScaleWithScreenSize();
        break;
    case ScaleMode::ConstantPhysicalSize:
        HandleConstantPhysicalSize();
        break;
    }
}

void CanvasScaler::HandleWorldCanvas_impl()
{
    // m_DynamicPixelsPerUnit takes the place of m_ScaleFactor here, so changing m_ScaleFactor has
    // no effect on a canvas handled by this path.
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize_impl()
{
    // The factor is used as stored, so elements keep their pixel size when the screen resolution
    // changes.
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Matching in log space: a match of 0.5 gives the geometric mean of the ratios.
void CanvasScaler::HandleScaleWithScreenSize_impl()
{
    const Vector2 screenSize{static_cast<float>(Screen::get_width()), static_cast<float>(Screen::get_height())};
    // Each ratio says how many times the reference fits on the screen along one axis. A 1600x300
    // screen with the default 800x600 reference gives 2 and 0.5.
    const float ratioX = screenSize.x / m_ReferenceResolution.x;
    const float ratioY = screenSize.y / m_ReferenceResolution.y;
    float scaleFactor = 0.0f;
    switch (m_ScreenMatchMode)
    {
    case ScreenMatchMode::MatchWidthOrHeight:
    {
        // Logarithms make doubling and halving weigh the same. Ratios 2 and 0.5 become 1 and -1, a
        // match of 0.5 lands on 0, and 2 to the power 0 is 1, whereas a plain average would give
        // 1.25. A match of 0 returns the width ratio and a match of 1 the height ratio.
        const float logWidth = Mathf::Log(ratioX, 2.0f);
        const float logHeight = Mathf::Log(ratioY, 2.0f);
        scaleFactor = Mathf::Pow(2.0f, Mathf::Lerp(logWidth, logHeight, m_MatchWidthOrHeight));
        break;
    }
    // The smaller ratio keeps the screen, divided by the factor, at least as large as the
    // reference on both axes. A 1600x600 screen against 800x600 has ratios 2 and 1, so the factor
    // is 1 and the area is 1600x600.
    case ScreenMatchMode::Expand:
        scaleFactor = Mathf::Min(ratioX, ratioY);
        break;
    // The larger ratio keeps that area within the reference on both axes. The same 1600x600 screen
    // gets factor 2 and an area of 800x300.
    case ScreenMatchMode::Shrink:
        scaleFactor = Mathf::Max(ratioX, ratioY);
        break;
    }
    SetScaleFactor(scaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Makes one UI unit equal one physical unit by dividing the dots per inch by the number of units
// per inch.
void CanvasScaler::HandleConstantPhysicalSize_impl()
{
    const float currentDpi = Screen::get_dpi();
    // A reported DPI of 0 means the screen density is unknown, and only then is the fallback used.
    const float dpi = currentDpi == 0.0f ? m_FallbackScreenDPI : currentDpi;
    // targetDpi is the number of chosen units in one inch, so the starting value of 1 amounts to
    // inches. A unit added to the enum needs its own case below, or it will be scaled as inches.
    float targetDpi = 1.0f;
    switch (m_PhysicalUnit)
    {
    case Unit::Centimeters:
        targetDpi = 2.54f;
        break;
    case Unit::Millimeters:
        targetDpi = 25.4f;
        break;
    case Unit::Inches:
        targetDpi = 1.0f;
        break;
    case Unit::Points:
        targetDpi = 72.0f;
        break;
    case Unit::Picas:
        targetDpi = 6.0f;
        break;
    }
    // With 96 DPI and points this gives 96 / 72, about 1.333 pixels for each point.
    SetScaleFactor(dpi / targetDpi);
    // The reference is corrected by the same unit count, so that sprites keep their physical size
    // whichever unit is chosen. With the defaults and points it is 100 * 72 / 96 = 75.
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * targetDpi / m_DefaultSpriteDPI);
}

// Writes to the canvas only on a real change. The comparison is exact, so even a tiny difference
// goes through.
void CanvasScaler::SetScaleFactor(float scaleFactor)
{
    if (scaleFactor == m_PrevScaleFactor || m_Canvas == nullptr)
        return;
    m_Canvas->set_scaleFactor(scaleFactor);
    // Remembered only after the canvas has received it. If the value were stored before the null
    // check, a later call with a canvas present would take it as already applied and skip it.
    m_PrevScaleFactor = scaleFactor;
}

// Works like SetScaleFactor but with its own remembered value, so either number can change without
// the other being written again.
void CanvasScaler::SetReferencePixelsPerUnit(float referencePixelsPerUnit)
{
    if (referencePixelsPerUnit == m_PrevReferencePixelsPerUnit || m_Canvas == nullptr)
        return;
    m_Canvas->set_referencePixelsPerUnit(referencePixelsPerUnit);
    m_PrevReferencePixelsPerUnit = referencePixelsPerUnit;
}

// ---- ContentSizeFitter -------------------------------------------------------------------------

RectTransform* ContentSizeFitter::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    // Setting the same mode again returns here and so costs no layout rebuild.
    if (value == m_HorizontalFit)
        return;
    m_HorizontalFit = value;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (value == m_VerticalFit)
        return;
    m_VerticalFit = value;
    SetDirty();
}

// Requests a rebuild rather than resizing on the spot. While the component is inactive nothing is
// requested, though the setters have already stored the new mode.
void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// Resizes the rect along one axis: 0 uses the horizontal mode, and any other value the vertical
// one.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    // An unconstrained axis is left untouched, so its size remains under the control of whatever
    // else sets it.
    if (fitting == FitMode::Unconstrained)
        return;
    RectTransform* rect = get_rectTransform();
    // Every mode other than MinSize that gets this far is treated as PreferredSize, which would
    // include a mode newly added to the enum.
    const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect, axis)
                                                   : LayoutUtility::GetPreferredSize(rect, axis);
    // The cast relies on RectTransform::Axis numbering horizontal as 0 and vertical as 1, the same
    // as the axis argument.
    rect->SetSizeWithCurrentAnchors(static_cast<RectTransform::Axis>(axis), size);
}

// ---- AspectRatioFitter -------------------------------------------------------------------------

void AspectRatioFitter::ctor()
{
    // With mode None, UpdateRect changes nothing, so a newly built fitter leaves its rect alone
    // until a mode is chosen.
    m_AspectMode = AspectMode::None;
    m_AspectRatio = 1.0f;
    UIBehaviour::ctor();
}

RectTransform* AspectRatioFitter::get_rectTransform()
{
    return CachedRectTransform(this, m_Rect);
}

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    if (value == m_AspectMode)
        return;
    m_AspectMode = value;
    SetDirty();
}

// Exact comparison: a NaN is never equal, so it always updates.
void AspectRatioFitter::set_aspectRatio(float value)
{
    if (value == m_AspectRatio)
        return;
    m_AspectRatio = value;
    SetDirty();
}

// Applies the current mode directly to the rect. m_AspectRatio is width divided by height
// throughout.
void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    RectTransform* rect = get_rectTransform();
    switch (m_AspectMode)
    {
    // The width is read and only the height is written: width 200 with ratio 2 gives height 100.
    case AspectMode::WidthControlsHeight:
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, rect->get_rect().get_width() / m_AspectRatio);
        break;
    // The mirror case multiplies: height 100 with ratio 2 gives width 200.
    case AspectMode::HeightControlsWidth:
        rect->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, rect->get_rect().get_height() * m_AspectRatio);
        break;
    case AspectMode::FitInParent:
    case AspectMode::EnvelopeParent:
    {
        // The anchors are stretched over the whole parent before any size is computed, because
        // GetSizeDeltaToProduceSize reads them back. With old anchors still in place, the
        // resulting delta would be wrong.
        rect->set_anchorMin(Vector2::get_zero());
        rect->set_anchorMax(Vector2::get_one());
        rect->set_anchoredPosition(Vector2::get_zero());
        // Just one component is replaced below. The other stays 0, which with stretched anchors
        // means exactly the parent's length on that axis.
        Vector2 sizeDelta = Vector2::get_zero();
        const Vector2 parentSize = GetParentSize();
        // The left side is true when the parent is wider than the ratio asks for, and the
        // exclusive or flips the choice for FitInParent. Take a 200x100 parent and ratio 1, so the
        // left side is true. FitInParent goes to the else branch: width 100, delta 100 - 200 =
        // -100, a 100x100 rect inside the parent. EnvelopeParent takes the first branch: height
        // 200, delta 200 - 100 = 100, a 200x200 rect covering it. When the ratios match, both
        // modes give a delta of 0.
        if ((parentSize.y * m_AspectRatio < parentSize.x) ^ (m_AspectMode == AspectMode::FitInParent))
            sizeDelta.y = GetSizeDeltaToProduceSize(parentSize.x / m_AspectRatio, 1);
        else
            sizeDelta.x = GetSizeDeltaToProduceSize(parentSize.y * m_AspectRatio, 0);
        rect->set_sizeDelta(sizeDelta);
        break;
    }
    default:
        break;
    }
}

// A rect's length is the parent's length times the anchor span, plus sizeDelta, and this solves
// for sizeDelta. With a parent of 200, anchors at 0.25 and 0.75 and a wanted size of 150, the
// result is 150 - 200 * 0.5 = 50. The current sizeDelta is not read, so repeated calls give the
// same answer.
float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int32_t axis)
{
    RectTransform* rect = get_rectTransform();
    return size - GetParentSize().get_Item(axis) *
                      (rect->get_anchorMax().get_Item(axis) - rect->get_anchorMin().get_Item(axis));
}

Vector2 AspectRatioFitter::GetParentSize()
{
    return get_rectTransform()->GetParentSize();
}
} // namespace KavelEngine::UI

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;

namespace
{
// Registers a serialized field with a tooltip in one call. The member pointer M is a template
// argument and carries no text, so the name has to be passed as well and kept equal to the
// member's.
template <class T, auto M> void FitterTooltipField(srt::ClassBuilder<T>& c, const char* name, const char* tooltip)
{
    // The template keyword is required because the type of c depends on T; without it the compiler
    // would read the angle bracket as a less-than sign.
    c.template field<M>(name, srt::Family)
        .template attribute<SerializeField>()
        .template attribute<TooltipAttribute>(AttributeFactory<TooltipAttribute>(tooltip));
}
} // namespace

void CanvasScaler::RegisterClass(srt::ClassBuilder<CanvasScaler>& c)
{
    c.extends<EventSystems::UIBehaviour>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("Layout/Canvas Scaler", 101));
    // OnEnable_impl looks for the Canvas on the same object, which is why the component declares
    // that it needs one.
    c.attribute<RequiredComponentAttribute>(AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<Canvas>()));
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_UiScaleMode>(
        c, "m_UiScaleMode", "Determines how UI elements in the Canvas are scaled.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_ReferencePixelsPerUnit>(
        c, "m_ReferencePixelsPerUnit",
        "If a sprite has this 'Pixels Per Unit' setting, then one pixel in the sprite will cover one unit in the UI.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_ScaleFactor>(
        c, "m_ScaleFactor", "Scales all UI elements in the Canvas by this factor.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_ReferenceResolution>(
        c, "m_ReferenceResolution",
        "The resolution the UI layout is designed for. If the screen resolution is larger, the UI will be scaled up, "
        "and if it's smaller, the UI will be scaled down. This is done in accordance with the Screen Match Mode.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_ScreenMatchMode>(
        c, "m_ScreenMatchMode",
        "A mode used to scale the canvas area if the aspect ratio of the current resolution doesn't fit the reference "
        "resolution.");
    // Written out instead of using the helper because this field takes a third attribute, the 0 to
    // 1 range that matches the blend between width and height.
    c.field<&CanvasScaler::m_MatchWidthOrHeight>("m_MatchWidthOrHeight", srt::Family)
        .attribute<SerializeField>()
        .attribute<TooltipAttribute>(AttributeFactory<TooltipAttribute>(
            "Determines if the scaling is using the width or height as reference, or a mix in between."))
        .attribute<RangeAttribute>(AttributeFactory<RangeAttribute>(0.0f, 1.0f));
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_PhysicalUnit>(
        c, "m_PhysicalUnit", "The physical unit to specify positions and sizes in.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_FallbackScreenDPI>(
        c, "m_FallbackScreenDPI", "The DPI to assume if the screen DPI is not known.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_DefaultSpriteDPI>(
        c, "m_DefaultSpriteDPI",
        "The pixels per inch to use for sprites that have a 'Pixels Per Unit' setting that matches the 'Reference "
        "Pixels Per Unit' setting.");
    FitterTooltipField<CanvasScaler, &CanvasScaler::m_DynamicPixelsPerUnit>(
        c, "m_DynamicPixelsPerUnit",
        "The amount of pixels per unit to use for dynamically created bitmaps in the UI, such as Text.");
    // Working state stays out of saved data. A restored previous factor could equal the newly
    // computed one, and SetScaleFactor would then skip a write that the new canvas still needs.
    c.field<&CanvasScaler::m_Canvas>("m_Canvas", srt::Private | srt::NotSerialized);
    c.field<&CanvasScaler::m_PrevScaleFactor>("m_PrevScaleFactor", srt::Private | srt::NotSerialized);
    c.field<&CanvasScaler::m_PrevReferencePixelsPerUnit>("m_PrevReferencePixelsPerUnit",
                                                         srt::Private | srt::NotSerialized);
    c.constructor<&CanvasScaler::ctor>(srt::Family);
    c.method<&CanvasScaler::get_uiScaleMode>("get_uiScaleMode");
    c.method<&CanvasScaler::set_uiScaleMode>("set_uiScaleMode");
    c.method<&CanvasScaler::get_referencePixelsPerUnit>("get_referencePixelsPerUnit");
    c.method<&CanvasScaler::set_referencePixelsPerUnit>("set_referencePixelsPerUnit");
    c.method<&CanvasScaler::get_scaleFactor>("get_scaleFactor");
    c.method<&CanvasScaler::set_scaleFactor>("set_scaleFactor");
    c.method<&CanvasScaler::get_referenceResolution>("get_referenceResolution");
    c.method<&CanvasScaler::set_referenceResolution>("set_referenceResolution");
    c.method<&CanvasScaler::get_screenMatchMode>("get_screenMatchMode");
    c.method<&CanvasScaler::set_screenMatchMode>("set_screenMatchMode");
    c.method<&CanvasScaler::get_matchWidthOrHeight>("get_matchWidthOrHeight");
    c.method<&CanvasScaler::set_matchWidthOrHeight>("set_matchWidthOrHeight");
    c.method<&CanvasScaler::get_physicalUnit>("get_physicalUnit");
    c.method<&CanvasScaler::set_physicalUnit>("set_physicalUnit");
    c.method<&CanvasScaler::get_fallbackScreenDPI>("get_fallbackScreenDPI");
    c.method<&CanvasScaler::set_fallbackScreenDPI>("set_fallbackScreenDPI");
    c.method<&CanvasScaler::get_defaultSpriteDPI>("get_defaultSpriteDPI");
    c.method<&CanvasScaler::set_defaultSpriteDPI>("set_defaultSpriteDPI");
    c.method<&CanvasScaler::get_dynamicPixelsPerUnit>("get_dynamicPixelsPerUnit");
    c.method<&CanvasScaler::set_dynamicPixelsPerUnit>("set_dynamicPixelsPerUnit");
    // The _impl bodies are registered under the names without the suffix, so the runtime knows
    // them as OnEnable, Handle and so on.
    c.virtual_method<&CanvasScaler::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&CanvasScaler::OnDisable_impl>("OnDisable", srt::Family);
    c.method<&CanvasScaler::Update>("Update", srt::Family);
    c.virtual_method<&CanvasScaler::Handle_impl>("Handle", srt::Family);
    c.virtual_method<&CanvasScaler::HandleWorldCanvas_impl>("HandleWorldCanvas", srt::Family);
    c.virtual_method<&CanvasScaler::HandleConstantPixelSize_impl>("HandleConstantPixelSize", srt::Family);
    c.virtual_method<&CanvasScaler::HandleScaleWithScreenSize_impl>("HandleScaleWithScreenSize", srt::Family);
    c.virtual_method<&CanvasScaler::HandleConstantPhysicalSize_impl>("HandleConstantPhysicalSize", srt::Family);
    c.method<&CanvasScaler::SetScaleFactor>("SetScaleFactor", srt::Family);
    c.method<&CanvasScaler::SetReferencePixelsPerUnit>("SetReferencePixelsPerUnit", srt::Family);
}

void ContentSizeFitter::RegisterClass(srt::ClassBuilder<ContentSizeFitter>& c)
{
    // The layout interface goes with the SetLayoutHorizontal and SetLayoutVertical entries further
    // down, one for each axis.
    c.extends<EventSystems::UIBehaviour>().implements<ILayoutSelfController>();
    c.attribute<ComponentMenuPathAttribute>(
        AttributeFactory<ComponentMenuPathAttribute>("Layout/Content Size Fitter", 141));
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    c.field<&ContentSizeFitter::m_HorizontalFit>("m_HorizontalFit", srt::Family).attribute<SerializeField>();
    c.field<&ContentSizeFitter::m_VerticalFit>("m_VerticalFit", srt::Family).attribute<SerializeField>();
    // The rect is a cached reference handed to CachedRectTransform, so it is not saved with the
    // two fit modes.
    c.field<&ContentSizeFitter::m_Rect>("m_Rect", srt::Private | srt::NotSerialized);
    c.constructor<&ContentSizeFitter::ctor>(srt::Family);
    c.method<&ContentSizeFitter::get_horizontalFit>("get_horizontalFit");
    c.method<&ContentSizeFitter::set_horizontalFit>("set_horizontalFit");
    c.method<&ContentSizeFitter::get_verticalFit>("get_verticalFit");
    c.method<&ContentSizeFitter::set_verticalFit>("set_verticalFit");
    c.method<&ContentSizeFitter::get_rectTransform>("get_rectTransform", srt::Private);
    c.virtual_method<&ContentSizeFitter::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&ContentSizeFitter::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&ContentSizeFitter::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange",
                                                                               srt::Family);
    c.method<&ContentSizeFitter::HandleSelfFittingAlongAxis>("HandleSelfFittingAlongAxis", srt::Private);
    c.virtual_method<&ContentSizeFitter::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.virtual_method<&ContentSizeFitter::SetLayoutVertical>("SetLayoutVertical");
    c.method<&ContentSizeFitter::SetDirty>("SetDirty", srt::Family);
}

void AspectRatioFitter::RegisterClass(srt::ClassBuilder<AspectRatioFitter>& c)
{
    c.extends<EventSystems::UIBehaviour>().implements<ILayoutSelfController>();
    c.attribute<ComponentMenuPathAttribute>(
        AttributeFactory<ComponentMenuPathAttribute>("Layout/Aspect Ratio Fitter", 142));
    c.attribute<RequiredComponentAttribute>(
        AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<RectTransform>()));
    // Just the mode and the ratio are saved. The size is derived from them by UpdateRect.
    c.field<&AspectRatioFitter::m_AspectMode>("m_AspectMode", srt::Private).attribute<SerializeField>();
    c.field<&AspectRatioFitter::m_AspectRatio>("m_AspectRatio", srt::Private).attribute<SerializeField>();
    c.field<&AspectRatioFitter::m_Rect>("m_Rect", srt::Private | srt::NotSerialized);
    c.constructor<&AspectRatioFitter::ctor>(srt::Family);
    c.method<&AspectRatioFitter::get_aspectMode>("get_aspectMode");
    c.method<&AspectRatioFitter::set_aspectMode>("set_aspectMode");
    c.method<&AspectRatioFitter::get_aspectRatio>("get_aspectRatio");
    c.method<&AspectRatioFitter::set_aspectRatio>("set_aspectRatio");
    c.method<&AspectRatioFitter::get_rectTransform>("get_rectTransform", srt::Private);
    c.virtual_method<&AspectRatioFitter::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&AspectRatioFitter::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&AspectRatioFitter::OnRectTransformDimensionsChange_impl>("OnRectTransformDimensionsChange",
                                                                               srt::Family);
    c.method<&AspectRatioFitter::UpdateRect>("UpdateRect", srt::Private);
    c.method<&AspectRatioFitter::GetSizeDeltaToProduceSize>("GetSizeDeltaToProduceSize", srt::Private);
    c.method<&AspectRatioFitter::GetParentSize>("GetParentSize", srt::Private);
    c.virtual_method<&AspectRatioFitter::SetLayoutHorizontal>("SetLayoutHorizontal");
    c.virtual_method<&AspectRatioFitter::SetLayoutVertical>("SetLayoutVertical");
    c.method<&AspectRatioFitter::SetDirty>("SetDirty", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
// Adds the three components and their nested enums to the image. Nested types are named with the
// owner first and a slash before the enum.
void RegisterFitterTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    constexpr const char* ns = "KavelEngine.UI";
    image.add<CanvasScaler>(ns, "CanvasScaler");
    image.add_enum<CanvasScaler::ScaleMode>(
        ns, "CanvasScaler/ScaleMode",
        [](srt::EnumBuilder<CanvasScaler::ScaleMode>& e)
        {
            // Names and values are listed by hand, so a new enumerator stays unknown to the
            // runtime until it is added here. A new scale mode also needs a case in Handle_impl,
            // which otherwise leaves the last factors in place.
            e.value("ConstantPixelSize", CanvasScaler::ScaleMode::ConstantPixelSize);
            e.value("ScaleWithScreenSize", CanvasScaler::ScaleMode::ScaleWithScreenSize);
            e.value("ConstantPhysicalSize", CanvasScaler::ScaleMode::ConstantPhysicalSize);
        });
    image.add_enum<CanvasScaler::ScreenMatchMode>(ns, "CanvasScaler/ScreenMatchMode",
                                                  [](srt::EnumBuilder<CanvasScaler::ScreenMatchMode>& e)
                                                  {
                                                      e.value("MatchWidthOrHeight",
                                                              CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
                                                      e.value("Expand", CanvasScaler::ScreenMatchMode::Expand);
                                                      e.value("Shrink", CanvasScaler::ScreenMatchMode::Shrink);
                                                  });
    image.add_enum<CanvasScaler::Unit>(ns, "CanvasScaler/Unit",
                                       [](srt::EnumBuilder<CanvasScaler::Unit>& e)
                                       {
                                           e.value("Centimeters", CanvasScaler::Unit::Centimeters);
                                           e.value("Millimeters", CanvasScaler::Unit::Millimeters);
                                           e.value("Inches", CanvasScaler::Unit::Inches);
                                           e.value("Points", CanvasScaler::Unit::Points);
                                           e.value("Picas", CanvasScaler::Unit::Picas);
                                       });
    image.add<ContentSizeFitter>(ns, "ContentSizeFitter");
    image.add_enum<ContentSizeFitter::FitMode>(ns, "ContentSizeFitter/FitMode",
                                               [](srt::EnumBuilder<ContentSizeFitter::FitMode>& e)
                                               {
                                                   e.value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained);
                                                   e.value("MinSize", ContentSizeFitter::FitMode::MinSize);
                                                   e.value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
                                               });
    image.add<AspectRatioFitter>(ns, "AspectRatioFitter");
    image.add_enum<AspectRatioFitter::AspectMode>(
        ns, "AspectRatioFitter/AspectMode",
        [](srt::EnumBuilder<AspectRatioFitter::AspectMode>& e)
        {
            e.value("None", AspectRatioFitter::AspectMode::None);
            e.value("WidthControlsHeight", AspectRatioFitter::AspectMode::WidthControlsHeight);
            e.value("HeightControlsWidth", AspectRatioFitter::AspectMode::HeightControlsWidth);
            e.value("FitInParent", AspectRatioFitter::AspectMode::FitInParent);
            e.value("EnvelopeParent", AspectRatioFitter::AspectMode::EnvelopeParent);
        });
}
} // namespace kvui
