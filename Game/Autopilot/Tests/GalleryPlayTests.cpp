// The generation gallery and the goods panel as the data tool writes them:
// the pause menu's button opens the gallery on its places, the tabs turn to
// the town types and back, the close button hides it, a new generation's
// places are announced, and the marriage screen's goods show their tips.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Autopilot/Tests/TownPlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Marriage/GenerationGallery.h"
#include "Game/Marriage/MarriageScreen.h"
#include "Game/Menus/PauseMenu.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "Game/Views/TownViews.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;
using KavelEngine::Ref;

// Plays the gallery, the toasts and the goods panel inside the running game. Each test enters the
// game scene, works the controls by their stored listeners or handlers, steps frames until the
// effect should be there, and reads the result back from the live widgets through the static
// helpers. Many expected names and sprites come from the game's own entries and caches, so the
// tests check that the screens agree with the data. Frame steps between an action and its check
// matter, because menus, walks and toasts need several frames to finish.
class GalleryPlay : public GamePlay
{
protected:
    // The stored listeners of the named button, as a tap runs them.
    static bool Press(const char* objectName)
    {
        Ref<KavelEngine::GameObject> object = KavelEngine::GameObject::Find(srt::StringNew(objectName));
        // A missing object, button or click event gives false instead of a crash, so callers
        // assert the result and stop at the absent control rather than at some later state.
        if (object == nullptr)
            return false;
        Ref<KavelEngine::UI::Button> button = object->GetComponent<KavelEngine::UI::Button>();
        if (button == nullptr || button->get_onClick() == nullptr)
            return false;
        // The event is invoked directly, with no touch or hit test: a press succeeds here even if
        // another graphic covers the button.
        button->get_onClick()->Invoke();
        return true;
    }
    static std::string TextOf(KavelEngine::UI::Text* text)
    {
        // A missing label and a label without a string both read as empty, so a test that expects
        // text fails on the comparison instead of dereferencing null.
        return text != nullptr && text->get_text() != nullptr ? srt::StringToUTF8(text->get_text()) : "";
    }
    static std::string PlaceName(kvgame::GalleryEntry* entry)
    {
        // The prefab is dereferenced unchecked, so callers must skip or rule out empty slots
        // first. The name comes from the prefab's tile, not from the gallery entry.
        Ref<kvgame::MapTile> tile = entry->placePrefab->GetComponent<kvgame::MapTile>();
        return tile != nullptr ? srt::StringToUTF8(tile->GetName()) : "";
    }
    template <class T> static std::vector<T*> Under(KavelEngine::GameObject* root)
    {
        std::vector<T*> found;
        srt::Array<Ref<T>>* all = root->GetComponentsInChildren<T>(true);
        // The order of the array is kept, because the tests take element 0 as the page's default
        // entry. A null array gives an empty vector, which the callers' size and emptiness checks
        // then report.
        for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
            found.push_back(all->data()[i].object());
        return found;
    }
};
} // namespace

// Page 0 holds twenty places unlocked from generation 1 to 10 and two empty
// slots; the pause menu's button opens it with the first place's details,
// a locked place shows its generation, page 1 holds a town type per entry
// with the first type's details and goods, and the close button hides the
// panel again.
TEST_F(GalleryPlay, ThePauseMenusButtonOpensThePlacesAndTheTabsTurnToTheTownTypes)
{
    // A failed ASSERT returns from this lambda only, so it skips the remaining steps, including
    // the closing Finish.
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::GenerationGallery* gallery = game->generationGallery;
            ASSERT_NE(gallery, nullptr) << "the controller finds no gallery";
            ASSERT_NE(gallery->GetAnimator(), nullptr);
            EXPECT_FALSE(gallery->GetAnimator()->IsVisible());
            // The checks below depend on this start: at generation 1 the first place is expected
            // open and a place of generation 10 locked.
            ASSERT_EQ(game->GetGeneration(), 1);

            ASSERT_NE(gallery->page0Root, nullptr);
            const std::vector<kvgame::GalleryEntry*> places = Under<kvgame::GalleryEntry>(gallery->page0Root);
            ASSERT_EQ(places.size(), 22u);
            int empty = 0;
            std::set<int32_t> generations;
            kvgame::GalleryEntry* locked = nullptr;
            for (kvgame::GalleryEntry* entry : places)
            {
                // Empty slots are told by their null prefab and must be left out before the lines
                // below, which read the prefab's name for their messages.
                if (entry->placePrefab == nullptr)
                {
                    ++empty;
                    continue;
                }
                ASSERT_NE(entry->requirement, nullptr) << srt::StringToUTF8(entry->placePrefab->get_name());
                // The set folds places of the same generation together, so the comparison after
                // the loop proves two things at once: no generation from 1 to 10 lacks a place,
                // and none lies outside that range.
                generations.insert(entry->GetRequiredGeneration());
                EXPECT_NE(entry->GetSprite(), nullptr) << srt::StringToUTF8(entry->placePrefab->get_name());
                // The last match wins; any place of generation 10 serves, since the game is still
                // at generation 1.
                if (entry->GetRequiredGeneration() == 10)
                    locked = entry;
            }
            EXPECT_EQ(empty, 2);
            EXPECT_EQ(generations, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
            ASSERT_NE(locked, nullptr);

            // The pause menu opens during the player's turn; its button
            // closes it and opens the gallery.
            ASSERT_NE(game->pauseMenu, nullptr);
            Ref<kvgame::PauseMenu> pause = game->pauseMenu->GetComponent<kvgame::PauseMenu>();
            ASSERT_NE(pause, nullptr);
            StepUntil([game] { return game->CanPlayerAct(); }, 3000, "the player's turn");
            pause->SetOpen(true);
            for (int f = 0; f < 30; ++f)
                Step();
            ASSERT_TRUE(Press(names::kGalleryButton));
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_FALSE(pause->IsOpen());
            EXPECT_TRUE(gallery->GetAnimator()->IsVisible());
            // The open gallery must keep the player from acting; the same question is asked again
            // after the close, where the answer has to be true.
            EXPECT_FALSE(game->CanPlayerAct());
            EXPECT_EQ(gallery->GetPage(), 0);
            EXPECT_TRUE(gallery->page0Root->get_activeSelf());
            EXPECT_FALSE(gallery->page1Root->get_activeSelf());
            // The first place is the default: its details show at once.
            kvgame::GalleryEntry* first = places[0];
            ASSERT_NE(first->placePrefab, nullptr);
            const std::string title = TextOf(first->detailsTitle);
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. With the next check it demands the name plus something more: for a place
            // "Mill", the title "Mill x" passes, while "Mill" and "Old Mill" fail.
            EXPECT_EQ(title.rfind(PlaceName(first), 0), 0u) << title;
            EXPECT_NE(title, PlaceName(first));
            ASSERT_NE(first->icon, nullptr);
            EXPECT_EQ(first->icon->get_sprite(), first->GetSprite());
            ASSERT_NE(first->detailsPicture, nullptr);
            EXPECT_EQ(first->detailsPicture->get_sprite(), first->GetSprite());
            // A place of generation 10 is locked and says from when.
            ASSERT_NE(locked->icon, nullptr);
            // An open entry's icon carries its own sprite, as checked for the first place; a
            // locked one must show the locked sprite in its stead.
            EXPECT_EQ(locked->icon->get_sprite(), locked->lockedSprite);
            ASSERT_NE(locked->generationLabel, nullptr);
            EXPECT_TRUE(locked->generationLabel->get_enabled());
            EXPECT_EQ(TextOf(locked->generationLabel), "10");
            EXPECT_FALSE(TextOf(static_cast<KavelEngine::UI::Text*>(gallery->pageLabel)).empty());

            // Index 1 is the tab of page 1. One frame is allowed for the turn, in which exactly
            // one of the two page roots must end up active.
            ASSERT_TRUE(Press(names::kGalleryTabs[1]));
            Step();
            EXPECT_EQ(gallery->GetPage(), 1);
            EXPECT_TRUE(gallery->page1Root->get_activeSelf());
            EXPECT_FALSE(gallery->page0Root->get_activeSelf());
            const std::vector<kvgame::TownTypeEntry*> types = Under<kvgame::TownTypeEntry>(gallery->page1Root);
            ASSERT_EQ(types.size(), 23u);
            for (kvgame::TownTypeEntry* entry : types)
            {
                ASSERT_NE(entry->townType, nullptr);
                ASSERT_NE(entry->entryImage, nullptr);
                EXPECT_EQ(entry->entryImage->get_sprite(), entry->townType->sprite);
            }
            kvgame::TownTypeEntry* firstType = types[0];
            // No entry has been pressed on this page, so turning to it must by itself fill the
            // details with the first type.
            EXPECT_EQ(TextOf(firstType->detailsName), srt::StringToUTF8(firstType->townType->GetName()));
            ASSERT_NE(firstType->detailsPicture, nullptr);
            EXPECT_EQ(firstType->detailsPicture->get_sprite(), firstType->townType->icon);
            ASSERT_NE(firstType->detailsGoods, nullptr);
            EXPECT_FALSE(TextOf(firstType->detailsGoods->rewardText).empty());
            ASSERT_NE(firstType->tileKindImages, nullptr);
            ASSERT_EQ(firstType->tileKindImages->Length(), 4);
            for (int32_t k = 0; k < 4; ++k)
            {
                KavelEngine::UI::Image* image = firstType->tileKindImages->data()[k];
                ASSERT_NE(image, nullptr) << "kind image " << k;
                // Image k belongs to the type's shown kind k, so the type needs at least four
                // kinds here; the index is not checked against that array's length.
                const int32_t kind = firstType->townType->shownTileKinds->data()[k];
                EXPECT_TRUE(image->get_enabled()) << "kind image " << k;
                EXPECT_EQ(image->get_sprite(), kvgame::TilePrefabCache::GetSprite(kind)) << "kind " << kind;
            }

            // Going back proves that the turn works both ways and leaves page 0 active before the
            // panel is closed.
            ASSERT_TRUE(Press(names::kGalleryTabs[0]));
            Step();
            EXPECT_EQ(gallery->GetPage(), 0);
            EXPECT_TRUE(gallery->page0Root->get_activeSelf());
            ASSERT_TRUE(Press(names::kGalleryClose));
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_FALSE(gallery->GetAnimator()->IsVisible());
            EXPECT_TRUE(game->CanPlayerAct());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// A new generation announces the places it unlocks, each by a toast with
// the place's name and picture, and no other place.
TEST_F(GalleryPlay, TheGenerationsPlacesAreAnnouncedByToasts)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::GenerationGallery* gallery = game->generationGallery;
            ASSERT_NE(gallery, nullptr);
            kvgame::ToastPanel* toasts = game->GetToastPanel();
            ASSERT_NE(toasts, nullptr);
            // Whatever the opening announced is shown first.
            StepUntil([toasts] { return toasts->runningRoutine == nullptr && toasts->queue->get_Count() == 0; }, 3000,
                      "the opening's toasts");
            constexpr int32_t kGeneration = 4;
            std::map<std::string, KavelEngine::Sprite*> expected;
            std::set<std::string> others;
            for (kvgame::GalleryEntry* entry : Under<kvgame::GalleryEntry>(gallery->page0Root))
                if (entry->placePrefab != nullptr)
                {
                    // Names are split by whether their generation is the announced one, giving the
                    // toasts that must appear and those that must not.
                    if (entry->GetRequiredGeneration() == kGeneration)
                        expected[PlaceName(entry)] = entry->GetSprite();
                    else
                        others.insert(PlaceName(entry));
                }
            // Without a place of this generation the checks after the wait would pass without
            // having tested a single toast.
            ASSERT_FALSE(expected.empty());
            for (const auto& [name, sprite] : expected)
                others.erase(name);

            // The announcement takes no generation as an argument, so the game's own must be set
            // before it.
            game->SetGeneration(kGeneration);
            gallery->AnnounceUnlocks();
            std::map<std::string, KavelEngine::Sprite*> shown;
            StepUntil(
                [&]
                {
                    // The condition also records: each time it is asked, it notes the toast on
                    // show before it tests for the end. Toasts lasting several frames just
                    // overwrite their own entry, and text left in the label after the routine has
                    // ended is not recorded.
                    if (toasts->runningRoutine != nullptr && toasts->titleLabel != nullptr)
                        shown[TextOf(toasts->titleLabel.object())] =
                            toasts->iconImage != nullptr ? toasts->iconImage->get_sprite() : nullptr;
                    // Both parts are needed: the queue can be empty while the routine is still
                    // showing the last toast.
                    return toasts->runningRoutine == nullptr && toasts->queue->get_Count() == 0;
                },
                6000, "the generation's toasts");
            for (const auto& [name, sprite] : expected)
            {
                // The count is asserted before the lookup because indexing a map with a missing
                // key would insert a null sprite.
                ASSERT_EQ(shown.count(name), 1u) << name;
                EXPECT_EQ(shown[name], sprite) << name;
            }
            // Only names of other places are forbidden; a toast about something else may appear in
            // between without failing the test.
            for (const std::string& name : others)
                EXPECT_EQ(shown.count(name), 0u) << name;
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}

// The town's picture chooses the goods: the panel shows each equipment id
// once, ascending, each with its tip; a hover over a good shows the box on
// the dialogs canvas with that tip, inside the map camera's view.
TEST_F(GalleryPlay, TheMarriageScreensGoodsShowTheirIdsOnceWithTheirTips)
{
    ExpectInFreshProcess(
        [this]
        {
            kvgame::MainGameController* game = EnterGameScene();
            ASSERT_NE(game, nullptr);
            kvgame::Character* me = game->GetPlayerCharacter();
            ASSERT_NE(me, nullptr);
            kvgame::TownTile* town = TownBesidePlayer(me);
            ASSERT_NE(town, nullptr) << "no town beside the player";
            kvgame::TownType* type = town->GetTownType();
            ASSERT_NE(type, nullptr);
            // The ids are out of order and hold 40 twice, so sorting and dropping duplicates both
            // show: 40, 7, 40, 12 must become 7, 12, 40, which leaves the fourth image without a
            // good.
            const int32_t ids[] = {40, 7, 40, 12};
            // The goods belong to the town's type and are replaced before the dialog opens, so the
            // panel cannot have been filled from the earlier ones.
            type->goods = srt::Array<kvgame::Equipment*>::New(4);
            for (int32_t i = 0; i < 4; ++i)
                type->goods->data()[i] = kvgame::ItemDatabase::CreateEquipment(ids[i]);

            kvgame::DialogManager* dialogs = game->GetDialogManager();
            auto* screen = static_cast<kvgame::MarriageScreen*>(dialogs->GetDialog(kvgame::DialogId::Marriage));
            ASSERT_NE(screen, nullptr);
            dialogs->Open(kvgame::DialogId::Marriage, town);
            // An open dialog is not enough: the walkers must also have arrived before the picture
            // is pressed.
            StepUntil([screen] { return screen->IsOpen() && screen->GetWalkingCount() == 0; }, 900,
                      "the walk to the stand");
            ASSERT_TRUE(Press(names::kMarriagePicture));
            Step();
            EXPECT_EQ(screen->GetSelectedSlot(), 3);
            kvgame::TownGoodsPanel* goods = screen->goodsPanel;
            ASSERT_NE(goods, nullptr);
            EXPECT_TRUE(goods->get_gameObject()->get_activeInHierarchy());
            EXPECT_EQ(goods->GetTown(), town);
            ASSERT_NE(goods->goodsImages, nullptr);
            const int32_t shownIds[] = {7, 12, 40};
            for (int32_t j = 0; j < 4; ++j)
            {
                KavelEngine::UI::Image* image = goods->goodsImages->data()[j];
                ASSERT_NE(image, nullptr) << "good " << j;
                Ref<kvgame::TooltipSource> tip = image->get_gameObject()->GetComponent<kvgame::TooltipSource>();
                ASSERT_NE(tip, nullptr) << "good " << j;
                // All four images must exist and carry a tip source, but the fourth has to be
                // inactive. The three expected ids are therefore read only below index 3.
                EXPECT_EQ(image->get_gameObject()->get_activeSelf(), j < 3) << "good " << j;
                if (j < 3)
                {
                    EXPECT_EQ(image->get_sprite(), kvgame::ItemDatabase::GetEquipmentIcon(shownIds[j])) << "good " << j;
                    EXPECT_FALSE(tip->text == nullptr || srt::StringToUTF8(tip->text).empty()) << "good " << j;
                }
            }

            // A hover over the first good shows its tip inside the view.
            KavelEngine::UI::Image* firstGood = goods->goodsImages->data()[0];
            Ref<kvgame::TooltipSource> tip = firstGood->get_gameObject()->GetComponent<kvgame::TooltipSource>();
            ASSERT_NE(kvgame::Tooltip::instance, nullptr);
            ASSERT_NE(kvgame::Tooltip::instance->viewCamera, nullptr) << "the box has no camera";
            // The box must start hidden, or its being visible after the hover would prove nothing.
            EXPECT_FALSE(kvgame::Tooltip::IsVisible());
            tip->OnPointerEnter(nullptr);
            // The box gets two frames after the hover before its text and position are read.
            Step();
            Step();
            EXPECT_TRUE(kvgame::Tooltip::IsVisible());
            EXPECT_EQ(TextOf(kvgame::Tooltip::instance->label), srt::StringToUTF8(tip->text));
            KavelEngine::Camera* view = kvgame::Tooltip::instance->viewCamera;
            const KavelEngine::Vector3 centre = kvgame::Tooltip::instance->get_transform()->get_position();
            const KavelEngine::Vector3 eye = view->get_transform()->get_position();
            const float halfHeight = view->get_orthographicSize();
            // The orthographic size is half the view's height, and the aspect turns it into half
            // the width: a size of 5 at an aspect of 1.5 gives 7.5. The comparisons below measure
            // how far the box's centre, not its edges, lies from the camera.
            const float halfWidth = halfHeight * view->get_aspect();
            EXPECT_LE(std::fabs(centre.x - eye.x), halfWidth) << centre.x;
            EXPECT_LE(std::fabs(centre.y - eye.y), halfHeight) << centre.y;
            tip->OnPointerExit(nullptr);
            // No frame is stepped after the exit, so the box has to hide within the call itself.
            EXPECT_FALSE(kvgame::Tooltip::IsVisible());
            SettleBeforeTheQuit();
            Finish();
        },
        [this] { TearDown(); });
}
