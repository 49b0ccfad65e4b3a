#pragma once

#include "Classes/KavelView.h"
#include "Classes/UI/ViewNotifications.h"
#include "Platform/System/MoviePlayer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// True when a video of this size shows the screen's aspect to within a pixel
// of the video, so aspect fill crops nothing that aspect fit would show.
bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth, double screenHeight);

// A clear view over the movie: a touch that ends on it runs its block; the
// other touch phases stop here.
class CancelOnTouchView : public sys::View, public KavelViewLayoutFollower
{
public:
    // Takes the bounds of the application's root view.
    explicit CancelOnTouchView(std::function<void()> onTouch);

    const sys::Color& BackgroundColor() const { return m_Background; }
    void TouchesBegan(const std::vector<sys::Touch>&) override {}
    void TouchesMoved(const std::vector<sys::Touch>&) override {}
    void TouchesEnded(const std::vector<sys::Touch>& touches) override;
    void TouchesCancelled(const std::vector<sys::Touch>&) override {}
    // The view and its subviews take the root view's bounds.
    void onKavelUpdateViewLayout() override;

private:
    std::function<void()> m_OnTouch;
    sys::Color m_Background = sys::Color::Clear();
};

// A movie over the whole screen through the movie-player controller, while
// the engine is paused. The current movie keeps the instance until it ends.
class MPVideoPlayback : public KavelViewControllerListener, public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    // Pauses the engine and starts the movie on the next run-loop turn.
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::string& url, const sys::Color& bgColor,
                                                        int64_t controlMode, int64_t scalingMode, bool cancelOnTouch);
    // Releasing the instance finishes it.
    ~MPVideoPlayback() override;

    // The movie playing, or null.
    static MPVideoPlayback* Current();

    void actuallyStartTheMovie(const std::string& url);
    // Takes the movie down and resumes a paused engine; harmless again.
    void finish();

    uint32_t AnsweredViewNotifications() const override { return kAnswersViewDidLayoutSubviews; }
    void viewDidLayoutSubviews(const sys::Notification&) override;

    sys::MoviePlayerController* moviePlayer() const { return m_MoviePlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }
    int64_t scalingMode() const { return m_ScalingMode; }

private:
    MPVideoPlayback(const sys::Color& bgColor, int64_t controlMode, int64_t scalingMode, bool cancelOnTouch);
    void moviePlayBackNaturalSizeAvailable();
    void StopObserving();

    std::unique_ptr<sys::MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    sys::Color m_BgColor;
    int64_t m_ControlMode;
    int64_t m_ScalingMode;
    bool m_CancelOnTouch;
    uint64_t m_PendingStart = 0;
    bool m_Finished = false;
    std::vector<uint64_t> m_Observers;
};

// What a video player tells the movie that uses it.
class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // The platform's error, or null for errors that have only a text.
    virtual void onPlayerError(const sys::MediaError* error) = 0;
};

// What a movie asks of the video player it plays through.
class MovieVideoPlayer
{
public:
    virtual ~MovieVideoPlayer() = default;
    // False when the URL gives no asset; otherwise readiness follows.
    virtual bool loadVideo(const std::string& url) = 0;
    // The platform player, once ready.
    virtual sys::Player* player() const = 0;
    virtual double videoWidth() const = 0;
    virtual double videoHeight() const = 0;
    virtual bool playVideoPlayer() = 0;
    virtual void unloadPlayer() = 0;
};
// Makes the video player a movie plays through; null puts back the shell's
// own (VideoPlayer).
using MovieVideoPlayerFactory = std::unique_ptr<MovieVideoPlayer> (*)(VideoPlayerDelegate& delegate);
void SetMovieVideoPlayerFactory(MovieVideoPlayerFactory factory);

// A movie over the whole screen through the platform's player view
// controller and a video player, while the engine is paused.
class AVKitVideoPlayback : public sys::ViewControllerTransitioningDelegate,
                           public VideoPlayerDelegate,
                           public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // Whether the platform has the player view controller (looked up once).
    static bool IsSupported();
    // Pauses the engine and starts the movie on the next run-loop turn.
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::string& url, const sys::Color& bgColor,
                                                           bool showControls, const std::string& videoGravity,
                                                           bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    static AVKitVideoPlayback* Current();

    void actuallyStartTheMovie(const std::string& url);
    void finish();
    void handleTap(int32_t recognizerState);

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override { finish(); }
    void onPlayerError(const sys::MediaError*) override { finish(); }
    void* AnimationControllerForDismissedController(sys::ViewController& dismissed) override;

    sys::PlayerViewController* videoViewController() const { return m_VideoViewController.get(); }
    MovieVideoPlayer* videoPlayer() const { return m_VideoPlayer.get(); }
    CancelOnTouchView* cancelOnTouchView() const { return m_CancelOnTouchView.get(); }
    const std::string& videoGravity() const { return m_VideoGravity; }

private:
    AVKitVideoPlayback(const sys::Color& bgColor, bool showControls, const std::string& videoGravity,
                       bool cancelOnTouch);

    std::unique_ptr<sys::PlayerViewController> m_VideoViewController;
    std::unique_ptr<MovieVideoPlayer> m_VideoPlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    sys::Color m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls;
    bool m_CancelOnTouch;
    uint64_t m_PendingStart = 0;
    bool m_Finished = false;
};
