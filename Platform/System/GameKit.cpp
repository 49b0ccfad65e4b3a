/*
 * Answers GameKit-style requests for sign-in, players, achievements and leaderboards out of a
 * property list fixture held in one process-wide State. A fixture is parsed into a scratch State
 * and moved over the live one, after which LoadFramework must succeed before ClassNamed finds a
 * class. A request works out its whole result under the state's mutex, copies it, drops the lock
 * and only then queues the completion, so a completion is free to call back in. Sign-in answers go
 * to the main queue; the other answers pass through Deliver, which picks the main queue or one
 * serial worker. Reports, resets and leaderboard loads are also logged, so that a caller can read
 * back what was asked.
 */
#include "Platform/System/GameKit.h"

#include "Platform/System/Bundle.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/Motion.h"
#include "Platform/System/PropertyList.h"
#include "Platform/System/RunLoop.h"
#include "Platform/System/SystemLog.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

namespace sys::gk
{
namespace
{
struct FixturePlayer
{
    std::string alias;
    std::string playerID;
    // The encoded picture, not a path: DeliverImage decodes these bytes on each photo load, and an
    // empty string gives the "No image" error.
    std::string photo;
};

// One row of a board. It names its player by id only; LoadScores looks the player up when it
// builds a Score, and a row whose id matches no player still loads, just without a player object.
struct FixtureScore
{
    std::string playerID;
    int64_t value = 0;
    std::string formattedValue;
    double date = 0.0;
    int32_t rank = 0;
};

struct FixtureBoard
{
    std::string identifier;
    std::string title;
    int64_t maxRange = -1; // -1: the number of scores
    // Kept in fixture order. LoadScores does not sort, so the position in this list, not the rank
    // field, decides which rows a requested range covers.
    std::vector<FixtureScore> scores;
};

// The names ClassNamed accepts. The addresses of these entries are handed out as class handles, so
// the array must keep static storage.
const char* const kClassNames[] = {"GKLeaderboardViewController", "GKScore", "GKAchievement",
                                   "GKAchievementDescription", "GKLeaderboard", "GKPlayer",
                                   "GKAchievementViewController", "GKGameCenterViewController", "GKLocalPlayer"};

// Every field is guarded by the mutex: completions may run on the worker.
struct State
{
    std::mutex mutex;
    bool installed = true;
    bool fixtureLoaded = false;
    // Set by LoadFramework alone; loading a fixture, uninstalling or Reset clears it, and
    // ClassNamed then finds nothing until LoadFramework succeeds again.
    bool loaded = false;
    std::set<std::string> missingSelectors;
    // Operation names such as "loadScores" that are to fail. They are looked up when a request is
    // made, not when its answer runs.
    std::set<std::string> failures;

    FixturePlayer local;
    bool underage = false;
    bool loginRequired = false;
    // The outcome of a sign-in, read from the fixture's "authenticated" key. It does not mean that
    // the player is signed in now; the authenticated field below says that.
    bool loginSucceeds = true;
    bool authenticated = false;
    std::vector<std::string> friendIDs;
    std::vector<FixturePlayer> players;
    std::vector<AchievementDescription> descriptions;
    std::vector<Achievement> achievements;
    std::vector<FixtureBoard> boards;

    // The one object that callers of Local share. IsAuthenticated compares against it by address,
    // so replacing it signs out the holders of the old one.
    std::shared_ptr<LocalPlayer> localPlayer;
    LocalPlayer::AuthenticateHandler handler;
    // Owned here, while the handler gets a raw pointer. FinishLogin keeps the controller, so the
    // pointer holds until Reset.
    std::unique_ptr<LoginViewController> login;
    bool loginShown = false;

    // Logs of accepted reports and of requested loads, in call order. Loading another fixture
    // leaves them as they are; Reset empties them.
    std::vector<ReportedAchievement> reportedAchievements;
    std::vector<ReportedScore> reportedScores;
    std::vector<LeaderboardLoad> loads;
    int resets = 0;

    bool holdImageLoads = false;
    std::vector<std::function<void()>> heldImageLoads;
};

State& GetState()
{
    static State* state = new State; // lives for the process: completions may outlast statics
    return *state;
}

// One serial worker: the completions of a batch keep their order.
OperationQueue& GetWorker()
{
    static OperationQueue* worker = new OperationQueue; // its thread runs until the process ends
    return *worker;
}

// Atomic because Deliver reads it without taking the state's mutex.
std::atomic<bool> g_OnWorker{false};

// Call it with the state's mutex released: blocks may lock that mutex themselves, as the one from
// LoadScores does, and it is not recursive. The queue is chosen at this moment, so a later
// SetCompletionsOnWorkerThread does not move a block already queued.
void Deliver(std::function<void()> block)
{
    if (g_OnWorker.load())
        GetWorker().AddOperation(std::move(block));
    else
        DispatchMainAsync(std::move(block));
}

ErrorPtr MakeError(const std::string& text)
{
    return std::make_shared<const Error>(Error{text});
}

// Caller holds the mutex.
bool Fails(const State& state, const char* operation)
{
    return state.failures.count(operation) != 0;
}

// Puts the operation's name in the text, so "loadScores" gives "The requested operation could not
// be completed (loadScores)".
ErrorPtr FailureError(const char* operation)
{
    return MakeError(std::string("The requested operation could not be completed (") + operation + ")");
}

// A missing key reads as an empty string, so callers that need a value test for empty.
std::string Text(const PlistValue& dict, const char* key)
{
    const PlistValue* value = dict.Find(key);
    return value != nullptr ? value->StringValue() : std::string();
}

bool Flag(const PlistValue& dict, const char* key, bool fallback)
{
    const PlistValue* value = dict.Find(key);
    return value != nullptr ? value->BoolValue() : fallback;
}

// Seconds since 1970 from a date ("2016-05-04T10:00:00Z") or a number.
bool Seconds(const PlistValue& dict, const char* key, double& out)
{
    // A missing key is no error: the date stays 0 and the call succeeds. Only a text that cannot
    // be read as a date returns false.
    out = 0.0;
    const PlistValue* value = dict.Find(key);
    if (value == nullptr)
        return true;
    if (value->IsNumber())
    {
        out = value->RealValue();
        return true;
    }
    // Zeroed first, since strptime sets only the fields that its format names.
    std::tm tm = {};
    // strptime returns the first character it did not consume. Only the end of the text or a lone
    // "Z" may follow the seconds, so "2016-05-04T10:00:00+02:00" is refused rather than read with
    // its offset dropped.
    const char* end = strptime(value->StringValue().c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    if (end == nullptr || (*end != '\0' && std::string(end) != "Z"))
        return false;
    // timegm takes the fields as UTC, where mktime would apply the machine's time zone:
    // "2016-05-04T10:00:00Z" becomes 1462356000 everywhere.
    out = static_cast<double>(timegm(&tm));
    return true;
}

// Null means a malformed list and sets the error; an absent key gives a shared empty array, so
// optional lists need no special case. The result points into root (or at that static array), so
// root must outlive its use.
const PlistValue::Array* ArrayOf(const PlistValue& root, const char* key, std::string& error)
{
    static const PlistValue::Array kEmpty;
    const PlistValue* value = root.Find(key);
    if (value == nullptr)
        return &kEmpty;
    if (value->GetType() != PlistValue::Type::Array)
    {
        error = std::string("\"") + key + "\" is no array";
        return nullptr;
    }
    for (const PlistValue& item : value->ArrayItems())
    {
        if (item.GetType() != PlistValue::Type::Dictionary && item.GetType() != PlistValue::Type::String)
        {
            error = std::string("\"") + key + "\" holds an entry of the wrong kind";
            return nullptr;
        }
    }
    return &value->ArrayItems();
}

// Appends to the lists of out, so out must start fresh. On failure out may be partly filled and
// has to be thrown away, which is why the caller passes a scratch State.
bool ReadFixture(const PlistValue& root, State& out, std::string& error)
{
    if (root.GetType() != PlistValue::Type::Dictionary)
    {
        error = "the fixture's root is no dictionary";
        return false;
    }
    const PlistValue* local = root.Find("localPlayer");
    if (local == nullptr || local->GetType() != PlistValue::Type::Dictionary || Text(*local, "playerID").empty())
    {
        error = "the fixture has no local player with a \"playerID\"";
        return false;
    }
    out.local = {Text(*local, "alias"), Text(*local, "playerID"), Text(*local, "photo")};
    out.underage = Flag(*local, "underage", false);
    out.loginRequired = Flag(*local, "login", false);
    out.loginSucceeds = Flag(*local, "authenticated", true);

    // All seven lists are fetched before the one check below. Each bad list overwrites the error,
    // so with both "friends" and "leaderboards" malformed the message names "leaderboards".
    const PlistValue::Array* friends = ArrayOf(root, "friends", error);
    const PlistValue::Array* players = ArrayOf(root, "players", error);
    const PlistValue::Array* descriptions = ArrayOf(root, "achievementDescriptions", error);
    const PlistValue::Array* achievements = ArrayOf(root, "achievements", error);
    const PlistValue::Array* boards = ArrayOf(root, "leaderboards", error);
    const PlistValue::Array* failures = ArrayOf(root, "failures", error);
    const PlistValue::Array* missing = ArrayOf(root, "missingSelectors", error);
    if (!friends || !players || !descriptions || !achievements || !boards || !failures || !missing)
        return false;
    for (const PlistValue& id : *friends)
        out.friendIDs.push_back(id.StringValue());
    for (const PlistValue& p : *players)
    {
        // The id is the key for every player lookup, so an entry without one rejects the whole
        // fixture.
        if (Text(p, "playerID").empty())
        {
            error = "a player has no \"playerID\"";
            return false;
        }
        out.players.push_back({Text(p, "alias"), Text(p, "playerID"), Text(p, "photo")});
    }
    for (const PlistValue& d : *descriptions)
    {
        AchievementDescription description;
        description.identifier = Text(d, "identifier");
        description.title = Text(d, "title");
        description.achievedDescription = Text(d, "achievedDescription");
        description.unachievedDescription = Text(d, "unachievedDescription");
        description.hidden = Flag(d, "hidden", false);
        const PlistValue* points = d.Find("maximumPoints");
        description.maximumPoints = points != nullptr ? static_cast<int32_t>(points->IntegerValue()) : 0;
        description.imageData = Text(d, "image");
        out.descriptions.push_back(std::move(description));
    }
    for (const PlistValue& a : *achievements)
    {
        Achievement achievement(Text(a, "identifier"));
        const PlistValue* percent = a.Find("percentComplete");
        achievement.percentComplete = percent != nullptr ? percent->RealValue() : 0.0;
        achievement.hidden = Flag(a, "hidden", false);
        if (!Seconds(a, "lastReportedDate", achievement.lastReportedDate))
        {
            error = "an achievement's \"lastReportedDate\" is no date";
            return false;
        }
        out.achievements.push_back(std::move(achievement));
    }
    for (const PlistValue& b : *boards)
    {
        FixtureBoard board;
        board.identifier = Text(b, "identifier");
        board.title = Text(b, "title");
        // Without the key maxRange keeps -1, and LoadScores then reports the number of scores that
        // passed its filters.
        if (const PlistValue* range = b.Find("maxRange"))
            board.maxRange = range->IntegerValue();
        const PlistValue::Array* scores = ArrayOf(b, "scores", error);
        if (scores == nullptr)
            return false;
        int32_t rank = 0;
        for (const PlistValue& s : *scores)
        {
            FixtureScore score;
            score.playerID = Text(s, "playerID");
            const PlistValue* value = s.Find("value");
            score.value = value != nullptr ? value->IntegerValue() : 0;
            // Tests for the key, not for an empty text: a given empty string is kept, while a
            // missing key falls back to the plain number, such as "1500" for 1500.
            score.formattedValue = s.Find("formattedValue") ? Text(s, "formattedValue") : std::to_string(score.value);
            const PlistValue* r = s.Find("rank");
            // The counter advances for each row, also for one with its own rank. Three rows with
            // no rank, rank 7 and no rank therefore get 1, 7 and 3.
            score.rank = r != nullptr ? static_cast<int32_t>(r->IntegerValue()) : rank + 1;
            ++rank;
            if (!Seconds(s, "date", score.date))
            {
                error = "a score's \"date\" is no date";
                return false;
            }
            board.scores.push_back(std::move(score));
        }
        out.boards.push_back(std::move(board));
    }
    for (const PlistValue& f : *failures)
        out.failures.insert(f.StringValue());
    for (const PlistValue& m : *missing)
        out.missingSelectors.insert(m.StringValue());
    return true;
}

// The caller holds the mutex and has made sure localPlayer is set. The shared object is changed in
// place, so code that already holds it sees the new player.
void ApplyLocal(State& state)
{
    state.localPlayer->alias = state.local.alias;
    state.localPlayer->playerID = state.local.playerID;
    state.localPlayer->photoData = state.local.photo;
    state.localPlayer->underage = state.underage;
}

// Caller holds the mutex.
PlayerPtr MakePlayer(const State& state, const FixturePlayer& p)
{
    // A new object for each call, so two loads of the same player give different pointers; compare
    // players by playerID. The friend mark is worked out now and does not follow later fixtures.
    auto player = std::make_shared<Player>();
    player->alias = p.alias;
    player->playerID = p.playerID;
    player->photoData = p.photo;
    player->isFriend = std::find(state.friendIDs.begin(), state.friendIDs.end(), p.playerID) != state.friendIDs.end();
    return player;
}

// The local player is tried first and so wins over an entry of "players" with the same id. The
// pointer leads into the state: hold the mutex for as long as it is used.
const FixturePlayer* FindPlayer(const State& state, const std::string& id)
{
    if (id == state.local.playerID)
        return &state.local;
    for (const FixturePlayer& p : state.players)
        if (p.playerID == id)
            return &p;
    return nullptr;
}

// Looks in the descriptions, not in the progress list, so an achievement can be reported before it
// has any stored progress.
bool KnownAchievement(const State& state, const std::string& id)
{
    for (const AchievementDescription& d : state.descriptions)
        if (d.identifier == id)
            return true;
    return false;
}

// The first board with the id wins. The pointer is good only while the caller holds the mutex,
// since a fixture load replaces the boards.
const FixtureBoard* FindBoard(const State& state, const std::string& id)
{
    for (const FixtureBoard& b : state.boards)
        if (b.identifier == id)
            return &b;
    return nullptr;
}

// Decodes now, answers later: a missing or undecodable picture is an error.
void DeliverImage(const std::string& data, std::function<void(ImagePtr, ErrorPtr)> completion)
{
    // Decoding runs on the calling thread and before the lock, so a large picture does not block
    // other users of the state.
    ImagePtr image = data.empty() ? nullptr : ImageWithData(data);
    ErrorPtr error = image ? nullptr : MakeError(data.empty() ? "No image" : "The image data could not be decoded");
    std::function<void()> answer = [completion = std::move(completion), image, error] { completion(image, error); };
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        // The hold flag is tested and the answer stored under one lock, so a concurrent
        // SetImageLoadsHeld takes effect either wholly before or wholly after this load. Failed
        // loads are held as well.
        if (state.holdImageLoads)
        {
            state.heldImageLoads.push_back(std::move(answer));
            return;
        }
    }
    Deliver(std::move(answer));
}

// The caller holds the mutex and has checked the identifier. The log takes the percentage as sent,
// while stored progress only rises: with 60 stored, a report of 40 is logged as 40 and leaves 60.
void RecordReport(State& state, const Achievement& achievement)
{
    state.reportedAchievements.push_back(
        {achievement.identifier, achievement.percentComplete, achievement.showsCompletionBanner});
    for (Achievement& stored : state.achievements)
    {
        if (stored.identifier == achievement.identifier)
        {
            stored.percentComplete = std::max(stored.percentComplete, achievement.percentComplete);
            return;
        }
    }
    // First progress for this achievement: only the identifier and percentage are carried over
    // from the report.
    Achievement stored(achievement.identifier);
    stored.percentComplete = achievement.percentComplete;
    state.achievements.push_back(stored);
}
} // namespace

// ---- Loading ----
bool LoadFixtureFromValue(const PlistValue& root, std::string* error)
{
    State& state = GetState();
    // Parsed aside and without the lock, so a bad fixture leaves the live data untouched.
    State parsed;
    std::string message;
    const bool ok = ReadFixture(root, parsed, message);
    std::lock_guard<std::mutex> lock(state.mutex);
    // Set on failure too: the old data stays in place, but LoadFramework refuses until a good
    // fixture arrives.
    state.fixtureLoaded = ok;
    state.loaded = false;
    if (!ok)
    {
        SystemLog("GameKit: unusable fixture: %s\n", message.c_str());
        if (error != nullptr)
            *error = message;
        return false;
    }
    // Moved field by field because State holds a mutex and cannot be assigned whole. The sign-in
    // state, the handler and the logs are left out on purpose of this list, so they survive a new
    // fixture; Reset clears them.
    state.local = parsed.local;
    state.underage = parsed.underage;
    state.loginRequired = parsed.loginRequired;
    state.loginSucceeds = parsed.loginSucceeds;
    state.friendIDs = std::move(parsed.friendIDs);
    state.players = std::move(parsed.players);
    state.descriptions = std::move(parsed.descriptions);
    state.achievements = std::move(parsed.achievements);
    state.boards = std::move(parsed.boards);
    state.failures = std::move(parsed.failures);
    state.missingSelectors = std::move(parsed.missingSelectors);
    if (!state.localPlayer)
        state.localPlayer = std::make_shared<LocalPlayer>();
    ApplyLocal(state);
    return true;
}

bool LoadFixture(const std::string& path, std::string* error)
{
    PlistValue root;
    std::string message;
    if (!ReadPropertyListFile(path, root, &message))
    {
        message = "cannot read \"" + path + "\": " + message;
        SystemLog("GameKit: unusable fixture: %s\n", message.c_str());
        // This lock ends with the failure branch. LoadFixtureFromValue below takes the same mutex,
        // so it must be called without it.
        std::lock_guard<std::mutex> lock(GetState().mutex);
        GetState().fixtureLoaded = false;
        GetState().loaded = false;
        if (error != nullptr)
            *error = message;
        return false;
    }
    return LoadFixtureFromValue(root, error);
}

void SetFrameworkInstalled(bool installed)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().installed = installed;
    // Uninstalling also unloads, but installing again does not load: LoadFramework has to be
    // called once more.
    if (!installed)
        GetState().loaded = false;
}

bool LoadFramework(const std::string& bundlePath)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Worked out afresh on each call, so a call that fails, for example with another path, also
    // undoes an earlier successful load.
    state.loaded = bundlePath == kFrameworkPath && state.installed && state.fixtureLoaded &&
                   Bundle::Main().IsFrameworkAvailable("GameKit");
    return state.loaded;
}

const void* ClassNamed(const std::string& name)
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.loaded)
        return nullptr;
    // Bound by reference so that &known is the address of the array entry. A copy would give the
    // address of a local that is gone after the return. The result is a handle to test or compare,
    // not a class object.
    for (const char* const& known : kClassNames)
        if (name == known)
            return &known;
    return nullptr;
}

// Answers true for each name the fixture does not list as missing, including unknown names and
// before any fixture is loaded.
bool RespondsToSelector(const std::string& selector)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().missingSelectors.count(selector) == 0;
}

// Affects requests made from now on; an answer already queued keeps its result. Loading a fixture
// replaces the whole set, so call this after the load.
void SetOperationFails(const std::string& operation, bool fails)
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    if (fails)
        GetState().failures.insert(operation);
    else
        GetState().failures.erase(operation);
}

void Reset()
{
    // Must come before the lock: queued blocks may need the mutex, and waiting for them while
    // holding it would deadlock. Blocks on the main queue are not waited for.
    GetWorker().WaitUntilAllOperationsAreFinished();
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.installed = true;
    state.fixtureLoaded = false;
    state.loaded = false;
    state.missingSelectors.clear();
    state.failures.clear();
    state.local = {};
    state.underage = state.loginRequired = false;
    state.loginSucceeds = true;
    state.authenticated = false;
    state.friendIDs.clear();
    state.players.clear();
    state.descriptions.clear();
    state.achievements.clear();
    state.boards.clear();
    state.handler = nullptr;
    state.login.reset();
    state.loginShown = false;
    state.reportedAchievements.clear();
    state.reportedScores.clear();
    state.loads.clear();
    state.resets = 0;
    state.holdImageLoads = false;
    state.heldImageLoads.clear();
    // A new object: one kept weakly by an earlier user goes away.
    state.localPlayer = std::make_shared<LocalPlayer>();
}

// Covers what goes through Deliver. Sign-in answers use the main queue whatever is set here, and
// Reset does not change this flag.
void SetCompletionsOnWorkerThread(bool onWorker)
{
    g_OnWorker.store(onWorker);
}

void DrainWorker()
{
    GetWorker().WaitUntilAllOperationsAreFinished();
}

// ---- Players ----
void Player::LoadPhotoForSize(int32_t /*size*/, std::function<void(ImagePtr, ErrorPtr)> completion) const
{
    // The size is ignored: each size gets the picture as decoded from the fixture.
    DeliverImage(photoData, std::move(completion));
}

// All or nothing: one unknown id empties the list and gives an error, so asking for a known and an
// unknown player returns no players. An empty request succeeds with an empty list.
void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers,
                               std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion)
{
    State& state = GetState();
    std::vector<PlayerPtr> players;
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "loadPlayers"))
            error = FailureError("loadPlayers");
        for (const std::string& id : identifiers)
        {
            // With the failure already set no lookup is made, and the branch below keeps that
            // error instead of replacing it with "Unknown player".
            const FixturePlayer* p = error ? nullptr : FindPlayer(state, id);
            if (p == nullptr)
            {
                error = error ? error : MakeError("Unknown player \"" + id + "\"");
                players.clear();
                break;
            }
            players.push_back(MakePlayer(state, *p));
        }
    }
    Deliver([completion = std::move(completion), players, error] { completion(players, error); });
}

// Creates the object on first use, even before a fixture is loaded; ApplyLocal fills the same
// object later.
std::shared_ptr<LocalPlayer> LocalPlayer::Local()
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.localPlayer)
        state.localPlayer = std::make_shared<LocalPlayer>();
    return state.localPlayer;
}

bool LocalPlayer::IsAuthenticated() const
{
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The address test makes an object kept from before a Reset report false, even after the new
    // local player has signed in.
    return state.authenticated && this == state.localPlayer.get();
}

// Setting a handler starts the sign-in. If a login is required and not yet done, the handler first
// gets the controller, and the result follows from FinishLogin; otherwise it gets the result
// directly. Either call is queued on the main queue, so the handler does not run inside this
// method.
void LocalPlayer::SetAuthenticateHandler(AuthenticateHandler handler)
{
    State& state = GetState();
    std::unique_lock<std::mutex> lock(state.mutex);
    state.handler = handler;
    // Null only removes the handler; whether the player is signed in does not change.
    if (!handler)
        return;
    if (state.loginRequired && !state.authenticated)
    {
        // One controller is reused, so setting a handler again during a login hands out the same
        // pointer.
        if (!state.login)
            state.login = std::make_unique<LoginViewController>();
        state.loginShown = true;
        ViewController* controller = state.login.get();
        lock.unlock();
        DispatchMainAsync([handler, controller] { handler(controller, nullptr); });
        return;
    }
    state.authenticated = state.loginSucceeds && !Fails(state, "authenticate");
    ErrorPtr error = state.authenticated ? nullptr : FailureError("authenticate");
    lock.unlock();
    DispatchMainAsync([handler, error] { handler(nullptr, error); });
}

// Neither hands out a login controller nor touches the stored handler. The sign-in takes effect
// before this returns, also when no completion is given.
void LocalPlayer::AuthenticateWithCompletionHandler(std::function<void(ErrorPtr)> completion)
{
    State& state = GetState();
    std::unique_lock<std::mutex> lock(state.mutex);
    // The older call shows its own sign-in: the outcome is the fixture's.
    state.authenticated = state.loginSucceeds && !Fails(state, "authenticate");
    ErrorPtr error = state.authenticated ? nullptr : FailureError("authenticate");
    lock.unlock();
    if (completion)
        DispatchMainAsync([completion = std::move(completion), error] { completion(error); });
}

// Ends a login started by SetAuthenticateHandler; returns false when none is shown, so a second
// call in a row does nothing.
bool FinishLogin(bool success)
{
    State& state = GetState();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.loginShown)
        return false;
    state.loginShown = false;
    // All three must agree: with success true but a fixture that refuses the sign-in, the player
    // stays signed out and the handler gets an error.
    state.authenticated = success && state.loginSucceeds && !Fails(state, "authenticate");
    ErrorPtr error = state.authenticated ? nullptr : FailureError("authenticate");
    // Copied under the lock, so the call queued below is unaffected if another thread replaces the
    // handler.
    LocalPlayer::AuthenticateHandler handler = state.handler;
    lock.unlock();
    if (handler)
        DispatchMainAsync([handler, error] { handler(nullptr, error); });
    return true;
}

// Repeats the present state to the handler without trying the sign-in again: no controller, and an
// error as long as the player is not signed in.
void RerunAuthenticateHandler()
{
    State& state = GetState();
    std::unique_lock<std::mutex> lock(state.mutex);
    LocalPlayer::AuthenticateHandler handler = state.handler;
    ErrorPtr error = state.authenticated ? nullptr : FailureError("authenticate");
    lock.unlock();
    if (handler)
        DispatchMainAsync([handler, error] { handler(nullptr, error); });
}

// Friend ids that match no known player are skipped without an error, so this list can be shorter
// than the one from LoadFriends.
void LocalPlayer::LoadFriendPlayers(std::function<void(std::vector<PlayerPtr>, ErrorPtr)> completion) const
{
    State& state = GetState();
    std::vector<PlayerPtr> friends;
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "loadFriends"))
            error = FailureError("loadFriends");
        else
            for (const std::string& id : state.friendIDs)
                if (const FixturePlayer* p = FindPlayer(state, id))
                    friends.push_back(MakePlayer(state, *p));
    }
    Deliver([completion = std::move(completion), friends, error] { completion(friends, error); });
}

void LocalPlayer::LoadFriends(std::function<void(std::vector<std::string>, ErrorPtr)> completion) const
{
    State& state = GetState();
    std::vector<std::string> ids;
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "loadFriends"))
            error = FailureError("loadFriends");
        else
            ids = state.friendIDs;
    }
    Deliver([completion = std::move(completion), ids, error] { completion(ids, error); });
}

// ---- Achievements ----
void AchievementDescription::LoadImage(std::function<void(ImagePtr, ErrorPtr)> completion) const
{
    DeliverImage(imageData, std::move(completion));
}

void AchievementDescription::LoadAchievementDescriptions(
    std::function<void(std::vector<std::shared_ptr<AchievementDescription>>, ErrorPtr)> completion)
{
    State& state = GetState();
    std::vector<std::shared_ptr<AchievementDescription>> list;
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // The failure check and the copying share one lock, so the list comes from a single
        // fixture. The entries are copies: changing one does not alter the state.
        if (Fails(state, "loadAchievementDescriptions"))
            error = FailureError("loadAchievementDescriptions");
        else
            for (const AchievementDescription& d : state.descriptions)
                list.push_back(std::make_shared<AchievementDescription>(d));
    }
    Deliver([completion = std::move(completion), list, error] { completion(list, error); });
}

void Achievement::ReportAchievement(std::function<void(ErrorPtr)> completion) const
{
    // Reports a copy of this object through the batch path, so single and batch reports follow the
    // same checks.
    ReportAchievements({std::make_shared<Achievement>(*this)}, std::move(completion));
}

void Achievement::ReportAchievements(const std::vector<std::shared_ptr<Achievement>>& achievements,
                                     std::function<void(ErrorPtr)> completion)
{
    State& state = GetState();
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "reportAchievement"))
            error = FailureError("reportAchievement");
        // Checks the whole batch before anything is recorded: a known and an unknown achievement
        // together record neither. A null entry counts as unknown, which is what lets the loop
        // below dereference each entry.
        for (const auto& a : achievements)
            if (!error && (!a || !KnownAchievement(state, a->identifier)))
                error = MakeError("Unknown achievement \"" + (a ? a->identifier : std::string()) + "\"");
        if (!error)
            for (const auto& a : achievements)
                RecordReport(state, *a);
    }
    if (completion)
        Deliver([completion = std::move(completion), error] { completion(error); });
}

void Achievement::LoadAchievements(std::function<void(std::vector<std::shared_ptr<Achievement>>, ErrorPtr)> completion)
{
    State& state = GetState();
    std::vector<AchievementPtr> list;
    ErrorPtr error;
    {
        // Takes a snapshot at the time of the call, so a report made before the completion runs
        // does not show in its list.
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "loadAchievements"))
            error = FailureError("loadAchievements");
        else
            for (const Achievement& a : state.achievements)
                list.push_back(std::make_shared<Achievement>(a));
    }
    Deliver([completion = std::move(completion), list, error] { completion(list, error); });
}

void Achievement::ResetAchievements(std::function<void(ErrorPtr)> completion)
{
    State& state = GetState();
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "resetAchievements"))
            error = FailureError("resetAchievements");
        else
        {
            // Clears the progress but not the log of reports. Only resets that succeed are
            // counted.
            state.achievements.clear();
            ++state.resets;
        }
    }
    if (completion)
        Deliver([completion = std::move(completion), error] { completion(error); });
}

std::vector<ReportedAchievement> ReportedAchievements()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().reportedAchievements;
}

int ResetAchievementCount()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().resets;
}

// ---- Scores ----
void Score::ReportScore(std::function<void(ErrorPtr)> completion) const
{
    ReportScores({std::make_shared<Score>(*this)}, std::move(completion));
}

void Score::ReportScores(const std::vector<std::shared_ptr<Score>>& scores, std::function<void(ErrorPtr)> completion)
{
    State& state = GetState();
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (Fails(state, "reportScore"))
            error = FailureError("reportScore");
        // The same all-or-nothing check as for achievements: an unknown board or a null entry
        // keeps the whole batch out of the log.
        for (const auto& s : scores)
            if (!error && (!s || FindBoard(state, s->leaderboardIdentifier) == nullptr))
                error = MakeError("Unknown leaderboard \"" + (s ? s->leaderboardIdentifier : std::string()) + "\"");
        if (!error)
            for (const auto& s : scores)
                state.reportedScores.push_back({s->leaderboardIdentifier, s->value});
    }
    if (completion)
        Deliver([completion = std::move(completion), error] { completion(error); });
}

std::vector<ReportedScore> ReportedScores()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().reportedScores;
}

Leaderboard::Leaderboard(const std::vector<PlayerPtr>& players)
{
    // Null players are dropped. LoadScores reads an empty playerIDs as no player filter.
    for (const PlayerPtr& player : players)
        if (player)
            playerIDs.push_back(player->playerID);
}

// The flag is guarded by the state's mutex, as LoadScores sets it on the caller's thread and
// clears it on the one that runs the completion.
bool Leaderboard::IsLoading() const
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return *m_Loading;
}

// Filters the board's rows, cuts the asked range out of what is left, and hands the result over in
// a queued block. That block also updates this object's fields, so they hold the results only once
// the completion is called.
void Leaderboard::LoadScores(std::function<void(std::vector<ScorePtr>, ErrorPtr)> completion)
{
    State& state = GetState();
    std::vector<ScorePtr> scores;
    ScorePtr local;
    uint32_t range = 0;
    std::string boardTitle;
    ErrorPtr error;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Logged before any check, so loads that fail or name an unknown board are in the log too.
        state.loads.push_back({identifier, rangeLocation, rangeLength, playerScope, timeScope, playerIDs});
        *m_Loading = true;
        const FixtureBoard* board = FindBoard(state, identifier);
        if (Fails(state, "loadScores"))
            error = FailureError("loadScores");
        else if (board == nullptr)
            error = MakeError("Unknown leaderboard \"" + identifier + "\"");
        else
        {
            // Pointers into the state, usable only inside this locked block; make() turns the
            // wanted rows into Score objects of their own.
            std::vector<const FixtureScore*> chosen;
            for (const FixtureScore& s : board->scores)
            {
                const bool listed = std::find(playerIDs.begin(), playerIDs.end(), s.playerID) != playerIDs.end();
                const bool isFriend = std::find(state.friendIDs.begin(), state.friendIDs.end(), s.playerID) !=
                                          state.friendIDs.end() ||
                                      s.playerID == state.local.playerID;
                // Both filters must pass. With playerScope 1 only friends and the local player
                // remain, even if playerIDs names others.
                if ((!playerIDs.empty() && !listed) || (playerScope == 1 && !isFriend))
                    continue;
                chosen.push_back(&s);
            }
            auto make = [&](const FixtureScore& s) {
                auto score = std::make_shared<Score>(identifier);
                score->value = s.value;
                score->formattedValue = s.formattedValue;
                score->playerID = s.playerID;
                if (const FixturePlayer* p = FindPlayer(state, s.playerID))
                    score->player = MakePlayer(state, *p);
                score->date = s.date;
                score->rank = s.rank;
                return score;
            };
            // The location counts from 1, and anything lower is taken as 1. Location 11 with
            // length 10 gives first 10 and end 20, so rows 10 to 19; with 14 rows left after
            // filtering it stops at row 13. The 64-bit sums keep a large location plus length from
            // overflowing.
            const int64_t first = std::max<int64_t>(rangeLocation, 1) - 1;
            const int64_t end = first + std::max<int32_t>(rangeLength, 0);
            for (int64_t i = first; i < end && i < static_cast<int64_t>(chosen.size()); ++i)
                scores.push_back(make(*chosen[static_cast<size_t>(i)]));
            // Searches all filtered rows, not just the range, so the player's own score is found
            // on any page. It stays null when the filters drop it, and the last row wins if there
            // are several.
            for (const FixtureScore* s : chosen)
                if (s->playerID == state.local.playerID)
                    local = make(*s);
            range = static_cast<uint32_t>(board->maxRange >= 0 ? board->maxRange : static_cast<int64_t>(chosen.size()));
            boardTitle = board->title;
        }
    }
    // Keeps the object alive until the queued block has run, even if the caller lets go of it. It
    // requires that the Leaderboard is owned by a shared_ptr.
    std::shared_ptr<Leaderboard> self = shared_from_this();
    Deliver([self, completion = std::move(completion), scores, local, range, boardTitle, error] {
        {
            // Cleared before the completion, which therefore sees IsLoading as false and may start
            // the next load. The inner block frees the mutex first, since both of those calls lock
            // it.
            std::lock_guard<std::mutex> lock(GetState().mutex);
            *self->m_Loading = false;
        }
        // After an error the score, range and title of an earlier successful load stay in place.
        if (!error)
        {
            self->localPlayerScore = local;
            self->maxRange = range;
            self->title = boardTitle;
        }
        completion(scores, error);
    });
}

std::vector<LeaderboardLoad> LeaderboardLoads()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().loads;
}

// ---- Views ----
void GameCenterViewController::Finish()
{
    if (gameCenterDelegate != nullptr)
        gameCenterDelegate->GameCenterViewControllerDidFinish(*this);
}
// ---- Held image loads ----
void SetImageLoadsHeld(bool held)
{
    // Applies to loads made from now on. Turning it off does not send the answers already held;
    // each needs ReleaseHeldImageLoad.
    std::lock_guard<std::mutex> lock(GetState().mutex);
    GetState().holdImageLoads = held;
}

size_t HeldImageLoadCount()
{
    std::lock_guard<std::mutex> lock(GetState().mutex);
    return GetState().heldImageLoads.size();
}

// The index counts the loads still held, oldest first, and later ones move up after a release:
// with A, B and C held, releasing 1 sends B, and C then has index 1. Picking indices out of order
// lets answers arrive in another order than they were asked.
bool ReleaseHeldImageLoad(size_t index)
{
    std::function<void()> answer;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (index >= state.heldImageLoads.size())
            return false;
        // Taken out under the lock but delivered after it, so two threads cannot release the same
        // answer.
        answer = std::move(state.heldImageLoads[index]);
        state.heldImageLoads.erase(state.heldImageLoads.begin() + static_cast<std::ptrdiff_t>(index));
    }
    Deliver(std::move(answer));
    return true;
}
} // namespace sys::gk
