#pragma once

// The HUD parts the controller holds: here the build menu and its options;
// the others have files of their own.
#include "Game/Ui/BoundView.h"
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/LootPresenter.h"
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
struct GameObject;
struct Transform;
namespace UI
{
struct Image;
struct Text;
} // namespace UI
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;
struct TooltipSource;
struct BuildOption;
struct ScaleBounce;

// Raised with the option after it built its kind.
struct BuildOptionHandler : srt::MulticastDelegate
{
    KV_CLASS(BuildOptionHandler);
    void Invoke(BuildOption* option);
};

// The menu of what can be built on the site under the player: one option
// per buildable kind, made anew each time the menu is shown.
struct BuildMenu : KavelEngine::MonoBehaviour
{
    KV_CLASS(BuildMenu);
    static constexpr const char* kEmptyPlotTitleTerm = "Build/TitleEmpty";
    static constexpr const char* kBuiltPlotTitleTerm = "Build/TitleBuilt";
    KavelEngine::GameObject* optionPrefab;
    KavelEngine::Transform* container;
    KavelEngine::UI::Text* title;
    PanelEventHandler* Built;
    PanelAnimator* panel;
    BuildOptionHandler* chosenHandler; // OnOptionChosen, made once

    void AddBuiltHandler(PanelEventHandler* handler);
    void RemoveBuiltHandler(PanelEventHandler* handler);
    PanelAnimator* GetPanel() { return panel; }
    void SetPanel(PanelAnimator* value) { panel = value; }
    void Awake();
    void OnEnable();
    void OnOptionChosen(BuildOption* option);
    void ChooseOption(int32_t index);
};

// One buildable kind: its icon and either the generation it waits for or
// its price in gold.
struct BuildOption : KavelEngine::MonoBehaviour
{
    KV_CLASS(BuildOption);
    static constexpr int32_t kEmptyPlot = 8;
    static constexpr const char* kLockedTitleTerm = "Build/LockedTitle";
    static constexpr const char* kLockedTextTerm = "Build/LockedText";
    static constexpr const char* kPoorTitleTerm = "Build/PoorTitle";
    static constexpr const char* kPoorTextTerm = "Build/PoorText";
    static constexpr const char* kTooltipSeparator = "\n";
    KavelEngine::Sprite* demolishSprite;
    KavelEngine::UI::Image* icon;
    KavelEngine::GameObject* generationTag;
    KavelEngine::Sprite* generationTagSprite;
    KavelEngine::UI::Text* generationTagText;
    ScaleBounce* generationTagBounce;
    KavelEngine::GameObject* costTag;
    KavelEngine::Sprite* costTagSprite;
    KavelEngine::UI::Text* costTagText;
    ScaleBounce* costTagBounce;
    TooltipSource* tooltip;
    int32_t kind;
    int32_t requiredGeneration;
    int32_t cost;
    BuildOptionHandler* Chosen;

    void ctor() { requiredGeneration = 1; }
    void Awake();
    void Setup(int32_t value);
    int32_t GetKind() { return kind; }
    int32_t GetCost() { return cost; }
    int32_t GetRequiredGeneration() { return requiredGeneration; }
    void SetCost(int32_t value);
    void SetRequiredGeneration(int32_t value);
    bool IsLocked();
    void Choose();
    void AddChosenHandler(BuildOptionHandler* handler);
    void RemoveChosenHandler(BuildOptionHandler* handler);
};

// Registers the classes above, bases first.
void RegisterHudParts(srt::ImageBuilder& image);
// The build options, their event and the tooltip source they carry.
void RegisterBuildViews(srt::ImageBuilder& image);
} // namespace kvgame
