#pragma once

// Animation nodes as tests build them: nodes from a labelled allocator,
// given back at the end, a small value set of floats and one object
// reference, outputs (with the motion record and poses the info's flags ask
// for), and pose nodes that hold chosen values.

#include "Runtime/Animation/AnimationPlayables.h"
#include "Runtime/Animation/Kinetra/ValueArrayOperations.h"
#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Animation/Tests/BindingTestSupport.h"

#include <deque>
#include <vector>

namespace animation_test
{

class PlayableNodeTest : public BindingTest
{
protected:
    void TearDown() override
    {
        for (AnimationPlayable* node : m_Nodes)
            node->ReleaseResources();
        for (AnimationPlayable* node : m_Nodes)
            node->DestroyNode(nodes);
        m_Nodes.clear();
        for (EvaluationOutput& output : m_Outputs)
            EvaluationOutput::Destroy(output, allocator);
        if (defaults != nullptr)
            kinetra::DeleteValueArray(defaults, allocator);
        if (constant != nullptr)
            kinetra::DeleteValueArrayConstant(constant, allocator);
        BindingTest::TearDown();
    }

    template <class T> T* Node()
    {
        T* node = NewAnimationNode<T>(nodes);
        m_Nodes.push_back(node);
        return node;
    }

    // floatCount floats (ids 0...) and one object reference (the last id);
    // the defaults hold 100 + i and 7.
    void MakeValues(uint32_t floatCount)
    {
        constant = kinetra::NewValueArrayConstant(kinetra::kFloatType, floatCount + 1, allocator);
        kinetra::ValueConstant& reference = constant->m_ValueArray[floatCount];
        reference.m_Type = kinetra::kIntType;
        reference.m_Index = 0;
        defaults = kinetra::NewValueArray(constant, allocator);
        for (uint32_t i = 0; i < floatCount; ++i)
            defaults->m_FloatValues[i] = 100.0f + static_cast<float>(i);
        defaults->m_IntValues[0] = 7;
        info.valueConstant = constant;
        info.defaultValues = defaults;
    }

    EvaluationOutput& Output()
    {
        m_Outputs.push_back(EvaluationOutput::Create(info, allocator));
        return m_Outputs.back();
    }

    // A pose node replaying the floats (NaN: not written) and the reference.
    AnimationPosePlayable* Pose(const std::vector<float>& floats, int32_t reference = -1)
    {
        AnimationPosePlayable* pose = Node<AnimationPosePlayable>();
        pose->AllocateEvaluationMemory(info);
        EvaluationOutput& stored = *pose->storedPose;
        for (size_t i = 0; i < floats.size(); ++i)
        {
            const bool written = floats[i] == floats[i];
            stored.values->m_FloatValues[static_cast<uint32_t>(i)] = written ? floats[i] : 0.0f;
            stored.mask->m_FloatValues[static_cast<uint32_t>(i)] = written;
        }
        stored.values->m_IntValues[0] = reference;
        stored.mask->m_IntValues[0] = reference >= 0;
        stored.written = true;
        return pose;
    }

    // Appends source to target with the weight.
    static void Attach(Playable* target, Playable* source, float weight)
    {
        ASSERT_TRUE(ConnectPlayables(source, target, 0, -1));
        Playable::SetInputWeight(target, target->GetInputCount() - 1, weight);
    }

    kinetra::memory::KinetraAllocator nodes{kMemAnimation};
    kinetra::ValueArrayConstant* constant = nullptr;
    kinetra::ValueArray* defaults = nullptr;
    EvaluationInfo info;

private:
    std::vector<AnimationPlayable*> m_Nodes;
    std::deque<EvaluationOutput> m_Outputs;
};

} // namespace animation_test
