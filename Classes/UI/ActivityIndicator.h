#pragma once

#include "Platform/System/Controls.h"

#include <cstdint>

// The loading wheel, centred in the view it is shown in. One at most exists.
class ActivityIndicator : public sys::ActivityIndicatorView
{
public:
    explicit ActivityIndicator(int32_t style) : sys::ActivityIndicatorView(style) {}
    // Adds it to the parent and starts it.
    void show(sys::View* parent);
    // Centres it at half the parent's width and height.
    void LayoutSubviews() override;
    // The view it is centred in (its superview).
    sys::View* parent() const { return Superview(); }

    // The indicator shown, or null.
    static ActivityIndicator* Instance();
};

// Shows the indicator in the parent unless one is shown already or the style
// is negative (no indicator).
void ShowActivityIndicator(sys::View* parent, int32_t style);
void HideActivityIndicator();
