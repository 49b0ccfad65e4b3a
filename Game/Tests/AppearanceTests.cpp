/*
 * Tests how a figure's numbered parts get their sprites and colours, and how the library builds
 * whole characters from the installed sprite set. SetPart fills the set with named sprites and the
 * results are compared by name. The library makes its catalogue from the set on first use and
 * keeps it, so a test fills the parts before its first library call, and the fixture resets the
 * catalogue around each test. Chance is scripted: g_Engine.draws feeds the whole-number draws and
 * g_Engine.values the fractional ones, so a test must queue them in the order the code asks for
 * them.
 */
#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/CharacterAppearance.h"
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/FeedbackFakes.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/YieldInstructions.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;
using game_test::g_Engine;
using kvgame::AppearanceLibrary;
using kvgame::AppearanceSpriteSet;
using kvgame::Character;
using kvgame::CharacterAppearance;
using KavelEngine::Sprite;

class AppearanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartCharacterTestEngine());
        AppearanceLibrary::Reset();
        // The counter is static and shared by the tests, so a test compares against this starting
        // value instead of expecting an absolute count.
        m_SetUpsBefore = AppearanceLibrary::setUpCount;
        m_Set = game_test::InstallTestLooks();
    }
    void TearDown() override { AppearanceLibrary::Reset(); }

    static Sprite* NewSprite(const std::string& name) { return game_test::NewNamedSprite(name); }
    // The part's array: sprites of these names, in order.
    std::vector<Sprite*> SetPart(int32_t part, const std::vector<std::string>& spriteNames)
    {
        std::vector<Sprite*> sprites;
        // The position in this array becomes the sprite's id within its part: the fifth name gets
        // id 4.
        auto* array = AppearanceSpriteSet::Sprites::New(static_cast<intptr_t>(spriteNames.size()));
        for (size_t i = 0; i < spriteNames.size(); ++i)
            sprites.push_back(array->data()[i] = NewSprite(spriteNames[i]));
        m_Set->SetSprites(part, array);
        return sprites;
    }
    static std::string NameOf(srt::Object* sprite)
    {
        if (sprite == nullptr)
            return "none";
        // at() throws for a sprite without a recorded name, so an unexpected sprite fails the test
        // instead of quietly adding an empty entry.
        return g_Engine.names.at(sprite);
    }
    static std::string PartName(CharacterAppearance* looks, int32_t part)
    {
        return NameOf(looks->GetPart(part)->get_sprite().object());
    }

    AppearanceSpriteSet* m_Set = nullptr;
    int32_t m_SetUpsBefore = 0;
};

TEST_F(AppearanceTest, BlinkingStartsOnceAndTheLoopWaitsWholeSecondsThenAFifth)
{
    CharacterAppearance* looks = game_test::NewTestAppearance();
    // Enabling sets the resting state, part 13 shown and part 14 hidden, but starts no routine
    // while blinking is off.
    looks->OnEnable();
    EXPECT_TRUE(looks->GetPart(13)->get_enabled());
    EXPECT_FALSE(looks->GetPart(14)->get_enabled());
    EXPECT_TRUE(game_test::g_Feedback.routines.empty());
    looks->SetBlinking(true);
    looks->SetBlinking(true);
    ASSERT_EQ(game_test::g_Feedback.routines.size(), 1u);
    EXPECT_TRUE(looks->IsBlinking());

    // The loop asks for a number in the range 2 to 10; the 7 queued here becomes a wait of 7
    // seconds.
    g_Engine.draws = {7};
    // The routine is stepped by hand, each MoveNext running it to its next wait: the first stops
    // before the blink, the second after the two parts have been swapped.
    auto* loop = static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines[0]);
    ASSERT_TRUE(loop->MoveNext());
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{2, 10}));
    EXPECT_FLOAT_EQ(static_cast<KavelEngine::WaitForSeconds*>(loop->get_Current())->m_Duration, 7.0f);
    EXPECT_TRUE(looks->GetPart(13)->get_enabled());
    ASSERT_TRUE(loop->MoveNext());
    EXPECT_FALSE(looks->GetPart(13)->get_enabled());
    EXPECT_TRUE(looks->GetPart(14)->get_enabled());
    EXPECT_FLOAT_EQ(static_cast<KavelEngine::WaitForSeconds*>(loop->get_Current())->m_Duration, 0.2f);

    looks->SetBlinking(false);
    EXPECT_EQ(game_test::g_Feedback.stopped.size(), 1u);
}

TEST_F(AppearanceTest, TheRecordRoundTripsIdsAndColoursAndKeepsPartZero)
{
    // The id saved for part 5 is the sprite's position here, so five[2] is written as 2.
    const std::vector<Sprite*> five = SetPart(5, {"human_a", "human_b", "human_c"});
    CharacterAppearance* looks = game_test::NewTestAppearance();
    Sprite* own = NewSprite("prefab body");
    looks->GetPart(0)->set_sprite(own);
    looks->GetPart(5)->set_sprite(five[2]);
    looks->GetPart(6)->set_sprite(NewSprite("uncatalogued"));
    looks->SetPartColor(5, KavelEngine::Color{1.0f, 0.0f, 0.0f, 1.0f});
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { looks->Write(w); });
    // 28 parts take 4 bytes each, 112 in all: first 28 signed id bytes, then three colour bytes
    // per part. Part 6 has a sprite outside the catalogue and part 7 has none, and both are saved
    // as -1.
    ASSERT_EQ(bytes.size(), 28u * 4u);
    EXPECT_EQ(static_cast<int8_t>(bytes[5]), 2);
    EXPECT_EQ(static_cast<int8_t>(bytes[6]), -1);
    EXPECT_EQ(static_cast<int8_t>(bytes[7]), -1);
    // Part 5's colour starts at 28 + 5 * 3 = 43, and pure red fills bytes 43 to 45 with 255, 0, 0.
    // Alpha is not part of the record.
    EXPECT_EQ((std::vector<uint8_t>(bytes.begin() + 28 + 15, bytes.begin() + 28 + 18)),
              (std::vector<uint8_t>{255, 0, 0}));

    CharacterAppearance* copy = game_test::NewTestAppearance();
    // The same sprite goes on parts 0 and 6 to show the difference: reading leaves part 0 alone,
    // while the saved -1 clears part 6.
    Sprite* kept = NewSprite("kept");
    copy->GetPart(0)->set_sprite(kept);
    copy->GetPart(6)->set_sprite(kept);
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { copy->Read(r); });
    EXPECT_EQ(PartName(copy, 0), "kept");
    EXPECT_EQ(PartName(copy, 5), "human_c");
    EXPECT_EQ(PartName(copy, 6), "none");
    EXPECT_FLOAT_EQ(copy->GetPart(5)->get_color().g, 0.0f);

    // Arrays one short change nothing; neither does a copy touch part 0.
    copy->ApplySaved(srt::Array<int8_t>::New(27), srt::Array<KavelEngine::Color32>::New(27));
    // Applied, the zeros of the short arrays would have put id 0, "human_a", on part 5.
    EXPECT_EQ(PartName(copy, 5), "human_c");
    CharacterAppearance* third = game_test::NewTestAppearance();
    third->CopyFrom(looks);
    EXPECT_EQ(PartName(third, 0), "none");
    EXPECT_EQ(PartName(third, 5), "human_c");
}

TEST_F(AppearanceTest, SkinAndHairTintTheirThreePartsAndKindIsANameTest)
{
    CharacterAppearance* looks = game_test::NewTestAppearance();
    // A portrait's handler counts the raises: each starts one refresh.
    auto* watcher = game_test::NewGameObject<kvgame::CharacterPortrait>();
    // The handler is bound to the portrait's own method, found by name with no parameters, so the
    // test goes through the same call a real portrait would receive.
    looks->AddChangedHandler(static_cast<kvgame::AppearanceChangedHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::AppearanceChangedHandler>(), watcher,
                         srt::ClassGetMethodByName(srt::ClassOf<kvgame::CharacterPortrait>(), "OnAppearanceChanged", 0,
                                                   srt::kLookupInstanceOnly))));
    const KavelEngine::Color skin{0.2f, 0.3f, 0.4f, 1.0f};
    const KavelEngine::Color hair{0.6f, 0.5f, 0.4f, 1.0f};
    looks->SetSkinColor(skin);
    // One raise for each tinted part: three for the skin here and three more for the hair, which
    // makes the six expected at the end.
    EXPECT_EQ(game_test::g_Feedback.routines.size(), 3u);
    looks->SetHairColor(hair);
    // Skin and hair have the same blue, 0.4, so the hair parts are told apart by their red, 0.6
    // against the skin's 0.2.
    for (int32_t part : {10, 23, 21})
        EXPECT_FLOAT_EQ(looks->GetPart(part)->get_color().b, 0.4f) << part;
    for (int32_t part : {22, 4, 12})
        EXPECT_FLOAT_EQ(looks->GetPart(part)->get_color().r, 0.6f) << part;
    EXPECT_FLOAT_EQ(looks->GetSkinColor().g, 0.3f);
    EXPECT_FLOAT_EQ(looks->GetHairColor().g, 0.5f);
    // The kind is read from the name of part 10's sprite; the word may stand anywhere in it and in
    // either case.
    looks->GetPart(10)->set_sprite(NewSprite("Big_GOBLIN_Head"));
    EXPECT_TRUE(looks->IsOfKind(1));
    EXPECT_FALSE(looks->IsOfKind(2));
    looks->SetAllBlack();
    EXPECT_FLOAT_EQ(looks->GetPart(22)->get_color().r, 0.0f);
    // Whole-look changes raise nothing.
    looks->CopyFrom(game_test::NewTestAppearance());
    EXPECT_EQ(game_test::g_Feedback.routines.size(), 6u);
}

TEST_F(AppearanceTest, IdsCountWithinTheirPartAndSavedIdsAreClamped)
{
    SetPart(5, {"a5", "b5", "c5"});
    const std::vector<Sprite*> ten = SetPart(2, {"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7", "p8", "p9"});
    // A sprite outside the catalogue and a null sprite get the same answer, -1, which is also what
    // a record holds for a part without a known sprite.
    EXPECT_EQ(AppearanceLibrary::GetSpriteId(NewSprite("stray")), -1);
    EXPECT_EQ(AppearanceLibrary::GetSpriteId(nullptr), -1);
    EXPECT_EQ(AppearanceLibrary::GetSpriteId(ten[4]), 4);
    // Id 200 is beyond the ten sprites of part 2 and is pulled back to the last one, index 9.
    EXPECT_EQ(NameOf(AppearanceLibrary::GetSprite(2, 200)), "p9");
    EXPECT_EQ(NameOf(AppearanceLibrary::GetSprite(5, 2)), "c5");
    EXPECT_EQ(AppearanceLibrary::GetSprite(9, 0), nullptr);
    // Built once for all these uses.
    EXPECT_EQ(AppearanceLibrary::setUpCount - m_SetUpsBefore, 1);
}

TEST_F(AppearanceTest, ASpriteListedTwiceFailsTheSetUp)
{
    const std::vector<Sprite*> sprites = SetPart(5, {"a5"});
    // The same sprite under parts 5 and 8 would need two entries in the map from sprite to id, so
    // building the catalogue has to fail.
    auto* again = AppearanceSpriteSet::Sprites::New(1);
    again->data()[0] = sprites[0];
    m_Set->SetSprites(8, again);
    // Even a lookup of null runs the set-up first, so it throws here instead of giving -1.
    EXPECT_THROW(AppearanceLibrary::GetSpriteId(nullptr), srt::ScriptException);
    // The map stays null after the failure, which is what makes the next use try the set-up again.
    EXPECT_EQ(AppearanceLibrary::spriteIds, nullptr);
    // It fails again on the next use rather than serving half a catalogue.
    EXPECT_THROW(AppearanceLibrary::GetSprite(5, 0), srt::ScriptException);
}

TEST_F(AppearanceTest, StageSpritesAreFoundByTheirBuiltNames)
{
    SetPart(10, {"head_boy_1", "head_girl_2", "old_boy_3"});
    SetPart(21, {"head_1", "old_2", "child_3"});
    SetPart(22, {"boy_1", "girl_2"});
    // The last argument is counted from zero and the names from one, so 1 finds "_2". The third
    // picks the stage: 0 gives "child", 2 "head", 3 and 4 "old". Part 10 combines stage and
    // gender, part 21 uses the stage alone and part 22 the gender alone.
    EXPECT_EQ(NameOf(AppearanceLibrary::GetStageSprite(10, 1, 2, 1)), "head_girl_2");
    EXPECT_EQ(NameOf(AppearanceLibrary::GetStageSprite(10, 0, 4, 2)), "old_boy_3");
    EXPECT_EQ(NameOf(AppearanceLibrary::GetStageSprite(21, 0, 3, 1)), "old_2");
    EXPECT_EQ(NameOf(AppearanceLibrary::GetStageSprite(21, 1, 0, 2)), "child_3");
    EXPECT_EQ(NameOf(AppearanceLibrary::GetStageSprite(22, 1, 4, 1)), "girl_2");
    // Part 5 has no names built by stage, so the answer is null.
    EXPECT_EQ(AppearanceLibrary::GetStageSprite(5, 0, 1, 0), nullptr);
}

TEST_F(AppearanceTest, PairedPartsShareOneIndexAndAShortListGivesNone)
{
    SetPart(2, {"human_2a", "human_2b", "human_2c"});
    SetPart(25, {"human_25a"});
    CharacterAppearance* looks = game_test::NewTestAppearance();
    // One draw serves both parts: index 2 is "human_2c" in part 2 but lies past the single sprite
    // of part 25, which is left empty rather than given a sprite that does not match.
    g_Engine.draws = {2};
    auto* parts = srt::Array<int32_t>::New(2);
    parts->data()[0] = 2;
    parts->data()[1] = 25;
    AppearanceLibrary::ApplyRandomSprites(looks, srt::StringNew("human"), parts);
    EXPECT_EQ(PartName(looks, 2), "human_2c");
    EXPECT_EQ(PartName(looks, 25), "none");
    EXPECT_EQ(g_Engine.ranges.size(), 1u);
}

TEST_F(AppearanceTest, ASpecialKindNeverBlinksAndTakesItsKindForEveryPart)
{
    for (int32_t part : AppearanceSpriteSet::kParts)
        SetPart(part, {"ghost_" + std::to_string(part), "human_" + std::to_string(part)});
    // Every part offers a ghost and a human sprite, so a part that ignored the special kind would
    // show up by its name. The kind decides the looks only: the character type stays 0.
    Character* made = AppearanceLibrary::CreatePlainCharacter(3, true);
    CharacterAppearance* looks = made->GetAppearance();
    EXPECT_FALSE(looks->IsBlinking());
    EXPECT_EQ(made->GetCharacterType(), 0);
    for (int32_t part : {2, 25, 3, 27, 5, 8, 6, 7, 10, 13, 18, 21, 22, 23})
        EXPECT_EQ(PartName(looks, part), "ghost_" + std::to_string(part)) << part;
    EXPECT_EQ(PartName(looks, 12), "ghost_12");
}

TEST_F(AppearanceTest, AWomanOfThePeopleHasNoBeardAndKeepsPartFourOneTimeInSix)
{
    for (int32_t part : AppearanceSpriteSet::kParts)
        SetPart(part, {"girl_" + std::to_string(part), "human_" + std::to_string(part)});
    // The limit is one in six, about 0.167: 0.1 falls below it and part 4 keeps what it had, 0.2
    // lies above it and part 4 gets a new sprite.
    const struct
    {
        float partFourDraw;
        bool drawn;
    } cases[] = {{0.1f, false}, {0.2f, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.partFourDraw);
        Character* made = AppearanceLibrary::CreatePlainCharacter(0, false);
        CharacterAppearance* looks = made->GetAppearance();
        // A marker put on after the character is made, so that the second build shows which parts
        // it replaces, which it clears and which it leaves.
        Sprite* before = NewSprite("before");
        looks->GetPart(4)->set_sprite(before);
        looks->GetPart(12)->set_sprite(before);
        // Part 4's prefix draw, then its own; the rest take the default.
        g_Engine.values = {0.9f, c.partFourDraw};
        // The draws are queued just before this call because making the character uses draws too;
        // queued earlier, they would be spent there.
        AppearanceLibrary::BuildAppearance(made, 1, 0);
        EXPECT_EQ(PartName(looks, 4), c.drawn ? "girl_4" : "before");
        // The beard part is emptied, not skipped: a skipped part would still show "before".
        EXPECT_EQ(PartName(looks, 12), "none");
        EXPECT_TRUE(looks->IsBlinking());
        EXPECT_EQ(made->GetGender(), 1);
    }
}

TEST_F(AppearanceTest, KindSevenCharactersDrainTenYearsPoweredOnesAndVillagersKeepAbsoluteYears)
{
    for (int32_t part : AppearanceSpriteSet::kParts)
        SetPart(part, {"wraith_" + std::to_string(part)});
    // The queued draw is added to the requested power: 10 + 4 = 14 here, and 100 + 5 = 105 for the
    // powered character below.
    g_Engine.draws = {4};
    Character* made = AppearanceLibrary::CreateKindCharacter(7, 10);
    EXPECT_EQ(made->GetPower(), 14);
    EXPECT_EQ(made->GetCharacterType(), 7);
    EXPECT_TRUE(made->IsMonster());
    EXPECT_EQ(made->GetStatBonus()->yearsDrained, 10);
    g_Engine.draws = {5};
    Character* powered = AppearanceLibrary::CreatePoweredCharacter(8, 100);
    EXPECT_EQ(powered->GetPower(), 105);
    EXPECT_TRUE(powered->GetLifespan()->absolute);
    Character* villager = AppearanceLibrary::CreateFixedCharacter();
    EXPECT_EQ(villager->GetCharacterType(), 9);
    EXPECT_EQ(villager->GetAttack(), 5);
    EXPECT_TRUE(villager->GetLifespan()->absolute);
}
} // namespace

namespace
{
// A scene change's unused-asset collection unloads the character prefab:
// the next character is made after a fresh set-up from the resources.
TEST_F(AppearanceTest, AnUnloadedPrefabIsLoadedAgainBeforeTheNextCharacter)
{
    for (int32_t part : AppearanceSpriteSet::kParts)
        SetPart(part, {"plain_" + std::to_string(part)});
    ASSERT_NE(AppearanceLibrary::CreatePlainCharacter(0, false), nullptr);
    // Counted after the first character, whose making has already set the library up, so exactly
    // one more set-up is expected at the end.
    const int32_t setUps = AppearanceLibrary::setUpCount;
    KavelEngine::GameObject* unloaded = AppearanceLibrary::characterPrefab;
    // Clearing the native pointer imitates an unloaded engine object: the script object is still
    // there and its pointer is not null, so a plain null check would not notice the loss.
    unloaded->m_NativePtr.value = 0;
    // What the resources hold after the unload: the prefab loaded anew.
    auto* reloaded = game_test::NewAlive<KavelEngine::GameObject>();
    // The new prefab takes over the old one's components, so that making a character from it finds
    // what it needs.
    g_Engine.components[reloaded] = g_Engine.components[unloaded];
    g_Engine.resources[kvgame::names::kCharacterPrefabPath] = reloaded;
    EXPECT_NE(AppearanceLibrary::CreatePlainCharacter(0, false), nullptr);
    EXPECT_EQ(AppearanceLibrary::characterPrefab, reloaded);
    EXPECT_EQ(AppearanceLibrary::setUpCount, setUps + 1);
}
} // namespace
