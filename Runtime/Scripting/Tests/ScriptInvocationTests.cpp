/*
 * Exercises the argument list and the invocation object through which native code calls script
 * methods. The first test checks the argument list alone, without a runtime; the others use a
 * fixture that puts a Receiver behaviour on a game object and builds invocations against its
 * instance. Arguments are added first, then optionally checked or trimmed against the method, and
 * then the call is made. Results are judged by the returned object, the recorded log and the calls
 * reported by TakeCalls.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

namespace behaviour_test
{
namespace
{
using Strings = std::vector<std::string>;

TEST(ScriptArguments, EachKindKeepsItsTagAndPlace)
{
    int32_t structData = 5;
    ScriptingArguments arguments;
    EXPECT_EQ(arguments.count, 0);
    arguments.AddBoolean(true);
    arguments.AddInt(-7);
    arguments.AddFloat(1.5f);
    arguments.AddString(nullptr);
    arguments.AddObject(nullptr);
    arguments.AddStruct(&structData);
    arguments.AddArray(nullptr);
    arguments.AddEnum(3);
    // Needs more than 32 bits: a slot cut down to 32 bits would read back as 0.
    arguments.AddInt64(int64_t(1) << 40);
    arguments.AddIntPtr(-2);
    ASSERT_EQ(arguments.count, 10);
    // The adds above run in tag order, so one index serves as both position and expected tag:
    // AddBoolean fills entry 0 with tag 0, AddIntPtr entry 9 with tag 9.
    for (int32_t tag = 0; tag < 10; ++tag)
        EXPECT_EQ(arguments.types[tag], tag);
    // Scalars are passed by the address of their slot; a struct by the caller's address.
    EXPECT_EQ(*static_cast<bool*>(arguments.arguments[0]), true);
    EXPECT_EQ(*static_cast<int32_t*>(arguments.arguments[1]), -7);
    EXPECT_EQ(*static_cast<float*>(arguments.arguments[2]), 1.5f);
    EXPECT_EQ(arguments.arguments[5], &structData);
    EXPECT_EQ(*static_cast<int32_t*>(arguments.arguments[7]), 3);
    EXPECT_EQ(*static_cast<int64_t*>(arguments.arguments[8]), int64_t(1) << 40);
    EXPECT_EQ(*static_cast<intptr_t*>(arguments.arguments[9]), -2);
    // A copy points at its own slots.
    ScriptingArguments copy = arguments;
    // A plain memberwise copy would leave this pointer aimed at the slots of the original and
    // dangle once that is gone. The struct entry keeps its address because the caller owns that
    // data.
    EXPECT_EQ(copy.arguments[1], &copy.values[1]);
    EXPECT_EQ(copy.arguments[5], &structData);
}

class ScriptInvocations : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // A fatal assertion or skip in the base SetUp only returns from that function, so it has
        // to be tested here before the scene is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Behaviour = AddBehaviour(*MakeGameObject("Holder"), ClassOf<Receiver>());
    }
    ScriptingInvocation Invocation(const char* method)
    {
        ScriptingInvocation invocation(m_Behaviour->GetInstance(), m_Behaviour->FindMethod(method));
        invocation.objectInstanceID = m_Behaviour->GetInstanceID();
        return invocation;
    }
    MonoBehaviour* m_Behaviour = nullptr;
};

TEST_F(ScriptInvocations, AThrowingMethodGivesNullAndLogsOnceUnlessTold)
{
    // The exception reaches the caller through the out parameter and the field in both passes;
    // logException decides only whether a log entry is written too.
    for (const bool logException : {true, false})
    {
        scripting_test::LogRecorder log;
        ScriptingInvocation invocation = Invocation("Throw");
        invocation.logException = logException;
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(invocation.Invoke(&exception, false), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(invocation.exception, exception);
        const auto entries = log.Entries();
        ASSERT_EQ(entries.size(), logException ? 1u : 0u);
        if (logException)
        {
            EXPECT_EQ(entries[0].type, kLogTypeException);
            EXPECT_NE(entries[0].message.find("thrown by script"), std::string::npos);
        }
    }
}

TEST_F(ScriptInvocations, ResultsComeBackBoxed)
{
    ScriptingInvocation add = Invocation("Add");
    add.AddInt(2);
    add.AddInt(40);
    ScriptingObjectPtr sum = add.Invoke();
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(sum)), 42);
    EXPECT_TRUE(Invocation("IsReady").InvokeBool());
    // A throwing method reads as false, so the result alone does not tell it from a method that
    // returned false.
    EXPECT_FALSE(Invocation("Throw").InvokeBool());
    // Without a method nothing is called.
    EXPECT_EQ(ScriptingInvocation().Invoke(), nullptr);
}

TEST_F(ScriptInvocations, TrimmingLetsAnArgumentReachAReceiverWithoutParameters)
{
    ScriptingInvocation invocation = Invocation("TakeNothing");
    invocation.AddInt(9);
    EXPECT_FALSE(invocation.CheckArguments());
    // Trimming drops the surplus int, taking the count from 1 to 0, after which the plain Invoke
    // reaches the method.
    EXPECT_EQ(invocation.TrimArgumentsToMethod(), 0);
    EXPECT_EQ(invocation.Arguments().count, 0);
    invocation.Invoke();
    EXPECT_EQ(TakeCalls(), (Strings{"Receiver.TakeNothing"}));
}

TEST_F(ScriptInvocations, CheckedCallsNeedTheParameterCount)
{
    struct Case
    {
        int32_t arguments;
        Strings expected;
    };
    // TakeInt has one parameter: two arguments mean no call at all, one argument arrives as 4.
    const Case cases[] = {{2, {}}, {1, {"Receiver.TakeInt:4"}}};
    for (const Case& c : cases)
    {
        ScriptingInvocation invocation = Invocation("TakeInt");
        for (int32_t i = 0; i < c.arguments; ++i)
            invocation.AddInt(4);
        invocation.InvokeChecked();
        EXPECT_EQ(TakeCalls(), c.expected) << c.arguments;
    }
}

TEST_F(ScriptInvocations, MethodsAreFoundByClassOrByName)
{
    ScriptingInvocation byClass(ClassOf<Receiver>(), "TakeNothing");
    EXPECT_NE(byClass.method, nullptr);
    ScriptingInvocation byName("Behaviours.dll", "", "Receiver", "TakeNothing");
    EXPECT_EQ(byName.method, byClass.method);
    // A null class or an unknown class name leaves the method null, which Invoke tolerates.
    EXPECT_EQ(ScriptingInvocation(nullptr, "TakeNothing").method, nullptr);
    EXPECT_EQ(ScriptingInvocation("Behaviours.dll", "", "Missing", "TakeNothing").method, nullptr);
}
} // namespace
} // namespace behaviour_test
