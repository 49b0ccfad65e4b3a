#include "Game/Ui/StageNames.h"
#include "Tools/GameData/GameData.h"

namespace gamedata
{
namespace
{
ContentObject EncounterObject(const std::string& name, int parent)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

FieldValue EncounterColour(const std::string& name, std::vector<double> rgba)
{
    return {"ColorRGBA", name, 0, std::move(rgba)};
}
} // namespace

// The fight panel, dialog 2, under the dialogs object: its stage, the two
// boards, the six bonus row lists in the order the panel takes them (the
// player's power, attack and defense, then the opponent's), the stakes
// group and the two buttons. The UI parts (marker rectangles, texts, labels,
// the row and icon prefabs) join once the tool writes UI objects.
void AddEncounterContent(ContentScene& scene, int dialogs)
{
    const int panel = static_cast<int>(scene.objects.size());
    ContentObject fight = EncounterObject(kFightPanelObject, dialogs);
    fight.behaviours.push_back(
        {"FightPanel",
         {Int("id", 2), Float("cameraZoom", 3.0), EncounterColour("dimColour", {0, 0, 0, 0.6}),
          EncounterColour("strongColour", {0, 1, 0, 1}), EncounterColour("evenColour", {1, 0.92156863, 0.015686275, 1}),
          EncounterColour("weakColour", {1, 0, 0, 1}), Reference("hitClips", "AudioClip", {}, true)}});
    scene.objects.push_back(fight);
    scene.objects.push_back(EncounterObject(kvgame::names::kStageRoot, panel));
    scene.objects.push_back(EncounterObject(kvgame::names::kPlayerBoard, panel));
    scene.objects.push_back(EncounterObject(kvgame::names::kOpponentBoard, panel));
    for (const char* rows : {"Player Power Rows", "Player Attack Rows", "Player Defense Rows", "Opponent Power Rows",
                             "Opponent Attack Rows", "Opponent Defense Rows"})
    {
        ContentObject list = EncounterObject(rows, panel);
        list.behaviours.push_back({"CountWidgetList", {Reference("widgetPrefab", "GameObject", {}, false)}});
        scene.objects.push_back(list);
    }
    for (const char* part : {kvgame::names::kStakesGroup, kvgame::names::kFightButton, kvgame::names::kFleeButton})
        scene.objects.push_back(EncounterObject(part, panel));
}
} // namespace gamedata
