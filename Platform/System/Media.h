#pragma once

// Media assets, player items, players, asset readers and player layers over
// the stand-ins' own video container (MediaContainer.h). A file URL plays its
// container; any other URL plays the movie registered for it
// (RegisterMovie), which has tracks and a duration but no frames to read.
// Everything runs on the main thread except an asset's asynchronous key
// loading, which completes on a worker thread of its own.

#include "Platform/System/CoreVideo.h"
#include "Platform/System/MediaContainer.h"
#include "Platform/System/MediaSample.h"
#include "Platform/System/MoviePlayer.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sys
{
// Observation of key paths as callbacks. With kObserveInitial the callback
// also runs when it is added.
class KeyValueObservable
{
public:
    enum : uint32_t
    {
        kObserveNew = 1,
        kObserveInitial = 4,
    };
    uint64_t AddObserver(const std::string& keyPath, uint32_t options, std::function<void()> callback);
    void RemoveObserver(uint64_t id);
    size_t ObserverCount(const std::string& keyPath) const;

protected:
    KeyValueObservable() = default;
    ~KeyValueObservable() { *m_Alive = false; }
    KeyValueObservable(const KeyValueObservable&) = delete;
    KeyValueObservable& operator=(const KeyValueObservable&) = delete;
    // Observers removed by an earlier callback of the same change are skipped.
    void DidChange(const std::string& keyPath);

private:
    struct Entry
    {
        uint64_t id;
        std::string keyPath;
        std::function<void()> callback;
    };
    std::vector<Entry> m_Observers;
    uint64_t m_NextId = 1;
    // A callback may destroy the observed object.
    std::shared_ptr<bool> m_Alive = std::make_shared<bool>(true);
};

enum class KeyValueStatus
{
    Unknown,
    Loading,
    Loaded,
    Failed,
    Cancelled,
};

enum class MediaType
{
    Video,
    Audio,
};

struct AssetTrack
{
    int32_t trackID = 0;
    MediaType mediaType = MediaType::Video;
    double naturalWidth = 0.0;
    double naturalHeight = 0.0;
};

extern const char* const kMediaErrorDomain;

class MediaAsset
{
public:
    // Null for an empty URL or one without a scheme.
    static std::shared_ptr<MediaAsset> Create(const std::string& url);
    ~MediaAsset();
    MediaAsset(const MediaAsset&) = delete;
    MediaAsset& operator=(const MediaAsset&) = delete;

    const std::string& URL() const { return m_URL; }
    bool IsFileURL() const;
    // The path of a file URL (percent escapes decoded); empty otherwise.
    std::string FilePath() const;

    // Loads the keys ("tracks", "playable", "duration") on a worker thread,
    // then calls the completion there. One load at a time: a second call
    // waits for the first to end.
    void LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion);
    // Unknown before loading; an unknown key fails.
    KeyValueStatus StatusOfValue(const std::string& key, MediaError* error) const;

    // These load what they need first when it is not loaded yet.
    bool IsPlayable();
    std::vector<AssetTrack> Tracks();
    std::vector<AssetTrack> TracksWithMediaType(MediaType type);
    MediaTime Duration();
    // The container's index for readers; false without one (a remote movie,
    // a damaged file), with the error.
    bool Container(MediaContainerInfo& info, MediaError& error);

private:
    explicit MediaAsset(std::string url);
    void LoadLocked();

    std::string m_URL;
    // A URL other than a file's plays the movie registered for it, looked up
    // when the asset is made.
    bool m_RemoteRegistered = false;
    MovieDescription m_Description;

    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    bool m_LoadFailed = false;
    MediaError m_LoadError;
    MediaContainerInfo m_Info;
    std::vector<std::string> m_RequestedKeys;
    std::thread m_Loader;
};

enum class PlayerItemStatus
{
    Unknown,
    ReadyToPlay,
    Failed,
};

// Posted with the item as the object when its player reaches its end.
extern const char* const kPlayerItemDidPlayToEndTimeNotification;

struct AudioMixInputParameters
{
    int32_t trackID = 0;
    float volume = 1.0f;
    MediaTime time;
};

class Player;

// Becomes ready (or failed) on the main-queue turn after a player takes it;
// its status changes are observed as "status".
class PlayerItem : public KeyValueObservable, public std::enable_shared_from_this<PlayerItem>
{
public:
    static std::shared_ptr<PlayerItem> Create(std::shared_ptr<MediaAsset> asset);
    ~PlayerItem();

    MediaAsset& Asset() const { return *m_Asset; }
    const std::shared_ptr<MediaAsset>& AssetPtr() const { return m_Asset; }
    PlayerItemStatus Status() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }
    // Invalid until ready.
    MediaTime Duration() const { return m_Duration; }
    void SetAudioMix(std::vector<AudioMixInputParameters> mix) { m_AudioMix = std::move(mix); }
    const std::vector<AudioMixInputParameters>& AudioMix() const { return m_AudioMix; }

private:
    friend class Player;
    explicit PlayerItem(std::shared_ptr<MediaAsset> asset) : m_Asset(std::move(asset)) {}
    void Attached(Player* player);
    void Settle();

    std::shared_ptr<MediaAsset> m_Asset;
    PlayerItemStatus m_Status = PlayerItemStatus::Unknown;
    MediaError m_Error;
    MediaTime m_Duration;
    std::vector<AudioMixInputParameters> m_AudioMix;
    bool m_Scheduled = false;
    Player* m_Player = nullptr;
};

// Plays one item on the run loop's clock. Its current item is observed as
// "currentItem". When the old audio device goes away (a route change with
// reason 2) a playing player pauses, as the system does.
class Player : public KeyValueObservable
{
public:
    explicit Player(std::shared_ptr<PlayerItem> item);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    PlayerItem* CurrentItem() const { return m_Item.get(); }
    void ReplaceCurrentItem(std::shared_ptr<PlayerItem> item);
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    // Moves with the clock while the rate is not 0, up to the item's end;
    // the zero time without an item.
    MediaTime CurrentTime() const;
    // Clamped to the item's duration once that is known.
    void SeekToTime(const MediaTime& time);
    bool AllowsExternalPlayback() const { return m_AllowsExternalPlayback; }
    void SetAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }

private:
    friend class PlayerItem;
    void ScheduleEnd();
    void CancelEnd();
    void ReachedEnd();

    std::shared_ptr<PlayerItem> m_Item;
    float m_Rate = 0.0f;
    MediaTime m_Base = MediaTimeZero();
    double m_AnchorSeconds = 0.0;
    bool m_AllowsExternalPlayback = true;
    uint64_t m_EndTimer = 0;
    uint64_t m_RouteObserver = 0;
    std::shared_ptr<Player*> m_Self;
};

// What a layer that shows a player holds.
class PlayerLayer
{
public:
    Player* GetPlayer() const { return m_Player; }
    void SetPlayer(Player* player) { m_Player = player; }

private:
    Player* m_Player = nullptr;
};

enum class AssetReaderStatus
{
    Unknown,
    Reading,
    Completed,
    Failed,
    Cancelled,
};

class AssetReader;

// Decoded frames of one video track, as 32-bit BGRA pixel buffers.
class AssetReaderTrackOutput
{
public:
    AssetReaderTrackOutput(const AssetTrack& track, uint32_t pixelFormat) : m_Track(track), m_PixelFormat(pixelFormat) {}
    ~AssetReaderTrackOutput();
    AssetReaderTrackOutput(const AssetReaderTrackOutput&) = delete;
    AssetReaderTrackOutput& operator=(const AssetReaderTrackOutput&) = delete;

    void SetAlwaysCopiesSampleData(bool copies) { m_AlwaysCopies = copies; }
    bool AlwaysCopiesSampleData() const { return m_AlwaysCopies; }
    // The next frame in the reader's time range; null at the end (the reader
    // completes) or on a read failure (the reader fails).
    std::shared_ptr<SampleBuffer> CopyNextSampleBuffer();
    // Frames handed out so far.
    uint64_t SamplesRead() const { return m_SamplesRead; }

private:
    friend class AssetReader;
    AssetTrack m_Track;
    uint32_t m_PixelFormat;
    bool m_AlwaysCopies = true;
    AssetReader* m_Reader = nullptr;
    uint64_t m_SamplesRead = 0;
};

class AssetReader
{
public:
    // Null, with the error, when the asset has no container to read.
    static std::unique_ptr<AssetReader> Create(std::shared_ptr<MediaAsset> asset, MediaError* error);
    ~AssetReader();
    AssetReader(const AssetReader&) = delete;
    AssetReader& operator=(const AssetReader&) = delete;

    void SetTimeRange(const MediaTime& start, const MediaTime& duration);
    // Only before reading, once, a 32-bit BGRA output of one of the asset's
    // video tracks.
    bool CanAddOutput(const AssetReaderTrackOutput& output) const;
    void AddOutput(AssetReaderTrackOutput& output);
    bool StartReading();
    void CancelReading();
    AssetReaderStatus Status() const { return m_Status; }
    const MediaError& Error() const { return m_Error; }

private:
    friend class AssetReaderTrackOutput;
    AssetReader(std::shared_ptr<MediaAsset> asset, const MediaContainerInfo& info);
    std::shared_ptr<SampleBuffer> NextSample();
    void Fail(const std::string& description);
    void CloseFile();

    std::shared_ptr<MediaAsset> m_Asset;
    MediaContainerInfo m_Info;
    MediaTime m_RangeStart = MediaTimeZero();
    MediaTime m_RangeDuration = MediaTimeInvalid();
    AssetReaderStatus m_Status = AssetReaderStatus::Unknown;
    MediaError m_Error;
    AssetReaderTrackOutput* m_Output = nullptr;
    FILE* m_File = nullptr;
    uint32_t m_NextFrame = 0;
    int64_t m_LastTime = -1;
};

// The application's audio session.
void SetAudioSessionActive(bool active);
bool IsAudioSessionActive();
} // namespace sys
