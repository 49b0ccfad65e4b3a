#pragma once

// The animation module: the module interface other libraries reach it
// through (bone mapping, custom binding registration, the Animator's job
// fence), its start-up and shut-down, and the skinning job that computes
// bone matrices from an Animator's evaluated skeleton pose.

#include "Runtime/Objects/AnimationBindingInterface.h"

class KinetraAnimation final : public IAnimation
{
public:
    void RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) override;
    void UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding) override;
    bool ResolveBoneHashes(Object& animator, const uint32_t* hashes, int32_t count, uint16_t* outIndices) override;
    JobFence GetSkinningFence(Object& animator) override;
    JobFunc GetSkinMatricesFunction() override;
};

// The job function the skinned-mesh renderers run on a SkinMatrixJobData;
// null while the module is absent.
JobFunc GetAnimatedPoseSkinningHook();
void AnimatedPoseSkinningJob(void* jobData);

void CreateAnimationModule();
void DestroyAnimationModule();
// Hands the module to the build's module list (position 1, "animation").
void RegisterAnimationModule();
