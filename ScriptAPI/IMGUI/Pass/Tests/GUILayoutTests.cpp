// The automatic layout and the GUI pass frame on fake engine records: styles
// with four insets, fixed sizes and stretch flags; owned insets; the current
// event's kind; the screen, the pixels-per-point factor, the GUI depth, the
// built-in skin, window rectangles and the engine's end of a pass.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Hash128.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/Pass/GUILayout.h"
#include "ScriptAPI/IMGUI/Tests/SkinTestSupport.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Puts hand-written functions behind the engine's internal call names, then runs the layout and
// GUI pass code on them and compares the resulting sizes, flags and exceptions. Styles and insets
// hold the address of a plain heap record, so a test and the code it drives work on the same
// memory. The other fakes read from and write to one global, g_Pass, which the fixture resets
// before each test and which a test may change midway, for instance to switch the event's kind.
// The layout tests that work on bare containers measure an axis before they place it. The pass
// tests open a pass with BeginGUI before they run a window or end the pass normally.
struct Rectf;

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::RaisedBy;

namespace
{
// An inset record: left, right, top, bottom.
using FakeInset = std::array<int32_t, 4>;
// A style record: its four insets in the engine's order (border, margin,
// padding, overflow), fixed sizes and stretch flags.
struct FakeStyle
{
    // Zeroed, so a new style adds no margin or padding to a sum until Style() writes entry 1
    // (margin) and entry 2 (padding).
    FakeInset insets[4] = {};
    float fixedWidth = 0, fixedHeight = 0;
    bool stretchWidth = false, stretchHeight = false;
};

struct PassFakes
{
    // 8 is the layout event, on which BeginPass builds a new tree; the tests use 7 for an event
    // that reuses the old one.
    int32_t eventType = 8;
    int32_t screenWidth = 400, screenHeight = 300;
    // At 2 pixels per point the 400 x 300 screen is 200 x 150 points, which is where the 200 and
    // 150 in the root checks come from.
    float pixelsPerPoint = 2;
    // Must not be 0 for BeginGUI to succeed: at depth 0 it raises an ArgumentException, as being
    // outside a pass.
    int32_t guiDepth = 1;
    int32_t exits = 0;
    // Keeps each value given to GUI::set_changed in call order, so a test sees how often the flag
    // was set as well as its last value.
    std::vector<bool> changed;
    std::map<int32_t, Rect> windowRects;
    std::vector<std::string> moves;
    // Null after a reset; SetUp fills it in, and one test clears it again to see what happens
    // without a built-in skin.
    GUISkin* builtinSkin = nullptr;
};
PassFakes g_Pass;

// Needs m_Ptr to hold the address of a FakeStyle, as FakeStyleInit leaves it. It returns a
// reference, so writes through it change the record that the registered getters read.
FakeStyle& StyleOf(ScriptingObject* self)
{
    return *reinterpret_cast<FakeStyle*>(FromBinding<GUIStyle>(self)->m_Ptr.value);
}
// Works for a record allocated by FakeInsetInit and for one of the four inside a FakeStyle, since
// both are plain FakeInset arrays.
FakeInset& InsetOf(ScriptingObject* self)
{
    return *reinterpret_cast<FakeInset*>(FromBinding<RectOffset>(self)->m_Ptr.value);
}
void FakeStyleInit(ScriptingObject* self)
{
    FromBinding<GUIStyle>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new FakeStyle);
}
// Hands out an address inside the style's own record, not a copy, so an inset written through it
// is seen by the style at once. The index follows the order border 0, margin 1, padding 2,
// overflow 3.
void* FakeStyleInset(ScriptingObject* self, int32_t index)
{
    return &StyleOf(self).insets[index];
}
// The field is a template argument, so each instantiation is an ordinary function without state
// whose address can be registered as an internal call.
template <class T, T FakeStyle::*Field> T FakeStyleGet(ScriptingObject* self)
{
    return StyleOf(self).*Field;
}
template <class T, T FakeStyle::*Field> void FakeStyleSet(ScriptingObject* self, T value)
{
    StyleOf(self).*Field = value;
}
void FakeInsetInit(ScriptingObject* self)
{
    FromBinding<RectOffset>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new FakeInset{});
}
template <int I> int32_t FakeInsetGet(ScriptingObject* self)
{
    return InsetOf(self)[I];
}
template <int I> void FakeInsetSet(ScriptingObject* self, int32_t value)
{
    InsetOf(self)[I] = value;
}
// Adds left and right from the same record that the setters write; a padding of 4 on every side
// gives 8.
int32_t FakeInsetHorizontal(ScriptingObject* self)
{
    return InsetOf(self)[0] + InsetOf(self)[1];
}
int32_t FakeInsetVertical(ScriptingObject* self)
{
    return InsetOf(self)[2] + InsetOf(self)[3];
}
// Ignores the event object and answers from g_Pass, so a test changes the kind between two calls
// while the same Event stays current.
int32_t FakeEventType(ScriptingObject*)
{
    return g_Pass.eventType;
}
int32_t FakeScreenWidth()
{
    return g_Pass.screenWidth;
}
int32_t FakeScreenHeight()
{
    return g_Pass.screenHeight;
}
float FakePixelsPerPoint()
{
    return g_Pass.pixelsPerPoint;
}
int32_t FakeGUIDepth()
{
    return g_Pass.guiDepth;
}
// Returns whatever g_Pass holds at the time of the call, so swapping or clearing builtinSkin in
// the middle of a test takes effect on the next lookup.
ScriptingObject* FakeDefaultSkin(int32_t)
{
    return ToBinding(g_Pass.builtinSkin);
}
// Only counts. The tests compare the count before and after a call to see that the engine's end of
// the pass was reached exactly once or not at all.
void FakeExitGUI()
{
    ++g_Pass.exits;
}
void FakeSetChanged(bool value)
{
    g_Pass.changed.push_back(value);
}
// Does nothing; it is there so that the registered name has a function behind it.
void FakeSetDefaultFont(ScriptingObject*) {}
void FakeGetWindowRect(int32_t id, Rectf* out)
{
    *reinterpret_cast<Rect*>(out) = g_Pass.windowRects[id];
}
// Writes the move down as text, "id:x,y,width,height", so that one vector comparison checks the
// number of moves, their order and their values.
void FakeMoveWindow(int32_t id, const Rectf* r)
{
    // Rectf is only declared here, so the record is read through Rect; this relies on both having
    // the same layout.
    const Rect& rect = *reinterpret_cast<const Rect*>(r);
    // The casts drop fractions, so the text matches exactly only for whole numbers, such as
    // "9:3,4,25,40".
    g_Pass.moves.push_back(std::to_string(id) + ":" + std::to_string(static_cast<int>(rect.x)) + "," +
                           std::to_string(static_cast<int>(rect.y)) + "," +
                           std::to_string(static_cast<int>(rect.width)) + "," +
                           std::to_string(static_cast<int>(rect.height)));
}

scriptapi_test::FakeNativeObject g_SkinNative{0, 7};
scriptapi_test::FakeNativeObject g_BuiltinNative{0, 8};

// Records the window code's calls; set per test.
std::function<void(int32_t)> g_WindowCode;
// Gives window callbacks a method known to the script runtime, because a delegate is made from a
// runtime method and not from a C++ lambda. Run passes the window id on to g_WindowCode, which
// must hold a function by then.
struct PassWindowCode : srt::Object
{
    KV_CLASS(PassWindowCode);
    static void Run(int32_t id) { g_WindowCode(id); }
};
void PassWindowCode::RegisterClass(srt::ClassBuilder<PassWindowCode>& c)
{
    // The name must stay the one that GUIPassTest::Window looks up, together with its single
    // parameter.
    c.method<&PassWindowCode::Run>("Run");
}
void RegisterPassTestTypes(srt::ImageBuilder& image)
{
    image.add<PassWindowCode>("PassTest", "PassWindowCode");
}
// The count given to DeclareImage below must match the number of entries here.
const srt::ImageRegistration kPassTestImage[] = {&RegisterPassTestTypes};
// The comma expression declares the image during static initialisation, before SetUp starts the
// runtime, and yields true whatever the call returns.
const bool g_PassTestImage = (srt::DeclareImage("GUIPassTests.dll", kPassTestImage, 1), true);

// Shared by the layout tests and, through GUIPassTest, by the pass tests. It owns a GC handle for
// the objects it makes through Rooted and frees the handles after each test.
class GUILayoutTest : public ::testing::Test
{
protected:
    // Runs once per suite, ahead of the first SetUp. GUIPassTest inherits it, so the same names
    // are registered with the same functions again when that suite begins. A name must match the
    // one the script side calls, character for character.
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Init", &FakeStyleInit);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &FakeStyleInset);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_fixedWidth", &FakeStyleGet<float, &FakeStyle::fixedWidth>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_fixedWidth", &FakeStyleSet<float, &FakeStyle::fixedWidth>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_fixedHeight",
                                  &FakeStyleGet<float, &FakeStyle::fixedHeight>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_fixedHeight",
                                  &FakeStyleSet<float, &FakeStyle::fixedHeight>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_stretchWidth",
                                  &FakeStyleGet<bool, &FakeStyle::stretchWidth>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchWidth",
                                  &FakeStyleSet<bool, &FakeStyle::stretchWidth>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_stretchHeight",
                                  &FakeStyleGet<bool, &FakeStyle::stretchHeight>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight",
                                  &FakeStyleSet<bool, &FakeStyle::stretchHeight>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::SetDefaultFont", &FakeSetDefaultFont);
        srt::RegisterInternalCall("KavelEngine.RectOffset::Init", &FakeInsetInit);
        // The template index has to agree with the side in the name, because FakeInsetHorizontal
        // adds entries 0 and 1 and FakeInsetVertical entries 2 and 3.
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_left", &FakeInsetGet<0>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_right", &FakeInsetGet<1>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_top", &FakeInsetGet<2>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_bottom", &FakeInsetGet<3>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::set_left", &FakeInsetSet<0>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::set_right", &FakeInsetSet<1>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::set_top", &FakeInsetSet<2>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::set_bottom", &FakeInsetSet<3>);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_horizontal", &FakeInsetHorizontal);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_vertical", &FakeInsetVertical);
        srt::RegisterInternalCall("KavelEngine.Event::get_type", &FakeEventType);
        srt::RegisterInternalCall("KavelEngine.Screen::get_width", &FakeScreenWidth);
        srt::RegisterInternalCall("KavelEngine.Screen::get_height", &FakeScreenHeight);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetPixelsPerPoint", &FakePixelsPerPoint);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetGUIDepth", &FakeGUIDepth);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetDefaultSkin", &FakeDefaultSkin);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_ExitGUI", &FakeExitGUI);
        srt::RegisterInternalCall("KavelEngine.GUI::set_changed", &FakeSetChanged);
        srt::RegisterInternalCall("KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect",
                                  &FakeGetWindowRect);
        srt::RegisterInternalCall("KavelEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", &FakeMoveWindow);
    }
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body, so no
        // test runs without the runtime.
        ASSERT_TRUE(g_PassTestImage && scriptapi_test::StartScriptAPIRuntime());
        // Has to come before the built-in skin is stored, since the assignment sets builtinSkin
        // back to null.
        g_Pass = PassFakes{};
        g_Pass.builtinSkin = skin_test::NewTestSkin(&g_BuiltinNative, m_Roots);
        Event* event = kvapi::NewObject<Event>();
        m_Roots.push_back(srt::GCHandleNew(event, false));
        // The layout and pass code asks the current event for its kind; with none set, EndGUI
        // raises a NullReferenceException, which one test provokes on purpose.
        Event::s_Current = event;
    }
    void TearDown() override
    {
        // Cleared before the handles are freed, so the static does not go on pointing at an event
        // that the collector may reclaim.
        Event::s_Current = nullptr;
        // Window code often captures a test's locals by reference. Dropping it here keeps it from
        // being called once those locals are gone.
        g_WindowCode = nullptr;
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    // Holds the object through a handle until TearDown, so the raw pointers that tests keep in
    // locals stay valid. Returning the argument lets a creation be wrapped in place.
    template <class T> T* Rooted(T* object)
    {
        m_Roots.push_back(srt::GCHandleNew(object, false));
        return object;
    }
    // A style with padding p and margin m on every side.
    GUIStyle* Style(int32_t padding, int32_t margin)
    {
        GUIStyle* style = Rooted(kvapi::NewObject<GUIStyle>());
        // Must run before StyleOf, which needs the engine record that initialisation stores in the
        // style.
        style->ctor();
        StyleOf(ToBinding(style)).insets[2] = {padding, padding, padding, padding};
        StyleOf(ToBinding(style)).insets[1] = {margin, margin, margin, margin};
        return style;
    }
    GUILayoutCell* Cell(float minW, float maxW, float minH, float maxH, GUIStyle* style = nullptr)
    {
        GUILayoutCell* cell = Rooted(kvapi::NewObject<GUILayoutCell>());
        cell->ctor(minW, maxW, minH, maxH, style);
        return cell;
    }
    // A null style leaves the one the constructor set. That is the case in which the children's
    // outer margins move onto the container, so the tests choose between the two behaviours with
    // this argument.
    GUILayoutContainer* Container(bool vertical, GUIStyle* style, std::vector<GUILayoutCell*> children)
    {
        GUILayoutContainer* container = Rooted(kvapi::NewObject<GUILayoutContainer>());
        container->ctor();
        container->isVertical = vertical;
        if (style != nullptr)
            container->set_style(style);
        for (GUILayoutCell* child : children)
            container->children->Add(child);
        return container;
    }
    // Takes the kind as a bare number and the value as an already boxed object, so that a test can
    // also pass ignored kinds, a box of the wrong type or null.
    static GUILayoutConstraints* Options(std::vector<std::pair<int32_t, srt::Object*>> options)
    {
        auto* array = kvapi::NewArray<GUILayoutConstraint*>(static_cast<intptr_t>(options.size()));
        for (size_t i = 0; i < options.size(); ++i)
        {
            GUILayoutConstraint* c = kvapi::NewObject<GUILayoutConstraint>();
            c->ctor(static_cast<GUILayoutConstraintKind>(options[i].first), options[i].second);
            array->data()[i] = c;
        }
        return array;
    }
    // The margin the container holds itself, apart from its style's; child margins that move
    // outward end up here.
    static RectOffset* OwnMargin(GUILayoutContainer* c) { return c->m_ContainerMargin; }
    // Also handed to skin_test::NewTestSkin; TearDown frees whatever handles are in it.
    std::vector<uint32_t> m_Roots;
};

TEST_F(GUILayoutTest, TheCellsVirtualOperationsFollowTheRuntimesFourInOrder)
{
    // The order is the expectation: name i must sit i slots after the first new one.
    const char* names[] = {"get_margin",      "MeasureWidth",      "MeasureHeight",  "PlaceHorizontally",
                           "PlaceVertically", "TakeStyleSettings", "TakeConstraints"};
    // New virtual methods start right after those of Object. With four slots there, get_margin is
    // slot 4 and TakeConstraints slot 10.
    const int32_t first = static_cast<int32_t>(srt::ClassOf<srt::Object>()->vtable.size());
    auto slotOf = [](const srt::Class* klass, const char* name)
    {
        // Climbs to the parent when a class gives no slot for the name itself, so an inherited
        // method is found as well; -1 means that no class in the chain has it.
        for (const srt::Class* c = klass; c != nullptr; c = c->parent)
            if (const int32_t slot = srt::VirtualSlot(c, name); slot >= 0)
                return slot;
        return -1;
    };
    // An override has to reuse its parent's slot; a ToString with a slot of its own would also
    // push the seven operations out of place.
    EXPECT_EQ(slotOf(srt::ClassOf<GUILayoutCell>(), "ToString"), srt::VirtualSlot(srt::ClassOf<srt::Object>(), "ToString"));
    // The containers are checked against the cell's numbers too, because a call through a cell
    // pointer reaches a container's version only if both use the same slot.
    for (const srt::Class* klass : {srt::ClassOf<GUILayoutCell>(), srt::ClassOf<GUILayoutContainer>(),
                                    srt::ClassOf<GUILayoutScrollContainer>()})
        for (int32_t i = 0; i < 7; ++i)
            EXPECT_EQ(slotOf(klass, names[i]), first + i) << srt::ClassGetFullName(klass) << " " << names[i];
}

TEST_F(GUILayoutTest, StackedFixedCellsCollapseMarginsAndTakeTheStylesPadding)
{
    // Vertical, padding 3, heights 10 and 20 with margins 1: 3 + 10 + 1 + 20 + 3.
    GUILayoutContainer* column = Container(true, Style(3, 0), {Cell(0, 0, 10, 10, Style(0, 1)), Cell(0, 0, 20, 20, Style(0, 1))});
    column->MeasureHeight();
    EXPECT_EQ(column->minHeight, 37);
    EXPECT_EQ(column->maxHeight, 37);
    // The space given equals the measured minimum, so nothing is left to share and the positions
    // come from padding, heights and gap alone.
    column->PlaceVertically(0, 37);
    // The first child's margin of 1 vanishes inside the padding of 3. The second starts at 3 + 10
    // + 1 = 14, with the two touching margins counted once.
    EXPECT_EQ(column->children->get_Item(0)->rect.y, 3);
    EXPECT_EQ(column->children->get_Item(1)->rect.y, 14);

    // Horizontal, padding 4, widths 10 and 20 with margins 2: 40, children at 4 and 16.
    GUILayoutContainer* row = Container(false, Style(4, 0), {Cell(10, 10, 0, 0, Style(0, 2)), Cell(20, 20, 0, 0, Style(0, 2))});
    row->MeasureWidth();
    // 4 + 10 + 2 + 20 + 4: the margins of 2 between the cells collapse into one, and the outer
    // ones disappear in the padding.
    EXPECT_EQ(row->minWidth, 40);
    row->PlaceHorizontally(0, 40);
    EXPECT_EQ(row->children->get_Item(0)->rect.x, 4);
    EXPECT_EQ(row->children->get_Item(1)->rect.x, 16);
    EXPECT_EQ(row->children->get_Item(1)->rect.width, 20);

    // Without a style the outer margins move onto the container.
    GUILayoutContainer* bare = Container(false, nullptr, {Cell(10, 10, 0, 0, Style(0, 2)), Cell(20, 20, 0, 0, Style(0, 2))});
    bare->MeasureWidth();
    // 10 + 2 + 20: only the gap between the cells counts, while the two outer margins are reported
    // as the container's own, checked next.
    EXPECT_EQ(bare->minWidth, 32);
    EXPECT_EQ(OwnMargin(bare)->get_left(), 2);
    EXPECT_EQ(OwnMargin(bare)->get_right(), 2);
}

TEST_F(GUILayoutTest, SpareWidthGoesToTheMaximaFirstAndThenToStretchingCellsByFactor)
{
    struct Case
    {
        float width;
        int32_t secondStretch;
        // In the order of the cells a, b and d below.
        float a, b, c; // the three widths placed
    } cases[] = {
        {30, 0, 10, 10, 10},   // all at their minima
        {60, 0, 20, 20, 20},   // half-way: Lerp between 10 and 30 each
        {90, 0, 30, 30, 30},   // all at their maxima
        {150, 0, 30, 30, 30},  // nobody stretches: the rest stays empty
        {150, 1, 30, 50, 70},  // 60 beyond the maxima, shared 1 : 2
        {150, 3, 30, 66, 54},  // shared 3 : 2 (36 and 24)
    };
    for (const Case& c : cases)
    {
        GUILayoutCell* a = Cell(10, 30, 0, 0);
        GUILayoutCell* b = Cell(10, 30, 0, 0);
        GUILayoutCell* d = Cell(10, 30, 0, 0);
        b->stretchWidth = c.secondStretch;
        // The third cell stretches by 2 whenever the second stretches at all, which gives the
        // ratios 1 : 2 and 3 : 2. The first never stretches and so stays at its maximum of 30.
        d->stretchWidth = c.secondStretch == 0 ? 0 : 2;
        GUILayoutContainer* row = Container(false, nullptr, {a, b, d});
        // Adds up to a minimum of 30 and a maximum of 90 for the row. Width 60 is therefore
        // half-way, (60 - 30) / (90 - 30) = 0.5, and each cell gets 10 + 0.5 * 20 = 20.
        row->MeasureWidth();
        row->PlaceHorizontally(0, c.width);
        EXPECT_EQ(a->rect.width, c.a) << c.width << " " << c.secondStretch;
        EXPECT_EQ(b->rect.width, c.b) << c.width << " " << c.secondStretch;
        EXPECT_EQ(d->rect.width, c.c) << c.width << " " << c.secondStretch;
    }
}

TEST_F(GUILayoutTest, PositionsRoundHalvesToEvenWhileTheRunningPositionStaysExact)
{
    // The exact positions are 0, 2.5 and 3.5. Rounding halves upward would make this cell 3 wide
    // and put the next at 3; adding to the rounded position would put the last at 2 + 1 = 3
    // instead of 4.
    GUILayoutCell* a = Cell(2.5f, 2.5f, 0, 0);
    GUILayoutCell* b = Cell(1, 1, 0, 0);
    GUILayoutCell* c = Cell(1, 1, 0, 0);
    GUILayoutContainer* row = Container(false, nullptr, {a, b, c});
    row->MeasureWidth();
    row->PlaceHorizontally(0, 4.5f);
    EXPECT_EQ(a->rect.width, 2) << "2.5 rounds to 2";
    EXPECT_EQ(b->rect.x, 2) << "2.5 rounds to 2";
    EXPECT_EQ(c->rect.x, 4) << "3.5 rounds to 4, not 2 + 1 + 1";
}

TEST_F(GUILayoutTest, AnOptionOnOneAxisMakesTheOtherAxisKeepItsMarginsInside)
{
    struct Case
    {
        // -1 stands for passing no option at all.
        int32_t kind;
        float minHeight, ownTop, minWidth, ownLeft;
    } cases[] = {
        {-1, 10, 2, 10, 2}, // no option: the margins move outward on both axes
        {2, 14, 0, 10, 2},  // a width option: the height keeps its margins inside
        {4, 10, 2, 14, 0},  // a height option: the width keeps them inside
    };
    for (const Case& c : cases)
    {
        GUILayoutContainer* column = Container(true, nullptr, {Cell(10, 10, 10, 10, Style(0, 2))});
        // Given before measuring, which depends on it. The value 5 is below the cell's 10, so the
        // minimum along the option's own axis stays 10 and only the handling of margins changes.
        if (c.kind >= 0)
            column->TakeConstraints(Options({{c.kind, srt::Box(5.0f)}}));
        column->MeasureWidth();
        column->MeasureHeight();
        // With the margins kept inside, the height is 2 + 10 + 2 = 14 and the container's own top
        // margin is 0; moved outward, they leave 10 and 2.
        EXPECT_EQ(column->minHeight, c.minHeight) << c.kind;
        EXPECT_EQ(OwnMargin(column)->get_top(), c.ownTop) << c.kind;
        EXPECT_EQ(column->minWidth, c.minWidth) << c.kind;
        EXPECT_EQ(OwnMargin(column)->get_left(), c.ownLeft) << c.kind;
    }
}

TEST_F(GUILayoutTest, TakeConstraintsKeepsTheLimitsInOrderAndZeroMeansUnlimited)
{
    struct Case
    {
        const char* what;
        // Applied in the listed order, and the later limit wins: a minimum of 15 after a maximum
        // of 10 lifts the maximum to 15, while a maximum of 10 after a minimum of 15 lowers the
        // minimum to 10.
        std::vector<std::pair<int32_t, float>> options;
        // A maximum of 0 also pulls an earlier minimum of 15 down to 0; a minimum of 8 given after
        // it raises both limits to 8.
        float minWidth, maxWidth;
        int32_t stretchWidth;
    } cases[] = {
        {"fixed", {{0, 12}}, 12, 12, 0},
        {"min above an earlier max", {{3, 10}, {2, 15}}, 15, 15, 0},
        {"max below an earlier min", {{2, 15}, {3, 10}}, 10, 10, 0},
        {"max 0 is unlimited", {{2, 15}, {3, 0}}, 0, 0, 0},
        {"max 0 then a min", {{3, 0}, {2, 8}}, 8, 8, 0},
        {"ignored kinds", {{8, 1}, {12, 1}, {14, 1}}, 5, 0, 1},
    };
    for (const Case& c : cases)
    {
        GUIStyle* stretching = Style(0, 0);
        // Set before the cell is built, which takes its stretching from the style. A 0 in the
        // table thus shows that a width option switched stretching off, and the 1 that the ignored
        // kinds left it alone.
        stretching->set_stretchWidth(true);
        GUILayoutCell* cell = Cell(5, 0, 0, 0, stretching);
        std::vector<std::pair<int32_t, srt::Object*>> boxed;
        for (const auto& [kind, value] : c.options)
            boxed.emplace_back(kind, srt::Box(value));
        cell->TakeConstraints(Options(boxed));
        EXPECT_EQ(cell->minWidth, c.minWidth) << c.what;
        EXPECT_EQ(cell->maxWidth, c.maxWidth) << c.what;
        EXPECT_EQ(cell->stretchWidth, c.stretchWidth) << c.what;
    }
}

TEST_F(GUILayoutTest, AWronglyBoxedOptionRaisesTheInvalidCastException)
{
    GUILayoutCell* cell = Cell(0, 0, 0, 0);
    // Unboxing does not convert between number types: kind 0 needs a boxed float, so an int 3 is
    // refused although its value would fit.
    EXPECT_EQ(RaisedBy([&] { cell->TakeConstraints(Options({{0, srt::Box(int32_t{3})}})); }),
              "System.InvalidCastException: Specified cast is not valid.");
    EXPECT_EQ(RaisedBy([&] { cell->TakeConstraints(Options({{6, srt::Box(1.0f)}})); }),
              "System.InvalidCastException: Specified cast is not valid.");
    GUILayoutContainer* container = Container(true, nullptr, {});
    EXPECT_EQ(RaisedBy([&] { container->TakeConstraints(Options({{13, srt::Box(2.0f)}})); }),
              "System.InvalidCastException: Specified cast is not valid.");
    // The same kind with a boxed int is accepted, which shows that the earlier refusal was about
    // the type of the box.
    container->TakeConstraints(Options({{13, srt::Box(int32_t{6})}}));
    EXPECT_EQ(container->spacing, 6);
    // A null value has nothing to unbox and raises a different exception. rfind with position 0
    // tests only the start of the text, so the message after the type name is left open.
    EXPECT_EQ(RaisedBy([&] { cell->TakeConstraints(Options({{0, nullptr}})); }).rfind("System.NullReferenceException", 0),
              0u);
}

TEST_F(GUILayoutTest, AScrollContainerKeepsItsOuterWidthAndPlacesWiderContentAtItsMinimum)
{
    GUILayoutScrollContainer* scroll = Rooted(kvapi::NewObject<GUILayoutScrollContainer>());
    scroll->ctor();
    GUILayoutCell* content = Cell(120, 200, 10, 10);
    scroll->children->Add(content);
    scroll->MeasureWidth();
    EXPECT_EQ(scroll->minWidth, 32) << "a scroll view asks for little";
    // The content's real minimum is kept apart from the small one reported to the parent; placing
    // needs it to decide whether the content fits.
    EXPECT_EQ(scroll->measuredMinWidth, 120);
    // 80 is less than the content's 120, so the view itself stays 80 wide, the content is laid out
    // at 120 and the scrollbar is needed.
    scroll->PlaceHorizontally(5, 80);
    EXPECT_TRUE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->rect.width, 80);
    EXPECT_EQ(scroll->clientWidth, 120);
    EXPECT_EQ(content->rect.width, 120);
    EXPECT_EQ(content->rect.x, 5);
    // Placed again without measuring, so the first placement must leave the measured width usable.
    // Now 150 exceeds 120, and the content area takes the full width.
    scroll->PlaceHorizontally(5, 150);
    EXPECT_FALSE(scroll->needsHorizontalScrollbar);
    EXPECT_EQ(scroll->clientWidth, 150);
}

TEST_F(GUILayoutTest, LayoutAllGivesTheRootAtMostTheScreenInPointsAndItsMaximum)
{
    struct Case
    {
        float cellMaxWidth;
        float rootWidth;
    } cases[] = {{1000, 200}, {150, 150}};
    for (const Case& c : cases)
    {
        // Under the layout event this builds a new root, so the cell of the previous case is not
        // counted again.
        GUILayoutUtility::BeginPass(50);
        GUILayoutContainer* root = GUILayoutUtility::get_activeCache()->root;
        // A maximum of 1000 is cut to the screen, 400 / 2 = 200, whereas 150 holds although the
        // cell stretches. The height limit of 1000 lets the root reach the full 300 / 2 = 150.
        GUILayoutCell* cell = Cell(10, c.cellMaxWidth, 10, 1000);
        cell->stretchWidth = 1;
        root->children->Add(cell);
        GUILayoutUtility::LayoutAll();
        EXPECT_EQ(root->rect.width, c.rootWidth) << c.cellMaxWidth;
        EXPECT_EQ(root->rect.height, 150) << "300 pixels at 2 pixels per point";
    }
    GUILayoutUtility::BeginPass(50);
    GUILayoutContainer* root = GUILayoutUtility::get_activeCache()->root;
    root->children->Add(Cell(10, 150, 10, 10));
    GUILayoutUtility::LayoutToScreen();
    EXPECT_EQ(root->rect.width, 200) << "the screen layout ignores the maximum";
}

TEST_F(GUILayoutTest, FloatingContainersTakeTheirMeasuredMaximumInsideTheirOldLimits)
{
    GUILayoutUtility::BeginPass(51);
    GUILayoutContainer* windows = GUILayoutUtility::get_activeCache()->windowContainers;
    GUILayoutContainer* unlimited = Container(true, nullptr, {Cell(10, 40, 10, 40)});
    GUILayoutContainer* window = Container(true, nullptr, {Cell(10, 40, 10, 40)});
    window->isWindow = true;
    window->windowId = 9;
    // The engine's rectangle is held within the measured limits of 10 to 40: width 25 stays,
    // height 100 becomes 40, and the position 3,4 is kept.
    g_Pass.windowRects[9] = Rect{3, 4, 25, 100};
    windows->children->Add(unlimited);
    windows->children->Add(window);
    // Moved off 0 so that the check after LayoutAll shows the cursor being reset.
    windows->cursor = 2;
    GUILayoutUtility::LayoutAll();
    EXPECT_EQ(unlimited->rect.width, 0) << "limits 0 and 0 clamp the measured maximum";
    EXPECT_EQ(unlimited->rect.height, 0);
    EXPECT_EQ(g_Pass.moves, std::vector<std::string>{"9:3,4,25,40"});
    EXPECT_EQ(windows->cursor, 0);

    // The list may hold only containers; a plain cell in it fails the cast when the list is laid
    // out.
    windows->children->Add(Cell(1, 1, 1, 1));
    EXPECT_EQ(RaisedBy([] { GUILayoutUtility::LayoutAll(); }),
              "System.InvalidCastException: Specified cast is not valid.");
}

TEST_F(GUILayoutTest, ANonLayoutEventReusesTheTreeOfTheLastLayoutEvent)
{
    GUILayoutUtility::BeginPass(52);
    GUILayoutContainer* built = GUILayoutUtility::get_activeCache()->root;
    // Makes another cache the active one, so the next BeginPass(52) has to find the old tree by
    // its id.
    GUILayoutUtility::BeginPass(53);
    g_Pass.eventType = 7;
    GUILayoutUtility::BeginPass(52);
    EXPECT_EQ(GUILayoutUtility::get_activeCache()->root, built);
    // The open containers must come from the stored cache as well; the active root alone would not
    // show that the two belong together.
    EXPECT_EQ(GUILayoutUtility::get_activeCache()->openContainers,
              GUILayoutUtility::SelectCache(52, false)->openContainers);
    g_Pass.eventType = 8;
    GUILayoutUtility::BeginPass(52);
    EXPECT_NE(GUILayoutUtility::get_activeCache()->root, built);
    // The rebuilt cache starts with a single open container, so nothing left open by an earlier
    // pass carries over.
    EXPECT_EQ(GUILayoutUtility::get_activeCache()->openContainers->get_Count(), 1);
}

// ---- The pass frame ----

class GUIPassTest : public GUILayoutTest
{
protected:
    // Skins made within one test are separate script objects that share m_SkinNative, so a change
    // to that record affects them all.
    GUISkin* Skin() { return skin_test::NewTestSkin(&m_SkinNative, m_Roots); }
    // There is one slot for the code, so a second call also changes what an earlier callback runs;
    // a test has to finish with one before making the next.
    GUI::WindowCallback* Window(std::function<void(int32_t)> code)
    {
        g_WindowCode = std::move(code);
        const srt::Method* run = srt::ClassGetMethodByName(srt::ClassOf<PassWindowCode>(), "Run", 1);
        // The target is null because Run is static.
        return Rooted(static_cast<GUI::WindowCallback*>(
            srt::DelegateNew(srt::ClassOf<GUI::WindowCallback>(), nullptr, run)));
    }
    scriptapi_test::FakeNativeObject m_SkinNative{0, 9};
};

TEST_F(GUIPassTest, BeginGUIResetsTheSkinSelectsAndRebuildsTheCacheAndClearsTheChangedFlag)
{
    // Starts from a different skin, since otherwise the reset to the built-in one could not be
    // seen.
    GUI::s_Skin = Skin();
    GUIUtility::BeginGUI(0, 70, 1);
    EXPECT_EQ(GUI::s_Skin.object(), g_Pass.builtinSkin);
    EXPECT_EQ(GUISkin::s_CurrentSkin.object(), g_Pass.builtinSkin);
    EXPECT_EQ(GUILayoutUtility::get_activeCache()->root, GUILayoutUtility::SelectCache(70, false)->root);
    EXPECT_EQ(g_Pass.changed, std::vector<bool>{false});
    EXPECT_EQ(GUIUtility::s_OriginalId, 70);

    g_Pass.guiDepth = 0;
    EXPECT_EQ(RaisedBy([] { GUIUtility::BeginGUI(0, 71, 0); }).rfind("System.ArgumentException", 0), 0u)
        << "outside a pass";
}

TEST_F(GUIPassTest, EndGUILaysOutByItsTypeAndAlwaysSelectsTheOwnerAndClearsTheTemporaries)
{
    struct Case
    {
        // 0 lays nothing out, 1 uses LayoutAll and stops at the cell's maximum of 150, and 2 fills
        // the screen's 200 points. The last row shows that type 1 does nothing outside the layout
        // event.
        int32_t layoutType;
        int32_t eventType;
        float rootWidth;
    } cases[] = {{0, 8, 0}, {1, 8, 150}, {2, 8, 200}, {1, 7, 0}};
    for (const Case& c : cases)
    {
        // Set back on each round, because BeginGUI builds a new tree only in the layout event; the
        // row's own kind is put in later and is seen by EndGUI alone.
        g_Pass.eventType = 8;
        GUIUtility::BeginGUI(0, 80, 1);
        GUILayoutContainer* root = GUILayoutUtility::get_activeCache()->root;
        root->children->Add(Cell(10, 150, 10, 10));
        // Fills the shared temporary content, so that finding it null afterwards proves EndGUI
        // cleared it.
        GUIContent::TempText(srt::StringNew("temporary"));
        g_Pass.eventType = c.eventType;
        const int32_t exitsBefore = g_Pass.exits;
        GUIUtility::EndGUI(c.layoutType);
        EXPECT_EQ(root->rect.width, c.rootWidth) << c.layoutType << " " << c.eventType;
        EXPECT_EQ(GUILayoutUtility::get_activeCache()->root, root) << c.layoutType;
        EXPECT_EQ(GUIContent::s_TempText->m_Text, nullptr) << c.layoutType;
        EXPECT_EQ(g_Pass.exits, exitsBefore + 1);
    }
    // The owner's cache is selected again after a window's.
    GUIUtility::BeginGUI(0, 81, 1);
    GUILayoutContainer* owner = GUILayoutUtility::get_activeCache()->root;
    // Leaves a window's cache active, as running a window would; EndGUI must switch back even with
    // layout type 0.
    GUILayoutUtility::SelectCache(99, true);
    GUIUtility::EndGUI(0);
    EXPECT_EQ(GUILayoutUtility::get_activeCache()->root, owner);

    // Without a current event the pass still ends at the engine, and the error goes on.
    Event::s_Current = nullptr;
    const int32_t exitsBefore = g_Pass.exits;
    EXPECT_EQ(RaisedBy([] { GUIUtility::EndGUI(1); }).rfind("System.NullReferenceException", 0), 0u);
    EXPECT_EQ(g_Pass.exits, exitsBefore + 1);
}

TEST_F(GUIPassTest, OnlyAnExitRequestInsideTargetInvocationWrappersEndsThePassQuietly)
{
    auto make = [](const srt::Class* klass, srt::Exception* inner)
    {
        auto* e = static_cast<srt::Exception*>(srt::ObjectNew(klass));
        // The inner exception is written straight into the field, which allows chains of any type
        // and depth.
        e->_innerException = inner;
        return e;
    };
    const srt::Class* wrapper = srt::ClassOf<srt::TargetInvocationException>();
    // The same exit request sits inside several of the chains below, so only the types around it
    // decide the result.
    srt::Exception* exit = make(srt::ClassOf<ExitGUIException>(), nullptr);
    struct Case
    {
        const char* what;
        srt::Exception* exception;
        // True only if the chain reaches the exit request through TargetInvocationException layers
        // alone. Then the engine's end of pass is called once; otherwise the count stays and the
        // caller keeps the exception.
        bool quiet;
    } cases[] = {
        {"null", nullptr, false},
        {"exit", exit, true},
        {"wrapped twice", make(wrapper, make(wrapper, exit)), true},
        {"in another type", make(srt::ClassOf<srt::InvalidOperationException>(), exit), false},
        {"a wrapper alone", make(wrapper, nullptr), false},
        {"another error", make(srt::ClassOf<srt::ArgumentException>(), nullptr), false},
    };
    for (const Case& c : cases)
    {
        const int32_t exitsBefore = g_Pass.exits;
        EXPECT_EQ(GUIUtility::EndGUIFromException(c.exception), c.quiet) << c.what;
        EXPECT_EQ(g_Pass.exits, exitsBefore + (c.quiet ? 1 : 0)) << c.what;
    }
}

TEST_F(GUIPassTest, AWindowRunsWithItsOwnSkinAndThePassSkinReturnsUnlessItsCodeThrows)
{
    GUIUtility::BeginGUI(0, 90, 1);
    GUISkin* windowSkin = Skin();
    GUISkin* replaced = Skin();
    std::vector<std::string> seen;
    GUI::WindowCallback* replacing = Window(
        [&](int32_t id)
        {
            seen.push_back(std::to_string(id) + (GUI::get_skin().object() == windowSkin ? " window" : " other"));
            // Changes the skin while the window runs, to show that the pass skin is put back
            // whatever the window's code selected.
            GUI::set_skin(replaced);
        });
    GUI::CallWindowDelegate(replacing, 4, windowSkin, 0, 0, 0, GUIStyle::get_none());
    EXPECT_EQ(seen, std::vector<std::string>{"4 window"});
    EXPECT_EQ(GUI::s_Skin.object(), g_Pass.builtinSkin);

    // Replaces the code behind the first callback too, which is no longer used from here on.
    GUI::WindowCallback* throwing = Window([](int32_t) { srt::RaiseInvalidOperation("window failed"); });
    EXPECT_EQ(RaisedBy([&] { GUI::CallWindowDelegate(throwing, 4, windowSkin, 0, 0, 0, GUIStyle::get_none()); }),
              "System.InvalidOperationException: window failed");
    // The exception passes straight through, so the skin selected for the window is still the
    // current one.
    EXPECT_EQ(GUI::s_Skin.object(), windowSkin);
    EXPECT_EQ(RaisedBy([&] { GUI::CallWindowDelegate(nullptr, 4, windowSkin, 0, 0, 0, GUIStyle::get_none()); })
                  .rfind("System.NullReferenceException", 0),
              0u);
}

TEST_F(GUIPassTest, AForcedWindowRectBecomesTheWindowRootsSizeInTheLayoutEvent)
{
    GUIUtility::BeginGUI(0, 91, 1);
    GUISkin* windowSkin = Skin();
    GUI::WindowCallback* code = Window([](int32_t) {});
    // The 1 forces the size 60 x 45 onto the window's root; the later call with 0 passes the same
    // numbers, but they do not count as options there.
    GUI::CallWindowDelegate(code, 5, windowSkin, 1, 60, 45, GUIStyle::get_none());
    GUILayoutContainer* root = GUILayoutUtility::SelectCache(5, true)->root;
    EXPECT_EQ(root->windowId, 5);
    EXPECT_TRUE(root->widthOptionGiven && root->heightOptionGiven);
    EXPECT_EQ(root->rect.width, 60);
    EXPECT_EQ(root->rect.height, 45);

    GUI::CallWindowDelegate(code, 6, windowSkin, 0, 60, 45, GUIStyle::get_none());
    GUILayoutContainer* free = GUILayoutUtility::SelectCache(6, true)->root;
    EXPECT_FALSE(free->widthOptionGiven || free->heightOptionGiven);

    // Outside the layout event the stored tree is used again, so the forced 10 x 10 does not lead
    // to a new root.
    g_Pass.eventType = 7;
    GUI::CallWindowDelegate(code, 5, windowSkin, 1, 10, 10, GUIStyle::get_none());
    EXPECT_EQ(GUILayoutUtility::SelectCache(5, true)->root, root) << "the layout event's tree is kept";
}

TEST_F(GUIPassTest, ADestroyedOrMissingSkinStandsForTheBuiltInSkin)
{
    GUIUtility::BeginGUI(0, 92, 0);
    GUISkin* own = Skin();
    GUI::set_skin(own);
    EXPECT_EQ(GUI::s_Skin.object(), own);
    // Together with the pointer cleared below, this makes the skin count as destroyed while its
    // script object still exists, so set_skin has to look beyond a plain null check.
    m_SkinNative.instanceID = 0;
    own->m_NativePtr.value = 0;
    GUI::set_skin(own);
    EXPECT_EQ(GUI::s_Skin.object(), g_Pass.builtinSkin);
    // With no skin to fall back on, choosing null has nothing to select and raises instead.
    g_Pass.builtinSkin = nullptr;
    EXPECT_EQ(RaisedBy([] { GUI::set_skin(nullptr); }).rfind("System.NullReferenceException", 0), 0u)
        << "no built-in skin";
}
} // namespace
