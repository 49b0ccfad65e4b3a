// A skin's lookup of a missing style on fake engine records: the warning
// names the style, the skin's engine object and the current event. A program
// of its own, because the warning reads the skin's name through the object
// binding, which the object tests of the main suite fake differently.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIStyle.h"
#include "ScriptAPI/IMGUI/Tests/SkinTestSupport.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/LogFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Declared only, never defined here: the text colour fake takes the colour by address and copies
// raw floats from it, so it needs no members.
struct ColorRGBA;

using KavelEngine::Event;
using KavelEngine::GUISkin;
using KavelEngine::GUIStyle;
using KavelEngine::GUIStyleState;
using kvapi::FromBinding;

namespace
{
// The engine records behind the wrappers: an event's kind; a style's name and
// eight states (the error style's text colour is written into the first).
struct LookupFakeStyle
{
    // Empty until set_name is called on the style.
    std::string name;
    // The rows lie inside the record, so the address of a row stays good for as long as the
    // style's record lives.
    float states[8][4] = {};
};

// The wrapper keeps its record's address as an integer. Nothing checks the cast, so Record must be
// the type that LookupFakeInit made for the same Wrapper.
template <class Wrapper, class Record> Record* LookupFakeRecord(ScriptingObject* self)
{
    return reinterpret_cast<Record*>(FromBinding<Wrapper>(self)->m_Ptr.value);
}
// The braces value-initialise the record, so an event's kind starts at 0. The wrapper owns the
// record until LookupFakeCleanup.
template <class Wrapper, class Record> void LookupFakeInit(ScriptingObject* self)
{
    FromBinding<Wrapper>(self)->m_Ptr.value = reinterpret_cast<intptr_t>(new Record{});
}
// Zeroing the pointer makes a second cleanup harmless, since deleting null does nothing.
template <class Wrapper, class Record> void LookupFakeCleanup(ScriptingObject* self)
{
    delete LookupFakeRecord<Wrapper, Record>(self);
    FromBinding<Wrapper>(self)->m_Ptr.value = 0;
}
// Takes the extra integer of the Event binding and ignores it; MakeCurrentEvent writes the kind
// afterwards.
void LookupFakeEventInit(ScriptingObject* self, int32_t)
{
    LookupFakeInit<Event, int32_t>(self);
}
int32_t LookupFakeEventType(ScriptingObject* self)
{
    return *LookupFakeRecord<Event, int32_t>(self);
}
ScriptingObject* LookupFakeStyleName(ScriptingObject* self)
{
    return kvapi::ToBinding(srt::StringNew(LookupFakeRecord<GUIStyle, LookupFakeStyle>(self)->name.c_str()));
}
void LookupFakeSetStyleName(ScriptingObject* self, ScriptingObject* name)
{
    LookupFakeRecord<GUIStyle, LookupFakeStyle>(self)->name = srt::StringToUTF8(FromBinding<srt::String>(name));
}
// Hands out the address of one row, so the state borrows memory from the style's record. The index
// must be 0 to 7, as it is not checked.
void* LookupFakeStatePtr(ScriptingObject* self, int32_t index)
{
    return LookupFakeRecord<GUIStyle, LookupFakeStyle>(self)->states[index];
}
void LookupFakeSetStretchHeight(ScriptingObject*, bool) {}
ScriptingObject* LookupFakeBackground(ScriptingObject*)
{
    return nullptr;
}
// The state's pointer is a row of the style's record, so the 16 bytes copied here fill that row
// and can be read back through the style.
void LookupFakeSetTextColor(ScriptingObject* self, const ColorRGBA* colour)
{
    std::memcpy(reinterpret_cast<void*>(FromBinding<GUIStyleState>(self)->m_Ptr.value), colour, 4 * sizeof(float));
}
// The engine object's name, as the object binding answers it.
std::string g_LookupSkinName;
// Answers the same name whichever object asks.
ScriptingObject* LookupFakeObjectName(ScriptingObject*)
{
    return kvapi::ToBinding(srt::StringNew(g_LookupSkinName.c_str()));
}

// The current skin and current event are statics that outlive a test, so they are reset both
// before and after each one.
class SkinLookupWarningTest : public ::testing::Test
{
protected:
    // Runs once ahead of the first SetUp, so the fakes are registered before the runtime is asked
    // to start.
    static void SetUpTestSuite()
    {
        log_fake::RegisterLogFakes();
        srt::RegisterInternalCall("KavelEngine.Event::Init", &LookupFakeEventInit);
        srt::RegisterInternalCall("KavelEngine.Event::Cleanup", &LookupFakeCleanup<Event, int32_t>);
        srt::RegisterInternalCall("KavelEngine.Event::get_type", &LookupFakeEventType);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Init", &LookupFakeInit<GUIStyle, LookupFakeStyle>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::Cleanup", &LookupFakeCleanup<GUIStyle, LookupFakeStyle>);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::get_name", &LookupFakeStyleName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_name", &LookupFakeSetStyleName);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr", &LookupFakeStatePtr);
        srt::RegisterInternalCall("KavelEngine.GUIStyle::set_stretchHeight", &LookupFakeSetStretchHeight);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::GetBackgroundInternal", &LookupFakeBackground);
        srt::RegisterInternalCall("KavelEngine.GUIStyleState::INTERNAL_set_textColor", &LookupFakeSetTextColor);
        srt::RegisterInternalCall("KavelEngine.Object::get_name", &LookupFakeObjectName);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        GUISkin::ResetCurrentSkin();
        Event::s_Current = nullptr;
        // Throws away messages logged so far, so that a test counts only its own.
        log_fake::LogFakeTake();
    }
    void TearDown() override
    {
        // The statics are cleared before the handles are freed, so neither is left pointing at an
        // object that has lost its root.
        GUISkin::ResetCurrentSkin();
        Event::s_Current = nullptr;
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    // Holds the object until TearDown and returns it, so a creation can be wrapped in place.
    template <class T> T* Root(T* object)
    {
        m_Roots.push_back(srt::GCHandleNew(object, false));
        return object;
    }
    GUISkin* NewSkin() { return skin_test::NewTestSkin(&m_NativeSkin, m_Roots); }
    void MakeCurrentEvent(int32_t type)
    {
        Event* event = Root(kvapi::NewObject<Event>());
        // The constructor has to run before the kind is written: the record exists only once the
        // Init fake has made it.
        event->ctor();
        *LookupFakeRecord<Event, int32_t>(kvapi::ToBinding(event)) = type;
        Event::s_Current = event;
    }

    scriptapi_test::FakeNativeObject m_NativeSkin{};
    std::vector<uint32_t> m_Roots;
};

TEST_F(SkinLookupWarningTest, AMissingStyleWarnsWithTheSkinAndTheEventAndGivesTheErrorStyle)
{
    struct Case
    {
        int32_t eventType;
        const char* warning;
    };
    const Case cases[] = {
        {7, "There is no style named 'Heading' in the skin 'Menu skin'; event: Repaint"},
        {8, "There is no style named 'Heading' in the skin 'Menu skin'; event: Layout"},
        {0, "There is no style named 'Heading' in the skin 'Menu skin'; event: PointerDown"},
    };
    g_LookupSkinName = "Menu skin";
    GUISkin* skin = NewSkin();
    for (const Case& c : cases)
    {
        MakeCurrentEvent(c.eventType);
        // Compares addresses, so the lookup must give the very object that get_errorStyle gives,
        // in each round.
        EXPECT_EQ(skin->GetStyle(srt::StringNew("Heading")), GUISkin::get_errorStyle());
        const auto logged = log_fake::LogFakeTake();
        // Taking the log also empties it, so each round must add exactly one message. The
        // assertion stops the test before logged[0] could be read from an empty list.
        ASSERT_EQ(logged.size(), 1u) << c.eventType;
        EXPECT_EQ(logged[0].type, 2) << "a warning";
        EXPECT_EQ(logged[0].text, c.warning);
    }
    const float* red = LookupFakeRecord<GUIStyle, LookupFakeStyle>(kvapi::ToBinding(GUISkin::get_errorStyle()))->states[0];
    EXPECT_EQ((std::vector<float>{red, red + 4}), (std::vector<float>{1, 0, 0, 1}));

    // A style that is there is answered without a word, whatever the case.
    EXPECT_EQ(skin->GetStyle(srt::StringNew("BUTTON")), skin->get_button());
    EXPECT_TRUE(log_fake::LogFakeTake().empty());
}

// SetUp leaves the current event null, and the warning's text needs the event's kind, so the
// lookup raises instead of returning the error style.
TEST_F(SkinLookupWarningTest, AMissingStyleWithoutACurrentEventRaisesWhileTheWarningIsMade)
{
    GUISkin* skin = NewSkin();
    // Searching backwards from position 0 can match only at the start, so this checks the
    // exception's type and leaves its message open.
    EXPECT_EQ(scriptapi_test::RaisedBy([&] { skin->GetStyle(srt::StringNew("Heading")); })
                  .rfind("System.NullReferenceException: ", 0),
              0u);
    EXPECT_TRUE(log_fake::LogFakeTake().empty());
}
} // namespace
