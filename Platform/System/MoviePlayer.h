#pragma once

#include "Platform/System/Controls.h"
#include "Platform/System/View.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
// Posted with the movie player as the object.
extern const char* const kMoviePlayerPlaybackDidFinishNotification;
extern const char* const kMoviePlayerDidExitFullscreenNotification;
extern const char* const kMovieSourceTypeAvailableNotification;
extern const char* const kMovieMediaTypesAvailableNotification;
extern const char* const kMovieNaturalSizeAvailableNotification;
// Posted without object; user info "AVAudioSessionRouteChangeReasonKey".
extern const char* const kAudioSessionRouteChangeNotification;

// Source types: 0 unknown, 1 file, 2 streaming. Media type bits: 1 video, 2 audio.
enum : int32_t
{
    kMovieSourceTypeUnknown = 0,
    kMovieSourceTypeFile = 1,
    kMovieSourceTypeStreaming = 2,
    kMovieMediaTypeNone = 0,
    kMovieMediaTypeVideo = 1,
    kMovieMediaTypeAudio = 2,
};
// Playback states: 0 stopped, 1 playing, 2 paused.
enum : int32_t
{
    kMoviePlaybackStopped = 0,
    kMoviePlaybackPlaying = 1,
    kMoviePlaybackPaused = 2,
};

// What the media stand-ins know of a movie: nothing is decoded here, so a
// movie is described by its URL's entry.
struct MovieDescription
{
    int32_t sourceType = kMovieSourceTypeFile;
    int32_t mediaTypes = kMovieMediaTypeVideo | kMovieMediaTypeAudio;
    double naturalWidth = 0.0;
    double naturalHeight = 0.0;
    double duration = 0.0;
};
// A URL without an entry is a source of unknown type with no media.
void RegisterMovie(const std::string& url, const MovieDescription& description);
// The entry of a URL; false without one.
bool FindMovie(const std::string& url, MovieDescription& description);
void ForgetMovies();

// What the media frameworks report of a failure.
struct MediaError
{
    std::string domain;
    int64_t code = 0;
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// Plays one movie in its own view.
class MoviePlayerController
{
public:
    // Null for an empty URL.
    static std::unique_ptr<MoviePlayerController> Create(const std::string& url);
    ~MoviePlayerController();
    MoviePlayerController(const MoviePlayerController&) = delete;
    MoviePlayerController& operator=(const MoviePlayerController&) = delete;

    const std::string& ContentURL() const { return m_URL; }
    View* GetView() const { return m_View.get(); }
    const Color& BackgroundColor() const { return m_Background; }
    void SetBackgroundColor(const Color& color) { m_Background = color; }
    int64_t ControlStyle() const { return m_ControlStyle; }
    void SetControlStyle(int64_t style) { m_ControlStyle = style; }
    // 0 none, 1 aspect fit, 2 aspect fill, 3 fill.
    int64_t ScalingMode() const { return m_ScalingMode; }
    void SetScalingMode(int64_t mode) { m_ScalingMode = mode; }

    // On the next run-loop turn the source type, the media types and, for a
    // movie with video, the natural size become known, each posted; a
    // playable movie then starts by itself.
    void PrepareToPlay();
    void Play();
    void Pause();
    void Stop();
    int32_t PlaybackState() const { return m_State; }
    int32_t MovieSourceType() const { return m_SourceType; }
    int32_t MovieMediaTypes() const { return m_MediaTypes; }
    double NaturalWidth() const { return m_NaturalWidth; }
    double NaturalHeight() const { return m_NaturalHeight; }

    // The movie reaches its end, or the user leaves full screen (the driver
    // and tests).
    void PlayToEnd();
    void ExitFullscreen();

private:
    explicit MoviePlayerController(std::string url);
    void Prepared();

    std::string m_URL;
    std::unique_ptr<View> m_View;
    Color m_Background = Color::Black();
    int64_t m_ControlStyle = 1;
    int64_t m_ScalingMode = 1;
    int32_t m_State = kMoviePlaybackStopped;
    int32_t m_SourceType = kMovieSourceTypeUnknown;
    int32_t m_MediaTypes = kMovieMediaTypeNone;
    double m_NaturalWidth = 0.0;
    double m_NaturalHeight = 0.0;
    uint64_t m_Pending = 0;
};

// The audio route changes (1 new device available, 2 old device unavailable,
// as when headphones are unplugged). Losing the old device pauses every
// playing movie player, as the system does; then the change is posted.
void ChangeAudioRoute(int32_t reason);

class Player;
class PlayerViewController;
// Hears a presented controller's dismissal.
class ViewControllerTransitioningDelegate
{
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    // Asked when `dismissed` goes away; null keeps the default animation.
    virtual void* AnimationControllerForDismissedController(ViewController& dismissed) = 0;
};

// Video gravity names.
extern const char* const kVideoGravityResizeAspect;
extern const char* const kVideoGravityResizeAspectFill;
extern const char* const kVideoGravityResize;

// The framework's player view controller, shown by presenting it. Its class
// exists while the main bundle lists the "AVKit" framework as available.
class PlayerViewController : public ViewController
{
public:
    PlayerViewController();
    ~PlayerViewController() override;

    // The supported orientations of every player view controller, when an
    // application replaced the method; all four otherwise.
    static void SetSupportedOrientationsHandler(std::function<int32_t()> handler);
    int32_t SupportedInterfaceOrientations() const override;

    bool ShowsPlaybackControls() const { return m_ShowsControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& VideoGravity() const { return m_Gravity; }
    void SetVideoGravity(const std::string& gravity) { m_Gravity = gravity; }
    const Color& BackgroundColor() const { return m_Background; }
    void SetBackgroundColor(const Color& color) { m_Background = color; }
    Player* GetPlayer() const { return m_Player; }
    void SetPlayer(Player* player) { m_Player = player; }
    void SetTransitioningDelegate(ViewControllerTransitioningDelegate* delegate) { m_Transitioning = delegate; }

    // Shown over the presenter, which then has it as its presented controller.
    void PresentFrom(ViewController* presenter);
    // Goes away (the code or the user's Done); the transitioning delegate
    // hears it while the controller is being dismissed.
    void Dismiss();
    // Presenting takes no time here.
    bool IsBeingPresented() const { return false; }
    bool IsBeingDismissed() const { return m_BeingDismissed; }
    ViewController* Presenter() const { return m_Presenter; }

private:
    std::unique_ptr<View> m_OwnView;
    bool m_ShowsControls = true;
    std::string m_Gravity;
    Color m_Background = Color::Black();
    Player* m_Player = nullptr;
    ViewControllerTransitioningDelegate* m_Transitioning = nullptr;
    ViewController* m_Presenter = nullptr;
    bool m_BeingDismissed = false;
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

// A tap recognizer's states: 3 ended.
constexpr int32_t kGestureRecognizerStateEnded = 3;
} // namespace sys
