/*
 * Runs a DialogManager over stub panels in the fake engine and checks its bookkeeping: which panel
 * answers to an id, the open flag, the current panel and the handler it keeps on a panel's Closed.
 * NewManager hands the panels over through g_Engine.children, wakes and starts the manager, then
 * attaches a listener, so openChanges records what happens after the set-up. The panels therefore
 * have to exist, with their ids, before the manager does.
 */
#include "Game/Tests/GameTestEngine.h"
#include "Game/Ui/DialogManager.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <gtest/gtest.h>

#include <vector>

using game_test::g_Engine;
using kvgame::DialogId;
using kvgame::DialogManager;
using kvgame::StagePanel;

namespace
{
// A panel whose showing only records what it was shown for: the manager's
// part ends where the panel's own opening begins.
struct QuietPanel : StagePanel
{
    KV_CLASS(QuietPanel);
    void Show_impl(srt::Object* value) { subject = value; }
};
} // namespace

void QuietPanel::RegisterClass(srt::ClassBuilder<QuietPanel>& c)
{
    c.extends<StagePanel>();
    // Registered under the name "Show", the stub takes the place of the panel's own opening, so
    // Open can be followed with no interface behind it.
    c.virtual_method<&QuietPanel::Show_impl>("Show");
}

namespace
{
const srt::ImageRegistration kDialogTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<QuietPanel>("GameTest", "QuietPanel"); },
};
// The comma expression declares the image while statics are initialised and leaves true behind, so
// QuietPanel is known before a test starts the engine. The 1 is the number of entries in the table
// above and has to grow with it.
const bool g_DialogTestImage = (srt::DeclareImage("DialogManagerTests.dll", kDialogTestImage, 1), true);

constexpr int kDialogWarning = static_cast<int>(KavelEngine::LogType::Warning);

class DialogManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_DialogTestImage);
        ASSERT_TRUE(game_test::StartGameTestEngine());
    }

    static StagePanel* NewPanel(DialogId id)
    {
        auto* panel = game_test::NewAlive<QuietPanel>();
        panel->id = id;
        return panel;
    }
    // A manager over these panels, set up as the engine wakes and starts it;
    // false when the set-up raised.
    static bool NewManager(std::vector<StagePanel*> panels, DialogManager*& manager)
    {
        auto* children = srt::Array<kvapi::Ref<StagePanel>>::New(static_cast<intptr_t>(panels.size()));
        for (size_t i = 0; i < panels.size(); ++i)
            children->data()[i] = panels[i];
        g_Engine.children = children;
        manager = game_test::NewGameObject<DialogManager>();
        // Awake goes through the runtime's invoke so that a raise comes back in `exception`
        // instead of leaving the helper; the repeated-id test depends on this.
        const srt::Method* awake = srt::ClassGetMethodByName(manager->klass, "Awake", 0, srt::kLookupInstanceOnly);
        srt::Object* exception = nullptr;
        srt::MethodInvoke(awake, manager, nullptr, &exception, false);
        if (exception != nullptr)
            return false;
        manager->Start();
        // Attached after Start, so a change raised during the set-up would not show in
        // openChanges.
        manager->AddOpenChangedHandler(static_cast<kvgame::OpenChangedHandler*>(
            game_test::NewListener(srt::ClassOf<kvgame::OpenChangedHandler>(), "OnOpenChanged")));
        return true;
    }
};
} // namespace

// Inactive panels are asked for too and registered; each starts inactive.
TEST_F(DialogManagerTest, RegistersEveryPanelByIdAndStartsThemInactive)
{
    StagePanel* fight = NewPanel(DialogId::Fight);
    StagePanel* market = NewPanel(DialogId::Market);
    DialogManager* manager = nullptr;
    ASSERT_TRUE(NewManager({fight, market}, manager));
    EXPECT_TRUE(g_Engine.childrenIncludedInactive);
    EXPECT_EQ(manager->GetDialog(DialogId::Fight), fight);
    EXPECT_EQ(manager->GetDialog(DialogId::Market), market);
    EXPECT_EQ(manager->GetDialog(DialogId::Marriage), nullptr);
    // at() throws for a panel without an entry, so a panel the manager never switched off fails
    // here instead of passing as inactive.
    EXPECT_FALSE(g_Engine.active.at(fight));
    EXPECT_FALSE(g_Engine.active.at(market));
}

TEST_F(DialogManagerTest, ARepeatedIdFailsTheSetUp)
{
    DialogManager* manager = nullptr;
    EXPECT_FALSE(NewManager({NewPanel(DialogId::Fight), NewPanel(DialogId::Fight)}, manager));
}

TEST_F(DialogManagerTest, TheOpenFlagRaisesOnlyOnChanges)
{
    DialogManager* manager = nullptr;
    ASSERT_TRUE(NewManager({}, manager));
    // `raised` is the whole log so far, not the step's own part: the second true adds nothing to
    // {true}, and the second false adds nothing to {true, false}.
    const struct
    {
        bool value;
        std::vector<bool> raised;
    } steps[] = {{true, {true}}, {true, {true}}, {false, {true, false}}, {false, {true, false}}};
    for (const auto& step : steps)
    {
        manager->SetOpen(step.value);
        EXPECT_EQ(manager->IsOpen(), step.value);
        EXPECT_EQ(g_Engine.openChanges, step.raised);
    }
}

// Open, then the panel's end of closing: true then false, the panel inactive
// and no longer heard.
TEST_F(DialogManagerTest, OpeningAndClosingAPanel)
{
    StagePanel* fight = NewPanel(DialogId::Fight);
    DialogManager* manager = nullptr;
    ASSERT_TRUE(NewManager({fight}, manager));
    manager->CloseCurrent(); // nothing open: nothing happens
    EXPECT_TRUE(g_Engine.openChanges.empty());

    manager->Open(DialogId::Fight, nullptr);
    EXPECT_TRUE(manager->IsOpen());
    EXPECT_EQ(manager->GetCurrentDialog(), fight);
    EXPECT_TRUE(g_Engine.active.at(fight));
    ASSERT_NE(fight->Closed, nullptr);
    EXPECT_EQ(fight->GetSubject(), nullptr);

    // The stub never closes by itself, so the test raises Closed in its place; the handler that
    // Open attached does the rest.
    fight->Closed->Invoke();
    EXPECT_EQ(g_Engine.openChanges, (std::vector<bool>{true, false}));
    EXPECT_FALSE(g_Engine.active.at(fight));
    EXPECT_EQ(manager->GetCurrentDialog(), nullptr);
    // A delegate whose last handler is removed becomes null, so this shows that the manager took
    // its handler off.
    EXPECT_EQ(fight->Closed, nullptr);
}

// Opening over an open panel, or an id without a panel, warns and changes
// nothing: the flag and the current panel stay as they were.
TEST_F(DialogManagerTest, OpeningOverAnOpenPanelOrAnUnknownIdChangesNothing)
{
    StagePanel* fight = NewPanel(DialogId::Fight);
    StagePanel* market = NewPanel(DialogId::Market);
    DialogManager* manager = nullptr;
    ASSERT_TRUE(NewManager({fight, market}, manager));

    manager->Open(DialogId::Marriage, nullptr);
    EXPECT_EQ(g_Engine.LogsOfType(kDialogWarning), 1);
    EXPECT_FALSE(manager->IsOpen());
    EXPECT_TRUE(g_Engine.openChanges.empty());

    manager->Open(DialogId::Fight, nullptr);
    manager->Open(DialogId::Market, nullptr);
    // The count adds up over the test: one warning for the id without a panel, one for Market over
    // the open Fight.
    EXPECT_EQ(g_Engine.LogsOfType(kDialogWarning), 2);
    EXPECT_EQ(manager->GetCurrentDialog(), fight);
    EXPECT_FALSE(g_Engine.active.at(market));
    EXPECT_EQ(market->Closed, nullptr);
    EXPECT_EQ(g_Engine.openChanges, (std::vector<bool>{true}));
}
