// The characters' looks: one catalogue of sprites per generated body part,
// named by the kind, gender and stage texts the appearance library builds
// its looks from; the sprite set that holds them; the library's character
// prefabs; and the check that every part fits its one-byte id.
#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

#include <set>
#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;
namespace
{
// The looks' own seed, so their art leaves the rest of the art as it is.
constexpr uint32_t kLooksSeed = 0x6C6F6F6Bu;
// The parts of the sprite set, in its declaration order.
constexpr int kLookParts[] = {2, 25, 23, 3, 27, 14, 13, 11, 12, 22, 4, 10, 5, 8, 18, 21, 7, 6};
// The kinds whose looks are made: the people, the special kinds and the villagers.
constexpr int kMadeKinds = 10;
constexpr int kSpritesPerName = 2;
constexpr int kStageLooks = 3;
constexpr int kMaxPartSprites = 127;

std::string LookCatalogue(int part)
{
    return "looks_" + std::to_string(part);
}

std::vector<std::string> LookSpriteNames(int part)
{
    const std::string p = "_p" + std::to_string(part) + "_";
    std::vector<std::string> sprites;
    for (int kind = 0; kind < kMadeKinds; ++kind)
        for (int i = 0; i < kSpritesPerName; ++i)
            sprites.push_back(names::kCharacterKindNames[kind] + p + std::to_string(i));
    for (const char* gender : names::kGenderNames)
        for (int i = 0; i < (part == 22 ? kStageLooks : kSpritesPerName); ++i)
            // The hair's stage looks are found by the gender part and a number.
            sprites.push_back(part == 22 ? std::string(gender) + names::kLookSeparator + std::to_string(i + 1)
                                         : gender + p + std::to_string(i));
    for (int n = 1; n <= kStageLooks; ++n)
    {
        if (part == 10)
            for (const char* stage : {names::kLookHeadText, names::kLookOldText})
                for (const char* gender : names::kGenderNames)
                    sprites.push_back(stage + std::string(gender) + names::kLookSeparator + std::to_string(n));
        if (part == 21)
            for (const char* stage : {names::kLookBodyText, names::kLookHeadText, names::kLookOldText})
                sprites.push_back(stage + std::to_string(n));
        if (part == 10 || part == 22)
            sprites.push_back(std::string(names::kLookYoungText) + "p" + std::to_string(part) + "_" + std::to_string(n));
        if (part == 11)
            sprites.push_back(std::string(names::kLookExtraText) + "p11_" + std::to_string(n));
    }
    return sprites;
}
} // namespace

void AddLooksContent(GameContent& content)
{
    uint32_t random = kLooksSeed;
    std::vector<FieldValue> fields;
    for (int part : kLookParts)
    {
        const std::vector<std::string> sprites = LookSpriteNames(part);
        std::vector<std::pair<std::string, std::string>> entries;
        for (const std::string& s : sprites)
            entries.emplace_back(s, "");
        AddSprites(content, random, LookCatalogue(part), entries);
        fields.push_back(Reference("part" + std::to_string(part), "Sprite", sprites, true));
    }
    content.assets.push_back({"SpriteSet", names::kAppearanceSpriteSetPath, {"AppearanceSpriteSet", fields}});
    content.lookups.push_back({Lookup::kResource, "", names::kAppearanceSpriteSetPath});
    const std::pair<const char*, const char*> prefabs[] = {
        {names::kKindCharacterPrefabPath, "Kind Character"},
        {names::kPoweredCharacterPrefabPath, "Powered Character"},
        {names::kFixedCharacterPrefabPath, "Villager"},
        {names::kKindSevenPrefabPath, "Kind Seven Character"},
    };
    for (const auto& [path, name] : prefabs)
    {
        content.prefabs.push_back({path, CharacterObjects("Character", name)});
        content.lookups.push_back({Lookup::kResource, "", path});
    }
    // The short flash a growing character shows when its life stage changes.
    ContentObject effect;
    effect.name = "Stage Up";
    effect.sprite = names::kMarkerSprite;
    content.prefabs.push_back({names::kStageEffectPath, {effect}});
    content.lookups.push_back({Lookup::kResource, "", names::kStageEffectPath});
}

// Ids are signed bytes and name one sprite each, so a part holds at most 127
// sprites and no sprite stands twice.
std::string CheckLooksContent(const GameContent& content)
{
    for (const ContentAsset& a : content.assets)
    {
        if (a.behaviour.className != "AppearanceSpriteSet")
            continue;
        if (a.behaviour.fields.size() != std::size(kLookParts))
            return "the sprite set holds " + std::to_string(a.behaviour.fields.size()) + " parts, not " +
                   std::to_string(std::size(kLookParts));
        std::set<std::string> seen;
        for (const FieldValue& f : a.behaviour.fields)
        {
            if (f.refs.size() > static_cast<size_t>(kMaxPartSprites))
                return "sprite set part " + f.name + " holds " + std::to_string(f.refs.size()) +
                       " sprites, more than a signed byte numbers";
            for (const std::string& s : f.refs)
                if (!seen.insert(s).second)
                    return "sprite \"" + s + "\" stands more than once in the sprite set";
        }
        return {};
    }
    return "the sprite set is missing";
}
} // namespace gamedata
