// The script side of animators and sounds on recording fakes of their
// bindings: what reaches the engine, the records' name tests, the animation
// event's accessors, and the audio callbacks the engine calls by name.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace KavelEngine;
using scriptapi_test::FakeNativeObject;
using scriptapi_test::NewWrapper;
using scriptapi_test::RaisedBy;

namespace
{
// Shared log of the fakes and script handlers, one text per call in call order. Tests compare the
// whole vector, so a missing, extra or reordered call fails; SetUp empties it before each test.
std::vector<std::string> g_AnimCalls;

// Turns a string as the binding passes it back into UTF-8. A null reference becomes the word
// "null", which keeps it apart from an empty string in the log.
std::string AnimText(ScriptingObject* text)
{
    return text == nullptr ? "null" : srt::StringToUTF8(kvapi::FromBinding<srt::String>(text));
}
// A stand-in hash: distinct for the names the tests use, 0 for null.
int32_t AnimFakeHash(ScriptingObject* text)
{
    // Zero for null matters to the state record test: a zeroed record then answers yes to a null
    // name.
    if (text == nullptr)
        return 0;
    // Kept unsigned so that long names wrap round instead of overflowing a signed value. "Hop"
    // goes 7*31+72 = 289, then 289*31+111 = 9070, then 9070*31+112 = 281282.
    uint32_t hash = 7;
    for (char c : AnimText(text))
        hash = hash * 31u + static_cast<unsigned char>(c);
    return static_cast<int32_t>(hash);
}
// Expected hashes come from the same function that is registered as StringToHash, so a test never
// has to spell out a number.
int32_t HashOf(const char* text)
{
    return AnimFakeHash(kvapi::ToBinding(srt::StringNew(text)));
}
// Gives floats one fixed spelling for the log. Infinities are written by hand because the C
// standard lets printf choose between "inf" and "infinity".
std::string Float(float value)
{
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[32];
    // %g drops trailing zeros, so 1.0f is logged as "1" and 0.25f as "0.25"; the expected texts
    // are written in that form.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The binding takes a hash only. A Play by name can reach this entry only after the script side
// has hashed the name.
void AnimFakePlay(ScriptingObject*, int32_t hash, int32_t layer, float time)
{
    g_AnimCalls.push_back("Play(" + std::to_string(hash) + "," + std::to_string(layer) + "," + Float(time) + ")");
}
// Duration comes before layer here, and the log keeps that order, so swapped arguments show up in
// the comparison.
void AnimFakeCrossFade(ScriptingObject*, int32_t hash, float duration, int32_t layer, float time)
{
    g_AnimCalls.push_back("CrossFade(" + std::to_string(hash) + "," + Float(duration) + "," + std::to_string(layer) +
                          "," + Float(time) + ")");
}
// Unlike Play and CrossFade, the parameter setters and the getter hand the name itself to the
// engine, so the text is logged and not a hash.
void AnimFakeSetBool(ScriptingObject*, ScriptingObject* name, bool value)
{
    g_AnimCalls.push_back("SetBoolString(" + AnimText(name) + "," + (value ? "true" : "false") + ")");
}
// Answers true for any name, so a wrapper that dropped the result and returned a zero value would
// be noticed.
bool AnimFakeGetBool(ScriptingObject*, ScriptingObject* name)
{
    g_AnimCalls.push_back("GetBoolString(" + AnimText(name) + ")");
    return true;
}
void AnimFakeSetTrigger(ScriptingObject*, ScriptingObject* name)
{
    g_AnimCalls.push_back("SetTriggerString(" + AnimText(name) + ")");
}
void AnimFakeResetTrigger(ScriptingObject*, ScriptingObject* name)
{
    g_AnimCalls.push_back("ResetTriggerString(" + AnimText(name) + ")");
}
// Builds the record slot by slot, as raw values in the engine's order, and leaves the other slots
// zero. The test reads it back through the named accessors, which ties each slot used here to its
// field.
kvapi::AnimatorStateInfoRecord AnimFakeStateInfo(ScriptingObject*, int32_t layer)
{
    kvapi::AnimatorStateInfoRecord record{};
    const float length = 2.5f;
    // Echoing the layer into the first slot lets one check cover both the argument and the
    // position: asking for layer 3 must give a short name hash of 3.
    record[0] = layer;
    // Copies the float's bit pattern into the slot; a plain assignment would convert the value
    // instead of keeping its bits.
    std::memcpy(&record[4], &length, sizeof length);
    record[8] = 1;
    return record;
}
void AudioFakePlay(ScriptingObject*, uint64_t delay)
{
    g_AnimCalls.push_back("AudioSource.Play(" + std::to_string(delay) + ")");
}
// Only the presence of the clip is logged, since its address differs from run to run.
void AudioFakeOneShot(ScriptingObject*, ScriptingObject* clip, float scale)
{
    g_AnimCalls.push_back(std::string("PlayOneShot(") + (clip != nullptr ? "clip" : "null") + "," + Float(scale) + ")");
}

// Handlers the audio callbacks call.
struct AudioApiHandlers : srt::Object
{
    KV_CLASS(AudioApiHandlers);
    // The handlers are static, which is why AudioHandler can build their delegates with a null
    // target.
    static void First(bool changed) { g_AnimCalls.push_back(std::string("first:") + (changed ? "true" : "false")); }
    static void Second(bool changed) { g_AnimCalls.push_back(std::string("second:") + (changed ? "true" : "false")); }
    // Writes into the first sample so that the caller can see whether it got its own array or a
    // copy. The array must hold at least one element.
    static void Read(srt::Array<float>* data)
    {
        g_AnimCalls.push_back("read:" + std::to_string(data->Length()));
        (*data)[0] = 0.5f;
    }
    static void Seek(int32_t position) { g_AnimCalls.push_back("seek:" + std::to_string(position)); }
};
// These are the names AudioHandler looks up; a handler that is not registered here cannot be
// turned into a delegate.
void AudioApiHandlers::RegisterClass(srt::ClassBuilder<AudioApiHandlers>& c)
{
    c.method<&AudioApiHandlers::First>("First");
    c.method<&AudioApiHandlers::Second>("Second");
    c.method<&AudioApiHandlers::Read>("Read");
    c.method<&AudioApiHandlers::Seek>("Seek");
}

// A behaviour script that overrides the notification with the controller playable.
struct EnterRecorder : StateMachineBehaviour
{
    KV_CLASS(EnterRecorder);
    // Logs one value from each record, so a record passed wrongly changes the text. The animator
    // is left out because the test passes null for it.
    void OnStateEnter(Animator*, AnimatorStateInfo info, int32_t layer, ControllerPlayable playable)
    {
        g_AnimCalls.push_back("enter:" + std::to_string(info.m_FullPath) + "," + std::to_string(layer) + "," +
                              std::to_string(playable.handle.handle.value) + "/" +
                              std::to_string(playable.handle.version));
    }
};
void EnterRecorder::RegisterClass(srt::ClassBuilder<EnterRecorder>& c)
{
    c.extends<StateMachineBehaviour>();
    // Registered under the base's notification name, so that a lookup by name and parameter count
    // on this class finds it.
    c.virtual_method<&EnterRecorder::OnStateEnter>("OnStateEnter");
}

const srt::ImageRegistration kAnimationAudioImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<AudioApiHandlers>("AnimationAudioTest", "Handlers");
        image.add<EnterRecorder>("AnimationAudioTest", "EnterRecorder");
    },
};
// The comma expression declares the image while statics are initialised, ahead of any SetUp that
// starts the runtime, and then yields true for SetUp to check.
const bool g_AnimationAudioImageAtStart =
    (srt::DeclareImage("ScriptAPIAnimationAudioTests.dll", kAnimationAudioImage, 1), true);

// Makes a new delegate of type D over one of the static handlers. Two calls with the same name
// give two separate objects, which the removal test relies on. The -1 leaves the parameter count
// open.
template <class D> D* AudioHandler(const char* method)
{
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), nullptr,
                                            srt::ClassGetMethodByName(srt::ClassOf<AudioApiHandlers>(), method, -1)));
}

class AnimationAudioApiTest : public ::testing::Test
{
protected:
    // Runs once, before the first SetUp, so the fakes are in place when the runtime starts. Each
    // name must match the one the script side asks for, and each fake's signature must match the
    // binding's, receiver first.
    static void SetUpTestSuite()
    {
        log_fake::RegisterLogFakes();
        srt::RegisterInternalCall("KavelEngine.Animator::StringToHash", &AnimFakeHash);
        srt::RegisterInternalCall("KavelEngine.Animator::Play", &AnimFakePlay);
        srt::RegisterInternalCall("KavelEngine.Animator::CrossFade", &AnimFakeCrossFade);
        srt::RegisterInternalCall("KavelEngine.Animator::SetBoolString", &AnimFakeSetBool);
        srt::RegisterInternalCall("KavelEngine.Animator::GetBoolString", &AnimFakeGetBool);
        srt::RegisterInternalCall("KavelEngine.Animator::SetTriggerString", &AnimFakeSetTrigger);
        srt::RegisterInternalCall("KavelEngine.Animator::ResetTriggerString", &AnimFakeResetTrigger);
        srt::RegisterInternalCall("KavelEngine.Animator::GetCurrentAnimatorStateInfo", &AnimFakeStateInfo);
        srt::RegisterInternalCall("KavelEngine.AudioSource::Play", &AudioFakePlay);
        srt::RegisterInternalCall("KavelEngine.AudioSource::PlayOneShot", &AudioFakeOneShot);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // runtime that did not start.
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_AnimationAudioImageAtStart);
        g_AnimCalls.clear();
        // Entries left by an earlier test are taken and dropped here, since the event test
        // compares the whole list of logged types.
        log_fake::LogFakeTake();
        // The handler is static and outlives a test. Without this reset the callback test's first
        // check, that nothing runs, would depend on test order.
        AudioSettings::OnAudioConfigurationChanged = nullptr;
    }
    // One native object backs every wrapper of a test. The fakes ignore their receiver, so
    // animator, source and clip can share it.
    FakeNativeObject m_Native{0, 42};
};

TEST_F(AnimationAudioApiTest, AnimatorMembersByNameHashOrForwardWithTheirDefaults)
{
    Animator* animator = NewWrapper<Animator>(&m_Native);
    const int32_t run = HashOf("Run");
    // The form by name and the form by hash must give the same log line, with layer -1 and time
    // minus infinity where the caller leaves them out.
    animator->Play(srt::StringNew("Run"));
    animator->Play(srt::StringNew("Run"), 2, 0.5f);
    animator->Play(run);
    animator->CrossFade(run, 0.25f);
    animator->CrossFade(run, 0.25f, 1, 0.75f);
    animator->SetBool(srt::StringNew("Walking"), true);
    EXPECT_TRUE(animator->GetBool(srt::StringNew("Walking")));
    animator->SetTrigger(srt::StringNew("Jump"));
    // A null name is not rejected on the script side; it reaches the binding as null and is logged
    // that way.
    animator->ResetTrigger(nullptr);
    const std::string hash = std::to_string(run);
    EXPECT_EQ(g_AnimCalls, (std::vector<std::string>{
                               "Play(" + hash + ",-1,-inf)",
                               "Play(" + hash + ",2,0.5)",
                               "Play(" + hash + ",-1,-inf)",
                               "CrossFade(" + hash + ",0.25,-1,-inf)",
                               "CrossFade(" + hash + ",0.25,1,0.75)",
                               "SetBoolString(Walking,true)",
                               "GetBoolString(Walking)",
                               "SetTriggerString(Jump)",
                               "ResetTriggerString(null)",
                           }));

    // The record comes back by value with its fields in the engine's order.
    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(3);
    // The fake put the requested layer into this slot, so 3 shows that the layer arrived and that
    // the slot is the short name's.
    EXPECT_EQ(info.get_shortNameHash(), 3);
    EXPECT_EQ(info.get_length(), 2.5f);
    EXPECT_TRUE(info.get_loop());

    // The by-name members are on the class for scripts that look them up.
    for (const char* member : {"GetBool", "SetBool", "SetTrigger", "ResetTrigger", "Play", "CrossFade",
                               "StringToHash", "get_runtimeAnimatorController", "GetNextAnimatorStateInfo"})
        EXPECT_NE(srt::ClassGetMethodByName(srt::ClassOf<Animator>(), member, -1), nullptr) << member;
}

TEST_F(AnimationAudioApiTest, StateAndTransitionRecordsTestNamesAndBits)
{
    // Works out to 9153136 with the fake hash, so the small numbers used as other hashes below
    // cannot match it by accident.
    const int32_t walk = HashOf("Walk");
    struct Case
    {
        int32_t shortName, path, fullPath;
        bool matches;
    };
    // IsName accepts a match in any one of three fields. Each of the first three rows puts the
    // hash in just one of them, and the last row in none.
    const Case cases[] = {
        {1, 2, walk, true},       // the full path matches though the short name differs
        {walk, 2, 3, true},       // the short name
        {1, walk, 3, true},       // the path
        {1, 2, 3, false},
    };
    for (const Case& c : cases)
    {
        AnimatorStateInfo info{};
        info.m_Name = c.shortName;
        info.m_Path = c.path;
        info.m_FullPath = c.fullPath;
        EXPECT_EQ(info.IsName(srt::StringNew("Walk")), c.matches) << c.shortName << "," << c.path;
    }
    AnimatorStateInfo tagged{};
    tagged.m_Tag = HashOf("Attack");
    EXPECT_TRUE(tagged.IsTag(srt::StringNew("Attack")));
    // The tag test looks at the tag alone, and "Walk" is not the tag of this record.
    EXPECT_FALSE(tagged.IsTag(srt::StringNew("Walk")));
    EXPECT_FALSE(tagged.get_loop());
    AnimatorStateInfo empty{};
    EXPECT_TRUE(empty.IsName(nullptr)); // a null name hashes to 0, as every field of a zero record

    AnimatorTransitionInfo transition{};
    // Each hash field gets a different value, so the checks below tell apart which one is
    // compared: "Hop" is only the user name and must fail IsName, yet pass IsUserName.
    transition.m_FullPath = 5;
    transition.m_Name = walk;
    transition.m_UserName = HashOf("Hop");
    EXPECT_TRUE(transition.IsName(srt::StringNew("Walk")));
    EXPECT_FALSE(transition.IsName(srt::StringNew("Hop")));
    EXPECT_TRUE(transition.IsUserName(srt::StringNew("Hop")));
    // Entry is the bit worth 2 and exit the bit worth 4. The rows cover neither, a lower bit that
    // means neither, each alone, and 6 = 2 + 4 for both.
    const std::pair<int32_t, std::pair<bool, bool>> bits[] = {
        {0, {false, false}}, {1, {false, false}}, {2, {true, false}}, {4, {false, true}}, {6, {true, true}}};
    for (const auto& [type, expected] : bits)
    {
        transition.m_TransitionType = type;
        EXPECT_EQ(transition.get_entry(), expected.first) << type;
        EXPECT_EQ(transition.get_exit(), expected.second) << type;
    }
    // The path hash carries the deprecation text.
    const srt::Method* pathHash = srt::ClassGetMethodByName(srt::ClassOf<AnimatorStateInfo>(), "get_pathHash", 0);
    // Stops the test here if the getter is not found, since the next check needs the method.
    ASSERT_NE(pathHash, nullptr);
    ASSERT_TRUE(srt::MethodHasAttribute(pathHash, srt::ClassOf<kvapi::ObsoleteAttribute>()));
}

TEST_F(AnimationAudioApiTest, AnimationEventFieldsAccessorsSourceChecksAndHash)
{
    auto* event = static_cast<AnimationEvent*>(srt::ObjectNew(srt::ClassOf<AnimationEvent>()));
    srt::Object* thrown = nullptr;
    // Allocation and construction are separate steps. The empty strings checked below come from
    // the constructor, and an exception it raises lands in thrown.
    srt::ObjectRunConstructor(event, &thrown);
    ASSERT_EQ(thrown, nullptr);
    EXPECT_EQ(srt::StringToUTF8(event->get_functionName()), "");
    EXPECT_EQ(srt::StringToUTF8(event->get_stringParameter()), "");
    EXPECT_EQ(event->get_time(), 0.0f);
    EXPECT_EQ(event->get_objectReferenceParameter(), nullptr);
    EXPECT_FALSE(event->get_isFiredByLegacy());
    EXPECT_FALSE(event->get_isFiredByAnimator());

    event->set_stringParameter(srt::StringNew("step"));
    // The data accessor reads the same value that set_stringParameter stored.
    EXPECT_EQ(srt::StringToUTF8(event->get_data()), "step");

    // The engine fills the fields in declared order; the records sit inline.
    std::vector<std::string> fields;
    // Compares names and order together, so adding, renaming or moving a field fails here and
    // points to the layout the engine writes into.
    for (const srt::Field* field : srt::ClassOf<AnimationEvent>()->fields)
        fields.push_back(field->name);
    EXPECT_EQ(fields, (std::vector<std::string>{"m_Time", "m_FunctionName", "m_StringParameter",
                                                "m_ObjectReferenceParameter", "m_FloatParameter", "m_IntParameter",
                                                "m_MessageOptions", "m_Source", "m_StateSender", "m_AnimatorStateInfo",
                                                "m_AnimatorClipInfo"}));

    // An accessor of the other source logs an error and returns what is stored.
    event->m_AnimatorStateInfo.m_FullPath = 77;
    // With source 1 the state info and clip info accessors each log an error, while the animation
    // state accessor does not.
    event->m_Source = 1;
    EXPECT_EQ(event->get_animatorStateInfo().m_FullPath, 77);
    EXPECT_EQ(event->get_animatorClipInfo().m_Weight, 0.0f);
    EXPECT_EQ(event->get_animationState(), nullptr);
    // With source 2 it is the other way round: state info is read quietly and the animation state
    // logs.
    event->m_Source = 2;
    EXPECT_EQ(event->get_animatorStateInfo().m_FullPath, 77);
    // The result is dropped because only the log entry matters here.
    event->get_animationState();
    std::vector<int32_t> types;
    for (const log_fake::LogFakeEntry& entry : log_fake::LogFakeTake())
        types.push_back(entry.type);
    // Five accessor calls give three entries: two under source 1 and one under source 2.
    EXPECT_EQ(types, (std::vector<int32_t>{0, 0, 0}));

    event->set_functionName(srt::StringNew("OnStep"));
    event->set_time(0.75f);
    // Name hash times 33 plus the hash of the boxed time, in unsigned arithmetic so that it wraps;
    // hashes of 2 and 5 would give 71. The time is boxed because the hash function takes an
    // object.
    const int32_t expected = static_cast<int32_t>(
        static_cast<uint32_t>(srt::ObjectGetHashCode(srt::StringNew("OnStep"))) * 33u +
        static_cast<uint32_t>(srt::ObjectGetHashCode(srt::Box(0.75f))));
    EXPECT_EQ(event->GetHashCode(), expected);
    // The hash needs the name object, so a null name raises instead of counting as 0.
    event->set_functionName(nullptr);
    EXPECT_EQ(RaisedBy([&] { event->GetHashCode(); }), "System.NullReferenceException: Object reference not set to an instance of an object.");
}

TEST_F(AnimationAudioApiTest, AudioSourceShortFormsPassTheirFixedDefaults)
{
    AudioSource* source = NewWrapper<AudioSource>(&m_Native);
    AudioClip* clip = NewWrapper<AudioClip>(&m_Native);
    // The short forms fill in a delay of 0 and a volume scale of 1 before they reach the binding.
    source->Play();
    source->PlayOneShot(clip);
    source->PlayOneShot(clip, 0.25f);
    EXPECT_EQ(g_AnimCalls,
              (std::vector<std::string>{"AudioSource.Play(0)", "PlayOneShot(clip,1)", "PlayOneShot(clip,0.25)"}));
}

TEST_F(AnimationAudioApiTest, TheAudioCallbacksTheEngineCallsRunOnlyWhatIsSet)
{
    using Handler_ = AudioSettings::AudioConfigurationChangeHandler;
    // With no handler set, the engine's call must do nothing and not raise.
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    EXPECT_TRUE(g_AnimCalls.empty());
    // Handlers add up and run in the order they were added, so one change logs "first:true" and
    // then "second:true".
    AudioSettings::add_OnAudioConfigurationChanged(AudioHandler<Handler_>("First"));
    AudioSettings::add_OnAudioConfigurationChanged(AudioHandler<Handler_>("Second"));
    AudioSettings::InvokeOnAudioConfigurationChanged(true);
    // This is a newly built delegate, not the one added above. Removal therefore has to match by
    // method and target, not by object identity.
    AudioSettings::remove_OnAudioConfigurationChanged(AudioHandler<Handler_>("First"));
    AudioSettings::InvokeOnAudioConfigurationChanged(false);
    EXPECT_EQ(g_AnimCalls, (std::vector<std::string>{"first:true", "second:true", "second:false"}));

    // The engine finds the entries by name.
    g_AnimCalls.clear();
    AudioClip* clip = NewWrapper<AudioClip>(&m_Native);
    const srt::Method* read = srt::ClassGetMethodByName(srt::ClassOf<AudioClip>(), "InvokePCMReaderCallback_Internal", 1);
    const srt::Method* seek =
        srt::ClassGetMethodByName(srt::ClassOf<AudioClip>(), "InvokePCMSetPositionCallback_Internal", 1);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(seek, nullptr);
    auto* samples = srt::Array<float>::New(4);
    int32_t position = 480;
    // Invoke arguments follow one rule: a reference such as the array is passed as itself, a value
    // such as the position by its address.
    void* readArgs[] = {samples};
    void* seekArgs[] = {&position};
    srt::Object* thrown = nullptr;
    srt::MethodInvoke(read, clip, readArgs, &thrown, false);
    srt::MethodInvoke(seek, clip, seekArgs, &thrown, false);
    // Both entries must accept a clip whose callbacks are still null.
    EXPECT_TRUE(g_AnimCalls.empty()) << "no callbacks set";
    // The callbacks are fields of this clip, whereas the configuration handler above is shared by
    // the whole class.
    clip->m_PCMReaderCallback = AudioHandler<AudioClip::PCMReaderCallback>("Read");
    clip->m_PCMSetPositionCallback = AudioHandler<AudioClip::PCMSetPositionCallback>("Seek");
    srt::MethodInvoke(read, clip, readArgs, &thrown, false);
    srt::MethodInvoke(seek, clip, seekArgs, &thrown, false);
    EXPECT_EQ(thrown, nullptr);
    EXPECT_EQ(g_AnimCalls, (std::vector<std::string>{"read:4", "seek:480"}));
    // The handler's write is visible in the caller's array, so the samples were passed on without
    // a copy.
    EXPECT_EQ((*samples)[0], 0.5f);

    // Handlers over native functions: the samples' address, null for no array.
    static std::vector<const float*> s_Addresses;
    // The list is static because a lambda that captures cannot become a plain function pointer. It
    // is cleared since statics survive when the test is repeated in one process.
    s_Addresses.clear();
    AudioClip::PCMReaderCallback* native =
        AudioClip::PCMReaderCallback::FromNativeFunction([](float* data) { s_Addresses.push_back(data); });
    native->Invoke(samples);
    native->Invoke(nullptr);
    // Equal addresses show that the native function gets the array's own storage; a null array
    // arrives as a null pointer.
    EXPECT_EQ(s_Addresses, (std::vector<const float*>{samples->data(), nullptr}));
    static std::vector<std::string> s_Native;
    s_Native.clear();
    AudioSettings::AudioConfigurationChangeHandler::FromNativeFunction(
        [](bool changed) { s_Native.push_back(changed ? "true" : "false"); })
        ->BeginInvoke(true, nullptr, nullptr);
    AudioClip::PCMSetPositionCallback::FromNativeFunction([](int32_t at) { s_Native.push_back(std::to_string(at)); })
        ->Invoke(9);
    // "true" has to come before "9" although nothing waits in between, so BeginInvoke must already
    // have run the function by then.
    EXPECT_EQ(s_Native, (std::vector<std::string>{"true", "9"}));
}

TEST_F(AnimationAudioApiTest, StateMachineBehaviourOverloadsAreTheOnesTheEngineLooksUp)
{
    // Fourteen empty notifications on the base, in the two parameter lists the engine accepts.
    int count = 0;
    // With a start position of 0, rfind matches only at the beginning, so this counts the names
    // that start with "On".
    for (const srt::Method* method : srt::ClassOf<StateMachineBehaviour>()->methods)
        count += std::string(method->name).rfind("On", 0) == 0 ? 1 : 0;
    EXPECT_EQ(count, 14);
    const srt::Class* script = srt::ClassFromName(srt::ImageOpen("ScriptAPIAnimationAudioTests.dll"),
                                                  "AnimationAudioTest", "EnterRecorder");
    ASSERT_NE(script, nullptr);
    // The count of 4 selects the overload that takes the playable, which is the one the recorder
    // overrides.
    const srt::Method* enter = srt::ClassGetMethodByName(script, "OnStateEnter", 4);
    ASSERT_NE(enter, nullptr);
    ASSERT_EQ(enter->params.size(), 4u);
    EXPECT_EQ(enter->params[0]->klass, srt::ClassOf<Animator>());
    EXPECT_EQ(enter->params[1]->klass, srt::ClassOf<AnimatorStateInfo>());
    EXPECT_EQ(enter->params[2]->klass, srt::ClassOf<int32_t>());
    // The recorder writes this parameter as ControllerPlayable; the registered type has to be this
    // class for the signature to match.
    EXPECT_EQ(enter->params[3]->klass, srt::ClassOf<Experimental::Director::AnimatorControllerPlayable>());

    // Called as the engine calls it: the records by address.
    srt::Object* behaviour = srt::ObjectNew(script);
    AnimatorStateInfo info{};
    info.m_FullPath = 31;
    int32_t layer = 1;
    Experimental::Director::AnimatorControllerPlayable playable{};
    playable.handle.handle.value = 0x1234;
    playable.handle.version = 3;
    // The animator is a reference and is passed as null, which the handler never reads. The three
    // values go by address, so the locals must outlive the call.
    void* args[] = {nullptr, &info, &layer, &playable};
    srt::Object* thrown = nullptr;
    srt::MethodInvoke(enter, behaviour, args, &thrown, false);
    EXPECT_EQ(thrown, nullptr);
    // 0x1234 is 4660 in decimal, so the full text is "enter:31,1,4660/3".
    EXPECT_EQ(g_AnimCalls, (std::vector<std::string>{"enter:31,1," + std::to_string(0x1234) + "/3"}));
}
} // namespace
