// UI content written by the game's data tool, played headless: a scene of
// an overlay canvas with a raycaster, an event system with the standalone
// input module, a toggle group of two toggles and an image button. The
// toolkit's behaviours load with the runtime's layouts of their classes,
// their references to objects of the scene resolve, and a touch on the
// button (through the driver's event script and the input layer) shows the
// pressed tint and clicks it: its stored listener switches the second
// toggle on, which switches the first off.
#include "Game/Autopilot/Tests/CanvasPlaySupport.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/LootPresenter.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Objects/ObjectTypeTree.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tools/GameData/UIContent.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/Graphics/Text.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Textures/Image/Image.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
namespace gd = gamedata;

constexpr char kUIScene[] = "Assets/Scenes/UI.scene";

// The game's content with one scene of UI in place of its own.
gd::GameContent UIContent()
{
    gd::GameContent content = gd::MakeGameContent(false);
    content.lookups.clear();
    gd::ContentScene scene;
    scene.path = kUIScene;
    const auto object = [&scene](const std::string& name, int parent)
    {
        gd::ContentObject o;
        o.name = name;
        o.parent = parent;
        scene.objects.push_back(o);
        return &scene.objects.back();
    };
    gd::ContentObject* camera = object("UI Camera", -1);
    camera->camera = true;
    camera->position = {0, 0, -10};
    gd::ContentObject* canvas = object("Canvas", -1);
    canvas->rectTransform = tools::RectTransformSource{};
    canvas->canvas = tools::CanvasSource{};
    canvas->behaviours = {gd::UIGraphicRaycaster(), gd::UICanvasScaler()};
    object("EventSystem", -1)->behaviours = {gd::UIEventSystem(), gd::UIStandaloneInputModule()};
    const auto element = [&](const std::string& name, int parent, std::array<float, 2> position,
                             std::array<float, 2> size)
    {
        gd::ContentObject* o = object(name, parent);
        tools::RectTransformSource rect;
        rect.anchoredPosition = position;
        rect.sizeDelta = size;
        o->rectTransform = rect;
        o->canvasRenderer = true;
        return o;
    };
    gd::UISelectable button;
    button.targetGraphic = "Button";
    gd::UIListener listener;
    listener.target = "Toggle B";
    listener.targetClass = "Toggle";
    listener.method = "set_isOn";
    listener.argument = gd::UIListener::kBool;
    listener.number = 1;
    // Before the toggles: its listener's target is read after it.
    element("Button", 1, {0, 0}, {80, 40})->behaviours = {gd::UIImage({1, 1, 1, 1}), gd::UIButton(button, {listener}),
                                                           gd::UIMask()};
    // Its label, which lets the touches through to it.
    element("Label", static_cast<int>(scene.objects.size()) - 1, {0, 0}, {80, 40})->behaviours = {
        gd::UIText("Go", 20, {0, 0, 0, 1}, 4, false)};
    gd::ContentObject* group = object("Toggles", 1);
    group->rectTransform = tools::RectTransformSource{};
    group->behaviours = {gd::UIToggleGroup(false), gd::UILayoutElement(10, 10, 50, 20)};
    const int groupIndex = static_cast<int>(scene.objects.size()) - 1;
    for (const char* name : {"Toggle A", "Toggle B"})
    {
        gd::UISelectable toggle;
        toggle.targetGraphic = name;
        const bool first = std::string(name) == "Toggle A";
        element(name, groupIndex, {first ? -100.0f : 100.0f, -100}, {20, 20})->behaviours = {
            gd::UIImage({0.5f, 0.5f, 0.5f, 1}), gd::UIToggle(toggle, first, name, "Toggles")};
    }
    // A drop-down of three options above the button, its list made from the
    // inactive template below it: a content rect holding one item toggle.
    gd::UISelectable dropdown;
    dropdown.targetGraphic = "Dropdown";
    element("Dropdown", 1, {0, 150}, {160, 30})->behaviours = {
        gd::UIImage({0.8f, 0.8f, 0.8f, 1}), gd::UIDropdown(dropdown, "Template", {"One", "Two", "Three"})};
    const int dropdownIndex = static_cast<int>(scene.objects.size()) - 1;
    gd::ContentObject* list = element("Template", dropdownIndex, {0, -60}, {160, 90});
    list->active = false;
    list->behaviours = {gd::UIImage({1, 1, 1, 1})};
    element("Content", static_cast<int>(scene.objects.size()) - 1, {0, 0}, {160, 30});
    gd::UISelectable item;
    item.targetGraphic = "Item";
    element("Item", static_cast<int>(scene.objects.size()) - 1, {0, 0}, {160, 30})->behaviours = {
        gd::UIImage({1, 1, 1, 1}), gd::UIToggle(item, false, {}, {})};
    content.scenes = {scene};
    return content;
}

// "path type" of every node under the root, depth first. What the reader
// does not look at is left out: the class a reference names (any reference
// reads), the type of array elements (placed by index) and the element of an
// empty list, which the tool does not describe.
std::string Node(const std::string& path, const std::string& type)
{
    const bool element = path.size() > 5 && path.compare(path.size() - 5, 5, "/data") == 0;
    return path + " " + (type.rfind("PPtr<", 0) == 0 ? "PPtr" : element ? "" : type);
}

void Walk(TypeTreeIterator node, const std::string& path, std::vector<std::string>& out)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
    {
        const std::string name = path + "/" + child.Name();
        out.push_back(Node(name, child.Type()));
        Walk(child, name, out);
    }
}

void Walk(const tools::TypeNode& node, const std::string& path, std::vector<std::string>& out)
{
    for (const tools::TypeNode& child : node.children)
    {
        const std::string name = path + "/" + child.name;
        out.push_back(Node(name, child.type));
        Walk(child, name, out);
    }
}

// The nodes of the runtime's layout without the element fields of the lists
// the written layout describes without elements.
std::vector<std::string> WithoutUndescribedElements(const std::vector<std::string>& runtime,
                                                    const std::vector<std::string>& written)
{
    const auto listed = [&written](const std::string& node)
    { return std::find(written.begin(), written.end(), node) != written.end(); };
    const auto describedUnder = [&written](const std::string& prefix)
    {
        for (const std::string& w : written)
            if (w.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    std::vector<std::string> kept;
    for (const std::string& node : runtime)
    {
        bool undescribed = false;
        for (size_t at = node.find("/Array/data/"); at != std::string::npos; at = node.find("/Array/data/", at + 1))
            undescribed = undescribed || (listed(node.substr(0, at) + "/Array/data ") &&
                                          !describedUnder(node.substr(0, at + 12)));
        if (!undescribed)
            kept.push_back(node);
    }
    return kept;
}

// The UI scene with references by resource path: a loot presenter whose
// icon prefab is a prefab of the resources, which itself refers to a prefab
// written after it; a button whose target graphic is the image on that
// prefab's root; and a loot pack asset holding an equipment asset.
constexpr char kIconPrefab[] = "Tests/Icon";
constexpr char kLaterPrefab[] = "Tests/Later";
gd::GameContent ResourceReferenceContent()
{
    gd::GameContent content = UIContent();
    gd::ContentObject icon;
    icon.name = "Icon Root";
    icon.rectTransform = tools::RectTransformSource{};
    icon.canvasRenderer = true;
    icon.behaviours = {gd::UIImage({0, 1, 0, 1}),
                       {"LootPresenter", {gd::Reference("iconPrefab", "GameObject", {kLaterPrefab}, false)}}};
    gd::ContentObject later;
    later.name = "Later Root";
    content.prefabs.push_back({kIconPrefab, {icon}});
    content.prefabs.push_back({kLaterPrefab, {later}});
    gd::ContentObject loot;
    loot.name = "Loot";
    loot.behaviours = {{"LootPresenter", {gd::Reference("iconPrefab", "GameObject", {kIconPrefab}, false)}}};
    gd::UISelectable target;
    target.targetGraphic = kIconPrefab;
    gd::ContentObject button;
    button.name = "Prefab Target Button";
    button.parent = 1;
    button.rectTransform = tools::RectTransformSource{};
    button.behaviours = {gd::UIButton(target)};
    content.scenes[0].objects.push_back(loot);
    content.scenes[0].objects.push_back(button);
    return content;
}

std::string FirstAssetOf(const gd::GameContent& content, const std::string& className)
{
    for (const gd::ContentAsset& a : content.assets)
        if (a.behaviour.className == className)
            return a.resourcePath;
    return {};
}

gd::FieldValue& PackContents(gd::GameContent& content)
{
    for (gd::ContentAsset& a : content.assets)
        if (a.behaviour.className == "LootPack")
            return a.behaviour.fields.back();
    throw std::runtime_error("no loot pack");
}

class UIContentPlay : public CanvasPlay
{
protected:
    void StartUI(const gd::GameContent& content = UIContent())
    {
        StartCanvasPlay(
            [&content](const std::string& folder)
            {
                std::string error;
                EXPECT_TRUE(gd::WriteGameDataFolder(folder, content, error)) << error;
                return error.empty();
            });
    }
    void StopUI() { StopCanvasPlay(); }
};
} // namespace

TEST_F(UIContentPlay, ToolkitBehavioursLoadWithTheirLayoutsAndReferencesAndAButtonTouchClicksThrough)
{
    ExpectInFreshProcess(
        [this]
        {
            StartUI();
            if (::testing::Test::HasFatalFailure())
                return;
            const gd::GameContent content = UIContent();
            // Every toolkit behaviour with the runtime's layout of its class, node for node.
            for (const gd::ContentObject& o : content.scenes[0].objects)
            {
                GameObject* object = FindLiveGameObject(o.name);
                ASSERT_NE(object, nullptr) << o.name;
                size_t b = 0;
                for (int32_t i = 0; i < object->GetComponentCount(); ++i)
                {
                    if (object->GetComponentClassIDAtIndex(i) != MonoBehaviour::kClassID)
                        continue;
                    ASSERT_LT(b, o.behaviours.size()) << o.name;
                    SCOPED_TRACE(o.name + ": " + o.behaviours[b].className);
                    auto* behaviour = static_cast<MonoBehaviour*>(object->GetComponentPtrAtIndex(i));
                    EXPECT_STREQ(ScriptingClassGetName(behaviour->GetScriptClass()),
                                 o.behaviours[b].className.c_str());
                    TypeTree tree;
                    GenerateTypeTree(*behaviour, tree);
                    std::vector<std::string> runtime, written;
                    Walk(tree.Root(), "", runtime);
                    Walk(gd::BehaviourObject(o.behaviours[b], 1, 2).tree, "", written);
                    EXPECT_EQ(written, WithoutUndescribedElements(runtime, written));
                    ++b;
                }
                EXPECT_EQ(b, o.behaviours.size()) << o.name;
            }
            namespace ui = KavelEngine::UI;
            ui::Button* button = ScriptOn<ui::Button>("Button");
            ui::Image* image = ScriptOn<ui::Image>("Button");
            ui::Toggle* first = ScriptOn<ui::Toggle>("Toggle A");
            ui::Toggle* second = ScriptOn<ui::Toggle>("Toggle B");
            ui::ToggleGroup* group = ScriptOn<ui::ToggleGroup>("Toggles");
            ASSERT_TRUE(button != nullptr && image != nullptr && first != nullptr && second != nullptr &&
                        group != nullptr);
            EXPECT_EQ(button->m_TargetGraphic.object(), image);
            EXPECT_EQ(first->m_Group.object(), group);
            EXPECT_EQ(second->m_Group.object(), group);
            EXPECT_TRUE(first->get_isOn());
            EXPECT_FALSE(second->get_isOn());
            // The label's font is the built-in one, from the default resources.
            ui::Text* label = ScriptOn<ui::Text>("Label");
            ASSERT_NE(label, nullptr);
            ASSERT_NE(label->get_font(), nullptr);
            EXPECT_EQ(srt::StringToUTF8(label->get_font()->get_name()), "Arial");

            // A touch on the button's middle (the screen's), held, then let go.
            const sys::Screen& screen = sys::MainScreen();
            const std::string at = std::to_string(static_cast<int>(screen.width / 2)) + " " +
                                   std::to_string(static_cast<int>(screen.height / 2));
            Script("5 touch-began 1 " + at + "\n40 touch-ended 1 " + at + "\n");
            const auto* renderer = static_cast<const UI::CanvasRenderer*>(
                FindLiveGameObject("Button")->QueryComponentExactClassID(UI::CanvasRenderer::kClassID));
            ASSERT_NE(renderer, nullptr);
            for (int f = 0; f < 35; ++f)
                Step();
            // The pressed tint, faded in long since, on the renderer and in
            // the frame: the white image at 200 of 255 beside its label.
            EXPECT_NEAR(renderer->GetColor().r, 200 / 255.0f, 1e-3f);
            const int width = static_cast<int>(screen.width * screen.scale);
            const int height = static_cast<int>(screen.height * screen.scale);
            Image frame(width, height, kTexFormatRGBA32);
            ASSERT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, width, height, 0, 0));
            const uint8_t* pressed = frame.GetRowPtr(height / 2 + 14) + (width / 2 + 32) * 4;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(pressed[c], 200, 2) << c;
            EXPECT_FALSE(second->get_isOn()) << "clicked before the release";
            for (int f = 0; f < 10; ++f)
                Step();
            EXPECT_TRUE(second->get_isOn());
            EXPECT_FALSE(first->get_isOn());

            // A touch on the drop-down opens its list of three items over a
            // blocker; its template stays hidden.
            ui::Dropdown* dropdown = ScriptOn<ui::Dropdown>("Dropdown");
            ASSERT_NE(dropdown, nullptr);
            EXPECT_EQ(dropdown->get_options()->get_Count(), 3);
            EXPECT_EQ(FindLiveGameObject("Dropdown List"), nullptr);
            // 150 canvas pixels above the middle, in the window's points (y down).
            const std::string above = std::to_string(static_cast<int>(screen.width / 2)) + " " +
                                      std::to_string(static_cast<int>(screen.height / 2 - 150 / screen.scale));
            Script(std::to_string(m_Frame + 2) + " touch-began 2 " + above + "\n" + std::to_string(m_Frame + 5) +
                   " touch-ended 2 " + above + "\n");
            for (int f = 0; f < 12; ++f)
                Step();
            GameObject* opened = FindLiveGameObject("Dropdown List");
            ASSERT_NE(opened, nullptr) << "the touch did not open the list";
            EXPECT_TRUE(opened->IsActiveInHierarchy());
            EXPECT_NE(FindLiveGameObject("Blocker"), nullptr);
            EXPECT_FALSE(FindLiveGameObject("Template")->IsSelfActive());
            StopUI();
        },
        [this] { TearDown(); });
}

// The button's target graphic: the last of the selectable's fields.
gd::FieldValue& TargetGraphic(gd::ContentObject& button, size_t behaviour = 1)
{
    std::vector<gd::FieldValue>& fields = button.behaviours[behaviour].fields;
    return fields[fields.size() - 2];
}

// UI content the writer cannot write as meant is refused, naming the field
// and the object; the scene above passes.
TEST(UIContentChecks, BrokenReferencesRecordsAndCanvasCamerasAreRefused)
{
    const auto find = [](gd::ContentScene& scene, const std::string& name) -> gd::ContentObject&
    {
        for (gd::ContentObject& o : scene.objects)
            if (o.name == name)
                return o;
        throw std::runtime_error("no object " + name);
    };
    const struct
    {
        const char* what;
        std::function<void(gd::ContentScene&)> change;
        const char* message;
    } cases[] = {
        {"nothing", [](gd::ContentScene&) {}, ""},
        {"a target graphic no object holds",
         [&](gd::ContentScene& s) { TargetGraphic(find(s, "Button")).refs = {"Nothing"}; },
         "field \"m_TargetGraphic\" of Button on object \"Button\" of scene \"Assets/Scenes/UI.scene\" refers to "
         "objects of class Image by the name \"Nothing\", which no object beside it holds"},
        {"a target graphic of a class the object lacks",
         [&](gd::ContentScene& s) { TargetGraphic(find(s, "Button")).refClass = "Text"; },
         "refers to the Text of object \"Button\", which has none"},
        {"a listener list holding no record",
         [&](gd::ContentScene& s)
         {
             gd::FieldValue& entries = find(s, "Button").behaviours[1].fields.back().members[0].members[0];
             entries.members.push_back(gd::Int("stray", 1));
         },
         "field \"m_Entries\" of PersistentListenerGroup in field \"m_StoredListeners\" of ButtonClickedEvent in field "
         "\"m_OnClick\" of Button on object \"Button\" of scene \"Assets/Scenes/UI.scene\" lists an element that is no "
         "record"},
        {"a record without its class",
         [&](gd::ContentScene& s) { find(s, "Button").behaviours[1].fields[0].refClass.clear(); },
         "field \"m_Navigation\" of Button on object \"Button\" of scene \"Assets/Scenes/UI.scene\" is a record "
         "without a class"},
        {"a camera-mode canvas on an object without camera",
         [&](gd::ContentScene& s) { find(s, "Canvas").canvasCamera = "EventSystem"; },
         "the canvas of object \"Canvas\" of scene \"Assets/Scenes/UI.scene\" uses the camera of \"EventSystem\", "
         "which has none"},
        {"a camera-mode canvas on a missing object",
         [&](gd::ContentScene& s) { find(s, "Canvas").canvasCamera = "Eye"; },
         "uses the camera of \"Eye\", which no object beside it is named"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gd::GameContent content = UIContent();
        c.change(content.scenes[0]);
        const std::string error = gd::CheckGameContent(content);
        if (std::string(c.message).empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// References by resource path load as the prefab's root, its component or
// the asset, from a scene, from a prefab to one written after it and from
// an asset to another.
TEST_F(UIContentPlay, ReferencesByResourcePathLoadThePrefabsAndAssets)
{
    ExpectInFreshProcess(
        [this]
        {
            gd::GameContent content = ResourceReferenceContent();
            const std::string equipment = FirstAssetOf(content, "Equipment");
            PackContents(content).refs = {equipment};
            StartUI(content);
            if (::testing::Test::HasFatalFailure())
                return;
            auto* loot = ScriptOn<kvgame::LootPresenter>("Loot");
            ASSERT_NE(loot, nullptr);
            ASSERT_NE(loot->iconPrefab, nullptr);
            EXPECT_EQ(srt::StringToUTF8(loot->iconPrefab->get_name()), "Icon Root");
            auto* inner = static_cast<kvgame::LootPresenter*>(
                loot->iconPrefab->GetComponent<kvgame::LootPresenter>().object());
            ASSERT_NE(inner, nullptr);
            ASSERT_NE(inner->iconPrefab, nullptr);
            EXPECT_EQ(srt::StringToUTF8(inner->iconPrefab->get_name()), "Later Root");
            auto* button = ScriptOn<KavelEngine::UI::Button>("Prefab Target Button");
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->m_TargetGraphic.object(),
                      loot->iconPrefab->GetComponent<KavelEngine::UI::Image>().object());
            auto pack = KavelEngine::Resources::Load(srt::StringNew(FirstAssetOf(content, "LootPack").c_str()));
            ASSERT_NE(pack, nullptr);
            srt::List<kvgame::Item*>* held = static_cast<kvgame::LootPack*>(pack.object())->contents;
            ASSERT_TRUE(held != nullptr && held->get_Count() == 1);
            EXPECT_EQ(held->get_Item(0), KavelEngine::Resources::Load(srt::StringNew(equipment.c_str())).object());
            StopUI();
        },
        [this] { TearDown(); });
}

// A reference by resource path to what the resource does not hold is refused.
TEST(UIContentChecks, ReferencesByResourcePathToWhatIsNotThereAreRefused)
{
    const struct
    {
        const char* what;
        std::function<void(gd::GameContent&)> change;
        const char* message;
    } cases[] = {
        {"nothing", [](gd::GameContent&) {}, ""},
        {"a path no resource has",
         [](gd::GameContent& c) { c.scenes[0].objects[c.scenes[0].objects.size() - 2].behaviours[0].fields[0].refs = {"Tests/None"}; },
         "refers to objects of class GameObject by the name \"Tests/None\", which no object beside it holds"},
        {"a component the prefab's root lacks",
         [](gd::GameContent& c) { TargetGraphic(c.scenes[0].objects.back(), 0).refs = {kLaterPrefab}; },
         "refers to the Image of prefab \"Tests/Later\", whose root has none"},
        {"from a prefab to a path no resource has",
         [](gd::GameContent& c)
         {
             for (gd::ContentPrefab& p : c.prefabs)
                 if (p.resourcePath == kIconPrefab)
                     p.objects[0].behaviours[1].fields[0].refs = {"Tests/None"};
         },
         "of prefab \"Tests/Icon\" refers to objects of class GameObject by the name \"Tests/None\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        gd::GameContent content = ResourceReferenceContent();
        c.change(content);
        const std::string error = gd::CheckGameContent(content);
        if (std::string(c.message).empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}
