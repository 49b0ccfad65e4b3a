// The renderer, sprite, sprite-renderer, sprite-measurement and
// sorting-layer bindings called as script code calls them, on real sprite
// renderers in the renderer scene.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ObjectBindingTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture/Texture2D.h"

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

// The wrapper classes the engine looks up for these engine classes.
struct RbRendererClass : scripting_test::Component
{
    KV_CLASS(RbRendererClass);
};
// Derives from the renderer wrapper, so the Renderer bindings apply to a sprite renderer's script
// object as well. RegisterClass below repeats the same base through extends; the two have to
// change together.
struct RbSpriteRendererClass : RbRendererClass
{
    KV_CLASS(RbSpriteRendererClass);
};
struct RbSpriteClass : scripting_test::EngineObject
{
    KV_CLASS(RbSpriteClass);
};
struct RbMaterialClass : scripting_test::EngineObject
{
    KV_CLASS(RbMaterialClass);
};
struct RbTexture2DClass : behaviour_test::TextureClass
{
    KV_CLASS(RbTexture2DClass);
};
void RbRendererClass::RegisterClass(ClassBuilder<RbRendererClass>& c)
{
    c.extends<scripting_test::Component>();
}
void RbSpriteRendererClass::RegisterClass(ClassBuilder<RbSpriteRendererClass>& c)
{
    c.extends<RbRendererClass>();
}
void RbSpriteClass::RegisterClass(ClassBuilder<RbSpriteClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void RbMaterialClass::RegisterClass(ClassBuilder<RbMaterialClass>& c)
{
    c.extends<scripting_test::EngineObject>();
}
void RbTexture2DClass::RegisterClass(ClassBuilder<RbTexture2DClass>& c)
{
    c.extends<behaviour_test::TextureClass>();
}
// The registered names have to agree with those in the binding signatures of RbApi, for instance
// "KavelEngine" and "Sprite" for KavelEngine.Sprite. The C++ names with their Rb prefix don't
// matter to the lookup.
const ImageRegistration kRendererBindingImage[] = {[](ImageBuilder& image)
                                                   {
                                                       image.add<RbRendererClass>("KavelEngine", "Renderer");
                                                       image.add<RbSpriteRendererClass>("KavelEngine",
                                                                                        "SpriteRenderer");
                                                       image.add<RbSpriteClass>("KavelEngine", "Sprite");
                                                       image.add<RbMaterialClass>("KavelEngine", "Material");
                                                       image.add<RbTexture2DClass>("KavelEngine", "Texture2D");
                                                   }};
// Runs during static initialisation, so the image is declared before a test can start the runtime.
// The comma expression merely gives the call a value to initialise the constant with. SetUp lists
// the same dll name, and skips if the classes are not there.
const bool g_RendererBindingImageAtStart = (DeclareImage("KavelEngineRenderers.dll", kRendererBindingImage, 1), true);

using RbGetBool = bool(Obj);
using RbSetBool = void(Obj, bool);
using RbGetObject = Obj(Obj);
using RbSetObject = void(Obj, Obj);
using RbGetInt = int32_t(Obj);
using RbSetInt = void(Obj, int32_t);
using RbCreate = Obj(Obj, const Rectf*, const Vector2f*, float, uint32_t, int32_t, const Vector4f*);
using RbGetRect = void(Obj, Rectf*);
using RbGetVector4 = void(Obj, Vector4f*);
using RbGetVector2 = void(Obj, Vector2f*);
using RbGetColor = void(Obj, ColorRGBA*);
using RbSetColor = void(Obj, const ColorRGBA*);
using RbLayerValue = int32_t(int32_t);

// Function pointers to the bindings, looked up by their full script signature when the struct is
// constructed. The pointer type and the signature text describe the same call and must be kept in
// step: a by-reference parameter such as KavelEngine.Rect& is a pointer on the C++ side, and an
// instance method takes its object as the first argument.
struct RbApi
{
    RbGetBool* getEnabled = CheckedBinding<RbGetBool>("KavelEngine.Renderer::get_enabled()");
    RbSetBool* setEnabled = CheckedBinding<RbSetBool>("KavelEngine.Renderer::set_enabled(System.Boolean)");
    RbGetObject* getMaterial = CheckedBinding<RbGetObject>("KavelEngine.Renderer::get_material()");
    RbGetObject* getSharedMaterial = CheckedBinding<RbGetObject>("KavelEngine.Renderer::get_sharedMaterial()");
    RbSetObject* setSharedMaterial =
        CheckedBinding<RbSetObject>("KavelEngine.Renderer::set_sharedMaterial(KavelEngine.Material)");
    RbGetObject* getLayerName = CheckedBinding<RbGetObject>("KavelEngine.Renderer::get_sortingLayerName()");
    RbSetObject* setLayerName =
        CheckedBinding<RbSetObject>("KavelEngine.Renderer::set_sortingLayerName(System.String)");
    RbGetInt* getLayerID = CheckedBinding<RbGetInt>("KavelEngine.Renderer::get_sortingLayerID()");
    RbSetInt* setLayerID = CheckedBinding<RbSetInt>("KavelEngine.Renderer::set_sortingLayerID(System.Int32)");
    RbGetInt* getOrder = CheckedBinding<RbGetInt>("KavelEngine.Renderer::get_sortingOrder()");
    RbSetInt* setOrder = CheckedBinding<RbSetInt>("KavelEngine.Renderer::set_sortingOrder(System.Int32)");
    // The enum KavelEngine.SpriteMeshType travels as the int32_t of RbCreate. Rect, pivot and
    // border are passed by address, while the two numbers between them go by value.
    RbCreate* createSprite = CheckedBinding<RbCreate>(
        "KavelEngine.Sprite::INTERNAL_CALL_Create(KavelEngine.Texture2D,KavelEngine.Rect&,KavelEngine.Vector2&,"
        "System.Single,System.UInt32,KavelEngine.SpriteMeshType,KavelEngine.Vector4&)");
    RbGetRect* spriteRect = CheckedBinding<RbGetRect>("KavelEngine.Sprite::INTERNAL_get_rect(KavelEngine.Rect&)");
    RbGetRect* textureRect =
        CheckedBinding<RbGetRect>("KavelEngine.Sprite::INTERNAL_get_textureRect(KavelEngine.Rect&)");
    RbGetVector4* border =
        CheckedBinding<RbGetVector4>("KavelEngine.Sprite::INTERNAL_get_border(KavelEngine.Vector4&)");
    RbGetObject* spriteTexture = CheckedBinding<RbGetObject>("KavelEngine.Sprite::get_texture()");
    // These two DataUtility functions name the sprite as an explicit parameter, which gives them
    // the same C++ shape as an instance getter, so the getter types are reused.
    RbGetVector2* minSize = CheckedBinding<RbGetVector2>(
        "KavelEngine.Sprites.DataUtility::Internal_GetMinSize(KavelEngine.Sprite,KavelEngine.Vector2&)");
    RbGetVector4* outerUV = CheckedBinding<RbGetVector4>(
        "KavelEngine.Sprites.DataUtility::INTERNAL_CALL_GetOuterUV(KavelEngine.Sprite,KavelEngine.Vector4&)");
    RbGetObject* getSprite = CheckedBinding<RbGetObject>("KavelEngine.SpriteRenderer::GetSprite_INTERNAL()");
    RbSetObject* setSprite =
        CheckedBinding<RbSetObject>("KavelEngine.SpriteRenderer::SetSprite_INTERNAL(KavelEngine.Sprite)");
    RbGetColor* getColor =
        CheckedBinding<RbGetColor>("KavelEngine.SpriteRenderer::INTERNAL_get_color(KavelEngine.Color&)");
    RbSetColor* setColor =
        CheckedBinding<RbSetColor>("KavelEngine.SpriteRenderer::INTERNAL_set_color(KavelEngine.Color&)");
    // Takes a layer id alone, with no object in front.
    RbLayerValue* layerValue =
        CheckedBinding<RbLayerValue>("KavelEngine.SortingLayer::GetLayerValueFromID(System.Int32)");
};

// Writes x, y, width and height as whole numbers, so a comparison needs no float formatting. The
// cast cuts fractions off: 32.9 would read as 32, which makes this fit for whole-number rectangles
// only.
std::string RbText(const Rectf& rect)
{
    std::string text;
    for (float value : {rect.x, rect.y, rect.width, rect.height})
        text += (text.empty() ? "" : ",") + std::to_string(static_cast<int>(value));
    return text;
}

class RendererBindingTest : public ObjectBindingTest
{
protected:
    void SetUp() override
    {
        // The engine classes are registered ahead of the base SetUp, so they are known by the time
        // it runs. Base classes come before the classes derived from them: Texture before
        // Texture2D, and Renderer before SpriteRenderer.
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(::Texture::kClassID, &::Texture::RegisterClass, &::Texture::InitializeClass, nullptr,
                               &::Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                               &Renderer::PostInitializeClass, &Renderer::CleanupClass);
        RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass,
                               &SpriteRenderer::InitializeClass, nullptr, &SpriteRenderer::CleanupClass);
        ObjectBindingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // One class stands for the whole image here, because the five wrapper classes are added
        // together by a single registration function.
        if (ClassOf<RbSpriteClass>() == nullptr)
            GTEST_SKIP() << "the runtime started without the renderer binding image";
        scripting_test::SwitchAssemblies(*m_Manager,
                                         {"KavelEngine.dll", "KavelEngineBehaviours.dll", "Behaviours.dll",
                                          "ObjectBindings.dll", "KavelEngineRenderers.dll"});
        // The bindings are looked up here, after the assembly switch. The check that follows stops
        // the test if the lookup reported a failure, before a test body calls through one of the
        // pointers.
        m_Api.emplace();
        ASSERT_FALSE(HasFailure());
    }
    void TearDown() override
    {
        // Renderers leave the scene, and the pending renderer work is processed, before the base
        // class takes down the objects. The list holds plain pointers that are used here, so a
        // test must not destroy a renderer it got from MakeRenderer. After a skipped SetUp the
        // list is empty and the loop does nothing.
        for (SpriteRenderer* renderer : m_Renderers)
            renderer->RemoveFromScene();
        Renderer::ProcessPendingRenderers(true);
        ObjectBindingTest::TearDown();
    }

    const RbApi& Api() const { return *m_Api; }
    // Builds a sprite renderer on a new game object of its own. Defaults are set before the
    // component is attached, and the pointer is noted so that TearDown can take the renderer out
    // of the scene; one created in another way would miss that step.
    SpriteRenderer& MakeRenderer()
    {
        GameObject* gameObject = MakeGameObject("Shape");
        auto* renderer = static_cast<SpriteRenderer*>(::Object::Produce(SpriteRenderer::kClassID));
        renderer->ResetToDefaults();
        gameObject->AddComponentInternal(renderer);
        m_Renderers.push_back(renderer);
        return *renderer;
    }
    static Texture2D& MakeTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = Texture2D::CreateForScript(width, height, kTexFormatRGBA32, false, false, 0);
        // EXPECT rather than ASSERT, since GoogleTest's fatal assertions can be used only in
        // functions returning void.
        EXPECT_NE(texture, nullptr);
        return *texture;
    }
    // Fixes the pivot at the centre and the numeric arguments, leaving texture, rectangle and
    // border to the test. It goes through the script binding, so a refused rectangle raises a
    // script exception and callers expecting that wrap the call in Catch.
    Obj CreateSprite(Obj texture, const Rectf& rect, const Vector4f& border = Vector4f(0, 0, 0, 0))
    {
        const Vector2f pivot(0.5f, 0.5f);
        return Api().createSprite(texture, &rect, &pivot, 100.0f, 0, 0, &border);
    }

    // Optional because the lookups run on construction, and GoogleTest constructs the fixture
    // before SetUp has prepared the runtime.
    std::optional<RbApi> m_Api;
    std::vector<SpriteRenderer*> m_Renderers;
};
} // namespace

// The sorting order keeps its low 16 bits as a signed number; the enabled
// flag goes through the renderer's setter.
TEST_F(RendererBindingTest, SortingOrderKeepsSixteenSignedBits)
{
    Obj renderer = WrapperOf(&MakeRenderer());
    // Values outside -32768 to 32767 wrap by 65536: 70000 - 65536 = 4464, 40000 - 65536 = -25536
    // and -32769 + 65536 = 32767. The last two rows are the limits themselves, which come back
    // unchanged.
    const struct
    {
        int32_t set, read;
    } rows[] = {{-5, -5}, {70000, 4464}, {40000, -25536}, {-32769, 32767}, {32767, 32767}, {-32768, -32768}};
    for (const auto& row : rows)
    {
        Api().setOrder(renderer, row.set);
        EXPECT_EQ(Api().getOrder(renderer), row.read) << row.set;
    }
    // A new renderer starts enabled, so setting false is a real change. The result is read from
    // the engine object behind the wrapper, which shows that the setter reached it without relying
    // on the getter binding.
    EXPECT_TRUE(Api().getEnabled(renderer));
    Api().setEnabled(renderer, false);
    EXPECT_FALSE(static_cast<Renderer*>(ScriptingObjectGetCachedPtr(renderer))->GetEnabled());

    // Sorting layers: the default layer's name and id, and values by id.
    EXPECT_EQ(Text(Api().getLayerName(renderer)), "Default");
    EXPECT_EQ(Api().getLayerID(renderer), 0);
    EXPECT_EQ(Api().layerValue(0), 0);
    // An unknown id gives the same value as the default layer, so a caller can't tell the two
    // apart by value.
    EXPECT_EQ(Api().layerValue(123456), 0) << "an id that names no layer";

    // A null object raises the script exception with an empty message instead of reaching the
    // engine.
    EXPECT_EQ(Catch([&] { Api().setOrder(nullptr, 1); }), (Raised{"NullReferenceException", ""}));
}

// The shared material is slot 0 (null without slots; setting one makes a
// slot); the renderer's own material is made once and then kept.
TEST_F(RendererBindingTest, SharedAndOwnMaterials)
{
    SpriteRenderer& engine = MakeRenderer();
    // Removes the slots first, to reach the case where there is no slot 0 to read.
    engine.SetMaterialCount(0);
    Obj renderer = WrapperOf(&engine);
    EXPECT_EQ(Api().getSharedMaterial(renderer), nullptr);

    Material* shared = Material::CreateMaterial(nullptr, 0);
    shared->SetName("Shared");
    Api().setSharedMaterial(renderer, WrapperOf(shared));
    EXPECT_EQ(engine.GetMaterialCount(), 1);
    // Wrappers are compared by identity: asking twice for the same material has to give the same
    // script object.
    EXPECT_EQ(Api().getSharedMaterial(renderer), WrapperOf(shared));

    // Asking for the own material changes the renderer: the new instance replaces "Shared" in slot
    // 0, so from here on the shared getter returns the instance too.
    Obj own = Api().getMaterial(renderer);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, WrapperOf(shared));
    EXPECT_EQ(Api().getMaterial(renderer), own) << "made once";
    EXPECT_EQ(Api().getSharedMaterial(renderer), own) << "the instance takes slot 0";

    // Setting null empties the slot but does not remove it: the count stays 1 and the slot holds
    // 0.
    Api().setSharedMaterial(renderer, nullptr);
    EXPECT_EQ(engine.GetMaterialCount(), 1);
    EXPECT_EQ(engine.GetMaterial(0), 0);

    // Without a slot or a shared material, the getter still makes a slot, just as the setter did
    // above.
    SpriteRenderer& empty = MakeRenderer();
    empty.SetMaterialCount(0);
    Api().getMaterial(WrapperOf(&empty));
    EXPECT_EQ(empty.GetMaterialCount(), 1);
}

// A sprite fits its texture or is refused with the argument exception; a
// null texture gives null; the renderer shows it with its tint.
TEST_F(RendererBindingTest, SpritesAreCutFromTexturesAndShown)
{
    Obj texture = WrapperOf(&MakeTexture(64, 32));
    EXPECT_EQ(CreateSprite(nullptr, Rectf(0, 0, 8, 8)), nullptr);
    // 33 + 32 = 65 passes the texture's width of 64 by one, so the sprite is refused. The sprite
    // below starts at 32 and ends at exactly 64, which is allowed.
    EXPECT_EQ(Catch([&] { CreateSprite(texture, Rectf(33, 0, 32, 32)); }),
              (Raised{"ArgumentException",
                      "Could not create sprite (33.000000, 0.000000, 32.000000, 32.000000) from a 64x32 texture."}));

    Obj sprite = CreateSprite(texture, Rectf(32, 0, 32, 32), Vector4f(1, 2, 3, 4));
    ASSERT_NE(sprite, nullptr) << "ends exactly at the right edge";
    Rectf rect;
    Api().spriteRect(sprite, &rect);
    EXPECT_EQ(RbText(rect), "32,0,32,32");
    // Cleared so that the values left by spriteRect can't satisfy the next check if textureRect
    // writes nothing.
    rect = Rectf(0, 0, 0, 0);
    Api().textureRect(sprite, &rect);
    EXPECT_EQ(RbText(rect), "32,0,32,32");
    Vector4f border;
    Api().border(sprite, &border);
    EXPECT_EQ(border, Vector4f(1, 2, 3, 4));
    // The smallest size is what the borders take up: 1 + 3 = 4 across and 2 + 4 = 6 down, from the
    // border (1, 2, 3, 4).
    Vector2f minSize;
    Api().minSize(sprite, &minSize);
    EXPECT_EQ(minSize, Vector2f(4, 6));
    // The rectangle's corners divided by the texture size: 32 / 64 = 0.5 and 0 / 32 = 0 for the
    // first, 64 / 64 = 1 and 32 / 32 = 1 for the second.
    Vector4f uv;
    Api().outerUV(sprite, &uv);
    EXPECT_EQ(uv, Vector4f(0.5f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(Api().spriteTexture(sprite), texture);

    // Packed into an atlas but not as a rectangle: no texture rectangle.
    auto* engineSprite = static_cast<Sprite*>(ScriptingObjectGetCachedPtr(sprite));
    // Changes the live render data behind the script object, so the binding sees it at the next
    // call. Just the packed bit is touched, and it is cleared again before the sprite goes to a
    // renderer.
    engineSprite->GetRenderData().settingsRaw |= kSpritePackedBit;
    EXPECT_EQ(Catch([&] { Api().textureRect(sprite, &rect); }),
              (Raised{"KavelException", "Sprite is not rectangle-packed. TextureRect is invalid."}));
    engineSprite->GetRenderData().settingsRaw &= ~kSpritePackedBit;

    Obj renderer = WrapperOf(&MakeRenderer());
    Api().setSprite(renderer, sprite);
    EXPECT_EQ(Api().getSprite(renderer), sprite);
    // Red, green and blue differ, so swapped channels would fail the comparison.
    const ColorRGBA tint(1.0f, 0.5f, 0.25f, 1.0f);
    Api().setColor(renderer, &tint);
    ColorRGBA read;
    Api().getColor(renderer, &read);
    EXPECT_EQ(read, tint);
    // Null is a valid sprite to set: it clears the renderer's sprite, and the getter then returns
    // null without raising.
    Api().setSprite(renderer, nullptr);
    EXPECT_EQ(Api().getSprite(renderer), nullptr);
}
} // namespace objbind_test
