/*
 * Takes one video from URL to screen or texture. loadVideo starts loading the asset's keys,
 * prepareAsset wraps the asset in a player item on the main thread, and playing is allowed once
 * the item's status and the player's current item have both reported in. The player supplies the
 * clock; for textures a separate reader decodes the same file, and curFrameTexture advances it to
 * that clock. Callbacks reach the object through a weak handle on _self, whose pointer is nulled
 * on destruction. unloadPlayer drops player, item, reader and frame and clears the ready flags.
 */
#include "Classes/UI/VideoPlayer.h"

#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"

#include <cstdio>

namespace
{
// Set by any route change; the next texture query acts on it.
bool g_AudioRouteChanged = false;

// The initial flag also fires the callback at registration, so a state reached earlier is not
// missed. The observed object must therefore sit in its member before AddObserver is called,
// because the callbacks read that member.
constexpr uint32_t kObserveNewAndInitial = sys::KeyValueObservable::kObserveNew | sys::KeyValueObservable::kObserveInitial;
} // namespace

VideoPlayer::VideoPlayer(VideoPlayerDelegate* delegate_) : delegate(delegate_), _self(std::make_shared<VideoPlayer*>(this))
{
    resetState();
}

VideoPlayer::~VideoPlayer()
{
    unloadPlayer();
    *_self = nullptr;
}

// A case-sensitive prefix test. A string shorter than seven characters compares as different, so
// an empty URL gives false.
bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return url.compare(0, 7, "file://") == 0;
}

bool VideoPlayer::CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth,
                                             double screenHeight)
{
    return ::CheckScalingModeAspectFill(videoWidth, videoHeight, screenWidth, screenHeight);
}

void VideoPlayer::resetState()
{
    _duration = _curTime = _curFrameTimestamp = _lastFrameTimestamp = sys::MediaTimeZero();
    _videoSize[0] = _videoSize[1] = 0.0;
    _playerReady = _assetReady = _itemReady = false;
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    const std::shared_ptr<sys::MediaAsset> asset = sys::MediaAsset::Create(url);
    if (asset == nullptr)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    // The completion runs on the loader's thread: it only hands over. A
    // player released or unloaded by then takes nothing.
    const std::weak_ptr<VideoPlayer*> self = _self;
    // Weak, so the completion does not itself keep the asset alive: once a later load or an unload
    // has let it go, lock gives null and nothing is handed over.
    const std::weak_ptr<sys::MediaAsset> weakAsset = asset;
    asset->LoadValuesAsynchronously(
        keys,
        [self, weakAsset, keys]
        {
            std::shared_ptr<sys::MediaAsset> loaded = weakAsset.lock();
            if (loaded == nullptr)
                return;
            sys::DispatchMainAsync(
                [self, loaded, keys]
                {
                    if (const std::shared_ptr<VideoPlayer*> player = self.lock(); player != nullptr && *player != nullptr)
                        (*player)->prepareAsset(loaded, keys);
                });
        });
    // The player keeps the asset alive until it is prepared or unloaded.
    _pendingAsset = asset;
    return true;
}

// Queued to the main thread, so it runs after loadVideo has returned and set _pendingAsset. If A
// is loaded and then B, A's late completion finds B pending and stops at the first test; B's
// passes and clears the field.
void VideoPlayer::prepareAsset(const std::shared_ptr<sys::MediaAsset>& asset, const std::vector<std::string>& keys)
{
    // Only the asset last loaded, and not after an unload.
    if (asset != _pendingAsset)
        return;
    _pendingAsset.reset();
    for (const std::string& key : keys)
    {
        sys::MediaError error;
        if (asset->StatusOfValue(key, &error) == sys::KeyValueStatus::Failed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->IsPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (_playerItem != nullptr)
    {
        stopObservingItem();
        _playerItem.reset();
        // The new item must become ready before the player is again.
        _assetReady = _playerReady = false;
    }

    _playerItem = sys::PlayerItem::Create(asset);
    const std::weak_ptr<VideoPlayer*> self = _self;
    _itemStatusObserver = _playerItem->AddObserver("status", kObserveNewAndInitial,
                                                   [self]
                                                   {
                                                       if (const auto p = self.lock(); p != nullptr && *p != nullptr)
                                                           (*p)->itemStatusChanged();
                                                   });
    // Kept only as an address to compare. The observer hears the end of other items too, and the
    // test on n.object keeps those from being reported as this video's end.
    const void* item = _playerItem.get();
    _itemEndObserver = sys::NotificationCenter::Default().AddObserver(
        sys::kPlayerItemDidPlayToEndTimeNotification,
        [self, item](const sys::Notification& n)
        {
            const auto p = self.lock();
            if (p != nullptr && *p != nullptr && n.object == item && (*p)->delegate != nullptr)
                (*p)->delegate->onPlayerDidFinishPlayingVideo();
        });

    // The player, its currentItem observer and the route observer are made once and serve later
    // loads until unloadPlayer; a later load only swaps the item.
    if (_player == nullptr)
    {
        _player = std::make_unique<sys::Player>(_playerItem);
        _currentItemObserver = _player->AddObserver("currentItem", kObserveNewAndInitial,
                                                    [self]
                                                    {
                                                        if (const auto p = self.lock(); p != nullptr && *p != nullptr)
                                                            (*p)->currentItemChanged();
                                                    });
        _player->SetAllowsExternalPlayback(false);
        sys::SetAudioSessionActive(true);
        _routeObserver = sys::NotificationCenter::Default().AddObserver(
            sys::kAudioSessionRouteChangeNotification, [](const sys::Notification&) { g_AudioRouteChanged = true; });
    }
    // A player just built around this item already has it as current and is only wound to the
    // start. A reused player still holds the earlier item, so it is given the new one.
    if (_player->CurrentItem() != _playerItem.get())
        _player->ReplaceCurrentItem(_playerItem);
    else
        _player->SeekToTime(sys::MediaTimeZero());
}

// One half of readiness. A null current item does not count, so the flag is set only when the
// player really holds something to play.
void VideoPlayer::currentItemChanged()
{
    if (_player == nullptr || _player->CurrentItem() == nullptr)
        return;
    _itemReady = true;
    becameReadyIfBoth();
}

// The other half of readiness: size and duration are stored before the flag, so the delegate can
// read them inside onPlayerReady. An item without a video track leaves the size as it was, and a
// status that is neither ready nor failed changes nothing.
void VideoPlayer::itemStatusChanged()
{
    if (_playerItem == nullptr)
        return;
    if (_playerItem->Status() == sys::PlayerItemStatus::ReadyToPlay)
    {
        const std::vector<sys::AssetTrack> video = _playerItem->Asset().TracksWithMediaType(sys::MediaType::Video);
        if (!video.empty())
        {
            _videoSize[0] = video[0].naturalWidth;
            _videoSize[1] = video[0].naturalHeight;
        }
        _duration = _playerItem->Duration();
        _assetReady = true;
        becameReadyIfBoth();
    }
    else if (_playerItem->Status() == sys::PlayerItemStatus::Failed)
    {
        // A copy of its own, so the error stays valid even if the delegate unloads the player, and
        // the item with it, during the report.
        const sys::MediaError error = _playerItem->Error();
        reportError(error, "prepareAsset");
    }
}

// The two halves may arrive in either order; whichever comes second passes the test and tells the
// delegate.
void VideoPlayer::becameReadyIfBoth()
{
    if (!_itemReady || !_assetReady)
        return;
    _playerReady = true;
    if (delegate != nullptr)
        delegate->onPlayerReady();
}

// Shared path of the three play methods. Not ready, or a failed preparation, gives false without
// starting the player; a null prepare skips that step. Zeroed timestamps make the next texture
// query fetch from the reader.
bool VideoPlayer::playWithPrepare(bool (VideoPlayer::*prepare)(VideoPlayerView*), VideoPlayerView* view)
{
    if (!_playerReady)
        return false;
    // A failed preparation may have reported to a delegate that let go of
    // this player: nothing of it is touched then.
    if (prepare != nullptr && !(this->*prepare)(view))
        return false;
    _lastFrameTimestamp = _curFrameTimestamp = sys::MediaTimeZero();
    _player->Play();
    return true;
}

bool VideoPlayer::prepareView(VideoPlayerView* view)
{
    if (view == nullptr)
        return false;
    view->setPlayer(_player.get());
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    return playWithPrepare(&VideoPlayer::prepareView, view);
}

bool VideoPlayer::playToTexture()
{
    return playWithPrepare(&VideoPlayer::prepareTexture, nullptr);
}

bool VideoPlayer::playVideoPlayer()
{
    return playWithPrepare(nullptr, nullptr);
}

bool VideoPlayer::isPlaying() const
{
    return _playerReady && _player != nullptr && _player->Rate() != 0.0f;
}

double VideoPlayer::durationSeconds() const
{
    return sys::MediaTimeIsValid(_duration) ? sys::MediaTimeGetSeconds(_duration) : 0.0;
}

void VideoPlayer::pause()
{
    if (_playerReady && _player->Rate() != 0.0f)
        _player->Pause();
}

void VideoPlayer::resume()
{
    if (_playerReady && _player->Rate() == 0.0f)
        _player->Play();
}

void VideoPlayer::rewind()
{
    if (_player != nullptr)
        _player->SeekToTime(sys::MediaTimeZero());
}

void VideoPlayer::seekTo(float seconds)
{
    if (_player != nullptr)
        _player->SeekToTime(sys::MediaTimeMakeWithSeconds(seconds, 1));
}

// Both timestamps take the target, so the next texture query past it reads on. After a forward
// seek, frames up to the player's time are read and dropped before one is shown.
void VideoPlayer::seekToTimestamp(const sys::MediaTime& time)
{
    if (_player == nullptr)
        return;
    _player->SeekToTime(time);
    _lastFrameTimestamp = _curFrameTimestamp = time;
}

// Builds a mix with one entry per audio track, the volume applying from time zero. A video without
// audio tracks gets an empty mix and still returns true.
bool VideoPlayer::setAudioVolume(float volume)
{
    if (!_playerReady)
        return false;
    std::vector<sys::AudioMixInputParameters> mix;
    for (const sys::AssetTrack& track : _playerItem->Asset().TracksWithMediaType(sys::MediaType::Audio))
        mix.push_back(sys::AudioMixInputParameters{track.trackID, volume, sys::MediaTimeZero()});
    _playerItem->SetAudioMix(std::move(mix));
    return true;
}

// A reader runs forward once and cannot be rewound, so each playToTexture cancels the old one and
// builds another. Every failure is reported to the delegate before false is returned, and nothing
// of the object is touched after the report.
bool VideoPlayer::prepareReader()
{
    if (!_playerReady)
        return false;
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
    _videoOut.reset();

    const std::shared_ptr<sys::MediaAsset> asset = _playerItem->AssetPtr();
    if (!asset->IsFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    sys::MediaError error;
    _reader = sys::AssetReader::Create(asset, &error);
    if (_reader == nullptr)
    {
        reportError(error, "prepareReader");
        return false;
    }
    // _duration was filled in when the item became ready, which is why _playerReady is required
    // above.
    _reader->SetTimeRange(sys::MediaTimeZero(), _duration);
    const std::vector<sys::AssetTrack> video = asset->TracksWithMediaType(sys::MediaType::Video);
    if (video.empty())
    {
        reportErrorWithString("no video track", "prepareReader");
        return false;
    }
    _videoOut = std::make_unique<sys::AssetReaderTrackOutput>(video[0], kCVPixelFormatType_32BGRA);
    _videoOut->SetAlwaysCopiesSampleData(false);
    if (!_reader->CanAddOutput(*_videoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    _reader->AddOutput(*_videoOut);
    if (!_reader->StartReading())
    {
        const sys::MediaError failure = _reader->Error();
        reportError(failure, "prepareReader");
        return false;
    }
    // The order matters: Create overwrites the record's pointers without releasing them, so the
    // previous frame and cache must be let go first.
    releaseFrame();
    _videoSampling.Create();
    return true;
}

uintptr_t VideoPlayer::curFrameTexture()
{
    if (_reader == nullptr)
        return 0;
    const uintptr_t current = _videoSampling.CurrentTexture();
    const sys::MediaTime now = _player != nullptr ? _player->CurrentTime() : sys::MediaTimeZero();
    // A player found stopped after a route change is set running again here. The flag is cleared
    // either way, so one change is acted on once.
    if (g_AudioRouteChanged)
    {
        if (_player != nullptr && _player->Rate() == 0.0f)
            _player->SetRate(1.0f);
        g_AudioRouteChanged = false;
    }
    if (sys::MediaTimeCompare(now, _curTime) == 0 || _reader->Status() != sys::AssetReaderStatus::Reading)
        return current;

    _curTime = now;
    while (_reader->Status() == sys::AssetReaderStatus::Reading &&
           sys::MediaTimeCompare(_curFrameTimestamp, _curTime) <= 0)
    {
        _cmSampleBuffer.reset();
        _cmSampleBuffer = _videoOut->CopyNextSampleBuffer();
        // No further sample means the stream has ended or reading failed. The last frame and the
        // cache are released, so later queries give 0 until a reader is prepared again.
        if (_cmSampleBuffer == nullptr)
        {
            releaseFrame();
            return 0;
        }
        _curFrameTimestamp = _cmSampleBuffer->PresentationTimeStamp();
    }
    if (sys::MediaTimeCompare(_lastFrameTimestamp, _curFrameTimestamp) >= 0)
        return current;

    _lastFrameTimestamp = _curFrameTimestamp;
    size_t width = 0;
    size_t height = 0;
    const uintptr_t texture = _videoSampling.Sample(_cmSampleBuffer.get(), &width, &height);
    // Sample leaves both at zero when it refuses a sample; the last known size is then kept.
    if (width != 0 && height != 0)
    {
        _videoSize[0] = static_cast<double>(width);
        _videoSize[1] = static_cast<double>(height);
    }
    return texture;
}

void VideoPlayer::releaseFrame()
{
    _videoSampling.Destroy();
    _cmSampleBuffer.reset();
}

void VideoPlayer::stopObservingItem()
{
    if (_playerItem == nullptr)
        return;
    _playerItem->RemoveObserver(_itemStatusObserver);
    sys::NotificationCenter::Default().RemoveObserver(_itemEndObserver);
    _itemStatusObserver = _itemEndObserver = 0;
}

// Observers are removed while the player and item they are registered on still exist. May be
// called with nothing loaded, since each part is tested first.
void VideoPlayer::unloadPlayer()
{
    releaseFrame();
    if (_reader != nullptr)
        _reader->CancelReading();
    _reader.reset();
    _videoOut.reset();
    _pendingAsset.reset();
    if (_player != nullptr)
    {
        sys::NotificationCenter::Default().RemoveObserver(_routeObserver);
        if (_playerItem != nullptr)
            _playerItem->RemoveObserver(_itemStatusObserver);
        _player->RemoveObserver(_currentItemObserver);
        _player->Pause();
        _player.reset();
        _routeObserver = _currentItemObserver = 0;
    }
    if (_playerItem != nullptr)
    {
        stopObservingItem();
        _playerItem.reset();
    }
    resetState();
}

// The delegate receives a pointer to the caller's error, valid only during the call. The delegate
// comes last because it may let go of this player.
void VideoPlayer::reportError(const sys::MediaError& error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error.localizedDescription.c_str());
    if (!error.localizedFailureReason.empty())
        std::printf("%s\n", error.localizedFailureReason.c_str());
    std::fflush(stdout);
    if (delegate != nullptr)
        delegate->onPlayerError(&error);
}

// The delegate gets null here, as there is no system error to pass, so implementations must accept
// a null pointer.
void VideoPlayer::reportErrorWithString(const char* error, const char* category)
{
    std::printf("[%s]Error: %s\n", category, error);
    std::fflush(stdout);
    if (delegate != nullptr)
        delegate->onPlayerError(nullptr);
}

std::unique_ptr<MovieVideoPlayer> CreateMovieVideoPlayer(VideoPlayerDelegate& delegate)
{
    return std::make_unique<VideoPlayer>(&delegate);
}

// Only looks at the flag; curFrameTexture is what clears it.
bool VideoPlayerAudioRouteChanged()
{
    return g_AudioRouteChanged;
}
