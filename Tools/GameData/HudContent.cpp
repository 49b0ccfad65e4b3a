// The game scene's HUD: an overlay canvas scaled from 1280 x 720 with its
// raycaster, the event system that sends it touches, and under the canvas
// the parts the controller and the game find by name or type: the map
// cursor and loot presenter, the score panel with its rank emblems and the
// player's lifespan views, the round panel, the enter button, the toast
// banner, the inventory, the action bar, the pause menu, the message box and
// the screen fader over everything.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <array>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{

// The HUD's own art comes from a seed of its own, so the art before it keeps its colours.
constexpr uint32_t kHudArtSeed = 0x48554421u;
constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;
constexpr int kRankCount = 7;
constexpr int kMessageButtonCount = 3;
// The tag manager's built-in "UI" layer: presses on it never reach the map.

std::string RankSprite(int rank)
{
    return "rank_" + std::to_string(rank);
}
std::string IconSprite(int icon)
{
    return "icon_" + std::to_string(icon);
}
std::string GenderSprite(int gender)
{
    return std::string("gender_") + names::kGenderNames[gender];
}

struct Rect
{
    std::array<float, 2> anchorMin = {0.5f, 0.5f};
    std::array<float, 2> anchorMax = {0.5f, 0.5f};
    std::array<float, 2> position = {0, 0};
    std::array<float, 2> size = {100, 100};
    std::array<float, 2> pivot = {0.5f, 0.5f};
};

// Objects of the HUD, added in order; a part is a UI element under its parent.
class HudBuilder
{
public:
    explicit HudBuilder(ContentScene& scene) : m_Scene(scene) {}

    int Add(const std::string& name, int parent, const Rect& rect, std::vector<ContentBehaviour> behaviours,
            bool graphic = false, bool active = true)
    {
        ContentObject o;
        o.name = name;
        o.parent = parent;
        o.layer = kUiLayerNumber;
        tools::RectTransformSource source;
        source.anchorMin = rect.anchorMin;
        source.anchorMax = rect.anchorMax;
        source.anchoredPosition = rect.position;
        source.sizeDelta = rect.size;
        source.pivot = rect.pivot;
        o.rectTransform = source;
        o.canvasRenderer = graphic;
        o.active = active;
        o.behaviours = std::move(behaviours);
        m_Scene.objects.push_back(o);
        return static_cast<int>(m_Scene.objects.size()) - 1;
    }
    int Label(const std::string& name, int parent, const Rect& rect, const std::string& text, int size = 24,
              int alignment = 4)
    {
        return Add(name, parent, rect, {UIText(text, size, {1, 1, 1, 1}, alignment, false)}, true);
    }
    int Picture(const std::string& name, int parent, const Rect& rect, const std::array<float, 4>& color,
                const std::string& sprite = {}, std::vector<ContentBehaviour> more = {})
    {
        std::vector<ContentBehaviour> behaviours = std::move(more);
        behaviours.push_back(UIImage(color, sprite, false));
        return Add(name, parent, rect, std::move(behaviours), true);
    }
    // A button of its own picture that calls `listener`, with its caption below it.
    int Button(const std::string& name, int parent, const Rect& rect, const UIListener& listener,
               const std::string& caption, std::vector<ContentBehaviour> before = {})
    {
        UISelectable selectable;
        selectable.targetGraphic = name;
        std::vector<ContentBehaviour> behaviours = std::move(before);
        behaviours.push_back(UIImage({0.25f, 0.3f, 0.45f, 1}));
        behaviours.push_back(UIButton(selectable, {listener}));
        const int button = Add(name, parent, rect, std::move(behaviours), true);
        Label(name + " Caption", button, Stretched(), caption, 22);
        return button;
    }
    static Rect Stretched()
    {
        Rect r;
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.size = {0, 0};
        return r;
    }
    static Rect At(std::array<float, 2> anchor, std::array<float, 2> position, std::array<float, 2> size)
    {
        Rect r;
        r.anchorMin = anchor;
        r.anchorMax = anchor;
        r.pivot = anchor;
        r.position = position;
        r.size = size;
        return r;
    }

    ContentObject& Object(int index) { return m_Scene.objects[static_cast<size_t>(index)]; }

private:
    ContentScene& m_Scene;
};

ContentBehaviour Panel(int side, bool startVisible)
{
    return {"PanelAnimator", {Int("side", side), Bool("startVisible", startVisible), Bool("slideInOnStart", false)}};
}

ContentBehaviour Bounce()
{
    return {"ScaleBounce",
            {Float("peakScale", 1.2), Float("duration", 1.0), Float("loopInterval", 1.0), Bool("loopOnStart", false)}};
}

UIListener Call(const std::string& target, const std::string& targetClass, const std::string& method)
{
    UIListener listener;
    listener.target = target;
    listener.targetClass = targetClass;
    listener.method = method;
    return listener;
}

// A lifespan label and bar bound with the rest of their panel's views.
void AddLifespanViews(HudBuilder& hud, int parent, const std::string& prefix, float y)
{
    const int years = hud.Add(prefix + " Years", parent, HudBuilder::At({0, 0}, {8, y}, {64, 40}),
                              {{"LifespanLabel",
                                {Text("propertyName", names::kLifespanProperty),
                                 Reference("bounce", "ScaleBounce", {}, false),
                                 Reference("flasher", "SpriteFlasher", {}, false),
                                 Reference("flashTarget", "Component", {}, false),
                                 {"ColorRGBA", "flashColour", 0, {1, 0, 0, 1}},
                                 {"ColorRGBA", "warningColor", 0, {1, 0.5, 0.5, 1}},
                                 ObjectReference("graphic", "Graphic", "")}},
                               UIImage({1, 1, 1, 1}, {}, false), Bounce()},
                              true);
    hud.Label(prefix + " Years Text", years, HudBuilder::Stretched(), "", 24);
    // The bar: its text, and a slider of years left out of the longest
    // total that only shows, its fill a light tint over the text.
    UISelectable shows;
    shows.interactable = false;
    const std::string fill = prefix + " Lifespan Fill";
    const int bar = hud.Add(prefix + " Lifespan", parent, HudBuilder::At({0, 0}, {84, y}, {260, 40}),
                            {{"LifespanBar",
                              {Text("propertyName", names::kLifespanProperty),
                               Reference("bounce", "ScaleBounce", {}, false),
                               Reference("flasher", "SpriteFlasher", {}, false),
                               Reference("flashTarget", "Component", {}, false),
                               {"ColorRGBA", "flashColour", 0, {1, 0, 0, 1}}}},
                             UIText("", 20, {1, 1, 1, 1}, 3, false), UISlider(shows, 0, 1, 0, fill)},
                            true);
    hud.Picture(fill, bar, HudBuilder::Stretched(), {0.3f, 0.7f, 0.3f, 0.4f});
}

// The map cursor's panel along the bottom: the icons of the player and the
// tile, the character panel with the widgets loot flies to (kinds 2-7), the
// tile's info panel, the pickup panel with its three item buttons, and the
// two sides that bounce when the shown subject changes.
void AddCursorPanel(HudBuilder& hud, int root)
{
    const int cursor = hud.Add(names::kHudCursor, root, HudBuilder::At({0, 0}, {16, 16}, {760, 190}),
                               {{"MapCursor", {Reference("occupantIconPrefab", "SelectableIcon", {names::kOccupantIconPrefabPath}, false)}},
                                Panel(3, false), UIImage({0, 0, 0, 0.5f}, {}, false)},
                               true);
    // The player's icon, the tile's and the occupants' stand in one row.
    const int icons = hud.Add(names::kMapCursorIcons, cursor, HudBuilder::At({0, 1}, {8, -8}, {208, 64}),
                              {UIHorizontalLayoutGroup(8)});
    // Each icon's press reaches its own click.
    const auto icon = [&hud, icons](const std::string& name, const std::string& className, float x,
                                    const std::array<float, 4>& color)
    {
        UISelectable selectable;
        selectable.targetGraphic = name;
        return hud.Add(name, icons, HudBuilder::At({0, 0.5f}, {x, 0}, {64, 64}),
                       {{className, {}}, UIImage(color), UIButton(selectable, {Call(name, className, "OnClick")}),
                        UILayoutElement(64, 64, 64, 64)},
                       true);
    };
    icon(names::kPlayerIconObject, "CharacterSlot", 0, {0.9f, 0.8f, 0.5f, 1});
    const int tileIcon = icon(names::kTileIconObject, "TileIcon", 72, {0.5f, 0.7f, 0.9f, 1});
    const int tileFrame = hud.Add("Frame", tileIcon, HudBuilder::Stretched(), {});
    hud.Picture("Picture", tileFrame, HudBuilder::Stretched(), {1, 1, 1, 1});

    const int panels = hud.Add(names::kMapCursorPanels, cursor, HudBuilder::At({0, 0}, {220, 8}, {380, 174}), {});
    const int character = hud.Add(names::kCharacterInfoObject, panels, HudBuilder::Stretched(),
                                  {{"CharacterPanel", {}}, Bounce()});
    for (const char* indicator : names::kSlotIndicatorNames)
        hud.Picture(indicator, character, HudBuilder::At({1, 1}, {-8, -8}, {16, 16}), {0.3f, 1, 0.3f, 1});
    hud.Picture(names::kEquipmentIndicatorName, character, HudBuilder::At({1, 1}, {-28, -8}, {16, 16}),
                {0.3f, 0.6f, 1, 1});
    AddLifespanViews(hud, character, "Shown", 8);
    for (int kind = 2; kind <= 7; ++kind)
        hud.Add("Loot Target " + std::to_string(kind), character,
                HudBuilder::At({0, 1}, {static_cast<float>(kind - 2) * 40.0f + 8.0f, -40}, {32, 32}),
                {{"LootTarget", {Int("kind", kind)}}});
    const int tile = hud.Add(names::kTileInfoObject, panels, HudBuilder::Stretched(), {{"TileInfoPanel", {}}, Bounce()});
    const int frame = hud.Add("Frame", tile, HudBuilder::At({0, 1}, {8, -8}, {64, 64}), {});
    hud.Picture("Picture", frame, HudBuilder::Stretched(), {1, 1, 1, 1});
    hud.Label(names::kTileInfoName, tile, HudBuilder::At({0, 1}, {84, -8}, {290, 32}), "", 24, 3);
    hud.Label(names::kTileInfoDescription, tile, HudBuilder::At({0, 1}, {84, -44}, {290, 70}), "", 18, 0);
    AddLifespanViews(hud, tile, "Tile", 8);

    const int pickups = hud.Add("Pickups", cursor, HudBuilder::At({1, 0}, {-8, 8}, {140, 174}),
                                {{"TilePickupPanel", {Int("buttonCount", 3)}}});
    for (int b = 0; b < 3; ++b)
    {
        UIListener press = Call("Pickups", "TilePickupPanel", "OnButton");
        press.argument = UIListener::kInt;
        press.number = b;
        const std::string name = "Pickup Button " + std::to_string(b);
        UISelectable selectable;
        selectable.targetGraphic = name;
        const int button = hud.Add(name, pickups, HudBuilder::At({0.5f, 1}, {0, -8.0f - 56.0f * b}, {120, 50}),
                                   {{"ItemButton", {}}, UIImage({0.25f, 0.3f, 0.45f, 1}), UIButton(selectable, {press})},
                                   true);
        hud.Picture(names::kItemButtonImage, button, HudBuilder::Stretched(), {1, 1, 1, 1});
    }
    hud.Picture(names::kPickupCompanion, cursor, HudBuilder::At({1, 1}, {-152, -8}, {32, 32}), {1, 1, 0.5f, 1});
    hud.Add(names::kCharacterSideBounce, cursor, HudBuilder::At({0, 0}, {220, 8}, {8, 8}), {Bounce()});
    hud.Add(names::kTileSideBounce, cursor, HudBuilder::At({0, 0}, {600, 8}, {8, 8}), {Bounce()});
}

// The score, its rank emblem and best score, the news badge, the widget
// score loot flies to, the player's years (a label that warns in old age and
// the bar's text of years, age and generation) and gender icon.
void AddScorePanel(HudBuilder& hud, int root)
{
    std::vector<std::string> ranks;
    for (int r = 0; r < kRankCount; ++r)
        ranks.push_back(RankSprite(r));
    const int panel = hud.Add(names::kScorePanel, root, HudBuilder::At({0, 1}, {16, -16}, {360, 150}),
                              {{"ScoreRankView",
                                {Text("propertyName", names::kScoreProperty), Reference("bounce", "ScaleBounce", {}, false),
                                 Reference("flasher", "SpriteFlasher", {}, false),
                                 Reference("flashTarget", "Component", {}, false),
                                 {"ColorRGBA", "flashColour", 0, {1, 0, 0, 1}},
                                 Reference("rankSprites", "Sprite", ranks, true)}},
                               Panel(0, false), UIImage({0, 0, 0, 0.5f}, {}, false)},
                              true);
    hud.Picture(names::kScoreRankImage, panel, HudBuilder::At({0, 1}, {8, -8}, {64, 64}), {1, 1, 1, 1},
                RankSprite(0));
    hud.Label(names::kScoreValue, panel, HudBuilder::At({0, 1}, {84, -8}, {260, 36}), "0", 30, 3);
    const int best = hud.Add(names::kBestGroup, panel, HudBuilder::At({0, 1}, {84, -46}, {260, 28}), {});
    hud.Label("Value", best, HudBuilder::Stretched(), "0", 20, 3);
    hud.Picture(names::kScoreBadge, panel, HudBuilder::At({1, 1}, {-8, -8}, {20, 20}), {1, 0.2f, 0.2f, 1});
    hud.Add(names::kScoreLootTarget, panel, HudBuilder::At({0, 1}, {40, -40}, {8, 8}), {});
    AddLifespanViews(hud, panel, "Player", 8);
    hud.Add("Player Gender", panel, HudBuilder::At({1, 0}, {-8, 8}, {32, 32}),
            {{"GenderIconView",
              {Text("propertyName", names::kGenderProperty), Reference("bounce", "ScaleBounce", {}, false),
               Reference("flasher", "SpriteFlasher", {}, false), Reference("flashTarget", "Component", {}, false),
               {"ColorRGBA", "flashColour", 0, {1, 0, 0, 1}},
               Reference("iconSprites", "Sprite", {GenderSprite(0), GenderSprite(1)}, true)}},
             UIImage({1, 1, 1, 1}, {}, false), Bounce()},
            true);
}

// The banner: its background, title, text, icon with the caption over it
// and the highlight picture, sliding in from the top.
void AddToast(HudBuilder& hud, int root)
{
    const int toast = hud.Add("Toast", root, HudBuilder::At({0.5f, 1}, {0, -16}, {640, 120}),
                              {{"ToastPanel", {Float("displaySeconds", 2.5), {"ColorRGBA", "highlightColor", 0, {0, 1, 1, 1}}}},
                               Panel(1, false), UIImage({0.1f, 0.1f, 0.2f, 0.9f}, {}, false)},
                              true);
    hud.Label(names::kToastTitle, toast, HudBuilder::At({0, 1}, {120, -8}, {500, 40}), "", 28, 3);
    hud.Label(names::kToastText, toast, HudBuilder::At({0, 1}, {120, -52}, {500, 60}), "", 20, 0);
    const int icon = hud.Picture(names::kToastIcon, toast, HudBuilder::At({0, 0.5f}, {12, 0}, {96, 96}),
                                 {1, 1, 1, 1});
    hud.Label("Caption", icon, HudBuilder::Stretched(), "", 22);
    hud.Picture(names::kToastHighlight, toast, HudBuilder::At({1, 1}, {-8, -8}, {32, 32}), {1, 0.9f, 0.2f, 1},
                {}, {Bounce()});
}

// The inventory: a panel sliding in from the left with a scrollbar of five
// steps down its right side, which its two buttons step up and down.
void AddInventoryPanel(HudBuilder& hud, int root)
{
    constexpr int kScrollSteps = 5;
    constexpr float kStep = 1.0f / (kScrollSteps - 1);
    const int panel = hud.Add(names::kInventoryPanel, root, HudBuilder::At({0, 0.5f}, {16, 0}, {300, 400}),
                              {Panel(0, false), UIImage({0, 0, 0, 0.6f}, {}, false)}, true);
    UISelectable selectable;
    selectable.targetGraphic = names::kInventoryScrollbar;
    const int bar = hud.Add(names::kInventoryScrollbar, panel, HudBuilder::At({1, 0.5f}, {-8, 0}, {24, 300}),
                            {UIImage({1, 1, 1, 0.2f}),
                             UIScrollbar(selectable, 0, 0.25f, kScrollSteps, names::kInventoryHandle),
                             {"ScrollbarStepper", {ObjectReference("scrollbar", "Scrollbar", names::kInventoryScrollbar)}}},
                            true);
    const int area = hud.Add("Sliding Area", bar, HudBuilder::Stretched(), {});
    hud.Picture(names::kInventoryHandle, area, HudBuilder::Stretched(), {1, 1, 1, 0.8f});
    for (const float step : {-kStep, kStep})
    {
        UIListener press = Call(names::kInventoryScrollbar, "ScrollbarStepper", "Step");
        press.argument = UIListener::kFloat;
        press.number = step;
        const bool up = step < 0;
        hud.Button(up ? "Scroll Up" : "Scroll Down", panel,
                   HudBuilder::At({1, up ? 1.0f : 0.0f}, {-4, up ? -4.0f : 4.0f}, {32, 32}), press, up ? "^" : "v");
    }
}

// The pause menu: a dimmed screen with its buttons, which close it and
// leave for the menu, and the game-service controls.
void AddPauseMenu(HudBuilder& hud, int root)
{
    const int pause = hud.Add(names::kPauseMenu, root, HudBuilder::Stretched(),
                              {{"PauseMenu", {}}, {"SpriteFlasher", {}}, Bounce(), UIImage({0, 0, 0, 0.6f})}, true);
    const int buttons = hud.Add(names::kPauseButtons, pause, HudBuilder::At({0.5f, 0.5f}, {0, 0}, {320, 200}), {});
    hud.Button("Resume Button", buttons, HudBuilder::At({0.5f, 1}, {0, 0}, {300, 80}),
               Call(names::kPauseMenu, "PauseMenu", "Close"), "Resume");
    hud.Button("Leave Button", buttons, HudBuilder::At({0.5f, 0}, {0, 0}, {300, 80}),
               Call(names::kPauseMenu, "PauseMenu", "ExitToPreviousScene"), "Leave");
    // The game-service controls below: the sign-in group, the achievements
    // and leaderboard buttons, and the signed-in group.
    const int service = hud.Add(names::kServiceButtons, pause, HudBuilder::At({0.5f, 0}, {0, 24}, {620, 90}),
                                {{"GameServiceButtons",
                                  {ObjectReference("firstGroup", "GameObject", names::kServiceSignInGroup),
                                   ObjectReference("secondGroup", "GameObject", names::kServiceControlsGroup),
                                   ObjectReference("signedInGroup", "GameObject", names::kServiceSignedInGroup)}}});
    const int signIn = hud.Add(names::kServiceSignInGroup, service, HudBuilder::Stretched(), {});
    hud.Button("Service Sign In Button", signIn, HudBuilder::At({0.5f, 0.5f}, {0, 0}, {300, 80}),
               Call(names::kServiceButtons, "GameServiceButtons", "OnServiceButton"), "Sign in");
    const int controls = hud.Add(names::kServiceControlsGroup, service, HudBuilder::Stretched(), {});
    hud.Button("Achievements Button", controls, HudBuilder::At({0, 0.5f}, {0, 0}, {300, 80}),
               Call(names::kServiceButtons, "GameServiceButtons", "OnAchievementsButton"), "Achievements");
    hud.Button("Leaderboard Button", controls, HudBuilder::At({1, 0.5f}, {0, 0}, {300, 80}),
               Call(names::kServiceButtons, "GameServiceButtons", "OnLeaderboardButton"), "Leaderboard");
    hud.Add(names::kServiceSignedInGroup, service, HudBuilder::Stretched(), {});
}

// The message box: its seven icons, its fade, a backdrop over the HUD and
// the panel with title, message, icon and three buttons.
void AddMessageBox(HudBuilder& hud, int root)
{
    std::vector<FieldValue> icons;
    for (int i = 0; i < 7; ++i)
        icons.push_back(Reference("icon" + std::to_string(i), "Sprite", {IconSprite(i)}, false));
    const int box = hud.Add(names::kMessageBoxObject, root, HudBuilder::Stretched(),
                            {{"MessageBox", {}}, {"IconSet", icons}, {"SpriteFlasher", {}}});
    MakeDimmingBackdrop(hud.Object(hud.Add(names::kMessageBackdrop, box, HudBuilder::Stretched(), {}, true)), 0.5f);
    Rect panelRect = HudBuilder::Stretched();
    panelRect.anchorMin = {0.1f, 0.3f};
    panelRect.anchorMax = {0.9f, 0.7f};
    const int panel = hud.Add(names::kMessagePanel, box, panelRect, {UIImage({0.9f, 0.9f, 0.85f, 1}), Bounce()}, true);
    hud.Add(names::kMessageTitle, panel, HudBuilder::At({0.5f, 1}, {0, -12}, {800, 44}),
            {UIText("", 30, {0, 0, 0, 1}, 1, false)}, true);
    hud.Add(names::kMessageText, panel, HudBuilder::At({0.5f, 0.5f}, {40, 10}, {700, 120}),
            {UIText("", 22, {0, 0, 0, 1}, 0, false)}, true);
    hud.Picture(names::kMessageIcon, panel, HudBuilder::At({0, 0.5f}, {24, 10}, {96, 96}), {1, 1, 1, 1}, IconSprite(1));
    // The name field, hidden until a message asks for a name; the end of
    // typing names the player. The field shows what is typed in the text on
    // its own object (a reference must point to a behaviour read before it),
    // under a light frame.
    UISelectable typing;
    UIListener entered = Call(names::kMessageBoxObject, "MessageBox", "OnNameEntered");
    const int field = hud.Add(names::kMessageNameField, panel, HudBuilder::At({0.5f, 0.5f}, {40, -50}, {400, 44}),
                              {UIText("", 24, {0, 0, 0, 1}, 3, false),
                               UIInputField(typing, names::kMessageNameField, {entered})},
                              true);
    hud.Picture("Name Frame", field, HudBuilder::Stretched(), {1, 1, 1, 0.3f});
    const int row = hud.Add(names::kMessageButtons, panel, HudBuilder::At({0.5f, 0}, {0, 12}, {900, 70}), {});
    for (int b = 0; b < kMessageButtonCount; ++b)
    {
        UIListener press = Call(names::kMessageBoxObject, "MessageBox", "OnButton");
        press.argument = UIListener::kInt;
        press.number = b;
        hud.Button(std::string(names::kMessageButtonPrefix) + std::to_string(b), row,
                   HudBuilder::At({0.5f, 0.5f}, {static_cast<float>(b - 1) * 300.0f, 0}, {280, 64}), press, "");
    }
}
} // namespace

std::vector<std::string> HudTermKeys()
{
    return {names::kTermOk, names::kTermGeneration};
}

void AddHudSprites(GameContent& content)
{
    uint32_t art = kHudArtSeed;
    std::vector<std::pair<std::string, std::string>> sprites;
    for (int r = 0; r < kRankCount; ++r)
        sprites.emplace_back(RankSprite(r), "");
    for (int i = 0; i < 7; ++i)
        sprites.emplace_back(IconSprite(i), "");
    for (int g = 0; g < 2; ++g)
        sprites.emplace_back(GenderSprite(g), "");
    AddSprites(content, art, "hud", sprites);
}

void AddHudContent(GameContent& content, ContentScene& game)
{
    ContentObject events;
    events.name = names::kEventSystemObject;
    events.behaviours = {UIEventSystem(), UIStandaloneInputModule()};
    game.objects.push_back(events);

    HudBuilder hud(game);
    ContentObject canvas;
    canvas.name = names::kHud;
    canvas.layer = kUiLayerNumber;
    canvas.rectTransform = tools::RectTransformSource{};
    canvas.canvas = tools::CanvasSource{};
    canvas.behaviours = {UIGraphicRaycaster(), UICanvasScaler(1, 1, {kReferenceWidth, kReferenceHeight}, 0.5f)};
    game.objects.push_back(canvas);
    const int root = static_cast<int>(game.objects.size()) - 1;

    // The parts the controller finds among the HUD root's children.
    AddCursorPanel(hud, root);
    // The marker of the tile the cursor shows lies on the map.
    ContentObject marker;
    marker.name = names::kMapCursorMarker;
    marker.position = {0, 0, -0.5f};
    marker.sprite = names::kMarkerSprite;
    game.objects.push_back(marker);
    ContentObject loot;
    loot.name = names::kHudLoot;
    loot.parent = root;
    loot.layer = kUiLayerNumber;
    loot.behaviours = {{"LootPresenter", {Reference("iconPrefab", "GameObject", {names::kLootIconPrefabPath}, false)}}};
    game.objects.push_back(loot);

    AddScorePanel(hud, root);
    const int round = hud.Add(names::kRoundPanel, root, HudBuilder::At({1, 1}, {-16, -16}, {220, 60}),
                              {Panel(2, false), UIImage({0, 0, 0, 0.5f}, {}, false)}, true);
    hud.Label("Round Label", round, HudBuilder::Stretched(), "", 24);
    hud.Button(names::kEnterButton, root, HudBuilder::At({1, 0}, {-16, 16}, {240, 80}),
               Call(names::kGameController, "MainGameController", "EnterPlayerTile"), "Enter", {Panel(2, false)});
    AddToast(hud, root);
    AddInventoryPanel(hud, root);
    hud.Add(names::kActionBar, root, HudBuilder::At({0.5f, 0}, {0, 16}, {300, 80}), {});
    AddPauseMenu(hud, root);
    AddMessageBox(hud, root);
    // Over everything: clear until the opening and the game's end fade it.
    hud.Add(names::kHudFader, root, HudBuilder::Stretched(), {{"ScreenFader", {}}, UIImage({1, 1, 1, 0}, {}, false)},
            true);

    for (const char* name : {names::kEnterButton, names::kRoundPanel, names::kMessageBoxObject,
                             names::kEventSystemObject, names::kServiceButtons, names::kMapCursorMarker,
                             names::kPickupCompanion, names::kCharacterSideBounce, names::kTileSideBounce})
        content.lookups.push_back({Lookup::kSceneObject, game.path, name});
}
} // namespace gamedata
