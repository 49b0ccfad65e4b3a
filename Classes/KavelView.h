#pragma once

#include "Platform/System/EAGLLayer.h"
#include "Platform/System/View.h"

#include <memory>

// A view whose layer is what a display renders into.
class KavelRenderingView : public sys::View
{
public:
    explicit KavelRenderingView(const sys::Rect& frame = sys::Rect(), double scale = 1.0);

    // The layer class the rendering API calls for: null until
    // InitializeForAPI, "CAEAGLLayer" for OpenGL ES 2 and 3, "CAMetalLayer"
    // for Metal; another API leaves it as it was.
    static const char* LayerClass();
    static void InitializeForAPI(int32_t api);

    // The layer, its bounds those of the view.
    sys::EAGLLayer& Layer();
    double ContentScaleFactor() const { return m_ContentScale; }
    void SetContentScaleFactor(double scale);

private:
    sys::EAGLLayer m_Layer;
    double m_ContentScale = 1.0;
};

// A subview of the main view that follows the main view's layout.
class KavelViewLayoutFollower
{
public:
    virtual void onKavelUpdateViewLayout() = 0;

protected:
    ~KavelViewLayoutFollower() = default;
};

// The full-screen view the engine draws into.
class KavelView : public KavelRenderingView
{
public:
    KavelView(const sys::Rect& frame, double scale);
    // The main screen's bounds at its scale.
    static std::unique_ptr<KavelView> InitFromMainScreen();

    // Hands the pixel size and the content orientation to the screen
    // manager, whose answer becomes the content orientation.
    void OnUpdateSurfaceSize(double width, double height);
    // Rebuilds the main display's buffers when what the engine wants differs
    // from what they are, or a rebuild is pending.
    void RecreateGLESSurfaceIfNeeded();
    void RecreateGLESSurface();
    // A new bounds size asks for a rebuild; the screen manager learns the
    // size, and the subviews that follow the layout hear of it.
    void LayoutSubviews() override;
    // Before a rotation to `orientation` from `from` (0: none yet): the
    // content orientation follows the rotation between the two.
    void WillRotateToOrientation(int32_t orientation, int32_t from);
    // After a rotation: a pending rebuild, then a frame at once when the
    // engine runs.
    void DidRotate();
    bool RecreatePending() const { return m_RecreateView; }

    // Touches that began in the view go to the engine's touch input, with
    // every touch of their event (the window's fingers), instead of up to
    // the superview.
    void TouchesBegan(const std::vector<sys::Touch>& touches) override;
    void TouchesMoved(const std::vector<sys::Touch>& touches) override;
    void TouchesEnded(const std::vector<sys::Touch>& touches) override;
    void TouchesCancelled(const std::vector<sys::Touch>& touches) override;

private:
    double m_SurfaceWidth = 0.0;
    double m_SurfaceHeight = 0.0;
    bool m_RecreateView = false;
};
