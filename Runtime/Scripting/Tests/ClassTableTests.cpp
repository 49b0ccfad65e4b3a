/*
 * Checks how script classes are found by name, how the process-wide class table is filled, and how
 * engine class IDs map to script classes and back. Most tests wake the manager with
 * KavelEngine.dll and compare its results with classes looked up directly in the runtime. The
 * table and the list of rebuild callbacks outlive a single test, so the test of an unbuilt table
 * runs in a fresh process, and a rebuild callback must be registered before the wake-up that is to
 * run it.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using scripting_test::Behaviour_;
using scripting_test::LogRecorder;

namespace
{
class ClassTableTest : public scripting_test::MonoManagerTest
{
protected:
    // Asks the runtime directly, bypassing the lookup functions and maps under test, so that the
    // expected values do not depend on them.
    static ScriptingClassPtr Engine(const char* name)
    {
        return ScriptingClassFromName(ScriptingImageOpen("KavelEngine.dll"), "KavelEngine", name);
    }
    static ScriptingClassPtr Corlib(const char* name)
    {
        return ScriptingClassFromName(ScriptingGetCorlib(), "System", name);
    }
    // Counts only entries of the error type, so other messages logged meanwhile do not disturb the
    // comparison.
    static int CountErrors(LogRecorder& log)
    {
        const auto entries = log.Entries();
        return static_cast<int>(
            std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.type == kLogTypeError; }));
    }
};

TEST_F(ClassTableTest, NestedPathsAndReportedMisses)
{
    Awake({"KavelEngine.dll"});
    // A slash separates an outer class from a class nested in it; the class found carries only the
    // inner name.
    ScriptingClassPtr inner = FindScriptingClass("KavelEngine.dll", "KavelEngine", "Outer/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(inner), "Inner");
    EXPECT_EQ(ScriptingClassGetDeclaringType(inner), Engine("Outer"));

    LogRecorder log;
    // The plain lookup returns null without logging, whether the nested or the outer part is
    // missing. The OrReport forms below log one entry for each miss and none for a hit, hence two
    // entries after three calls.
    EXPECT_EQ(FindScriptingClass("KavelEngine.dll", "KavelEngine", "Outer/Missing"), nullptr);
    EXPECT_EQ(FindScriptingClass("KavelEngine.dll", "KavelEngine", "Missing/Inner"), nullptr);
    EXPECT_TRUE(log.Entries().empty());

    EXPECT_EQ(FindScriptingClassOrReport("KavelEngine.dll", "KavelEngine", "Outer/Missing"), nullptr);
    EXPECT_EQ(FindScriptingMethodOrReport("KavelEngine.dll", "KavelEngine", "Outer", "Nothing"), nullptr);
    EXPECT_NE(FindScriptingMethodOrReport("KavelEngine.dll", "KavelEngine", "StackTraceUtility", "SetProjectFolder"),
              nullptr);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Unable to find type [KavelEngine.dll]KavelEngine.Outer/Missing");
    EXPECT_EQ(entries[1].message, "Unable to find method Nothing in [KavelEngine.dll]KavelEngine.Outer");
}

TEST_F(ClassTableTest, TableBuiltEarlyReportsMissesAndIsFilledByTheRebuild)
{
    // The class table is built once per process and never cleared: only a fresh process meets it unbuilt.
    ExpectInFreshProcess(
        [&]
        {
            {
                // Including the entry list with these macros turns each required class and each
                // method into one increment and each optional class into nothing. The expected
                // number of errors thus follows the list when entries are added.
                int expectedErrors = 0;
#define KAVEL_TABLE_OPTIONAL_CLASS(field, nameSpace, name)
#define KAVEL_TABLE_CLASS(field, nameSpace, name) ++expectedErrors;
#define KAVEL_TABLE_METHOD(field, nameSpace, name, method) ++expectedErrors;
#include "Runtime/Scripting/ScriptingClassTableEntries.h"
#undef KAVEL_TABLE_OPTIONAL_CLASS
#undef KAVEL_TABLE_CLASS
#undef KAVEL_TABLE_METHOD
                {
                    LogRecorder log;
                    // No assembly is loaded yet: every required entry is reported once.
                    EXPECT_EQ(GetScriptingClassTable().klass_Object, nullptr);
                    EXPECT_EQ(CountErrors(log), expectedErrors);
                    // Later uses do not look again.
                    GetScriptingClassTable();
                    // An unchanged count shows that the failed build is remembered, so misses are
                    // not reported again at every use.
                    EXPECT_EQ(CountErrors(log), expectedErrors);
                }
                // The wake-up rebuilds the table now that an assembly is there, so entries that
                // were null before are filled.
                Awake({"KavelEngine.dll"});
                const ScriptingClassTable& table = GetScriptingClassTable();
                EXPECT_EQ(table.klass_Object, Engine("Object"));
                EXPECT_NE(table.method_StackTraceUtility_ExtractStringFromExceptionInternal, nullptr);
                EXPECT_NE(table.method_UnhandledExceptionHandler_RegisterUECatcher, nullptr);
                EXPECT_EQ(table.klass_KavelException, Engine("KavelException"));
                // An entry whose class is not found stays null after the rebuild, so users of such
                // a field must check it.
                EXPECT_EQ(table.klass_WWW, nullptr);
                EXPECT_EQ(m_Manager->GetCommonClasses().engineImage, ScriptingImageOpen("KavelEngine.dll"));
            }
            TearDown();
        });
}

TEST_F(ClassTableTest, ClassIDMapsFallBackToBasesAndSortTheReverseMap)
{
    Awake({"KavelEngine.dll"});
    const ScriptingManager& m = *m_Manager;
    struct Case
    {
        int32_t classID;
        const char* mapped;
        // True when the ID has a class of its own, so the reverse lookup must return the same ID.
        // False when the ID borrows the class of a base: 4 gives Component, but Component leads
        // back to 2.
        bool ownEntry;
    };
    const Case cases[] = {
        {0, "Object", true},          {1, "GameObject", true},   {2, "Component", true},
        {4, "Component", false},      {224, "Component", false}, {8, "Behaviour", true},
        {114, "MonoBehaviour", true}, {18, "Object", false},     {116, "Object", false},
        // Also the class of message parameter 100007: the entry collected
        // first, the engine class's, is the one kept.
        {250, "Collision2D", true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m.ClassIDToScriptingClass(c.classID), Engine(c.mapped)) << c.classID;
        if (c.ownEntry)
        {
            EXPECT_EQ(m.ScriptingClassToClassID(Engine(c.mapped)), c.classID) << c.classID;
        }
    }
    // "Transform" exists but is no wrapper class: rejected, so in no map.
    EXPECT_EQ(m.ScriptingClassToClassID(Engine("Transform")), -1);
    EXPECT_EQ(m.ScriptingClassToClassID(Engine("Outer")), -1);

    struct Parameter
    {
        ScriptingClassPtr klass;
        int32_t id;
    };
    // Message parameter types are in the reverse map as well, under IDs of their own from 100000
    // upwards.
    const Parameter parameters[] = {{Engine("Collision"), 100004},
                                    {Corlib("Boolean"), 100001},
                                    {Corlib("Int32"), 100000},
                                    {Corlib("Single"), 100002}};
    for (const Parameter& p : parameters)
        EXPECT_EQ(m.ScriptingClassToClassID(p.klass), p.id);

    const auto& reverse = m.GetReverseClassMap();
    // std::less gives a total order even for unrelated pointers, which the plain < operator does
    // not guarantee.
    EXPECT_TRUE(std::is_sorted(reverse.begin(), reverse.end(),
                               [](const auto& a, const auto& b)
                               { return std::less<ScriptingClassPtr>()(a.first, b.first); }));
    // Six classes with their own entry (IDs 0, 1, 2, 8, 114 and 250) and the four parameter
    // classes make ten. Collision2D counts once, although it is also parameter 100007.
    EXPECT_EQ(reverse.size(), 10u);
}

TEST_F(ClassTableTest, CommonClassesComeFromTheBaseLibrary)
{
    Awake({"KavelEngine.dll"});
    const CommonScriptingClasses& c = m_Manager->GetCommonClasses();
    EXPECT_EQ(c.systemString, Corlib("String"));
    EXPECT_EQ(c.int_32, Corlib("Int32"));
    EXPECT_NE(c.hashtable, nullptr);
    EXPECT_NE(c.IEnumerator_MoveNext, nullptr);
    EXPECT_NE(c.IDisposable_Dispose, nullptr);
    ASSERT_NE(c.floatSingleArray, nullptr);
    // The array class must be the one whose elements are floatSingle, not merely some non-null
    // class.
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(c.floatSingleArray)), c.floatSingle);
}

// What a rebuild function finds of the manager's wake-up when it runs.
struct SeenAtRebuild
{
    int calls = 0;
    int catcherCalls = -1;
    ScriptingImagePtr firstImage = nullptr;
    ScriptingClassPtr commonString = nullptr;
    size_t reverseMapSize = 0;
};
// A global, because the callback is a plain function pointer with no argument to carry a target.
SeenAtRebuild g_Seen;
void RecordRebuild()
{
    ++g_Seen.calls;
    g_Seen.catcherCalls = Behaviour_().catcherCalls;
    g_Seen.firstImage = GetMonoManager().GetAssemblyImage(0);
    g_Seen.commonString = GetMonoManager().GetCommonClasses().systemString;
    g_Seen.reverseMapSize = GetMonoManager().GetReverseClassMap().size();
}
void Nothing() {}

TEST_F(ClassTableTest, RebuildListRunsOnWakeAndRefusesThe65th)
{
    // Clears the shared counters, so the catcher call seen later comes from this test's wake-up.
    Behaviour_() = {};
    RegisterScriptingClassCacheCallbacks(&RecordRebuild, nullptr);
    Awake({"KavelEngine.dll"});
    // After the images and the catcher, before the common classes and maps.
    EXPECT_EQ(g_Seen.calls, 1);
    EXPECT_EQ(g_Seen.catcherCalls, 1);
    EXPECT_EQ(g_Seen.firstImage, ScriptingImageOpen("KavelEngine.dll"));
    EXPECT_EQ(g_Seen.commonString, nullptr);
    EXPECT_EQ(g_Seen.reverseMapSize, 0u);

    // The table's own rebuild and RecordRebuild hold two places.
    LogRecorder log;
    // Two places are taken, so 62 more fill all 64 without a message. The next registration is the
    // 65th and is refused with one log entry.
    for (int i = 0; i < 62; ++i)
        RegisterScriptingClassCacheCallbacks(&Nothing, nullptr);
    EXPECT_TRUE(log.Entries().empty());
    RegisterScriptingClassCacheCallbacks(&Nothing, nullptr);
    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Callback registration failed. Increase kMaxCallback.");
}
} // namespace
