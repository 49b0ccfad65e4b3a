/*
 * Models movie playback without decoding: a registry maps URLs to descriptions, and preparing a
 * player looks its URL up on a later run-loop turn, publishes the properties one by one and may
 * start playback. A global list of live players serves audio route changes and tells whether a
 * player survived its own notifications. The player view controller separately tracks who presents
 * it and tells a delegate when it is dismissed. Observers and delegates may destroy the object
 * that is calling them, which shapes the order of steps throughout.
 */
#include "Platform/System/MoviePlayer.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"

#include <algorithm>
#include <map>

namespace sys
{
const char* const kMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const kMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const kMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const kMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const kMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";
const char* const kAudioSessionRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
const char* const kVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const kVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const kVideoGravityResize = "AVLayerVideoGravityResize";

namespace
{
// Main thread only, as the media frameworks' objects are used here.
std::map<std::string, MovieDescription> g_Movies;
std::vector<MoviePlayerController*> g_Players;
std::function<int32_t()> g_PlayerOrientations;
} // namespace

void RegisterMovie(const std::string& url, const MovieDescription& description)
{
    g_Movies[url] = description;
}

bool FindMovie(const std::string& url, MovieDescription& description)
{
    const auto it = g_Movies.find(url);
    if (it == g_Movies.end())
        return false;
    description = it->second;
    return true;
}

void ForgetMovies()
{
    g_Movies.clear();
}

std::unique_ptr<MoviePlayerController> MoviePlayerController::Create(const std::string& url)
{
    if (url.empty())
        return nullptr;
    return std::unique_ptr<MoviePlayerController>(new MoviePlayerController(url));
}

MoviePlayerController::MoviePlayerController(std::string url) : m_URL(std::move(url)), m_View(std::make_unique<View>())
{
    g_Players.push_back(this);
}

MoviePlayerController::~MoviePlayerController()
{
    // The timer's callback captures this, so it must not fire after the player is gone.
    if (m_Pending != 0)
        RunLoop::Main().CancelTimer(m_Pending);
    g_Players.erase(std::remove(g_Players.begin(), g_Players.end(), this), g_Players.end());
}

void MoviePlayerController::PrepareToPlay()
{
    // One preparation at a time: repeated calls before the timer fires are absorbed. 0 means none
    // is pending.
    if (m_Pending != 0)
        return;
    m_Pending = RunLoop::Main().PerformAfterDelay([this] { Prepared(); }, 0.0);
}

void MoviePlayerController::Prepared()
{
    // Cleared before anything is posted, so an observer can call PrepareToPlay again and the
    // destructor won't cancel a timer that has already fired.
    m_Pending = 0;
    const auto it = g_Movies.find(m_URL);
    // Copied, so observers that register or forget movies can't change the description halfway
    // through.
    const MovieDescription movie =
        it != g_Movies.end() ? it->second : MovieDescription{kMovieSourceTypeUnknown, kMovieMediaTypeNone};
    NotificationCenter& center = NotificationCenter::Default();
    // An observer may let go of the player while it hears a notification:
    // each step checks that the player is still there.
    const auto alive = [this] { return std::find(g_Players.begin(), g_Players.end(), this) != g_Players.end(); };
    // Each property is stored before its notification, so an observer reading it from the player
    // sees the new value.
    m_SourceType = movie.sourceType;
    center.Post(kMovieSourceTypeAvailableNotification, this);
    if (!alive())
        return;
    m_MediaTypes = movie.mediaTypes;
    center.Post(kMovieMediaTypesAvailableNotification, this);
    if (!alive())
        return;
    if ((movie.mediaTypes & kMovieMediaTypeVideo) != 0)
    {
        m_NaturalWidth = movie.naturalWidth;
        m_NaturalHeight = movie.naturalHeight;
        center.Post(kMovieNaturalSizeAvailableNotification, this);
        if (!alive())
            return;
    }
    // An unregistered URL still gets the source and media type notifications, but stays stopped.
    if (movie.sourceType != kMovieSourceTypeUnknown && movie.mediaTypes != kMovieMediaTypeNone)
        Play();
}

void MoviePlayerController::Play()
{
    m_State = kMoviePlaybackPlaying;
}

void MoviePlayerController::Pause()
{
    // Only a playing movie can pause; a stopped one stays stopped, so a route change can't turn it
    // into a paused one.
    if (m_State == kMoviePlaybackPlaying)
        m_State = kMoviePlaybackPaused;
}

void MoviePlayerController::Stop()
{
    m_State = kMoviePlaybackStopped;
}

void MoviePlayerController::PlayToEnd()
{
    m_State = kMoviePlaybackStopped;
    // Posted last, with the state already stopped: an observer may destroy the player here, so
    // nothing may touch it afterwards.
    NotificationCenter::Default().Post(kMoviePlayerPlaybackDidFinishNotification, this);
}

void MoviePlayerController::ExitFullscreen()
{
    NotificationCenter::Default().Post(kMoviePlayerDidExitFullscreenNotification, this);
}

void ChangeAudioRoute(int32_t reason)
{
    // Reason 1 leaves the players alone and is only posted. For reason 2 the pausing comes first,
    // so observers already find the players paused.
    if (reason == 2)
    {
        for (MoviePlayerController* player : g_Players)
            player->Pause();
    }
    PlistValue info = PlistValue::MakeDictionary();
    info.DictionaryItems()["AVAudioSessionRouteChangeReasonKey"] = PlistValue::Integer(reason);
    NotificationCenter::Default().Post(kAudioSessionRouteChangeNotification, nullptr, info);
}

PlayerViewController::PlayerViewController() : m_OwnView(std::make_unique<View>()), m_Gravity(kVideoGravityResizeAspect)
{
    SetView(m_OwnView.get());
}

PlayerViewController::~PlayerViewController()
{
    *m_Alive = false;
    // The presenter may have been given another controller since, so its link is cleared only if
    // it still points here.
    if (m_Presenter != nullptr && m_Presenter->PresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
}

void PlayerViewController::SetSupportedOrientationsHandler(std::function<int32_t()> handler)
{
    g_PlayerOrientations = std::move(handler);
}

int32_t PlayerViewController::SupportedInterfaceOrientations() const
{
    return g_PlayerOrientations ? g_PlayerOrientations() : ViewController::SupportedInterfaceOrientations();
}

void PlayerViewController::PresentFrom(ViewController* presenter)
{
    // A controller already presented ignores further requests until Dismiss has cleared its
    // presenter.
    if (presenter == nullptr || m_Presenter != nullptr)
        return;
    m_Presenter = presenter;
    presenter->SetPresentedViewController(this);
}

void PlayerViewController::Dismiss()
{
    if (m_Presenter == nullptr || m_BeingDismissed)
        return;
    // Stays set during the delegate call, so the delegate can query it and a nested Dismiss
    // returns at once.
    m_BeingDismissed = true;
    if (m_Presenter->PresentedViewController() == this)
        m_Presenter->SetPresentedViewController(nullptr);
    // Cleared before the delegate is told, so if the delegate destroys the controller, the
    // destructor leaves the presenter alone.
    m_Presenter = nullptr;
    // The delegate may let go of the controller while it hears the dismissal.
    const std::shared_ptr<bool> alive = m_Alive;
    if (m_Transitioning != nullptr)
        m_Transitioning->AnimationControllerForDismissedController(*this);
    // The local shared flag outlives the controller; the destructor sets it to false, and the
    // member is written only if the controller still exists.
    if (*alive)
        m_BeingDismissed = false;
}

} // namespace sys
