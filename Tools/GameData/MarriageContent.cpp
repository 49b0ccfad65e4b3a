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
    return UIText("", 28, {1, 1, 1, 1}, 4, false);
}

// A rect that fills its parent, so the canvas's pixels reach its children.
int MarriageFilling(ContentScene& scene, const std::string& name, int parent,
                    std::vector<ContentBehaviour> behaviours = {})
{
    const int index = AddRectObject(scene, name, parent, {0, 0}, {0, 0}, std::move(behaviours));
    scene.objects[static_cast<size_t>(index)].rectTransform->anchorMin = {0, 0};
    scene.objects[static_cast<size_t>(index)].rectTransform->anchorMax = {1, 1};
    return index;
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

// The terms the marriage screen, its prize board and sequences, the goods
// panel and the gallery look up.
std::vector<std::string> MarriageTermKeys()
{
    std::vector<std::string> keys = {names::kMarriageLevelTerm,         names::kMarriageScoreTerm,
                                     names::kMarriageServiceTitleTerm,  names::kMarriageServiceTextTerm,
                                     names::kMarriageNameTitleTerm,     names::kMarriageNameButtonTerm,
                                     names::kMarriageNewGenerationTerm, names::kMarriagePracticeOrdinalTerm,
                                     names::kMarriageGenerationTerm,    names::kMarriageNoticeTitleTerm,
                                     names::kMarriageNoticeTextTerm,    names::kMarriageRewardTitleTerm,
                                     names::kMarriageRewardTextTerm,    names::kPrizePicksTerm,
                                     names::kPrizeValuablesTerm,        names::kPrizeEquipmentTerm,
                                     names::kGoodsRewardPatternTerm,    names::kGoodsNoRewardTerm,
                                     names::kGalleryPageTerm,           names::kGalleryLockedTerm,
                                     names::kGalleryLockedTextTerm,     names::kGalleryRankTerm,
                                     names::kGalleryUnlockedTerm};
    keys.insert(keys.end(), std::begin(names::kMarriageServiceButtonTerms),
                std::end(names::kMarriageServiceButtonTerms));
    return keys;
}

// The marriage screen, dialog 1, under the dialogs object: its stage, the
// town picture and the info line, the scene group with the badges' captions,
// the candidate and goods panels, the wedding panel, and the prize board
// with its counter labels and twenty prize cards. Positions are in the
// dialogs canvas's reference pixels, from its centre; the two badges under
// the scene group take their size from that canvas. Its five wedding sounds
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
    const int panel = MarriageFilling(scene, names::kMarriagePanelObject, dialogs,
                                      {{"MarriageScreen",
                                        {Int("id", 1),
                                         Float("cameraZoom", 3.0),
                                         {"ColorRGBA", "dimColour", 0, {0, 0, 0, 0.6}},
                                         Reference("weddingClips", "AudioClip", clips, true)}}});
    scene.objects[static_cast<size_t>(panel)].audioSource = true;
    scene.objects[static_cast<size_t>(panel)].canvasRenderer = false;
    const int stage = MarriageFilling(scene, names::kStageRoot, panel);
    // The town type's picture, which the prizes fly to, and the line of the
    // sequences above the stand.
    AddRectObject(scene, names::kMarriagePicture, stage, {470, -150}, {200, 200},
                  {UIImage(), StageBounce(), MarriageButton(names::kMarriagePanelObject, "MarriageScreen", "Select", 3)});
    AddRectObject(scene, names::kMarriageInfo, stage, {0, 220}, {900, 60}, {MarriageText(), StageBounce()});
    // Where the player waits, and the three candidates' places: each a
    // button choosing its slot, with the affordable marker, the selection
    // frame and the absent marker.
    AddRectObject(scene, names::kMarriageStand, stage, {-470, -230}, {80, 80}, {});
    for (int i = 0; i < 3; ++i)
    {
        const int slot = AddRectObject(
            scene, names::kMarriageSlots[i], stage, {-200.0f + 180.0f * i, -160}, {150, 200},
            {UIImage({1, 1, 1, 0}), MarriageButton(names::kMarriagePanelObject, "MarriageScreen", "Select", i)});
        AddRectObject(scene, names::kMarriageSlotMarker, slot, {0, 120}, {30, 30},
                      {UIImage({1, 0.85f, 0.2f, 1}, {}, false)});
        for (const char* part : {names::kMarriageSlotFrame, names::kMarriageSlotAbsent})
            AddRectObject(scene, part, slot, {0, 0}, {150, 200}, {UIImage({1, 1, 1, 0.5f}, {}, false)});
    }
    const int group = MarriageFilling(scene, names::kMarriageSceneGroup, panel);
    // What the candidate asks for on the right, what the player has of it
    // on the left, each badge under its caption.
    AddRectObject(scene, names::kMarriagePriceCaption, group, {330, -240}, {300, 40}, {MarriageText()});
    AddRectObject(scene, names::kMarriageOwnCaption, group, {-330, -240}, {300, 40}, {MarriageText()});
    AddStageBadge(scene, names::kMarriagePriceBadge, group, {280, -300});
    AddStageBadge(scene, names::kMarriageOwnBadge, group, {-380, -300});
    scene.objects.push_back(MarriageObject(names::kMarriageYears, group));
    MarriageFilling(scene, names::kMarriageCurtain, panel);
    AddRectObject(scene, names::kMarriageTitle, panel, {0, 300}, {900, 60}, {MarriageText()});
    // The candidate's details: the headline and the wedding score's badge.
    const int details = MarriageFilling(scene, names::kCandidatePanelObject, panel, {{"CandidatePanel", {}}});
    scene.objects[static_cast<size_t>(details)].canvasRenderer = false;
    AddRectObject(scene, names::kCandidateTitle, details, {-380, 150}, {420, 100}, {MarriageText()});
    int step = MarriageFilling(scene, names::kCandidateScoreGroup, details);
    const std::string path = names::kCandidateScorePath;
    for (size_t from = 0; from <= path.size();)
    {
        const size_t to = std::min(path.find('/', from), path.size());
        const std::string part = path.substr(from, to - from);
        if (to == path.size())
            AddRectObject(scene, part, step, {-380, 70}, {300, 40}, {MarriageText()});
        else
            step = MarriageFilling(scene, part, step);
        from = to + 1;
    }
    // The town's goods beside its picture, which chooses them.
    const int goods =
        AddRectObject(scene, names::kGoodsPanelObject, panel, {430, 40}, {440, 100},
                      {{"TownGoodsPanel", {Bool("typeMode", false)}}});
    scene.objects[static_cast<size_t>(goods)].canvasRenderer = false;
    AddGoodsPanelParts(scene, goods, true);
    ContentObject wedding = MarriageObject(names::kMarriageWeddingPanel, panel);
    wedding.active = false;
    scene.objects.push_back(wedding);

    // The board slides in from below, so it has a rect of the canvas.
    const int board = MarriageFilling(
        scene, names::kMarriagePrizeBoard, panel,
        {{"PrizeBoard", {}},
         {"PanelAnimator", {Int("side", 3), Bool("startVisible", false), Bool("slideInOnStart", false)}}});
    scene.objects[static_cast<size_t>(board)].canvasRenderer = false;
    // Behind the cards, then the counters above them and the title.
    AddRectObject(scene, "Backing", board, {0, 0}, {820, 600}, {UIImage({0.1f, 0.1f, 0.15f, 1})});
    const int labels = MarriageFilling(scene, names::kPrizeLabels, board);
    const float labelX[3] = {-270, 0, 270};
    int column = 0;
    for (const char* label : {names::kPrizePicksLabel, names::kPrizeValuablesLabel, names::kPrizeEquipmentLabel})
        AddRectObject(scene, label, labels, {labelX[column++], 230}, {260, 40}, {MarriageText()});
    AddRectObject(scene, names::kPrizeBoardTitle, board, {0, 270}, {600, 40}, {MarriageText()});
    AddRectObject(
        scene, names::kPrizeAutoPick, board, {0, -260}, {200, 60},
        {UIImage({0.3f, 0.3f, 0.3f, 1}), MarriageButton(names::kMarriagePrizeBoard, "PrizeBoard", "AutoPick")});
    // Twenty face-down cards in four rows of five, each a button turning
    // itself over.
    for (int i = 0; i < 20; ++i)
    {
        const std::string card = std::string(names::kPrizeCardPrefix) + std::to_string(i);
        AddRectObject(scene, card, board,
                      {-280.0f + 140.0f * static_cast<float>(i % 5), 150.0f - 95.0f * static_cast<float>(i / 5)},
                      {120, 80},
                      {UIImage({0.55f, 0.35f, 0.15f, 1}),
                       MarriageButton(card, "ChestButton", "Click"),
                       {"ChestButton", {Bool("isInteractable", true), Reference("openSprite", "Sprite", {}, false)}}});
    }
    // The scene's tooltip box, hidden until a source asks for it: on the
    // dialogs canvas, whose camera is the map's, above the screens.
    const int tooltip = AddRectObject(scene, names::kTooltipObject, dialogs, {0, 0}, {360, 120},
                                      {UIImage({0.05f, 0.05f, 0.08f, 0.9f}), {"Tooltip", {}}});
    AddRectObject(scene, "Tooltip Text", tooltip, {0, 0}, {340, 110}, {UIText("", 20, {1, 1, 1, 1}, 4, false)});
}

void AddGoodsPanelParts(ContentScene& scene, int panel, bool withTips)
{
    const int reward = AddRectObject(scene, names::kGoodsReward, panel, {-120, 0}, {200, 100}, {});
    AddStageBadge(scene, names::kGoodsRewardView, reward, {-50, 10});
    AddRectObject(scene, names::kGoodsRewardText, reward, {0, -35}, {200, 30}, {UIText("", 18, {1, 1, 1, 1}, 4, false)});
    const int goods = AddRectObject(scene, names::kGoodsImages, panel, {110, 0}, {240, 60}, {});
    for (int i = 0; i < 4; ++i)
    {
        std::vector<ContentBehaviour> parts = {UIImage({1, 1, 1, 1}, {}, false)};
        if (withTips)
            parts.push_back({"TooltipSource", {Text("text", ""), Bool("localize", false), Float("sideOffset", 0)}});
        AddRectObject(scene, "Good " + std::to_string(i), goods, {-90.0f + 60.0f * static_cast<float>(i), 0}, {52, 52},
                      std::move(parts));
    }
}
} // namespace gamedata
