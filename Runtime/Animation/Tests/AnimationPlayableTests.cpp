/*
 * Tests animation nodes one at a time and in small trees, by calling the steps a graph would:
 * PrepareFrame moves a node's time, PrepareEvaluation readies it, and EvaluateAnimation writes
 * values and a mask saying which of them count. Clip tests bind a one-curve clip whose result can
 * be worked out by hand. Mixer tests feed pose nodes with chosen floats and compare the blend with
 * the weights. Nodes, outputs and value arrays belong to the fixture, which frees them after each
 * test.
 */
#include "Runtime/Animation/Tests/AnimationPlayableTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace animation_test
{
namespace
{

// Pose leaves the mask off for this value. It recognises it by comparing the float with itself,
// which fails for NaN alone.
constexpr float kNotWritten = std::numeric_limits<float>::quiet_NaN();

// A node takes the step from time minus lastTime, and the counter tells it whether it has already
// seen the frame.
FrameData Frame(uint32_t counter, double time, double lastTime)
{
    FrameData frame;
    frame.frameCounter = counter;
    frame.time = time;
    frame.lastTime = lastTime;
    return frame;
}

// A looping or plain clip of the length whose one dense curve feeds value 0,
// bound through a one-clip set.
class ClipPlayableTest : public PlayableNodeTest
{
protected:
    void TearDown() override
    {
        if (set != nullptr)
            DestroyClipSetBindings(set, allocator);
        PlayableNodeTest::TearDown();
    }

    // Needs at least two samples, as the rate spreads them from 0 to the length: two samples over
    // 2 seconds give 0.5 per second, so the second one falls on the end. Call it once per test,
    // because it fills the fixture's set, constant and defaults.
    AnimationClip* BoundClip(float length, bool loop, std::vector<float> samples = {1.0f, 3.0f})
    {
        AnimationClip* clip = NewClip();
        kinetra_test::ClipSpec spec;
        spec.denseFrameCount = static_cast<int32_t>(samples.size());
        spec.denseCurveCount = 1;
        spec.denseSampleRate = static_cast<float>(samples.size() - 1) / length;
        spec.denseSamples = samples;
        spec.stopTime = length;
        spec.loopTime = loop;
        clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        clip->m_MuscleClipSize = 1;
        clip->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(114, 1, 23));
        set = BuildPlayableClipSetBindings(&clip, 1, allocator);
        // The base fixture deletes this constant, so it is a clone and not the array that the set
        // holds.
        constant = kinetra::CloneValueArrayConstant(*set->setConstant->m_BoundValues,
                                                    set->setConstant->m_BoundValues->m_ValueArray.size(), allocator);
        defaults = kinetra::NewValueArray(constant, allocator);
        // The default lies far from the samples, so a value taken from the wrong source stands
        // out.
        defaults->m_FloatValues[0] = 100.0f;
        info.valueConstant = constant;
        info.defaultValues = defaults;
        // The curve maps stay in the set, so the set has to live as long as evaluations use this
        // info.
        info.clipCurveMaps = set->setConstant->m_Clips;
        info.clipCurveMapCount = set->setConstant->m_ClipCount;
        return clip;
    }

    // Null in tests that bind no clip.
    ClipSetBindings* set = nullptr;
};

TEST_F(ClipPlayableTest, PrepareFrameAdvancesOncePerFrameAndOnlyWhilePlaying)
{
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    clip->SetPlayState(kPlayStatePaused);
    clip->SetTime(0.5);
    // The frames carry moving times, but a paused node ignores them and stays at 0.5.
    for (uint32_t f = 1; f <= 3; ++f)
        clip->PrepareFrame(Frame(f, f * 0.1, (f - 1) * 0.1));
    EXPECT_EQ(clip->time, 0.5f);

    clip->SetPlayState(kPlayStatePlaying);
    clip->speed = 2.0f;
    clip->PrepareFrame(Frame(4, 0.5, 0.25));
    // The same frame counter again, as when a node is reached twice in one frame. Only the first
    // call counts: 0.5 + 2 * (0.5 - 0.25) = 1.0, and not 1.5.
    clip->PrepareFrame(Frame(4, 0.5, 0.25));
    EXPECT_FLOAT_EQ(clip->time, 1.0f);
    EXPECT_FLOAT_EQ(clip->previousTime, 0.5f);
}

TEST_F(ClipPlayableTest, StartStateMovesOnTheFirstMovingFrameWithTheEventFlags)
{
    AnimationClipPlayable* clip = Node<AnimationClipPlayable>();
    struct Step
    {
        double time, lastTime;
        uint32_t startState, eventFlags;
    };
    // The first frame has no time step and leaves the start state at 0. The next one moves, giving
    // state 1 and flags 1 for that frame alone; from then on the state is 2 and the flags are back
    // at 128.
    const Step steps[] = {{0.0, 0.0, 0, 128}, {0.1, 0.0, 1, 1}, {0.2, 0.1, 2, 128}, {0.3, 0.2, 2, 128}};
    uint32_t counter = 1;
    for (const Step& step : steps)
    {
        // The counter has to grow, or the node would take the step for a repeated frame and skip
        // it.
        clip->PrepareFrame(Frame(counter++, step.time, step.lastTime));
        EXPECT_EQ(clip->startState, step.startState) << step.time;
        EXPECT_EQ(clip->eventFlags, step.eventFlags) << step.time;
    }
}

TEST_F(ClipPlayableTest, SampleTimeWrapsClampsAndReverses)
{
    AnimationClip* clip = BoundClip(2.0f, true);
    AnimationClipPlayable* node = Node<AnimationClipPlayable>();
    node->SetClip(clip);
    node->AllocateEvaluationMemory(info);
    ASSERT_NE(node->heldConstant, nullptr);
    // A reference into the clip, so changing the loop flag below reaches the node without binding
    // it again.
    kinetra::ClipMuscleConstant& c = *clip->GetMuscleClip();
    struct Case
    {
        bool loop;
        float direction, n, seconds, loops;
    };
    // Times are in clip lengths, here of 2 seconds. Looping, 2.25 keeps 0.25 and gives 0.5 seconds
    // after 2 loops, while -0.25 wraps to 0.75 and gives 1.5. Without looping, 1.5 stops at the
    // end, 2 seconds. In reverse, 0.25 is read from the other end as 0.75.
    const Case cases[] = {
        {true, 1, 2.25f, 0.5f, 2}, {true, 1, -0.25f, 1.5f, 0}, {false, 1, 1.5f, 2.0f, 1}, {true, -1, 0.25f, 1.5f, 0}};
    for (const Case& test : cases)
    {
        c.m_LoopTime = test.loop;
        node->direction = test.direction;
        // No case expects -1, so the loop count must have been written.
        float loops = -1;
        EXPECT_FLOAT_EQ(node->SampleTime(test.n, loops), test.seconds) << test.n;
        EXPECT_EQ(loops, test.loops) << test.n;
    }
}

TEST_F(ClipPlayableTest, EvaluationSamplesTheCurveAtTheClipTime)
{
    AnimationClip* clip = BoundClip(2.0f, true);
    AnimationClipPlayable* node = Node<AnimationClipPlayable>();
    node->SetClip(clip);
    node->AllocateEvaluationMemory(info);
    EvaluationOutput& out = Output();
    // Five seconds into a looping clip of 2 seconds is 1 second into the third lap, halfway
    // between the samples 1 and 3.
    node->SetTime(5.0);
    node->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_NEAR(out.values->m_FloatValues[0], 2.0f, 1e-5f);
    EXPECT_TRUE(out.mask->m_FloatValues[0]);
    EXPECT_TRUE(out.written);
}

TEST_F(ClipPlayableTest, WithoutAClipEveryValueComesFromTheDefaultsOrNoneIsWritten)
{
    MakeValues(2);
    AnimationClipPlayable* node = Node<AnimationClipPlayable>();
    node->AllocateEvaluationMemory(info);
    EvaluationOutput& out = Output();
    // Without a clip this flag decides: when it is off, the defaults fill the output and count as
    // written.
    node->writeOnlyAnimatedValues = false;
    node->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_EQ(out.values->m_FloatValues[1], 101.0f);
    EXPECT_EQ(out.values->m_IntValues[0], 7);
    EXPECT_TRUE(out.mask->m_FloatValues[0] && out.mask->m_FloatValues[1] && out.mask->m_IntValues[0]);

    // The output is used again with its mask still set, so the evaluation has to clear the mask
    // itself.
    node->writeOnlyAnimatedValues = true;
    node->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_FALSE(out.mask->m_FloatValues[0] || out.mask->m_FloatValues[1] || out.mask->m_IntValues[0]);
}

TEST_F(ClipPlayableTest, DurationComesFromTheClipAndTimeKeepsItsPrevious)
{
    AnimationClip* clip = BoundClip(2.0f, false);
    AnimationClipPlayable* node = Node<AnimationClipPlayable>();
    node->SetClip(clip);
    LogCollector log;
    node->SetDuration(9.0);
    // The refused call leaves the clip's length in force and logs once.
    EXPECT_EQ(node->GetDuration(), 2.0);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0],
              "Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
    // Setting the time moves the old one into previousTime, so the second call leaves 0.75 there.
    node->SetTime(0.75);
    node->SetTime(1.25);
    EXPECT_EQ(node->previousTime, 0.75f);
    EXPECT_EQ(node->GetTime(), 1.25);
}

TEST_F(ClipPlayableTest, EventRangesShiftTheStartAndWrapByWholeLengths)
{
    AnimationClip* clip = BoundClip(2.0f, true);
    clip->m_Events.resize(1);
    AnimationClipPlayable* node = Node<AnimationClipPlayable>();
    node->SetClip(clip);
    node->AllocateEvaluationMemory(info);
    // No frame is prepared here, so the start state, times and flags are set by hand.
    node->startState = 1;
    struct Case
    {
        float previous, current;
        uint32_t flags;
        float expectedPrevious, expectedCurrent;
    };
    // A forward range leaves out its start, so the start flag moves 0 back by a millionth to let
    // an event at time 0 fire. From 1.5 to 2.5 the start is in the first lap and both ends stay,
    // the second beyond the length. From 3.5 to 4.25 one whole length of 2 is taken from both.
    const Case cases[] = {
        {0.0f, 0.5f, 1, -0.000001f, 0.5f},
        {1.5f, 2.5f, 128, 1.5f, 2.5f},
        {3.5f, 4.25f, 128, 1.5f, 2.25f},
    };
    for (const Case& test : cases)
    {
        node->previousTime = test.previous;
        node->time = test.current;
        node->eventFlags = test.flags;
        std::vector<AnimationEventRange> ranges;
        node->CollectEventRanges(ranges, 1.0f);
        ASSERT_EQ(ranges.size(), 1u);
        EXPECT_FLOAT_EQ(ranges[0].previousTime, test.expectedPrevious) << test.previous;
        EXPECT_FLOAT_EQ(ranges[0].currentTime, test.expectedCurrent) << test.previous;
        EXPECT_EQ(ranges[0].clipInfo.clipInstanceID, clip->GetInstanceID());
    }
    // Without weight and without the start or end bits nothing is collected.
    node->eventFlags = 128;
    std::vector<AnimationEventRange> none;
    node->CollectEventRanges(none, 0.0f);
    EXPECT_TRUE(none.empty());
}

// ---- mixers ----

TEST_F(PlayableNodeTest, MixerWeighsItsInputsAndFillsTheRestFromTheDefaults)
{
    MakeValues(3);
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    // The weights add up to 0.5 and the defaults make up the other half: 0.5 + 1.5 + 50 = 52 for
    // the first value. The third is written by neither input and stays unmasked, so the mixer does
    // not put the default in for it.
    Attach(mixer, Pose({2, 4, kNotWritten}), 0.25f);
    Attach(mixer, Pose({6, 8, kNotWritten}), 0.25f);
    EvaluationOutput& out = Output();
    mixer->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_FLOAT_EQ(out.values->m_FloatValues[0], 0.25f * 2 + 0.25f * 6 + 0.5f * 100);
    EXPECT_FLOAT_EQ(out.values->m_FloatValues[1], 0.25f * 4 + 0.25f * 8 + 0.5f * 101);
    EXPECT_FALSE(out.mask->m_FloatValues[2]);
}

TEST_F(PlayableNodeTest, MixerEvaluatesAnOnlyInputOfWeightOneStraightIntoTheOutput)
{
    MakeValues(2);
    // At a weight of exactly 1 the input's value comes through unchanged. At 0.999 it is blended,
    // and the missing 0.001 comes from the default: 9.99 + 0.1 = 10.09.
    for (float weight : {1.0f, 0.999f})
    {
        SCOPED_TRACE(weight);
        AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
        Attach(mixer, Pose({10, kNotWritten}), weight);
        // An input of weight 0 does not count as active, so neither its 20 nor its mask shows up.
        Attach(mixer, Pose({20, 20}), 0.0f);
        EvaluationOutput& out = Output();
        out.values->m_FloatValues[1] = -5.0f;
        mixer->EvaluateAnimation(info, EvaluationInput(), out);
        if (weight == 1.0f)
            EXPECT_EQ(out.values->m_FloatValues[0], 10.0f);
        else
            EXPECT_FLOAT_EQ(out.values->m_FloatValues[0], 0.999f * 10 + 0.001f * 100);
        EXPECT_FALSE(out.mask->m_FloatValues[1]);
    }
}

TEST_F(PlayableNodeTest, MixerWithoutActiveInputsWritesNothing)
{
    MakeValues(1);
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    Attach(mixer, Pose({3}), 0.0f);
    EvaluationOutput& out = Output();
    // Set beforehand, so the check fails unless the mixer clears the mask.
    out.mask->m_FloatValues[0] = true;
    mixer->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_FALSE(out.mask->m_FloatValues[0]);
}

TEST_F(PlayableNodeTest, LayerMixerOverridesAddsAndMasksLayers)
{
    MakeValues(2);
    struct Case
    {
        const char* name;
        float weight;
        bool additive;
        bool masked;
        float expected0;
        int32_t expectedReference;
    };
    // A reference cannot be blended, so it switches only when an overriding layer weighs more than
    // half: at 0.5 it stays 1, at 0.51 it becomes 2. The float goes 2 + 0.5 * 4 = 4 when
    // overridden and 2 + 0.5 * 6 = 5 when added.
    const Case cases[] = {
        {"override half", 0.5f, false, false, 2 + 0.5f * (6 - 2), 1},
        {"override over half", 0.51f, false, false, 2 + 0.51f * (6 - 2), 2},
        {"additive", 0.5f, true, false, 2 + 0.5f * 6, 1},
        {"masked out", 1.0f, false, true, 2, 1},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
        Attach(layers, Pose({2, 3}, 1), 1.0f);
        // The upper layer does not write the second value, so the lower layer's 3 has to come
        // through in all four cases.
        Attach(layers, Pose({6, kNotWritten}, 2), test.weight);
        // Connecting the input has already made its settings record, so index 1 exists here.
        layers->GetLayerSettings(1).additive = test.additive;
        // The mask is used as created, with no entry switched on; in the last case it keeps the
        // whole upper layer out.
        kinetra::ValueArrayMask* mask = kinetra::NewValueArrayMask(constant, allocator);
        if (test.masked)
            layers->GetLayerSettings(1).valueMask = mask;
        EvaluationOutput& out = Output();
        layers->EvaluateAnimation(info, EvaluationInput(), out);
        EXPECT_FLOAT_EQ(out.values->m_FloatValues[0], test.expected0);
        EXPECT_EQ(out.values->m_FloatValues[1], 3.0f);
        EXPECT_EQ(out.values->m_IntValues[0], test.expectedReference);
        EXPECT_TRUE(out.mask->m_FloatValues[0] && out.mask->m_FloatValues[1] && out.mask->m_IntValues[0]);
        kinetra::DeleteValueArrayMask(mask, allocator);
    }
}

TEST_F(PlayableNodeTest, LayerMixerKeepsOneSettingsRecordPerInputAndItsLayerOutputs)
{
    MakeValues(1);
    AnimationLayerMixerPlayable* layers = Node<AnimationLayerMixerPlayable>();
    Attach(layers, Pose({4}), 1.0f);
    EXPECT_EQ(layers->layerSettings.size(), 1u);
    // Creates the layer outputs, which start from the defaults, hence 100 before the first
    // evaluation. Evaluating then leaves the layer's own result there as well as in the output.
    layers->AllocateEvaluationMemory(info);
    ASSERT_NE(layers->GetLayerOutput(0), nullptr);
    EXPECT_EQ(layers->GetLayerOutput(0)->values->m_FloatValues[0], 100.0f);
    EvaluationOutput& out = Output();
    layers->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_EQ(out.values->m_FloatValues[0], 4.0f);
    EXPECT_EQ(layers->GetLayerOutput(0)->values->m_FloatValues[0], 4.0f);
    // The layer outputs go with the evaluation memory, so after this the node reports null for
    // them.
    layers->ReleaseResources();
    EXPECT_EQ(layers->GetLayerOutput(0), nullptr);
}

TEST_F(PlayableNodeTest, PosePlayableCapturesWhenToldAndReplays)
{
    MakeValues(1);
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    pose->AllocateEvaluationMemory(info);
    EvaluationOutput& source = Output();
    source.values->m_FloatValues[0] = 42.0f;
    source.mask->m_FloatValues[0] = true;
    // The capture flag is off, so the source is not taken and the node has nothing to write.
    pose->PrepareEvaluation(info, &source);
    EvaluationOutput& out = Output();
    pose->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_FALSE(out.mask->m_FloatValues[0]);

    // The flag works once: preparing takes the pose and clears it.
    pose->captureNextPose = true;
    pose->PrepareEvaluation(info, &source);
    EXPECT_FALSE(pose->captureNextPose);
    // Changing the source after the capture shows that the node kept a copy: it replays 42 and not
    // 1.
    source.values->m_FloatValues[0] = 1.0f;
    pose->EvaluateAnimation(info, EvaluationInput(), out);
    EXPECT_EQ(out.values->m_FloatValues[0], 42.0f);
    EXPECT_TRUE(out.mask->m_FloatValues[0]);
}

TEST_F(PlayableNodeTest, FinishFillsWhatNoNodeWroteFromTheDefaults)
{
    MakeValues(2);
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    Attach(mixer, Pose({5, kNotWritten}), 1.0f);
    EvaluationOutput& out = Output();
    // The order matters: clearing comes before the nodes write, and finishing comes last, since it
    // fills the values whose mask is still off. Here that is the second one, which gets its
    // default, 101.
    ClearEvaluationOutput(info, EvaluationInput(), out);
    mixer->EvaluateAnimation(info, EvaluationInput(), out);
    FinishEvaluationOutput(info, EvaluationInput(), out);
    EXPECT_EQ(out.values->m_FloatValues[0], 5.0f);
    EXPECT_EQ(out.values->m_FloatValues[1], 101.0f);
}

TEST_F(PlayableNodeTest, AnimationNodesReportScriptCallbacksSoTheirGraphIsPreparedOnTheMainThread)
{
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    // A single node type that reported no script callbacks would fail here, before the whole tree
    // is checked below.
    AnimationPlayable* kinds[] = {mixer, Node<AnimationClipPlayable>(), Node<AnimationLayerMixerPlayable>(),
                                  Node<AnimationPosePlayable>()};
    for (AnimationPlayable* node : kinds)
    {
        EXPECT_FALSE(node->HasNoScriptCallbacks()) << node->GetAnimationTypeName();
        EXPECT_EQ(node->GetKind(), 0u);
    }
    PlainPlayable root;
    ASSERT_TRUE(ConnectPlayables(mixer, &root, 0, -1));
    PlayableTraversal visitor;
    PreparePlayableTree(visitor, FrameData(), &root, nullptr, 0);
    EXPECT_FALSE(visitor.noScriptCallbacks);
    // The root is a local while the mixer lives until TearDown, so the connection is cut before
    // the root goes away.
    DisconnectPlayableInput(&root, 0);
}

TEST_F(PlayableNodeTest, ConnectionsMarkDirtyAndTheRuntimesVariantsClean)
{
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
    // Port -1 appends a new input and marks the mixer dirty; preparing the evaluation clears the
    // mark.
    ASSERT_TRUE(ConnectPlayables(pose, mixer, 0, -1));
    EXPECT_TRUE(mixer->IsDirty());
    mixer->PrepareEvaluation(info, nullptr);
    EXPECT_FALSE(mixer->IsDirty());
    DisconnectAndClean(mixer, 0);
    // The emptied input is still there, so the node is put back at port 0 and not appended.
    // Neither this call nor the disconnect marks the mixer dirty.
    ASSERT_TRUE(ConnectPlayablesAndClean(pose, mixer, 0, 0));
    EXPECT_FALSE(mixer->IsDirty());
    EXPECT_EQ(FindAnimationInput(mixer, 0), pose);
    // There is only one input, so index 1 gives null.
    EXPECT_EQ(FindAnimationInput(mixer, 1), nullptr);
}

} // namespace
} // namespace animation_test
