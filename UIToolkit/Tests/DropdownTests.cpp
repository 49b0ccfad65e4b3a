// Drop-downs: the value and its caption, the list built from the template
// (items, navigation, placement, flipping), the blocker, choosing, the fade
// and the delayed destruction, and the template checks.
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/EventSystem/InputModules.h"
#include "UIToolkit/EventSystem/Raycasters.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UIInputFakes.h"
#include "UIToolkit/Tests/UIMaskFakes.h"
#include "UIToolkit/Tests/UITextFakes.h"
#include "UIToolkit/Tests/UIValueRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using namespace KavelEngine::EventSystems;
using uitest::Ui;
using uitest::UiKeep;
using uitest::UiNode;

namespace
{
// This is a reference to the recorder's shared list, not a copy: the listener that Make adds
// through uitest::UiIntRecorder() reports into it, so clearing it here also clears what later
// notifications are compared with.
std::vector<int32_t>& g_DdValues = uitest::UiRecordedInts();

// A drop-down of 160 x 30 on a 400 x 300 canvas centred on the origin; its
// template hangs below it (150 high) with a content of 28 holding one item
// of 20, centred, with a label.
struct DdScene
{
    UiNode* canvas = nullptr;
    UiNode* node = nullptr;
    UiNode* templ = nullptr;
    UiNode* content = nullptr;
    UiNode* item = nullptr;
    Dropdown* dropdown = nullptr;
    Image* image = nullptr;
    Text* caption = nullptr;
    Image* captionImage = nullptr;
    Text* itemText = nullptr;
};

// Each test builds its own scene with Make and drives the drop-down by direct calls. Nothing runs
// by itself: lifecycle methods are called by hand, coroutines move when a test steps them, and
// time is whatever the fake engine's fields say.
class UIDropdownTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs on an engine
        // that did not start.
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiMaskFakes(); // destruction
        uitest::StartUiTextFakes(); // the copied labels
        uitest::ResetUiFakeLog();
        // The recorded list outlives a single test, so values left by an earlier one have to go
        // before the scene is built.
        g_DdValues.clear();
        Ui().realtime = 0.0f;
        // The fades read this frame time while the delayed destruction reads realtime. A coroutine
        // step therefore moves a fade by 0.05 s but leaves the real clock where it is, which lets
        // the tests tell the two apart.
        Ui().unscaledDeltaTime = 0.05f;
    }
    // The engine state is shared by the whole process; the frame time goes back to zero so that
    // later fixtures do not inherit 0.05.
    void TearDown() override { Ui().unscaledDeltaTime = 0.0f; }

    // sizeDelta is added to the span between the anchors. With equal anchors it is the size
    // itself, as in 160 x 30 for the drop-down; with anchors 0 and 1 a delta of 0 means as large
    // as the parent. Only the vertical pivot and position are parameters; the horizontal ones keep
    // what UiMakeLayoutNode gives them.
    static UiNode* Rect(const char* name, UiNode* parent, float minX, float minY, float maxX, float maxY, float sizeX,
                        float sizeY, float pivotY = 0.5f, float posY = 0.0f)
    {
        UiNode* node = uitest::UiMakeLayoutNode(name, parent);
        node->anchorMin[0] = minX, node->anchorMin[1] = minY;
        node->anchorMax[0] = maxX, node->anchorMax[1] = maxY;
        node->sizeDelta[0] = sizeX, node->sizeDelta[1] = sizeY;
        node->pivot[1] = pivotY;
        node->anchoredPosition[1] = posY;
        return node;
    }
    // Runs the constructor but neither Awake nor OnEnable; a test that depends on those calls them
    // itself, after it has filled the fields.
    template <class T> static T* Add(UiNode* node, const char* name)
    {
        T* component = uitest::UiAddComponent<T>(node, name);
        component->ctor();
        return component;
    }
    // The renderer goes onto the node before the graphic, so the graphic has one to find on its
    // own node.
    template <class T> static T* Graphic(UiNode* node, const char* name)
    {
        uitest::UiAddComponent<CanvasRenderer>(node, name);
        return Add<T>(node, name);
    }

    // withCanvas false: the drop-down stands under no canvas.
    DdScene Make(bool withCanvas = true, float dropdownY = 0.0f)
    {
        DdScene s;
        s.canvas = Rect("canvas", nullptr, 0.5f, 0.5f, 0.5f, 0.5f, 400, 300);
        if (withCanvas)
            uitest::UiAddComponent<Canvas>(s.canvas, "canvas");
        s.node = Rect("dropdown", s.canvas, 0.5f, 0.5f, 0.5f, 0.5f, 160, 30, 0.5f, dropdownY);
        s.image = Graphic<Image>(s.node, "dropdown");
        s.caption = Graphic<Text>(Rect("caption", s.node, 0, 0, 1, 1, 0, 0), "caption");
        s.captionImage = Graphic<Image>(Rect("captionImage", s.node, 0, 0, 1, 1, 0, 0), "captionImage");
        // Anchored to the bottom edge with its pivot at the top and an offset of 2. For a
        // drop-down centred at 0 the bottom edge is at -15, so the template starts at -13 and
        // reaches down to -163.
        s.templ = Rect("template", s.node, 0, 0, 1, 0, 0, 150, 1.0f, 2.0f);
        s.content = Rect("content", s.templ, 0, 1, 1, 1, 0, 28, 1.0f);
        // An item of 20 centred in a content of 28 leaves 4 above and 4 below; the built list
        // keeps these margins around its items.
        s.item = Rect("item", s.content, 0, 0.5f, 1, 0.5f, 0, 20);
        Toggle* toggle = Add<Toggle>(s.item, "item");
        toggle->set_targetGraphic(Graphic<Image>(s.item, "item"));
        s.itemText = Graphic<Text>(Rect("itemLabel", s.item, 0, 0, 1, 1, 0, 0), "itemLabel");

        s.dropdown = Add<Dropdown>(s.node, "dropdown");
        // The references are filled before Awake and OnEnable run, as they are for a component
        // loaded with a scene. m_ItemImage stays unset, so a test that needs it wrong has to set
        // it.
        s.dropdown->m_Template = static_cast<RectTransform*>(s.templ->transform);
        s.dropdown->m_CaptionText = s.caption;
        s.dropdown->m_CaptionImage = s.captionImage;
        s.dropdown->m_ItemText = s.itemText;
        s.dropdown->Awake();
        s.dropdown->OnEnable();
        // Added last, so nothing that happens during the set-up counts as a raised value.
        s.dropdown->get_onValueChanged()->AddListener(uitest::UiIntRecorder());
        return s;
    }
    // A null text is stored as a null string, not as an empty one, so the caption's handling of an
    // option without text can be tested.
    static void AddTexts(Dropdown* dropdown, std::vector<const char*> texts)
    {
        auto* list = kvapi::NewObject<srt::List<srt::String*>>();
        list->ctor();
        for (const char* text : texts)
            list->Add(text != nullptr ? srt::StringNew(text) : nullptr);
        dropdown->AddOptions(list);
    }
    // The marker keeps a null string apart from an empty one; both would otherwise compare as "".
    static std::string Str(srt::String* s) { return s != nullptr ? srt::StringToUTF8(s) : "<null>"; }
    // Takes game objects and components alike, since the lookup is by object.
    static UiNode* NodeOf(srt::Object* o) { return Ui().nodeOf.at(o); }
    // Lets real time pass and steps the coroutines once.
    static void Pass(float seconds)
    {
        // The clock moves before the step, so a coroutine waiting on real time sees the new time
        // in this very step.
        Ui().realtime += seconds;
        uitest::UiStepCoroutines();
    }
};
} // namespace

TEST_F(UIDropdownTest, TheValueClampsRaisesOnChangeOnlyAndTheCaptionShowsTheOption)
{
    DdScene s = Make();
    EXPECT_EQ(Str(s.caption->get_text()), "") << "no options: the empty option";
    EXPECT_FALSE(s.captionImage->get_enabled());
    s.dropdown->set_value(2);
    EXPECT_EQ(s.dropdown->get_value(), 0) << "ignored while there are no options";

    // The value is still 0, so adding options has to refresh the caption to the first of them
    // without any call to set_value.
    AddTexts(s.dropdown, {"red", "green", nullptr});
    EXPECT_EQ(Str(s.caption->get_text()), "red");
    struct Row
    {
        int32_t set;
        int32_t value;
        std::vector<int32_t> raised;
        const char* caption;
    };
    // The rows build on one another. With three options the range is 0 to 2: 1 is taken and
    // raised, 1 again raises nothing, 7 is clamped to 2, whose null text shows as an empty
    // caption, and -3 is clamped to 0. The event carries the clamped value, not the one passed in.
    for (const Row& row : {Row{1, 1, {1}, "green"}, Row{1, 1, {}, "green"}, Row{7, 2, {2}, ""}, Row{-3, 0, {0}, "red"}})
    {
        g_DdValues.clear();
        s.dropdown->set_value(row.set);
        EXPECT_EQ(s.dropdown->get_value(), row.value) << row.set;
        EXPECT_EQ(g_DdValues, row.raised) << row.set;
        EXPECT_EQ(Str(s.caption->get_text()), row.caption) << row.set;
    }

    // An option with an image enables the caption image; clearing empties the caption.
    auto* sprites = kvapi::NewObject<srt::List<Ref<Sprite>>>();
    sprites->ctor();
    sprites->Add(UiKeep(scriptapi_test::NewWrapper<Sprite>(uitest::UiNative())));
    s.dropdown->AddOptions(sprites);
    // The sprite option comes after the three texts, so its index is 3. It has no text, which is
    // why the caption is expected empty while the image is on.
    s.dropdown->set_value(3);
    EXPECT_TRUE(s.captionImage->get_enabled());
    EXPECT_EQ(Str(s.caption->get_text()), "");
    // Clearing has to undo both halves of the caption: the text, and the image together with the
    // sprite it showed.
    s.dropdown->ClearOptions();
    EXPECT_EQ(Str(s.caption->get_text()), "");
    EXPECT_FALSE(s.captionImage->get_enabled());
    EXPECT_EQ(s.captionImage->get_sprite(), nullptr);
}

TEST_F(UIDropdownTest, ShowPlacesFourItemsTopToBottomLinksThemAndFadesTheListIn)
{
    DdScene s = Make();
    AddTexts(s.dropdown, {"a", "b", "c", "d"});
    // Chosen before the list opens, so the item for option 2 has to be built already switched on.
    s.dropdown->set_value(2);
    s.dropdown->Show();
    ASSERT_EQ(Ui().logged, std::vector<std::string>{});
    ASSERT_NE(s.dropdown->m_Dropdown, nullptr);
    UiNode* list = NodeOf(s.dropdown->m_Dropdown.object());
    EXPECT_EQ(Ui().names[list->gameObject], Texts::kDropdownListName);
    EXPECT_EQ(list->parent, s.node);
    // The list is a copy; the template itself stays inactive under the drop-down for the next
    // opening.
    EXPECT_FALSE(s.templ->active);
    // The content holds the inactive item template first, then one item per option.
    UiNode* content = list->children.at(0);
    // One inactive item template plus four options. The item for option i is therefore child i +
    // 1.
    ASSERT_EQ(content->children.size(), 5u);
    EXPECT_FALSE(content->children[0]->active);
    // Offsets of 4 above and below the items: 4 + 4 x 20 + 4, and the list shrinks to fit.
    EXPECT_EQ(content->sizeDelta[1], 88.0f);
    // The copy starts 150 high like the template. The content needs 88, so the spare 62 is taken
    // off.
    EXPECT_EQ(list->sizeDelta[1], 88.0f);

    ASSERT_EQ(s.dropdown->m_Items->get_Count(), 4);
    const char* names[] = {"Item 0: a", "Item 1: b", "Item 2: c", "Item 3: d"};
    for (int32_t i = 0; i < 4; ++i)
    {
        DropdownItem* item = s.dropdown->m_Items->get_Item(i);
        UiNode* at = NodeOf(item);
        EXPECT_EQ(at, content->children[static_cast<size_t>(i) + 1]);
        EXPECT_EQ(Ui().names[at->gameObject], names[i]);
        EXPECT_EQ(Str(item->get_text()->get_text()), std::string(1, static_cast<char>('a' + i)));
        EXPECT_EQ(at->anchorMin[1], 0.0f);
        EXPECT_EQ(at->anchorMax[1], 0.0f);
        // Measured from the bottom of the content to the item's centre: 4 of margin, 20 for each
        // item below it and 10 for half its own height. Item 0 sits at 4 + 60 + 10 = 74 and item 3
        // at 14.
        EXPECT_EQ(at->anchoredPosition[1], 4.0f + 20.0f * static_cast<float>(3 - i) + 10.0f) << "item 0 on top";
        EXPECT_EQ(at->sizeDelta[1], 20.0f);
        EXPECT_EQ(item->get_toggle()->get_isOn(), i == 2);
        Navigation nav = item->get_toggle()->get_navigation();
        // The chain has open ends: the first item has no previous one and the last no next, so
        // navigation does not wrap around.
        Selectable* prev = i > 0 ? s.dropdown->m_Items->get_Item(i - 1)->get_toggle() : nullptr;
        Selectable* next = i < 3 ? s.dropdown->m_Items->get_Item(i + 1)->get_toggle() : nullptr;
        EXPECT_EQ(nav.get_mode(), NavigationMode::Explicit);
        EXPECT_EQ(nav.get_selectOnUp(), prev);
        EXPECT_EQ(nav.get_selectOnLeft(), prev);
        EXPECT_EQ(nav.get_selectOnDown(), next);
        EXPECT_EQ(nav.get_selectOnRight(), next);
    }

    // The list's canvas sorts at 30000 and fades in over 0.15 s of unscaled time.
    Ref<Canvas> listCanvas = s.dropdown->m_Dropdown->GetComponent<Canvas>();
    EXPECT_TRUE(Ui().canvases[listCanvas.object()].overrideSorting);
    EXPECT_EQ(Ui().canvases[listCanvas.object()].sortingOrder, 30000);
    CanvasGroup* group = s.dropdown->m_Dropdown->GetComponent<CanvasGroup>().object();
    // A bound instead of an exact 0: even after one linear step of 0.05 s out of 0.15 s the alpha
    // would be about a third.
    EXPECT_LT(Ui().groups[group].alpha, 0.5f);
    // Five steps of 0.05 s make 0.25 s, comfortably more than the fade needs.
    for (int i = 0; i < 5; ++i)
        uitest::UiStepCoroutines();
    EXPECT_EQ(Ui().groups[group].alpha, 1.0f);

    // An item's cancel closes the list.
    s.dropdown->m_Items->get_Item(0)->OnCancel(nullptr);
    // The missing blocker is the sign of closing used here, because the list object lives on until
    // its fade-out is over.
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr);
}

TEST_F(UIDropdownTest, TheBlockerSortsJustBelowTheListAndAClickOnItHidesIt)
{
    DdScene s = Make();
    AddTexts(s.dropdown, {"a", "b", "c"});
    // A canvas of the template's own on layer 3 is kept and set to sort on top.
    Canvas* own = uitest::UiAddComponent<Canvas>(s.templ, "template");
    // A layer other than the default shows that the blocker takes its layer from the list's
    // canvas.
    Ui().canvases[own].sortingLayerID = 3;
    s.dropdown->OnPointerClick(uitest::UiPointer(nullptr, InputButton::Left));
    ASSERT_NE(s.dropdown->m_Blocker, nullptr);
    UiNode* blocker = NodeOf(s.dropdown->m_Blocker.object());
    EXPECT_EQ(Ui().names[blocker->gameObject], Texts::kDropdownBlockerName);
    // The blocker hangs under the canvas, not under the drop-down. Anchors from 0 to 1 with no
    // size delta then stretch it over the whole canvas, so a click anywhere beside the list meets
    // it.
    EXPECT_EQ(blocker->parent, s.canvas);
    EXPECT_EQ(blocker->anchorMin[0], 0.0f);
    EXPECT_EQ(blocker->anchorMax[1], 1.0f);
    EXPECT_EQ(blocker->sizeDelta[0], 0.0f);
    Canvas* blockerCanvas = s.dropdown->m_Blocker->GetComponent<Canvas>().object();
    EXPECT_TRUE(Ui().canvases[blockerCanvas].overrideSorting);
    EXPECT_EQ(Ui().canvases[blockerCanvas].sortingLayerID, 3);
    // One below the list's 30000: above the rest of the interface, yet under the items, which must
    // get their clicks first.
    EXPECT_EQ(Ui().canvases[blockerCanvas].sortingOrder, 29999);
    // Graphics on a nested canvas are hit through a raycaster on that same canvas, so without its
    // own the blocker would let clicks through.
    EXPECT_NE(s.dropdown->m_Blocker->GetComponent<GraphicRaycaster>(), nullptr);
    Image* veil = s.dropdown->m_Blocker->GetComponent<Image>().object();
    // Fully transparent: it takes clicks without being seen.
    EXPECT_EQ(veil->get_color().a, 0.0f);

    // Held apart from the drop-down's own fields, which are reset on closing. A Ref compares equal
    // to null once its object is destroyed, so these copies show when that happens.
    Ref<GameObject> list = s.dropdown->m_Dropdown;
    Ref<GameObject> blockerObject = s.dropdown->m_Blocker;
    s.dropdown->m_Blocker->GetComponent<Button>()->OnPointerClick(uitest::UiPointer(nullptr, InputButton::Left));
    EXPECT_EQ(blockerObject, nullptr) << "destroyed";
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr);
    EXPECT_NE(list, nullptr) << "the list fades out first";

    // A click while the list fades out does nothing.
    s.dropdown->OnPointerClick(uitest::UiPointer(nullptr, InputButton::Left));
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr);
    // The fading list still occupies m_Dropdown, and that keeps a second list from being opened
    // over it.
    EXPECT_EQ(s.dropdown->m_Dropdown, list);

    // The first pass brings real time to 0.1 s, short of the 0.15 s delay; the second brings it to
    // 0.2 s, past it.
    Pass(0.1f);
    EXPECT_NE(list, nullptr) << "0.1 s of real time: still there";
    Pass(0.1f);
    EXPECT_EQ(list, nullptr) << "destroyed after 0.15 s of real time";
    EXPECT_EQ(s.dropdown->m_Dropdown, nullptr);
    EXPECT_EQ(s.dropdown->m_Items->get_Count(), 0);
    s.dropdown->OnSubmit(nullptr);
    EXPECT_NE(s.dropdown->m_Dropdown, nullptr) << "opens again";
}

TEST_F(UIDropdownTest, ChoosingAnItemSetsTheValueAndHidesChoosingTheChosenOneRaisesNothing)
{
    // Each pass has a fresh scene whose value starts at 0, so 2 is a change and 0 is a click on
    // the item already chosen.
    for (int32_t chosen : {2, 0})
    {
        g_DdValues.clear();
        DdScene s = Make();
        AddTexts(s.dropdown, {"a", "b", "c"});
        s.dropdown->Show();
        ASSERT_EQ(s.dropdown->m_Items->get_Count(), 3);
        Toggle* toggle = s.dropdown->m_Items->get_Item(chosen)->get_toggle();
        toggle->OnPointerClick(uitest::UiPointer(nullptr, InputButton::Left));
        EXPECT_EQ(s.dropdown->get_value(), chosen);
        EXPECT_EQ(g_DdValues, chosen == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{chosen});
        EXPECT_EQ(s.dropdown->m_Blocker, nullptr) << "hidden";
        // A click flips a toggle, so the chosen item would go off when clicked again. It is
        // expected to end up on, and the list to close, in both cases.
        EXPECT_TRUE(toggle->get_isOn());
        EXPECT_EQ(Str(s.caption->get_text()), std::string(1, static_cast<char>('a' + chosen)));
    }
}

TEST_F(UIDropdownTest, AListLeavingTheBottomOfTheCanvasIsFlippedUpwards)
{
    // At 0 the shrunk list runs from -13 to -101 and stays above the canvas bottom at -150. At
    // -120 it would run from -133 to -221 and is flipped. The shrinking has to precede this test:
    // at the full 150 the list would reach -163 and flip at 0 as well.
    for (float y : {0.0f, -120.0f})
    {
        DdScene s = Make(true, y);
        AddTexts(s.dropdown, {"a", "b", "c", "d"});
        s.dropdown->Show();
        ASSERT_NE(s.dropdown->m_Dropdown, nullptr);
        UiNode* list = NodeOf(s.dropdown->m_Dropdown.object());
        const bool flipped = y < 0.0f;
        // Flipping mirrors the pivot, the anchors and the offset on one axis. The list then starts
        // 2 below the drop-down's top edge, at -107, and grows upwards to -19.
        EXPECT_EQ(list->pivot[1], flipped ? 0.0f : 1.0f) << y;
        EXPECT_EQ(list->anchorMin[1], flipped ? 1.0f : 0.0f) << y;
        EXPECT_EQ(list->anchoredPosition[1], flipped ? -2.0f : 2.0f) << y;
        EXPECT_EQ(list->pivot[0], 0.5f) << "the horizontal axis fits: " << y;
    }
}

TEST_F(UIDropdownTest, AnInvalidTemplateLogsItsFirstCauseIsDeactivatedAndIsCheckedAgainAtTheNextShow)
{
    struct Row
    {
        const char* what;
        const char* error;
        bool contextIsTemplate;
    };
    for (const Row& row : {Row{"no template", Texts::kDropdownNoTemplate, false},
                           Row{"toggle on the template", Texts::kDropdownNoItemToggle, true},
                           Row{"item parent not a rect", Texts::kDropdownItemParentNotRect, true},
                           Row{"text outside the item", Texts::kDropdownItemTextOutside, true},
                           Row{"image outside the item", Texts::kDropdownItemImageOutside, true}})
    {
        // The log is counted per row, so it starts empty for each.
        uitest::ResetUiFakeLog();
        DdScene s = Make();
        AddTexts(s.dropdown, {"a"});
        const std::string what = row.what;
        // Read before the first row drops the reference. In that row there is no template to point
        // at, so the logged context is the drop-down itself.
        RectTransform* templ = s.dropdown->get_template();
        UiNode* itemParent = nullptr;
        if (what == "no template")
            s.dropdown->m_Template = nullptr;
        else if (what == "toggle on the template")
        {
            // The item goes and the toggle moves onto the template itself. A toggle can still be
            // found, but one on the template does not count as an item.
            uitest::UiDestroyObject(s.item->gameObject);
            Add<Toggle>(s.templ, "template");
        }
        else if (what == "item parent not a rect")
        {
            // A plain transform between the content and the item.
            itemParent = uitest::UiMakeNode("plain", s.content);
            uitest::UiDestroyObject(s.item->gameObject);
            Add<Toggle>(uitest::UiMakeRectNode("item", itemParent), "item");
            // The label belonged to the destroyed item, so the reference is dropped and the parent
            // stays the one thing wrong.
            s.dropdown->m_ItemText = nullptr;
        }
        else if (what == "text outside the item")
            s.dropdown->m_ItemText = s.caption;
        else
            s.dropdown->m_ItemImage = s.captionImage;

        s.dropdown->Show();
        ASSERT_EQ(Ui().logged.size(), 1u) << row.what;
        EXPECT_EQ(Ui().logged[0], std::string("log:") + row.error) << row.what;
        EXPECT_EQ(Ui().logContext[0],
                  row.contextIsTemplate ? static_cast<srt::Object*>(templ) : static_cast<srt::Object*>(s.dropdown));
        EXPECT_FALSE(s.templ->active) << row.what;
        EXPECT_EQ(s.dropdown->m_Dropdown, nullptr) << row.what;

        // A failed check is not remembered as done: the second Show runs it again and logs a
        // second time.
        s.dropdown->Show();
        EXPECT_EQ(Ui().logged.size(), 2u) << "checked again: " << row.what;
        if (what == "text outside the item")
        {
            // Putting the reference back is enough; the count stays at 2 and the list opens.
            s.dropdown->m_ItemText = s.itemText;
            s.dropdown->Show();
            EXPECT_EQ(Ui().logged.size(), 2u);
            EXPECT_NE(s.dropdown->m_Dropdown, nullptr) << "valid now";
        }
    }
}

TEST_F(UIDropdownTest, WithoutACanvasAboveShowCreatesNothing)
{
    DdScene s = Make(false);
    AddTexts(s.dropdown, {"a"});
    // Counted before Show, so a half-built list left under the drop-down would be noticed.
    const size_t children = s.node->children.size();
    s.dropdown->Show();
    EXPECT_EQ(Ui().logged, std::vector<std::string>{});
    // The template check passed, so it is the missing canvas alone that stops the list.
    EXPECT_TRUE(s.dropdown->validTemplate);
    EXPECT_EQ(s.dropdown->m_Dropdown, nullptr);
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr);
    EXPECT_EQ(s.node->children.size(), children);
}

TEST_F(UIDropdownTest, TheOpenListSelectsTheChosenItemAnItemTakesTheSelectionOnEnterAndHidingSelectsTheDropdown)
{
    // The current system is static. One left by another test would keep the system made here from
    // becoming current.
    EventSystem::set_current(nullptr);
    EventSystem* system = Add<EventSystem>(uitest::UiMakeNode("system"), "system");
    system->OnEnable();
    DdScene s = Make();
    AddTexts(s.dropdown, {"a", "b", "c"});
    s.dropdown->set_value(1);
    s.dropdown->Show();
    ASSERT_EQ(s.dropdown->m_Items->get_Count(), 3);
    DropdownItem* chosen = s.dropdown->m_Items->get_Item(1);
    EXPECT_EQ(system->get_currentSelectedGameObject(), chosen->get_gameObject());
    DropdownItem* other = s.dropdown->m_Items->get_Item(2);
    // Entering with the pointer is enough to move the selection; no click is sent.
    other->OnPointerEnter(uitest::UiPointer(system, InputButton::Left));
    EXPECT_EQ(system->get_currentSelectedGameObject(), other->get_gameObject());
    s.dropdown->OnCancel(nullptr);
    // The selected item goes away with the list, so the selection returns to the drop-down, where
    // navigation can carry on.
    EXPECT_EQ(system->get_currentSelectedGameObject(), s.dropdown->get_gameObject());
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr);
    system->OnDisable();
    EventSystem::set_current(nullptr);
}

// Touches through the standalone input module and the graphic raycasters: a
// held touch shows a button's pressed tint and its release clicks it once; a
// touch on the drop-down opens its list, and one beside the list lands on
// the blocker, which closes it.
TEST_F(UIDropdownTest, TouchesThroughTheInputModuleClickAButtonAndOpenAndCloseADropDown)
{
    uitest::RegisterFakeInput();
    uitest::g_In = uitest::FakeInput{};
    uitest::g_In.touchSupported = true;
    EventSystem::set_current(nullptr);
    // The raycaster list is static too; entries left by other tests would add their own hits to
    // the touches below.
    RaycasterManager::GetRaycasters()->Clear();
    if (Ui().defaultMaterial == nullptr)
        Ui().defaultMaterial = UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
    if (Ui().whiteTexture == nullptr)
        Ui().whiteTexture = UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
    UiNode* systemNode = uitest::UiMakeNode("system");
    EventSystem* system = Add<EventSystem>(systemNode, "system");
    system->OnEnable();
    auto* module = Add<StandaloneInputModule>(systemNode, "module");
    module->OnEnable();

    // The canvas covers the screen's (0, 0) to (400, 300); the drop-down spans
    // (180, 215) to (340, 245), its list opens below it; the button spans
    // (140, 50) to (260, 90).
    DdScene s = Make(true, 80.0f);
    // Moving the canvas centre from the origin to (200, 150) makes canvas positions equal screen
    // positions. The drop-down's centre is then at 150 + 80 = 230 and the button's at 150 - 80 =
    // 70.
    s.canvas->anchoredPosition[0] = 200, s.canvas->anchoredPosition[1] = 150;
    Add<GraphicRaycaster>(s.canvas, "canvas")->OnEnable();
    // Enabling the image makes it a raycast target. Make leaves that to the test, as the other
    // ones call the handlers directly.
    s.image->OnEnable();
    AddTexts(s.dropdown, {"a", "b", "c"});
    UiNode* buttonNode = Rect("button", s.canvas, 0.5f, 0.5f, 0.5f, 0.5f, 120, 40, 0.5f, -80.0f);
    Image* buttonImage = Graphic<Image>(buttonNode, "button");
    buttonImage->OnEnable();
    Button* button = Add<Button>(buttonNode, "button");
    button->Awake();
    button->OnEnable();
    // The call counter is shared between tests, so it starts from zero here.
    uitest::UiRecordedCalls() = 0;
    button->get_onClick()->AddListener(uitest::UiCallRecorder());
    CanvasRenderer* buttonRenderer = buttonImage->get_canvasRenderer();

    // Plays one frame in the order the module depends on: input is set, UpdateModule sees it,
    // Process sends the events, the coroutines move, and only then does the fake input go on to
    // the next frame.
    auto frame = [&](std::vector<Touch> touches)
    {
        uitest::g_In.touches = std::move(touches);
        module->UpdateModule();
        module->Process();
        // Three steps of 0.05 s let the button's tint finish its fade before the colour is read.
        for (int i = 0; i < 3; ++i)
            uitest::UiStepCoroutines();
        uitest::g_In.NextFrame();
    };
    const float pressed = ColorBlock::get_defaultColorBlock().m_PressedColor.r;
    frame({uitest::MakeTouch(1, 200, 70, 0)});
    EXPECT_EQ(Ui().renderers[buttonRenderer].color[0], pressed) << "the pressed tint";
    // A press alone is no click; that comes with the release over the same button.
    EXPECT_EQ(uitest::UiRecordedCalls(), 0);
    frame({uitest::MakeTouch(1, 200, 70, 3)});
    EXPECT_EQ(uitest::UiRecordedCalls(), 1) << "one click";
    EXPECT_NE(Ui().renderers[buttonRenderer].color[0], pressed);

    frame({uitest::MakeTouch(2, 260, 230, 0)});
    frame({uitest::MakeTouch(2, 260, 230, 3)});
    ASSERT_NE(s.dropdown->m_Dropdown, nullptr) << "the touch opened the list";
    ASSERT_NE(s.dropdown->m_Blocker, nullptr);
    EXPECT_EQ(uitest::UiRecordedCalls(), 1);

    // The point (380, 20) lies right of the drop-down and its list, which end at 340, and right of
    // the button, which ends at 260. The blocker is what remains there to be hit.
    frame({uitest::MakeTouch(3, 380, 20, 0)});
    frame({uitest::MakeTouch(3, 380, 20, 3)});
    EXPECT_EQ(s.dropdown->m_Blocker, nullptr) << "the blocker took the touch and closed the list";
    EXPECT_EQ(uitest::UiRecordedCalls(), 1);
    EXPECT_EQ(Ui().logged, std::vector<std::string>{});
    system->OnDisable();
    EventSystem::set_current(nullptr);
    RaycasterManager::GetRaycasters()->Clear();
}
