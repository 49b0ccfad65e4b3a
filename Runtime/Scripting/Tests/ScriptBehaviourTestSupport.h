#pragma once

// Script classes of the test executable's own images and a small engine for
// the script behaviour tests: the real game object, behaviour and script
// classes, the message tables, the managers, a MonoManager that has loaded
// the test images, and the bridge's hooks. Test code only.

#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameObject.h"

#include <functional>
#include <string>
#include <vector>

class DelayedCallManager;
class MonoManager;
class TimeManager;

namespace behaviour_test
{
using namespace srt;

// What reached the scripts, in order ("Class.Method" or "Class.Method:value").
std::vector<std::string>& Calls();
// Runs inside every recorded call with (the script object, the call's name).
std::function<void(srt::Object*, const std::string&)>& Hook();
void Record(srt::Object* self, const std::string& what);

// Engine-side classes of the scripting assembly that the bridge looks up by name.
struct ScriptableObjectClass : scripting_test::EngineObject
{
    KV_CLASS(ScriptableObjectClass);
};
struct StateMachineBehaviourClass : ScriptableObjectClass
{
    KV_CLASS(StateMachineBehaviourClass);
};
struct SharedBetweenAnimators : Attribute_
{
    KV_CLASS(SharedBetweenAnimators);
};
struct TextureClass : scripting_test::EngineObject
{
    KV_CLASS(TextureClass);
};
struct RenderTextureClass : TextureClass
{
    KV_CLASS(RenderTextureClass);
};
struct BitStreamClass : srt::Object
{
    KV_CLASS(BitStreamClass);
};
struct NetworkMessageInfoClass : srt::Object
{
    KV_CLASS(NetworkMessageInfoClass);
};
struct SetupCoroutineClass : srt::Object
{
    KV_CLASS(SetupCoroutineClass);
    static void InvokeMember(srt::Object* target, String* name, srt::Object* argument);
};

// Requires a Receiver beside every NeedsReceiver.
struct AttributeHelperEngineClass : srt::Object
{
    KV_CLASS(AttributeHelperEngineClass);
    static Array<srt::Object*>* GetRequiredComponents(srt::Object* type);
};

// Records its life cycle and updates.
struct Recorder : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Recorder);
    void Awake() { Record(this, "Awake"); }
    void OnEnable() { Record(this, "OnEnable"); }
    void Start() { Record(this, "Start"); }
    void Update() { Record(this, "Update"); }
    void LateUpdate() { Record(this, "LateUpdate"); }
    void FixedUpdate() { Record(this, "FixedUpdate"); }
    void OnDisable() { Record(this, "OnDisable"); }
    void OnDestroy() { Record(this, "OnDestroy"); }
    void OnBecameVisible() { Record(this, "OnBecameVisible"); }
    void OnWillRenderObject() { Record(this, "OnWillRenderObject"); }
    void OnGUI() { Record(this, "OnGUI"); }
    void OnRenderObject() { Record(this, "OnRenderObject"); }
    void OnCollisionEnter(srt::Object*) { Record(this, "OnCollisionEnter"); }
    void OnLevelWasLoaded(int32_t level) { Record(this, "OnLevelWasLoaded:" + std::to_string(level)); }
    void OnTriggerStay() { Record(this, "OnTriggerStay"); }
};
// Overrides Update; a static FixedUpdate of its own is not a callback.
struct DerivedRecorder : Recorder
{
    KV_CLASS(DerivedRecorder);
    void UpdateDerived() { Record(this, "DerivedUpdate"); }
    static void StaticFixedUpdate() {}
};
// Only a static Update.
struct StaticUpdater : scripting_test::MonoBehaviourClass
{
    KV_CLASS(StaticUpdater);
    static void StaticUpdate() {}
};
// Start as a coroutine.
struct CoroutineStarter : scripting_test::MonoBehaviourClass
{
    KV_CLASS(CoroutineStarter);
    Enumerator Start();
    void Update() { Record(this, "Update"); }
};
// Every kind of bad signature.
struct BadSignatures : scripting_test::MonoBehaviourClass
{
    KV_CLASS(BadSignatures);
    Enumerator Update();
    void Awake(int32_t) { Record(this, "Awake"); }
    void OnRenderImage(RenderTextureClass*) {}
    void OnSerializeNetworkView(BitStreamClass*, NetworkMessageInfoClass*, int32_t) {}
    void OnCollisionExit(int32_t, int32_t) {}
    void OnApplicationQuit(bool) {}
    void OnAudioFilterRead(Array<float>*, int32_t) {}
};
// Image filters: one accepted through a base class parameter, one refused.
struct ImageEffectBase : scripting_test::MonoBehaviourClass
{
    KV_CLASS(ImageEffectBase);
    void OnRenderImage(RenderTextureClass*, TextureClass*) {}
};
struct ImageEffectWrong : scripting_test::MonoBehaviourClass
{
    KV_CLASS(ImageEffectWrong);
    void OnRenderImage(RenderTextureClass*, BitStreamClass*) {}
};
struct NetworkTwo : scripting_test::MonoBehaviourClass
{
    KV_CLASS(NetworkTwo);
    void OnSerializeNetworkView(BitStreamClass*) {}
};
// Classes that cannot be scripts.
struct AbstractScript : scripting_test::MonoBehaviourClass
{
    KV_CLASS(AbstractScript);
};
struct PlainClass : srt::Object
{
    KV_CLASS(PlainClass);
};
// Calls with one argument.
struct Receiver : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Receiver);
    void TakeFloat(float v) { Record(this, "TakeFloat:" + std::to_string(v)); }
    void TakeInt(int32_t v) { Record(this, "TakeInt:" + std::to_string(v)); }
    void TakeDouble(double v) { Record(this, "TakeDouble:" + std::to_string(v)); }
    void TakeTwo(int32_t, int32_t) { Record(this, "TakeTwo"); }
    void TakeNothing() { Record(this, "TakeNothing"); }
    void TakeObject(srt::Object*) { Record(this, "TakeObject"); }
    void Throw() { RaiseInvalidOperation("thrown by script"); }
    bool IsReady() { return true; }
    int32_t Add(int32_t a, int32_t b) { return a + b; }
    int32_t speed;
};
struct NeedsReceiver : scripting_test::MonoBehaviourClass
{
    KV_CLASS(NeedsReceiver);
};
// A scriptable object.
struct Settings : ScriptableObjectClass
{
    KV_CLASS(Settings);
    void Awake() { Record(this, "Awake"); }
    void OnEnable() { Record(this, "OnEnable"); }
    void OnDisable() { Record(this, "OnDisable"); }
    void OnDestroy() { Record(this, "OnDestroy"); }
};
struct StateLogic : StateMachineBehaviourClass
{
    KV_CLASS(StateLogic);
    void Update() { Record(this, "Update"); }
    void OnBecameVisible() { Record(this, "OnBecameVisible"); }
};

// The runtime with the test images, the object model with the real classes,
// an active scene and the managers; every object alive is destroyed at the end.
class ScriptBehaviourTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A script asset of the class, registered.
    MonoScript* MakeScript(ScriptingClassPtr klass, int32_t executionOrder = 0);
    // An awake, active (or not) game object with a Transform.
    GameObject* MakeGameObject(const char* name, bool active = true);
    // A behaviour of the class's script added to the game object (disabled when asked).
    MonoBehaviour* AddBehaviour(GameObject& gameObject, ScriptingClassPtr klass, bool enabled = true);
    static std::vector<std::string> TakeCalls();
    void RunFrame();

    RuntimeForTest m_Runtime;
    MonoManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};

template <class T> ScriptingClassPtr ClassOfScript()
{
    return srt::ClassOf<T>();
}
} // namespace behaviour_test
