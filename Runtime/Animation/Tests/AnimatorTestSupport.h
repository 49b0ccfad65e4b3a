/*
 * The fixture registers the classes, installs a time and a tag manager, builds actors on request
 * and destroys them again after each test. Fields of the fixture are inputs to MakeAnimator and
 * must be set before it is called; the controller it builds first is then shared by later actors.
 * Frame, ZeroFrame and FixedStep advance the director's graphs and then run its stages, during
 * which messages reach the test components. Those components store what they get in static lists,
 * which are shared by all instances and emptied in SetUp.
 */
#pragma once

// Animators as tests run them: the classes they need, a controller whose
// first state plays a clip that moves the child "Hand" along x by the clip
// time, a renderer whose visibility the tests switch, components that
// receive the root-motion and IK messages, and frames driven through the
// director's stages with a hand-set clock.

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"
#include "Runtime/Animation/Tests/ControllerPlayableTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/RootMotionRecord.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/Material.h"

#include <functional>
#include <string>
#include <vector>

namespace animation_test
{

// A renderer whose visibility the tests set through its visibility calls.
class AnimatorTestRenderer : public Renderer
{
public:
    using Super = Renderer;
    // The ids of the three test classes, 241 to 243, must differ from each other and from every
    // registered class, since registration and component queries go by them.
    static constexpr int32_t kClassID = 243;
    static inline ClassType s_ClassType;
    AnimatorTestRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The base type has to be registered before it is named as parent below; the check keeps
        // it from being registered a second time.
        if (Object::GetClassType(Renderer::kClassID) == nullptr)
            Renderer::RegisterClass();
        // Naming Renderer's type as parent is what lets RendererOf find this component with a
        // query for the base class.
        Object::RegisterClassType(kClassID, s_ClassType, &Renderer::s_ClassType, "AnimatorTestRenderer",
                                  static_cast<int32_t>(sizeof(AnimatorTestRenderer)),
                                  &ConstructObjectOfClass<AnimatorTestRenderer>, false);
    }
    // A constant box, so the bounds depend on no mesh.
    void UpdateLocalBounds() override { m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)); }
};

// Receives "OnAnimatorMove", "OnAnimatorIK" and "OnAnimatorMoveBuiltin" as
// the tests choose; records what arrives.
class MotionReceiver : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 241;
    static inline ClassType s_ClassType;
    struct Received
    {
        std::string message;
        // The integer carried by the message, or -1 when it carries none, as with
        // "OnAnimatorMove".
        int32_t layer;
        // Whether immediate destruction was disabled at the moment of delivery, which cannot be
        // found out afterwards.
        bool destructionDeferred;
    };
    // One list for all receivers, in order of arrival; an entry does not say which object received
    // it.
    static inline std::vector<Received> s_Received;
    // Also on "OnAnimatorMove" and "OnAnimatorIK".
    static inline std::function<void(MotionReceiver&, const std::string&)> s_Hook;

    MotionReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "MotionReceiver",
                                  static_cast<int32_t>(sizeof(MotionReceiver)), &ConstructObjectOfClass<MotionReceiver>,
                                  false);
    }
    // Both messages go to the same handler but with different parameter types, so Record has to
    // look at the type before it reads an integer.
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMove, &Record, kMessageParamNone);
        GameObject::RegisterMessageHandler(kClassID, kOnAnimatorIK, &Record, kMessageParamInt);
    }

private:
    static void Record(Object* receiver, int32_t messageID, MessageData& data)
    {
        const std::string name = GetMessageHandlerPtr()->GetMessageName(messageID);
        // Stored before the hook runs, so a hook already finds its own message as the last entry.
        s_Received.push_back(
            {name, data.type == kMessageParamInt ? data.GetInt() : -1, GetDisableImmediateDestruction()});
        // The hook comes last and nothing of the receiver is touched after it, which leaves the
        // hook free to change the receiver's object.
        if (s_Hook)
            s_Hook(*static_cast<MotionReceiver*>(receiver), name);
    }
};

// Stands for the 2D rigid body: takes the built-in root motion and marks it
// handled.
class RecordingBody : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 242;
    static inline ClassType s_ClassType;
    // Copies taken on arrival, before this body marks anything. If two bodies get the same record,
    // the first stores applied as false and the second stores it as true.
    static inline std::vector<RootMotionRecord> s_Records;
    // Set to false to have the motion recorded but left unhandled, so that the sender's own path
    // can be tested.
    static inline bool s_Handles = true;

    RecordingBody(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Component::kClassID) == nullptr)
            Component::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "RecordingBody",
                                  static_cast<int32_t>(sizeof(RecordingBody)), &ConstructObjectOfClass<RecordingBody>,
                                  false);
    }
    static void InitializeClass()
    {
        GameObject::RegisterMessageHandler(kClassID, kOnAnimatorMoveBuiltin, &Take, kMessageParamAnimatorMoveBuiltin);
    }

private:
    static void Take(Object*, int32_t, MessageData& data)
    {
        // A reference to the sender's record, not a copy: setting `applied` is how the sender
        // learns that the motion was taken.
        RootMotionRecord& record = *data.GetPointer<RootMotionRecord>();
        s_Records.push_back(record);
        if (s_Handles && !record.applied)
            record.applied = true;
    }
};

// A skinning job over count bones of animator's skeleton into out, without
// bind poses.
inline SkinMatrixJobData SkinJobOf(Animator* animator, const uint16_t* bones, int32_t count, Matrix4x4f* out)
{
    // The job refers to the caller's arrays, so both must stay alive until it has run, and out
    // needs room for count matrices.
    SkinMatrixJobData job;
    job.animator = animator;
    job.skeletonIndices = bones;
    job.count = count;
    job.output = out;
    return job;
}

// The current time in seconds as the time manager sees it. It is a global because the function
// handed to the time manager captures nothing.
inline double g_AnimatorClock = 0.0;

class AnimatorTest : public ControllerPlayableTest
{
protected:
    void SetUp() override
    {
        // Static state outlives a test, and a hook left over from an earlier one could refer to
        // variables that are gone.
        MotionReceiver::s_Received.clear();
        MotionReceiver::s_Hook = nullptr;
        RecordingBody::s_Records.clear();
        RecordingBody::s_Handles = true;
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                               &Animator::CleanupClass);
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        // Renderer is entered ahead of the test renderer that derives from it.
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(AnimatorTestRenderer::kClassID, &AnimatorTestRenderer::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(MotionReceiver::kClassID, &MotionReceiver::RegisterClass,
                               &MotionReceiver::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(RecordingBody::kClassID, &RecordingBody::RegisterClass, &RecordingBody::InitializeClass,
                               nullptr, nullptr);
        // All class callbacks are entered before the base fixture's setup, and objects of these
        // classes are produced only after it.
        ControllerPlayableTest::SetUp();
        m_Tags = Produce<TagManager>();
        SetManagerInContext(ManagerContext::kTagManager, m_Tags);
        TimeManager::SetRealtimeFunction([] { return g_AnimatorClock; });
        // Every test starts at 10 seconds, whatever ran before. The clock is set before the time
        // manager is created and reset, so its first frame is measured from here.
        g_AnimatorClock = 10.0;
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        m_Time->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->ResetTime();
    }

    void TearDown() override
    {
        // The actors go first, while both managers are still in the context.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectImmediate(gameObject);
        m_Objects.clear();
        // Each stage runs once more with the actors gone, so that work the director still holds is
        // dealt with before the managers leave the context.
        for (int stage = 0; stage < kDirectorStageCount; ++stage)
            GetDirectorManager().RunStage(stage);
        Renderer::ProcessPendingRenderers(true);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        // Removed so that later tests do not read this fixture's clock.
        TimeManager::SetRealtimeFunction(nullptr);
        ControllerPlayableTest::TearDown();
    }

    // A clip whose root moves along x at speed units per second.
    AnimationClip* RootMotionClip(float speed)
    {
        AnimationClip* clip = NewClip("Walk");
        // Built in the clip's own allocator, so the constant shares the clip's lifetime and is not
        // freed on its own.
        kinetra::ClipMuscleConstant* c = kinetra_test::BuildClipConstant(
            kinetra_test::LinearSlotClip({{0, speed, 0.0f}}, 0.0f, 1.0f, true), clip->GetClipAllocator());
        c->m_KeepOriginalPositionY = false;
        clip->m_MuscleClip = c;
        clip->m_MuscleClipSize = 1;
        clip->m_ClipBindingConstant.genericBindings.push_back(FieldCurve(114, 1, 23));
        return clip;
    }

    // Clip 0: "Hand"'s local x follows the clip time over one looping second.
    AnimationClip* HandClip()
    {
        AnimationClip* clip = NewClip("Wave");
        kinetra_test::ClipSpec spec;
        // 31 samples at 30 per second cover 30 intervals, exactly the one second set as stop time.
        spec.denseFrameCount = 31;
        spec.denseCurveCount = 3;
        spec.denseSampleRate = 30;
        // Each frame adds one value for each of the three curves, 93 in all. Frame 15 holds 0.5,
        // 2, 0, so half a second in the hand stands at x 0.5 and y 2.
        for (int f = 0; f < 31; ++f)
            spec.denseSamples.insert(spec.denseSamples.end(), {f / 30.0f, 2.0f, 0.0f});
        spec.stopTime = 1.0f;
        spec.loopTime = true;
        clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        clip->m_MuscleClipSize = 1;
        // The curve finds its target by the hash of the path "Hand"; the child made in
        // MakeAnimator must keep that name or the clip moves nothing.
        clip->m_ClipBindingConstant.genericBindings.push_back(TransformCurve(ZlibNameHash("Hand"), 1));
        return clip;
    }

    // An Animator on "Actor" (with child "Hand") playing the walk-jump
    // controller whose first state plays HandClip.
    Animator* MakeAnimator(int32_t cullingMode = Animator::kCullNone, int32_t updateMode = Animator::kUpdateNormal,
                           bool withRenderer = false, GameObject* parent = nullptr, const char* name = "Actor")
    {
        // Built only once: changing m_LayerCount or m_FirstClip after the first call has no effect
        // unless m_Controller is set back to null.
        if (m_Controller == nullptr)
            m_Controller =
                MakeController(m_LayerCount, WalkJumpMachine(), m_FirstClip != nullptr ? m_FirstClip : HandClip());
        GameObject* actor = MakeGameObject(name, {}, false);
        if (parent != nullptr)
            TransformOf(actor).SetParent(&TransformOf(parent), KeepLocalPose);
        GameObject* hand =
            MakeChild("Hand", actor,
                      withRenderer ? std::vector<int32_t>{AnimatorTestRenderer::kClassID} : std::vector<int32_t>{});
        (void)hand;
        Animator* animator =
            static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Must come before the setters, as it would overwrite what they set.
        animator->ResetToDefaults();
        animator->SetCullingMode(cullingMode);
        animator->SetUpdateMode(updateMode);
        animator->SetRuntimeAnimatorController(m_Controller);
        animator->SetApplyRootMotion(m_ApplyRootMotion);
        // The extra components are added ahead of the Animator, so they are already on the object
        // when it joins.
        for (int32_t classID : m_ExtraComponents)
        {
            Component* component =
                static_cast<Component*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
            actor->AddComponentInternal(component);
        }
        actor->AddComponentInternal(animator);
        // Only actors without a parent are listed, because destroying a parent takes its children
        // along and a listed child would be destroyed twice.
        if (parent == nullptr)
            m_Objects.push_back(actor);
        // Activation waits until the object is complete, so the Animator wakes with its
        // controller, its child and the other components in place.
        actor->Activate();
        Renderer::ProcessPendingRenderers(true);
        return animator;
    }

    void DestroyActor(Animator* animator)
    {
        // The object is taken from the Animator first and leaves the list before it is destroyed,
        // or TearDown would destroy it again. For an actor under a parent the erase finds nothing.
        // The animator pointer is dead afterwards.
        GameObject* actor = &animator->GetGameObject();
        m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), actor), m_Objects.end());
        DestroyObjectImmediate(actor);
    }

    // Relies on "Hand" being the actor's first child, which holds because MakeAnimator creates it
    // before anything else can be attached.
    static Transform& Hand(Animator* animator)
    {
        return TransformOf(animator->GetGameObject().QueryTransform()->GetChild(0).GetGameObjectPtr());
    }
    // Use it only with an Animator made with withRenderer set; otherwise "Hand" has no renderer to
    // find.
    static AnimatorTestRenderer* RendererOf(Animator* animator)
    {
        return static_cast<AnimatorTestRenderer*>(
            Hand(animator).GetGameObject().QueryComponentDerivedFrom(Renderer::kClassID));
    }

    // One frame: the clock, the time manager, the director's frame advance
    // and stages 2 to 4.
    void Frame(double delta)
    {
        // The clock moves before the time manager updates, since the update reads it: Frame(0.1)
        // as the first frame takes it from 10.0 to 10.1. The graphs then advance before any stage
        // evaluates them.
        g_AnimatorClock += delta;
        m_Time->Update();
        DirectorManager& director = GetDirectorManager();
        director.AdvanceFrameGraphs();
        for (int stage = 2; stage <= 4; ++stage)
            director.RunStage(stage);
    }
    // A frame whose graphs do not advance.
    void ZeroFrame()
    {
        // Neither the clock nor the time manager moves, yet stages 2 to 4 still run, so evaluation
        // can be tested with a step of zero.
        DirectorManager& director = GetDirectorManager();
        director.AdvanceFrameGraphs(0.0f, 0.0f, 1.0f);
        for (int stage = 2; stage <= 4; ++stage)
            director.RunStage(stage);
    }
    // Fixed steps run stages 0 and 1 around the physics step.
    void FixedStep(float delta)
    {
        // The delta goes straight to the director and the clock stays put; only the time scale
        // comes from the time manager. The two stages run back to back with no physics in between.
        DirectorManager& director = GetDirectorManager();
        director.AdvanceFixedGraphs(delta, m_Time->GetTimeScale());
        director.RunStage(0);
        director.RunStage(1);
    }

    // Clip 0 (HandClip when null), layers and root motion of the next
    // MakeAnimator's controller and Animator, and components added to its object.
    AnimationClip* m_FirstClip = nullptr;
    uint32_t m_LayerCount = 1;
    bool m_ApplyRootMotion = false;
    // Class ids to produce and add. Like m_ApplyRootMotion they are read on every MakeAnimator
    // call, so they can differ between actors sharing one controller.
    std::vector<int32_t> m_ExtraComponents;
    AnimatorController* m_Controller = nullptr;
    TimeManager* m_Time = nullptr;
    TagManager* m_Tags = nullptr;
    std::vector<GameObject*> m_Objects;
};

} // namespace animation_test
