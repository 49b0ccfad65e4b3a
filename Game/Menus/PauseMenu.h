#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace KavelEngine
{
struct AsyncOperation;
namespace UI
{
struct Selectable;
}
} // namespace KavelEngine

namespace kvgame
{
struct VisibilityChangedHandler;

// The in-game menu: opening stops game time and fades the panel in, closing
// restores the time scale; it also leads back to the previous scene.
struct PauseMenu : KavelEngine::MonoBehaviour
{
    KV_CLASS(PauseMenu);
    static constexpr float kFadeSeconds = 0.25f;
    KavelEngine::AsyncOperation* sceneLoad;
    srt::Array<KavelEngine::UI::Selectable*>* buttons;
    KavelEngine::Component* fader;
    KavelEngine::Component* bounce;
    float savedTimeScale;
    VisibilityChangedHandler* visibilityChanged;

    void ctor() { savedTimeScale = 1.0f; }
    void Awake();
    void OnDestroy();
    bool IsOpen();
    void SetOpen(bool open);
    void Open();
    void Close();
    void Toggle();
    void ExitToPreviousScene();
    void AddVisibilityChangedHandler(VisibilityChangedHandler* handler);
    void RemoveVisibilityChangedHandler(VisibilityChangedHandler* handler);
    srt::Enumerator CloseRoutine();

private:
    // Game mode 2 keeps its own time scale.
    static bool KeepsTimeScale();
};

void RegisterPauseMenu(srt::ImageBuilder& image);
} // namespace kvgame
