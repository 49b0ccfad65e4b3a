// The tutorial world's content passes the tool's checks, and each piece the
// chapters rely on, when missing, is refused with a message naming it.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Breaks freshly made game content one piece at a time and runs the tutorial check on it. Sound
// content must give an empty string, broken content a message that contains the case's fragment.
// The helpers find objects by name in the game scene and edit them in place, so the change sits in
// the very content that is checked next. Some changes assert that their target exists, and the
// case loop stops when such an assertion fails.
gamedata::ContentScene& GameScene(gamedata::GameContent& content)
{
    return content.scenes[kvgame::names::kGameSceneIndex];
}

// The first object of that name wins, and null means none. The pointer leads into the scene's own
// vector, so it holds only until objects are added or removed.
gamedata::ContentObject* Named(gamedata::GameContent& content, const std::string& name)
{
    for (gamedata::ContentObject& o : GameScene(content).objects)
        if (o.name == name)
            return &o;
    return nullptr;
}

// Drops every behaviour of a class from the named object.
void DropBehaviour(gamedata::GameContent& content, const std::string& object, const std::string& className)
{
    gamedata::ContentObject* o = Named(content, object);
    ASSERT_NE(o, nullptr) << object;
    std::vector<gamedata::ContentBehaviour> kept;
    for (const gamedata::ContentBehaviour& b : o->behaviours)
        if (b.className != className)
            kept.push_back(b);
    // Guards against a misspelt class: with three behaviours and one match, 2 < 3 holds; without a
    // match, 3 < 3 fails. The assertion leaves only this helper, so the caller has to ask for
    // fatal failures itself.
    ASSERT_LT(kept.size(), o->behaviours.size()) << className << " on " << object;
    o->behaviours = kept;
}

// A dialog of an id gets another id.
void RenumberDialog(gamedata::GameContent& content, int id)
{
    // Matches an int field called "id" in whatever behaviour holds it, not in dialogs alone.
    // Finding none raises no failure here; the case then fails on its missing refusal.
    for (gamedata::ContentObject& o : GameScene(content).objects)
        for (gamedata::ContentBehaviour& b : o.behaviours)
            for (gamedata::FieldValue& f : b.fields)
                if (f.type == "int" && f.name == "id" && static_cast<int>(f.value) == id)
                    f.value = 90;
}

TEST(TutorialContentTest, TheTutorialWorldPassesItsChecks)
{
    const gamedata::GameContent content = gamedata::MakeGameContent(false);
    EXPECT_EQ(gamedata::CheckTutorialContent(content), "");
}

TEST(TutorialContentTest, WhatTheChaptersRelyOnIsRefusedWhenMissing)
{
    const struct
    {
        const char* what;
        std::function<void(gamedata::GameContent&)> change;
        // A fragment of the message, so the wording around it may change.
        const char* refusal;
    } cases[] = {
        {"the first map's town is no town",
         [](gamedata::GameContent& c) { DropBehaviour(c, "Tutorial Town", "TownTile"); },
         "is \"Tutorial Reward\", no town"},
        {"the second map's first location is a reward place",
         [](gamedata::GameContent& c)
         {
             gamedata::ContentObject* home = Named(c, "Home");
             ASSERT_NE(home, nullptr);
             // Only the class name changes and the fields stay. The first behaviour has to be the
             // one that makes the object a town.
             home->behaviours[0].className = "RewardLocation";
         },
         "no town"},
        {"no opponent on the first map",
         [](gamedata::GameContent& c) { DropBehaviour(c, "Tutorial Opponent", "GrowingCharacter"); },
         "no character besides the player"},
        {"no town dialog", [](gamedata::GameContent& c) { RenumberDialog(c, 1); }, "has no dialog 1"},
        {"no fight dialog", [](gamedata::GameContent& c) { RenumberDialog(c, 2); }, "has no dialog 2"},
        {"the map cursor's first icon is no button",
         [](gamedata::GameContent& c) { DropBehaviour(c, kvgame::names::kPlayerIconObject, "Button"); },
         "has no button under \"Icons\""},
        {"the map cursor has no icons",
         [](gamedata::GameContent& c)
         {
             gamedata::ContentObject* icons = Named(c, kvgame::names::kMapCursorIcons);
             ASSERT_NE(icons, nullptr);
             // The icons stay in the scene under a renamed parent, so the refusal is the same as
             // for an icon without its button.
             icons->name = "Elsewhere";
         },
         "has no button under \"Icons\""},
        {"the second map's reward place is no build site",
         [](gamedata::GameContent& c) { DropBehaviour(c, "Tutorial Gold", "BuildSite"); },
         "is no build site"},
        {"the second map has no reward place",
         [](gamedata::GameContent& c) { DropBehaviour(c, "Tutorial Gold", "TutorialRewardLocation"); },
         "has no reward place"},
        {"the second map has no item place",
         [](gamedata::GameContent& c) { DropBehaviour(c, "Tutorial Item Place", "ItemLinkTile"); },
         "that owns equipment 25"},
        {"the item place owns another piece",
         [](gamedata::GameContent& c)
         {
             gamedata::ContentObject* place = Named(c, "Tutorial Item Place");
             ASSERT_NE(place, nullptr);
             // The place still owns a piece, only 26 instead of 25, which shows that the check
             // compares the id and not just the presence of an owner.
             for (gamedata::FieldValue& f : place->behaviours[0].fields)
                 if (f.name == "itemId")
                     f.value = 26;
         },
         "that owns equipment 25"},
        {"no home town type",
         [](gamedata::GameContent& c)
         {
             // Town types are assets beside the scenes, so the object lookup by name cannot reach
             // them.
             for (gamedata::ContentAsset& a : c.assets)
                 if (a.resourcePath == "TownTypes/Home")
                     a.resourcePath = "TownTypes/Elsewhere";
         },
         "takes the town type \"Home\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Made anew for each case; otherwise the damage of earlier cases would add up and their
        // refusals could hide this one's.
        gamedata::GameContent content = gamedata::MakeGameContent(false);
        c.change(content);
        // A fatal assertion inside the change returns from the change alone. Without this stop the
        // check would run on content that was never altered as meant.
        if (::testing::Test::HasFatalFailure())
            return;
        const std::string error = gamedata::CheckTutorialContent(content);
        // An empty result contains no fragment, so content wrongly accepted fails here too, and
        // the later cases still run.
        EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
}
} // namespace
