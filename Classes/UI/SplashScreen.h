#pragma once

#include "Classes/KavelViewController.h"
#include "Platform/System/Controls.h"

#include <cstdint>
#include <memory>

// Covers the window with the launch screen (storyboard nib or launch image)
// until the game's UI shows. A rotation is kept as its transform: its frame
// is its bounds turned by the transform, about the same centre.
class SplashScreen : public sys::ImageView
{
public:
    explicit SplashScreen(const sys::Rect& frame);
    ~SplashScreen() override;

    // The splash shown, or null.
    static SplashScreen* Instance();

    // Tells the screen manager the size and orientation, and shows the launch
    // storyboard or the launch image for them.
    void updateOrientation(int32_t orientation);
    // Takes the bounds from a frame the system set; then the storyboard view,
    // else the image view, takes the bounds.
    void LayoutSubviews() override;
    void FreeSubviews();

    const sys::AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const sys::AffineTransform& transform);
    double BoundsWidth() const { return m_BoundsWidth; }
    double BoundsHeight() const { return m_BoundsHeight; }
    // New bounds keep the view's centre.
    void SetBoundsSize(double width, double height);
    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale) { m_ContentScale = scale; }

    sys::ImageView* imageView() const { return m_ImageView.get(); }
    sys::View* xibView() const { return m_XibView.get(); }

private:
    void UpdateFrame();

    std::unique_ptr<sys::ImageView> m_ImageView;
    std::unique_ptr<sys::View> m_XibView;
    sys::AffineTransform m_Transform;
    double m_BoundsWidth = 0.0;
    double m_BoundsHeight = 0.0;
    double m_ContentScale = 1.0;
};

// The splash screen's root controller while it shows.
class SplashScreenController : public KavelViewControllerBase
{
public:
    SplashScreenController();

    // The controller shown, or null.
    static SplashScreenController* Instance();

    // Reads the supported orientations, builds the splash view and shows it
    // as the window's root.
    void create(sys::Window* window);
    // The mask of the orientations the Info.plist lists.
    int32_t SupportedInterfaceOrientations() const override;

    void WillRotateToInterfaceOrientation(int32_t orientation, double duration) override;
    void DidRotateFromInterfaceOrientation(int32_t orientation) override;
    void ViewWillTransitionToSize(double width, double height, sys::TransitionCoordinator* coordinator) override;

private:
    RotationHandlers m_SplashHandlers;
};

// Turns the view to the interface orientation `to`, from the controller's
// orientation (from system 8.0) or from portrait (before).
void OrientView(const sys::ViewController* controller, SplashScreen& view, int32_t to);

void ShowSplashScreen(sys::Window* window);
void HideSplashScreen();
