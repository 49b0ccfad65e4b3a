#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/Tests/ShaderProgramTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace Shadeform;

// Render jobs copy a pass state's unsupported keys while the main thread adds
// programs that bring two new keys each: a copy never sees half of a pair.
TEST(ShaderPassStateThreads, KeyCopiesSeeWholeUpdates)
{
    PassState state;
    std::atomic<bool> done{false};
    std::atomic<int> oddCopies{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back(
            [&]
            {
                while (!done.load(std::memory_order_acquire))
                    if (state.GetUnsupportedKeys().size() % 2 != 0)
                        oddCopies.fetch_add(1);
            });
    for (int i = 0; i < 60; ++i)
    {
        Program* program = MakeSharedProgram();
        program->MarkKeysUnsupported(Keys({i}));
        program->MarkKeysUnsupported(Keys({i, 100}));
        state.AddProgram(kShaderVertex, program);
        program->ReleaseWithLabel(kMemShader);
    }
    done.store(true, std::memory_order_release);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(oddCopies.load(), 0);
    EXPECT_EQ(state.GetUnsupportedKeys().size(), 120u);
}
