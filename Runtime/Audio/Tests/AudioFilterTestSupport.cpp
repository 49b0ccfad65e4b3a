/*
 * Supplies the script side of the audio filter tests: two script images built from C++ classes,
 * and a fixture that runs them inside the engine. The images are declared during static
 * initialisation, the runtime starts once for the program, and each SetUp then loads the
 * assemblies and installs the hooks and passes. AddFilterScript finds a class by its image,
 * namespace and name, and attaches it to a game object. When its filter method runs, the script
 * writes to a shared record that the tests read. Names therefore have to agree between image
 * declaration, class registration and lookup.
 */
#include "Runtime/Audio/Tests/AudioFilterTestSupport.h"

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <limits>

namespace audio_filter_image
{
using namespace srt;

// Root of the script-side class chain. Each struct below names its parent twice, as the C++ base
// and in extends, and the two must agree.
struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};
struct ComponentClass : EngineObject
{
    KV_CLASS(ComponentClass);
};
struct BehaviourClass : ComponentClass
{
    KV_CLASS(BehaviourClass);
};
struct MonoBehaviourClass : BehaviourClass
{
    KV_CLASS(MonoBehaviourClass);
};

// The call count is raised last. A thread that sees the new count therefore also sees the length,
// channels and array stored before it. A null array is recorded as length -1. The array is kept as
// a bare address, and nothing here keeps the object itself alive.
void RecordFilterCall(Array<float>* data, int32_t channels)
{
    audiotest::FilterCallRecord& record = audiotest::FilterCalls();
    record.lastLength.store(data != nullptr ? data->Length() : -1);
    record.lastChannels.store(channels);
    record.lastArray.store(data);
    record.calls.fetch_add(1);
}

// Changes the samples in place, so 0.25 comes out as -0.25 and a test can tell processed sound
// from untouched sound.
struct NegatingFilter : MonoBehaviourClass
{
    KV_CLASS(NegatingFilter);
    void OnAudioFilterRead(Array<float>* data, int32_t channels)
    {
        RecordFilterCall(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            (*data)[i] = -(*data)[i];
    }
};
// Fills the buffer with 7.0 before raising, so a caller that used the samples in spite of the
// exception would show it in the output.
struct ThrowingFilter : MonoBehaviourClass
{
    KV_CLASS(ThrowingFilter);
    void OnAudioFilterRead(Array<float>* data, int32_t channels)
    {
        RecordFilterCall(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            (*data)[i] = 7.0f;
        RaiseInvalidOperation("filter failed");
    }
};
// Succeeds as a call but leaves samples that are not numbers, the case where the result and not
// the call is bad.
struct NaNFilter : MonoBehaviourClass
{
    KV_CLASS(NaNFilter);
    void OnAudioFilterRead(Array<float>* data, int32_t channels)
    {
        RecordFilterCall(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            (*data)[i] = std::numeric_limits<float>::quiet_NaN();
    }
};
// Leaves the samples as they are, so the record is the only trace of the call.
struct EarlyFilter : MonoBehaviourClass
{
    KV_CLASS(EarlyFilter);
    void OnAudioFilterRead(Array<float>* data, int32_t channels) { RecordFilterCall(data, channels); }
};
// Has no OnAudioFilterRead, which makes it the counterexample: a script that is not a filter.
struct PlainScript : MonoBehaviourClass
{
    KV_CLASS(PlainScript);
};

void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr", Private);
}
void ComponentClass::RegisterClass(ClassBuilder<ComponentClass>& c)
{
    c.extends<EngineObject>();
}
void BehaviourClass::RegisterClass(ClassBuilder<BehaviourClass>& c)
{
    c.extends<ComponentClass>();
}
void MonoBehaviourClass::RegisterClass(ClassBuilder<MonoBehaviourClass>& c)
{
    c.extends<BehaviourClass>();
}
void NegatingFilter::RegisterClass(ClassBuilder<NegatingFilter>& c)
{
    c.extends<MonoBehaviourClass>();
    // The string is the name under which the method is registered for the script class;
    // PlainScript differs from the filters by lacking this line.
    c.method<&NegatingFilter::OnAudioFilterRead>("OnAudioFilterRead");
}
void ThrowingFilter::RegisterClass(ClassBuilder<ThrowingFilter>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&ThrowingFilter::OnAudioFilterRead>("OnAudioFilterRead");
}
void NaNFilter::RegisterClass(ClassBuilder<NaNFilter>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&NaNFilter::OnAudioFilterRead>("OnAudioFilterRead");
}
void EarlyFilter::RegisterClass(ClassBuilder<EarlyFilter>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&EarlyFilter::OnAudioFilterRead>("OnAudioFilterRead");
}
void PlainScript::RegisterClass(ClassBuilder<PlainScript>& c)
{
    c.extends<MonoBehaviourClass>();
}

// The registered names drop the "Class" suffix of the structs, and EngineObject appears as
// "Object".
void RegisterEngineImage(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<MonoBehaviourClass>("KavelEngine", "MonoBehaviour");
}
// These names are repeated in AddFilterScript, so a rename has to be made in both places.
void RegisterFilterImage(ImageBuilder& image)
{
    image.add<NegatingFilter>("AudioFilterTest", "NegatingFilter");
    image.add<ThrowingFilter>("AudioFilterTest", "ThrowingFilter");
    image.add<NaNFilter>("AudioFilterTest", "NaNFilter");
    image.add<EarlyFilter>("AudioFilterTest", "EarlyFilter");
    image.add<PlainScript>("AudioFilterTest", "PlainScript");
}
// The length of each table is passed to DeclareImage by hand as 1, so adding an entry means
// changing that count too.
const ImageRegistration kEngineImage[] = {&RegisterEngineImage};
const ImageRegistration kFilterImage[] = {&RegisterFilterImage};
// Declared before the runtime starts.
const bool g_AudioFilterImages = (DeclareImage("KavelEngine.dll", kEngineImage, 1),
                                  DeclareImage("AudioFilterScripts.dll", kFilterImage, 1), true);
} // namespace audio_filter_image

namespace audiotest
{
// One record serves all scripts and tests. It is built on first use, so it does not depend on the
// order of static initialisation.
FilterCallRecord& FilterCalls()
{
    static FilterCallRecord record;
    return record;
}

// Uses a runtime that is already running and otherwise starts it. The result is remembered, so a
// failed start is not tried again and each later test fails with the same answer.
bool StartAudioScriptRuntime()
{
    // Started once for the program (the runtime cannot start twice).
    static const bool started =
        audio_filter_image::g_AudioFilterImages && (srt::IsRunning() || ScriptingStart("Kavel Root Domain"));
    return started;
}

void AudioFilterTest::SetUp()
{
    // A failure here leaves SetUp at once. GoogleTest then skips the test body but still runs
    // TearDown, which has to cope with members that were never set.
    ASSERT_TRUE(StartAudioScriptRuntime()) << srt::StartError();
    // Just the count is reset. The last length, channels and array keep the values of an earlier
    // test until a filter runs again.
    FilterCalls().calls = 0;
    // Rows without an initialise or cleanup step carry null for it.
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
        {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {AudioListener::kClassID, &AudioListener::RegisterClass, &AudioListener::InitializeClass,
         &AudioListener::CleanupClass},
    };
    for (const auto& c : classes)
        RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
    AudioSourceTest::SetUp();
    m_Scripts = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    // The names must equal those given to DeclareImage, and they have to be set before
    // AwakeAfterLoad is called on the manager.
    m_Scripts->SetAssemblyNames({"KavelEngine.dll", "AudioFilterScripts.dll"});
    m_Scripts->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    MonoBehaviourModuleHooks hooks;
    FillAudioFilterHooks(hooks);
    SetMonoBehaviourModuleHooks(&hooks);
    InitializeAudioModule();
    // Saved before the two installs below change the passes, so that TearDown can put back what
    // was there.
    m_SavedPasses = GetAudioClassPasses();
    InstallAudioSourcePasses();
    InstallAudioFilterPasses();
    // Messages written during set-up must not count in a test that checks the log.
    m_Log.clear();
}

// Takes things down from the users to what they use: behaviours before the scripts they refer to,
// and the script manager after both. The base fixture goes last, as it was set up before them.
void AudioFilterTest::TearDown()
{
    DestroyLiveObjectsOfClass(MonoBehaviour::kClassID);
    DestroyLiveObjectsOfClass(AudioListener::kClassID);
    DestroyLiveObjectsOfClass(MonoScript::kClassID);
    CleanupAudioModule();
    GetAudioClassPasses() = m_SavedPasses;
    SetMonoBehaviourModuleHooks(nullptr);
    // Null when SetUp stopped before the manager was produced.
    if (m_Scripts != nullptr)
        DestroySingleObject(m_Scripts);
    m_Scripts = nullptr;
    RemoveScriptBehaviourHooks();
    SetObjectScriptingHooks(nullptr);
    AudioSourceTest::TearDown();
}

// Attaches one of the test scripts. The MonoScript for a class is looked up first and made if
// there is none, so adding the same filter twice shares one script object.
MonoBehaviour* AudioFilterTest::AddFilterScript(GameObject& gameObject, FilterScript script, bool enabled)
{
    // Indexed by the value of FilterScript, so the order here must follow the enumerators.
    static const char* const kNames[] = {"NegatingFilter", "ThrowingFilter", "NaNFilter", "EarlyFilter",
                                         "PlainScript"};
    const char* name = kNames[static_cast<int>(script)];
    ScriptingClassPtr klass = FindScriptingClass("AudioFilterScripts.dll", "AudioFilterTest", name);
    MonoScript* monoScript = FindScriptByClass(klass);
    if (monoScript == nullptr)
    {
        monoScript = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
        monoScript->ResetToDefaults();
        monoScript->Init("", name, "AudioFilterTest", "AudioFilterScripts.dll", false);
        monoScript->AwakeAfterLoad(4);
    }
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    // The enabled state and the script are set before the behaviour is added, so it is complete
    // when the game object receives it.
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<MonoScript>(monoScript), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

AudioListener* AudioFilterTest::AddListener(GameObject& gameObject)
{
    AudioListener* listener = static_cast<AudioListener*>(::Object::Produce(AudioListener::kClassID));
    listener->ResetToDefaults();
    gameObject.AddComponentInternal(listener);
    return listener;
}

// The filter object is kept as the user data of the behaviour's DSP. A behaviour without a DSP
// gives null, which lets a test check that no filter was made.
AudioCustomFilter* AudioFilterTest::FilterOf(MonoBehaviour& behaviour)
{
    FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour.GetAudioFilterDSP());
    AudioCustomFilter* filter = nullptr;
    if (dsp != nullptr)
        dsp->getUserData(reinterpret_cast<void**>(&filter));
    return filter;
}
} // namespace audiotest
