// GUISkin.GetStyle by name over a skin of 20 built-in and 20 custom styles
// (names in mixed case, table built) beside a reference that makes the same
// liveness test of the skin and looks the name up in a std::unordered_map keyed
// by the same UTF-16 names with an ordinal ignore-case hash and equality (the
// runtime's invariant upper-casing, FNV-1a over both bytes of each unit).
// The styles' engine records are stand-ins: the lookup never reaches them.
//
// GUIStyle.CalcSize through the script wrapper and its binding beside the
// engine's measuring function called directly for the same engine style,
// both converting the same script-side content in each iteration, on a warm
// dynamic DejaVu Sans and the engine's text mesh cache (goal: at most 1.2x).
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

struct ColorRGBA;

namespace
{
using KavelEngine::GUISkin;
using KavelEngine::GUIStyle;
using kvapi::FromBinding;

constexpr int kCustomStyles = 20;

// Stand-in style records: a name and eight states of two words each.
struct BenchStyle
{
    std::string name;
    intptr_t states[8][5] = {};
};
BenchStyle& BenchStyleOf(ScriptingObject* self)
{
    return *reinterpret_cast<BenchStyle*>(FromBinding<GUIStyle>(self)->m_Ptr.value);
}
void BenchStyleInit(ScriptingObject* self)
{
    FromBinding<GUIStyle>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new BenchStyle);
}
ScriptingObject* BenchStyleGetName(ScriptingObject* self)
{
    return kvapi::ToBinding(srt::StringNew(BenchStyleOf(self).name.c_str()));
}
void BenchStyleSetName(ScriptingObject* self, ScriptingObject* name)
{
    BenchStyleOf(self).name = srt::StringToUTF8(FromBinding<srt::String>(name));
}
void BenchStyleSetBool(ScriptingObject*, bool) {}
void* BenchStyleStatePtr(ScriptingObject* self, int32_t index)
{
    return BenchStyleOf(self).states[index];
}
ScriptingObject* BenchStateBackground(ScriptingObject*)
{
    return nullptr;
}
void BenchStateColor(ScriptingObject*, const ColorRGBA*) {}

// The names looked up: the built-in slots' and the custom styles', in mixed case.
std::vector<std::string> LookupNames()
{
    std::vector<std::string> names = {"BOX",         "Button",     "toggle",          "LaBeL",
                                      "textfield",   "TextArea",   "WINDOW",          "horizontalslider",
                                      "VerticalSlider", "scrollview"};
    for (int i = 0; i < kCustomStyles; ++i)
        names.push_back((i % 2 ? "CUSTOM" : "custom") + std::to_string(i));
    return names;
}

struct BenchSkin
{
    GUISkin* skin = nullptr;
    std::vector<srt::String*> names;
    std::vector<uint32_t> roots;
};

BenchSkin* StartSkin()
{
    static BenchSkin* bench = []() -> BenchSkin*
    {
        kvapi::DeclareKavelEngineImage();
        if (!srt::Start("Kavel Benchmark Domain"))
            return nullptr;
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Init", &BenchStyleInit);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_name", &BenchStyleGetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_name", &BenchStyleSetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight", &BenchStyleSetBool);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &BenchStyleStatePtr);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternal", &BenchStateBackground);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::INTERNAL_set_textColor", &BenchStateColor);
        auto* result = new BenchSkin;
        static int64_t native[2] = {};
        GUISkin* skin = kvapi::NewObject<GUISkin>();
        skin->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
        result->roots.push_back(srt::GCHandleNew(skin));
        GUIStyle* error = GUISkin::get_errorStyle();
        (void)error;
        auto* settings = kvapi::NewObject<KavelEngine::GUISettings>();
        settings->ctor();
        skin->m_Settings = settings;
        auto* custom = srt::Array<GUIStyle*>::New(kCustomStyles);
        for (int i = 0; i < kCustomStyles; ++i)
        {
            GUIStyle* style = kvapi::NewObject<GUIStyle>();
            style->ctor();
            style->set_name(srt::StringNew(("Custom" + std::to_string(i)).c_str()));
            custom->data()[i] = style;
        }
        skin->m_CustomStyles = custom;
        skin->RebuildStyleTable();
        result->skin = skin;
        for (const std::string& name : LookupNames())
        {
            srt::String* s = srt::StringNew(name.c_str());
            result->roots.push_back(srt::GCHandleNew(s));
            result->names.push_back(s);
        }
        return result;
    }();
    return bench;
}

void BM_ScriptSkinGetStyle(benchmark::State& state)
{
    BenchSkin* bench = StartSkin();
    if (bench == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    size_t found = 0, next = 0;
    for (auto _ : state)
    {
        GUIStyle* style = bench->skin->GetStyle(bench->names[next]);
        found += style != GUISkin::s_ErrorStyle;
        benchmark::DoNotOptimize(style);
        next = next + 1 == bench->names.size() ? 0 : next + 1;
    }
    if (found != static_cast<size_t>(state.iterations()))
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptSkinGetStyle);

using U16 = std::basic_string<char16_t, std::char_traits<char16_t>, sys::Allocator<char16_t>>;
struct IgnoreCaseHash
{
    size_t operator()(const U16& s) const
    {
        uint32_t h = 2166136261u;
        for (char16_t c : s)
        {
            const char16_t u = srt::ToUpperInvariant(c);
            h = (h ^ (u & 0xFF)) * 16777619u;
            h = (h ^ (u >> 8)) * 16777619u;
        }
        return h & 0x7FFFFFFF;
    }
};
struct IgnoreCaseEqual
{
    bool operator()(const U16& a, const U16& b) const
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (srt::ToUpperInvariant(a[i]) != srt::ToUpperInvariant(b[i]))
                return false;
        return true;
    }
};

U16 Utf16(const std::string& ascii)
{
    return U16(ascii.begin(), ascii.end());
}

void BM_ReferenceSkinGetStyle(benchmark::State& state)
{
    const char* builtIn[] = {"box", "button", "toggle", "label", "textField", "textArea", "window",
                             "horizontalSlider", "horizontalSliderThumb", "verticalSlider", "verticalSliderThumb",
                             "horizontalScrollbar", "horizontalScrollbarThumb", "horizontalScrollbarLeftButton",
                             "horizontalScrollbarRightButton", "verticalScrollbar", "verticalScrollbarThumb",
                             "verticalScrollbarUpButton", "verticalScrollbarDownButton", "scrollView"};
    std::unordered_map<U16, void*, IgnoreCaseHash, IgnoreCaseEqual, sys::Allocator<std::pair<const U16, void*>>> table;
    static int styles[40];
    int n = 0;
    for (const char* name : builtIn)
        table[Utf16(name)] = &styles[n++];
    for (int i = 0; i < kCustomStyles; ++i)
        table[Utf16("Custom" + std::to_string(i))] = &styles[n++];
    sys::vector<U16> names;
    for (const std::string& name : LookupNames())
        names.push_back(Utf16(name));
    static int64_t native[2] = {};
    struct Wrapper
    {
        intptr_t nativePtr;
    } skin{reinterpret_cast<intptr_t>(native)};
    Wrapper* volatile skinRef = &skin;
    size_t found = 0, next = 0;
    for (auto _ : state)
    {
        void* style = nullptr;
        if (skinRef->nativePtr != 0)
        {
            auto it = table.find(names[next]);
            style = it != table.end() ? it->second : nullptr;
        }
        found += style != nullptr;
        benchmark::DoNotOptimize(style);
        next = next + 1 == names.size() ? 0 : next + 1;
    }
    if (found != static_cast<size_t>(state.iterations()))
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReferenceSkinGetStyle);
// bench-target: BM_ScriptSkinGetStyle <= 2x BM_ReferenceSkinGetStyle

// One engine style with the font, the script style that owns it and the
// script content measured.
struct MeasureWorld
{
    TextObjectModel objectModel;
    MetalBench metal;
    Texture2D* atlas = nullptr;
    ::GUIStyle record;
    GUIStyle* style = nullptr;
    KavelEngine::GUIContent* content = nullptr;
    std::vector<uint32_t> roots;

    MeasureWorld()
    {
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRenderingPrivate::TextRenderingModule::Create();
        CreateGUIStates();
        record.font = MakeBenchDejaVuFont(16, atlas)->GetInstanceID();
        record.padding = {4, 4, 2, 2};
        // The skin's fakes are resolved first; the measuring binding is the engine's.
        StartSkin();
        RegisterGUIStyleBindings();
        style = kvapi::NewObject<GUIStyle>();
        style->m_Ptr.value = reinterpret_cast<intptr_t>(&record);
        roots.push_back(srt::GCHandleNew(style));
        content = kvapi::NewObject<KavelEngine::GUIContent>();
        content->m_Text = srt::StringNew("Measured label");
        roots.push_back(srt::GCHandleNew(content));
    }
};

MeasureWorld* StartMeasuring()
{
    static MeasureWorld* world = StartSkin() != nullptr ? new MeasureWorld : nullptr;
    return world;
}

void BM_ScriptStyleCalcSize(benchmark::State& state)
{
    MeasureWorld* world = StartMeasuring();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    KavelEngine::Vector2 size{};
    for (auto _ : state)
    {
        size = world->style->CalcSize(world->content);
        benchmark::DoNotOptimize(size);
    }
    if (!(size.x > 8 && size.y > 4))
        state.SkipWithError("the label was not measured");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptStyleCalcSize);

// The reference: the same conversion and the engine's measuring, called directly.
void BM_EngineStyleCalcSize(benchmark::State& state)
{
    MeasureWorld* world = StartMeasuring();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    ScriptingObjectPtr content = reinterpret_cast<ScriptingObjectPtr>(world->content);
    Vector2f size(0, 0);
    for (auto _ : state)
    {
        size = world->record.CalcSize(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()));
        benchmark::DoNotOptimize(size);
    }
    if (!(size.x > 8 && size.y > 4))
        state.SkipWithError("the label was not measured");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EngineStyleCalcSize);
// bench-target: BM_ScriptStyleCalcSize <= 1.2x BM_EngineStyleCalcSize
} // namespace

BENCHMARK_MAIN();
