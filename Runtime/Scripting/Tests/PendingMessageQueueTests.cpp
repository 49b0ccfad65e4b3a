/*
 * Posts messages to the queue returned by GetPendingMessageQueue, delivers them with
 * DrainPendingMessages and compares what script behaviours received with the expected text. The
 * fixture switches to an assembly list that includes Noted, whose methods record their argument as
 * text made by PendingTestDescribe; TakeCalls hands those records to the test. PendingTestNote
 * picks which of the two methods a message names. Delivery errors are checked separately, through
 * a LogRecorder created before the drain. SetUp empties both the queue and the call list before a
 * test body runs.
 */
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"

#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/PendingMessageQueue.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <thread>

namespace pending_message_test
{
using namespace srt;
using Strings = std::vector<std::string>;

// Turns a received value into text with a type prefix, so that an integer 1 and a string "1" stay
// distinct. Whatever is not null, an int, a float or a string is read as an array, so a new
// argument type needs its own branch ahead of the loop. Elements go through the same function,
// which gives nested brackets such as "[i:1,s:x,null]".
std::string PendingTestDescribe(ScriptingObjectPtr value)
{
    if (value == nullptr)
        return "null";
    const CommonScriptingClasses& common = GetScriptingManager().GetCommonClasses();
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (klass == common.int_32)
        return "i:" + std::to_string(*static_cast<int32_t*>(ScriptingObjectUnbox(value)));
    // std::to_string prints six decimals, so 1.5 becomes "f:1.500000".
    if (klass == common.floatSingle)
        return "f:" + std::to_string(*static_cast<float*>(ScriptingObjectUnbox(value)));
    if (klass == common.systemString)
        return "s:" + ScriptingStringToUTF8(value);
    std::string text = "[";
    for (uintptr_t i = 0; i < ScriptingArrayLength(value); ++i)
        text += (i != 0 ? "," : "") + PendingTestDescribe(ScriptingArrayGetElement(value, i));
    return text + "]";
}

// Records what each message brought.
struct Noted : scripting_test::MonoBehaviourClass
{
    KV_CLASS(Noted);
    void OnNote(srt::Object* value)
    {
        behaviour_test::Record(this, "OnNote:" + PendingTestDescribe(reinterpret_cast<ScriptingObjectPtr>(value)));
    }
    // Messages without a value reach parameterless methods.
    void OnBare() { behaviour_test::Record(this, "OnBare"); }
};
void Noted::RegisterClass(ClassBuilder<Noted>& c)
{
    c.extends<scripting_test::MonoBehaviourClass>();
    c.method<&Noted::OnNote>("OnNote");
    c.method<&Noted::OnBare>("OnBare");
}

namespace
{
void RegisterPendingMessageImage(ImageBuilder& image)
{
    image.add<Noted>("", "Noted");
}
const ImageRegistration kPendingMessageImage[] = {&RegisterPendingMessageImage};
// Declared at program start so that the runtime, started once, has it.
const bool g_PendingMessageImageAtStart = (DeclareImage("PendingMessages.dll", kPendingMessageImage, 1), true);

// Names the method that fits the argument: an integer goes to OnNote, while no argument or a tag
// above 5, such as the 9 used below, goes to the parameterless OnBare.
PendingScriptMessage PendingTestNote(const char* object, PendingScriptArgument&& argument)
{
    return PendingScriptMessage(object,
                                argument.tag == PendingScriptArgument::kNone || argument.tag > 5 ? "OnBare" : "OnNote",
                                std::move(argument));
}

class PendingMessages : public objbind_test::ObjectBindingTest
{
protected:
    void SetUp() override
    {
        ObjectBindingTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the manager is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (ClassOf<Noted>() == nullptr)
            GTEST_SKIP() << "the runtime started without the pending message image";
        UseAssemblies({"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                       "ObjectBindings.dll", "PendingMessages.dll"});
        // Messages or calls left from earlier work would otherwise show up in this test's
        // expectations. The drain comes first because delivering leftovers can itself record
        // calls.
        DrainPendingMessages();
        TakeCalls();
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp skipped, so the manager and the class may be
        // absent here. The shorter list drops PendingMessages.dll again before the base class
        // cleans up.
        if (m_Manager != nullptr && ClassOf<Noted>() != nullptr)
            UseAssemblies({"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                           "ObjectBindings.dll"});
        ObjectBindingTest::TearDown();
    }
    void UseAssemblies(const std::vector<std::string>& names)
    {
        scripting_test::LogRecorder quiet;
        m_Manager->SetAssemblyNames(names);
        m_Manager->AwakeAfterLoad(0);
    }
    void MakeNoted(const char* name) { AddBehaviour(*MakeGameObject(name), ClassOf<Noted>()); }
    // The recorder must exist before the call, since it is what collects the console lines written
    // during delivery.
    static Strings Drain(scripting_test::LogRecorder& log)
    {
        DrainPendingMessages();
        return log.Console();
    }
};

TEST_F(PendingMessages, AnEmptyQueueDeliversNothing)
{
    scripting_test::LogRecorder log;
    EXPECT_EQ(Drain(log), Strings{});
    EXPECT_EQ(TakeCalls(), Strings{});
}

TEST_F(PendingMessages, ArgumentsArriveAsManagedValues)
{
    MakeNoted("Target");
    // Bytes without a terminating zero: the length alone bounds the string.
    const char unterminated[] = {'a', 'b', 'c', 'd'};
    // The argument is a function because a message takes its argument by move; each call builds a
    // fresh one. An empty received text means that OnBare is expected instead of OnNote.
    const struct
    {
        const char* what;
        std::function<PendingScriptArgument()> argument;
        std::string received;
    } cases[] = {
        {"integer", [] { return PendingScriptArgument::Integer(-7); }, "i:-7"},
        {"float", [] { return PendingScriptArgument::Float(1.5F); }, "f:1.500000"},
        {"string", [&] { return PendingScriptArgument::String(unterminated, 3); }, "s:abc"},
        {"null string", [] { return PendingScriptArgument::String(nullptr, 5); }, "s:"},
        {"no argument", [] { return PendingScriptArgument(); }, ""},
        {"unknown tag",
         []
         {
             PendingScriptArgument argument = PendingScriptArgument::Integer(3);
             argument.tag = 9;
             return argument;
         },
         ""},
        {"array",
         []
         {
             // The third element is left unset and arrives as null, whereas an unset argument at
             // the top level selects OnBare.
             PendingScriptArgument array = PendingScriptArgument::Array(3);
             array.elements[0] = PendingScriptArgument::Integer(1);
             array.elements[1] = PendingScriptArgument::String("x", 1);
             return array;
         },
         "[i:1,s:x,null]"},
        {"empty array", [] { return PendingScriptArgument::Array(0); }, "[]"},
    };
    for (const auto& c : cases)
    {
        GetPendingMessageQueue().Post(PendingTestNote("Target", c.argument()));
        scripting_test::LogRecorder log;
        EXPECT_EQ(Drain(log), Strings{}) << c.what;
        EXPECT_EQ(TakeCalls(), Strings{c.received.empty() ? "Noted.OnBare" : "Noted.OnNote:" + c.received}) << c.what;
    }
}

TEST_F(PendingMessages, ArraysNestedDeeperThanTenLevelsArriveAsNull)
{
    // Depth counts the arrays around the integer. With 9 the integer is level ten and still
    // arrives; with 10 it is level eleven and becomes null; with 11 the innermost array is level
    // eleven, so it becomes null together with its integer.
    MakeNoted("Target");
    const struct
    {
        int depth;
        std::string received;
    } cases[] = {
        {9, std::string(9, '[') + "i:5" + std::string(9, ']')},
        // The integer would be the eleventh level.
        {10, std::string(10, '[') + "null" + std::string(10, ']')},
        {11, std::string(10, '[') + "null" + std::string(10, ']')},
    };
    for (const auto& c : cases)
    {
        PendingScriptArgument argument = PendingScriptArgument::Integer(5);
        // Wraps from the inside out: the value so far moves into a new one-element array, which
        // then becomes the value for the next round.
        for (int level = 0; level < c.depth; ++level)
        {
            PendingScriptArgument outer = PendingScriptArgument::Array(1);
            outer.elements[0] = std::move(argument);
            argument = std::move(outer);
        }
        GetPendingMessageQueue().Post(PendingTestNote("Target", std::move(argument)));
        DrainPendingMessages();
        EXPECT_EQ(TakeCalls(), Strings{"Noted.OnNote:" + c.received}) << c.depth;
    }
}

TEST_F(PendingMessages, RecordsAreDeliveredInPostingOrderAndRemoved)
{
    MakeNoted("First");
    MakeNoted("Second");
    AddBehaviour(*MakeGameObject("Deaf"), ClassOf<behaviour_test::Recorder>());
    // Drops calls recorded while the objects were set up, leaving those made by delivery.
    TakeCalls();
    PendingMessageQueue& queue = GetPendingMessageQueue();
    // Alternating between two receivers shows that order holds across the whole queue and not just
    // per object.
    queue.Post(PendingTestNote("Second", PendingScriptArgument::Integer(1)));
    queue.Post(PendingTestNote("First", PendingScriptArgument::Integer(2)));
    queue.Post(PendingTestNote("Second", PendingScriptArgument::Integer(3)));
    queue.Post(PendingTestNote("Nobody", PendingScriptArgument::Integer(4)));
    // Null object and method names are reported as empty text, hence the double space in "object
    // not found!" below.
    queue.Post(PendingTestNote(nullptr, PendingScriptArgument::Integer(5)));
    queue.Post(PendingTestNote("Deaf", PendingScriptArgument::Integer(6)));
    queue.Post(PendingScriptMessage("First", nullptr, PendingScriptArgument()));
    scripting_test::LogRecorder log;
    EXPECT_EQ(Drain(log), (Strings{"SendMessage: object Nobody not found!\n", "SendMessage: object  not found!\n",
                                   "SendMessage: object Deaf does not have receiver for function OnNote!\n",
                                   "SendMessage: object First does not have receiver for function !\n"}));
    EXPECT_EQ(TakeCalls(), (Strings{"Noted.OnNote:i:1", "Noted.OnNote:i:2", "Noted.OnNote:i:3"}));
    EXPECT_EQ(queue.GetPendingCount(), 0U);
    // Undeliverable messages are removed as well: a second drain does not report them again.
    scripting_test::LogRecorder again;
    EXPECT_EQ(Drain(again), Strings{});
}

TEST_F(PendingMessages, MessagesPostedDuringDeliveryArriveInTheSamePass)
{
    MakeNoted("Target");
    behaviour_test::Hook() = [](srt::Object*, const std::string& what)
    {
        // Reacting to value 1 alone ends the chain after one extra message; reposting on each
        // delivery would keep feeding the running drain.
        if (what == "OnNote:i:1")
            GetPendingMessageQueue().Post(PendingTestNote("Target", PendingScriptArgument::Integer(2)));
    };
    GetPendingMessageQueue().Post(PendingTestNote("Target", PendingScriptArgument::Integer(1)));
    DrainPendingMessages();
    EXPECT_EQ(TakeCalls(), (Strings{"Noted.OnNote:i:1", "Noted.OnNote:i:2"}));
    EXPECT_EQ(GetPendingMessageQueue().GetPendingCount(), 0U);
}

TEST_F(PendingMessages, ProducersOnOtherThreadsLoseNothingAndKeepTheirOrder)
{
    MakeNoted("Target");
    constexpr int kProducers = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back(
            [p]
            {
                // The value carries both producer and position: 437 is producer 2, message 37,
                // because 2 * 200 + 37 = 437.
                for (int i = 0; i < kEach; ++i)
                    GetPendingMessageQueue().Post(
                        PendingTestNote("Target", PendingScriptArgument::Integer(p * kEach + i)));
            });
    // The main thread drains while the producers post, as the player loop would.
    for (int frame = 0; frame < 20; ++frame)
        DrainPendingMessages();
    for (std::thread& producer : producers)
        producer.join();
    // Producers may still post after the twentieth frame, so the rest is collected once they have
    // all been joined.
    DrainPendingMessages();

    // Starting at -1 lets position 0 pass the strict comparison. Strictly rising positions rule
    // out duplicates and reordering within a producer, and the total of 800 then rules out losses.
    // Order between producers is not checked.
    std::vector<int> last(kProducers, -1);
    size_t delivered = 0;
    for (const std::string& call : TakeCalls())
    {
        const int value = std::stoi(call.substr(std::string("Noted.OnNote:i:").size()));
        EXPECT_GT(value % kEach, last[value / kEach]) << call;
        last[value / kEach] = value % kEach;
        ++delivered;
    }
    EXPECT_EQ(delivered, static_cast<size_t>(kProducers * kEach));
}
} // namespace
} // namespace pending_message_test
