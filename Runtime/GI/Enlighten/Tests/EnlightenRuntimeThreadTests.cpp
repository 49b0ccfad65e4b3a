#include "Runtime/GI/Enlighten/Tests/GIRuntimeTestSupport.h"

// Eight systems solve continuously on four kit threads while the main thread
// runs the frames: uploads, adds and removes systems and resizes the probe
// output. The kit writes texels and coefficients only inside its commits.
TEST_F(GIRuntimeTest, SystemsSolveWhileTheMainThreadChangesTheScene)
{
    auto* probes = Make<LightProbes>();
    settings->m_LightProbes = probes;
    const Hash128 probeSet = GITestHash(40);
    ASSERT_TRUE(gidata::WriteProbeSet(folder, probeSet, gidata::MakeProbeSet(probeSet, 4)));
    probes->GetData().m_Positions.resize_initialized(4, Vector3f(0, 0, 0));
    probes->GetData().m_ProbeSets.push_back({probeSet, 0, 4});
    Mapping().m_Probesets.push_back(probeSet);

    std::vector<Hash128> systems;
    for (uint8_t i = 0; i < 8; ++i)
        systems.push_back(AddSystem(uint8_t(i + 1), i / 4, (i % 4) * 2, 0));
    AddAtlas(8, 1, 0);
    AddAtlas(8, 2, 4);

    EnlightenRuntimeManager& gi = Manager();
    gi.m_ProcessorCount = 4;
    settings->m_RuntimeCPUUsage = 100;
    gi.UpdateSceneData(folder);
    ASSERT_EQ(gi.m_WorkerThreadCount, 4);
    SendUniformEnvironment(1.0f, 0.5f, 0.25f);

    const int kFrames = 400;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        gi.Update();
        if (frame % 25 == 10)
        {
            // The last system of the second atlas leaves, then comes back.
            if (Mapping().m_Systems.size() == 8)
                Mapping().m_Systems.pop_back();
            else
                MapSystem(systems[7], 1, 6, 0);
            gi.UpdateSceneData(folder);
        }
        if (frame % 60 == 30)
        {
            const size_t count = probes->GetData().m_Positions.size() == 4 ? 8 : 4;
            probes->GetData().m_Positions.resize_initialized(count, Vector3f(0, 0, 0));
            probes->GetData().m_ProbeSets[0].m_Offset = int32_t(count - 4);
            gi.UpdateSceneData(folder);
        }
    }
    gi.m_SynchronousUpdate = true;
    gi.Update();
    EXPECT_GT(gi.m_OutputUpdateCount, 0);
    EXPECT_GE(gi.m_CurrentSystems.Size(), 7u);
    const size_t first = size_t(probes->GetData().m_ProbeSets[0].m_Offset);
    EXPECT_NEAR(gi.GetProbeOutput()[first].sh[0], 1.0f, 1e-3f);
}
