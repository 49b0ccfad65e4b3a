#pragma once

// The engine side of the game's panels and dialogs in tests: behaviours'
// enabled flags read back, UI graphics that never count as drawn (so no
// canvas rebuild is asked for), a recording of the named HUD behaviours'
// calls, and a frame loop that runs the routines the fakes started the way
// the engine's scheduler does. On top of the character fakes.
#include "Game/Tests/CharacterFakes.h"

#include "ScriptAPI/Math/Vector2.h"

#include <map>
#include <string>
#include <vector>

namespace KavelEngine
{
struct GameObject;
}

namespace game_test
{
// A stand-in for a HUD behaviour the game reaches by name (bounce, fader,
// icon set, name field): it records every call as "<name>(<arguments>)".
struct UiProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(UiProbe);
    int32_t id;
    srt::String* text;
    srt::Object* answer; // what Get(int) gives for its index 0..6
    void Play();
    void PlayLoop();
    void StopLoop();
    void Fade(bool hide, float seconds);
    void SetAlpha(float alpha);
    srt::Object* Get(int32_t index);
    srt::String* get_text() { return text; }
    void set_text(srt::String* value);
    void ActivateInputField();
};

// Probes under the type names the game looks the behaviours up by.
struct FakeBounce : UiProbe
{
    KV_CLASS(FakeBounce);
};
struct FakeFader : UiProbe
{
    KV_CLASS(FakeFader);
};
struct FakeNameField : UiProbe
{
    KV_CLASS(FakeNameField);
};

struct UiEngine
{
    std::vector<std::string> calls; // "<probe id>.<call>", in order
    float timeScale = 1.0f;
    std::map<const void*, std::pair<KavelEngine::Vector2, KavelEngine::Vector2>> anchors; // rect -> (min, max)
};
extern UiEngine g_Ui;

inline srt::String* S(const char* text)
{
    return srt::StringNew(text);
}

// StartCharacterTestEngine, then the UI fakes (registered once), reset.
bool StartUiTestEngine();
UiProbe* NewProbe(int32_t id);
template <class P> P* NewProbeOf(int32_t id)
{
    auto* probe = NewGameObject<P>();
    probe->id = id;
    return probe;
}

// A game object holding `components` (each owned by it, with one transform).
KavelEngine::GameObject* NewObjectWith(const std::vector<srt::Object*>& components);
// `child`'s transform found under `parent`'s by name.
void AddChild(KavelEngine::Component* parent, const char* name, KavelEngine::Component* child);

// A new component of class T on an object of its own, found under `parent` by name.
template <class T> T* NewChild(KavelEngine::Component* parent, const char* name)
{
    T* part = NewGameObject<T>();
    NewObjectWith({part});
    AddChild(parent, name, part);
    return part;
}

// The routines started so far run their first step, as a start runs it at once.
void SettleRoutines();
// One frame of `seconds`: the clock moves on, then every routine whose wait
// is over runs one step.
void RunFrame(float seconds);
void RunFrames(float seconds, int count);
// Whether the routine started with this handle has ended.
bool RoutineEnded(srt::Object* handle);

// The shell's share and alert plug-ins, recording one line per call:
// "share text=.. url=.. image=.. subject=.." and "alert <title> / <message>";
// the alert writes "Answered" and "Seen" back, as the native side may.
// Registered once for every suite, since a call keeps the first it finds.
void RegisterSharePluginFakes();
std::vector<std::string>& RecordedShares();
} // namespace game_test
