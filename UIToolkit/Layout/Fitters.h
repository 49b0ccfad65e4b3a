/*
 * Declares three components that drive sizes. CanvasScaler works per frame: Update calls the
 * virtual Handle, and the scaler's modes each have a virtual handler of their own.
 * ContentSizeFitter works inside the layout passes, where the horizontal and vertical entries
 * share one routine that takes an axis number. AspectRatioFitter leaves those passes empty and
 * goes through UpdateRect as soon as it is enabled or its rect changes size. When either fitter is
 * disabled it hands its rect to LayoutRebuilder, so the surrounding layout can settle without it.
 */
#pragma once

#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Layout/Layout.h"

#include <cstdint>

namespace KavelEngine::UI
{
// Sets a root canvas's scale factor and reference pixels per unit every
// frame from the screen size or density.
struct CanvasScaler : EventSystems::UIBehaviour
{
    KV_CLASS(CanvasScaler);
    enum class ScaleMode : int32_t
    {
        ConstantPixelSize = 0,
        ScaleWithScreenSize = 1,
        ConstantPhysicalSize = 2,
    };
    enum class ScreenMatchMode : int32_t
    {
        MatchWidthOrHeight = 0,
        Expand = 1,
        Shrink = 2,
    };
    enum class Unit : int32_t
    {
        Centimeters = 0,
        Millimeters = 1,
        Inches = 2,
        Points = 3,
        Picas = 4,
    };

    ScaleMode m_UiScaleMode;
    float m_ReferencePixelsPerUnit;
    float m_ScaleFactor;
    Vector2 m_ReferenceResolution;
    ScreenMatchMode m_ScreenMatchMode;
    float m_MatchWidthOrHeight;
    Unit m_PhysicalUnit;
    float m_FallbackScreenDPI;
    float m_DefaultSpriteDPI;
    float m_DynamicPixelsPerUnit;
    Ref<Canvas> m_Canvas;
    float m_PrevScaleFactor;
    float m_PrevReferencePixelsPerUnit;

    void ctor();
    ScaleMode get_uiScaleMode() { return m_UiScaleMode; }
    // Like the other plain setters here, this only stores the value. Nothing reaches the canvas
    // from the setter itself; the next Update, through Handle, is the regular point at which
    // settings take effect.
    void set_uiScaleMode(ScaleMode value) { m_UiScaleMode = value; }
    float get_referencePixelsPerUnit() { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float value) { m_ReferencePixelsPerUnit = value; }
    float get_scaleFactor() { return m_ScaleFactor; }
    // Keeps the factor at 0.01 or above: 0.5 is stored as is, while 0 and -2 both become 0.01. A
    // NaN also becomes 0.01, because its comparison is false. Code that writes m_ScaleFactor
    // directly bypasses this floor.
    void set_scaleFactor(float value) { m_ScaleFactor = value > 0.01f ? value : 0.01f; }
    Vector2 get_referenceResolution() { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 value);
    ScreenMatchMode get_screenMatchMode() { return m_ScreenMatchMode; }
    void set_screenMatchMode(ScreenMatchMode value) { m_ScreenMatchMode = value; }
    float get_matchWidthOrHeight() { return m_MatchWidthOrHeight; }
    void set_matchWidthOrHeight(float value) { m_MatchWidthOrHeight = value; }
    Unit get_physicalUnit() { return m_PhysicalUnit; }
    void set_physicalUnit(Unit value) { m_PhysicalUnit = value; }
    float get_fallbackScreenDPI() { return m_FallbackScreenDPI; }
    void set_fallbackScreenDPI(float value) { m_FallbackScreenDPI = value; }
    float get_defaultSpriteDPI() { return m_DefaultSpriteDPI; }
    void set_defaultSpriteDPI(float value) { m_DefaultSpriteDPI = value; }
    float get_dynamicPixelsPerUnit() { return m_DynamicPixelsPerUnit; }
    void set_dynamicPixelsPerUnit(float value) { m_DynamicPixelsPerUnit = value; }

    void OnEnable_impl();
    void OnDisable_impl();
    // Goes through the virtual entry rather than Handle_impl, so a subclass that overrides Handle
    // replaces the whole per-frame step.
    void Update() { Handle(); }

    KV_VIRTUAL(void, Handle, (), ());
    void Handle_impl();
    KV_VIRTUAL(void, HandleWorldCanvas, (), ());
    void HandleWorldCanvas_impl();
    KV_VIRTUAL(void, HandleConstantPixelSize, (), ());
    void HandleConstantPixelSize_impl();
    KV_VIRTUAL(void, HandleScaleWithScreenSize, (), ());
    void HandleScaleWithScreenSize_impl();
    KV_VIRTUAL(void, HandleConstantPhysicalSize, (), ());
    void HandleConstantPhysicalSize_impl();
    // The canvas is written only when the value changed.
    void SetScaleFactor(float scaleFactor);
    void SetReferencePixelsPerUnit(float referencePixelsPerUnit);
};

// Sizes its own rect transform to the minimum or preferred size of its content.
struct ContentSizeFitter : EventSystems::UIBehaviour
{
    KV_CLASS(ContentSizeFitter);
    enum class FitMode : int32_t
    {
        Unconstrained = 0,
        MinSize = 1,
        PreferredSize = 2,
    };
    FitMode m_HorizontalFit;
    FitMode m_VerticalFit;
    Ref<RectTransform> m_Rect;

    // Assigns neither fit mode; a field that holds zero reads as Unconstrained.
    void ctor() { UIBehaviour::ctor(); }
    FitMode get_horizontalFit() { return m_HorizontalFit; }
    void set_horizontalFit(FitMode value);
    FitMode get_verticalFit() { return m_VerticalFit; }
    void set_verticalFit(FitMode value);
    RectTransform* get_rectTransform();

    void OnEnable_impl() { SetDirty(); }
    // Goes straight to the rebuilder, which climbs from this rect through the enclosing layout
    // groups, so a parent group can arrange its children again.
    void OnDisable_impl() { LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform()); }
    void OnRectTransformDimensionsChange_impl() { SetDirty(); }
    // Axis 0 is horizontal and 1 is vertical, the same convention as LayoutUtility::GetMinSize and
    // GetPreferredSize.
    void HandleSelfFittingAlongAxis(int32_t axis);
    // LayoutRebuilder::Rebuild finishes the horizontal passes before it gathers vertical inputs,
    // so a height that depends on the width can use the width set here.
    void SetLayoutHorizontal() { HandleSelfFittingAlongAxis(0); }
    void SetLayoutVertical() { HandleSelfFittingAlongAxis(1); }
    void SetDirty();
};

// Keeps its rect transform at a width-to-height ratio, at once rather than
// in the layout passes.
struct AspectRatioFitter : EventSystems::UIBehaviour
{
    KV_CLASS(AspectRatioFitter);
    enum class AspectMode : int32_t
    {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4,
    };
    AspectMode m_AspectMode;
    float m_AspectRatio;
    Ref<RectTransform> m_Rect;

    void ctor();
    AspectMode get_aspectMode() { return m_AspectMode; }
    void set_aspectMode(AspectMode value);
    float get_aspectRatio() { return m_AspectRatio; }
    void set_aspectRatio(float value);
    RectTransform* get_rectTransform();

    void OnEnable_impl() { SetDirty(); }
    void OnDisable_impl() { LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform()); }
    // Reapplies the ratio directly instead of waiting for a layout pass.
    void OnRectTransformDimensionsChange_impl() { UpdateRect(); }
    void UpdateRect();
    float GetSizeDeltaToProduceSize(float size, int32_t axis);
    Vector2 GetParentSize();
    // Both layout entries stay empty on purpose: a layout pass may call them, but the rect is
    // driven from UpdateRect alone.
    void SetLayoutHorizontal() {}
    void SetLayoutVertical() {}
    void SetDirty() { UpdateRect(); }
};
} // namespace KavelEngine::UI
