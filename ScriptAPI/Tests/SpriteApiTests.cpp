// Sprites, sprite renderers and the sprite measurements on fake engine
// functions: Sprite.Create passes its fixed defaults and records cross by
// address, zero-filled.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::ToBinding;

namespace
{
// One log serves all the fakes and is compared as a whole, so a test checks the number, the order
// and the arguments of the calls at once. SetUp empties it before each test.
std::vector<std::string> g_SpriteApiCalls;

// Reads the record as count floats in a row, so count must not exceed what the record holds.
// std::to_string prints six decimals, which is why 0.5 appears as "0.500000" in the expected
// texts.
std::string SpriteApiFloats(const void* record, int count)
{
    const auto* values = static_cast<const float*>(record);
    std::string text;
    for (int i = 0; i < count; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(values[i]);
    return text;
}
// Writes 1, 2, ... into the record after noting what it held.
void SpriteApiFill(const char* member, void* record, int count)
{
    // The note has to come before the writes below. Taken afterwards it would show 1, 2, ... and
    // no longer what the caller handed in.
    g_SpriteApiCalls.push_back(std::string(member) + "(" + SpriteApiFloats(record, count) + ")");
    auto* values = static_cast<float*>(record);
    for (int i = 0; i < count; ++i)
        values[i] = static_cast<float>(i + 1);
}

ScriptingObject* SpriteApiCreate(ScriptingObject* texture, const Rectf* rect, const Vector2f* pivot, float ppu,
                                 uint32_t extrude, int32_t meshType, const Vector4f* border)
{
    // The records are turned into text during the call, so the log keeps no pointer to them. The
    // texture is noted just as null or not null.
    g_SpriteApiCalls.push_back("Create(" + std::string(texture == nullptr ? "null" : "texture") + "," +
                               SpriteApiFloats(rect, 4) + "," + SpriteApiFloats(pivot, 2) + "," + std::to_string(ppu) +
                               "," + std::to_string(extrude) + "," + std::to_string(meshType) + "," +
                               SpriteApiFloats(border, 4) + ")");
    // The test looks at the arguments alone and ignores Create's result, so null is enough.
    return nullptr;
}
void SpriteApiTextureRect(ScriptingObject*, Rectf* out)
{
    SpriteApiFill("textureRect", out, 4);
}
void SpriteApiGetColor(ScriptingObject*, ColorRGBA* out)
{
    SpriteApiFill("getColor", out, 4);
}
void SpriteApiSetColor(ScriptingObject*, const ColorRGBA* colour)
{
    g_SpriteApiCalls.push_back("setColor(" + SpriteApiFloats(colour, 4) + ")");
}
void SpriteApiMinSize(ScriptingObject*, Vector2f* out)
{
    SpriteApiFill("minSize", out, 2);
}
void SpriteApiInnerUV(ScriptingObject*, Vector4f* out)
{
    SpriteApiFill("innerUV", out, 4);
}

class SpriteApiTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the first SetUp of the suite, so the fakes are registered
    // before that SetUp asks for the runtime and before a test calls a binding.
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Sprite::INTERNAL_CALL_Create", &SpriteApiCreate);
        RegisterInternalCall("KavelEngine.Sprite::INTERNAL_get_textureRect", &SpriteApiTextureRect);
        RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_get_color", &SpriteApiGetColor);
        RegisterInternalCall("KavelEngine.SpriteRenderer::INTERNAL_set_color", &SpriteApiSetColor);
        RegisterInternalCall("KavelEngine.Sprites.DataUtility::Internal_GetMinSize", &SpriteApiMinSize);
        RegisterInternalCall("KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetInnerUV", &SpriteApiInnerUV);
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on without
        // the runtime.
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_SpriteApiCalls.clear();
    }
};
} // namespace

// Create always passes 100 pixels per unit, extrude 0, the tight mesh type
// and a zero border.
TEST_F(SpriteApiTest, CreatePassesItsFixedDefaults)
{
    Texture2D* texture = scriptapi_test::NewWrapper<Texture2D>();
    Sprite::Create(texture, Rect{1, 2, 3, 4}, Vector2{0.5f, 0.25f});
    // The second call covers a null texture, which has to reach the engine as null while the other
    // arguments are passed as usual.
    Sprite::Create(nullptr, Rect{0, 0, 8, 8}, Vector2{0, 0});
    // Each entry reads: texture, four rect floats, two pivot floats, pixels per unit, extrude 0,
    // mesh type 1, four border zeros.
    EXPECT_EQ(g_SpriteApiCalls,
              (std::vector<std::string>{
                  "Create(texture,1.000000,2.000000,3.000000,4.000000,0.500000,0.250000,100.000000,0,1,0.000000,"
                  "0.000000,0.000000,0.000000)",
                  "Create(null,0.000000,0.000000,8.000000,8.000000,0.000000,0.000000,100.000000,0,1,0.000000,0.000000,"
                  "0.000000,0.000000)"}));
}

// Getters hand the engine a zero-filled record and return what it wrote;
// the tint goes over as written.
TEST_F(SpriteApiTest, RecordsCrossByAddress)
{
    Sprite* sprite = scriptapi_test::NewWrapper<Sprite>();
    SpriteRenderer* renderer = scriptapi_test::NewWrapper<SpriteRenderer>();
    const Rect rect = sprite->get_textureRect();
    const Color color = renderer->get_color();
    renderer->set_color(Color{0.5f, 0.25f, 0.125f, 1.0f});
    const Vector2 minSize = Sprites::DataUtility::GetMinSize(sprite);
    const Vector4 inner = Sprites::DataUtility::GetInnerUV(sprite);
    // The zeros in the four getter entries show that each record was cleared before the call,
    // since the fakes note the contents before writing. The setColor entry holds the values the
    // test passed.
    EXPECT_EQ(g_SpriteApiCalls, (std::vector<std::string>{
                                    "textureRect(0.000000,0.000000,0.000000,0.000000)",
                                    "getColor(0.000000,0.000000,0.000000,0.000000)",
                                    "setColor(0.500000,0.250000,0.125000,1.000000)",
                                    "minSize(0.000000,0.000000)",
                                    "innerUV(0.000000,0.000000,0.000000,0.000000)",
                                }));
    // The fake numbers the floats from 1, so the last field of a four-float record reads 4 and
    // that of a two-float record 2. Checking the last field shows that the record came back to its
    // end.
    EXPECT_EQ(rect.height, 4.0f);
    EXPECT_EQ(color.a, 4.0f);
    EXPECT_EQ(minSize.y, 2.0f);
    EXPECT_EQ(inner.w, 4.0f);
}
