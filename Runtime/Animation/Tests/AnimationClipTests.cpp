/*
 * Checks what a clip computes and reports once it exists: its time range and duration, speeds,
 * messages to its users, compression of rotation curves, remapping of references and the human
 * motion test. Some clips are filled field by field, others read from a ClipData through ReadClip.
 * The order of calls matters for the range: it is not computed until AwakeAfterLoad has reset the
 * cache, so the range tests fill the curves first, call that, and then ask.
 */
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Meshes/CompressedAnimationCurve.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <cmath>
#include <limits>

namespace animation_test
{
namespace
{
using namespace tools::animation;

constexpr float kInf = std::numeric_limits<float>::infinity();

// A stored clip whose constant has the given times and speeds.
ClipData ClipWithConstant(float start, float stop, Float3 speed = {0, 0, 0}, float angular = 0)
{
    ClipData data;
    data.muscleClipSize = 2048;
    data.constant.startTime = start;
    data.constant.stopTime = stop;
    data.constant.averageSpeed = speed;
    data.constant.averageAngularSpeed = angular;
    return data;
}

AnimationEvent EventAt(float time)
{
    AnimationEvent e;
    e.time = time;
    return e;
}

// Leaves every reference null; the remap test fills them in afterwards.
PPtrCurve ReferenceCurve(std::vector<float> times)
{
    PPtrCurve c;
    for (float t : times)
        c.curve.push_back({t, PPtr<Object>()});
    return c;
}

QuaternionCurve RotationCurve(std::vector<float> times)
{
    QuaternionCurve c;
    for (float t : times)
        c.curve.AddKey(KeyframeTpl<Quaternionf>(t, Quaternionf(0, 0, 0, 1)));
    return c;
}

TEST_F(ClipTest, ANewClipHasTheConstructionValuesAndNoRangeUntilLoaded)
{
    AnimationClip* clip = NewClip();
    EXPECT_EQ(clip->GetClassID(), 74);
    EXPECT_TRUE(clip->IsDerivedFrom(Motion::kClassID));
    EXPECT_EQ(clip->m_SampleRate, 60.0f);
    EXPECT_EQ(clip->m_UseHighQualityCurve, 1);
    EXPECT_EQ(clip->m_Compressed, 0);
    EXPECT_EQ(clip->m_WrapMode, 0);
    EXPECT_EQ(clip->GetClipAllocator().GetBlockSize(), 4096u);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    // Before loading, the range is a plain 0 to 0. AwakeAfterLoad resets the cache to the inverted
    // pair (inf, -inf), which covers nothing, and the next GetRange computes the range and falls
    // back to 0 to 1 for a clip without content.
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 0.0f));
    EXPECT_EQ(Object::Produce(Motion::kClassID, 0, kMemBaseObject, kCreateObjectDefault), nullptr);

    clip->AwakeAfterLoad(0);
    EXPECT_EQ(clip->cachedRange, std::make_pair(kInf, -kInf));
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f));

    clip->m_RotationCurves.resize(1);
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetPreInfinity(), 2);
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetPostInfinity(), 2);
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetRotationOrder(), 4);
}

TEST_F(ClipTest, TheRangeCoversCurvesAndFiniteEvents)
{
    // A reference curve is held for one more sample after its last key: at 60 samples per second,
    // keys up to 1 end at 1 + 1/60. Rotation keys add nothing. Events widen the range both ways,
    // but an infinite one is skipped; in that row the event at 0 still moves the start from 0.5 to
    // 0.
    struct Case
    {
        const char* name;
        std::vector<float> referenceKeys;
        std::vector<float> rotationKeys;
        std::vector<float> events;
        std::pair<float, float> range;
    };
    const Case cases[] = {
        {"empty", {}, {}, {}, {0.0f, 1.0f}},
        {"reference curve", {0.0f, 1.0f}, {}, {}, {0.0f, 1.0f + 1.0f / 60.0f}},
        {"events widen", {}, {0.5f, 1.0f}, {-1.0f, 3.0f}, {-1.0f, 3.0f}},
        {"infinite event", {}, {0.5f, 1.0f}, {0.0f, kInf}, {0.0f, 1.0f}},
        {"only events", {}, {}, {2.0f}, {2.0f, 2.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationClip* clip = NewClip();
        if (!c.referenceKeys.empty())
            clip->m_PPtrCurves.push_back(ReferenceCurve(c.referenceKeys));
        if (!c.rotationKeys.empty())
            clip->m_RotationCurves.push_back(RotationCurve(c.rotationKeys));
        for (float t : c.events)
            clip->m_Events.push_back(EventAt(t));
        clip->AwakeAfterLoad(0);
        EXPECT_EQ(clip->GetRange(), c.range);
        // GetRange must also leave its result in the cache.
        EXPECT_EQ(clip->cachedRange, c.range);
    }
}

TEST_F(ClipTest, SpeedsLengthAndDurationComeFromTheConstant)
{
    AnimationClip* none = NewClip();
    none->m_PPtrCurves.push_back(ReferenceCurve({0.0f, 2.0f}));
    none->AwakeAfterLoad(0);
    // Without a constant, length and speeds are 0, while the duration still comes from the curve
    // range, 0 to 2 plus one sample.
    EXPECT_EQ(none->GetLength(), 0.0f);
    EXPECT_EQ(none->GetAverageAngularSpeed(), 0.0f);
    EXPECT_EQ(none->GetAverageSpeed(), Vector3f(0, 0, 0));
    EXPECT_EQ(none->GetApparentSpeed(), 0.0f);
    EXPECT_FALSE(none->IsLooping());
    EXPECT_EQ(none->GetDuration(), 2.0f + 1.0f / 60.0f);

    AnimationClip* clip = NewClip();
    ClipData data = ClipWithConstant(0.5f, 3.0f, {1, 2, 2}, 2);
    data.animationType = 2;
    ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(data)));
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    clip->AwakeAfterLoad(0);
    // Length is stop minus start, 3 - 0.5 = 2.5. The apparent speed of 6 equals the magnitude of
    // (1, 2, 2), which is 3, times the angular speed of 2.
    EXPECT_EQ(clip->GetLength(), 2.5f);
    EXPECT_EQ(clip->GetAverageSpeed(), Vector3f(1, 2, 2));
    EXPECT_EQ(clip->GetAverageAngularSpeed(), 2.0f);
    EXPECT_EQ(clip->GetApparentSpeed(), 6.0f);
    EXPECT_EQ(clip->GetDuration(), 2.5f);
    clip->m_Legacy = 1;
    // A legacy clip's duration is taken from the range instead of the constant, and with no curves
    // that is 0 to 1.
    EXPECT_EQ(clip->GetDuration(), 1.0f);
    EXPECT_EQ(ToVector(clip->GetAnimationClips()), std::vector<int32_t>{clip->GetInstanceID()});
}

TEST_F(ClipTest, UsersHearOfChangesRenamesAndDestruction)
{
    AnimationClip* clip = NewClip("Walk");
    GameObject* a = MakeGameObject("A", {MotionUser::kClassID});
    GameObject* b = MakeGameObject("B", {MotionUser::kClassID});
    MotionUser* userA = static_cast<MotionUser*>(a->QueryComponentExactClassID(MotionUser::kClassID));
    MotionUser* userB = static_cast<MotionUser*>(b->QueryComponentExactClassID(MotionUser::kClassID));
    clip->AddUser(userA->users);
    clip->AddUser(userB->users);
    // Drops whatever the setup has delivered, so the counts below start from zero.
    Take();

    // Setting the same name again is not a change and must stay silent.
    clip->SetName("Walk");
    EXPECT_TRUE(Take("OnDidModifyMotion").empty());
    clip->SetName("Run");
    EXPECT_EQ(Take("OnDidModifyMotion").size(), 2u);
    clip->AwakeAfterLoad(0);
    EXPECT_EQ(Take("OnDidModifyMotion").size(), 2u);

    clip->CleanupBeforeDestroy();
    std::vector<std::string> deleted;
    for (const Delivery& d : Take("OnDidDeleteMotion"))
        deleted.push_back(d.gameObject);
    // Users are told in the reverse order of being added. Cleanup has to empty both sides, so that
    // no user keeps a link to a destroyed clip.
    EXPECT_EQ(deleted, (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(clip->GetUserList().GetCount(), 0);
    EXPECT_EQ(userA->users.GetCount(), 0);
    EXPECT_EQ(userB->users.GetCount(), 0);
}

TEST_F(ClipTest, CompressingNegativeKeysWarnsOncePerCall)
{
    LogCollector log;
    AnimationClip* clip = NewClip("Jump");
    clip->m_RotationCurves.push_back(RotationCurve({-0.5f, 0.5f}));
    clip->m_RotationCurves.push_back(RotationCurve({-0.5f, 1.0f}));
    std::vector<CompressedAnimationCurve> compressed;
    // Two curves start below zero, yet the call logs a single warning.
    clip->CompressRotationCurves(compressed);
    EXPECT_EQ(compressed.size(), 2u);
    EXPECT_EQ(log.Messages(),
              std::vector<std::string>{"Animation Clip Jump contains negative time keys. This may cause your animation "
                                       "to look wrong, as negative time keys are not supported in compressed "
                                       "animation clips!"});

    AnimationClip* back = NewClip();
    back->DecompressRotationCurves(compressed);
    ASSERT_EQ(back->m_RotationCurves.size(), 2u);
    // Decoding starts at 0 and keeps the gaps, so -0.5 and 0.5 return as 0 and 1.
    EXPECT_EQ(back->m_RotationCurves[0].curve.GetKey(0).time, 0.0f);
    EXPECT_EQ(back->m_RotationCurves[0].curve.GetKey(1).time, 1.0f);
}

// Records every visited id and answers it plus 1000.
class RecordingRemap : public GenerateIDFunctor
{
public:
    InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
    {
        visited.push_back(id);
        return id + 1000;
    }
    std::vector<InstanceID> visited;
};

TEST_F(ClipTest, TheRemapVisitsReferencesInLayoutOrder)
{
    AnimationClip* clip = NewClip();
    FloatCurve f;
    // The ids are numbered in the expected visiting order, so the result must read 101 to 107;
    // within a reference curve the keys come before its script.
    f.script = PPtr<MonoScript>(101);
    clip->m_FloatCurves.push_back(f);
    PPtrCurve p = ReferenceCurve({0.0f, 1.0f});
    p.curve[0].value = PPtr<Object>(102);
    p.curve[1].value = PPtr<Object>(103);
    p.script = PPtr<MonoScript>(104);
    clip->m_PPtrCurves.push_back(p);
    GenericBinding binding;
    // A binding holds its script as a bare id rather than a PPtr, yet it must be visited and
    // rewritten too: 105 becomes 1105.
    binding.script = 105;
    clip->m_ClipBindingConstant.genericBindings.push_back(binding);
    clip->m_ClipBindingConstant.pptrCurveMapping.push_back(PPtr<Object>(106));
    AnimationEvent e = EventAt(0);
    e.objectReferenceParameter = PPtr<Object>(107);
    clip->m_Events.push_back(e);

    RecordingRemap functor;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&functor);
    clip->TransferRemapPointers(remap);
    EXPECT_EQ(functor.visited, (std::vector<InstanceID>{101, 102, 103, 104, 105, 106, 107}));
    EXPECT_EQ(clip->m_ClipBindingConstant.genericBindings[0].script, 1105);
    EXPECT_EQ(clip->m_Events[0].objectReferenceParameter.GetInstanceID(), 1107);
}

TEST_F(ClipTest, HumanMotionNeedsAMuscleCurveOfTheAnimator)
{
    // Both conditions are needed: the attribute must name a muscle, and the curve must sit on
    // class 95. RootQ.w has the right class but is a root curve, and the muscle name on class 114
    // does not count.
    struct Case
    {
        const char* attribute;
        int32_t classID;
        bool human;
    };
    const Case cases[] = {
        {"RootQ.w", 95, false},
        {"Spine Front-Back", 95, true},
        {"Spine Front-Back", 114, false},
        {"NotAValue", 95, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        AnimationClip* clip = NewClip();
        FloatCurve f;
        f.attribute = c.attribute;
        f.classID = c.classID;
        clip->m_FloatCurves.push_back(f);
        EXPECT_EQ(clip->IsHumanMotion(), c.human);
    }
}

} // namespace
} // namespace animation_test
