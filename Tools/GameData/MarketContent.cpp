#include "Game/Core/SceneNames.h"
#include "Game/Ui/StageNames.h"
#include "Game/World/MarketNames.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include <string>

namespace gamedata
{
namespace
{
namespace names = kvgame::names;

constexpr std::array<float, 4> kStallColour = {0.55f, 0.4f, 0.25f, 1};
constexpr std::array<float, 4> kHighlightColour = {1, 0.92f, 0.3f, 0.5f};
constexpr std::array<float, 4> kTextColour = {1, 1, 1, 1};
} // namespace

// The market screen, dialog 3, under the dialogs object: its stage, the
// rectangle of the player's place after entering, three stalls (each a
// button that chooses it, with the good's and the price's pictures and
// amounts, a highlight and a label), the detail area with its picture and
// two texts, the title and the leave button.
std::vector<std::string> AddMarketContent(ContentScene& scene, int dialogs)
{
    const std::string screenName = kMarketScreenObject;
    ContentObject screen;
    screen.name = screenName;
    screen.parent = dialogs;
    screen.behaviours.push_back({"MarketScreen",
                                 {Int("id", 3), Float("cameraZoom", 3.0), Color("dimColour", {0, 0, 0, 0.6f})}});
    scene.objects.push_back(screen);
    const int panel = static_cast<int>(scene.objects.size()) - 1;
    ContentObject stage;
    stage.name = names::kStageRoot;
    stage.parent = panel;
    scene.objects.push_back(stage);
    AddRectObject(scene, names::kMarketCentreMarker, panel, {0, -2}, {1, 1});
    for (int i = 0; i < 3; ++i)
    {
        UISelectable selectable;
        const std::string stallName = "Stall " + std::to_string(i + 1);
        selectable.targetGraphic = stallName;
        UIListener choose;
        choose.target = screenName;
        choose.targetClass = "MarketScreen";
        choose.method = "SelectStall";
        choose.argument = UIListener::kInt;
        choose.number = i;
        const int stall = AddRectObject(scene, stallName, panel, {-3.0f + 3.0f * static_cast<float>(i), 1}, {2, 2},
                                        {UIImage(kStallColour), UIButton(selectable, {choose}), {"MarketStall", {}}});
        const int good = AddRectObject(scene, names::kStallGood, stall, {0, 0.4f}, {1, 1}, {UIImage()});
        AddRectObject(scene, names::kStallAmount, good, {0, -0.6f}, {1, 0.4f}, {UIText("", 14, kTextColour, 4, false)});
        const int price = AddRectObject(scene, names::kStallPrice, stall, {0, -0.6f}, {0.5f, 0.5f}, {UIImage()});
        AddRectObject(scene, names::kStallAmount, price, {0.6f, 0}, {1, 0.4f}, {UIText("", 14, kTextColour, 3, false)});
        AddRectObject(scene, names::kStallHighlight, stall, {0, 0}, {2.2f, 2.2f}, {UIImage(kHighlightColour, {}, false)});
        const int label = AddRectObject(scene, names::kStallLabel, stall, {0, 1.3f}, {2, 0.5f});
        AddRectObject(scene, "Text", label, {0, 0}, {2, 0.5f}, {UIText("", 14, kTextColour, 4, false)});
    }
    const int detail = AddRectObject(scene, names::kMarketDetail, panel, {0, -3.5f}, {6, 1.5f});
    AddRectObject(scene, names::kMarketDetailPicture, detail, {-2.5f, 0}, {1, 1}, {UIImage()});
    AddRectObject(scene, "Detail Title", detail, {0.5f, 0.3f}, {4, 0.5f}, {UIText("", 16, kTextColour, 3, false)});
    AddRectObject(scene, "Detail Text", detail, {0.5f, -0.3f}, {4, 0.5f}, {UIText("", 14, kTextColour, 3, false)});
    AddRectObject(scene, names::kMarketTitle, panel, {0, 3}, {6, 0.8f}, {UIText("", 20, kTextColour, 4, false)});
    UISelectable leave;
    leave.targetGraphic = "Leave Button";
    UIListener leaveListener;
    leaveListener.target = screenName;
    leaveListener.targetClass = "MarketScreen";
    leaveListener.method = "Leave";
    const int leaveButton = AddRectObject(scene, "Leave Button", panel, {4, -3.5f}, {1.5f, 0.8f},
                                          {UIImage({0.3f, 0.3f, 0.3f, 1}), UIButton(leave, {leaveListener})});
    AddRectObject(scene, "Text", leaveButton, {0, 0}, {1.5f, 0.8f}, {UIText("Leave", 14, kTextColour, 4, false)});
    return {names::kMarketStallTerm,       names::kMarketStallOtherTerm,  names::kMarketNoRoomTitleTerm,
            names::kMarketNoRoomTextTerm,  names::kMarketNoGoldTitleTerm, names::kMarketNoGoldTextTerm};
}
} // namespace gamedata
