/*
 * Keeps a single loading wheel in g_Indicator: ShowActivityIndicator creates it and
 * HideActivityIndicator stops, detaches and destroys it, so a second show before a hide changes
 * nothing, not even the parent or style.
 */
#include "Classes/UI/ActivityIndicator.h"

#include "Classes/UI/SplashScreen.h"

#include "Platform/System/Device.h"

#include <memory>

namespace
{
std::unique_ptr<ActivityIndicator> g_Indicator;
}

void ActivityIndicator::show(sys::View* parent)
{
    if (parent != nullptr)
        parent->AddSubview(this);
    LayoutSubviews();
    StartAnimating();
}

void ActivityIndicator::LayoutSubviews()
{
    if (parent() == nullptr)
        return;
    // A turned splash screen has bounds apart from its frame.
    const SplashScreen* splash = dynamic_cast<const SplashScreen*>(parent());
    const double width = splash != nullptr ? splash->BoundsWidth() : parent()->Frame().width;
    const double height = splash != nullptr ? splash->BoundsHeight() : parent()->Frame().height;
    sys::Rect frame = Frame();
    // Half the parent less half the wheel: a parent 320 wide and a wheel 20 wide give x = 160 - 10
    // = 150.
    frame.x = width * 0.5 - frame.width * 0.5;
    frame.y = height * 0.5 - frame.height * 0.5;
    SetFrame(frame);
}

ActivityIndicator* ActivityIndicator::Instance()
{
    return g_Indicator.get();
}

void ShowActivityIndicator(sys::View* parent, int32_t style)
{
    if (g_Indicator != nullptr || style < 0)
        return;
    g_Indicator = std::make_unique<ActivityIndicator>(style);
    g_Indicator->SetContentScaleFactor(sys::MainScreen().scale);
    g_Indicator->show(parent);
}

void HideActivityIndicator()
{
    if (g_Indicator == nullptr)
        return;
    g_Indicator->StopAnimating();
    g_Indicator->RemoveFromSuperview();
    // Clearing the pointer is also what lets the next ShowActivityIndicator create a wheel again.
    g_Indicator.reset();
}
