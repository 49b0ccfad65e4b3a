// Playable handles on fake engine functions: members hand the engine a copy
// of the handle, SetInputs disposes its enumerator however its loop ends, and
// a script node's constructor names the node's own class in its refusal.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Playables/Playables.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The engine's name of the handle record.
struct PlayableHandle;

namespace
{
namespace dir = KavelEngine::Experimental::Director;

// A node of the fake engine: its inputs by handle pointer, 0 for an empty one.
struct FakeNode
{
    // The index is the input port. Removing an input writes 0 and keeps the slot, so later ports
    // keep their numbers.
    std::vector<intptr_t> inputs;
    // Runs parallel to inputs: Node gives both the same size, and FakeConnect appends to both when
    // it adds a port.
    std::vector<float> weights;
};
constexpr int32_t kFakeVersion = 3;
// A source with this version is refused with an exception, as the engine
// refuses a deleted argument.
constexpr int32_t kRaisingVersion = 99;

// Views the engine's record as the script-side handle. It returns a reference to the record
// itself, so a write through it reaches whatever address the member passed.
dir::Playable& Handle(PlayableHandle* record)
{
    return *reinterpret_cast<dir::Playable*>(record);
}
FakeNode* NodeOf(PlayableHandle* record)
{
    // The handle's value is the address of a FakeNode, as put there by Node, or 0 for an empty
    // handle, which gives a null pointer.
    return reinterpret_cast<FakeNode*>(Handle(record).handle.value);
}
// Every fake overwrites the record it was given, so a member that passed the
// caller's own value shows.
FakeNode* Take(PlayableHandle* record)
{
    // The node has to be read before the record is cleared, since its address is kept nowhere else
    // in the record.
    FakeNode* node = NodeOf(record);
    Handle(record) = dir::Playable{};
    return node;
}

bool FakeIsValid(PlayableHandle* record)
{
    // Read ahead of Take, which resets the version along with the rest of the record.
    const int32_t version = Handle(record).version;
    // Take stands first in the condition, so the record is overwritten even when the version does
    // not match.
    return Take(record) != nullptr && version == kFakeVersion;
}
int32_t FakeInputCount(PlayableHandle* record)
{
    return static_cast<int32_t>(Take(record)->inputs.size());
}
void FakeGetInput(PlayableHandle* record, int32_t index, PlayableHandle* out)
{
    FakeNode* node = Take(record);
    // A port outside the list counts as an empty one here, so both cases give 0.
    const intptr_t input = index >= 0 && index < static_cast<int32_t>(node->inputs.size()) ? node->inputs[index] : 0;
    // The empty answer has value 0 and version 10. FakeIsValid turns it down for its null node,
    // and its version differs from kFakeVersion as well.
    Handle(out) = input != 0 ? dir::Playable{{input}, kFakeVersion} : dir::Playable{{0}, 10};
}
// Port -1 appends a new input; another port replaces the input already there and leaves its weight
// alone. The unnamed parameter is ignored.
bool FakeConnect(PlayableHandle* source, PlayableHandle* target, int32_t, int32_t port)
{
    // Checked before either record or the target node is touched, so a refusal leaves the target's
    // inputs as they were.
    if (Handle(source).version == kRaisingVersion)
        srt::RaiseInvalidOperation("refused source");
    // Saved first because the next line clears the source record.
    const intptr_t input = Handle(source).handle.value;
    Take(source);
    FakeNode* node = Take(target);
    if (port == -1)
    {
        // A new port starts with weight 1: a node with two inputs gets its third at port 2, and
        // both lists grow to three.
        node->inputs.push_back(input);
        node->weights.push_back(1.0f);
    }
    else
        node->inputs.at(static_cast<size_t>(port)) = input;
    return true;
}
void FakeDisconnect(PlayableHandle* target, int32_t port)
{
    // The bounds-checked at throws for a port outside the list, including a negative one, which
    // becomes a huge index in the cast. A wrong port thus fails the test instead of writing
    // elsewhere.
    Take(target)->inputs.at(static_cast<size_t>(port)) = 0;
}
void FakeSetWeight(PlayableHandle* target, int32_t port, float weight)
{
    Take(target)->weights.at(static_cast<size_t>(port)) = weight;
}
double FakeGetTime(PlayableHandle* record)
{
    // The node is not needed for the fixed answer; the call is made to overwrite the record.
    Take(record);
    return 1.5;
}

// A sequence of playables whose enumerator counts its disposals.
struct CountingEnumerator : srt::Object
{
    KV_CLASS(CountingEnumerator);
    srt::Array<dir::AnimationPlayable>* items;
    int32_t index;
    // Shared by all enumerators, because the test has no hold on the one SetInputs obtains. SetUp
    // sets it back to 0 for each test.
    static inline int s_Disposed = 0;

    // Steps first and then tests, so the index has to start at -1. With two items the calls reach
    // 0, 1 and 2 and answer true, true and false.
    bool MoveNext() { return ++index < items->Length(); }
    // Boxes a copy of the item. It may be read only after MoveNext has answered true, since the
    // index lies outside the array before the first step and after the last.
    srt::Object* get_Current() { return srt::Box(items->data()[index]); }
    void Reset() { index = -1; }
    // Counts and does nothing else, so a second disposal of the same enumerator would show as an
    // extra one.
    void Dispose() { ++s_Disposed; }
};
struct CountingSequence : srt::Object
{
    KV_CLASS(CountingSequence);
    srt::Array<dir::AnimationPlayable>* items;

    srt::Object* GetEnumerator()
    {
        auto* enumerator = kvapi::NewObject<CountingEnumerator>();
        enumerator->items = items;
        // A start at 0 would make the first MoveNext skip the first item.
        enumerator->index = -1;
        return enumerator;
    }
};
// A script node class of a game.
struct FakeScriptNode : dir::CustomAnimationPlayable
{
    KV_CLASS(FakeScriptNode);
};

void CountingEnumerator::RegisterClass(srt::ClassBuilder<CountingEnumerator>& c)
{
    // Disposal is declared as an interface of its own beside the enumerator one, so the class
    // offers both to the runtime.
    c.implements<srt::IEnumerator>().implements<srt::IDisposable>();
    c.field<&CountingEnumerator::items>("items");
    c.field<&CountingEnumerator::index>("index");
    c.method<&CountingEnumerator::MoveNext>("MoveNext");
    c.method<&CountingEnumerator::get_Current>("get_Current");
    c.method<&CountingEnumerator::Reset>("Reset");
    c.method<&CountingEnumerator::Dispose>("Dispose");
}
void CountingSequence::RegisterClass(srt::ClassBuilder<CountingSequence>& c)
{
    c.implements<srt::IEnumerable>();
    c.field<&CountingSequence::items>("items");
    c.method<&CountingSequence::GetEnumerator>("GetEnumerator");
}
void FakeScriptNode::RegisterClass(srt::ClassBuilder<FakeScriptNode>& c)
{
    c.extends<dir::CustomAnimationPlayable>();
}
const srt::ImageRegistration kPlayablesApiImage[] = {
    [](srt::ImageBuilder& image)
    {
        // The first text is the namespace and the second the class name. Together they form the
        // full name that the constructor test looks for, such as PlayablesTest.FakeScriptNode.
        image.add<CountingEnumerator>("PlayablesTest", "CountingEnumerator");
        image.add<CountingSequence>("PlayablesTest", "CountingSequence");
        image.add<FakeScriptNode>("PlayablesTest", "FakeScriptNode");
    },
};
// The comma expression declares the image while static objects are initialized and then yields
// true. The 1 is the number of entries in the array, not of the classes they add, and has to
// follow it.
const bool g_PlayablesApiImageAtStart = (srt::DeclareImage("ScriptAPIPlayablesTests.dll", kPlayablesApiImage, 1), true);

std::string RaisedText(void (*call)(void*), void* context)
{
    try
    {
        call(context);
    }
    catch (const srt::ScriptException& e)
    {
        // Joins class name and message with a bare colon, and the expected texts are written that
        // way. C++ exceptions of other types pass through to the test framework.
        return srt::ClassGetFullName(e.Get()->klass) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "no raise";
}
template <class F> std::string Raised(F call)
{
    // A lambda without captures converts to a plain function pointer, and the callable travels as
    // its context. The callable is this function's own parameter, so its address holds until
    // RaisedText returns.
    return RaisedText([](void* c) { (*static_cast<F*>(c))(); }, &call);
}

class PlayablesApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        const std::string playable = "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_";
        const std::string playables = "KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_";
        RegisterInternalCall((playable + "IsValidInternal").c_str(), &FakeIsValid);
        RegisterInternalCall((playable + "GetInputCountInternal").c_str(), &FakeInputCount);
        RegisterInternalCall((playable + "GetInputInternal").c_str(), &FakeGetInput);
        RegisterInternalCall((playable + "SetInputWeightFromIndexInternal").c_str(), &FakeSetWeight);
        RegisterInternalCall((playable + "GetTimeInternal").c_str(), &FakeGetTime);
        RegisterInternalCall((playables + "ConnectInternal").c_str(), &FakeConnect);
        RegisterInternalCall((playables + "DisconnectInternal").c_str(), &FakeDisconnect);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        ASSERT_TRUE(g_PlayablesApiImageAtStart);
        CountingEnumerator::s_Disposed = 0;
    }
    dir::AnimationPlayable Node(int inputs = 0)
    {
        FakeNode& node = m_Nodes.emplace_back();
        node.inputs.assign(static_cast<size_t>(inputs), 0);
        // Starting at 0.5 tells an untouched weight from the 1 of a connected port and the 0 of an
        // emptied one.
        node.weights.assign(static_cast<size_t>(inputs), 0.5f);
        // The handle carries the node's address, so it is good only as long as the fixture's
        // m_Nodes.
        return dir::AnimationPlayable{{{reinterpret_cast<intptr_t>(&node)}, kFakeVersion}};
    }
    CountingSequence* Sequence(std::vector<dir::AnimationPlayable> items)
    {
        auto* sequence = kvapi::NewObject<CountingSequence>();
        sequence->items = kvapi::NewArray<dir::AnimationPlayable>(static_cast<intptr_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i)
            sequence->items->data()[i] = items[i];
        return sequence;
    }
    FakeNode& Fake(dir::AnimationPlayable playable)
    {
        return *reinterpret_cast<FakeNode*>(playable.handle.handle.value);
    }

    // Nodes keep their addresses as more are made.
    std::deque<FakeNode> m_Nodes;
};

// The engine may write through the address it gets; the member's own value
// stays as it was.
TEST_F(PlayablesApiTest, MembersHandTheEngineACopyOfTheHandle)
{
    // The cases below share this node and run in order, each starting from the inputs the one
    // before left. GetInput therefore comes before SetInput, while port 0 is still empty, and
    // AddInput expects 2 because ports 0 and 1 already exist.
    dir::AnimationPlayable node = Node(2);
    const dir::Playable before = node.handle;
    const dir::AnimationPlayable other = Node();
    const struct
    {
        const char* member;
        std::function<void(dir::AnimationPlayable&)> call;
    } cases[] = {
        {"IsValid", [](dir::AnimationPlayable& p) { EXPECT_TRUE(p.handle.IsValid()); }},
        {"get_time", [](dir::AnimationPlayable& p) { EXPECT_EQ(p.handle.get_time(), 1.5); }},
        {"get_inputCount", [](dir::AnimationPlayable& p) { EXPECT_EQ(p.get_inputCount(), 2); }},
        {"GetInput", [](dir::AnimationPlayable& p) { EXPECT_FALSE(p.GetInput(0).IsValid()); }},
        {"SetInputWeight", [](dir::AnimationPlayable& p) { EXPECT_TRUE(p.handle.SetInputWeight(1, 0.25f)); }},
        {"CheckInputBounds", [](dir::AnimationPlayable& p) { EXPECT_TRUE(p.handle.CheckInputBounds(1)); }},
        {"SetInput", [&](dir::AnimationPlayable& p) { EXPECT_TRUE(p.SetInput(other, 0)); }},
        {"RemoveInput", [](dir::AnimationPlayable& p) { EXPECT_TRUE(p.RemoveInput(0)); }},
        {"AddInput", [&](dir::AnimationPlayable& p) { EXPECT_EQ(p.AddInput(other), 2); }},
        {"SetInputs", [&](dir::AnimationPlayable& p) { EXPECT_TRUE(p.SetInputs(Sequence({other}))); }},
    };
    for (const auto& c : cases)
    {
        c.call(node);
        // The fakes clear the record they get, so a member that passed the address of its own
        // handle would leave 0 here.
        EXPECT_EQ(node.handle.handle.value, before.handle.value) << c.member;
        EXPECT_EQ(node.handle.version, before.version) << c.member;
    }
    // SetInputs ran last with one item: it went to port 0, and the other two ports were kept but
    // emptied.
    EXPECT_EQ(Fake(node).inputs, (std::vector<intptr_t>{other.handle.handle.value, 0, 0}));
    EXPECT_EQ(Fake(node).weights, (std::vector<float>{1.0f, 0.0f, 0.0f}));
}

// Disposed once when the loop ends, also when a connection raises inside it.
TEST_F(PlayablesApiTest, SetInputsDisposesItsEnumeratorWhateverEndsTheLoop)
{
    // One port more than the sequence has items, to show what happens to the port left over: it
    // ends with input 0 and weight 0.
    dir::AnimationPlayable target = Node(3);
    dir::AnimationPlayable a = Node();
    dir::AnimationPlayable b = Node();
    EXPECT_TRUE(target.SetInputs(Sequence({a, b})));
    EXPECT_EQ(CountingEnumerator::s_Disposed, 1);
    EXPECT_EQ(Fake(target).inputs, (std::vector<intptr_t>{a.handle.handle.value, b.handle.handle.value, 0}));
    EXPECT_EQ(Fake(target).weights, (std::vector<float>{1.0f, 1.0f, 0.0f}));

    dir::AnimationPlayable refused = Node();
    // The node itself is a normal one; the changed version is what makes FakeConnect raise.
    refused.handle.version = kRaisingVersion;
    EXPECT_EQ(Raised(
                  [&] {
                      // The refusal comes at the second item, so b is already connected and a is
                      // not reached.
                      target.SetInputs(Sequence({b, refused, a}));
                  }),
              "System.InvalidOperationException:refused source");
    // One for the loop that finished above and one for the loop cut short. A total of 1 would mean
    // the exception skipped the disposal.
    EXPECT_EQ(CountingEnumerator::s_Disposed, 2);
    // Inputs were emptied first; the one before the refusal is in.
    EXPECT_EQ(Fake(target).inputs, (std::vector<intptr_t>{b.handle.handle.value, 0, 0}));
}

// The refusal names the class the script tried to construct, three times.
TEST_F(PlayablesApiTest, ScriptNodeConstructorNamesItsOwnClass)
{
    struct Case
    {
        const srt::Class* klass;
        const char* name;
    };
    const Case cases[] = {
        {srt::ClassOf<dir::CustomAnimationPlayable>(), "KavelEngine.Experimental.Director.CustomAnimationPlayable"},
        {srt::ClassOf<FakeScriptNode>(), "PlayablesTest.FakeScriptNode"},
    };
    for (const Case& c : cases)
    {
        // Created from the runtime class, while the constructor is called through the base type.
        // The name in the message thus has to come from the object's own class.
        auto* node = static_cast<dir::CustomAnimationPlayable*>(srt::ObjectNew(c.klass));
        const std::string raised = Raised([&] { node->ctor(); });
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(raised.rfind("System.InvalidOperationException:", 0), 0u) << raised;
        size_t count = 0;
        // Resumes one character after each hit, so the loop moves on and ends when no further name
        // is found.
        for (size_t at = raised.find(c.name); at != std::string::npos; at = raised.find(c.name, at + 1))
            ++count;
        EXPECT_EQ(count, 3u) << raised;
    }
    // With its handle installed first, as the engine does, it constructs.
    auto* installed = kvapi::NewObject<FakeScriptNode>();
    // The temporary wrapper goes away, but its node stays in m_Nodes, so the copied handle still
    // points to a live node.
    const dir::Playable handle = Node().handle;
    // The version goes first here, the reverse of the order in the handle record.
    installed->SetHandle(handle.version, handle.handle);
    EXPECT_EQ(Raised([&] { installed->ctor(); }), "no raise");
}
} // namespace
