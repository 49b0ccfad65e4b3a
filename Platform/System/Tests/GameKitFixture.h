/*
 * Small builders each return one property-list node, and Standard nests them into the whole
 * service description that a test loads. Each call builds a new value, so a test may change or
 * erase entries of its own copy before loading it.
 */
#pragma once

// A small game-service fixture shared by the stand-in's tests and the iOS
// layer's: a local player, two friends and a stranger, three achievement
// descriptions (one image does not decode), two achievements and one
// leaderboard of four scores.

#include "Platform/System/ImageData.h"
#include "Platform/System/PropertyList.h"

#include <string>

namespace gkfixture
{
using sys::PlistValue;

// A w x h PNG of one colour.
inline std::string Png(int w, int h, unsigned char shade)
{
    sys::DecodedImage image;
    image.width = w;
    image.height = h;
    // The shade fills all four bytes of a pixel, alpha included, so a low shade is also nearly
    // transparent. An 8 x 4 image takes 8 * 4 * 4 = 128 bytes.
    image.rgba.assign(static_cast<size_t>(w) * h * 4, static_cast<char>(shade));
    return sys::ImagePNGRepresentation(image);
}

inline PlistValue Dict(PlistValue::Dictionary items)
{
    return PlistValue::MakeDictionary(std::move(items));
}

inline PlistValue Player(const char* alias, const char* id, std::string photo)
{
    PlistValue::Dictionary d{{"alias", PlistValue::String(alias)}, {"playerID", PlistValue::String(id)}};
    // An empty photo leaves the key out altogether, so the player has no photo entry instead of
    // one with empty data.
    if (!photo.empty())
        d["photo"] = PlistValue::Data(std::move(photo));
    return Dict(std::move(d));
}

// The image bytes are stored as they come, which lets a caller pass text that is no image.
inline PlistValue Description(const char* id, const char* title, int points, std::string image)
{
    return Dict({{"identifier", PlistValue::String(id)},
                 {"title", PlistValue::String(title)},
                 {"achievedDescription", PlistValue::String(std::string(title) + " done")},
                 {"unachievedDescription", PlistValue::String(std::string(title) + " to do")},
                 {"maximumPoints", PlistValue::Integer(points)},
                 {"image", PlistValue::Data(std::move(image))}});
}

// The value is 64 bits wide: Standard uses 4294967297, which is 2^32 + 1 and would shrink to 1 if
// anything on the way cut it to 32 bits.
inline PlistValue Score(const char* player, int64_t value, const char* date)
{
    return Dict({{"playerID", PlistValue::String(player)},
                 {"value", PlistValue::Integer(value)},
                 {"date", PlistValue::Date(date)}});
}

// With login set, the authenticate handler is first given a login controller; without it the local
// player needs no such step.
inline PlistValue Standard(bool login = false)
{
    PlistValue local = Player("Ada", "G:1", Png(8, 4, 200));
    local.DictionaryItems()["underage"] = PlistValue::Boolean(true);
    local.DictionaryItems()["login"] = PlistValue::Boolean(login);
    // The ids tie the lists together. G:2 and G:3 are the friends, G:4 is known but no friend and
    // has the top score, and G:1 is the local player, described only under localPlayer. The scores
    // are listed from best to worst and end with a negative one. The achievement "second" has no
    // progress entry, "first" omits the hidden flag and "third" the date, so the tests also cover
    // absent entries.
    return Dict({
        {"localPlayer", local},
        {"friends", PlistValue::MakeArray({PlistValue::String("G:2"), PlistValue::String("G:3")})},
        {"players", PlistValue::MakeArray({Player("Bo", "G:2", Png(2, 2, 10)), Player("Cy", "G:3", ""),
                                           Player("Di", "G:4", Png(3, 1, 90))})},
        {"achievementDescriptions",
         PlistValue::MakeArray({Description("first", "First", 10, Png(4, 4, 1)),
                                Description("second", "Second", 20, "not an image"),
                                Description("third", "Third", 30, Png(2, 3, 2))})},
        {"achievements",
         PlistValue::MakeArray({Dict({{"identifier", PlistValue::String("first")},
                                      {"percentComplete", PlistValue::Real(80.0)},
                                      {"lastReportedDate", PlistValue::Date("2016-05-04T10:00:00Z")}}),
                                Dict({{"identifier", PlistValue::String("third")},
                                      {"percentComplete", PlistValue::Real(100.0)},
                                      {"hidden", PlistValue::Boolean(true)}})})},
        {"leaderboards",
         PlistValue::MakeArray({Dict({{"identifier", PlistValue::String("board")},
                                      {"title", PlistValue::String("Best")},
                                      {"scores", PlistValue::MakeArray({Score("G:4", 4294967297, "2016-01-01T00:00:00Z"),
                                                                        Score("G:1", 900, "2016-01-02T00:00:00Z"),
                                                                        Score("G:2", 800, "2016-01-03T00:00:00Z"),
                                                                        Score("G:3", -5, "2016-01-04T00:00:00Z")})}})})},
    });
}
} // namespace gkfixture
