#include "Runtime/Animation/Kinetra/Tests/KinetraTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ad = tools::animation;
using namespace kinetra_test;

// Reads run on loading threads, each asset into its own allocator, with no
// lock: two controllers and two clip constants at once.
TEST(KinetraThreadedRead, ConstantsReadOnFourThreadsAtOnce)
{
    ad::ControllerData controller;
    ad::State state;
    state.transitions = {ad::Transition{}};
    state.blendTrees = {ad::BlendTree{{ad::BlendNode{}}}};
    for (int i = 0; i < 20; ++i)
        controller.stateMachines.push_back(ad::StateMachine{{state, state}, {}, {}, 0, 1});
    controller.layers = {ad::Layer{}, ad::Layer{}};
    controller.tos = {{1, "one"}};
    const tools::BuiltObject storedController = ad::WriteAnimatorController(controller);
    ad::ClipConstantData clip;
    clip.denseSamples.assign(500, 2.0f);
    clip.constants = {1, 2, 3};
    const tools::BuiltObject storedClip = StoredClip(clip);

    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round)
            {
                if (t % 2 == 0)
                {
                    kinetra::AnimatorControllerFields fields;
                    ReadController(storedController, fields);
                    if (fields.m_Controller != nullptr && fields.m_Controller->m_StateMachineArray.size() == 20 &&
                        fields.m_Controller->m_StateMachineArray[19]->m_StateConstantArray.size() == 2)
                        ++good;
                }
                else
                {
                    kinetra::memory::ChainedAllocator allocator;
                    ReadClip r;
                    ReadClipInto(storedClip, allocator, r);
                    if (r.constant != nullptr && r.constant->m_Clip->m_DenseClip.m_SampleArray.size() == 500)
                        ++good;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 40);
}
