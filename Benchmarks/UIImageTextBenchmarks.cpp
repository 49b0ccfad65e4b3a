// UI texts and images over the toolkit tests' fake engine, whose text
// generator bindings lay out with the engine's own generator on a warm
// dynamic DejaVu Sans at size 16 (as the real bindings do, without their
// wrapper lookups):
// - Text.OnPopulateMesh of a 500-character label whose text changes every
//   iteration (so it generates), beside TextGenerator.Populate with the same
//   text and settings and one get_verts (goal: at most 2x: the copy into the
//   vertex helper, scaled and pixel-adjusted, costs at most the generation);
// - a sliced image's mesh beside a simple image's (reported only).
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/UITextGeneratorBenchSupport.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UISpriteFakes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace KE = KavelEngine;
namespace UI = KavelEngine::UI;

constexpr int32_t kLabelLength = 500;
// The font, the generator bindings and the label all take this one size, so the glyphs asked for
// are those of the size the font was made with.
constexpr int32_t kFontSize = 16;

// The engine font every script font stands for.
TextRenderingPrivate::Font* g_EngineFont = nullptr;

// Answers the same centred pivot for every RectTransform. The binding is declared with the native
// vector but the value written is the script-side one, so the cast relies on both being two
// floats.
void BenchPivot(ScriptingObject*, Vector2f* out)
{
    *reinterpret_cast<KE::Vector2*>(out) = KE::Vector2{0.5f, 0.5f};
}

// Members are constructed in declaration order, so the object model is running before MetalBench
// is built, and both are up when the constructor body makes the font.
struct UITextBenchWorld
{
    struct ObjectModel
    {
        ObjectModel()
        {
            // These are the native engine classes behind the font and its atlas, distinct from the
            // script types KE::Texture2D and KE::Font that are wrapped further down.
            StartObjectModel(
                {{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
                 {TextRenderingPrivate::Font::kClassID, &TextRenderingPrivate::Font::RegisterClass,
                  &TextRenderingPrivate::Font::InitializeClass, &TextRenderingPrivate::Font::CleanupClass}});
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel objectModel;
    MetalBench metal;
    Texture2D* atlas = nullptr;
    bool started = false;
    UI::Text* label = nullptr;
    srt::String* texts[2] = {nullptr, nullptr};
    UI::Image* sliced = nullptr;
    UI::Image* simple = nullptr;

    UITextBenchWorld()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        g_EngineFont = MakeBenchDejaVuFont(kFontSize, atlas);

        // The font must exist by now, since the bindings are handed its pointer.
        ui_text_bench::RegisterTextGeneratorBindings(g_EngineFont, kFontSize);
        srt::RegisterInternalCall("KavelEngine.RectTransform::INTERNAL_get_pivot(KavelEngine.Vector2&)", &BenchPivot);
        started = uitest::StartUiFakeEngine();
        // Leaving here keeps label, texts, sliced and simple null, which is why each benchmark
        // tests started before it touches them.
        if (!started)
            return;
        uitest::StartUiSpriteFakes();
        uitest::Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Material>(uitest::UiNative()));
        uitest::Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Texture2D>(uitest::UiNative()));

        // The second text differs in its last letter.
        std::string words = ui_text_bench::BenchWords(kLabelLength, 7);
        // Both texts have the same length and share all but one letter, so either turn costs about
        // the same, yet they compare unequal and a layout kept for one cannot serve the other.
        words.back() = 'x';
        texts[0] = uitest::UiKeep(srt::StringNew(words.c_str()));
        words.back() = 'y';
        texts[1] = uitest::UiKeep(srt::StringNew(words.c_str()));

        uitest::UiNode* root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<KE::Canvas>(root, "canvas");
        uitest::UiNode* node = uitest::UiMakeRectNode("label", root);
        node->rect[2] = 400, node->rect[3] = 400;
        uitest::UiAddComponent<KE::CanvasRenderer>(node, "label");
        label = uitest::UiAddComponent<UI::Text>(node, "label");
        label->ctor();
        label->m_FontData->m_Font = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Font>(uitest::UiNative()));
        label->m_FontData->m_FontSize = kFontSize;
        // Lines below the bottom of the rectangle are still laid out, so the vertex count does not
        // depend on the label's height.
        label->m_FontData->m_VerticalOverflow = KE::VerticalWrapMode::Overflow;
        label->set_text(texts[0]);

        uitest::UiSpriteState bordered;
        // A border on all four sides is what lets the sliced image split into nine parts. Both
        // images share this sprite, so the two rows differ only in image type.
        bordered.border = KE::Vector4{10, 10, 10, 10};
        bordered.innerUV = KE::Vector4{0.1f, 0.1f, 0.9f, 0.9f};
        KE::Sprite* sprite = uitest::UiMakeSprite(bordered);
        for (UI::Image** image : {&sliced, &simple})
        {
            uitest::UiNode* imageNode = uitest::UiMakeRectNode("image", root);
            uitest::UiAddComponent<KE::CanvasRenderer>(imageNode, "image");
            *image = uitest::UiAddComponent<UI::Image>(imageNode, "image");
            (*image)->ctor();
            (*image)->m_Sprite = sprite;
        }
        // The other image keeps the type its constructor gave it.
        sliced->m_Type = UI::ImageType::Sliced;
    }
};

// Made on first use and kept to the end of the process: the script
// runtime of the fake engine outlives every engine teardown order, so the
// world is never taken down.
struct UITextBenchWorldHolder
{
    UITextBenchWorld& Get()
    {
        // The static is only a pointer, so at exit nothing destroys the world and StopObjectModel
        // is not called.
        static UITextBenchWorld* world = new UITextBenchWorld();
        return *world;
    }
};
// Holds no state of its own, so its static initialization starts nothing; the engine comes up at
// the first Get.
UITextBenchWorldHolder g_World;

void BM_TextPopulateMesh(benchmark::State& state)
{
    UITextBenchWorld& world = g_World.Get();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    // One helper shared between graphics. It is cleared after the loop so that the next user does
    // not start with this label's vertices.
    UI::VertexHelper* vh = UI::Graphic::get_sharedVertexHelper();
    int32_t turn = 0;
    for (auto _ : state)
    {
        // turn goes 1, 0, 1, and so on. A fresh world holds texts[0], so its first iteration
        // already changes the text.
        world.label->set_text(world.texts[turn ^= 1]);
        world.label->OnPopulateMesh(vh);
        // The label leaves the generator's last four vertices, one quad, out of its mesh: 2,004
        // generated would mean 2,000 in the helper. One quad for each of 500 characters would be
        // 2,000, and the floor of 1,500 leaves room for characters that yield none.
        const int32_t expected = world.label->m_DrawGenerator->get_verts()->get_Count() - 4;
        if (expected < kLabelLength * 3 || vh->get_currentVertCount() != expected)
        {
            // SkipWithError only marks the run as failed and does not leave the loop, so the break
            // has to follow.
            state.SkipWithError("the label's glyphs did not reach the vertex helper");
            break;
        }
    }
    vh->Clear();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLabelLength);
}

void BM_TextGeneratorReference(benchmark::State& state)
{
    UITextBenchWorld& world = g_World.Get();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    const UI::Text* label = world.label;
    const KE::Rect rect = world.label->get_rectTransform()->get_rect();
    // Built from the label itself, so the reference lays out with the same font, size, overflow
    // and extents. It is done once, outside the timed loop.
    const KE::TextGenerationSettings settings = world.label->BuildTextSettings(KE::Vector2{rect.width, rect.height});
    auto* generator = uitest::UiKeep(kvapi::NewObject<KE::TextGenerator>());
    generator->ctor_capacity(kLabelLength);
    int32_t turn = 0;
    for (auto _ : state)
    {
        generator->Populate(world.texts[turn ^= 1], settings);
        // This tests the generator's raw count, without taking off the four vertices the label
        // drops.
        if (generator->get_verts()->get_Count() < kLabelLength * 3)
        {
            state.SkipWithError("the generator laid out no glyphs");
            break;
        }
    }
    (void)label;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLabelLength);
}

// Shared by both image rows. The caller passes the exact vertex count, so an image that falls back
// to another mesh type shows up as an error rather than as a misleading time.
void ImageMesh(benchmark::State& state, UI::Image* image, int32_t vertices)
{
    UI::VertexHelper* vh = UI::Graphic::get_sharedVertexHelper();
    for (auto _ : state)
    {
        image->OnPopulateMesh(vh);
        if (vh->get_currentVertCount() != vertices)
        {
            state.SkipWithError("the image's mesh has another size");
            break;
        }
    }
    vh->Clear();
}

void BM_ImageSlicedMesh(benchmark::State& state)
{
    UITextBenchWorld& world = g_World.Get();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    // Three columns by three rows make nine quads, and with four vertices each that is 36.
    ImageMesh(state, world.sliced, 36);
}

void BM_ImageSimpleMesh(benchmark::State& state)
{
    UITextBenchWorld& world = g_World.Get();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    // A simple image is a single quad of four vertices.
    ImageMesh(state, world.simple, 4);
}
} // namespace

BENCHMARK(BM_TextPopulateMesh);
BENCHMARK(BM_TextGeneratorReference);
// bench-target: BM_TextPopulateMesh <= 2x BM_TextGeneratorReference
BENCHMARK(BM_ImageSlicedMesh);
BENCHMARK(BM_ImageSimpleMesh);
BENCHMARK_MAIN();
