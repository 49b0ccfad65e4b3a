/*
 * Checks what a save-slot entry shows and does, and how the result card and the character's look
 * are filled. Everything runs against a fake engine: SetUp builds an entry for slot 2 with its
 * menu, labels and objects over a new temporary folder, a test may write a slot file, and then it
 * calls methods such as Refresh or OnClick directly. Outcomes are read from the labels, the menu,
 * the options and the state the fakes recorded. Some table tests call SetUp and TearDown by hand
 * for each row, so both must bear running several times in one test.
 */
#include "Game/Characters/CharacterAppearance.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/PlatformServices.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Saves/SlotViews.h"
#include "Game/Tests/UiFakes.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using game_test::g_Engine;
using KavelEngine::Color;
using KavelEngine::UI::Text;
using kvgame::SaveSlotButton;

namespace
{
std::vector<std::string> g_Shots; // the screenshots asked for
// Records the requested name and writes no file, which leaves it to the test to decide when, or
// whether, the screenshot appears.
void FakeCapture(ScriptingObject* name, int32_t)
{
    g_Shots.push_back(srt::StringToUTF8(kvapi::FromBinding<srt::String>(name)));
}

// Little-endian slot-file fields.
struct SlotText
{
    std::vector<uint8_t> bytes;
    SlotText& u8(int v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // The low byte goes first: 300 is 0x012C and is stored as 44, 1.
    SlotText& i16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    SlotText& i32(int v) { return i16(v & 0xFFFF).i16((v >> 16) & 0xFFFF); }
    // A length byte comes before the characters, without a terminator: "Ada" becomes 3, 65, 100,
    // 97. One byte holds the length, so a string here must stay within 255 bytes.
    SlotText& text(const std::string& s)
    {
        u8(static_cast<int>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
};

class SlotViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.Application::CaptureScreenshot(System.String,System.Int32)", &FakeCapture);
        game_test::RegisterSharePluginFakes();
    }
    // The test framework runs this once on a new fixture, whose m_Dir is still empty. A later call
    // by hand finds the folder of the previous row there and removes it before making the next.
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine());
        // A case of a table starts anew: the folder of the last goes first.
        if (!m_Dir.empty())
        {
            std::error_code ignored;
            fs::remove_all(m_Dir, ignored);
        }
        char pattern[] = "/tmp/kavel-slot-views-XXXXXX";
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a string literal.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        g_Engine.dataPath = m_Dir.string();
        g_Shots.clear();
        game_test::RecordedShares().clear();
        game_test::UseTerms({{"Slots/Empty", "Empty"},
                             {"Slots/NewGame", "New game"},
                             {"Slots/Continue", "Continue"},
                             {"Slots/Dead", "Dead"},
                             {"Slots/Generation", "Generation {0}"},
                             {"Result/ShareText", "My life"}});
        m_Options = game_test::NewGameObject<kvgame::DebugOptions>();
        kvgame::DebugOptions::SetInstance(m_Options);
        m_Menu = game_test::NewGameObject<kvgame::TitleMenu>();
        m_Entry = game_test::NewGameObject<SaveSlotButton>();
        m_Entry->slot = 2;
        m_Entry->menu = m_Menu;
        // All seven objects start active. An inactive one after Refresh was therefore switched off
        // by it, and did not merely start that way.
        for (KavelEngine::GameObject** object :
             {&m_Entry->infoPanel, &m_Entry->filledObject, &m_Entry->namePanel, &m_Entry->hiddenObjectA,
              &m_Entry->hiddenObjectB, &m_Entry->hiddenObjectC, &m_Entry->statusObject})
        {
            *object = game_test::NewAlive<KavelEngine::GameObject>();
            g_Engine.active[*object] = true;
        }
        for (Text** label : {&m_Entry->nameLabel, &m_Entry->yearsLabel, &m_Entry->scoreLabel, &m_Entry->statusLabel,
                             &m_Entry->buttonLabel})
            *label = game_test::NewGameObject<Text>();
        m_Entry->appearance = game_test::NewTestAppearance();
        // Differs from the grey of an empty slot, so that a test can tell which of the two colours
        // the name was given.
        m_Entry->nameColor = Color{0.1f, 0.2f, 0.3f, 1.0f};
    }
    // After a table test this runs once more than the rows need. The second removal finds no
    // folder, which remove_all does not count as an error.
    void TearDown() override
    {
        kvgame::DebugOptions::SetInstance(nullptr);
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }
    void WriteSlot(int32_t slot, const std::vector<uint8_t>& bytes)
    {
        // Truncation replaces an earlier file of the slot whole, and binary mode keeps the bytes
        // as given. The stream closes on return, so the file is complete before a following
        // Refresh reads it.
        std::ofstream file(srt::StringToUTF8(kvgame::SaveSlots::slotPath(slot)), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The opening of a slot file: Ada with `years` left, score 77, generation
    // 3, no parts, equipment from version 4, year 12 and the counters.
    std::vector<uint8_t> Opening(int32_t version, int32_t years)
    {
        SlotText t;
        // Each number must keep its width and place, because the fields carry no tags. With
        // version 7 the result has 35 bytes: 14 up to the part count, 5 of equipment and 16 from
        // the year on. Version 3 leaves out the equipment and has 30.
        t.i16(version).text("Ada").i16(years).i32(77).u8(3).u8(0);
        if (version >= 4)
            t.u8(4).u8(0).u8(0).u8(0).u8(0);
        t.i16(12).i32(100).i32(200).i16(1).i16(2).i16(3);
        return t.bytes;
    }
    // A null text reads as "", so a comparison with "" can't tell a label never set from one that
    // was cleared.
    static std::string Label(Text* label) { return label->get_text() != nullptr ? srt::StringToUTF8(label->get_text()) : ""; }
    bool Active(KavelEngine::GameObject* object) { return g_Engine.active[object]; }

    fs::path m_Dir;
    kvgame::DebugOptions* m_Options = nullptr;
    kvgame::TitleMenu* m_Menu = nullptr;
    SaveSlotButton* m_Entry = nullptr;
};
} // namespace

TEST_F(SlotViewTest, AMissingSlotShowsTheSilhouetteAndTheEmptyTextInGrey)
{
    m_Entry->Refresh();
    EXPECT_FALSE(Active(m_Entry->infoPanel));
    EXPECT_FALSE(Active(m_Entry->filledObject));
    EXPECT_FALSE(Active(m_Entry->statusObject));
    EXPECT_TRUE(Active(m_Entry->namePanel));
    EXPECT_FALSE(Active(m_Entry->hiddenObjectA) || Active(m_Entry->hiddenObjectB) || Active(m_Entry->hiddenObjectC));
    EXPECT_EQ(Label(m_Entry->nameLabel), "Empty");
    EXPECT_TRUE(Color::op_Equality(m_Entry->nameLabel->get_color(), Color{0.4f, 0.4f, 0.4f, 1.0f}));
    EXPECT_EQ(Label(m_Entry->buttonLabel), "New game");
    // Black on a part of the figure is what makes it a silhouette; part 5 stands in for the rest.
    EXPECT_TRUE(Color::op_Equality(m_Entry->appearance->GetPart(5)->get_color(), Color{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(Color::op_Equality(m_Entry->dimColor, Color{0.82f, 0.82f, 0.82f, 1.0f}));
}

// A living character continues its game; a dead one goes to the new-life
// page; a save of version 3 has no equipment to show.
TEST_F(SlotViewTest, ASavedSlotShowsItsCharacterAndItsClickFollowsTheYearsLeft)
{
    // The years decide the outcome: 30 and 9 give the generation text and "Continue", while 0
    // gives "Dead" and "New game". The row with version 3 also proves that the shorter layout is
    // read to its end.
    const struct
    {
        int32_t version, years;
        const char *status, *button;
        bool dead;
    } cases[] = {{7, 30, "Generation 3", "Continue", false}, {7, 0, "Dead", "New game", true},
                 {3, 9, "Generation 3", "Continue", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.years);
        // Each row needs its own menu and options. With shared ones, the loadOperation left by the
        // row of 30 years would still be set in the row of 0 years, where it must be null.
        SetUp();
        WriteSlot(2, Opening(c.version, c.years));
        m_Entry->Refresh();
        EXPECT_TRUE(Active(m_Entry->infoPanel) && Active(m_Entry->filledObject) && Active(m_Entry->statusObject));
        EXPECT_EQ(Label(m_Entry->nameLabel), "Ada");
        EXPECT_TRUE(Color::op_Equality(m_Entry->nameLabel->get_color(), m_Entry->nameColor));
        EXPECT_EQ(Label(m_Entry->yearsLabel), std::to_string(c.years));
        EXPECT_EQ(Label(m_Entry->scoreLabel), "77");
        EXPECT_EQ(Label(m_Entry->statusLabel), c.status);
        EXPECT_EQ(Label(m_Entry->buttonLabel), c.button);
        EXPECT_EQ(m_Entry->isDead, c.dead);
        m_Entry->OnClick();
        EXPECT_EQ(m_Options->saveSlot, 2);
        EXPECT_EQ(m_Menu->page, kvgame::TitleMenu::kBusyPage);
        // Both kinds of click store the slot and put the menu on its busy page, so these two
        // pointers tell them apart: exactly one is set in each row.
        EXPECT_EQ(m_Menu->switchRoutine != nullptr, c.dead);   // the page switch to the new life
        EXPECT_EQ(m_Menu->loadOperation != nullptr, !c.dead);  // the game starts
        TearDown();
    }
}

// A damaged file leaves the entry as its first step made it, logged; the
// entry can still delete it.
TEST_F(SlotViewTest, ADamagedSlotIsLoggedAndCanStillBeDeleted)
{
    // Version 7, then a name length of 200 with no characters behind it: reading runs out of bytes
    // inside the name.
    WriteSlot(2, {7, 0, 200});
    // A marker text: if it survives, Refresh stopped before it reached the name.
    m_Entry->nameLabel->set_text(game_test::S("before"));
    // Counted beforehand, so the check below concerns only what this Refresh logs.
    const int exceptions = g_Engine.LogsOfType(4);
    EXPECT_NO_THROW(m_Entry->Refresh());
    EXPECT_EQ(g_Engine.LogsOfType(4), exceptions + 1);
    EXPECT_TRUE(Active(m_Entry->infoPanel));
    EXPECT_EQ(Label(m_Entry->nameLabel), "before");
    // Choice 0 leaves the file alone. Choice 1 deletes it and also refreshes the entry, which is
    // why the name turns to "Empty" without another call.
    m_Entry->OnDeleteChoice(0);
    EXPECT_TRUE(kvgame::SaveSlots::SlotExists(2));
    m_Entry->OnDeleteChoice(1);
    EXPECT_FALSE(kvgame::SaveSlots::SlotExists(2));
    EXPECT_EQ(Label(m_Entry->nameLabel), "Empty");
}

TEST_F(SlotViewTest, TheNewGameAnswerStartsWithOrWithoutTheTutorial)
{
    // Only answers 1 and 2 start a game, and only 2 turns the tutorial on. Answers 0 and 3 must
    // leave both the menu and the option untouched.
    const struct
    {
        int32_t result;
        bool starts, tutorial;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.result);
        SetUp();
        m_Entry->OnNewGameChoice(c.result);
        EXPECT_EQ(m_Menu->loadOperation != nullptr, c.starts);
        EXPECT_EQ(m_Options->tutorialActive, c.tutorial);
        TearDown();
    }
}

// The share waits for the screenshot for five seconds of game time and
// shares it once it is there; a file that never comes ends it silently.
TEST_F(SlotViewTest, TheCardSharesTheScreenshotOnceItsFileExists)
{
    // The two runs differ only in whether the file is written before the last step, so the
    // difference in what is shared comes from the file alone.
    for (bool written : {false, true})
    {
        SCOPED_TRACE(written);
        SetUp();
        auto* card = game_test::NewGameObject<kvgame::ResultCard>();
        card->shareSheet = game_test::NewGameObject<kvgame::ShareSheet>();
        card->screenshotName = game_test::S(kvgame::ResultCard::kScreenshotName);
        const fs::path shot = m_Dir / kvgame::ResultCard::kScreenshotName;
        card->screenshotPath = srt::StringNew(shot.string().c_str());
        std::ofstream(shot).put('x'); // an old capture, removed first
        // The wait begins at 10 and so ends at 15: the step at 14.9 must still be waiting, the one
        // at 15.1 must finish.
        g_Engine.time = 10.0f;
        srt::ScriptIterator* steps = card->ShareRoutine().object();
        // The first step deletes the old capture before it asks for a new one. If the old file
        // stayed, the wait would take it for the new screenshot and share a stale picture.
        ASSERT_TRUE(steps->MoveNext());
        EXPECT_FALSE(fs::exists(shot));
        EXPECT_EQ(g_Shots, (std::vector<std::string>{kvgame::ResultCard::kScreenshotName}));
        g_Engine.time = 14.9f;
        ASSERT_TRUE(steps->MoveNext());
        if (written)
            std::ofstream(shot).put('y');
        g_Engine.time = 15.1f;
        // The routine ends in both runs. In the written one the file appeared after the step at
        // 14.9, so this step must still notice it although the five seconds have passed.
        EXPECT_FALSE(steps->MoveNext());
        EXPECT_EQ(game_test::RecordedShares(),
                  written ? std::vector<std::string>{"share text=My life url= image=" + shot.string() + " subject="}
                          : std::vector<std::string>{});
        TearDown();
    }
}

// The worn sprite of each slot on its part; the piece of slot 2 decides
// whether part 27 shows.
TEST_F(SlotViewTest, EquipmentShowsOnTheFourSlotsParts)
{
    // Slot 1 wears the second sprite of its piece and the other slots the first. Slot 2 appears
    // twice, to see part 27 both hidden and shown.
    const struct
    {
        int32_t slot, part, sprite;
        bool hides;
    } cases[] = {{0, 24, 0, false}, {1, 9, 1, false}, {2, 26, 0, true}, {2, 26, 0, false}, {3, 1, 0, false}};
    kvgame::CharacterAppearance* looks = m_Entry->appearance;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slot);
        kvgame::Equipment* piece = game_test::NewEquipment(20);
        piece->sprites = srt::Array<KavelEngine::Sprite*>::New(2);
        piece->sprites->data()[0] = game_test::NewNamedSprite("worn_0");
        piece->sprites->data()[1] = game_test::NewNamedSprite("worn_1");
        piece->hideFlag = c.hides;
        looks->ShowEquipment(c.slot, piece);
        EXPECT_EQ(looks->GetPart(c.part)->get_sprite().object(), piece->sprites->data()[c.sprite]);
        if (c.slot == 2)
            EXPECT_EQ(looks->GetPart(27)->get_enabled(), !c.hides);
        // Taking the piece off must clear the sprite. It also leaves the part bare for the next
        // row, since all rows share one appearance.
        looks->ShowEquipment(c.slot, nullptr);
        EXPECT_EQ(looks->GetPart(c.part)->get_sprite().object(), nullptr);
    }
}

// The card's seven statistics from the current slot, in order; a card of
// fewer labels is an index error.
TEST_F(SlotViewTest, TheCardFillsItsSevenStatisticsFromTheCurrentSlot)
{
    WriteSlot(2, Opening(7, 30));
    // The card has no slot number of its own here; it reads the one in the options, which must be
    // set before OnEnable.
    m_Options->saveSlot = 2;
    auto* card = game_test::NewGameObject<kvgame::ResultCard>();
    card->appearance = game_test::NewTestAppearance();
    card->statLabels = srt::Array<KavelEngine::Ref<Text>>::New(7);
    for (int32_t i = 0; i < 7; ++i)
        card->statLabels->data()[i] = game_test::NewGameObject<Text>();
    card->OnEnable();
    std::vector<std::string> shown;
    for (int32_t i = 0; i < 7; ++i)
        shown.push_back(Label(card->statLabels->data()[i].object()));
    // The second value is the generation, which lies early in the file, ahead of the equipment.
    // The other six follow the order of the file's last fields.
    EXPECT_EQ(shown, (std::vector<std::string>{"12", "3", "100", "200", "1", "2", "3"}));
    // Six labels have indices 0 to 5, so the seventh statistic finds no place and the access
    // throws.
    card->statLabels = srt::Array<KavelEngine::Ref<Text>>::New(6);
    EXPECT_THROW(card->OnEnable(), srt::ScriptException);
}
