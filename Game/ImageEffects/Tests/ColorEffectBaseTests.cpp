// The family's base on the engine: the material made once and remade when
// destroyed, the support check of Start, the material's life across
// disabling, Apply on both kinds of texture, and the small helpers.
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/EffectProperties.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Game/ImageEffects/Tests/EffectFixture.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <gtest/gtest.h>

namespace effects_test
{
namespace
{
using kvfx::ColorEffectBase;
using kvfx::EffectUtils;

class ColorEffectBaseTest : public EffectTest
{
};

::Material* EngineMaterialOf(ColorEffectBase* effect)
{
    return reinterpret_cast<::Material*>(effect->runtimeMaterial.object()->m_NativePtr.value);
}
} // namespace

// One material with hide flags 61 on the effect's shader, given back again;
// destroyed from outside, the next property call makes a new one.
TEST_F(ColorEffectBaseTest, GetMaterialMakesOneMaterialAndRemakesADestroyedOne)
{
    Shader* shader = MakeEffectShader("Negative", 2);
    auto* effect = AddEffect<kvfx::Negative>(shader);
    ASSERT_NE(effect, nullptr);
    EXPECT_FALSE(effect->runtimeMaterial);
    KavelEngine::Material* first = effect->GetMaterial();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(effect->GetMaterial(), first);
    EXPECT_EQ(static_cast<int32_t>(first->get_hideFlags()), 61);
    EXPECT_EQ(EngineMaterialOf(effect)->GetShader(), shader);

    KavelEngine::Object::DestroyImmediate(first);
    RenderFrame(effect);
    ASSERT_TRUE(effect->runtimeMaterial);
    EXPECT_NE(effect->runtimeMaterial.object(), first);
    EXPECT_EQ(EngineMaterialOf(effect)->GetShader(), shader);
}
} // namespace effects_test
