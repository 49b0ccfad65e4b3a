/*
 * Exercises the per-class script records that hold a class's callable methods, the table naming
 * their slots, and the lookups that lead from a class or a name to a script object. Tests take
 * records directly through the fixture's Build or indirectly by making scripts and behaviours, and
 * both routes share one reference-counted record per class through the registry. A record logs its
 * complaints while it is being built, so a log recorder has to exist before the class is first
 * used. Later tests read stored scripts back and resolve them on a second thread.
 */
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <thread>

namespace behaviour_test
{
namespace
{
using Strings = std::vector<std::string>;

class ScriptCaches : public ScriptBehaviourTest
{
protected:
    // A built record for the class, with the log lines its building wrote.
    MonoScriptCache* Build(ScriptingClassPtr klass, Strings* messages = nullptr)
    {
        // The recorder has to stand before the acquire, because complaints are logged only while a
        // record is first built; a class whose record already exists adds nothing here.
        scripting_test::LogRecorder log;
        MonoScriptCache* cache = AcquireAndRetainMonoScriptCache(klass, nullptr);
        m_Retained.push_back(cache);
        if (messages != nullptr)
            for (const auto& entry : log.Entries())
                messages->push_back(entry.message);
        return cache;
    }
    static std::string MethodName(MonoScriptCache* cache, int32_t slot)
    {
        // Naming the class that declares the method, rather than the class of the record, is what
        // shows inheritance: the FixedUpdate slot of DerivedRecorder gives "Recorder.FixedUpdate".
        // An empty slot gives an empty string.
        ScriptingMethodPtr method = cache->GetMethod(slot);
        return method == nullptr ? "" : std::string(ScriptingClassGetName(ScriptingMethodGetClass(method))) + "." +
                                            ScriptingMethodGetName(method);
    }
    static int32_t MessageSlot(const MessageIdentifier& message) { return kScriptMethodMessageBase + message.messageID; }
    void TearDown() override
    {
        for (MonoScriptCache* cache : m_Retained)
            cache->Release();
        ScriptBehaviourTest::TearDown();
    }
    // One entry per Build call, not per record: building the same class twice stores the same
    // pointer twice, so that two references are matched by two releases in TearDown.
    std::vector<MonoScriptCache*> m_Retained;
};

TEST(ScriptMethodTable, SlotsHaveFixedNames)
{
    // The index is the slot number. Start appears at 5 and again at 11 because a plain and a
    // coroutine Start have separate slots under the same name.
    const char* const expected[] = {"Update", "LateUpdate", "FixedUpdate", "Awake", "__internalAwake", "Start", "Main",
                                    "OnRenderObject", "OnEnable", "OnDisable", "OnDisableINTERNAL", "Start", "Main",
                                    "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate", "OnSerializeNetworkView",
                                    "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
                                    "OnDidApplyAnimationProperties"};
    for (int32_t slot = 0; slot < 22; ++slot)
        EXPECT_STREQ(GetScriptMethodName(slot), expected[slot]) << slot;
    for (int32_t slot = kScriptMethodFirstAnimationSlot; slot < kScriptMethodSlotCount; ++slot)
        EXPECT_EQ(GetScriptMethodName(slot), nullptr) << slot;
    RegisterScriptMethod(22, nullptr, "OnStateEnter");
    EXPECT_STREQ(GetScriptMethodName(22), "OnStateEnter");
    // The table is reached through free functions and outlives the test, so the slot is emptied
    // again; a repeated run in the same process would otherwise fail the null check above.
    RegisterScriptMethod(22, nullptr, nullptr);
}

TEST(ScriptMethodTable, TypeMessagesNameTheClass)
{
    struct Case
    {
        int32_t type;
        const char* name;
        const char* message;
    };
    // Zero and above are usable types and have no message; the negative codes are errors. The -4
    // row passes an empty name to cover the fallback to 'Unknown', and the -7 text does not use
    // the name at all.
    const Case cases[] = {
        {0, "A", ""},
        {1, "A", ""},
        {2, "A", ""},
        {-1, "A", "The class named 'A' is not yet initialized!"},
        {-2, "A", "The class named 'A' is not derived from MonoBehaviour or ScriptableObject!"},
        {-3, "A", "The class named 'A' does not exist!"},
        {-4, "", "The class named 'Unknown' is abstract. The script class can't be abstract!"},
        {-5, "A", "The class named 'A' is an interface. The script can't be an interface!"},
        {-6, "A", "The class named 'A' is generic. Generic MonoBehaviours are not supported!"},
        {-7, "A", "The referenced script on this Behaviour is missing!"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetScriptTypeErrorMessage(c.type, c.name), c.message) << c.type;
        EXPECT_EQ(IsValidScriptType(c.type), c.type >= 0) << c.type;
    }
}

TEST_F(ScriptCaches, ScriptTypesFollowTheClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t type;
    };
    const Case cases[] = {{ClassOf<Recorder>(), 0},   {ClassOf<Settings>(), 1}, {ClassOf<AbstractScript>(), -4},
                          {ClassOf<PlainClass>(), -2}, {nullptr, -7}};
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = Build(c.klass);
        EXPECT_EQ(cache->scriptType, c.type);
        // A record with an error type has no method table at all, while a valid class that lacks a
        // method has a table with an empty slot. A null class also gets such a record, not a null
        // pointer.
        EXPECT_EQ(cache->methods.empty(), !IsValidScriptType(c.type));
    }
}

TEST_F(ScriptCaches, SlotsHoldTheMostDerivedInstanceMethods)
{
    MonoScriptCache* recorder = Build(ClassOf<Recorder>());
    MonoScriptCache* derived = Build(ClassOf<DerivedRecorder>());
    MonoScriptCache* staticOnly = Build(ClassOf<StaticUpdater>());
    struct Case
    {
        MonoScriptCache* cache;
        int32_t slot;
        std::string method;
    };
    // Recorder's ordinary Start fills both the plain and the coroutine slot. DerivedRecorder
    // replaces Update but inherits FixedUpdate, so its two slots name different classes, and a
    // static Update leaves the slot empty because only instance methods count.
    const Case cases[] = {
        {recorder, kScriptMethodUpdate, "Recorder.Update"},
        {recorder, kScriptMethodStart, "Recorder.Start"},
        {recorder, kScriptMethodCoroutineStart, "Recorder.Start"},
        {recorder, kScriptMethodMain, ""},
        {recorder, MessageSlot(kOnCollisionEnter), "Recorder.OnCollisionEnter"},
        {recorder, MessageSlot(kOnLevelWasLoaded), "Recorder.OnLevelWasLoaded"},
        {derived, kScriptMethodUpdate, "DerivedRecorder.Update"},
        {derived, kScriptMethodFixedUpdate, "Recorder.FixedUpdate"},
        {staticOnly, kScriptMethodUpdate, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MethodName(c.cache, c.slot), c.method) << c.method << " slot " << c.slot;
    // The table has one entry per named slot and one per registered message, filled or not, which
    // keeps slot numbers equal across classes.
    EXPECT_EQ(recorder->methods.size(),
              static_cast<size_t>(kScriptMethodSlotCount + GetMessageHandlerPtr()->GetMessageCount()));
}

TEST_F(ScriptCaches, ACoroutineStartTakesOnlyTheCoroutineSlot)
{
    Strings messages;
    MonoScriptCache* cache = Build(ClassOf<CoroutineStarter>(), &messages);
    // The empty plain slot is what tells a coroutine Start from an ordinary one, which fills both
    // slots.
    EXPECT_EQ(cache->GetMethod(kScriptMethodStart), nullptr);
    EXPECT_NE(cache->GetMethod(kScriptMethodCoroutineStart), nullptr);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptCaches, BadSignaturesAreReportedOnceAndLeftOut)
{
    Strings messages;
    MonoScriptCache* cache = Build(ClassOf<BadSignatures>(), &messages);
    // The named slots are checked first and in slot order (0, 3, 13, 17), the messages after them.
    // The comparison covers the whole list, so an extra, missing or reordered report fails too.
    const Strings expected = {
        "Script error (BadSignatures): Update() can not be a coroutine.",
        "Script error (BadSignatures): Awake() can not take parameters.",
        "Script error (BadSignatures): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will "
        "be ignored.",
        "Script error (BadSignatures): OnSerializeNetworkView.\nThe function must have exactly 2 parameters.\nThe "
        "function will be ignored.",
        // Messages in the registry's order.
        "Script error: OnApplicationQuit\nThe message may not have any parameters.\nThe message will be ignored.",
        "Script error: OnCollisionExit\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
    };
    EXPECT_EQ(messages, expected);
    for (int32_t slot : {int32_t(kScriptMethodUpdate), int32_t(kScriptMethodAwake),
                         int32_t(kScriptMethodRenderImageFilter), int32_t(kScriptMethodSerializeNetView),
                         MessageSlot(kOnCollisionExit), MessageSlot(kOnApplicationQuit)})
        EXPECT_EQ(cache->GetMethod(slot), nullptr) << slot;
    EXPECT_NE(cache->GetMethod(kScriptMethodAudioFilterRead), nullptr);
    // A second user of the class gets the same record and no second report.
    messages.clear();
    // The fixture still holds the first reference, so the registry finds the existing record and
    // builds nothing.
    EXPECT_EQ(Build(ClassOf<BadSignatures>(), &messages), cache);
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptCaches, CheckersAcceptBaseClassParameters)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t slot;
        bool accepted;
        std::string message;
    };
    // Parameters are checked by type as well as by count. ImageEffectWrong gets past the count
    // check and fails on the types, hence a different text from the one BadSignatures gets.
    const Case cases[] = {
        {ClassOf<ImageEffectBase>(), kScriptMethodRenderImageFilter, true, ""},
        {ClassOf<ImageEffectWrong>(), kScriptMethodRenderImageFilter, false,
         "Script error(ImageEffectWrong): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
         "RenderTexture.\nThe function will be ignored."},
        {ClassOf<NetworkTwo>(), kScriptMethodSerializeNetView, true, ""},
    };
    for (const Case& c : cases)
    {
        Strings messages;
        MonoScriptCache* cache = Build(c.klass, &messages);
        EXPECT_EQ(cache->GetMethod(c.slot) != nullptr, c.accepted) << c.message;
        EXPECT_EQ(messages, c.accepted ? Strings{} : Strings{c.message});
    }
}

TEST_F(ScriptCaches, TheDeprecatedLevelMessageWarnsOncePerClass)
{
    scripting_test::LogRecorder log;
    GameObject* gameObject = MakeGameObject("Player");
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    // The warning comes from building the class's record, and this second behaviour reuses the one
    // built for the first.
    AddBehaviour(*gameObject, ClassOf<Recorder>());
    int warnings = 0;
    // Other log lines are ignored. Searching with rfind from position 0 can match nowhere but at
    // the front, so it works as a prefix test.
    for (const auto& entry : log.Entries())
        if (entry.message.rfind("OnLevelWasLoaded was found on Recorder\n", 0) == 0)
        {
            ++warnings;
            EXPECT_EQ(entry.type, kLogTypeWarning);
        }
    EXPECT_EQ(warnings, 1);
}

TEST_F(ScriptCaches, RecordsAreSharedAndFreedWithTheirLastUser)
{
    const size_t before = m_Manager->GetScriptCacheCount();
    MonoScript* first = MakeScript(ClassOf<Receiver>());
    MonoScript* second = MakeScript(ClassOf<Receiver>());
    ASSERT_EQ(first->GetScriptCache(), second->GetScriptCache());
    MonoScriptCache* cache = first->GetScriptCache();
    EXPECT_EQ(cache->refCount.load(), 3); // the registry and two scripts
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before + 1);
    DestroySingleObject(first);
    EXPECT_EQ(cache->refCount.load(), 2);
    // Only the registry's own reference would be left now, and that does not keep a record alive.
    // The cache pointer must not be read after this line, so the checks ask the registry instead.
    DestroySingleObject(second);
    EXPECT_EQ(m_Manager->GetScriptCacheCount(), before);
    EXPECT_EQ(m_Manager->FindScriptCache(ClassOf<Receiver>()), nullptr);
}

TEST_F(ScriptCaches, ScriptsAreFoundByClassAndByName)
{
    // The derived script exists alongside the base one so that the search for Recorder has a wrong
    // candidate: only an exact class match is right.
    MonoScript* derived = MakeScript(ClassOf<DerivedRecorder>());
    MonoScript* recorder = MakeScript(ClassOf<Recorder>());
    EXPECT_EQ(FindScriptByClass(ClassOf<Recorder>()), recorder);
    EXPECT_EQ(FindScriptByClassName("DerivedRecorder"), derived);
    EXPECT_EQ(FindScriptByClass(nullptr), nullptr);
    EXPECT_EQ(derived->GetScriptFullClassName(), "Game.DerivedRecorder");
    EXPECT_EQ(recorder->GetScriptFullClassName(), "Recorder");
    // A destroyed script's id leaves the set when a search meets it.
    const InstanceID gone = recorder->GetInstanceID();
    DestroySingleObject(recorder);
    // This search is what removes the dead id, so it has to come before the copy is taken.
    EXPECT_EQ(FindScriptByClass(ClassOf<Recorder>()), nullptr);
    const std::vector<InstanceID> scripts = m_Manager->CopyScripts();
    EXPECT_EQ(std::count(scripts.begin(), scripts.end(), gone), 0);
}

TEST_F(ScriptCaches, LazyLookupsCacheMissesToo)
{
    // Starts from an empty cache, so that the bucket count is the initial one and earlier lookups
    // cannot answer for these.
    ClearLazyScriptingMethodCache();
    EXPECT_EQ(GetLazyScriptingMethodCacheBuckets(), 32u);
    ScriptingMethodPtr found = GetLazyScriptingMethod(ClassOf<DerivedRecorder>(), "OnDestroy");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ScriptingMethodGetClass(found), ClassOf<Recorder>());
    EXPECT_EQ(GetLazyScriptingMethod(ClassOf<DerivedRecorder>(), "OnDestroy"), found);
    EXPECT_EQ(GetLazyScriptingMethod(ClassOf<Recorder>(), "Missing"), nullptr);
    EXPECT_EQ(GetLazyScriptingMethod(nullptr, "Missing"), nullptr);
    RunScriptingClassCacheRebuildCallbacks();
}

// The layout of script data older than the assembly name field.
struct OldScriptData
{
    static const char* GetTypeString() { return "MonoScript"; }
    std::string name = "Mover";
    std::string className = "Mover";
    std::string nameSpace;
    std::string assemblyName;
    std::string identifier;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(className, "m_ClassName");
        transfer.Transfer(nameSpace, "m_Namespace");
        transfer.Transfer(assemblyName, "m_AssemblyName");
        transfer.Transfer(identifier, "m_AssemblyIdentifier");
    }
};

TEST_F(ScriptCaches, OldScriptDataNamesItsAssemblyByIdentifier)
{
    struct Case
    {
        const char* identifier;
        const char* assembly;
        const char* nameSpace;
    };
    // The two engine identifiers name both an assembly and a namespace, while another identifier
    // is placed between "Assembly - " and ".dll": "Game" gives "Assembly - Game.dll".
    const Case cases[] = {{"Kavel Engine Special", "KavelEngine.dll", "KavelEngine"},
                          {"Kavel Editor Special", "KavelEditor.dll", "KavelEditor"},
                          {"Game", "Assembly - Game.dll", ""}};
    for (const Case& c : cases)
    {
        OldScriptData old;
        old.identifier = c.identifier;
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(old, "Base");
        // The tree and the bytes come from the same Transfer method, so the layout described and
        // the data stored cannot drift apart.
        StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(old, "Base"); });
        auto* script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
        ReadObjectConverting(*script, tree, bytes);
        EXPECT_EQ(script->GetAssemblyName(), c.assembly);
        EXPECT_EQ(script->GetNameSpace(), c.nameSpace);
        EXPECT_EQ(script->GetScriptClassName(), "Mover");
        DestroySingleObject(script);
    }
}

TEST_F(ScriptCaches, ScriptsRoundTripWithTheirLayout)
{
    MonoScript* script = MakeScript(ClassOf<DerivedRecorder>(), 7);
    std::unique_ptr<TypeTree> tree = BuildObjectTree(*script);
    const Strings expected = {"m_Name",      "m_ExecutionOrder", "m_PropertiesHash", "m_ClassName",
                              "m_Namespace", "m_AssemblyName",   "m_IsEditorScript"};
    Strings names;
    for (TypeTreeIterator child = tree->Root().Children(); child; child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(tree->Root().GetNode().m_Version, 4);
    EXPECT_EQ(FindChild(tree->Root(), "m_PropertiesHash").Children().Name(), std::string("bytes[0]"));

    StoredBytes bytes = StoreObject(*script);
    auto* copy = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
    EXPECT_EQ(ReadObject(*copy, bytes), bytes.Size());
    EXPECT_EQ(copy->GetExecutionOrder(), 7);
    EXPECT_EQ(copy->GetScriptFullClassName(), "Game.DerivedRecorder");
    EXPECT_EQ(copy->GetAssemblyName(), "Behaviours.dll");
    // The stored data holds names and no class pointer, so the class is checked only after the
    // object has been woken.
    copy->AwakeAfterLoad(0);
    EXPECT_EQ(copy->GetClass(), ClassOf<DerivedRecorder>());
}

// Scripts resolved on a loading thread while the main thread searches the
// script set: the registry lock keeps both consistent.
TEST_F(ScriptCaches, ResolvingOnALoadingThreadWhileTheMainThreadSearches)
{
    std::vector<MonoScript*> scripts;
    for (int i = 0; i < 16; ++i)
        scripts.push_back(MakeScript(i % 2 == 0 ? ClassOf<Recorder>() : ClassOf<Receiver>()));
    ScriptingDomainPtr domain = ScriptingGetCurrentDomain();
    std::thread loader(
        [&]
        {
            // A native thread has to be attached to the runtime before it touches managed classes,
            // and detached before it ends.
            ScriptingThreadPtr attached = ScriptingThreadAttach(domain);
            for (int round = 0; round < 20; ++round)
                for (MonoScript* script : scripts)
                    script->AwakeAfterLoadThreaded();
            ScriptingThreadDetach(attached);
        });
    // The Receiver scripts exist throughout, so a search that comes up empty even once would have
    // seen the set in a half-changed state.
    int found = 0;
    for (int round = 0; round < 200; ++round)
        found += FindScriptByClassName("Receiver") != nullptr ? 1 : 0;
    loader.join();
    EXPECT_EQ(found, 200);
    EXPECT_EQ(scripts[0]->GetScriptCache(), m_Manager->FindScriptCache(ClassOf<Recorder>()));
    // Twenty rounds of resolving must leave the count alone: a script that resolves to the record
    // it already has may not add another reference.
    EXPECT_EQ(scripts[1]->GetScriptCache()->refCount.load(), 9); // the registry and eight scripts
}
} // namespace
} // namespace behaviour_test
