/*
 * Backs UI tests with fake engine calls and probe components, and steps script coroutines by hand.
 * StartUiTestEngine comes first: it registers the fakes and resets g_Ui and g_Runs. Tests then
 * build objects with NewProbe, NewObjectWith and AddChild, and advance time with RunFrame. Probe
 * methods append text to g_Ui.calls, while started coroutines travel from g_Feedback through
 * Collect into g_Runs, where Step resumes them. Share and alert requests go to a separate list,
 * RecordedShares.
 */
#include "Game/Tests/UiFakes.h"

#include "Game/Core/PlatformServices.h"

#include "Game/Core/SceneNames.h"

#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"

#include <algorithm>
#include <cstdio>

struct Vector2f;

namespace game_test
{
UiEngine g_Ui;

namespace
{
// Scheduling state of one coroutine. While awaited is set, Ready ignores resumeAt and asks whether
// the awaited routine has ended.
struct RoutineRun
{
    srt::ScriptIterator* routine;
    srt::Object* handle;
    bool started = false;
    bool ended = false;
    float resumeAt = 0.0f;        // of a WaitForSeconds
    srt::Object* awaited = nullptr; // a routine's handle
};
// Entry i mirrors index i of g_Feedback.routines and g_Feedback.handles, so entries are only
// appended, never erased singly.
std::vector<RoutineRun> g_Runs;

// Prefixes the probe's id so that calls from several probes stay distinguishable in one ordered
// list: Play on probe 3 becomes "3.Play".
void Record(const UiProbe* probe, const std::string& call)
{
    g_Ui.calls.push_back(std::to_string(probe->id) + "." + call);
}

// A behaviour with no entry in g_Characters.enabled counts as enabled; only a stored false turns
// it off.
bool UiGetEnabled(ScriptingObject* behaviour)
{
    const auto found = g_Characters.enabled.find(behaviour);
    return found == g_Characters.enabled.end() || found->second;
}
// Answers from g_Engine.activeBehaviours, not from the enabled map. A behaviour found in neither
// therefore reads as enabled, yet not as active and enabled.
bool UiNeverDrawn(ScriptingObject* behaviour)
{
    return g_Engine.activeBehaviours.count(behaviour) != 0;
}
float UiTimeScale()
{
    return g_Ui.timeScale;
}
void UiSetTimeScale(float value)
{
    g_Ui.timeScale = value;
}
// Vector2f is only declared here, so its storage is accessed as KavelEngine::Vector2; both must
// have the same layout. In each anchors entry, first is the minimum and second the maximum.
void UiGetAnchorMin(ScriptingObject* rect, Vector2f* value)
{
    *reinterpret_cast<KavelEngine::Vector2*>(value) = g_Ui.anchors[rect].first;
}
void UiSetAnchorMin(ScriptingObject* rect, const Vector2f* value)
{
    g_Ui.anchors[rect].first = *reinterpret_cast<const KavelEngine::Vector2*>(value);
}
void UiGetAnchorMax(ScriptingObject* rect, Vector2f* value)
{
    *reinterpret_cast<KavelEngine::Vector2*>(value) = g_Ui.anchors[rect].second;
}
void UiSetAnchorMax(ScriptingObject* rect, const Vector2f* value)
{
    g_Ui.anchors[rect].second = *reinterpret_cast<const KavelEngine::Vector2*>(value);
}
void RegisterUiFakes()
{
    srt::RegisterInternalCall("KavelEngine.Time::get_timeScale", &UiTimeScale);
    srt::RegisterInternalCall("KavelEngine.Time::set_timeScale", &UiSetTimeScale);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMin", &UiGetAnchorMin);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMin", &UiSetAnchorMin);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_anchorMax", &UiGetAnchorMax);
    srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_set_anchorMax", &UiSetAnchorMax);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_enabled", &UiGetEnabled);
    srt::RegisterInternalCall("KavelEngine.Behaviour::get_isActiveAndEnabled", &UiNeverDrawn);
}

// Starts at g_Runs.size(), so repeated calls add just the routines that are new since the last one
// and keep the state of the rest.
void Collect()
{
    for (size_t i = g_Runs.size(); i < g_Feedback.routines.size(); ++i)
        g_Runs.push_back({static_cast<srt::ScriptIterator*>(g_Feedback.routines[i]), g_Feedback.handles[i]});
}
bool Stopped(const RoutineRun& run)
{
    return std::find(g_Feedback.stopped.begin(), g_Feedback.stopped.end(), run.handle) != g_Feedback.stopped.end();
}
// Advances one routine to its next yield and stores what it waits for. Yielding
// WaitForSeconds(0.5) at time 1.0 sets resumeAt to 1.5; yielding a Coroutine sets awaited; null or
// another object leaves it ready from the current time on.
void Step(size_t index)
{
    RoutineRun& run = g_Runs[index];
    run.started = true;
    // Copied out because growth of g_Runs during MoveNext can invalidate the run reference.
    srt::ScriptIterator* routine = run.routine;
    const bool more = routine->MoveNext();
    RoutineRun& after = g_Runs[index]; // the step may have started routines
    after.awaited = nullptr;
    if (!more)
    {
        // Set before the waiters are resumed, so that a recursive Step already sees this routine
        // as finished. The loop indexes g_Runs afresh because those steps may grow the vector too.
        after.ended = true;
        // A routine waiting for this one goes on in the same frame.
        for (size_t i = 0; i < g_Runs.size(); ++i)
            if (g_Runs[i].awaited == g_Runs[index].handle && !g_Runs[i].ended && !Stopped(g_Runs[i]))
                Step(i);
        return;
    }
    srt::Object* yielded = routine->get_Current();
    // Classes are compared exactly, so an instance of a derived wait class would take the last
    // branch.
    if (yielded != nullptr && yielded->klass == srt::ClassOf<KavelEngine::WaitForSeconds>())
        after.resumeAt = g_Engine.time + static_cast<KavelEngine::WaitForSeconds*>(yielded)->m_Duration;
    else if (yielded != nullptr && yielded->klass == srt::ClassOf<KavelEngine::Coroutine>())
        after.awaited = yielded;
    else
        after.resumeAt = g_Engine.time;
}
bool Ready(const RoutineRun& run)
{
    if (run.awaited != nullptr)
        return RoutineEnded(run.awaited);
    // The tolerance absorbs rounding from summed frame times: a wait due at 2.0 already resumes at
    // 1.99995.
    return g_Engine.time + 1e-4f >= run.resumeAt;
}
} // namespace

void UiProbe::Play()
{
    Record(this, "Play");
}
void UiProbe::PlayLoop()
{
    Record(this, "PlayLoop");
}
void UiProbe::StopLoop()
{
    Record(this, "StopLoop");
}
// Logs hide as 0 or 1 and drops trailing zeros, so Fade(true, 0.50f) on probe 3 is logged as
// "3.Fade(1,0.5)".
void UiProbe::Fade(bool hide, float seconds)
{
    char text[64];
    std::snprintf(text, sizeof text, "Fade(%d,%g)", hide ? 1 : 0, seconds);
    Record(this, text);
}
void UiProbe::SetAlpha(float alpha)
{
    char text[64];
    std::snprintf(text, sizeof text, "SetAlpha(%g)", alpha);
    Record(this, text);
}
// Indices 0 to 6 share the same answer; -1 or 7 gives null. The call is not recorded.
srt::Object* UiProbe::Get(int32_t index)
{
    return index >= 0 && index < 7 ? answer : nullptr;
}
void UiProbe::set_text(srt::String* value)
{
    text = value;
    Record(this, "set_text(" + srt::StringToUTF8(value) + ")");
}
void UiProbe::ActivateInputField()
{
    Record(this, "ActivateInputField");
}

void UiProbe::RegisterClass(srt::ClassBuilder<UiProbe>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&UiProbe::id>("id");
    c.field<&UiProbe::text>("text");
    c.field<&UiProbe::answer>("answer");
    c.method<&UiProbe::Play>("Play");
    c.method<&UiProbe::PlayLoop>("PlayLoop");
    c.method<&UiProbe::StopLoop>("StopLoop");
    c.method<&UiProbe::Fade>("Fade");
    c.method<&UiProbe::SetAlpha>("SetAlpha");
    c.method<&UiProbe::Get>("Get");
    c.method<&UiProbe::get_text>("get_text");
    c.method<&UiProbe::set_text>("set_text");
    c.method<&UiProbe::ActivateInputField>("ActivateInputField");
}

// Adds no members: the three derived fakes differ from UiProbe in the class name under which the
// image lists them.
void FakeBounce::RegisterClass(srt::ClassBuilder<FakeBounce>& c)
{
    c.extends<UiProbe>();
}
void FakeFader::RegisterClass(srt::ClassBuilder<FakeFader>& c)
{
    c.extends<UiProbe>();
}
void FakeNameField::RegisterClass(srt::ClassBuilder<FakeNameField>& c)
{
    c.extends<UiProbe>();
}

namespace
{
const srt::ImageRegistration kUiTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<UiProbe>("GameTest", "UiProbe");
        image.add<FakeBounce>("GameTest", kvgame::names::kScaleBounceType);
        image.add<FakeFader>("GameTest", kvgame::names::kFaderType);
        image.add<FakeNameField>("GameTest", kvgame::names::kInputFieldType);
    },
};
// Declares the image during static initialisation; the comma expression only turns that call into
// a true value for StartUiTestEngine to check.
const bool g_UiTestImage = (srt::DeclareImage("UiFakes.dll", kUiTestImage, 1), true);
} // namespace

bool StartUiTestEngine()
{
    // A function-local static, so the internal calls are registered once however many tests start
    // the engine.
    static const bool registered = (RegisterUiFakes(), true);
    if (!registered || !g_UiTestImage || !StartCharacterTestEngine())
        return false;
    // Reached only when the character engine has started. With g_Runs empty, the next Collect
    // reads g_Feedback.routines from index 0 again.
    g_Ui = UiEngine{};
    g_Runs.clear();
    g_Engine.ownTransforms = true;
    return true;
}

UiProbe* NewProbe(int32_t id)
{
    auto* probe = NewGameObject<UiProbe>();
    probe->id = id;
    return probe;
}

// Links both ways: the object lists its components, and each component names the object as its
// owner.
KavelEngine::GameObject* NewObjectWith(const std::vector<srt::Object*>& components)
{
    auto* object = NewAlive<KavelEngine::GameObject>();
    g_Engine.components[object] = components;
    for (srt::Object* component : components)
        g_Engine.ownerOf[component] = kvapi::ToBinding(object);
    return object;
}

void AddChild(KavelEngine::Component* parent, const char* name, KavelEngine::Component* child)
{
    KavelEngine::Transform* transform = child->get_transform().object();
    g_Engine.childNamed[{parent->get_transform().object(), name}] = transform;
    // The child's transform answers for its object's components.
    g_Engine.ownerOf[transform] = kvapi::ToBinding(child->get_gameObject().object());
}

// Gives every unstarted, unstopped routine its first step. Collecting after each pass lets the
// loop also reach routines started by that step, so a chain of nested starts settles in one call.
void SettleRoutines()
{
    Collect();
    for (size_t i = 0; i < g_Runs.size(); ++i)
    {
        if (!g_Runs[i].started && !Stopped(g_Runs[i]))
            Step(i);
        Collect();
    }
}

// Moves the clock first, then resumes what has become ready. The seconds are added as given,
// without applying g_Ui.timeScale.
void RunFrame(float seconds)
{
    g_Engine.time += seconds;
    g_Engine.deltaTime = seconds;
    SettleRoutines();
    // Taken after settling. Routines started inside the loop lie beyond count, so they get their
    // first step from SettleRoutines but are not resumed by this loop.
    const size_t count = g_Runs.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (!g_Runs[i].started || g_Runs[i].ended || Stopped(g_Runs[i]) || !Ready(g_Runs[i]))
            continue;
        Step(i);
        SettleRoutines();
    }
}

// Three frames of 0.1 are not the same as one of 0.3: a routine that yields null needs a frame for
// each further step.
void RunFrames(float seconds, int count)
{
    for (int i = 0; i < count; ++i)
        RunFrame(seconds);
}

// A stopped routine counts as ended, which releases its waiters on a later Ready check. A handle
// absent from g_Runs also gives true.
bool RoutineEnded(srt::Object* handle)
{
    for (const RoutineRun& run : g_Runs)
        if (run.handle == handle)
            return run.ended || Stopped(run);
    return true;
}
// Not among the state StartUiTestEngine resets itself; the returned reference lets a caller clear
// the list.
std::vector<std::string>& RecordedShares()
{
    static std::vector<std::string> shares;
    return shares;
}

namespace
{
// Keeps a null pointer distinguishable from an empty string in the recorded text.
std::string PluginText(const char* text)
{
    return text == nullptr ? "<null>" : text;
}
} // namespace

void RegisterSharePluginFakes()
{
    static const bool registered = []
    {
        srt::RegisterInternalCall(
            "GamePlugins::NativeShareShowShareSheet", +[](const void* record)
            {
                const auto* share = static_cast<const kvgame::NativeShareRecord*>(record);
                RecordedShares().push_back("share text=" + PluginText(share->text) + " url=" + PluginText(share->url) +
                                           " image=" + PluginText(share->image) +
                                           " subject=" + PluginText(share->subject));
            });
        // The request is recorded before the reply overwrites title and message in the same
        // record, so the list shows what was asked. The replies are string literals, which the
        // caller must not free.
        srt::RegisterInternalCall(
            "GamePlugins::NativeShareShowAlert", +[](void* record)
            {
                auto* alert = static_cast<kvgame::NativeAlertRecord*>(record);
                RecordedShares().push_back("alert " + PluginText(alert->title) + " / " + PluginText(alert->message));
                alert->title = "Answered";
                alert->message = "Seen";
            });
        return true;
    }();
    (void)registered;
}
} // namespace game_test
