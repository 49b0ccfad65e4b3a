/*
 * Appends the market screen to a scene's flat object list as a tree, in which a child names its
 * parent by index, so parents go in before their children. Buttons reach their targets by object
 * and class name instead, which ties the listeners here to the names given to the objects. Most
 * texts start empty and only the leave caption is written out. The caller gets back the list of
 * text terms that belong to the screen.
 */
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

// The market screen, dialog 3, under the dialogs canvas (in its reference
// pixels, from its centre): its stage, the
// rectangle of the player's place after entering, three stalls (each a
// button that chooses it, with the good's and the price's pictures and
// amounts, a highlight and a label), the detail area with its picture and
// two texts, the title and the leave button.
std::vector<std::string> AddMarketContent(ContentScene& scene, int dialogs)
{
    // One string names the screen object and is the target of the three stall listeners and the
    // leave listener, so a change here keeps them matched.
    const std::string screenName = kMarketScreenObject;
    ContentObject screen;
    screen.name = screenName;
    screen.parent = dialogs;
    screen.behaviours.push_back({"MarketScreen",
                                 {Int("id", 3), Float("cameraZoom", 3.0), Color("dimColour", {0, 0, 0, 0.6f})}});
    scene.objects.push_back(screen);
    // The index is taken right after the push, while the screen is still last; every direct child
    // below hangs from it.
    const int panel = static_cast<int>(scene.objects.size()) - 1;
    tools::RectTransformSource filling;
    filling.anchorMin = {0, 0};
    filling.anchorMax = {1, 1};
    filling.sizeDelta = {0, 0};
    scene.objects.back().rectTransform = filling;
    const int stage = AddRectObject(scene, names::kStageRoot, panel, {0, 0}, {0, 0});
    // Replaces the zero-sized rectangle just given, so the stage stretches with the screen. It is
    // reached by index because appending can move the vector's elements.
    scene.objects[static_cast<size_t>(stage)].rectTransform = filling;
    AddRectObject(scene, names::kMarketCentreMarker, panel, {0, -260}, {80, 80});
    for (int i = 0; i < 3; ++i)
    {
        UISelectable selectable;
        // Object names count from 1 and must differ between stalls, since the button finds its
        // graphic by name.
        const std::string stallName = "Stall " + std::to_string(i + 1);
        selectable.targetGraphic = stallName;
        UIListener choose;
        choose.target = screenName;
        choose.targetClass = "MarketScreen";
        choose.method = "SelectStall";
        choose.argument = UIListener::kInt;
        // The argument counts from 0: a press on "Stall 1" sends 0 and on "Stall 3" sends 2.
        choose.number = i;
        // Centres lie at x = -300, 0 and 300, so stalls 200 wide leave gaps of 100.
        const int stall = AddRectObject(scene, stallName, panel, {-300.0f + 300.0f * static_cast<float>(i), 100}, {200, 200},
                                        {UIImage(kStallColour), UIButton(selectable, {choose}), {"MarketStall", {}}});
        const int good = AddRectObject(scene, names::kStallGood, stall, {0, 40}, {100, 100}, {UIImage()});
        // Placed relative to the good's picture, not the stall: 40 - 60 puts it 20 below the
        // stall's centre.
        AddRectObject(scene, names::kStallAmount, good, {0, -60}, {100, 40}, {UIText("", 28, kTextColour, 4, false)});
        const int price = AddRectObject(scene, names::kStallPrice, stall, {-30, -60}, {50, 50}, {UIImage()});
        AddRectObject(scene, names::kStallAmount, price, {80, 0}, {100, 40}, {UIText("", 28, kTextColour, 3, false)});
        // Ten pixels wider than the stall on each side, and half transparent so that what lies
        // beneath shows through.
        AddRectObject(scene, names::kStallHighlight, stall, {0, 0}, {220, 220}, {UIImage(kHighlightColour, {}, false)});
        const int label = AddRectObject(scene, names::kStallLabel, stall, {0, 130}, {200, 50});
        AddRectObject(scene, "Caption", label, {0, 0}, {200, 50}, {UIText("", 28, kTextColour, 4, false)});
    }
    // The picture takes the left end, x from -300 to -200, and the texts run from -150 to 250.
    const int detail = AddRectObject(scene, names::kMarketDetail, panel, {0, -120}, {600, 150});
    AddRectObject(scene, names::kMarketDetailPicture, detail, {-250, 0}, {100, 100}, {UIImage()});
    AddRectObject(scene, "Detail Title", detail, {50, 30}, {400, 50}, {UIText("", 32, kTextColour, 3, false)});
    AddRectObject(scene, "Detail Text", detail, {50, -30}, {400, 50}, {UIText("", 28, kTextColour, 3, false)});
    AddRectObject(scene, names::kMarketTitle, panel, {0, 300}, {600, 80}, {UIText("", 40, kTextColour, 4, false)});
    UISelectable leave;
    leave.targetGraphic = "Leave Button";
    UIListener leaveListener;
    leaveListener.target = screenName;
    leaveListener.targetClass = "MarketScreen";
    leaveListener.method = "Leave";
    const int leaveButton = AddRectObject(scene, "Leave Button", panel, {480, -300}, {200, 64},
                                          {UIImage({0.3f, 0.3f, 0.3f, 1}), UIButton(leave, {leaveListener})});
    AddRectObject(scene, "Caption", leaveButton, {0, 0}, {200, 64}, {UIText("Leave", 28, kTextColour, 4, false)});
    return {names::kMarketStallTerm,       names::kMarketStallOtherTerm,  names::kMarketNoRoomTitleTerm,
            names::kMarketNoRoomTextTerm,  names::kMarketNoGoldTitleTerm, names::kMarketNoGoldTextTerm};
}
} // namespace gamedata
