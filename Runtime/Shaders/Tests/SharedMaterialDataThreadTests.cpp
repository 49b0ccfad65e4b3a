#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace shared_material_data_thread_tests
{
// A render thread holds and reads one record while the main thread changes
// the material's colour and keywords and acquires records of its own: the
// held record never changes under the reader, and its reference keeps it
// alive after the material has moved on.
TEST_F(MaterialTest, HeldRecordIsNeverChangedWhileTheMaterialIsEdited)
{
    Material* material = MakeMaterial(lit);
    const FastPropertyName color = MaterialTestName("_Color");
    const int32_t keyword = GetOrCreateShaderKeyword("KW_THREAD");
    SharedMaterialData* held = material->AcquireSharedMaterialData();
    const int32_t colourIndex = held->properties.FindPropertyIndex(color, kShaderPropertyVector);
    ASSERT_GE(colourIndex, 0);

    std::atomic<bool> editing{true};
    std::atomic<int> wrong{0};
    std::atomic<int> reads{0};
    std::thread reader(
        [&]
        {
            do
            {
                const Vector4f colour = held->properties.GetVector(colourIndex);
                if (colour.x != 0.5f || held->keywords.IsEnabled(keyword) || !held->IsBuilt())
                    wrong.fetch_add(1);
                reads.fetch_add(1);
            } while (editing.load() || reads.load() < 100);
            held->ReleaseWithLabel(kMemMaterial);
        });
    for (int i = 0; i < 200; ++i)
    {
        material->SetColor(color, ColorRGBA(static_cast<float>(i), 0, 0, 1));
        if (i % 2 == 0)
            material->EnableKeyword("KW_THREAD");
        else
            material->DisableKeyword("KW_THREAD");
        SharedMaterialData* mine = material->AcquireSharedMaterialData();
        mine->ReleaseWithLabel(kMemMaterial);
    }
    editing.store(false);
    reader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FLOAT_EQ(material->GetColor(color).r, 199.0f);
}
} // namespace shared_material_data_thread_tests
