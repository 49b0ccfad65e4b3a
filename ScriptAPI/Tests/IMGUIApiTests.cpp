// The script side of the immediate-mode GUI on fake engine records: the event
// (kind tests, hash, equality, text form, the master event, popping queued
// events), content, styles with their borrowed states and insets, skins and
// the pass state. One file, because a binding keeps the first fake it meets.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/Tests/SkinTestSupport.h"
#include "ScriptAPI/Math/ValueHandles.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/FakeRealtimeClock.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

// The engine's records of the drawing bindings, named as the engine names them.
struct Rectf;
struct ColorRGBA;
struct GUIStyleDrawWithTextSelectionArguments;

using KavelEngine::Event;
using KavelEngine::GUIEventType;
using kvapi::FromBinding;

namespace
{
// Stands for the engine's event record. A script Event holds its address in m_Ptr, and the fakes
// below read and write it there.
struct FakeGUIEvent
{
    // The defaults let a test name just the leading values: {7} is a repaint event at (0, 0), and
    // {0, 3, 4} a pointer press at (3, 4). With no argument the type is 11, which the script side
    // reads as Ignore.
    FakeGUIEvent(int32_t type_ = 11, float x_ = 0, float y_ = 0, int32_t modifiers_ = 0, uint16_t character_ = 0,
                 int32_t keyCode_ = 0, int32_t display_ = 0, std::string commandName_ = "")
        : type(type_), x(x_), y(y_), modifiers(modifiers_), character(character_), keyCode(keyCode_),
          display(display_), commandName(std::move(commandName_))
    {
    }
    int32_t type;
    float x, y;
    int32_t modifiers;
    uint16_t character;
    int32_t keyCode;
    int32_t display;
    std::string commandName;
};

// Filled at the back by tests and emptied from the front by FakeEventPop, so the oldest event
// comes out first.
std::deque<FakeGUIEvent> g_FakeGUIQueue;
// The record addresses passed to Internal_SetNativeEvent, one entry for each call, so repeated
// calls can be counted.
std::vector<void*> g_FakeCurrentEvents;

FakeGUIEvent& FakeEventOf(ScriptingObject* self)
{
    // Valid between Init and Cleanup; outside that span m_Ptr is 0 and there is no record to refer
    // to.
    return *reinterpret_cast<FakeGUIEvent*>(FromBinding<Event>(self)->m_Ptr.value);
}
void FakeEventInit(ScriptingObject* self, int32_t display)
{
    // The script object owns this record through m_Ptr until FakeEventCleanup deletes it.
    auto* record = new FakeGUIEvent;
    record->display = display;
    FromBinding<Event>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(record);
}
void FakeEventCleanup(ScriptingObject* self)
{
    // Deleting and clearing go together: with m_Ptr at 0, a second cleanup deletes a null pointer,
    // which does nothing.
    delete reinterpret_cast<FakeGUIEvent*>(FromBinding<Event>(self)->m_Ptr.value);
    FromBinding<Event>(self)->m_Ptr.value = 0;
}
int32_t FakeEventType(ScriptingObject* self)
{
    // Registered for both get_type and get_rawType, so in these tests the two never differ.
    return FakeEventOf(self).type;
}
void FakeEventMouse(ScriptingObject* self, Vector2f* out)
{
    // The engine's vector type is only declared here, so the two parts are written as floats
    // through its address.
    auto* v = reinterpret_cast<float*>(out);
    v[0] = FakeEventOf(self).x;
    v[1] = FakeEventOf(self).y;
}
int32_t FakeEventModifiers(ScriptingObject* self)
{
    return FakeEventOf(self).modifiers;
}
uint16_t FakeEventCharacter(ScriptingObject* self)
{
    return FakeEventOf(self).character;
}
ScriptingObject* FakeEventCommandName(ScriptingObject* self)
{
    return kvapi::ToBinding(srt::StringNew(FakeEventOf(self).commandName.c_str()));
}
int32_t FakeEventKeyCode(ScriptingObject* self)
{
    return FakeEventOf(self).keyCode;
}
void FakeEventSetNative(void* event)
{
    g_FakeCurrentEvents.push_back(event);
}
void FakeEventSetDisplay(ScriptingObject* self, int32_t display)
{
    FakeEventOf(self).display = display;
}
bool FakeEventPop(ScriptingObject* event)
{
    if (g_FakeGUIQueue.empty())
        return false;
    // Overwrites the values inside the existing record. The Event keeps its pointer, and an empty
    // queue has returned before this line and left the record alone.
    FakeEventOf(event) = g_FakeGUIQueue.front();
    g_FakeGUIQueue.pop_front();
    return true;
}

// Registers the event fakes and owns the handles that keep test objects alive. The style fixture
// further down builds on it and shares m_Roots.
class IMGUIEventApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.Event::Init", &FakeEventInit);
        srt::RegisterInternalCall("KavelEngine.Event::Cleanup", &FakeEventCleanup);
        srt::RegisterInternalCall("KavelEngine.Event::get_rawType", &FakeEventType);
        srt::RegisterInternalCall("KavelEngine.Event::get_type", &FakeEventType);
        srt::RegisterInternalCall("KavelEngine.Event::Internal_GetMousePosition", &FakeEventMouse);
        srt::RegisterInternalCall("KavelEngine.Event::get_modifiers", &FakeEventModifiers);
        srt::RegisterInternalCall("KavelEngine.Event::get_character", &FakeEventCharacter);
        srt::RegisterInternalCall("KavelEngine.Event::get_commandName", &FakeEventCommandName);
        srt::RegisterInternalCall("KavelEngine.Event::get_keyCode", &FakeEventKeyCode);
        srt::RegisterInternalCall("KavelEngine.Event::Internal_SetNativeEvent", &FakeEventSetNative);
        srt::RegisterInternalCall("KavelEngine.Event::set_displayIndex", &FakeEventSetDisplay);
        srt::RegisterInternalCall("KavelEngine.Event::PopEvent", &FakeEventPop);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_FakeGUIQueue.clear();
        g_FakeCurrentEvents.clear();
    }
    void TearDown() override
    {
        // Each handle added to m_Roots is freed here, after which the collector may take the
        // objects and run their finalisers during a later test.
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    Event* NewEvent(const FakeGUIEvent& values)
    {
        Event* event = kvapi::NewObject<Event>();
        // Rooted before the constructor runs, so that a collection during the constructor or later
        // in the test cannot take the object.
        m_Roots.push_back(srt::GCHandleNew(event, false));
        event->ctor();
        // The constructor has just made the record through the fake Init, so it must run before
        // the values are copied in.
        FakeEventOf(kvapi::ToBinding(event)) = values;
        return event;
    }
    std::vector<uint32_t> m_Roots;
};

TEST_F(IMGUIEventApiTest, ANewEventIsIgnoredAndTheKindTestsCoverExactlyTheirKinds)
{
    Event* event = NewEvent({});
    EXPECT_EQ(event->get_type(), GUIEventType::Ignore);
    // The range runs past the known kinds at both ends, so -1 and 16 show that neither test
    // accepts a value outside its own kinds.
    for (int32_t kind = -1; kind <= 16; ++kind)
    {
        // Changes the kind in the record itself; the tests read it from there on each call, so one
        // event object is enough.
        FakeEventOf(kvapi::ToBinding(event)).type = kind;
        EXPECT_EQ(event->get_isKey(), kind == 4 || kind == 5) << kind;
        EXPECT_EQ(event->get_isMouse(), kind >= 0 && kind <= 3) << kind;
    }
}

TEST_F(IMGUIEventApiTest, HashAndEqualityFollowTheKind)
{
    FakeGUIEvent key{4, 0, 0, 1, 0, 0x1007A};
    Event* a = NewEvent(key);
    // 0x1007A has a bit above the low 16, and masking leaves 0x7A = 122. Then 122 * 37 = 4514, and
    // the shift modifier 1 is or-ed in to give 4515.
    EXPECT_EQ(a->GetHashCode_impl(), static_cast<int32_t>(0x7Au * 37u | 1u)) << "low 16 bits of the key code";
    key.modifiers = 1 | 32;
    Event* capsLock = NewEvent(key);
    EXPECT_TRUE(a->Equals_impl(capsLock)) << "caps lock never makes two events differ";
    // The key changes while the modifiers stay at 1 | 32, so it is the key code that makes the
    // events differ.
    key.keyCode = 0x7B;
    EXPECT_FALSE(a->Equals_impl(NewEvent(key)));

    // Kind 8 is neither key nor mouse. Such events are equal only to themselves, even when their
    // values match.
    Event* layout1 = NewEvent({8, 0, 0, 2});
    Event* layout2 = NewEvent({8, 0, 0, 2});
    EXPECT_FALSE(layout1->Equals_impl(layout2));
    EXPECT_TRUE(layout1->Equals_impl(layout1));
    // 37 is 100101 in binary and the modifiers are 10, so the result is 39.
    EXPECT_EQ(layout1->GetHashCode_impl(), 37 | 2);
    EXPECT_FALSE(layout1->Equals_impl(nullptr));

    // Pointer events compare by kind and position: moving y from 4 to 5, or the kind from 0 to 1,
    // makes them differ.
    Event* down1 = NewEvent({0, 3, 4});
    Event* down2 = NewEvent({0, 3, 4});
    EXPECT_TRUE(down1->Equals_impl(down2));
    EXPECT_FALSE(down1->Equals_impl(NewEvent({0, 3, 5})));
    EXPECT_FALSE(down1->Equals_impl(NewEvent({1, 3, 4})));
    // The modifiers are 0 and add nothing to the hash. The product is taken in unsigned
    // arithmetic, where an overflow wraps and is well defined.
    EXPECT_EQ(down1->GetHashCode_impl(),
              static_cast<int32_t>(static_cast<uint32_t>(down1->get_mousePosition().GetHashCode()) * 37u));
}

TEST_F(IMGUIEventApiTest, TheTextFormShowsTheKindTheKeyByNameAndTheCharacterAsANumber)
{
    struct Case
    {
        FakeGUIEvent event;
        std::string text;
    };
    // The character appears as its number and is left out when it is 0. The name comes from the
    // key code, so 122 becomes Z beside "Character:122". Pointer events show a position, commands
    // their quoted name, and a repaint its kind alone.
    const Case cases[] = {
        {{4, 0, 0, 0, u'z', 122}, "Event:KeyDown   Character:122   Modifiers:None   KeyCode:Z"},
        {{5, 0, 0, 1, 0, 13}, "Event:KeyUp   Modifiers:Shift   KeyCode:Return"},
        {{4, 0, 0, 0, 0, 306}, "Event:KeyDown   Modifiers:None   KeyCode:LeftCtrl"},
        {{5, 0, 0, 0, 0, 569}, "Event:KeyUp   Modifiers:None   KeyCode:Joystick11Button19"},
        // A code the input layer gives no key keeps its number.
        {{4, 0, 0, 0, 0, 1}, "Event:KeyDown   Modifiers:None   KeyCode:1"},
        {{0, 1, 2, 0}, "Event:PointerDown   Position:(1, 2)   Modifiers:None"},
        {{14, 0, 0, 0, 0, 0, 0, "Copy"}, "Event:ExecuteCommand   \"Copy\""},
        {{7}, "Repaint"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(srt::StringToUTF8(NewEvent(c.event)->ToString_impl()), c.text);
}

TEST_F(IMGUIEventApiTest, TheMasterEventIsMadeOnceAndTakesEachPasssDisplay)
{
    // The master event sits in a static and outlasts a test, so both statics are cleared to see it
    // being made.
    Event::s_Current = nullptr;
    Event::s_MasterEvent = nullptr;
    EXPECT_EQ(Event::get_current(), nullptr);
    Event::Internal_MakeMasterEventCurrent(2);
    Event* first = Event::get_current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FakeEventOf(kvapi::ToBinding(first)).display, 2);
    // A second pass with another display must reuse the object and change nothing in it but the
    // display number.
    Event::Internal_MakeMasterEventCurrent(5);
    EXPECT_EQ(Event::get_current(), first);
    EXPECT_EQ(FakeEventOf(kvapi::ToBinding(first)).display, 5);
    const void* native = reinterpret_cast<void*>(first->m_Ptr.value);
    // The engine is told of the current event on both calls, with the same record address,
    // although the event was made once.
    EXPECT_EQ(g_FakeCurrentEvents, (std::vector<void*>{const_cast<void*>(native), const_cast<void*>(native)}));
}

TEST_F(IMGUIEventApiTest, PopEventLeavesTheEventAloneOnAnEmptyQueueAndTakesTheOldestOtherwise)
{
    Event* event = NewEvent({4, 0, 0, 0, 0, 65});
    EXPECT_FALSE(Event::PopEvent(event));
    // The key code set at the start is still there, so a failed pop did not reset the record.
    EXPECT_EQ(event->get_keyCode(), 65);

    // Two events of different kinds, so that the order shows: the command must come out first and
    // the key press second.
    g_FakeGUIQueue.push_back({13, 0, 0, 0, 0, 0, 0, "SelectAll"});
    g_FakeGUIQueue.push_back({4, 0, 0, 0, 0, 66});
    EXPECT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_type(), GUIEventType::ValidateCommand);
    EXPECT_EQ(srt::StringToUTF8(event->get_commandName()), "SelectAll");
    EXPECT_TRUE(Event::PopEvent(event));
    EXPECT_EQ(event->get_keyCode(), 66);
    EXPECT_FALSE(Event::PopEvent(event));
}
} // namespace

// ---- Styles, states, insets, skins and the pass state ----

namespace
{
using KavelEngine::Color;
using KavelEngine::GUI;
using KavelEngine::GUIContent;
using KavelEngine::GUISettings;
using KavelEngine::GUISkin;
using KavelEngine::GUIStyle;
using KavelEngine::GUIStyleState;
using KavelEngine::GUIUtility;
using KavelEngine::Rect;
using KavelEngine::RectOffset;
using KavelEngine::Vector2;
using scriptapi_test::RaisedBy;

// The text colour starts as opaque black.
struct FakeState
{
    intptr_t background = 0;
    float color[4] = {0, 0, 0, 1};
};
struct FakeInset
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};
// The eight states and four insets lie inside the style's record. Pointers to them are therefore
// good only as long as the style's record exists, and must never be deleted by themselves.
struct FakeStyle
{
    FakeState states[8];
    FakeInset insets[4];
    std::string name;
    float fixedWidth = 0, fixedHeight = 0, lineHeight = 0;
    bool stretchHeight = false;
};

// What the fake engine saw.
struct FakeGUISeen
{
    int styleCleanups = 0, stateCleanups = 0, insetCleanups = 0;
    // The records cleaned up, so a test can ask about its own object: a
    // wrapper an earlier test dropped may be collected at any later collection
    // (the stack is scanned conservatively).
    std::vector<const void*> stylesCleaned, insetsCleaned;
    // Lets a test name the record of an inset it holds no pointer to any more.
    const void* lastInsetMade = nullptr;
    std::vector<std::string> namesSet;
    std::vector<std::string> draws;
    // Starts at -1, which none of the expected colours contains, so a test can tell "nothing was
    // drawn" from a cursor drawn with a colour of zeros.
    float cursorColor[4] = {-1, -1, -1, -1};
    // In the order in which FakeStyleDrawSelection copies them: first, last, hover, active, on,
    // focus, composition.
    int32_t selectionFields[7] = {};
    ScriptingObject* defaultFont = nullptr;
    int32_t skinMode = -1;
};
FakeGUISeen g_GUISeen;
// What the fake engine answers about the running pass. Depth 0 means that no pass is running.
int32_t g_GUIDepth = 0, g_HotControl = 0, g_KeyboardControl = 0;
float g_Realtime = 0;
std::string g_CopyBuffer;
ScriptingObject* g_DefaultSkin = nullptr;

template <class R> R& RecordOf(ScriptingObject* self)
{
    // `self` must be a GUIStyle whose record has been made. R is not checked against the record,
    // so it has to be the type that Init allocated.
    return *reinterpret_cast<R*>(FromBinding<GUIStyle>(self)->m_Ptr.value);
}
void FakeStyleInit(ScriptingObject* self)
{
    FromBinding<GUIStyle>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new FakeStyle);
}
void FakeStyleInitCopy(ScriptingObject* self, ScriptingObject* other)
{
    // Copies the whole record by value, states and insets included, so changing the copy later
    // does not touch the original.
    FromBinding<GUIStyle>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new FakeStyle(RecordOf<FakeStyle>(other)));
}
void FakeStyleCleanup(ScriptingObject* self)
{
    ++g_GUISeen.styleCleanups;
    // The address is noted before the delete. Afterwards it serves as an identity to compare and
    // is not followed again.
    g_GUISeen.stylesCleaned.push_back(&RecordOf<FakeStyle>(self));
    delete &RecordOf<FakeStyle>(self);
    FromBinding<GUIStyle>(self)->m_Ptr.value = 0;
}
ScriptingObject* FakeStyleGetName(ScriptingObject* self)
{
    return kvapi::ToBinding(srt::StringNew(RecordOf<FakeStyle>(self).name.c_str()));
}
void FakeStyleSetName(ScriptingObject* self, ScriptingObject* name)
{
    RecordOf<FakeStyle>(self).name = srt::StringToUTF8(FromBinding<srt::String>(name));
    // Besides storing the name, this keeps the order of naming, from which the style table test
    // reads the order in which slots are visited.
    g_GUISeen.namesSet.push_back(RecordOf<FakeStyle>(self).name);
}
void* FakeStyleStatePtr(ScriptingObject* self, int32_t index)
{
    // Points into the style's own record, which is why a wrapper around it has to keep the style
    // alive. The index runs from 0 to 7.
    return &RecordOf<FakeStyle>(self).states[index];
}
void FakeStyleAssignState(ScriptingObject* self, int32_t index, void* state)
{
    // Copies the values, so the style shares no memory with the state object it was given.
    RecordOf<FakeStyle>(self).states[index] = *static_cast<FakeState*>(state);
}
void* FakeStyleInsetPtr(ScriptingObject* self, int32_t index)
{
    return &RecordOf<FakeStyle>(self).insets[index];
}
void FakeStyleAssignInset(ScriptingObject* self, int32_t index, void* inset)
{
    // As with states, the four numbers are copied and the given inset keeps its own record.
    RecordOf<FakeStyle>(self).insets[index] = *static_cast<FakeInset*>(inset);
}
float FakeStyleGetFixedWidth(ScriptingObject* self)
{
    return RecordOf<FakeStyle>(self).fixedWidth;
}
void FakeStyleSetFixedWidth(ScriptingObject* self, float value)
{
    RecordOf<FakeStyle>(self).fixedWidth = value;
}
float FakeStyleGetFixedHeight(ScriptingObject* self)
{
    return RecordOf<FakeStyle>(self).fixedHeight;
}
bool FakeStyleGetStretchHeight(ScriptingObject* self)
{
    return RecordOf<FakeStyle>(self).stretchHeight;
}
void FakeStyleSetStretchHeight(ScriptingObject* self, bool value)
{
    RecordOf<FakeStyle>(self).stretchHeight = value;
}
float FakeStyleLineHeight(void* style)
{
    return static_cast<FakeStyle*>(style)->lineHeight;
}
void FakeStyleSetDefaultFont(ScriptingObject* font)
{
    g_GUISeen.defaultFont = font;
}
void FakeStyleDraw2(void*, const Rectf*, ScriptingObject*, int32_t, bool)
{
    g_GUISeen.draws.push_back("Draw2");
}
float FakeStyleFlashOffset()
{
    // No offset, so the flashing starts at time 0 and the cursor test can work with the plain
    // clock.
    return 0;
}
void FakeStyleDrawCursor(void*, const Rectf*, ScriptingObject*, int32_t, const ColorRGBA* color)
{
    g_GUISeen.draws.push_back("DrawCursor");
    // Copies the four floats of the colour, the size being that of the target array.
    std::memcpy(g_GUISeen.cursorColor, color, sizeof g_GUISeen.cursorColor);
}
void FakeStyleDrawSelection(ScriptingObject*, const GUIStyleDrawWithTextSelectionArguments* arguments)
{
    g_GUISeen.draws.push_back("DrawWithTextSelection");
    const auto* record = reinterpret_cast<const KavelEngine::Internal_DrawWithTextSelectionArguments*>(arguments);
    // The record's fields are gathered as int32_t in one fixed order, so a test can compare all
    // seven with a single list.
    const int32_t fields[7] = {record->selectionFirst, record->selectionLast,    record->isHover,
                               record->isActive,       record->on,               record->hasKeyboardFocus,
                               record->compositionSelection};
    std::memcpy(g_GUISeen.selectionFields, fields, sizeof fields);
    std::memcpy(g_GUISeen.cursorColor, &record->cursorColor, sizeof g_GUISeen.cursorColor);
}
void FakeStyleCalcSize(void*, ScriptingObject*, Vector2f* out)
{
    auto* v = reinterpret_cast<float*>(out);
    // The same size for any content, with fractions chosen so that the rounding in CalcOuterSize
    // becomes visible.
    v[0] = 7.5f, v[1] = 3.2f;
}

void FakeStateInit(ScriptingObject* self)
{
    FromBinding<GUIStyleState>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new FakeState);
}
void FakeStateCleanup(ScriptingObject* self)
{
    ++g_GUISeen.stateCleanups;
    delete reinterpret_cast<FakeState*>(FromBinding<GUIStyleState>(self)->m_Ptr.value);
    FromBinding<GUIStyleState>(self)->m_Ptr.value = 0;
}
ScriptingObject* FakeStateBackground(ScriptingObject*)
{
    return nullptr;
}
void FakeStateSetColor(ScriptingObject* self, const ColorRGBA* color)
{
    std::memcpy(reinterpret_cast<FakeState*>(FromBinding<GUIStyleState>(self)->m_Ptr.value)->color, color,
                4 * sizeof(float));
}

FakeInset& InsetOf(ScriptingObject* self)
{
    return *reinterpret_cast<FakeInset*>(FromBinding<RectOffset>(self)->m_Ptr.value);
}
void FakeInsetInit(ScriptingObject* self)
{
    auto* record = new FakeInset;
    // Noted here, at the one place where an inset gets a record of its own; a padding borrowed
    // from a style points into the style's record.
    g_GUISeen.lastInsetMade = record;
    FromBinding<RectOffset>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(record);
}
void FakeInsetCleanup(ScriptingObject* self)
{
    ++g_GUISeen.insetCleanups;
    // Noted before the delete, for comparison only. A borrowed inset must not come through here.
    g_GUISeen.insetsCleaned.push_back(&InsetOf(self));
    delete &InsetOf(self);
    FromBinding<RectOffset>(self)->m_Ptr.value = 0;
}
int32_t FakeInsetLeft(ScriptingObject* self)
{
    return InsetOf(self).left;
}
void FakeInsetSetLeft(ScriptingObject* self, int32_t v)
{
    InsetOf(self).left = v;
}
int32_t FakeInsetRight(ScriptingObject* self)
{
    return InsetOf(self).right;
}
int32_t FakeInsetTop(ScriptingObject* self)
{
    return InsetOf(self).top;
}
int32_t FakeInsetBottom(ScriptingObject* self)
{
    return InsetOf(self).bottom;
}

int32_t FakeGUIDepth()
{
    return g_GUIDepth;
}
int32_t FakeHotControl()
{
    return g_HotControl;
}
int32_t FakeKeyboardControl()
{
    return g_KeyboardControl;
}
float FakePixelsPerPoint()
{
    return 2.0f;
}
ScriptingObject* FakeGetCopyBuffer()
{
    return kvapi::ToBinding(srt::StringNew(g_CopyBuffer.c_str()));
}
void FakeSetCopyBuffer(ScriptingObject* text)
{
    g_CopyBuffer = srt::StringToUTF8(FromBinding<srt::String>(text));
}
ScriptingObject* FakeDefaultSkin(int32_t mode)
{
    g_GUISeen.skinMode = mode;
    return g_DefaultSkin;
}
ScriptingObject* g_LoadedFont = nullptr;
// Shared by the two loading forms below, so one number shows how often the loading bindings were
// used in total.
int g_LoadingReads = 0;
ScriptingObject* FakeStyleFontDuringLoad(ScriptingObject*)
{
    ++g_LoadingReads;
    return g_LoadedFont;
}
ScriptingObject* FakeStateBackgroundDuringLoad(ScriptingObject*)
{
    ++g_LoadingReads;
    return nullptr;
}
float FakeCursorFlashSpeed()
{
    return 2.0f;
}

// Adds style, state, inset, skin and pass fakes to the event ones. The pass state is a set of
// globals which SetUp clears and EnterPass fills.
class IMGUIStyleApiTest : public IMGUIEventApiTest
{
protected:
    static void SetUpTestSuite()
    {
        // This function hides the one in the base class, and the test framework calls just this
        // one, so the event fakes have to be registered from here.
        IMGUIEventApiTest::SetUpTestSuite();
        log_fake::RegisterLogFakes();
        // The clock reads g_Realtime on each call, so a test moves time by writing the variable.
        scriptapi_test::UseFakeRealtime([] { return g_Realtime; });
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Init", &FakeStyleInit);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::InitCopy", &FakeStyleInitCopy);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Cleanup", &FakeStyleCleanup);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_name", &FakeStyleGetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_name", &FakeStyleSetName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &FakeStyleStatePtr);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::AssignStyleState", &FakeStyleAssignState);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr", &FakeStyleInsetPtr);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::AssignRectOffset", &FakeStyleAssignInset);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_fixedWidth", &FakeStyleGetFixedWidth);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_fixedWidth", &FakeStyleSetFixedWidth);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_fixedHeight", &FakeStyleGetFixedHeight);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_stretchHeight", &FakeStyleGetStretchHeight);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight", &FakeStyleSetStretchHeight);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Internal_GetLineHeight", &FakeStyleLineHeight);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::SetDefaultFont", &FakeStyleSetDefaultFont);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &FakeStyleDraw2);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Internal_GetCursorFlashOffset", &FakeStyleFlashOffset);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_Internal_DrawCursor", &FakeStyleDrawCursor);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Internal_DrawWithTextSelection", &FakeStyleDrawSelection);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Internal_CalcSize", &FakeStyleCalcSize);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::Init", &FakeStateInit);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::Cleanup", &FakeStateCleanup);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternal", &FakeStateBackground);
        // The loading forms have names of their own and count their calls, which tells them apart
        // from the ordinary getters.
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternalFromDeserialization",
                                  &FakeStateBackgroundDuringLoad);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::GetFontInternalDuringLoadingThread", &FakeStyleFontDuringLoad);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::INTERNAL_set_textColor", &FakeStateSetColor);
        srt::RegisterInternalCall("KavelEngine.RectOffset::Init", &FakeInsetInit);
        srt::RegisterInternalCall("KavelEngine.RectOffset::Cleanup", &FakeInsetCleanup);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_left", &FakeInsetLeft);
        srt::RegisterInternalCall("KavelEngine.RectOffset::set_left", &FakeInsetSetLeft);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_right", &FakeInsetRight);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_top", &FakeInsetTop);
        srt::RegisterInternalCall("KavelEngine.RectOffset::get_bottom", &FakeInsetBottom);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetGUIDepth", &FakeGUIDepth);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetHotControl", &FakeHotControl);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::get_keyboardControl", &FakeKeyboardControl);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetPixelsPerPoint", &FakePixelsPerPoint);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::get_systemCopyBuffer", &FakeGetCopyBuffer);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::set_systemCopyBuffer", &FakeSetCopyBuffer);
        srt::RegisterInternalCall("KavelEngine.GUIUtility::Internal_GetDefaultSkin", &FakeDefaultSkin);
        srt::RegisterInternalCall("KavelEngine.GUISettings::Internal_GetCursorFlashSpeed", &FakeCursorFlashSpeed);
    }
    void SetUp() override
    {
        IMGUIEventApiTest::SetUp();
        // Drops counters, addresses and drawing records in one assignment, the cursor colour going
        // back to -1.
        g_GUISeen = {};
        g_GUIDepth = 0, g_HotControl = 0, g_KeyboardControl = 0, g_Realtime = 0;
        // The current skin, the pass's skin, the current event and the focus flag are statics, so
        // one test's values would reach the next without these lines.
        GUISkin::ResetCurrentSkin();
        GUI::s_Skin = nullptr;
        Event::s_Current = nullptr;
        GUIStyle::s_ShowKeyboardFocus = true;
        // Taking the log empties it; the result is dropped on purpose, so that later checks see
        // their own messages alone.
        log_fake::LogFakeTake();
    }
    void TearDown() override
    {
        // The statics are cleared before the base class frees the handles, so none of them still
        // names an object that may now be collected.
        GUISkin::ResetCurrentSkin();
        GUI::s_Skin = nullptr;
        Event::s_Current = nullptr;
        IMGUIEventApiTest::TearDown();
    }
    template <class T> T* Root(T* object)
    {
        // Does for any object what NewEvent does for events: the handle holds it until TearDown.
        m_Roots.push_back(srt::GCHandleNew(object, false));
        return object;
    }
    GUIStyle* NewStyle()
    {
        // Rooted first and constructed second, like the events; the constructor makes the record
        // through the fake Init.
        GUIStyle* style = Root(kvapi::NewObject<GUIStyle>());
        style->ctor();
        return style;
    }
    // Skins made here share one fake native object.
    GUISkin* NewSkin() { return skin_test::NewTestSkin(&m_NativeSkin, m_Roots); }
    // A skin current in a pass at depth 1 with a repaint event at (5, 5).
    GUISkin* EnterPass(float flashSpeed)
    {
        GUISkin* skin = NewSkin();
        // The sign matters: 0 stops the flashing, a positive value is the period's rate, and a
        // negative one makes the settings ask the engine.
        skin->m_Settings->m_CursorFlashSpeed = flashSpeed;
        skin->m_Settings->m_CursorColor = Color{0.25f, 0.5f, 0.75f, 1};
        GUI::s_Skin = skin;
        // Without a depth above 0, reading the skin raises, so a draw would not reach its binding.
        g_GUIDepth = 1;
        // Kind 7 is a repaint. The position (5, 5) decides hovering: it lies inside {0, 0, 10, 10}
        // and outside {20, 0, 10, 10}.
        Event::s_Current = NewEvent({7, 5, 5});
        return skin;
    }
    static std::vector<float> CursorSeen()
    {
        return {g_GUISeen.cursorColor, g_GUISeen.cursorColor + 4};
    }

    // Stands in for the native side of the skins, textures and fonts. It is a member, so it
    // outlives the test body and the TearDown.
    scriptapi_test::FakeNativeObject m_NativeSkin{};
};

TEST_F(IMGUIStyleApiTest, TheTemporaryContentsAreReusedAndCleared)
{
    GUIContent* first = GUIContent::TempText(srt::StringNew("one"));
    GUIContent* second = GUIContent::TempText(srt::StringNew("two"));
    EXPECT_EQ(first, second);
    // The first pointer now shows the second text, so a temporary content must be used up before
    // the next one is asked for.
    EXPECT_EQ(srt::StringToUTF8(first->m_Text), "two");
    EXPECT_EQ(srt::StringToUTF8(first->m_Tooltip), "");
    auto* image = Root(scriptapi_test::NewWrapper<KavelEngine::Texture>(&m_NativeSkin));
    GUIContent* withImage = GUIContent::TempImage(image);
    EXPECT_EQ(withImage->m_Image.object(), image);

    GUIContent::ClearTempContents();
    // Clearing sets the text to null, not to an empty string, and so lets go of the last string
    // and image.
    EXPECT_EQ(first->m_Text, nullptr);
    EXPECT_EQ(withImage->m_Image.object(), nullptr);
    EXPECT_EQ(GUIContent::s_TempTextImage->m_Text, nullptr);
    EXPECT_EQ(GUIContent::s_TempTextImage->m_Image.object(), nullptr);
    // The shared empty content is not a temporary one, and clearing leaves its empty text in
    // place.
    EXPECT_EQ(srt::StringToUTF8(GUIContent::get_none()->m_Text), "");
}

TEST_F(IMGUIStyleApiTest, AStatesWrapperIsCachedAndShowsValuesCopiedIntoTheStyle)
{
    GUIStyle* style = NewStyle();
    GUIStyleState* normal = style->get_normal();
    EXPECT_EQ(style->get_normal(), normal);
    EXPECT_EQ(normal->m_SourceStyle, style);

    GUIStyleState* other = Root(kvapi::NewObject<GUIStyleState>());
    other->ctor();
    other->set_textColor(Color{0.5f, 0.25f, 1, 1});
    // Copies the values of `other` into the style's record. The cached wrapper points at that
    // record, so it shows the new colour without being replaced.
    style->set_normal(other);
    EXPECT_EQ(style->get_normal(), normal);
    // Index 1 is the green part, 0.25 in the colour above; it differs from the other parts and
    // from the default 0.
    EXPECT_EQ(reinterpret_cast<FakeState*>(normal->m_Ptr.value)->color[1], 0.25f);
    EXPECT_NE(normal->m_Ptr.value, other->m_Ptr.value) << "the style keeps its own record";
    // A null state or inset must raise on the script side, as the fakes would follow the null
    // address.
    EXPECT_EQ(RaisedBy([&] { style->set_hover(nullptr); }).rfind("System.NullReferenceException: ", 0), 0u);
    EXPECT_EQ(RaisedBy([&] { style->set_padding(nullptr); }).rfind("System.NullReferenceException: ", 0), 0u);

    GUIStyle* copy = NewStyle();
    copy->ctor_copy(style);
    // Were the caches copied along, the copy's wrappers would point into the first style's record.
    EXPECT_EQ(copy->m_Normal, nullptr) << "a copy starts with empty caches";
}

// Made out of line, so that no pointer to the style stays on the test's stack.
[[gnu::noinline]] uint32_t RootedPaddingOfADroppedStyle(const void*& styleRecord)
{
    // The style gets no handle: after the return, the padding's reference to its style is all that
    // keeps it alive.
    GUIStyle* style = kvapi::NewObject<GUIStyle>();
    style->ctor();
    // The record's address is not a reference to the managed object, so holding it in the test
    // does not keep the style alive.
    styleRecord = reinterpret_cast<const void*>(style->m_Ptr.value);
    RectOffset* padding = style->get_padding();
    padding->set_left(9);
    return srt::GCHandleNew(padding, false);
}
[[gnu::noinline]] int32_t LeftOf(uint32_t handle)
{
    // In a function of its own, so that the target's pointer stays in this frame and not in the
    // test's.
    return static_cast<RectOffset*>(srt::GCHandleGetTarget(handle))->get_left();
}
[[gnu::noinline]] const void* InsetRecordOf(uint32_t handle)
{
    return reinterpret_cast<const void*>(static_cast<RectOffset*>(srt::GCHandleGetTarget(handle))->m_Ptr.value);
}
[[gnu::noinline]] void DropAnOwnedInset()
{
    // Constructed on its own, so it has a record of its own; with no handle it is garbage once the
    // function returns. The test finds its address in lastInsetMade.
    RectOffset* own = kvapi::NewObject<RectOffset>();
    own->ctor();
}

// The collector scans the stack conservatively: pointers the calls above left
// in stack slots below the caller's frame would keep their objects alive.
// Uninstrumented, so that no red zone of the sanitizer is left unwritten.
[[gnu::noinline, gnu::no_sanitize("address")]] void ScrubStack()
{
    // Volatile, so that the writes are not optimised away. The array covers the stack that earlier
    // calls used and overwrites the pointers they left.
    volatile char area[16 * 1024];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0;
}
void ScrubStackAndCollect()
{
    // The order counts: the stale pointers go first, then the collection finds the dropped
    // objects, and then their finalisers run. The cleanup fakes are reached in that last step.
    ScrubStack();
    srt::GCCollect();
    srt::RunPendingFinalizers();
}

bool WasCleanedUp(const std::vector<const void*>& cleaned, const void* record)
{
    return std::find(cleaned.begin(), cleaned.end(), record) != cleaned.end();
}

// A conservative collector may keep a dropped object through one collection
// (a stale register or slot), so an object that must go gets a few.
bool CleanedUpWithinCollections(const std::vector<const void*>& cleaned, const void* record)
{
    // Stops at the first success and gives up after eight rounds, so a leaked object makes the
    // test fail and not hang.
    for (int i = 0; i < 8 && !WasCleanedUp(cleaned, record); ++i)
        ScrubStackAndCollect();
    return WasCleanedUp(cleaned, record);
}

TEST_F(IMGUIStyleApiTest, ABorrowedInsetKeepsItsStyleAliveAndFreesNothing)
{
    // Wrappers earlier tests dropped go first.
    ScrubStackAndCollect();
    // Forgets the cleanups of the collection just made, since a freed address may be handed out
    // again for the new records.
    g_GUISeen = {};
    const void* styleRecord = nullptr;
    const uint32_t inset = RootedPaddingOfADroppedStyle(styleRecord);
    // Taken while the inset is still rooted; after the handle is freed there is no way to ask for
    // it.
    const void* insetRecord = InsetRecordOf(inset);
    ScrubStackAndCollect();
    EXPECT_FALSE(WasCleanedUp(g_GUISeen.stylesCleaned, styleRecord));
    // The 9 was written through the padding into the style's record, so reading it back needs that
    // record to be alive.
    EXPECT_EQ(LeftOf(inset), 9) << "the style's record is still there";

    // The handle was the last root. The inset goes, and with it the reference that held the style.
    srt::GCHandleFree(inset);
    EXPECT_TRUE(CleanedUpWithinCollections(g_GUISeen.stylesCleaned, styleRecord));
    EXPECT_FALSE(WasCleanedUp(g_GUISeen.insetsCleaned, insetRecord)) << "a borrowed inset frees nothing";

    // An inset of its own frees its record.
    DropAnOwnedInset();
    // Read straight after the drop and before a collection, while it still names the inset made in
    // that function.
    const void* ownRecord = g_GUISeen.lastInsetMade;
    EXPECT_TRUE(CleanedUpWithinCollections(g_GUISeen.insetsCleaned, ownRecord));
}

TEST_F(IMGUIStyleApiTest, AfterLoadingTheStateCachesAreRebuiltWithTheLoadingForms)
{
    GUIStyle* style = NewStyle();
    // Fills the cache before loading, so that the test can see the old wrapper being replaced.
    GUIStyleState* before = style->get_hover();
    auto* font = Root(scriptapi_test::NewWrapper<KavelEngine::Font>(&m_NativeSkin));
    // The global keeps the wrapper for the binding to return; the handle made above keeps the
    // object alive.
    g_LoadedFont = kvapi::ToBinding(font);
    g_LoadingReads = 0;
    style->InternalOnAfterDeserialize();
    EXPECT_EQ(g_LoadingReads, 9) << "the font and eight backgrounds, each in its loading form";
    EXPECT_EQ(style->m_FontInternal.object(), font);
    EXPECT_NE(style->get_hover(), before);
    // Listed in the order of the record's indexes, so states[i] has to point at record.states[i].
    // Two swapped indexes in the rebuild would fail here.
    GUIStyleState* states[8] = {style->m_Normal,   style->m_Hover,   style->m_Active,   style->m_Focused,
                                style->m_OnNormal, style->m_OnHover, style->m_OnActive, style->m_OnFocused};
    FakeStyle& record = RecordOf<FakeStyle>(kvapi::ToBinding(style));
    for (int i = 0; i < 8; ++i)
    {
        ASSERT_NE(states[i], nullptr);
        EXPECT_EQ(states[i]->m_SourceStyle, style);
        EXPECT_EQ(reinterpret_cast<FakeState*>(states[i]->m_Ptr.value), &record.states[i]) << i;
    }
    // SetUp does not reset this global, so the test does it, as the font's handle is about to be
    // freed.
    g_LoadedFont = nullptr;
}

TEST_F(IMGUIStyleApiTest, OuterSizeAddsThePaddingUnlessASizeIsFixed)
{
    GUIStyle* style = NewStyle();
    FakeInset& padding = RecordOf<FakeStyle>(kvapi::ToBinding(style)).insets[2];
    // Left 1, right 1, top 2, bottom 0. Index 2 of the insets is the padding.
    padding = {1, 1, 2, 0};
    const Vector2 content = style->CalcSize(GUIContent::get_none());
    EXPECT_EQ(content.x, 7.5f);
    Vector2 size = style->CalcOuterSize(content);
    // 7.5 + 1 + 1 = 9.5 and 3.2 + 2 + 0 = 5.2 become 10 and 6, so fractions are rounded up;
    // rounding to the nearest would give a height of 5.
    EXPECT_EQ(size.x, 10.0f);
    EXPECT_EQ(size.y, 6.0f);
    style->set_fixedWidth(25);
    size = style->CalcOuterSize(content);
    // The fixed width replaces the sum, and the padding is not added to it. The height has no
    // fixed value and is computed as before.
    EXPECT_EQ(size.x, 25.0f);
    EXPECT_EQ(size.y, 6.0f);
}

TEST_F(IMGUIStyleApiTest, GUIRoundingTakesHalvesToEven)
{
    // Halves go to the even neighbour on both sides of zero: 12.5 to 12, 13.5 to 14, -2.5 to -2.
    // The value just below a half gives 1, because 0.49999997 + 0.5 in float arithmetic is rounded
    // to exactly 1.
    const std::pair<float, float> cases[] = {
        {10.5f, 10}, {11.5f, 12}, {12.5f, 12}, {13.5f, 14}, {0.49999997f, 1}, {-2.5f, -2}, {-3.5f, -4},
        {-1.2f, -1}, {2.7f, 3},   {0.0f, 0},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(KavelEngine::RoundGUI(in), out) << in;
    GUIStyle* style = NewStyle();
    // The line height goes through the same rounding, shown with one half that goes down and one
    // that goes up.
    for (auto [native, rounded] : {std::pair{10.5f, 10.0f}, std::pair{11.5f, 12.0f}})
    {
        RecordOf<FakeStyle>(kvapi::ToBinding(style)).lineHeight = native;
        EXPECT_EQ(style->get_lineHeight(), rounded);
    }
}

TEST_F(IMGUIStyleApiTest, TheCursorShowsDuringTheFirstHalfOfEachPeriod)
{
    struct Case
    {
        float flashSpeed, time;
        bool shown;
    };
    // At speed 0 the cursor is always shown. At speed 1 a period lasts one second: 0.25 is in its
    // first half, 0.75 in its second, and 1.25 in the first half of the next. Speed -1 takes the
    // engine's 2.0, so 0.9 is shown, 1.1 is hidden, and 2.1 begins a new period.
    const Case cases[] = {
        {0, 0.0f, true},  {0, 0.75f, true},  {0, 123.4f, true}, {1, 0.25f, true},   {1, 0.75f, false},
        {1, 1.25f, true}, {-1, 0.9f, true},  {-1, 1.1f, false}, {-1, 2.1f, true},
    };
    GUIStyle* style = NewStyle();
    for (const Case& c : cases)
    {
        EnterPass(c.flashSpeed);
        g_Realtime = c.time;
        style->DrawCursor(Rect{0, 0, 10, 10}, GUIContent::get_none(), 1, 0);
        // A hidden cursor is still drawn, with a colour of zeros; had the draw been left out, the
        // first case's -1 or the last colour would be seen.
        const std::vector<float> expected =
            c.shown ? std::vector<float>{0.25f, 0.5f, 0.75f, 1} : std::vector<float>{0, 0, 0, 0};
        EXPECT_EQ(CursorSeen(), expected) << c.flashSpeed << " at " << c.time;
    }
}

TEST_F(IMGUIStyleApiTest, TheCursorIsDrawnOnlyOnRepaintAndOnlyInsideAPass)
{
    GUIStyle* style = NewStyle();
    // No pass is running here and no skin is set, so if the layout event went on to read the skin,
    // this call would raise.
    Event::s_Current = NewEvent({8});
    style->DrawCursor(Rect{0, 0, 10, 10}, GUIContent::get_none(), 1, 0);
    EXPECT_TRUE(g_GUISeen.draws.empty()) << "a layout event returns before the skin is read";

    // The same state with a repaint does reach the skin, and at depth 0 reading it raises.
    Event::s_Current = NewEvent({7});
    EXPECT_EQ(RaisedBy([&] { style->DrawCursor(Rect{0, 0, 10, 10}, GUIContent::get_none(), 1, 0); }).rfind(
                  "System.ArgumentException: ", 0),
              0u);
    EXPECT_EQ(RaisedBy([&] { style->DrawWithTextSelection(Rect{0, 0, 10, 10}, GUIContent::get_none(), 1, 0, 2); })
                  .rfind("System.ArgumentException: ", 0),
              0u);
    // Both calls raised before a drawing binding was reached, so a failed draw leaves nothing half
    // done.
    EXPECT_TRUE(g_GUISeen.draws.empty());
}

TEST_F(IMGUIStyleApiTest, DrawWithTextSelectionFillsItsRecordFromThePassState)
{
    struct Case
    {
        Rect position;
        int32_t hot, keyboard;
        bool showFocus, composition;
        std::vector<int32_t> fields; // first, last, hover, active, on, focus, composition
    };
    // The control drawn has id 4. Hover needs the mouse inside the position, active needs the hot
    // control to be 4, and focus needs both the keyboard control to be 4 and the focus flag to be
    // set. The third row has the right control but the flag off, so its focus is 0.
    const Case cases[] = {
        {{0, 0, 10, 10}, 4, 4, true, false, {2, 6, 1, 1, 0, 1, 0}},
        {{20, 0, 10, 10}, 3, 4, true, true, {2, 6, 0, 0, 0, 1, 1}},
        {{0, 0, 10, 10}, 4, 4, false, false, {2, 6, 1, 1, 0, 0, 0}},
        {{0, 0, 10, 10}, 0, 9, true, false, {2, 6, 1, 0, 0, 0, 0}},
    };
    GUIStyle* style = NewStyle();
    for (const Case& c : cases)
    {
        // Speed 0 keeps the cursor visible, so its colour can be compared in each row whatever the
        // clock says.
        EnterPass(0);
        g_HotControl = c.hot, g_KeyboardControl = c.keyboard;
        GUIStyle::s_ShowKeyboardFocus = c.showFocus;
        // After the content come the control id 4, the first selected position 2 and the last one
        // 6.
        style->DrawWithTextSelection(c.position, GUIContent::get_none(), 4, 2, 6, c.composition);
        EXPECT_EQ(std::vector<int32_t>(g_GUISeen.selectionFields, g_GUISeen.selectionFields + 7), c.fields);
        EXPECT_EQ(CursorSeen(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
    }
}

TEST_F(IMGUIStyleApiTest, ANullContentWithAControlIdIsLoggedAndNotDrawn)
{
    GUIStyle* style = NewStyle();
    // The cast picks the overload that takes a content; a bare nullptr would not name one.
    style->Draw(Rect{0, 0, 10, 10}, static_cast<GUIContent*>(nullptr), 3);
    EXPECT_TRUE(g_GUISeen.draws.empty());
    const auto logged = log_fake::LogFakeTake();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, 0);
    // The second draw, with a real content, shows that the first was refused for its null and not
    // for the state around it.
    style->Draw(Rect{0, 0, 10, 10}, GUIContent::get_none(), 3);
    EXPECT_EQ(g_GUISeen.draws, (std::vector<std::string>{"Draw2"}));
}

TEST_F(IMGUIStyleApiTest, ANameWithoutACurrentSkinGivesTheErrorStyle)
{
    // SetUp has reset the current skin, so the name has nowhere to be looked up. The conversion
    // then gives the error style, not null, and logs once.
    GUIStyle* style = GUIStyle::op_Implicit(srt::StringNew("button"));
    EXPECT_EQ(style, GUISkin::get_errorStyle());
    const auto logged = log_fake::LogFakeTake();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, 0);
}

TEST_F(IMGUIStyleApiTest, SettingsDefaultAndAskTheEngineForANegativeSpeed)
{
    GUISettings* settings = Root(kvapi::NewObject<GUISettings>());
    settings->ctor();
    EXPECT_TRUE(settings->m_WordSelectOnDoubleClick);
    EXPECT_TRUE(settings->m_LineSelectOnTripleClick);
    const Color cursor = settings->get_cursorColor(), selection = settings->get_selectionColor();
    EXPECT_EQ((std::vector<float>{cursor.r, cursor.g, cursor.b, cursor.a}), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ((std::vector<float>{selection.r, selection.g, selection.b, selection.a}),
              (std::vector<float>{0.5f, 0.5f, 1, 1}));
    // The stored -1 means "ask the engine", so the getter gives the fake's 2.0. A speed of 0.5 is
    // not negative and comes back unchanged.
    EXPECT_EQ(settings->m_CursorFlashSpeed, -1.0f);
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 2.0f);
    settings->m_CursorFlashSpeed = 0.5f;
    EXPECT_EQ(settings->get_cursorFlashSpeed(), 0.5f);
}

TEST_F(IMGUIStyleApiTest, TheStyleTableVisitsTheSlotsInOrderAndFillsEmptyOnes)
{
    GUISkin* skin = NewSkin();
    GUIStyle* label = NewStyle();
    // One slot is filled beforehand, to show that the rebuild keeps a style that is there and
    // makes new ones for the empty slots.
    skin->set_label(label);
    skin->RebuildStyleTable();
    const std::vector<std::string> order = {
        "box", "button", "toggle", "label", "window", "textField", "textArea", "horizontalSlider",
    };
    // Guards the next line, which takes the first eight names and would read past the end of a
    // shorter list.
    ASSERT_GE(g_GUISeen.namesSet.size(), 20u);
    EXPECT_EQ(std::vector<std::string>(g_GUISeen.namesSet.begin(), g_GUISeen.namesSet.begin() + 8), order);
    EXPECT_EQ(skin->get_label(), label);
    // Slots are numbered from 1 to kSlotCount inclusive.
    for (int32_t slot = 1; slot <= GUISkin::kSlotCount; ++slot)
        EXPECT_NE(skin->Slot(slot), nullptr) << slot;
    // Lookup ignores case. An unknown name gives null here, and a null name raises.
    EXPECT_EQ(skin->FindStyle(srt::StringNew("LaBeL")), label);
    EXPECT_EQ(skin->FindStyle(srt::StringNew("nothing")), nullptr);
    EXPECT_EQ(RaisedBy([&] { skin->FindStyle(nullptr); }).rfind("System.ArgumentNullException: ", 0), 0u);

    GUIStyle* error = GUISkin::get_errorStyle();
    EXPECT_TRUE(error->get_stretchHeight());
    const float* red = RecordOf<FakeStyle>(kvapi::ToBinding(error)).states[0].color;
    // State 0 is the normal one; its text is opaque red, so that the error style stands out on the
    // screen.
    EXPECT_EQ((std::vector<float>{red, red + 4}), (std::vector<float>{1, 0, 0, 1}));
}

TEST_F(IMGUIStyleApiTest, CustomStylesOverrideBuiltInOnesAndTheLaterNameWins)
{
    GUISkin* skin = NewSkin();
    GUIStyle* button = NewStyle();
    skin->set_button(button);
    GUIStyle* custom[3] = {NewStyle(), NewStyle(), NewStyle()};
    // Differs from the built-in name in case alone, so it has to take that name's place in the
    // table.
    custom[0]->set_name(srt::StringNew("BUTTON"));
    custom[1]->set_name(srt::StringNew("title"));
    // Equal to the name before it when case is ignored, so the entry with the higher index wins.
    custom[2]->set_name(srt::StringNew("Title"));
    auto* styles = srt::Array<GUIStyle*>::New(4);
    styles->data()[0] = custom[0];
    // An empty entry in the middle must be passed over without a log line, and the entries after
    // it must still be read.
    styles->data()[1] = nullptr;
    styles->data()[2] = custom[1];
    styles->data()[3] = custom[2];
    skin->set_customStyles(styles);
    skin->Refresh();
    EXPECT_EQ(skin->FindStyle(srt::StringNew("button")), custom[0]);
    EXPECT_EQ(skin->get_button(), button) << "the slot itself is unchanged";
    EXPECT_EQ(skin->FindStyle(srt::StringNew("TITLE")), custom[2]);
    EXPECT_TRUE(log_fake::LogFakeTake().empty());

    // A null array is another case than an empty entry: it is logged once, and the rebuilt table
    // then finds the built-in button again.
    skin->set_customStyles(nullptr);
    skin->Refresh();
    const auto logged = log_fake::LogFakeTake();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].type, 3);
    EXPECT_EQ(skin->FindStyle(srt::StringNew("button")), button);

    // Setting a slot is seen only at the next refresh.
    GUIStyle* later = NewStyle();
    skin->set_button(later);
    EXPECT_EQ(skin->FindStyle(srt::StringNew("button")), button);
}

TEST_F(IMGUIStyleApiTest, TheCurrentSkinPassesItsFontOnAtOnce)
{
    GUISkin* skin = NewSkin();
    GUISkin* other = NewSkin();
    auto* font = Root(scriptapi_test::NewWrapper<KavelEngine::Font>(&m_NativeSkin));
    skin->Activate();
    // The skin that was activated has no font yet, so what the engine received is null.
    EXPECT_EQ(g_GUISeen.defaultFont, nullptr);
    other->set_font(font);
    EXPECT_EQ(g_GUISeen.defaultFont, nullptr) << "a skin that is not current keeps its font to itself";
    // Setting the font of the current skin passes it on at once, without another Activate.
    skin->set_font(font);
    EXPECT_EQ(g_GUISeen.defaultFont, kvapi::ToBinding(font));
    // With a current skin, the conversion from a name finds the skin's own style, where the
    // earlier test got the error style.
    EXPECT_EQ(GUIStyle::op_Implicit(srt::StringNew("box")), skin->get_box());
}

TEST_F(IMGUIStyleApiTest, ThePassCheckAndTheStateOutsideAPass)
{
    // A depth of 0 or below counts as being outside a pass.
    for (int32_t depth : {0, -1})
    {
        g_GUIDepth = depth;
        EXPECT_EQ(RaisedBy([] { GUIUtility::RequireGUIPass(); }).rfind("System.ArgumentException: ", 0), 0u);
    }
    GUI::s_Skin = NewSkin();
    g_GUIDepth = 0;
    EXPECT_EQ(RaisedBy([] { GUI::get_skin(); }).rfind("System.ArgumentException: ", 0), 0u)
        << "a skin an earlier pass set is not readable outside a pass";
    g_GUIDepth = 1;
    EXPECT_EQ(GUI::get_skin(), GUI::s_Skin);

    g_GUIDepth = 0;
    // The hot control, the keyboard control and the pixel density are read at depth 0, so these
    // getters do not require a pass.
    g_HotControl = 12, g_KeyboardControl = 34;
    EXPECT_EQ(GUIUtility::get_hotControl(), 12);
    EXPECT_EQ(GUIUtility::get_keyboardControl(), 34);
    EXPECT_EQ(GUIUtility::get_pixelsPerPoint(), 2.0f);

    // The text mixes characters of two, three and four bytes in UTF-8, the last of which needs two
    // UTF-16 units, so a conversion that loses one of them in either direction would show.
    GUIUtility::set_systemCopyBuffer(srt::StringNew("Grüße, 世界 🙂"));
    EXPECT_EQ(srt::StringToUTF8(GUIUtility::get_systemCopyBuffer()), "Grüße, 世界 🙂");

    // The mode is stored on the script side and passed to the engine, which picks the skin by it.
    GUIUtility::s_SkinMode = 1;
    g_DefaultSkin = kvapi::ToBinding(GUI::s_Skin.object());
    EXPECT_EQ(GUIUtility::GetBuiltinSkin().object(), GUI::s_Skin.object());
    EXPECT_EQ(g_GUISeen.skinMode, 1);
    // SetUp touches neither of these two globals, so the test puts them back itself.
    GUIUtility::s_SkinMode = 0;
    g_DefaultSkin = nullptr;
}
} // namespace
