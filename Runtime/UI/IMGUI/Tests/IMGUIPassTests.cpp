// The OnGUI pass against the real script bridge: behaviours of a small test
// image have an OnGUI method, and the engine classes the pass calls by name
// record what reached them.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Assets/TextAsset.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/UI/IMGUI/GUIDispatch.h"
#include "Runtime/UI/IMGUI/GUIManager.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/UI/IMGUI/IMGUIInstall.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"
#include "Runtime/UI/IMGUI/Tests/IMGUITestImage.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Scripting/Serialization/ScriptStyleFields.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace imgui_test
{
using namespace srt;

// Holds one line for each engine call the pass makes by name, in call order, with its arguments as
// text, such as "BeginGUI 0 0". The list is a function-local static, so it exists from the first
// use on and is shared by all the engine classes below; it grows until somebody clears it.
std::vector<std::string>& EngineCalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Decides what EndGUIFromException returns to the pass. While the function is empty the answer is
// false, which the pass takes as "not handled" and logs the exception.
std::function<bool()>& EndGUIFromExceptionAnswer()
{
    static std::function<bool()> answer;
    return answer;
}
// Gives the display mask for a "Class.Method" name such as "OtherDisplayScript.OnGUI". Bit n
// stands for display n; while the function is empty the mask is 1, display 0 only.
std::function<int32_t(const std::string&)>& TargetDisplaysAnswer()
{
    static std::function<int32_t(const std::string&)> answer;
    return answer;
}

namespace
{
// Root of the script-side engine classes. The C++ inheritance below is repeated by the extends
// calls in the RegisterClass functions; the two must agree, so that a GUIScript object has the
// m_CachedPtr through which RecordOnGUI finds its native behaviour.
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
struct GameObjectClass : EngineObject
{
    KV_CLASS(GameObjectClass);
};
// The script-side event owns no data of its own: m_Ptr is the plain handle to a native InputEvent,
// which the binding tests read through GetPlainHandle.
struct EventClass : srt::Object
{
    KV_CLASS(EventClass);
    IntPtr m_Ptr;
    static void MakeMasterEventCurrent(int32_t display)
    {
        EngineCalls().push_back("MakeMasterEventCurrent " + std::to_string(display));
    }
};
struct GUIUtilityClass : srt::Object
{
    KV_CLASS(GUIUtilityClass);
    // The id is dropped from the record, so expected lines show the skin and the layout flag
    // alone. A behaviour added without layout gives "BeginGUI 0 0".
    static void BeginGUI(int32_t skin, int32_t id, int32_t layout)
    {
        (void)id;
        EngineCalls().push_back("BeginGUI " + std::to_string(skin) + " " + std::to_string(layout));
    }
    static void EndGUI(int32_t layout) { EngineCalls().push_back("EndGUI " + std::to_string(layout)); }
    // The call is recorded before the answer is asked for, so a test sees it whatever the answer
    // is. The exception object itself is not looked at.
    static bool EndGUIFromException(srt::Object*)
    {
        EngineCalls().push_back("EndGUIFromException");
        return EndGUIFromExceptionAnswer() ? EndGUIFromExceptionAnswer()() : false;
    }
};
struct GUITargetAttributeClass : srt::Object
{
    KV_CLASS(GUITargetAttributeClass);
    // Builds the name that the answer is chosen by from the class behind the system type and the
    // method's name. An answer may also raise, which passes through here to the caller.
    static int32_t GetGUITargetAttrValue(srt::Object* type, String* method)
    {
        const auto* systemType = reinterpret_cast<SystemType*>(type);
        const std::string name =
            ScriptingClassGetName(reinterpret_cast<ScriptingClassPtr>(systemType->_impl.value)) + std::string(".") +
            StringToUTF8(method);
        return TargetDisplaysAnswer() ? TargetDisplaysAnswer()(name) : 1;
    }
};
struct SendMouseEventsClass : srt::Object
{
    KV_CLASS(SendMouseEventsClass);
    static void SetMouseMoved() { EngineCalls().push_back("SetMouseMoved"); }
};

// The records that constructed script-side styles own, and the styles told
// that their record was read, in call order.
std::vector<GUIStyle*>& ConstructedStyleRecords()
{
    static std::vector<GUIStyle*> records;
    return records;
}
std::vector<srt::Object*>& DeserializedStyles()
{
    static std::vector<srt::Object*> styles;
    return styles;
}

// The script objects that own a native record in their first field. A
// constructed style owns a new record, as the script side's does.
struct GUIStyleClass : srt::Object
{
    KV_CLASS(GUIStyleClass);
    IntPtr m_Ptr;
    // Runs only when the script constructor is run. An object from ScriptingObjectNew alone has a
    // null m_Ptr, which the binding tests rely on. The object keeps a plain pointer and the list
    // keeps the same one, so the record can be freed later without the object.
    void ctor()
    {
        ConstructedStyleRecords().push_back(new GUIStyle());
        SetPlainHandle(reinterpret_cast<ScriptingObjectPtr>(this), ConstructedStyleRecords().back());
    }
    // Stores the object's address rather than a count, so tests can compare both which styles were
    // told and in which order.
    void InternalOnAfterDeserialize() { DeserializedStyles().push_back(this); }
};
struct GUIStyleStateClass : srt::Object
{
    KV_CLASS(GUIStyleStateClass);
    IntPtr m_Ptr;
};
struct GUIContentClass : srt::Object
{
    KV_CLASS(GUIContentClass);
    String* m_Text;
    srt::Object* m_Image;
    String* m_Tooltip;
};
// The strings given to the builder are the names that lookups from the engine use, so they have to
// stay as they are even if the C++ members are renamed.
void GUIStyleClass::RegisterClass(ClassBuilder<GUIStyleClass>& c)
{
    c.field<&GUIStyleClass::m_Ptr>("m_Ptr", Private);
    c.constructor<&GUIStyleClass::ctor>();
    c.method<&GUIStyleClass::InternalOnAfterDeserialize>("InternalOnAfterDeserialize", Private);
}
void GUIStyleStateClass::RegisterClass(ClassBuilder<GUIStyleStateClass>& c)
{
    c.field<&GUIStyleStateClass::m_Ptr>("m_Ptr");
}
void GUIContentClass::RegisterClass(ClassBuilder<GUIContentClass>& c)
{
    c.field<&GUIContentClass::m_Text>("m_Text");
    c.field<&GUIContentClass::m_Image>("m_Image");
    c.field<&GUIContentClass::m_Tooltip>("m_Tooltip");
}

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
void GameObjectClass::RegisterClass(ClassBuilder<GameObjectClass>& c)
{
    c.extends<EngineObject>();
}
void EventClass::RegisterClass(ClassBuilder<EventClass>& c)
{
    c.field<&EventClass::m_Ptr>("m_Ptr");
    // The script name carries the prefix Internal_, while the recorded line says just
    // "MakeMasterEventCurrent". Expected call lists use the short form.
    c.method<&EventClass::MakeMasterEventCurrent>("Internal_MakeMasterEventCurrent", Public | MethodStatic);
}
void GUIUtilityClass::RegisterClass(ClassBuilder<GUIUtilityClass>& c)
{
    c.method<&GUIUtilityClass::BeginGUI>("BeginGUI", Public | MethodStatic);
    c.method<&GUIUtilityClass::EndGUI>("EndGUI", Public | MethodStatic);
    c.method<&GUIUtilityClass::EndGUIFromException>("EndGUIFromException", Public | MethodStatic);
}
void GUITargetAttributeClass::RegisterClass(ClassBuilder<GUITargetAttributeClass>& c)
{
    c.method<&GUITargetAttributeClass::GetGUITargetAttrValue>("GetGUITargetAttrValue", Public | MethodStatic);
}
void SendMouseEventsClass::RegisterClass(ClassBuilder<SendMouseEventsClass>& c)
{
    c.method<&SendMouseEventsClass::SetMouseMoved>("SetMouseMoved", Public | MethodStatic);
}

// What an OnGUI call does besides recording "<game object>:<event type>".
std::function<void(const std::string&, GUIState&)>& OnGUIHook()
{
    // SetUp empties the hook, so one test's hook is not called in the next. Hooks that capture
    // locals by reference may run only while their test body is active.
    static std::function<void(const std::string&, GUIState&)> hook;
    return hook;
}
std::vector<std::string>& OnGUICalls()
{
    static std::vector<std::string> calls;
    return calls;
}
// Goes from the script object to its native component through the cached pointer, and from there
// to the game object's name. The entry is made before the hook runs, so it shows the type the
// event arrived with, for example "plain:4" for a key-down, even if the hook then marks the event
// used or raises.
void RecordOnGUI(srt::Object* self)
{
    ::Object* object = ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(self));
    const std::string name = static_cast<Component*>(object)->GetGameObject().GetName();
    GUIState& state = GetCurrentGUIState();
    OnGUICalls().push_back(name + ":" + std::to_string(state.currentEvent->type));
    if (OnGUIHook())
        OnGUIHook()(name, state);
}

struct GUIScript : MonoBehaviourClass
{
    KV_CLASS(GUIScript);
    void OnGUI() { RecordOnGUI(this); }
};
// Does the same as GUIScript. It is a class of its own because the display mask is asked for by
// class name, and a second name lets one test give two behaviours different displays.
struct OtherDisplayScript : MonoBehaviourClass
{
    KV_CLASS(OtherDisplayScript);
    void OnGUI() { RecordOnGUI(this); }
};
void GUIScript::RegisterClass(ClassBuilder<GUIScript>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&GUIScript::OnGUI>("OnGUI");
}
void OtherDisplayScript::RegisterClass(ClassBuilder<OtherDisplayScript>& c)
{
    c.extends<MonoBehaviourClass>();
    c.method<&OtherDisplayScript::OnGUI>("OnGUI");
}
// A script class whose fields hold styles.
struct StyleHolder : srt::Object
{
    KV_CLASS(StyleHolder);
    // Both fields are null in an object that was only allocated. The order of the two matters: the
    // stored bytes, the type tree and the deserialize callbacks are all expected to have style
    // first and then the elements of styles.
    GUIStyleClass* style;
    Array<GUIStyleClass*>* styles;
};
void StyleHolder::RegisterClass(ClassBuilder<StyleHolder>& c)
{
    c.field<&StyleHolder::style>("style");
    c.field<&StyleHolder::styles>("styles");
}

// AddGUIBehaviour and ScriptStyleFieldTest look these classes up by the same namespace and names;
// a change here has to be made there too.
void RegisterScriptImage(ImageBuilder& image)
{
    image.add<StyleHolder>("GUITest", "StyleHolder");
    image.add<GUIScript>("GUITest", "GUIScript");
    image.add<OtherDisplayScript>("GUITest", "OtherDisplayScript");
}
const ImageRegistration kScriptImage[] = {&RegisterScriptImage};
// The comma expression runs DeclareImage during static initialisation, thus before a test can
// start the script runtime, and leaves true as the value. SetUp reads the variable before it
// starts the runtime.
const bool g_ScriptImage = (DeclareImage("IMGUITestScripts.dll", kScriptImage, 1), true);
} // namespace

// Defined outside the unnamed namespace, so it can be called from other source files. The tests
// expect to find these classes in KavelEngine.dll under the namespace KavelEngine.
void RegisterIMGUIEngineClasses(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<ComponentClass>("KavelEngine", "Component");
    image.add<BehaviourClass>("KavelEngine", "Behaviour");
    image.add<MonoBehaviourClass>("KavelEngine", "MonoBehaviour");
    image.add<GameObjectClass>("KavelEngine", "GameObject");
    image.add<EventClass>("KavelEngine", "Event");
    image.add<GUIUtilityClass>("KavelEngine", "GUIUtility");
    image.add<GUITargetAttributeClass>("KavelEngine", "GUITargetAttribute");
    image.add<SendMouseEventsClass>("KavelEngine", "SendMouseEvents");
    image.add<GUIStyleClass>("KavelEngine", "GUIStyle");
    image.add<GUIStyleStateClass>("KavelEngine", "GUIStyleState");
    image.add<GUIContentClass>("KavelEngine", "GUIContent");
}

namespace
{
// A screen of fixed size whose cursor lock a test can switch. The flag is static, so a test sets
// it without a pointer to the instance that the factory made; it also outlives that instance, and
// SetUp therefore puts it back to false.
class LockableScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 320; }
    int32_t GetHeight() const override { return 240; }
    int32_t GetCursorLockState() const override { return s_Locked ? 1 : 0; }
    static inline bool s_Locked = false;
};

// RecordLog enters 0 as the instance ID for every exception; the tests look at how many entries
// there are.
struct LoggedException
{
    std::string message;
    int32_t instanceID;
};
std::vector<LoggedException>& LoggedExceptions()
{
    static std::vector<LoggedException> logged;
    return logged;
}
std::vector<std::string>& LoggedWarnings()
{
    static std::vector<std::string> logged;
    return logged;
}
// Sorts log messages into the two lists and drops the other types. SetUp clears the exception list
// but not the warning list, so a test that checks warnings has to clear that one itself first.
void RecordLog(const std::string& message, const std::string&, LogType type, bool)
{
    if (type == kLogTypeException)
        LoggedExceptions().push_back({message, 0});
    if (type == kLogTypeWarning)
        LoggedWarnings().push_back(message);
}

// Without further arguments the event belongs to display 0 and has the character 0, as a mouse
// event would.
InputEvent MakeEvent(int32_t type, int32_t display = 0, uint16_t character = 0)
{
    InputEvent event(display);
    event.type = type;
    event.character = character;
    return event;
}

// Sets up the script runtime, a script manager for the two images and the IMGUI module, so that a
// dispatched event travels the whole way: GUIManager, behaviour, script OnGUI, RecordOnGUI, hook.
// Tests add behaviours, set the hook and the answers, dispatch, and compare the recorded calls.
class IMGUIPassTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // The function-local static starts the runtime at most once per process; later tests reuse
        // it. A failed start is remembered as well, so each later test stops at the assertion
        // below with the start error.
        static const bool started = g_ScriptImage && (srt::IsRunning() || ScriptingStart("Kavel Root Domain"));
        ASSERT_TRUE(started) << srt::StartError();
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
        };
        // The table lists register, initialise and cleanup, but RegisterClassCallbacks takes the
        // cleanup function as its fifth argument, after a fourth that is null here. Classes with
        // nothing to initialise or clean up pass null for both.
        for (const auto& c : classes)
            RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
        // The factory has to be in place before InitScreenManager, which otherwise could not give
        // the tests a LockableScreen.
        SetScreenManagerFactory([]() -> ScreenManager* { return new LockableScreen; });
        InitScreenManager();
        LockableScreen::s_Locked = false;
        GameObjectTest::SetUp();
        // The fixture owns the script manager from here on and destroys it in TearDown, after the
        // behaviours and scripts. It needs the assembly names before AwakeAfterLoad, and
        // AddGUIBehaviour needs it awake.
        m_Scripts = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
        m_Scripts->SetAssemblyNames({"KavelEngine.dll", "IMGUITestScripts.dll"});
        m_Scripts->AwakeAfterLoad(0);
        InstallScriptingObjectHooks();
        MonoBehaviourModuleHooks hooks;
        FillIMGUIBehaviourHooks(hooks);
        SetMonoBehaviourModuleHooks(&hooks);
        InitializeIMGUIModule();
        // Cleared after the module has started, so calls recorded during set-up do not show in a
        // test's expected lists.
        EngineCalls().clear();
        OnGUICalls().clear();
        OnGUIHook() = nullptr;
        EndGUIFromExceptionAnswer() = nullptr;
        TargetDisplaysAnswer() = nullptr;
        LoggedExceptions().clear();
        // Registered last: only messages logged after set-up are collected.
        GlobalCallbacks::Get().logMessage.Register(&RecordLog);
    }

    // Takes things down against the order of SetUp: first the log callback and the module, then
    // the behaviours, their scripts and the script manager, then the hooks, and the screen manager
    // after the base fixture. GoogleTest runs this even when SetUp stopped at a fatal failure, so
    // it has to cope with a half-built fixture.
    void TearDown() override
    {
        GlobalCallbacks::Get().logMessage.Unregister(&RecordLog);
        // Puts back the lookup that was in force when the fixture was constructed, since a test
        // may have replaced it with one that reads its own static pointer.
        GetGUIAuthorizationDialogLookup() = m_DialogLookup;
        CleanupIMGUIModule();
        DestroyLiveObjectsOfClass(MonoBehaviour::kClassID);
        DestroyLiveObjectsOfClass(MonoScript::kClassID);
        // Null when SetUp ended before the manager was produced, for instance because the runtime
        // did not start.
        if (m_Scripts != nullptr)
            DestroySingleObject(m_Scripts);
        m_Scripts = nullptr;
        SetMonoBehaviourModuleHooks(nullptr);
        RemoveScriptBehaviourHooks();
        SetObjectScriptingHooks(nullptr);
        GameObjectTest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }

    // Collects the objects into an array of its own before it destroys the first one, so the
    // destruction does not change a container that is being walked.
    static void DestroyLiveObjectsOfClass(int32_t classID)
    {
        dynamic_array<::Object*> objects(kMemTempAlloc);
        ::Object::FindObjectsOfType(classID, objects);
        for (::Object* object : objects)
            DestroySingleObject(object);
    }

    // Makes a game object called name with one behaviour of the given script class. The name is
    // what RecordOnGUI puts before the colon, so behaviours of one test need different names. The
    // native MonoScript is made on the first request for a class and found again on later ones.
    MonoBehaviour* AddGUIBehaviour(const char* name, bool layout = true, const char* className = "GUIScript")
    {
        ScriptingClassPtr klass = FindScriptingClass("IMGUITestScripts.dll", "GUITest", className);
        MonoScript* script = FindScriptByClass(klass);
        // A script of this class may exist already from an earlier call in the same test. TearDown
        // destroys all scripts, so the first call of each test makes a new one.
        if (script == nullptr)
        {
            script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
            script->ResetToDefaults();
            script->Init("", className, "GUITest", "IMGUITestScripts.dll", false);
            script->AwakeAfterLoad(4);
        }
        GameObject* holder = MakeGameObject(name);
        auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
        behaviour->ResetToDefaults();
        // The layout flag and the script are set before the component is added, so the behaviour
        // joins its game object complete.
        behaviour->SetUseGUILayout(layout);
        behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
        holder->AddComponentInternal(behaviour);
        return behaviour;
    }

    // Hands over the calls since the last take and empties the list, so consecutive expectations
    // in a test do not see each other's calls.
    static std::vector<std::string> TakeOnGUI()
    {
        std::vector<std::string> taken = OnGUICalls();
        OnGUICalls().clear();
        return taken;
    }
    // Describes the queue from oldest to newest as "type/character", with the character as a
    // number: a key-down with 'a' is "4/97" and a mouse move without character is "2/0".
    static std::vector<std::string> QueueTypes()
    {
        std::vector<std::string> types;
        GUIEventManager& queue = GetGUIEventManager();
        for (int32_t i = 0; i < queue.GetEventCount(); ++i)
            types.push_back(std::to_string(queue.GetEvent(i).type) + "/" +
                            std::to_string(queue.GetEvent(i).character));
        return types;
    }
    // Dispatches one event and answers its resulting type.
    static int32_t Dispatch(InputEvent event, bool input = true)
    {
        // The event is a parameter by value, so the dispatch changes this copy and the caller's
        // event stays as it was. A test can dispatch one event twice and must read the outcome
        // from the returned type.
        GetGUIManagerPtr()->DoGUIEvent(event, input);
        return event.type;
    }
    // Installs a hook that marks the current event used whenever the predicate agrees. The
    // predicate is captured by value, so it lives as long as the hook. It is asked for layout and
    // repaint events too; a test that means input only has to exclude them.
    static void UseWhen(std::function<bool(const std::string&, const InputEvent&)> when)
    {
        OnGUIHook() = [when](const std::string& name, GUIState& state)
        {
            if (when(name, *state.currentEvent))
                state.currentEvent->type = kGUIUsed;
        };
    }

    RuntimeStaticsScope m_Statics;
    MonoManager* m_Scripts = nullptr;
    // Read when the fixture is constructed, before SetUp, so TearDown restores the lookup from
    // before the test.
    GUIAuthorizationDialogLookup m_DialogLookup = GetGUIAuthorizationDialogLookup();
};

using Strings = std::vector<std::string>;

// Checks both directions of the module's life: the interface, the two player loop slots and the
// manager exist after the start and are null after cleanup.
TEST_F(IMGUIPassTest, TheModuleFillsItsSlotsAndLeavesNoTraceAfterCleanup)
{
    EXPECT_NE(GetIIMGUI(), nullptr);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookGUIEvents], nullptr);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookGUIRepaint], nullptr);
    EXPECT_EQ(GetGUIState(5).displayIndex, 5);
    EXPECT_EQ(GetGUIState(5).currentEvent->type, kGUIIgnore);
    // The states of different displays differ in index and event but point to one shared part.
    EXPECT_EQ(GetGUIState(2).shared, GetGUIState(7).shared);
    // Valid displays are 0 to 7; 9 falls back to the state of display 0 instead of reading beyond
    // the array.
    EXPECT_EQ(&GetGUIState(9), &GetGUIState(0));
    CleanupIMGUIModule();
    EXPECT_EQ(GetIIMGUI(), nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookGUIEvents], nullptr);
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookGUIRepaint], nullptr);
    EXPECT_EQ(GetGUIManagerPtr(), nullptr);
    // Started again so that the module is running when TearDown cleans it up. The renamed field is
    // looked up after this second start.
    InitializeIMGUIModule();
    const FieldRenameRegistry::OldNames* oldNames = FindOldFieldNames(nullptr, "GUISkin", "m_CustomStyles");
    ASSERT_NE(oldNames, nullptr);
    EXPECT_EQ(oldNames->count("customStyles"), 1u) << "the engine knows the custom styles' old name";
}

TEST_F(IMGUIPassTest, EachOnGUICallIsBracketedByTheScriptSide)
{
    // 0xff has the eight bits of displays 0 to 7 set, so the event for display 3 reaches the
    // behaviour. The default mask 1 would filter it out.
    TargetDisplaysAnswer() = [](const std::string&) { return 0xff; };
    AddGUIBehaviour("plain", false);
    EXPECT_EQ(GetGUIManagerPtr()->GetBehaviourCount(), 1u);
    // Drops whatever was recorded while the behaviour was being added; the list below is meant to
    // hold the dispatch alone.
    EngineCalls().clear();
    Dispatch(MakeEvent(kGUIKeyDown, 3));
    // The event is made current for its display first, then the begin and end calls enclose OnGUI.
    // Both layout flags are 0 because the behaviour was added without layout, and for the same
    // reason no "plain:8" appears.
    EXPECT_EQ(EngineCalls(), (Strings{"MakeMasterEventCurrent 3", "BeginGUI 0 0", "EndGUI 0"}));
    EXPECT_EQ(TakeOnGUI(), (Strings{"plain:4"}));
    // After the call the nesting depth is 0 again and no display is left on top, so the next
    // dispatch starts from a clean state.
    EXPECT_EQ(GetGUIState(3).onGUIDepth, 0);
    EXPECT_EQ(PeekGUIDisplay(), 0);
}

// Five events are queued. Of these the mouse move is not sent and 'b' belongs to display 1, which
// leaves 'a', 'u' and 'u' for the behaviour: three calls. Both 'u' are then taken out of the
// queue.
TEST_F(IMGUIPassTest, TheInputPassKeepsUnusedEventsAndRemovesUsedOnes)
{
    AddGUIBehaviour("user", false);
    UseWhen([](const std::string&, const InputEvent& e) { return e.character == 'u'; });
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(MakeEvent(kGUIMouseMove));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'a'));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'u'));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 1, 'b'));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'u'));
    // Goes through the player loop slot, so the test also covers what the module has put there.
    GetPlayerLoopHooks().slots[kLoopHookGUIEvents](0);
    // Mouse moves are never sent and never removed; both used events leave.
    // The behaviour draws on display 0 only: the event of display 1 stays.
    EXPECT_EQ(TakeOnGUI(), (Strings{"user:4", "user:4", "user:4"}));
    // Left are the mouse move, 'a' (97) and 'b' (98), still in the order in which they were
    // queued.
    EXPECT_EQ(QueueTypes(), (Strings{"2/0", "4/97", "4/98"}));
    // The newest event of each display is the template of its repaint.
    EXPECT_EQ(GetGUIManagerPtr()->GetLastEvent(0).character, 'u');
    // The event of display 1 is remembered although no behaviour received it.
    EXPECT_EQ(GetGUIManagerPtr()->GetLastEvent(1).character, 'b');
}

// The script pops the oldest event, 'p', while that very event is being dispatched. This moves 'u'
// from index 1 to 0 and 'k' from 2 to 1, so a pass that removed the used 'u' by its old index
// would take out 'k' instead.
TEST_F(IMGUIPassTest, AnEventPoppedDuringTheInputPassDoesNotDisturbTheOthers)
{
    AddGUIBehaviour("popper", false);
    bool popped = false;
    OnGUIHook() = [&popped](const std::string&, GUIState& state)
    {
        if (!popped)
        {
            InputEvent out;
            // Becomes true with the first successful pop, so the later calls leave the queue
            // alone.
            popped = GetGUIEventManager().PopEvent(out);
        }
        if (state.currentEvent->character == 'u')
            state.currentEvent->type = kGUIUsed;
    };
    GUIEventManager& queue = GetGUIEventManager();
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'p'));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'u'));
    queue.QueueEvent(MakeEvent(kGUIKeyDown, 0, 'k'));
    GUIManager::ProcessInputQueue();
    EXPECT_EQ(TakeOnGUI(), (Strings{"popper:4", "popper:4", "popper:4"}));
    // 'p' was popped by the script, 'u' used: only the unused 'k' remains.
    EXPECT_EQ(QueueTypes(), (Strings{"4/107"}));
}

// The control is set to 42 on display 4 and should go to 0 for just one case, a mouse-down that no
// behaviour used. Display 0 is checked each time to show that the keyboard control belongs to a
// display.
TEST_F(IMGUIPassTest, AnUnusedMouseDownClearsTheKeyboardControlOfItsDisplay)
{
    TargetDisplaysAnswer() = [](const std::string&) { return 0xff; };
    AddGUIBehaviour("clicker");
    struct Case
    {
        const char* name;
        int32_t type;
        bool use;
        int32_t keyboardAfter;
    };
    const Case cases[] = {
        {"unused mouse-down", kGUIMouseDown, false, 0},
        {"used mouse-down", kGUIMouseDown, true, 42},
        {"unused key-down", kGUIKeyDown, false, 42},
    };
    for (const Case& c : cases)
    {
        // Set anew for each case, since the first case clears it.
        GetGUIManagerPtr()->GetDisplayState(4).keyboardControl = 42;
        const bool use = c.use;
        // Layout events are left unused, so in the "used" case it is the input event that counts.
        UseWhen([use](const std::string&, const InputEvent& e) { return use && e.type != kGUILayout; });
        Dispatch(MakeEvent(c.type, 4));
        EXPECT_EQ(GetGUIManagerPtr()->GetDisplayState(4).keyboardControl, c.keyboardAfter) << c.name;
        EXPECT_EQ(GetGUIManagerPtr()->GetDisplayState(0).keyboardControl, 0) << c.name;
    }
}

// A behaviour without layout is called first and needs no depth. The others get a layout event in
// the order they were added, which is when they state their depth. Input then goes from low to
// high depth, and repaint exactly the other way round, so what is drawn last, on top, is asked
// first for input.
TEST_F(IMGUIPassTest, LayoutBehavioursComeAfterTheOthersAndDrawInReverseDepthOrder)
{
    AddGUIBehaviour("front");
    AddGUIBehaviour("plain", false);
    AddGUIBehaviour("back");
    AddGUIBehaviour("tied");
    // "back" has a higher depth than the others; "front" and "tied" are equal.
    OnGUIHook() = [](const std::string& name, GUIState& state)
    {
        // The depth is set in the layout event alone; the order of the following input or repaint
        // calls is built from it.
        if (state.currentEvent->type == kGUILayout)
            state.depth = name == "back" ? 5 : 2;
    };
    // Depths are front 2, back 5, tied 2. Input therefore goes front, tied, back: the equal ones
    // keep the order they were added in. In the repaint below the whole list is reversed, so tied
    // comes before front.
    Dispatch(MakeEvent(kGUIKeyDown));
    EXPECT_EQ(TakeOnGUI(), (Strings{"plain:4", "front:8", "back:8", "tied:8", "front:4", "tied:4", "back:4"}));
    GUIManager::Repaint(0);
    EXPECT_EQ(TakeOnGUI(), (Strings{"plain:7", "front:8", "back:8", "tied:8", "back:7", "tied:7", "front:7"}));
}

// After "first" uses the event, "second" is not called at all. The layout behaviour still gets its
// layout event, but no key-down.
TEST_F(IMGUIPassTest, TheFirstUseEndsTheInputDispatch)
{
    AddGUIBehaviour("first", false);
    AddGUIBehaviour("second", false);
    AddGUIBehaviour("layout");
    UseWhen([](const std::string& name, const InputEvent&) { return name == "first"; });
    EXPECT_EQ(Dispatch(MakeEvent(kGUIKeyDown)), kGUIUsed);
    // The layout pass still runs; the input pass does not.
    EXPECT_EQ(TakeOnGUI(), (Strings{"first:4", "layout:8"}));
}

// Mask 2 is bit 1, so OtherDisplayScript takes part on display 1 only, while GUIScript with mask 1
// takes part on display 0 only.
TEST_F(IMGUIPassTest, TheDisplayMaskAndTheAuthorizationDialogChooseTheParticipants)
{
    TargetDisplaysAnswer() = [](const std::string& name)
    { return name == "OtherDisplayScript.OnGUI" ? 2 : 1; };
    AddGUIBehaviour("main");
    AddGUIBehaviour("other", true, "OtherDisplayScript");
    Dispatch(MakeEvent(kGUIKeyDown, 0));
    GUIManager::Repaint(0);
    EXPECT_EQ(TakeOnGUI(), (Strings{"main:8", "main:4", "main:8", "main:7"}));
    Dispatch(MakeEvent(kGUIKeyDown, 1));
    EXPECT_EQ(TakeOnGUI(), (Strings{"other:8", "other:4"}));

    // The dialog is a GUIScript with mask 1 and was added without layout. Once the lookup names
    // it, it is nevertheless the sole participant on display 1, and it gets a layout event as
    // well.
    MonoBehaviour* dialog = AddGUIBehaviour("dialog", false);
    // A static, because the lookup below is a lambda without captures.
    static MonoBehaviour* s_Dialog;
    s_Dialog = dialog;
    GetGUIAuthorizationDialogLookup() = [] { return s_Dialog; };
    Dispatch(MakeEvent(kGUIKeyDown, 1));
    EXPECT_EQ(TakeOnGUI(), (Strings{"dialog:8", "dialog:4"}));
}

// A usable answer is kept as it is: 6 means displays 1 and 2. An answer of -1, an answer that
// raises and a null behaviour all give 1, so a behaviour draws at least on the first display.
TEST_F(IMGUIPassTest, TargetDisplayMasksFallBackToTheFirstDisplay)
{
    struct Case
    {
        const char* name;
        std::function<int32_t(const std::string&)> answer;
        int32_t mask;
    };
    const Case cases[] = {
        {"answer", [](const std::string&) { return 6; }, 6},
        {"-1", [](const std::string&) { return -1; }, 1},
        {"raises", [](const std::string&) -> int32_t { RaiseInvalidOperation("no attribute"); }, 1},
    };
    for (const Case& c : cases)
    {
        // Set before the behaviour is added, so the case's answer applies whenever the mask is
        // asked for. All cases share one script class; a mask remembered per class would give 6 in
        // every case.
        TargetDisplaysAnswer() = c.answer;
        EXPECT_EQ(AddGUIBehaviour(c.name)->GetGUITargetDisplays(), c.mask) << c.name;
    }
    EXPECT_EQ(GetIIMGUI()->GetGUITargetDisplays(nullptr), 1);
}

// With the cursor locked, the behaviour sees the mouse at (-10000, -10000) whatever the event
// says; unlocked, it sees the event's own position.
TEST_F(IMGUIPassTest, ALockedCursorMovesTheMouseOutOfReach)
{
    AddGUIBehaviour("watcher", false);
    Vector2f seen(0, 0);
    OnGUIHook() = [&seen](const std::string&, GUIState& state)
    { seen = Vector2f(state.currentEvent->mousePosition[0], state.currentEvent->mousePosition[1]); };
    InputEvent event = MakeEvent(kGUIMouseDown);
    event.mousePosition[0] = 12;
    event.mousePosition[1] = 34;
    LockableScreen::s_Locked = true;
    // Dispatch works on a copy, so event still holds (12, 34) for the second dispatch.
    Dispatch(event);
    EXPECT_EQ(seen.x, -10000.0f);
    EXPECT_EQ(seen.y, -10000.0f);
    LockableScreen::s_Locked = false;
    Dispatch(event);
    EXPECT_EQ(seen.x, 12.0f);
    EXPECT_EQ(seen.y, 34.0f);
}

// Each list gives its first and last id, the ids before and after the focused control, and whether
// it holds the focus; -1 means there is no such id. The result is the id to focus next, or 0 if
// there is none.
TEST_F(IMGUIPassTest, FocusCyclingWalksTheKeyboardControlLists)
{
    struct List
    {
        int32_t first, last, previous, next;
        bool focus;
    };
    struct Case
    {
        const char* name;
        std::vector<List> lists;
        int32_t direction;
        int32_t expected;
    };
    // In the third case list 0 has the focus but no next id, list 1 offers nothing, so the first
    // id of list 2, 20, is taken. In the fourth the search comes back round to the focused list
    // and takes its first id, 5. Backward, a focused list without a previous id leads to the last
    // id of the list before it, 3.
    const Case cases[] = {
        {"no list offers an id", {{-1, -1, -1, -1, false}, {-1, -1, -1, -1, false}}, 1, 0},
        {"forward from the focused control", {{1, 3, -1, 7, true}, {10, 12, -1, -1, false}}, 1, 7},
        {"forward past the focused list's end", {{1, 3, 2, -1, true}, {-1, -1, -1, -1, false}, {20, 22, -1, -1, false}},
         1, 20},
        {"forward wraps to the focused list", {{-1, -1, -1, -1, false}, {5, 6, 5, -1, true}}, 1, 5},
        {"forward without focus", {{-1, -1, -1, -1, false}, {8, 9, -1, -1, false}}, 1, 8},
        {"backward from the focused control", {{1, 3, 2, -1, true}}, -1, 2},
        {"backward to the list before", {{1, 3, -1, -1, false}, {10, 12, -1, 11, true}}, -1, 3},
        {"backward without focus starts at the last", {{1, 3, -1, -1, false}, {10, 12, -1, -1, false}}, -1, 12},
        {"no lists", {}, -1, 0},
    };
    for (const Case& c : cases)
    {
        // Sized once and not changed afterwards, because each ObjectGUIState is constructed on an
        // element of this vector and needs it to stay in place.
        std::vector<MonoBehaviourGUILayoutCache> caches(c.lists.size());
        std::vector<ObjectGUIState> states;
        std::vector<ObjectGUIState*> lists;
        for (size_t i = 0; i < c.lists.size(); ++i)
        {
            states.emplace_back(caches[i]);
            states.back().SetIds(c.lists[i].first, c.lists[i].last, c.lists[i].previous, c.lists[i].next,
                                 c.lists[i].focus);
        }
        // The pointers are collected in a second loop: while states is still growing, emplace_back
        // may move its elements and leave earlier pointers dangling.
        for (ObjectGUIState& s : states)
            lists.push_back(&s);
        EXPECT_EQ(GUIManager::CycleKeyboardFocus(lists, c.direction), c.expected) << c.name;
    }
}

// The single behaviour reports ids 4 to 9 with 3 before and 6 after the focused control. A tab
// should thus move to 6, and a shift-tab to 3.
TEST_F(IMGUIPassTest, TabStepsTheKeyboardControlThroughTheBehaviours)
{
    AddGUIBehaviour("form");
    bool offer = true;
    OnGUIHook() = [&offer](const std::string&, GUIState& state)
    {
        // The ids are given in the layout event and again in the key event, as both reach the
        // hook.
        if (offer)
            state.objectState->SetIds(4, 9, 3, 6, true);
    };
    struct Case
    {
        const char* name;
        bool offer;
        int32_t modifiers;
        uint16_t character;
        int32_t expected;
    };
    // Character 9 is the tab. Only the modifier chooses the direction: character 25 without shift
    // still goes forward to 6. In the last case the behaviour gives no ids, and 0 shows that those
    // of the earlier cases are not kept.
    const Case cases[] = {
        {"tab", true, 0, 9, 6},
        {"shift-tab", true, 1, 9, 3},
        {"back-tab character", true, 0, 25, 6},
        {"nothing to focus", false, 0, 9, 0},
    };
    for (const Case& c : cases)
    {
        offer = c.offer;
        // 77 is none of the expected results, so a dispatch that leaves the control alone fails
        // each case.
        GetGUIManagerPtr()->GetDisplayState(0).keyboardControl = 77;
        InputEvent event = MakeEvent(kGUIKeyDown, 0, c.character);
        event.modifiers = c.modifiers;
        Dispatch(event);
        EXPECT_EQ(GetGUIManagerPtr()->GetDisplayState(0).keyboardControl, c.expected) << c.name;
    }
}

// The script side decides whether an exception raised in OnGUI is part of normal control flow. If
// it says yes, nothing is logged; if no, the exception is logged once. In both cases the clip
// levels and the call depth have to be unwound, or the next call would start nested.
TEST_F(IMGUIPassTest, AnExceptionInOnGUIIsHandedToTheScriptSide)
{
    AddGUIBehaviour("thrower", false);
    struct Case
    {
        const char* name;
        bool handled;
        bool useFirst;
        int32_t type;
        size_t logged;
    };
    const Case cases[] = {
        {"handled, event used", true, true, kGUIUsed, 0},
        {"handled, event not used", true, false, kGUIKeyDown, 0},
        // The event's own type still says used; the call does not count.
        {"unhandled", false, true, kGUIUsed, 1},
    };
    for (const Case& c : cases)
    {
        LoggedExceptions().clear();
        EngineCalls().clear();
        const bool useFirst = c.useFirst;
        OnGUIHook() = [useFirst](const std::string&, GUIState& state)
        {
            if (useFirst)
                state.currentEvent->type = kGUIUsed;
            RaiseInvalidOperation("drawing failed");
        };
        const bool handled = c.handled;
        EndGUIFromExceptionAnswer() = [handled] { return handled; };
        // Taken before the dispatch, and read afterwards to see that the pass has cleaned up after
        // the exception.
        GUIState& state = GetGUIState(0);
        const int32_t type = Dispatch(MakeEvent(kGUIKeyDown));
        EXPECT_EQ(type, c.type) << c.name;
        // The last call is the exception variant; a plain EndGUI does not follow it.
        EXPECT_EQ(EngineCalls().back(), "EndGUIFromException") << c.name;
        EXPECT_EQ(state.clipState.GetDepth(), 0u) << c.name;
        EXPECT_EQ(state.onGUIDepth, 0) << c.name;
        EXPECT_EQ(LoggedExceptions().size(), c.logged) << c.name;
    }
}

// Using a mouse event sets the manager's flag and tells the script side's mouse events about it,
// as the last engine call of the dispatch.
TEST_F(IMGUIPassTest, AUsedMouseIsReportedToTheMouseEvents)
{
    AddGUIBehaviour("clicker", false);
    UseWhen([](const std::string&, const InputEvent&) { return true; });
    Dispatch(MakeEvent(kGUIMouseDown));
    EXPECT_TRUE(GetGUIManagerPtr()->GetMouseUsed());
    EXPECT_EQ(EngineCalls().back(), "SetMouseMoved");
    // The hook still marks each event as used, the repaint event included, so the checks below
    // show that a repaint does not count as mouse use.
    EngineCalls().clear();
    // A repaint clears the flag and reports nothing.
    GUIManager::Repaint(0);
    EXPECT_FALSE(GetGUIManagerPtr()->GetMouseUsed());
    EXPECT_EQ(std::count(EngineCalls().begin(), EngineCalls().end(), "SetMouseMoved"), 0);
}

// The values lie just past the last display, further out, and below the first. The type comes back
// unchanged, although the hook would have marked the event used, and a repaint calls nobody
// either.
TEST_F(IMGUIPassTest, AnEventOfADisplayOutsideTheEightIsLeftAlone)
{
    AddGUIBehaviour("any", false);
    UseWhen([](const std::string&, const InputEvent&) { return true; });
    for (int32_t display : {9, -1, 8})
    {
        EXPECT_EQ(Dispatch(MakeEvent(kGUIKeyDown, display)), kGUIKeyDown) << display;
        GUIManager::Repaint(display);
    }
    EXPECT_TRUE(TakeOnGUI().empty());
}

// "second" disables itself in the middle of a dispatch. The two behaviours after it in the list
// must still be called, and the following dispatch must leave it out.
TEST_F(IMGUIPassTest, BehavioursLeavingTheRegistryDuringADispatchAreSkipped)
{
    MonoBehaviour* second = AddGUIBehaviour("second", false);
    AddGUIBehaviour("third", false);
    MonoBehaviour* first = AddGUIBehaviour("first", false);
    (void)first;
    static MonoBehaviour* s_Second;
    s_Second = second;
    OnGUIHook() = [](const std::string& name, GUIState&)
    {
        // The pointer is cleared after the first time, so the hook acts once.
        if (name == "second" && s_Second != nullptr)
        {
            s_Second->SetEnabled(false);
            s_Second = nullptr;
        }
    };
    Dispatch(MakeEvent(kGUIKeyDown));
    EXPECT_EQ(TakeOnGUI(), (Strings{"second:4", "third:4", "first:4"}));
    Dispatch(MakeEvent(kGUIKeyDown));
    EXPECT_EQ(TakeOnGUI(), (Strings{"third:4", "first:4"}));
}

// The victim goes away while the layout pass is under way, when it has been registered for the
// pass but not called yet. Both the rest of this pass and the input pass after it must not touch
// the destroyed object.
TEST_F(IMGUIPassTest, ABehaviourDestroyedDuringTheDispatchIsNotCalledAgain)
{
    AddGUIBehaviour("killer");
    MonoBehaviour* victim = AddGUIBehaviour("victim");
    static GameObject* s_Victim;
    // The whole game object is destroyed, not just the behaviour. The hook sets this pointer to
    // null, since it sees another layout event in the repaint.
    s_Victim = &victim->GetGameObject();
    OnGUIHook() = [](const std::string& name, GUIState& state)
    {
        if (name == "killer" && state.currentEvent->type == kGUILayout && s_Victim != nullptr)
        {
            DestroyObjectImmediate(s_Victim);
            s_Victim = nullptr;
        }
    };
    Dispatch(MakeEvent(kGUIKeyDown));
    // The victim left the registry before the layout pass reached it and is
    // skipped by the input pass that follows.
    EXPECT_EQ(TakeOnGUI(), (Strings{"killer:8", "killer:4"}));
    GUIManager::Repaint(0);
    EXPECT_EQ(TakeOnGUI(), (Strings{"killer:8", "killer:7"}));
}

// ---- Bindings ------------------------------------------------------------------

using Obj = ScriptingObjectPtr;

// Finds a binding by its script name together with its C++ function type. F must therefore match
// the registered signature exactly; a wrong parameter type is reported like a missing name. EXPECT
// is used because GoogleTest's ASSERT macros need a function that returns void.
template <class F> F* Binding(const char* name)
{
    F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// Turns a raised script exception into "Class:message", for example
// "NullReferenceException:GetRef", and gives "none" if the call returns normally. Other C++
// exceptions are not caught.
std::string Raised(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        ScriptingClassPtr klass = ScriptingObjectGetClass(reinterpret_cast<Obj>(e.Get()));
        return std::string(ScriptingClassGetName(klass)) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "none";
}

// Adds the bindings to the pass fixture, so that they can be called directly by name as script
// code would call them.
class IMGUIBindingTest : public IMGUIPassTest
{
protected:
    void SetUp() override
    {
        IMGUIPassTest::SetUp();
        // Registered once per process, however many tests run: each registration call appends to
        // one global list, as the count test below shows.
        static const bool registered = []
        {
            RegisterEventBindings();
            RegisterGUIBindings();
            RegisterGUILayoutUtilityBindings();
            RegisterGUISettingsBindings();
            RegisterGUIStyleStateBindings();
            RegisterGUIStyleBindings();
            RegisterGUIUtilityBindings();
            return true;
        }();
        (void)registered;
    }
    // Allocates without running a constructor, so the object's native handle is null until an Init
    // binding sets it.
    static Obj New(const char* name)
    {
        return ScriptingObjectNew(ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", name));
    }
    // Init makes the native event and stores it in the object. The event has to be given back with
    // the Cleanup binding.
    static Obj NewEvent(int32_t display)
    {
        Obj event = New("Event");
        Binding<void(Obj, int32_t)>("KavelEngine.Event::Init")(event, display);
        return event;
    }
    // The reference is to the record itself, so writes through it are seen by the bindings. It is
    // valid from Init until Cleanup.
    static InputEvent& Native(Obj object) { return *static_cast<InputEvent*>(GetPlainHandle(object)); }
};

// The fixture has registered everything already, so the test registers it all a second time and
// looks at the new entries alone, from index before on.
TEST_F(IMGUIBindingTest, EightyTwoBindingsAreRegisteredOnceEach)
{
    const size_t before = GetBindingRegistrations().size();
    RegisterEventBindings();
    RegisterGUIBindings();
    RegisterGUILayoutUtilityBindings();
    RegisterGUISettingsBindings();
    RegisterGUIStyleStateBindings();
    RegisterGUIStyleBindings();
    RegisterGUIUtilityBindings();
    const std::vector<BindingRegistration>& all = GetBindingRegistrations();
    ASSERT_EQ(all.size() - before, 82u);
    std::set<std::string> names;
    for (size_t i = before; i < all.size(); ++i)
    {
        // insert reports false for a name that is in the set already, which finds a binding
        // registered twice within one round.
        EXPECT_TRUE(names.insert(all[i].name).second) << all[i].name;
        EXPECT_NE(srt::ResolveInternalCallRaw(all[i].name, all[i].signature), nullptr) << all[i].name;
    }
}

// get_rawType gives the stored type, get_type what the script should react to. Mouse events
// outside the visible area and most events of a disabled GUI turn into ignore, judged by the state
// of the event's own display.
TEST_F(IMGUIBindingTest, TheEventTypeIsFilteredByItsDisplaysState)
{
    using Get = int32_t(Obj);
    Obj event = NewEvent(2);
    InputEvent& native = Native(event);
    EXPECT_EQ(native.type, kGUIIgnore);
    EXPECT_EQ(native.displayIndex, 2);
    GUIState& state = GetGUIState(2);
    InputEvent outside = MakeEvent(kGUIMouseDown, 2);
    // The root level ends at 30000, so 40000 is outside. The clip state remembers that the mouse
    // was outside; the event under test is another object and is not moved.
    outside.mousePosition[0] = 40000;
    state.clipState.Begin(outside);
    native.type = kGUIMouseDown;
    EXPECT_EQ(Binding<Get>("KavelEngine.Event::get_type")(event), kGUIIgnore);
    EXPECT_EQ(Binding<Get>("KavelEngine.Event::get_rawType")(event), kGUIMouseDown);
    // A key event has nothing to do with the mouse position and passes although the mouse is
    // outside.
    native.type = kGUIKeyDown;
    EXPECT_EQ(Binding<Get>("KavelEngine.Event::get_type")(event), kGUIKeyDown);
    // With the GUI disabled only 7 (repaint), 8 (layout) and 12 come through; the others read as
    // ignore.
    state.enabled = 0;
    for (int32_t type : {0, 4, 7, 8, 9, 10, 11, 12})
    {
        native.type = type;
        const int32_t expected = type == 7 || type == 8 || type == 12 ? type : kGUIIgnore;
        EXPECT_EQ(Binding<Get>("KavelEngine.Event::get_type")(event), expected) << type;
    }
    state.enabled = 1;
    // A display outside the eight reads display 0's state and dispatches nothing.
    Binding<void(Obj, int32_t)>("KavelEngine.Event::set_displayIndex")(event, 9);
    native.type = kGUIKeyDown;
    EXPECT_EQ(Binding<Get>("KavelEngine.Event::get_type")(event), kGUIKeyDown);
    EXPECT_EQ(Dispatch(native), kGUIKeyDown);
    Binding<void(Obj)>("KavelEngine.Event::Cleanup")(event);
}

// Pop copies the oldest queued event into the object's own record, so the reference native stays
// good and shows the new values.
TEST_F(IMGUIBindingTest, EventsPopFromTheQueueAndReadTheirFields)
{
    Obj event = NewEvent(0);
    InputEvent& native = Native(event);
    native.character = 'x';
    const auto pop = Binding<bool(Obj)>("KavelEngine.Event::PopEvent");
    // With an empty queue the answer is false and the record keeps its 'x'.
    EXPECT_FALSE(pop(event));
    EXPECT_EQ(native.character, 'x');
    GetGUIEventManager().QueueEvent(MakeEvent(kGUIKeyDown, 0, 'a'));
    GetGUIEventManager().QueueEvent(MakeEvent(kGUIKeyDown, 0, 'b'));
    EXPECT_TRUE(pop(event));
    EXPECT_EQ(native.character, 'a');
    EXPECT_EQ(GetGUIEventManager().GetEventCount(), 1);
    EXPECT_EQ(Binding<uint16_t(Obj)>("KavelEngine.Event::get_character")(event), 'a');
    // An event without command name gives an empty string object, not null.
    ScriptingStringPtr name = Binding<ScriptingStringPtr(Obj)>("KavelEngine.Event::get_commandName")(event);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(name), "");
    native.SetCommandName("Copy");
    EXPECT_EQ(ScriptingStringToUTF8(Binding<ScriptingStringPtr(Obj)>("KavelEngine.Event::get_commandName")(event)),
              "Copy");
    // The event becomes its display's current event; the state no longer owns it.
    Binding<void(void*)>("KavelEngine.Event::Internal_SetNativeEvent")(&native);
    EXPECT_EQ(GetGUIState(0).currentEvent, &native);
    EXPECT_FALSE(GetGUIState(0).ownsEvent);
    Binding<void(Obj)>("KavelEngine.Event::Cleanup")(event);
}

// Bindings that need a record raise the same exception for a null object and for an object whose
// handle is null. The Cleanup bindings accept both, so cleaning up twice does no harm.
TEST_F(IMGUIBindingTest, MissingRecordsRaiseGetRefAndCleanupIgnoresThem)
{
    const std::string getRef = "NullReferenceException:GetRef";
    Obj event = New("Event");
    Obj style = New("GUIStyle");
    Obj state = New("GUIStyleState");
    EXPECT_EQ(Raised([&] { Binding<int32_t(Obj)>("KavelEngine.Event::get_type")(event); }), getRef);
    EXPECT_EQ(Raised([&] { Binding<int32_t(Obj)>("KavelEngine.Event::get_rawType")(nullptr); }), getRef);
    EXPECT_EQ(Raised([&] { Binding<int32_t(Obj)>("KavelEngine.GUIStyle::get_fontSize")(style); }), getRef);
    EXPECT_EQ(Raised([&] { Binding<Obj(Obj)>("KavelEngine.GUIStyleState::GetBackgroundInternal")(state); }), getRef);
    EXPECT_EQ(Raised([&] { Binding<bool(Obj)>("KavelEngine.Event::PopEvent")(nullptr); }), getRef);
    EXPECT_EQ(Raised([&]
                     {
                         Binding<void(Obj)>("KavelEngine.Event::Cleanup")(nullptr);
                         Binding<void(Obj)>("KavelEngine.GUIStyle::Cleanup")(style);
                         Binding<void(Obj)>("KavelEngine.GUIStyleState::Cleanup")(nullptr);
                     }),
              "none");
    // A style whose record is gone passes a null pointer to the measuring and
    // drawing bindings: they raise instead of reading it.
    Binding<void(Obj)>("KavelEngine.GUIStyle::Init")(style);
    // Read before Cleanup to show that Init had filled the handle; the same handle must be null
    // afterwards.
    void* record = GetPlainHandle(style);
    ASSERT_NE(record, nullptr);
    Binding<void(Obj)>("KavelEngine.GUIStyle::Cleanup")(style);
    EXPECT_EQ(GetPlainHandle(style), nullptr);
    // The value -1 is a mark: it is still there after the call, so the binding raised before it
    // wrote a size.
    Vector2f size(-1, -1);
    EXPECT_EQ(Raised([&] { Binding<void(void*, Obj, Vector2f*)>("KavelEngine.GUIStyle::Internal_CalcSize")(
                               GetPlainHandle(style), New("GUIContent"), &size); }),
              getRef);
    EXPECT_EQ(size.x, -1);
    const Rectf rect(0, 0, 10, 10);
    EXPECT_EQ(Raised([&] { Binding<void(void*, const Rectf*, Obj, int32_t, bool)>(
                               "KavelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2")(nullptr, &rect, nullptr, 1, false); }),
              getRef);
}

// Writes through the bindings and reads the native record, and the other way round for the name,
// so the two sides are seen to share one record.
TEST_F(IMGUIBindingTest, StylePropertiesStatesAndOffsetsReachTheRecord)
{
    Obj style = New("GUIStyle");
    Binding<void(Obj)>("KavelEngine.GUIStyle::Init")(style);
    GUIStyle& record = *static_cast<GUIStyle*>(GetPlainHandle(style));
    EXPECT_TRUE(record.richText);
    EXPECT_TRUE(record.stretchWidth);
    Binding<void(Obj, int32_t)>("KavelEngine.GUIStyle::set_fontSize")(style, 14);
    Binding<void(Obj, bool)>("KavelEngine.GUIStyle::set_wordWrap")(style, true);
    const Vector2f offset(3, 4);
    Binding<void(Obj, const Vector2f*)>("KavelEngine.GUIStyle::INTERNAL_set_Internal_clipOffset")(style, &offset);
    Binding<void(Obj, ScriptingStringPtr)>("KavelEngine.GUIStyle::set_name")(style, ScriptingStringNew("button"));
    EXPECT_EQ(record.fontSize, 14);
    EXPECT_TRUE(record.wordWrap);
    EXPECT_EQ(record.clipOffset.y, 4);
    EXPECT_EQ(ScriptingStringToUTF8(Binding<ScriptingStringPtr(Obj)>("KavelEngine.GUIStyle::get_name")(style)),
              "button");
    // The binding returns a pointer into the style's record, not to a copy. Index 1 is the hover
    // state, and for the offsets below index 2 is the padding.
    auto* hover = static_cast<GUIStyleState*>(
        Binding<void*(Obj, int32_t)>("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr")(style, 1));
    EXPECT_EQ(hover, &record.states[kGUIStateHover]);
    auto* padding = static_cast<RectOffsetRecord*>(
        Binding<void*(Obj, int32_t)>("KavelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr")(style, 2));
    EXPECT_EQ(padding, &record.padding);
    // The sides are left, right, top and bottom, so the 8 is the bottom. Index 3 is the overflow,
    // and the values are copied out of the local record.
    RectOffsetRecord wide{5, 6, 7, 8};
    Binding<void(Obj, int32_t, void*)>("KavelEngine.GUIStyle::AssignRectOffset")(style, 3, &wide);
    EXPECT_EQ(record.overflow.bottom, 8);
    // A copy takes every field, the clip offset too.
    Obj copy = New("GUIStyle");
    // InitCopy gives the new object a record of its own, so each of the two needs its own Cleanup.
    Binding<void(Obj, Obj)>("KavelEngine.GUIStyle::InitCopy")(copy, style);
    const GUIStyle& copied = *static_cast<GUIStyle*>(GetPlainHandle(copy));
    EXPECT_EQ(copied.clipOffset.x, 3);
    EXPECT_EQ(copied.name, "button");
    Binding<void(Obj)>("KavelEngine.GUIStyle::Cleanup")(copy);
    Binding<void(Obj)>("KavelEngine.GUIStyle::Cleanup")(style);
}

// Checks the values the utility bindings give with no skin, no window and no running OnGUI, and
// how script content is converted.
TEST_F(IMGUIBindingTest, UtilityValuesCopyBufferSkinAndContent)
{
    EXPECT_EQ(Binding<float()>("KavelEngine.GUISettings::Internal_GetCursorFlashSpeed")(), 2.0f);
    EXPECT_EQ(Binding<float()>("KavelEngine.GUIStyle::Internal_GetCursorFlashOffset")(), 0.0f);
    // Filled with other numbers first, so the zeros below prove that the binding has written the
    // rectangle of a window that does not exist.
    Rectf window(1, 2, 3, 4);
    Binding<void(int32_t, Rectf*)>("KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect")(7, &window);
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.width, 0);
    // Characters outside ASCII show that the text survives the way from UTF-8 to script strings
    // and back.
    const char* text = "Grüße, 世界";
    Binding<void(ScriptingStringPtr)>("KavelEngine.GUIUtility::set_systemCopyBuffer")(ScriptingStringNew(text));
    EXPECT_EQ(ScriptingStringToUTF8(Binding<ScriptingStringPtr()>("KavelEngine.GUIUtility::get_systemCopyBuffer")()),
              text);
    const auto skin = Binding<Obj(int32_t)>("KavelEngine.GUIUtility::Internal_GetDefaultSkin");
    EXPECT_EQ(skin(0), nullptr);
    EXPECT_EQ(skin(1), nullptr);
    EXPECT_EQ(Binding<float()>("KavelEngine.GUIUtility::Internal_GetPixelsPerPoint")(), 1.0f);
    EXPECT_EQ(Binding<int32_t()>("KavelEngine.GUIUtility::Internal_GetGUIDepth")(), 0);

    // The fields are set directly on the script object. The tooltip stays null and must come out
    // as an empty text.
    auto* content = reinterpret_cast<GUIContentClass*>(New("GUIContent"));
    content->m_Text = reinterpret_cast<String*>(ScriptingStringNew("ok"));
    GUIContent native;
    ConvertGUIContent(reinterpret_cast<Obj>(content), native);
    EXPECT_EQ(native.text, (std::vector<uint16_t>{'o', 'k'}));
    EXPECT_TRUE(native.tooltip.empty());
    // Needed because SetUp does not clear the warnings.
    LoggedWarnings().clear();
    // Null content is allowed: it empties the text left from the conversion before and logs one
    // warning.
    ConvertGUIContent(nullptr, native);
    EXPECT_TRUE(native.text.empty());
    EXPECT_EQ(LoggedWarnings(), (Strings{"GUIContent is null. Use GUIContent.none."}));
}

// ---- Clip state --------------------------------------------------------------

TEST(GUIClipStateTest, TheRootLevelLeavesTheEventAsItIs)
{
    // One clip state serves all cases; every Begin is followed by an End, after which the depth
    // must be 0 again.
    GUIClipState clip;
    struct Case
    {
        float x, y;
        bool inside;
    };
    // The root area is 40000 wide and starts at -10000, so it covers -10000 up to, but not
    // including, 30000. The position given to a locked mouse, (-10000, -10000), lies on its edge
    // and counts as inside.
    const Case cases[] = {{0, 0, true},         {-10000, -10000, true}, {29999, 29999, true},
                          {30000, 0, false},    {0, 30000, false},      {-10000.5f, 0, false},
                          {123.25f, 7.5f, true}};
    for (const Case& c : cases)
    {
        InputEvent event = MakeEvent(kGUIMouseDown);
        event.mousePosition[0] = c.x;
        event.mousePosition[1] = c.y;
        event.SetDelta(3, -4);
        clip.Begin(event);
        EXPECT_EQ(event.mousePosition[0], c.x);
        EXPECT_EQ(event.mousePosition[1], c.y);
        EXPECT_FLOAT_EQ(event.GetDeltaX(), 3);
        EXPECT_FLOAT_EQ(event.GetDeltaY(), -4);
        EXPECT_EQ(clip.IsMouseInside(), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(clip.GetVisibleRect().x, -10000);
        EXPECT_EQ(clip.GetVisibleRect().width, 40000);
        clip.End(event);
        EXPECT_EQ(clip.GetDepth(), 0u);
    }
    // With no level open there is nothing to convert from, and the result is 0 rather than the
    // point given.
    EXPECT_EQ(clip.Unclip(Vector2f(5, 5)).x, 0);
}

// Begin works out the delta of a mouse event from two positions again, while a scroll wheel's
// delta is no distance on the screen and is left as it is.
TEST(GUIClipStateTest, OnlyAScrollWheelKeepsItsDelta)
{
    // Far from the origin, position minus delta loses the delta's low bits,
    // so a recomputed delta differs from the one given.
    for (int32_t type : {kGUIScrollWheel, kGUIMouseDown})
    {
        GUIClipState clip;
        InputEvent event = MakeEvent(type);
        // Near 20000, neighbouring float values are about 0.00195 apart. 20000 - 0.001 is rounded
        // to the next value below, and the difference taken from it is about 0.00195 instead of
        // 0.001.
        event.mousePosition[0] = 20000;
        event.SetDelta(0.001f, 0);
        clip.Begin(event);
        if (type == kGUIScrollWheel)
            EXPECT_EQ(event.GetDeltaX(), 0.001f);
        else
            EXPECT_NE(event.GetDeltaX(), 0.001f);
    }
}

// ---- Style fields of script classes ----

using StyleBytes = std::vector<uint8_t>;

// Sends a StyleHolder through the various transfers by way of TransferScriptFields: writing,
// reading in both byte orders, tree building, converting read and remapping. The expected bytes
// come from StyleByteBuilder, which is independent of the code under test.
class ScriptStyleFieldTest : public IMGUIPassTest
{
protected:
    void SetUp() override
    {
        IMGUIPassTest::SetUp();
        DeserializedStyles().clear();
        m_Holder = FindScriptingClass("IMGUITestScripts.dll", "GUITest", "StyleHolder");
        ASSERT_NE(m_Holder, nullptr);
        // Tests point the module's class cache at the test image's style.
        GetIMGUIScriptingClasses().guiStyle =
            ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "GUIStyle");
        ASSERT_NE(GetIMGUIScriptingClasses().guiStyle, nullptr);
    }
    // Frees the records that GUIStyleClass::ctor made. The list also has those of styles which the
    // read code constructed, so a test does not free a record itself. RecordOf must not be used
    // after this.
    void TearDown() override
    {
        for (GUIStyle* record : ConstructedStyleRecords())
            delete record;
        ConstructedStyleRecords().clear();
        DeserializedStyles().clear();
        IMGUIPassTest::TearDown();
    }

    // A holder with both fields null, since no constructor is run.
    StyleHolder* NewHolder() { return reinterpret_cast<StyleHolder*>(ScriptingObjectNew(m_Holder)); }
    // Unlike New in the binding tests, this runs the constructor, so the style has a record from
    // the start.
    static GUIStyleClass* NewStyle()
    {
        ScriptingObjectPtr style =
            ScriptingObjectNew(ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", "GUIStyle"));
        ScriptingObjectRunConstructor(style);
        return reinterpret_cast<GUIStyleClass*>(style);
    }
    // Needs a style whose constructor has run; with a null handle the dereference would be
    // invalid.
    static GUIStyle& RecordOf(GUIStyleClass* style)
    {
        return *static_cast<GUIStyle*>(GetPlainHandle(reinterpret_cast<ScriptingObjectPtr>(style)));
    }
    // Makes a new script array and replaces the holder's old one. Elements may be null, which one
    // test uses to see how a missing style is written.
    void SetStyles(StyleHolder* holder, std::initializer_list<GUIStyleClass*> styles)
    {
        ScriptingClassPtr styleClass = GetIMGUIScriptingClasses().guiStyle;
        ScriptingArrayPtr array = ScriptingArrayNew(styleClass, sizeof(void*), static_cast<intptr_t>(styles.size()));
        uintptr_t i = 0;
        for (GUIStyleClass* style : styles)
            ScriptingArraySetElement(array, i++, reinterpret_cast<ScriptingObjectPtr>(style));
        holder->styles = reinterpret_cast<Array<GUIStyleClass*>*>(array);
    }
    static GUIStyleClass* StyleAt(StyleHolder* holder, uintptr_t i)
    {
        return reinterpret_cast<GUIStyleClass*>(
            ScriptingArrayGetElement(reinterpret_cast<ScriptingArrayPtr>(holder->styles), i));
    }
    // Answers -1 for a missing array, so that it cannot be mistaken for an empty one.
    static int32_t StyleCount(StyleHolder* holder)
    {
        return holder->styles != nullptr
                   ? static_cast<int32_t>(ScriptingArrayLength(reinterpret_cast<ScriptingArrayPtr>(holder->styles)))
                   : -1;
    }

    // Gives the holder's stored form as one flat run of bytes. The cursor is ended before the file
    // size is read, so that the size covers all that was written.
    StyleBytes Write(StyleHolder* holder)
    {
        BlockMemoryCacheWriter memory(kMemTempAlloc);
        BinaryStreamWriter writer;
        CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
        cursor.Begin(memory);
        TransferScriptFields(writer, reinterpret_cast<ScriptingObjectPtr>(holder), m_Holder, nullptr);
        cursor.End();
        StyleBytes bytes(memory.GetFileSize());
        // The writer keeps its data in blocks of equal size: byte i is in block i / kBlockSize at
        // the offset i % kBlockSize.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = memory.GetBlocks()[i / BlockMemoryCacheWriter::kBlockSize][i % BlockMemoryCacheWriter::kBlockSize];
        return bytes;
    }
    // Reads the bytes into the holder and returns where the cursor ended, so a caller can check
    // that everything was consumed. The bytes are taken by value because they are extended here.
    template <class Reader> size_t Read(StyleHolder* holder, StyleBytes bytes, uint32_t flags = 0)
    {
        const size_t size = bytes.size();
        // Sixteen zero bytes follow the data, while the reader is told the true size. They keep a
        // read that looks a little past the end inside the buffer.
        bytes.resize(size + 16);
        uint8_t* blocks[] = {bytes.data()};
        MemoryCacherReadBlocks memory(blocks, size, bytes.size());
        Reader reader(flags);
        reader.GetCursor().Begin(memory, 0, size);
        TransferScriptFields(reader, reinterpret_cast<ScriptingObjectPtr>(holder), m_Holder, nullptr);
        return reader.GetCursor().End();
    }
    // Puts the fields under a root node "Base" of type "MonoBehaviour". The converting read has to
    // open a node with the same two names before it reads the fields.
    void BuildTree(TypeTree& tree)
    {
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptFields(builder, reinterpret_cast<ScriptingObjectPtr>(NewHolder()), m_Holder, nullptr);
        builder.EndTransfer();
    }

    ScriptingClassPtr m_Holder = nullptr;
};

// The stored form of one style, field by field.
struct StyleByteBuilder
{
    StyleBytes bytes;
    // Appends the value's bytes as they lie in memory. The argument's type decides the width,
    // hence int64_t{0} and int32_t{2} at the calls: a plain 0 would add four bytes instead of
    // eight.
    template <class T> StyleByteBuilder& Put(T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Pads to a multiple of four counted from the start of bytes, so it agrees with the stored
    // form only if the builder holds everything from the beginning of the data.
    StyleByteBuilder& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // A default style takes 348 bytes: 4 for the empty name, 8 states of 28, 4 offsets of 16, 12
    // for the font, 12 for size, style and alignment, 4 for two flags with padding, 24 from
    // clipping to fixed height, and 4 for the last two flags. The clip offset is left out.
    StyleByteBuilder& Style(const GUIStyle& s)
    {
        Put(static_cast<int32_t>(s.name.size()));
        bytes.insert(bytes.end(), s.name.begin(), s.name.end());
        Align();
        for (const GUIStyleState& state : s.states)
            Put(state.background).Put(int64_t{0}).Put(state.textColor);
        for (const RectOffsetRecord& o : {s.border, s.margin, s.padding, s.overflow})
            Put(o.left).Put(o.right).Put(o.top).Put(o.bottom);
        // An object reference is stored as a 4-byte id followed by an 8-byte path id, which is
        // zero here; the backgrounds above have the same form.
        Put(s.font).Put(int64_t{0});
        Put(s.fontSize).Put(s.fontStyle).Put(s.alignment);
        Put(static_cast<uint8_t>(s.wordWrap)).Put(static_cast<uint8_t>(s.richText)).Align();
        Put(s.clipping).Put(s.imagePosition).Put(s.contentOffset).Put(s.fixedWidth).Put(s.fixedHeight);
        return Put(static_cast<uint8_t>(s.stretchWidth)).Put(static_cast<uint8_t>(s.stretchHeight)).Align();
    }
};

// Fills the stored fields with values that differ from one another where possible, so that two
// fields in the wrong order show up. The ids derive from first: with 10, the backgrounds are 10 to
// 17 and the font is 110. The clip offset keeps its default.
GUIStyle MakeStoredStyle(const char* name, InstanceID first)
{
    GUIStyle s;
    s.name = name;
    for (int32_t i = 0; i < kGUIStateCount; ++i)
        s.states[i] = {first + i, ColorRGBA(0.1f * i, 0.5f, 1, 0.25f)};
    s.border = {1, 2, 3, 4};
    s.margin = {5, 6, 7, 8};
    s.padding = {9, 10, 11, 12};
    s.overflow = {-1, -2, -3, -4};
    s.font = first + 100;
    s.alignment = 4;
    s.wordWrap = true;
    s.richText = false;
    s.clipping = 1;
    s.imagePosition = kImageAbove;
    s.contentOffset = Vector2f(1.5f, -2.5f);
    s.fixedWidth = 40;
    s.fixedHeight = 12;
    s.fontSize = 18;
    s.fontStyle = 2;
    s.stretchWidth = false;
    s.stretchHeight = true;
    return s;
}

// Compares the stored form and not the records, so a difference in the clip offset goes unnoticed
// here.
void ExpectSameStoredStyle(const GUIStyle& a, const GUIStyle& b)
{
    EXPECT_EQ(StyleByteBuilder().Style(a).bytes, StyleByteBuilder().Style(b).bytes) << a.name << " / " << b.name;
}

// Writes one holder and reads it back three ways: into an empty holder, into one that has styles
// already, and from data in the other byte order.
TEST_F(ScriptStyleFieldTest, StylesAreStoredInTheirFormAndReadBackWithTheirCallback)
{
    StyleHolder* source = NewHolder();
    source->style = NewStyle();
    RecordOf(source->style) = MakeStoredStyle("button", 10);
    // Set in the source only. The expected bytes are built from a style without it, so they would
    // not match if it were stored.
    RecordOf(source->style).clipOffset = Vector2f(7, 7);
    GUIStyleClass* second = NewStyle();
    RecordOf(second) = MakeStoredStyle("", 40);
    // A null element is written as the default style.
    SetStyles(source, {second, nullptr});

    const StyleBytes bytes = Write(source);
    // The array follows the single style as a 4-byte count and then its elements; the null element
    // counts and has the bytes of a default style.
    StyleByteBuilder expected;
    expected.Style(MakeStoredStyle("button", 10)).Put(int32_t{2}).Style(MakeStoredStyle("", 40)).Style(GUIStyle());
    EXPECT_EQ(bytes, expected.bytes) << "the clip offset is not stored; a default style takes 348 bytes";
    EXPECT_EQ(StyleByteBuilder().Style(GUIStyle()).bytes.size(), 348u);

    // Into a holder without styles: every style is made, filled and told, in order.
    StyleHolder* target = NewHolder();
    EXPECT_EQ(Read<BinaryStreamReader>(target, bytes), bytes.size());
    ASSERT_NE(target->style, nullptr);
    ASSERT_EQ(StyleCount(target), 2);
    ExpectSameStoredStyle(RecordOf(target->style), MakeStoredStyle("button", 10));
    ExpectSameStoredStyle(RecordOf(StyleAt(target, 0)), MakeStoredStyle("", 40));
    ExpectSameStoredStyle(RecordOf(StyleAt(target, 1)), GUIStyle());
    EXPECT_EQ(DeserializedStyles(), (std::vector<srt::Object*>{target->style, StyleAt(target, 0), StyleAt(target, 1)}));

    // Into a holder that has a style: the same script object and record are kept.
    DeserializedStyles().clear();
    // Script code may hold a reference to the style, so reading has to fill the existing object
    // and record rather than replace them. The changed name proves that the record was really read
    // again.
    GUIStyleClass* kept = target->style;
    GUIStyle* keptRecord = &RecordOf(kept);
    RecordOf(kept).name = "changed";
    EXPECT_EQ(Read<BinaryStreamReader>(target, bytes), bytes.size());
    EXPECT_EQ(target->style, kept);
    EXPECT_EQ(&RecordOf(kept), keptRecord);
    EXPECT_EQ(RecordOf(kept).name, "button");
    EXPECT_EQ(DeserializedStyles().size(), 3u);

    // Big-endian data reads to the same styles.
    StyleBytes swapped;
    {
        // Every stored value is 4 bytes wide or a byte, except the 8-byte path ids (zero here).
        swapped = bytes;
        // Runs over the copy value by value in the stored order. Each 4-byte value is reversed in
        // place; flags and name characters are single bytes and are skipped.
        size_t at = 0;
        auto swap4 = [&swapped](size_t i) { std::reverse(swapped.begin() + i, swapped.begin() + i + 4); };
        auto style = [&](const GUIStyle& s)
        {
            swap4(at);
            // The length takes 4 bytes, and the name is padded to a multiple of four: "button" has
            // 6 characters and takes 8, so the step is 12.
            at += 4 + (s.name.size() + 3) / 4 * 4;
            for (int32_t i = 0; i < kGUIStateCount; ++i, at += 28)
            {
                // The background id is at the start of the 28 bytes; the colour's four floats
                // follow the 8-byte path id, at offset 12.
                swap4(at);
                for (int32_t k = 0; k < 4; ++k)
                    swap4(at + 12 + 4 * k);
            }
            for (int32_t i = 0; i < 16; ++i, at += 4)
                swap4(at);
            // Only the font's id needs reversing; the step of 12 also passes its path id.
            swap4(at);
            at += 12;
            for (int32_t i = 0; i < 3; ++i, at += 4)
                swap4(at);
            at += 4;
            // Clipping, image position, the two parts of the content offset, fixed width and fixed
            // height are six values of 4 bytes. The flags before and after them take 4 bytes with
            // padding.
            for (int32_t i = 0; i < 6; ++i, at += 4)
                swap4(at);
            at += 4;
        };
        style(MakeStoredStyle("button", 10));
        swap4(at);
        at += 4;
        style(MakeStoredStyle("", 40));
        style(GUIStyle());
        // If the walk and the stored form disagree in length, the swapped data is worthless, so
        // the test stops here.
        ASSERT_EQ(at, bytes.size());
    }
    StyleHolder* bigEndian = NewHolder();
    EXPECT_EQ(Read<BinaryStreamReaderSwapped>(bigEndian, swapped, kTransferSwapEndianness), bytes.size());
    ASSERT_NE(bigEndian->style, nullptr);
    ExpectSameStoredStyle(RecordOf(bigEndian->style), MakeStoredStyle("button", 10));
    ASSERT_EQ(StyleCount(bigEndian), 2);
    ExpectSameStoredStyle(RecordOf(StyleAt(bigEndian, 0)), MakeStoredStyle("", 40));
}

// The type tree names every stored field in stored order. The converting reader finds fields by
// these names, so the second half uses the same tree to read back data that was written by the
// plain writer.
TEST_F(ScriptStyleFieldTest, TheTypeTreeDescribesTheStoredFormAndTheConvertingReadFollowsIt)
{
    TypeTree tree;
    BuildTree(tree);
    TypeTreeIterator style = tree.Root().Children();
    ASSERT_TRUE(style);
    EXPECT_STREQ(style.Name(), "style");
    EXPECT_STREQ(style.Type(), "GUIStyle");
    std::vector<std::string> names;
    for (TypeTreeIterator child = style.Children(); child; child = child.Next())
        names.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(names, (std::vector<std::string>{
                         "m_Name:string",          "m_Normal:GUIStyleState",  "m_Hover:GUIStyleState",
                         "m_Active:GUIStyleState", "m_Focused:GUIStyleState", "m_OnNormal:GUIStyleState",
                         "m_OnHover:GUIStyleState", "m_OnActive:GUIStyleState", "m_OnFocused:GUIStyleState",
                         "m_Border:RectOffset",    "m_Margin:RectOffset",     "m_Padding:RectOffset",
                         "m_Overflow:RectOffset",  "m_Font:PPtr<Font>",       "m_FontSize:int",
                         "m_FontStyle:int",        "m_Alignment:int",         "m_WordWrap:bool",
                         "m_RichText:bool",        "m_TextClipping:int",      "m_ImagePosition:int",
                         "m_ContentOffset:Vector2f", "m_FixedWidth:float",    "m_FixedHeight:float",
                         "m_StretchWidth:bool",    "m_StretchHeight:bool"}));
    // The second child is m_Normal; the first is the name. A state consists of the background
    // reference and the text colour.
    TypeTreeIterator state = style.Children().Next();
    EXPECT_STREQ(state.Children().Type(), "PPtr<Texture2D>");
    EXPECT_STREQ(state.Children().Next().Type(), "ColorRGBA");
    TypeTreeIterator styles = style.Next();
    ASSERT_TRUE(styles);
    EXPECT_STREQ(styles.Type(), "vector");
    // Below the vector lies one array node, whose first child is the size and whose second child
    // describes an element.
    EXPECT_STREQ(styles.Children().Children().Next().Type(), "GUIStyle");

    // The converting read of stored data with this tree gives the same styles.
    StyleHolder* source = NewHolder();
    source->style = NewStyle();
    RecordOf(source->style) = MakeStoredStyle("label", 3);
    GUIStyleClass* element = NewStyle();
    RecordOf(element) = MakeStoredStyle("box", 30);
    SetStyles(source, {element});
    StyleBytes bytes = Write(source);
    const size_t size = bytes.size();
    // As in Read, zeros are added after the data while size keeps the true length.
    bytes.resize(size + 16);
    uint8_t* blocks[] = {bytes.data()};
    MemoryCacherReadBlocks memory(blocks, size, bytes.size());
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, size, 0, kMemDefault);
    cursor.Begin(memory, 0, size);
    StyleHolder* target = NewHolder();
    ConversionFunction converter = nullptr;
    // Opens the root that BuildTree made; the fields of the holder are looked up among its
    // children. It has to be closed again with EndTransfer after the fields.
    ASSERT_NE(reader.BeginTransfer("Base", "MonoBehaviour", &converter, true), ConvertingBinaryReader::kNotFound);
    TransferScriptFields(reader, reinterpret_cast<ScriptingObjectPtr>(target), m_Holder, nullptr);
    // The data here has 712 bytes: 356 for "label", 4 for the count and 352 for "box". The last
    // two flags end at 710, and (710 + 3) / 4 * 4 gives 712 again.
    reader.EndTransfer();
    // The reader seeks by the tree: the last padding is not stepped over.
    EXPECT_EQ((cursor.End() + 3) / 4 * 4, size);
    ASSERT_NE(target->style, nullptr);
    ExpectSameStoredStyle(RecordOf(target->style), MakeStoredStyle("label", 3));
    ASSERT_EQ(StyleCount(target), 1);
    ExpectSameStoredStyle(RecordOf(StyleAt(target, 0)), MakeStoredStyle("box", 30));
    EXPECT_EQ(DeserializedStyles(), (std::vector<srt::Object*>{target->style, StyleAt(target, 0)}));
}

// Notes each id it is asked about and answers with the id plus 1000, so a replaced id can be told
// from an original one.
class RemapRecorder : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        seen.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> seen;
};

// A style refers to eight backgrounds and a font. With first = 1 the ids are 1 to 8 and 101, with
// first = 20 they are 20 to 27 and 120. The visit is the same with and without write-back; only
// whether the answers reach the records differs.
TEST_F(ScriptStyleFieldTest, RemappingVisitsTheNineReferencesOfEachStyle)
{
    for (const bool writeBack : {false, true})
    {
        SCOPED_TRACE(writeBack);
        // SetUp clears the list once per test, but the loop runs twice and counts the callbacks
        // each time.
        DeserializedStyles().clear();
        StyleHolder* holder = NewHolder();
        holder->style = NewStyle();
        RecordOf(holder->style) = MakeStoredStyle("a", 1);
        GUIStyleClass* element = NewStyle();
        RecordOf(element) = MakeStoredStyle("b", 20);
        SetStyles(holder, {element});
        PointerRemapTransfer remapper(0, writeBack);
        RemapRecorder recorder;
        remapper.SetGenerateIDFunctor(&recorder);
        TransferScriptFields(remapper, reinterpret_cast<ScriptingObjectPtr>(holder), m_Holder, nullptr);
        // Backgrounds in state order, then the font.
        EXPECT_EQ(recorder.seen, (std::vector<InstanceID>{1, 2, 3, 4, 5, 6, 7, 8, 101, 20, 21, 22, 23, 24, 25, 26, 27,
                                                          120}));
        // With write-back the background 8 becomes 1008 and the font 120 becomes 1120; without it
        // both stay.
        EXPECT_EQ(RecordOf(holder->style).states[7].background, writeBack ? 1008 : 8);
        EXPECT_EQ(RecordOf(StyleAt(holder, 0)).font, writeBack ? 1120 : 120);
        // The callback is made for both styles even when no id was written back.
        EXPECT_EQ(DeserializedStyles().size(), 2u);
    }
    // A null style field holds a style after the pass.
    StyleHolder* empty = NewHolder();
    // No functor is set for this pass. The point is the null field: the pass makes a style for it,
    // with a record that has the default values.
    PointerRemapTransfer remapper(0, false);
    TransferScriptFields(remapper, reinterpret_cast<ScriptingObjectPtr>(empty), m_Holder, nullptr);
    ASSERT_NE(empty->style, nullptr);
    ExpectSameStoredStyle(RecordOf(empty->style), GUIStyle());
}

// The module supplies the hooks for style fields. Once it is cleaned up, neither the single style
// nor the array leaves any bytes, not even a count.
TEST_F(ScriptStyleFieldTest, WithoutTheModuleStyleFieldsAreNotStored)
{
    StyleHolder* holder = NewHolder();
    holder->style = NewStyle();
    // 348 bytes for the default style and 4 for the count of the missing array, which is written
    // like an empty one.
    EXPECT_EQ(Write(holder).size(), 348u + 4u);
    CleanupIMGUIModule();
    EXPECT_EQ(GetScriptStyleFieldHooks(), nullptr);
    EXPECT_TRUE(Write(holder).empty());
    // Started again so that TearDown finds a running module to clean up.
    InitializeIMGUIModule();
}

// The rectangle is mapped to the part of the clip texture from 1/16 to 15/16, which leaves a
// border of 1/16 on each side.
TEST(GUIClipStateTest, TheClipTextureMatrixMapsTheVisibleRectInsideTheBorder)
{
    // Over a width of 100 the scale is (14/16) / 100 = 0.00875. So x = 10 gives 1/16, and x = 110
    // gives 1/16 + 0.875 = 15/16. The height of 50 gives 0.0175 in the same way.
    const Matrix4x4f m = MakeClipTextureMatrix(Rectf(10, 20, 100, 50));
    // The depth of 5 is there to show that the result's z is 1 whatever z goes in.
    const Vector3f topLeft = m.MultiplyPoint3(Vector3f(10, 20, 5));
    const Vector3f bottomRight = m.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_FLOAT_EQ(topLeft.x, 1.0f / 16);
    EXPECT_FLOAT_EQ(topLeft.y, 1.0f / 16);
    EXPECT_FLOAT_EQ(topLeft.z, 1.0f);
    EXPECT_FLOAT_EQ(bottomRight.x, 15.0f / 16);
    EXPECT_FLOAT_EQ(bottomRight.y, 15.0f / 16);
    // A width of zero makes the x scale a division by zero, which is infinite in floating point;
    // the y scale does not depend on it and stays finite.
    const Matrix4x4f flat = MakeClipTextureMatrix(Rectf(0, 0, 0, 10));
    EXPECT_TRUE(std::isinf(flat.Get(0, 0)));
    EXPECT_FALSE(std::isinf(flat.Get(1, 1)));
}
} // namespace
} // namespace imgui_test
