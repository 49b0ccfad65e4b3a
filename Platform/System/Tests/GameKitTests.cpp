#include "Platform/System/Bundle.h"
#include "Platform/System/DriverOptions.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/GameKitFixture.h"
#include "Platform/System/Tests/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <jpeglib.h>

namespace gk = sys::gk;
using sys::PlistValue;

namespace
{
// One entry for each call of the sink, so the size counts log lines.
std::vector<std::string> g_GameKitLog;

void CaptureLog(const std::string& line)
{
    g_GameKitLog.push_back(line);
}

class GameKitStandIn : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Work left in the run loop by an earlier test must not run inside this one, and the log
        // starts empty so that its size can be compared with an exact count.
        sys::RunLoop::Main().Reset();
        gk::Reset();
        g_GameKitLog.clear();
        sys::SetSystemLogSink(&CaptureLog);
    }
    void TearDown() override
    {
        sys::SetSystemLogSink(nullptr);
        gk::Reset();
        sys::RunLoop::Main().Reset();
    }
    // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on
    // after the failure is recorded.
    static void Load(const PlistValue& fixture)
    {
        ASSERT_TRUE(gk::LoadFixtureFromValue(fixture));
        ASSERT_TRUE(gk::LoadFramework(gk::kFrameworkPath));
    }
};

// Makes a plain grey JPEG in memory, as the tests need one that is not read from a file.
std::string Jpeg(int w, int h)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error manager must be in place before the compressor is created, because creating it can
    // already report an error.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so this has to follow the line that sets it.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<size_t>(w) * 3, 128);
    // The library advances next_scanline itself as rows are written; the same grey row serves for
    // all of them.
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    // The buffer and its size are final only after the compression is finished. The library
    // allocated the buffer and destroying the compressor does not free it, so it is copied first
    // and then freed here.
    std::string bytes(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&info);
    free(out);
    return bytes;
}
} // namespace

TEST_F(GameKitStandIn, UnusableFixturesLeaveTheFrameworkUnavailable)
{
    TempFolder folder;
    const std::string malformed = folder.Path() + "/bad.plist";
    // The temporary stream closes at the end of the statement, so the broken file is complete on
    // disk before it is loaded.
    std::ofstream(malformed) << "<plist><dict><key>localPlayer</key>";
    EXPECT_FALSE(gk::LoadFixture(folder.Path() + "/missing.plist"));
    EXPECT_FALSE(gk::LoadFixture(malformed));

    // Each variant spoils one thing in a fixture that is otherwise good: a list replaced by a
    // string, the local player removed, a date given as a plain string.
    PlistValue wrongKind = gkfixture::Standard();
    wrongKind.DictionaryItems()["players"] = PlistValue::String("nobody");
    PlistValue noLocal = gkfixture::Standard();
    noLocal.DictionaryItems().erase("localPlayer");
    PlistValue badDate = gkfixture::Standard();
    badDate.DictionaryItems()["achievements"].ArrayItems()[0].DictionaryItems()["lastReportedDate"] =
        PlistValue::String("yesterday");
    for (const PlistValue& fixture : {PlistValue::MakeArray(), wrongKind, noLocal, badDate})
        EXPECT_FALSE(gk::LoadFixtureFromValue(fixture));
    // Two files and four values were refused, with one log line each.
    EXPECT_EQ(g_GameKitLog.size(), 6u);
    EXPECT_FALSE(gk::LoadFramework(gk::kFrameworkPath));
    EXPECT_EQ(gk::ClassNamed("GKLocalPlayer"), nullptr);
}

// The player names its fixture on the command line; one it cannot read is
// logged and leaves the service away, and the player still starts.
TEST_F(GameKitStandIn, ThePlayersOptionNamesTheFixture)
{
    TempFolder folder;
    const std::string written = folder.Path() + "/service.plist";
    ASSERT_TRUE(sys::WritePropertyListFileAtomically(written, gkfixture::Standard()));
    const struct
    {
        std::string path;
        bool available;
    } cases[] = {{written, true}, {folder.Path() + "/missing.plist", false}};
    for (const auto& c : cases)
    {
        // The first case leaves a loaded fixture behind; without this reset the missing file could
        // seem to give a working service.
        gk::Reset();
        g_GameKitLog.clear();
        const char* argv[] = {"player", "-kavel-game-service", c.path.c_str()};
        sys::DriverOptions options;
        std::string error;
        EXPECT_TRUE(sys::ConfigureFromCommandLine(3, argv, options, error)) << error;
        EXPECT_EQ(options.gameServiceFixture, c.path);
        EXPECT_EQ(gk::LoadFramework(gk::kFrameworkPath), c.available) << c.path;
        // A readable fixture logs nothing, an unreadable one exactly one line, while the
        // configuration succeeds in both cases.
        EXPECT_EQ(g_GameKitLog.size(), c.available ? 0u : 1u) << c.path;
    }
}

TEST_F(GameKitStandIn, ClassesResolveOnlyWhileTheBundleLoads)
{
    ASSERT_TRUE(gk::LoadFixtureFromValue(gkfixture::Standard()));
    EXPECT_EQ(gk::ClassNamed("GKLocalPlayer"), nullptr); // not loaded yet
    EXPECT_FALSE(gk::LoadFramework("/System/Library/Frameworks/Other.framework"));
    // Either switch alone is enough to stop the framework from loading. Each is turned back on
    // before the next check, so every refusal has a single cause and the final load can succeed.
    gk::SetFrameworkInstalled(false);
    EXPECT_FALSE(gk::LoadFramework(gk::kFrameworkPath));
    gk::SetFrameworkInstalled(true);
    sys::Bundle::Main().SetFrameworkAvailable("GameKit", false);
    EXPECT_FALSE(gk::LoadFramework(gk::kFrameworkPath));
    sys::Bundle::Main().SetFrameworkAvailable("GameKit", true);
    ASSERT_TRUE(gk::LoadFramework(gk::kFrameworkPath));
    for (const char* name : {"GKLeaderboardViewController", "GKScore", "GKAchievement", "GKAchievementDescription",
                             "GKLeaderboard", "GKPlayer", "GKAchievementViewController", "GKGameCenterViewController",
                             "GKLocalPlayer"})
        EXPECT_NE(gk::ClassNamed(name), nullptr) << name;
    EXPECT_EQ(gk::ClassNamed("GKNotAClass"), nullptr);
    EXPECT_EQ(gk::LocalPlayer::Local()->playerID, "G:1");
    EXPECT_TRUE(gk::LocalPlayer::Local()->IsUnderage());
}

TEST_F(GameKitStandIn, ImagesDecodeFromPngAndJpegOnly)
{
    const std::string png = gkfixture::Png(5, 3, 77);
    const std::string jpeg = Jpeg(6, 2);
    // A width of 0 marks data that must not decode: a PNG cut in half, a JPEG cut to 20 bytes, a
    // format that is not supported and no data at all.
    const struct
    {
        std::string bytes;
        int width, height;
    } cases[] = {
        {png, 5, 3},
        {jpeg, 6, 2},
        {png.substr(0, png.size() / 2), 0, 0},
        {jpeg.substr(0, 20), 0, 0},
        {"GIF89a", 0, 0},
        {"", 0, 0},
    };
    for (const auto& c : cases)
    {
        auto image = sys::ImageWithData(c.bytes);
        if (c.width == 0)
        {
            EXPECT_EQ(image, nullptr) << c.bytes.size();
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        // Four bytes per pixel whatever the source format: the 6 x 2 JPEG has no alpha, yet gives
        // 48 bytes.
        EXPECT_EQ(image->rgba.size(), static_cast<size_t>(c.width * c.height * 4));
        // The PNG form decodes back to the same pixels.
        auto again = sys::ImageWithData(sys::ImagePNGRepresentation(*image));
        ASSERT_NE(again, nullptr);
        // Exact equality holds for the JPEG too, since its loss happened before the first decode
        // and PNG itself loses nothing.
        EXPECT_EQ(again->rgba, image->rgba);
    }
    EXPECT_EQ(sys::ImagePNGRepresentation(sys::DecodedImage{}), "");
}

TEST_F(GameKitStandIn, CompletionsOfABatchRunLaterInStartOrder)
{
    Load(gkfixture::Standard());
    std::vector<std::string> order;
    auto descriptions = std::vector<std::shared_ptr<gk::AchievementDescription>>();
    gk::AchievementDescription::LoadAchievementDescriptions([&](auto list, gk::ErrorPtr error) {
        EXPECT_EQ(error, nullptr);
        descriptions = list;
        order.push_back("descriptions");
    });
    // Still empty, which shows that the completion is not called from inside the load.
    EXPECT_TRUE(order.empty());
    sys::RunLoop::Main().RunOnce();
    ASSERT_EQ(descriptions.size(), 3u);
    // The callbacks run after the loop has ended, so each keeps its own copy of the identifier;
    // the loop's reference would be gone by then.
    for (const auto& d : descriptions)
        d->LoadImage([&, id = d->identifier](gk::ImagePtr image, gk::ErrorPtr error) {
            order.push_back(id + (image ? " image" : " error " + error->localizedDescription));
        });
    sys::RunLoop::Main().RunOnce();
    // The image that fails keeps its place between the two that decode, so an error is neither
    // delivered early nor put off to the end.
    EXPECT_EQ(order, (std::vector<std::string>{"descriptions", "first image",
                                               "second error The image data could not be decoded", "third image"}));
}

TEST_F(GameKitStandIn, LoginControllerThenOutcomeThroughTheHandler)
{
    Load(gkfixture::Standard(true));
    auto player = gk::LocalPlayer::Local();
    std::vector<std::pair<sys::ViewController*, bool>> calls;
    player->SetAuthenticateHandler(
        [&](sys::ViewController* controller, gk::ErrorPtr error) { calls.emplace_back(controller, error == nullptr); });
    sys::RunLoop::Main().RunOnce();
    // The first call brings only the login controller; the player counts as authenticated after
    // the login has finished.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_NE(dynamic_cast<gk::LoginViewController*>(calls[0].first), nullptr);
    EXPECT_FALSE(player->IsAuthenticated());
    EXPECT_TRUE(gk::FinishLogin(true));
    EXPECT_FALSE(gk::FinishLogin(true)); // nothing waits any more
    // Queued before the run loop turns again, so the single RunOnce below delivers both the
    // outcome of the login and this repeat: one call becomes three.
    gk::RerunAuthenticateHandler();
    sys::RunLoop::Main().RunOnce();
    ASSERT_EQ(calls.size(), 3u);
    // A null controller without an error is how the handler learns of success.
    EXPECT_EQ(calls[1], std::make_pair(static_cast<sys::ViewController*>(nullptr), true));
    EXPECT_EQ(calls[2], calls[1]);
    EXPECT_TRUE(player->IsAuthenticated());
}

TEST_F(GameKitStandIn, LeaderboardsAnswerTheirRangeAndFilters)
{
    Load(gkfixture::Standard());
    const struct
    {
        const char* id;
        int32_t location, length, playerScope;
        std::vector<std::string> players;
        std::vector<std::string> expected;
        bool local;
        uint32_t maxRange;
        bool fails;
    } cases[] = {
        {"board", 1, 10, 0, {}, {"G:4", "G:1", "G:2", "G:3"}, true, 4, false},
        {"board", 2, 2, 0, {}, {"G:1", "G:2"}, true, 4, false},
        {"board", 1, 1, 1, {}, {"G:1"}, true, 3, false},
        {"board", 1, 10, 0, {"G:4", "G:3"}, {"G:4", "G:3"}, false, 2, false},
        {"board", 9, 10, 0, {}, {}, true, 4, false},
        {"unknown", 1, 10, 0, {}, {}, false, 0, true},
    };
    for (const auto& c : cases)
    {
        auto board = std::make_shared<gk::Leaderboard>(c.players);
        board->identifier = c.id;
        board->rangeLocation = c.location;
        board->rangeLength = c.length;
        board->playerScope = c.playerScope;
        std::vector<std::string> got;
        bool failed = false;
        board->LoadScores([&](std::vector<gk::ScorePtr> scores, gk::ErrorPtr error) {
            failed = error != nullptr;
            for (const auto& s : scores)
                got.push_back(s->playerID);
        });
        // Loading is true from the start of the request until its completion has run, for the
        // failing board as well.
        EXPECT_TRUE(board->IsLoading());
        sys::RunLoop::Main().RunOnce();
        EXPECT_FALSE(board->IsLoading());
        EXPECT_EQ(got, c.expected) << c.location << "," << c.length;
        EXPECT_EQ(failed, c.fails);
        EXPECT_EQ(board->localPlayerScore != nullptr, c.local);
        EXPECT_EQ(board->maxRange, c.maxRange);
    }
    const auto loads = gk::LeaderboardLoads();
    // The failed request is recorded along with the others, so there is one load per case and
    // index 3 is the case with a list of players.
    ASSERT_EQ(loads.size(), std::size(cases));
    EXPECT_EQ(loads[3].playerIDs, (std::vector<std::string>{"G:4", "G:3"}));
}

TEST_F(GameKitStandIn, ReportsOfUnknownIdsFailAndKnownOnesAreRecorded)
{
    Load(gkfixture::Standard());
    std::vector<bool> outcomes;
    // The lambda refers to one shared vector, so the results line up in the order in which the
    // completions run.
    auto record = [&](gk::ErrorPtr error) { outcomes.push_back(error == nullptr); };
    gk::Achievement known("second");
    known.percentComplete = 40.0;
    known.showsCompletionBanner = true;
    known.ReportAchievement(record);
    // This temporary is destroyed at the end of the statement, long before the run loop runs; its
    // completion must arrive all the same.
    gk::Achievement("nothing").ReportAchievement(record);
    gk::Score score("board");
    score.value = 7;
    score.ReportScore(record);
    gk::Score("missing").ReportScore(record);
    // A reset would otherwise have no unknown id to fail on, so the failure is forced by the
    // operation's name.
    gk::SetOperationFails("resetAchievements", true);
    gk::Achievement::ResetAchievements(record);
    sys::RunLoop::Main().RunOnce();
    EXPECT_EQ(outcomes, (std::vector<bool>{true, false, true, false, false}));
    const auto reported = gk::ReportedAchievements();
    // Only accepted reports are kept: the unknown achievement and the unknown board leave no
    // record, and the failed reset is not counted.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].identifier, "second");
    EXPECT_TRUE(reported[0].showsCompletionBanner);
    ASSERT_EQ(gk::ReportedScores().size(), 1u);
    EXPECT_EQ(gk::ReportedScores()[0].value, 7);
    EXPECT_EQ(gk::ResetAchievementCount(), 0);
}
