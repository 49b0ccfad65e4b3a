// The video player over the media stand-ins: readiness, errors of damaged
// or unreadable videos, frames into textures (Metal stand-in; the GL state
// on Mesa), seeking, pause and resume, route changes, and full-screen
// movies playing through it.
#include "Classes/DisplayManager.h"
#include "Classes/DisplaySurfaceGLES.h"
#include "Classes/KavelView.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UI/VideoPlayer.h"
#include "Platform/System/GLESContext.h"
#include "Platform/System/Notifications.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/Platform/iOS/Tests/DisplayManagerFixture.h"
#include "Runtime/Platform/iOS/Tests/MetalAppControllerFixture.h"
#include "Tools/Media/VideoContainerBuilder.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>
#include <thread>

namespace
{
// Media time in seconds, as the tests set it. The run loop is given the plain function below,
// which has no object to read from, so the value lives at namespace scope. SetUp puts it back to 0
// for each test.
double g_VideoClock = 0.0;
double VideoClock()
{
    return g_VideoClock;
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct RecordingVideoDelegate : VideoPlayerDelegate
{
    void onPlayerReady() override { events.push_back("ready"); }
    void onPlayerDidFinishPlayingVideo() override { events.push_back("end"); }
    void onPlayerError(const sys::MediaError* error) override
    {
        // An error without a description object is recorded as the bare word, which lets a test
        // tell a null error from one carrying text, such as "error Cannot Open".
        events.push_back(error != nullptr ? "error " + error->localizedDescription : "error");
    }
    std::vector<std::string> events;
};

// Runs main-queue turns until `done` (the loader's thread hands over
// through the queue); a bounded wait, not a timed check.
template <class Done> bool PumpVideoUntil(Done done)
{
    // The condition is tested before each turn, so no turn runs once it holds and a caller sees
    // the state just as that turn left it. With at least 100 microseconds of sleep per failed try,
    // 20000 tries give the loader at least 2 seconds before the wait gives up.
    for (int i = 0; i < 20000 && !done(); ++i)
    {
        sys::RunLoop::Main().RunOnce();
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return done();
}

// A launched application under the Metal stand-in, a clock the test sets,
// and videos written into the sandbox.
class VideoPlayerTest : public MetalAppControllerTest
{
protected:
    void SetUp() override
    {
        MetalAppControllerTest::SetUp();
        // The clock is zeroed before it becomes the time source, so the player made next starts at
        // time 0. The player gets a pointer to m_Delegate, which is declared before it and so
        // outlives it.
        g_VideoClock = 0.0;
        sys::RunLoop::Main().SetTimeSource(&VideoClock);
        m_Player = std::make_unique<VideoPlayer>(&m_Delegate);
    }
    void TearDown() override
    {
        // The player goes first, while the application and the registered movies it may use still
        // exist.
        m_Player.reset();
        sys::ForgetMovies();
        MetalAppControllerTest::TearDown();
    }

    std::string WriteVideo(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Root + "/" + name;
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // written out before its URL is returned. Truncation matters when a test writes a name
        // twice: a shorter video must not keep the tail of the old one.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return "file://" + path;
    }
    // 90 frames of 4 x 2 at 30 per second (3 s); frame i holds byte i + 1.
    std::string WriteClip(bool hasAudio = false)
    {
        // The last two numbers are the frame count and the ticks each frame lasts: 90 frames of 1
        // tick at 30 ticks a second make 90 / 30 = 3 s.
        videobuilder::Video video = videobuilder::SolidFrames(4, 2, 30, 90, 1);
        video.hasAudio = hasAudio;
        return WriteVideo("clip.kvf", videobuilder::BuildVideoContainer(video));
    }
    // Returns true at the first delegate event, an error included, so callers still have to check
    // readyToPlay. The event list must be empty beforehand; with an old entry in it the wait ends
    // before a single turn has run.
    bool LoadAndWait(const std::string& url)
    {
        if (!m_Player->loadVideo(url))
            return false;
        return PumpVideoUntil([this] { return !m_Delegate.events.empty(); });
    }
    // The first byte of the Metal texture.
    static uint8_t TextureByte(uintptr_t texture)
    {
        // One texel of four bytes is read from the corner at mip level 0. That is enough because a
        // frame is filled with one value. A row of 4 pixels takes 4 x 4 = 16 bytes.
        uint8_t texel[4] = {};
        MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(reinterpret_cast<MTLTexture*>(texture), texel, 16,
                                                                MTLRegion{{0, 0, 0}, {1, 1, 1}}, 0);
        return texel[0];
    }

    RecordingVideoDelegate m_Delegate;
    std::unique_ptr<VideoPlayer> m_Player;
};

TEST(VideoContainer, DamagedAndTruncatedContainersAreRefusedWithAReason)
{
    // Three frames of 2 x 2 pixels, each lasting 2 ticks, so the accepted case below must report a
    // duration of 3 x 2 = 6.
    const std::vector<uint8_t> good = videobuilder::BuildVideoContainer(videobuilder::SolidFrames(2, 2, 30, 3, 2));
    // Overwrites bytes in a fresh copy of the good container, so a case differs from it in one
    // field and the size stays the same. The patch must fit inside the container, since nothing
    // here extends the copy.
    const auto patched = [&good](size_t offset, std::vector<uint8_t> bytes)
    {
        std::vector<uint8_t> copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<std::ptrdiff_t>(offset));
        return copy;
    };
    // One byte too few and one too many: the frames have to fill the container exactly.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    // Where the time of frame 1 starts: past the header, the 8-byte time of frame 0 and its 2 x 2
    // x 4 = 16 bytes of pixels. Zeroing it repeats the time of frame 0, and times have to
    // increase.
    const size_t frame1 = sys::kMediaContainerHeaderSize + 8 + 16;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"good", good, ""},
        {"empty", {}, "truncated header"},
        {"other magic", patched(0, Bytes("KVF2")), "not a video container"},
        {"zero width", patched(4, {0, 0, 0, 0}), "bad frame size 0 x 2"},
        {"zero height", patched(8, {0, 0, 0, 0}), "bad frame size 2 x 0"},
        {"huge width", patched(4, {0, 0, 1, 0}), "bad frame size"},
        {"zero timescale", patched(12, {0, 0, 0, 0}), "bad timescale"},
        {"negative duration", patched(16, {0, 0, 0, 0, 0, 0, 0, 0x80}), "bad timescale or duration"},
        {"unknown flags", patched(28, {2, 0, 0, 0}), "unknown flags"},
        {"more frames than bytes", patched(24, {0xff, 0xff, 0xff, 0xff}), "truncated frames"},
        {"truncated last frame", truncated, "truncated frames"},
        {"bytes after the last frame", trailing, "bytes after the last frame"},
        {"repeated time", patched(frame1, {0, 0, 0, 0, 0, 0, 0, 0}), "frame 1 out of time order"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t>& bytes = c.bytes;
        const sys::MediaReadAt readAt = [&bytes](uint64_t offset, void* into, size_t size)
        {
            // The offset is compared first, so the subtraction cannot wrap: offset 10 in 8 bytes
            // stops at the first test. Adding offset and size instead could overflow and let a
            // read past the end through.
            if (offset > bytes.size() || size > bytes.size() - offset)
                return false;
            std::copy_n(bytes.data() + offset, size, static_cast<uint8_t*>(into));
            return true;
        };
        sys::MediaContainerInfo info;
        std::string error;
        // The table's error column also gives the verdict: a case with no text has to be accepted,
        // and the others have to be refused with a message containing their text.
        EXPECT_EQ(sys::ReadMediaContainerIndex(readAt, bytes.size(), info, error), *c.error == '\0');
        EXPECT_THAT(error, testing::HasSubstr(c.error));
        if (*c.error == '\0')
        {
            EXPECT_EQ(info.width, 2u);
            EXPECT_EQ(info.frameCount, 3u);
            EXPECT_EQ(info.duration, 6);
        }
        else
            EXPECT_EQ(info.frameCount, 0u);
    }
}

TEST(MediaTime, SecondsRoundToTheTimescaleAndComparisonsAreExact)
{
    // At one tick per second 2.6 cannot be held, so it becomes 3 and is flagged as rounded. At two
    // ticks per second 1.5 s is exactly 3 ticks, and only the valid flag is set.
    const sys::MediaTime rounded = sys::MediaTimeMakeWithSeconds(2.6, 1);
    EXPECT_EQ(rounded.value, 3);
    EXPECT_NE(rounded.flags & sys::kMediaTimeFlagHasBeenRounded, 0u);
    EXPECT_EQ(sys::MediaTimeMakeWithSeconds(1.5, 2).flags, uint32_t(sys::kMediaTimeFlagValid));
    // A time that is not a number and a timescale of 0 both give an invalid time.
    EXPECT_FALSE(sys::MediaTimeIsValid(sys::MediaTimeMakeWithSeconds(std::nan(""), 600)));
    EXPECT_FALSE(sys::MediaTimeIsValid(sys::MediaTimeMake(1, 0)));
    const struct
    {
        sys::MediaTime a, b;
        // The sign expected from comparing a with b. 1/30 equals 20/600 although the timescales
        // differ. The pair at INT64_MAX would be equal once converted to double, so the difference
        // of 1 shows only in exact arithmetic. An invalid time sorts after the largest number and
        // equals itself, and the last field outranks the value: 5 with 0 comes before 1 with 1.
        int order;
    } cases[] = {
        {sys::MediaTimeMake(1, 30), sys::MediaTimeMake(20, 600), 0},
        {sys::MediaTimeMake(1, 30), sys::MediaTimeMake(21, 600), -1},
        {sys::MediaTimeMake(INT64_MAX, 1), sys::MediaTimeMake(INT64_MAX - 1, 1), 1},
        {sys::MediaTimeInvalid(), sys::MediaTimeMake(INT64_MAX, 1), 1},
        {sys::MediaTimeInvalid(), sys::MediaTimeInvalid(), 0},
        {sys::MediaTime{5, 1, sys::kMediaTimeFlagValid, 0}, sys::MediaTime{1, 1, sys::kMediaTimeFlagValid, 1}, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(sys::MediaTimeCompare(c.a, c.b), c.order) << c.a.value << "/" << c.a.timescale;
        // Swapping the operands must flip the sign, and equal times must stay equal.
        EXPECT_EQ(sys::MediaTimeCompare(c.b, c.a), -c.order);
    }
}

// The keys load on a thread of the asset's own; statuses follow.
TEST_F(VideoPlayerTest, AssetKeysLoadOnAWorkerThread)
{
    // The audio flag adds a second track, which the count of 2 below relies on.
    const std::shared_ptr<sys::MediaAsset> asset = sys::MediaAsset::Create(WriteClip(true));
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->StatusOfValue("tracks", nullptr), sys::KeyValueStatus::Unknown);
    std::thread::id loader;
    // Set after the thread id is written. The atomic store and load order the two threads, so once
    // the wait sees true, reading the plain loader variable is no data race.
    std::atomic<bool> done{false};
    asset->LoadValuesAsynchronously({"tracks"},
                                    [&]
                                    {
                                        loader = std::this_thread::get_id();
                                        done = true;
                                    });
    ASSERT_TRUE(PumpVideoUntil([&] { return done.load(); }));
    EXPECT_NE(loader, std::this_thread::get_id());
    EXPECT_EQ(asset->StatusOfValue("tracks", nullptr), sys::KeyValueStatus::Loaded);
    sys::MediaError error;
    // A key that was not requested and that the asset does not know counts as failed, and the
    // reason names the key.
    EXPECT_EQ(asset->StatusOfValue("colour", &error), sys::KeyValueStatus::Failed);
    EXPECT_THAT(error.localizedFailureReason, testing::HasSubstr("colour"));
    ASSERT_EQ(asset->Tracks().size(), 2u);
    EXPECT_EQ(asset->Tracks()[0].naturalWidth, 4.0);
    EXPECT_EQ(sys::MediaTimeGetSeconds(asset->Duration()), 3.0);
    // Strings without a usable scheme give no asset at all, so the fault shows at creation and not
    // through the status of a key.
    for (const char* url : {"", "no scheme", "://x"})
        EXPECT_EQ(sys::MediaAsset::Create(url), nullptr) << url;
}

TEST_F(VideoPlayerTest, ReadyOnlyOnceItemAndAssetAreReady)
{
    // A malformed URL is refused by the return value alone; the event list checked further down is
    // still empty after it.
    EXPECT_FALSE(m_Player->loadVideo("not a url"));
    const std::string url = WriteClip();
    ASSERT_TRUE(m_Player->loadVideo(url));
    // Nothing is ready, nor can it play, pause or seek, before the keys load.
    EXPECT_FALSE(m_Player->readyToPlay());
    EXPECT_EQ(m_Player->durationSeconds(), 0.0);
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_FALSE(m_Player->playVideoPlayer());
    EXPECT_FALSE(m_Player->setAudioVolume(0.5f));
    m_Player->pause();
    m_Player->seekTo(1.0f);
    EXPECT_EQ(m_Player->player(), nullptr);

    // The hand-over prepares the item and the player: the current item is
    // there at once, the item's status a turn later.
    ASSERT_TRUE(PumpVideoUntil([this] { return m_Player->player() != nullptr; }));
    // The wait stopped at the turn that made the player, before another could run, so this state
    // in between can be checked. The single turn below then delivers the item's status and the one
    // ready event.
    EXPECT_FALSE(m_Player->readyToPlay());
    EXPECT_TRUE(m_Delegate.events.empty());
    EXPECT_FALSE(m_Player->player()->AllowsExternalPlayback());
    EXPECT_TRUE(sys::IsAudioSessionActive());
    EXPECT_EQ(m_Player->durationSeconds(), 0.0);
    sys::RunLoop::Main().RunOnce();
    EXPECT_TRUE(m_Player->readyToPlay());
    EXPECT_THAT(m_Delegate.events, testing::ElementsAre("ready"));
    EXPECT_EQ(m_Player->durationSeconds(), 3.0);
    EXPECT_EQ(m_Player->videoWidth(), 4.0);
    EXPECT_EQ(m_Player->videoHeight(), 2.0);
    EXPECT_FALSE(m_Player->isPlaying());

    // Playing into a view gives the view the player.
    VideoPlayerView view;
    EXPECT_FALSE(m_Player->playToView(nullptr));
    EXPECT_TRUE(m_Player->playToView(&view));
    EXPECT_EQ(view.player(), m_Player->player());
    EXPECT_TRUE(m_Player->isPlaying());

    // Unloading takes everything down as at creation; a load still in flight
    // then prepares nothing.
    ASSERT_TRUE(m_Player->loadVideo(url));
    m_Player->unloadPlayer();
    EXPECT_EQ(m_Player->player(), nullptr);
    EXPECT_FALSE(m_Player->readyToPlay());
    EXPECT_EQ(m_Player->videoWidth(), 0.0);
    EXPECT_EQ(m_Player->durationSeconds(), 0.0);
    // The view was handed the player by playToView, and the test clears that reference itself
    // after the unload.
    view.setPlayer(nullptr);
    // The turns on both sides of the sleep give a late hand-over the chance to run. It must find
    // its load abandoned: no player appears, and the events still hold only the ready of the first
    // load.
    for (int i = 0; i < 3; ++i)
        sys::RunLoop::Main().RunOnce();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(m_Player->player(), nullptr);
    EXPECT_THAT(m_Delegate.events, testing::ElementsAre("ready"));
}

// Whatever cannot be played is printed with its category and reaches the
// delegate; nothing becomes ready and nothing crashes.
TEST_F(VideoPlayerTest, UnplayableVideosFailThroughTheDelegateWithTheirCategory)
{
    std::vector<uint8_t> good = videobuilder::BuildVideoContainer(videobuilder::SolidFrames(4, 2, 30, 3, 1));
    // Cutting 5 bytes leaves the last frame incomplete while the header still promises 3 frames.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 5);
    std::vector<uint8_t> zeroWidth = good;
    // Byte 4 belongs to the width, so 4 x 2 becomes 0 x 2, as the printed reason shows.
    zeroWidth[4] = 0;
    // A registered movie with an unknown type and no size or duration is found but cannot play.
    // The remote address left unregistered fails differently, as not found.
    sys::RegisterMovie("https://example.com/none.kvf", sys::MovieDescription{sys::kMovieSourceTypeUnknown, 0, 0, 0, 0});
    const struct
    {
        const char* name;
        std::string url;
        // A part of the output, not the whole: the text for the missing file stops before the
        // path, which depends on the sandbox.
        const char* printed;
        const char* event;
    } cases[] = {
        {"missing file", "file://" + m_Root + "/missing.kvf", "[prepareAsset]Error: Cannot Open\nThe file \"", "error Cannot Open"},
        {"truncated", WriteVideo("truncated.kvf", truncated), "[prepareAsset]Error: Cannot Open\nThe video is damaged (truncated frames)\n",
         "error Cannot Open"},
        {"zero-sized frames", WriteVideo("zero.kvf", zeroWidth), "The video is damaged (bad frame size 0 x 2)", "error Cannot Open"},
        {"not a container", WriteVideo("text.kvf", Bytes("hello")), "(truncated header)", "error Cannot Open"},
        {"unknown remote", "https://example.com/unknown.kvf",
         "[prepareAsset]Error: The requested URL was not found on this server.\n", "error The requested URL was not found on this server."},
        {"unplayable remote", "https://example.com/none.kvf", "[prepareAsset]Error: Item cannot be played\n", "error"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Needed before each load, because LoadAndWait returns at once when the event of an
        // earlier case is still listed.
        m_Delegate.events.clear();
        testing::internal::CaptureStdout();
        // True even for videos that cannot play: the URL is accepted and the failure arrives later
        // as an event.
        EXPECT_TRUE(LoadAndWait(c.url));
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_THAT(printed, testing::HasSubstr(c.printed));
        EXPECT_THAT(m_Delegate.events, testing::ElementsAre(c.event));
        EXPECT_FALSE(m_Player->readyToPlay());
        m_Player->unloadPlayer();
    }

    // Damaged after its keys loaded: the item fails ("prepareAsset"); after
    // the player is ready: reading fails ("prepareReader").
    const struct
    {
        const char* name;
        // False damages the file while the item's status is still pending, so the next turn
        // reports it. True waits for ready first, so that playToTexture meets the damage when it
        // prepares its reader.
        bool damageAfterReady;
        const char* printed;
    } later[] = {
        {"item", false, "[prepareAsset]Error: Cannot Open\nThe video is damaged (truncated frames)\n"},
        {"reader", true, "[prepareReader]Error: Cannot Open\nThe video is damaged (truncated frames)\n"},
    };
    for (const auto& l : later)
    {
        SCOPED_TRACE(l.name);
        m_Delegate.events.clear();
        // Written anew in each round, since the round before left the truncated bytes under this
        // name.
        const std::string url = WriteVideo("later.kvf", good);
        ASSERT_TRUE(m_Player->loadVideo(url));
        ASSERT_TRUE(PumpVideoUntil([this] { return m_Player->player() != nullptr; }));
        if (l.damageAfterReady)
        {
            sys::RunLoop::Main().RunOnce();
            ASSERT_TRUE(m_Player->readyToPlay());
        }
        WriteVideo("later.kvf", truncated);
        testing::internal::CaptureStdout();
        if (l.damageAfterReady)
            EXPECT_FALSE(m_Player->playToTexture());
        else
            sys::RunLoop::Main().RunOnce();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), l.printed);
        // Only the last event is compared, because the reader round has a ready event before the
        // error.
        EXPECT_EQ(m_Delegate.events.back(), "error Cannot Open");
        EXPECT_EQ(m_Player->curFrameTexture(), 0u);
        m_Player->unloadPlayer();
    }
}

TEST_F(VideoPlayerTest, OnlyFileVideosPlayToTextures)
{
    const struct
    {
        const char* url;
        bool toTexture;
    } urls[] = {{"file:///a.kvf", true}, {"https://example.com/a.kvf", false}, {"File:///a.kvf", false}, {"", false}};
    for (const auto& u : urls)
        EXPECT_EQ(VideoPlayer::CanPlayToTexture(u.url), u.toTexture) << u.url;

    const char* remote = "https://example.com/movie.kvf";
    sys::RegisterMovie(remote, sys::MovieDescription{sys::kMovieSourceTypeStreaming, 3, 640, 480, 5.0});
    ASSERT_TRUE(LoadAndWait(remote));
    ASSERT_TRUE(PumpVideoUntil([this] { return m_Player->readyToPlay(); }));
    EXPECT_EQ(m_Player->videoWidth(), 640.0);
    EXPECT_EQ(m_Player->durationSeconds(), 5.0);
    // Drops the ready event, so the list below holds just what playToTexture reports. That failure
    // brings no error object, hence the bare word.
    m_Delegate.events.clear();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(m_Player->playToTexture());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[prepareReader]Error: non-file url. no video to texture.\n");
    EXPECT_THAT(m_Delegate.events, testing::ElementsAre("error"));
    EXPECT_FALSE(m_Player->isPlaying());
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    // It still plays on its own.
    EXPECT_TRUE(m_Player->playVideoPlayer());
    EXPECT_TRUE(m_Player->isPlaying());
}

// Frames reach the texture by the player's time: the first frame after it,
// read once per time, skipped frames never made into textures, and nothing
// after the last frame.
TEST_F(VideoPlayerTest, TextureFramesFollowThePlayersTime)
{
    ASSERT_TRUE(LoadAndWait(WriteClip()));
    ASSERT_TRUE(m_Player->readyToPlay());
    ASSERT_TRUE(m_Player->playToTexture());
    // The track output counts the samples it has handed out, which lets the steps below tell a
    // reused texture from a fresh read.
    const sys::AssetReaderTrackOutput* output = m_Player->videoOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_FALSE(output->AlwaysCopiesSampleData());
    const void* cache = m_Player->videoSampling().cvTextureCache;
    ASSERT_NE(cache, nullptr);

    // At the time of the last query nothing is read.
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    EXPECT_EQ(output->SamplesRead(), 0u);

    const struct
    {
        // Frame i is due at i / 30 s. At 0.5 s frame 15 is due exactly and so is not after the
        // time; frame 16, at 0.533 s, is the one shown. Reading frames 0 to 16 makes 17 samples in
        // total, and the byte is 16 + 1 = 17.
        double seconds;
        uint64_t samplesRead; // total so far
        uint8_t frameByte;    // frame i holds i + 1
        uint64_t flushes;     // one per texture after the first
    } steps[] = {
        {1.0 / 60.0, 2, 2, 0},        // frame 1 (1/30 s) is the first after the time
        {1.0 / 60.0, 2, 2, 0},        // the same time: the same texture, nothing read
        {1.0 / 40.0, 2, 2, 0},        // later, still before frame 1's time: the same texture
        {0.5, 17, 17, 1},             // a jump: frames 2-15 dropped, frame 16 made a texture
        {0.5 + 1.0 / 60.0, 17, 17, 1} // frame 16 is still after the time
    };
    uintptr_t previous = 0;
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.seconds);
        g_VideoClock = s.seconds;
        const uintptr_t texture = m_Player->curFrameTexture();
        ASSERT_NE(texture, 0u);
        EXPECT_EQ(output->SamplesRead(), s.samplesRead);
        EXPECT_EQ(TextureByte(texture), s.frameByte);
        EXPECT_EQ(sys::CoreVideoFlushCount(cache), s.flushes);
        // The three steps with 2 samples have to return the very same texture; the first has no
        // predecessor to compare with.
        if (s.samplesRead == 2 && previous != 0)
        {
            EXPECT_EQ(texture, previous);
        }
        previous = texture;
    }
    EXPECT_EQ(m_Player->videoWidth(), 4.0);

    // The end of the frames: 0 from then on, and the player's end reaches
    // the delegate.
    g_VideoClock = 3.5;
    // At 3.5 s even the last frame, due at 89 / 30 = 2.97 s, has passed. The query reads to the
    // end, which completes the reader and releases the texture cache; the end event needs one more
    // turn of the main queue.
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);
    EXPECT_EQ(m_Player->reader()->Status(), sys::AssetReaderStatus::Completed);
    EXPECT_EQ(m_Player->videoSampling().cvTextureCache, nullptr);
    sys::RunLoop::Main().RunOnce();
    EXPECT_THAT(m_Delegate.events, testing::ElementsAre("ready", "end"));
    EXPECT_FALSE(m_Player->isPlaying());
    // Seeking moves the player to 1 s but does not start reading again, so the query still gives 0
    // until playToTexture is called.
    m_Player->seekTo(1.0f);
    g_VideoClock = 4.0;
    EXPECT_EQ(m_Player->curFrameTexture(), 0u);

    // Playing again reads from the start.
    ASSERT_TRUE(m_Player->playToTexture());
    // Only the difference from the clock at the restart counts: the player stood at 1 s when the
    // clock read 4.0, so it is now at 1.017 s. Frame 30, due at 1 s, is passed over for frame 31,
    // due at 1.033 s.
    g_VideoClock = 4.0 + 1.0 / 60.0;
    const uintptr_t again = m_Player->curFrameTexture();
    ASSERT_NE(again, 0u);
    EXPECT_EQ(TextureByte(again), 32); // 1 s plus 1/60: frame 31
}

TEST_F(VideoPlayerTest, SeekingPausingAndVolume)
{
    ASSERT_TRUE(LoadAndWait(WriteClip(true)));
    ASSERT_TRUE(m_Player->playVideoPlayer());
    sys::Player* player = m_Player->player();
    // seekTo goes to whole seconds, with 1.5 going up to 2, and stays within the clip: 2.6 gives
    // 3, 0.4 gives 0, -2 gives 0 and 100 gives the length of 3 s. The clock stands at 0 meanwhile,
    // so playing itself adds nothing to the times.
    const struct
    {
        float seconds;
        double expected;
    } seeks[] = {{2.6f, 3.0}, {0.4f, 0.0}, {1.5f, 2.0}, {-2.0f, 0.0}, {100.0f, 3.0}};
    for (const auto& s : seeks)
    {
        m_Player->seekTo(s.seconds);
        EXPECT_EQ(sys::MediaTimeGetSeconds(player->CurrentTime()), s.expected) << s.seconds;
    }
    // A timestamp is kept exactly, without the rounding of seekTo: 45/30 is 1.5 s, equal to 3/2,
    // where seekTo(1.5) went to 2.
    m_Player->seekToTimestamp(sys::MediaTimeMake(45, 30));
    EXPECT_EQ(sys::MediaTimeCompare(player->CurrentTime(), sys::MediaTimeMake(3, 2)), 0);
    m_Player->rewind();
    EXPECT_EQ(sys::MediaTimeCompare(player->CurrentTime(), sys::MediaTimeZero()), 0);

    // Resuming a playing player changes nothing; pausing stops the clock.
    g_VideoClock = 1.0;
    // The player was rewound at clock 0, so at clock 1 it stands at 1 s. A resume that started it
    // over would show here as another time.
    m_Player->resume();
    EXPECT_TRUE(m_Player->isPlaying());
    EXPECT_EQ(sys::MediaTimeGetSeconds(player->CurrentTime()), 1.0);
    m_Player->pause();
    g_VideoClock = 2.0;
    EXPECT_FALSE(m_Player->isPlaying());
    EXPECT_EQ(sys::MediaTimeGetSeconds(player->CurrentTime()), 1.0);
    m_Player->resume();
    EXPECT_TRUE(m_Player->isPlaying());

    // One input parameter per audio track.
    EXPECT_TRUE(m_Player->setAudioVolume(0.25f));
    const auto& mix = player->CurrentItem()->AudioMix();
    // The clip has one audio track, so the mix holds one entry, tied to that track by its id and
    // in effect from time 0.
    ASSERT_EQ(mix.size(), 1u);
    EXPECT_EQ(mix[0].volume, 0.25f);
    EXPECT_EQ(mix[0].trackID, player->CurrentItem()->Asset().TracksWithMediaType(sys::MediaType::Audio)[0].trackID);
    EXPECT_EQ(sys::MediaTimeCompare(mix[0].time, sys::MediaTimeZero()), 0);
}

// Unplugged headphones stop the player; the next texture query resumes it,
// once. A pause of the user's own is kept.
TEST_F(VideoPlayerTest, ARouteChangeResumesAStoppedTextureVideoOnce)
{
    ASSERT_TRUE(LoadAndWait(WriteClip()));
    ASSERT_TRUE(m_Player->playToTexture());
    // The route change stops the player and raises a flag. The next curFrameTexture resumes the
    // player and clears the flag, which is how this stop is told from a pause by the user.
    sys::ChangeAudioRoute(2);
    EXPECT_FALSE(m_Player->isPlaying());
    EXPECT_TRUE(VideoPlayerAudioRouteChanged());
    m_Player->curFrameTexture();
    EXPECT_TRUE(m_Player->isPlaying());
    EXPECT_FALSE(VideoPlayerAudioRouteChanged());
    // With the flag already cleared, the query after this pause has no reason to resume.
    m_Player->pause();
    g_VideoClock = 0.1;
    m_Player->curFrameTexture();
    EXPECT_FALSE(m_Player->isPlaying());
}

// The GL texture of a frame samples linearly and clamps, and the 2D binding
// the caller had stays.
// The application under OpenGL ES 3 with the main display's context current.
class VideoSamplingGLTest : public DisplayManagerTest
{
protected:
    void SetUp() override
    {
        DisplayManagerTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function. Without this check
        // the lines below would run on a half-made fixture.
        if (HasFatalFailure())
            return;
        // The manager is initialized before its instance is used, and the main display gets its 8
        // x 8 view before the context is created.
        DisplayManager::Initialize();
        DisplayManager::Instance().mainDisplay()->createWithWindow(nullptr, &MakeView({0.0, 0.0, 8.0, 8.0}, 1.0));
        ASSERT_TRUE(ContextGLESCreate(3));
    }
};

TEST_F(VideoSamplingGLTest, FramesSetFiltersAndWrapAndKeepTheBinding)
{
    // Looked up by name: the test needs no more of GL than these.
    const auto genTextures = reinterpret_cast<void (*)(GLsizei, GLuint*)>(GetGLProcAddress("glGenTextures"));
    const auto deleteTextures = reinterpret_cast<void (*)(GLsizei, const GLuint*)>(GetGLProcAddress("glDeleteTextures"));
    const auto bindTexture = reinterpret_cast<void (*)(GLenum, GLuint)>(GetGLProcAddress("glBindTexture"));
    const auto getIntegerv = reinterpret_cast<void (*)(GLenum, GLint*)>(GetGLProcAddress("glGetIntegerv"));
    const auto getParameter = reinterpret_cast<void (*)(GLenum, GLenum, GLint*)>(GetGLProcAddress("glGetTexParameteriv"));
    ASSERT_TRUE(genTextures && deleteTextures && bindTexture && getIntegerv && getParameter);
    // A texture of the test's own is bound before sampling, so a binding that was changed and not
    // restored would show up as another name in the query below.
    GLuint mine = 0;
    genTextures(1, &mine);
    bindTexture(GL_TEXTURE_2D, mine);

    CMVideoSampling sampling;
    sampling.Create();
    ASSERT_NE(sampling.cvTextureCache, nullptr);
    // With no frame yet, a null sample is refused, and both size outputs may be null.
    EXPECT_EQ(sampling.Sample(nullptr, nullptr, nullptr), 0u);
    CVPixelBufferRef image = nullptr;
    ASSERT_EQ(CVPixelBufferCreate(nullptr, 4, 2, kCVPixelFormatType_32BGRA, nullptr, &image), kCVReturnSuccess);
    const std::shared_ptr<sys::SampleBuffer> sample = sys::SampleBuffer::Create(image, sys::MediaTimeZero());
    size_t width = 0;
    size_t height = 0;
    testing::internal::CaptureStdout();
    const uintptr_t texture = sampling.Sample(sample.get(), &width, &height);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(sampling.CurrentTexture(), texture);
    EXPECT_EQ(width, 4u);
    EXPECT_EQ(height, 2u);
    GLint bound = 0;
    getIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(mine));
    // A sample without an image is refused and the frame stays.
    EXPECT_EQ(sampling.Sample(nullptr, &width, &height), 0u);
    EXPECT_EQ(sampling.CurrentTexture(), texture);
    EXPECT_EQ(width, 4u);

    // glGetTexParameteriv reads the texture that is bound, so the frame's own has to be bound
    // first. By default GL minifies with mipmaps and repeats at the edges, so the clamping and the
    // linear minification found below must have been set for this texture.
    bindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    const struct
    {
        GLenum name;
        GLint value;
    } parameters[] = {{GL_TEXTURE_MAG_FILTER, GL_LINEAR},
                      {GL_TEXTURE_MIN_FILTER, GL_LINEAR},
                      {GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE},
                      {GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE}};
    for (const auto& p : parameters)
    {
        GLint value = 0;
        getParameter(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(value, p.value) << std::hex << p.name;
    }
    // The frame's texture is unbound before the sampling that made it is destroyed, and both
    // happen before the fixture is torn down.
    bindTexture(GL_TEXTURE_2D, 0);
    deleteTextures(1, &mine);
    sampling.Destroy();
    EXPECT_EQ(sampling.cvTextureCache, nullptr);
    EXPECT_EQ(sampling.CurrentTexture(), 0u);
}

// Full-screen movies through the player view controller play through this
// video player: shown when ready, and a damaged video ends the movie.
TEST_F(VideoPlayerTest, FullScreenMoviesPlayThroughTheVideoPlayer)
{
    // The shell's views have to be chosen before launching, because launching builds the user
    // interface.
    UseShellViews();
    m_Controller->DidFinishLaunching(sys::PlistValue());
    HideSplashScreen();
    m_Controller->window()->AddSubview(m_Controller->rootView());
    m_Controller->window()->SetRootViewController(m_Controller->rootViewController());
    ASSERT_TRUE(AVKitVideoPlayback::IsSupported());

    AVKitVideoPlayback::initAndPlay(WriteClip(), sys::Color::Black(), true, sys::kVideoGravityResizeAspect, false);
    // A controller on top of the root one is the sign that the video became ready and is being
    // shown.
    ASSERT_TRUE(PumpVideoUntil([this] { return m_Controller->topMostController() != m_Controller->rootViewController(); }));
    AVKitVideoPlayback* movie = AVKitVideoPlayback::Current();
    ASSERT_NE(movie, nullptr);
    sys::Player* player = movie->videoPlayer()->player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(movie->videoViewController()->GetPlayer(), player);
    EXPECT_EQ(player->Rate(), 1.0f);
    // The video's end ends the movie and resumes the engine.
    g_VideoClock = 3.0;
    // The clip lasts 3 s and plays at rate 1 from clock 0, so at clock 3 its end is due. One turn
    // delivers it, which clears the current movie.
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(AVKitVideoPlayback::Current(), nullptr);
    EXPECT_EQ(Fake().pauseState, 0);

    // These 21 bytes begin like a container but end inside the header, so the asset fails while it
    // is being prepared.
    std::vector<uint8_t> damaged = Bytes("KVF1 but nothing more");
    AVKitVideoPlayback::initAndPlay(WriteVideo("damaged.kvf", damaged), sys::Color::Black(), true,
                                    sys::kVideoGravityResizeAspect, false);
    // Capturing can start after initAndPlay, since the loader hands its result to the main queue
    // and the error is printed during the turns below.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(PumpVideoUntil([] { return AVKitVideoPlayback::Current() == nullptr; }));
    EXPECT_THAT(testing::internal::GetCapturedStdout(), testing::HasSubstr("[prepareAsset]Error: Cannot Open"));
    EXPECT_EQ(Fake().pauseState, 0);
}
} // namespace
