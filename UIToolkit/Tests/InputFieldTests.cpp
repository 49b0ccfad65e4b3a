// Input fields: presets, validation, the text setter, editing by keys and
// shortcuts, activation and deactivation, the keyboard path, and what the
// label, caret and selection show.
#include "Platform/ScriptRuntime/Runtime.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"
#include "UIToolkit/Tests/UIInputFieldFakes.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::EventSystems;
using uitest::FieldIn;
using uitest::KeyEvent;
using uitest::Ui;
using uitest::UiNode;

namespace
{
// Filled by the recorder's listeners in call order. They are globals because each bound delegate
// has its own recorder object, and SetUp empties them before each test.
std::vector<std::string> g_Changes;
std::vector<std::string> g_EndEdits;
// What Answer returns for every character, whatever was typed and wherever.
char16_t g_ValidatorAnswer = 0;

std::string U8(srt::String* s)
{
    // A null string gets its own spelling, so that an expected "" proves a real empty string.
    return s != nullptr ? srt::StringToUTF8(s) : "<null>";
}
// Takes UTF-16 code units with an explicit length, which lets tests pass unpaired surrogates that
// valid UTF-8 cannot hold.
srt::String* U16(const std::u16string& s)
{
    return srt::StringFromUTF16(s.data(), s.size());
}

// A registered script class, because delegates are bound to methods found through the runtime's
// class data and not to C++ functions.
struct FieldRecorder : srt::Object
{
    KV_CLASS(FieldRecorder);
    void OnChange(srt::String* text) { g_Changes.push_back(U8(text)); }
    void OnEndEdit(srt::String* text) { g_EndEdits.push_back(U8(text)); }
    char16_t Answer(srt::String*, int32_t, char16_t) { return g_ValidatorAnswer; }
};
// Bind looks methods up by these strings and by parameter count, so a name changed here must
// change in its callers too.
void FieldRecorder::RegisterClass(srt::ClassBuilder<FieldRecorder>& c)
{
    c.method<&FieldRecorder::OnChange>("OnChange");
    c.method<&FieldRecorder::OnEndEdit>("OnEndEdit");
    c.method<&FieldRecorder::Answer>("Answer");
}
const srt::ImageRegistration kFieldRecorderImage[] = {
    [](srt::ImageBuilder& image) { image.add<FieldRecorder>("UiTest", "FieldRecorder"); },
};
// Declares the image during static initialisation. The comma expression only turns the call into a
// value that a variable can hold.
const bool g_FieldRecorderImage = (srt::DeclareImage("UIToolkitFieldRecorders.dll", kFieldRecorderImage, 1), true);

// Makes a delegate of type D over a new recorder. The name and parameter count must match a
// registered method: 1 for the two listeners, 3 for Answer.
template <class D> D* Bind(const char* method, int32_t params)
{
    (void)g_FieldRecorderImage;
    auto* target = uitest::UiKeep(kvapi::NewObject<FieldRecorder>());
    return static_cast<D*>(srt::DelegateNew(srt::ClassOf<D>(), target,
                                            srt::ClassGetMethodByName(srt::ClassOf<FieldRecorder>(), method, params)));
}

// Plain pointers into the fake scene that own nothing, so a copy of the struct refers to the same
// objects.
struct FieldScene
{
    UiNode* canvas = nullptr;
    UiNode* node = nullptr;
    UiNode* textNode = nullptr;
    InputField* field = nullptr;
    Text* text = nullptr;
    Text* placeholder = nullptr;
    EventSystem* system = nullptr;
};

// A test may build several scenes, but they all share one fake engine and one FieldIn state. The
// platform, clipboard, event queue and keyboard belong to whichever field is used next.
class UIInputFieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiMaskFakes();
        uitest::StartUiTextFakes();
        uitest::StartUiInputFieldFakes();
        uitest::RegisterFakeInput();
        uitest::ResetUiFakeLog();
        uitest::UiText().layOutCharacters = true;
        g_Changes.clear();
        g_EndEdits.clear();
        // Two clocks are at work: this one drives the caret blink, and the realtime below drives
        // the selection drag. Both start from zero, so tests can give absolute times.
        uitest::g_In.time = 0.0f;
        Ui().realtime = 0.0f;
        EventSystem::set_current(nullptr);
    }
    void TearDown() override
    {
        EventSystem::set_current(nullptr);
        // The tracker is static and outlives the test, so every Text has to be taken out of it.
        // Make notes its two texts for this purpose; a Text made elsewhere has to be added to the
        // list as well.
        for (Text* text : m_Texts)
            FontUpdateTracker::Untrack(text);
    }
    std::vector<Text*> m_Texts;

    static UiNode* Rect(const char* name, UiNode* parent, float w, float h)
    {
        UiNode* node = uitest::UiMakeLayoutNode(name, parent);
        node->sizeDelta[0] = w, node->sizeDelta[1] = h;
        return node;
    }
    // Attaching a component and running its script constructor are separate steps, and this does
    // both.
    template <class T> static T* Add(UiNode* node, const char* name)
    {
        T* component = uitest::UiAddComponent<T>(node, name);
        component->ctor();
        return component;
    }
    // The renderer goes on the node before the graphic, so that the graphic can find it there.
    template <class T> static T* Graphic(UiNode* node, const char* name)
    {
        uitest::UiAddComponent<CanvasRenderer>(node, name);
        return Add<T>(node, name);
    }

    // A field whose text rect is 100 wide (ten cells of the fake font) and
    // 10 high, with a placeholder, under a canvas and an event system.
    FieldScene Make(int32_t platform = 13, InputField::LineType lineType = InputField::LineType::SingleLine)
    {
        // Set before the field exists, so that its creation and activation already see the
        // platform. In these tests 8 leads to the keyboard path and 0 to the command key.
        FieldIn().platform = platform;
        FieldScene s;
        UiNode* systemNode = uitest::UiMakeNode("system");
        s.system = Add<EventSystem>(systemNode, "system");
        s.system->OnEnable();
        // Focusing makes the field the selected object of the current event system, so there must
        // be one before any test calls Focus.
        EventSystem::set_current(s.system);
        s.canvas = Rect("canvas", nullptr, 400, 300);
        uitest::UiAddComponent<Canvas>(s.canvas, "canvas");
        s.node = Rect("field", s.canvas, 160, 30);
        // A layer of its own, so that the caret test can tell that the caret object copies it.
        s.node->layer = 5;
        s.textNode = Rect("text", s.node, 100, 10);
        s.text = Graphic<Text>(s.textNode, "text");
        s.text->set_font(uitest::UiMakeFont("font"));
        s.placeholder = Graphic<Text>(Rect("placeholder", s.node, 100, 10), "placeholder");
        m_Texts.push_back(s.text);
        m_Texts.push_back(s.placeholder);
        s.field = Add<InputField>(s.node, "field");
        // Text, placeholder and line type are in place before Awake and OnEnable run, as they
        // would be for a field loaded from a scene.
        s.field->m_TextComponent = s.text;
        s.field->m_Placeholder = s.placeholder;
        s.field->set_lineType(lineType);
        s.field->Awake();
        s.field->OnEnable();
        // Attached last, so nothing that happens while the field is built reaches the recorded
        // lists.
        s.field->get_onValueChanged()->AddListener(Bind<EventAction<srt::String*>>("OnChange", 1));
        s.field->get_onEndEdit()->AddListener(Bind<EventAction<srt::String*>>("OnEndEdit", 1));
        return s;
    }
    // Selects the field and runs the late update that activates it.
    static void Focus(FieldScene& s)
    {
        // Activation is only a request until LateUpdate carries it out. On the default platform
        // focusing also selects the whole text, so the next typed character replaces it.
        s.field->ActivateInputField();
        s.field->LateUpdate();
        ASSERT_TRUE(s.field->get_isFocused());
    }
    // Queues the events and handles them in one OnUpdateSelected. A key that ends editing stops
    // the run, and events behind it stay in the shared queue.
    static void Press(FieldScene& s, std::vector<uitest::FakeGuiEvent> events)
    {
        for (auto& e : events)
            FieldIn().queue.push_back(e);
        s.field->OnUpdateSelected(s.system->get_baseEventDataCache());
    }
    // Sends one event per character, so five letters report five changes. ASCII characters double
    // as their key code; anything above is sent with key code 0 and only its character.
    static void Type(FieldScene& s, const std::u16string& chars)
    {
        std::vector<uitest::FakeGuiEvent> events;
        for (char16_t c : chars)
            events.push_back(KeyEvent(c < 128 ? c : 0, c));
        Press(s, events);
    }
    static std::string Label(const FieldScene& s) { return U8(s.text->get_text()); }
};
} // namespace

TEST_F(UIInputFieldTest, ContentTypePresetsAndSettingsThatTurnTheTypeCustom)
{
    FieldScene s = Make();
    InputField* f = s.field;
    struct Row
    {
        InputField::ContentType type;
        InputField::InputType input;
        int32_t keyboard;
        InputField::CharacterValidation validation;
    };
    const Row rows[] = {
        {InputField::ContentType::Pin, InputField::InputType::Password, 4, InputField::CharacterValidation::Integer},
        {InputField::ContentType::DecimalNumber, InputField::InputType::Standard, 2,
         InputField::CharacterValidation::Decimal},
        {InputField::ContentType::EmailAddress, InputField::InputType::Standard, 7,
         InputField::CharacterValidation::EmailAddress},
        {InputField::ContentType::Autocorrected, InputField::InputType::AutoCorrect, 0,
         InputField::CharacterValidation::None},
    };
    for (const Row& row : rows)
    {
        // Each row starts from a multi-line field. That shows which presets force a single line,
        // and Autocorrected is the one here that leaves the lines alone.
        f->set_lineType(InputField::LineType::MultiLineNewline);
        f->set_contentType(row.type);
        EXPECT_EQ(f->get_inputType(), row.input) << static_cast<int>(row.type);
        EXPECT_EQ(static_cast<int32_t>(f->get_keyboardType()), row.keyboard);
        EXPECT_EQ(f->get_characterValidation(), row.validation);
        const bool keepsLines = row.type == InputField::ContentType::Autocorrected;
        EXPECT_EQ(f->get_lineType() == InputField::LineType::SingleLine, !keepsLines);
    }
    f->set_contentType(InputField::ContentType::Pin);
    // Pin had set keyboard 4. Changing a single setting by hand means the preset no longer
    // describes the field, so its type becomes Custom.
    f->set_keyboardType(static_cast<TouchScreenKeyboardType>(2));
    EXPECT_EQ(f->get_contentType(), InputField::ContentType::Custom);
    f->set_contentType(InputField::ContentType::Standard);
    f->set_lineType(InputField::LineType::MultiLineSubmit);
    EXPECT_EQ(f->get_contentType(), InputField::ContentType::Standard) << "a standard field may be multi-line";
}

TEST_F(UIInputFieldTest, BuiltInValidatorsAcceptAndRefuseByPositionAndContent)
{
    FieldScene s = Make();
    InputField* f = s.field;
    struct Row
    {
        InputField::ContentType type;
        const char* text;
        int32_t pos;
        char16_t typed;
        char16_t expected;
    };
    // Position matters as much as content. A digit at 0 before "-1" is refused because it would
    // land ahead of the minus. In a name, a letter after a space is raised and one inside a word
    // is lowered, while the N after "O'" keeps its capital; a second apostrophe or a second space
    // is refused.
    const Row rows[] = {
        {InputField::ContentType::IntegerNumber, "", 0, u'-', u'-'},
        {InputField::ContentType::IntegerNumber, "-1", 2, u'5', u'5'},
        {InputField::ContentType::IntegerNumber, "-1", 2, u'-', 0},
        {InputField::ContentType::IntegerNumber, "-1", 0, u'3', 0},
        {InputField::ContentType::IntegerNumber, "1", 1, u'.', 0},
        {InputField::ContentType::DecimalNumber, "1", 1, u'.', u'.'},
        {InputField::ContentType::DecimalNumber, "1.5", 3, u'.', 0},
        {InputField::ContentType::Alphanumeric, "a", 1, u'_', 0},
        {InputField::ContentType::Alphanumeric, "a", 1, u'Z', u'Z'},
        {InputField::ContentType::Name, "Ann ", 4, u'b', u'B'},
        {InputField::ContentType::Name, "Ann", 3, u'B', u'b'},
        {InputField::ContentType::Name, "O'", 2, u'N', u'N'},
        {InputField::ContentType::Name, "O'Ne", 4, u'\'', 0},
        {InputField::ContentType::Name, "Ann ", 4, u' ', 0},
        {InputField::ContentType::Name, "Ann", 3, u'7', 0},
        {InputField::ContentType::EmailAddress, "a@b", 3, u'@', 0},
        {InputField::ContentType::EmailAddress, "ab", 2, u'@', u'@'},
        {InputField::ContentType::EmailAddress, "a.", 2, u'.', 0},
        {InputField::ContentType::EmailAddress, "a", 1, u'~', u'~'},
        {InputField::ContentType::EmailAddress, "a", 1, u' ', 0},
    };
    for (const Row& row : rows)
    {
        f->set_contentType(row.type);
        // Written straight to the field, because the setter would run its own validation over the
        // text first.
        f->m_Text = srt::StringNew(row.text);
        // Both ends move together, so no selection is open when the character is judged.
        f->m_CaretPosition = f->m_CaretSelectPosition = row.pos;
        // Validate returns the character to insert, which may differ from the typed one, or 0 to
        // refuse it.
        EXPECT_EQ(f->Validate(f->m_Text, row.pos, row.typed), row.expected)
            << static_cast<int>(row.type) << " '" << row.text << "' + " << static_cast<char>(row.typed);
    }
}

TEST_F(UIInputFieldTest, TheTextSetterCutsToTheLimitDropsRefusedCharactersAndStripsLineBreaks)
{
    FieldScene s = Make();
    InputField* f = s.field;
    f->set_characterLimit(5);
    f->set_text(srt::StringNew("abcdefgh"));
    EXPECT_EQ(U8(f->get_text()), "abcde");
    f->set_contentType(InputField::ContentType::IntegerNumber);
    // The limit of 5 keeps "1a2b3", and validation then takes out the letters, leaving "123" and
    // not "12345".
    f->set_text(srt::StringNew("1a2b3c4d5e6"));
    EXPECT_EQ(U8(f->get_text()), "123") << "the limit counts the input characters, then refused ones drop";
    f->set_characterLimit(0);
    f->set_contentType(InputField::ContentType::Standard);
    // A limit of 0 means none. In a single-line field the tab, the carriage return and the line
    // feed are all dropped.
    f->set_text(srt::StringNew("a\tb\r\nc"));
    EXPECT_EQ(U8(f->get_text()), "abc");
    // Null is stored as an empty string, so readers of the text need no null check.
    f->set_text(nullptr);
    EXPECT_EQ(U8(f->get_text()), "");
    // A validator callback decides every character, 0 refusing it.
    f->set_onValidateInput(Bind<InputFieldValidateInput>("Answer", 3));
    g_ValidatorAnswer = 0;
    f->set_text(srt::StringNew("xyz"));
    EXPECT_EQ(U8(f->get_text()), "");
    // The answer replaces the character, so three letters in give three Q's out.
    g_ValidatorAnswer = u'Q';
    f->set_text(srt::StringNew("xyz"));
    EXPECT_EQ(U8(f->get_text()), "QQQ");
}

TEST_F(UIInputFieldTest, BackspaceDeleteAndTypingSendChangesOnlyWhenTheTextChanges)
{
    FieldScene s = Make();
    Focus(s);
    Type(s, u"hello");
    EXPECT_EQ(U8(s.field->get_text()), "hello");
    ASSERT_EQ(g_Changes.size(), 5u);
    EXPECT_EQ(g_Changes.back(), "hello");
    // Emptied here so that the check below sees only the home key and the backspace. Neither
    // changes the text, so neither may report.
    g_Changes.clear();
    Press(s, {KeyEvent(278)}); // home
    Press(s, {KeyEvent(8)});   // backspace at 0
    EXPECT_TRUE(g_Changes.empty());
    Press(s, {KeyEvent(127)}); // forward delete
    EXPECT_EQ(U8(s.field->get_text()), "ello");
    // In "ello" the ends 1 and 3 cover the two l's. Backspace takes just those, not the letter
    // before them, and leaves the caret at the start of the gap.
    s.field->m_CaretPosition = 1;
    s.field->m_CaretSelectPosition = 3;
    Press(s, {KeyEvent(8)});
    EXPECT_EQ(U8(s.field->get_text()), "eo") << "exactly the selection goes";
    EXPECT_EQ(s.field->get_caretPosition(), 1);
    // A character limit stops typing; control characters are not typed.
    s.field->set_characterLimit(3);
    // The caret stands at 1 in "eo", so x goes in between and fills the limit of 3. Nothing after
    // it fits.
    Type(s, u"xyz\x01");
    EXPECT_EQ(U8(s.field->get_text()), "exo");
}

TEST_F(UIInputFieldTest, ShortcutsNeedControlAloneAndCopyingAPasswordGivesNothing)
{
    FieldScene s = Make();
    Focus(s);
    Type(s, u"abc");
    FieldIn().copyBuffer = u"zz";
    // The third argument holds modifier bits: 1 is shift, 2 control and 4 alt. A shortcut needs
    // control with neither of the others; with one of them the letter is typed.
    Press(s, {KeyEvent(97, u'a', 2 | 1)}); // control and shift: typed as a letter
    EXPECT_EQ(U8(s.field->get_text()), "abca");
    Press(s, {KeyEvent(97, u'a', 2 | 4)}); // control and alt
    EXPECT_EQ(U8(s.field->get_text()), "abcaa");
    Press(s, {KeyEvent(97, u'a', 2)}); // select all
    Press(s, {KeyEvent(99, u'c', 2)}); // copy
    EXPECT_EQ(FieldIn().copyBuffer, u"abcaa");
    Press(s, {KeyEvent(120, u'x', 2)}); // cut
    EXPECT_EQ(U8(s.field->get_text()), "");
    FieldIn().copyBuffer = u"p\x01q\t";
    Press(s, {KeyEvent(118, u'v', 2)}); // paste: control characters dropped, the tab refused in one line
    EXPECT_EQ(U8(s.field->get_text()), "pq\t");

    FieldScene p = Make();
    p.field->set_contentType(InputField::ContentType::Password);
    Focus(p);
    Type(p, u"secret");
    // The copy overwrites the clipboard with an empty string, so what was there before is gone
    // too.
    Press(p, {KeyEvent(97, u'a', 2), KeyEvent(99, u'c', 2)});
    EXPECT_EQ(FieldIn().copyBuffer, u"");
    EXPECT_EQ(Label(p), "******");
    // The mac platforms take the command key for control.
    FieldScene m = Make(0);
    Focus(m);
    Type(m, u"ab");
    // With the control bit on this platform the key selects nothing, and its letter is typed after
    // "ab".
    Press(m, {KeyEvent(97, u'a', 2)});
    EXPECT_EQ(U8(m.field->get_text()), "aba");
}

TEST_F(UIInputFieldTest, WordMovesStopAfterTheSeparators)
{
    FieldScene s = Make();
    s.field->set_characterLimit(0);
    s.field->set_text(srt::StringNew("ab cd.ef,gh"));
    Focus(s);
    // Drops the selection made by focusing, so the first move starts from a plain caret at the
    // beginning.
    s.field->set_caretPosition(0);
    std::vector<int32_t> rights;
    for (int i = 0; i < 4; ++i)
    {
        // Separators stand at 2, 5 and 8. Each jump to the right ends one past the next of them,
        // at 3, 6 and 9, and the last ends at the text's end, 11. Going left meets the same stops
        // in reverse.
        Press(s, {KeyEvent(275, 0, 2)});
        rights.push_back(s.field->get_caretPosition());
    }
    EXPECT_EQ(rights, (std::vector<int32_t>{3, 6, 9, 11}));
    std::vector<int32_t> lefts;
    for (int i = 0; i < 4; ++i)
    {
        Press(s, {KeyEvent(276, 0, 2)});
        lefts.push_back(s.field->get_caretPosition());
    }
    EXPECT_EQ(lefts, (std::vector<int32_t>{9, 6, 3, 0}));
    Press(s, {KeyEvent(275, 0, 1), KeyEvent(275, 0, 1)}); // shift: only the moving end
    EXPECT_EQ(s.field->get_selectionAnchorPosition(), 0);
    EXPECT_EQ(s.field->get_selectionFocusPosition(), 2);
    Press(s, {KeyEvent(276)}); // without shift a selection collapses to its start
    EXPECT_EQ(s.field->get_caretPosition(), 0);
    EXPECT_EQ(s.field->get_selectionAnchorPosition(), 0);
}

TEST_F(UIInputFieldTest, ReturnFinishesUnlessNewlineFieldsAndEscapeRestoresTheActivationText)
{
    struct Row
    {
        InputField::LineType lineType;
        bool finishes;
    };
    for (const Row row : {Row{InputField::LineType::SingleLine, true}, Row{InputField::LineType::MultiLineSubmit, true},
                          Row{InputField::LineType::MultiLineNewline, false}})
    {
        // The list is shared by the recorders of all three scenes, so it is emptied for each row.
        g_EndEdits.clear();
        FieldScene s = Make(13, row.lineType);
        Focus(s);
        Type(s, u"ab");
        // The key carries a carriage return, but a newline field stores a line feed. The other two
        // line types end editing and leave the text as it was.
        Press(s, {KeyEvent(13, u'\r')});
        EXPECT_EQ(s.field->get_isFocused(), !row.finishes) << static_cast<int>(row.lineType);
        EXPECT_EQ(U8(s.field->get_text()), row.finishes ? "ab" : "ab\n");
        EXPECT_EQ(g_EndEdits.size(), row.finishes ? 1u : 0u);
    }
    g_EndEdits.clear();
    FieldScene s = Make();
    // Set before focusing, because the text held at activation is the one that escape brings back.
    s.field->set_text(srt::StringNew("keep"));
    Focus(s);
    Type(s, u"xy"); // replaces the selected-all text
    EXPECT_EQ(U8(s.field->get_text()), "xy");
    // Escape ends editing, so the z behind it must not reach the text. The end-edit listener gets
    // the restored text, not the cancelled one.
    Press(s, {KeyEvent(27), KeyEvent(0, u'z')});
    EXPECT_FALSE(s.field->get_isFocused());
    EXPECT_TRUE(s.field->get_wasCanceled());
    EXPECT_EQ(U8(s.field->get_text()), "keep");
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"keep"}));
    EXPECT_EQ(FieldIn().queue.size(), 1u) << "popping stops at the finishing key";
}

TEST_F(UIInputFieldTest, TheKeyboardPathRebuildsTheTextFromTheKeyboard)
{
    FieldScene s = Make(8, InputField::LineType::MultiLineSubmit);
    s.field->set_characterValidation(InputField::CharacterValidation::Alphanumeric);
    s.field->set_text(srt::StringNew("ab"));
    Focus(s);
    EXPECT_EQ(FieldIn().keyboard.opened, 1);
    EXPECT_EQ(FieldIn().keyboard.text, u"ab");
    EXPECT_EQ(FieldIn().keyboard.multiline, 1u);
    EXPECT_EQ(s.field->get_caretPosition(), 2) << "the keyboard path moves to the end";
    // Stands for the user editing in the on-screen keyboard. The next LateUpdate picks the text up
    // and runs each character through validation, which drops the hyphen.
    FieldIn().keyboard.text = u"ab-cd";
    s.field->LateUpdate();
    EXPECT_EQ(U8(s.field->get_text()), "abcd");
    EXPECT_EQ(FieldIn().keyboard.text, u"abcd") << "the cleaned text goes back";
    EXPECT_EQ(g_Changes.back(), "abcd");
    // The line feed ends the edit where it stands: the x after it is not taken in, and the
    // end-edit text is "abcd".
    FieldIn().keyboard.text = u"abcd\nx";
    s.field->LateUpdate();
    EXPECT_FALSE(s.field->get_isFocused()) << "a line feed submits a multi-line-submit field";
    EXPECT_EQ(g_EndEdits, (std::vector<std::string>{"abcd"}));
    EXPECT_FALSE(FieldIn().keyboard.active);

    // Read-only: the field's text is pushed back.
    FieldScene r = Make(8);
    r.field->set_text(srt::StringNew("fixed"));
    r.field->set_readOnly(true);
    Focus(r);
    // For a read-only field the exchange runs the other way: LateUpdate overwrites the keyboard
    // with the field's own text.
    FieldIn().keyboard.text = u"changed";
    r.field->LateUpdate();
    EXPECT_EQ(FieldIn().keyboard.text, u"fixed");
    EXPECT_EQ(U8(r.field->get_text()), "fixed");
    // Done with cancellation restores the activation text.
    FieldScene c = Make(8);
    c.field->set_text(srt::StringNew("old"));
    Focus(c);
    FieldIn().keyboard.text = u"new";
    // This update takes "new" into the field first, so the cancellation afterwards has something
    // to undo.
    c.field->LateUpdate();
    FieldIn().keyboard.done = true;
    FieldIn().keyboard.canceled = true;
    c.field->LateUpdate();
    EXPECT_EQ(U8(c.field->get_text()), "old");
}

TEST_F(UIInputFieldTest, ALongSingleLineScrollsToKeepTheCaretInView)
{
    FieldScene s = Make();
    Focus(s);
    // The draw end is exclusive, so the window from 5 to 15 shows the last ten letters with the
    // caret behind them.
    Type(s, u"abcdefghijklmno"); // 15 cells in a window of 10
    EXPECT_EQ(s.field->m_DrawStart, 5);
    EXPECT_EQ(s.field->m_DrawEnd, 15);
    EXPECT_EQ(Label(s), "fghijklmno");
    // Home moves the caret out of the window on the left, and the window follows it back to 0. End
    // brings the last ten letters into view again.
    Press(s, {KeyEvent(278)});
    EXPECT_EQ(s.field->m_DrawStart, 0);
    EXPECT_EQ(Label(s), "abcdefghij");
    Press(s, {KeyEvent(279)});
    EXPECT_EQ(Label(s), "fghijklmno");
    s.field->DeactivateInputField();
    // The label is refreshed by hand, since no canvas pass runs here to redraw it.
    s.field->ForceLabelUpdate();
    EXPECT_EQ(s.field->m_DrawStart, 0) << "unfocused, the window starts at the text's start";
    EXPECT_EQ(Label(s), "abcdefghij");
    s.field->set_text(srt::StringNew("short"));
    EXPECT_EQ(Label(s), "short") << "unfocused, the whole text";
    // The placeholder is enabled only while the text is empty, whether the field has focus or not.
    EXPECT_FALSE(s.placeholder->get_enabled());
    s.field->set_text(srt::StringNew(""));
    EXPECT_TRUE(s.placeholder->get_enabled());
}

TEST_F(UIInputFieldTest, TheCompositionStringJoinsTheLabelAndShiftsThePositions)
{
    FieldScene s = Make();
    s.field->set_contentType(InputField::ContentType::Password);
    s.field->set_text(srt::StringNew("ab"));
    Focus(s);
    // Placed before the composition begins, since the setter has no effect during one.
    s.field->set_caretPosition(1);
    FieldIn().composition = u"xyz";
    s.field->ForceLabelUpdate();
    // The label masks the stored and the composed characters alike: 2 + 3 stars. The getter adds
    // the composition's length to the stored position, so 1 reads as 4.
    EXPECT_EQ(Label(s), "*****");
    EXPECT_EQ(s.field->get_caretPosition(), 4);
    s.field->set_caretPosition(0);
    EXPECT_EQ(s.field->m_CaretPosition, 1) << "positions are not written while composing";
}

TEST_F(UIInputFieldTest, ThePointerPlacesTheCaretByCharacterHalvesOnceFocused)
{
    FieldScene s = Make();
    s.field->set_text(srt::StringNew("abcdef"));
    PointerEventData* press = uitest::UiPointer(s.system, InputButton::Left);
    s.textNode->pivot[0] = 0.0f; // the text's local x runs from 0 to 100
    press->position = Vector2{16.0f, 0.0f};
    // This press only asks for focus. The select-all that comes with focus would undo a caret
    // placed now, so the position counts from the next press on.
    s.field->OnPointerDown(press);
    s.field->LateUpdate();
    ASSERT_TRUE(s.field->get_isFocused());
    EXPECT_EQ(s.field->get_selectionAnchorPosition(), 6) << "the focusing press keeps the select-all";
    EXPECT_EQ(s.field->get_selectionFocusPosition(), 0);
    // The character cells are laid out by hand, at the text rect's own size, so that the presses
    // below have cells to be matched against.
    s.text->get_drawGenerator()->Populate(s.text->get_text(), s.text->BuildTextSettings(Vector2{100, 10}));
    struct Row
    {
        float x;
        int32_t caret;
    };
    // Cells are 10 wide. x 16 lies in the second cell, past its middle at 15, so the caret goes
    // behind it, to 2; x 14 falls short and gives 1. x 95 is beyond the last cell, which ends at
    // 60, and gives the text's end.
    for (const Row row : {Row{16.0f, 2}, Row{14.0f, 1}, Row{0.0f, 0}, Row{95.0f, 6}})
    {
        press->position = Vector2{row.x, 0.0f};
        s.field->OnPointerDown(press);
        EXPECT_EQ(s.field->get_caretPosition(), row.caret) << row.x;
        EXPECT_FALSE(s.field->hasSelection());
    }
}

TEST_F(UIInputFieldTest, DraggingLeftOfTheFieldSelectsOneCharacterPerTwentiethOfASecond)
{
    FieldScene s = Make();
    s.textNode->pivot[0] = 0.0f;
    s.field->set_text(srt::StringNew("abcdef"));
    Focus(s);
    // Collapses the selection made by focusing to a caret at 6, the anchor from which the drag
    // selects.
    s.field->MoveTextEnd(false);
    s.text->get_drawGenerator()->Populate(s.text->get_text(), s.text->BuildTextSettings(Vector2{100, 10}));
    PointerEventData* drag = uitest::UiPointer(s.system, InputButton::Left);
    drag->position = Vector2{-30.0f, 0.0f};
    s.field->OnBeginDrag(drag);
    s.field->OnDrag(drag);
    EXPECT_EQ(s.field->get_selectionFocusPosition(), 0) << "the point maps to the start";
    // Put back to the end, because the drag has already moved it to 0 and the coroutine would have
    // nothing left to step through.
    s.field->m_CaretSelectPosition = 6;
    std::vector<int32_t> focus;
    for (int i = 0; i < 6; ++i)
    {
        // Half an interval at a time, so the selection moves on every second step: 6 at 0.025, 5
        // at 0.05, 5 again at 0.075 and 4 at 0.1.
        Ui().realtime += 0.025f;
        uitest::UiStepCoroutines();
        focus.push_back(s.field->get_selectionFocusPosition());
    }
    EXPECT_EQ(focus, (std::vector<int32_t>{6, 5, 5, 4, 4, 3}));
    s.field->OnEndDrag(drag);
    // One more full interval gives the coroutine a step in which to notice the end of the drag and
    // finish, before its handle is checked.
    Ui().realtime += 0.05f;
    uitest::UiStepCoroutines();
    EXPECT_EQ(s.field->m_DragCoroutine, nullptr);
}

TEST_F(UIInputFieldTest, TheCaretObjectAndItsQuads)
{
    FieldScene s = Make(13); // elsewhere than this device, the caret is always drawn
    s.field->set_caretBlinkRate(0.0f);
    s.field->set_text(srt::StringNew("abc"));
    Focus(s);
    // Without a selection the rebuild draws a caret. With focus's select-all still in place it
    // would draw selection quads.
    s.field->MoveTextEnd(false);
    s.text->get_drawGenerator()->Populate(s.text->get_text(), s.text->BuildTextSettings(Vector2{100, 10}));
    // This late stage is where the field creates the caret object if needed and fills its mesh, so
    // the checks below must follow it.
    s.field->Rebuild(CanvasUpdateStage::LateBeforeRender);
    ASSERT_NE(s.field->caretRectTrans, nullptr);
    UiNode* caret = Ui().nodeOf.at(s.field->caretRectTrans.object());
    EXPECT_EQ(Ui().names[caret->gameObject], "field Input Caret");
    EXPECT_EQ(Ui().hideFlags[caret->gameObject], 52);
    EXPECT_EQ(caret->layer, 5);
    EXPECT_EQ(s.node->children.front(), caret) << "first sibling, beside the text";
    EXPECT_TRUE(s.field->m_CaretVisible) << "rate 0: a steady caret";
    EXPECT_TRUE(uitest::Ui().coroutines.empty()) << "no blink at rate 0";
    const auto& drawn = Ui().renderers[s.field->m_CachedInputRenderer.object()];
    // Positions are stored as three floats per vertex: 4 * 3 = 12.
    ASSERT_EQ(drawn.positions.size(), 12u) << "one caret quad";

    // A selection over two lines of a multi-line field: one quad per line run.
    FieldScene m = Make(13, InputField::LineType::MultiLineNewline);
    uitest::UiText().charsPerLine = 4;
    m.textNode->sizeDelta[1] = 40; // room for the two lines
    m.field->set_text(srt::StringNew("abcdefgh"));
    Focus(m);
    // Both lines must be visible first, since only characters in the drawn window can be covered
    // by selection quads.
    ASSERT_EQ(Label(m), "abcdefgh");
    m.text->get_drawGenerator()->Populate(m.text->get_text(), m.text->BuildTextSettings(Vector2{100, 40}));
    // With four letters a line, 1 to 7 covers "bcd" on the first and "efg" on the second. That
    // makes two quads: 8 * 3 = 24 position floats and 2 * 6 = 12 indices.
    m.field->m_CaretPosition = 1;
    m.field->m_CaretSelectPosition = 7;
    m.field->Rebuild(CanvasUpdateStage::LateBeforeRender);
    const auto& selection = Ui().renderers[m.field->m_CachedInputRenderer.object()];
    EXPECT_EQ(selection.positions.size(), 24u) << "two quads";
    EXPECT_EQ(selection.indices.size(), 12u);
}

TEST_F(UIInputFieldTest, ABlinkingCaretFlipsByItsRate)
{
    FieldScene s = Make();
    s.field->set_caretBlinkRate(1.0f);
    Focus(s);
    ASSERT_FALSE(Ui().coroutines.empty());
    std::vector<bool> shown;
    // At rate 1 a full cycle takes one second, counted from focusing at time 0, and the caret
    // shows in its first half. So 0.1 is on, 0.6 and 0.9 are off, and 1.2 is 0.2 into the next
    // cycle and on again.
    for (float t : {0.1f, 0.6f, 0.9f, 1.2f})
    {
        uitest::g_In.time = t;
        uitest::UiStepCoroutines();
        shown.push_back(s.field->m_CaretVisible);
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, false, false, true}));
}

TEST_F(UIInputFieldTest, BadInputIsKeptWithinTheLimitAndNeverBreaksTheField)
{
    FieldScene s = Make();
    s.field->set_characterLimit(10);
    Focus(s);
    // A huge paste stops at the limit; unpaired surrogates are kept as units.
    FieldIn().copyBuffer = std::u16string(100000, u'x');
    // Of 100000 pasted characters the first ten are kept; the paste is cut, not refused as a
    // whole.
    Press(s, {KeyEvent(118, u'v', 2)});
    EXPECT_EQ(s.field->get_text()->length, 10);
    // The literal is split because a hex escape takes in every hex digit that follows it, and the
    // letter a is one.
    s.field->set_text(U16(u"\xD800"
                          u"a"
                          u"\xDC00"));
    EXPECT_EQ(s.field->get_text()->length, 3);
    EXPECT_EQ(s.text->get_text()->length, 3);
    // A glyph the font lacks is not typed in place.
    s.field->set_text(srt::StringNew(""));
    // The two characters in the middle are missing from the fake font, so they drop out while
    // their neighbours go in.
    Type(s, u"a\u00E9\u4E16b");
    EXPECT_EQ(U8(s.field->get_text()), "ab");
    // A validator may answer any code unit; 0 refuses.
    s.field->set_onValidateInput(Bind<InputFieldValidateInput>("Answer", 3));
    // An unpaired surrogate, a noncharacter and a control character are all stored as answered.
    // The check that keeps control characters from being typed does not apply to a validator's
    // answer.
    for (char16_t answer : {char16_t(0xDBFF), char16_t(0xFFFF), char16_t(1), char16_t(0)})
    {
        g_ValidatorAnswer = answer;
        s.field->set_text(srt::StringNew(""));
        Type(s, u"q");
        // Compared as UTF-16 units, since a lone surrogate has no valid UTF-8 form to compare.
        const std::u16string stored(s.field->get_text()->chars(), static_cast<size_t>(s.field->get_text()->length));
        EXPECT_EQ(stored, answer == 0 ? u"" : std::u16string(1, answer)) << int(answer);
    }
    g_ValidatorAnswer = 0;
    // A long validated text is read in place, not copied per character.
    s.field->set_onValidateInput(nullptr);
    s.field->set_characterLimit(0);
    s.field->set_contentType(InputField::ContentType::IntegerNumber);
    s.field->set_text(U16(std::u16string(200000, u'7') + u"x"));
    EXPECT_EQ(s.field->get_text()->length, 200000);
}

TEST_F(UIInputFieldTest, TheRetiredScreenToLocalMapsByTheCanvasKind)
{
    FieldScene s = Make();
    UiNode* canvas = s.canvas;
    // The Canvas is the component Make added last to this node. Adding another one there would
    // break this cast.
    auto* canvasComponent = static_cast<Canvas*>(canvas->components.back());
    s.text->CacheCanvas();
    ASSERT_EQ(s.text->get_canvas(), canvasComponent);
    float world[3];
    uitest::UiWorldOffset(s.textNode, world);
    // An overlay canvas has no camera, so the screen point is taken as a world point and only the
    // text's own offset is subtracted.
    const Vector2 overlay = s.field->ScreenToLocal(Vector2{30, 40});
    EXPECT_EQ(overlay.x, 30 - world[0]);
    EXPECT_EQ(overlay.y, 40 - world[1]);
    // From here on the canvas needs a camera to turn a screen point into a ray.
    Ui().canvases[canvasComponent].renderMode = 1;
    Ui().worldCamera = nullptr;
    EXPECT_EQ(s.field->ScreenToLocal(Vector2{30, 40}).x, 0.0f) << "no camera: zero";
    UiNode* cameraNode = uitest::UiMakeNode("camera");
    Ui().worldCamera = uitest::UiAddComponent<Camera>(cameraNode, "camera");
    const Vector2 hit = s.field->ScreenToLocal(Vector2{30, 40});
    EXPECT_EQ(hit.x, 30 - world[0]) << "the camera's ray meets the text's plane";
    // Both live in the engine state shared by the tests, so they are put back.
    Ui().worldCamera = nullptr;
    Ui().canvases[canvasComponent].renderMode = 0;
}

TEST_F(UIInputFieldTest, MultiLineFieldsMoveByLinesAndShowTheCaretsLines)
{
    FieldScene s = Make(13, InputField::LineType::MultiLineNewline);
    uitest::UiText().charsPerLine = 4; // eight lines of ten, two of which fit
    s.textNode->sizeDelta[1] = 20;
    s.field->set_text(srt::StringNew("abcdefghijklmnopqrstuvwxyzABCDEF"));
    Focus(s);
    // Lines hold four letters, so 7 * 4 + 1 = 29.
    s.field->set_caretPosition(29); // line 7, column 1
    s.field->ForceLabelUpdate();
    // Below the window, the caret's line ends it; the lines above are counted
    // from its top plus its height.
    EXPECT_EQ(s.field->m_DrawStart, 16);
    EXPECT_EQ(s.field->m_DrawEnd, 32);
    struct Row
    {
        int32_t key;
        int32_t caret;
    };
    // Each step up goes back four letters and keeps column 1, even where the line above lies
    // outside the drawn window and the window has to move with the caret.
    for (const Row row : {Row{273, 25}, Row{273, 21}, Row{273, 17}, Row{273, 13}})
    {
        Press(s, {KeyEvent(row.key)});
        EXPECT_EQ(s.field->get_caretPosition(), row.caret) << row.key;
    }
    // The caret at 13 is on the line that starts at 12. The window from 12 to 19 shows seven
    // letters, m to s.
    EXPECT_EQ(s.field->m_DrawStart, 12) << "above the window, the caret's line starts it";
    EXPECT_EQ(s.field->m_DrawEnd, 19);
    EXPECT_EQ(Label(s), "mnopqrs");
    Press(s, {KeyEvent(274, 0, 1)}); // shift: only the moving end goes down
    EXPECT_EQ(s.field->get_selectionAnchorPosition(), 13);
    EXPECT_EQ(s.field->get_selectionFocusPosition(), 17);
    // Moves both ends together and so drops the selection left by the shifted key.
    s.field->set_caretPosition(1);
    Press(s, {KeyEvent(273)});
    EXPECT_EQ(s.field->get_caretPosition(), 0) << "up from the first line goes to the start";
}

TEST_F(UIInputFieldTest, FocusTurnsTheImeOnSelectAllCommandsAndSubmitReactivates)
{
    FieldScene s = Make();
    s.field->set_text(srt::StringNew("word"));
    Focus(s);
    EXPECT_EQ(FieldIn().imeModes, (std::vector<int32_t>{1}));
    // Collapses the selection made by focusing, so that the command has something to do.
    s.field->set_caretPosition(2);
    uitest::FakeGuiEvent command;
    // An event of this type carries a command name in place of a key.
    command.type = 14;
    command.commandName = "SelectAll";
    Press(s, {command});
    // Select-all puts the anchor at the end and the moving end at the start, as focusing does.
    EXPECT_EQ(s.field->get_selectionAnchorPosition(), 4);
    EXPECT_EQ(s.field->get_selectionFocusPosition(), 0);
    s.field->DeactivateInputField();
    // The list keeps every mode set so far, so it also shows that leaving the field switched the
    // mode just once.
    EXPECT_EQ(FieldIn().imeModes, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(s.field->get_caretPosition(), 0);
    // Submitting an unfocused field focuses it at the next late update.
    s.field->OnSubmit(s.system->get_baseEventDataCache());
    EXPECT_FALSE(s.field->get_isFocused());
    s.field->LateUpdate();
    EXPECT_TRUE(s.field->get_isFocused());
    // Focusing through submit also makes the field the event system's selected object, so it will
    // receive the key updates.
    EXPECT_EQ(s.system->get_currentSelectedGameObject(), Ref<GameObject>(s.node->gameObject));
    // Once pressed, every state shows as highlighted until focus ends.
    s.field->DoStateTransition(SelectionState::Pressed, true);
    EXPECT_TRUE(s.field->m_HasDoneFocusTransition);
    // Deactivation has to clear the flag, or the field would go on showing as highlighted after
    // losing focus.
    s.field->DeactivateInputField();
    EXPECT_FALSE(s.field->m_HasDoneFocusTransition);
}
