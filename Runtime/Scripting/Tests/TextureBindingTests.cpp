// The texture and render-texture bindings called as script code calls them:
// resolved by their scripting names with the argument list the scripting API
// appends and with its exact function types, on real textures, the
// temporary pool and a recording device.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"
#include "Runtime/Textures/Texture/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/Textures/Texture/Texture3D.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace objbind_test
{
namespace
{
using scripting_test::CheckedBinding;

// The wrapper classes of the texture kinds the behaviour image lacks, and the
// colour record of pixel arrays.
struct Texture2DClass : behaviour_test::TextureClass
{
    KV_CLASS(Texture2DClass);
};
struct Texture3DClass : behaviour_test::TextureClass
{
    KV_CLASS(Texture3DClass);
};
// Pixel arrays cross the bindings as untyped objects, so both directions rely on this struct:
// ColorArray fills elements through it and Colors reads them back through it. That holds because
// SetUp asserts that the class table's colour class is this one, so arrays made by GetPixels have
// the same element layout.
struct TexBindColor
{
    KV_CLASS(TexBindColor);
    float r, g, b, a;
};
void Texture2DClass::RegisterClass(ClassBuilder<Texture2DClass>& c)
{
    c.extends<behaviour_test::TextureClass>();
}
void Texture3DClass::RegisterClass(ClassBuilder<Texture3DClass>& c)
{
    c.extends<behaviour_test::TextureClass>();
}
void TexBindColor::RegisterClass(ClassBuilder<TexBindColor>& c)
{
    c.field<&TexBindColor::r>("r");
    c.field<&TexBindColor::g>("g");
    c.field<&TexBindColor::b>("b");
    c.field<&TexBindColor::a>("a");
}
// One registration entry adds the three classes to the image. The namespace and name given here
// are what lookups go by, so "Color" has to stay as it is for the class table to find
// TexBindColor; the C++ struct names play no part in it.
const ImageRegistration kTextureBindingImage[] = {[](ImageBuilder& image)
                                                  {
                                                      image.add<Texture2DClass>("KavelEngine", "Texture2D");
                                                      image.add<Texture3DClass>("KavelEngine", "Texture3D");
                                                      image.add<TexBindColor>("KavelEngine", "Color");
                                                  }};
// The comma expression yields true, so the bool exists to run DeclareImage during static
// initialisation, before gtest starts a test. The runtime starts once per process, and an image
// declared after that start would be absent from it, which is the case SetUp skips.
const bool g_TextureBindingImageAtStart = (DeclareImage("KavelEngineTextures.dll", kTextureBindingImage, 1), true);

using TbCreate2D = void(Obj, int32_t, int32_t, int32_t, bool, bool, intptr_t);
using TbCreate3D = void(Obj, int32_t, int32_t, int32_t, int32_t, bool);
using TbSize = int32_t(Obj);
using TbTexelSize = void(Obj, Vector2f*);
using TbBilinear = void(Obj, float, float, ColorRGBA*);
using TbSetPixels = void(Obj, int32_t, int32_t, int32_t, int32_t, Obj, int32_t);
using TbGetPixels = Obj(Obj, int32_t, int32_t, int32_t, int32_t, int32_t);
using TbApply = void(Obj, bool, bool);
using TbSetPixels3D = void(Obj, Obj, int32_t);
using TbGetTemporary = Obj(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using TbAction = void(Obj);
using TbBuffer = void(Obj, RenderBufferRef*);

// Every binding of the four classes, resolved as the scripting API resolves it.
struct TbApi
{
    // The members resolve in declaration order when SetUp emplaces the struct. Each name carries
    // its full argument list, and the function type is checked along with it, so a change to a
    // binding's signature has to be made in the alias and in the string together.
    TbCreate2D* create2D = CheckedBinding<TbCreate2D>(
        "KavelEngine.Texture2D::Internal_Create(KavelEngine.Texture2D,System.Int32,System.Int32,"
        "KavelEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)");
    TbCreate3D* create3D = CheckedBinding<TbCreate3D>(
        "KavelEngine.Texture3D::Internal_Create(KavelEngine.Texture3D,System.Int32,System.Int32,System.Int32,"
        "KavelEngine.TextureFormat,System.Boolean)");
    TbSize* width = CheckedBinding<TbSize>("KavelEngine.Texture::Internal_GetWidth(KavelEngine.Texture)");
    TbSize* height = CheckedBinding<TbSize>("KavelEngine.Texture::Internal_GetHeight(KavelEngine.Texture)");
    // This name lists the Vector2& result but no receiver, while the function type still takes the
    // wrapper first. Internal_GetWidth above is the other style, where the receiver is spelled out
    // in the argument list. Both kinds are called alike, with the wrapper as the first argument.
    TbTexelSize* texelSize =
        CheckedBinding<TbTexelSize>("KavelEngine.Texture::INTERNAL_get_texelSize(KavelEngine.Vector2&)");
    TbBilinear* bilinear = CheckedBinding<TbBilinear>(
        "KavelEngine.Texture2D::INTERNAL_CALL_GetPixelBilinear(KavelEngine.Texture2D,System.Single,System.Single,"
        "KavelEngine.Color&)");
    TbSetPixels* setPixels = CheckedBinding<TbSetPixels>(
        "KavelEngine.Texture2D::SetPixels(System.Int32,System.Int32,System.Int32,System.Int32,KavelEngine.Color[],"
        "System.Int32)");
    TbGetPixels* getPixels = CheckedBinding<TbGetPixels>(
        "KavelEngine.Texture2D::GetPixels(System.Int32,System.Int32,System.Int32,System.Int32,System.Int32)");
    TbApply* apply2D = CheckedBinding<TbApply>("KavelEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    TbSetPixels3D* setPixels3D =
        CheckedBinding<TbSetPixels3D>("KavelEngine.Texture3D::SetPixels(KavelEngine.Color[],System.Int32)");
    TbApply* apply3D = CheckedBinding<TbApply>("KavelEngine.Texture3D::Apply(System.Boolean,System.Boolean)");
    // There is no receiver here: the six integers are width, height, depth bits, format,
    // read-write mode and sample count. The two enum parameters travel as int32_t, which is why
    // the alias has no enum types.
    TbGetTemporary* getTemporary = CheckedBinding<TbGetTemporary>(
        "KavelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
        "KavelEngine.RenderTextureFormat,KavelEngine.RenderTextureReadWrite,System.Int32)");
    TbAction* releaseTemporary =
        CheckedBinding<TbAction>("KavelEngine.RenderTexture::ReleaseTemporary(KavelEngine.RenderTexture)");
    TbSize* rtWidth = CheckedBinding<TbSize>("KavelEngine.RenderTexture::Internal_GetWidth(KavelEngine.RenderTexture)");
    TbSize* rtFormat = CheckedBinding<TbSize>("KavelEngine.RenderTexture::get_format()");
    TbAction* release =
        CheckedBinding<TbAction>("KavelEngine.RenderTexture::INTERNAL_CALL_Release(KavelEngine.RenderTexture)");
    // The RenderBuffer& parameter arrives as a pointer to a RenderBufferRef that the caller owns
    // and the binding fills in.
    TbBuffer* colorBuffer =
        CheckedBinding<TbBuffer>("KavelEngine.RenderTexture::GetColorBuffer(KavelEngine.RenderBuffer&)");
    TbBuffer* depthBuffer =
        CheckedBinding<TbBuffer>("KavelEngine.RenderTexture::GetDepthBuffer(KavelEngine.RenderBuffer&)");
    TbAction* setActive = CheckedBinding<TbAction>("KavelEngine.RenderTexture::set_active(KavelEngine.RenderTexture)");
};

// ARGB32 render textures, format 0.
constexpr int32_t kTbRTFormatARGB32 = 0;

// The message contains the texture's name, so a texture compared against it must be called
// "Sheet". MakeTexture sets that name for 2D textures; a volume has to be named by the test
// itself.
const char kTbNotReadable[] = "Texture 'Sheet' is not readable, the texture memory can not be accessed from "
                              "scripts. You can make the texture readable in the Texture Import Settings.";

class TextureBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        // The texture classes hand in their callbacks ahead of the base SetUp, so they are already
        // known when that SetUp builds the object model. Null stands where a class passes no
        // callback, as with Texture2D and Texture3D, which give RegisterClass alone.
        RegisterClassCallbacks(::Texture::kClassID, &::Texture::RegisterClass, &::Texture::InitializeClass, nullptr,
                               &::Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                               nullptr, &RenderTexture::CleanupClass);
        ObjectBindingTest::SetUp();
        // A skip or fatal assertion inside the base SetUp returns from that function alone, so
        // this one has to look at the outcome itself. Going on would use a runtime or manager that
        // may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        if (ClassOf<Texture2DClass>() == nullptr)
            GTEST_SKIP() << "the runtime started without the texture binding image";
        // The list names the image declared above as its last entry. The switch also rebuilds the
        // class caches, so it has to come before the check of klass_Color and before wrappers of
        // these classes are made.
        scripting_test::SwitchAssemblies(*m_Manager,
                                         {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                          "ObjectBindings.dll", "KavelEngineTextures.dll"});
        // Pixel arrays are made of the class table's colour class.
        ASSERT_EQ(GetScriptingClassTable().klass_Color, ClassOf<TexBindColor>());
        // The device is a member of the fixture and is installed by address; TearDown takes it out
        // again before the member is destroyed.
        SetGfxDevice(&m_Device);
        FakeCurrentCamera::Install();
        CreateTemporaryRenderTexturePool();
        // The optional delays resolving until the runtime is up; a plain TbApi member would look
        // the names up in the fixture's constructor.
        m_Api.emplace();
        // CheckedBinding reports a missing or mistyped binding with a non-fatal EXPECT and returns
        // null. This assertion turns such a failure into a fatal one, so gtest does not run the
        // test body and no null function pointer gets called.
        ASSERT_FALSE(HasFailure());
    }
    // Teardown undoes SetUp roughly backwards: the pool and the textures go while the device is
    // still installed, then the camera hooks and the device, and the base fixture last.
    void TearDown() override
    {
        DestroyTemporaryRenderTexturePool();
        // A recorded wrapper may have no texture left, because its creation was refused or because
        // the test destroyed it. Its cached pointer is then null and the loop passes over it,
        // which avoids a second destruction.
        for (Obj wrapper : m_Made)
            if (::Object* object = ScriptingObjectGetCachedPtr(wrapper))
                DestroyObjectFromScriptingImmediate(object);
        SetRenderTextureCameraHooks(nullptr);
        SetGfxDevice(nullptr);
        ObjectBindingTest::TearDown();
    }

    // Dereferencing the optional is valid from the emplace in SetUp onwards. Test bodies can rely
    // on it, since gtest does not run a body whose SetUp skipped or failed fatally.
    const TbApi& Api() const { return *m_Api; }
    // A new wrapper of the class, kept for destruction at the end.
    template <class T> Obj NewWrapper()
    {
        // The new wrapper has no texture until a create binding attaches one. Wrappers that come
        // from GetTemporary do not pass through here, as their textures belong to the pool and go
        // with it.
        Obj wrapper = reinterpret_cast<Obj>(ObjectNew(ClassOf<T>()));
        m_Made.push_back(wrapper);
        return wrapper;
    }
    // A readable RGBA32 texture named "Sheet" without mip maps, made through the binding.
    Obj MakeTexture(int32_t width, int32_t height)
    {
        Obj wrapper = NewWrapper<Texture2DClass>();
        // The two flags are mip maps and linear, so the texture has a single level and is stored
        // as sRGB. The trailing zero fills the System.IntPtr parameter.
        Api().create2D(wrapper, width, height, kTexFormatRGBA32, false, false, 0);
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(wrapper));
        // ASSERT_NE returns without a value and so cannot be used in a function that returns one.
        // The check is therefore an EXPECT, followed by a null test that protects SetName.
        EXPECT_NE(texture, nullptr);
        if (texture != nullptr)
            texture->SetName("Sheet");
        return wrapper;
    }
    Obj ColorArray(const std::vector<ColorRGBA>& colors)
    {
        auto* array = Array<TexBindColor>::New(static_cast<intptr_t>(colors.size()));
        // ColorRGBA and TexBindColor are separate types, so the channels are copied by name and
        // not as a block of memory.
        for (size_t i = 0; i < colors.size(); ++i)
            (*array)[static_cast<int32_t>(i)] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
        return reinterpret_cast<Obj>(array);
    }
    static std::vector<ColorRGBA> Colors(Obj array)
    {
        std::vector<ColorRGBA> colors;
        // The cast is unchecked: the argument must be a non-null array whose elements are
        // TexBindColor. Test bodies that might get null assert on it before they call this.
        auto* elements = reinterpret_cast<Array<TexBindColor>*>(array);
        for (int32_t i = 0; i < elements->Length(); ++i)
        {
            const TexBindColor& c = (*elements)[i];
            colors.emplace_back(c.r, c.g, c.b, c.a);
        }
        return colors;
    }
    // Tests compare two of these counts, taken before and after an operation, to show that no
    // engine object was left behind. The absolute number means little, as other live textures of
    // the class are counted too.
    static size_t LiveCount(int32_t classID)
    {
        dynamic_array<::Object*> live;
        ::Object::FindObjectsOfType(classID, live, false);
        return live.size();
    }

    // Members are constructed in this order and destroyed in reverse, so the capability scope is
    // entered before the device exists and left after it is gone.
    RenderTextureCapsScope m_Caps;
    RenderTargetRecordingDevice m_Device;
    std::optional<TbApi> m_Api;
    // Holds what NewWrapper made, including wrappers whose creation was refused.
    std::vector<Obj> m_Made;
};
} // namespace

// Creation binds the new texture to the calling wrapper, sRGB unless linear;
// a refused size leaves no texture behind and raises the engine's exception.
TEST_F(TextureBindingTest, CreateBindsTheWrapperOrRaisesLeavingNothing)
{
    // Both colour spaces run on an 8 by 4 texture. The texel size is 1/8 = 0.125 by 1/4 = 0.25,
    // both exact in binary, so the comparisons below need no tolerance.
    for (bool linear : {false, true})
    {
        Obj wrapper = NewWrapper<Texture2DClass>();
        Api().create2D(wrapper, 8, 4, kTexFormatARGB32, true, linear, 0);
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(wrapper));
        ASSERT_NE(texture, nullptr);
        // The link is checked in both directions: the wrapper's cached pointer leads to the
        // texture, and the texture names the same wrapper.
        EXPECT_EQ(texture->GetManagedWrapper(), wrapper);
        EXPECT_EQ(texture->GetStoredColorSpace(), linear ? 0 : 1) << linear;
        EXPECT_EQ(Api().width(wrapper), 8);
        EXPECT_EQ(Api().height(wrapper), 4);
        Vector2f texel;
        Api().texelSize(wrapper, &texel);
        EXPECT_EQ(texel.x, 0.125f);
        EXPECT_EQ(texel.y, 0.25f);
    }

    // The baseline is taken after the successful creations, so the two textures made above are
    // part of it and the closing comparison sees just the refused ones.
    const size_t live2D = LiveCount(Texture2D::kClassID);
    const size_t live3D = LiveCount(Texture3D::kClassID);
    // Each row breaks one thing: the width is 16385 with a height of 1, the format number is 9999,
    // or one side of a 3 by 4 by 4 volume is not a power of two. The volume flag picks the wrapper
    // class that belongs to the binding being called.
    const struct
    {
        const char* name;
        std::function<void(Obj)> create;
        bool volume;
    } refused[] = {
        {"too wide", [this](Obj w) { Api().create2D(w, 16385, 1, kTexFormatRGBA32, false, false, 0); }, false},
        {"unknown format", [this](Obj w) { Api().create2D(w, 4, 4, 9999, false, false, 0); }, false},
        {"volume not a power of two", [this](Obj w) { Api().create3D(w, 3, 4, 4, kTexFormatRGBA32, false); }, true},
    };
    for (const auto& row : refused)
    {
        Obj wrapper = row.volume ? NewWrapper<Texture3DClass>() : NewWrapper<Texture2DClass>();
        EXPECT_EQ(Catch([&] { row.create(wrapper); }),
                  (Raised{"KavelException", "Failed to create texture because of invalid parameters."}))
            << row.name;
        // The exception alone would not show that the half-made texture was detached, so the
        // wrapper is checked for it, and the live counts after the loop check that the object
        // itself is gone.
        EXPECT_EQ(ScriptingObjectGetCachedPtr(wrapper), nullptr) << row.name;
    }
    EXPECT_EQ(LiveCount(Texture2D::kClassID), live2D);
    EXPECT_EQ(LiveCount(Texture3D::kClassID), live3D);
}

// The texel size follows the data size when the device keeps a scaled
// texture with a copy at its own size, else the stored (GPU-size) texel size.
TEST_F(TextureBindingTest, TexelSizeFollowsTheOriginalSizeCopy)
{
    // A device without non-power-of-two textures; put back however the test ends.
    struct CapsScope
    {
        // Declaration order matters: the reference is bound first, because the two saved values
        // are read through it. They are read when the scope object is built, which is before the
        // assignments below change the record.
        GraphicsCaps& caps = GetGraphicsCaps();
        const int32_t npot = caps.npotLevel, maxSize = caps.maxTextureSize;
        ~CapsScope()
        {
            caps.npotLevel = npot;
            caps.maxTextureSize = maxSize;
        }
    } scope;
    scope.caps.npotLevel = 0;
    scope.caps.maxTextureSize = 4096;
    // Without non-power-of-two support a 100 by 50 texture is stored at 128 by 64. With an
    // original-size copy the script sees 1/100 by 1/50; without one it sees the stored size, 1/128
    // by 1/64.
    const struct
    {
        const char* name;
        bool uploaded;
        float x, y;
    } rows[] = {
        {"scaled with a copy", true, 1.0f / 100.0f, 1.0f / 50.0f},
        {"not uploaded: no copy yet", false, 1.0f / 128.0f, 1.0f / 64.0f},
    };
    for (const auto& row : rows)
    {
        // With no device installed during creation nothing is uploaded, so no copy is made. The
        // recording device goes back in right after, so both rows query the texel size under the
        // same device.
        SetGfxDevice(row.uploaded ? &m_Device : nullptr);
        Obj wrapper = MakeTexture(100, 50);
        SetGfxDevice(&m_Device);
        auto* texture = static_cast<Texture2D*>(ScriptingObjectGetCachedPtr(wrapper));
        ASSERT_NE(texture, nullptr);
        // Confirms that the row really reached the state it describes; otherwise a wrong texel
        // size could come from the setup and not from the binding.
        EXPECT_EQ(texture->HasOriginalSizeCopy(), row.uploaded) << row.name;
        Vector2f texel;
        Api().texelSize(wrapper, &texel);
        EXPECT_FLOAT_EQ(texel.x, row.x) << row.name;
        EXPECT_FLOAT_EQ(texel.y, row.y) << row.name;
    }
}

// Pixels written by block read back as written; a block larger than the
// texture is refused before any array is made.
TEST_F(TextureBindingTest, PixelBlocksRoundTrip)
{
    Obj wrapper = MakeTexture(4, 2);
    std::vector<ColorRGBA> written;
    // Red rises by 1/8 from texel to texel, so each of the eight has its own value. That step of
    // 0.125 is far above the tolerance of 1/255, the precision of an 8-bit channel, so a texel
    // read from the wrong place fails the comparison.
    for (int i = 0; i < 8; ++i)
        written.emplace_back(i / 8.0f, 1.0f - i / 8.0f, 0.0f, 1.0f);
    Api().setPixels(wrapper, 0, 0, 4, 2, ColorArray(written), 0);

    Obj read = Api().getPixels(wrapper, 0, 0, 4, 2, 0);
    ASSERT_NE(read, nullptr);
    const std::vector<ColorRGBA> colors = Colors(read);
    ASSERT_EQ(colors.size(), 8u);
    for (size_t i = 0; i < colors.size(); ++i)
        EXPECT_NEAR(colors[i].r, written[i].r, 1.0f / 255.0f) << i;

    // (0.25, 0.5) lands on the corner of texel (1, 1).
    ColorRGBA sample;
    // In a 4 by 2 texture, 0.25 * 4 = 1 and 0.5 * 2 = 1. Texel (1, 1) has index 1 * 4 + 1 = 5,
    // whose red is 5/8 = 0.625.
    Api().bilinear(wrapper, 0.25f, 0.5f, &sample);
    EXPECT_NEAR(sample.r, written[5].r, 1.0f / 255.0f);

    // A short array is refused by the engine with its length, not read past.
    Api().setPixels(wrapper, 0, 0, 4, 2, ColorArray({ColorRGBA(1, 1, 1, 1)}), 0);
    // The refused array was white, so a write that had reached the last texel would show 1.0 here
    // where the old red is 7/8 = 0.875.
    EXPECT_NEAR(Colors(Api().getPixels(wrapper, 0, 0, 4, 2, 0))[7].r, written[7].r, 1.0f / 255.0f);

    // Five columns do not fit a width of four, and a negative width is refused with the same
    // exception class. The message is left out of the comparison.
    EXPECT_EQ(Catch([&] { Api().getPixels(wrapper, 0, 0, 5, 2, 0); }).name, "ArgumentException");
    EXPECT_EQ(Catch([&] { Api().getPixels(wrapper, 0, 0, -1, 2, 0); }).name, "ArgumentException");
}

// Once no longer readable, every pixel binding of both kinds raises; a null
// or destroyed receiver raises the empty null reference first.
TEST_F(TextureBindingTest, UnreadableOrMissingTexturesRaise)
{
    Obj texture = MakeTexture(4, 4);
    // The second flag gives up readability. This call itself succeeds, because the texture is
    // still readable when it starts; the calls after it are the ones that raise.
    Api().apply2D(texture, false, true);
    Obj volume = NewWrapper<Texture3DClass>();
    Api().create3D(volume, 2, 2, 2, kTexFormatRGBA32, false);
    ASSERT_NE(ScriptingObjectGetCachedPtr(volume), nullptr);
    // The volume was not made by MakeTexture, so it needs the name the expected message contains.
    static_cast<Texture3D*>(ScriptingObjectGetCachedPtr(volume))->SetName("Sheet");
    Api().apply3D(volume, false, true);
    EXPECT_FALSE(static_cast<Texture3D*>(ScriptingObjectGetCachedPtr(volume))->IsReadable());

    // The wrapper outlives its texture here, which gives the receiver that is not null but has
    // nothing behind it.
    Obj destroyed = MakeTexture(2, 2);
    DestroyObjectFromScriptingImmediate(ScriptingObjectGetCachedPtr(destroyed));
    // Sixteen colours fill the 4 by 4 texture exactly, so SetPixels has no reason to refuse the
    // array and the exception must come from the receiver.
    Obj colors = ColorArray(std::vector<ColorRGBA>(16));
    ColorRGBA sample;
    // The receiver is a parameter of each call, so the same four calls run against an unreadable,
    // a destroyed and a null texture.
    const struct
    {
        const char* name;
        std::function<void(Obj)> call;
    } calls[] = {
        {"GetPixels", [&](Obj t) { Api().getPixels(t, 0, 0, 1, 1, 0); }},
        {"SetPixels", [&](Obj t) { Api().setPixels(t, 0, 0, 4, 4, colors, 0); }},
        {"GetPixelBilinear", [&](Obj t) { Api().bilinear(t, 0.5f, 0.5f, &sample); }},
        {"Apply", [&](Obj t) { Api().apply2D(t, true, false); }},
    };
    for (const auto& row : calls)
    {
        EXPECT_EQ(Catch([&] { row.call(texture); }), (Raised{"KavelException", kTbNotReadable})) << row.name;
        EXPECT_EQ(Catch([&] { row.call(destroyed); }), (Raised{"NullReferenceException", ""})) << row.name;
        EXPECT_EQ(Catch([&] { row.call(nullptr); }), (Raised{"NullReferenceException", ""})) << row.name;
    }
    EXPECT_EQ(Catch([&] { Api().setPixels3D(volume, colors, 0); }), (Raised{"KavelException", kTbNotReadable}));
    EXPECT_EQ(Catch([&] { Api().apply3D(volume, true, false); }), (Raised{"KavelException", kTbNotReadable}));
}

// Temporaries come from the pool with deferred creation and the depth code
// of their bit count; the colour buffer of a live one creates it, of a
// missing one is the empty record.
TEST_F(TextureBindingTest, TemporariesAndTheirBuffers)
{
    // The rows sit at the edges of the ranges: -8 and 0 bits give no depth, 1 and 16 give the
    // 16-bit format, 17 and 24 the 24-bit format with stencil.
    const struct
    {
        int32_t bits, depthFormat;
    } depths[] = {{-8, kRTDepthNone}, {0, kRTDepthNone},       {1, kRTDepth16},
                  {16, kRTDepth16},   {17, kRTDepth24Stencil}, {24, kRTDepth24Stencil}};
    for (const auto& row : depths)
    {
        Obj wrapper = Api().getTemporary(64, 32, row.bits, kTbRTFormatARGB32, 0, 1);
        auto* texture = static_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(wrapper));
        ASSERT_NE(texture, nullptr) << row.bits;
        EXPECT_EQ(texture->GetDepthFormat(), row.depthFormat) << row.bits;
        EXPECT_FALSE(texture->IsCreated()) << row.bits;
        EXPECT_EQ(Api().rtWidth(wrapper), 64);
        EXPECT_EQ(Api().rtFormat(wrapper), kTbRTFormatARGB32);
        // Giving the texture back in each round is what lets the in-use count after the loop be
        // zero.
        Api().releaseTemporary(wrapper);
    }
    EXPECT_EQ(GetTemporaryRenderTexturePool()->GetInUseCount(), 0u);
    EXPECT_EQ(Api().getTemporary(64, 32, 0, kTbRTFormatARGB32, 0, 3), nullptr) << "three samples are refused";
    Api().releaseTemporary(nullptr);

    Obj live = Api().getTemporary(16, 16, 24, kTbRTFormatARGB32, 0, 1);
    auto* texture = static_cast<RenderTexture*>(ScriptingObjectGetCachedPtr(live));
    ASSERT_NE(texture, nullptr);
    RenderBufferRef buffer;
    Api().colorBuffer(live, &buffer);
    // Checked before the depth buffer is asked for, so it is the colour buffer call that must have
    // created the surfaces.
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(buffer.instanceID, texture->GetInstanceID());
    EXPECT_EQ(buffer.surface, texture->GetColorSurface());
    Api().depthBuffer(live, &buffer);
    EXPECT_EQ(buffer.surface, texture->GetDepthSurface());

    Api().setActive(live);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    // Null is a valid argument: no render texture is active afterwards and the device draws to the
    // back buffer again.
    Api().setActive(nullptr);
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.activeTargets.color[0], m_Device.GetBackBufferColorSurface());

    // Taken while the texture still exists, to serve below as a non-null filler value; it is not
    // used as a surface again.
    const RenderSurfaceHandle surface = texture->GetColorSurface();
    Api().releaseTemporary(live);
    // Releasing hands the texture back to the pool, which may keep it for reuse. DestroyAll then
    // destroys it, which leaves the live wrapper without a texture for the loop below.
    GetTemporaryRenderTexturePool()->DestroyAll();
    for (Obj missing : {live, Obj{nullptr}})
    {
        // The record starts with values that differ from the empty one, so the zero and the null
        // checked afterwards must have been written by the binding and cannot be leftovers.
        buffer = {7, surface};
        EXPECT_EQ(Catch([&] { Api().colorBuffer(missing, &buffer); }).name, "none");
        EXPECT_EQ(buffer.instanceID, 0);
        EXPECT_EQ(buffer.surface, nullptr);
        // The same missing receivers that the colour buffer binding answers quietly make Release
        // raise.
        EXPECT_EQ(Catch([&] { Api().release(missing); }), (Raised{"NullReferenceException", ""}));
    }
}
} // namespace objbind_test
