#pragma once

#include "Platform/System/View.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sys
{
struct DecodedImage;
class PlistValue;
} // namespace sys

// The game-service framework. It is looked up at run time: until
// `LoadFramework` succeeds no class resolves. Its data come from a
// property-list fixture (local player, friends, other players, achievement
// descriptions, achievements, leaderboards); see `LoadFixture`.
//
// Completions of one batch run one after another, in the order their work
// was started: on the main queue by default, or on one worker thread when
// `SetCompletionsOnWorkerThread` asks for it. Sign-in handlers always run on
// the main queue, as the service runs them. Main-thread users call in from
// the main thread only, as with the real framework.
namespace sys::gk
{
// The bundle the framework lives in.
constexpr const char* kFrameworkPath = "/System/Library/Frameworks/GameKit.framework";

struct Error
{
    std::string localizedDescription;
};
using ErrorPtr = std::shared_ptr<const Error>;
using ImagePtr = std::shared_ptr<DecodedImage>;

// ---- Loading ----
// Reads the fixture; false (and a message in `error`, also logged) for a
// missing or malformed file, which leaves the framework unloadable.
bool LoadFixture(const std::string& path, std::string* error = nullptr);
bool LoadFixtureFromValue(const PlistValue& root, std::string* error = nullptr);
// The availability switch of the bundle (true at start).
void SetFrameworkInstalled(bool installed);
// Loads the bundle at the path: true when it is installed and a fixture is
// loaded. Classes resolve only after a successful load.
bool LoadFramework(const std::string& bundlePath);
// A class handle by name, or null when the framework is not loaded or has no
// such class. The handle is only a token of presence.
const void* ClassNamed(const std::string& name);
// Whether objects of the framework answer a selector; every selector does
// unless the fixture's "missingSelectors" names it.
bool RespondsToSelector(const std::string& selector);

// Makes an operation fail with an error until switched back. Operations:
// "authenticate", "loadFriends", "loadPlayers", "loadAchievementDescriptions",
// "loadAchievements", "reportAchievement", "resetAchievements",
// "reportScore", "loadScores"; the fixture's "failures" list sets them too.
void SetOperationFails(const std::string& operation, bool fails);

// Drops the fixture, the records and the loaded state (tests, a new run).
// Waits for the worker's queued completions first.
void Reset();
// Completion delivery: main queue (false, the default) or one worker thread.
void SetCompletionsOnWorkerThread(bool onWorker);
// Waits until every completion queued for the worker so far has run.
void DrainWorker();
// Image loads (players' photos, achievement images) answer in the order they
// were started; held, they wait until released one by one, so that tests can
// answer them in any order, as the service may when batches overlap.
void SetImageLoadsHeld(bool held);
size_t HeldImageLoadCount();
// Delivers the held load at this position (0: the oldest still held) as any
// completion is delivered; false when there is none.
bool ReleaseHeldImageLoad(size_t index);

// ---- Players ----
class Player
{
public:
    std::string alias;
    std::string playerID;
    bool isFriend = false;
    std::string photoData; // encoded picture, may be empty

    virtual ~Player() = default;
    // Size 0 is the small photo. The photo is null with an error when the
    // player has none or it does not decode.
    void LoadPhotoForSize(int32_t size, std::function<void(ImagePtr, ErrorPtr)> completion) const;
};
using PlayerPtr = std::shared_ptr<Player>;

// The players with these identifiers, in the order asked; an unknown
// identifier fails the whole load, as the service does.
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers,
                               std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion);

// The controller the service shows when the player must sign in.
class LoginViewController : public ViewController
{
};

class LocalPlayer : public Player
{
public:
    using AuthenticateHandler = std::function<void(ViewController*, ErrorPtr)>;

    // The one local player (also before any authentication).
    static std::shared_ptr<LocalPlayer> Local();

    bool IsAuthenticated() const;
    bool IsUnderage() const { return underage; }
    bool underage = false;

    // Keeps the handler and runs it: with the login controller when the
    // fixture asks for a login, else with the outcome at once.
    void SetAuthenticateHandler(AuthenticateHandler handler);
    void AuthenticateWithCompletionHandler(std::function<void(ErrorPtr)> completion);
    void LoadFriendPlayers(std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion) const;
    void LoadFriends(std::function<void(std::vector<std::string>, ErrorPtr)> completion) const;
};

// Driver side of the login: the shown login controller ends with success or
// failure and the handler runs again without a controller. False when no
// login is waiting.
bool FinishLogin(bool success);
// The service runs the kept handler again (the application came back).
void RerunAuthenticateHandler();

// ---- Achievements ----
class AchievementDescription
{
public:
    std::string identifier;
    std::string title;
    std::string achievedDescription;
    std::string unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    std::string imageData;

    void LoadImage(std::function<void(ImagePtr, ErrorPtr)> completion) const;
    static void LoadAchievementDescriptions(
        std::function<void(std::vector<std::shared_ptr<AchievementDescription>>, ErrorPtr)> completion);
};

class Achievement
{
public:
    explicit Achievement(std::string identifier) : identifier(std::move(identifier)) {}
    std::string identifier;
    double percentComplete = 0.0;
    bool hidden = false;
    double lastReportedDate = 0.0; // seconds since 1970
    bool showsCompletionBanner = false;
    bool IsCompleted() const { return percentComplete >= 100.0; }

    void ReportAchievement(std::function<void(ErrorPtr)> completion) const;
    static void ReportAchievements(const std::vector<std::shared_ptr<Achievement>>& achievements,
                                   std::function<void(ErrorPtr)> completion);
    static void LoadAchievements(std::function<void(std::vector<std::shared_ptr<Achievement>>, ErrorPtr)> completion);
    static void ResetAchievements(std::function<void(ErrorPtr)> completion);
};
using AchievementPtr = std::shared_ptr<Achievement>;

// What reached the service, oldest first.
struct ReportedAchievement
{
    std::string identifier;
    double percentComplete = 0.0;
    bool showsCompletionBanner = false;
};
std::vector<ReportedAchievement> ReportedAchievements();
int ResetAchievementCount();

// ---- Scores and leaderboards ----
class Score
{
public:
    explicit Score(std::string leaderboardIdentifier = {}) : leaderboardIdentifier(std::move(leaderboardIdentifier)) {}
    std::string leaderboardIdentifier;
    int64_t value = 0;
    std::string formattedValue;
    std::string playerID;
    PlayerPtr player;
    double date = 0.0; // seconds since 1970
    int32_t rank = 0;

    void ReportScore(std::function<void(ErrorPtr)> completion) const;
    static void ReportScores(const std::vector<std::shared_ptr<Score>>& scores, std::function<void(ErrorPtr)> completion);
};
using ScorePtr = std::shared_ptr<Score>;

struct ReportedScore
{
    std::string leaderboardIdentifier;
    int64_t value = 0;
};
std::vector<ReportedScore> ReportedScores();

// Made with std::make_shared: a load keeps its leaderboard alive until the
// completion has run.
class Leaderboard : public std::enable_shared_from_this<Leaderboard>
{
public:
    Leaderboard() = default;
    // Limited to these players.
    explicit Leaderboard(const std::vector<PlayerPtr>& players);
    explicit Leaderboard(std::vector<std::string> playerIDs) : playerIDs(std::move(playerIDs)) {}

    std::string identifier;
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    int32_t rangeLocation = 1;
    int32_t rangeLength = 10;
    std::vector<std::string> playerIDs;

    // Set when a load completes.
    ScorePtr localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;
    bool IsLoading() const;

    // Scores of the range, filtered by the players when given. An unknown
    // identifier completes with an error.
    void LoadScores(std::function<void(std::vector<ScorePtr>, ErrorPtr)> completion);

private:
    // Shared with the pending completion.
    std::shared_ptr<bool> m_Loading = std::make_shared<bool>(false);
};
using LeaderboardPtr = std::shared_ptr<Leaderboard>;

// Each score load as it was asked.
struct LeaderboardLoad
{
    std::string identifier;
    int32_t rangeLocation = 0;
    int32_t rangeLength = 0;
    int32_t playerScope = 0;
    int32_t timeScope = 0;
    std::vector<std::string> playerIDs;
};
std::vector<LeaderboardLoad> LeaderboardLoads();

// ---- Views ----
class GameCenterViewController;
class GameCenterControllerDelegate
{
public:
    virtual ~GameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(GameCenterViewController& controller) = 0;
};

// 0 leaderboards, 1 achievements.
class GameCenterViewController : public ViewController
{
public:
    GameCenterControllerDelegate* gameCenterDelegate = nullptr;
    int32_t viewState = 0;
    // The user closes it: the delegate hears of it.
    void Finish();
};
} // namespace sys::gk
