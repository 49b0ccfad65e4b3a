// The script side of the GUI event on a fake engine record: kind tests, hash,
// equality, text form, the master event and popping queued events.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

using KavelEngine::Event;
using KavelEngine::GUIEventType;
using kvapi::FromBinding;

namespace
{
struct FakeGUIEvent
{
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

std::deque<FakeGUIEvent> g_FakeGUIQueue;
std::vector<void*> g_FakeCurrentEvents;

FakeGUIEvent& FakeEventOf(ScriptingObject* self)
{
    return *reinterpret_cast<FakeGUIEvent*>(FromBinding<Event>(self)->m_Ptr.value);
}
void FakeEventInit(ScriptingObject* self, int32_t display)
{
    auto* record = new FakeGUIEvent;
    record->display = display;
    FromBinding<Event>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(record);
}
void FakeEventCleanup(ScriptingObject* self)
{
    delete reinterpret_cast<FakeGUIEvent*>(FromBinding<Event>(self)->m_Ptr.value);
    FromBinding<Event>(self)->m_Ptr.value = 0;
}
int32_t FakeEventType(ScriptingObject* self)
{
    return FakeEventOf(self).type;
}
void FakeEventMouse(ScriptingObject* self, Vector2f* out)
{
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
    FakeEventOf(event) = g_FakeGUIQueue.front();
    g_FakeGUIQueue.pop_front();
    return true;
}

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
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    Event* NewEvent(const FakeGUIEvent& values)
    {
        Event* event = kvapi::NewObject<Event>();
        m_Roots.push_back(srt::GCHandleNew(event, false));
        event->ctor();
        FakeEventOf(kvapi::ToBinding(event)) = values;
        return event;
    }
    std::vector<uint32_t> m_Roots;
};

TEST_F(IMGUIEventApiTest, ANewEventIsIgnoredAndTheKindTestsCoverExactlyTheirKinds)
{
    Event* event = NewEvent({});
    EXPECT_EQ(event->get_type(), GUIEventType::Ignore);
    for (int32_t kind = -1; kind <= 16; ++kind)
    {
        FakeEventOf(kvapi::ToBinding(event)).type = kind;
        EXPECT_EQ(event->get_isKey(), kind == 4 || kind == 5) << kind;
        EXPECT_EQ(event->get_isMouse(), kind >= 0 && kind <= 3) << kind;
    }
}

TEST_F(IMGUIEventApiTest, HashAndEqualityFollowTheKind)
{
    FakeGUIEvent key{4, 0, 0, 1, 0, 0x1007A};
    Event* a = NewEvent(key);
    EXPECT_EQ(a->GetHashCode_impl(), static_cast<int32_t>(0x7Au * 37u | 1u)) << "low 16 bits of the key code";
    key.modifiers = 1 | 32;
    Event* capsLock = NewEvent(key);
    EXPECT_TRUE(a->Equals_impl(capsLock)) << "caps lock never makes two events differ";
    key.keyCode = 0x7B;
    EXPECT_FALSE(a->Equals_impl(NewEvent(key)));

    Event* layout1 = NewEvent({8, 0, 0, 2});
    Event* layout2 = NewEvent({8, 0, 0, 2});
    EXPECT_FALSE(layout1->Equals_impl(layout2));
    EXPECT_TRUE(layout1->Equals_impl(layout1));
    EXPECT_EQ(layout1->GetHashCode_impl(), 37 | 2);
    EXPECT_FALSE(layout1->Equals_impl(nullptr));

    Event* down1 = NewEvent({0, 3, 4});
    Event* down2 = NewEvent({0, 3, 4});
    EXPECT_TRUE(down1->Equals_impl(down2));
    EXPECT_FALSE(down1->Equals_impl(NewEvent({0, 3, 5})));
    EXPECT_FALSE(down1->Equals_impl(NewEvent({1, 3, 4})));
    EXPECT_EQ(down1->GetHashCode_impl(),
              static_cast<int32_t>(static_cast<uint32_t>(down1->get_mousePosition().GetHashCode()) * 37u));
}

TEST_F(IMGUIEventApiTest, TheTextFormShowsTheKindAndTheCharacterAsANumber)
{
    struct Case
    {
        FakeGUIEvent event;
        std::string text;
    };
    const Case cases[] = {
        {{4, 0, 0, 0, u'z', 122}, "Event:KeyDown   Character:122   Modifiers:None   KeyCode:122"},
        {{5, 0, 0, 1, 0, 13}, "Event:KeyUp   Modifiers:Shift   KeyCode:13"},
        {{0, 1, 2, 0}, "Event:PointerDown   Position:(1, 2)   Modifiers:None"},
        {{14, 0, 0, 0, 0, 0, 0, "Copy"}, "Event:ExecuteCommand   \"Copy\""},
        {{7}, "Repaint"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(srt::StringToUTF8(NewEvent(c.event)->ToString_impl()), c.text);
}

TEST_F(IMGUIEventApiTest, TheMasterEventIsMadeOnceAndTakesEachPasssDisplay)
{
    Event::s_Current = nullptr;
    Event::s_MasterEvent = nullptr;
    EXPECT_EQ(Event::get_current(), nullptr);
    Event::Internal_MakeMasterEventCurrent(2);
    Event* first = Event::get_current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(FakeEventOf(kvapi::ToBinding(first)).display, 2);
    Event::Internal_MakeMasterEventCurrent(5);
    EXPECT_EQ(Event::get_current(), first);
    EXPECT_EQ(FakeEventOf(kvapi::ToBinding(first)).display, 5);
    const void* native = reinterpret_cast<void*>(first->m_Ptr.value);
    EXPECT_EQ(g_FakeCurrentEvents, (std::vector<void*>{const_cast<void*>(native), const_cast<void*>(native)}));
}

TEST_F(IMGUIEventApiTest, PopEventLeavesTheEventAloneOnAnEmptyQueueAndTakesTheOldestOtherwise)
{
    Event* event = NewEvent({4, 0, 0, 0, 0, 65});
    EXPECT_FALSE(Event::PopEvent(event));
    EXPECT_EQ(event->get_keyCode(), 65);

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
