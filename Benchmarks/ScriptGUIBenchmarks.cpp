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
//
// GUILayoutUtility.LayoutAll of a tree of 1,000 cells in three levels of
// containers (10 rows of 10 columns of 10 cells, styled with paddings and
// margins) beside a plain function over the same tree flattened into arrays
// that does the same measuring and placing arithmetic and reads the same
// margins, paddings, fixed sizes and stretch flags through the same engine
// bindings (goal: at most 2x: virtual dispatch and the managed child lists).
//
// SendMouseEvents.DoSendMouseEvents with four cameras (one with a GUI layer)
// and the mouse over nothing, beside a flat loop that makes the same engine
// calls per camera and sends no message (goal: at most 1.3x). The engine
// functions are stand-ins that answer at once, so that both rows measure the
// script side's own cost.
#include "Benchmarks/DejaVuFontSupport.h"
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/MetalBenchFixture.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIElements.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/Pass/GUILayout.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Platform/SendMouseEvents.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIBindings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <typeinfo>
#include <string>
#include <vector>

// Runs four pairs of benchmarks in one process, each putting a script-side path beside a reference
// that does comparable work. The script-side worlds are built once, in function-local statics
// behind the Start functions, and they lean on each other: measuring and mouse events start the
// runtime through StartSkin, and layout goes through measuring. These worlds are never deleted,
// because script objects hold raw addresses of records inside them. After its timed loop each
// benchmark checks a result or a call count, and it reports an error when the work was not done.
struct ColorRGBA;
struct Ray;
struct Rectf;
struct Vector3f;

// The inset bindings, registered by the scripting library's value-handle list.
void RegisterRectOffsetBindings();

namespace
{
using KavelEngine::GUISkin;
using KavelEngine::GUIStyle;
using kvapi::FromBinding;

// Also sizes the reference lookup: its array has 40 slots, 20 built-in names plus these 20, so
// raising this count needs a larger array there.
constexpr int kCustomStyles = 20;

// Stand-in style records: a name and eight states of two words each.
struct BenchStyle
{
    std::string name;
    // BenchStyleStatePtr hands out the address of a row, so a record must stay where it is while a
    // script state may still refer to it. Records are allocated one by one and never deleted.
    intptr_t states[8][5] = {};
};
// Valid just for styles whose m_Ptr was set by BenchStyleInit. The measuring and layout worlds
// point m_Ptr at an engine ::GUIStyle instead, and reading one of those as a BenchStyle would
// interpret the wrong memory.
BenchStyle& BenchStyleOf(ScriptingObject* self)
{
    return *reinterpret_cast<BenchStyle*>(FromBinding<GUIStyle>(self)->m_Ptr.value);
}
// Gives the script style its own record. Every other function here that goes through BenchStyleOf
// needs this to have run first.
void BenchStyleInit(ScriptingObject* self)
{
    FromBinding<GUIStyle>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new BenchStyle);
}
// Builds a script string from the stored UTF-8 on each call. BenchStyleSetName converts the other
// way, so the names given to the custom styles can be read back when the skin is set up.
ScriptingObject* BenchStyleGetName(ScriptingObject* self)
{
    return kvapi::ToBinding(srt::StringNew(BenchStyleOf(self).name.c_str()));
}
void BenchStyleSetName(ScriptingObject* self, ScriptingObject* name)
{
    BenchStyleOf(self).name = srt::StringToUTF8(FromBinding<srt::String>(name));
}
// Ignores the value. It is registered so that the stretchHeight setter has a function to reach,
// and no record field keeps the flag.
void BenchStyleSetBool(ScriptingObject*, bool) {}
// The index is not checked and must lie in 0 to 7.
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
    // Ten of the skin's built-in names, many in a case that differs from the slot's own spelling,
    // so an exact comparison would miss them.
    std::vector<std::string> names = {"BOX",         "Button",     "toggle",          "LaBeL",
                                      "textfield",   "TextArea",   "WINDOW",          "horizontalslider",
                                      "VerticalSlider", "scrollview"};
    // Even numbers give custom0, custom2 and so on, odd ones CUSTOM1, CUSTOM3. The skin stores
    // Custom0 to Custom19, so none of these matches without case folding. With the ten above the
    // list has 30 names.
    for (int i = 0; i < kCustomStyles; ++i)
        names.push_back((i % 2 ? "CUSTOM" : "custom") + std::to_string(i));
    return names;
}

// The names are raw pointers in native memory, so each one has a GC handle in roots, as does the
// skin. The handles are held for the life of the process.
struct BenchSkin
{
    GUISkin* skin = nullptr;
    std::vector<srt::String*> names;
    std::vector<uint32_t> roots;
};

// Starts the runtime and builds the skin on the first call and returns the same result afterwards.
// A failed start is remembered too: later calls return nullptr without trying again, and each
// benchmark must test for that.
BenchSkin* StartSkin()
{
    static BenchSkin* bench = []() -> BenchSkin*
    {
        kvapi::DeclareKavelEngineImage();
        if (!srt::Start("Kavel Benchmark Domain"))
            return nullptr;
        // The style functions have to be registered before the first style is constructed below,
        // since constructing and naming styles calls them.
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Init", &BenchStyleInit);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_name", &BenchStyleGetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_name", &BenchStyleSetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight", &BenchStyleSetBool);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &BenchStyleStatePtr);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternal", &BenchStateBackground);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::INTERNAL_set_textColor", &BenchStateColor);
        auto* result = new BenchSkin;
        // Gives the skin a non-zero native pointer, so that the liveness test in GetStyle sees a
        // live object. The array is static because the skin keeps its address.
        static int64_t native[2] = {};
        GUISkin* skin = kvapi::NewObject<GUISkin>();
        skin->m_NativePtr.value = reinterpret_cast<intptr_t>(native);
        result->roots.push_back(srt::GCHandleNew(skin));
        // The returned style is not needed here. Asking for it during set-up comes before the
        // timed loop, which compares each lookup result with GUISkin::s_ErrorStyle.
        GUIStyle* error = GUISkin::get_errorStyle();
        (void)error;
        auto* settings = kvapi::NewObject<KavelEngine::GUISettings>();
        settings->ctor();
        skin->m_Settings = settings;
        auto* custom = srt::Array<GUIStyle*>::New(kCustomStyles);
        for (int i = 0; i < kCustomStyles; ++i)
        {
            // NewObject and ctor are separate steps: the object is allocated first and ctor then
            // runs its initialisation. Other worlds in this program leave ctor out on purpose and
            // fill the fields themselves.
            GUIStyle* style = kvapi::NewObject<GUIStyle>();
            style->ctor();
            style->set_name(srt::StringNew(("Custom" + std::to_string(i)).c_str()));
            custom->data()[i] = style;
        }
        skin->m_CustomStyles = custom;
        // Must follow the assignment of both the settings and the custom styles, because the table
        // is built from what the skin holds at this moment. A style added later would need another
        // rebuild.
        skin->RebuildStyleTable();
        result->skin = skin;
        for (const std::string& name : LookupNames())
        {
            srt::String* s = srt::StringNew(name.c_str());
            // The handle is taken before the pointer goes into the native vector, so the string is
            // rooted from the moment only native memory refers to it.
            result->roots.push_back(srt::GCHandleNew(s));
            result->names.push_back(s);
        }
        return result;
    }();
    return bench;
}

void BM_ScriptSkinGetStyle(benchmark::State& state)
{
    // Set-up happens here, outside the timed loop. When it fails the function has to return, so
    // that the loop below never touches a null skin.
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
        // Counts the lookups that gave something other than the error style. After the loop the
        // count must equal the number of iterations, so a single miss turns the row into an error.
        found += style != GUISkin::s_ErrorStyle;
        benchmark::DoNotOptimize(style);
        // Steps through the 30 names and goes back to 0 after index 29. Comparing instead of
        // taking a remainder keeps a division out of the measured time.
        next = next + 1 == bench->names.size() ? 0 : next + 1;
    }
    if (found != static_cast<size_t>(state.iterations()))
        state.SkipWithError("a name was not found");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptSkinGetStyle);

using U16 = std::basic_string<char16_t, std::char_traits<char16_t>, sys::Allocator<char16_t>>;
// Has to agree with IgnoreCaseEqual: both fold each unit with the same function, so keys that
// compare equal also hash alike. For example, custom0 and Custom0 are both hashed as CUSTOM0.
// Changing the folding in one of them alone would make lookups miss.
struct IgnoreCaseHash
{
    size_t operator()(const U16& s) const
    {
        uint32_t h = 2166136261u;
        for (char16_t c : s)
        {
            const char16_t u = srt::ToUpperInvariant(c);
            // Low byte first, then the high byte. The product wraps modulo 2^32, which is well
            // defined for an unsigned value and is what FNV-1a expects.
            h = (h ^ (u & 0xFF)) * 16777619u;
            h = (h ^ (u >> 8)) * 16777619u;
        }
        // Clears the top bit, so the hash also fits a non-negative 32-bit signed integer.
        return h & 0x7FFFFFFF;
    }
};
struct IgnoreCaseEqual
{
    bool operator()(const U16& a, const U16& b) const
    {
        // Folding maps one unit to one unit, so names of different length can never be equal, and
        // the loop below may index both with the same i.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (srt::ToUpperInvariant(a[i]) != srt::ToUpperInvariant(b[i]))
                return false;
        return true;
    }
};

// Widens each char to one UTF-16 unit. This is right for ASCII only, because a multi-byte UTF-8
// sequence would become several wrong units.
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
    // Only the addresses are used, as distinct non-null values for the table. The two loops below
    // fill all 40 slots, with n running on from 20 in the second.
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
    // The pointer itself is volatile, so it is loaded again in each iteration. Without that the
    // compiler could see that nativePtr never changes and drop the liveness test that this row is
    // meant to include.
    Wrapper* volatile skinRef = &skin;
    size_t found = 0, next = 0;
    for (auto _ : state)
    {
        void* style = nullptr;
        if (skinRef->nativePtr != 0)
        {
            auto it = table.find(names[next]);
            // A miss leaves style null, which the found count then exposes after the loop.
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
    // Members are constructed in the order declared, so the object model and the Metal fixture are
    // ready before the constructor body makes the font and its atlas.
    TextObjectModel objectModel;
    MetalBench metal;
    Texture2D* atlas = nullptr;
    ::GUIStyle record;
    GUIStyle* style = nullptr;
    KavelEngine::GUIContent* content = nullptr;
    std::vector<uint32_t> roots;

    MeasureWorld()
    {
        // The graphics limit, the text module and the GUI states are set up before the font is
        // made and before anything is measured.
        GetGraphicsCaps().maxTextureSize = 4096;
        TextRenderingPrivate::TextRenderingModule::Create();
        CreateGUIStates();
        record.font = MakeBenchDejaVuFont(16, atlas)->GetInstanceID();
        record.padding = {4, 4, 2, 2};
        // The skin's fakes are resolved first; the measuring binding is the engine's.
        StartSkin();
        RegisterGUIStyleBindings();
        style = kvapi::NewObject<GUIStyle>();
        // The script style points at the record inside this world, which makes both CalcSize rows
        // measure the same engine style. ctor is not called: it would go through Init and attach a
        // separate record. The address stays valid because the world is never deleted.
        style->m_Ptr.value = reinterpret_cast<intptr_t>(&record);
        roots.push_back(srt::GCHandleNew(style));
        content = kvapi::NewObject<KavelEngine::GUIContent>();
        // Only the text is filled in, on an object whose ctor was not run.
        content->m_Text = srt::StringNew("Measured label");
        roots.push_back(srt::GCHandleNew(content));
    }
};

MeasureWorld* StartMeasuring()
{
    // Measuring needs a running runtime. If StartSkin failed, no world is built and the null
    // result is kept for later calls.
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
    // Paddings of 4 + 4 and 2 + 2 already give 8 by 4 for an empty label, so a larger size in both
    // directions shows that the text itself was measured.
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
    // The script content is reinterpreted once, outside the loop, since this only changes the
    // pointer's type. The conversion of its text is real work and stays inside.
    ScriptingObjectPtr content = reinterpret_cast<ScriptingObjectPtr>(world->content);
    Vector2f size(0, 0);
    for (auto _ : state)
    {
        // Uses the record that the script style points at, together with the current GUI state and
        // the shared temporary content, and so leaves out only the script wrapper and its binding.
        size = world->record.CalcSize(GetCurrentGUIState(), ConvertGUIContent(content, GetGUIContentTemp()));
        benchmark::DoNotOptimize(size);
    }
    if (!(size.x > 8 && size.y > 4))
        state.SkipWithError("the label was not measured");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_EngineStyleCalcSize);
// bench-target: BM_ScriptStyleCalcSize <= 1.2x BM_EngineStyleCalcSize

// ---- Layout ----

int32_t LayoutScreenWidth()
{
    return 1600;
}
int32_t LayoutScreenHeight()
{
    return 1200;
}
float LayoutPixelsPerPoint()
{
    return 2.0f;
}

// Used for all three levels: 10 rows, 10 columns in each and 10 cells in each column. The item
// counts of both layout rows multiply it three times, so they count cells and not containers.
constexpr int kLayoutFanOut = 10;

// The script tree on engine style records: rows of columns of cells.
struct LayoutWorld
{
    ::GUIStyle noneRecord;
    ::GUIStyle containerRecord;
    ::GUIStyle cellRecords[2];
    // Holds the handles of the wrapped styles. The engine records they point at are members of
    // this world, so the world must not be moved or deleted.
    std::vector<uint32_t> roots;
    KavelEngine::GUILayoutContainer* root = nullptr;
    KavelEngine::GUILayoutCell* lastCell = nullptr;

    // Makes a script style on top of an engine record without copying it. Changes made to the
    // record after wrapping are still seen through the script style.
    KavelEngine::GUIStyle* Wrap(::GUIStyle& record)
    {
        GUIStyle* style = kvapi::NewObject<GUIStyle>();
        style->m_Ptr.value = reinterpret_cast<intptr_t>(&record);
        roots.push_back(srt::GCHandleNew(style));
        return style;
    }
    LayoutWorld()
    {
        using namespace KavelEngine;
        StartMeasuring();
        RegisterRectOffsetBindings();
        srt::RegisterInternalCall("KavelEngine.Screen::get_width", &LayoutScreenWidth);
        srt::RegisterInternalCall("KavelEngine.Screen::get_height", &LayoutScreenHeight);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetPixelsPerPoint", &LayoutPixelsPerPoint);
        noneRecord.stretchWidth = noneRecord.stretchHeight = false;
        // Replaces a static of the script GUIStyle class, so it affects the whole process. It is
        // set before the containers are created, and its record has both stretch flags off.
        GUIStyle::s_None = Wrap(noneRecord);
        containerRecord.padding = {2, 2, 2, 2};
        containerRecord.margin = {1, 1, 1, 1};
        containerRecord.stretchHeight = false;
        // The two cell styles differ only in stretchWidth: off for index 0 and on for index 1.
        for (int i = 0; i < 2; ++i)
        {
            cellRecords[i].margin = {2, 3, 1, 1};
            cellRecords[i].stretchWidth = i == 1;
            cellRecords[i].stretchHeight = false;
        }
        GUIStyle* containerStyle = Wrap(containerRecord);
        GUIStyle* cellStyles[2] = {Wrap(cellRecords[0]), Wrap(cellRecords[1])};

        // Takes the root from the layout cache instead of creating one, because LayoutAll gets no
        // tree as an argument and works on what the utility has selected.
        root = GUILayoutUtility::SelectCache(1, false)->root;
        root->set_style(containerStyle);
        for (int r = 0; r < kLayoutFanOut; ++r)
        {
            GUILayoutContainer* row = kvapi::NewObject<GUILayoutContainer>();
            row->ctor();
            // Rows lay their columns out side by side. The columns below keep the direction that
            // ctor gives them.
            row->isVertical = false;
            row->set_style(containerStyle);
            root->children->Add(row);
            for (int c = 0; c < kLayoutFanOut; ++c)
            {
                GUILayoutContainer* column = kvapi::NewObject<GUILayoutContainer>();
                column->ctor();
                column->set_style(containerStyle);
                row->children->Add(column);
                for (int i = 0; i < kLayoutFanOut; ++i)
                {
                    GUILayoutCell* cell = kvapi::NewObject<GUILayoutCell>();
                    // Alternates the two styles along each level, so five of the ten cells in
                    // every column stretch. The last cell has r + c + i = 27 and therefore the
                    // stretching style.
                    const int kind = (r + c + i) % 2;
                    // The first two limits grow with i, from 4 and 10 at i = 0 to 13 and 37 at i =
                    // 9, while 3 and 5 are the same for every cell. The spread gives the layout
                    // real minimum and maximum arithmetic to do.
                    cell->ctor(4.0f + static_cast<float>(i), 10.0f + static_cast<float>(3 * i), 3.0f, 5.0f,
                               cellStyles[kind]);
                    column->children->Add(cell);
                    // Ends up as the very last cell added. Its position depends on all that is
                    // placed before it, which makes it a good probe for both layout rows.
                    lastCell = cell;
                }
            }
        }
    }
};

// Goes through StartMeasuring, which registers the engine's own GUIStyle bindings. The layout
// needs them because its styles point at engine records.
LayoutWorld* StartLayout()
{
    static LayoutWorld* world = StartMeasuring() != nullptr ? new LayoutWorld : nullptr;
    return world;
}

void BM_ScriptLayoutAll(benchmark::State& state)
{
    LayoutWorld* world = StartLayout();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        KavelEngine::GUILayoutUtility::LayoutAll();
        benchmark::DoNotOptimize(world->lastCell->rect);
    }
    // The last cell comes after other rows and cells, so its y must be above zero once the tree
    // has been placed.
    if (!(world->root->rect.width > 0 && world->lastCell->rect.y > 0 && world->lastCell->rect.width > 0))
        state.SkipWithError("the tree was not laid out");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayoutFanOut * kLayoutFanOut * kLayoutFanOut);
}
BENCHMARK(BM_ScriptLayoutAll);

// The same tree in arrays: nodes with their children's indices, the wrappers
// of their margins and paddings, and the same engine bindings.
struct FlatLayout
{
    using Inset = int32_t (*)(ScriptingObject*);
    using StyleFloat = float (*)(ScriptingObject*);
    using StyleBool = bool (*)(ScriptingObject*);
    struct Node
    {
        bool container, vertical;
        // The children of a container are children[first] to children[first + count - 1], and each
        // entry there is an index into nodes.
        int32_t first, count;
        ScriptingObject* style;
        ScriptingObject* margin;
        ScriptingObject* padding;
        // For containers these limits and the stretch values are both input and output of Measure,
        // and they keep their values from one layout to the next.
        float minW, maxW, minH, maxH;
        int32_t stretchW, stretchH;
        // Totals over the children, written by Measure for an axis and read by Place for the same
        // axis.
        float childMinW, childMaxW, childMinH, childMaxH;
        int32_t childStretchX, childStretchY;
        float x, y, w, h;
    };
    sys::vector<Node> nodes;
    sys::vector<int32_t> children;
    Inset left, right, top, bottom;
    StyleFloat fixedWidth, fixedHeight;
    StyleBool stretchWidth, stretchHeight;

    // The cast checks nothing, so the alias passed as F must match the signature of the registered
    // function.
    template <class F> static F Resolve(const char* name)
    {
        return reinterpret_cast<F>(srt::ResolveInternalCallRaw(name, nullptr));
    }
    // Needs the inset and style bindings to be registered already, which the LayoutWorld passed in
    // has done in its constructor.
    explicit FlatLayout(LayoutWorld& world)
    {
        left = Resolve<Inset>("KavelEngine.RectOffset::get_left");
        right = Resolve<Inset>("KavelEngine.RectOffset::get_right");
        top = Resolve<Inset>("KavelEngine.RectOffset::get_top");
        bottom = Resolve<Inset>("KavelEngine.RectOffset::get_bottom");
        fixedWidth = Resolve<StyleFloat>("KavelEngine.GUIStyle::get_fixedWidth");
        fixedHeight = Resolve<StyleFloat>("KavelEngine.GUIStyle::get_fixedHeight");
        stretchWidth = Resolve<StyleBool>("KavelEngine.GUIStyle::get_stretchWidth");
        stretchHeight = Resolve<StyleBool>("KavelEngine.GUIStyle::get_stretchHeight");
        Flatten(world.root);
    }
    // Copies the tree in pre-order and returns the index of the cell's node. The root becomes 0,
    // the first row 1, its first column 2 and that column's cells 3 to 12. The last node is thus
    // the last cell, which the benchmark relies on.
    int32_t Flatten(KavelEngine::GUILayoutCell* cell)
    {
        using namespace KavelEngine;
        const int32_t index = static_cast<int32_t>(nodes.size());
        // Reserves the slot before the children are added, so a parent has a lower index than its
        // descendants. The values are gathered in a local copy, because the recursion grows nodes
        // and may move its storage, which would leave a reference dangling.
        nodes.push_back(Node{});
        Node n{};
        // Compares the exact class, so an object of a class derived from GUILayoutContainer would
        // be taken for a plain cell.
        const bool container = cell->klass == srt::ClassOf<GUILayoutContainer>();
        n.container = container;
        n.style = kvapi::ToBinding(cell->m_LayoutStyle);
        n.margin = kvapi::ToBinding(cell->get_margin());
        n.padding = kvapi::ToBinding(cell->m_LayoutStyle->get_padding());
        // The limits as they stand: like the script tree's, they carry over
        // from one layout to the next.
        n.minW = cell->minWidth;
        n.maxW = cell->maxWidth;
        n.minH = cell->minHeight;
        n.maxH = cell->maxHeight;
        n.stretchW = cell->stretchWidth;
        n.stretchH = cell->stretchHeight;
        if (container)
        {
            auto* c = static_cast<GUILayoutContainer*>(cell);
            n.vertical = c->isVertical;
            sys::vector<int32_t> own;
            for (int32_t i = 0; i < c->children->_size; ++i)
                own.push_back(Flatten(c->children->_items->data()[i]));
            // The child indices are appended only after the recursion, since nested calls append
            // their own ranges and would break this one up. With ten children per level, the first
            // column gets entries 0 to 9, the first row 100 to 109 and the root 1100 to 1109.
            n.first = static_cast<int32_t>(children.size());
            n.count = static_cast<int32_t>(own.size());
            children.insert(children.end(), own.begin(), own.end());
        }
        nodes[index] = n;
        return index;
    }

    // The width steps with `across` (a vertical container) or along (a
    // horizontal one); the height steps swap the roles.
    void Measure(Node& n, bool widths)
    {
        // The limits of a cell are fixed, so only containers are computed, from the bottom up:
        // each child is measured before its limits are read.
        if (!n.container)
            return;
        float& mn = widths ? n.minW : n.minH;
        float& mx = widths ? n.maxW : n.maxH;
        int32_t& stretch = widths ? n.stretchW : n.stretchH;
        float& cmn = widths ? n.childMinW : n.childMinH;
        float& cmx = widths ? n.childMaxW : n.childMaxH;
        int32_t& cst = widths ? n.childStretchX : n.childStretchY;
        const Inset lead = widths ? left : top;
        const Inset trail = widths ? right : bottom;
        // True when the children follow each other along the measured axis: a horizontal container
        // in the width pass, a vertical one in the height pass. Limits are then added up;
        // otherwise the largest child decides.
        const bool stacks = widths ? !n.vertical : n.vertical;
        if (n.count == 0)
        {
            // An empty container is as large as its two paddings. Its stretch value is left alone.
            mn = mx = static_cast<float>(lead(n.padding) + trail(n.padding));
            return;
        }
        int32_t leadMin = 0, trailMin = 0, lastMargin = 0;
        cmn = cmx = 0;
        cst = 0;
        bool first = true;
        for (int32_t k = 0; k < n.count; ++k)
        {
            Node& child = nodes[children[n.first + k]];
            Measure(child, widths);
            const float childMin = widths ? child.minW : child.minH;
            const float childMax = widths ? child.maxW : child.maxH;
            if (!stacks)
            {
                const int32_t l = lead(child.margin), t = trail(child.margin);
                leadMin = first ? l : std::min(l, leadMin);
                trailMin = first ? t : std::min(t, trailMin);
                const float m = widths ? static_cast<float>(l + t) : 0.0f;
                // Each child is compared together with its own margins in the width pass. The
                // smallest margins are taken off again after the loop, because they come back as
                // part of the container's padding.
                cmn = std::max(childMin + m, cmn);
                cmx = std::max(childMax + m, cmx);
            }
            else
            {
                int32_t gap = 0;
                if (!first)
                {
                    const int32_t l = lead(child.margin);
                    // Neighbouring margins overlap instead of adding up: a trailing 3 followed by
                    // a leading 2 leaves a gap of 3. The first child gets no gap, as its leading
                    // margin is merged with the container's padding below.
                    gap = lastMargin > l ? lastMargin : l;
                }
                cmn += static_cast<float>(gap) + childMin;
                cmx += static_cast<float>(gap) + childMax;
                lastMargin = trail(child.margin);
            }
            first = false;
            cst += widths ? child.stretchW : child.stretchH;
        }
        if (stacks)
        {
            leadMin = lead(nodes[children[n.first]].margin);
            trailMin = lastMargin;
        }
        else if (widths)
        {
            // Example: a widest child of minimum 13 with margins 2 and 3 gives 18, less 5 is 13.
            // With paddings of 2 the sides become max(2, 2) = 2 and max(2, 3) = 3, so the
            // container's minimum is 18.
            cmn -= static_cast<float>(leadMin + trailMin);
            cmx -= static_cast<float>(leadMin + trailMin);
        }
        // Padding and outer margin share the same space, so the larger of the two counts. In the
        // height pass, ten children of minimum 3 with margins of 1 give 30 + 9 = 39, and paddings
        // of 2 make it 43.
        const int32_t leadPad = std::max(lead(n.padding), leadMin);
        const int32_t trailPad = std::max(trail(n.padding), trailMin);
        mn = std::max(mn, cmn + static_cast<float>(leadPad) + static_cast<float>(trailPad));
        // Zero means that no maximum is known yet. After a first layout the maximum is normally
        // set, so later passes take the other branch and clear the container's stretch. The
        // repeated iterations therefore measure this settled state.
        if (mx == 0.0f)
        {
            // The container's stretch is the sum of its children's shares, plus one when its own
            // style stretches.
            stretch += cst + ((widths ? stretchWidth(n.style) : stretchHeight(n.style)) ? 1 : 0);
            mx = cmx + static_cast<float>(leadPad) + static_cast<float>(trailPad);
        }
        else
            stretch = 0;
        // Keeps the maximum from falling below the minimum, which the clamping and interpolation
        // in Place depend on.
        mx = std::max(mx, mn);
        const float fixed = widths ? fixedWidth(n.style) : fixedHeight(n.style);
        // A fixed size of zero means none. Any other value overrides all that was computed above
        // and stops stretching.
        if (fixed != 0.0f)
        {
            mn = mx = fixed;
            stretch = 0;
        }
    }

    // Stores the node's position and size for one axis and hands the space inside down to its
    // children. Measure must have run for the same axis before, as the limits and child totals it
    // wrote are read here.
    void Place(Node& n, bool widths, float position, float size)
    {
        (widths ? n.x : n.y) = position;
        (widths ? n.w : n.h) = size;
        if (!n.container || (!widths && n.count == 0))
            return;
        const Inset lead = widths ? left : top;
        const Inset trail = widths ? right : bottom;
        const bool stacks = widths ? !n.vertical : n.vertical;
        const int32_t padLead = lead(n.padding), padTrail = trail(n.padding);
        if (!stacks)
        {
            for (int32_t k = 0; k < n.count; ++k)
            {
                Node& child = nodes[children[n.first + k]];
                // Across the stacking direction each child gets the whole extent inside the
                // padding or its own margin, whichever is larger. Example: size 100 with sides of
                // 2 and 3 leaves 95. A stretching child takes all 95, while one with limits 13 to
                // 37 is held at 37.
                const float l = static_cast<float>(std::max(lead(child.margin), padLead));
                const float extent = size - static_cast<float>(std::max(trail(child.margin), padTrail)) - l;
                const float cmin = widths ? child.minW : child.minH;
                const float cmax = widths ? child.maxW : child.maxH;
                const int32_t stretch = widths ? child.stretchW : child.stretchH;
                Place(child, widths, position + l, stretch != 0 ? extent : KavelEngine::Mathf::Clamp(extent, cmin, cmax));
            }
            return;
        }
        int32_t l = padLead, t = padTrail;
        if (n.count > 0)
        {
            // The outer margins of the first and last child are merged with the padding, which
            // matches how Measure counted them.
            l = std::max(l, lead(nodes[children[n.first]].margin));
            t = std::max(t, trail(nodes[children[n.first + n.count - 1]].margin));
        }
        position += static_cast<float>(l);
        size -= static_cast<float>(t + l);
        const float cmn = widths ? n.childMinW : n.childMinH;
        const float cmx = widths ? n.childMaxW : n.childMaxH;
        const int32_t cst = widths ? n.childStretchX : n.childStretchY;
        const float available = size;
        // The share of the way from the children's minimum to their maximum. With totals of 100
        // and 200 and 150 available it is 0.5, so each child gets the midpoint of its own limits.
        // Equal totals would divide by zero and give 0 instead.
        const float scale = cmn == cmx ? 0.0f : KavelEngine::Mathf::Clamp01((available - cmn) / (cmx - cmn));
        // Space beyond the maximum is divided by the number of stretch shares. With a maximum of
        // 200, 260 available and 3 shares, each share adds 20. Without any share the surplus stays
        // empty.
        const float extra = available > cmx && cst > 0 ? (available - cmx) / static_cast<float>(cst) : 0.0f;
        int32_t lastMargin = 0;
        for (int32_t k = 0; k < n.count; ++k)
        {
            Node& child = nodes[children[n.first + k]];
            const float cmin = widths ? child.minW : child.minH;
            const float cmax = widths ? child.maxW : child.maxH;
            const int32_t stretch = widths ? child.stretchW : child.stretchH;
            const float childSize = KavelEngine::Mathf::Lerp(cmin, cmax, scale) + extra * static_cast<float>(stretch);
            // The first child's leading margin was already counted in the offset above, so it is
            // zero here.
            const int32_t leadMargin = k == 0 ? 0 : lead(child.margin);
            position += static_cast<float>(leadMargin < lastMargin ? lastMargin : leadMargin);
            lastMargin = trail(child.margin);
            // Only the values passed down are rounded. The running position keeps its fraction, so
            // rounding errors do not add up over a long row of children.
            Place(child, widths, KavelEngine::RoundGUI(position), KavelEngine::RoundGUI(childSize));
            position += childSize;
        }
    }

    void LayoutAll()
    {
        // This reference stays valid during the layout, because nodes does not grow once the
        // constructor has flattened the tree.
        Node& root = nodes[0];
        Measure(root, true);
        // The root's maximum is read after Measure has updated it. The root gets at most 800
        // points of width here and 600 of height below.
        Place(root, true, 0, std::min(static_cast<float>(LayoutScreenWidth()) / LayoutPixelsPerPoint(), root.maxW));
        Measure(root, false);
        Place(root, false, 0, std::min(static_cast<float>(LayoutScreenHeight()) / LayoutPixelsPerPoint(), root.maxH));
    }
};

void BM_ReferenceLayoutAll(benchmark::State& state)
{
    LayoutWorld* world = StartLayout();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    // Built once, from the limits the script tree holds at that moment. The library may call this
    // function several times with different iteration counts, and the arrays carry their state
    // across those calls.
    static FlatLayout* flat = new FlatLayout(*world);
    for (auto _ : state)
    {
        flat->LayoutAll();
        benchmark::DoNotOptimize(flat->nodes.back().y);
    }
    // Both rows place the tree alike.
    KavelEngine::GUILayoutUtility::LayoutAll();
    const FlatLayout::Node& last = flat->nodes.back();
    // The floats are compared exactly, which works because both sides are meant to do the same
    // arithmetic in the same order. Any difference in the reference's steps shows up here as an
    // error.
    if (last.y != world->lastCell->rect.y || last.w != world->lastCell->rect.width || last.x != world->lastCell->rect.x)
        state.SkipWithError("the reference placed the last cell elsewhere");
    state.SetItemsProcessed(int64_t(state.iterations()) * kLayoutFanOut * kLayoutFanOut * kLayoutFanOut);
}
BENCHMARK(BM_ReferenceLayoutAll);
// bench-target: BM_ScriptLayoutAll <= 2x BM_ReferenceLayoutAll

// ---- Mouse events ----

constexpr int kMouseCameras = 4;
// Per dispatch: mouse, camera count and list; per camera its target, rect,
// GUI layer lookup, event mask, ray, both clip planes, culling mask, both
// casts and the clear flags after each miss; one layer hit test; two button
// reads per slot.
constexpr int64_t kMouseCallsPerDispatch = 3 + kMouseCameras * 12 + 1 + 2 * 3;

struct MouseWorld
{
    // The cameras and the layer all share the address of this array as their native pointer. It
    // only has to be non-zero, since no function below reads through it.
    int64_t native[2] = {};
    KavelEngine::Camera* cameras[kMouseCameras] = {};
    KavelEngine::GUILayer* layer = nullptr;
    std::vector<uint32_t> roots;
    // Raised by every registered function below. The benchmarks compare differences, so earlier
    // calls do not disturb the check.
    int64_t engineCalls = 0;
};
// The functions below use this without a null test, so StartMouse sets it before it registers
// them.
MouseWorld* g_MouseWorld = nullptr;

// Vector3f is only declared in this file, so its three floats are written through a float pointer.
// The point (100, 80) lies inside the rectangle that every camera reports, so no camera is
// skipped.
void MouseBenchMouse(Vector3f* out)
{
    ++g_MouseWorld->engineCalls;
    auto* v = reinterpret_cast<float*>(out);
    v[0] = 100;
    v[1] = 80;
    v[2] = 0;
}
// Serves both button queries. Answering false to the first makes the caller ask the second as
// well, which gives two calls per slot.
bool MouseBenchButton(int32_t)
{
    ++g_MouseWorld->engineCalls;
    return false;
}
int32_t MouseBenchCameraCount()
{
    ++g_MouseWorld->engineCalls;
    return kMouseCameras;
}
int32_t MouseBenchAllCameras(ScriptingObject* array)
{
    ++g_MouseWorld->engineCalls;
    // Fills the list the caller passed in and clears any entries beyond the four cameras, so a
    // longer array holds no old references.
    auto* list = FromBinding<srt::Array<KavelEngine::Ref<KavelEngine::Camera>>>(array);
    for (uintptr_t i = 0; i < list->length; ++i)
        list->data()[i] = i < kMouseCameras ? g_MouseWorld->cameras[i] : nullptr;
    return kMouseCameras;
}
// No target texture, so the camera is not skipped by the test that comes first in the loop.
ScriptingObject* MouseBenchTarget(ScriptingObject*)
{
    ++g_MouseWorld->engineCalls;
    return nullptr;
}
void MouseBenchPixelRect(ScriptingObject*, Rectf* out)
{
    ++g_MouseWorld->engineCalls;
    auto* r = reinterpret_cast<float*>(out);
    r[0] = 0;
    r[1] = 0;
    r[2] = 320;
    r[3] = 240;
}
// Serves as event mask and culling mask. All bits are set, so the event mask is not zero, which
// would end the camera's turn early, and the two masks combined are still -1.
int32_t MouseBenchMask(ScriptingObject*)
{
    ++g_MouseWorld->engineCalls;
    return -1;
}
// Any value other than 1 adds no hit in the reference, which tests for 1 after each missed cast.
int32_t MouseBenchClearFlags(ScriptingObject*)
{
    ++g_MouseWorld->engineCalls;
    return 3;
}
// Used for both clip planes, so far minus near is 0 and the cast distance comes out as 0. The
// casts ignore it and only the calls count.
float MouseBenchClip(ScriptingObject*)
{
    ++g_MouseWorld->engineCalls;
    return 100;
}
// Returns an origin at the given point with z = 0 and the direction (0, 0, 1). The non-zero z of
// the direction matters: with zero the distance would be infinite and both clip plane calls would
// be left out.
void MouseBenchRay(ScriptingObject*, const Vector3f* point, ::Ray* out)
{
    ++g_MouseWorld->engineCalls;
    auto* r = reinterpret_cast<float*>(out);
    const auto* p = reinterpret_cast<const float*>(point);
    r[0] = p[0];
    r[1] = p[1];
    r[2] = 0;
    r[3] = 0;
    r[4] = 0;
    r[5] = 1;
}
// A null result is a miss, which makes the caller read the clear flags. The 2D cast below does the
// same, so each camera has two flag reads.
ScriptingObject* MouseBenchRaycast(ScriptingObject*, const ::Ray*, float, int32_t, int32_t)
{
    ++g_MouseWorld->engineCalls;
    return nullptr;
}
ScriptingObject* MouseBenchRaycast2D(ScriptingObject*, const ::Ray*, float, int32_t)
{
    ++g_MouseWorld->engineCalls;
    return nullptr;
}
void MouseBenchLayerOf(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    ++g_MouseWorld->engineCalls;
    // The pointer received is one word past the slot for the result, hence the index of -1. Only
    // the first camera has a layer, so there is one hit test per dispatch.
    static_cast<ScriptingObject**>(oneFurther)[-1] =
        self == kvapi::ToBinding(g_MouseWorld->cameras[0]) ? kvapi::ToBinding(g_MouseWorld->layer) : nullptr;
}
ScriptingObject* MouseBenchHitTest(ScriptingObject*, const Vector3f*)
{
    ++g_MouseWorld->engineCalls;
    return nullptr;
}

MouseWorld* StartMouse()
{
    static MouseWorld* world = []() -> MouseWorld*
    {
        if (StartSkin() == nullptr)
            return nullptr;
        auto* w = new MouseWorld;
        // Comes before the registrations, because any registered function may use it as soon as it
        // is called.
        g_MouseWorld = w;
        srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", &MouseBenchMouse);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonDown", &MouseBenchButton);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButton", &MouseBenchButton);
        srt::RegisterInternalCall("KavelEngine.Camera::get_allCamerasCount", &MouseBenchCameraCount);
        srt::RegisterInternalCall("KavelEngine.Camera::GetAllCameras", &MouseBenchAllCameras);
        srt::RegisterInternalCall("KavelEngine.Camera::get_targetTexture", &MouseBenchTarget);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_pixelRect", &MouseBenchPixelRect);
        srt::RegisterInternalCall("KavelEngine.Camera::get_eventMask", &MouseBenchMask);
        srt::RegisterInternalCall("KavelEngine.Camera::get_cullingMask", &MouseBenchMask);
        srt::RegisterInternalCall("KavelEngine.Camera::get_clearFlags", &MouseBenchClearFlags);
        srt::RegisterInternalCall("KavelEngine.Camera::get_nearClipPlane", &MouseBenchClip);
        srt::RegisterInternalCall("KavelEngine.Camera::get_farClipPlane", &MouseBenchClip);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &MouseBenchRay);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry", &MouseBenchRaycast);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D", &MouseBenchRaycast2D);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &MouseBenchLayerOf);
        srt::RegisterInternalCall("KavelEngine.GUILayer::INTERNAL_CALL_HitTest", &MouseBenchHitTest);
        // Iterates by reference so that the new pointers land in the world's array. The cameras
        // are allocated without ctor, and a native pointer and a handle are all they are given.
        for (auto*& camera : w->cameras)
        {
            camera = kvapi::NewObject<KavelEngine::Camera>();
            camera->m_NativePtr.value = reinterpret_cast<intptr_t>(w->native);
            w->roots.push_back(srt::GCHandleNew(camera));
        }
        w->layer = kvapi::NewObject<KavelEngine::GUILayer>();
        w->layer->m_NativePtr.value = reinterpret_cast<intptr_t>(w->native);
        w->roots.push_back(srt::GCHandleNew(w->layer));
        return w;
    }();
    return world;
}

void BM_ScriptSendMouseEvents(benchmark::State& state)
{
    MouseWorld* world = StartMouse();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    // One dispatch before counting starts, so that work done only on the first call stays out of
    // both the count and the timing.
    KavelEngine::SendMouseEvents::DoSendMouseEvents(1);
    const int64_t before = world->engineCalls;
    for (auto _ : state)
        KavelEngine::SendMouseEvents::DoSendMouseEvents(1);
    const int64_t perDispatch = kMouseCallsPerDispatch;
    // For 1,000 iterations this expects 58,000 calls. A dispatch that skipped a camera or took
    // another branch would be reported instead of giving a misleading time.
    if (world->engineCalls - before != perDispatch * int64_t(state.iterations()))
        state.SkipWithError("the dispatch made other engine calls");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ScriptSendMouseEvents);

// The engine functions as the registry hands them out, so that the reference
// calls them as the bindings do rather than inlined.
struct MouseCalls
{
    using Obj = ScriptingObject*;
    void (*mouse)(Vector3f*);
    bool (*buttonDown)(int32_t);
    bool (*button)(int32_t);
    int32_t (*count)();
    int32_t (*all)(Obj);
    Obj (*target)(Obj);
    void (*pixelRect)(Obj, Rectf*);
    int32_t (*eventMask)(Obj);
    int32_t (*cullingMask)(Obj);
    int32_t (*clearFlags)(Obj);
    float (*nearClip)(Obj);
    float (*farClip)(Obj);
    void (*ray)(Obj, const Vector3f*, ::Ray*);
    Obj (*raycast)(Obj, const ::Ray*, float, int32_t, int32_t);
    Obj (*raycast2D)(Obj, const ::Ray*, float, int32_t);
    void (*component)(Obj, Obj, void*);
    Obj (*hitTest)(Obj, const Vector3f*);

    // Passes the function type, without the pointer, to the registry along with the name. F is
    // deduced from the member, so the member's declaration decides the type asked for.
    template <class F> static void Get(F& slot, const char* name)
    {
        slot = reinterpret_cast<F>(srt::ResolveInternalCallRaw(name, &typeid(std::remove_pointer_t<F>)));
    }
    MouseCalls()
    {
        Get(mouse, "KavelEngine.Input::INTERNAL_get_mousePosition");
        Get(buttonDown, "KavelEngine.Input::GetMouseButtonDown");
        Get(button, "KavelEngine.Input::GetMouseButton");
        Get(count, "KavelEngine.Camera::get_allCamerasCount");
        Get(all, "KavelEngine.Camera::GetAllCameras");
        Get(target, "KavelEngine.Camera::get_targetTexture");
        Get(pixelRect, "KavelEngine.Camera::INTERNAL_get_pixelRect");
        Get(eventMask, "KavelEngine.Camera::get_eventMask");
        Get(cullingMask, "KavelEngine.Camera::get_cullingMask");
        Get(clearFlags, "KavelEngine.Camera::get_clearFlags");
        Get(nearClip, "KavelEngine.Camera::get_nearClipPlane");
        Get(farClip, "KavelEngine.Camera::get_farClipPlane");
        Get(ray, "KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay");
        Get(raycast, "KavelEngine.Camera::INTERNAL_CALL_RaycastTry");
        Get(raycast2D, "KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D");
        Get(component, "KavelEngine.Component::GetComponentFastPath");
        Get(hitTest, "KavelEngine.GUILayer::INTERNAL_CALL_HitTest");
    }
    // A name that resolves to nothing leaves a null member. The benchmark tests this once before
    // its loop, where the pointers are called without further checks.
    bool Complete() const
    {
        return mouse && buttonDown && button && count && all && target && pixelRect && eventMask && cullingMask &&
               clearFlags && nearClip && farClip && ray && raycast && raycast2D && component && hitTest;
    }
};

// The reference: the same engine calls in a flat loop, the cameras' list in
// a script array as the engine fills it, everything else on the stack.
void BM_ReferenceSendMouseEvents(benchmark::State& state)
{
    using Obj = ScriptingObject*;
    MouseWorld* world = StartMouse();
    if (world == nullptr)
    {
        state.SkipWithError("the script runtime did not start");
        return;
    }
    const MouseCalls calls;
    if (!calls.Complete())
    {
        state.SkipWithError("an engine function is not registered");
        return;
    }
    using KavelEngine::Camera;
    auto* cameraList = srt::Array<KavelEngine::Ref<Camera>>::New(kMouseCameras);
    // Roots the array for the length of this call, as the loop allocates nothing else to keep it
    // alive. The handle is freed right after the loop, since this function may run several times.
    const uint32_t listRoot = srt::GCHandleNew(cameraList);
    Obj type = kvapi::ToBinding(kvapi::TypeObjectOf(srt::ClassOf<KavelEngine::GUILayer>()));
    const int64_t before = world->engineCalls;
    // Gathers every answer so that the tests in the loop are not optimised away. With the
    // functions above it stays 0.
    int32_t hits = 0;
    for (auto _ : state)
    {
        float mouse[3];
        calls.mouse(reinterpret_cast<Vector3f*>(mouse));
        const int32_t count = calls.count();
        calls.all(kvapi::ToBinding(cameraList));
        for (int32_t i = 0; i < count; ++i)
        {
            Obj camera = kvapi::ToBinding(cameraList->data()[i].object());
            if (camera == nullptr || calls.target(camera) != nullptr)
                continue;
            float rect[4];
            calls.pixelRect(camera, reinterpret_cast<Rectf*>(rect));
            // Lower bounds are included and upper ones are not: x = 0 is inside a rectangle 320
            // wide, x = 320 is outside.
            if (!(rect[0] <= mouse[0] && mouse[0] < rect[0] + rect[2] && rect[1] <= mouse[1] &&
                  mouse[1] < rect[1] + rect[3]))
                continue;
            // The lookup gets the address of the second word and writes its result to the first,
            // the layout that MouseBenchLayerOf expects. Both start as null, so a camera without a
            // layer is recognised.
            Obj words[2] = {nullptr, nullptr};
            calls.component(camera, type, &words[1]);
            if (words[0] != nullptr)
                hits += calls.hitTest(words[0], reinterpret_cast<Vector3f*>(mouse)) != nullptr;
            const int32_t eventMask = calls.eventMask(camera);
            if (eventMask == 0)
                continue;
            float ray[6];
            calls.ray(camera, reinterpret_cast<Vector3f*>(mouse), reinterpret_cast<::Ray*>(ray));
            // Stays infinite for a ray almost parallel to the clip planes, where dividing by its z
            // would be meaningless.
            float distance = std::numeric_limits<float>::infinity();
            if (!KavelEngine::Mathf::Approximately(0.0f, ray[5]))
            {
                const float farClip = calls.farClip(camera);
                const float nearClip = calls.nearClip(camera);
                distance = std::fabs((farClip - nearClip) / ray[5]);
            }
            const int32_t mask = calls.cullingMask(camera) & eventMask;
            if (calls.raycast(camera, reinterpret_cast<::Ray*>(ray), distance, mask, 0) == nullptr)
                hits += calls.clearFlags(camera) == 1;
            if (calls.raycast2D(camera, reinterpret_cast<::Ray*>(ray), distance, mask) == nullptr)
                hits += calls.clearFlags(camera) == 1;
        }
        // The slot number is not used. The loop repeats the two button queries as often as the
        // script side has slots, and the expected call count assumes three.
        for (int32_t slot = 0; slot < KavelEngine::SendMouseEvents::kSlotCount; ++slot)
            hits += calls.buttonDown(0) || calls.button(0);
        benchmark::DoNotOptimize(hits);
    }
    srt::GCHandleFree(listRoot);
    const int64_t perDispatch = kMouseCallsPerDispatch;
    if (world->engineCalls - before != perDispatch * int64_t(state.iterations()))
        state.SkipWithError("the reference made other engine calls");
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReferenceSendMouseEvents);
// bench-target: BM_ScriptSendMouseEvents <= 1.3x BM_ReferenceSendMouseEvents
} // namespace

// All pairs run in this one process, so bindings registered and statics replaced by one world
// remain in force for the benchmarks that run after it.
BENCHMARK_MAIN();
