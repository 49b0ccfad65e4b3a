// Screen texts on fake engine functions: every member is one call of its
// binding with the wrapper; the character and line records are the engine's
// 12-byte value types, found by name.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"
#include "ScriptAPI/Text/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;

namespace
{
// Every fake adds its own entry, so comparing the whole log also catches a member that calls its
// binding twice or calls another one.
std::vector<std::string> g_TextApiCalls;
// The fake component's state.
std::string g_TextApiText;
// SetUp clears the log but leaves the text, font and alignment as they are. A test therefore has
// to set a value before it reads it back.
ScriptingObject* g_TextApiFont = nullptr;
int32_t g_TextApiAlignment = 0;

// Names a wrapper by the number in its native pointer, which the test chooses, so an entry such as
// "set_font(7,9)" tells which object came in which place. The pointer is read as a number and not
// followed.
std::string TextApiWho(ScriptingObject* self)
{
    return self == nullptr ? "null" : std::to_string(FromBinding<Object>(self)->m_NativePtr.value);
}
ScriptingObject* TextApiGetText(ScriptingObject* self)
{
    g_TextApiCalls.push_back("get_text(" + TextApiWho(self) + ")");
    // Builds a new script string on each call, so a test has to compare the text and not the
    // object.
    return ToBinding(srt::StringNew(g_TextApiText.c_str()));
}
void TextApiSetText(ScriptingObject* self, ScriptingObject* text)
{
    g_TextApiCalls.push_back("set_text(" + TextApiWho(self) + ")");
    // Keeps a UTF-8 copy and not the script object. A null text is stored as an empty one, so it
    // would read back as empty.
    g_TextApiText = text == nullptr ? "" : srt::StringToUTF8(FromBinding<srt::String>(text));
}
ScriptingObject* TextApiGetFont(ScriptingObject* self)
{
    g_TextApiCalls.push_back("get_font(" + TextApiWho(self) + ")");
    return g_TextApiFont;
}
void TextApiSetFont(ScriptingObject* self, ScriptingObject* font)
{
    g_TextApiCalls.push_back("set_font(" + TextApiWho(self) + "," + TextApiWho(font) + ")");
    // Keeps the pointer itself, null included, so the getter hands back the very object that was
    // set.
    g_TextApiFont = font;
}
int32_t TextApiGetAlignment(ScriptingObject* self)
{
    g_TextApiCalls.push_back("get_alignment(" + TextApiWho(self) + ")");
    return g_TextApiAlignment;
}
// The alignment crosses as a plain 32-bit number, and the enum exists on the script side alone.
void TextApiSetAlignment(ScriptingObject* self, int32_t alignment)
{
    g_TextApiCalls.push_back("set_alignment(" + TextApiWho(self) + "," + std::to_string(alignment) + ")");
    g_TextApiAlignment = alignment;
}

class TextApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.GUIText::get_text", &TextApiGetText);
        RegisterInternalCall("KavelEngine.GUIText::set_text", &TextApiSetText);
        RegisterInternalCall("KavelEngine.GUIText::get_font", &TextApiGetFont);
        RegisterInternalCall("KavelEngine.GUIText::set_font", &TextApiSetFont);
        RegisterInternalCall("KavelEngine.GUIText::get_alignment", &TextApiGetAlignment);
        RegisterInternalCall("KavelEngine.GUIText::set_alignment", &TextApiSetAlignment);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_TextApiCalls.clear();
    }
};
} // namespace

TEST_F(TextApiTest, GUITextMembersCallTheirBindingsWithTheWrapper)
{
    // The native pointers 7 and 9 are marks for the log and not addresses.
    auto* text = scriptapi_test::NewWrapper<GUIText>(reinterpret_cast<const void*>(7));
    auto* font = scriptapi_test::NewWrapper<Font>(reinterpret_cast<const void*>(9));
    // The two escaped bytes are one non-ASCII letter in UTF-8, so the round trip through a script
    // string also checks the conversion in both directions.
    text->set_text(srt::StringNew("h\xc3\xa9llo"));
    EXPECT_EQ(srt::StringToUTF8(text->get_text()), "h\xc3\xa9llo");
    text->set_font(font);
    EXPECT_EQ(text->get_font().object(), font);
    // Clearing the font has to reach the engine as a null argument and read back as null.
    text->set_font(nullptr);
    EXPECT_EQ(text->get_font().object(), nullptr);
    text->set_alignment(TextAlignment::Right);
    EXPECT_EQ(text->get_alignment(), TextAlignment::Right);
    // TextAlignment::Right is logged as 2, the number its binding receives.
    EXPECT_EQ(g_TextApiCalls, (std::vector<std::string>{"set_text(7)", "get_text(7)", "set_font(7,9)", "get_font(7)",
                                                         "set_font(7,null)", "get_font(7)", "set_alignment(7,2)",
                                                         "get_alignment(7)"}));
}

TEST_F(TextApiTest, TheTextTypesAreInTheEngineImage)
{
    const srt::Image* image = srt::ImageOpen("KavelEngine.dll");
    struct Row
    {
        const char* name;
        const char* base;
    };
    const Row rows[] = {
        {"Font", "KavelEngine.Object"},
        {"GUIElement", "KavelEngine.Behaviour"},
        {"GUIText", "KavelEngine.GUIElement"},
        {"TextAlignment", "System.Enum"},
    };
    for (const Row& row : rows)
    {
        const srt::Class* klass = srt::ClassFromName(image, "KavelEngine", row.name);
        // The two assertions stop the test here, since the lines after them follow these pointers.
        ASSERT_NE(klass, nullptr) << row.name;
        ASSERT_NE(klass->parent, nullptr) << row.name;
        EXPECT_EQ(srt::ClassGetFullName(klass->parent), row.base) << row.name;
    }
    // The element classes of the generator's result lists: 12-byte value types.
    for (const char* name : {"UICharInfo", "UILineInfo"})
    {
        // These two are looked up by name, so they have to be registered in the image even though
        // no member tested here uses them.
        const srt::Class* klass = srt::ClassFromName(image, "KavelEngine", name);
        ASSERT_NE(klass, nullptr) << name;
        EXPECT_TRUE(klass->IsValueType()) << name;
        EXPECT_EQ(klass->valueSize, 12u) << name;
    }
}
