#include "Game/Ui/StageNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <string>

namespace gamedata
{
namespace
{
namespace names = kvgame::names;

ContentObject EncounterObject(const std::string& name, int parent)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    return o;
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
    const int button = AddRectObject(scene, name, parent, position, {2, 0.8f},
                                     {UIImage({0.3f, 0.3f, 0.3f, 1}), UIButton(selectable, {listener})});
    AddRectObject(scene, names::kFleeButtonText, button, {0, 0}, {2, 0.8f},
                  {UIText(caption, 14, {1, 1, 1, 1}, 4, false)});
}

} // namespace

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

// The fight panel, dialog 2, under the dialogs object, with the stand
// marker and the dim backdrop beside it: its stage with the three marker
// rectangles, the two boards with their years views, the six bonus row
// lists in the order the panel takes them (the player's power, attack and
// defense, then the opponent's), the verdict and result texts, the stakes
// group, the fight and flee buttons and the audio source (the hit clips join
// once a scene's clips can lie beside the sound player's).
void AddEncounterContent(ContentScene& scene, int dialogs)
{
    AddRectObject(scene, names::kStandMarker, dialogs, {-4, -1}, {1, 1});
    AddRectObject(scene, names::kStageDim, dialogs, {0, 0}, {40, 24}, {UIImage({0, 0, 0, 0}, {}, false)});
    const int panel = static_cast<int>(scene.objects.size());
    ContentObject fight = EncounterObject(kFightPanelObject, dialogs);
    fight.audioSource = true;
    fight.behaviours.push_back({"FightPanel",
                                {Int("id", 2), Float("cameraZoom", 3.0), Color("dimColour", {0, 0, 0, 0.6f}),
                                 Color("strongColour", {0, 1, 0, 1}),
                                 Color("evenColour", {1, 0.92156863f, 0.015686275f, 1}),
                                 Color("weakColour", {1, 0, 0, 1}), Reference("hitClips", "AudioClip", {}, true)}});
    scene.objects.push_back(fight);
    const int stage = static_cast<int>(scene.objects.size());
    scene.objects.push_back(EncounterObject(names::kStageRoot, panel));
    // The player's fight point left of A's bottom-right corner, the
    // opponent's entry at B and its fight point at C.
    AddRectObject(scene, names::kFightMarkerA, stage, {-1, -1}, {1, 1});
    AddRectObject(scene, names::kFightMarkerB, stage, {6, -1}, {1, 1});
    AddRectObject(scene, names::kFightMarkerC, stage, {1, -1}, {1, 1});
    for (const char* board : {names::kPlayerBoard, names::kOpponentBoard})
    {
        const int index = static_cast<int>(scene.objects.size());
        scene.objects.push_back(EncounterObject(board, panel));
        scene.objects.push_back(EncounterObject(names::kYearsView, index));
    }
    for (const char* rows : {"Player Power Rows", "Player Attack Rows", "Player Defense Rows", "Opponent Power Rows",
                             "Opponent Attack Rows", "Opponent Defense Rows"})
    {
        ContentObject list = EncounterObject(rows, panel);
        list.behaviours.push_back({"CountWidgetList", {Reference("widgetPrefab", "GameObject", {}, false)}});
        scene.objects.push_back(list);
    }
    AddRectObject(scene, names::kVerdictText, panel, {0, 2.5f}, {6, 0.8f}, {UIText("", 18, {1, 1, 1, 1}, 4, false)});
    AddRectObject(scene, names::kResultText, panel, {0, 1.5f}, {6, 0.8f}, {UIText("", 22, {1, 1, 1, 1}, 4, false)});
    scene.objects.push_back(EncounterObject(names::kStakesGroup, panel));
    EncounterButton(scene, names::kFightButton, panel, {-1.5f, -3}, "OnFightButton", "Fight");
    EncounterButton(scene, names::kFleeButton, panel, {1.5f, -3}, "Flee", "");
}
} // namespace gamedata
