// The default controls: every creator's root size, the layers of aligned
// children, the drop-down's template, the toggle's label, the input field's
// placeholder, the colours, and the record native code may not take.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Binding.h"
#include "UIToolkit/Controls/DefaultControls.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/Controls/ScrollRect.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Core/Masks.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/RawImage.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"
#include "UIToolkit/Tests/UIInputFieldFakes.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UISpriteFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;

namespace
{
// The font that the fake resource lookup returns. It is made once and kept for later tests, so a
// test can compare a text's font with this pointer.
Font* g_BuiltinFont = nullptr;
// Stands in for the engine's lookup of built-in resources. It ignores both arguments and answers
// each request with the font, converted to the form that crosses the binding.
ScriptingObject* FakeBuiltin(ScriptingObject*, ScriptingObject*)
{
    return kvapi::ToBinding(g_BuiltinFont);
}
// Has an empty body because only its signature matters: it takes the resources record by value,
// which is what the last test tries to register.
void DcTakesResources(DefaultControlsResources) {}

// Builds real controls on the fake engine and inspects the resulting node tree. The helpers below
// walk that tree by name, by component type and by layer.
class UIDefaultControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiSpriteFakes();
        uitest::StartUiTextFakes();
        uitest::StartUiMaskFakes();
        uitest::StartUiInputFieldFakes();
        uitest::RegisterFakeInput();
        uitest::ResetUiFakeLog();
        // A function-local static, so the lookup is registered once per process, in the first
        // SetUp, however many tests run.
        static const bool once =
            (srt::RegisterInternalCall("KavelEngine.Resources::GetBuiltinResource", &FakeBuiltin), true);
        (void)once;
        // Created on first use and then reused, like the material and texture below; the check for
        // null is what keeps later tests from replacing them.
        if (g_BuiltinFont == nullptr)
            g_BuiltinFont = uitest::UiMakeFont("builtin");
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
        // Starts from an empty record for each test. Only the two sprites below are filled in, so
        // the creators also have to cope with null for the rest.
        m_Resources = DefaultControlsResources{};
        m_Resources.standard = uitest::UiMakeSprite();
        m_Resources.checkmark = uitest::UiMakeSprite();
    }
    // Undoes what building controls leaves in shared state: texts tracked for font changes and
    // graphics waiting for a rebuild, both of which would otherwise outlive the test.
    void TearDown() override
    {
        // Goes through the objects known to the fake engine and not through the test's own
        // variables, because creators add texts, such as labels, that a test may not hold.
        for (auto& [object, node] : Ui().nodeOf)
            if (srt::ClassIsSubclassOf(object->klass, srt::ClassOf<Text>()))
                FontUpdateTracker::Untrack(static_cast<Text*>(object));
        // Empties the queue directly, so the waiting graphics are dropped without being rebuilt.
        CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue->Clear();
    }

    DefaultControlsResources m_Resources{};

    // The object must be known to the fake engine: the map lookup throws for any other, which
    // fails the test at that point.
    static UiNode* NodeOf(srt::Object* o) { return Ui().nodeOf.at(o); }
    // Looks at direct children only, so deeper nodes are reached by nesting calls. A missing name
    // records a failure and returns the node itself, so the caller still has a node to go on with.
    static UiNode* Child(UiNode* node, const char* name)
    {
        for (UiNode* child : node->children)
            if (Ui().names[child->gameObject] == name)
                return child;
        ADD_FAILURE() << "no child " << name;
        return node;
    }
    // Returns the first component whose class is T or derives from it, or null. Asking for a base
    // class can therefore find a derived component.
    template <class T> static T* Find(UiNode* node)
    {
        for (Component* c : node->components)
            if (srt::ClassIsSubclassOf(c->klass, srt::ClassOf<T>()))
                return static_cast<T*>(c);
        return nullptr;
    }
    // Checks the node itself and then its whole subtree, collecting the names of those on another
    // layer so that a failure can say which ones.
    static void EveryLayer(UiNode* node, int32_t layer, std::vector<std::string>& wrong)
    {
        if (node->layer != layer)
            wrong.push_back(Ui().names[node->gameObject]);
        for (UiNode* child : node->children)
            EveryLayer(child, layer, wrong);
    }
};
} // namespace

TEST_F(UIDefaultControlsTest, EveryCreatorBuildsARootOfItsSize)
{
    using Creator = GameObject* (*)(DefaultControlsResources);
    // A creator with the name and size its root must have. The creators share one signature, so
    // plain function pointers are enough.
    struct Row
    {
        Creator create;
        const char* name;
        float w, h;
    };
    const Row rows[] = {
        {&DefaultControls::CreatePanel, "Panel", 0, 0},
        {&DefaultControls::CreateButton, "Button", 160, 30},
        {&DefaultControls::CreateText, "Text", 160, 30},
        {&DefaultControls::CreateImage, "Image", 100, 100},
        {&DefaultControls::CreateRawImage, "RawImage", 100, 100},
        {&DefaultControls::CreateSlider, "Slider", 160, 20},
        {&DefaultControls::CreateScrollbar, "Scrollbar", 160, 20},
        {&DefaultControls::CreateToggle, "Toggle", 160, 20},
        {&DefaultControls::CreateInputField, "InputField", 160, 30},
        {&DefaultControls::CreateDropdown, "Dropdown", 160, 30},
        {&DefaultControls::CreateScrollView, "Scroll View", 200, 200},
    };
    for (const Row& row : rows)
    {
        GameObject* root = row.create(m_Resources);
        UiNode* node = NodeOf(root);
        EXPECT_EQ(Ui().names[root], row.name);
        // Creators return a loose object; placing it under a parent is a separate step.
        EXPECT_EQ(node->parent, nullptr) << row.name;
        EXPECT_EQ(node->sizeDelta[0], row.w) << row.name;
        EXPECT_EQ(node->sizeDelta[1], row.h) << row.name;
        std::vector<std::string> wrong;
        EveryLayer(node, 0, wrong);
        // The message is built only when the check fails, so front is not called on an empty list.
        EXPECT_TRUE(wrong.empty()) << row.name << ": " << wrong.front();
    }
    Image* panel = Find<Image>(NodeOf(DefaultControls::CreatePanel(m_Resources)));
    ASSERT_NE(panel, nullptr);
    // The table covers only names, sizes and layers; from here on, single properties of the panel
    // and the text are checked.
    EXPECT_EQ(panel->get_color(), (Color{1, 1, 1, 0.392f}));
    EXPECT_EQ(panel->get_type(), ImageType::Sliced);
    Text* text = Find<Text>(NodeOf(DefaultControls::CreateText(m_Resources)));
    EXPECT_EQ(text->get_color(), (Color{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1}));
    EXPECT_EQ(text->get_font(), g_BuiltinFont);
}

TEST_F(UIDefaultControlsTest, AlignedChildrenTakeTheirParentsLayerAllTheWayDown)
{
    // The holder is moved to layer 9 before anything is attached, since its children take the
    // layer it has at the time of the call.
    GameObject* holder = DefaultControls::CreateUIElementRoot(srt::StringNew("holder"), Vector2{10, 10});
    holder->set_layer(9);
    GameObject* slider = DefaultControls::CreateSlider(m_Resources);
    // Checked before aligning, to show that the 9 found later comes from SetParentAndAlign and not
    // from the creator.
    EXPECT_EQ(NodeOf(slider)->layer, 0) << "a root keeps a new object's layer";
    DefaultControls::SetParentAndAlign(slider, holder);
    std::vector<std::string> wrong;
    // The list starts with the slider itself, so both the root and its nested parts must have
    // changed from 0 to 9.
    EveryLayer(NodeOf(slider), 9, wrong);
    EXPECT_TRUE(wrong.empty());
    EXPECT_EQ(NodeOf(slider)->parent, NodeOf(holder));
    // A missing parent leaves the object where it is.
    GameObject* loose = DefaultControls::CreateImage(m_Resources);
    DefaultControls::SetParentAndAlign(loose, nullptr);
    EXPECT_EQ(NodeOf(loose)->parent, nullptr);
}

TEST_F(UIDefaultControlsTest, TheDropdownsTemplateIsInactiveAndScrollsVertically)
{
    GameObject* root = DefaultControls::CreateDropdown(m_Resources);
    UiNode* node = NodeOf(root);
    UiNode* templ = Child(node, "Template");
    // The template is a pattern for the list and not a visible part, so a new drop-down must have
    // it switched off.
    EXPECT_FALSE(templ->active);
    ScrollRect* scroll = Find<ScrollRect>(templ);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->get_horizontal());
    EXPECT_TRUE(scroll->get_vertical());
    EXPECT_EQ(scroll->get_movementType(), ScrollRect::MovementType::Clamped);
    EXPECT_EQ(scroll->get_verticalScrollbarSpacing(), -3.0f);
    Dropdown* dropdown = Find<Dropdown>(node);
    ASSERT_EQ(dropdown->get_options()->get_Count(), 3);
    // The caption must already show the first of the three options, without a selection having
    // been made.
    EXPECT_EQ(srt::StringToUTF8(Find<Text>(Child(node, "Label"))->get_text()), "Option A");
    UiNode* scrollbar = Child(templ, "Scrollbar");
    EXPECT_EQ(Find<Scrollbar>(scrollbar)->get_direction(), ScrollbarDirection::BottomToTop);
    // Compares pointers: the scroll area has to be wired to this very scrollbar, not merely have
    // one as a child.
    EXPECT_EQ(scroll->get_verticalScrollbar(), Find<Scrollbar>(scrollbar));
    UiNode* viewport = Child(templ, "Viewport");
    EXPECT_FALSE(Find<Mask>(viewport)->get_showMaskGraphic());
    // The item lies at Template, Viewport, Content, Item; each step needs the exact child name the
    // creator gave.
    UiNode* item = Child(Child(viewport, "Content"), "Item");
    Toggle* itemToggle = Find<Toggle>(item);
    EXPECT_TRUE(itemToggle->get_isOn());
    // The toggle shows its state through this graphic, so it must be the item's own checkmark
    // image.
    EXPECT_EQ(itemToggle->graphic.object(), Find<Image>(Child(item, "Item Checkmark")));
}

TEST_F(UIDefaultControlsTest, TheToggleInputFieldAndSelectablesTakeTheirDefaults)
{
    UiNode* toggle = NodeOf(DefaultControls::CreateToggle(m_Resources));
    // The label's text is expected to equal the name of the root object, so the test reads that
    // name instead of repeating it.
    EXPECT_EQ(srt::StringToUTF8(Find<Text>(Child(toggle, "Label"))->get_text()), Ui().names[toggle->gameObject]);
    EXPECT_TRUE(Find<Toggle>(toggle)->get_isOn());

    UiNode* field = NodeOf(DefaultControls::CreateInputField(m_Resources));
    InputField* input = Find<InputField>(field);
    Text* placeholder = Find<Text>(Child(field, "Placeholder"));
    Text* text = Find<Text>(Child(field, "Text"));
    // Both children carry a Text, so these pointer checks would catch the two being swapped.
    EXPECT_EQ(input->get_textComponent(), text);
    EXPECT_EQ(input->get_placeholder(), placeholder);
    EXPECT_EQ(static_cast<int32_t>(placeholder->get_fontStyle()), 2);
    // The placeholder has half the alpha of the field's own text. The value comes from a
    // multiplication, hence the comparison with a tolerance.
    EXPECT_FLOAT_EQ(placeholder->get_color().a, text->get_color().a * 0.5f);
    EXPECT_FALSE(text->get_richText());

    // The functions delay the work until the loop calls them: the first two return controls built
    // above, the others create a new one on each call.
    const std::vector<std::function<Selectable*()>> selectables = {
        [&] { return static_cast<Selectable*>(input); },
        [&] { return static_cast<Selectable*>(Find<Toggle>(toggle)); },
        [&] { return static_cast<Selectable*>(Find<Button>(NodeOf(DefaultControls::CreateButton(m_Resources)))); },
        [&] { return static_cast<Selectable*>(Find<Slider>(NodeOf(DefaultControls::CreateSlider(m_Resources)))); },
    };
    for (const auto& make : selectables)
    {
        // Copied out of a single call, because calling make again could build another control.
        const ColorBlock colors = make()->get_colors();
        EXPECT_EQ(colors.m_HighlightedColor, (Color{0.882f, 0.882f, 0.882f, 1}));
        EXPECT_EQ(colors.m_PressedColor, (Color{0.698f, 0.698f, 0.698f, 1}));
        EXPECT_EQ(colors.m_DisabledColor, (Color{0.521f, 0.521f, 0.521f, 1}));
        // The normal colour is compared with the library's default block, as the creators change
        // only the other three checked here.
        EXPECT_EQ(colors.m_NormalColor, ColorBlock::get_defaultColorBlock().m_NormalColor);
    }
}

TEST_F(UIDefaultControlsTest, TheResourcesRecordCannotBeMarshalled)
{
    // The reason for the refusal is written to the error stream, so capturing has to start before
    // the registration.
    testing::internal::CaptureStderr();
    // Registration must return false: the record holds object references, and the check on the
    // signature rejects it before any call is made.
    EXPECT_FALSE(srt::RegisterInternalCall("UiDefaultControlsTest.Native::TakesResources", &DcTakesResources));
    // Ends the capture and returns the text, so it has to come after the registration and before
    // the search below.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Cannot marshal field 'standard' of type 'Resources': Reference type field marshaling is not "
                        "supported."),
              std::string::npos)
        << said;
}
