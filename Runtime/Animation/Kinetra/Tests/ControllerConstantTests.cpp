/*
 * Describes animator controllers with the animation tools, writes them to bytes with
 * WriteAnimatorController, reads them back through ReadController and compares the runtime records
 * with what went in. FullController gives most tests a well-filled starting point, which they read
 * unchanged or alter first by omitting fields, setting a stored size or damaging bytes. Results
 * arrive in AnimatorControllerFields, whose m_Controller has to be checked for null before StateAt
 * and NodeAt walk from it to a state or blend node. ReadController is expected to return true for
 * damaged bytes and false for intact data, including data that needed byte swapping or conversion.
 */
#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

using kinetra::AnimatorControllerFields;
using kinetra::ControllerConstant;
using namespace kinetra_test;
namespace ad = tools::animation;

namespace
{
// One of everything: three layers, a state machine with two states, their
// transitions, conditions, selectors and blend trees, parameters with
// defaults, names, clips and behaviours.
ad::ControllerData FullController()
{
    // The numbers differ from field to field and often carry the loop index, so a value read into
    // the wrong member or record shows up in the comparisons. Tests that assert literal values
    // depend on them: change a number here and the matching expectation has to change too.
    ad::ControllerData c;
    c.name = "Locomotion";
    for (uint32_t i = 0; i < 3; ++i)
    {
        ad::Layer l;
        // All three layers share state machine 0 and differ in their motion set, 0 to 2, which is
        // why motionSetCount below is 3.
        l.stateMachineIndex = 0;
        l.stateMachineMotionSetIndex = i;
        l.bodyMask = {0xFFFFFFFFu, 0xFFFFFFFFu, 3};
        l.skeletonMask = {{10 + i, 0.5f}};
        l.binding = 7 + i;
        // The pattern over layers 0, 1, 2 is 0, 1, 0 for blending mode, true, false, true for
        // ikPass and false, false, true for the timing flag, so no two of these fields can be
        // swapped unnoticed.
        l.layerBlendingMode = static_cast<int32_t>(i % 2);
        l.defaultWeight = i == 0 ? 1.0f : 0.25f;
        l.ikPass = i != 1;
        l.syncedLayerAffectsTiming = i == 2;
        c.layers.push_back(l);
    }
    ad::StateMachine m;
    for (uint32_t s = 0; s < 2; ++s)
    {
        ad::State state;
        ad::Transition t;
        // State 0 goes to state 1. State 1 stores 30000, which the reader's helpers decode as a
        // selector destination with index 0, that is, the entry selector added below.
        t.destination = s == 0 ? 1 : 30000;
        t.conditions = {{3, 55, 0.5f, 0}, {1, 56, 0, 0}};
        t.duration = 0.2f;
        t.exitTime = 0.75f;
        t.hasExitTime = true;
        t.interruptionSource = 3;
        t.orderedInterruption = false;
        t.canTransitionToSelf = true;
        state.transitions = {t};
        state.blendTreeIndices = {0};
        ad::BlendTree tree;
        ad::BlendNode root;
        // Type 1 reads back as kBlend2dSimpleDirectional. The node still gets 1D thresholds, 2D
        // positions and direct ids together, so one node exercises all three kinds of blend data.
        root.blendType = 1;
        root.eventID = 55;
        root.eventYID = 57;
        // Child indices are positions in tree.nodes, where the root is 0 and the two leaves are 1
        // and 2. Every per-child list that follows therefore has two entries.
        root.childIndices = {1, 2};
        root.thresholds = {0, 1};
        root.positions = {{0, 1}, {1, 0}};
        root.magnitudes = {1, 1};
        // Each child has a neighbour list of its own: child 0 names child 1, and child 1 names
        // child 0.
        root.neighbors = {{{1}}, {{0}}};
        // The second child has no parameter: all bits set is the value of kNoBlendEvent.
        root.directIDs = {55, 0xFFFFFFFFu};
        root.normalizedBlendValues = true;
        ad::BlendNode leaf;
        // Both leaves are copies of one node, so they share the clip id: 0 in state 0 and 1 in
        // state 1.
        leaf.clipID = s;
        leaf.duration = 1.5f;
        tree.nodes = {root, leaf, leaf};
        state.blendTrees = {tree};
        state.nameID = 100 + s;
        state.fullPathID = 200 + s;
        state.speed = 2;
        state.cycleOffset = 0.5f;
        state.loop = true;
        m.states.push_back(state);
    }
    ad::SelectorState entry;
    entry.transitions = {{1, {{2, 56, 0, 0}}}};
    entry.fullPathID = 300;
    entry.isEntry = true;
    m.selectors = {entry};
    // Left at the tool's own defaults; the reading test expects its exit time to come out as 0.9.
    m.anyStateTransitions = {ad::Transition{}};
    m.defaultState = 1;
    m.motionSetCount = 3;
    c.stateMachines = {m};
    // The third number is the parameter type, and 9 reads back as kTriggerType. Parameter 57
    // drives the blend root's second axis but gets no entry in the name table below.
    c.values = {{55, 0, 1, 0}, {56, 0, 9, 0}, {57, 0, 3, 0}};
    // Three one-byte values end off a four-byte boundary, so whatever is stored next reads
    // correctly only if the alignment after m_BoolValues is honoured.
    c.defaults.bools = {true, false, true};
    c.defaults.ints = {4};
    c.defaults.floats = {0.5f};
    c.defaults.positions = {{1, 2, 3}};
    c.defaults.quaternions = {{0, 0, 0, 1}};
    c.defaults.scales = {{1, 1, 1}};
    c.tos = {{55, "Speed"}, {56, "Jump"}};
    c.clips = {{11, 0}, {12, 0}};
    // Stored out of key order: the reader keeps this order.
    c.behaviourRanges = {{201, 0, 1, 1}, {200, 0, 0, 1}};
    c.behaviourIndices = {1, 0};
    c.behaviours = {{21, 0}, {22, 0}};
    c.multiThreadedStateMachine = false;
    return c;
}

// Follows two lists of record pointers and checks nothing itself. Callers assert that the
// controller exists and pass indices that the stored data is known to hold.
const kinetra::StateConstant& StateAt(const ControllerConstant& c, size_t machine, size_t state)
{
    return *c.m_StateMachineArray[machine]->m_StateConstantArray[state];
}

// The tree argument is a position in m_BlendTreeConstantArray itself; it does not go through
// m_BlendTreeConstantIndexArray. As with StateAt, the caller must know that both indices exist.
const kinetra::BlendTreeNodeConstant& NodeAt(const kinetra::StateConstant& s, size_t tree, size_t node)
{
    return *s.m_BlendTreeConstantArray[tree]->m_NodeArray[node];
}

// Appends nodes in pre-order: a node, then its whole subtree, then its next sibling. A null
// iterator ends both the sibling loop and the recursion, so a node without children needs no
// special case.
void CollectNodes(TypeTreeIterator node, std::vector<TypeTreeIterator>& out)
{
    for (; !node.IsNull(); node = node.Next())
    {
        out.push_back(node);
        CollectNodes(node.Children(), out);
    }
}
} // namespace

// Checks the reader's own type tree in pieces, so that a failure names the field, and finally as a
// whole against the tree the data tools produce.
TEST(ControllerConstant, TypeTreeDescribesTheStoredLayout)
{
    TypeTree tree;
    kinetra::BuildAnimatorControllerTypeTree(tree);
    const TypeTreeIterator root = tree.Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "AnimatorController");
    EXPECT_EQ(root->m_Version, 5);

    // Starting from the root's children keeps the root out of the list. Its version is 5, which
    // the per-node check below would reject.
    std::vector<TypeTreeIterator> nodes;
    CollectNodes(root.Children(), nodes);
    // Compared as a vector, so the order of the top-level fields counts as well as their names; it
    // is the order in which they are stored.
    std::vector<std::string> top;
    for (TypeTreeIterator c = root.Children(); !c.IsNull(); c = c.Next())
        top.push_back(c.Name());
    EXPECT_EQ(top, (std::vector<std::string>{"m_Name", "m_ControllerSize", "m_Controller", "m_TOS", "m_AnimationClips",
                                             "m_StateMachineBehaviourVectorDescription", "m_StateMachineBehaviours",
                                             "m_MultiThreadedStateMachine"}));
    std::set<std::string> names;
    for (TypeTreeIterator n : nodes)
    {
        names.insert(n.Name());
        const std::string type = n.Type();
        // These are the current versions: 3 for states, 2 for blend nodes and 1 for everything
        // else. OlderStatesAndBlendNodesConvert stores lower numbers for the first two to make the
        // reader convert.
        const int expected = type == "StateConstant" ? 3 : type == "BlendTreeNodeConstant" ? 2 : 1;
        EXPECT_EQ(n->m_Version, expected) << n.Name();
        if (std::string(n.Name()) == "m_MultiThreadedStateMachine")
        {
            // Compares the whole mask, so an additional flag fails here just as a lost one does.
            EXPECT_EQ(n->m_MetaFlag, static_cast<uint32_t>(kMetaHideInEditor | kMetaAlignAfter));
        }
    }
    // The stored name includes the cast text. A tree carrying the plain member name would describe
    // a different layout, so that name must not occur anywhere.
    EXPECT_EQ(names.count("(int&)m_LayerBlendingMode"), 1u);
    EXPECT_EQ(names.count("m_LayerBlendingMode"), 0u);
    // Leaf infos have no place in the current layout, although older states can still bring them.
    EXPECT_EQ(names.count("m_LeafInfoArray"), 0u);
    // Thresholds have to sit inside the 1D record; found directly under the blend node they would
    // fail here.
    for (TypeTreeIterator n : nodes)
        if (std::string(n.Name()) == "m_ChildThresholdArray")
        {
            EXPECT_STREQ(n.Parent().Type(), "Blend1dDataConstant");
        }

    // The fields before each alignment point carry 0x4000.
    std::set<std::string> aligned;
    // The key joins the parent type and the field name because a name alone is ambiguous: m_Mirror
    // occurs in both StateConstant and BlendTreeNodeConstant, and each needs its own entry.
    for (TypeTreeIterator n : nodes)
        if ((n->m_MetaFlag & kMetaAlignAfter) != 0)
            aligned.insert(std::string(n.Parent().Type()) + "." + n.Name());
    // These entries are required, not exhaustive, so further aligned fields do not fail the test.
    // "vector.Array" is the inner array node of a vector and covers lists in general.
    for (const char* field :
         {"LayerConstant.m_SyncedLayerAffectsTiming", "StateConstant.m_Mirror", "TransitionConstant.m_HasFixedDuration",
          "TransitionConstant.m_CanTransitionToSelf", "SelectorStateConstant.m_IsEntry",
          "BlendTreeNodeConstant.m_Mirror", "BlendDirectDataConstant.m_NormalizedBlendValues",
          "ValueArray.m_BoolValues", "vector.Array", "AnimatorController.m_Name"})
        EXPECT_EQ(aligned.count(field), 1u) << field;

    // The data tools, written from the layout alone, describe the same tree.
    TypeTree written;
    // An empty controller is enough, because the tree describes the layout and not the contents.
    ToTypeTree(ad::WriteAnimatorController(ad::ControllerData{}).tree, written);
    EXPECT_EQ(DescribeTree(written.Root()), DescribeTree(tree.Root()));
}

// The same controller is read in both byte orders and must give the same records. ASSERT checks
// guard sizes and pointers that later lines index or follow, so a short list stops the test
// instead of being read past its end.
TEST(ControllerConstant, ConvertingReadFillsEveryRecord)
{
    for (bool bigEndian : {false, true})
    {
        AnimatorControllerFields fields;
        std::string name;
        // The reader is told about the byte order through the transfer flag, which has to agree
        // with the order passed to the writer.
        EXPECT_FALSE(ReadController(ad::WriteAnimatorController(FullController(), bigEndian), fields, &name,
                                    bigEndian ? kTransferSwapEndianness : 0u));
        EXPECT_EQ(name, "Locomotion");
        ASSERT_NE(fields.m_Controller, nullptr);
        const ControllerConstant& c = *fields.m_Controller;
        ASSERT_EQ(c.m_LayerArray.size(), 3u);
        // Collects the addresses of the layers. Three different addresses prove that each layer
        // has its own record, where a shared one would shrink the set.
        std::set<const void*> layers;
        for (size_t i = 0; i < 3; ++i)
        {
            const kinetra::LayerConstant& l = *c.m_LayerArray[i];
            layers.insert(&l);
            // Records have to start on an 8-byte boundary even when the data placed before them
            // ends off one.
            EXPECT_EQ(reinterpret_cast<uintptr_t>(&l) % 8, 0u);
            EXPECT_EQ(l.m_StateMachineMotionSetIndex, i);
            // The first two mask words are all ones and the third is 3, so a read shifted by one
            // word would be caught.
            EXPECT_EQ(l.m_BodyMask.word2, 3u);
            ASSERT_FALSE(l.m_SkeletonMask.IsNull());
            ASSERT_EQ(l.m_SkeletonMask->m_Data.size(), 1u);
            EXPECT_EQ(l.m_SkeletonMask->m_Data[0].m_PathHash, 10 + i);
            EXPECT_EQ(l.m_Binding, 7 + i);
            EXPECT_EQ(l.m_LayerBlendingMode, static_cast<int32_t>(i % 2));
            EXPECT_EQ(l.m_IKPass, i != 1);
            EXPECT_EQ(l.m_SyncedLayerAffectsTiming, i == 2);
        }
        EXPECT_EQ(layers.size(), 3u);
        EXPECT_EQ(c.m_LayerArray[1]->m_DefaultWeight, 0.25f);

        ASSERT_EQ(c.m_StateMachineArray.size(), 1u);
        const kinetra::StateMachineConstant& m = *c.m_StateMachineArray[0];
        EXPECT_EQ(m.m_DefaultState, 1u);
        EXPECT_EQ(m.m_MotionSetCount, 3u);
        ASSERT_EQ(m.m_StateConstantArray.size(), 2u);
        // State 1 is the one examined because its ids carry the loop index (100 + 1 and 200 + 1)
        // and its transition leads to a selector.
        const kinetra::StateConstant& s1 = StateAt(c, 0, 1);
        EXPECT_EQ(s1.m_NameID, 101u);
        EXPECT_EQ(s1.m_FullPathID, 201u);
        EXPECT_EQ(s1.m_Speed, 2.0f);
        EXPECT_EQ(s1.m_CycleOffset, 0.5f);
        EXPECT_TRUE(s1.m_Loop);
        // FullController never sets this flag, so true here is a default and not a value chosen in
        // the test data.
        EXPECT_TRUE(s1.m_IKOnFeet);
        ASSERT_EQ(s1.m_TransitionConstantArray.size(), 1u);
        const kinetra::TransitionConstant& t = *s1.m_TransitionConstantArray[0];
        EXPECT_TRUE(kinetra::IsSelectorStateDestination(t.m_DestinationState));
        EXPECT_EQ(kinetra::SelectorStateIndex(t.m_DestinationState), 0u);
        EXPECT_EQ(t.m_ExitTime, 0.75f);
        EXPECT_EQ(t.m_InterruptionSource, kinetra::kInterruptionSourceThenDestination);
        EXPECT_FALSE(t.m_OrderedInterruption);
        EXPECT_TRUE(t.m_CanTransitionToSelf);
        ASSERT_EQ(t.m_ConditionConstantArray.size(), 2u);
        EXPECT_EQ(t.m_ConditionConstantArray[0]->m_ConditionMode, kinetra::kConditionGreater);
        EXPECT_EQ(t.m_ConditionConstantArray[0]->m_EventThreshold, 0.5f);
        EXPECT_EQ(t.m_ConditionConstantArray[1]->m_EventID, 56u);
        ASSERT_EQ(s1.m_BlendTreeConstantIndexArray.size(), 1u);
        const kinetra::BlendTreeNodeConstant& root = NodeAt(s1, 0, 0);
        EXPECT_EQ(root.m_BlendType, kinetra::kBlend2dSimpleDirectional);
        EXPECT_EQ(root.m_BlendEventYID, 57u);
        ASSERT_EQ(root.m_ChildIndices.size(), 2u);
        ASSERT_FALSE(root.m_Blend2dData.IsNull());
        EXPECT_EQ(root.m_Blend2dData->m_ChildPositionArray[1].x, 1.0f);
        ASSERT_EQ(root.m_Blend2dData->m_ChildNeighborListArray.size(), 2u);
        EXPECT_EQ(root.m_Blend2dData->m_ChildNeighborListArray[1].m_NeighborArray[0], 0u);
        ASSERT_FALSE(root.m_BlendDirectData.IsNull());
        EXPECT_EQ(root.m_BlendDirectData->m_ChildBlendEventIDArray[1], kinetra::kNoBlendEvent);
        EXPECT_TRUE(root.m_BlendDirectData->m_NormalizedBlendValues);
        EXPECT_EQ(root.m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
        EXPECT_EQ(NodeAt(s1, 0, 2).m_ClipID, 1u);
        EXPECT_EQ(NodeAt(s1, 0, 2).m_Duration, 1.5f);
        ASSERT_EQ(m.m_SelectorStateConstantArray.size(), 1u);
        const kinetra::SelectorStateConstant& entry = *m.m_SelectorStateConstantArray[0];
        EXPECT_TRUE(entry.m_IsEntry);
        EXPECT_EQ(entry.m_FullPathID, 300u);
        ASSERT_EQ(entry.m_TransitionConstantArray.size(), 1u);
        EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_Destination, 1u);
        EXPECT_EQ(entry.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_ConditionMode, 2u);
        ASSERT_EQ(m.m_AnyStateTransitionConstantArray.size(), 1u);
        // This transition was added without setting any field, so 0.9 is the default exit time and
        // not the 0.75 used by the states' transitions.
        EXPECT_EQ(m.m_AnyStateTransitionConstantArray[0]->m_ExitTime, 0.9f);

        ASSERT_FALSE(c.m_Values.IsNull());
        ASSERT_EQ(c.m_Values->m_ValueArray.size(), 3u);
        EXPECT_EQ(c.m_Values->m_ValueArray[1].m_Type, kinetra::kTriggerType);
        ASSERT_FALSE(c.m_DefaultValues.IsNull());
        const kinetra::ValueArray& d = *c.m_DefaultValues;
        ASSERT_EQ(d.m_BoolValues.size(), 3u);
        EXPECT_TRUE(d.m_BoolValues[0]);
        EXPECT_FALSE(d.m_BoolValues[1]);
        EXPECT_EQ(d.m_IntValues[0], 4);
        EXPECT_EQ(d.m_FloatValues[0], 0.5f);
        EXPECT_EQ(d.m_PositionValues[0].z, 3.0f);
        // The position was given three components. In memory it has a fourth, which must be zero
        // and not left over from whatever occupied the block.
        EXPECT_EQ(d.m_PositionValues[0].w, 0.0f);
        // The vectors need 16-byte alignment, stricter than the 8 bytes checked for layer records.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(d.m_PositionValues.data()) % 16, 0u);
        EXPECT_EQ(d.m_QuaternionValues[0].w, 1.0f);
        EXPECT_EQ(d.m_ScaleValues[0].y, 1.0f);

        EXPECT_EQ(fields.m_TOS, (std::map<uint32_t, std::string>{{55, "Speed"}, {56, "Jump"}}));
        ASSERT_EQ(fields.m_AnimationClips.size(), 2u);
        EXPECT_EQ(fields.m_AnimationClips[1].m_InstanceID, 12);
        // The ranges are a list of pairs, not a map, which is what lets state 201 stay ahead of
        // 200. A sorted container would exchange them.
        const auto& ranges = fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs;
        ASSERT_EQ(ranges.size(), 2u);
        EXPECT_EQ(ranges[0].first.m_StateID, 201u);
        EXPECT_EQ(ranges[1].first.m_StateID, 200u);
        EXPECT_EQ(ranges[0].second.m_StartIndex, 1u);
        EXPECT_EQ(fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourIndices,
                  (std::vector<uint32_t>{1, 0}));
        ASSERT_EQ(fields.m_StateMachineBehaviours.size(), 2u);
        EXPECT_EQ(fields.m_StateMachineBehaviours[0].m_InstanceID, 21);
        EXPECT_FALSE(fields.m_MultiThreadedStateMachine);
    }
}

// Fields left out of the stored data must keep the value a fresh record has. FullController gives
// several of them a different value, such as ikPass false on layer 1, exit time 0.75 and condition
// mode 3, so the defaults checked here cannot have come from the data.
TEST(ControllerConstant, AbsentFieldsKeepTheirDefaults)
{
    ad::ControllerData stored = FullController();
    stored.omit = {"m_IKPass",        "m_ExitTime",     "m_OrderedInterruption", "m_ConditionMode",
                   "m_ClipID",        "m_BlendEventID", "m_BlendEventYID",       "m_TOS",
                   "m_LayerIndex",    "m_Count",        "m_Blend2dData",         "m_DefaultValues",
                   "m_IKOnFeet"};
    AnimatorControllerFields fields;
    ReadController(ad::WriteAnimatorController(stored), fields);
    ASSERT_NE(fields.m_Controller, nullptr);
    const ControllerConstant& c = *fields.m_Controller;
    // Layer 1 is the telling one: its description says false, and only the default makes it true.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_TRUE(c.m_LayerArray[i]->m_IKPass);
    const kinetra::StateConstant& s = StateAt(c, 0, 0);
    EXPECT_TRUE(s.m_IKOnFeet);
    const kinetra::TransitionConstant& t = *s.m_TransitionConstantArray[0];
    EXPECT_EQ(t.m_ExitTime, 0.9f);
    EXPECT_TRUE(t.m_OrderedInterruption);
    EXPECT_EQ(t.m_ConditionConstantArray[0]->m_ConditionMode, 1u);
    // The same field name has a different default in each record: 0 in a condition, 0.9 in a
    // transition.
    EXPECT_EQ(t.m_ConditionConstantArray[0]->m_ExitTime, 0.0f);
    // The default id has all bits set because 0 is a usable clip id; the leaves of this very state
    // are described with clip 0.
    EXPECT_EQ(NodeAt(s, 0, 1).m_ClipID, 0xFFFFFFFFu);
    EXPECT_EQ(NodeAt(s, 0, 0).m_BlendEventID, 0xFFFFFFFFu);
    EXPECT_EQ(NodeAt(s, 0, 0).m_BlendEventYID, 0xFFFFFFFFu);
    // A record pointer whose field is absent stays null.
    EXPECT_TRUE(NodeAt(s, 0, 0).m_Blend2dData.IsNull());
    EXPECT_TRUE(c.m_DefaultValues.IsNull());
    EXPECT_TRUE(fields.m_TOS.empty());
    // New pairs are {0, -1} and {0, 0} before the stored fields are read.
    const auto& ranges = fields.m_StateMachineBehaviourVectorDescription.m_StateMachineBehaviourRanges.pairs;
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first.m_StateID, 201u);
    EXPECT_EQ(ranges[0].first.m_LayerIndex, -1);
    // m_StartIndex was stored, so its 1 replaces the default 0. The omitted m_Count stays 0
    // although the description says 1.
    EXPECT_EQ(ranges[0].second.m_StartIndex, 1u);
    EXPECT_EQ(ranges[0].second.m_Count, 0u);
}

// Each case stores the same state under other version numbers and checks what the reader turns it
// into. The results land in the current records, so the checks after the read are the same for all
// cases.
TEST(ControllerConstant, OlderStatesAndBlendNodesConvert)
{
    // The ids are far larger than any position in the leaf lists, so a stored id and a converted
    // one cannot be mistaken for each other.
    constexpr uint32_t A = 0xA0, B = 0xB0, C = 0xC0, Other = 0xD0;
    struct Case
    {
        int16_t stateVersion;
        int16_t nodeVersion;
        float cycleOffset;
        std::vector<uint32_t> clipIDs;
    };
    // Version 3 keeps clip ids as stored. Below that, an id becomes its leaf info's base plus its
    // place in that list: A is 0 + 0, B is 0 + 1 and C is 1 + 1, giving 0, 1, 2. Other is in no
    // list and stays 0xD0. A version 1 state also comes out with cycle offset 0, although the
    // description asks for 0.5.
    const Case cases[] = {
        {3, 2, 0.5f, {A, B, C, Other}},
        {2, 2, 0.5f, {0, 1, 2, Other}},
        {1, 1, 0.0f, {0, 1, 2, Other}},
    };
    for (const Case& k : cases)
    {
        ad::ControllerData stored;
        stored.stateVersion = k.stateVersion;
        stored.blendNodeVersion = k.nodeVersion;
        ad::State state;
        state.cycleOffset = 0.5f;
        ad::BlendTree tree;
        for (uint32_t id : {A, B, C, Other})
        {
            ad::BlendNode node;
            node.clipID = id;
            // Both node versions must deliver these three thresholds inside m_Blend1dData.
            node.thresholds = {0, 0.5f, 1};
            tree.nodes.push_back(node);
        }
        state.blendTrees = {tree};
        state.blendTreeIndices = {0, 0, 0};
        // A repeated id: the later entry wins.
        state.leafInfos = {{{A, B}, 0}, {{Other + 1, C}, 1}};
        stored.stateMachines = {ad::StateMachine{{state}, {}, {}, 0, 1}};
        AnimatorControllerFields fields;
        // Conversion from an older version does not count as damage, so the result stays false.
        EXPECT_FALSE(ReadController(ad::WriteAnimatorController(stored), fields));
        ASSERT_NE(fields.m_Controller, nullptr);
        const kinetra::StateConstant& s = StateAt(*fields.m_Controller, 0, 0);
        EXPECT_EQ(s.m_CycleOffset, k.cycleOffset) << k.stateVersion;
        for (size_t i = 0; i < 4; ++i)
        {
            const kinetra::BlendTreeNodeConstant& node = NodeAt(s, 0, i);
            EXPECT_EQ(node.m_ClipID, k.clipIDs[i]) << k.stateVersion << " node " << i;
            ASSERT_FALSE(node.m_Blend1dData.IsNull()) << k.nodeVersion;
            ASSERT_EQ(node.m_Blend1dData->m_ChildThresholdArray.size(), 3u);
            EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
        }
        // The leaf infos have a list of their own: the index array is as stored.
        ASSERT_EQ(s.m_BlendTreeConstantIndexArray.size(), 3u);
        EXPECT_FALSE(s.m_BlendTreeConstantIndexArray.m_Data.IsNull());
    }
}

TEST(ControllerConstant, ListsAndTables)
{
    {
        ad::ControllerData stored;
        // Key 7 occurs twice and the first name is kept. The map then orders the keys, so 3 comes
        // before 7 although it was stored last.
        stored.tos = {{7, "First"}, {7, "Second"}, {3, "Three"}};
        AnimatorControllerFields fields;
        ReadController(ad::WriteAnimatorController(stored), fields);
        ASSERT_NE(fields.m_Controller, nullptr);
        EXPECT_EQ(fields.m_Controller->m_LayerArray.size(), 0u);
        // An empty list has a null data pointer as well as size 0, so code must go by the size
        // before touching the data.
        EXPECT_TRUE(fields.m_Controller->m_LayerArray.m_Data.IsNull());
        EXPECT_EQ(fields.m_TOS, (std::map<uint32_t, std::string>{{3, "Three"}, {7, "First"}}));
    }
    {
        // Without m_Controller the constant is there and empty.
        ad::ControllerData stored = FullController();
        stored.omit = {"m_Controller"};
        AnimatorControllerFields fields;
        ReadController(ad::WriteAnimatorController(stored), fields);
        ASSERT_NE(fields.m_Controller, nullptr);
        EXPECT_EQ(fields.m_Controller->m_LayerArray.size(), 0u);
        EXPECT_EQ(fields.m_Controller->m_StateMachineArray.size(), 0u);
        EXPECT_TRUE(fields.m_Controller->m_Values.IsNull());
        EXPECT_TRUE(fields.m_Controller->m_DefaultValues.IsNull());
        // The name table is stored after the controller and still reads in full, so the missing
        // field does not shift those behind it.
        EXPECT_EQ(fields.m_TOS.size(), 2u);
    }
}

// Checks where records lie in memory as well as what they hold: one block of the stored size, with
// the controller constant at its very start.
TEST(ControllerConstant, TheStoredSizeReservesOneBlockFilledInStreamOrder)
{
    ad::ControllerData stored = FullController();
    // Has to be large enough for everything FullController produces. If the records outgrew the
    // block, a second one would be chained on and the check for a null next would fail.
    stored.controllerSize = 32768;
    AnimatorControllerFields fields;
    ReadController(ad::WriteAnimatorController(stored), fields);
    ASSERT_NE(fields.m_Controller, nullptr);
    const kinetra::memory::ChainedAllocator::Block* head = fields.m_Allocator.GetHead();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->capacity, 32768u);
    EXPECT_EQ(head->next, nullptr);
    const ControllerConstant& c = *fields.m_Controller;
    EXPECT_EQ(static_cast<const void*>(&c), head->data);

    // Depth first in stream order: each record follows what came before it.
    const kinetra::StateMachineConstant& m = *c.m_StateMachineArray[0];
    const kinetra::StateConstant& s0 = *m.m_StateConstantArray[0];
    const kinetra::StateConstant& s1 = *m.m_StateConstantArray[1];
    // A sample of addresses, not a complete list. A list's pointer array comes before its records,
    // and a record's own data comes before the next record: layer 0, its mask and the mask's data
    // all precede layer 1.
    const std::vector<const void*> order = {
        &c,
        c.m_LayerArray.data(),
        c.m_LayerArray[0].Get(),
        c.m_LayerArray[0]->m_SkeletonMask.Get(),
        c.m_LayerArray[0]->m_SkeletonMask->m_Data.data(),
        c.m_LayerArray[1].Get(),
        c.m_LayerArray[2]->m_SkeletonMask->m_Data.data(),
        c.m_StateMachineArray.data(),
        &m,
        m.m_StateConstantArray.data(),
        &s0,
        s0.m_TransitionConstantArray.data(),
        s0.m_TransitionConstantArray[0].Get(),
        s0.m_TransitionConstantArray[0]->m_ConditionConstantArray[1].Get(),
        s0.m_BlendTreeConstantIndexArray.data(),
        s0.m_BlendTreeConstantArray[0].Get(),
        &NodeAt(s0, 0, 0),
        NodeAt(s0, 0, 0).m_Blend2dData.Get(),
        &NodeAt(s0, 0, 2),
        &s1,
        m.m_AnyStateTransitionConstantArray[0].Get(),
        m.m_SelectorStateConstantArray[0].Get(),
        c.m_Values.Get(),
        c.m_Values->m_ValueArray.data(),
        c.m_DefaultValues.Get(),
        c.m_DefaultValues->m_ScaleValues.data(),
    };
    // The comparison is strict, so two entries sharing one address fail as well as entries out of
    // order.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(order[i - 1], order[i]) << i;
    // The first address is the start of the block and the rest ascend, so bounding the last one
    // places every listed address inside the block.
    EXPECT_LT(static_cast<const uint8_t*>(order.back()), head->data + head->capacity);
}

// Damaged data: a list count beyond the bytes left reads as an empty list and
// marks the data once; a cut stream never reads outside it; a re-typed field
// keeps its value.
TEST(ControllerConstant, DamagedDataNeverOverreads)
{
    // Written once and copied by each case that damages it, so no case sees another's damage.
    const tools::BuiltObject object = ad::WriteAnimatorController(FullController());
    {
        // The layer count follows the name ("Locomotion", padded) and the
        // size. Huge, or small enough for one byte a layer but not for the
        // least a stored layer takes: both refused.
        const size_t at = 4 + 12 + 4;
        // The offset is 20: a 4-byte name length, ten characters padded to 12, and the 4-byte
        // size. Finding the layer count 3 there proves the offset before anything is overwritten.
        ASSERT_EQ(object.data[at], 3);
        // Keeps the small count meaningful: with more than 200 bytes left, one byte per layer
        // would fit, so only the minimum size of a stored layer can refuse it.
        ASSERT_LT(200u, object.data.size() - at);
        // The huge count also probes arithmetic: 0x40000003 times 4 is 12 once cut to 32 bits, so
        // a check on a wrapped product would let it through.
        for (uint32_t count : {0x40000003u, 200u})
        {
            tools::BuiltObject damaged = object;
            std::memcpy(&damaged.data[at], &count, 4);
            LogCapture log;
            AnimatorControllerFields fields;
            EXPECT_TRUE(ReadController(damaged, fields)) << count;
            ASSERT_NE(fields.m_Controller, nullptr);
            EXPECT_EQ(fields.m_Controller->m_LayerArray.size(), 0u);
            EXPECT_TRUE(fields.m_Controller->m_LayerArray.m_Data.IsNull());
            // Exactly one message: the fields read after the refused list must not report the
            // damage again.
            EXPECT_EQ(log.Count("corrupted"), 1);
        }
    }
    // Steps through the data in sevenths, starting with a single byte. Every cut is shorter than
    // the full object, so each read has to report damage. The step cannot be zero, because the
    // object was shown above to be longer than 200 bytes.
    for (size_t cut = 1; cut < object.data.size(); cut += object.data.size() / 7)
    {
        tools::BuiltObject truncated = object;
        truncated.data.resize(cut);
        LogCapture log;
        AnimatorControllerFields fields;
        EXPECT_TRUE(ReadController(truncated, fields)) << cut;
    }
    {
        // m_DefaultState stored as a float, with no converter for it.
        tools::FieldWriter w(ad::kAnimatorControllerClassID, "AnimatorController", 5);
        w.String("m_Name", "x").Align().UInt("m_ControllerSize", 0);
        // m_LayerArray is a single float here where the reader has a list. The bytes themselves
        // are intact, so the read returns false and the list simply stays empty.
        w.Begin("ControllerConstant", "m_Controller").Float("m_LayerArray", 1).End();
        AnimatorControllerFields fields;
        EXPECT_FALSE(ReadController(w.Finish(), fields));
        ASSERT_NE(fields.m_Controller, nullptr);
        EXPECT_TRUE(fields.m_Controller->m_LayerArray.m_Data.IsNull());
    }
}
