/*
 * Builds and frees the records an animator needs to evaluate an avatar. SetUpAvatarRecords settles
 * the constant first, because the other records are made from it, and ReleaseAvatarRecords frees
 * the set again. The constant owns its index maps but only borrows skeletons, poses and the human.
 * BindAvatarWorkspace is a separate step that gives an existing workspace its values, mask and
 * motion record.
 */
#include "Runtime/Animation/Kinetra/Avatar.h"

#include "Runtime/Animation/Kinetra/HumanPoseOperations.h"

#include <new>

namespace kinetra
{

namespace
{
// The zeros are only a defined starting value. 0 is also a real node index, so the array says
// nothing until the caller has filled it with a map or with -1.
int32_t* NewIndexArray(uint32_t count, memory::Allocator& allocator)
{
    int32_t* indices = static_cast<int32_t*>(allocator.Allocate(sizeof(int32_t) * count, alignof(int32_t)));
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = 0;
    return indices;
}

void DeleteIndexArray(const OffsetPtr<int32_t>& indices, memory::Allocator& allocator)
{
    // A map is null when its skeleton has no nodes or its branch in NewAvatarConstant did not run.
    if (!indices.IsNull())
        allocator.Deallocate(indices.Get());
}

HumanPose* NewWorkspaceHumanPose(memory::Allocator& allocator)
{
    HumanPose* pose = new (allocator.Allocate(sizeof(HumanPose), alignof(HumanPose))) HumanPose();
    InitHumanPose(*pose);
    return pose;
}

const HumanDescription* HumanOf(const AvatarConstant& constant)
{
    return constant.m_Human.Get();
}
} // namespace

// Stores the given pointers without copying what they point to, so skeletons, poses and human must
// outlive the constant. The const_casts only fit the field types; nothing is written through them
// here.
AvatarConstant* NewAvatarConstant(const Skeleton* skeleton, const SkeletonPose* skeletonPose,
                                  const SkeletonPose* defaultPose, const HumanDescription* human,
                                  const Skeleton* rootMotionSkeleton, int32_t rootMotionNode, const xform& rootMotionX,
                                  memory::Allocator& allocator)
{
    // The parentheses value-initialise the record. Counts have no initialiser in the struct, so
    // this is what leaves them at 0 when a branch below is skipped.
    AvatarConstant* constant =
        new (allocator.Allocate(sizeof(AvatarConstant), alignof(AvatarConstant))) AvatarConstant();
    constant->m_RootMotionNode = rootMotionNode;
    constant->m_AvatarSkeleton.Set(const_cast<Skeleton*>(skeleton));
    constant->m_AvatarSkeletonPose.Set(const_cast<SkeletonPose*>(skeletonPose));
    constant->m_DefaultPose.Set(const_cast<SkeletonPose*>(defaultPose));
    constant->m_Human.Set(const_cast<HumanDescription*>(human));
    constant->m_RootMotionSkeleton.Set(const_cast<Skeleton*>(rootMotionSkeleton));
    constant->m_RootMotionX = rootMotionX;

    // A missing skeleton counts as zero nodes, so a count above 0 also proves that the pointer is
    // not null. The reverse map below relies on this for both skeletons.
    const uint32_t avatarCount = skeleton != nullptr ? skeleton->m_NodeCount : 0;
    if (human != nullptr)
    {
        const Skeleton* humanSkeleton = human->m_Skeleton.Get();
        const uint32_t humanCount = humanSkeleton != nullptr ? humanSkeleton->m_NodeCount : 0;
        constant->m_HumanToAvatarCount = humanCount;
        int32_t* humanToAvatar = nullptr;
        if (humanCount > 0)
        {
            humanToAvatar = NewIndexArray(humanCount, allocator);
            // Without an avatar skeleton no human node can have a counterpart, so each entry is
            // -1.
            if (skeleton != nullptr)
                BuildSkeletonIndexMap(humanToAvatar, *humanSkeleton, *skeleton);
            else
                for (uint32_t i = 0; i < humanCount; ++i)
                    humanToAvatar[i] = -1;
            constant->m_HumanToAvatarIndex.Set(humanToAvatar);
        }
        constant->m_AvatarToHumanCount = avatarCount;
        if (avatarCount > 0)
        {
            int32_t* avatarToHuman = NewIndexArray(avatarCount, allocator);
            // The reverse map is built from the forward one and has to come after it. A human
            // without nodes on a 3-node avatar gets counts 0 and 3, no forward map, and a reverse
            // map of -1, -1, -1.
            if (humanCount > 0)
                BuildReverseIndexMap(avatarToHuman, humanToAvatar, *humanSkeleton, *skeleton);
            else
                for (uint32_t i = 0; i < avatarCount; ++i)
                    avatarToHuman[i] = -1;
            constant->m_AvatarToHumanIndex.Set(avatarToHuman);
        }
    }
    else if (rootMotionNode != -1 && rootMotionSkeleton != nullptr)
    {
        // Reached only without a human: an avatar with both a human and a root-motion node gets no
        // root-motion map, and its count stays 0.
        const uint32_t count = rootMotionSkeleton->m_NodeCount;
        constant->m_RootMotionToAvatarCount = count;
        if (count > 0)
        {
            int32_t* rootMotionToAvatar = NewIndexArray(count, allocator);
            if (skeleton != nullptr)
                BuildSkeletonIndexMap(rootMotionToAvatar, *rootMotionSkeleton, *skeleton);
            else
                for (uint32_t i = 0; i < count; ++i)
                    rootMotionToAvatar[i] = -1;
            constant->m_RootMotionToAvatarIndex.Set(rootMotionToAvatar);
        }
    }
    return constant;
}

AvatarConstant* NewGenericAvatarConstant(memory::Allocator& allocator)
{
    // The null human together with node -1 skips both map branches, so this constant has no arrays
    // and all its counts are 0.
    return NewAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, xform{}, allocator);
}

void DeleteAvatarConstant(AvatarConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    DeleteIndexArray(constant->m_HumanToAvatarIndex, allocator);
    DeleteIndexArray(constant->m_AvatarToHumanIndex, allocator);
    DeleteIndexArray(constant->m_RootMotionToAvatarIndex, allocator);
    allocator.Deallocate(constant);
}

AvatarInput* NewAvatarInput(const AvatarConstant*, memory::Allocator& allocator)
{
    return new (allocator.Allocate(sizeof(AvatarInput), alignof(AvatarInput))) AvatarInput();
}

void DeleteAvatarInput(AvatarInput* input, memory::Allocator& allocator)
{
    if (input != nullptr)
        allocator.Deallocate(input);
}

AvatarOutput* NewAvatarOutput(const AvatarConstant& constant, memory::Allocator& allocator)
{
    AvatarOutput* output = new (allocator.Allocate(sizeof(AvatarOutput), alignof(AvatarOutput))) AvatarOutput();
    const HumanDescription* human = HumanOf(constant);
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    // Unless all three conditions hold, the poses stay null from their initialiser. The loop
    // variable is a reference to the pointer, so the new poses land in the output and not in a
    // copy.
    if (humanSkeleton != nullptr && humanSkeleton->m_NodeCount > 0 && !constant.m_AvatarSkeleton.IsNull())
        for (SkeletonPose*& pose : output->m_HumanSkeletonPose)
            pose = NewSkeletonPose(*humanSkeleton, allocator);
    return output;
}

void DeleteAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    for (SkeletonPose* pose : output->m_HumanSkeletonPose)
        DeleteSkeletonPose(pose, allocator);
    allocator.Deallocate(output);
}

AvatarWorkspace* NewAvatarWorkspace(const AvatarConstant& constant, bool hasHierarchy, memory::Allocator& allocator)
{
    AvatarWorkspace* workspace =
        new (allocator.Allocate(sizeof(AvatarWorkspace), alignof(AvatarWorkspace))) AvatarWorkspace();
    const Skeleton* skeleton = constant.m_AvatarSkeleton.Get();
    const bool hasHuman = !constant.m_Human.IsNull();
    if (skeleton != nullptr && skeleton->m_NodeCount > 0)
    {
        // With the hierarchy flag and no human neither branch runs, so both pose pointers can be
        // null even for an avatar that has a skeleton.
        if (!hasHierarchy)
        {
            workspace->m_SkeletonPose = NewSkeletonPose(*skeleton, allocator);
            workspace->m_SkeletonMatrixPose = NewSkeletonMatrixPose(*skeleton, allocator);
        }
        else if (hasHuman)
            workspace->m_SkeletonPose = NewSkeletonPose(*skeleton, allocator);
    }
    if (hasHuman)
    {
        workspace->m_HumanPose = NewWorkspaceHumanPose(allocator);
        workspace->m_SecondHumanPose = NewWorkspaceHumanPose(allocator);
    }
    return workspace;
}

// Call this once per workspace: the pointers are overwritten without freeing what they held.
// Without the motion flag m_Motion is left untouched, which is null in a new workspace.
void BindAvatarWorkspace(AvatarWorkspace& workspace, bool motion, const ValueArrayConstant* boundValues,
                         memory::Allocator& allocator)
{
    if (motion)
        workspace.m_Motion = NewMotionOutput(allocator);
    workspace.m_Values = NewValueArray(boundValues, allocator);
    workspace.m_Mask = NewValueArrayMask(boundValues, allocator);
}

void DeleteAvatarWorkspace(AvatarWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DeleteValueArray(workspace->m_Values, allocator);
    DeleteValueArrayMask(workspace->m_Mask, allocator);
    DeleteSkeletonPose(workspace->m_SkeletonPose, allocator);
    DeleteSkeletonMatrixPose(workspace->m_SkeletonMatrixPose, allocator);
    DeleteMotionOutput(workspace->m_Motion, allocator);
    // Both poses are null for an avatar without a human, hence the test.
    for (HumanPose* pose : {workspace->m_SecondHumanPose, workspace->m_HumanPose})
        if (pose != nullptr)
            allocator.Deallocate(pose);
    allocator.Deallocate(workspace);
}

AvatarRecords SetUpAvatarRecords(AvatarConstant* constant, bool hasHierarchy, memory::Allocator& allocator)
{
    AvatarRecords records;
    // Ownership follows from the argument: only a constant made here is freed on release. A
    // constant passed in stays the caller's and must last as long as the records use it.
    records.m_OwnsConstant = constant == nullptr;
    records.m_Constant = constant != nullptr ? constant : NewGenericAvatarConstant(allocator);
    // From here on m_Constant is not null, which the output and workspace calls need because they
    // dereference it.
    records.m_Memory = NewAvatarMemory(records.m_Constant, allocator);
    records.m_Input = NewAvatarInput(records.m_Constant, allocator);
    records.m_Output = NewAvatarOutput(*records.m_Constant, allocator);
    records.m_Workspace = NewAvatarWorkspace(*records.m_Constant, hasHierarchy, allocator);
    return records;
}

void ReleaseAvatarRecords(AvatarRecords& records, memory::Allocator& allocator)
{
    // The constant goes first, which works because the deletions below are given only their own
    // record and the allocator. The allocator must be the one used for set-up.
    if (records.m_OwnsConstant)
        DeleteAvatarConstant(records.m_Constant, allocator);
    DeleteAvatarInput(records.m_Input, allocator);
    DeleteAvatarWorkspace(records.m_Workspace, allocator);
    DeleteAvatarMemory(records.m_Memory, allocator);
    DeleteAvatarOutput(records.m_Output, allocator);
    // Clears the pointers and the ownership flag, so the struct does not keep addresses of freed
    // records and a later release will not delete the constant again.
    records = AvatarRecords{};
}

} // namespace kinetra
