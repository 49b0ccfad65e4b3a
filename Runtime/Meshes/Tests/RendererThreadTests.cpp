#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Render nodes filled on workers hold the renderer's property sheet while the
// main thread writes the next frame's values: the writes go to a copy, and
// every node keeps reading the values it was filled with.
TEST_F(RendererTest, NodesFilledOnWorkersKeepTheirSheetWhileTheMainThreadWrites)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    FastPropertyName value;
    value.Init("_Value");
    TestRendererComponent& renderer = MakeDetachedRenderer();
    renderer.GetPropertyBlockForWriting().SetFloat(value, 0, 0.0f);

    constexpr int kWorkers = 3;
    constexpr int kFrames = 50;
    std::atomic<int> wrong{0};
    for (int frame = 0; frame < kFrames; ++frame)
    {
        std::latch filled(kWorkers);
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w)
            workers.emplace_back(
                [&, frame]
                {
                    // The fill: the node takes its own reference.
                    const ShaderPropertySheet* sheet = renderer.GetRendererData().customProperties;
                    sheet->AddRef();
                    filled.count_down();
                    // The draw, while the main thread goes on.
                    for (int i = 0; i < 200; ++i)
                    {
                        int32_t count = 0;
                        const auto* f =
                            static_cast<const float*>(sheet->FindPropertyValue(kShaderPropertyFloat, value, count));
                        if (f == nullptr || *f != static_cast<float>(frame))
                            wrong.fetch_add(1);
                    }
                    sheet->ReleaseWithLabel(sheet->GetMemoryLabel());
                });
        // Culling waits for the fills; then the next frame's value is written.
        filled.wait();
        renderer.GetPropertyBlockForWriting().SetFloat(value, 0, static_cast<float>(frame + 1));
        for (std::thread& worker : workers)
            worker.join();
    }
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(renderer.GetPropertyBlock()->GetRefCount(), 1);
}
