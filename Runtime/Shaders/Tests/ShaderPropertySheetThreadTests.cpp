#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
FastPropertyName ThreadName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// Job threads read a shared sheet and the render thread an adopted flat copy
// while the main thread builds the next sheet; the readers' references keep
// the shared one alive after the main thread drops its own.
TEST(ShaderPropertySheetThreads, ReadersHoldReferencesWhileTheMainThreadBuildsAnew)
{
    CleanupPropertyNameRegistry();
    InitializePropertyNameRegistry();
    const FastPropertyName value = ThreadName("_Value");
    const FastPropertyName tex = ThreadName("_Tex");

    auto* shared = new ShaderPropertySheet(kMemShader);
    shared->SetFloat(value, 0, 3.0f);
    shared->SetTextureByIDAndSize(tex, 11, 4, 4, 0.25f, 0.25f);
    shared->ComputeHash();
    std::vector<uint32_t> block(shared->GetFlattenedSize() / 4);
    shared->Flatten(block.data());

    constexpr int kReaders = 3;
    std::atomic<int> ready{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        shared->AddRef(); // taken for the job before it starts
        readers.emplace_back([&, r] {
            ShaderPropertySheet view(kMemTempAlloc);
            if (r == 0)
                view.AdoptFlattened(block.data(), block.size() * 4);
            const ShaderPropertySheet& sheet = r == 0 ? view : *shared;
            ready.fetch_add(1);
            for (int i = 0; i < 2000; ++i)
            {
                int32_t count = 0;
                const auto* f = static_cast<const float*>(sheet.FindPropertyValue(kShaderPropertyFloat, value, count));
                const auto* t = static_cast<const TexturePropertyValue*>(
                    sheet.FindPropertyValue(kShaderPropertyTexture, tex, count));
                if (f == nullptr || *f != 3.0f || t == nullptr || t->texID != 11u)
                    wrong.fetch_add(1);
            }
            ThreadSharedObject::ReleaseAndDelete(shared);
        });
    }
    while (ready.load() < kReaders)
        std::this_thread::yield();

    // The main thread drops its reference and builds the next frame's sheet.
    const ShaderPropertySheet* first = shared;
    ThreadSharedObject::ReleaseAndDelete(first);
    ShaderPropertySheet next(kMemShader);
    for (int i = 0; i < 200; ++i)
        next.SetFloat(value, 0, static_cast<float>(i));
    next.ComputeHash();

    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    CleanupPropertyNameRegistry();
}
} // namespace
