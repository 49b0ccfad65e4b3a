// The input field's label update over the toolkit tests' fake engine, whose
// text generator bindings lay out with the engine's own generator on a warm
// dynamic DejaVu Sans at size 16:
// - the label update of a focused 1,000-character single-line field with the
//   caret at the end, whose text changes every iteration (so it generates),
//   beside TextGenerator.Populate with the same text and settings and one
//   read of its characters (goal: at most 1.5x: the draw-range walk and the
//   label string on top of the generation).
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/UITextGeneratorBenchSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"
#include "UIToolkit/Tests/UIInputFieldFakes.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
namespace KE = KavelEngine;
namespace UI = KavelEngine::UI;

constexpr int32_t kTextLength = 1000;
constexpr int32_t kFontSize = 16;
constexpr float kFieldWidth = 300.0f;

struct InputFieldBenchWorld
{
    TextObjectModel objectModel;
    MetalBench metal;
    Texture2D* atlas = nullptr;
    bool started = false;
    UI::InputField* field = nullptr;
    UI::Text* label = nullptr;
    srt::String* texts[2] = {nullptr, nullptr};

    InputFieldBenchWorld()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        ui_text_bench::RegisterTextGeneratorBindings(MakeBenchDejaVuFont(kFontSize, atlas), kFontSize);
        started = uitest::StartUiFakeEngine();
        if (!started)
            return;
        uitest::RegisterFakeInput();
        uitest::StartUiInputFieldFakes();
        uitest::FieldIn().platform = 13; // typed in place
        uitest::Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Material>(uitest::UiNative()));
        uitest::Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Texture2D>(uitest::UiNative()));

        // The second text differs in its last letter.
        std::string words = ui_text_bench::BenchWords(kTextLength, 11);
        words.back() = 'x';
        texts[0] = uitest::UiKeep(srt::StringNew(words.c_str()));
        words.back() = 'y';
        texts[1] = uitest::UiKeep(srt::StringNew(words.c_str()));

        uitest::UiNode* root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<KE::Canvas>(root, "canvas");
        uitest::UiNode* fieldNode = uitest::UiMakeRectNode("field", root);
        uitest::UiNode* textNode = uitest::UiMakeRectNode("text", fieldNode);
        textNode->rect[2] = kFieldWidth, textNode->rect[3] = 30;
        uitest::UiAddComponent<KE::CanvasRenderer>(textNode, "text");
        label = uitest::UiAddComponent<UI::Text>(textNode, "text");
        label->ctor();
        label->m_FontData->m_Font = uitest::UiKeep(scriptapi_test::NewWrapper<KE::Font>(uitest::UiNative()));
        label->m_FontData->m_FontSize = kFontSize;
        label->m_FontData->m_HorizontalOverflow = KE::HorizontalWrapMode::Overflow;
        field = uitest::UiAddComponent<UI::InputField>(fieldNode, "field");
        field->ctor();
        field->m_TextComponent = label;
        field->m_CaretBlinkRate = 0.0f;
        field->m_AllowInput = true; // focused: the window follows the caret
        field->m_Text = texts[0];
        field->m_CaretPosition = field->m_CaretSelectPosition = kTextLength;
        // The caret lies past the window, which then scrolls to show it.
        field->m_DrawStart = 0;
        field->m_DrawEnd = 0;
    }
};

// Made on first use and kept to the end of the process: the script runtime
// of the fake engine outlives every engine teardown order.
InputFieldBenchWorld& World()
{
    static InputFieldBenchWorld* world = new InputFieldBenchWorld();
    return *world;
}

void BM_InputFieldLabelUpdate(benchmark::State& state)
{
    InputFieldBenchWorld& world = World();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    int32_t turn = 0;
    for (auto _ : state)
    {
        world.field->m_Text = world.texts[turn ^= 1];
        world.field->ForceLabelUpdate();
        const int32_t shown = world.label->get_text()->length;
        if (world.field->m_DrawEnd != kTextLength || shown <= 0 || shown >= kTextLength ||
            world.field->m_DrawStart != kTextLength - shown)
        {
            state.SkipWithError("the label did not show the window at the caret");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTextLength);
}

void BM_InputFieldGeneratorReference(benchmark::State& state)
{
    InputFieldBenchWorld& world = World();
    if (!world.started)
        return state.SkipWithError("the fake engine did not start");
    const KE::Rect rect = world.label->get_rectTransform()->get_rect();
    KE::TextGenerationSettings settings = world.label->BuildTextSettings(KE::Vector2{rect.width, rect.height});
    settings.generateOutOfBounds = true;
    auto* generator = uitest::UiKeep(kvapi::NewObject<KE::TextGenerator>());
    generator->ctor();
    int32_t turn = 0;
    for (auto _ : state)
    {
        generator->Populate(world.texts[turn ^= 1], settings);
        if (generator->get_characters()->get_Count() < kTextLength)
        {
            state.SkipWithError("the generator laid out no characters");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTextLength);
}
} // namespace

BENCHMARK(BM_InputFieldLabelUpdate);
BENCHMARK(BM_InputFieldGeneratorReference);
// bench-target: BM_InputFieldLabelUpdate <= 1.5x BM_InputFieldGeneratorReference
BENCHMARK_MAIN();
