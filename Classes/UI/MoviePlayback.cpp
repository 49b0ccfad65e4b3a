/*
 * Plays a full-screen movie over a paused engine, in two variants that follow the same course.
 * initAndPlay ends an earlier movie of its variant, pauses the engine, stores the new movie in a
 * global pointer and schedules the real start on the main run loop. From then on the end of
 * playback, a failed load, a touch or a dismissal leads to finish. That method can be entered more
 * than once and from inside its own callbacks: it tears down whatever still exists, drops the
 * global pointer and resumes the engine the first time only.
 */
#include "Classes/UI/MoviePlayback.h"

#include "Classes/KavelAppController.h"
#include "Classes/UI/VideoPlayer.h"
#include "Platform/System/MetalFramework.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"

#include <cmath>

namespace
{
// The current movie of each variant keeps it until it finishes.
std::shared_ptr<MPVideoPlayback> g_MPMovie;
std::shared_ptr<AVKitVideoPlayback> g_AVKitMovie;
MovieVideoPlayerFactory g_VideoPlayerFactory = &CreateMovieVideoPlayer;

// The origin is zero because the result serves as the frame of views placed inside the root view.
// Without a root view the screen's bounds stand in.
sys::Rect RootViewBounds()
{
    const KavelAppController* app = GetAppController();
    const sys::View* root = app != nullptr ? app->rootView() : nullptr;
    if (root == nullptr)
        return sys::MainScreenBounds();
    return sys::Rect{0.0, 0.0, root->Frame().width, root->Frame().height};
}

void ShowInRootView(sys::View* view)
{
    KavelAppController* app = GetAppController();
    if (app != nullptr && app->rootView() != nullptr)
        app->rootView()->AddSubview(view);
}

sys::ViewController* TopMostController()
{
    const KavelAppController* app = GetAppController();
    return app != nullptr ? app->topMostController() : nullptr;
}

// The player view controller's class, looked up once in the framework; its
// supported orientations then follow the application's root controller.
bool PlayerViewControllerClassFound()
{
    // A function-local static runs its initialiser once, so a failed lookup is remembered as well
    // and is not tried again.
    static const bool found = []
    {
        // Static, so that the framework stays loaded for the rest of the process.
        static std::unique_ptr<sys::FrameworkBundle> bundle =
            sys::FrameworkBundle::Load("/System/Library/Frameworks/AVKit.framework");
        if (bundle == nullptr)
            return false;
        sys::PlayerViewController::SetSupportedOrientationsHandler(
            []
            {
                const sys::ViewController* root = GetAppRootViewController();
                return root != nullptr ? root->SupportedInterfaceOrientations() : 30;
            });
        return true;
    }();
    return found;
}

// A movie started over another of its variant takes its place: the earlier
// one ends first, so that its end does not resume the engine under this one.
// Then the engine pauses.
template <class Movie> void PauseForNewMovie(const std::shared_ptr<Movie>& current)
{
    // The argument is a reference to the global pointer, which finish empties, so it must not be
    // used after this call.
    if (current != nullptr)
        current->finish();
    KavelPause(true);
}

// The movie starts after the current call returns, unless released by then.
template <class Movie> uint64_t ScheduleStart(const std::shared_ptr<Movie>& movie, const std::string& url)
{
    // The timer must not keep the movie alive; if it is gone when the timer fires, nothing starts.
    // The url is copied into the block, since the caller's string may be gone by then.
    const std::weak_ptr<Movie> weak = movie;
    return sys::RunLoop::Main().PerformAfterDelay(
        [weak, url]
        {
            if (const std::shared_ptr<Movie> m = weak.lock())
                m->actuallyStartTheMovie(url);
        },
        0.0);
}

// Zero means that no start is pending. Resetting the id makes a repeated call harmless.
void CancelStart(uint64_t& pending)
{
    if (pending != 0)
        sys::RunLoop::Main().CancelTimer(pending);
    pending = 0;
}
} // namespace

// Tells whether the video's shape is so close to the screen's that filling it crops next to
// nothing. Both video dimensions are multiplied by the ratio of the two aspects and rounded up,
// and must come out unchanged. A 640 x 360 video on a 1334 x 750 screen has ratio 0.9995, giving
// 639.7 and 359.8, which round up to 640 and 360: true. A 640 x 480 video has ratio 0.75 and gives
// 480 x 360: false.
bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight)
{
    // An empty or unknown size has no aspect to match.
    if (!(videoWidth > 0.0 && videoHeight > 0.0 && screenWidth > 0.0 && screenHeight > 0.0) ||
        !std::isfinite(videoWidth * videoHeight * screenWidth * screenHeight))
        return false;
    const double ratio = (videoWidth / videoHeight) / (screenWidth / screenHeight);
    const float width = std::ceil(static_cast<float>(videoWidth * ratio));
    const float height = std::ceil(static_cast<float>(videoHeight * ratio));
    return videoWidth == width && videoHeight == height;
}

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch) : m_OnTouch(std::move(onTouch))
{
    SetFrame(RootViewBounds());
}

void CancelOnTouchView::TouchesEnded(const std::vector<sys::Touch>&)
{
    // The block may take this view down: nothing of it is used afterwards.
    const std::function<void()> onTouch = m_OnTouch;
    if (onTouch)
        onTouch();
}

// Subviews get the same bounds, because the movie's view may sit inside this one and has to follow
// a change of the root view's size.
void CancelOnTouchView::onKavelUpdateViewLayout()
{
    const sys::Rect bounds = RootViewBounds();
    SetFrame(bounds);
    for (sys::View* subview : Subviews())
        subview->SetFrame(bounds);
}

MPVideoPlayback::MPVideoPlayback(const sys::Color& bgColor, int64_t controlMode, int64_t scalingMode,
                                 bool cancelOnTouch)
    : m_BgColor(bgColor), m_ControlMode(controlMode), m_ScalingMode(scalingMode), m_CancelOnTouch(cancelOnTouch)
{
}

// The global pointer owns the movie as well, so the caller may drop the returned one without
// stopping playback.
std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::string& url, const sys::Color& bgColor,
                                                              int64_t controlMode, int64_t scalingMode,
                                                              bool cancelOnTouch)
{
    // Has to run before the global pointer is replaced, as it ends the movie that is still stored
    // there.
    PauseForNewMovie(g_MPMovie);
    std::shared_ptr<MPVideoPlayback> movie(new MPVideoPlayback(bgColor, controlMode, scalingMode, cancelOnTouch));
    // Registers a raw pointer, which finish takes back through RemoveViewNotificationObservers.
    AddViewNotificationObservers(movie.get());
    g_MPMovie = movie;
    movie->m_PendingStart = ScheduleStart(movie, url);
    return movie;
}

MPVideoPlayback::~MPVideoPlayback()
{
    // Covers a movie released without having been finished. After an earlier finish this pass
    // finds nothing left to tear down and does not resume the engine again.
    finish();
}

MPVideoPlayback* MPVideoPlayback::Current()
{
    return g_MPMovie.get();
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    // The timer has fired, so finish has nothing left to cancel.
    m_PendingStart = 0;
    m_MoviePlayer = sys::MoviePlayerController::Create(url);
    if (m_MoviePlayer == nullptr)
        return;
    m_MoviePlayer->SetBackgroundColor(m_BgColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);

    sys::NotificationCenter& center = sys::NotificationCenter::Default();
    const std::weak_ptr<MPVideoPlayback> weak = weak_from_this();
    // Used just for comparison with a notification's object and not dereferenced, so it may
    // outlast the player.
    const void* player = m_MoviePlayer.get();
    // Observers hold the instance weakly: a released movie hears nothing.
    const auto observe = [&](const char* name, bool ownPlayerOnly, void (*handler)(MPVideoPlayback&))
    {
        m_Observers.push_back(center.AddObserver(name,
                                                 [weak, player, ownPlayerOnly, handler](const sys::Notification& n)
                                                 {
                                                     if (ownPlayerOnly && n.object != player)
                                                         return;
                                                     if (const std::shared_ptr<MPVideoPlayback> m = weak.lock())
                                                         handler(*m);
                                                 }));
    };
    observe(sys::kMoviePlayerPlaybackDidFinishNotification, true, [](MPVideoPlayback& m) { m.finish(); });
    observe(sys::kMoviePlayerDidExitFullscreenNotification, true, [](MPVideoPlayback& m) { m.finish(); });
    // Once the source is known to be of no recognised type there is nothing to play, so the movie
    // ends. The media types below are treated the same way.
    observe(sys::kMovieSourceTypeAvailableNotification, true,
            [](MPVideoPlayback& m)
            {
                if (m.m_MoviePlayer != nullptr && m.m_MoviePlayer->MovieSourceType() == sys::kMovieSourceTypeUnknown)
                    m.finish();
            });
    observe(sys::kMovieMediaTypesAvailableNotification, true,
            [](MPVideoPlayback& m)
            {
                if (m.m_MoviePlayer != nullptr && m.m_MoviePlayer->MovieMediaTypes() == sys::kMovieMediaTypeNone)
                    m.finish();
            });
    observe(sys::kMovieNaturalSizeAvailableNotification, false,
            [](MPVideoPlayback& m) { m.moviePlayBackNaturalSizeAvailable(); });
    // iOS pauses playback on some route changes, such as unplugged headphones; this starts it
    // again.
    observe(sys::kAudioSessionRouteChangeNotification, false,
            [](MPVideoPlayback& m)
            {
                if (m.m_MoviePlayer != nullptr)
                    m.m_MoviePlayer->Play();
            });

    sys::View* movieView = m_MoviePlayer->GetView();
    movieView->SetFrame(RootViewBounds());
    sys::View* shown = movieView;
    // For a movie that a touch can end, the movie's view goes inside a covering view and that one
    // is shown in its place. Otherwise the movie's view goes straight into the root view.
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_unique<CancelOnTouchView>(
            []
            {
                // Looks the movie up through the global pointer rather than capturing it, so the
                // view does not keep its own owner alive.
                if (g_MPMovie != nullptr)
                    g_MPMovie->finish();
            });
        m_CancelOnTouchView->AddSubview(movieView);
        shown = m_CancelOnTouchView.get();
    }
    ShowInRootView(shown);
}

// The video's size is not known at the start, so the scaling can be settled only here. Aspect fit
// (1) becomes aspect fill (2) when the shapes practically match, which avoids thin bars at the
// edges; other modes are left as the caller chose them.
void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (m_MoviePlayer == nullptr)
        return;
    const sys::Rect root = RootViewBounds();
    if (CheckScalingModeAspectFill(m_MoviePlayer->NaturalWidth(), m_MoviePlayer->NaturalHeight(), root.width,
                                   root.height) &&
        m_ScalingMode == 1)
    {
        m_ScalingMode = 2;
        m_MoviePlayer->SetScalingMode(2);
    }
}

void MPVideoPlayback::viewDidLayoutSubviews(const sys::Notification&)
{
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->GetView()->SetFrame(RootViewBounds());
}

void MPVideoPlayback::StopObserving()
{
    for (uint64_t id : m_Observers)
        sys::NotificationCenter::Default().RemoveObserver(id);
    m_Observers.clear();
}

// The one way a movie ends, whether it is waiting to start, playing or already finished. Each step
// copes with parts that do not exist.
void MPVideoPlayback::finish()
{
    // Dropping the current movie may release this instance (not yet inside
    // its destructor, where nothing can be locked).
    const std::shared_ptr<MPVideoPlayback> keep = weak_from_this().lock();
    CancelStart(m_PendingStart);
    // Observers are removed before the player is stopped below, because a playback-finished
    // notification sent by the stop would enter this method again.
    if (m_MoviePlayer != nullptr)
        StopObserving();
    // The movie's view leaves the covering view before that view is destroyed.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->GetView()->RemoveFromSuperview();
    if (m_CancelOnTouchView != nullptr)
        m_CancelOnTouchView->RemoveFromSuperview();
    m_CancelOnTouchView.reset();
    if (m_MoviePlayer != nullptr)
    {
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        m_MoviePlayer.reset();
    }
    // A movie that has been replaced must not clear the pointer to its successor.
    if (g_MPMovie.get() == this)
        g_MPMovie.reset();
    RemoveViewNotificationObservers(this);
    // Only the first finish resumes: a later one (the release) must not undo
    // a pause someone else made since.
    if (!m_Finished)
    {
        m_Finished = true;
        if (KavelIsPaused())
            KavelPause(false);
    }
}

void SetMovieVideoPlayerFactory(MovieVideoPlayerFactory factory)
{
    // Null restores the default factory, so a test or caller can undo its own replacement.
    g_VideoPlayerFactory = factory != nullptr ? factory : &CreateMovieVideoPlayer;
}

bool AVKitVideoPlayback::IsSupported()
{
    return PlayerViewControllerClassFound();
}

AVKitVideoPlayback::AVKitVideoPlayback(const sys::Color& bgColor, bool showControls, const std::string& videoGravity,
                                       bool cancelOnTouch)
    : m_BgColor(bgColor), m_VideoGravity(videoGravity), m_ShowControls(showControls), m_CancelOnTouch(cancelOnTouch)
{
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::string& url, const sys::Color& bgColor,
                                                                    bool showControls, const std::string& videoGravity,
                                                                    bool cancelOnTouch)
{
    PauseForNewMovie(g_AVKitMovie);
    std::shared_ptr<AVKitVideoPlayback> movie(
        new AVKitVideoPlayback(bgColor, showControls, videoGravity, cancelOnTouch));
    g_AVKitMovie = movie;
    movie->m_PendingStart = ScheduleStart(movie, url);
    return movie;
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

AVKitVideoPlayback* AVKitVideoPlayback::Current()
{
    return g_AVKitMovie.get();
}

// Prepares the controller and the video player but shows nothing yet: the controller is presented
// in onPlayerReady, once the video has loaded.
void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    m_PendingStart = 0;
    // Without the controller class or a video player nothing can show: the
    // movie ends at once, so the engine runs again.
    if (!PlayerViewControllerClassFound() || g_VideoPlayerFactory == nullptr)
    {
        finish();
        return;
    }
    m_VideoViewController = std::make_unique<sys::PlayerViewController>();
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->SetBackgroundColor(m_BgColor);
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    // Makes this instance hear of a dismissal, including one begun by the user from the player's
    // own controls.
    m_VideoViewController->SetTransitioningDelegate(this);
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView = std::make_unique<CancelOnTouchView>(
            []
            {
                if (g_AVKitMovie != nullptr)
                    g_AVKitMovie->finish();
            });
        m_VideoViewController->GetView()->AddSubview(m_CancelOnTouchView.get());
    }
    m_VideoPlayer = g_VideoPlayerFactory(*this);
    // With no player, or a load refused at once, there is no ready call to wait for, so the movie
    // ends and the engine resumes.
    if (m_VideoPlayer == nullptr || !m_VideoPlayer->loadVideo(url))
        finish();
}

void AVKitVideoPlayback::onPlayerReady()
{
    // finish empties both pointers, so a ready call that comes after it is ignored.
    if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->player());
    const sys::Rect root = RootViewBounds();
    if (CheckScalingModeAspectFill(m_VideoPlayer->videoWidth(), m_VideoPlayer->videoHeight(), root.width,
                                   root.height) &&
        m_VideoGravity == sys::kVideoGravityResizeAspect)
    {
        // Aspect fit turns into aspect fill when the shapes practically match, as in the other
        // variant; a different gravity is kept.
        m_VideoGravity = sys::kVideoGravityResizeAspectFill;
        m_VideoViewController->SetVideoGravity(m_VideoGravity);
    }
    m_VideoPlayer->playVideoPlayer();
    sys::ViewController* top = TopMostController();
    // A repeated ready call must not present the controller a second time, whether it is already
    // on top or still on its way there.
    if (top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented())
        m_VideoViewController->PresentFrom(top);
}

void AVKitVideoPlayback::finish()
{
    // Holds the instance until the end of this method, as clearing the global pointer may drop its
    // last other owner.
    const std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    CancelStart(m_PendingStart);
    // The dismissal tells this instance again (it finishes from there).
    if (m_VideoViewController != nullptr && TopMostController() == m_VideoViewController.get() &&
        !m_VideoViewController->IsBeingDismissed())
        m_VideoViewController->Dismiss();
    if (m_CancelOnTouchView != nullptr)
        m_CancelOnTouchView->RemoveFromSuperview();
    // The player is unloaded while the controller that shows it still exists; after that both are
    // released.
    if (m_VideoPlayer != nullptr)
        m_VideoPlayer->unloadPlayer();
    m_CancelOnTouchView.reset();
    m_VideoPlayer.reset();
    m_VideoViewController.reset();
    if (g_AVKitMovie.get() == this)
        g_AVKitMovie.reset();
    // Shared by nested and repeated calls, so the engine is resumed once per movie however many of
    // them get here.
    if (!m_Finished)
    {
        m_Finished = true;
        if (KavelIsPaused())
            KavelPause(false);
    }
}

void AVKitVideoPlayback::handleTap(int32_t recognizerState)
{
    // A recogniser also reports other states during a gesture; acting on the end alone gives one
    // finish per tap.
    if (m_CancelOnTouch && recognizerState == sys::kGestureRecognizerStateEnded)
        finish();
}

// UIKit asks for an animation when a controller is being dismissed, and the question serves here
// as the signal that the movie was closed. Returning null keeps the standard animation.
void* AVKitVideoPlayback::AnimationControllerForDismissedController(sys::ViewController& dismissed)
{
    if (&dismissed == m_VideoViewController.get())
        finish();
    return nullptr;
}
