#pragma once

// What the quest, hint and achievement tests share: the quest assets of
// every type code in the fake resources, a world of registered maps, and a
// world-map manager whose tile lookup reads the test map.
#include "Game/Core/TurnTaker.h"
#include "Game/Menus/AchievementTracker.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Tests/TileFakes.h"
#include "Game/World/WorldMap.h"

#include <string>
#include <vector>

namespace KavelEngine
{
struct Sprite;
}
namespace kvgame
{
struct ToastPanel;
}

namespace game_test
{
struct GoalWorld : kvgame::WorldMapManager
{
    KV_CLASS(GoalWorld);
    kvgame::WorldMap* lookupMap;
    kvgame::MapTile* GetTileAtPosition_impl(float x, float y);
};

// The actors that ended a turn (raised TurnFinished or Closed), in order.
extern std::vector<srt::Object*> g_TurnEnds;
struct GoalListener : srt::Object
{
    KV_CLASS(GoalListener);
    static void OnTurnEnded(srt::Object* actor) { g_TurnEnds.push_back(actor); }
};
kvgame::TurnEndedHandler* TurnEndRecorder();

// A tracker that records the achievement types its checks unlock.
extern std::vector<int32_t> g_Unlocked;
struct RecordingTracker : kvgame::AchievementTracker
{
    KV_CLASS(RecordingTracker);
    void Unlock_impl(int32_t type) { g_Unlocked.push_back(type); }
};

// One asset per code 1-18 of its code's class, with reward `reward` and its
// title term "Q<code>"; the assets by code.
std::vector<kvgame::Quest*> InstallQuestAssets(int32_t reward = 50);
// The fakes started and a controller whose world holds `mapCount` maps; the
// test world's map is map 0.
struct GoalGame
{
    kvgame::MainGameController* controller = nullptr;
    GoalWorld* world = nullptr;
    TestWorld grid;
    bool Start(int32_t mapCount);
    kvgame::WorldMap* Map(int32_t i) { return (*world->maps)[i]; }
};
// A sound player with 49 distinct clips; the clip numbers played so far.
void InstallSoundPlayer();
std::vector<int> PlayedClips();
// The names of the logs of type `type` (0 error, 2 warning, 3 log), in order.
std::vector<std::string> LogsOf(int type);
std::string ExceptionText(const srt::ScriptException& e);

// The message box's icon set: icon 1 only.
struct InfoIconSet : KavelEngine::MonoBehaviour
{
    KV_CLASS(InfoIconSet);
    srt::Object* info;
    srt::Object* Get(int32_t index) { return index == 1 ? info : nullptr; }
};
// Gives the message box an icon set whose icon 1 is the one answered.
srt::Object* InstallInfoIcon();

// A toast panel in the scene whose banner is busy, so every toast posted to
// it stays in its queue, in order.
kvgame::ToastPanel* InstallToastPanel();
// The tile and UI test engines with a game of year 30 in its first
// generation and a sound player, as the dialog tests start; with `toasts`
// also a toast panel on the controller. Null when an engine does not start.
kvgame::MainGameController* StartDialogGame(bool toasts);
struct PostedToast
{
    std::string title;
    std::string text;
    srt::Object* icon;
    std::string caption; // "null" for none
    bool highlight;
};
std::vector<PostedToast> PostedToasts(kvgame::ToastPanel* panel);
// Item prototypes whose score loot (kind 1) and years loot (kind 2) carry
// icons, the years loot also three size variants.
struct GoalSprites
{
    KavelEngine::Sprite* score;
    KavelEngine::Sprite* years;
    KavelEngine::Sprite* yearsLargest;
};
GoalSprites InstallGoalSprites();
} // namespace game_test
