#pragma once

// The HUD parts the controller holds. Scaffolding: each has its fields and
// the calls made of it so far; the issues named below complete them. The
// loot presenter and the fight panel have their own files.
#include "Game/Ui/FightPanel.h"
#include "Game/Ui/LootPresenter.h"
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

// Fades a full-screen image between colours. The issue on the player's view
// of the map completes it.
struct ScreenFader : KavelEngine::MonoBehaviour
{
    KV_CLASS(ScreenFader);
    KavelEngine::Component* image; // the UI image on the same object
    KavelEngine::Coroutine* fadeRoutine;

    void SetColor(KavelEngine::Color) {}
    // The running fade, to wait on; none until the fade is built.
    KavelEngine::Coroutine* FadeTo(KavelEngine::Color, float) { return nullptr; }
};

// The base of the views bound to a model's property. The issue on the
// player's view of the map completes it.
struct BoundView : KavelEngine::MonoBehaviour
{
    KV_CLASS(BoundView);
    srt::Object* source; // an IPropertyChangedSource
    srt::String* propertyName;
    KavelEngine::Behaviour* bounce;
    KavelEngine::Behaviour* flasher;
    KavelEngine::Component* flashTarget;
    KavelEngine::Color flashColour;

    void ctor() { flashColour = KavelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f}; }
    void SetSource(srt::Object* value) { source = value; }
};

// The score with its rank emblem and the best score shown. The issue on the
// player's view of the map completes it.
struct ScoreRankView : BoundView
{
    KV_CLASS(ScoreRankView);
    KavelEngine::Component* rankImage;
    KavelEngine::Component* scoreText;
    KavelEngine::GameObject* badge;
    KavelEngine::Component* bestText;
    int32_t bestShown;
    srt::Array<KavelEngine::Sprite*>* rankSprites;
    KavelEngine::Component* targetWidget;
    PanelAnimator* panel;

    void ctor()
    {
        BoundView::ctor();
        bestShown = INT32_MIN;
    }
    void Refresh() {}
    void SetBestScore(int32_t) {}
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
