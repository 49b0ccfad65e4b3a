/*
 * Runs the pause menu as a game object whose active flag is the open state. SetOpen is the one
 * place that switches it: opening saves the time scale and sets it to zero, closing puts it back
 * and leaves the fade-out to CloseRoutine, which deactivates the object at the end. Open, Close
 * and Toggle are thin ways into SetOpen. ExitToPreviousScene starts a scene load, and from then on
 * Close keeps the menu up. The fader and the bounce are reached by type and method name rather
 * than through their headers.
 */
#include "Game/Menus/PauseMenu.h"

#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "ScriptAPI/Core/AsyncOperation.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/SceneManagement.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/EventSystem/EventSystem.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Time;

namespace
{
// Matched against the controller's GetPhase() in KeepsTimeScale.
constexpr int32_t kModeWithOwnTime = 2;
} // namespace

void PauseMenu::Awake()
{
    fader = ComponentInChildrenByName(this, names::kFaderType);
    bounce = ComponentInChildrenByName(this, names::kScaleBounceType);
    // Starts as an empty array, so the field is not null even when the button holder is missing.
    buttons = srt::Array<KavelEngine::UI::Selectable*>::New(0);
    if (Ref<KavelEngine::Transform> holder = ChildByName(this, names::kPauseButtons))
    {
        srt::Array<Ref<KavelEngine::UI::Selectable>>* found =
            holder->GetComponentsInChildren<KavelEngine::UI::Selectable>();
        const int32_t count = found != nullptr ? found->Length() : 0;
        buttons = srt::Array<KavelEngine::UI::Selectable*>::New(count);
        // The search returns Ref wrappers while the field holds plain pointers, so each one is
        // unwrapped into an array of the same length.
        for (int32_t i = 0; i < count; ++i)
            buttons->data()[i] = found->data()[i].object();
    }
    // Comes after the lookups. Since IsOpen reads this same flag, it also makes the menu start
    // closed.
    get_gameObject()->SetActive(false);
}

// Leaving the scene while paused must not leave the next scene paused.
void PauseMenu::OnDestroy()
{
    // Before the first opening this is the 1 that ctor stored.
    Time::set_timeScale(savedTimeScale);
}

bool PauseMenu::IsOpen()
{
    return get_gameObject()->get_activeSelf();
}

bool PauseMenu::KeepsTimeScale()
{
    // Without a controller the answer is false, so the menu stops time as usual.
    MainGameController* controller = MainGameController::GetInstance();
    return Ref<MainGameController>(controller) != nullptr && controller->GetPhase() == kModeWithOwnTime;
}

void PauseMenu::SetOpen(bool open)
{
    // Opening twice would save the zero set by the first opening as the scale to restore. The flag
    // stays set until the fade-out ends, so a call to open during that fade also returns here.
    if (open == IsOpen())
        return;
    if (!open)
    {
        // Has to come before the routine: WaitForSeconds counts scaled time and would not finish
        // at scale 0.
        if (!KeepsTimeScale())
            Time::set_timeScale(savedTimeScale);
        (void)StartCoroutine(CloseRoutine());
        return;
    }
    // Handlers are told at once on opening, but on closing only after the fade, from CloseRoutine.
    get_gameObject()->SetActive(true);
    if (visibilityChanged != nullptr)
        visibilityChanged->Invoke(true);
    if (!KeepsTimeScale())
    {
        // Read before it is overwritten; a game running at 1.5 gets 1.5 back on closing.
        savedTimeScale = Time::get_timeScale();
        Time::set_timeScale(0.0f);
    }
    SoundPlayer::PlayClip(1, 1.0f, 1.0f);
    // Gives keyboard and gamepad input a starting point: the last button in the holder's order.
    if (buttons != nullptr && buttons->Length() > 0)
        if (Ref<KavelEngine::EventSystems::EventSystem> events = KavelEngine::EventSystems::EventSystem::get_current())
            if (Ref<KavelEngine::UI::Selectable> last = buttons->data()[buttons->Length() - 1])
                events->SetSelectedGameObject(last->get_gameObject().object());
    // Timed fades stand still at time scale 0: the panel shows at once.
    if (Time::get_timeScale() == 0.0f)
    {
        // Named calls take their arguments as pointers to locals, which must match the types the
        // called method expects.
        float alpha = 1.0f;
        void* args[] = {&alpha};
        CallByName(fader, "SetAlpha", args, 1);
        return;
    }
    // Reached only in the mode that keeps its own time, and only while that scale is not zero; in
    // other modes the scale was set to zero above.
    bool hide = false;
    float seconds = kFadeSeconds;
    void* args[] = {&hide, &seconds};
    CallByName(fader, "Fade", args, 2);
    CallByName(bounce, "Play");
}

srt::Enumerator PauseMenu::CloseRoutine()
{
    bool hide = true;
    float seconds = kFadeSeconds;
    void* args[] = {&hide, &seconds};
    CallByName(fader, "Fade", args, 2);
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    // Waits as long as the fade lasts, 0.25 seconds, so the panel is not switched off half faded.
    wait->ctor(kFadeSeconds);
    co_yield static_cast<srt::Object*>(wait);
    get_gameObject()->SetActive(false);
    if (visibilityChanged != nullptr)
        visibilityChanged->Invoke(false);
}

void PauseMenu::Open()
{
    if (!IsOpen())
        SetOpen(true);
}

// The way out keeps the menu up until the next scene replaces it.
void PauseMenu::Close()
{
    // sceneLoad is set once ExitToPreviousScene has begun and is not cleared here.
    if (sceneLoad == nullptr)
        SetOpen(false);
}

void PauseMenu::Toggle()
{
    SetOpen(!IsOpen());
}

void PauseMenu::ExitToPreviousScene()
{
    // A second press must not start a second load.
    if (sceneLoad != nullptr)
        return;
    if (DebugOptions* options = DebugOptions::GetInstance(); Ref<DebugOptions>(options) != nullptr)
        options->tutorialActive = false;
    using KavelEngine::SceneManagement::SceneManager;
    // The scene comes from the build order, with no name given: from index 2 this loads index 1.
    // TitleMenu's StartGame goes one step the other way.
    const int32_t active = SceneManager::GetActiveScene().get_buildIndex();
    sceneLoad = SceneManager::LoadSceneAsyncNameIndexInternal(nullptr, active - 1, false, false);
}

void PauseMenu::AddVisibilityChangedHandler(VisibilityChangedHandler* handler)
{
    // With no handler added the field is null, which is why both places that invoke it check
    // first.
    CombineHandler(visibilityChanged, handler);
}
void PauseMenu::RemoveVisibilityChangedHandler(VisibilityChangedHandler* handler)
{
    RemoveHandler(visibilityChanged, handler);
}

void PauseMenu::RegisterClass(srt::ClassBuilder<PauseMenu>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&PauseMenu::sceneLoad>("sceneLoad", srt::Private);
    c.field<&PauseMenu::buttons>("buttons", srt::Private);
    c.field<&PauseMenu::fader>("fader", srt::Private);
    c.field<&PauseMenu::bounce>("bounce", srt::Private);
    c.field<&PauseMenu::savedTimeScale>("savedTimeScale", srt::Private);
    c.field<&PauseMenu::visibilityChanged>("visibilityChanged", srt::Private);
    // Registers ctor so that objects created by the runtime begin with a saved scale of 1 instead
    // of 0.
    c.constructor<&PauseMenu::ctor>();
    c.method<&PauseMenu::Awake>("Awake", srt::Private);
    c.method<&PauseMenu::OnDestroy>("OnDestroy", srt::Private);
    c.method<&PauseMenu::IsOpen>("IsOpen");
    c.method<&PauseMenu::SetOpen>("SetOpen");
    c.method<&PauseMenu::Open>("Open");
    c.method<&PauseMenu::Close>("Close");
    c.method<&PauseMenu::Toggle>("Toggle");
    c.method<&PauseMenu::ExitToPreviousScene>("ExitToPreviousScene");
    c.method<&PauseMenu::AddVisibilityChangedHandler>("AddVisibilityChangedHandler");
    c.method<&PauseMenu::RemoveVisibilityChangedHandler>("RemoveVisibilityChangedHandler");
    c.method<&PauseMenu::CloseRoutine>("CloseRoutine", srt::Private);
}

void RegisterPauseMenu(srt::ImageBuilder& image)
{
    image.add<PauseMenu>("", "PauseMenu");
}
} // namespace kvgame
