/*
 * Bridges GameKit to the script-side platform class. A public function starts a framework request,
 * and its completion turns the answer into script records, which GcCall sends at once, or into a
 * named entry in the pending queue, which DeliverGameCenterCallback hands over later. Images go a
 * separate way: completions queue them decoded, and the delivery step makes the textures just
 * before it calls the entry it took. A completion must therefore queue its images before the entry
 * that announces them. The class handles, the achievement cache and the image jobs are shared
 * between threads, each behind its own mutex. InstallGameCenter connects the delivery step to the
 * player.
 */
#include "Classes/GameCenter.h"

#include "Classes/KavelAppController.h"
#include "Platform/System/GameKit.h"
#include "Platform/System/ImageData.h"
#include "Platform/System/ModalViews.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>

namespace gk = sys::gk;

namespace
{
// Objects made from code wake with this mode.
constexpr int32_t kGcAwakeFromCode = 4;

// ---- Framework classes ----
struct GcKitClasses
{
    // The handles are used here only as availability tests: a null one makes the matching request
    // return early, in most cases without any callback to the scripts.
    const void* leaderboardViewController = nullptr;
    const void* score = nullptr;
    const void* achievement = nullptr;
    const void* achievementDescription = nullptr;
    const void* leaderboard = nullptr;
    const void* player = nullptr;
    const void* achievementViewController = nullptr;
    const void* gameCenterViewController = nullptr;
    const void* localPlayer = nullptr;
    bool attempted = false;
};

GcKitClasses g_GcClasses;
std::mutex g_GcClassesMutex; // completions may ask for a class off the main thread

// Takes a pointer to member, so one accessor serves all the handles. The load has to come before
// the lock: LoadGameKitClasses takes the same mutex, which is not recursive, and has released it
// again when it returns.
const void* GcClassHandle(const void* GcKitClasses::*member)
{
    LoadGameKitClasses();
    std::lock_guard<std::mutex> lock(g_GcClassesMutex);
    return g_GcClasses.*member;
}

// ---- Process-wide state ----
GameCenterState* g_GcState = nullptr;
// Atomic because completions read it from whatever thread they run on, while GetGameCenterState
// writes it.
std::atomic<ScriptingDomainPtr> g_GcDomain{nullptr};
std::atomic<bool> g_GcShowDefaultBanner{false};
// True from the moment a sign-in view goes up until the next authentication step that brings no
// controller. It records that the player's focus was taken and has to be given back.
bool g_GcAuthenticationViewShown = false;

// The domain completions attach to: the one recorded with the state, else
// the current one (an operation may come before the state exists).
ScriptingDomainPtr GcDomain()
{
    // Read once into a local, so the value tested is also the value returned even if another
    // thread stores a domain in between.
    ScriptingDomainPtr domain = g_GcDomain.load();
    return domain != nullptr ? domain : ScriptingGetCurrentDomain();
}

// The achievement cache is shared with completions, which may run off the
// main thread: a lock keeps it whole.
std::mutex g_GcCacheMutex;
// Null means that nothing has been cached yet, and GameCenterReportProgress then loads the list
// first. An empty map is different: it counts as loaded.
std::unique_ptr<std::map<std::string, gk::AchievementPtr>> g_GcAchievementCache;

// The static lives inside the function so that it is built on first use. The initialiser of
// g_GcDefaultsInstalled already calls this while statics are still being set up.
GameCenterServices& GcServices()
{
    static GameCenterServices services;
    return services;
}

ScriptingStringPtr GcString(const std::string& text)
{
    // The framework's nil texts leave their fields null.
    return text.empty() ? nullptr : ScriptingStringNew(text.c_str());
}

// Whole seconds since 1970, truncated, as the records keep them.
int32_t GcSeconds(double seconds)
{
    // Written as a negated range test so that NaN, for which both comparisons are false, gives 0
    // as well. Converting a double outside the int32 range would be undefined, so such dates also
    // become 0. A date of 1462356000.9 passes and is cut to 1462356000.
    if (!(seconds > -2147483648.0 && seconds < 2147483648.0))
        return 0;
    return static_cast<int32_t>(seconds);
}

// The date as the platform describes it: "2016-05-04 10:00:00 +0000".
std::string GcDateDescription(double seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm = {};
    // The reentrant form fills a local struct; plain gmtime shares one static buffer, which
    // completions on different threads could overwrite. The result is UTC, which is what makes the
    // fixed "+0000" in the format correct: 1462356000 gives "2016-05-04 10:00:00 +0000".
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return text;
}

// A null image asks for the default texture. The result is null when no texture service is set,
// and callers pass that on as it is.
ScriptingObjectPtr GcTexture(const sys::DecodedImage* image)
{
    return GcServices().makeTexture != nullptr ? GcServices().makeTexture(image) : nullptr;
}

// Declared ahead for DrainGcImages; the definition stands with the authentication code, because it
// needs GetGameCenterState.
void GcSetUserImage(ScriptingObjectPtr image);

// Making a texture registers an engine object, which only the main thread
// may do; completions may arrive on any thread. They hand the decoded image
// over here, and the main thread makes the textures and passes them on
// before it delivers the next pending callback.
struct GcImageJob
{
    const char* method; // the platform method told of the texture; null for the local player's photo
    gk::ImagePtr image; // null: the default image
    // Position of the record the image belongs to, passed on as the second script argument. It is
    // ignored when method is null.
    int32_t index;
};

std::mutex g_GcImageMutex;
// First in, first out. ProcessUsers relies on that: it queues a record's default image before it
// asks for the photo, so the photo is applied later and replaces it.
std::deque<GcImageJob> g_GcImageJobs;

// Any thread. The name must be a constant string.
void QueueGcImage(const char* method, gk::ImagePtr image, int32_t index)
{
    std::lock_guard<std::mutex> lock(g_GcImageMutex);
    g_GcImageJobs.push_back({method, std::move(image), index});
}

// Main thread.
void DrainGcImages()
{
    std::deque<GcImageJob> jobs;
    {
        std::lock_guard<std::mutex> lock(g_GcImageMutex);
        // The jobs are swapped out under the lock and handled without it. Making textures and
        // running scripts can take long, and completions can go on queueing meanwhile; what they
        // add waits for the next drain.
        jobs.swap(g_GcImageJobs);
    }
    for (const GcImageJob& job : jobs)
    {
        // A job with a null image still gives a texture, the default one. For example
        // {"SetUserImage", null, 3} becomes the script call SetUserImage(default texture, 3).
        ScriptingObjectPtr texture = GcTexture(job.image.get());
        if (job.method == nullptr)
            GcSetUserImage(texture);
        else
            InvokeGameCenterPlatformCallback(job.method, texture, true, job.index);
    }
}

// Used in pairs: false when a framework view is put up, true when it has gone. Without a focus
// service the call does nothing.
void GcSetFocus(bool focused)
{
    if (GcServices().setPlayerFocus != nullptr)
        GcServices().setPlayerFocus(focused);
}

// Null when no service is set or the service has no controller. Presenting and dismissing are both
// skipped in that case.
sys::ViewController* GcRootController()
{
    return GcServices().rootViewController != nullptr ? GcServices().rootViewController() : nullptr;
}

void GcPresent(sys::ViewController* controller)
{
    if (sys::ViewController* root = GcRootController())
        sys::PresentViewController(*root, controller, true);
}

// ---- Script calls ----
ScriptingClassPtr GcPlatformClass()
{
    return GetScriptingClassTable().klass_SocialPlatforms_GameCenter_GameCenterPlatform;
}

// The kind decides which GcArg field is read: Int and UInt32 read value, String reads text, and
// Object, Struct and Array read pointer. A field of the wrong kind is silently ignored.
enum class GcArgKind
{
    Int,
    Object,
    Struct,
    Array,
    String,
    UInt32
};

// Filled by position, hence the zero before the pointer in {Array, 0, array}. Pointer and text are
// borrowed, so they must stay valid until GcCall returns; the call is made before that, which is
// why records on the caller's stack will do.
struct GcArg
{
    GcArgKind kind;
    int64_t value = 0;
    void* pointer = nullptr;
    const char* text = nullptr;
};

// One call on the owner (a GcLeaderboard) or, without one, on the platform
// class. A failed attach skips the call: the thread may not run scripts.
void GcCall(ScriptingObjectPtr owner, const char* method, std::initializer_list<GcArg> args, bool checked = false,
            bool convert = false)
{
    // The scope lasts to the end of the function, because building the invocation and boxing a
    // value need an attached thread just as the call itself does.
    ScriptingThreadAttachScope attach(GcDomain());
    if (!attach.IsAttached())
    {
        sys::SystemLog("Game service: no script thread free for \"%s\"\n", method);
        return;
    }
    ScriptingClassPtr klass = owner != nullptr ? ScriptingObjectGetClass(owner) : GcPlatformClass();
    ScriptingInvocation invocation(klass, method);
    // Null for the platform class, whose methods are called as static ones; otherwise the object
    // whose own class supplied the method.
    invocation.target = owner;
    for (const GcArg& arg : args)
    {
        switch (arg.kind)
        {
        case GcArgKind::Int:
            invocation.AddInt(static_cast<int32_t>(arg.value));
            break;
        case GcArgKind::Object:
            invocation.AddObject(static_cast<ScriptingObjectPtr>(arg.pointer));
            break;
        case GcArgKind::Struct:
            invocation.AddStruct(arg.pointer);
            break;
        case GcArgKind::Array:
            invocation.AddArray(static_cast<ScriptingArrayPtr>(arg.pointer));
            break;
        case GcArgKind::String:
            invocation.AddString(arg.text);
            break;
        case GcArgKind::UInt32:
        {
            // Boxing reads four bytes from an address, so the 64-bit field is first narrowed into
            // a variable of the right size. The class comes from the manager's common classes or,
            // if there is no manager or no entry, from a lookup by name. If that fails too, the
            // argument is a null object.
            const uint32_t value = static_cast<uint32_t>(arg.value);
            ScriptingManager* manager = GetScriptingManagerPtr();
            ScriptingClassPtr uint32Class = manager != nullptr ? manager->GetCommonClasses().uInt32 : nullptr;
            if (uint32Class == nullptr)
                uint32Class = FindScriptingClass("mscorlib.dll", "System", "UInt32");
            invocation.AddObject(uint32Class != nullptr ? ScriptingValueBox(uint32Class, &value) : nullptr);
            break;
        }
        }
    }
    // The convert flag reaches only the unchecked call. A caller that passes a boxed value for a
    // plain parameter, as SetMaxRange does, therefore has to leave checked false.
    if (checked)
        invocation.InvokeChecked();
    else
        invocation.Invoke(nullptr, convert);
}

// ---- Player batches ----
// Each batch counts its own finished photo loads: overlapping batches
// (friends and users at once) never disturb each other's count.
struct GcPlayerBatch
{
    bool condition; // friends
    int32_t total;
    int32_t finished = 0;
};

// The trigger is queued and not called directly, so that it is delivered after the images queued
// before it. LoadUserIds also ends here for an empty list or a failed lookup, so the scripts still
// get their trigger when there is nothing to show.
void EndPlayerBatch(bool condition)
{
    if (condition)
        QueueGameCenterCallback("TriggerFriendsCallbackWrapper", 1);
    else
        QueueGameCenterCallbackNoArgument("TriggerUsersCallbackWrapper");
}

// The element size is that of the native record, since callers write their records straight into
// the array's elements. A count of 0 is used after an error and gives an empty array, not null.
ScriptingArrayPtr GcRecordArray(ScriptingClassPtr klass, int32_t elementSize, size_t count)
{
    return ScriptingArrayNew(klass, elementSize, static_cast<intptr_t>(count));
}

// Sends one record per player at once and lets the pictures follow. For two friends the order is
// ClearFriends(2), then SetFriends with index 0 and 1, and after the second photo answer the
// queued trigger. The entries of players must not be null. The isFriend test runs only during this
// call and is not kept for the photo completions.
void ProcessUsers(const std::vector<gk::PlayerPtr>& players, bool condition,
                  const std::function<bool(const gk::Player&)>& isFriend)
{
    // The records are script objects: made on an attached thread.
    ScriptingThreadAttachScope attach(GcDomain());
    const int32_t n = static_cast<int32_t>(players.size());
    InvokeGameCenterPlatformCallback(condition ? "ClearFriends" : "ClearUsers", n);
    // Shared by the photo completions, which can outlive this function; the last one to go frees
    // it.
    auto batch = std::make_shared<GcPlayerBatch>(GcPlayerBatch{condition, n});
    for (int32_t i = 0; i < n; ++i)
    {
        const gk::Player& player = *players[static_cast<size_t>(i)];
        GcUserProfileData data = {};
        data.userName = GcString(player.alias);
        data.userID = GcString(player.playerID);
        data.isFriend = isFriend(player) ? 1 : 0;
        // The record's default image follows through the main thread's
        // drain, as does the photo (the default again when only an error
        // came); both come before the batch's trigger.
        data.image = nullptr;
        const char* setImage = condition ? "SetFriendImage" : "SetUserImage";
        InvokeGameCenterPlatformCallback(condition ? "SetFriends" : "SetUser", &data, false, i);
        QueueGcImage(setImage, nullptr, i);
        // The photo's error is not looked at and every answer counts, so one failed photo cannot
        // hold the trigger back. The image is queued before the count is tested, because the last
        // answer queues the trigger and its own image must already be waiting. With a total of 2,
        // the first answer leaves finished at 1 and the second ends the batch.
        player.LoadPhotoForSize(0, [batch, i, setImage](gk::ImagePtr photo, gk::ErrorPtr) {
            QueueGcImage(setImage, std::move(photo), i);
            if (++batch->finished == batch->total)
                EndPlayerBatch(batch->condition);
        });
    }
    // With no players no photo is requested, so no completion would ever reach the total; the
    // batch has to be ended here.
    if (n == 0)
        EndPlayerBatch(condition);
}

// Friends are not filtered out, whatever the name suggests. Each player gets a user record, and
// its isFriend is set when the player's ID is among the friends' IDs. The lambda holds its own
// copy of the set.
void ProcessNonFriendUsers(const std::vector<gk::PlayerPtr>& players, const std::vector<gk::PlayerPtr>& friends)
{
    std::set<std::string> friendIDs;
    for (const gk::PlayerPtr& f : friends)
        if (f)
            friendIDs.insert(f->playerID);
    ProcessUsers(players, false, [friendIDs](const gk::Player& p) { return friendIDs.count(p.playerID) != 0; });
}

// Turns identifiers into players and passes them to ProcessUsers. With condition true the
// identifiers are those of friends, so each record is marked as one; with false, friendship has to
// be found out separately.
void LoadUserIds(const std::vector<std::string>& identifiers, bool condition)
{
    if (identifiers.empty())
    {
        EndPlayerBatch(condition);
        return;
    }
    gk::LoadPlayersForIdentifiers(identifiers, [condition](std::vector<gk::PlayerPtr> players, gk::ErrorPtr error) {
        if (error)
        {
            EndPlayerBatch(condition);
            return;
        }
        if (condition)
        {
            ProcessUsers(players, true, [](const gk::Player&) { return true; });
            return;
        }
        // Where the friend list can be loaded as players, membership in it decides isFriend;
        // otherwise the player's own flag is used. An error from the friend load is not examined:
        // the list that came is used, and an empty one marks nobody as a friend.
        if (gk::RespondsToSelector("loadFriendPlayersWithCompletionHandler:"))
        {
            gk::LocalPlayer::Local()->LoadFriendPlayers(
                [players](std::vector<gk::PlayerPtr> friends, gk::ErrorPtr) { ProcessNonFriendUsers(players, friends); });
            return;
        }
        ProcessUsers(players, false, [](const gk::Player& p) { return p.isFriend; });
    });
}

// ---- Achievements ----
void ReportSingleAchievement(const gk::Achievement& achievement)
{
    // The completion queues its result, 1 for success and 0 for an error, since it may run off the
    // main thread.
    achievement.ReportAchievement([](gk::ErrorPtr error) { QueueGameCenterCallback("ProgressCallbackWrapper", error ? 0 : 1); });
}

// Lets an achievement's progress only rise. With 40 cached, a report of 60 is stored and sent,
// while one of 30 is refused with a queued 0. Once 100 is reached, each later report for that
// identifier is refused.
void ReportProgressWithCache(double percent, const std::string& identifier)
{
    // Chosen under the lock and sent after it is released, so the framework is not called while
    // the cache is locked. Null at the end means that the report was refused.
    gk::AchievementPtr toReport;
    {
        std::lock_guard<std::mutex> lock(g_GcCacheMutex);
        if (!g_GcAchievementCache)
            g_GcAchievementCache = std::make_unique<std::map<std::string, gk::AchievementPtr>>();
        auto found = g_GcAchievementCache->find(identifier);
        if (found != g_GcAchievementCache->end())
        {
            gk::Achievement& cached = *found->second;
            // The negated comparison refuses an equal value too, and NaN, for which the comparison
            // is false: with 40 cached, another 40 is not sent.
            if (cached.percentComplete >= 100.0 || !(cached.percentComplete < percent))
            {
                toReport = nullptr;
            }
            else
            {
                cached.showsCompletionBanner = g_GcShowDefaultBanner.load();
                cached.percentComplete = percent;
                toReport = found->second;
            }
        }
        else
        {
            // An identifier the cache does not know is reported whatever its percentage, even 0,
            // and is remembered so that the rising rule holds for it from now on.
            toReport = std::make_shared<gk::Achievement>(identifier);
            toReport->percentComplete = percent;
            toReport->showsCompletionBanner = g_GcShowDefaultBanner.load();
            (*g_GcAchievementCache)[identifier] = toReport;
        }
    }
    if (!toReport)
    {
        QueueGameCenterCallback("ProgressCallbackWrapper", 0);
        return;
    }
    ReportSingleAchievement(*toReport);
}

// ---- Scores ----
void GcFillScore(GcScoreData& data, const gk::Score& score)
{
    data = {};
    data.m_Category = GcString(score.leaderboardIdentifier);
    // The record holds the 64-bit score as two 32-bit halves. The unsigned cast keeps the bit
    // pattern and makes the shift well defined for negative scores. A score of 5000000000 gives
    // low 705032704 and high 1; a score of -1 gives -1 in both.
    const uint64_t bits = static_cast<uint64_t>(score.value);
    data.m_ValueLow = static_cast<int32_t>(static_cast<uint32_t>(bits));
    data.m_ValueHigh = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
    data.m_Date = GcSeconds(score.date);
    data.m_FormattedValue = GcString(score.formattedValue);
    // The score's player object is preferred where the framework offers one and it is set;
    // otherwise the ID stored in the score itself is used.
    const std::string playerID =
        gk::RespondsToSelector("player") && score.player ? score.player->playerID : score.playerID;
    data.m_PlayerID = GcString(playerID);
    data.m_Rank = score.rank;
}

// The completion of a score load: with an owner the GcLeaderboard hears of
// it (and is released from its handle), without one the static callback.
void GcLoadScores(const std::shared_ptr<gk::Leaderboard>& leaderboard, ScriptingGCHandle ownerHandle)
{
    // The completion holds its own reference to the leaderboard, because it reads the local score,
    // the range and the title from it afterwards, when the caller may have dropped or replaced it.
    // The handle's ownership passes to this completion as well.
    leaderboard->LoadScores([leaderboard, ownerHandle](std::vector<gk::ScorePtr> scores, gk::ErrorPtr error) {
        ScriptingThreadAttachScope attach(GcDomain());
        if (!attach.IsAttached())
            return;
        const ScriptingClassTable& table = GetScriptingClassTable();
        ScriptingArrayPtr array = GcRecordArray(table.klass_SocialPlatforms_GameCenter_GcScoreData, sizeof(GcScoreData),
                                                 error ? 0 : scores.size());
        // The script object is looked up only now, on the attached thread. Across the asynchronous
        // load only the handle was carried.
        ScriptingObjectPtr owner = ownerHandle != 0 ? ScriptingGCHandleGetTarget(ownerHandle) : nullptr;
        if (error)
        {
            sys::SystemLog("Failed to load scores %s\n", error->localizedDescription.c_str());
            if (ownerHandle != 0)
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 0);
        }
        else
        {
            for (size_t i = 0; i < scores.size(); ++i)
            {
                const gk::Score& score = *scores[i];
                GcScoreData* data =
                    static_cast<GcScoreData*>(ScriptingArrayGetElementAddress(array, i, sizeof(GcScoreData)));
                GcFillScore(*data, score);
                // The player ID is read back from the finished record, so the log shows the one
                // that was actually chosen.
                sys::SystemLog("Nr %d: %s - %s - %s\n", static_cast<int>(i),
                               ScriptingStringToUTF8(data->m_PlayerID).c_str(), score.formattedValue.c_str(),
                               GcDateDescription(score.date).c_str());
            }
            if (ownerHandle != 0)
            {
                // The owner receives its data directly, while the closing callback is queued at
                // the end. By the time the scripts are told of success, scores, range and title
                // are already set. The local score is optional and its call is left out when there
                // is none.
                GcCall(owner, "SetScores", {GcArg{GcArgKind::Array, 0, array}}, true);
                if (leaderboard->localPlayerScore)
                {
                    GcScoreData local;
                    GcFillScore(local, *leaderboard->localPlayerScore);
                    GcCall(owner, "SetLocalScore", {GcArg{GcArgKind::Struct, 0, &local}});
                }
                // The boxed value is unboxed for the method's parameter.
                GcCall(owner, "SetMaxRange", {GcArg{GcArgKind::UInt32, leaderboard->maxRange}}, false, true);
                GcCall(owner, "SetTitle", {GcArg{GcArgKind::String, 0, nullptr, leaderboard->title.c_str()}});
                QueueGameCenterCallback("LeaderboardCallbackWrapper", 1);
            }
        }
        // Without an owner the array goes to the static callback in both cases; after an error it
        // is empty, which is how the failure reaches the scripts.
        if (ownerHandle == 0)
            InvokeGameCenterPlatformCallback("ScoreLoaderCallbackWrapper", array);
        else
            ScriptingGCHandleFree(ownerHandle);
    });
}

void SetLeaderboardIdentifier(gk::Leaderboard& leaderboard, const std::string& identifier)
{
    // The older framework names it the category; both land in one field here.
    leaderboard.identifier = identifier;
}

// ---- Views ----
// The achievement and the leaderboard screens: one kept wrapper each, which
// presents a game-centre controller in its view state (1 achievements, 0
// leaderboards) and goes away when the user closes it.
class GameCenterViewWrapper : public gk::GameCenterControllerDelegate
{
public:
    // The reference is to the very pointer that will own this wrapper. It is still empty at this
    // moment, so the constructor only binds it and must not read it.
    explicit GameCenterViewWrapper(std::unique_ptr<GameCenterViewWrapper>& kept) : m_Kept(kept) {}
    void Show(int32_t viewState)
    {
        if (GcClassHandle(&GcKitClasses::gameCenterViewController) == nullptr)
            return;
        // A repeated call replaces the earlier controller. The delegate and the view state are set
        // before presenting, so the controller already knows what to show and whom to tell when it
        // is closed.
        m_Controller = std::make_unique<gk::GameCenterViewController>();
        m_Controller->gameCenterDelegate = this;
        m_Controller->viewState = viewState;
        GcPresent(m_Controller.get());
        GcSetFocus(false);
    }
    void GameCenterViewControllerDidFinish(gk::GameCenterViewController&) override
    {
        // The controller goes only after its dismissal.
        std::unique_ptr<GameCenterViewWrapper> dropped = m_Kept.get() == this ? std::move(m_Kept) : nullptr;
        // The local pointer still owns this wrapper and its controller during the dismissal and
        // the focus change, and destroys both on return. The global is null by then, so the next
        // request to show the screen builds a new wrapper.
        if (sys::ViewController* root = GcRootController())
            sys::DismissViewController(*root, true);
        GcSetFocus(true);
    }

private:
    std::unique_ptr<GameCenterViewWrapper>& m_Kept;
    std::unique_ptr<gk::GameCenterViewController> m_Controller;
};
std::unique_ptr<GameCenterViewWrapper> g_GcAchievementWrapper;
std::unique_ptr<GameCenterViewWrapper> g_GcLeaderboardWrapper;

// ---- Defaults ----
ScriptingObjectPtr GcEngineTexture(const sys::DecodedImage* image)
{
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->AwakeAfterLoad(kGcAwakeFromCode);
    // Without an image the texture is 76 by 76, and no pixels are written to it here.
    const int32_t width = image != nullptr ? image->width : 76;
    const int32_t height = image != nullptr ? image->height : 76;
    if (texture->InitTexture(width, height, kTexFormatARGB32, 0, 1, -1, 0) && image != nullptr)
    {
        // LoadImageIntoTexture is given encoded bytes, so the decoded picture is turned into a PNG
        // first. The string has to live until that call returns, as only a pointer into it is
        // passed. The step is skipped when the texture could not be initialised; the wrapper is
        // returned all the same.
        const std::string png = sys::ImagePNGRepresentation(*image);
        LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(png.data()), png.size(), false, false);
    }
    return GetOrCreateScriptingWrapper(texture);
}

void GcInstallDefaults(GameCenterServices& services)
{
    services.rootViewController = &GetAppRootViewController;
    services.setPlayerFocus = &PlayerSetFocus;
    services.makeTexture = &GcEngineTexture;
}

// The comma expression runs the installation during static initialisation and then gives the
// constant its value.
const bool g_GcDefaultsInstalled = (GcInstallDefaults(GcServices()), true);
} // namespace

// ---- Classes and state ----
void LoadGameKitClasses()
{
    // Held for the whole load, so that a second thread asking for a class waits for the complete
    // table and does not see half of it.
    std::lock_guard<std::mutex> lock(g_GcClassesMutex);
    if (g_GcClasses.attempted)
        return;
    if (gk::LoadFramework(gk::kFrameworkPath))
    {
        g_GcClasses.leaderboardViewController = gk::ClassNamed("GKLeaderboardViewController");
        g_GcClasses.score = gk::ClassNamed("GKScore");
        g_GcClasses.achievement = gk::ClassNamed("GKAchievement");
        g_GcClasses.achievementDescription = gk::ClassNamed("GKAchievementDescription");
        g_GcClasses.leaderboard = gk::ClassNamed("GKLeaderboard");
        g_GcClasses.player = gk::ClassNamed("GKPlayer");
        g_GcClasses.achievementViewController = gk::ClassNamed("GKAchievementViewController");
        g_GcClasses.gameCenterViewController = gk::ClassNamed("GKGameCenterViewController");
        g_GcClasses.localPlayer = gk::ClassNamed("GKLocalPlayer");
    }
    // Set after a failed load too: the framework is not tried again on each request, and the
    // handles stay null until a reset.
    g_GcClasses.attempted = true;
}

// Creates the state on first use, on a plain pointer without a lock. Completions do not come
// through here; they take the domain from g_GcDomain.
GameCenterState& GetGameCenterState()
{
    if (g_GcState == nullptr)
    {
        g_GcState = new GameCenterState();
        if (g_GcDomain.load() == nullptr)
            g_GcDomain.store(ScriptingGetCurrentDomain());
        // Decided once, from the local player class, and kept for the life of the state.
        g_GcState->gameKitAvailable = GcClassHandle(&GcKitClasses::localPlayer) != nullptr;
    }
    return *g_GcState;
}

GameCenterServices& GetGameCenterServices()
{
    (void)g_GcDefaultsInstalled;
    return GcServices();
}

void ResetGameCenterForTests()
{
    {
        std::lock_guard<std::mutex> lock(g_GcClassesMutex);
        // Clears the attempted flag along with the handles, so the next request loads the
        // framework again.
        g_GcClasses = GcKitClasses();
    }
    // The state holds only the handle's number, so the handle has to be freed before the state is
    // deleted, or nothing could free it later.
    if (g_GcState != nullptr && g_GcState->userImage != 0)
        ScriptingGCHandleFree(g_GcState->userImage);
    delete g_GcState;
    g_GcState = nullptr;
    g_GcDomain.store(nullptr);
    g_GcShowDefaultBanner.store(false);
    g_GcAuthenticationViewShown = false;
    {
        std::lock_guard<std::mutex> lock(g_GcCacheMutex);
        g_GcAchievementCache.reset();
    }
    g_GcAchievementWrapper.reset();
    g_GcLeaderboardWrapper.reset();
    GetGameCenterPendingCallbacks().Clear();
    {
        std::lock_guard<std::mutex> lock(g_GcImageMutex);
        g_GcImageJobs.clear();
    }
    // Puts the three default services back in case a test replaced them.
    GcInstallDefaults(GcServices());
}

// ---- Authentication and the local player ----
namespace
{
// Main thread.
void GcSetUserImage(ScriptingObjectPtr image)
{
    // The old handle is freed before the new one is stored, so one image at most is held. Zero
    // stands for no image and makes GameCenterGetUserImage create the default.
    GameCenterState& state = GetGameCenterState();
    if (state.userImage != 0)
        ScriptingGCHandleFree(state.userImage);
    state.userImage = image != nullptr ? ScriptingGCHandleNew(image) : 0;
}

// Can run more than once for one sign-in. A call with a controller shows it, takes the focus and
// reports nothing yet. A later call without one gives the focus back and reports the outcome. A
// player that no longer exists counts as not signed in.
void AuthenticationStep(const std::shared_ptr<gk::LocalPlayer>& player, sys::ViewController* controller)
{
    if (controller != nullptr)
    {
        GcPresent(controller);
        g_GcAuthenticationViewShown = true;
        GcSetFocus(false);
        return;
    }
    // The focus is returned only if this code took it; a sign-in that needed no view leaves the
    // player's focus alone.
    if (g_GcAuthenticationViewShown)
    {
        GcSetFocus(true);
        g_GcAuthenticationViewShown = false;
    }
    if (player && player->IsAuthenticated())
    {
        // Success is reported only once the photo has been answered, and the photo is queued
        // first, so the user image is in place when the scripts hear of it. A failed photo does
        // not turn the sign-in into a failure.
        player->LoadPhotoForSize(0, [](gk::ImagePtr photo, gk::ErrorPtr) {
            // The default image when only an error came.
            QueueGcImage(nullptr, std::move(photo), 0);
            QueueGameCenterCallback("AuthenticateCallbackWrapper", 1);
        });
        return;
    }
    // The error itself is not examined.
    QueueGameCenterCallback("AuthenticateCallbackWrapper", 0);
}
} // namespace

// The cases that need no framework request, GameKit missing or the player already signed in, are
// answered within this call. Scripts must therefore expect the callback before the function has
// returned.
void GameCenterAuthenticate()
{
    if (!GetGameCenterState().gameKitAvailable)
    {
        InvokeGameCenterPlatformCallback("AuthenticateCallbackWrapper", 0);
        return;
    }
    if (GameCenterIsAuthenticated())
    {
        InvokeGameCenterPlatformCallback("AuthenticateCallbackWrapper", 1);
        return;
    }
    std::shared_ptr<gk::LocalPlayer> local = gk::LocalPlayer::Local();
    // The handler is given to the player object itself, so a strong reference in it could keep the
    // player alive through its own handler.
    std::weak_ptr<gk::LocalPlayer> weak = local;
    // The older method passes no controller, so its answer enters AuthenticationStep with null and
    // goes straight to the outcome.
    if (gk::RespondsToSelector("setAuthenticateHandler:"))
        local->SetAuthenticateHandler(
            [weak](sys::ViewController* controller, gk::ErrorPtr) { AuthenticationStep(weak.lock(), controller); });
    else
        local->AuthenticateWithCompletionHandler([weak](gk::ErrorPtr) { AuthenticationStep(weak.lock(), nullptr); });
}

bool GameCenterIsAuthenticated()
{
    // Tested first so that the local player is not touched when its class could not be found.
    if (!GetGameCenterState().gameKitAvailable)
        return false;
    return gk::LocalPlayer::Local()->IsAuthenticated();
}

// Empty when GameKit is missing. Whether the player is signed in is not checked here.
std::string GameCenterGetUserName()
{
    return GetGameCenterState().gameKitAvailable ? gk::LocalPlayer::Local()->alias : std::string();
}

std::string GameCenterGetUserID()
{
    return GetGameCenterState().gameKitAvailable ? gk::LocalPlayer::Local()->playerID : std::string();
}

bool GameCenterIsUnderage()
{
    return GetGameCenterState().gameKitAvailable && gk::LocalPlayer::Local()->IsUnderage();
}

ScriptingObjectPtr GameCenterGetUserImage()
{
    GameCenterState& state = GetGameCenterState();
    if (GameCenterIsAuthenticated() && state.userImage != 0)
        return ScriptingGCHandleGetTarget(state.userImage);
    // Reached when nobody is signed in or no image is stored yet. The default is stored as well,
    // so a signed-in player gets this same texture on the next call until a photo replaces it.
    // While signed out, each call makes a new one.
    ScriptingObjectPtr image = GcTexture(nullptr);
    GcSetUserImage(image);
    return image;
}

// ---- Players ----
void GameCenterLoadFriends()
{
    if (!GameCenterIsAuthenticated())
    {
        InvokeGameCenterPlatformCallback("FriendsCallbackWrapper", 0);
        return;
    }
    std::shared_ptr<gk::LocalPlayer> local = gk::LocalPlayer::Local();
    // The newer request returns the players themselves. The older one returns only identifiers,
    // which LoadUserIds has to resolve first. Both end in ProcessUsers with each player marked as
    // a friend, and neither examines the error of this first request.
    if (gk::RespondsToSelector("loadFriendPlayersWithCompletionHandler:"))
    {
        local->LoadFriendPlayers([](std::vector<gk::PlayerPtr> players, gk::ErrorPtr) {
            ProcessUsers(players, true, [](const gk::Player&) { return true; });
        });
        return;
    }
    local->LoadFriends([](std::vector<std::string> ids, gk::ErrorPtr) { LoadUserIds(ids, true); });
}

void GameCenterLoadUsers(const std::vector<std::string>& identifiers)
{
    // Returns without any callback when the player class is missing.
    if (GcClassHandle(&GcKitClasses::player) == nullptr)
        return;
    LoadUserIds(identifiers, false);
}

// ---- Achievements ----
void GameCenterLoadAchievementDescriptions()
{
    if (GcClassHandle(&GcKitClasses::achievementDescription) == nullptr)
        return;
    gk::AchievementDescription::LoadAchievementDescriptions(
        [](std::vector<std::shared_ptr<gk::AchievementDescription>> list, gk::ErrorPtr error) {
            if (error)
            {
                sys::SystemLog("Failed to load achievement descriptions %s\n", error->localizedDescription.c_str());
                // Both entries are queued, so they keep their order: the scripts see the cleared
                // list before the trigger that tells them to look at it.
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallbackNoArgument("TriggerAchievementDescriptionCallback");
                return;
            }
            ScriptingThreadAttachScope attach(GcDomain());
            const int32_t n = static_cast<int32_t>(list.size());
            // Called directly, and so are the records below, so the clearing comes before the
            // first record. Only the images and the trigger wait for the delivery step.
            InvokeGameCenterPlatformCallback("ClearAchievementDescriptions", n);
            // Without descriptions there are no image answers to count, so the trigger is queued
            // here.
            if (n == 0)
            {
                QueueGameCenterCallbackNoArgument("TriggerAchievementDescriptionCallback");
                return;
            }
            // This batch's own count of answered images.
            auto finished = std::make_shared<int32_t>(0);
            for (int32_t i = 0; i < n; ++i)
            {
                const gk::AchievementDescription& d = *list[static_cast<size_t>(i)];
                GcAchievementDescriptionData data = {};
                data.m_Identifier = GcString(d.identifier);
                data.m_Title = GcString(d.title);
                data.m_AchievedDescription = GcString(d.achievedDescription);
                data.m_UnachievedDescription = GcString(d.unachievedDescription);
                data.m_Hidden = d.hidden ? 1 : 0;
                data.m_Points = d.maximumPoints;
                InvokeGameCenterPlatformCallback("SetAchievementDescription", &data, false, i);
                d.LoadImage([finished, i, n](gk::ImagePtr image, gk::ErrorPtr imageError) {
                    // Counted before the error is tested, so a failed image does not hold up the
                    // batch; it just queues no image. With three descriptions and one failure, two
                    // images are queued and the third answer queues the trigger, after its own
                    // image if it has one.
                    ++*finished;
                    if (!imageError)
                        QueueGcImage("SetAchievementDescriptionImage", std::move(image), i);
                    if (*finished == n)
                        QueueGameCenterCallbackNoArgument("TriggerAchievementDescriptionCallback");
                });
            }
        });
}

void GameCenterLoadAchievements()
{
    if (GcClassHandle(&GcKitClasses::achievement) == nullptr)
        return;
    gk::Achievement::LoadAchievements([](std::vector<gk::AchievementPtr> list, gk::ErrorPtr error) {
        ScriptingThreadAttachScope attach(GcDomain());
        if (!attach.IsAttached())
            return;
        ScriptingClassPtr klass = GetScriptingClassTable().klass_SocialPlatforms_GameCenter_GcAchievementData;
        if (error)
        {
            sys::SystemLog("Failed to load achievements %s\n", error->localizedDescription.c_str());
            // The scripts receive an empty array after an error, and the existing cache is left as
            // it was.
            InvokeGameCenterPlatformCallback("AchievementCallbackWrapper",
                                             GcRecordArray(klass, sizeof(GcAchievementData), 0));
            return;
        }
        ScriptingArrayPtr array = GcRecordArray(klass, sizeof(GcAchievementData), list.size());
        // Built aside and swapped in whole, so other threads see either the old cache or the
        // complete new one, and the lock is held only for the swap.
        auto cache = std::make_unique<std::map<std::string, gk::AchievementPtr>>();
        for (size_t i = 0; i < list.size(); ++i)
        {
            const gk::Achievement& a = *list[i];
            sys::SystemLog("Nr %d: %s - %d - %s\n", static_cast<int>(i), a.identifier.c_str(), a.IsCompleted() ? 1 : 0,
                           GcDateDescription(a.lastReportedDate).c_str());
            (*cache)[a.identifier] = list[i];
            auto* data = static_cast<GcAchievementData*>(ScriptingArrayGetElementAddress(array, i, sizeof(GcAchievementData)));
            *data = {};
            data->m_Identifier = GcString(a.identifier);
            data->m_PercentCompleted = a.percentComplete;
            data->m_Completed = a.IsCompleted() ? 1 : 0;
            data->m_Hidden = a.hidden ? 1 : 0;
            data->m_LastReportedDate = GcSeconds(a.lastReportedDate);
        }
        {
            // Done before the scripts are called, so a progress report made from their callback
            // already finds the new cache.
            std::lock_guard<std::mutex> lock(g_GcCacheMutex);
            g_GcAchievementCache = std::move(cache);
        }
        InvokeGameCenterPlatformCallback("AchievementCallbackWrapper", array);
    });
}

void GameCenterReportProgress(const std::string& identifier, double percent)
{
    if (GcClassHandle(&GcKitClasses::achievement) == nullptr)
        return;
    bool cached;
    {
        std::lock_guard<std::mutex> lock(g_GcCacheMutex);
        // Only the test is made under the lock. ReportProgressWithCache takes the same mutex, and
        // a second lock on the same thread would deadlock.
        cached = g_GcAchievementCache != nullptr;
    }
    if (cached)
    {
        ReportProgressWithCache(percent, identifier);
        return;
    }
    // The first report loads the known achievements beforehand, so that a value below what the
    // framework already has is not sent.
    gk::Achievement::LoadAchievements([identifier, percent](std::vector<gk::AchievementPtr> list, gk::ErrorPtr error) {
        if (error)
            return; // the report ends here, without a callback
        {
            std::lock_guard<std::mutex> lock(g_GcCacheMutex);
            // Checked again, because another completion may have filled the cache while this list
            // was loading. That cache is kept, as it may hold newer progress: if a report of 60
            // was stored meanwhile, the older list must not bring back a lower value.
            if (!g_GcAchievementCache)
            {
                g_GcAchievementCache = std::make_unique<std::map<std::string, gk::AchievementPtr>>();
                for (const gk::AchievementPtr& a : list)
                    (*g_GcAchievementCache)[a->identifier] = a;
            }
        }
        ReportProgressWithCache(percent, identifier);
    });
}

void GameCenterResetAllAchievements()
{
    if (GcClassHandle(&GcKitClasses::achievement) == nullptr)
        return;
    gk::Achievement::ResetAchievements(
        [](gk::ErrorPtr error) { QueueGameCenterCallback("TriggerResetAchievementCallback", error ? 0 : 1); });
}

void GameCenterSetShowDefaultAchievementBanner(bool show)
{
    // Read when a report is made, so it affects later reports and not those already sent.
    g_GcShowDefaultBanner.store(show);
}

// ---- Scores ----
void GameCenterReportScore(int64_t value, const std::string& leaderboardIdentifier)
{
    if (GcClassHandle(&GcKitClasses::score) == nullptr)
        return;
    auto score = std::make_shared<gk::Score>(leaderboardIdentifier);
    score->value = value;
    auto completion = [](gk::ErrorPtr error) { QueueGameCenterCallback("ScoreCallbackWrapper", error ? 0 : 1); };
    // Both ways share one completion, so the scripts get the same 1 or 0 whichever the framework
    // supports.
    if (gk::RespondsToSelector("reportScores:withCompletionHandler:"))
        gk::Score::ReportScores({score}, completion);
    else
        score->ReportScore(completion);
}

void GameCenterLoadScores(const std::string& leaderboardIdentifier)
{
    if (GcClassHandle(&GcKitClasses::leaderboard) == nullptr)
        return;
    auto leaderboard = std::make_shared<gk::Leaderboard>();
    SetLeaderboardIdentifier(*leaderboard, leaderboardIdentifier);
    leaderboard->timeScope = 2;
    // A range of one entry starting at 1. The handle 0 passed below means that there is no owner,
    // so the result goes to the static callback.
    leaderboard->rangeLocation = 1;
    leaderboard->rangeLength = 1;
    GcLoadScores(leaderboard, 0);
}

// ---- Views ----
void GameCenterShowAchievementsUI()
{
    // One wrapper is kept while its screen is up; after the user closes it the pointer is null
    // again and a new one is made here.
    if (!g_GcAchievementWrapper)
        g_GcAchievementWrapper = std::make_unique<GameCenterViewWrapper>(g_GcAchievementWrapper);
    g_GcAchievementWrapper->Show(1);
}

void GameCenterShowLeaderboardUI()
{
    GameCenterShowSpecificLeaderboardUI(std::string(), 2);
}

// The identifier and the time scope are taken and not applied.
void GameCenterShowSpecificLeaderboardUI(const std::string& /*leaderboardIdentifier*/, int32_t /*timeScope*/)
{
    if (!g_GcLeaderboardWrapper)
        g_GcLeaderboardWrapper = std::make_unique<GameCenterViewWrapper>(g_GcLeaderboardWrapper);
    g_GcLeaderboardWrapper->Show(0);
}

// ---- Leaderboard holders ----
namespace
{
// The holder's address lives in the script object's first field.
GameCenterLeaderboard*& GcHolderField(ScriptingObjectPtr owner)
{
    // Skips the two pointers at the start of a script object, which is 16 bytes on a 64-bit
    // platform. The owner must not be null, and its class must begin with a pointer-sized field. A
    // reference is returned so that callers can also write the field.
    return *reinterpret_cast<GameCenterLeaderboard**>(reinterpret_cast<char*>(owner) + 2 * sizeof(void*));
}
} // namespace

GameCenterLeaderboard::GameCenterLeaderboard(ScriptingObjectPtr owner)
    : m_Leaderboard(std::make_shared<gk::Leaderboard>()), m_Owner(owner), m_Alive(std::make_shared<bool>(true))
{
}

// LoadWithUsers' completion keeps only a weak reference to this flag. After destruction it either
// cannot lock it or reads false, and leaves the holder alone.
GameCenterLeaderboard::~GameCenterLeaderboard()
{
    *m_Alive = false;
}

GameCenterLeaderboard* GameCenterLeaderboard::Create(ScriptingObjectPtr owner)
{
    if (owner == nullptr)
        return nullptr;
    // Frees an earlier holder, so creating twice for one object leaves just the latest. The field
    // must contain null or a live holder at this point.
    Dispose(owner);
    auto* holder = new GameCenterLeaderboard(owner);
    GcHolderField(owner) = holder;
    return holder;
}

GameCenterLeaderboard* GameCenterLeaderboard::FromOwner(ScriptingObjectPtr owner)
{
    return owner != nullptr ? GcHolderField(owner) : nullptr;
}

void GameCenterLeaderboard::Dispose(ScriptingObjectPtr owner)
{
    if (owner == nullptr)
        return;
    // Taken by reference so that the field itself is cleared after the delete. A second call then
    // deletes null, which does nothing, and FromOwner returns null.
    GameCenterLeaderboard*& field = GcHolderField(owner);
    delete field;
    field = nullptr;
}

void GameCenterLeaderboard::Load(const std::string& identifier, int32_t firstRank, int32_t count, int32_t playerScope,
                                 int32_t timeScope)
{
    if (GcClassHandle(&GcKitClasses::leaderboard) == nullptr)
        return;
    SetLeaderboardIdentifier(*m_Leaderboard, identifier);
    m_Leaderboard->timeScope = timeScope;
    m_Leaderboard->playerScope = playerScope;
    // The range is a start and a length, not a start and an end: 1 and 10 ask for ranks 1 to 10.
    m_Leaderboard->rangeLocation = firstRank;
    m_Leaderboard->rangeLength = count;
    // The scores arrive later, so the owner travels as a handle made for this one load.
    // GcLoadScores takes it over and its completion frees it.
    GcLoadScores(m_Leaderboard, ScriptingGCHandleNew(m_Owner));
}

void GameCenterLeaderboard::LoadWithUsers(const std::string& identifier, int32_t timeScope,
                                          const std::vector<std::string>& users)
{
    if (GcClassHandle(&GcKitClasses::leaderboard) == nullptr)
        return;
    if (!gk::RespondsToSelector("loadPlayersForIdentifiers:withCompletionHandler:"))
    {
        // A leaderboard's players are fixed when it is constructed, so a new object replaces the
        // current one. A load still running on the old one keeps its own reference.
        m_Leaderboard = std::make_shared<gk::Leaderboard>(users);
        Load(identifier, 1, 10, 0, timeScope);
        return;
    }
    std::weak_ptr<bool> alive = m_Alive;
    // The raw pointer may be used only after the alive flag has been checked, as the scripts can
    // dispose of the holder while the players are being looked up.
    GameCenterLeaderboard* self = this;
    gk::LoadPlayersForIdentifiers(users, [alive, self, identifier, timeScope](std::vector<gk::PlayerPtr> players,
                                                                             gk::ErrorPtr error) {
        std::shared_ptr<bool> stillAlive = alive.lock();
        if (!stillAlive || !*stillAlive)
            return; // disposed meanwhile
        if (error)
        {
            sys::SystemLog("Failed to init leaderboard with player ids %s\n", error->localizedDescription.c_str());
            // After a failed lookup the load goes on with a leaderboard that has no player list,
            // so the owner still receives an answer.
            self->m_Leaderboard = std::make_shared<gk::Leaderboard>();
        }
        else
            self->m_Leaderboard = std::make_shared<gk::Leaderboard>(players);
        self->Load(identifier, 1, 10, 0, timeScope);
    });
}

bool GameCenterLeaderboard::IsLoading() const
{
    // Asks the current leaderboard only; a load running on one that LoadWithUsers has since
    // replaced does not count.
    return m_Leaderboard && m_Leaderboard->IsLoading();
}

// ---- Pending callbacks ----
void GameCenterPendingCallbacks::Queue(const char* method, int32_t value)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.push_back({method, value});
}

bool GameCenterPendingCallbacks::DeliverOne(Call call)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Entries.empty())
        return false;
    // The oldest entry is copied and removed before it is called, so it is not delivered twice.
    // The lock stays held during the call, so other threads that want to queue wait until the
    // callback has returned.
    const Entry entry = m_Entries.front();
    m_Entries.pop_front();
    call(entry.method, entry.value);
    return true;
}

size_t GameCenterPendingCallbacks::Count()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries.size();
}

void GameCenterPendingCallbacks::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.clear();
}

GameCenterPendingCallbacks& GetGameCenterPendingCallbacks()
{
    static GameCenterPendingCallbacks queue;
    return queue;
}

void QueueGameCenterCallback(const char* method, int32_t value)
{
    GetGameCenterPendingCallbacks().Queue(method, value);
}

void QueueGameCenterCallbackNoArgument(const char* method)
{
    // The marker travels in the value field, so this number is not available as an ordinary
    // argument: an entry carrying it is called without one.
    GetGameCenterPendingCallbacks().Queue(method, kGameCenterNoArgument);
}

// Delivers one entry at most, so three queued results take three calls.
void DeliverGameCenterCallback()
{
    // The images are drained after the entry is taken: a completion hands
    // its images over before it queues the entry that announces them, so
    // every image an entry announces is in place when it is called.
    const bool delivered = GetGameCenterPendingCallbacks().DeliverOne([](const char* method, int32_t value) {
        DrainGcImages();
        if (value == kGameCenterNoArgument)
            InvokeGameCenterPlatformCallback(method);
        else
            InvokeGameCenterPlatformCallback(method, value);
    });
    // Images are also passed on when no entry is waiting, for example the default pictures of a
    // batch whose photos are still loading.
    if (!delivered)
        DrainGcImages();
}

// ---- Script calls ----
void InvokeGameCenterPlatformCallback(const char* method)
{
    GcCall(nullptr, method, {});
}

void InvokeGameCenterPlatformCallback(const char* method, int32_t value)
{
    GcCall(nullptr, method, {GcArg{GcArgKind::Int, value}});
}

void InvokeGameCenterPlatformCallback(const char* method, ScriptingArrayPtr array)
{
    GcCall(nullptr, method, {GcArg{GcArgKind::Array, 0, array}});
}

void InvokeGameCenterPlatformCallback(const char* method, void* recordOrObject, bool isObject, int32_t index)
{
    // The flag chooses how the pointer is passed: as a script object for textures, or as the
    // address of a native record. The index comes second in both cases.
    GcCall(nullptr, method, {GcArg{isObject ? GcArgKind::Object : GcArgKind::Struct, 0, recordOrObject}, GcArg{GcArgKind::Int, index}});
}

void InstallGameCenter()
{
    // The player reaches the queued results and images through this hook, and the calls have to
    // come on the main thread because textures are made there.
    GetPlayerSubsystems().deliverGameServiceResult = &DeliverGameCenterCallback;
}
