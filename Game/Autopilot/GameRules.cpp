#include "Game/Autopilot/GameRules.h"

#include "Game/Autopilot/Autopilot.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Marriage/PrizeBoard.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/StagePanel.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/System/Device.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"

#include <deque>
#include <map>
#include <string>

namespace kvauto
{
namespace
{
namespace names = kvgame::names;
using kvapi::Ref;

constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyUp = 273;
constexpr int32_t kKeyDown = 274;
constexpr int32_t kKeyRight = 275;
constexpr int32_t kKeyLeft = 276;

// What the watcher found this frame for its action.
enum class Watch
{
    None,
    YearChanged,
    Finished,
    Stalled,
};
Watch g_Watch = Watch::None;

bool ScriptsRunning()
{
    return srt::internal::g_Running.load(std::memory_order_relaxed);
}

int32_t ActiveSceneIndex()
{
    return KavelEngine::SceneManagement::SceneManager::GetActiveScene().get_buildIndex();
}

kvgame::MainGameController* Controller()
{
    kvgame::MainGameController* game = kvgame::MainGameController::GetInstance();
    return Ref<kvgame::MainGameController>(game) != nullptr ? game : nullptr;
}

kvgame::Character* Player(kvgame::MainGameController* game)
{
    kvgame::Character* player = game != nullptr ? game->GetPlayerCharacter() : nullptr;
    return Ref<kvgame::Character>(player) != nullptr ? player : nullptr;
}

kvgame::StagePanel* OpenDialog(kvgame::MainGameController* game)
{
    kvgame::DialogManager* dialogs = game != nullptr ? game->GetDialogManager() : nullptr;
    if (Ref<kvgame::DialogManager>(dialogs) == nullptr || !dialogs->IsOpen())
        return nullptr;
    kvgame::StagePanel* panel = dialogs->GetCurrentDialog();
    return Ref<kvgame::StagePanel>(panel) != nullptr ? panel : nullptr;
}

// Whether the panel's class keeps the base's empty default action.
bool HasOwnDefaultAction(kvgame::StagePanel* panel)
{
    static const int32_t slot = srt::detail::RequireSlot(srt::ClassOf<kvgame::StagePanel>(), "DefaultAction");
    return panel->klass->vtableThunks[slot] != srt::ClassOf<kvgame::StagePanel>()->vtableThunks[slot];
}

std::string Text(srt::Object* object)
{
    if (object == nullptr)
        return "none";
    srt::String* text = object->ToString();
    return text != nullptr ? srt::StringToUTF8(text) : "none";
}

// The button of the shown message box that the first rule presses, or
// null when the box is not waiting for an answer.
KavelEngine::UI::Button* MessageBoxButton()
{
    if (!kvgame::MessageBox::IsShowing())
        return nullptr;
    kvgame::MessageBox* box = kvgame::MessageBox::s_Instance;
    return box->buttons->data()[0].object();
}

void Press(AutopilotFrame& f, int32_t key)
{
    f.host.Key(key, true);
    GameRun().heldKey = key;
}

// ---- The menu rule ----

constexpr int64_t kTapFinger = 1;
constexpr int32_t kTouchBegan = 0;
constexpr int32_t kTouchEnded = 3;
constexpr int32_t kOverlayRenderMode = 0;

// The centre of a shown control on the screen, in window points from the
// top left: its rectangle's world corners, through its canvas's camera
// unless the canvas is an overlay, whose world points are the screen's
// pixels from the bottom left.
bool ScreenCentre(const std::string& name, double& x, double& y)
{
    Ref<KavelEngine::GameObject> object = KavelEngine::GameObject::Find(srt::StringNew(name.c_str()));
    if (object == nullptr || !object->get_activeInHierarchy())
        return false;
    Ref<KavelEngine::RectTransform> rect = kvapi::GenericCast<KavelEngine::RectTransform>(object->get_transform());
    if (rect == nullptr)
        return false;
    auto* corners = srt::Array<KavelEngine::Vector3>::New(4);
    rect->GetWorldCorners(corners);
    const KavelEngine::Vector3& low = corners->data()[0];
    const KavelEngine::Vector3& high = corners->data()[2];
    KavelEngine::Vector3 centre{(low.x + high.x) / 2.0f, (low.y + high.y) / 2.0f, (low.z + high.z) / 2.0f};
    Ref<KavelEngine::Canvas> canvas = rect->GetComponentInParent<KavelEngine::Canvas>();
    if (canvas != nullptr)
        canvas = canvas->get_rootCanvas();
    if (canvas != nullptr && canvas->get_renderMode() != kOverlayRenderMode)
        if (Ref<KavelEngine::Camera> camera = canvas->get_worldCamera(); camera != nullptr)
            centre = camera->WorldToScreenPoint(centre);
    const sys::Screen& screen = sys::MainScreen();
    if (screen.scale <= 0.0)
        return false;
    x = centre.x / screen.scale;
    y = screen.height - centre.y / screen.scale;
    return true;
}

kvgame::TitleMenu* TitleMenu()
{
    Ref<KavelEngine::GameObject> object = KavelEngine::GameObject::Find(srt::StringNew(names::kTitleMenuObject));
    return object != nullptr ? object->GetComponent<kvgame::TitleMenu>().object() : nullptr;
}

// The control the menu rule taps next, or empty while none is shown: the
// new-game box's start button, else the first empty slot's entry, else the
// title's play control.
std::string NextMenuControl()
{
    if (kvgame::MessageBox::IsShowing())
        return names::kMessageButtonPrefix + std::to_string(names::kNewGameStartButton);
    double x = 0, y = 0;
    for (int32_t slot = 0; slot < names::kSlotEntryCount; ++slot)
    {
        const std::string entry = names::kSlotEntryPrefix + std::to_string(slot);
        if (!kvgame::SaveSlots::SlotExists(slot) && ScreenCentre(entry, x, y))
            return entry;
    }
    return ScreenCentre(names::kPlayButton, x, y) ? names::kPlayButton : std::string();
}

// One step of the way through the title menu into a new game, by taps: a
// finger goes down on a control's centre and up on the next frame; the next
// tap waits until the menu's page has settled and its fades have run.
void MenuAction(AutopilotFrame& f)
{
    GameRunState& run = GameRun();
    if (run.tapUpFrame >= 0)
    {
        if (f.frame >= run.tapUpFrame)
        {
            f.host.Touch(kTouchEnded, kTapFinger, run.tapX, run.tapY);
            run.tapUpFrame = -1;
            run.nextTapFrame = f.frame + kMenuTapGapFrames;
        }
        return;
    }
    kvgame::TitleMenu* menu = TitleMenu();
    if (menu == nullptr)
        return;
    if (menu->loadOperation != nullptr)
    {
        run.gameStarted = true;
        return;
    }
    // A page switch takes no taps until it has settled.
    if (menu->page == kvgame::TitleMenu::kBusyPage || f.frame < run.nextTapFrame)
        return;
    const std::string control = NextMenuControl();
    if (control.empty() || !ScreenCentre(control, run.tapX, run.tapY))
        return;
    f.host.Touch(kTouchBegan, kTapFinger, run.tapX, run.tapY);
    run.tapUpFrame = f.frame + 1;
}

// ---- The marriage rule ----

// Whether a marker over the town pulses: a candidate the player can afford,
// or free marriage with any candidate.
bool TownPulses(kvgame::TownTile* town, kvgame::Character* player)
{
    srt::List<kvgame::Character*>* candidates = town->GetCandidates();
    if (candidates == nullptr)
        return false;
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        kvgame::Character* candidate = candidates->get_Item(i);
        if (Ref<kvgame::Character>(candidate) == nullptr)
            continue;
        if (town->GetFreeMarriage() || player->CanAfford(candidate->GetPriceFor(player)))
            return true;
    }
    return false;
}

// What the marriage rule does this frame.
struct MarriageStep
{
    enum Kind
    {
        None,   // nothing: the later rules act
        Wait,   // the screen is busy: nothing acts
        Key,    // press `key`
        Tap,    // click the button
    } kind = None;
    int32_t key = 0;
    KavelEngine::UI::Button* button = nullptr;
    kvgame::MarriageScreen* leave = nullptr; // leave this screen
};
MarriageStep g_Marriage;

// Towns that turned the player away, by the year they did.
std::map<kvgame::TownTile*, int32_t>& TriedTowns()
{
    static std::map<kvgame::TownTile*, int32_t> tried;
    return tried;
}

KavelEngine::UI::Button* ButtonUnder(KavelEngine::Transform* parent, const char* name)
{
    if (Ref<KavelEngine::Transform>(parent) == nullptr)
        return nullptr;
    Ref<KavelEngine::Transform> child = parent->Find(srt::StringNew(name));
    if (child == nullptr)
        return nullptr;
    Ref<KavelEngine::UI::Button> button = child->GetComponent<KavelEngine::UI::Button>();
    return button.object();
}

// The first step from the player's cell toward the nearest pulsing town of
// its map, breadth-first over the tiles the player may enter: 0 when the
// player stands on one, -1 when none is reachable.
int32_t DirectionToPulsingTown(kvgame::MainGameController* game, kvgame::Character* player)
{
    kvgame::WorldMap* map = player->GetWorldMap();
    if (Ref<kvgame::WorldMap>(map) == nullptr)
        return -1;
    const int32_t year = game->GetYear();
    auto wanted = [&](kvgame::MapTile* tile)
    {
        auto* town = srt::ObjectIsInstanceOf(tile, srt::ClassOf<kvgame::TownTile>()) ? static_cast<kvgame::TownTile*>(tile)
                                                                                     : nullptr;
        if (town == nullptr || !tile->isEnterable)
            return false;
        const auto tried = TriedTowns().find(town);
        return (tried == TriedTowns().end() || tried->second != year) && TownPulses(town, player);
    };
    const kvgame::GridCoord start = player->GetGridPosition();
    if (kvgame::MapTile* here = map->GetTileAt(start); Ref<kvgame::MapTile>(here) != nullptr && wanted(here))
        return 0;
    // Each reached cell keeps the direction of its path's first step.
    std::map<std::pair<int32_t, int32_t>, int32_t> first;
    std::deque<kvgame::GridCoord> queue{start};
    first[{start.x, start.y}] = 0;
    while (!queue.empty())
    {
        const kvgame::GridCoord cell = queue.front();
        queue.pop_front();
        for (int32_t d = 1; d <= 4; ++d)
        {
            const kvgame::GridCoord next = kvgame::GridCoord::Step(cell, d);
            if (!map->IsInBounds(next.x, next.y) || first.count({next.x, next.y}) != 0)
                continue;
            kvgame::MapTile* tile = map->GetTileAt(next);
            if (Ref<kvgame::MapTile>(tile) == nullptr || !tile->CanBeEnteredBy(player))
                continue;
            const int32_t way = cell.x == start.x && cell.y == start.y ? d : first[{cell.x, cell.y}];
            if (wanted(tile))
                return way;
            first[{next.x, next.y}] = way;
            queue.push_back(next);
        }
    }
    return -1;
}

// The open marriage screen: the first affordable slot is tapped twice, the
// board's automatic pick pressed, and the chain waited for; a screen with
// nothing to marry is left once.
MarriageStep OnMarriageScreen(kvgame::MarriageScreen* screen, kvgame::Character* player)
{
    MarriageStep step;
    step.kind = MarriageStep::Wait;
    if (Ref<kvgame::Character>(screen->spouse) != nullptr || !screen->IsInputEnabled())
    {
        kvgame::PrizeBoard* board = screen->prizeBoard;
        if (Ref<kvgame::PrizeBoard>(board) != nullptr && board->GetPicksLeft() > 0 && board->autoPickRoutine == nullptr)
            if (KavelEngine::UI::Button* button = ButtonUnder(board->get_transform().object(), names::kPrizeAutoPick))
            {
                step.kind = MarriageStep::Tap;
                step.button = button;
            }
        return step;
    }
    if (GameRun().leftScreen)
        return step;
    if (player->GetAge() >= kMarriageAge && screen->canAfford != nullptr)
        for (int32_t slot = 0; slot < kvgame::MarriageScreen::kSlots; ++slot)
        {
            if (!screen->canAfford->data()[slot])
                continue;
            step.button = ButtonUnder(screen->stageRoot, names::kMarriageSlots[slot]);
            if (step.button != nullptr)
                step.kind = MarriageStep::Tap;
            return step;
        }
    if (screen->IsReady())
        step.leave = screen;
    return step;
}

bool MarriageCondition(const AutopilotFrame&)
{
    g_Marriage = MarriageStep();
    kvgame::MainGameController* game = ScriptsRunning() ? Controller() : nullptr;
    kvgame::Character* player = Player(game);
    if (player == nullptr)
        return false;
    kvgame::StagePanel* dialog = OpenDialog(game);
    if (dialog != nullptr && srt::ObjectIsInstanceOf(dialog, srt::ClassOf<kvgame::MarriageScreen>()))
    {
        g_Marriage = OnMarriageScreen(static_cast<kvgame::MarriageScreen*>(dialog), player);
        return true;
    }
    GameRun().leftScreen = false;
    if (dialog != nullptr || player->GetAge() < kMarriageAge || !game->CanPlayerAct())
        return false;
    kvgame::CharacterMover* mover = player->GetMover();
    if (Ref<kvgame::CharacterMover>(mover) == nullptr || mover->allowedDirections == nullptr)
        return false;
    const int32_t way = DirectionToPulsingTown(game, player);
    if (way < 0 || (way > 0 && !mover->CanMove(way)))
        return false;
    const int32_t keys[] = {kKeyReturn, kKeyLeft, kKeyUp, kKeyRight, kKeyDown};
    g_Marriage.kind = MarriageStep::Key;
    g_Marriage.key = keys[way];
    return true;
}

void MarriageAction(AutopilotFrame& f)
{
    if (g_Marriage.leave != nullptr)
    {
        // Turned away: this town is not tried again this year.
        if (Ref<kvgame::TownTile>(g_Marriage.leave->town) != nullptr)
            TriedTowns()[g_Marriage.leave->town] = Controller()->GetYear();
        GameRun().leftScreen = true;
        g_Marriage.leave->Leave();
        return;
    }
    if (g_Marriage.kind == MarriageStep::Key)
        Press(f, g_Marriage.key);
    else if (g_Marriage.kind == MarriageStep::Tap)
        g_Marriage.button->get_onClick()->Invoke();
}

bool WatchCondition(const AutopilotFrame& f)
{
    g_Watch = Watch::None;
    GameRunState& run = GameRun();
    // An ended run keeps its status: nothing acts while the quit comes.
    if (run.ended)
        return true;
    // After the last year nothing plays on while the last frame is written.
    if (run.endFrame >= 0)
    {
        if (f.frame >= run.endFrame)
            g_Watch = Watch::Finished;
        return true;
    }
    kvgame::MainGameController* game = ScriptsRunning() ? Controller() : nullptr;
    if (game != nullptr && ActiveSceneIndex() == names::kGameSceneIndex)
    {
        if (!run.inGame)
        {
            run.inGame = true;
            run.lastYear = game->GetYear();
            run.lastChangeFrame = f.frame;
        }
        else if (game->GetYear() != run.lastYear)
            g_Watch = Watch::YearChanged;
    }
    // The game scene loads on the loading thread while the frames run: the
    // frames of the load are no stall, however many a slow machine needs.
    if (run.gameStarted && !run.inGame)
        run.lastChangeFrame = f.frame;
    if (g_Watch == Watch::None && f.frame - run.lastChangeFrame >= kStallFrames + (run.inGame ? 0 : kMenuFrames))
        g_Watch = Watch::Stalled;
    return g_Watch != Watch::None;
}

void WatchAction(AutopilotFrame& f)
{
    GameRunState& run = GameRun();
    kvgame::MainGameController* game = Controller();
    switch (g_Watch)
    {
    case Watch::YearChanged:
        run.lastYear = game->GetYear();
        run.lastChangeFrame = f.frame;
        ++run.yearsPassed;
        f.host.Print(YearLine());
        if (!IsBatchMode())
            f.host.RequestScreenshot("year-" + std::to_string(run.lastYear) + ".png");
        // A few frames more, so that the last year's frame is written.
        if (run.yearsPassed >= f.years)
            run.endFrame = f.frame + 3;
        break;
    case Watch::Finished:
        f.host.EndRun(0);
        run.ended = true;
        break;
    case Watch::Stalled:
    {
        kvgame::StagePanel* dialog = game != nullptr ? OpenDialog(game) : nullptr;
        f.host.Print("autopilot: no year passed in " + std::to_string(kStallFrames) + " frames; phase " +
                     (game != nullptr ? std::to_string(game->GetPhase()) : std::string("none")) + ", dialog " +
                     (dialog != nullptr ? std::to_string(static_cast<int32_t>(dialog->id)) : std::string("none")) +
                     ", actor " + (game != nullptr ? Text(game->currentActor) : std::string("none")));
        f.host.EndRun(1);
        run.ended = true;
        break;
    }
    case Watch::None:
        break;
    }
}

void AddRules()
{
    AddAutopilotRule({"watch", WatchCondition, WatchAction});
    // A key goes up on the frame after it went down, as a tap of a key does.
    AddAutopilotRule({"release", [](const AutopilotFrame&) { return GameRun().heldKey != 0; },
                      [](AutopilotFrame& f)
                      {
                          f.host.Key(GameRun().heldKey, false);
                          GameRun().heldKey = 0;
                      }});
    // 1. The title menu's own way into a new game: its play control, the
    // first empty slot's entry and the new-game box's start button, by taps.
    AddAutopilotRule({"new game",
                      [](const AutopilotFrame& f)
                      {
                          return ScriptsRunning() && !GameRun().gameStarted && f.frame >= kMenuFrames &&
                                 ActiveSceneIndex() == names::kMenuSceneIndex;
                      },
                      MenuAction});
    // 2. The message box's first button, by its click event.
    AddAutopilotRule({"message box", [](const AutopilotFrame&) { return ScriptsRunning() && MessageBoxButton() != nullptr; },
                      [](AutopilotFrame&)
                      {
                          if (KavelEngine::UI::Button* button = MessageBoxButton())
                              button->get_onClick()->Invoke();
                      }});
    // 3. From the marriage age, the way to the nearest town with an
    // affordable candidate and the wedding there; the marriage screen,
    // whose default action is empty, is never closed by the next rule.
    AddAutopilotRule({"marriage", MarriageCondition, MarriageAction});
    // 4. An open panel: Return runs its default action; one without its own
    // is closed as its close button would.
    AddAutopilotRule({"dialog", [](const AutopilotFrame&) { return ScriptsRunning() && OpenDialog(Controller()) != nullptr; },
                      [](AutopilotFrame& f)
                      {
                          kvgame::MainGameController* game = Controller();
                          if (HasOwnDefaultAction(OpenDialog(game)))
                              Press(f, kKeyReturn);
                          else
                              game->GetDialogManager()->CloseCurrent();
                      }});
    // 5. The player's turn: the first open way of right, up, left, down, or
    // the confirm button when staying is all the mover planned.
    AddAutopilotRule({"turn",
                      [](const AutopilotFrame&)
                      {
                          kvgame::MainGameController* game = ScriptsRunning() ? Controller() : nullptr;
                          return game != nullptr && Player(game) != nullptr &&
                                 Ref<kvgame::CharacterMover>(Player(game)->GetMover()) != nullptr &&
                                 Player(game)->GetMover()->allowedDirections != nullptr && game->CanPlayerAct();
                      },
                      [](AutopilotFrame& f)
                      {
                          kvgame::CharacterMover* mover = Player(Controller())->GetMover();
                          const std::pair<int32_t, int32_t> ways[] = {
                              {3, kKeyRight}, {2, kKeyUp}, {1, kKeyLeft}, {4, kKeyDown}};
                          for (const auto& [direction, key] : ways)
                              if (mover->CanMove(direction))
                                  return Press(f, key);
                          if (mover->CanMove(0))
                              Press(f, kKeyReturn);
                      }});
}
} // namespace

GameRunState& GameRun()
{
    static GameRunState state;
    return state;
}

void ResetGameRun()
{
    GameRun() = GameRunState();
    TriedTowns().clear();
}

std::string YearLine()
{
    kvgame::MainGameController* game = Controller();
    kvgame::Character* player = Player(game);
    if (game == nullptr || player == nullptr)
        return "autopilot: no game";
    kvgame::Lifespan* lifespan = player->GetLifespan();
    const int32_t left = Ref<kvgame::Lifespan>(lifespan) != nullptr ? lifespan->GetYearsLeft() : 0;
    return "autopilot: year " + std::to_string(game->GetYear()) + ", generation " +
           std::to_string(game->GetGeneration()) + ", age " + std::to_string(player->GetAge()) + ", power " +
           std::to_string(player->GetPower()) + ", gold " + std::to_string(player->GetGold()) + ", score " +
           std::to_string(player->GetScore()) + ", years left " + std::to_string(left);
}

// Once per rule list: a list cleared since gets them again.
void AddGameAutopilotRules()
{
    for (const AutopilotRule& rule : AutopilotRules())
        if (rule.name == "watch")
            return;
    AddRules();
}
} // namespace kvauto
