#include "Game/Core/SceneNames.h"
#include "Game/Ui/StageNames.h"
#include "Tools/GameData/GameData.h"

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
} // namespace

// The marriage screen, dialog 1, under the dialogs object: its stage, the
// town picture and the info line, the scene group with the badges' captions,
// the candidate and goods panels, the wedding panel, and the prize board
// with its counter labels and twenty prize cards. Its five wedding sounds
// are tones, one per score band. The scene's tooltip box stands beside
// it. The UI parts (rectangles of the stand and
// the slots, images, texts) join the screen once they are written as UI.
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
    for (const char* part : {names::kMarriagePicture, names::kMarriageInfo})
        scene.objects.push_back(MarriageObject(part, stage));
    const int group = static_cast<int>(scene.objects.size());
    scene.objects.push_back(MarriageObject(names::kMarriageSceneGroup, panel));
    for (const char* part : {names::kMarriagePriceCaption, names::kMarriageOwnCaption, names::kMarriageYears})
        scene.objects.push_back(MarriageObject(part, group));
    scene.objects.push_back(MarriageObject(names::kMarriageCurtain, panel));
    scene.objects.push_back(MarriageObject(names::kMarriageTitle, panel));
    ContentObject candidates = MarriageObject(names::kCandidatePanelObject, panel);
    candidates.behaviours.push_back({"CandidatePanel", {}});
    scene.objects.push_back(candidates);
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
