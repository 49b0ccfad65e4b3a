/*
 * Builds the game states that the goal and dialog tests run on, and reads back what the game did
 * in them. GoalGame::Start and StartDialogGame start the fake engines first and then put a
 * controller, maps, sounds or a toast panel on top; the order matters because an engine start
 * resets the fake tables the later steps fill. The Install functions place assets where game code
 * looks for them, in g_Engine, in static members or in the item prototypes. PlayedClips, LogsOf
 * and PostedToasts then turn the recorded state into plain values a test can compare.
 */
#include "Game/Tests/GoalFakes.h"

#include "Game/Core/MainGameController.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/NewObject.h"

namespace game_test
{
// Sends a lookup by position to one chosen map, with z set to 0. Without a chosen map there is no
// tile anywhere, so the result is null.
kvgame::MapTile* GoalWorld::GetTileAtPosition_impl(float x, float y)
{
    return lookupMap != nullptr ? lookupMap->GetTileAtWorldPosition(KavelEngine::Vector3{x, y, 0.0f}) : nullptr;
}

// The lookup is registered as a virtual method under the name GetTileAtPosition, without the
// suffix of the C++ function, so it stands in for the world manager's method of that name.
void GoalWorld::RegisterClass(srt::ClassBuilder<GoalWorld>& c)
{
    c.extends<kvgame::WorldMapManager>();
    c.field<&GoalWorld::lookupMap>("lookupMap");
    c.virtual_method<&GoalWorld::GetTileAtPosition_impl>("GetTileAtPosition");
}

// Filled through the delegate from TurnEndRecorder, which empties it each time it is called.
std::vector<srt::Object*> g_TurnEnds;
std::vector<int32_t> g_Unlocked;

void RecordingTracker::RegisterClass(srt::ClassBuilder<RecordingTracker>& c)
{
    c.extends<kvgame::AchievementTracker>();
    c.virtual_method<&RecordingTracker::Unlock_impl>("Unlock");
}

void InfoIconSet::RegisterClass(srt::ClassBuilder<InfoIconSet>& c)
{
    c.field<&InfoIconSet::info>("info");
    c.method<&InfoIconSet::Get>("Get");
}

// Puts an icon set with one fresh sprite into the message box's static member and returns that
// sprite, so a test can compare it with the icon shown. The objects are held until the next engine
// start, so this has to be called again after one.
srt::Object* InstallInfoIcon()
{
    auto* icons = NewGameObject<InfoIconSet>();
    icons->info = NewAlive<KavelEngine::Sprite>();
    kvgame::MessageBox::s_IconSet = icons;
    return icons->info;
}

void GoalListener::RegisterClass(srt::ClassBuilder<GoalListener>& c)
{
    c.method<&GoalListener::OnTurnEnded>("OnTurnEnded");
}

// Makes a delegate without a target, as OnTurnEnded is looked up by name with one parameter on
// GoalListener. Calling this again drops the turn ends recorded so far, also those of an earlier
// recorder.
kvgame::TurnEndedHandler* TurnEndRecorder()
{
    g_TurnEnds.clear();
    return static_cast<kvgame::TurnEndedHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::TurnEndedHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<GoalListener>(), "OnTurnEnded", 1)));
}

namespace
{
const srt::ImageRegistration kGoalTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<GoalWorld>("GameTest", "GoalWorld");
        image.add<GoalListener>("GameTest", "GoalListener");
        image.add<InfoIconSet>("GameTest", "InfoIconSet");
        image.add<RecordingTracker>("GameTest", "RecordingTracker");
    },
};
// The comma expression declares the image while this constant is initialized, ahead of the runtime
// start that needs to know the test classes. GoalGame::Start reads the flag.
const bool g_GoalTestImage = (srt::DeclareImage("GoalTests.dll", kGoalTestImage, 1), true);

// An asset of the code's class, constructed as the engine makes it.
kvgame::Quest* NewQuestAsset(int32_t type)
{
    // Static, since the assets keep its address as their native pointer and outlive this call. All
    // assets share the one object.
    static scriptapi_test::FakeNativeObject native{0, -30};
    // The class depends on the type number and is known only at run time, so the NewAlive template
    // cannot make it. The native pointer is set before the constructor runs, so the constructor
    // already sees a live object.
    auto* asset = static_cast<kvgame::Quest*>(srt::ObjectNew(kvgame::QuestFactory::QuestClass(type)));
    asset->m_NativePtr.value = reinterpret_cast<intptr_t>(&native);
    srt::Object* exception = nullptr;
    srt::ObjectRunConstructor(asset, &exception);
    return asset;
}
} // namespace

// Makes one asset for each quest type and lists it under the path the factory gives for that type.
// The result is indexed by type: slot 0 stays null, as types start at 1, and the asset of type 3
// is at index 3 with the title "Q3".
std::vector<kvgame::Quest*> InstallQuestAssets(int32_t reward)
{
    std::vector<kvgame::Quest*> assets(kvgame::QuestFactory::kLastType + 1, nullptr);
    for (int32_t type = 1; type <= kvgame::QuestFactory::kLastType; ++type)
    {
        kvgame::Quest* asset = NewQuestAsset(type);
        asset->questType = static_cast<uint8_t>(type);
        asset->rewardScore = reward;
        asset->titleTerm = srt::StringNew(("Q" + std::to_string(type)).c_str());
        // Held for the run: the fake engine's tables are not seen by the collector.
        (void)srt::GCHandleNew(asset);
        g_Engine.resources[kvgame::QuestFactory::AssetPath(type)] = asset;
        assets[type] = asset;
    }
    return assets;
}

// Builds a world of mapCount maps, of which the first is the 3 by 3 grid and the others have a
// single tile: a count of 3 gives one grid and two small maps. False means that an engine or the
// character game did not start, and the world is then not set up.
bool GoalGame::Start(int32_t mapCount)
{
    if (!g_GoalTestImage || !StartTileTestEngine())
        return false;
    controller = StartCharacterGame(30);
    if (controller == nullptr)
        return false;
    UseTerms({});
    // The grid has to be built before the loop below, which takes its map as map 0.
    grid.Build(3, 3);
    world = NewGameObject<GoalWorld>();
    world->maps = srt::Array<kvgame::WorldMap*>::New(mapCount);
    for (int32_t i = 0; i < mapCount; ++i)
    {
        kvgame::WorldMap* map = i == 0 ? grid.map : NewGameObject<kvgame::WorldMap>();
        if (i > 0)
        {
            map->width = 1;
            map->height = 1;
            map->tiles = srt::Array<kvgame::MapTile*>::New(1);
            grid.Place(map, {});
        }
        (*world->maps)[i] = map;
    }
    // Lookups by position go to the grid alone, whatever number of maps the world has.
    world->lookupMap = grid.map;
    controller->currentWorld = world;
    return true;
}

namespace
{
// A plain pointer that PlayedClips reads later; the handle beside it is what keeps the array from
// being collected.
kvgame::SoundPlayer::ClipArray* g_GoalClips = nullptr;
uint32_t g_GoalClipsHandle = 0;
} // namespace

void InstallSoundPlayer()
{
    kvgame::SoundPlayer::ResetForTests();
    g_Feedback.audioSource = NewAlive<KavelEngine::AudioSource>();
    g_GoalClips = kvgame::SoundPlayer::ClipArray::New(49);
    // Zero means that no array was held yet. Otherwise the handle of the previous call is
    // released, so repeated installs hold one array at a time.
    if (g_GoalClipsHandle != 0)
        srt::GCHandleFree(g_GoalClipsHandle);
    // Taken before the clips are made, since those allocations could otherwise let the collector
    // free the array.
    g_GoalClipsHandle = srt::GCHandleNew(g_GoalClips, false);
    for (int i = 0; i < 49; ++i)
        g_GoalClips->data()[i] = NewAlive<KavelEngine::AudioClip>();
    auto* player = NewAlive<kvgame::SoundPlayer>();
    player->clips = g_GoalClips;
    // Called by hand once the clips are in place, as this player is built directly and not loaded
    // with a scene.
    player->Awake();
}

// Translates the recorded shots into clip numbers, in the order played: clip 5 and then clip 2
// give 5, 2. A clip outside the installed array adds nothing. InstallSoundPlayer must have run
// before a shot is looked up.
std::vector<int> PlayedClips()
{
    std::vector<int> numbers;
    for (const FakeShot& shot : g_Feedback.shots)
        for (int i = 0; i < g_GoalClips->Length(); ++i)
            if (g_GoalClips->data()[i].object() == shot.clip)
                numbers.push_back(i);
    return numbers;
}

std::vector<std::string> LogsOf(int type)
{
    std::vector<std::string> out;
    for (const auto& [logType, text] : g_Engine.logs)
        if (logType == type)
            out.push_back(text);
    return out;
}

std::string ExceptionText(const srt::ScriptException& e)
{
    auto* managed = static_cast<srt::Exception*>(e.Get());
    return managed != nullptr ? srt::StringToUTF8(managed->get_Message()) : std::string();
}
// Makes a panel with an empty queue and lists it among the scene objects, where a search by type
// finds it. It has to follow the engine start, which resets that list.
kvgame::ToastPanel* InstallToastPanel()
{
    auto* panel = NewGameObject<kvgame::ToastPanel>();
    panel->queue = kvapi::NewObject<kvgame::ToastQueue>();
    auto* animator = NewGameObject<kvgame::PanelAnimator>();
    animator->visible = false; // nothing counts as on screen
    panel->animator = animator;
    panel->runningRoutine = kvapi::NewObject<KavelEngine::Coroutine>();
    g_Engine.sceneObjects.push_back(panel);
    return panel;
}

// Both engines are started before the controller is made, and a failure of either gives null. The
// toast panel is installed and handed to the controller on request only.
kvgame::MainGameController* StartDialogGame(bool toasts)
{
    if (!StartTileTestEngine() || !StartUiTestEngine())
        return nullptr;
    kvgame::MainGameController* controller = StartCharacterGame(30);
    if (controller == nullptr)
        return nullptr;
    controller->generation = 1;
    InstallSoundPlayer();
    if (toasts)
        controller->toastPanel = InstallToastPanel();
    return controller;
}

// Reads the queue by index and takes nothing out, so it can be called repeatedly. A null string
// becomes the word "null", which keeps it apart from an empty one.
std::vector<PostedToast> PostedToasts(kvgame::ToastPanel* panel)
{
    const auto text = [](srt::String* s) { return s != nullptr ? srt::StringToUTF8(s) : std::string("null"); };
    std::vector<PostedToast> out;
    for (int32_t i = 0; i < panel->queue->get_Count(); ++i)
    {
        const kvgame::ToastInfo& info = panel->queue->At(i);
        out.push_back({text(info.title), text(info.text), info.icon, text(info.caption), info.highlight});
    }
    return out;
}

GoalSprites InstallGoalSprites()
{
    GoalSprites sprites{NewAlive<KavelEngine::Sprite>(), NewAlive<KavelEngine::Sprite>(),
                        NewAlive<KavelEngine::Sprite>()};
    InstallItemPrototypes(
        [&sprites](std::vector<kvgame::Item*>& items)
        {
            for (kvgame::Item* item : items)
            {
                // The prototypes include items of other classes, so the class is checked before
                // the cast; those items are passed over.
                auto* loot = srt::ObjectIsInstanceOf(item, srt::ClassOf<kvgame::Loot>())
                                 ? static_cast<kvgame::Loot*>(item)
                                 : nullptr;
                if (loot == nullptr || (loot->id != 1 && loot->id != 2))
                    continue;
                loot->iconSprite = loot->id == 1 ? sprites.score : sprites.years;
                if (loot->id == 2)
                {
                    // The largest years sprite goes into the last of three slots. The other two
                    // get sprites of their own, so a test can tell when the wrong slot was picked.
                    loot->sprites = srt::Array<KavelEngine::Sprite*>::New(3);
                    (*loot->sprites)[0] = NewAlive<KavelEngine::Sprite>();
                    (*loot->sprites)[1] = NewAlive<KavelEngine::Sprite>();
                    (*loot->sprites)[2] = sprites.yearsLargest;
                }
            }
        });
    return sprites;
}
} // namespace game_test
