#include "Platform/System/Media.h"

#include "Platform/System/Notifications.h"
#include "Platform/System/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sys
{
const char* const kMediaErrorDomain = "MediaErrorDomain";
const char* const kPlayerItemDidPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";

namespace
{
// The player's clock runs on this timescale.
constexpr int32_t kPlayerTimescale = 600;
constexpr int32_t kVideoTrackID = 1;
constexpr int32_t kAudioTrackID = 2;
bool g_AudioSessionActive = false;

MediaError MakeError(int64_t code, const std::string& description, const std::string& reason = std::string())
{
    return MediaError{kMediaErrorDomain, code, description, reason};
}

bool IsKnownKey(const std::string& key)
{
    return key == "tracks" || key == "playable" || key == "duration";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// a - b >= c, exactly, for valid times of positive timescales.
bool DifferenceAtLeast(const MediaTime& a, const MediaTime& b, const MediaTime& c)
{
    const __int128 difference = static_cast<__int128>(a.value) * b.timescale - static_cast<__int128>(b.value) * a.timescale;
    return difference * c.timescale >= static_cast<__int128>(c.value) * a.timescale * b.timescale;
}
} // namespace

MediaTime MediaTimeZero()
{
    return MediaTime{0, 1, kMediaTimeFlagValid, 0};
}

MediaTime MediaTimeInvalid()
{
    return MediaTime{};
}

MediaTime MediaTimeMake(int64_t value, int32_t timescale)
{
    if (timescale <= 0)
        return MediaTimeInvalid();
    return MediaTime{value, timescale, kMediaTimeFlagValid, 0};
}

MediaTime MediaTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    const double scaled = seconds * timescale;
    if (timescale <= 0 || !std::isfinite(scaled) || std::fabs(scaled) > 4.0e18)
        return MediaTimeInvalid();
    const double rounded = std::nearbyint(scaled);
    MediaTime time = MediaTimeMake(static_cast<int64_t>(std::llround(scaled)), timescale);
    if (rounded != scaled)
        time.flags |= kMediaTimeFlagHasBeenRounded;
    return time;
}

bool MediaTimeIsValid(const MediaTime& time)
{
    return (time.flags & kMediaTimeFlagValid) != 0 && time.timescale > 0;
}

double MediaTimeGetSeconds(const MediaTime& time)
{
    return MediaTimeIsValid(time) ? static_cast<double>(time.value) / time.timescale : 0.0;
}

int MediaTimeCompare(const MediaTime& a, const MediaTime& b)
{
    const bool validA = MediaTimeIsValid(a);
    const bool validB = MediaTimeIsValid(b);
    if (!validA || !validB)
        return validA == validB ? 0 : (validA ? -1 : 1);
    if (a.epoch != b.epoch)
        return a.epoch < b.epoch ? -1 : 1;
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : (left > right ? 1 : 0);
}

uint64_t KeyValueObservable::AddObserver(const std::string& keyPath, uint32_t options, std::function<void()> callback)
{
    const uint64_t id = m_NextId++;
    m_Observers.push_back(Entry{id, keyPath, callback});
    if ((options & kObserveInitial) != 0 && callback)
        callback();
    return id;
}

void KeyValueObservable::RemoveObserver(uint64_t id)
{
    m_Observers.erase(std::remove_if(m_Observers.begin(), m_Observers.end(), [id](const Entry& e) { return e.id == id; }),
                      m_Observers.end());
}

size_t KeyValueObservable::ObserverCount(const std::string& keyPath) const
{
    return static_cast<size_t>(std::count_if(m_Observers.begin(), m_Observers.end(),
                                             [&keyPath](const Entry& e) { return e.keyPath == keyPath; }));
}

void KeyValueObservable::DidChange(const std::string& keyPath)
{
    const std::shared_ptr<bool> alive = m_Alive;
    std::vector<uint64_t> ids;
    for (const Entry& e : m_Observers)
        if (e.keyPath == keyPath)
            ids.push_back(e.id);
    for (uint64_t id : ids)
    {
        if (!*alive)
            return;
        const auto it = std::find_if(m_Observers.begin(), m_Observers.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_Observers.end())
            continue;
        const std::function<void()> callback = it->callback;
        if (callback)
            callback();
    }
}

std::shared_ptr<MediaAsset> MediaAsset::Create(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (url.empty() || scheme == std::string::npos || scheme == 0)
        return nullptr;
    std::shared_ptr<MediaAsset> asset(new MediaAsset(url));
    if (!asset->IsFileURL())
        asset->m_RemoteRegistered = FindMovie(url, asset->m_Description);
    return asset;
}

MediaAsset::MediaAsset(std::string url) : m_URL(std::move(url)) {}

MediaAsset::~MediaAsset()
{
    if (!m_Loader.joinable())
        return;
    // The last reference may go in the loader's own completion.
    if (m_Loader.get_id() == std::this_thread::get_id())
        m_Loader.detach();
    else
        m_Loader.join();
}

bool MediaAsset::IsFileURL() const
{
    return m_URL.compare(0, 7, "file://") == 0;
}

std::string MediaAsset::FilePath() const
{
    if (!IsFileURL())
        return std::string();
    std::string path;
    for (size_t i = 7; i < m_URL.size(); ++i)
    {
        if (m_URL[i] == '%' && i + 2 < m_URL.size() && HexDigit(m_URL[i + 1]) >= 0 && HexDigit(m_URL[i + 2]) >= 0)
        {
            path += static_cast<char>(HexDigit(m_URL[i + 1]) * 16 + HexDigit(m_URL[i + 2]));
            i += 2;
        }
        else
            path += m_URL[i];
    }
    return path;
}

bool MediaAsset::Container(MediaContainerInfo& info, MediaError& error)
{
    if (!IsFileURL())
    {
        error = MakeError(-11800, "The operation could not be completed", "Frames are read from files only");
        return false;
    }
    std::string reason;
    const std::string path = FilePath();
    if (!ReadMediaContainerFile(path, info, reason))
    {
        error = reason.compare(0, 11, "cannot open") == 0
                    ? MakeError(-11829, "Cannot Open", "The file \"" + path + "\" could not be opened")
                    : MakeError(-11829, "Cannot Open", "The video is damaged (" + reason + ")");
        return false;
    }
    return true;
}

void MediaAsset::LoadLocked()
{
    if (m_Loaded)
        return;
    bool failed = false;
    MediaError error;
    MediaContainerInfo info;
    if (IsFileURL())
        failed = !Container(info, error);
    else if (!m_RemoteRegistered)
    {
        failed = true;
        error = MakeError(-1100, "The requested URL was not found on this server.");
    }
    m_Loaded = true;
    m_LoadFailed = failed;
    m_LoadError = error;
    m_Info = info;
}

void MediaAsset::LoadValuesAsynchronously(const std::vector<std::string>& keys, std::function<void()> completion)
{
    if (m_Loader.joinable())
        m_Loader.join();
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_RequestedKeys.insert(m_RequestedKeys.end(), keys.begin(), keys.end());
    }
    m_Loader = std::thread(
        [this, completion = std::move(completion)]
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                LoadLocked();
            }
            if (completion)
                completion();
        });
}

KeyValueStatus MediaAsset::StatusOfValue(const std::string& key, MediaError* error) const
{
    if (!IsKnownKey(key))
    {
        if (error != nullptr)
            *error = MakeError(-11800, "The operation could not be completed", "Unknown key \"" + key + "\"");
        return KeyValueStatus::Failed;
    }
    // The loader holds the lock while it reads: a key asked for meanwhile is
    // still loading.
    std::unique_lock<std::mutex> lock(m_Mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return KeyValueStatus::Loading;
    if (!m_Loaded)
        return std::find(m_RequestedKeys.begin(), m_RequestedKeys.end(), key) != m_RequestedKeys.end()
                   ? KeyValueStatus::Loading
                   : KeyValueStatus::Unknown;
    if (m_LoadFailed)
    {
        if (error != nullptr)
            *error = m_LoadError;
        return KeyValueStatus::Failed;
    }
    return KeyValueStatus::Loaded;
}

bool MediaAsset::IsPlayable()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    if (m_LoadFailed)
        return false;
    if (IsFileURL())
        return true;
    return m_Description.sourceType != kMovieSourceTypeUnknown && m_Description.mediaTypes != kMovieMediaTypeNone;
}

std::vector<AssetTrack> MediaAsset::Tracks()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    std::vector<AssetTrack> tracks;
    if (m_LoadFailed)
        return tracks;
    const bool file = IsFileURL();
    const bool video = file || (m_Description.mediaTypes & kMovieMediaTypeVideo) != 0;
    const bool audio =
        file ? (m_Info.flags & kMediaContainerHasAudio) != 0 : (m_Description.mediaTypes & kMovieMediaTypeAudio) != 0;
    if (video)
        tracks.push_back(AssetTrack{kVideoTrackID, MediaType::Video, file ? double(m_Info.width) : m_Description.naturalWidth,
                                    file ? double(m_Info.height) : m_Description.naturalHeight});
    if (audio)
        tracks.push_back(AssetTrack{kAudioTrackID, MediaType::Audio, 0.0, 0.0});
    return tracks;
}

std::vector<AssetTrack> MediaAsset::TracksWithMediaType(MediaType type)
{
    std::vector<AssetTrack> tracks = Tracks();
    tracks.erase(std::remove_if(tracks.begin(), tracks.end(), [type](const AssetTrack& t) { return t.mediaType != type; }),
                 tracks.end());
    return tracks;
}

MediaTime MediaAsset::Duration()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
    if (m_LoadFailed)
        return MediaTimeInvalid();
    if (IsFileURL())
        return MediaTimeMake(m_Info.duration, m_Info.timescale);
    return MediaTimeMakeWithSeconds(m_Description.duration, kPlayerTimescale);
}

std::shared_ptr<PlayerItem> PlayerItem::Create(std::shared_ptr<MediaAsset> asset)
{
    if (asset == nullptr)
        return nullptr;
    return std::shared_ptr<PlayerItem>(new PlayerItem(std::move(asset)));
}

PlayerItem::~PlayerItem() = default;

void PlayerItem::Attached(Player* player)
{
    m_Player = player;
    if (player == nullptr || m_Scheduled || m_Status != PlayerItemStatus::Unknown)
        return;
    m_Scheduled = true;
    const std::weak_ptr<PlayerItem> weak = weak_from_this();
    DispatchMainAsync(
        [weak]
        {
            if (const std::shared_ptr<PlayerItem> item = weak.lock())
                item->Settle();
        });
}

void PlayerItem::Settle()
{
    // An observer may let go of the item.
    const std::shared_ptr<PlayerItem> keep = shared_from_this();
    // The file is looked at again: it may have changed since the asset loaded.
    MediaContainerInfo info;
    MediaError error;
    const bool readable = m_Asset->IsFileURL() ? m_Asset->Container(info, error) : m_Asset->IsPlayable();
    if (!readable || !m_Asset->IsPlayable())
    {
        m_Status = PlayerItemStatus::Failed;
        m_Error = m_Asset->IsFileURL() ? error : MakeError(-11800, "The operation could not be completed");
        DidChange("status");
        return;
    }
    m_Duration = m_Asset->IsFileURL() ? MediaTimeMake(info.duration, info.timescale) : m_Asset->Duration();
    m_Status = PlayerItemStatus::ReadyToPlay;
    DidChange("status");
    if (m_Player != nullptr)
        m_Player->ScheduleEnd();
}

Player::Player(std::shared_ptr<PlayerItem> item) : m_Self(std::make_shared<Player*>(this))
{
    const std::weak_ptr<Player*> self = m_Self;
    m_RouteObserver = NotificationCenter::Default().AddObserver(
        kAudioSessionRouteChangeNotification,
        [self](const Notification& n)
        {
            const std::shared_ptr<Player*> player = self.lock();
            const PlistValue* reason = n.userInfo.Find("AVAudioSessionRouteChangeReasonKey");
            if (player != nullptr && reason != nullptr && reason->IntegerValue() == 2 && (*player)->m_Rate != 0.0f)
                (*player)->Pause();
        });
    ReplaceCurrentItem(std::move(item));
}

Player::~Player()
{
    CancelEnd();
    NotificationCenter::Default().RemoveObserver(m_RouteObserver);
    if (m_Item != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    *m_Self = nullptr;
}

void Player::ReplaceCurrentItem(std::shared_ptr<PlayerItem> item)
{
    CancelEnd();
    if (m_Item != nullptr && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
    m_Item = std::move(item);
    m_Base = MediaTimeZero();
    m_AnchorSeconds = RunLoop::Main().Now();
    if (m_Item != nullptr)
        m_Item->Attached(this);
    ScheduleEnd();
    DidChange("currentItem");
}

void Player::SetRate(float rate)
{
    m_Base = CurrentTime();
    m_AnchorSeconds = RunLoop::Main().Now();
    m_Rate = std::isfinite(rate) ? rate : 0.0f;
    ScheduleEnd();
}

MediaTime Player::CurrentTime() const
{
    if (m_Item == nullptr)
        return MediaTimeZero();
    const double elapsed = RunLoop::Main().Now() - m_AnchorSeconds;
    if (m_Rate == 0.0f || elapsed <= 0.0)
        return m_Base;
    MediaTime now = MediaTimeMakeWithSeconds(MediaTimeGetSeconds(m_Base) + elapsed * m_Rate, kPlayerTimescale);
    if (MediaTimeCompare(now, MediaTimeZero()) < 0)
        now = MediaTimeZero();
    const MediaTime end = m_Item->Duration();
    if (MediaTimeIsValid(end) && MediaTimeCompare(now, end) > 0)
        now = end;
    return now;
}

void Player::SeekToTime(const MediaTime& time)
{
    if (!MediaTimeIsValid(time))
        return;
    MediaTime target = time;
    if (MediaTimeCompare(target, MediaTimeZero()) < 0)
        target = MediaTimeZero();
    const MediaTime end = m_Item != nullptr ? m_Item->Duration() : MediaTimeInvalid();
    if (MediaTimeIsValid(end) && MediaTimeCompare(target, end) > 0)
        target = end;
    m_Base = target;
    m_AnchorSeconds = RunLoop::Main().Now();
    ScheduleEnd();
}

void Player::ScheduleEnd()
{
    CancelEnd();
    if (m_Item == nullptr || m_Rate <= 0.0f || !MediaTimeIsValid(m_Item->Duration()))
        return;
    const double remaining =
        (MediaTimeGetSeconds(m_Item->Duration()) - MediaTimeGetSeconds(CurrentTime())) / static_cast<double>(m_Rate);
    const std::weak_ptr<Player*> self = m_Self;
    m_EndTimer = RunLoop::Main().PerformAfterDelay(
        [self]
        {
            if (const std::shared_ptr<Player*> player = self.lock())
                (*player)->ReachedEnd();
        },
        std::max(remaining, 0.0));
}

void Player::CancelEnd()
{
    if (m_EndTimer != 0)
        RunLoop::Main().CancelTimer(m_EndTimer);
    m_EndTimer = 0;
}

void Player::ReachedEnd()
{
    m_EndTimer = 0;
    if (m_Item == nullptr)
        return;
    m_Base = m_Item->Duration();
    m_AnchorSeconds = RunLoop::Main().Now();
    m_Rate = 0.0f;
    NotificationCenter::Default().Post(kPlayerItemDidPlayToEndTimeNotification, m_Item.get());
}

std::shared_ptr<SampleBuffer> SampleBuffer::Create(CVPixelBufferRef image, const MediaTime& time)
{
    if (image == nullptr)
        return nullptr;
    return std::shared_ptr<SampleBuffer>(new SampleBuffer(image, time));
}

SampleBuffer::~SampleBuffer()
{
    CFRelease(m_Image);
}

AssetReaderTrackOutput::~AssetReaderTrackOutput()
{
    if (m_Reader != nullptr)
        m_Reader->m_Output = nullptr;
}

std::shared_ptr<SampleBuffer> AssetReaderTrackOutput::CopyNextSampleBuffer()
{
    if (m_Reader == nullptr)
        return nullptr;
    std::shared_ptr<SampleBuffer> sample = m_Reader->NextSample();
    if (sample != nullptr)
        ++m_SamplesRead;
    return sample;
}

std::unique_ptr<AssetReader> AssetReader::Create(std::shared_ptr<MediaAsset> asset, MediaError* error)
{
    MediaContainerInfo info;
    MediaError failure;
    if (asset == nullptr)
        failure = MakeError(-11800, "The operation could not be completed", "No asset");
    else if (asset->Container(info, failure))
        return std::unique_ptr<AssetReader>(new AssetReader(std::move(asset), info));
    if (error != nullptr)
        *error = failure;
    return nullptr;
}

AssetReader::AssetReader(std::shared_ptr<MediaAsset> asset, const MediaContainerInfo& info)
    : m_Asset(std::move(asset)), m_Info(info)
{
}

AssetReader::~AssetReader()
{
    CloseFile();
    if (m_Output != nullptr)
        m_Output->m_Reader = nullptr;
}

void AssetReader::SetTimeRange(const MediaTime& start, const MediaTime& duration)
{
    if (m_Status != AssetReaderStatus::Unknown)
        return;
    m_RangeStart = MediaTimeIsValid(start) ? start : MediaTimeZero();
    m_RangeDuration = duration;
}

bool AssetReader::CanAddOutput(const AssetReaderTrackOutput& output) const
{
    return m_Status == AssetReaderStatus::Unknown && m_Output == nullptr && output.m_Reader == nullptr &&
           output.m_PixelFormat == kCVPixelFormatType_32BGRA && output.m_Track.mediaType == MediaType::Video &&
           output.m_Track.trackID == kVideoTrackID;
}

void AssetReader::AddOutput(AssetReaderTrackOutput& output)
{
    if (!CanAddOutput(output))
        return;
    m_Output = &output;
    output.m_Reader = this;
}

bool AssetReader::StartReading()
{
    if (m_Status != AssetReaderStatus::Unknown)
        return false;
    if (m_Output == nullptr)
    {
        Fail("Cannot read without an output");
        return false;
    }
    m_File = std::fopen(m_Asset->FilePath().c_str(), "rb");
    if (m_File == nullptr)
    {
        Fail("The file could not be opened");
        return false;
    }
    m_Status = AssetReaderStatus::Reading;
    return true;
}

void AssetReader::CancelReading()
{
    if (m_Status == AssetReaderStatus::Unknown || m_Status == AssetReaderStatus::Reading)
        m_Status = AssetReaderStatus::Cancelled;
    CloseFile();
}

void AssetReader::Fail(const std::string& description)
{
    m_Status = AssetReaderStatus::Failed;
    m_Error = MakeError(-11800, "The operation could not be completed", description);
    CloseFile();
}

void AssetReader::CloseFile()
{
    if (m_File != nullptr)
        std::fclose(m_File);
    m_File = nullptr;
}

std::shared_ptr<SampleBuffer> AssetReader::NextSample()
{
    FILE* file = m_File;
    const MediaReadAt readAt = [file](uint64_t offset, void* into, size_t count)
    {
        return offset <= uint64_t(INT64_MAX) && fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
               std::fread(into, 1, count, file) == count;
    };
    while (m_Status == AssetReaderStatus::Reading)
    {
        if (m_NextFrame >= m_Info.frameCount)
        {
            m_Status = AssetReaderStatus::Completed;
            CloseFile();
            return nullptr;
        }
        const uint64_t offset = m_Info.FrameOffset(m_NextFrame++);
        int64_t value = 0;
        // The file may have changed since it was checked.
        if (!ReadMediaTimeAt(readAt, offset, value) || value <= m_LastTime)
        {
            Fail("The video is damaged");
            return nullptr;
        }
        m_LastTime = value;
        const MediaTime time = MediaTimeMake(value, m_Info.timescale);
        if (MediaTimeCompare(time, m_RangeStart) < 0)
            continue;
        if (MediaTimeIsValid(m_RangeDuration) && DifferenceAtLeast(time, m_RangeStart, m_RangeDuration))
        {
            m_Status = AssetReaderStatus::Completed;
            CloseFile();
            return nullptr;
        }
        CVPixelBufferRef image = nullptr;
        if (CVPixelBufferCreate(nullptr, m_Info.width, m_Info.height, kCVPixelFormatType_32BGRA, nullptr, &image) !=
            kCVReturnSuccess)
        {
            Fail("Cannot make a pixel buffer");
            return nullptr;
        }
        CVPixelBufferLockBaseAddress(image, 0);
        const bool read = readAt(offset + 8, CVPixelBufferGetBaseAddress(image), m_Info.FrameBytes());
        CVPixelBufferUnlockBaseAddress(image, 0);
        if (!read)
        {
            CFRelease(image);
            Fail("The video is damaged");
            return nullptr;
        }
        return SampleBuffer::Create(image, time);
    }
    return nullptr;
}

void SetAudioSessionActive(bool active)
{
    g_AudioSessionActive = active;
}

bool IsAudioSessionActive()
{
    return g_AudioSessionActive;
}
} // namespace sys
