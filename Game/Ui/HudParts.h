#pragma once

// The HUD parts the controller holds; the build menu is scaffolding, with its
// fields and the calls made of it so far. The others have files of their own.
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
} // namespace KavelEngine

namespace kvgame
{
struct PanelAnimator;

// The build options on keys 1-6; the build menu's own behaviour comes with
// the economy tiles.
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
