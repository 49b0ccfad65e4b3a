// The HUD's copied icons: the map cursor's icon for a character standing on
// the shown tile (a character icon that reports its click) and the loot
// presenter's flying icon (a marker with the item's picture, its amount
// outlined below it, and a bounce).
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
constexpr char kOccupantIconObject[] = "Occupant Icon";
constexpr char kLootIconObject[] = "Loot Icon";

ContentObject IconObject(const std::string& name, int parent, std::array<float, 2> size,
                         std::vector<ContentBehaviour> behaviours)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    tools::RectTransformSource rect;
    rect.sizeDelta = size;
    o.rectTransform = rect;
    o.canvasRenderer = true;
    o.behaviours = std::move(behaviours);
    return o;
}

std::vector<ContentObject> OccupantIcon()
{
    UISelectable selectable;
    selectable.targetGraphic = kOccupantIconObject;
    selectable.targetGraphicClass = "Graphic";
    UIListener click;
    click.target = kOccupantIconObject;
    click.targetClass = "CharacterSlot";
    click.method = "OnClick";
    ContentBehaviour slot{"CharacterSlot", {}};
    slot.bases = {"SelectableIcon"};
    ContentBehaviour picture = UIImage({0.9f, 0.6f, 0.6f, 1});
    picture.bases = {"Graphic"};
    // Placed in the icon row after the player's and the tile's icons.
    ContentObject icon = IconObject(kOccupantIconObject, -1, {64, 64},
                                    {slot, picture, UIButton(selectable, {click})});
    icon.rectTransform->anchorMin = {0, 0.5f};
    icon.rectTransform->anchorMax = {0, 0.5f};
    icon.rectTransform->pivot = {0, 0.5f};
    icon.rectTransform->anchoredPosition = {144, 0};
    return {icon};
}

std::vector<ContentObject> LootIcon()
{
    ContentBehaviour marker{"FocusHighlight",
                            {Vector2("sizeFraction", 0.05f, 0.09f), Bool("startHidden", true), Vector2("offset", 0, 0)}};
    ContentBehaviour bounce{"ScaleBounce", {Float("peakScale", 1.3), Float("duration", 0.4), Float("loopInterval", 1.0),
                                            Bool("loopOnStart", false)}};
    std::vector<ContentObject> objects{
        IconObject(kLootIconObject, -1, {64, 64}, {marker, UIImage({1, 1, 1, 1}, {}, false), bounce})};
    ContentObject label = IconObject("Amount", 0, {120, 32}, {UIText("", 22, {1, 1, 1, 1}, 4, false), UIOutline()});
    label.rectTransform->anchorMin = {0.5f, 0};
    label.rectTransform->anchorMax = {0.5f, 0};
    label.rectTransform->pivot = {0.5f, 1};
    objects.push_back(label);
    return objects;
}
} // namespace

void AddHudIconPrefabs(GameContent& content)
{
    content.prefabs.push_back({names::kOccupantIconPrefabPath, OccupantIcon()});
    content.prefabs.push_back({names::kLootIconPrefabPath, LootIcon()});
    for (const char* path : {names::kOccupantIconPrefabPath, names::kLootIconPrefabPath})
        content.lookups.push_back({Lookup::kResource, "", path});
}
} // namespace gamedata
