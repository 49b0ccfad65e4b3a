// The title scene's UI: an overlay canvas with its scaler and raycaster, the
// event system with its input module, the title menu's fourteen panel groups
// (each with its fader), the slot entries, the settings menu's panels and
// controls, and the message box the menus ask their questions with.
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include "Game/Core/SceneNames.h"
#include "Game/Menus/SettingsNames.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;

namespace
{
using Rgba = std::array<float, 4>;
constexpr Rgba kWhite = {1, 1, 1, 1};
constexpr Rgba kInk = {0.1f, 0.1f, 0.12f, 1};
constexpr Rgba kPanelColor = {0.86f, 0.84f, 0.78f, 1};
constexpr Rgba kControlColor = {0.95f, 0.93f, 0.86f, 1};
// The canvas is laid out for this screen and scales with the real one.
constexpr std::array<float, 2> kReferenceResolution = {1334, 750};
constexpr char kFlasher[] = "SpriteFlasher";

// Builds the scene's objects in reading order: a parent before its children,
// and a behaviour before the controls whose stored calls reach it.
class MenuBuilder
{
public:
    explicit MenuBuilder(ContentScene& scene) : m_Scene(scene) {}

    int Plain(const std::string& name, int parent)
    {
        ContentObject o;
        o.name = name;
        o.parent = parent;
        return Add(std::move(o));
    }

    // A UI element at a position (from its parent's middle) with a size.
    int Element(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
                std::vector<ContentBehaviour> behaviours = {}, bool active = true)
    {
        tools::RectTransformSource rect;
        rect.anchoredPosition = position;
        rect.sizeDelta = size;
        return UI(name, parent, rect, std::move(behaviours), active);
    }

    // A UI element covering its parent.
    int Stretched(const std::string& name, int parent, std::vector<ContentBehaviour> behaviours = {},
                  bool active = true)
    {
        tools::RectTransformSource rect;
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        return UI(name, parent, rect, std::move(behaviours), active);
    }

    int UI(const std::string& name, int parent, const tools::RectTransformSource& rect,
           std::vector<ContentBehaviour> behaviours, bool active)
    {
        ContentObject o;
        o.name = name;
        o.parent = parent;
        o.rectTransform = rect;
        o.active = active;
        for (const ContentBehaviour& b : behaviours)
            o.canvasRenderer = o.canvasRenderer || b.className == "Image" || b.className == "Text";
        o.behaviours = std::move(behaviours);
        return Add(std::move(o));
    }

    // A text that lets touches through to what lies below it.
    int Label(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
              const std::string& text, int fontSize, const Rgba& color = kInk)
    {
        return Element(name, parent, position, size, {UIText(text, fontSize, color, 4, false)});
    }

    // A button of its own image calling `onClick`, with a label.
    int Button(const std::string& name, int parent, std::array<float, 2> position, std::array<float, 2> size,
               const std::string& label, const UIListener& onClick)
    {
        UISelectable selectable;
        selectable.targetGraphic = name;
        const int button =
            Element(name, parent, position, size, {UIImage(kControlColor), UIButton(selectable, {onClick})});
        if (!label.empty())
            Label(name + " Label", button, {0, 0}, size, label, 28);
        return button;
    }

    // A panel group of the title menu: its fader, and an image when it shows one.
    int Group(const std::string& name, int parent, bool active, const Rgba* image = nullptr)
    {
        std::vector<ContentBehaviour> behaviours;
        if (image != nullptr)
            behaviours.push_back(UIImage(*image));
        behaviours.push_back({kFlasher, {}});
        return Stretched(name, parent, std::move(behaviours), active);
    }

    ContentScene& Scene() { return m_Scene; }

private:
    int Add(ContentObject o)
    {
        m_Scene.objects.push_back(std::move(o));
        return static_cast<int>(m_Scene.objects.size()) - 1;
    }

    ContentScene& m_Scene;
};

UIListener Call(const std::string& target, const std::string& targetClass, const std::string& method,
                UIListener::Argument argument = UIListener::kNone, double number = 0)
{
    UIListener l;
    l.target = target;
    l.targetClass = targetClass;
    l.method = method;
    l.argument = argument;
    l.number = number;
    return l;
}

UIListener MenuCall(const std::string& method, UIListener::Argument argument = UIListener::kNone, double number = 0)
{
    return Call(names::kTitleMenuObject, "TitleMenu", method, argument, number);
}

UIListener SettingsCall(const std::string& method, UIListener::Argument argument = UIListener::kFromEvent,
                        double number = 0)
{
    return Call(names::kSettingsMenu, "SettingsMenu", method, argument, number);
}

// A switch of the settings menu: a frame behind it, the toggle whose own
// image is its mark, and its caption.
void SettingsSwitch(MenuBuilder& b, int panel, const char* name, float y, const char* setter, const std::string& caption)
{
    b.Element(std::string(name) + " Frame", panel, {-180, y}, {64, 64}, {UIImage(kInk, {}, false)});
    UISelectable selectable;
    selectable.targetGraphic = name;
    b.Element(name, panel, {-180, y}, {48, 48},
              {UIImage(kControlColor), UIToggle(selectable, true, name, {}, {SettingsCall(setter)})});
    b.Label(std::string(name) + " Caption", panel, {60, y}, {360, 60}, caption, 28);
}

// A slider row: the row named as the setting, holding the slider and its
// value label; the slider's fill shows the value.
void SettingsSlider(MenuBuilder& b, int panel, const char* row, float y, float minValue, float maxValue,
                    float value, const char* setter)
{
    const int rowIndex = b.Element(row, panel, {0, y}, {500, 110});
    b.Label(std::string(row) + " Caption", rowIndex, {-150, 30}, {200, 40}, row, 24);
    const std::string fill = std::string(row) + " Fill";
    // Every row's slider is named "Slider", and a reference by name reaches
    // the first of them: the sliders show no tint of their own.
    UISelectable selectable;
    selectable.transition = 0;
    const int slider =
        b.Element(names::kSliderControl, rowIndex, {-40, -20}, {360, 36},
                  {UIImage(kInk), UISlider(selectable, minValue, maxValue, value, fill, {SettingsCall(setter)})});
    const int area = b.Stretched(std::string(row) + " Fill Area", slider);
    tools::RectTransformSource fillRect;
    fillRect.anchorMin = {0, 0};
    fillRect.anchorMax = {0, 1};
    fillRect.sizeDelta = {0, 0};
    b.UI(fill, area, fillRect, {UIImage(kControlColor, {}, false)}, true);
    b.Element(names::kSliderValueLabel, rowIndex, {190, -20}, {100, 40}, {UIText("", 26, kInk, 4, false)});
}

// The settings menu: its switches and filter choices in the first panel,
// its sliders in the second; the controls call its setters.
void AddSettingsMenu(MenuBuilder& b, int page)
{
    const int menu = b.Stretched(names::kSettingsMenu, page,
                                 {{"SettingsMenu",
                                   {Reference("musicSource", "AudioSource", {}, false),
                                    Reference("christmasTexture", "Texture", {names::kChristmasGroundSprite}, false)}}});
    const int switches = b.Element(names::kSettingsTogglePanel, menu, {-330, -20}, {560, 560}, {UIImage(kPanelColor)});
    SettingsSwitch(b, switches, names::kParticlesToggle, 200, "SetParticles", "Particles");
    SettingsSwitch(b, switches, names::kEffectsToggle, 110, "SetEffects", "Image effects");
    SettingsSwitch(b, switches, names::kHolidaysToggle, 20, "SetHolidaysOff", "No holidays");
    const int filters = b.Element(names::kFilterGroup, switches, {0, -160}, {520, 200}, {UIToggleGroup(true)});
    for (int i = 0; i < names::kFilterCount; ++i)
    {
        const std::string name = "Filter " + std::to_string(i);
        UISelectable selectable;
        selectable.targetGraphic = name;
        const int toggle = b.Element(
            name, filters, {-200.0f + 100.0f * static_cast<float>(i % 5), i < 5 ? 45.0f : -45.0f}, {80, 70},
            {UIImage(kControlColor),
             UIToggle(selectable, false, name, names::kFilterGroup, {SettingsCall("OnFilterToggle", UIListener::kInt, i)})});
        b.Label(name + " Label", toggle, {0, 0}, {80, 70}, std::to_string(i + 1), 26);
    }
    const int sliders = b.Element(names::kSettingsSliderPanel, menu, {330, -20}, {560, 560}, {UIImage(kPanelColor)});
    SettingsSlider(b, sliders, names::kZoomSlider, 160, 1.5f, 5.0f, 2.7f, "SetZoom");
    SettingsSlider(b, sliders, names::kMusicSlider, 20, 0.0f, 1.0f, 1.0f, "SetMusicVolume");
    SettingsSlider(b, sliders, names::kSoundSlider, -120, 0.0f, 1.0f, 1.0f, "SetSoundVolume");
}

// A saved character's figure: its looks on the parts, in part order.
void AddFigureParts(MenuBuilder& b, int figure)
{
    for (int p = 0; p < names::kCharacterPartCount; ++p)
    {
        ContentObject part;
        part.name = names::kCharacterPartPrefix + std::to_string(p);
        part.parent = figure;
        part.sprite = names::kMarkerSprite;
        b.Scene().objects.push_back(part);
    }
}

// One slot entry: the entry's image and button over its save-slot view, the
// panels the view shows and hides, the figure of the saved character and the
// delete control.
void AddSlotEntry(MenuBuilder& b, int slots, int slot)
{
    const std::string entry = names::kSlotEntryPrefix + std::to_string(slot);
    const auto part = [&entry](const char* what) { return entry + " " + what; };
    UISelectable selectable;
    selectable.targetGraphic = entry;
    const ContentBehaviour view = {"SaveSlotButton",
                                   {Int("slot", slot),
                                    ObjectReference("infoPanel", "GameObject", part("Info")),
                                    ObjectReference("filledObject", "GameObject", part("Filled")),
                                    ObjectReference("namePanel", "GameObject", part("Name Panel")),
                                    ObjectReference("hiddenObjectA", "GameObject", part("Extra A")),
                                    ObjectReference("buttonObject", "GameObject", part("Button")),
                                    ObjectReference("hiddenObjectB", "GameObject", part("Extra B")),
                                    ObjectReference("appearanceRoot", "GameObject", part("Figure")),
                                    ObjectReference("hiddenObjectC", "GameObject", part("Extra C")),
                                    ObjectReference("statusObject", "GameObject", part("Status")),
                                    Color("dimColor", {0.82f, 0.82f, 0.82f, 1})}};
    const int index = b.Element(entry, slots, {380.0f * static_cast<float>(slot - 1), -30}, {340, 440},
                                {UIImage(kWhite), view,
                                 UIButton(selectable, {Call(entry, "SaveSlotButton", "OnClick")})});
    const int namePanel = b.Element(part("Name Panel"), index, {0, 180}, {320, 50});
    b.Label(part("Name"), namePanel, {0, 0}, {320, 50}, "", 28, kInk);
    const int info = b.Element(part("Info"), index, {0, -80}, {320, 90});
    b.Label(part("Years"), info, {0, 22}, {320, 40}, "", 24);
    b.Label(part("Score"), info, {0, -22}, {320, 40}, "", 24);
    b.Element(part("Filled"), index, {140, 190}, {24, 24}, {UIImage(kInk, {}, false)});
    for (const char* extra : {"Extra A", "Extra B", "Extra C"})
        b.Element(part(extra), index, {0, 0}, {10, 10}, {}, false);
    const int button = b.Element(part("Button"), index, {0, -180}, {240, 50});
    b.Label(part("Button Label"), button, {0, 0}, {240, 50}, "", 26);
    b.Label(part("Status"), index, {0, -130}, {320, 40}, "", 22);
    const int figure = b.Element(part("Figure"), index, {0, 60}, {160, 160}, {{"CharacterAppearance", {}}});
    AddFigureParts(b, figure);
    b.Button(entry + names::kSlotDeleteSuffix, index, {140, -180}, {50, 50}, "x",
             Call(entry, "SaveSlotButton", "OnDeleteClick"));
}

// The toast banner at the top: its slide, its queue, and the title, text,
// icon (with its caption) and highlight it shows a toast with.
void AddToastPanel(MenuBuilder& b, int canvas)
{
    constexpr int kTopSide = 1;
    const int toast = b.Element(names::kToastPanelObject, canvas, {0, 290}, {760, 140},
                                {UIImage(kPanelColor),
                                 {"PanelAnimator", {Int("side", kTopSide), Bool("startVisible", false),
                                                    Bool("slideInOnStart", false)}},
                                 {"ToastPanel", {Float("displaySeconds", 2.5), Color("highlightColor", {0, 1, 1, 1})}}});
    b.Label(names::kToastTitle, toast, {60, 35}, {560, 50}, "", 30);
    b.Label(names::kToastText, toast, {60, -25}, {560, 60}, "", 22);
    const int icon = b.Element(names::kToastIcon, toast, {-300, 0}, {90, 90}, {UIImage(kWhite, {}, false)});
    b.Label(std::string(names::kToastIcon) + " Caption", icon, {0, -55}, {120, 30}, "", 18);
    b.Element(names::kToastHighlight, toast, {0, 0}, {760, 140}, {UIImage({1, 1, 1, 0.25f}, {}, false)});
}

// The result card of a life that ended: the seven statistics of the current
// slot first among its texts, the saved character's figure, its share sheet
// and the control that shares it.
void AddResultCard(MenuBuilder& b, int parent)
{
    const int card =
        b.Element(names::kResultCardObject, parent, {0, 20}, {700, 420},
                  {UIImage(kPanelColor), {"ShareSheet", {Text("screenshotFileName", "share_screenshot.png")}},
                   {"ResultCard", {}}});
    for (int i = 0; i < names::kResultStatCount; ++i)
        b.Label(names::kResultStatPrefix + std::to_string(i), card, {120, 170.0f - 50.0f * static_cast<float>(i)},
                {360, 44}, "", 26);
    const int figure = b.Element(std::string(names::kResultCardObject) + " Figure", card, {-220, 40}, {160, 160},
                                 {{"CharacterAppearance", {}}});
    AddFigureParts(b, figure);
    b.Button(names::kResultShareButton, card, {-220, -160}, {200, 70}, "Share",
             Call(names::kResultCardObject, "ResultCard", "Share"));
}

// The one message box: a backdrop, the panel with title, message, icon and
// a row of three buttons, each answering with its index.
void AddMessageBox(MenuBuilder& b, int canvas)
{
    const int box = b.Stretched(names::kMessageBoxObject, canvas, {{"MessageBox", {}}, {kFlasher, {}}});
    MakeDimmingBackdrop(b.Scene().objects[static_cast<size_t>(b.Stretched(names::kMessageBackdrop, box))], 0.6f);
    tools::RectTransformSource panelRect;
    panelRect.anchorMin = {0.25f, 0.25f};
    panelRect.anchorMax = {0.75f, 0.75f};
    panelRect.sizeDelta = {0, 0};
    const int panel = b.UI(names::kMessagePanel, box, panelRect, {UIImage(kPanelColor)}, true);
    b.Label(names::kMessageTitle, panel, {0, 120}, {560, 60}, "", 34);
    b.Label(names::kMessageText, panel, {0, 30}, {560, 110}, "", 24);
    b.Element(names::kMessageIcon, panel, {-260, 120}, {56, 56}, {UIImage(kWhite, {}, false)});
    const int row = b.Element(names::kMessageButtons, panel, {0, -120}, {620, 80});
    for (int i = 0; i < names::kMessageButtonCount; ++i)
        b.Button(names::kMessageButtonPrefix + std::to_string(i), row, {-205.0f + 205.0f * static_cast<float>(i), 0},
                 {190, 70}, " ", Call(names::kMessageBoxObject, "MessageBox", "OnButton", UIListener::kInt, i));
}
} // namespace

void AddMenuContent(ContentScene& menu, int menuRoot)
{
    MenuBuilder b(menu);
    const int events = b.Plain(names::kMenuEventSystem, -1);
    menu.objects[static_cast<size_t>(events)].behaviours = {UIEventSystem(), UIStandaloneInputModule()};
    // Under the menu root, so that hiding the menu hides its canvas too.
    ContentObject canvasObject;
    canvasObject.name = names::kMenuCanvas;
    canvasObject.parent = menuRoot;
    canvasObject.rectTransform = tools::RectTransformSource{};
    canvasObject.canvas = tools::CanvasSource{};
    canvasObject.behaviours = {UIGraphicRaycaster(), UICanvasScaler(1, 1, kReferenceResolution, 0.5f)};
    menu.objects.push_back(canvasObject);
    const int canvas = static_cast<int>(menu.objects.size()) - 1;

    // What the title menu refers to comes before it: the loading label and
    // the settings menu. The groups start as page 0 shows them.
    constexpr Rgba kBackdropColor = {0.12f, 0.13f, 0.18f, 1};
    const int backdrop = b.Group("Title Backdrop", canvas, false, &kBackdropColor);
    (void)backdrop;
    const int loading = b.Group("Loading", canvas, false);
    b.Label("Loading Label", loading, {0, 0}, {600, 80}, "", 40, kWhite);
    const int settingsPage = b.Group("Settings Page", canvas, false);
    AddSettingsMenu(b, settingsPage);
    b.Label(names::kPage3HiddenChild, settingsPage, {0, -330}, {600, 40}, "", 22, kWhite);
    const int settingsSide = b.Group("Settings Side", canvas, false);
    b.Label("Settings Side Text", settingsSide, {0, 300}, {600, 40}, "", 24, kWhite);

    const auto reference = [](const char* field, const std::string& object)
    { return ObjectReference(field, "GameObject", object); };
    const int titleMenu = b.Plain(names::kTitleMenuObject, -1);
    menu.objects[static_cast<size_t>(titleMenu)].behaviours = {
        {"TitleMenu",
         {reference("backdrop", "Title Backdrop"), reference("titleGroup", "Title Group"),
          reference("mainGroup", "Main Group"), reference("page3Group", "Settings Page"),
          reference("slotGroup", "Slots"), reference("page3SideGroup", "Settings Side"),
          reference("page4Group", "Page 4"), reference("page5Group", "Page 5"), reference("logoObject", "Logo"),
          ObjectReference("loadingLabel", "Text", "Loading Label"), reference("loadingGroup", "Loading"),
          reference("headerGroup", "Header"), reference("page1Group", "Page 1"),
          reference("navigationGroup", "Navigation"), reference("gameOverGroup", "Game Over"),
          reference("page8Group", "Page 8"), ObjectReference("settingsPanel", "SettingsMenu", names::kSettingsMenu),
          Reference("noticeIcon1", "Sprite", {names::kBadgeSprite}, false),
          Reference("noticeIcon2", "Sprite", {names::kBadgeSprite}, false),
          Reference("halloweenIcon", "Sprite", {names::kHalloweenGroundSprite}, false),
          Reference("christmasIcon", "Sprite", {names::kChristmasGroundSprite}, false)}}};

    const int title = b.Group("Title Group", canvas, true);
    b.Button(names::kTitleHiddenChild, title, {-560, 320}, {140, 70}, "<", MenuCall("Back"));
    // The logo holds no picture of its own; its animator plays the logo state.
    const int logo = b.Element("Logo", title, {0, 320}, {300, 80});
    menu.objects[static_cast<size_t>(logo)].animator = kLogoController;
    const int titlePanel = b.Element("Panel", title, {0, 200}, {900, 120});
    b.Label("Welcome", titlePanel, {0, 0}, {900, 120}, "", 52, kWhite);
    const int main = b.Group("Main Group", canvas, true);
    b.Button(names::kPlayButton, main, {0, -60}, {320, 90}, "Play", MenuCall("OnPlayPressed"));
    b.Button(names::kSettingsButton, main, {0, -180}, {320, 90}, "Settings", MenuCall("GoToPage", UIListener::kInt, 3));

    const int slots = b.Group("Slots", canvas, false);
    for (int slot = 0; slot < names::kSlotEntryCount; ++slot)
        AddSlotEntry(b, slots, slot);
    const int header = b.Group("Header", canvas, false);
    b.Label("Header Title", header, {0, 320}, {900, 80}, "", 44, kWhite);
    const int page1 = b.Group("Page 1", canvas, false);
    b.Label("Page 1 Text", page1, {0, -320}, {900, 40}, "", 22, kWhite);
    const int navigation = b.Group("Navigation", canvas, false);
    b.Button(names::kNavigationBack, navigation, {-560, 320}, {140, 70}, "<", MenuCall("Back"));
    for (const char* page : {"Page 4", "Page 5", "Page 8"})
    {
        const int group = b.Group(page, canvas, false);
        b.Label(std::string(page) + " Text", group, {0, 0}, {900, 80}, "", 30, kWhite);
    }
    const int gameOver = b.Group("Game Over", canvas, false);
    AddResultCard(b, gameOver);
    b.Button("Game Over Continue", gameOver, {0, -270}, {320, 80}, "OK", MenuCall("GoToPage", UIListener::kInt, 1));
    // Last, so that they lie over every page.
    AddToastPanel(b, canvas);
    AddMessageBox(b, canvas);
}
} // namespace gamedata
