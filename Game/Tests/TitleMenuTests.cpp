/*
 * Drives the title menu through its pages, notices, load failure, game start and holiday greeting.
 * The fixture gives the menu fourteen groups, each with a recording fader whose number is the
 * group's index, so a test can read from the active flags and the call log what a page did. Page
 * switches and loading run as routines and move on only when a test runs frames. While a switch is
 * under way the page number is kBusyPage, and further presses are ignored. Options, unlock flags,
 * the holiday and the progress file live outside the menu, so SetUp puts them into a known state
 * before Awake.
 */
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Views/ToastPanel.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using game_test::g_Engine;
using game_test::g_Feedback;
using game_test::g_Ui;
using kvgame::TitleMenu;

namespace
{
// Shared by all slot views and set back to zero in SetUp.
int g_SlotRefreshes = 0;

// A slot view of the title scene: it counts its refreshes.
struct FakeSlotView : KavelEngine::MonoBehaviour
{
    KV_CLASS(FakeSlotView);
    void Refresh() { ++g_SlotRefreshes; }
};
} // namespace

// Refresh is registered under its name so that it can be called through the script runtime,
// without the C++ type being known to the caller.
void FakeSlotView::RegisterClass(srt::ClassBuilder<FakeSlotView>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&FakeSlotView::Refresh>("Refresh");
}

namespace
{
// The class is listed under the name in kSaveSlotViewType, not under its C++ name, so it takes the
// place of the slot view that goes by that name.
const srt::ImageRegistration kTitleTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<FakeSlotView>("GameTest", kvgame::names::kSaveSlotViewType); },
};
// The comma expression declares the image during static initialisation, before any test starts the
// engine, and then yields true. SetUp asserts the flag.
const bool g_TitleTestImage = (srt::DeclareImage("TitleMenuTests.dll", kTitleTestImage, 1), true);

constexpr int kGroups = TitleMenu::kGroupCount;

class TitleMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TitleTestImage);
        ASSERT_TRUE(game_test::StartUiTestEngine());
        game_test::InstallSoundPlayer();
        // Short texts replace the real terms, so the tests compare with these words and not with a
        // translation.
        game_test::UseTerms({{kvgame::names::kTitleSlotsTerm, "Slots"},
                             {kvgame::names::kTitlePage3Term, "Three"},
                             {kvgame::names::kTitleLoadingTerm, "Loading"},
                             {kvgame::names::kUnlockNoticeATerm, "A"},
                             {kvgame::names::kUnlockNoticeBTerm, "B"},
                             {kvgame::names::kHalloweenTextTerm, "Boo"}});
        g_SlotRefreshes = 0;
        m_Options = game_test::NewGameObject<kvgame::DebugOptions>();
        kvgame::DebugOptions::SetInstance(m_Options);
        m_Toasts = game_test::InstallToastPanel();
        m_Menu = game_test::NewGameObject<TitleMenu>();
        game_test::NewObjectWith({m_Menu});
        // The position in this table is the group number used in all the tests and must agree with
        // TitleMenu::Group. For example slotGroup is at index 4, so its fader logs calls that
        // begin with "4." and Active(4) asks for the same object.
        GameObject** fields[kGroups] = {&m_Menu->backdrop,       &m_Menu->titleGroup,  &m_Menu->mainGroup,
                                        &m_Menu->page3Group,     &m_Menu->slotGroup,   &m_Menu->page3SideGroup,
                                        &m_Menu->page4Group,     &m_Menu->page5Group,  &m_Menu->loadingGroup,
                                        &m_Menu->headerGroup,    &m_Menu->page1Group,  &m_Menu->navigationGroup,
                                        &m_Menu->gameOverGroup,  &m_Menu->page8Group};
        for (int i = 0; i < kGroups; ++i)
        {
            *fields[i] = game_test::NewAlive<GameObject>();
            // The fader is stored under the group's transform and the type name, the pair by which
            // the fake engine finds a component by name.
            g_Feedback.named[{(*fields[i])->get_transform().object(), kvgame::names::kFaderType}] =
                game_test::NewProbeOf<game_test::FakeFader>(i);
        }
        m_Header = game_test::NewGameObject<KavelEngine::UI::Text>();
        g_Engine.inChildren[m_Menu->headerGroup] = {m_Header};
        m_Slots[0] = game_test::NewGameObject<FakeSlotView>();
        m_Slots[1] = game_test::NewGameObject<FakeSlotView>();
        // Both views lie under the slot group, so one refresh of the slots raises the counter by
        // 2.
        g_Engine.inChildren[m_Menu->slotGroup] = {m_Slots[0], m_Slots[1]};
        m_Menu->loadingLabel = game_test::NewGameObject<KavelEngine::UI::Text>();
        m_Menu->settingsPanel = game_test::NewGameObject<kvgame::SettingsMenu>();
        m_Menu->settingsPanel->initialized = true;
        m_Menu->noticeIcon1 = game_test::NewAlive<KavelEngine::Sprite>();
        m_Menu->noticeIcon2 = game_test::NewAlive<KavelEngine::Sprite>();
        m_Menu->halloweenIcon = game_test::NewAlive<KavelEngine::Sprite>();
        // The static constructor runs before the holiday is set. If it ran later, on first use, it
        // could overwrite the value a test has chosen.
        kvapi::RunClassConstructor<kvgame::HolidayCalendar>();
        kvgame::HolidayCalendar::s_Holiday = 0;
        // With no flags in memory and no progress file on disk, each test begins with nothing
        // unlocked. Removing a file that does not exist is no error.
        kvgame::GameSettings::SetUnlockFlags(nullptr);
        std::filesystem::remove(srt::StringToUTF8(kvgame::SaveSlots::GetProgressPath()));
        // A stopped clock, so that the first test can see Awake set it running again.
        g_Ui.timeScale = 0.0f;
        m_Menu->Awake();
        // Calls logged during Awake are dropped, leaving the log to the test itself.
        g_Ui.calls.clear();
    }
    // These are statics that would outlive the test, including a message box installed by
    // InstallMessageBox.
    void TearDown() override
    {
        kvgame::DebugOptions::SetInstance(nullptr);
        kvgame::MessageBox::ResetForTests();
        kvgame::HolidayCalendar::s_Holiday = 0;
    }
    using GameObject = KavelEngine::GameObject;

    // A group without an entry counts as active. Tests that want to see a group being switched on
    // therefore set it to false first.
    bool Active(int group)
    {
        const auto found = g_Engine.active.find(m_Menu->Group(group));
        return found == g_Engine.active.end() || found->second;
    }
    // The groups faded in (hide 0) or out (hide 1), in order.
    std::vector<int> Faded(bool hide)
    {
        std::vector<int> groups;
        // A call reads like "12.Fade(1,0.5)". The end must match the wanted direction and the
        // fixed 0.5 s, and the digits before the first point are the group, here 12.
        const std::string tail = std::string(".Fade(") + (hide ? "1" : "0") + ",0.5)";
        for (const std::string& call : g_Ui.calls)
            if (call.size() > tail.size() && call.compare(call.size() - tail.size(), tail.size(), tail) == 0)
                groups.push_back(std::stoi(call.substr(0, call.find('.'))));
        return groups;
    }
    // Three frames of 0.5 s make 1.5 s, which is longer than a switch takes: the first test sees
    // the page change between 1.2 s and 1.35 s.
    void FinishSwitch()
    {
        game_test::SettleRoutines();
        game_test::RunFrames(0.5f, 3);
    }
    std::vector<std::string> ToastTexts()
    {
        std::vector<std::string> texts;
        for (const game_test::PostedToast& toast : game_test::PostedToasts(m_Toasts))
            texts.push_back(toast.text);
        return texts;
    }
    // Needed by tests in which the menu asks a question. The message is then read from the queue
    // and answered by invoking its handler directly.
    void InstallMessageBox()
    {
        auto* box = game_test::NewGameObject<kvgame::MessageBox>();
        box->queue = kvapi::NewObject<kvgame::MessageBoxQueue>();
        box->panel = game_test::NewAlive<KavelEngine::RectTransform>();
        box->anchorMinNoButtons = KavelEngine::Vector2{5.0f, 5.0f};
        kvgame::MessageBox::s_Instance = box; // its dialog is up: messages wait in the queue
    }

    kvgame::DebugOptions* m_Options = nullptr;
    kvgame::ToastPanel* m_Toasts = nullptr;
    TitleMenu* m_Menu = nullptr;
    KavelEngine::UI::Text* m_Header = nullptr;
    FakeSlotView* m_Slots[2] = {};
};

// The second press asks for page 3 while the switch to page 1 runs. The header text "Slots" at the
// end proves that page 1 won, since page 3 would have shown "Three".
TEST_F(TitleMenuTest, AwakeRestoresTimeAndASecondPressDuringASwitchIsIgnored)
{
    EXPECT_EQ(g_Ui.timeScale, 1.0f);
    EXPECT_EQ(m_Menu->toastPanel, m_Toasts);
    EXPECT_EQ(srt::StringToUTF8(m_Menu->loadingLabel->get_text()), "");
    m_Menu->GoToPage(1);
    m_Menu->GoToPage(3);
    game_test::SettleRoutines();
    std::vector<int> all(kGroups);
    for (int i = 0; i < kGroups; ++i)
        all[i] = i;
    // A switch first fades out every group, in index order, whichever page was open.
    EXPECT_EQ(Faded(true), all);
    // Switched off by hand, so that the group becoming active marks the moment the new page is
    // shown.
    g_Engine.active[m_Menu->slotGroup] = false;
    game_test::RunFrame(1.2f);
    EXPECT_FALSE(Active(4)); // not yet page 1
    // This brings the time to 1.35 s, enough to finish the fade and show page 1.
    game_test::RunFrame(0.15f);
    EXPECT_TRUE(Active(4));
    EXPECT_EQ(srt::StringToUTF8(m_Header->get_text()), "Slots");
    // Two views, each refreshed once by the page change.
    EXPECT_EQ(g_SlotRefreshes, 2);
    // Busy no longer: the next press switches.
    m_Menu->GoToPage(3);
    FinishSwitch();
    EXPECT_TRUE(Active(3));
}

// Fading in and being active are checked apart. On page 1 the backdrop, group 0, fades in although
// its active flag is left alone, and on page 4 group 6 becomes active without any fade. The fades
// are compared in order, the active groups only as a set.
TEST_F(TitleMenuTest, EachPageSwitchesAndFadesItsOwnGroups)
{
    struct Case
    {
        int page;
        std::vector<int> on;
        std::vector<int> fadedIn;
        std::vector<int> untouched;
    };
    // Groups: 0 backdrop, 1 title, 2 main, 3 page 3, 4 slots, 5 page 3 side,
    // 6 page 4, 7 page 5, 8 loading, 9 header, 10 page 1, 11 navigation,
    // 12 game over, 13 page 8.
    const Case cases[] = {
        {0, {1, 2}, {1, 2}, {}},
        {1, {4, 9, 10, 11}, {0, 9, 10, 11, 4}, {0}},
        {2, {4}, {4}, {0, 9}},
        {3, {0, 3, 5, 11}, {0, 9, 11, 5, 3}, {9}},
        {4, {6}, {}, {0, 9}},
        {5, {0, 7, 9, 11}, {0, 9, 7, 11}, {}},
        {6, {0, 12}, {0, 12}, {}},
        {8, {0, 9, 11, 13}, {0, 9, 13, 11}, {}},
    };
    for (const Case& c : cases)
    {
        // With the map empty all groups count as active, so the page has to switch off those that
        // do not belong to it.
        g_Engine.active.clear();
        for (int group : c.untouched)
            g_Engine.active[m_Menu->Group(group)] = false; // a state the page must keep
        g_Ui.calls.clear();
        m_Menu->ShowPage(c.page);
        EXPECT_EQ(Faded(false), c.fadedIn) << c.page;
        for (int group = 0; group < kGroups; ++group)
        {
            const bool expected = std::count(c.on.begin(), c.on.end(), group) != 0;
            // An untouched group was set to false above and must still be false, even if the page
            // fades it in.
            if (std::count(c.untouched.begin(), c.untouched.end(), group) != 0)
                EXPECT_FALSE(Active(group)) << c.page << " group " << group;
            else
                EXPECT_EQ(Active(group), expected) << c.page << " group " << group;
        }
    }
    // Showing page 6 uses up the request to return to the end page.
    m_Options->returnToEndPage = true;
    m_Menu->ShowPage(6);
    EXPECT_FALSE(m_Options->returnToEndPage);
    // Not a page: only the number is kept.
    g_Ui.calls.clear();
    m_Menu->ShowPage(9);
    EXPECT_TRUE(g_Ui.calls.empty());
}

// Back goes through the same switch as a press, so the page is busy first and reaches its parent
// only after the frames have run. Pages 2, 4 and 6 lead to 1, pages 5 and 8 to 3, and page 1 to 0.
TEST_F(TitleMenuTest, BackGoesToTheParentPage)
{
    struct Case
    {
        int from;
        int to;
    };
    for (const Case& c : {Case{1, 0}, Case{2, 1}, Case{4, 1}, Case{6, 1}, Case{5, 3}, Case{8, 3}})
    {
        m_Menu->ShowPage(c.from);
        m_Menu->Back();
        EXPECT_EQ(m_Menu->page, TitleMenu::kBusyPage) << c.from;
        FinishSwitch();
        EXPECT_EQ(m_Menu->page, c.to) << c.from;
    }
    // During a switch Back must start nothing. The page is still busy after the time in which a
    // switch would have ended.
    m_Menu->page = TitleMenu::kBusyPage;
    m_Menu->Back();
    FinishSwitch();
    EXPECT_EQ(m_Menu->page, TitleMenu::kBusyPage);
}

TEST_F(TitleMenuTest, AFinishedGameOnADesktopPostsEachNoticeOnceAndSavesItsFlag)
{
    // Three visits in a row: the first posts A, the second B, the third nothing. The null needs
    // its cast because the braced list must have one element type.
    for (const char* expected : {static_cast<const char*>("A"), "B", static_cast<const char*>(nullptr)})
    {
        // Set again on each pass, because showing page 6 clears it.
        m_Options->returnToEndPage = true;
        m_Menu->page = 0;
        m_Menu->Start();
        FinishSwitch();
        EXPECT_EQ(m_Menu->page, 6);
        if (expected != nullptr)
            EXPECT_EQ(ToastTexts().back(), expected);
    }
    EXPECT_EQ(ToastTexts(), (std::vector<std::string>{"A", "B"}));
    const auto posted = game_test::PostedToasts(m_Toasts);
    EXPECT_EQ(posted[0].icon, m_Menu->noticeIcon1);
    EXPECT_EQ(posted[1].icon, m_Menu->noticeIcon2);
    EXPECT_TRUE(posted[0].highlight);
    // The record holds both flags.
    kvgame::GameSettings::SetUnlockFlags(nullptr);
    // Memory was emptied just before, so the flags checked below can only have come from the saved
    // record.
    kvgame::SaveSlots::loadRecord();
    ASSERT_NE(kvgame::GameSettings::GetUnlockFlags(), nullptr);
    EXPECT_TRUE((*kvgame::GameSettings::GetUnlockFlags())[0]);
    EXPECT_TRUE((*kvgame::GameSettings::GetUnlockFlags())[1]);
    EXPECT_FALSE((*kvgame::GameSettings::GetUnlockFlags())[2]);

    // On a phone no notice ever shows.
    kvgame::GameSettings::SetUnlockFlags(nullptr);
    // Flags and record are both cleared, so the notices would be due again. That the count stays
    // at 2 is then the work of the platform alone.
    std::filesystem::remove(srt::StringToUTF8(kvgame::SaveSlots::GetProgressPath()));
    g_Engine.platform = 8;
    m_Options->returnToEndPage = true;
    m_Menu->page = 0;
    m_Menu->Start();
    EXPECT_EQ(ToastTexts().size(), 2u);
    g_Engine.platform = 1;
}

// Flags not yet in memory come from the record, so its unlocks are neither
// shown again nor lost by the notice's save.
TEST_F(TitleMenuTest, TheNoticeReadsTheRecordWhenTheFlagsAreNotYetKnown)
{
    // Flag 0 marks notice A as already shown, so B is next. Flag 5 belongs to neither notice and
    // is there to show that saving B's flag keeps the others.
    auto* stored = srt::Array<bool>::New(10);
    (*stored)[0] = true;
    (*stored)[5] = true;
    kvgame::GameSettings::SetUnlockFlags(stored);
    ASSERT_TRUE(kvgame::SaveSlots::saveRecord());
    // The flags are now on disk only, the state in which Start has to load the record before it
    // decides.
    kvgame::GameSettings::SetUnlockFlags(nullptr);
    m_Options->returnToEndPage = true;
    m_Menu->page = 0;
    m_Menu->Start();
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"B"});
    // Emptied and loaded once more, to check what the notice has written and not what is left in
    // memory.
    kvgame::GameSettings::SetUnlockFlags(nullptr);
    kvgame::SaveSlots::loadRecord();
    EXPECT_TRUE((*kvgame::GameSettings::GetUnlockFlags())[1]);
    EXPECT_TRUE((*kvgame::GameSettings::GetUnlockFlags())[5]);
}

// The failure takes precedence over the end page: notices and the page switch wait until the box
// is answered, although returnToEndPage is set as well.
TEST_F(TitleMenuTest, ALoadFailureShowsOnlyTheBoxAndItsAnswerLeadsToTheGameOverPage)
{
    InstallMessageBox();
    m_Options->loadFailed = true;
    m_Options->returnToEndPage = true;
    m_Menu->page = 0;
    m_Menu->Start();
    EXPECT_FALSE(m_Options->loadFailed);
    EXPECT_TRUE(ToastTexts().empty());
    EXPECT_EQ(m_Menu->page, 0); // no page is set while the box waits
    kvgame::MessageBox* box = kvgame::MessageBox::s_Instance;
    ASSERT_EQ(box->queue->get_Count(), 1);
    kvgame::MessageBoxInfo info = box->queue->Peek();
    ASSERT_NE(info.buttonLabels, nullptr);
    EXPECT_EQ(info.buttonLabels->Length(), 2);
    ASSERT_NE(info.onButton, nullptr);

    // Answering with button 0 opens the support address, and the handler then continues with the
    // notice and the switch to page 6 that Start had held back.
    info.onButton->Invoke(0);
    EXPECT_EQ(g_Engine.openedUrls, std::vector<std::string>{kvgame::names::kSupportAddress});
    EXPECT_EQ(ToastTexts(), std::vector<std::string>{"A"});
    FinishSwitch();
    EXPECT_EQ(m_Menu->page, 6);
    EXPECT_TRUE(Active(12));
}

TEST_F(TitleMenuTest, StartingTheGameLoadsTheNextSceneOnceAndShowsLoadingUntilDone)
{
    // While the menu is busy, starting the game and opening addresses must both be ignored.
    m_Menu->page = TitleMenu::kBusyPage;
    m_Menu->StartGame();
    EXPECT_TRUE(g_Engine.sceneLoads.empty());
    m_Menu->OpenHomePage();
    m_Menu->OpenAddress(srt::StringNew("https://example.org/x"));
    EXPECT_TRUE(g_Engine.openedUrls.empty());

    m_Menu->page = 1;
    // The scene to load is the active build index plus one, so 0 leads to the single load of scene
    // 1 expected below.
    g_Engine.activeBuildIndex = 0;
    g_Engine.active[m_Menu->titleGroup] = false;
    m_Menu->StartGame();
    // The first call has made the page busy, so this one must not load the scene again.
    m_Menu->StartGame();
    EXPECT_EQ(g_Engine.sceneLoads, (std::vector<std::pair<int32_t, bool>>{{1, false}}));
    EXPECT_EQ(m_Menu->page, TitleMenu::kBusyPage);
    for (int group = 0; group < kGroups; ++group)
        if (group != 1)
            EXPECT_EQ(Active(group), group == 8) << group;
    EXPECT_FALSE(Active(1)); // the title keeps its state
    game_test::SettleRoutines();
    // The label is still empty when the routine has started. It gets its text after the next
    // frame.
    EXPECT_EQ(srt::StringToUTF8(m_Menu->loadingLabel->get_text()), "");
    game_test::RunFrame(0.02f);
    EXPECT_EQ(srt::StringToUTF8(m_Menu->loadingLabel->get_text()), "Loading");
    g_Engine.sceneLoadDone = true;
    // Emptying the label shows whether the routine is still writing: the text returns once more
    // after the load is done, and after the second emptying it stays away.
    m_Menu->loadingLabel->set_text(srt::StringNew(""));
    game_test::RunFrames(0.02f, 3);
    EXPECT_EQ(srt::StringToUTF8(m_Menu->loadingLabel->get_text()), "Loading"); // the frame that saw it done
    m_Menu->loadingLabel->set_text(srt::StringNew(""));
    game_test::RunFrames(0.02f, 3);
    EXPECT_EQ(srt::StringToUTF8(m_Menu->loadingLabel->get_text()), "");

    m_Menu->page = 1;
    m_Menu->OpenHomePage();
    EXPECT_EQ(g_Engine.openedUrls, std::vector<std::string>{kvgame::names::kHomePageAddress});
}

// The menu marks the visit as greeted for each holiday other than 0, also when no toast is posted.
// The second ShowPage of a visit must therefore add nothing. Holiday 4 comes last so that its
// toast is the latest one when text and icon are checked.
TEST_F(TitleMenuTest, TheHolidayGreetingComesOncePerVisitAndOnlyOnTwoHolidays)
{
    struct Case
    {
        int holiday;
        size_t toasts;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 0}, Case{5, 0}, Case{4, 1}})
    {
        TitleMenu* menu = m_Menu;
        menu->holidayGreeted = false; // a new visit of the title scene
        kvgame::HolidayCalendar::s_Holiday = c.holiday;
        // The cases share one toast panel, so only the growth in the number of toasts counts.
        const size_t before = ToastTexts().size();
        menu->ShowPage(0);
        menu->ShowPage(0);
        EXPECT_EQ(ToastTexts().size() - before, c.toasts) << c.holiday;
        EXPECT_EQ(menu->holidayGreeted, c.holiday != 0) << c.holiday;
    }
    EXPECT_EQ(ToastTexts().back(), "Boo");
    EXPECT_EQ(game_test::PostedToasts(m_Toasts).back().icon, m_Menu->halloweenIcon);
}
} // namespace
