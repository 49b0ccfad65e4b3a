#pragma once

// A humanoid built in memory for the runtime's tests and benchmarks: a T-pose
// skeleton of the 24 human bones (facing +Z, its left side at -X, the hips
// one unit up) with joint frames, both hands with their 15 phalanges, the
// human description over it and an avatar constant. Optional bones can be
// left out; their children then hang from the nearest present ancestor.

#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Animation/Kinetra/KinetraMath.h"
#include "Runtime/Animation/Kinetra/Tests/Support/SkeletonBuilders.h"

#include <cmath>
#include <vector>

namespace kinetra_test
{

enum HumanBone : int32_t
{
    kHips,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
};

struct HumanoidOptions
{
    bool chest = true;
    bool neck = true;
    bool shoulders = true;
    bool eyes = true;
    bool leftHand = true;
    bool rightHand = true;
    bool translationDoF = false;
    float scale = 1.0f;
};

struct Humanoid
{
    Skeleton* skeleton = nullptr;
    // Local and global T-pose; the local one is also the description's default pose.
    SkeletonPose* localPose = nullptr;
    SkeletonPose* globalPose = nullptr;
    HumanDescription* human = nullptr;
    AvatarConstant* avatar = nullptr;
    // Skeleton node of each human bone, -1 when left out.
    int32_t node[24];
    // Skeleton node of each phalanx (3 × finger + phalanx) per hand, -1 without the hand.
    int32_t leftPhalanx[15];
    int32_t rightPhalanx[15];
};

// Global T-pose position of each human bone.
inline float4 HumanoidBonePosition(int32_t bone)
{
    static const float p[24][3] = {
        {0.0f, 1.0f, 0.0f},   {-0.1f, 0.95f, 0.0f},  {0.1f, 0.95f, 0.0f},  {-0.1f, 0.5f, 0.0f},
        {0.1f, 0.5f, 0.0f},   {-0.1f, 0.08f, 0.0f},  {0.1f, 0.08f, 0.0f},  {0.0f, 1.1f, 0.0f},
        {0.0f, 1.3f, 0.0f},   {0.0f, 1.5f, 0.0f},    {0.0f, 1.6f, 0.0f},   {-0.05f, 1.45f, 0.0f},
        {0.05f, 1.45f, 0.0f}, {-0.18f, 1.45f, 0.0f}, {0.18f, 1.45f, 0.0f}, {-0.45f, 1.45f, 0.0f},
        {0.45f, 1.45f, 0.0f}, {-0.7f, 1.45f, 0.0f},  {0.7f, 1.45f, 0.0f},  {-0.1f, 0.02f, 0.12f},
        {0.1f, 0.02f, 0.12f}, {-0.03f, 1.7f, 0.08f}, {0.03f, 1.7f, 0.08f}, {0.0f, 1.58f, 0.05f},
    };
    return float4{p[bone][0], p[bone][1], p[bone][2], 0.0f};
}

// The rotation turning +X onto the direction d (d not along -X).
inline float4 HumanoidBoneFrame(const float4& d)
{
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length == 0.0f)
        return float4{0, 0, 0, 1};
    const float x = d.x / length, y = d.y / length, z = d.z / length;
    if (x < -0.9999f)
        return float4{0, 1, 0, 0};
    float4 q{0.0f, -z, y, 1.0f + x};
    const float n = std::sqrt(q.y * q.y + q.z * q.z + q.w * q.w);
    return float4{0.0f, q.y / n, q.z / n, q.w / n};
}

inline Humanoid BuildHumanoid(const HumanoidOptions& options, memory::ChainedAllocator& allocator)
{
    Humanoid h;
    for (int32_t& n : h.node)
        n = -1;
    for (int32_t i = 0; i < 15; ++i)
        h.leftPhalanx[i] = h.rightPhalanx[i] = -1;

    // Bone parents in the full skeleton; the builder walks up past left-out bones.
    static const int32_t boneParent[24] = {-1, 0,  0,  1,  2,  3,  4,  0, 7, 8,  9,  8,
                                           8,  11, 12, 13, 14, 15, 16, 5, 6, 10, 10, 10};
    bool present[24];
    for (int32_t b = 0; b < 24; ++b)
        present[b] = true;
    present[kChest] = options.chest;
    present[kNeck] = options.neck;
    present[kLeftShoulder] = present[kRightShoulder] = options.shoulders;
    present[kLeftEye] = present[kRightEye] = options.eyes;
    present[kLeftHand] = options.leftHand;
    present[kRightHand] = options.rightHand;

    // Node 0 is the avatar root at the origin; bones follow in bone order.
    std::vector<int32_t> parents{-1};
    std::vector<float4> positions{float4{}};
    std::vector<int32_t> children;
    for (int32_t b = 0; b < 24; ++b)
    {
        if (!present[b])
            continue;
        int32_t parent = boneParent[b];
        while (parent >= 0 && !present[parent])
            parent = boneParent[parent];
        h.node[b] = static_cast<int32_t>(parents.size());
        parents.push_back(parent < 0 ? 0 : h.node[parent]);
        positions.push_back(HumanoidBonePosition(b));
    }
    // Five fingers of three phalanges along the arm, spread in z.
    auto addHand = [&](int32_t handBone, float side, int32_t* phalanx)
    {
        if (!present[handBone])
            return;
        const float4 hand = HumanoidBonePosition(handBone);
        for (int32_t f = 0; f < 5; ++f)
            for (int32_t p = 0; p < 3; ++p)
            {
                const int32_t index = static_cast<int32_t>(parents.size());
                parents.push_back(p == 0 ? h.node[handBone] : index - 1);
                positions.push_back(float4{hand.x + side * (0.05f + 0.03f * static_cast<float>(p)), hand.y,
                                           hand.z + 0.02f * static_cast<float>(f - 2), 0.0f});
                phalanx[3 * f + p] = index;
            }
    };
    addHand(kLeftHand, -1.0f, h.leftPhalanx);
    addHand(kRightHand, 1.0f, h.rightPhalanx);

    // Every node but the root has a joint frame whose x axis points to its
    // first child (or away from its parent at a leaf), with the same frame
    // before and after so that muscles at rest give the T-pose.
    const size_t n = parents.size();
    SkeletonSpec spec;
    spec.parents = parents;
    spec.axesIndex.assign(n, -1);
    for (size_t i = 1; i < n; ++i)
    {
        const float4& parent = positions[static_cast<size_t>(parents[i])];
        const float4 fromParent{positions[i].x - parent.x, positions[i].y - parent.y, positions[i].z - parent.z, 0};
        // Toward the child that continues the parent's direction best (the
        // middle finger for a hand), or on from the parent at a leaf.
        float4 direction = fromParent;
        float best = -2.0f;
        for (size_t c = i + 1; c < n; ++c)
            if (parents[c] == static_cast<int32_t>(i))
            {
                const float4 d{positions[c].x - positions[i].x, positions[c].y - positions[i].y,
                               positions[c].z - positions[i].z, 0.0f};
                const float dl = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                const float pl =
                    std::sqrt(fromParent.x * fromParent.x + fromParent.y * fromParent.y + fromParent.z * fromParent.z);
                const float alignment = dl > 0.0f && pl > 0.0f
                                            ? (d.x * fromParent.x + d.y * fromParent.y + d.z * fromParent.z) / (dl * pl)
                                            : -1.0f;
                if (alignment > best)
                {
                    best = alignment;
                    direction = d;
                }
            }
        SkeletonAxes axes;
        axes.m_PreQ = axes.m_PostQ = HumanoidBoneFrame(direction);
        axes.m_LimitMin = float4{-0.6f, -0.5f, -0.7f, 0.0f};
        axes.m_LimitMax = float4{0.6f, 0.5f, 0.7f, 0.0f};
        axes.m_Length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        axes.m_Type = kAxesTangents;
        spec.axesIndex[i] = static_cast<int32_t>(spec.axes.size());
        spec.axes.push_back(axes);
    }
    h.skeleton = BuildSkeleton(spec, allocator);

    std::vector<xform> local(n), global(n);
    for (size_t i = 0; i < n; ++i)
    {
        global[i].t = float3{positions[i].x, positions[i].y, positions[i].z, 0.0f};
        const float4& parent = i == 0 ? positions[0] : positions[static_cast<size_t>(parents[i])];
        local[i].t =
            i == 0 ? global[i].t
                   : float3{positions[i].x - parent.x, positions[i].y - parent.y, positions[i].z - parent.z, 0.0f};
    }
    h.localPose = BuildSkeletonPose(local, allocator);
    h.globalPose = BuildSkeletonPose(global, allocator);

    HumanDescription* human = BuildHumanDescription(h.skeleton, allocator);
    human->m_DefaultPose.Set(h.localPose);
    static const float mass[24] = {0.145f, 0.12f,  0.12f,  0.05f,  0.05f,  0.01f, 0.01f, 0.1f,
                                   0.1f,   0.01f,  0.07f,  0.01f,  0.01f,  0.03f, 0.03f, 0.02f,
                                   0.02f,  0.005f, 0.005f, 0.002f, 0.002f, 0.0f,  0.0f,  0.0f};
    for (int32_t b = 0; b < 24; ++b)
    {
        human->m_BoneIndex[b] = h.node[b];
        human->m_BoneMass[b] = h.node[b] >= 0 ? mass[b] : 0.0f;
    }
    human->m_Scale = options.scale;
    human->m_ArmTwist = 0.5f;
    human->m_ForearmTwist = 0.5f;
    human->m_UpperLegTwist = 0.5f;
    human->m_LegTwist = 0.5f;
    human->m_ArmStretch = 0.05f;
    human->m_LegStretch = 0.05f;
    human->m_FootOffset = 0.0f;
    human->m_HasTDoF = options.translationDoF;
    auto setHand = [&](bool has, const int32_t* phalanx, OffsetPtr<HandDescription>& slot, bool& flag)
    {
        if (!has)
            return;
        HandDescription* hand = NewBuiltRecord<HandDescription>(allocator);
        for (int32_t i = 0; i < 15; ++i)
            hand->m_PhalanxIndex[i] = phalanx[i];
        slot.Set(hand);
        flag = true;
    };
    setHand(options.leftHand, h.leftPhalanx, human->m_LeftHand, human->m_HasLeftHand);
    setHand(options.rightHand, h.rightPhalanx, human->m_RightHand, human->m_HasRightHand);
    h.human = human;
    h.avatar = NewAvatarConstant(h.skeleton, h.localPose, h.localPose, human, nullptr, -1, xform{}, allocator);
    return h;
}

} // namespace kinetra_test
