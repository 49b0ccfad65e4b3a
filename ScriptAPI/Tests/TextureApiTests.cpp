// Textures and render textures on fake engine functions: the overloads hand
// the engine their defaults, the whole-level members ask for the level's
// size through the script-virtual size getters, and records come back by
// address.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::ToBinding;

namespace
{
// Every fake call as "Member(arguments)", in order.
std::vector<std::string> g_TexApiCalls;
// The sizes the fake size getters answer, for textures and render textures.
int32_t g_TexApiWidth = 0, g_TexApiHeight = 0;
// A second pair of sizes lets a test tell whether the getter of the texture or that of the render
// texture answered.
int32_t g_TexApiRTWidth = 0, g_TexApiRTHeight = 0;

// The fold over the comma operator appends the arguments from left to right. The separator is
// empty for the first and "," for the rest, so "A" with 8 and true gives "A(8,1)". Bools print as
// 1 or 0 and floats with six decimals.
template <class... A> void TexApiRecord(const char* member, A... args)
{
    std::string text = std::string(member) + "(";
    const char* separator = "";
    ((text += separator + std::to_string(args), separator = ","), ...);
    g_TexApiCalls.push_back(text + ")");
}
// A null array gives -1, which keeps it apart from an empty one with length 0. The array is read
// as one of Color, so pass no other kind.
int32_t ArrayLength(ScriptingObject* array)
{
    return array == nullptr ? -1 : kvapi::FromBinding<srt::Array<Color>>(array)->Length();
}

// The size getters do not write to the log. A whole-level call asks for both sizes first, and its
// log still holds just the pixel call.
int32_t TexApiWidth(ScriptingObject*)
{
    return g_TexApiWidth;
}
int32_t TexApiHeight(ScriptingObject*)
{
    return g_TexApiHeight;
}
int32_t TexApiRTWidth(ScriptingObject*)
{
    return g_TexApiRTWidth;
}
int32_t TexApiRTHeight(ScriptingObject*)
{
    return g_TexApiRTHeight;
}
void TexApiTexelSize(ScriptingObject*, Vector2f* out)
{
    auto* size = reinterpret_cast<float*>(out);
    // The incoming values are logged before they are overwritten, which is how a test sees that
    // the record arrived as zeros.
    TexApiRecord("INTERNAL_get_texelSize", size[0], size[1]);
    // The two values differ so that swapped fields would show.
    size[0] = 0.25f;
    size[1] = 0.5f;
}
void TexApiCreate2D(ScriptingObject*, int32_t width, int32_t height, int32_t format, bool mipmap, bool linear,
                    intptr_t native)
{
    TexApiRecord("Texture2D.Internal_Create", width, height, format, mipmap, linear, native);
}
void TexApiCreate3D(ScriptingObject*, int32_t width, int32_t height, int32_t depth, int32_t format, bool mipmap)
{
    TexApiRecord("Texture3D.Internal_Create", width, height, depth, format, mipmap);
}
void TexApiSetPixels(ScriptingObject*, int32_t x, int32_t y, int32_t w, int32_t h, ScriptingObject* colors,
                     int32_t level)
{
    TexApiRecord("SetPixels", x, y, w, h, ArrayLength(colors), level);
}
ScriptingObject* TexApiGetPixels(ScriptingObject*, int32_t x, int32_t y, int32_t w, int32_t h, int32_t level)
{
    TexApiRecord("GetPixels", x, y, w, h, level);
    // The cast comes before the product, so the multiplication is done in the wider type. The
    // array has one element per pixel of the block, and the test compares its length with the
    // level's size.
    return ToBinding(kvapi::NewArray<Color>(static_cast<intptr_t>(w) * h));
}
void TexApiApply2D(ScriptingObject*, bool mipmaps, bool noLongerReadable)
{
    TexApiRecord("Texture2D.Apply", mipmaps, noLongerReadable);
}
void TexApiSetPixels3D(ScriptingObject*, ScriptingObject* colors, int32_t level)
{
    TexApiRecord("Texture3D.SetPixels", ArrayLength(colors), level);
}
void TexApiApply3D(ScriptingObject*, bool mipmaps, bool noLongerReadable)
{
    TexApiRecord("Texture3D.Apply", mipmaps, noLongerReadable);
}
void TexApiBilinear(ScriptingObject*, float u, float v, ColorRGBA* out)
{
    auto* channels = reinterpret_cast<float*>(out);
    // After u and v the entry holds the first and last channel as they arrived, enough to see both
    // ends of the record.
    TexApiRecord("GetPixelBilinear", u, v, channels[0], channels[3]);
    // The coordinates come back as red and green, so the result shows that u and v were passed in
    // the right order.
    channels[0] = u;
    channels[1] = v;
    channels[2] = 0.5f;
    channels[3] = 1.0f;
}
ScriptingObject* TexApiGetTemporary(int32_t w, int32_t h, int32_t depth, int32_t format, int32_t readWrite,
                                    int32_t antiAliasing)
{
    TexApiRecord("GetTemporary", w, h, depth, format, readWrite, antiAliasing);
    // The tests of GetTemporary check the arguments and drop the result, so no render texture is
    // needed.
    return nullptr;
}
void TexApiColorBuffer(ScriptingObject*, RenderBufferRef* out)
{
    // The engine's record is viewed as the script's RenderBuffer, so both must have the same
    // layout.
    auto* buffer = reinterpret_cast<RenderBuffer*>(out);
    TexApiRecord("GetColorBuffer", buffer->m_RenderTextureInstanceID, buffer->m_BufferPtr.value);
    buffer->m_RenderTextureInstanceID = 42;
    buffer->m_BufferPtr.value = 0x1000;
}

class TextureApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.Texture::Internal_GetWidth", &TexApiWidth);
        RegisterInternalCall("KavelEngine.Texture::Internal_GetHeight", &TexApiHeight);
        // The render texture has size bindings of its own, apart from those of Texture. The
        // dispatch test depends on the two pairs having different functions.
        RegisterInternalCall("KavelEngine.RenderTexture::Internal_GetWidth", &TexApiRTWidth);
        RegisterInternalCall("KavelEngine.RenderTexture::Internal_GetHeight", &TexApiRTHeight);
        RegisterInternalCall("KavelEngine.Texture::INTERNAL_get_texelSize", &TexApiTexelSize);
        RegisterInternalCall("KavelEngine.Texture2D::Internal_Create", &TexApiCreate2D);
        RegisterInternalCall("KavelEngine.Texture3D::Internal_Create", &TexApiCreate3D);
        RegisterInternalCall("KavelEngine.Texture2D::SetPixels", &TexApiSetPixels);
        RegisterInternalCall("KavelEngine.Texture2D::GetPixels", &TexApiGetPixels);
        RegisterInternalCall("KavelEngine.Texture2D::Apply", &TexApiApply2D);
        RegisterInternalCall("KavelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear", &TexApiBilinear);
        RegisterInternalCall("KavelEngine.Texture3D::SetPixels", &TexApiSetPixels3D);
        RegisterInternalCall("KavelEngine.Texture3D::Apply", &TexApiApply3D);
        RegisterInternalCall("KavelEngine.RenderTexture::GetTemporary", &TexApiGetTemporary);
        RegisterInternalCall("KavelEngine.RenderTexture::GetColorBuffer", &TexApiColorBuffer);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_TexApiCalls.clear();
    }
    // Runs one action and returns what it logged. The log is emptied first, so entries from
    // earlier rows do not count, and it is returned as a copy because the next use empties it
    // again.
    static std::vector<std::string> Calls(const std::function<void()>& call)
    {
        g_TexApiCalls.clear();
        call();
        return g_TexApiCalls;
    }
};
} // namespace

// The overloads pass the defaults of the full forms.
TEST_F(TextureApiTest, OverloadsPassTheirDefaults)
{
    Texture2D* texture = scriptapi_test::NewWrapper<Texture2D>();
    Texture3D* volume = scriptapi_test::NewWrapper<Texture3D>();
    srt::Array<Color>* colors = kvapi::NewArray<Color>(3);
    // In the first row the numbers after the size are format 5, mipmap on, linear off and native
    // pointer 0. The Texture3D row passes ARGB32 and logs 5 as well, so that is the default
    // format. GetTemporary fills in depth 0, format 7, read/write 0 and antialiasing 1.
    const struct
    {
        const char* name;
        std::function<void()> call;
        std::vector<std::string> expected;
    } rows[] = {
        {"Texture2D(w, h)",
         [] { kvapi::NewObject<Texture2D>()->ctor(8, 4); },
         {"Texture2D.Internal_Create(8,4,5,1,0,0)"}},
        {"Texture2D(w, h, format, mipmap)",
         [] { kvapi::NewObject<Texture2D>()->ctor(8, 4, TextureFormat::RGBA32, false); },
         {"Texture2D.Internal_Create(8,4,4,0,0,0)"}},
        {"Texture3D(...)",
         [] { kvapi::NewObject<Texture3D>()->ctor(2, 3, 4, TextureFormat::ARGB32, true); },
         {"Texture3D.Internal_Create(2,3,4,5,1)"}},
        {"Texture2D.Apply()", [texture] { texture->Apply(); }, {"Texture2D.Apply(1,0)"}},
        {"Texture3D.Apply()", [volume] { volume->Apply(); }, {"Texture3D.Apply(1,0)"}},
        {"Texture3D.SetPixels(colors)", [volume, colors] { volume->SetPixels(colors); }, {"Texture3D.SetPixels(3,0)"}},
        {"GetTemporary(w, h)", [] { RenderTexture::GetTemporary(64, 32); }, {"GetTemporary(64,32,0,7,0,1)"}},
        {"GetTemporary(w, h, depth)",
         [] { RenderTexture::GetTemporary(64, 32, 24); },
         {"GetTemporary(64,32,24,7,0,1)"}},
        {"GetTemporary(w, h, depth, format)",
         [] { RenderTexture::GetTemporary(64, 32, 16, static_cast<RenderTextureFormat>(2)); },
         {"GetTemporary(64,32,16,2,0,1)"}},
    };
    // Each row runs through Calls, so a constructor or method that made an extra logged call would
    // fail its row.
    for (const auto& row : rows)
        EXPECT_EQ(Calls(row.call), row.expected) << row.name;
}

// The whole-level members ask for the level's size, never below 1 × 1, and
// hand the colour array over with its real length.
TEST_F(TextureApiTest, WholeLevelMembersAskForTheMipLevelsSize)
{
    Texture2D* texture = scriptapi_test::NewWrapper<Texture2D>();
    // The size is shifted right by the level and then raised to at least 1. For 256 × 64 at level
    // 7 that gives 2 and 0, so 2 × 1 is asked for, and at level 9 both sides become 1. Level 33
    // shifts by 33 & 31 = 1 and gives 128 × 32, while the engine still receives 33.
    const struct
    {
        int32_t width, height, level;
        const char* expected;
        int32_t length;
    } rows[] = {
        {256, 64, 0, "GetPixels(0,0,256,64,0)", 256 * 64},
        {256, 64, 7, "GetPixels(0,0,2,1,7)", 2},
        {256, 64, 9, "GetPixels(0,0,1,1,9)", 1},
        // Only the low five bits of the level shift the size.
        {256, 64, 33, "GetPixels(0,0,128,32,33)", 128 * 32},
    };
    for (const auto& row : rows)
    {
        // The fake getters read these globals when they are called, so they have to be set before
        // GetPixels runs.
        g_TexApiWidth = row.width;
        g_TexApiHeight = row.height;
        srt::Array<Color>* pixels = nullptr;
        EXPECT_EQ(Calls([&] { pixels = texture->GetPixels(row.level); }), std::vector<std::string>{row.expected});
        // The next line follows this pointer, so the test stops here if no array came back.
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels->Length(), row.length);
    }

    g_TexApiWidth = g_TexApiHeight = 4;
    srt::Array<Color>* colors = kvapi::NewArray<Color>(16);
    EXPECT_EQ(Calls([&] { texture->SetPixels(colors); }), std::vector<std::string>{"SetPixels(0,0,4,4,16,0)"});
    // Level 1 of a 4 × 4 texture is 2 × 2 and needs 4 colours, but the logged length stays 16: the
    // array is passed on whole, neither cut nor refused.
    EXPECT_EQ(Calls([&] { texture->SetPixels(colors, 1); }), std::vector<std::string>{"SetPixels(0,0,2,2,16,1)"});
    EXPECT_EQ(Calls([&] { texture->GetPixels(); }), std::vector<std::string>{"GetPixels(0,0,4,4,0)"});
}

// Width and height are script-virtual: through the base class a render
// texture reports its own size, a 2D texture the texture's.
TEST_F(TextureApiTest, SizeGettersDispatchToTheTextureKind)
{
    // All four sizes differ, so a swap of width and height or of the two kinds would show.
    g_TexApiWidth = 16;
    g_TexApiHeight = 8;
    g_TexApiRTWidth = 640;
    g_TexApiRTHeight = 480;
    // Both variables have the base type, so the different answers can come just from the class of
    // the object behind them.
    Texture* plain = scriptapi_test::NewWrapper<Texture2D>();
    Texture* target = scriptapi_test::NewWrapper<RenderTexture>();
    EXPECT_EQ(plain->get_width(), 16);
    EXPECT_EQ(plain->get_height(), 8);
    EXPECT_EQ(target->get_width(), 640);
    EXPECT_EQ(target->get_height(), 480);
}

// Records travel zero-filled to the engine and come back as it wrote them.
TEST_F(TextureApiTest, RecordsCrossByAddressZeroFilled)
{
    Texture2D* texture = scriptapi_test::NewWrapper<Texture2D>();
    RenderTexture* target = scriptapi_test::NewWrapper<RenderTexture>();
    Vector2 texel{};
    Color sample{};
    RenderBuffer buffer{};
    EXPECT_EQ(Calls([&] { texel = texture->get_texelSize(); }),
              std::vector<std::string>{"INTERNAL_get_texelSize(0.000000,0.000000)"});
    // The first two numbers are the coordinates, the last two the red and alpha of the cleared
    // record.
    EXPECT_EQ(Calls([&] { sample = texture->GetPixelBilinear(0.25f, 0.75f); }),
              std::vector<std::string>{"GetPixelBilinear(0.250000,0.750000,0.000000,0.000000)"});
    // Both fields arrive as 0, so the record was cleared before the call. The values checked below
    // are then the ones the fake wrote.
    EXPECT_EQ(Calls([&] { buffer = target->get_colorBuffer(); }), std::vector<std::string>{"GetColorBuffer(0,0)"});
    EXPECT_EQ(texel.x, 0.25f);
    EXPECT_EQ(texel.y, 0.5f);
    EXPECT_EQ(sample.r, 0.25f);
    EXPECT_EQ(sample.g, 0.75f);
    EXPECT_EQ(sample.a, 1.0f);
    EXPECT_EQ(buffer.m_RenderTextureInstanceID, 42);
    // The fake stored 0x1000 as a mark. It is compared as a number and not followed.
    EXPECT_EQ(buffer.m_BufferPtr.value, 0x1000);
}
