// The game scene's HUD as the data tool writes it, played on the OpenGL ES
// device at 256 x 144: after a new game's opening it shows the player's
// values and matches its golden frame, also with the map cursor's panel on
// the player; a toast slides in and leaves; the
// message box opens and a touch on its button closes it; Escape opens and
// closes the pause menu with its game-service controls; Q opens the quest
// log on the page of the player's map, whose entries a touch chooses.
#include "Game/Autopilot/Tests/CanvasTouch.h"
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Views/HudIcons.h"
#include "Game/Quests/QuestLog.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/World/WorldMap.h"
#include "Game/Ui/ScoreRankView.h"
#include "Game/Ui/ScrollbarStepper.h"
#include "Game/Ui/ScreenFader.h"
#include "Game/Views/MapCursor.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/ToastPanel.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <set>
#include <string>

namespace
{
namespace names = kvgame::names;

constexpr int kHudWidth = 256;
constexpr int kHudHeight = 144;
constexpr char kHudDate[] = "2024-05-14";
constexpr char kHudGoldenName[] = "HudAfterOpening";
constexpr char kHudCursorGoldenName[] = "HudCursorOnPlayer";
constexpr char kHudTwoOccupantsGoldenName[] = "HudCursorTwoOccupants";
constexpr char kQuestLogGoldenName[] = "QuestLogOnPlayersMap";

std::string HudUtf8(srt::String* text)
{
    return text == nullptr ? std::string() : srt::StringToUTF8(text);
}

class HudPlay : public FramePlay
{
protected:
    // The player on the game's data at 256 x 144 with a window for touches,
    // then the game scene up to the player's first turn.
    void StartHud(PlayerOnGLES& player)
    {
        ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kHudWidth, kHudHeight, kHudDate, "166"));
        m_Controller = m_GameController;
    }

    void StopHud(PlayerOnGLES& player) { StopGameSceneOnGLES(player); }

    // A touch on the middle of the object's rectangle.
    void Touch(GameObject* object, int id)
    {
        ASSERT_NE(object, nullptr);
        Touch(ScriptTransformOf(object), id);
    }
    void Touch(KavelEngine::Transform* transform, int id)
    {
        const std::string touch = CanvasTouchScript(transform, id, m_Frame);
        ASSERT_FALSE(touch.empty());
        Script(touch);
    }

    static std::string TextOf(const char* objectName, GameObject* under = nullptr)
    {
        KavelEngine::UI::Text* text = ScriptOn<KavelEngine::UI::Text>(objectName, under);
        return text != nullptr ? HudUtf8(text->get_text()) : std::string("(no text)");
    }

    kvgame::MainGameController* m_Controller = nullptr;
};
} // namespace

// After the opening the HUD shows the player's score, years left and age
// with the generation, the fader has cleared, and the frame matches its
// golden; the map cursor on the player's tile shows the player's panel.
TEST_F(HudPlay, AfterANewGameTheHudShowsThePlayersValues)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            kvgame::Character* character = m_Controller->GetPlayerCharacter();
            ASSERT_NE(character, nullptr);
            ASSERT_NE(character->GetLifespan(), nullptr);
            kvgame::Lifespan* lifespan = character->GetLifespan();
            EXPECT_EQ(TextOf(names::kScoreValue), std::to_string(character->GetScore()));
            EXPECT_EQ(TextOf("Player Years Text"), std::to_string(lifespan->GetYearsLeft()));
            const std::string years =
                std::to_string(lifespan->GetYearsLeft()) + names::kLifespanSeparator + std::to_string(lifespan->GetAge());
            EXPECT_EQ(TextOf("Player Lifespan").rfind(years + names::kLifespanGenerationSeparator, 0), 0u)
                << TextOf("Player Lifespan");
            // The bar's slider: years left out of the longest total.
            KavelEngine::UI::Slider* bar = ScriptOn<KavelEngine::UI::Slider>("Player Lifespan");
            ASSERT_NE(bar, nullptr);
            EXPECT_EQ(bar->get_maxValue(), static_cast<float>(lifespan->GetMaxTotalYears()));
            EXPECT_EQ(bar->get_value(), static_cast<float>(lifespan->GetYearsLeft()));
            EXPECT_FALSE(bar->IsInteractable());
            // The gender icon shows the player's gender's sprite.
            KavelEngine::UI::Image* gender = ScriptOn<KavelEngine::UI::Image>("Player Gender");
            ASSERT_NE(gender, nullptr);
            kvapi::Ref<KavelEngine::Sprite> shownGender = gender->get_sprite();
            ASSERT_NE(shownGender, nullptr);
            EXPECT_EQ(HudUtf8(shownGender->get_name()),
                      std::string("gender_") + names::kGenderNames[character->GetGender()]);
            kvgame::ScoreRankView* score = m_Controller->GetScoreView();
            ASSERT_NE(score, nullptr);
            ASSERT_NE(score->GetPanel(), nullptr);
            EXPECT_TRUE(score->GetPanel()->IsVisible());
            ASSERT_NE(m_Controller->GetScreenFader(), nullptr);
            EXPECT_EQ(m_Controller->GetScreenFader()->GetColor().a, 0.0f);
            // The score panel's slide and the old-age label's bounces have settled.
            for (int f = 0; f < 90; ++f)
                Step();
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kHudWidth, kHudHeight), kHudGoldenName));

            // The map cursor on the player's tile: its character panel shows
            // the player's years, the tile panel is hidden.
            kvgame::MapCursor* cursor = m_Controller->GetMapCursor();
            ASSERT_NE(cursor, nullptr);
            ASSERT_NE(cursor->GetPanelAnimator(), nullptr);
            EXPECT_TRUE(cursor->GetPanelAnimator()->IsVisible());
            cursor->SelectTile(character->GetTile());
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_TRUE(FindLiveGameObject(names::kCharacterInfoObject)->IsActiveInHierarchy());
            EXPECT_FALSE(FindLiveGameObject(names::kTileInfoObject)->IsActiveInHierarchy());
            EXPECT_EQ(TextOf("Shown Years Text"), std::to_string(lifespan->GetYearsLeft()));
            EXPECT_EQ(TextOf("Shown Lifespan").rfind(years, 0), 0u) << TextOf("Shown Lifespan");
            EXPECT_TRUE(
                gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kHudWidth, kHudHeight), kHudCursorGoldenName));

            // Two others on the player's tile: the cursor lists both beside
            // the player's own icon.
            ASSERT_NE(MonsterOnTile(character->GetTile()), nullptr);
            ASSERT_NE(MonsterOnTile(character->GetTile()), nullptr);
            cursor->SelectTile(character->GetTile());
            for (int f = 0; f < 60; ++f)
                Step();
            // Each listed icon has its own place in the row, right of the player's.
            std::set<float> places{cursor->playerIcon->get_transform()->get_position().x};
            for (int32_t i = 0; cursor->occupantIcons != nullptr && i < cursor->occupantIcons->get_Count(); ++i)
                if (cursor->occupantIcons->get_Item(i)->get_gameObject()->get_activeSelf())
                    EXPECT_TRUE(places.insert(cursor->occupantIcons->get_Item(i)->get_transform()->get_position().x).second)
                        << "icon " << i << " stands on another";
            EXPECT_EQ(places.size(), 3u);
            EXPECT_EQ(*places.begin(), cursor->playerIcon->get_transform()->get_position().x);
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kHudWidth, kHudHeight),
                                                 kHudTwoOccupantsGoldenName));
            StopHud(player);
        },
        [this] { TearDown(); });
}

// On the overlay canvas, whose world is the screen's pixels, each panel
// hides with its near edge on its screen edge, just outside the view: the
// score panel and inventory to the left, the toast to the top, the round
// panel and enter button to the right, the map cursor's panel to the bottom.
TEST_F(HudPlay, PanelsHideJustBeyondTheirScreenEdge)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            const float width = static_cast<float>(KavelEngine::Screen::get_width());
            const float height = static_cast<float>(KavelEngine::Screen::get_height());
            const struct
            {
                const char* name;
                int32_t side;
            } panels[] = {{names::kScorePanel, 0}, {names::kInventoryPanel, 0}, {"Toast", 1},
                          {names::kRoundPanel, 2}, {names::kEnterButton, 2},    {names::kHudCursor, 3}};
            for (const auto& p : panels)
            {
                SCOPED_TRACE(p.name);
                kvgame::PanelAnimator* panel = ScriptOn<kvgame::PanelAnimator>(p.name);
                ASSERT_NE(panel, nullptr);
                ASSERT_EQ(panel->side, p.side);
                auto* corners = srt::Array<KavelEngine::Vector3>::New(4);
                panel->rectTransform->GetWorldCorners(corners);
                const KavelEngine::Vector3 at = panel->get_transform()->get_position();
                // The rect's edges where the panel is shown.
                const float left = corners->data()[0].x - at.x + panel->shownPosition.x;
                const float bottom = corners->data()[0].y - at.y + panel->shownPosition.y;
                const float right = corners->data()[2].x - at.x + panel->shownPosition.x;
                const float top = corners->data()[2].y - at.y + panel->shownPosition.y;
                const float dx = panel->hiddenPosition.x - panel->shownPosition.x;
                const float dy = panel->hiddenPosition.y - panel->shownPosition.y;
                switch (p.side)
                {
                case 0:
                    EXPECT_NEAR(right + dx, 0.0f, 0.01f);
                    break;
                case 1:
                    EXPECT_NEAR(bottom + dy, height, 0.01f);
                    break;
                case 2:
                    EXPECT_NEAR(left + dx, width, 0.01f);
                    break;
                default:
                    EXPECT_NEAR(top + dy, 0.0f, 0.01f);
                    break;
                }
                EXPECT_EQ(p.side == 0 || p.side == 2 ? dy : dx, 0.0f);
            }
            StopHud(player);
        },
        [this] { TearDown(); });
}

// The HUD lies on the UI layer, so that presses on it never reach the map;
// the enter button names the player's tile; the inventory's scrollbar
// moves in its five steps; the controller holds its five music pieces.
TEST_F(HudPlay, TheHudsPartsAreWiredAsTheGameNeedsThem)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            const int32_t uiLayer = KavelEngine::LayerMask::NameToLayer(srt::StringNew(names::kUiLayer));
            EXPECT_EQ(uiLayer, 5);
            for (const char* name : {names::kHud, names::kEnterButton, names::kScorePanel, names::kMessageBoxObject})
            {
                GameObject* object = FindLiveGameObject(name);
                ASSERT_NE(object, nullptr) << name;
                EXPECT_EQ(object->GetLayer(), uiLayer) << name;
            }

            kvgame::Character* character = m_Controller->GetPlayerCharacter();
            ASSERT_NE(character, nullptr);
            ASSERT_NE(character->GetTile(), nullptr);
            m_Controller->UpdateHud();
            GameObject* enter = FindLiveGameObject(names::kEnterButton);
            EXPECT_EQ(TextOf((std::string(names::kEnterButton) + " Caption").c_str(), enter),
                      HudUtf8(character->GetTile()->GetDisplayName()));

            auto* stepper = ScriptOn<kvgame::ScrollbarStepper>(names::kInventoryScrollbar);
            ASSERT_NE(stepper, nullptr);
            ASSERT_NE(stepper->scrollbar, nullptr);
            EXPECT_EQ(stepper->scrollbar->get_numberOfSteps(), 5);
            const struct
            {
                float stored, step, wanted;
            } steps[] = {{0.0f, 0.25f, 0.25f}, {0.3f, 0.25f, 0.5f}, {0.9f, 0.25f, 1.0f}, {0.1f, -0.25f, 0.0f}};
            for (const auto& c : steps)
            {
                stepper->scrollbar->set_value(c.stored);
                stepper->Step(c.step);
                EXPECT_FLOAT_EQ(stepper->scrollbar->get_value(), c.wanted) << c.stored << " + " << c.step;
            }
            stepper->ResetValue();
            EXPECT_EQ(stepper->scrollbar->get_value(), 0.0f);

            // The HUD loot presenter's icon: the focus marker prefab, on the
            // overlay canvas without a UI camera, following the player at the
            // player's screen point.
            GameObject* hud = FindLiveGameObject(names::kHud);
            auto* loot = ScriptOn<kvgame::LootPresenter>(names::kHudLoot, hud);
            ASSERT_NE(loot, nullptr);
            auto* marker = static_cast<kvgame::FocusHighlight*>(loot->CreateIcon());
            ASSERT_NE(marker, nullptr);
            loot->AttachIcon(marker);
            EXPECT_EQ(marker->GetUiCamera(), nullptr);
            EXPECT_NE(marker->GetBounce(), nullptr);
            EXPECT_NE(marker->labelOutline, nullptr);
            marker->get_gameObject()->SetActive(true);
            (void)marker->FollowTarget(character->get_transform().object());
            Step();
            Step();
            EXPECT_EQ(marker->referenceResolution.x, 1280.0f);
            EXPECT_EQ(marker->referenceResolution.y, 720.0f);
            const KavelEngine::Vector3 at = character->get_transform()->get_position();
            const KavelEngine::Vector3 screen = KavelEngine::Camera::get_main()->WorldToScreenPoint(
                KavelEngine::Vector3{at.x + marker->offset.x, at.y + marker->offset.y, 0.0f});
            const KavelEngine::Vector3 placed = marker->get_transform()->get_position();
            EXPECT_NEAR(placed.x, screen.x, 0.01f);
            EXPECT_NEAR(placed.y, screen.y, 0.01f);

            // The map cursor makes its occupants' icons of a character slot prefab.
            kvgame::MapCursor* cursor = m_Controller->GetMapCursor();
            ASSERT_NE(cursor, nullptr);
            ASSERT_NE(cursor->occupantIconPrefab, nullptr);
            EXPECT_TRUE(srt::ClassIsSubclassOf(cursor->occupantIconPrefab->klass, srt::ClassOf<kvgame::CharacterSlot>()));
            EXPECT_EQ(HudUtf8(cursor->occupantIconPrefab->get_gameObject()->get_name()), names::kOccupantIconObject);

            // The message box's name field: hidden, then shown with a
            // generated name; the end of typing names the player.
            GameObject* nameField = FindLiveGameObject(names::kMessageNameField);
            ASSERT_NE(nameField, nullptr);
            EXPECT_FALSE(nameField->IsActiveInHierarchy());
            kvgame::MessageBox::Show(srt::StringNew("Name"), srt::StringNew("Your heir's name?"), nullptr, nullptr);
            Step();
            kvgame::MessageBox::ShowNameInput(true);
            EXPECT_TRUE(nameField->IsActiveInHierarchy());
            auto* input = ScriptOn<KavelEngine::UI::InputField>(names::kMessageNameField);
            ASSERT_NE(input, nullptr);
            EXPECT_FALSE(HudUtf8(input->get_text()).empty());
            EXPECT_EQ(input->get_textComponent(), ScriptOn<KavelEngine::UI::Text>(names::kMessageNameField));
            input->set_text(srt::StringNew("Ada"));
            input->SendOnSubmit();
            EXPECT_EQ(HudUtf8(character->GetName()), "Ada");
            kvgame::MessageBox::ShowNameInput(false);
            EXPECT_FALSE(nameField->IsActiveInHierarchy());

            ASSERT_NE(m_Controller->musicClips, nullptr);
            ASSERT_EQ(m_Controller->musicClips->Length(), names::kMusicClipCount);
            for (int32_t n = 0; n < names::kMusicClipCount; ++n)
            {
                auto* clip = static_cast<KavelEngine::Object*>((*m_Controller->musicClips)[n]);
                ASSERT_NE(clip, nullptr);
                EXPECT_EQ(HudUtf8(clip->get_name()), names::kMusicClipPrefix + std::to_string(n));
            }
            StopHud(player);
        },
        [this] { TearDown(); });
}

// A toast slides in, stays its 2.5 seconds and leaves; the message box
// opens over the HUD and its button, touched, closes it; Escape opens the
// pause menu and closes it again.
TEST_F(HudPlay, AToastComesAndGoesTheMessageBoxClosesOnItsButtonAndEscapePauses)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            kvgame::ToastPanel* toast = m_Controller->GetToastPanel();
            ASSERT_NE(toast, nullptr);
            GameObject* banner = FindLiveGameObject("Toast");
            ASSERT_NE(banner, nullptr);
            // The new game's own toasts (its quests' starts) run out first.
            int quiet = 0;
            for (int f = 0; f < 3000 && quiet < 30; ++f)
            {
                Step();
                quiet = banner->IsActiveInHierarchy() ? 0 : quiet + 1;
            }
            ASSERT_GE(quiet, 30);
            toast->Show(srt::StringNew("Found"), srt::StringNew("A chest of gold"), nullptr, srt::StringNew("3"),
                        false);
            Step();
            EXPECT_TRUE(banner->IsActiveInHierarchy());
            EXPECT_EQ(TextOf(names::kToastTitle, banner), "Found");
            EXPECT_EQ(TextOf(names::kToastText, banner), "A chest of gold");
            // Until it has slid out: the banner hidden, or showing the
            // game's next toast.
            int shown = 0;
            while (banner->IsActiveInHierarchy() && TextOf(names::kToastTitle, banner) == "Found" && shown < 400)
            {
                Step();
                ++shown;
            }
            // 2.5 s shown between a slide in and a slide out of 0.3 s each.
            EXPECT_GE(shown, 180);
            EXPECT_LE(shown, 200);
            StepUntil([banner] { return !banner->IsActiveInHierarchy(); }, 1200, "the last toast's leaving");

            const gfxtest::RGBAImage before = ReadFrame(kHudWidth, kHudHeight);
            kvgame::MessageBox::Show(srt::StringNew("Hello"), srt::StringNew("A message"), nullptr, nullptr);
            Step();
            GameObject* box = FindLiveGameObject(names::kMessageBoxObject);
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->IsActiveInHierarchy());
            EXPECT_TRUE(kvgame::MessageBox::IsShowing());
            EXPECT_EQ(TextOf(names::kMessageTitle), "Hello");
            for (int f = 0; f < 30; ++f)
                Step();
            // Once faded in, the backdrop dims what lies behind the box by
            // half: a corner of the frame keeps half its brightness.
            const gfxtest::RGBAImage dimmed = ReadFrame(kHudWidth, kHudHeight);
            int lit = 0;
            int off = 0;
            std::string firstOff;
            for (int y = 0; y < kHudHeight / 8; ++y)
                for (int x = 0; x < kHudWidth / 8; ++x)
                    for (int k = 0; k < 3; ++k)
                        if (before.At(x, y)[k] >= 40)
                        {
                            ++lit;
                            if (std::abs(int(dimmed.At(x, y)[k]) - int(before.At(x, y)[k]) / 2) > 3 && off++ == 0)
                                firstOff = std::to_string(x) + ", " + std::to_string(y) + ": " +
                                           std::to_string(dimmed.At(x, y)[k]) + " after " +
                                           std::to_string(before.At(x, y)[k]);
                        }
            EXPECT_GT(lit, 0);
            EXPECT_EQ(off, 0) << firstOff;
            const std::string button = std::string(names::kMessageButtonPrefix) + "0";
            ASSERT_TRUE(FindLiveGameObject(button)->IsActiveInHierarchy());
            ASSERT_NO_FATAL_FAILURE(Touch(FindLiveGameObject(button), 1));
            StepUntil([box] { return !box->IsActiveInHierarchy(); }, 90, "the message box's close");
            EXPECT_FALSE(kvgame::MessageBox::IsShowing());

            GameObject* pause = FindLiveGameObject(names::kPauseMenu);
            ASSERT_NE(pause, nullptr);
            EXPECT_FALSE(pause->IsActiveInHierarchy());
            Script(std::to_string(m_Frame + 2) + " key-down 27\n" + std::to_string(m_Frame + 3) + " key-up 27\n");
            StepUntil([pause] { return pause->IsActiveInHierarchy(); }, 10, "the pause menu");
            // Its game-service controls started: only the second group shows.
            Step();
            EXPECT_FALSE(FindLiveGameObject(names::kServiceSignInGroup)->IsActiveInHierarchy());
            EXPECT_TRUE(FindLiveGameObject(names::kServiceControlsGroup)->IsActiveInHierarchy());
            EXPECT_FALSE(FindLiveGameObject(names::kServiceSignedInGroup)->IsActiveInHierarchy());
            Script(std::to_string(m_Frame + 2) + " key-down 27\n" + std::to_string(m_Frame + 3) + " key-up 27\n");
            StepUntil([pause] { return !pause->IsActiveInHierarchy(); }, 10, "the pause menu's close");
            StopHud(player);
        },
        [this] { TearDown(); });
}

namespace
{
// The entries of a page, column by column.
std::vector<kvgame::QuestLogEntry*> EntriesOf(kvgame::QuestLogPage* page)
{
    std::vector<kvgame::QuestLogEntry*> entries;
    for (int32_t c = 0; page->columns != nullptr && c < kvgame::QuestLogPage::kColumns; ++c)
    {
        KavelEngine::Transform* column = (*page->columns)[c];
        for (int32_t i = 0; column != nullptr && i < column->get_childCount(); ++i)
            if (kvapi::Ref<kvgame::QuestLogEntry> entry = column->GetChild(i)->GetComponent<kvgame::QuestLogEntry>())
                entries.push_back(entry.object());
    }
    return entries;
}
} // namespace

// The log made its pages from the prefabs, the general one and one per map,
// with an entry for each listed quest of the new game. Q slides it in on the
// page of the player's map with that page's title; a column's entries stand
// one below the other; a touched entry is chosen and shows its description,
// the next arrow turns the page, and Q hides the log and lets the choice go.
TEST_F(HudPlay, QOpensTheQuestLogOnThePlayersMapAndATouchChoosesAQuest)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            kvgame::QuestManager* manager = m_Controller->GetQuestManager();
            ASSERT_NE(manager, nullptr);
            kvgame::QuestLog* log = manager->GetQuestLog();
            ASSERT_NE(log, nullptr);
            kvgame::PanelAnimator* panel = log->GetPanelAnimator();
            ASSERT_NE(panel, nullptr);
            EXPECT_FALSE(panel->IsVisible());
            ASSERT_NE(m_Controller->GetWorldMapManager(), nullptr);
            srt::Array<kvgame::WorldMap*>* maps = m_Controller->GetWorldMapManager()->GetMaps();
            ASSERT_NE(maps, nullptr);
            ASSERT_EQ(log->pages->get_Count(), 1 + static_cast<int32_t>(maps->Length()));
            int32_t listed = 0;
            for (int32_t q = 0; q < manager->quests->get_Count(); ++q)
                listed += manager->quests->get_Item(q)->showInLog ? 1 : 0;
            size_t entries = 0;
            for (int32_t p = 0; p < log->pages->get_Count(); ++p)
                entries += EntriesOf(log->pages->get_Item(p)).size();
            ASSERT_GT(listed, 0);
            EXPECT_EQ(entries, static_cast<size_t>(listed));

            Script(std::to_string(m_Frame + 2) + " key-down 113\n" + std::to_string(m_Frame + 3) + " key-up 113\n");
            StepUntil([panel] { return panel->IsVisible(); }, 10, "the quest log");
            for (int f = 0; f < 40; ++f)
                Step();
            kvgame::QuestLogPage* page = log->GetCurrentPage();
            ASSERT_NE(page, nullptr);
            kvgame::QuestLogPage* playerPage = nullptr;
            ASSERT_TRUE(log->mapPages->TryGetValue(m_Controller->GetPlayerCharacter()->GetWorldMap(), playerPage));
            EXPECT_EQ(page, playerPage);
            EXPECT_TRUE(page->get_gameObject()->get_activeInHierarchy());
            EXPECT_EQ(TextOf("Quest Log Title"), HudUtf8(page->get_gameObject()->get_name()));
            EXPECT_FALSE(TextOf("Quest Log Title").empty());
            EXPECT_TRUE(
                gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadFrame(kHudWidth, kHudHeight), kQuestLogGoldenName));

            // The first page holding an entry, with its entries laid out.
            int32_t shown = log->GetCurrentPageIndex();
            for (int32_t p = 0; EntriesOf(log->GetCurrentPage()).empty() && p < log->pages->get_Count(); ++p)
                log->SelectPage(p);
            shown = log->GetCurrentPageIndex();
            std::vector<kvgame::QuestLogEntry*> onPage = EntriesOf(log->GetCurrentPage());
            ASSERT_FALSE(onPage.empty());
            Step();
            Step();
            kvgame::QuestLogEntry* entry = onPage[0];
            // The entry found its parts: both looks, the title's second text and the reward line.
            const auto nameOf = [](KavelEngine::Component* part)
            { return part != nullptr ? HudUtf8(part->get_gameObject()->get_name()) : std::string("(none)"); };
            EXPECT_EQ(nameOf(entry->iconImage), names::kQuestEntryIcon);
            EXPECT_EQ(nameOf(entry->notStartedImage), "Not Started Icon");
            EXPECT_EQ(nameOf(entry->titleText), names::kQuestEntryTitle);
            EXPECT_EQ(nameOf(entry->notStartedText), "Not Started Title");
            EXPECT_EQ(nameOf(entry->rewardText), "Reward Text");
            EXPECT_EQ(entry->iconImage->get_enabled(), entry->GetQuest()->IsStarted());
            EXPECT_NE(entry->notStartedImage->get_enabled(), entry->GetQuest()->IsStarted());
            kvapi::Ref<KavelEngine::Transform> column = entry->get_transform()->get_parent();
            for (int32_t i = 1; i < column->get_childCount(); ++i)
                EXPECT_LT(column->GetChild(i)->get_position().y, column->GetChild(i - 1)->get_position().y) << i;
            ASSERT_NO_FATAL_FAILURE(Touch(entry->get_transform().object(), 1));
            StepUntil([log, entry] { return log->GetSelectedEntry() == entry; }, 30, "the touched entry's choice");
            kvgame::Quest* quest = entry->GetQuest();
            ASSERT_NE(quest, nullptr);
            EXPECT_EQ(HudUtf8(log->GetDescription()),
                      HudUtf8(quest->IsStarted() ? quest->GetDescription()
                                                 : kvgame::TermLookup::Get(srt::StringNew(names::kQuestLogNotStartedTerm))));
            EXPECT_EQ(TextOf(names::kQuestLogDescription), HudUtf8(log->GetDescription()));
            EXPECT_FALSE(quest->IsUpdated());

            if (shown < log->pages->get_Count() - 1)
            {
                ASSERT_NO_FATAL_FAILURE(Touch(FindLiveGameObject("Quest Log Next"), 2));
                StepUntil([log, shown] { return log->GetCurrentPageIndex() == shown + 1; }, 30, "the next page");
                EXPECT_EQ(log->GetSelectedEntry(), nullptr);
            }
            Script(std::to_string(m_Frame + 2) + " key-down 113\n" + std::to_string(m_Frame + 3) + " key-up 113\n");
            StepUntil([log] { return !log->get_gameObject()->get_activeSelf(); }, 60, "the quest log's hiding");
            EXPECT_FALSE(panel->IsVisible());
            EXPECT_EQ(log->GetSelectedEntry(), nullptr);
            StopHud(player);
        },
        [this] { TearDown(); });
}

// The HUD's copied icons come from their prefabs: the loot presenter's icon
// is a marker with its picture, amount and the amount's outline; a tile
// where another character than the player stands gets one occupant icon,
// bound to that character, in the cursor's icon row.
TEST_F(HudPlay, TheLootIconAndTheOccupantIconsAreCopiesOfTheirPrefabs)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartHud(player));
            kvgame::LootPresenter* presenter = m_Controller->GetLootPresenter();
            ASSERT_NE(presenter, nullptr);
            ASSERT_NE(kvapi::Ref<KavelEngine::GameObject>(presenter->iconPrefab), nullptr);
            auto* icon = static_cast<kvgame::FocusHighlight*>(presenter->CreateIcon());
            ASSERT_NE(icon, nullptr);
            EXPECT_NE(icon->iconImage, nullptr);
            EXPECT_NE(icon->label, nullptr);
            EXPECT_NE(icon->labelOutline, nullptr);
            KavelEngine::Object::Destroy(icon->get_gameObject().object());

            kvgame::MapCursor* cursor = m_Controller->GetMapCursor();
            ASSERT_NE(cursor, nullptr);
            kvgame::Character* own = m_Controller->GetPlayerCharacter();
            kvgame::Character* other = nullptr;
            srt::List<kvgame::Character*>* characters = own->GetWorldMap()->GetCharacters();
            for (int32_t i = 0; characters != nullptr && i < characters->get_Count() && other == nullptr; ++i)
            {
                kvgame::Character* c = characters->get_Item(i);
                if (c != own && c->GetTile() != nullptr && c->GetTile() != own->GetTile())
                    other = c;
            }
            ASSERT_NE(other, nullptr);
            cursor->SelectTile(other->GetTile());
            Step();
            int32_t others = 0;
            kvgame::Character* first = nullptr;
            srt::List<kvgame::Character*>* standing = other->GetTile()->GetOccupants();
            for (int32_t i = 0; i < standing->get_Count(); ++i)
                if (standing->get_Item(i) != own)
                {
                    first = first != nullptr ? first : standing->get_Item(i);
                    ++others;
                }
            ASSERT_EQ(cursor->occupantIcons->get_Count(), others);
            kvgame::SelectableIcon* shown = cursor->occupantIcons->get_Item(0);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->get_transform()->get_parent().object(), cursor->occupantIconParent);
            EXPECT_EQ(cursor->GetSelectedIcon(), shown);
            ASSERT_TRUE(srt::ClassIsSubclassOf(shown->klass, srt::ClassOf<kvgame::CharacterSlot>()));
            EXPECT_EQ(static_cast<kvgame::CharacterSlot*>(shown)->GetCharacter(), first);
            StopHud(player);
        },
        [this] { TearDown(); });
}
