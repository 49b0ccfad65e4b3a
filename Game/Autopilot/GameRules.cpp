#include "Game/Autopilot/GameRules.h"

#include "Game/Autopilot/Autopilot.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "UIToolkit/Controls/Toggles.h"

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

bool WatchCondition(const AutopilotFrame& f)
{
    g_Watch = Watch::None;
    GameRunState& run = GameRun();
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
        break;
    case Watch::Stalled:
    {
        kvgame::StagePanel* dialog = game != nullptr ? OpenDialog(game) : nullptr;
        f.host.Print("autopilot: no year passed in " + std::to_string(kStallFrames) + " frames; phase " +
                     (game != nullptr ? std::to_string(game->GetPhase()) : std::string("none")) + ", dialog " +
                     (dialog != nullptr ? std::to_string(static_cast<int32_t>(dialog->id)) : std::string("none")) +
                     ", actor " + (game != nullptr ? Text(game->currentActor) : std::string("none")));
        f.host.EndRun(1);
        run.endFrame = f.frame; // the quit comes with the next frames; nothing acts meanwhile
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
    // 1. The menu's new-game choice: slot 1, no tutorial, the game scene alone.
    AddAutopilotRule({"new game",
                      [](const AutopilotFrame& f)
                      {
                          return ScriptsRunning() && !GameRun().gameStarted && f.frame >= kMenuFrames &&
                                 ActiveSceneIndex() == names::kMenuSceneIndex;
                      },
                      [](AutopilotFrame&)
                      {
                          GameRun().gameStarted = true;
                          if (kvgame::DebugOptions* options = kvgame::DebugOptions::GetInstance();
                              Ref<kvgame::DebugOptions>(options) != nullptr)
                          {
                              options->saveSlot = kNewGameSlot;
                              options->tutorialActive = false;
                          }
                          KavelEngine::SceneManagement::SceneManager::LoadSceneAsyncNameIndexInternal(
                              nullptr, names::kGameSceneIndex, false, false);
                      }});
    // 2. The message box's first button, by its click event.
    AddAutopilotRule({"message box", [](const AutopilotFrame&) { return ScriptsRunning() && MessageBoxButton() != nullptr; },
                      [](AutopilotFrame&)
                      {
                          if (KavelEngine::UI::Button* button = MessageBoxButton())
                              button->get_onClick()->Invoke();
                      }});
    // 3. An open panel: Return runs its default action; one without its own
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
    // 4. The player's turn: the first open way of right, up, left, down, or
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

void AddGameAutopilotRules()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddRules();
}
} // namespace kvauto
