#pragma once

// The HUD parts the controller holds. Scaffolding for some: each has its
// fields and the calls made of it so far; the issues named below complete them.
#include "Game/Ui/BoundView.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Ui/ScreenFader.h"
#include "Game/Ui/StagePanel.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"

#include <cstdint>

namespace KavelEngine
{
struct Coroutine;
struct GameObject;
struct Sprite;
struct Transform;
} // namespace KavelEngine

namespace kvgame
{
struct Character;
struct Item;
struct Loot;
struct PanelAnimator;

// Flies a received item's icon to its HUD widget before the player gets it.
// The encounters issue completes it; until then the item goes at once.
struct LootPresenter : KavelEngine::MonoBehaviour
{
    KV_CLASS(LootPresenter);
    KavelEngine::GameObject* iconPrefab;
    KavelEngine::Component* uiCamera;
};

// Raised with the opponent a fight killed.
struct OpponentHandler : srt::MulticastDelegate
{
    KV_CLASS(OpponentHandler);
    void Invoke(Character* opponent);
};

// The fight panel, dialog 2. The encounters issue completes it.
struct FightPanel : StagePanel
{
    KV_CLASS(FightPanel);
    KavelEngine::Vector2 playerFightPoint;
    KavelEngine::Vector2 markerA;
    Character* opponent;
    KavelEngine::Vector2 opponentEntryPoint;
    KavelEngine::Vector2 markerB;
    KavelEngine::Vector2 opponentFightPoint;
    KavelEngine::Vector2 markerC;
    KavelEngine::Component* playerYearsView;
    KavelEngine::Behaviour* playerLabel;
    KavelEngine::Behaviour* opponentLabel;
    KavelEngine::Component* opponentYearsView;
    KavelEngine::Component* verdictText;
    KavelEngine::Behaviour* verdictBounce;
    KavelEngine::Component* resultText;
    KavelEngine::GameObject* stakesGroup;
    KavelEngine::Behaviour* penaltyLabel;
    KavelEngine::GameObject* fightButton;
    Loot* fleePenalty;
    OpponentHandler* OpponentKilled;

    void AddOpponentKilledHandler(OpponentHandler* handler);
    void RemoveOpponentKilledHandler(OpponentHandler* handler);
};

// The build options on keys 1-6. The economy issue completes it.
struct BuildMenu : KavelEngine::MonoBehaviour
{
    KV_CLASS(BuildMenu);
    KavelEngine::GameObject* optionPrefab;
    KavelEngine::Transform* container;
    KavelEngine::Component* title;
    PanelEventHandler* Built;
    PanelAnimator* panel;

    void AddBuiltHandler(PanelEventHandler* handler);
    void RemoveBuiltHandler(PanelEventHandler* handler);
};

// Registers the classes above, bases first.
void RegisterHudParts(srt::ImageBuilder& image);
} // namespace kvgame
