// The copied icons: the map cursor's icon for a character standing on the
// shown tile (a character icon that reports its click), the loot
// presenters' flying icon (a marker with the item's picture, its amount
// outlined below it, and a bounce) for the HUD and for the world UI root,
// and the town marker on that root. The root is a world-space canvas on the
// map's layer, so its markers stand at their targets' world positions
// without a pass through the screen.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
constexpr char kLootIconObject[] = "Loot Icon";

// The world canvas: 1280 x 720 reference units at a hundredth of a world
// unit each, drawn over every map tile and character of the default
// sorting layer (their orders stay below 10 000 + 500).
constexpr float kWorldUiScale = 0.01f;
constexpr int16_t kWorldUiSortingOrder = 30000;
constexpr float kWorldUiReferenceWidth = 1280.0f;
constexpr float kWorldUiReferenceHeight = 720.0f;

ContentObject IconObject(const std::string& name, int parent, std::array<float, 2> size,
                         std::vector<ContentBehaviour> behaviours, uint32_t layer = kUiLayerNumber)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    tools::RectTransformSource rect;
    rect.sizeDelta = size;
    o.rectTransform = rect;
    o.layer = layer;
    o.canvasRenderer = true;
    o.behaviours = std::move(behaviours);
    return o;
}

std::vector<ContentObject> OccupantIcon()
{
    UISelectable selectable;
    selectable.targetGraphic = names::kOccupantIconObject;
    selectable.targetGraphicClass = "Graphic";
    UIListener click;
    click.target = names::kOccupantIconObject;
    click.targetClass = "CharacterSlot";
    click.method = "OnClick";
    ContentBehaviour slot{"CharacterSlot", {}};
    slot.bases = {"SelectableIcon"};
    ContentBehaviour picture = UIImage({0.9f, 0.6f, 0.6f, 1});
    picture.bases = {"Graphic"};
    // Laid out in the cursor's icon row after the player's and the tile's icons.
    ContentObject icon = IconObject(names::kOccupantIconObject, -1, {64, 64},
                                    {slot, picture, UIButton(selectable, {click}), UILayoutElement(64, 64, 64, 64)});
    icon.rectTransform->anchorMin = {0, 0.5f};
    icon.rectTransform->anchorMax = {0, 0.5f};
    icon.rectTransform->pivot = {0, 0.5f};
    icon.rectTransform->anchoredPosition = {144, 0};
    return {icon};
}

std::vector<ContentObject> LootIcon(uint32_t layer, float rise)
{
    ContentBehaviour marker{"FocusHighlight", {Vector2("sizeFraction", 0.05f, 0.09f), Bool("startHidden", true),
                                               Vector2("offset", 0, rise)}};
    ContentBehaviour bounce{"ScaleBounce", {Float("peakScale", 1.3), Float("duration", 0.4), Float("loopInterval", 1.0),
                                            Bool("loopOnStart", false)}};
    std::vector<ContentObject> objects{
        IconObject(kLootIconObject, -1, {64, 64}, {marker, UIImage({1, 1, 1, 1}, {}, false), bounce}, layer)};
    ContentObject label =
        IconObject("Amount", 0, {120, 32}, {UIText("", 22, {1, 1, 1, 1}, 4, false), UIOutline()}, layer);
    label.rectTransform->anchorMin = {0.5f, 0};
    label.rectTransform->anchorMax = {0.5f, 0};
    label.rectTransform->pivot = {0.5f, 1};
    objects.push_back(label);
    return objects;
}

// A town's marker: a rose badge shown at full size from the start, half a
// unit above the town, its candidate count outlined over it and a pulse the
// town starts while a candidate is within the player's reach.
std::vector<ContentObject> TownMarker()
{
    ContentBehaviour marker{"FocusHighlight", {Vector2("sizeFraction", 0.045f, 0.08f), Bool("startHidden", false),
                                               Vector2("offset", 0, 0.45f)}};
    ContentBehaviour pulse{"ScaleBounce", {Float("peakScale", 1.2), Float("duration", 0.4), Float("loopInterval", 1.0),
                                           Bool("loopOnStart", false)}};
    std::vector<ContentObject> objects{IconObject(names::kTownMarkerObject, -1, {58, 58},
                                                  {marker, UIImage({0.95f, 0.45f, 0.6f, 1}, {}, false), pulse}, 0)};
    ContentObject count = IconObject(names::kTownMarkerCount, 0, {0, 0},
                                     {UIText("0", 40, {1, 1, 1, 1}, 4, false), UIOutline()}, 0);
    count.rectTransform->anchorMin = {0, 0};
    count.rectTransform->anchorMax = {1, 1};
    objects.push_back(count);
    return objects;
}
} // namespace

void AddHudIconPrefabs(GameContent& content)
{
    content.prefabs.push_back({names::kOccupantIconPrefabPath, OccupantIcon()});
    content.prefabs.push_back({names::kLootIconPrefabPath, LootIcon(kUiLayerNumber, 0)});
    // The world's icons rise from the character they grow at.
    content.prefabs.push_back({names::kWorldLootIconPrefabPath, LootIcon(0, 0.75f)});
    content.prefabs.push_back({names::kTownMarkerPrefabPath, TownMarker()});
    for (const char* path : {names::kOccupantIconPrefabPath, names::kLootIconPrefabPath,
                             names::kWorldLootIconPrefabPath, names::kTownMarkerPrefabPath})
        content.lookups.push_back({Lookup::kResource, "", path});
}

void AddWorldUiRoot(ContentScene& game)
{
    const int root = static_cast<int>(game.objects.size());
    ContentObject canvas;
    canvas.name = names::kSecondaryUi;
    tools::RectTransformSource rect;
    rect.sizeDelta = {kWorldUiReferenceWidth, kWorldUiReferenceHeight};
    rect.scale = {kWorldUiScale, kWorldUiScale, kWorldUiScale};
    canvas.rectTransform = rect;
    tools::CanvasSource source;
    source.renderMode = tools::kCanvasWorldSpace;
    source.sortingOrder = kWorldUiSortingOrder;
    canvas.canvas = source;
    // Its camera is the presenter's and so its markers' UI camera.
    canvas.canvasCamera = names::kMainCamera;
    // No raycaster: the markers take no presses, which reach the map.
    canvas.behaviours = {UICanvasScaler(0, 1, {kWorldUiReferenceWidth, kWorldUiReferenceHeight}, 0.5f)};
    game.objects.push_back(canvas);
    ContentObject presenter;
    presenter.name = names::kHudLoot;
    presenter.parent = root;
    tools::RectTransformSource filling;
    filling.anchorMin = {0, 0};
    filling.anchorMax = {1, 1};
    filling.sizeDelta = {0, 0};
    presenter.rectTransform = filling;
    presenter.behaviours.push_back(
        {"LootPresenter", {Reference("iconPrefab", "GameObject", {names::kWorldLootIconPrefabPath}, false)}});
    game.objects.push_back(presenter);
}
} // namespace gamedata
