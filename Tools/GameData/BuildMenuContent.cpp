// The HUD's build menu: a panel that slides up from the bottom edge while
// the player stands on a building plot, with its title above the row the
// options are laid out in, and the prefab of one option: a button of the
// kind's icon with its two price tags (the generation that unlocks the
// kind, and the price in gold), each a picture with its number over it and
// a bounce, and the tooltip that names the kind.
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
constexpr char kOptionObject[] = "Build Option";
constexpr float kOptionSize = 96.0f;
constexpr float kOptionSpacing = 8.0f;
constexpr int kMaxOptions = 6;

tools::RectTransformSource RectAt(std::array<float, 2> anchor, std::array<float, 2> position,
                                  std::array<float, 2> size)
{
    tools::RectTransformSource rect;
    rect.anchorMin = anchor;
    rect.anchorMax = anchor;
    rect.pivot = anchor;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    return rect;
}
tools::RectTransformSource Filling()
{
    tools::RectTransformSource rect;
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    return rect;
}

ContentObject UiObject(const std::string& name, int parent, const tools::RectTransformSource& rect,
                       std::vector<ContentBehaviour> behaviours, bool graphic)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    o.layer = kUiLayerNumber;
    o.rectTransform = rect;
    o.canvasRenderer = graphic;
    o.behaviours = std::move(behaviours);
    return o;
}

ContentBehaviour TagBounce()
{
    return {"ScaleBounce",
            {Float("peakScale", 1.3), Float("duration", 0.4), Float("loopInterval", 1.0), Bool("loopOnStart", false)}};
}

// One option: the button calls its own choice; the tags sit on the icon's
// lower corners, and only one of them is shown at a time.
std::vector<ContentObject> OptionObjects()
{
    // A prefab's button names its picture by the graphic base, as the
    // stored reference of a prefab reads.
    UISelectable selectable;
    selectable.targetGraphic = kOptionObject;
    selectable.targetGraphicClass = "Graphic";
    ContentBehaviour picture = UIImage({0.25f, 0.3f, 0.45f, 1});
    picture.bases = {"Graphic"};
    UIListener choose;
    choose.target = kOptionObject;
    choose.targetClass = "BuildOption";
    choose.method = "Choose";
    std::vector<ContentObject> objects;
    objects.push_back(UiObject(
        kOptionObject, -1, RectAt({0, 0.5f}, {0, 0}, {kOptionSize, kOptionSize}),
        {{"BuildOption", {Reference("demolishSprite", "Sprite", {names::kTileSpriteNames[6]}, false)}},
         {"TooltipSource", {Text("text", ""), Bool("localize", false), Float("sideOffset", 0)}},
         picture, UIButton(selectable, {choose}),
         UILayoutElement(kOptionSize, kOptionSize, kOptionSize, kOptionSize)},
        true));
    objects.push_back(UiObject(names::kBuildOptionIcon, 0, RectAt({0.5f, 0.5f}, {0, 6}, {72, 72}),
                               {UIImage({1, 1, 1, 1}, {}, false)}, true));
    const auto tag = [&objects](const char* name, std::array<float, 2> corner, const std::array<float, 4>& color)
    {
        const int index = static_cast<int>(objects.size());
        objects.push_back(UiObject(name, 0, RectAt(corner, {0, 0}, {44, 28}),
                                   {UIImage(color, names::kMarkerSprite, false), TagBounce()}, true));
        objects.push_back(UiObject(std::string(name) + " Text", index, Filling(),
                                   {UIText("", 18, {1, 1, 1, 1}, 4, false), UIOutline()}, true));
    };
    tag(names::kBuildOptionGeneration, {0, 0}, {0.6f, 0.4f, 0.9f, 1});
    tag(names::kBuildOptionCost, {1, 0}, {0.9f, 0.75f, 0.2f, 1});
    return objects;
}
} // namespace

std::vector<std::string> AddBuildMenuContent(GameContent& content, ContentScene& game)
{
    int hud = -1;
    for (size_t i = 0; i < game.objects.size(); ++i)
        if (game.objects[i].name == names::kHud)
            hud = static_cast<int>(i);
    const float width = kMaxOptions * kOptionSize + (kMaxOptions - 1) * kOptionSpacing + 32.0f;
    // Active in the scene, so the controller finds it and it sets itself up;
    // its panel hides it at the start.
    const int menu = static_cast<int>(game.objects.size());
    game.objects.push_back(UiObject(
        names::kBuildMenu, hud, RectAt({0.5f, 0}, {0, 112}, {width, 160}),
        {{"BuildMenu", {Reference("optionPrefab", "GameObject", {names::kBuildOptionPrefabPath}, false)}},
         {"PanelAnimator", {Int("side", 3), Bool("startVisible", false), Bool("slideInOnStart", false)}},
         UIImage({0, 0, 0, 0.6f}, {}, false)},
        true));
    // The title is the menu's first text; the options' texts come after it.
    game.objects.push_back(UiObject("Build Title", menu, RectAt({0.5f, 1}, {0, -6}, {width - 16, 36}),
                                    {UIText("", 24, {1, 1, 1, 1}, 4, false)}, true));
    game.objects.push_back(UiObject(names::kBuildOptions, menu, RectAt({0.5f, 0}, {0, 12}, {width - 32, kOptionSize}),
                                    {UIHorizontalLayoutGroup(kOptionSpacing, 4)}, false));

    content.prefabs.push_back({names::kBuildOptionPrefabPath, OptionObjects()});
    content.lookups.push_back({Lookup::kResource, "", names::kBuildOptionPrefabPath});
    content.lookups.push_back({Lookup::kSceneObject, game.path, names::kBuildMenu});
    return {"Build/TitleEmpty", "Build/TitleBuilt", "Build/LockedTitle", "Build/LockedText", "Build/PoorTitle",
            "Build/PoorText"};
}
} // namespace gamedata
