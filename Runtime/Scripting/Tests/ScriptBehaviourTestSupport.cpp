/*
 * Provides the scripted classes and the fixture with which behaviour tests run scripts against
 * real engine objects. The classes are put into two images declared at program start, one for
 * engine types and one for game scripts, and their methods report to a shared call list through
 * Record. SetUp registers the engine classes, makes a scene and the managers, and installs the
 * scripting hooks; TearDown undoes this in an order that lets dying behaviours still reach the
 * managers. In between, tests build scripts, game objects and behaviours with the helpers, step
 * frames by hand and take the recorded calls.
 */
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

namespace behaviour_test
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Lets a test act in the middle of a script call, for example to destroy or disable an object
// there. It returns a reference so that a test can assign to it, and an empty function means no
// action.
std::function<void(srt::Object*, const std::string&)>& Hook()
{
    static std::function<void(srt::Object*, const std::string&)> hook;
    return hook;
}
// The name comes from the object's actual class, so a method inherited from a base is recorded
// under the derived class. The entry is added before the hook runs, so the hook already finds it
// in the list. A hook must not replace itself while it runs, since that would destroy the function
// being executed. The object must not be null.
void Record(srt::Object* self, const std::string& what)
{
    Calls().push_back(std::string(self->klass->name) + "." + what);
    if (Hook())
        Hook()(self, what);
}

void ScriptableObjectClass::RegisterClass(ClassBuilder<ScriptableObjectClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void StateMachineBehaviourClass::RegisterClass(ClassBuilder<StateMachineBehaviourClass>& c)
{
    c.extends<ScriptableObjectClass>();
}
void SharedBetweenAnimators::RegisterClass(ClassBuilder<SharedBetweenAnimators>& c)
{
    c.extends<Attribute_>();
}
void TextureClass::RegisterClass(ClassBuilder<TextureClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void RenderTextureClass::RegisterClass(ClassBuilder<RenderTextureClass>& c)
{
    c.extends<TextureClass>();
}
void BitStreamClass::RegisterClass(ClassBuilder<BitStreamClass>&) {}
void NetworkMessageInfoClass::RegisterClass(ClassBuilder<NetworkMessageInfoClass>&) {}
// Records the request and does not call the member. A Receiver asked for "Foo" with the string "x"
// gives "Receiver.InvokeMember:Foo:x". The exact class check protects the cast, so a null argument
// or one of another type adds nothing to the text.
void SetupCoroutineClass::InvokeMember(srt::Object* target, String* name, srt::Object* argument)
{
    std::string text = "InvokeMember:" + StringToUTF8(name);
    if (argument != nullptr && argument->klass == ClassOf<String>())
        text += ":" + StringToUTF8(static_cast<String*>(argument));
    Record(target, text);
}
void SetupCoroutineClass::RegisterClass(ClassBuilder<SetupCoroutineClass>& c)
{
    c.method<&SetupCoroutineClass::InvokeMember>("InvokeMember", Public | MethodStatic);
}

// Answers for one class: NeedsReceiver gets an array with the type of Receiver, and other types
// get null, meaning no requirement.
Array<srt::Object*>* AttributeHelperEngineClass::GetRequiredComponents(srt::Object* type)
{
    if (ClassFromSystemType(type) != ClassOf<NeedsReceiver>())
        return nullptr;
    Array<srt::Object*>* required = Array<srt::Object*>::New(1);
    (*required)[0] = ClassGetSystemType(ClassOf<Receiver>());
    return required;
}
void AttributeHelperEngineClass::RegisterClass(ClassBuilder<AttributeHelperEngineClass>& c)
{
    c.method<&AttributeHelperEngineClass::GetRequiredComponents>("GetRequiredComponents", Public | MethodStatic);
}
void NeedsReceiver::RegisterClass(ClassBuilder<NeedsReceiver>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
}

void Recorder::RegisterClass(ClassBuilder<Recorder>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Recorder::Awake>("Awake");
    c.method<&Recorder::OnEnable>("OnEnable");
    c.method<&Recorder::Start>("Start");
    c.method<&Recorder::Update>("Update");
    c.method<&Recorder::LateUpdate>("LateUpdate");
    c.method<&Recorder::FixedUpdate>("FixedUpdate");
    c.method<&Recorder::OnDisable>("OnDisable");
    c.method<&Recorder::OnDestroy>("OnDestroy");
    c.method<&Recorder::OnBecameVisible>("OnBecameVisible");
    c.method<&Recorder::OnWillRenderObject>("OnWillRenderObject");
    c.method<&Recorder::OnGUI>("OnGUI");
    c.method<&Recorder::OnRenderObject>("OnRenderObject");
    c.method<&Recorder::OnCollisionEnter>("OnCollisionEnter");
    c.method<&Recorder::OnLevelWasLoaded>("OnLevelWasLoaded");
    c.method<&Recorder::OnTriggerStay>("OnTriggerStay");
}
// UpdateDerived is registered as "Update", the name that Recorder uses too, so a lookup meets two
// candidates along the class chain. FixedUpdate is static here but not in Recorder, which tests a
// static method that shares its name with an inherited message.
void DerivedRecorder::RegisterClass(ClassBuilder<DerivedRecorder>& c)
{
    c.extends<Recorder>();
    c.method<&DerivedRecorder::UpdateDerived>("Update");
    c.method<&DerivedRecorder::StaticFixedUpdate>("FixedUpdate", Public | MethodStatic);
}
void StaticUpdater::RegisterClass(ClassBuilder<StaticUpdater>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&StaticUpdater::StaticUpdate>("Update", Public | MethodStatic);
}
// The co_return makes this body a coroutine even though it never suspends, so Start hands an
// Enumerator to its caller.
Enumerator CoroutineStarter::Start()
{
    Record(this, "Start");
    co_return;
}
void CoroutineStarter::RegisterClass(ClassBuilder<CoroutineStarter>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&CoroutineStarter::Start>("Start");
    c.method<&CoroutineStarter::Update>("Update");
}
// Update is a coroutine here, unlike an ordinary frame message. It records its call, so the list
// shows whether the body was ever run.
Enumerator BadSignatures::Update()
{
    Record(this, "Update");
    co_return;
}
void BadSignatures::RegisterClass(ClassBuilder<BadSignatures>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&BadSignatures::Update>("Update");
    c.method<&BadSignatures::Awake>("Awake");
    c.method<&BadSignatures::OnRenderImage>("OnRenderImage");
    c.method<&BadSignatures::OnSerializeNetworkView>("OnSerializeNetworkView");
    c.method<&BadSignatures::OnCollisionExit>("OnCollisionExit");
    c.method<&BadSignatures::OnApplicationQuit>("OnApplicationQuit");
    c.method<&BadSignatures::OnAudioFilterRead>("OnAudioFilterRead");
}
void ImageEffectBase::RegisterClass(ClassBuilder<ImageEffectBase>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&ImageEffectBase::OnRenderImage>("OnRenderImage");
}
void ImageEffectWrong::RegisterClass(ClassBuilder<ImageEffectWrong>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&ImageEffectWrong::OnRenderImage>("OnRenderImage");
}
void NetworkTwo::RegisterClass(ClassBuilder<NetworkTwo>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&NetworkTwo::OnSerializeNetworkView>("OnSerializeNetworkView");
}
// The abstract flag gives tests a script class that derives from MonoBehaviour but is not meant to
// be instantiated.
void AbstractScript::RegisterClass(ClassBuilder<AbstractScript>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.flags(TypeAbstract);
}
// Names no base class, so it stands for a script whose class is not a behaviour.
void PlainClass::RegisterClass(ClassBuilder<PlainClass>&) {}
void Receiver::RegisterClass(ClassBuilder<Receiver>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Receiver::TakeFloat>("TakeFloat");
    c.method<&Receiver::TakeInt>("TakeInt");
    c.method<&Receiver::TakeDouble>("TakeDouble");
    c.method<&Receiver::TakeTwo>("TakeTwo");
    c.method<&Receiver::TakeNothing>("TakeNothing");
    c.method<&Receiver::TakeObject>("TakeObject");
    c.method<&Receiver::Throw>("Throw");
    c.method<&Receiver::IsReady>("IsReady");
    c.method<&Receiver::Add>("Add");
    c.field<&Receiver::speed>("speed");
}
// Has the object lifetime messages but no frame messages, and derives from ScriptableObject, so it
// lives without a game object.
void Settings::RegisterClass(ClassBuilder<Settings>& c)
{
    c.extends<ScriptableObjectClass>();
    c.method<&Settings::Awake>("Awake");
    c.method<&Settings::OnEnable>("OnEnable");
    c.method<&Settings::OnDisable>("OnDisable");
    c.method<&Settings::OnDestroy>("OnDestroy");
}
void StateLogic::RegisterClass(ClassBuilder<StateLogic>& c)
{
    c.extends<StateMachineBehaviourClass>();
    c.method<&StateLogic::Update>("Update");
    c.method<&StateLogic::OnBecameVisible>("OnBecameVisible");
}

namespace
{
// The strings are the names under which the runtime finds these classes; the C++ names play no
// part in the lookup. Changing a string here hides the class from code that asks for it by name.
void RegisterBehaviourEngineImage(ImageBuilder& image)
{
    image.add<ScriptableObjectClass>("KavelEngine", "ScriptableObject");
    image.add<StateMachineBehaviourClass>("KavelEngine", "StateMachineBehaviour");
    image.add<SharedBetweenAnimators>("KavelEngine", "SharedBetweenAnimatorsAttribute");
    image.add<TextureClass>("KavelEngine", "Texture");
    image.add<RenderTextureClass>("KavelEngine", "RenderTexture");
    image.add<BitStreamClass>("KavelEngine", "BitStream");
    image.add<NetworkMessageInfoClass>("KavelEngine", "NetworkMessageInfo");
    image.add<SetupCoroutineClass>("KavelEngine", "SetupCoroutine");
    image.add<AttributeHelperEngineClass>("KavelEngine", "AttributeHelperEngine");
}
// DerivedRecorder and Settings sit in the namespace "Game" and the others in the global one, so
// both kinds of lookup are covered. MakeScript relies on the classes being in this image.
void RegisterBehaviourGameImage(ImageBuilder& image)
{
    image.add<Recorder>("", "Recorder");
    image.add<DerivedRecorder>("Game", "DerivedRecorder");
    image.add<StaticUpdater>("", "StaticUpdater");
    image.add<CoroutineStarter>("", "CoroutineStarter");
    image.add<BadSignatures>("", "BadSignatures");
    image.add<ImageEffectBase>("", "ImageEffectBase");
    image.add<ImageEffectWrong>("", "ImageEffectWrong");
    image.add<NetworkTwo>("", "NetworkTwo");
    image.add<AbstractScript>("", "AbstractScript");
    image.add<PlainClass>("", "PlainClass");
    image.add<Receiver>("", "Receiver");
    image.add<Settings>("Game", "Settings");
    image.add<StateLogic>("", "StateLogic");
    image.add<NeedsReceiver>("", "NeedsReceiver");
}
const ImageRegistration kBehaviourEngine[] = {&RegisterBehaviourEngineImage};
const ImageRegistration kBehaviourGame[] = {&RegisterBehaviourGameImage};

// The runtime starts once per process and takes only the images declared by
// then: declared at program start, they are there whichever test starts it.
const bool g_BehaviourTestImagesAtStart = (DeclareImage("KavelEngineBehaviours.dll", kBehaviourEngine, 1),
                                           DeclareImage("Behaviours.dll", kBehaviourGame, 1), true);
} // namespace

// Either early exit below leaves m_Manager unset, and TearDown takes a null m_Manager as the sign
// that there is nothing to undo.
void ScriptBehaviourTest::SetUp()
{
    Calls().clear();
    Hook() = nullptr;
    ASSERT_TRUE(scripting_test::StartRuntime());
    if (ClassOf<Recorder>() == nullptr)
        GTEST_SKIP() << "the runtime started without the test images";

    // Holds the id and callbacks of each engine class the tests need, base classes included. A
    // class that a test produces but that is missing here would have no registration.
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr},
        {GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, &GameObject::CleanupClass},
        {Component::kClassID, &Component::RegisterClass, nullptr, nullptr},
        {Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr},
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {TextAsset::kClassID, &TextAsset::RegisterClass, nullptr, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
        {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
    };
    for (const auto& c : classes)
        RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
    ::Object::RegisterAllClasses();
    // The message handler is set up once the classes are registered but before their initialisers
    // run, and it resolves its callbacks after all of them have had their turn.
    MessageHandler::Initialize();
    ::Object::InitializeAllClasses();
    ::Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();

    // A loaded, active scene has to exist before tests create game objects and activate them.
    RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Main.scene", "Main", 0);
    scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(scene);

    m_Time = static_cast<TimeManager*>(::Object::Produce(TimeManager::kClassID));
    m_Calls = static_cast<DelayedCallManager*>(::Object::Produce(DelayedCallManager::kClassID));
    SetManagerInContext(ManagerContext::kTimeManager, m_Time);
    SetManagerInContext(ManagerContext::kDelayedCallManager, m_Calls);
    m_Manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    // These are the names given to DeclareImage above, plus the base engine assembly.
    // "Behaviours.dll" must also agree with the name in MakeScript, or scripts would not find
    // their classes.
    m_Manager->SetAssemblyNames({"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll"});
    m_Manager->AwakeAfterLoad(0);

    InstallScriptingObjectHooks();
}

void ScriptBehaviourTest::TearDown()
{
    // Destroying objects can still send OnDisable and OnDestroy to scripts. The hook goes first,
    // because it may refer to locals of a test that has already ended.
    Hook() = nullptr;
    if (m_Manager == nullptr)
        return;
    SetMonoBehaviourModuleHooks(nullptr);
    dynamic_array<::Object*> alive(kMemTempAlloc);
    ::Object::FindObjectsOfType(::Object::kClassID, alive);
    // The managers go last: behaviours reach them while they are destroyed.
    for (::Object* object : alive)
        if (object != m_Manager && object != m_Time && object != m_Calls && object->GetInstanceID() != 0)
            DestroySingleObject(object);
    DestroySingleObject(m_Calls);
    DestroySingleObject(m_Time);
    DestroySingleObject(m_Manager);
    // The hooks are removed after the last object is gone, so destruction still passes through
    // them.
    RemoveScriptBehaviourHooks();
    SetObjectScriptingHooks(nullptr);
    ::Object::CleanupAllClasses();
}

// Takes name and namespace from the class but always writes "Behaviours.dll", so it suits classes
// of the game image alone. The execution order is set before the script wakes. The object stays
// alive until TearDown destroys it.
MonoScript* ScriptBehaviourTest::MakeScript(ScriptingClassPtr klass, int32_t executionOrder)
{
    auto* script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
    script->ResetToDefaults();
    script->Init("", ScriptingClassGetName(klass), ScriptingClassGetNamespace(klass), "Behaviours.dll",
                 false);
    script->SetExecutionOrder(executionOrder);
    script->AwakeAfterLoad(4);
    return script;
}

// The transform is added before activation, so an active object never lacks one. With active set
// to false, a test can add its behaviours first and call Activate later.
GameObject* ScriptBehaviourTest::MakeGameObject(const char* name, bool active)
{
    auto* gameObject = static_cast<GameObject*>(::Object::Produce(GameObject::kClassID));
    gameObject->ResetToDefaults();
    gameObject->SetName(name);
    gameObject->AwakeAfterLoad(4);
    auto* transform = static_cast<Component*>(::Object::Produce(Transform::kClassID));
    transform->ResetToDefaults();
    gameObject->AddComponentInternal(transform);
    if (active)
        gameObject->Activate();
    return gameObject;
}

// Reuses an existing script for the class. To test a particular execution order, call MakeScript
// with it before the first AddBehaviour for that class; this function then picks it up. Enabled
// state and script are set before the component is attached, so attaching it to an active object
// meets a complete behaviour.
MonoBehaviour* ScriptBehaviourTest::AddBehaviour(GameObject& gameObject, ScriptingClassPtr klass, bool enabled)
{
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    MonoScript* script = FindScriptByClass(klass);
    if (script == nullptr)
        script = MakeScript(klass);
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    gameObject.AddComponentInternal(behaviour);
    return behaviour;
}

// Empties the list as it reads it, so each check sees just the calls made since the previous one.
std::vector<std::string> ScriptBehaviourTest::TakeCalls()
{
    std::vector<std::string> taken = Calls();
    Calls().clear();
    return taken;
}

// Plays one frame by hand: fixed update, update, late update, with delayed calls in between. The
// delayed calls with mask 2 get two chances, after update and again after late update. Fixed
// update runs once per call whatever the clock says, since the time manager is not advanced here.
void ScriptBehaviourTest::RunFrame()
{
    m_Calls->Update(4);
    GetFixedBehaviourManager().Update();
    m_Calls->Update(1);
    GetBehaviourManager().Update();
    m_Calls->Update(2);
    GetLateBehaviourManager().Update();
    m_Calls->Update(2);
}
} // namespace behaviour_test
