#include "Game/Core/SceneNames.h"
#include "Game/Ui/StageNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gamedata
{
namespace
{
namespace names = kvgame::names;

ContentObject MarriageObject(const std::string& name, int parent)
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    return o;
}

// The bounce of the town picture and the info line.
ContentBehaviour StageBounce()
{
    return {"ScaleBounce",
            {Float("peakScale", 1.2), Float("duration", 0.3), Float("loopInterval", 1.0), Bool("loopOnStart", false)}};
}

// A white line of text, centred.
ContentBehaviour MarriageText()
{
    return UIText("", 14, {1, 1, 1, 1}, 4, false);
}

// A button calling `method` of the component of `targetClass` on the object
// named `target`, with an int argument when `argument` is not negative.
ContentBehaviour MarriageButton(const std::string& target, const std::string& targetClass, const std::string& method,
                                int argument = -1)
{
    UIListener call;
    call.target = target;
    call.targetClass = targetClass;
    call.method = method;
    if (argument >= 0)
    {
        call.argument = UIListener::kInt;
        call.number = argument;
    }
    return UIButton(UISelectable{}, {call});
}
} // namespace

// The marriage screen, dialog 1, under the dialogs object: its stage, the
// town picture and the info line, the scene group with the badges' captions,
// the candidate and goods panels, the wedding panel, and the prize board
// with its counter labels and twenty prize cards. Its five wedding sounds
// are tones, one per score band. The scene's tooltip box stands beside
// it. The stand and the three slots are rectangles of the stage, the slots
// buttons choosing their candidate; the board has an automatic-pick button.
void AddMarriageContent(GameContent& content, ContentScene& scene, int dialogs)
{
    std::vector<std::string> clips;
    for (int b = 0; b < 5; ++b)
    {
        const std::string name = std::string(names::kWeddingClipPrefix) + std::to_string(b);
        content.clips.push_back({name, 523.25 + 130.0 * b, 0.4});
        clips.push_back(name);
    }
    const int panel = static_cast<int>(scene.objects.size());
    ContentObject screen = MarriageObject(names::kMarriagePanelObject, dialogs);
    screen.audioSource = true;
    screen.behaviours.push_back({"MarriageScreen",
                                 {Int("id", 1), Float("cameraZoom", 3.0),
                                  {"ColorRGBA", "dimColour", 0, {0, 0, 0, 0.6}},
                                  Reference("weddingClips", "AudioClip", clips, true)}});
    scene.objects.push_back(screen);
    const int stage = static_cast<int>(scene.objects.size());
    scene.objects.push_back(MarriageObject(names::kStageRoot, panel));
    // The town type's picture, which the prizes fly to, and the line of the
    // sequences above the stand.
    AddRectObject(scene, names::kMarriagePicture, stage, {4.5f, 0.5f}, {2.0f, 2.0f},
                  {UIImage(), StageBounce()});
    AddRectObject(scene, names::kMarriageInfo, stage, {0, 2.5f}, {8.0f, 1.0f},
                  {MarriageText(), StageBounce()});
    // Where the player waits, and the three candidates' places: each a
    // button choosing its slot, with the affordable marker, the selection
    // frame and the absent marker.
    AddRectObject(scene, names::kMarriageStand, stage, {-3.5f, -1.0f}, {1.0f, 1.0f}, {});
    for (int i = 0; i < 3; ++i)
    {
        const int slot = AddRectObject(scene, names::kMarriageSlots[i], stage, {-1.0f + 2.0f * i, -0.5f}, {1.5f, 2.0f},
                                       {UIImage({1, 1, 1, 0}),
                                        MarriageButton(names::kMarriagePanelObject, "MarriageScreen", "Select", i)});
        scene.objects.push_back(MarriageObject(names::kMarriageSlotMarker, slot));
        for (const char* part : {names::kMarriageSlotFrame, names::kMarriageSlotAbsent})
            AddRectObject(scene, part, slot, {0, 0}, {1.5f, 2.0f}, {UIImage({1, 1, 1, 0.5f}, {}, false)});
    }
    const int group = static_cast<int>(scene.objects.size());
    scene.objects.push_back(MarriageObject(names::kMarriageSceneGroup, panel));
    AddRectObject(scene, names::kMarriagePriceCaption, group, {2.5f, -2.5f}, {2.0f, 0.5f}, {MarriageText()});
    AddRectObject(scene, names::kMarriageOwnCaption, group, {-2.5f, -2.5f}, {2.0f, 0.5f}, {MarriageText()});
    scene.objects.push_back(MarriageObject(names::kMarriageYears, group));
    scene.objects.push_back(MarriageObject(names::kMarriageCurtain, panel));
    AddRectObject(scene, names::kMarriageTitle, panel, {0, 3.5f}, {8.0f, 0.8f}, {MarriageText()});
    // The candidate's details: the headline and the wedding score's badge.
    ContentObject candidates = MarriageObject(names::kCandidatePanelObject, panel);
    candidates.behaviours.push_back({"CandidatePanel", {}});
    const int details = static_cast<int>(scene.objects.size());
    scene.objects.push_back(candidates);
    AddRectObject(scene, names::kCandidateTitle, details, {-5.5f, 2.0f}, {3.0f, 1.0f}, {MarriageText()});
    int step = static_cast<int>(scene.objects.size());
    scene.objects.push_back(MarriageObject(names::kCandidateScoreGroup, details));
    const std::string path = names::kCandidateScorePath;
    for (size_t from = 0; from <= path.size();)
    {
        const size_t to = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, to - from);
        if (to == path.size())
            AddRectObject(scene, part, step, {-5.5f, 1.0f}, {2.0f, 0.5f}, {MarriageText()});
        else
        {
            scene.objects.push_back(MarriageObject(part, step));
            step = static_cast<int>(scene.objects.size()) - 1;
        }
        from = to + 1;
    }
    ContentObject goods = MarriageObject(names::kGoodsPanelObject, panel);
    goods.behaviours.push_back({"TownGoodsPanel", {Bool("typeMode", false)}});
    scene.objects.push_back(goods);
    ContentObject wedding = MarriageObject(names::kMarriageWeddingPanel, panel);
    wedding.active = false;
    scene.objects.push_back(wedding);

    const int board = static_cast<int>(scene.objects.size());
    ContentObject prizes = MarriageObject(names::kMarriagePrizeBoard, panel);
    prizes.behaviours.push_back({"PrizeBoard", {}});
    prizes.behaviours.push_back(
        {"PanelAnimator", {Int("side", 3), Bool("startVisible", false), Bool("slideInOnStart", false)}});
    scene.objects.push_back(prizes);
    const int labels = static_cast<int>(scene.objects.size());
    scene.objects.push_back(MarriageObject(names::kPrizeLabels, board));
    for (const char* label : {names::kPrizePicksLabel, names::kPrizeValuablesLabel, names::kPrizeEquipmentLabel})
        scene.objects.push_back(MarriageObject(label, labels));
    scene.objects.push_back(MarriageObject(names::kPrizeBoardTitle, board));
    AddRectObject(scene, names::kPrizeAutoPick, board, {0, -3.0f}, {2.0f, 0.6f},
                  {UIImage({0.3f, 0.3f, 0.3f, 1}), MarriageButton(names::kMarriagePrizeBoard, "PrizeBoard", "AutoPick")});
    for (int i = 0; i < 20; ++i)
    {
        ContentObject card = MarriageObject(std::string(names::kPrizeCardPrefix) + std::to_string(i), board);
        card.behaviours.push_back(
            {"ChestButton", {Bool("isInteractable", true), Reference("openSprite", "Sprite", {}, false)}});
        scene.objects.push_back(card);
    }
    // The scene's tooltip box, hidden until a source asks for it.
    ContentObject tooltip = MarriageObject(names::kTooltipObject, -1);
    tooltip.behaviours.push_back({"Tooltip", {}});
    scene.objects.push_back(tooltip);
}
} // namespace gamedata
