// Scripts edit playable graphs through the engine's bindings on the started
// player: input editing, bounds checks, handle equality and validity, the
// script node base class, and the director player class the install hands
// down.
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Playables/Playables.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace dir = KavelEngine::Experimental::Director;

// "Class:message" of the script exception the call raised, or "no raise".
std::string DirectorRaise(const std::function<void()>& call)
{
    // Only srt::ScriptException is turned into text. An exception of another type passes through
    // to the test framework, so it cannot be mistaken for an expected raise.
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        // An exception without a message yields the class name and a bare colon, as in
        // "System.NullReferenceException:". Callers that compare the whole string rely on that
        // trailing colon.
        return srt::ClassGetFullName(e.Get()->klass) + ":" + srt::ExceptionGetMessage(e.Get());
    }
    return "no raise";
}

::Playable* EngineNode(dir::Playable handle)
{
    // The handle's integer value is the address of a PlayableHandleNode, whose target is the
    // engine's node. Nothing is checked here, so pass only live handles: a default one would
    // dereference null.
    return reinterpret_cast<PlayableHandleNode*>(handle.handle.value)->target;
}

dir::AnimationPlayable NewNode()
{
    return dir::AnimationPlayable{dir::GenericMixerPlayable::Create().handle};
}

// A node with `count` empty inputs.
dir::AnimationPlayable NodeWithInputs(int count)
{
    // With a null source, input index -1 appends an empty input instead of choosing an existing
    // slot, so the count grows by one per pass.
    dir::AnimationPlayable node = NewNode();
    for (int i = 0; i < count; ++i)
        ConnectPlayables(nullptr, EngineNode(node.handle), 0, -1);
    return node;
}

srt::ArrayList* Sequence(const std::vector<dir::AnimationPlayable>& items)
{
    // NewObject does not run the script constructor, so ctor is called by hand before the list is
    // used. Items are boxed because the list holds objects, not structs.
    auto* list = kvapi::NewObject<srt::ArrayList>();
    list->ctor();
    for (const dir::AnimationPlayable& item : items)
        list->Add(srt::Box(item));
    return list;
}

// Deleted and never-created handles raise the same exception class. Only the message tells them
// apart, so these two are compared in full and not by prefix.
const std::string kDeleted = "System.InvalidOperationException:This playable is invalid. It may have been deleted.";
const std::string kNeverCreated = "System.InvalidOperationException:This playable is invalid. To create a valid "
                                  "playable, please use the Create method for your playable type";

// Input editing: appending, replacing, replacing all and the bounds checks
// that guard them, each against the engine's own node state.
void CheckInputEditing()
{
    dir::AnimationPlayable target = NodeWithInputs(2);
    dir::AnimationPlayable first = NewNode();
    // AddInput appends even though inputs 0 and 1 are empty: the new index is 2 and the count
    // becomes 3.
    EXPECT_EQ(target.AddInput(first), 2);
    EXPECT_EQ(target.get_inputCount(), 3);
    EXPECT_TRUE(target.GetInput(2).Equals(srt::Box(first.handle)));
    // first's output is taken: the engine refuses, the member raises.
    dir::AnimationPlayable other = NewNode();
    // rfind(prefix, 0) == 0 means "starts with": it pins the exception class and leaves the
    // message wording free.
    EXPECT_EQ(DirectorRaise([&] { other.AddInput(first); }).rfind("System.InvalidOperationException:", 0), 0u);
    // The refused connection must not leave an empty input behind on the target.
    EXPECT_EQ(other.get_inputCount(), 0);

    // Three inputs, index 5: nothing is connected.
    dir::AnimationPlayable loose = NewNode();
    EXPECT_EQ(DirectorRaise([&] { target.SetInput(loose, 5); }).rfind("System.IndexOutOfRangeException:", 0), 0u);
    // The bounds check has to come before any connecting, so the rejected source keeps a free
    // output and can be used again below.
    EXPECT_FALSE(loose.handle.GetOutput(0).IsValid());
    EXPECT_EQ(target.get_inputCount(), 3);
    // Replacing a taken input frees the old source's output.
    EXPECT_TRUE(target.SetInput(loose, 2));
    EXPECT_TRUE(target.GetInput(2).Equals(srt::Box(loose.handle)));
    EXPECT_FALSE(first.handle.GetOutput(0).IsValid());

    // Passing true as the second argument lets -1 through; the same index without it raises. With
    // three inputs, the plain check accepts 0 to 2.
    EXPECT_TRUE(target.handle.CheckInputBounds(-1, true));
    EXPECT_EQ(DirectorRaise([&] { target.handle.CheckInputBounds(-1); }).rfind("System.IndexOutOfRangeException:", 0),
              0u);
    EXPECT_EQ(DirectorRaise([&] { target.handle.CheckInputBounds(3); }).rfind("System.IndexOutOfRangeException:", 0),
              0u);
    EXPECT_TRUE(target.handle.CheckInputBounds(2));

    struct SetInputsCase
    {
        int inputs;
        int sources;
        bool result;
        int countAfter;
    };
    // SetInputs never shrinks a node here: 4 inputs given 2 sources stay 4, with the last two
    // emptied. An empty sequence also clears all 4 but returns false. 1 input given 3 sources
    // grows to 3.
    const SetInputsCase cases[] = {{4, 2, true, 4}, {4, 0, false, 4}, {1, 3, true, 3}};
    for (const SetInputsCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.inputs) + " inputs, " + std::to_string(c.sources) + " sources");
        dir::AnimationPlayable node = NodeWithInputs(c.inputs);
        for (int i = 0; i < c.inputs; ++i)
        {
            // Every input starts connected with weight 0.5, a value SetInputs should never leave.
            // The 1 or 0 read afterwards therefore proves that the weight was rewritten.
            ConnectPlayables(EngineNode(NewNode().handle), EngineNode(node.handle), 0, i);
            node.handle.SetInputWeight(i, 0.5f);
        }
        std::vector<dir::AnimationPlayable> sources;
        for (int i = 0; i < c.sources; ++i)
            sources.push_back(NewNode());
        EXPECT_EQ(node.SetInputs(Sequence(sources)), c.result);
        // A fatal check, because the loop below indexes inputs up to countAfter. It leaves this
        // whole helper, so the remaining cases are skipped too.
        ASSERT_EQ(node.get_inputCount(), c.countAfter);
        for (int i = 0; i < c.countAfter; ++i)
        {
            // Sources fill the inputs from index 0 in sequence order. For 4 inputs and 2 sources,
            // inputs 0 and 1 are connected with weight 1, while 2 and 3 are empty with weight 0.
            const bool connected = i < c.sources;
            EXPECT_EQ(node.GetInput(i).IsValid(), connected) << i;
            if (connected)
                EXPECT_TRUE(node.GetInput(i).Equals(srt::Box(sources[static_cast<size_t>(i)].handle))) << i;
            EXPECT_EQ(node.handle.GetInputWeight(i), connected ? 1.0f : 0.0f) << i;
        }
    }
    // A null sequence raises after the inputs were emptied.
    dir::AnimationPlayable emptied = NodeWithInputs(1);
    ConnectPlayables(EngineNode(NewNode().handle), EngineNode(emptied.handle), 0, 0);
    EXPECT_EQ(DirectorRaise([&] { emptied.SetInputs(nullptr); }).rfind("System.NullReferenceException:", 0), 0u);
    EXPECT_FALSE(emptied.GetInput(0).IsValid());

    dir::AnimationPlayable removing = NodeWithInputs(0);
    removing.AddInput(NewNode());
    removing.AddInput(NewNode());
    EXPECT_TRUE(removing.RemoveAllInputs());
    // Removing all inputs disconnects the sources but keeps the slots, so the count stays 2.
    EXPECT_EQ(removing.get_inputCount(), 2);
    EXPECT_FALSE(removing.GetInput(0).IsValid());
    EXPECT_FALSE(removing.GetInput(1).IsValid());
}

// Copies of a handle are one node: equal, hashed alike, and invalid together.
void CheckHandleIdentity()
{
    dir::GenericMixerPlayable mixer = dir::GenericMixerPlayable::Create();
    const dir::Playable a = dir::GenericMixerPlayable::op_Implicit(mixer);
    dir::Playable b = a;
    EXPECT_TRUE(b.Equals(srt::Box(a)));
    EXPECT_EQ(dir::Playable(a).GetHashCode(), b.GetHashCode());
    // The hash is the version XOR the low 32 bits of the handle address. For version 3 and address
    // 0x100000010 that is 3 ^ 16 = 19; the upper half of the address is dropped.
    EXPECT_EQ(b.GetHashCode(), a.version ^ static_cast<int32_t>(static_cast<uint32_t>(a.handle.value)));
    // Equality goes through the other value's own hash code.
    dir::AnimationPlayable wrapped{a};
    EXPECT_TRUE(b.Equals(srt::Box(wrapped)));
    EXPECT_FALSE(b.Equals(srt::Box(NewNode().handle)));

    EXPECT_FALSE(b.Equals(nullptr));
    EXPECT_FALSE(wrapped.Equals(nullptr));
    dir::AnimatorControllerPlayable controller{a};
    EXPECT_FALSE(controller.Equals(nullptr));
    EXPECT_TRUE(controller.Equals(srt::Box(a)));

    // Destroying through one wrapper must invalidate the copies taken earlier: a, b and wrapped
    // all name the same node.
    mixer.Destroy();
    EXPECT_FALSE(dir::Playable::IsValid(a));
    EXPECT_FALSE(b.IsValid());
    EXPECT_EQ(DirectorRaise([&] { dir::Playable(a).get_time(); }), kDeleted);
    EXPECT_EQ(DirectorRaise([&] { b.get_time(); }), kDeleted);
    EXPECT_EQ(DirectorRaise([&] { wrapped.get_inputCount(); }), kDeleted);

    // A default handle reaches the engine only to be refused.
    dir::Playable none{};
    EXPECT_FALSE(none.IsValid());
    // The lambdas hold none by reference and run in the loop below, within its lifetime. Wrapping
    // the default handle in an AnimationPlayable must give the same message as using it directly.
    const std::vector<std::function<void()>> calls = {
        [&] { none.get_time(); },
        [&] { none.set_duration(1.0); },
        [&] { none.get_state(); },
        [&] { none.get_outputCount(); },
        [&] { none.GetInput(0); },
        [&] { none.GetInputWeight(0); },
        [&] { none.SetInputWeight(0, 1.0f); },
        [&] { none.Destroy(); },
        [&] { dir::AnimationPlayable{none}.AddInput(NewNode()); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(DirectorRaise(calls[i]), kNeverCreated) << i;
}

// Script nodes: a script cannot make one; the engine's cast makes one with
// its handle installed before the constructor ran.
void CheckScriptNodes()
{
    // Allocating the object is allowed; it is the constructor call that raises, with a message
    // opening with the full class name.
    auto* direct = kvapi::NewObject<dir::CustomAnimationPlayable>();
    const std::string raised = DirectorRaise([&] { direct->ctor(); });
    EXPECT_EQ(
        raised.rfind("System.InvalidOperationException:KavelEngine.Experimental.Director.CustomAnimationPlayable", 0),
        0u)
        << raised;

    const srt::Class* klass = srt::ClassOf<dir::CustomAnimationPlayable>();
    ::Playable* node = KavelNew<::Playable>(kMemDirector, klass, 0u);
    const PlayableHandle handle = GetPlayableHandle(node);
    // Declared outside the lambda so that the result outlives the call whose raise is being
    // checked.
    srt::Object* cast = nullptr;
    EXPECT_EQ(DirectorRaise(
                  [&]
                  {
                      cast = dir::Playables::CastToInternal(kvapi::TypeObjectOf(klass),
                                                            srt::IntPtr{reinterpret_cast<intptr_t>(handle.node)},
                                                            static_cast<int32_t>(handle.version));
                  }),
              "no raise");
    // Stops this helper before the null pointer would be dereferenced below.
    ASSERT_NE(cast, nullptr);
    auto* custom = static_cast<dir::CustomAnimationPlayable*>(cast);
    EXPECT_TRUE(custom->get_handle().IsValid());
    EXPECT_EQ(custom->get_handle().handle.value, reinterpret_cast<intptr_t>(handle.node));
    custom->set_duration(2.5);
    // The duration set through the script object is read from the engine node, which shows that
    // both act on one node and not on a copy.
    EXPECT_EQ(node->GetDuration(), 2.5);
    // Index 0 comes back because the node was created without inputs.
    EXPECT_EQ(custom->AddInput(NewNode()), 0);
    EXPECT_EQ(dir::CustomAnimationPlayable::op_Implicit(custom).version, static_cast<int32_t>(handle.version));
    EXPECT_EQ(DirectorRaise([] { dir::CustomAnimationPlayable::ToAnimationPlayable(nullptr); })
                  .rfind("System.NullReferenceException:", 0),
              0u);
    custom->Destroy();
    EXPECT_FALSE(custom->get_handle().IsValid());
}
} // namespace

TEST_F(SandboxFixture, ScriptPlayablesEditGraphsThroughTheEngine)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            // A fatal assertion inside the start-up helper only returns from that helper. Without
            // this test the checks would go on against a player that never started.
            if (::testing::Test::HasFatalFailure())
                return;
            {
                // Each trace lives in its own block, so a failure carries the name of just the
                // group it came from.
                SCOPED_TRACE("input editing");
                CheckInputEditing();
            }
            {
                SCOPED_TRACE("handle identity");
                CheckHandleIdentity();
            }
            {
                SCOPED_TRACE("script nodes");
                CheckScriptNodes();
            }
            // A wrapper without its engine component.
            auto* player = kvapi::NewObject<dir::DirectorPlayer>();
            // The whole string is compared, so the exception must also have an empty message.
            EXPECT_EQ(DirectorRaise([&] { player->Stop(); }), "System.NullReferenceException:");
            EXPECT_EQ(DirectorRaise([&] { player->SetTime(1.0); }), "System.NullReferenceException:");
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}

// The installed player knows the director player: abstract, on Behaviour,
// under its registered name, and shown to scripts as its own class.
TEST_F(SandboxFixture, InstalledPlayerRegistersTheDirectorPlayerClass)
{
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{});
            if (::testing::Test::HasFatalFailure())
                return;
            const ClassType* type = Object::GetClassType(320);
            // The lookup by class number must succeed before the fields are read; a fatal failure
            // leaves this lambda at once.
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type->name, "DirectorPlayer");
            EXPECT_TRUE(type->isAbstract);
            ASSERT_NE(type->base, nullptr);
            EXPECT_EQ(type->base->classID, Behaviour::kClassID);
            // The engine's class registry and the script image are separate lookups, so a class
            // present in the first still has to be found by namespace and name in the second.
            EXPECT_NE(srt::ClassFromName(srt::ImageOpen("KavelEngine.dll"), "KavelEngine.Experimental.Director",
                                         "DirectorPlayer"),
                      nullptr);
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
