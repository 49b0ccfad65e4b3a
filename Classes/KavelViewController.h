#pragma once

#include "Platform/System/View.h"

#include <cstdint>

// Which rotation calls a controller class takes over: the size transition
// from system 8.0 when it has a handler for it, else will/did rotate. The
// others reach the system's own methods only.
struct RotationHandlers
{
    bool willDidRotate = false;
    bool transition = false;
};
RotationHandlers InstallRotationHandlers(bool hasTransitionHandler);

// The root controllers of the engine's view: the base posts the view
// notifications and handles rotations; subclasses fix the orientations.
class KavelViewControllerBase : public sys::ViewController
{
public:
    KavelViewControllerBase();

    bool ShouldAutorotate() const { return true; }
    // "UIStatusBarHidden" of the Info.plist, YES when absent; read once.
    bool PrefersStatusBarHidden() const;
    // 1 for the black status-bar styles of the Info.plist, else 0; read once.
    int64_t PreferredStatusBarStyle() const;

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override;

    void WillRotateToInterfaceOrientation(int32_t orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t orientation) override;
    void ViewWillTransitionToSize(double width, double height, sys::TransitionCoordinator* coordinator) override;

private:
    RotationHandlers m_Handlers;
};

// Follows the orientations the screen manager enables; only for automatic rotation.
class KavelDefaultViewController : public KavelViewControllerBase
{
public:
    int32_t SupportedInterfaceOrientations() const override;
};

// Keeps one interface orientation and tells the application delegate so when shown.
class KavelFixedOrientationViewController : public KavelViewControllerBase
{
public:
    explicit KavelFixedOrientationViewController(int32_t orientation) : m_Orientation(orientation) {}
    int32_t SupportedInterfaceOrientations() const override { return 1 << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int32_t FixedOrientation() const { return m_Orientation; }

private:
    int32_t m_Orientation;
};

class KavelPortraitOnlyViewController : public KavelFixedOrientationViewController
{
public:
    KavelPortraitOnlyViewController() : KavelFixedOrientationViewController(1) {}
};
class KavelPortraitUpsideDownOnlyViewController : public KavelFixedOrientationViewController
{
public:
    KavelPortraitUpsideDownOnlyViewController() : KavelFixedOrientationViewController(2) {}
};
class KavelLandscapeRightOnlyViewController : public KavelFixedOrientationViewController
{
public:
    KavelLandscapeRightOnlyViewController() : KavelFixedOrientationViewController(3) {}
};
class KavelLandscapeLeftOnlyViewController : public KavelFixedOrientationViewController
{
public:
    KavelLandscapeLeftOnlyViewController() : KavelFixedOrientationViewController(4) {}
};


// Asks the system to check the root controller's supported orientations again.
void ReevaluateSupportedOrientations();
