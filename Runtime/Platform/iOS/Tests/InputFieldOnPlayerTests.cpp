// An input field built by the default controls on a running player: selected
// through the event system, it opens the on-screen keyboard, takes the text
// the driver's "text" event types into it, and ends editing with that text
// when the keyboard's done item is pressed, as "keyboard-done" does.
#include "Classes/UI/Keyboard.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/TextInput.h"
#include "Runtime/Platform/iOS/KeyboardOnScreen.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "TestSupport/FreshProcess.h"
#include "UIToolkit/Controls/DefaultControls.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

namespace
{
// One entry per end-edit call, so comparing the whole vector checks the number of calls as well as
// the text.
std::vector<std::string> g_FieldEndEdits;

struct OnPlayerFieldListener : srt::Object
{
    KV_CLASS(OnPlayerFieldListener);
    void OnEndEdit(srt::String* text) { g_FieldEndEdits.push_back(srt::StringToUTF8(text)); }
};
} // namespace

void OnPlayerFieldListener::RegisterClass(srt::ClassBuilder<OnPlayerFieldListener>& c)
{
    // The listener is later looked up by this string with one parameter, so the name and the
    // parameter count must match that lookup.
    c.method<&OnPlayerFieldListener::OnEndEdit>("OnEndEdit");
}

namespace
{
namespace KE = KavelEngine;

const srt::ImageRegistration kFieldImage[] = {
    [](srt::ImageBuilder& image) { image.add<OnPlayerFieldListener>("", "OnPlayerFieldListener"); },
};
const PlayerTestImage kFieldTestImage{"PlayerFieldTests.dll", kFieldImage, std::size(kFieldImage)};

sys::DriverEvent DriverEventOf(sys::DriverEventKind kind, const char* text = "")
{
    sys::DriverEvent event;
    event.kind = kind;
    // The event carries typed text in its url field; there "hello" is the text to type, not an
    // address.
    event.url = text;
    return event;
}

TEST_F(SandboxFixture, AnInputFieldTakesTheDriversTypedTextAndEndsEditingOnDone)
{
    // The body runs in a process of its own, so the player, the current event system and
    // g_FieldEndEdits start fresh and need no reset beforehand.
    ExpectInFreshProcess(
        [this]
        {
            StartPlayerWithScripts(m_Bundle, tools::DataFolderOptions{}, kFieldTestImage);
            // A fatal assertion inside the helper returns from the helper alone. Without this
            // check the body would go on with a player that did not start.
            if (::testing::Test::HasFatalFailure())
                return;
            KeyboardDelegate::Initialize();
            auto* systemObject = kvapi::NewObject<KE::GameObject>();
            systemObject->ctor(srt::StringNew("EventSystem"));
            KE::Ref<KE::EventSystems::EventSystem> system = systemObject->AddComponent<KE::EventSystems::EventSystem>();
            ASSERT_TRUE(static_cast<bool>(system));
            // Made current by hand, before the field is selected through it.
            KE::EventSystems::EventSystem::set_current(system.object());

            KE::GameObject* fieldObject = KE::UI::DefaultControls::CreateInputField(KE::UI::DefaultControlsResources{});
            KE::Ref<KE::UI::InputField> field = fieldObject->GetComponent<KE::UI::InputField>();
            ASSERT_TRUE(static_cast<bool>(field));
            ASSERT_TRUE(static_cast<bool>(KE::Ref<KE::Font>(field->get_textComponent()->get_font())))
                << "the built-in font";
            auto* listener = kvapi::NewObject<OnPlayerFieldListener>();
            // The handle keeps the listener reachable for the garbage collector. Its value is
            // dropped, so the listener stays alive for the rest of the process.
            srt::GCHandleNew(listener);
            field->get_onEndEdit()->AddListener(static_cast<KE::EventAction<srt::String*>*>(
                srt::DelegateNew(srt::ClassOf<KE::EventAction<srt::String*>>(), listener,
                                 srt::ClassGetMethodByName(srt::ClassOf<OnPlayerFieldListener>(), "OnEndEdit", 1))));

            // The touch selects the field; its late update opens the keyboard.
            system->SetSelectedGameObject(fieldObject);
            // The test calls LateUpdate itself at each stage: here to open the keyboard, then to
            // take in the typed text, and last to notice that editing is done.
            field->LateUpdate();
            ASSERT_TRUE(field->get_isFocused());
            ASSERT_NE(field->m_Keyboard, nullptr);
            // The frame's end shows the requested keyboard.
            ASSERT_TRUE(IsKeyboardShowRequested());
            // Focus merely requests the keyboard. The test performs the show itself, and does so
            // before any text is delivered.
            PerformRequestedKeyboardShow();

            ASSERT_TRUE(sys::HeadlessDriver::DeliverInputEvent(DriverEventOf(sys::DriverEventKind::Text, "hello")));
            field->LateUpdate();
            EXPECT_EQ(srt::StringToUTF8(field->get_text()), "hello");
            // Typing alone must not end the edit. This also ties the single "hello" found later to
            // the done press.
            EXPECT_TRUE(g_FieldEndEdits.empty());

            // What the driver's "keyboard-done" presses.
            ASSERT_TRUE(sys::PressToolbarItem(0));
            field->LateUpdate();
            EXPECT_FALSE(field->get_isFocused());
            // Lost focus does not tell done from cancel; this flag does.
            EXPECT_FALSE(field->get_wasCanceled());
            EXPECT_EQ(g_FieldEndEdits, (std::vector<std::string>{"hello"}));
            // Script finalizers never run in this process: the generators'
            // engine records are freed here, and the objects destroyed.
            for (KE::UI::Text* text :
                 {field->get_textComponent(), static_cast<KE::UI::Text*>(field->get_placeholder())})
                for (KE::TextGenerator* generator : {text->m_DrawGenerator, text->m_LayoutGenerator})
                    if (generator != nullptr)
                        generator->Dispose();
            // This generator hangs on the field itself, not on one of its two texts, so the loop
            // above does not reach it.
            if (field->m_InputTextCache != nullptr)
                field->m_InputTextCache->Dispose();
            KE::Object::DestroyImmediate(fieldObject);
            KE::Object::DestroyImmediate(systemObject);
            KeyboardDelegate::Destroy();
            // The quit comes last, after the objects and the keyboard are gone, and its result is
            // part of the test.
            EXPECT_TRUE(PlayerQuit());
        },
        [this] { TearDown(); });
}
} // namespace
