// Behaviours of a test image drive the default data's Animator and sound
// through the scripting API on the running player: a trigger set by name in
// Update changes the controller's state, and a one-shot of the scene's clip
// is heard. The script runtime starts once per process, hence the fresh copies.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Audio/AudioBindings.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/PlayerPause.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/Tests/PlayerSceneChecks.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "ScriptAPI/Animation/Animation.h"
#include "ScriptAPI/Audio/Audio.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstring>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

using namespace player_scene_checks;

namespace
{
// The component of that type name on the named game object, as a script finds it.
srt::Object* ScriptComponentOf(const char* object, const char* type)
{
    // Find answers null for a name no object has, and that null is passed on instead of being
    // dereferenced for its transform.
    KavelEngine::Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(object));
    if (found == nullptr)
        return nullptr;
    // The component is looked up by type name and handed back as a plain object, so the callers
    // check its class before they cast it.
    return found->get_transform()->GetComponent(srt::StringNew(type)).object();
}

// Sets the scene's trigger by name in the Update after the test asks for it.
struct OnPlayerAnimatorDriver : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerAnimatorDriver);
    // The flags are static because the test never holds the script instance: it sets s_Fire from
    // outside and reads the outcome afterwards. A fresh process per test means they start out
    // false.
    static inline bool s_Fire = false;
    static inline bool s_WrongClass = false;
    void Update()
    {
        if (!s_Fire)
            return;
        // Cleared before the lookup, so one request leads to one attempt even when the lookup
        // fails. A cleared flag also tells the test that Update really ran.
        s_Fire = false;
        srt::Object* animator = ScriptComponentOf(tools::kAnimatorSceneObject, "Animator");
        // The static_cast below checks nothing itself, so the wrapper's class has to be
        // established here. A missing component takes the same path and sets s_WrongClass too.
        if (animator == nullptr || !srt::ObjectIsInstanceOf(animator, srt::ClassOf<KavelEngine::Animator>()))
        {
            s_WrongClass = true;
            return;
        }
        static_cast<KavelEngine::Animator*>(animator)->SetTrigger(srt::StringNew(tools::kAnimatorSceneTrigger));
    }
};
void OnPlayerAnimatorDriver::RegisterClass(srt::ClassBuilder<OnPlayerAnimatorDriver>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    // Update is registered under the name the engine calls each frame; being private to scripts
    // does not keep it from being called.
    c.method<&OnPlayerAnimatorDriver::Update>("Update", srt::Private);
}

// Plays the scene source's clip once, at full scale, when the test asks for it.
struct OnPlayerSoundDriver : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerSoundDriver);
    static inline bool s_Fire = false;
    // Set when the source is absent as well as when its wrapper has another class.
    static inline bool s_Missing = false;
    void Update()
    {
        if (!s_Fire)
            return;
        // Dropped first, as in the animator driver: otherwise a frame that finds no source would
        // try again in every later frame.
        s_Fire = false;
        srt::Object* source = ScriptComponentOf("Sound", "AudioSource");
        if (source == nullptr || !srt::ObjectIsInstanceOf(source, srt::ClassOf<KavelEngine::AudioSource>()))
        {
            s_Missing = true;
            return;
        }
        auto* audio = static_cast<KavelEngine::AudioSource*>(source);
        // The clip is the one the source itself refers to, so the one-shot needs no asset lookup.
        // It is heard even though the test has stopped the source's own play.
        audio->PlayOneShot(audio->get_clip().object());
    }
};
void OnPlayerSoundDriver::RegisterClass(srt::ClassBuilder<OnPlayerSoundDriver>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&OnPlayerSoundDriver::Update>("Update", srt::Private);
}

// Receives an animation event's record: what it read of it.
struct OnPlayerEventReceiver : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerEventReceiver);
    // Empty until an event arrives. Each event replaces the whole list, so it describes the last
    // event only.
    static inline std::vector<std::string> s_Read;
    void OnStep(KavelEngine::AnimationEvent* event)
    {
        // State and clip are taken as values while the handler runs, and everything kept
        // afterwards is text, so nothing in s_Read refers to the event once the call is over.
        const KavelEngine::AnimatorStateInfo state = event->get_animatorStateInfo();
        const KavelEngine::AnimatorClipInfo clip = event->get_animatorClipInfo();
        KavelEngine::Ref<KavelEngine::Object> object = event->get_objectReferenceParameter();
        // Numbers become text through std::to_string, which gives floats six decimals: 1.5 reads
        // as 1.500000. The test builds its expectations with the same function, so the formats
        // agree. A null object reference is written as the word null.
        s_Read = {std::to_string(event->get_time()),
                  srt::StringToUTF8(event->get_functionName()),
                  srt::StringToUTF8(event->get_stringParameter()),
                  object != nullptr ? srt::StringToUTF8(object->get_name()) : "null",
                  std::to_string(event->get_floatParameter()),
                  std::to_string(event->get_intParameter()),
                  std::to_string(event->get_messageOptions()),
                  event->get_isFiredByAnimator() ? "animator" : "other",
                  std::to_string(state.get_fullPathHash()) + "/" + std::to_string(state.get_length()),
                  std::to_string(clip.m_ClipInstanceID) + "/" + std::to_string(clip.m_Weight)};
    }
};
void OnPlayerEventReceiver::RegisterClass(srt::ClassBuilder<OnPlayerEventReceiver>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&OnPlayerEventReceiver::OnStep>("OnStep");
}

// Overrides the entry notification that takes the controller playable: what
// the engine handed it.
struct OnPlayerEnterRecorder : KavelEngine::StateMachineBehaviour
{
    KV_CLASS(OnPlayerEnterRecorder);
    // Entries are appended, not replaced, so a notification that came twice or for another state
    // would remain visible to the test.
    static inline std::vector<std::string> s_Entered;
    void OnStateEnter(KavelEngine::Animator* animator, KavelEngine::AnimatorStateInfo info, int32_t layer,
                      ControllerPlayable playable)
    {
        // One entry reads as Animator ID, state hash, layer, then playable node and version, for
        // example 12,345,0,678/1. A null Animator is recorded as ID 0 so that the comparison fails
        // instead of the script crashing.
        s_Entered.push_back(std::to_string(animator != nullptr ? animator->GetInstanceID() : 0) + "," +
                            std::to_string(info.get_fullPathHash()) + "," + std::to_string(layer) + "," +
                            std::to_string(playable.handle.handle.value) + "/" +
                            std::to_string(playable.handle.version));
    }
};
void OnPlayerEnterRecorder::RegisterClass(srt::ClassBuilder<OnPlayerEnterRecorder>& c)
{
    c.extends<KavelEngine::StateMachineBehaviour>();
    // Registered as a virtual, unlike the plain methods above, because the call has to reach it
    // through the base class's slot.
    c.virtual_method<&OnPlayerEnterRecorder::OnStateEnter>("OnStateEnter");
}

const srt::ImageRegistration kDriverImage[] = {
    [](srt::ImageBuilder& image)
    {
        // The names given here must equal the ones the tests list in options.behaviours, since the
        // data refers to a script by class name and image name.
        image.add<OnPlayerAnimatorDriver>("", "OnPlayerAnimatorDriver");
        image.add<OnPlayerSoundDriver>("", "OnPlayerSoundDriver");
        image.add<OnPlayerEventReceiver>("", "OnPlayerEventReceiver");
        image.add<OnPlayerEnterRecorder>("", "OnPlayerEnterRecorder");
    },
};
constexpr char kDriverImageName[] = "PlayerAnimatorScripts.dll";
// Uses the same name constant as the behaviours' entries, which ties the data's scripts to this
// image.
const PlayerTestImage kDriverTestImage{kDriverImageName, kDriverImage, std::size(kDriverImage)};

} // namespace

TEST_F(SandboxFixture, ATriggerSetByNameFromAScriptTakesTheDefaultControllerToItsSecondState)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            options.animatorScene = true;
            // The leading 0 selects the scene object that carries the behaviour, the one named by
            // SceneObjectName(0). The driver therefore sits on a different object than the
            // Animator and has to find it by name.
            options.behaviours = {{0, "OnPlayerAnimatorDriver", "", kDriverImageName}};
            StartPlayerWithScripts(m_Bundle, options, kDriverTestImage);
            // A failed ASSERT inside the helper leaves only the helper. Without this check the
            // test would go on with a player that did not start.
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* animated = FindLiveGameObject(tools::kAnimatorSceneObject);
            GameObject* hand = FindLiveGameObject(tools::kAnimatorSceneChild);
            ASSERT_NE(animated, nullptr);
            ASSERT_NE(hand, nullptr);
            auto* animator = static_cast<Animator*>(animated->QueryComponentExactClassID(Animator::kClassID));
            ASSERT_NE(animator, nullptr);
            Transform& child = *hand->QueryTransform();

            double played = 0;
            // Establishes the starting point: the child moves with the first clip while no trigger
            // is set, so the later change can be put down to the script.
            ExpectChildFollowsClip(child, 0, played, 4);
            // State hashes are taken from the full path, the layer's name, a dot and the state's
            // name.
            EXPECT_EQ(CurrentStateHash(*animator), Animator::StringToHash("Base Layer.Slide"));

            // Set between frames; the next Update consumes it and sets the trigger.
            OnPlayerAnimatorDriver::s_Fire = true;
            double lifted = 0;
            ExpectChildFollowsClip(child, 1, lifted, 12, true);
            // The value starts at zero and only the helper can raise it, so this shows that the
            // second clip really advanced and was not merely selected.
            EXPECT_GT(lifted, 0.05);
            EXPECT_FALSE(OnPlayerAnimatorDriver::s_WrongClass) << "the Animator's wrapper is no KavelEngine.Animator";
            // Needed beside the class check: s_WrongClass would also be false if Update had never
            // run.
            EXPECT_FALSE(OnPlayerAnimatorDriver::s_Fire);
            EXPECT_EQ(CurrentStateHash(*animator), Animator::StringToHash("Base Layer.Lift"));
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

TEST_F(SandboxFixture, AOneShotPlayedFromAScriptIsHeardFromTheKitsOutput)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            options.soundScene = true;
            options.behaviours = {{0, "OnPlayerSoundDriver", "", kDriverImageName}};
            StartPlayerWithScripts(m_Bundle, options, kDriverTestImage);
            if (::testing::Test::HasFatalFailure())
                return;
            SetPlayerPause(kPlayerRunning, false);
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            GameObject* sound = FindLiveGameObject("Sound");
            ASSERT_NE(sound, nullptr);
            auto* source = static_cast<AudioSource*>(sound->QueryComponentExactClassID(AudioSource::kClassID));
            ASSERT_NE(source, nullptr);

            // The scene's own looping play stopped: silence, until the script's one-shot.
            source->Stop(true);
            // A quarter of the sample rate, hence a quarter of a second of sound; a rate of 44100
            // would give 11025 samples.
            const unsigned long long quarter = tools::kSoundSceneRate / 4;
            PlayUntilMixed(system, quarter); // what was mixed before the stop took hold
            // Silence has to stay below 0.0001 and the one-shot has to exceed 0.01. The factor of
            // 100 between the two limits keeps faint residue from passing as the clip.
            EXPECT_LT(RootMeanSquare(PlayUntilMixed(system, quarter)), 1e-4);
            // The request is picked up by an Update that runs within the next PlayUntilMixed, so
            // the sound starts inside the stretch being measured.
            OnPlayerSoundDriver::s_Fire = true;
            EXPECT_GT(RootMeanSquare(PlayUntilMixed(system, quarter)), 0.01);
            EXPECT_FALSE(OnPlayerSoundDriver::s_Missing);
            EXPECT_FALSE(OnPlayerSoundDriver::s_Fire);

            // The audio entries the engine calls by name are there.
            EXPECT_NE(GetScriptingClassTable().method_AudioSettings_InvokeOnAudioConfigurationChanged, nullptr);
            EXPECT_NE(GetAudioScriptingClasses().invokePCMReaderCallback, nullptr);
            EXPECT_NE(GetAudioScriptingClasses().invokePCMSetPositionCallback, nullptr);
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// The engine fills the script's event record field by field: every field
// reads back as the event and the firing state and clip gave it.
TEST_F(SandboxFixture, AnAnimationEventHandlerReceivesTheCompleteRecord)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            options.behaviours = {{0, "OnPlayerEventReceiver", "", kDriverImageName}};
            StartPlayerWithScripts(m_Bundle, options, kDriverTestImage);
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* root = FindLiveGameObject(tools::SceneObjectName(0));
            ASSERT_NE(root, nullptr);
            ::AnimationEvent event;
            // The fields get values that differ from one another, so two fields swapped on the way
            // to the script would show up in the comparison.
            event.time = 0.5f;
            event.functionName = "OnStep";
            event.data = "left foot";
            event.objectReferenceParameter = PPtr<Object>(root);
            event.floatParameter = 1.5f;
            event.intParameter = 7;
            event.messageOptions = 1;
            ::AnimatorStateInfo state;
            state.values[kStateInfoFullPathHash] = 1234;
            const float length = 2.0f;
            // The slot takes the float's bits, 0x40000000 for 2.0, and not the number converted to
            // an integer. The script side reads the same bits back as a float.
            std::memcpy(&state.values[kStateInfoLength], &length, sizeof length);
            const ::AnimatorClipInfo clip{99, 0.25f};
            // The handler runs inside this call, so its record can be compared right away without
            // running a frame. The root's transform serves as the component whose game object
            // receives the event.
            EXPECT_TRUE(FireAnimationEvent(event, *root->QueryTransform(), nullptr, &state, &clip));
            EXPECT_EQ(OnPlayerEventReceiver::s_Read,
                      (std::vector<std::string>{std::to_string(0.5f), "OnStep", "left foot", tools::SceneObjectName(0),
                                                std::to_string(1.5f), "7", "1", "animator",
                                                "1234/" + std::to_string(2.0f), "99/" + std::to_string(0.25f)}));
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// A behaviour script on the default controller's second state: the engine
// calls its four-parameter entry notification with the Animator, the state
// and the Animator's own controller playable.
TEST_F(SandboxFixture, AStateMachineBehaviourScriptReceivesTheAnimatorsControllerPlayable)
{
    ExpectInFreshProcess(
        [this]
        {
            tools::DataFolderOptions options;
            options.objectsPerScene = 1;
            options.animatorScene = true;
            // Listed on the root only so that the data holds the class's script.
            options.behaviours = {{0, "OnPlayerEnterRecorder", "", kDriverImageName}};
            StartPlayerWithScripts(m_Bundle, options, kDriverTestImage);
            if (::testing::Test::HasFatalFailure())
                return;
            GameObject* animated = FindLiveGameObject(tools::kAnimatorSceneObject);
            ASSERT_NE(animated, nullptr);
            auto* animator = static_cast<Animator*>(animated->QueryComponentExactClassID(Animator::kClassID));
            ASSERT_NE(animator, nullptr);
            // The Animator may refer to another kind of runtime controller; the cast gives null
            // then, and the fields edited below exist only on this class.
            auto* controller = dynamic_cast<AnimatorController*>(animator->GetRuntimeAnimatorController());
            ASSERT_NE(controller, nullptr);
            MonoScript* script = FindScriptByClassName("OnPlayerEnterRecorder");
            ASSERT_NE(script, nullptr);
            // The behaviour is made by hand and belongs to no game object; the controller will
            // refer to it by instance ID. It gets its defaults first, so that they do not
            // overwrite the enabled flag and the script set after them.
            auto* behaviour = static_cast<MonoBehaviour*>(Object::Produce(MonoBehaviour::kClassID));
            behaviour->ResetToDefaults();
            behaviour->SetEnabled(true);
            behaviour->SetScript(PPtr<MonoScript>(script), nullptr);

            // Kept unsigned for the state key. The script reports the hash as a signed number, so
            // the expectation below casts it back: a hash of 0xFFFFFFFF would appear there as -1.
            const uint32_t lift = static_cast<uint32_t>(Animator::StringToHash("Base Layer.Lift"));
            kinetra::AnimatorControllerFields& fields = controller->GetFields();
            fields.m_StateMachineBehaviours.push_back({behaviour->GetInstanceID()});
            // The position of the entry just added, which is why it is computed after the push.
            // For a controller without behaviours it is 0.
            const uint32_t index = static_cast<uint32_t>(fields.m_StateMachineBehaviours.size() - 1);
            // Maps the Lift state on layer 0 to a range of one behaviour. With index 0 the range
            // is {0, 1} and the list below receives a single 0.
            fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs.push_back(
                {kinetra::StateKey{lift, 0}, kinetra::StateRange{index, 1}});
            fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices.push_back(index);
            // The Animator was already set up when the player started, so it is cleared and
            // initialized again to take in the edited fields. Both calls must follow the edits.
            animator->Clear();
            animator->EnsureInitialized();
            PlayerLoop(true);
            ASSERT_NE(animator->GetOwnPlayable(), nullptr);
            // The controller has started in its default state by now. The behaviour hangs on Lift
            // alone, so nothing may have been recorded yet.
            EXPECT_TRUE(OnPlayerEnterRecorder::s_Entered.empty());

            // The trigger is set from the engine side here, by hash, since no driver script is in
            // this scene. Stopping on any other answer keeps a wrong trigger name from looking
            // like a lost notification.
            ASSERT_EQ(animator->SetTrigger(static_cast<uint32_t>(Animator::StringToHash(tools::kAnimatorSceneTrigger))),
                      kParameterDone);
            // Two frames leave room for the transition to begin and the entry notification to
            // arrive.
            PlayerLoop(true);
            PlayerLoop(true);
            // Read after the Animator was rebuilt, so it names the playable now in use and not one
            // from before Clear.
            const PlayableHandle own = GetPlayableHandle(animator->GetOwnPlayable());
            // Comparing the whole list demands exactly one notification. The node's address is
            // written as an integer because the script's handle exposes it that way, and the
            // version must match as well.
            EXPECT_EQ(OnPlayerEnterRecorder::s_Entered,
                      (std::vector<std::string>{std::to_string(animator->GetInstanceID()) + "," +
                                                std::to_string(static_cast<int32_t>(lift)) + ",0," +
                                                std::to_string(reinterpret_cast<intptr_t>(own.node)) + "/" +
                                                std::to_string(own.version)}));
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
