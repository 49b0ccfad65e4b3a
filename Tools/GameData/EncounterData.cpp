#include "Game/Core/SceneNames.h"
#include "Game/Ui/StageNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace
{
namespace names = kvgame::names;

constexpr std::array<float, 4> kWhite = {1, 1, 1, 1};
constexpr std::array<float, 4> kBoardColour = {0, 0, 0, 0.5f};

ContentObject EncounterObject(const std::string& name, int parent)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

ContentBehaviour EncounterBounce()
{
    return {"ScaleBounce",
            {Float("peakScale", 1.2), Float("duration", 0.3), Float("loopInterval", 1.0), Bool("loopOnStart", false)}};
}

// A rect that fills its parent.
int AddFilling(ContentScene& scene, const std::string& name, int parent, std::vector<ContentBehaviour> behaviours = {})
{
    const int index = AddRectObject(scene, name, parent, {0, 0}, {0, 0}, std::move(behaviours));
    scene.objects[static_cast<size_t>(index)].rectTransform->anchorMin = {0, 0};
    scene.objects[static_cast<size_t>(index)].rectTransform->anchorMax = {1, 1};
    return index;
}

// A button that calls the fight panel's `method`, with its caption.
void EncounterButton(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position,
                     const std::string& method, const std::string& caption)
{
    UISelectable selectable;
    selectable.targetGraphic = name;
    UIListener listener;
    listener.target = kFightPanelObject;
    listener.targetClass = "FightPanel";
    listener.method = method;
    const int button = AddRectObject(scene, name, parent, position, {200, 64},
                                     {UIImage({0.3f, 0.3f, 0.3f, 1}), UIButton(selectable, {listener})});
    AddRectObject(scene, names::kFleeButtonText, button, {0, 0}, {200, 64},
                  {UIText(caption, 28, kWhite, 4, false)});
}

// A number with its icon that items fly from and to: the icon's image, its
// bounce and the text child with its outline; 48 x 48 of the canvas's reference while shown.
void EncounterLabel(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position)
{
    const int label = AddRectObject(scene, name, parent, position, {48, 48},
                                    {UIImage(kWhite, {}, false), EncounterBounce(),
                                     {"FocusHighlight",
                                      {{"Vector2f", "sizeFraction", 0, {0.0375, 0.0667}},
                                       Bool("startHidden", false),
                                       {"Vector2f", "offset", 0, {0, 0}}}}});
    AddRectObject(scene, "Number", label, {120, 0}, {180, 48}, {UIText("", 30, kWhite, 3, false), UIOutline()});
}

// A side's years of life, bound to its fighter when the panel shows.
void EncounterYears(ContentScene& scene, int board, std::array<float, 2> position)
{
    AddRectObject(scene, names::kYearsView, board, position, {200, 40},
                  {{"LifespanLabel",
                    {Text("propertyName", names::kLifespanProperty), Reference("bounce", "ScaleBounce", {}, false),
                     Reference("flasher", "SpriteFlasher", {}, false), Reference("flashTarget", "Component", {}, false),
                     {"ColorRGBA", "flashColour", 0, {1, 0, 0, 1}}, {"ColorRGBA", "warningColor", 0, {1, 0.5, 0.5, 1}},
                     ObjectReference("graphic", "Graphic", "")}},
                   UIText("", 26, kWhite, 4, false), EncounterBounce()});
}

} // namespace

void AddStageBadge(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position)
{
    EncounterLabel(scene, name, parent, position);
}

int AddRectObject(ContentScene& scene, const std::string& name, int parent, std::array<float, 2> position,
                  std::array<float, 2> size, std::vector<ContentBehaviour> behaviours)
{
    ContentObject o = EncounterObject(name, parent);
    tools::RectTransformSource rect;
    rect.anchoredPosition = position;
    rect.sizeDelta = size;
    o.rectTransform = rect;
    o.canvasRenderer = !behaviours.empty();
    o.behaviours = std::move(behaviours);
    scene.objects.push_back(std::move(o));
    return static_cast<int>(scene.objects.size()) - 1;
}

// The count widget row of the fight's bonus lists (the piece's icon, the
// marker with the stat's picture and the range, the caption), built in a
// scene of its own and kept as a prefab.
void AddEncounterPrefabs(GameContent& content)
{
    ContentScene row;
    const int widget = AddRectObject(row, kCountWidgetObject, -1, {0, 0}, {300, 48}, {{"CountWidget", {}}});
    row.objects[static_cast<size_t>(widget)].canvasRenderer = false;
    AddRectObject(row, names::kCountIcon, widget, {-120, 0}, {48, 48}, {UIImage(kWhite, {}, false)});
    EncounterLabel(row, "Marker", widget, {-60, 0});
    AddRectObject(row, names::kCountLabel, widget, {110, 0}, {120, 48}, {UIText("", 24, kWhite, 3, false)});
    content.prefabs.push_back({kCountWidgetPrefabPath, row.objects});
}

void MakeDialogCanvas(ContentObject& dialogs)
{
    dialogs.rectTransform = tools::RectTransformSource{};
    tools::CanvasSource canvas;
    canvas.renderMode = tools::kCanvasScreenSpaceCamera;
    canvas.planeDistance = kDialogPlaneDistance;
    canvas.sortingLayerID = kStageSortingLayerID;
    dialogs.canvas = canvas;
    dialogs.canvasCamera = names::kMainCamera;
    dialogs.behaviours.push_back(UIGraphicRaycaster());
    dialogs.behaviours.push_back(UICanvasScaler(1, 1, {kDialogReferenceWidth, kDialogReferenceHeight}, 0.5f));
}

// The fight panel, dialog 2, under the dialogs canvas, with the stand
// marker and the dim backdrop beside it: its stage with the three marker
// rectangles and the penalty label, the two boards (the second holds both
// number labels), the six bonus row lists in the order the panel takes
// them (the player's power, attack and defense, then the opponent's), the
// verdict and result texts, the stakes group, the fight and flee buttons,
// the camera shake its hits start, and the audio source with the five hit
// clips (short high tones of their own). Positions are in the canvas's
// reference pixels, from its centre.
void AddEncounterContent(GameContent& content, ContentScene& scene, int dialogs)
{
    std::vector<std::string> hitClips;
    for (int n = 0; n < kHitClipCount; ++n)
    {
        std::string name = std::string(kHitClipPrefix) + std::to_string(n);
        content.clips.push_back({name, 1500.0 + 150.0 * n, 0.15});
        hitClips.push_back(std::move(name));
    }
    AddRectObject(scene, names::kStandMarker, dialogs, {-520, -230}, {80, 80});
    AddFilling(scene, names::kStageDim, dialogs, {UIImage({0, 0, 0, 0}, {}, false)});
    const int panel = static_cast<int>(scene.objects.size());
    ContentObject fight = EncounterObject(kFightPanelObject, dialogs);
    fight.audioSource = true;
    // The panel moves with the camera: its hits sound as a UI's do.
    fight.audioFlat = true;
    fight.behaviours.push_back({"FightPanel",
                                {Int("id", 2), Float("cameraZoom", 3.0), Color("dimColour", {0, 0, 0, 0.6f}),
                                 Color("strongColour", {0, 1, 0, 1}),
                                 Color("evenColour", {1, 0.92156863f, 0.015686275f, 1}),
                                 Color("weakColour", {1, 0, 0, 1}), Reference("hitClips", "AudioClip", hitClips, true)}});
    fight.behaviours.push_back({"CameraShake", {}});
    scene.objects.push_back(fight);
    tools::RectTransformSource filling;
    filling.anchorMin = {0, 0};
    filling.anchorMax = {1, 1};
    filling.sizeDelta = {0, 0};
    scene.objects.back().rectTransform = filling;
    const int stage = AddFilling(scene, names::kStageRoot, panel);
    // The floor the fighters stand on shows the town skin's backdrop.
    const int backdrops = AddFilling(scene, names::kStageBackdropImages, stage);
    AddRectObject(scene, "Floor", backdrops, {0, -190}, {1000, 240}, {UIImage(kWhite, {}, false)});
    // The player's fight point left of A's bottom-right corner, the
    // opponent's entry at B and its fight point at C.
    AddRectObject(scene, names::kFightMarkerA, stage, {-110, -230}, {80, 80});
    AddRectObject(scene, names::kFightMarkerB, stage, {600, -230}, {80, 80});
    AddRectObject(scene, names::kFightMarkerC, stage, {110, -230}, {80, 80});
    EncounterLabel(scene, names::kPenaltyLabel, stage, {-60, 40});
    const int playerBoard = AddRectObject(scene, names::kPlayerBoard, panel, {-400, 290}, {400, 100},
                                          {UIImage(kBoardColour, {}, false)});
    EncounterYears(scene, playerBoard, {0, 20});
    const int opponentBoard = AddRectObject(scene, names::kOpponentBoard, panel, {400, 290}, {400, 100},
                                            {UIImage(kBoardColour, {}, false)});
    EncounterYears(scene, opponentBoard, {0, 20});
    // Both numbers lie on the second board: the player's under the first.
    EncounterLabel(scene, "Player Number", opponentBoard, {-900, -30});
    EncounterLabel(scene, "Opponent Number", opponentBoard, {-100, -30});
    // Each list stacks its rows from its top.
    const std::array<float, 2> rowPlaces[] = {{-400, 150}, {-400, 50}, {-400, -50}, {400, 150}, {400, 50}, {400, -50}};
    const char* rowLists[] = {"Player Power Rows",   "Player Attack Rows",   "Player Defense Rows",
                              "Opponent Power Rows", "Opponent Attack Rows", "Opponent Defense Rows"};
    for (int i = 0; i < 6; ++i)
        AddRectObject(scene, rowLists[i], panel, rowPlaces[i], {300, 100},
                      {{"CountWidgetList", {Reference("widgetPrefab", "GameObject", {kCountWidgetPrefabPath}, false)}},
                       UIVerticalLayoutGroup(2)});
    AddRectObject(scene, names::kVerdictText, panel, {0, 120}, {600, 50},
                  {UIText("", 32, kWhite, 4, false), EncounterBounce()});
    AddRectObject(scene, names::kResultText, panel, {0, 190}, {600, 60},
                  {UIText("", 40, kWhite, 4, false), EncounterBounce(), {"SpriteFlasher", {}}});
    AddRectObject(scene, names::kStakesGroup, panel, {0, 80}, {600, 120});
    EncounterButton(scene, names::kFightButton, panel, {-120, -320}, "OnFightButton", "Fight");
    EncounterButton(scene, names::kFleeButton, panel, {120, -320}, "Flee", "");
}
} // namespace gamedata
