/*
 * Connects the animation library to the rest of the engine through a KinetraAnimation object and a
 * skinning job. CreateAnimationModule publishes the job pointer and then the interface;
 * DestroyAnimationModule withdraws them in the same order. Renderers fetch the job through the
 * hook and run it on a SkinMatrixJobData, where it turns an Animator's global skeleton pose into
 * matrices relative to the root. Objects handed in are checked by class ID, so anything but an
 * Animator gets a failed result, a default fence or identity matrices.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorPropertyBindings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Scripting/ModuleList.h"

#include <atomic>

namespace
{
// Atomic because the pointer can be read on one thread while the module starts or stops on
// another; the release stores pair with the acquire load in GetAnimatedPoseSkinningHook.
std::atomic<JobFunc> g_AnimatedPoseSkinningHook{nullptr};

// Compares the exact class ID before casting, so an object with another ID gives null instead of a
// bad cast.
Animator* AsAnimator(Object& object)
{
    return object.GetClassID() == Animator::kClassID ? static_cast<Animator*>(&object) : nullptr;
}

void SetIdentity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a · b over the affine 3×4 parts of two column-major matrices; the
// bottom row of out is (0, 0, 0, 1).
void MultiplyAffine(const float* a, const float* b, float* out)
{
    // out must not overlap a or b: its columns are written while later columns still read both
    // inputs.
    for (int c = 0; c < 4; ++c)
    {
        const float w = c == 3 ? 1.0f : 0.0f;
        for (int r = 0; r < 3; ++r)
            out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] + a[12 + r] * w;
        out[c * 4 + 3] = w;
    }
}
} // namespace

void KinetraAnimation::RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding)
{
    if (PropertyBindingCache* cache = PropertyBindingCache::Get())
        cache->RegisterCustomBinding(classID, customBindingType, binding);
}

void KinetraAnimation::UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding)
{
    if (PropertyBindingCache* cache = PropertyBindingCache::Get())
        cache->UnregisterCustomBinding(customBindingType, binding);
}

// On success outIndices holds one skeleton node per hash. An Animator that still has its transform
// hierarchy, or has no avatar constant, fails without a log.
bool KinetraAnimation::ResolveBoneHashes(Object& object, const uint32_t* hashes, int32_t count, uint16_t* outIndices)
{
    Animator* animator = AsAnimator(object);
    if (animator == nullptr || animator->GetHasTransformHierarchy())
        return false;
    const kinetra::AvatarConstant* constant = animator->GetAvatarConstant();
    const kinetra::Skeleton* skeleton = constant != nullptr ? constant->m_AvatarSkeleton.Get() : nullptr;
    if (constant == nullptr)
        return false;
    if (count <= 0)
        return true;
    for (int32_t i = 0; i < count; ++i)
    {
        // A missing skeleton counts as an unknown bone and so reports the same error as a hash
        // that is not found.
        const int32_t node = skeleton != nullptr ? kinetra::FindSkeletonNode(*skeleton, hashes[i]) : -1;
        // Stored before the check, so the failing slot holds 65535 (-1 cast to 16 bits) and the
        // slots after it are untouched.
        outIndices[i] = static_cast<uint16_t>(node);
        if (node < 0)
        {
            Object* avatar = animator->GetAvatar();
            LogMessage(FormatString("The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the "
                                    "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                                    "SkinnedMeshRenderer.",
                                    avatar != nullptr ? avatar->GetName() : "NULL")
                           .c_str(),
                       0, "", 0, kLogModeError, avatar != nullptr ? avatar->GetInstanceID() : 0);
            return false;
        }
    }
    return true;
}

JobFence KinetraAnimation::GetSkinningFence(Object& object)
{
    Animator* animator = AsAnimator(object);
    return animator != nullptr ? animator->GetJobFence() : JobFence();
}

JobFunc KinetraAnimation::GetSkinMatricesFunction()
{
    return GetAnimatedPoseSkinningHook();
}

JobFunc GetAnimatedPoseSkinningHook()
{
    return g_AnimatedPoseSkinningHook.load(std::memory_order_acquire);
}

void AnimatedPoseSkinningJob(void* jobData)
{
    // The renderer owns the record and its arrays: nothing of it is freed here.
    SkinMatrixJobData& job = *static_cast<SkinMatrixJobData*>(jobData);
    if (job.count <= 0 || job.output == nullptr)
        return;
    Animator* animator = job.animator != nullptr ? AsAnimator(*job.animator) : nullptr;
    AnimatorGlobalPose pose;
    // Without a pose the output is still filled, so the renderer never reads unset matrices. No
    // pose was obtained here, so none is released, unlike on the two paths below.
    if (animator == nullptr || !animator->GetGlobalSkeletonPose(job.rootIndex, pose))
    {
        LogMessage("no animated pose. thread failure.", 0, "", 0, kLogModeError, 0);
        for (int32_t i = 0; i < job.count; ++i)
            SetIdentity(job.output[i].m_Data);
        return;
    }
    // An index outside the skeleton (the renderer never hands one) reads
    // the root rather than memory past the pose.
    const auto node = [&](int32_t i)
    {
        // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295, fails the
        // test and reads node 0.
        const uint32_t index = job.skeletonIndices[i];
        return pose.matrices + 16 * (index < pose.nodeCount ? index : 0);
    };
    if (job.rawGlobalMatrices)
    {
        for (int32_t i = 0; i < job.count; ++i)
        {
            float* out = job.output[i].m_Data;
            std::copy(node(i), node(i) + 16, out);
            out[3] = out[7] = out[11] = 0.0f;
            out[15] = 1.0f;
        }
        Animator::ReleaseSkeletonPose(pose);
        return;
    }
    // The inverse of the root's rigid transform: the conjugate rotation as
    // given (not renormalised) and its translation; the root's scale stays.
    const float x = -pose.rotation[0], y = -pose.rotation[1], z = -pose.rotation[2], w = pose.rotation[3];
    // Each group of four is one column. For a 90 degree turn about z the conjugate has z = -0.707
    // and w = 0.707, so the first column is (0, -1, 0).
    float inverse[16] = {1 - 2 * (y * y + z * z),
                         2 * (x * y + w * z),
                         2 * (x * z - w * y),
                         0,
                         2 * (x * y - w * z),
                         1 - 2 * (x * x + z * z),
                         2 * (y * z + w * x),
                         0,
                         2 * (x * z + w * y),
                         2 * (y * z - w * x),
                         1 - 2 * (x * x + y * y),
                         0,
                         0,
                         0,
                         0,
                         1};
    const float* root = pose.matrices + 16 * static_cast<uint32_t>(job.rootIndex);
    // Sets the translation to minus the rotated root position, which maps the root to the origin:
    // an unrotated root at (2, 0, 0) gives (-2, 0, 0).
    for (int r = 0; r < 3; ++r)
        inverse[12 + r] = -(inverse[r] * root[12] + inverse[4 + r] * root[13] + inverse[8 + r] * root[14]);
    for (int32_t i = 0; i < job.count; ++i)
    {
        float* out = job.output[i].m_Data;
        if (job.bindPoses == nullptr)
            MultiplyAffine(inverse, node(i), out);
        else
        {
            // The intermediate matrix is needed because MultiplyAffine cannot write over one of
            // its own inputs.
            float m[16];
            MultiplyAffine(inverse, node(i), m);
            MultiplyAffine(m, job.bindPoses[i].m_Data, out);
        }
    }
    Animator::ReleaseSkeletonPose(pose);
}

void CreateAnimationModule()
{
    g_AnimatedPoseSkinningHook.store(&AnimatedPoseSkinningJob, std::memory_order_release);
    SetIAnimation(KavelNew<KinetraAnimation>(kMemAnimation));
}

void DestroyAnimationModule()
{
    // Cleared before the object is deleted, so a later request for the hook gets null while the
    // module is going away.
    g_AnimatedPoseSkinningHook.store(nullptr, std::memory_order_release);
    if (IAnimation* animation = GetIAnimation())
        KavelDelete(static_cast<KinetraAnimation*>(animation), kMemAnimation);
    SetIAnimation(nullptr);
}

void RegisterAnimationModule()
{
    AddModuleRegistration(EngineModule::kAnimation, &CreateAnimationModule, &DestroyAnimationModule);
}
