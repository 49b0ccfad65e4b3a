/*
 * Checks the generated game data and the autopilot's building blocks without playing a game
 * through. The data tests run the tool as a separate process and compare whole folders, or build
 * the content in memory, spoil one thing and expect the check to name it. The bench tests set
 * process-wide state (random generator, TZ, fixed clock, autopilot rules, dump sections) through
 * the same calls a run uses, then inspect what comes out. That state outlives a test, so a test
 * that changes it also puts it back or clears it at its end.
 */
#include "Classes/ShellOptions.h"
#include "Game/Autopilot/Autopilot.h"
#include "Game/Autopilot/GameRules.h"
#include "Game/Autopilot/GameStateDump.h"
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Core/SceneNames.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/System/DriverOptions.h"
#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Scripting/RandomDraws.h"
#include "Tools/GameData/GameData.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

// Reads a folder into a map from relative path to file bytes. Keys are relative to the folder, so
// "a/level0" and "b/level0" both become "level0" and two folders can be compared with ==.
// Directories get no entry, so an empty subfolder makes no difference to the comparison. A folder
// that does not exist makes the iterator throw.
std::map<std::string, std::string> FolderFiles(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
        {
            // Binary mode keeps the bytes as they are on disk, with no newline translation, which
            // a byte-for-byte comparison depends on.
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            // An empty file inserts nothing and sets the stream's fail bit, but str() still gives
            // "", so the file keeps its entry in the map.
            bytes << in.rdbuf();
            files[std::filesystem::relative(entry.path(), folder).string()] = bytes.str();
        }
    return files;
}

// Seeds the global generator through the command-line option and returns its next six draws. The
// global state is left both reseeded and advanced, so a caller that cares must save it first.
std::vector<float> BenchRandomValues(const char* seed)
{
    // ApplyPlayOptions puts the program name in front itself, so just the option and its value are
    // passed.
    GamePlay::ApplyPlayOptions({"-kavel-random-seed", seed});
    std::vector<float> values;
    for (int i = 0; i < 6; ++i)
        values.push_back(RandomDrawFloat(GetGlobalRandom()));
    return values;
}

// Sets TZ for its lifetime.
class BenchTimeZone
{
public:
    // Remembers the old zone, then switches. tzset makes the C library read TZ again, so
    // local-time conversions use the new zone at once.
    explicit BenchTimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        m_Had = old != nullptr;
        // The old value is copied before setenv runs, because setenv may invalidate the pointer
        // getenv returned.
        m_Old = m_Had ? old : "";
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Puts the old zone back, or removes TZ when there was none, and calls tzset again so the C
    // library follows.
    ~BenchTimeZone()
    {
        if (m_Had)
            ::setenv("TZ", m_Old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Tells a TZ that was not set from one set to an empty string, which m_Old alone could not:
    // the first must be unset again, the second restored.
    bool m_Had = false;
    std::string m_Old;
};
} // namespace

// Two runs of the tool write byte-identical folders, the same as the build's
// copy that the plays start from; the debug flag is the only difference its
// option makes.
TEST_F(GamePlay, TheGameDataToolWritesTheSameFolderEveryRun)
{
    // Each run gets its own folder below the sandbox root. These are assertions because the
    // comparisons below read the folders, and a missing one would throw.
    ASSERT_TRUE(RunGameDataTool(m_Root + "/a"));
    ASSERT_TRUE(RunGameDataTool(m_Root + "/b"));
    ASSERT_TRUE(RunGameDataTool(m_Root + "/debug", true));
    const auto a = FolderFiles(m_Root + "/a");
    const auto b = FolderFiles(m_Root + "/b");
    const auto debug = FolderFiles(m_Root + "/debug");
    // Two empty maps are equal too, so without this a tool that wrote nothing would pass the
    // comparison of a and b.
    ASSERT_FALSE(a.empty());
    // Compared inside EXPECT_TRUE instead of EXPECT_EQ, so a mismatch does not print the contents
    // of whole data files.
    EXPECT_TRUE(a == b);
    // The plays copy the folder the build wrote with this tool.
    EXPECT_TRUE(a == FolderFiles(KAVEL_GAME_DATA_FOLDER));
    // These files must not depend on the debug flag; globalgamemanagers, checked after the loop,
    // is the one that must.
    for (const char* file : {"level0", "level1", "resources.assets", "globalgamemanagers.assets"})
    {
        // Asserted first because at() throws on a missing key, which would hide the name of the
        // missing file.
        ASSERT_EQ(a.count(file), 1u) << file;
        EXPECT_EQ(a.at(file), debug.at(file)) << file;
    }
    EXPECT_NE(a.at("globalgamemanagers"), debug.at("globalgamemanagers"));
    // A bad command line is refused with the usage.
    EXPECT_NE(std::system((std::string("'") + KAVEL_MAKE_GAME_DATA + "' 2>/dev/null").c_str()), 0);
    // The quotes keep a tool path with spaces in one piece for the shell. The exit status alone is
    // checked, and the usage text on stderr is dropped to keep the test log readable.
    EXPECT_NE(std::system((std::string("'") + KAVEL_MAKE_GAME_DATA + "' x --release 2>/dev/null").c_str()), 0);
}

// Each content check refuses its case and names what is wrong.
TEST(GameContent, ChecksRefuseWrongContentNamingIt)
{
    // The unedited content must pass first. Otherwise a fault already in it could be what the
    // cases below report.
    EXPECT_EQ(gamedata::CheckGameContent(gamedata::MakeGameContent(false)), "");
    using Edit = void (*)(gamedata::GameContent&);
    // Each row edits good content in one respect and gives a fragment the error must contain. The
    // edits are lambdas without captures, which is what lets them convert to the plain function
    // pointer type.
    const struct
    {
        // Printed when the row fails, to tell which of the rows it was.
        const char* what;
        Edit edit;
        const char* message;
    } cases[] = {
        {"a sprite twice", [](gamedata::GameContent& c) { c.sprites.push_back(c.sprites[1]); },
         "sprite \"tile_water\" stands more than once in the catalogues"},
        {"a sprite in two catalogues",
         [](gamedata::GameContent& c)
         {
             // The copy moves to another catalogue and loses its resource path, so the name is its
             // one clash; with the path kept, it would also give a resource path twice.
             c.sprites.push_back(c.sprites[0]);
             c.sprites.back().catalogue = "singles";
             c.sprites.back().resourcePath.clear();
         },
         "sprite \"tile_grass\" stands more than once in the catalogues (\"tiles\" and \"singles\")"},
        {"a sprite without catalogue", [](gamedata::GameContent& c) { c.sprites[2].catalogue.clear(); },
         "sprite \"tile_sand\" stands in no catalogue"},
        {"a catalogue beyond one byte",
         [](gamedata::GameContent& c)
         {
             // The expected message puts extra248 at id 256. With ids running on one by one,
             // extra0 has 8 and extra247 has 255, the last that fits a byte, so 250 additions are
             // enough to go past the end.
             for (int i = 0; i < 250; ++i)
                 c.sprites.push_back({"extra" + std::to_string(i), "tiles", "", {}, 0});
         },
         "catalogue \"tiles\" gives sprite \"extra248\" the id 256"},
        {"a reference to a clip the content lacks",
         [](gamedata::GameContent& c)
         {
             // The clip is looked up by name, not position. It has to be present, since erasing
             // end() is undefined.
             c.clips.erase(std::find_if(c.clips.begin(), c.clips.end(),
                                        [](const gamedata::ContentClip& clip) { return clip.name == "clip 48"; }));
         },
         "refers to clip \"clip 48\", which the content does not hold"},
        {"a clip twice", [](gamedata::GameContent& c) { c.clips.push_back(c.clips[3]); },
         "clip \"clip 3\" has no name of its own"},
        {"a missing scene object",
         [](gamedata::GameContent& c) { c.scenes[1].objects[2].name = "Worlds"; },
         "object \"World\" in scene \"Assets/Scenes/Game.scene\""},
        {"a missing resource", [](gamedata::GameContent& c) { c.sprites[0].resourcePath = "Sprites/Grass"; },
         "resource \"Sprites/Tiles/tile_grass\""},
        {"a missing prefab child", [](gamedata::GameContent& c) { c.prefabs[1].objects[1].name = "Torso"; },
         "object \"Body\" in prefab \"Prefabs/Character\""},
        {"an unknown sprite on an object", [](gamedata::GameContent& c) { c.scenes[0].objects[2].sprite = "logo"; },
         "object \"Title\" of scene \"Assets/Scenes/Menu.scene\" shows sprite \"logo\""},
        {"a resource path twice",
         [](gamedata::GameContent& c) { c.prefabs[0].resourcePath = c.sprites[0].resourcePath; },
         "resource path \"Sprites/Tiles/tile_grass\" is given twice"},
        {"a term without a text per language",
         [](gamedata::GameContent& c)
         { c.prefabs.back().objects[0].behaviours[0].languageTable->terms[0].second.pop_back(); },
         "term \"Menu/Title\" of the language source on object \"Languages\" of prefab \"Languages\" has 2 texts for 3 "
         "languages"},
        {"a record field short of a member",
         [](gamedata::GameContent& c) { c.prefabs[1].objects[0].behaviours[0].fields[0].parts.pop_back(); },
         "field \"stageSize\" of GrowingCharacter on object \"Character\" of prefab \"Prefabs/Character\" has the type "
         "\"Vector2f\", which the tool cannot write"},
        {"a piece whose name is no equipment id",
         [](gamedata::GameContent& c)
         {
             // The name changes but the resource path does not, which is why the expected message
             // can still point to "Items/Equipment/Piece57" while calling the asset "Key".
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.name == "Piece57")
                     a.name = "Key";
         },
         "asset \"Items/Equipment/Piece57\" is named \"Key\", which is no equipment id"},
        {"a pack whose name is no pack type",
         [](gamedata::GameContent& c)
         {
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.name == "CoinPurse")
                     a.name = "NoPack";
         },
         "asset \"Items/Packs/CoinPurse\" is named \"NoPack\", which is no loot-pack type"},
        {"an item picture no catalogue holds",
         [](gamedata::GameContent& c) { c.assets[0].behaviour.fields[3].refs[0] = "coin"; },
         "field \"sprite\" of Loot on asset \"Items/Loot/Score\" refers to sprite \"coin\", which no catalogue holds"},
        {"an asset path twice", [](gamedata::GameContent& c) { c.assets[1].resourcePath = c.assets[0].resourcePath; },
         "resource path \"Items/Loot/Score\" is given twice"},
        {"name lists that do not parse",
         [](gamedata::GameContent& c) { c.texts[0].text = "<names><list1><name>Ana</name></names>"; },
         "the name lists are not well-formed XML"},
        {"name lists without the fourth list",
         [](gamedata::GameContent& c)
         {
             // Both the opening tag (7 characters) and the closing tag (8) are renamed, so the XML
             // stays well formed and the missing element is reported, not a parse error.
             const size_t at = c.texts[0].text.find("<list4>");
             c.texts[0].text.replace(at, 7, "<listX>");
             c.texts[0].text.replace(c.texts[0].text.find("</list4>"), 8, "</listX>");
         },
         "the name lists lack the list element \"list4\""},
        {"a quest asset of another class than its code's",
         [](gamedata::GameContent& c)
         {
             // Found by its path, which carries the quest's number: entry 15 is "Quests/Quest15".
             // Its class is changed while its code stays.
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.resourcePath == names::kQuestAssetPaths[15])
                     a.behaviour.className = "Quest";
         },
         "quest asset \"Quests/Quest15\" is of class Quest, not of its code's class KillQuest"},
        {"a quest asset without its code",
         [](gamedata::GameContent& c)
         {
             // The asset at path entry 3 now carries the value 4, so its number and its path
             // disagree.
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.resourcePath == names::kQuestAssetPaths[3])
                     a.behaviour.fields[0].value = 4;
         },
         "quest asset \"Quests/Quest03\" does not carry its type code 3"},
        {"an empty name list",
         [](gamedata::GameContent& c) { c.texts[0].text = "<names><list1/><list2/><list3/><list4/><list5/></names>"; },
         "the name list \"list1\" holds no names"},
        {"a looks part past a signed byte",
         [](gamedata::GameContent& c)
         {
             // 128 is one more than a signed byte's largest value, 127. The padding repeats the
             // part's first sprite, so the content also holds duplicates, yet the error has to
             // mention the count.
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.behaviour.className == "AppearanceSpriteSet")
                     a.behaviour.fields[0].refs.resize(128, a.behaviour.fields[0].refs[0]);
         },
         "sprite set part part2 holds 128 sprites"},
        {"a looks sprite in two parts",
         [](gamedata::GameContent& c)
         {
             // Appends the first sprite of the first part to the second part, so the duplicate
             // lies across parts and not within one.
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.behaviour.className == "AppearanceSpriteSet")
                     a.behaviour.fields[1].refs.push_back(a.behaviour.fields[0].refs[0]);
         },
         "stands more than once in the sprite set"},
        {"an animator of a controller the content lacks",
         [](gamedata::GameContent& c) { c.prefabs[1].objects[0].animator = "Dancer"; },
         "object \"Character\" of prefab \"Prefabs/Character\" plays controller \"Dancer\", which the content lacks"},
        {"a state of a clip its controller lacks",
         [](gamedata::GameContent& c) { c.controllers[0].machine.states[0].clip = 1; },
         "state \"Idle\" of controller \"Character\" plays a clip it lacks"},
        {"a state of a behaviour its controller lacks",
         [](gamedata::GameContent& c) { c.controllers[0].machine.states[0].behaviours.push_back(1); },
         "state \"Idle\" of controller \"Character\" names a behaviour it lacks"},
        {"a transition past the states",
         [](gamedata::GameContent& c) { c.controllers[1].machine.transitions.push_back({0, 1, "go"}); },
         "a transition of controller \"Logo\" leads outside its states"},
        {"a controller twice", [](gamedata::GameContent& c) { c.controllers.push_back(c.controllers[0]); },
         "controller \"Character\" is given twice"},
        {"an effect's shader the game's effect shaders lack",
         [](gamedata::GameContent& c)
         {
             for (gamedata::ContentObject& o : c.scenes[1].objects)
                 for (gamedata::ContentBehaviour& b : o.behaviours)
                     if (b.className == "FastVignette")
                         b.fields[0].refs = {"Blur"};
         },
         "field \"EffectShader\" of FastVignette on object \"Main Camera\" of scene \"Assets/Scenes/Game.scene\" "
         "refers to shader \"Blur\", which the game's effect shaders do not hold"},
    };
    for (const auto& c : cases)
    {
        // Fresh content for each row, so edits do not add up and rows can be reordered or added
        // freely.
        gamedata::GameContent content = gamedata::MakeGameContent(false);
        c.edit(content);
        const std::string error = gamedata::CheckGameContent(content);
        // A search for the fragment, not an equality test, so a row may leave out parts of the
        // message that it does not care about.
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        std::string built;
        // Building the folder from the same wrong content must give nothing back and fail with
        // exactly the text the check gave.
        EXPECT_TRUE(gamedata::BuildGameDataFolder(content, built).empty()) << c.what;
        EXPECT_EQ(built, error) << c.what;
    }
}

// The item database picks by category and level among regular and special
// pieces; the pieces the game reads by id carry their flags.
TEST(GameContent, TheItemPrototypesCoverEveryIdCategoryAndLevel)
{
    // Looks a field up by name. A missing field records a failure and yields -1.0, so the loop
    // goes on to the remaining assets; an ASSERT could not be used here, as it returns no value.
    const auto field = [](const gamedata::ContentAsset& a, const std::string& name)
    {
        for (const gamedata::FieldValue& f : a.behaviour.fields)
            if (f.name == name)
                return f.value;
        ADD_FAILURE() << a.name << " has no field " << name;
        return -1.0;
    };
    // Ids are collected per asset class, because loot, packs and equipment each number their own
    // from the low end and so overlap.
    std::set<int> kinds, types, ids;
    std::set<std::pair<int, int>> regular, special; // (category, level)
    for (const gamedata::ContentAsset& a : gamedata::ItemAssets())
    {
        const int id = static_cast<int>(field(a, "id"));
        EXPECT_LT(id, 256) << a.name;
        if (a.behaviour.className == "Loot")
            kinds.insert(id);
        else if (a.behaviour.className == "LootPack")
            types.insert(id);
        else
        {
            // Anything that is neither Loot nor LootPack must be Equipment; another class ends the
            // test here, before equipment fields are read from it.
            ASSERT_EQ(a.behaviour.className, "Equipment");
            ids.insert(id);
            // The id decides the group: 59 still counts as regular, 60 is the first special one.
            const int category = static_cast<int>(field(a, "category"));
            (id >= 60 ? special : regular).insert({category, static_cast<int>(field(a, "level"))});
            // Comparing two truth values tests both directions: the three listed pieces must have
            // the flag, and no other piece may have it.
            EXPECT_EQ(field(a, "isKey") != 0, id == 1 || id == 25 || id == 57) << a.name;
            EXPECT_EQ(field(a, "actionFlagA") != 0, id == 16 || id == 29 || id == 30) << a.name;
            if (field(a, "coversPart") != 0)
                EXPECT_EQ(category, 3) << a.name;
        }
    }
    EXPECT_EQ(kinds, (std::set<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4}));
    // 95 different ids with 94 as the largest fill 0 to 94 without a gap, provided none is
    // negative.
    EXPECT_EQ(ids.size(), 95u);
    EXPECT_EQ(*ids.rbegin(), 94);
    // Three categories times four levels make 12 pairs, each needed in both groups. Category 2 is
    // not asked for.
    for (int category : {0, 1, 3})
        for (int level = 0; level <= 3; ++level)
        {
            EXPECT_TRUE(regular.count({category, level})) << category << "/" << level;
            EXPECT_TRUE(special.count({category, level})) << category << "/" << level;
        }
}

TEST(GameContent, TheSoundPlayersClipsAreTonesByNumber)
{
    const std::vector<gamedata::ContentClip> clips = gamedata::SoundPlayerClips();
    // Asserted because the loop below indexes up to 48, the last of 49 clips.
    ASSERT_EQ(clips.size(), 49u);
    for (int n : {0, 1, 48})
    {
        EXPECT_EQ(clips[n].name, "clip " + std::to_string(n));
        // The pitch follows from the number: clip 0 has 200 Hz, clip 1 has 220 and clip 48 has 200
        // + 960 = 1160.
        EXPECT_EQ(clips[n].hertz, 200.0 + 20.0 * n);
        EXPECT_EQ(clips[n].seconds, 0.2);
    }
}

TEST(GameContent, TheNameListsHoldFiveListsOfTwentyFourNames)
{
    const std::string xml = gamedata::NameListsXml();
    // A second call must give the same text, since the tool's output has to be identical from run
    // to run.
    EXPECT_EQ(xml, gamedata::NameListsXml());
    EXPECT_EQ(gamedata::CheckNameLists(xml), "");
    size_t names = 0;
    // Counts opening tags, resuming one character past the last hit so the same tag is not found
    // again. This gives the total of 120, not the share of each list.
    for (size_t at = xml.find("<name>"); at != std::string::npos; at = xml.find("<name>", at + 1))
        ++names;
    EXPECT_EQ(names, 5u * 24u);
}

// The generated art: border, fill and the 2-bit cells of the pattern.
TEST(GameContent, SpritesShowTheirPatternInsideABorder)
{
    gamedata::ContentSprite sprite;
    sprite.fill = {200, 150, 100, 255};
    // Two bits per cell, lowest bits first: 00, 01, 10, 11 read from the right. The higher bits
    // are zero, so the later cells have digit 0.
    sprite.pattern = 0b11100100; // digits 0, 1, 2, 3 in the first four cells
    const std::vector<uint8_t> rgba = gamedata::SpritePixels(sprite);
    ASSERT_EQ(rgba.size(), 16u * 16u * 4u);
    // Four bytes per pixel, rows of 16: pixel (5, 3) starts at byte (3 * 16 + 5) * 4 = 212.
    auto at = [&](int x, int y) { return std::vector<uint8_t>(&rgba[(y * 16 + x) * 4], &rgba[(y * 16 + x) * 4 + 4]); };
    EXPECT_EQ(at(0, 7), (std::vector<uint8_t>{0, 0, 0, 255}));
    EXPECT_EQ(at(15, 15), (std::vector<uint8_t>{0, 0, 0, 255}));
    // Row 3 lies inside the border but outside the pattern's rows, so the fill shows.
    EXPECT_EQ(at(5, 3), (std::vector<uint8_t>{200, 150, 100, 255}));
    // The grey is the digit times 85, so digit 3 reaches 255; the last three cells are the zero
    // digits.
    const uint8_t greys[] = {0, 85, 170, 255, 0, 0, 0};
    // Cells are two pixels wide and start right of the border: cell 0 at x = 1, cell 3 at x = 7,
    // cell 6 at x = 13. Rows 6 and 9 must show the same cells.
    for (int cell = 0; cell < 7; ++cell)
        for (int y : {6, 9})
            EXPECT_EQ(at(1 + 2 * cell, y), (std::vector<uint8_t>{greys[cell], greys[cell], greys[cell], 255})) << cell;
    // Every sprite of the content is a different picture.
    const gamedata::GameContent content = gamedata::MakeGameContent(false);
    // Equal pictures fall together in the set, so one repeated picture makes it smaller than the
    // sprite list.
    std::set<std::vector<uint8_t>> pictures;
    for (const gamedata::ContentSprite& s : content.sprites)
        pictures.insert(gamedata::SpritePixels(s));
    EXPECT_EQ(pictures.size(), content.sprites.size());
}

// The seed option gives the same random sequence every time, another seed
// another one.
TEST(GameBench, TheRandomSeedOptionFixesTheRandomSequence)
{
    // A copy, not a reference: the generator is shared by the whole process and is put back at the
    // end, so the seeds used here do not reach other tests.
    const GlobalRandomState saved = GetGlobalRandom();
    const std::vector<float> first = BenchRandomValues("7");
    EXPECT_EQ(BenchRandomValues("7"), first);
    EXPECT_NE(BenchRandomValues("8"), first);
    // A bad seed is refused with the option named.
    const char* bad[] = {"kavel-player", "-kavel-random-seed", "x"};
    sys::DriverOptions options;
    std::string error;
    EXPECT_FALSE(sys::ParseDriverOptions(3, bad, options, error));
    EXPECT_EQ(error, "bad value \"x\" for option -kavel-random-seed");
    GetGlobalRandom() = saved;
}

// The date option is the scripts' local date, also where UTC is already on
// the next day.
TEST(GameBench, TheDateOptionFixesTheScriptsLocalDate)
{
    // The zones lie on both sides of UTC. Etc/GMT+11 is 11 hours behind, its sign being reversed
    // by convention, and Kiritimati is 14 hours ahead, so midnight there on the 24th is 10:00 UTC
    // on the 23rd. A date taken as UTC would be a day off in one of them.
    for (const char* zone : {"Etc/GMT+11", "Pacific/Kiritimati"})
    {
        // Set before the option is applied, so the date is both turned into a time and read back
        // in this zone.
        BenchTimeZone tz(zone);
        GamePlay::ApplyPlayOptions({"-kavel-date", "2024-10-24"});
        const srt::DateTime today = srt::DateTime::get_Today();
        EXPECT_EQ(today.get_Year(), 2024) << zone;
        EXPECT_EQ(today.get_Month(), 10) << zone;
        EXPECT_EQ(today.get_Day(), 24) << zone;
    }
    srt::DateTime::SetFixedClock(-1);
}

// The first rule whose condition holds acts, and only it.
TEST(GameBench, TheFirstRuleThatHoldsActs)
{
    // Writes each host call as a short text into one string, so a single comparison covers which
    // calls came, with what values and in what order.
    struct Recorder final : kvauto::AutopilotHost
    {
        std::string seen;
        void Key(int32_t code, bool down) override { seen += "key " + std::to_string(code) + (down ? "+;" : "-;"); }
        void MouseButton(int32_t button, bool down, double, double) override
        {
            seen += "mouse " + std::to_string(button) + (down ? "+;" : "-;");
        }
        void Touch(int32_t phase, int64_t, double, double) override { seen += "touch " + std::to_string(phase) + ";"; }
        void RequestScreenshot(const std::string& name) override { seen += "shot " + name + ";"; }
        void Print(const std::string& line) override { seen += line + ";"; }
        void EndRun(int status) override { seen += "end " + std::to_string(status) + ";"; }
    } host;
    // The rule list is global, so rules left in it could act before the ones added here. It is
    // cleared again at the end.
    kvauto::AutopilotRules().clear();
    // Registration order is priority: on frame 3 both this rule and "odd" hold, and this one has
    // to win.
    kvauto::AddAutopilotRule({"shot", [](const kvauto::AutopilotFrame& f) { return f.frame == 3; },
                              [](kvauto::AutopilotFrame& f) { f.host.RequestScreenshot("f3.png"); }});
    kvauto::AddAutopilotRule({"odd", [](const kvauto::AutopilotFrame& f) { return f.frame % 2 == 1; },
                              [](kvauto::AutopilotFrame& f) { f.host.Key(32, true); }});
    kvauto::AddAutopilotRule({"years", [](const kvauto::AutopilotFrame& f) { return f.frame >= 4 * f.years; },
                              [](kvauto::AutopilotFrame& f) { f.host.EndRun(0); }});
    std::vector<std::string> acted;
    // With years = 2 the last rule holds from frame 8 on. Frames 1, 5 and 7 go to "odd", frame 3
    // to "shot", frame 8 to "years", and on 2, 4 and 6 no rule holds, which returns an empty name.
    for (int64_t frame = 1; frame <= 8; ++frame)
        acted.push_back(kvauto::RunAutopilot(frame, 2, host));
    EXPECT_EQ(acted, (std::vector<std::string>{"odd", "", "shot", "", "odd", "", "odd", "years"}));
    EXPECT_EQ(host.seen, "key 32+;shot f3.png;key 32+;key 32+;end 0;");
    kvauto::AutopilotRules().clear();
}

// The game scene loads on the loading thread while the frames run, and a
// slow machine may need more frames than the stall allows: while the load
// asked for has not brought the game, its frames are no stall; without a
// load, as many frames end the run once, with status 1, which later frames
// keep.
TEST(GameBench, TheFramesOfTheGameScenesLoadAreNoStall)
{
    // Keeps nothing but the statuses of EndRun, in order, so an end reported twice would show as
    // two entries.
    struct Ends final : kvauto::AutopilotHost
    {
        std::vector<int> statuses;
        void Key(int32_t, bool) override {}
        void MouseButton(int32_t, bool, double, double) override {}
        void Touch(int32_t, int64_t, double, double) override {}
        void RequestScreenshot(const std::string&) override {}
        void Print(const std::string&) override {}
        void EndRun(int status) override { statuses.push_back(status); }
    };
    // One run of the game's own rules from a reset state, returning the statuses it ended with.
    // Rules and run state are cleared afterwards, so the two calls do not affect each other.
    const auto play = [](bool loading)
    {
        Ends host;
        kvauto::AutopilotRules().clear();
        kvauto::AddGameAutopilotRules();
        kvauto::ResetGameRun();
        // The flag alone plays the part of a load in progress; no scene is loaded in this test.
        kvauto::GameRun().gameStarted = loading;
        // Three times the stall's length: enough for the stall to be noticed, and then for many
        // later frames to show that the run is not ended again.
        for (int64_t frame = 1; frame <= 3 * kvauto::kStallFrames; ++frame)
            kvauto::RunAutopilot(frame, 3, host);
        kvauto::AutopilotRules().clear();
        kvauto::ResetGameRun();
        return host.statuses;
    };
    EXPECT_EQ(play(true), std::vector<int>{});
    EXPECT_EQ(play(false), std::vector<int>{1});
}

// The dump prints its sections by rank, then name, whatever the order they
// were registered in; a section registered again replaces the old one.
TEST(GameBench, TheStateDumpPrintsItsSectionsInAFixedOrder)
{
    // Ends without a newline on purpose: the expected dump has one after "map 1", while "year 4",
    // which brings its own, does not get a second.
    kvauto::RegisterDumpSection(2, "maps", [](std::string& out) { out += "map 0\nmap 1"; });
    kvauto::RegisterDumpSection(1, "year", [](std::string& out) { out += "year 3\n"; });
    kvauto::RegisterDumpSection(2, "characters", [](std::string& out) { out += "player\n"; });
    kvauto::RegisterDumpSection(1, "year", [](std::string& out) { out += "year 4\n"; });
    // "year" comes first by rank 1. Both others have rank 2, so "characters" precedes "maps" by
    // name although it was registered later.
    const std::string dump = kvauto::DumpGameState();
    EXPECT_EQ(dump, "[year]\nyear 4\n[characters]\nplayer\n[maps]\nmap 0\nmap 1\n");
    EXPECT_EQ(kvauto::DumpGameState(), dump);
    // Sections are kept for the whole process, so they are removed by name. The empty dump
    // afterwards also requires that nothing else in the process has a section registered.
    for (const char* name : {"maps", "year", "characters"})
        kvauto::UnregisterDumpSection(name);
    EXPECT_EQ(kvauto::DumpGameState(), "");
}
