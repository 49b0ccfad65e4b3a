#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/GameLog.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using game_test::g_Engine;
using kvgame::GameSettings;
using kvgame::MainGameController;
using kvgame::SaveData;
using kvgame::SaveSlots;

namespace
{
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Little-endian pieces of an expected file.
struct ByteText
{
    Bytes bytes;
    ByteText& u8(int32_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    ByteText& i16(int32_t v) { return u8(v).u8(v >> 8); }
    ByteText& i32(int32_t v) { return i16(v).i16(v >> 16); }
    ByteText& text(const std::string& s)
    {
        u8(static_cast<int32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteText& raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
};

Bytes FileBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}
void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SaveSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(5);
        ASSERT_NE(m_Controller, nullptr);
        char pattern[] = "/tmp/kavel-saves-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Dir = pattern;
        g_Engine.dataPath = m_Dir.string();
        SaveSlots::bestScore = 0;
        GameSettings::SetUnlockFlags(nullptr);
        kvgame::GameLog::Clear();
        m_Controller->generation = 2;
        m_Controller->currentWorld = game_test::NewAlive<kvgame::WorldMapManager>();
        m_Controller->questManager = game_test::NewGameObject<kvgame::QuestManager>();
        m_Controller->questManager->Awake();
        m_Controller->hintManager = game_test::NewGameObject<kvgame::HintManager>();
        m_Controller->hintManager->Awake();
        // A known hint order instead of the shuffled one, so files compare byte for byte.
        for (int32_t i = 0; i < kHintCount; ++i)
            (*m_Controller->hintManager->hintSequence)[i] = i + 1;
        m_World.Build(1, 1);
        m_Player = game_test::NewCharacter<kvgame::PlayerCharacter>(m_World, nullptr, 30);
        // Looks of no parts: the opening record holds none.
        m_Player->appearance = game_test::NewTestAppearance(0);
        g_Engine.names[m_Player] = "Ada";
        m_Controller->player = m_Player;
    }
    void TearDown() override
    {
        MainGameController::s_Instance = nullptr;
        GameSettings::SetUnlockFlags(nullptr);
        std::error_code ignored;
        fs::remove_all(m_Dir, ignored);
    }

    fs::path SlotFile(int32_t slot) { return srt::StringToUTF8(SaveSlots::slotPath(slot)); }
    fs::path ProgressFile() { return srt::StringToUTF8(SaveSlots::GetProgressPath()); }
    std::vector<fs::path> Reports()
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_Dir))
            if (entry.path().filename().string().rfind("load-error-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
    std::vector<std::string> ReportLines(const fs::path& path)
    {
        std::ifstream file(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The file as this fixture's game writes it at `version`: Ada with 30
    // years, four empty slots, the controller's counters, and a world with
    // no maps.
    Bytes SlotBytes(int32_t version)
    {
        ByteText t;
        t.i16(version).text("Ada").i16(30).i32(0).u8(2).u8(0);
        if (version >= 4)
            t.u8(4).u8(0).u8(0).u8(0).u8(0);
        t.i16(5).i32(0).i32(0).i16(0).i16(0).i16(0);
        t.i16(5).u8(2);
        AppendGoalRecords(t);
        return t.bytes;
    }
    int Errors() { return g_Engine.LogsOfType(0); }
    // No quests, then the hint record: its count, the known order and position 0.
    static constexpr int32_t kHintCount = 10;
    static void AppendGoalRecords(ByteText& t)
    {
        t.u8(0).u8(kHintCount);
        for (int32_t i = 0; i < kHintCount; ++i)
            t.u8(static_cast<uint8_t>(i + 1));
        t.u8(0);
    }

    MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    kvgame::Character* m_Player = nullptr;
    fs::path m_Dir;
};

SaveData* NewSaveData()
{
    auto* data = kvapi::NewObject<SaveData>();
    data->PlayerName = srt::StringNew("P");
    return data;
}
} // namespace

// ---- The record -------------------------------------------------------------------------------

// The version, the record and the controller's record, byte for byte; the
// year is cut to 16 bits on both records and reads back cut.
TEST_F(SaveSlotTest, ASlotFileIsTheVersionTheRecordAndTheControllerRecord)
{
    m_Controller->scoreCollected = 70000;
    m_Controller->goldCollected = -3;
    m_Controller->eventCountA = 1;
    m_Controller->eventCountB = 65537;
    m_Controller->eventCountC = 3;
    (*m_Player->GetEquipment())[2] = game_test::NewEquipment(61);
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 1));
    const Bytes expected = ByteText{}
                               .i16(7)
                               .text("Ada")
                               .i16(30)
                               .i32(0)
                               .u8(2)
                               .u8(0)
                               .u8(4)
                               .u8(0)
                               .u8(0)
                               .u8(61)
                               .u8(0)
                               .i16(5)
                               .i32(70000)
                               .i32(-3)
                               .i16(1)
                               .i16(1)
                               .i16(3)
                               .i16(5)
                               .u8(2)
                               .bytes;
    ByteText goals;
    AppendGoalRecords(goals);
    Bytes withGoals = expected;
    withGoals.insert(withGoals.end(), goals.bytes.begin(), goals.bytes.end());
    EXPECT_EQ(FileBytes(SlotFile(1)), withGoals);
    EXPECT_FALSE(fs::exists(SlotFile(1).string() + ".tmp"));

    m_Controller->year = 70000;
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 2));
    const Bytes file = FileBytes(SlotFile(2));
    EXPECT_EQ(file[0], 0x07);
    EXPECT_EQ(file[1], 0x00);
    SaveData* preview = SaveSlots::ReadSlotPreview(2);
    EXPECT_EQ(preview->Year, 4464);
    EXPECT_EQ(preview->EventCountB, 1);
    EXPECT_EQ(srt::StringToUTF8(preview->PlayerName), "Ada");
    ASSERT_NE(preview->EquipmentIds, nullptr);
    EXPECT_EQ(preview->EquipmentIds->Length(), 4);
    EXPECT_EQ((*preview->EquipmentIds)[2], 61);
    m_Controller->year = 0;
    ASSERT_TRUE(SaveSlots::loadSlot(m_Controller, 2));
    EXPECT_EQ(m_Controller->year, 4464);
    EXPECT_EQ(m_Controller->scoreCollected, 70000);
    EXPECT_EQ(m_Controller->eventCountB, 1);
}

TEST_F(SaveSlotTest, TheRecordsTextsColoursAndOldVersions)
{
    // 200 bytes of UTF-8 take a two-byte length.
    SaveData* data = NewSaveData();
    std::string name;
    for (int i = 0; i < 100; ++i)
        name += "\xC3\xA9";
    data->PlayerName = srt::StringNew(name.c_str());
    const Bytes named = game_test::Written([&](srt::BinaryWriter* w) { data->Write(w); });
    ASSERT_GT(named.size(), 202u);
    EXPECT_EQ(named[0], 0xC8);
    EXPECT_EQ(named[1], 0x01);

    // Colours are three bytes each and read back opaque; no equipment array
    // writes the count 0.
    data = NewSaveData();
    data->PartSpriteIds = kvapi::NewArray<int8_t>(2);
    (*data->PartSpriteIds)[0] = -2;
    (*data->PartSpriteIds)[1] = 9;
    data->PartColors = kvapi::NewArray<KavelEngine::Color32>(2);
    (*data->PartColors)[0] = KavelEngine::Color32{10, 20, 30, 40};
    (*data->PartColors)[1] = KavelEngine::Color32{1, 2, 3, 0};
    const Bytes coloured = game_test::Written([&](srt::BinaryWriter* w) { data->Write(w); });
    const Bytes head = ByteText{}.text("P").i16(0).i32(0).u8(0).u8(2).u8(0xFE).u8(9).raw({10, 20, 30, 1, 2, 3}).u8(0).bytes;
    ASSERT_GE(coloured.size(), head.size());
    EXPECT_EQ(Bytes(coloured.begin(), coloured.begin() + static_cast<long>(head.size())), head);
    auto* back = kvapi::NewObject<SaveData>();
    game_test::ReadFrom(coloured, [&](srt::BinaryReader* r) { back->Read(r, 7); });
    ASSERT_EQ(back->PartColors->Length(), 2);
    EXPECT_EQ((*back->PartSpriteIds)[0], -2);
    EXPECT_EQ((*back->PartColors)[0].b, 30);
    EXPECT_EQ((*back->PartColors)[0].a, 255);
    EXPECT_EQ((*back->PartColors)[1].a, 255);

    // Below version 4 there is no equipment count and no array.
    const Bytes old = ByteText{}.text("Old").i16(3).i32(9).u8(4).u8(0).i16(12).i32(100).i32(50).i16(1).i16(2).i16(3).bytes;
    game_test::ReadFrom(old, [&](srt::BinaryReader* r) { back->Read(r, 3); });
    EXPECT_EQ(back->EquipmentIds, nullptr);
    EXPECT_EQ(back->Year, 12);
    EXPECT_EQ(back->ScoreCollected, 100);
    EXPECT_EQ(back->EventCountC, 3);
}

// The rounded score per generation; a generation of 0 gives the defined
// ends of the conversion.
TEST_F(SaveSlotTest, TheAverageRoundsHalvesToEven)
{
    const struct
    {
        int32_t score, generation, average;
    } cases[] = {{7, 2, 4}, {5, 2, 2}, {9, 3, 3}, {10, 0, INT32_MAX}, {0, 0, 0}, {-10, 0, INT32_MIN}};
    SaveData* data = NewSaveData();
    for (const auto& c : cases)
    {
        data->ScoreCollected = c.score;
        data->Generation = static_cast<int16_t>(c.generation);
        EXPECT_EQ(data->GetAverage(), c.average) << c.score << "/" << c.generation;
    }
}

// ---- The slots --------------------------------------------------------------------------------

TEST_F(SaveSlotTest, SavingReplacesTheSlotAndANewerVersionReadsAsTheCurrentOne)
{
    WriteFile(SlotFile(3), Bytes(500, 0xAB));
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 3));
    EXPECT_EQ(FileBytes(SlotFile(3)), SlotBytes(7));
    EXPECT_TRUE(SaveSlots::SlotExists(3));
    EXPECT_FALSE(SaveSlots::SlotExists(4));

    WriteFile(SlotFile(4), SlotBytes(8));
    m_Controller->year = 0;
    EXPECT_TRUE(SaveSlots::loadSlot(m_Controller, 4));
    EXPECT_EQ(m_Controller->year, 5);
    // A version-3 file has no equipment bytes.
    WriteFile(SlotFile(5), SlotBytes(3));
    EXPECT_TRUE(SaveSlots::loadSlot(m_Controller, 5));
    EXPECT_TRUE(Reports().empty());
}

// A save that raises after its first records keeps the previous slot as it
// was, and leaves no side file; without a previous slot there is none after.
TEST_F(SaveSlotTest, AFailedSaveKeepsThePreviousSlot)
{
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 1));
    const Bytes before = FileBytes(SlotFile(1));
    m_Controller->currentWorld = nullptr; // the controller's record raises
    m_Controller->year = 9;
    const int errors = Errors();
    EXPECT_FALSE(SaveSlots::saveSlot(m_Controller, 1));
    EXPECT_EQ(Errors(), errors + 1);
    EXPECT_EQ(FileBytes(SlotFile(1)), before);
    EXPECT_FALSE(fs::exists(SlotFile(1).string() + ".tmp"));

    EXPECT_FALSE(SaveSlots::saveSlot(m_Controller, 2));
    EXPECT_FALSE(SaveSlots::SlotExists(2));
    EXPECT_FALSE(fs::exists(SlotFile(2).string() + ".tmp"));
    // The progress file has its own road and was written.
    EXPECT_TRUE(fs::exists(ProgressFile()));

    // A world with no player yet saves nothing and keeps the slot.
    m_Controller->currentWorld = game_test::NewAlive<kvgame::WorldMapManager>();
    m_Controller->player = nullptr;
    const int warnings = g_Engine.LogsOfType(2);
    EXPECT_FALSE(SaveSlots::saveSlot(m_Controller, 1));
    EXPECT_EQ(g_Engine.LogsOfType(2), warnings + 1);
    EXPECT_EQ(FileBytes(SlotFile(1)), before);
}

// Without a data folder nothing is written anywhere: no slot exists, saves
// fail with an error and loads find nothing.
TEST_F(SaveSlotTest, WithoutADataFolderNothingIsWritten)
{
    g_Engine.dataPath.clear();
    EXPECT_EQ(SaveSlots::slotPath(1), nullptr);
    EXPECT_FALSE(SaveSlots::SlotExists(1));
    const int errors = Errors();
    EXPECT_FALSE(SaveSlots::saveSlot(m_Controller, 1));
    EXPECT_GT(Errors(), errors);
    EXPECT_FALSE(SaveSlots::loadSlot(m_Controller, 1));
    EXPECT_EQ(SaveSlots::GetBestScore(), 0);
    SaveSlots::deleteSlot(1);
    EXPECT_FALSE(fs::exists("/slot1.save"));
    EXPECT_FALSE(fs::exists("/progress.save"));
}

TEST_F(SaveSlotTest, AMissingSlotLoadsNothingAndReportsNothing)
{
    const int errors = Errors();
    EXPECT_FALSE(SaveSlots::loadSlot(m_Controller, 6));
    EXPECT_EQ(Errors(), errors);
    EXPECT_TRUE(Reports().empty());
    // Deleting it logs nothing either.
    const size_t logs = g_Engine.logs.size();
    SaveSlots::deleteSlot(6);
    EXPECT_EQ(g_Engine.logs.size(), logs);
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 6));
    SaveSlots::deleteSlot(6);
    EXPECT_FALSE(SaveSlots::SlotExists(6));
}

// A cut file fails with one report: the date, the exception, then the load
// log's lines from before the failure. Each failure has its own report.
TEST_F(SaveSlotTest, ABrokenSlotWritesAReportWithTheLoadLog)
{
    WriteFile(SlotFile(1), {7, 0});
    EXPECT_FALSE(SaveSlots::loadSlot(m_Controller, 1));
    std::vector<fs::path> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const fs::path firstReport = reports[0];
    std::vector<std::string> lines = ReportLines(firstReport);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_NE(lines[1].find("EndOfStreamException"), std::string::npos);
    EXPECT_EQ(SaveSlots::GetLogCount(), 0);

    // Cut inside the controller's record, at its generation byte before the
    // goals' records: the marker line was logged.
    Bytes cut = SlotBytes(7);
    cut.resize(cut.size() - (3 + kHintCount) - 1);
    WriteFile(SlotFile(1), cut);
    EXPECT_FALSE(SaveSlots::loadSlot(m_Controller, 1));
    reports = Reports();
    ASSERT_EQ(reports.size(), 2u);
    const std::vector<std::string> more = ReportLines(reports[0] == firstReport ? reports[1] : reports[0]);
    ASSERT_EQ(SaveSlots::GetLogCount(), 1);
    const std::string marker = srt::StringToUTF8(SaveSlots::GetLogLine(0));
    // The exception's text may take several lines; the log comes last.
    ASSERT_GE(more.size(), 3u);
    EXPECT_EQ(more.back(), marker);
}

// Every load starts a new log: lines of an earlier load never carry over.
TEST_F(SaveSlotTest, EveryLoadStartsANewLog)
{
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 1));
    SaveSlots::Log(srt::StringNew("left over"));
    // The controller's marker and the world's two passes.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_TRUE(SaveSlots::loadSlot(m_Controller, 1));
        ASSERT_EQ(SaveSlots::GetLogCount(), 3) << i;
        EXPECT_NE(srt::StringToUTF8(SaveSlots::GetLogLine(0)), "left over");
    }
    EXPECT_FALSE(SaveSlots::loadSlot(m_Controller, 9));
    EXPECT_EQ(SaveSlots::GetLogCount(), 0);
}

// The preview reads the version and the record only, and closes the file
// whether or not the record reads.
TEST_F(SaveSlotTest, ThePreviewReadsTheRecordAndClosesTheFile)
{
    const auto openFiles = []
    {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    Bytes bytes = SlotBytes(7);
    bytes.resize(bytes.size() - 3); // the controller's record is never read
    WriteFile(SlotFile(1), bytes);
    const auto before = openFiles();
    SaveData* data = SaveSlots::ReadSlotPreview(1);
    EXPECT_EQ(srt::StringToUTF8(data->PlayerName), "Ada");
    EXPECT_EQ(data->YearsLeft, 30);
    EXPECT_EQ(openFiles(), before);
    WriteFile(SlotFile(1), {7, 0, 3});
    EXPECT_THROW(SaveSlots::ReadSlotPreview(1), srt::ScriptException);
    EXPECT_EQ(openFiles(), before);
}

// ---- The progress file ------------------------------------------------------------------------

TEST_F(SaveSlotTest, TheProgressFileKeepsTheBestScoreAndTheFlags)
{
    // No file: 0 and every flag false.
    EXPECT_EQ(SaveSlots::GetBestScore(), 0);
    srt::Array<bool>* flags = SaveSlots::GetKnownUnlockFlags();
    ASSERT_EQ(flags->Length(), 10);
    for (intptr_t i = 0; i < flags->Length(); ++i)
        EXPECT_FALSE((*flags)[i]);

    // Unlocking writes the file at once with the best score: 16 bytes.
    SaveSlots::bestScore = 1234;
    (*flags)[0] = true;
    ASSERT_TRUE(SaveSlots::SaveProgress());
    const Bytes written = FileBytes(ProgressFile());
    EXPECT_EQ(written, ByteText{}.i16(7).i32(1234).raw({1, 0, 0, 0, 0, 0, 0, 0, 0, 0}).bytes);

    // The best score is read from the file at every call.
    WriteFile(ProgressFile(), ByteText{}.i16(7).i32(99).raw({0, 1, 0, 0, 0, 0, 0, 0, 0, 0}).bytes);
    EXPECT_EQ(SaveSlots::GetBestScore(), 99);
    EXPECT_FALSE((*GameSettings::GetUnlockFlags())[0]);
    EXPECT_TRUE((*GameSettings::GetUnlockFlags())[1]);

    // Version 3: six bytes, no flags.
    GameSettings::SetUnlockFlags(nullptr);
    WriteFile(ProgressFile(), ByteText{}.i16(3).i32(42).bytes);
    EXPECT_EQ(SaveSlots::GetBestScore(), 42);
    EXPECT_EQ(GameSettings::GetUnlockFlags(), nullptr);
    EXPECT_FALSE((*SaveSlots::GetKnownUnlockFlags())[1]);

    // Cut after the best score: the score stays, the failed read is logged.
    GameSettings::SetUnlockFlags(nullptr);
    WriteFile(ProgressFile(), ByteText{}.i16(7).i32(77).u8(1).bytes);
    const int errors = Errors();
    EXPECT_EQ(SaveSlots::GetBestScore(), 77);
    EXPECT_EQ(Errors(), errors + 1);
    EXPECT_TRUE((*GameSettings::GetUnlockFlags())[0]);
}

// A save of the slot writes the progress file first.
TEST_F(SaveSlotTest, ASlotSaveWritesTheProgressFile)
{
    SaveSlots::bestScore = 500;
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 1));
    EXPECT_EQ(FileBytes(ProgressFile()), ByteText{}.i16(7).i32(500).raw(Bytes(10, 0)).bytes);
}

// A write that fails keeps the previous progress file.
TEST_F(SaveSlotTest, AFailedProgressWriteKeepsThePreviousFile)
{
    SaveSlots::bestScore = 10;
    ASSERT_TRUE(SaveSlots::SaveProgress());
    const Bytes before = FileBytes(ProgressFile());
    // The side file cannot be made where a folder stands.
    fs::create_directory(ProgressFile().string() + ".tmp");
    SaveSlots::bestScore = 20;
    const int errors = Errors();
    EXPECT_FALSE(SaveSlots::SaveProgress());
    EXPECT_GT(Errors(), errors);
    EXPECT_EQ(FileBytes(ProgressFile()), before);
    fs::remove(ProgressFile().string() + ".tmp");
    EXPECT_TRUE(SaveSlots::SaveProgress());
    EXPECT_EQ(SaveSlots::GetBestScore(), 20);
}

// The title screen's names for the progress file reach the same file and the
// same rules.
TEST_F(SaveSlotTest, TheRecordNamesServeTheProgressFile)
{
    EXPECT_EQ(srt::StringToUTF8(SaveSlots::recordPath()), srt::StringToUTF8(SaveSlots::GetProgressPath()));

    // Writing with no flags in memory makes ten false flags: 16 bytes.
    GameSettings::SetUnlockFlags(nullptr);
    SaveSlots::bestScore = 5;
    ASSERT_TRUE(SaveSlots::saveRecord());
    EXPECT_EQ(FileBytes(ProgressFile()), ByteText{}.i16(7).i32(5).raw(Bytes(10, 0)).bytes);
    ASSERT_NE(GameSettings::GetUnlockFlags(), nullptr);

    // Version 3 restores the score and leaves the flags as they are.
    (*GameSettings::GetUnlockFlags())[1] = true;
    WriteFile(ProgressFile(), ByteText{}.i16(3).i32(42).raw({0, 0, 0}).bytes);
    EXPECT_EQ(SaveSlots::loadHighScore(), 42);
    EXPECT_TRUE((*GameSettings::GetUnlockFlags())[1]);

    // Version 7 with only its first six bytes: the score is taken, the first
    // flag's read fails and is logged, the flags made for it stay false.
    GameSettings::SetUnlockFlags(nullptr);
    WriteFile(ProgressFile(), ByteText{}.i16(7).i32(77).bytes);
    const int errors = Errors();
    SaveSlots::loadRecord();
    EXPECT_EQ(SaveSlots::bestScore, 77);
    EXPECT_EQ(Errors(), errors + 1);
    srt::Array<bool>* flags = SaveSlots::GetKnownUnlockFlags();
    for (intptr_t i = 0; i < flags->Length(); ++i)
        EXPECT_FALSE((*flags)[i]) << i;
}

// The opening record carries the player's looks: one id and one colour per
// part, as the slot menu reads them back without loading the game.
TEST_F(SaveSlotTest, TheOpeningRecordCarriesThePlayersLooks)
{
    kvgame::AppearanceSpriteSet* set = game_test::InstallTestLooks();
    auto* sprites = kvgame::AppearanceSpriteSet::Sprites::New(3);
    for (int32_t i = 0; i < 3; ++i)
        sprites->data()[i] = game_test::NewNamedSprite("human_5_" + std::to_string(i));
    set->SetSprites(5, sprites);
    m_Player->appearance = game_test::NewTestAppearance(28);
    m_Player->appearance->SetPartSprite(5, sprites->data()[2]);
    m_Player->appearance->SetPartColor(7, KavelEngine::Color{1.0f, 0.0f, 0.2f, 1.0f});
    ASSERT_TRUE(SaveSlots::saveSlot(m_Controller, 1));
    kvgame::SaveData* preview = SaveSlots::ReadSlotPreview(1);
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->PartSpriteIds->Length(), 28);
    EXPECT_EQ((*preview->PartSpriteIds)[5], 2);
    EXPECT_EQ((*preview->PartSpriteIds)[4], -1);
    ASSERT_EQ(preview->PartColors->Length(), 28);
    const KavelEngine::Color32 tint = (*preview->PartColors)[7];
    EXPECT_EQ(tint.r, 255);
    EXPECT_EQ(tint.g, 0);
    EXPECT_EQ(tint.b, 51);
}
