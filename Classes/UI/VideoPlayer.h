#pragma once

// Plays one video into a view, or frame by frame into an engine texture
// through the texture cache, and tells its delegate when it is ready, when
// it ends and when it fails. Main thread only.

#include "Classes/UI/MoviePlayback.h"
#include "Classes/VideoSampling.h"
#include "Platform/System/Media.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A view that shows a player through its player layer.
class VideoPlayerView : public sys::View
{
public:
    ~VideoPlayerView() override { setPlayer(nullptr); }
    sys::Player* player() const { return m_Layer.GetPlayer(); }
    void setPlayer(sys::Player* player) { m_Layer.SetPlayer(player); }
    const sys::PlayerLayer& layer() const { return m_Layer; }

private:
    sys::PlayerLayer m_Layer;
};

class VideoPlayer : public MovieVideoPlayer
{
public:
    // The delegate outlives the player (the movie that owns it).
    explicit VideoPlayer(VideoPlayerDelegate* delegate);
    ~VideoPlayer() override;
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    // True exactly for file URLs.
    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth,
                                           double screenHeight);

    // False when no asset can be made for the URL; otherwise its keys load
    // and the main thread prepares it.
    bool loadVideo(const std::string& url) override;
    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer() override;

    bool readyToPlay() const { return _playerReady; }
    bool isPlaying() const;
    double videoWidth() const override { return _videoSize[0]; }
    double videoHeight() const override { return _videoSize[1]; }
    sys::MediaTime duration() const { return _duration; }
    double durationSeconds() const;

    void pause();
    void resume();
    void rewind();
    // To whole seconds: 2.6 seeks to 3.
    void seekTo(float seconds);
    void seekToTimestamp(const sys::MediaTime& time);
    bool setAudioVolume(float volume);

    // The texture of the frame at the player's time; 0 when there is none.
    // Called once per rendered frame by the texture's user.
    uintptr_t curFrameTexture();
    void unloadPlayer() override;

    // Print "[category]Error: description" and tell the delegate.
    void reportError(const sys::MediaError& error, const char* category);
    void reportErrorWithString(const char* error, const char* category);

    sys::Player* player() const override { return _player.get(); }
    // What the texture path holds, for its users and tests.
    const sys::AssetReader* reader() const { return _reader.get(); }
    const sys::AssetReaderTrackOutput* videoOutput() const { return _videoOut.get(); }
    const CMVideoSampling& videoSampling() const { return _videoSampling; }

    // The asset's keys have loaded (the main thread's half of loadVideo).
    void prepareAsset(const std::shared_ptr<sys::MediaAsset>& asset, const std::vector<std::string>& keys);
    bool prepareReader();

private:
    bool playWithPrepare(bool (VideoPlayer::*prepare)(VideoPlayerView*), VideoPlayerView* view);
    bool prepareView(VideoPlayerView* view);
    bool prepareTexture(VideoPlayerView*) { return prepareReader(); }
    void itemStatusChanged();
    void currentItemChanged();
    void becameReadyIfBoth();
    void stopObservingItem();
    void releaseFrame();
    void resetState();

    VideoPlayerDelegate* delegate;
    std::shared_ptr<sys::PlayerItem> _playerItem;
    std::unique_ptr<sys::Player> _player;
    std::unique_ptr<sys::AssetReader> _reader;
    std::unique_ptr<sys::AssetReaderTrackOutput> _videoOut;
    std::shared_ptr<sys::SampleBuffer> _cmSampleBuffer;
    CMVideoSampling _videoSampling;
    sys::MediaTime _duration;
    sys::MediaTime _curTime;
    sys::MediaTime _curFrameTimestamp;
    sys::MediaTime _lastFrameTimestamp;
    double _videoSize[2] = {0.0, 0.0};
    bool _playerReady = false;
    bool _assetReady = false;
    bool _itemReady = false;

    // The asset being loaded; a later load or an unload drops it, and its
    // preparation with it.
    std::shared_ptr<sys::MediaAsset> _pendingAsset;
    uint64_t _itemStatusObserver = 0;
    uint64_t _itemEndObserver = 0;
    uint64_t _currentItemObserver = 0;
    uint64_t _routeObserver = 0;
    // Blocks queued for later hold this weakly: a released player hears nothing.
    std::shared_ptr<VideoPlayer*> _self;
};

// The video player full-screen movies play through.
std::unique_ptr<MovieVideoPlayer> CreateMovieVideoPlayer(VideoPlayerDelegate& delegate);
// Whether the audio route changed since a texture video last asked.
bool VideoPlayerAudioRouteChanged();
