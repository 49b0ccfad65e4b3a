/*
 * Makes a complete set of game content in memory, checks it, and turns it into the files of a
 * Unity data folder. MakeGameContent fills one GameContent with sprites, scenes, prefabs, assets,
 * language terms and the lookups the game will make; CheckGameContent tests that references, names
 * and lookups hold together; BuildGameDataFolder runs that check, numbers the objects and
 * serializes them; WriteGameDataFolder puts the result on disk. Errors travel as text, and an
 * empty string means success. Much depends on order: parents stand before children, random draws
 * follow the order of the calls, and object ids come from one running counter that references
 * computed ahead must match.
 */
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include "Game/Core/SceneNames.h"
#include "Game/Items/ItemIds.h"
#include "Game/Localization/ArabicLetters.h"
#include "Game/Localization/LocalizationNames.h"
#include "Tools/Audio/AudioClipWriter.h"
#include "Tools/Audio/AudioSourceWriter.h"
#include "Game/Menus/SettingsNames.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <map>
#include <set>

namespace gamedata
{
namespace names = kvgame::names;

namespace
{
// Class ids pair with local ids in the component lists WriteObjects makes, so an entry says both
// which object is meant and what kind it is.
constexpr int32_t kTransformClass = 4;
constexpr int32_t kCameraClass = 20;
constexpr int32_t kBehaviourClass = 114;
constexpr int32_t kAudioSourceClass = 82;
// The clips' sound data, beside the resources file.
constexpr char kClipResourceFile[] = "resources.resource";
constexpr int32_t kSpriteRendererClass = 212;
// The art's colours come from this seed alone, so every run draws the same.
constexpr uint32_t kArtSeed = 0x4B56A7E1u;
// The name lists' own seed, so new art leaves the names as they are.
constexpr uint32_t kNameListSeed = 0x6E616D65u;
// A text asset's class and the flags of its two strings.
constexpr int32_t kTextAssetClassID = 49;
constexpr uint32_t kHideInEditorFlag = 0x1;
constexpr uint32_t kTextAssetScriptFlags = 0x4000000 | kHideInEditorFlag;

// A xorshift step that changes the caller's state in place, so an extra draw shifts the draws
// after it. The state must not be zero, since zero would stay zero for good; both seeds above are
// nonzero.
uint32_t NextArtRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace

// Appends the sprites in the order given and takes three draws for each. The colour parts run from
// 96 to 96 + 159 = 255, so the cast to a byte loses nothing. Callers share one random state, so
// the order of calls decides the colours.
void AddSprites(GameContent& content, uint32_t& random, const std::string& catalogue,
                const std::vector<std::pair<std::string, std::string>>& spritesAndPaths)
{
    for (const auto& [name, path] : spritesAndPaths)
    {
        ContentSprite sprite;
        sprite.name = name;
        sprite.catalogue = catalogue;
        sprite.resourcePath = path;
        // Light colours, so the dark border and pattern cells stand out.
        for (int c = 0; c < 3; ++c)
            sprite.fill[c] = static_cast<uint8_t>(96 + NextArtRandom(random) % 160);
        sprite.fill[3] = 255;
        // The sprite's position in the whole list, counted across catalogues, so no two sprites
        // get the same number. SpritePixels draws it as grey cells, which makes the picture itself
        // tell which sprite it is.
        sprite.pattern = static_cast<uint32_t>(content.sprites.size());
        content.sprites.push_back(sprite);
    }
}

namespace
{
// The parent is an index into the same object list, or -1 for a root. CheckObjects demands that it
// is smaller than the object's own index.
ContentObject Object(const std::string& name, int parent, std::array<float, 3> position, const std::string& sprite = {})
{
    ContentObject o;
    o.name = name;
    o.parent = parent;
    o.position = position;
    o.sprite = sprite;
    return o;
}

// Stands at z = -10, back from the content at z = 0. The caller may still add a tag or behaviours
// to the returned copy.
ContentObject Camera()
{
    ContentObject camera = Object(names::kMainCamera, -1, {0, 0, -10});
    camera.camera = true;
    return camera;
}
} // namespace

namespace
{
// A names literal of the localization (plain ASCII) as a string.
template <unsigned N> std::string LocalizationName(const char16_t (&text)[N])
{
    // N counts the closing null character, so N - 1 leaves it out. Each 16-bit character is
    // narrowed to one byte, which keeps its value only for ASCII.
    return std::string(text, text + N - 1);
}

// Writes the two-byte UTF-8 form, so the code must lie between 0x80 and 0x7FF. For 0x627 the upper
// bits 0x18 give 0xD8 and the lower six bits 0x27 give 0xA7.
std::string Utf8Of(int32_t code)
{
    std::string out;
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
    return out;
}

// The game's terms in its three languages; the menu's own source says the
// overridden terms its own way.
ContentLanguageTable GameLanguageTable(bool menuOverrides, const std::vector<std::string>& extraKeys)
{
    ContentLanguageTable table;
    // The global source stays loaded from scene to scene, while the menu's override source goes
    // away with its scene.
    table.keepAcrossScenes = !menuOverrides;
    // The order of the languages is also the order of the texts in each term below: English,
    // German, Arabic. A new language needs a text in both places where terms are pushed, or
    // CheckObjects reports a term whose count of texts differs.
    table.languages = GameLanguages();
    if (menuOverrides)
    {
        // Each override must differ from the global text of the same key, so a screen shows which
        // source answered. English gains a "!", German a "menu:" part, and the Arabic letters are
        // hashed from another string.
        for (const char* key : names::kMenuTermOverrides)
            table.terms.push_back({key,
                                   {EnglishTermText(key) + "!", "de:menu:" + std::string(key),
                                    ArabicTermText(std::string("menu:") + key)}});
        // The extra keys play no part in the menu's source, which holds the overridden terms
        // alone.
        return table;
    }
    // The fixed keys go first and the extras follow, so the rows of the fixed terms keep their
    // places when the extras change.
    std::vector<std::string> keys(std::begin(names::kTermKeys), std::end(names::kTermKeys));
    keys.insert(keys.end(), extraKeys.begin(), extraKeys.end());
    // A term several areas show stands once.
    std::set<std::string> listed;
    // The set only tells whether a key was met before; the rows keep the order of first
    // appearance, not the set's sorted order.
    for (const std::string& key : keys)
        if (listed.insert(key).second)
            table.terms.push_back({key, {EnglishTermText(key), GermanTermText(key), ArabicTermText(key)}});
    return table;
}

// The source carries its table in place of a field list. BehaviourObject sees that the table is
// present and writes it through WriteLanguageTable.
ContentBehaviour LanguageSourceBehaviour(bool menuOverrides, const std::vector<std::string>& extraKeys = {})
{
    ContentBehaviour source;
    source.className = "LanguageSource";
    source.languageTable = GameLanguageTable(menuOverrides, extraKeys);
    return source;
}

// A LanguageSource's fields in its class's order: web settings, the rows,
// the columns, the index's case, its assets and whether it is kept.
void WriteLanguageTable(tools::FieldWriter& w, const ContentLanguageTable& table)
{
    using Term = std::pair<std::string, std::vector<std::string>>;
    using Language = std::pair<std::string, std::string>;
    // The three strings are written empty but cannot be left out, as the values after them would
    // then stand at the wrong place in the data.
    w.String("webServiceUrl", "").String("spreadsheetKey", "").String("dataVersion", "");
    w.Int("updateFrequency", 1); // never: the content has no web service
    w.Vector(
        "terms", table.terms,
        [&table](tools::FieldWriter& e, const Term& term)
        {
            e.Begin("Generic Mono", "data");
            e.String("term", term.first).Int("kind", 0).String("description", "");
            e.StringVector("texts", term.second);
            // The touch texts and the flags get one entry per language, empty strings and zero
            // bytes, so both lists are as long as the term's list of texts.
            e.StringVector("touchTexts", std::vector<std::string>(table.languages.size()));
            e.Bytes("flags", std::vector<uint8_t>(table.languages.size()));
            // The flags are single bytes, three of them for three languages, so padding must bring
            // the next value back to its four-byte boundary. The one-byte switches further down
            // are followed by Align for the same reason.
            e.Align();
            e.End();
        },
        "TermData");
    w.Vector(
        "languages", table.languages,
        [](tools::FieldWriter& e, const Language& language)
        {
            e.Begin("Generic Mono", "data");
            e.String("name", language.first).String("code", language.second);
            e.End();
        },
        "LanguageEntry");
    w.UInt8("caseInsensitiveTerms", 0).Align();
    w.PPtrVector("assets", "$Object", {});
    w.UInt8("keepAcrossScenes", table.keepAcrossScenes ? 1 : 0).Align();
}
} // namespace

// The order of these pairs is shared with GameLanguageTable, which lists each term's texts by
// position and not by language code.
std::vector<std::pair<std::string, std::string>> GameLanguages()
{
    return {{"English", "en"}, {"German", "de"}, {"Arabic", "ar"}};
}

// Takes the part after the last slash and splits it at its capitals: "Items/GoldLoot" becomes
// "Gold loot". Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole key is
// used. Digits pass unchanged, so "Q05Title" gives "Q05 title".
std::string EnglishTermText(const std::string& key)
{
    const std::string word = key.substr(key.rfind('/') + 1);
    std::string phrase;
    for (size_t i = 0; i < word.size(); ++i)
    {
        const char c = word[i];
        // The casts to unsigned char are needed because the character functions are undefined for
        // negative values, which a plain char may hold.
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)))
            phrase += ' ';
        phrase += static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(c))
                                           : std::tolower(static_cast<unsigned char>(c)));
    }
    return phrase;
}

// Keeps the whole key, so two keys with the same last part, which read alike in English, still
// have different German texts.
std::string GermanTermText(const std::string& key)
{
    return "de:" + key;
}

// FNV-1a of the key picks the length and each letter, so every run writes
// the same text.
std::string ArabicTermText(const std::string& key)
{
    // The hash is unsigned, so its multiplications wrap around at 32 bits by definition and give
    // the same result on any platform. The cast to uint8_t below keeps a signed char from changing
    // the upper bits.
    uint32_t hash = 2166136261u;
    for (char c : key)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    // The remainder by 4 is 0 to 3, so a text has 3 to 6 letters.
    const int length = 3 + static_cast<int>(hash % 4);
    std::string text;
    for (int i = 0; i < length; ++i)
    {
        // Each letter moves the hash on by one step of a linear congruential generator. The low
        // bits of such a generator repeat after few steps, so the letter is picked from the value
        // shifted right by 8.
        hash = hash * 1103515245u + 12345u;
        text += Utf8Of(kvlocalization::kArabicLetterRows[(hash >> 8) % kvlocalization::kArabicLetterCount].letter);
    }
    return text;
}

// Builds one element per list, each with the same number of names, from a local random state that
// starts at its own seed. Two calls therefore return the same text, and the art's draws are not
// touched.
std::string NameListsXml()
{
    static constexpr const char* kSyllables[] = {"an", "bel", "cor", "da",  "el",  "fen", "gar", "hal",
                                                 "is", "jor", "ka",  "lin", "mar", "nor", "os",  "pel",
                                                 "ra", "sel", "tor", "ul",  "ven", "wen", "yr",  "zan"};
    uint32_t random = kNameListSeed;
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<names>\n";
    for (const char* list : names::kNameListElements)
    {
        xml += std::string("  <") + list + ">";
        for (int n = 0; n < names::kNamesPerList; ++n)
        {
            // Two or three syllables. The count is drawn before the syllables, so changing either
            // draw changes the names that follow as well.
            const uint32_t syllables = 2 + NextArtRandom(random) % 2;
            std::string name;
            for (uint32_t i = 0; i < syllables; ++i)
                name += kSyllables[NextArtRandom(random) % std::size(kSyllables)];
            // Turns the first letter into a capital, "belcor" into "Belcor". This relies on every
            // syllable being non-empty lower-case ASCII.
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
            xml += "<name>" + name + "</name>";
        }
        xml += std::string("</") + list + ">\n";
    }
    return xml + "</names>\n";
}

// Returns an empty string when the text parses and each expected list is present with some
// content, and otherwise the first problem found. It looks at the first element of each list's
// name and does not count the names inside.
std::string CheckNameLists(const std::string& xml)
{
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(xml.data(), xml.size());
    if (!parsed)
        return std::string("the name lists are not well-formed XML (") + parsed.description() + " at offset " +
               std::to_string(parsed.offset) + ")";
    const pugi::xml_node root = document.document_element();
    for (const char* list : names::kNameListElements)
    {
        const pugi::xml_node element = root.child(list);
        if (element.empty())
            return std::string("the name lists lack the list element \"") + list + "\"";
        // The parser drops text that is white space alone by default, so a list holding just
        // spaces counts as empty too.
        if (element.first_child().empty())
            return std::string("the name list \"") + list + "\" holds no names";
    }
    return {};
}

// The player lives long enough to marry (from age 30) before its years run out.
constexpr double kPlayerStartYears = 40;

// The player's own mover and the six arrows around it come with the player.
// The root carries an animator playing the characters' controller.
std::vector<ContentObject> CharacterObjects(const std::string& className, const std::string& rootName)
{
    // One flag settles each difference between the player and other characters: voice, starting
    // years, mover and arrows. A class name other than "PlayerCharacter" takes the other side.
    const bool player = className == "PlayerCharacter";
    // Parents inside this list are indices into this list, with the root at 0. That fits a prefab
    // as it is; a caller that puts the objects into a scene must shift them, as MakeGameContent
    // does.
    std::vector<ContentObject> objects;
    ContentObject root = Object(rootName, -1, {0, 0, 0});
    root.animator = kCharacterController;
    // Fields are written one after another in the order listed here, so that order is the layout
    // of the data. A new field has to go where its class declares it.
    root.behaviours.push_back({className,
                               {{"Vector2f", "stageSize", 0, {1.75, 1.75}},
                                {"bool", "isBoss", 0},
                                {"int", "voice", player ? 1.0 : 2.0}}});
    root.behaviours.push_back(
        {"Lifespan",
         {{"bool", "absolute", 0},
          {"int", "startYears", player ? kPlayerStartYears : 4.0},
          {"int", "startAge", 0},
          {"bool", "capped", 0}}});
    root.behaviours.push_back({player ? "PlayerMover" : "CharacterMover", {}});
    objects.push_back(root);
    objects.push_back(Object(names::kCharacterBody, 0, {0, 0, 0}, names::kMarkerSprite));
    ContentObject flip = Object(names::kFlipRoot, 0, {0, 0, 0});
    flip.behaviours.push_back(
        {"SpriteGroup", {{"ColorRGBA", "color", 0, {1, 1, 1, 1}}, {"int", "sortingOrder", 0}}});
    flip.behaviours.push_back({"CharacterAppearance", {}});
    // Read before the push, the size is the index the object is about to get: 2 here, after the
    // root and the body. The parts below name it as their parent.
    const int flipIndex = static_cast<int>(objects.size());
    objects.push_back(flip);
    for (int part = 0; part < names::kCharacterPartCount; ++part)
        objects.push_back(Object(names::kCharacterPartPrefix + std::to_string(part), flipIndex, {0, 0, 0},
                                 names::kMarkerSprite));
    if (player)
    {
        ContentObject arrows = Object(names::kArrowsObject, 0, {0, 0, 0});
        arrows.behaviours.push_back({"DirectionArrows", {}});
        const int arrowsIndex = static_cast<int>(objects.size());
        objects.push_back(arrows);
        // The centre marker, then left, up, right and down, then the sixth.
        const std::array<std::array<float, 3>, 6> places = {
            {{0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, -1, 0}, {0, 0, 0}}};
        // The arrow's number in its name is its index in the table of places. Numbers 0 and 5
        // share the centre, and 1 to 4 are one unit away from it.
        for (size_t i = 0; i < places.size(); ++i)
            objects.push_back(Object(names::kArrowPrefix + std::to_string(i), arrowsIndex, places[i],
                                     names::kMarkerSprite));
    }
    return objects;
}

namespace
{
constexpr int kLootKinds = 6;
constexpr int kPackTypes = 4;
constexpr int kPieceSprites = 8;
constexpr int kPictureVariants = 3; // small, middle and large stacks

// Kinds count from 1 and variants from 0, so kind 2 with its middle stack is "loot_2_1".
// ItemSprites and ItemAssets both get the name here, which keeps the references in step with the
// sprites.
std::string LootSprite(int kind, int variant)
{
    return "loot_" + std::to_string(kind) + "_" + std::to_string(variant);
}
std::string PackSprite(int type, int variant)
{
    return "pack_" + std::to_string(type) + "_" + std::to_string(variant);
}

} // namespace

// Ids share eight pictures by remainder: id 13 shows "piece_5", as does id 21. The numbers 0 to 7
// map to themselves, which is how ItemSprites creates the pictures.
std::string PieceSprite(int id)
{
    return "piece_" + std::to_string(id % kPieceSprites);
}

// The field's type is a plain string that later decides how the value is written. Numbers of each
// type travel as double, which holds any 32-bit integer exactly.
FieldValue Int(const std::string& name, double value)
{
    return {"int", name, value};
}
FieldValue Float(const std::string& name, double value)
{
    return {"float", name, value};
}
FieldValue Bool(const std::string& name, bool value)
{
    return {"bool", name, value ? 1.0 : 0.0};
}
// A string field keeps its content in text and leaves the number alone. ItemTermKeys and
// GoalTermKeys find the term keys by this "string" type.
FieldValue Text(const std::string& name, const std::string& text)
{
    FieldValue f{"string", name};
    f.text = text;
    return f;
}
// The bases are a list of names kept beside the class name. A base missing from that list is not
// found, even if the class has it in the game's code.
bool ContentBehaviour::Is(const std::string& refClass) const
{
    return className == refClass || std::find(bases.begin(), bases.end(), refClass) != bases.end();
}

// The refs are names, not ids; they are resolved when the field is written. The list flag changes
// the type, so a list with one entry is still written as a list. An empty refs list stands for a
// reference to nothing.
FieldValue Reference(const std::string& name, const std::string& refClass, std::vector<std::string> refs, bool list)
{
    FieldValue f{list ? "PPtr[]" : "PPtr", name};
    f.refClass = refClass;
    f.refs = std::move(refs);
    return f;
}

namespace
{
// The fields every item declares first: title and name terms, category,
// picture, icon, id, level, the picture list and the value in gold.
std::vector<FieldValue> ItemFields(const std::string& titleTerm, const std::string& nameTerm, int category,
                                   const std::vector<std::string>& pictures, int id, int level, int value = 0)
{
    // The list of pictures must not be empty, as its first entry also serves as the sprite and the
    // icon. The order matters to callers, which add their own class's fields after these.
    return {Text("titleTerm", titleTerm),
            Text("nameTerm", nameTerm),
            Int("category", category),
            Reference("sprite", "Sprite", {pictures[0]}, false),
            Reference("iconSprite", "Sprite", {pictures[0]}, false),
            Int("id", id),
            Int("level", level),
            Reference("sprites", "Sprite", pictures, true),
            Int("value", value)};
}

// A piece's fields after the item's. Categories 0, 1 and 3 take turns by id,
// levels 0-3 follow, and each category's own stat grows with the level; the
// rest are set on the few ids that use them.
std::vector<FieldValue> EquipmentFields(int id, const std::string& name)
{
    static constexpr int kCategories[] = {0, 1, 3};
    // Id 64 shows how the values follow: 64 % 3 = 1 picks category 1, and 64 / 3 = 21 with 21 % 4
    // = 1 gives level 1. Three neighbouring ids thus share a level and differ in category.
    const int category = kCategories[id % 3];
    const int level = (id / 3) % 4;
    const bool special = id >= 60;
    // For id 64, level 1 and special, low is 1 + 2 + 2 = 5 and high is 5 + 2 + 1 = 8. For id 14,
    // level 0 and not special, the range is 1 to 3. High is at least low + 2, so the range is
    // never empty.
    const int low = 1 + 2 * level + (special ? 2 : 0);
    const int high = low + 2 + level;
    // Gives the range to the one category that owns the stat and zeros to the others, so a piece
    // has power, attack or defense but not two of them.
    const auto range = [&](int forCategory) { return category == forCategory ? std::pair{low, high} : std::pair{0, 0}; };
    const auto [powerMin, powerMax] = range(0);
    const auto [attackMin, attackMax] = range(1);
    const auto [defenseMin, defenseMax] = range(3);
    // These ids are 12k + 2, so their level is (4k) % 4 = 0: the pieces that cover a part are of
    // the lowest level.
    const bool coversPart = category == 3 && id % 12 == 2; // 2, 14, 26, ...
    const bool used = id == 16 || id == 29 || id == 30;
    // The value grows with the level from 100 to 400, or from 400 to 1600 for ids from 60 on. Id
    // 64 at level 1 is worth 400 * 2 = 800.
    std::vector<FieldValue> fields =
        ItemFields("Items/Equipment", "Items/" + name, category, {PieceSprite(id)}, id, level,
                   (special ? 400 : 100) * (level + 1));
    // Most bonuses hang on the id's last digit, so a piece gets few of them. The rules by 20 can
    // add to those by 10: id 31 has the score loot bonus and also drains a year, and id 18 gets
    // both tile loot bonuses.
    const std::vector<FieldValue> own = {
        Bool("hideFlag", coversPart),
        Int("powerMin", powerMin),
        Int("powerMax", powerMax),
        Int("attackMin", attackMin),
        Int("attackMax", attackMax),
        Float("attackScale", category == 1 ? 0.05 * level : 0.0),
        Float("powerScale", category == 0 ? 0.05 * level : 0.0),
        Float("priceDiscount", id % 10 == 4 ? 0.05 : 0.0),
        Int("defenseMin", defenseMin),
        Int("defenseMax", defenseMax),
        Bool("canEnterWater", id == 12 || id == 72),
        Bool("enterAnyLocation", id == 76),
        Bool("restricted", id % 17 == 5),
        Bool("attackProof", id == 45 || id == 85),
        Bool("opensLockedLocations", id == 51 || id == 31),
        Bool("actionFlagA", used),
        Bool("actionFlagB", used),
        Float("goldTakenOnWin", id % 10 == 7 ? 0.1 : 0.0),
        Float("equipmentTakeChance", id % 10 == 9 ? 0.05 : 0.0),
        Int("specialCount", special && id % 5 == 0 ? 1 : 0),
        Float("sellBonus", id % 10 == 3 ? 0.1 : 0.0),
        Float("fightScoreBonus", id % 10 == 5 ? 0.1 : 0.0),
        Float("fleePenaltyDiscount", id % 10 == 6 ? 0.25 : 0.0),
        Float("tileLootBonusA", id % 10 == 8 ? 0.1 : 0.0),
        Float("scoreLootBonus", id % 10 == 1 ? 0.1 : 0.0),
        Float("killScoreBonus", id % 10 == 2 ? 0.1 : 0.0),
        Int("yearsDrained", id % 20 == 11 ? 1 : 0),
        Int("yearsTakenOnWin", id % 20 == 13 ? 1 : 0),
        Float("tileLootBonusB", id % 20 == 18 ? 0.1 : 0.0),
        Float("extraStrikeChance", special && id % 5 == 2 ? 0.1 : 0.0),
        Int("mapBonus", id % 6 == 1 ? 2 : 0),
        Bool("mapKindA1", id % 6 == 1),
        Bool("mapKindA2", false),
        Bool("mapKindB1", false),
        Bool("mapKindB2", id % 6 == 1 && special),
        Bool("mapKindC1", false),
        Bool("mapKindC2", false),
        Text("descriptionKey", "Items/" + name + "Text"),
        Text("halloweenNameKey", ""),
        Text("halloweenDescriptionKey", ""),
        Reference("halloweenSprite", "Sprite", {}, false),
        Reference("halloweenSprites", "Sprite", {}, true),
        Text("christmasNameKey", ""),
        Text("christmasDescriptionKey", ""),
        Reference("christmasSprite", "Sprite", {}, false),
        Reference("christmasSprites", "Sprite", {}, true),
        Bool("isKey", id == 1 || id == 25 || id == 57),
        Bool("coversPart", coversPart),
    };
    // The piece's own fields must come after the item's, since a base class's fields stand first
    // in the data.
    fields.insert(fields.end(), own.begin(), own.end());
    return fields;
}

// The item pictures: three stack sizes per loot kind and pack type, and a
// few pieces' pictures the pieces share.
std::vector<std::pair<std::string, std::string>> ItemSprites()
{
    // Makes 6 * 3 loot, 4 * 3 pack and 8 piece pictures, 38 in all. Their resource paths are
    // empty, so the items reach them by reference and not by loading a path.
    std::vector<std::pair<std::string, std::string>> sprites;
    for (int kind = 1; kind <= kLootKinds; ++kind)
        for (int v = 0; v < kPictureVariants; ++v)
            sprites.emplace_back(LootSprite(kind, v), "");
    for (int type = 1; type <= kPackTypes; ++type)
        for (int v = 0; v < kPictureVariants; ++v)
            sprites.emplace_back(PackSprite(type, v), "");
    for (int n = 0; n < kPieceSprites; ++n)
        sprites.emplace_back(PieceSprite(n), "");
    return sprites;
}

// The term keys the item prototypes name.
std::vector<std::string> ItemTermKeys(const std::vector<ContentAsset>& assets)
{
    // Takes each non-empty string field as a term key, so a string field that is not a term would
    // also get a row. The set drops repeats and returns the keys sorted. Fields nested in members
    // are not searched.
    std::set<std::string> keys;
    for (const ContentAsset& a : assets)
        for (const FieldValue& f : a.behaviour.fields)
            if (f.type == "string" && !f.text.empty())
                keys.insert(f.text);
    return {keys.begin(), keys.end()};
}
// A tile kind's behaviour: the map tile's fields of a tile of `kind`, named
// by its terms, under `className`.
} // namespace

// A term "Forest" gives the name key "Tiles/Forest" and the description key "Tiles/ForestText".
// The empty texts are still listed, as their fields hold a place in the data.
ContentBehaviour TileBehaviour(const std::string& className, int kind, const std::string& term)
{
    return {className,
            {Int("kind", kind), Bool("isEnterable", false), Text("categoryTerm", ""), Bool("plainName", true),
             Text("nameTerm", "Tiles/" + term), Bool("hasGeneratedName", false),
             Text("descriptionTerm", "Tiles/" + term + "Text"), Text("halloweenNameTerm", ""),
             Text("halloweenDescriptionTerm", "")}};
}

// Lists the loot kinds, then the pieces, then the packs. The pieces and packs come from the game's
// own enumerator lists, so a new id gets its asset without a change here. Pack types with a value
// below 1 get no asset.
std::vector<ContentAsset> ItemAssets()
{
    std::vector<ContentAsset> assets;
    const std::string folder = std::string(names::kItemsFolder) + "/";
    for (int kind = 1; kind <= kLootKinds; ++kind)
    {
        // Kinds count from 1 while the table of names starts at 0, hence the - 1.
        const std::string name = names::kLootKindNames[kind - 1];
        std::vector<std::string> pictures;
        for (int v = 0; v < kPictureVariants; ++v)
            pictures.push_back(LootSprite(kind, v));
        // The kind takes the place of the item's id, and category and level are 0. Its own amount
        // field is pushed afterwards, behind the item's fields.
        ContentBehaviour loot{"Loot", ItemFields("Items/Loot", "Items/" + name + "Loot", 0, pictures, kind, 0)};
        loot.fields.push_back(Int("amount", 0));
        assets.push_back({name + "Loot", folder + "Loot/" + name, loot});
    }
// The # turns the enumerator into a string, so the asset's name is exactly the identifier that
// CheckAsset looks for later. Renaming an enumerator therefore renames its asset, path and term
// together.
#define KV_GAME_DATA_PIECE(enumerator, value)                                                                          \
    assets.push_back({#enumerator, folder + "Equipment/" #enumerator, {"Equipment", EquipmentFields(value, #enumerator)}});
    KV_EQUIPMENT_IDS(KV_GAME_DATA_PIECE)
#undef KV_GAME_DATA_PIECE
#define KV_GAME_DATA_PACK(enumerator, value)                                                                           \
    if (value >= 1)                                                                                                    \
    {                                                                                                                  \
        std::vector<std::string> pictures;                                                                             \
        for (int v = 0; v < kPictureVariants; ++v)                                                                     \
            pictures.push_back(PackSprite(value, v));                                                                  \
        ContentBehaviour pack{"LootPack", ItemFields("Items/Pack", "Items/" #enumerator, 0, pictures, value, 0)};      \
        pack.fields.push_back(Reference("contents", "Item", {}, true));                                                \
        assets.push_back({#enumerator, folder + "Packs/" #enumerator, pack});                                         \
    }
    KV_LOOT_PACK_TYPES(KV_GAME_DATA_PACK)
#undef KV_GAME_DATA_PACK
    return assets;
}

namespace
{
// ---- The player's goals --------------------------------------------------------------------------

// A quest asset of its code's class: the base's serialized fields, then the
// kind's own (a tile kind, a checklist's count).
ContentAsset QuestAsset(int code)
{
    // Pads the code to two digits, so code 5 gives "05" and the asset "Quest05", while code 12
    // stays "12".
    const std::string number = (code < 10 ? "0" : "") + std::to_string(code);
    const std::string className = names::kQuestClassNames[code];
    // The type code must remain the first field, since CheckQuestAsset reads it from fields[0].
    // The reward grows by 50 with each code: code 5 is worth 100 + 250 = 350.
    ContentBehaviour quest{className,
                           {{"byte", "questType", static_cast<double>(code)},
                            Text("titleTerm", code == 17 ? std::string(names::kMapChecklistTitleTerm)
                                                         : "Quests/Q" + number + "Title"),
                            Text("descriptionTerm", "Quests/Q" + number + "Text"),
                            Reference("questIcon", "Sprite", {}, false),
                            Int("rewardScore", 100 + 50 * code),
                            Bool("showInLog", true),
                            Bool("resetEachGeneration", code != 17 && code != 14),
                            Bool("permanent", code == 14 || code == 17)}};
    // The kind's own field goes behind the base's fields. Classes not named here have no field of
    // their own. For code 6 the tile kind would be 30 + 6 % 4 = 32, so those kinds lie between 30
    // and 33.
    if (className == "BuildQuest")
        quest.fields.push_back(Int("targetKind", 29 + code));
    else if (className == "UnlockLocationsQuest")
        quest.fields.push_back(Int("tileKind", 30 + code % 4));
    else if (className == "VisitMapsQuest" || className == "KillAllBossesQuest")
        quest.fields.push_back(Int("targetCount", names::kMainWorldMaps));
    return {"Quest" + number, names::kQuestAssetPaths[code], quest};
}

// The terms the quests, the quest log and the hints look up.
std::vector<std::string> GoalTermKeys()
{
    // Builds the quest assets again just to read their strings, so the list cannot drift from the
    // terms the assets really name. Codes start at 1, and entry 0 of the path table is skipped.
    std::vector<std::string> keys;
    for (int code = 1; code < static_cast<int>(std::size(names::kQuestAssetPaths)); ++code)
        for (const FieldValue& f : QuestAsset(code).behaviour.fields)
            if (f.type == "string")
                keys.push_back(f.text);
    for (const char* key : {names::kQuestLogPageSuffixTerm, names::kQuestLogGeneralPageTerm,
                            names::kQuestLogNotStartedTerm, names::kQuestLogDoneTerm, names::kQuestStartedTerm,
                            names::kQuestCompletedTerm})
        keys.push_back(key);
    keys.insert(keys.end(), std::begin(names::kHintTitleTerms), std::end(names::kHintTitleTerms));
    keys.insert(keys.end(), std::begin(names::kHintTextTerms), std::end(names::kHintTextTerms));
    return keys;
}

// The quest assets, the quest log with its page and entry prefabs, the focus
// effect and the achievement tracker of the menu scene, with their lookups.
void AddGoalContent(GameContent& content, ContentScene& menu, ContentScene& game)
{
    // Each quest gets its asset and a lookup of the same path in one step, so CheckGameContent
    // will notice if one is present without the other.
    for (int code = 1; code < static_cast<int>(std::size(names::kQuestAssetPaths)); ++code)
    {
        content.assets.push_back(QuestAsset(code));
        content.lookups.push_back({Lookup::kResource, "", names::kQuestAssetPaths[code]});
    }

    ContentObject tracker = Object(names::kAchievementTrackerObject, -1, {0, 0, 0});
    tracker.behaviours.push_back({"GameServiceAchievementTracker", {}});
    menu.objects.push_back(tracker);

    AddQuestLogContent(content, game);
    content.prefabs.push_back(
        {names::kFocusEffectPath, {Object(names::kFocusEffectObject, -1, {0, 0, 0}, names::kMarkerSprite)}});

    content.lookups.push_back({Lookup::kSceneObject, menu.path, names::kAchievementTrackerObject});
    content.lookups.push_back({Lookup::kResource, "", names::kFocusEffectPath});
}

// A quest asset must be of its code's class and carry its code.
std::string CheckQuestAsset(const ContentAsset& a)
{
    // Finds the asset's code by its resource path. An asset whose path belongs to no quest falls
    // through the loop and passes, so CheckAsset can call this for any asset.
    for (int code = 1; code < static_cast<int>(std::size(names::kQuestAssetPaths)); ++code)
    {
        if (a.resourcePath != names::kQuestAssetPaths[code])
            continue;
        const std::string where = "quest asset \"" + a.resourcePath + "\"";
        if (a.behaviour.className != names::kQuestClassNames[code])
            return where + " is of class " + a.behaviour.className + ", not of its code's class " +
                   names::kQuestClassNames[code];
        // The test for an empty list must come first, because the two after it read fields[0].
        if (a.behaviour.fields.empty() || a.behaviour.fields[0].name != "questType" ||
            a.behaviour.fields[0].value != code)
            return where + " does not carry its type code " + std::to_string(code);
    }
    return std::string();
}
} // namespace

// The clips differ by number: the value beside the name is 200 for clip 0 and rises by 20 with
// each, so clip 3 has 260. All share the value 0.2.
std::vector<ContentClip> SoundPlayerClips()
{
    std::vector<ContentClip> clips;
    for (int n = 0; n < names::kSoundClipCount; ++n)
        clips.push_back({std::string(names::kSoundClipPrefix) + std::to_string(n), 200.0 + 20.0 * n, 0.2});
    return clips;
}

namespace
{
// The one sound player, with its clips by number, which lives on into the game.
void AddSoundPlayer(GameContent& content, ContentScene& menu)
{
    // This assigns the list and does not append to it, so clips added before this call would be
    // lost. Anything that adds clips has to run later.
    content.clips = SoundPlayerClips();
    std::vector<std::string> clipNames;
    for (const ContentClip& c : content.clips)
        clipNames.push_back(c.name);
    ContentObject player = Object(names::kSoundPlayer, -1, {0, 0, 0});
    player.audioSource = true;
    // The references keep the order of the clips, so a clip's place in the player's list is the
    // number in its name.
    player.behaviours.push_back({"SoundPlayer", {Reference("clips", "AudioClip", clipNames, true)}});
    menu.objects.push_back(player);
}
} // namespace

// Puts the whole content together but does not check it; BuildGameDataFolder does that before it
// writes anything. The sequence of steps below is part of the result, as it fixes the colours, the
// patterns and the object indices.
GameContent MakeGameContent(bool debugBuild)
{
    GameContent content;
    content.debugBuild = debugBuild;
    uint32_t random = kArtSeed;

    std::vector<std::pair<std::string, std::string>> tiles;
    for (const char* tile : names::kTileSpriteNames)
        tiles.emplace_back(tile, std::string(names::kTileSpritesPath) + "/" + tile);
    // An extra tile here would take three draws and one pattern number, and so change the look of
    // each sprite added after it. New sprites that should leave the others alone belong at the
    // end.
    AddSprites(content, random, "tiles", tiles);
    AddSprites(
        content, random, "singles",
        {{names::kMarkerSprite, names::kMarkerSpritePath}, {names::kTitleSprite, ""}, {names::kBadgeSprite, ""}});
    AddSprites(content, random, "ground",
               {{names::kGroundSprite, ""},
                {names::kHalloweenGroundSprite, names::kHalloweenGroundPath},
                {names::kChristmasGroundSprite, names::kChristmasGroundPath}});
    AddSprites(content, random, "items", ItemSprites());
    // The items name their pictures as strings, so the order of this line and the one before it
    // does not matter to the references; both must be done by the time the content is checked.
    content.assets = ItemAssets();

    ContentScene menu;
    menu.path = names::kMenuScenePath;
    menu.objects.push_back(Camera());
    // The root must be the second object, index 1: the title, the badge and AddMenuContent name
    // that index as a literal.
    menu.objects.push_back(Object(names::kMenuRoot, -1, {0, 0, 0}));
    ContentObject title = Object(names::kMenuTitle, 1, {0, 2, 0}, names::kTitleSprite);
    title.behaviours.push_back(
        {"FloatMotion", {{"float", "speed", 2.0}, {"float", "increment", 0.01}, {"float", "limit", 0.25}}});
    menu.objects.push_back(title);
    menu.objects.push_back(Object(names::kMenuBadge, 1, {0, -2, 0}, names::kBadgeSprite));
    ContentObject options = Object(names::kDebugOptions, -1, {0, 0, 0});
    options.behaviours.push_back({"DebugOptions",
                                  {{"bool", "tutorialActive", 0},
                                   {"int", "saveSlot", 0},
                                   {"int", "holidayOverride", 0},
                                   {"bool", "returnToEndPage", 0},
                                   {"bool", "loadFailed", 0},
                                   {"bool", "simulateMobile", 0}}});
    menu.objects.push_back(options);
    ContentObject menuLanguages = Object(names::kMenuLanguageSource, -1, {0, 0, 0});
    menuLanguages.behaviours.push_back(LanguageSourceBehaviour(true));
    menu.objects.push_back(menuLanguages);
    AddSoundPlayer(content, menu);
    AddMenuContent(menu, 1);
    // The list receives a copy. Later additions to the menu go through content.scenes[0], while
    // the local variable serves on for its path.
    content.scenes.push_back(menu);

    ContentScene game;
    game.path = names::kGameScenePath;
    ContentObject gameCamera = Camera();
    gameCamera.tag = names::kMainCameraTag; // the controller reaches it as the main camera
    gameCamera.behaviours.push_back({"MapCamera", {}});
    game.objects.push_back(gameCamera);
    ContentObject controller = Object(names::kGameController, -1, {0, 0, 0});
    for (const char* behaviour : {"MainGameController", "QuestManager", "HintManager", "InputController"})
        controller.behaviours.push_back({behaviour, {}});
    // The controller's own music source.
    controller.audioSource = true;
    game.objects.push_back(controller);
    // The world must be index 2, after the camera and the controller, as the tiles below name 2 as
    // their parent. Their positions are relative to it, so the row stands 100 units below the
    // origin.
    game.objects.push_back(Object(names::kWorld, -1, {0, -100, 0}));
    // One of each tile in a row, so a frame of the game scene shows the set.
    const int tileCount = static_cast<int>(std::size(names::kTileSpriteNames));
    for (int i = 0; i < tileCount; ++i)
        game.objects.push_back(Object(names::kTileSpriteNames[i], 2,
                                      {static_cast<float>(i) - (tileCount - 1) / 2.0f, 0, 0},
                                      names::kTileSpriteNames[i]));
    // The HUD, and the second UI root with its loot presenter.
    AddHudContent(content, game);
    AddMusicContent(content, game);
    AddWorldUiRoot(game);
    // The index is read before the dialogs object is pushed and then handed to the calls below as
    // the place to hang their dialogs. Only appending to the object list keeps it valid.
    const int dialogsIndex = static_cast<int>(game.objects.size());
    ContentObject dialogs = Object(names::kDialogs, -1, {0, 0, 0});
    dialogs.behaviours.push_back({"DialogManager", {}});
    MakeDialogCanvas(dialogs);
    game.objects.push_back(dialogs);
    AddEncounterContent(content, game, dialogsIndex);
    // The terms are kept for the global language source, which is built much further down, once
    // the other terms are known.
    const std::vector<std::string> marketTerms = AddMarketContent(game, dialogsIndex);
    AddMarriageContent(content, game, dialogsIndex);
    // The worlds: the main world stands at the origin, where its layout
    // places the maps; the tutorial world is laid out by its own content.
    AddMainWorld(game);
    const std::vector<std::string> tutorialTerms = AddTutorialContent(game);
    // The player's character, whom the controller finds in the scene.
    const int playerBase = static_cast<int>(game.objects.size());
    for (ContentObject part : CharacterObjects("PlayerCharacter", names::kPlayerObject))
    {
        // With a base of 50, the body's parent 0 becomes 50 and a part's parent 2 becomes 52. The
        // root's -1 has to stay as it is, or it would become a child of some other object.
        if (part.parent >= 0)
            part.parent += playerBase;
        game.objects.push_back(part);
    }
    // The music source, faded in from silence at the scene's start.
    ContentObject music = Object(names::kMusicSource, -1, {0, 0, 0});
    music.audioSource = true;
    music.behaviours.push_back({"MusicFadeIn", {Float("duration", 5.0)}});
    game.objects.push_back(music);
    // From here on the scene in the list is the one that counts, so the calls below that add to
    // the game scene are given content.scenes[1].
    content.scenes.push_back(game);

    content.prefabs.push_back(
        {names::kTilePrefabPath, {Object(names::kTileObject, -1, {0, 0, 0}, names::kTileSpriteNames[0])}});
    // The appearance library's ordinary people grow up and grow old.
    content.prefabs.push_back(
        {names::kCharacterPrefabPath, CharacterObjects("GrowingCharacter", names::kCharacterObject)});
    content.prefabs.push_back({names::kPlayerPrefabPath, CharacterObjects("PlayerCharacter", names::kPlayerObject)});
    content.prefabs.push_back(
        {names::kGroundCellPrefabPath, {Object(names::kGroundCellObject, -1, {0, 0, 0}, names::kGroundSprite)}});
    // A pickup lies on a tile and shows its item; the effect marks a revealed quest.
    ContentObject pickup = Object(names::kPickupObject, -1, {0, 0, 0}, names::kMarkerSprite);
    pickup.behaviours.push_back({"ItemPickup", {}});
    pickup.behaviours.push_back({"ScaleBounce",
                                 {Float("peakScale", 1.3), Float("duration", 0.3), Float("loopInterval", 1.0),
                                  Bool("loopOnStart", false)}});
    content.prefabs.push_back({names::kPickupPrefabPath, {pickup}});
    content.prefabs.push_back({names::kQuestRevealEffectPath,
                               {Object(names::kQuestRevealEffectObject, -1, {0, 0, 0}, names::kMarkerSprite)}});
    AddEncounterPrefabs(content);
    // Gathers the terms of the tiles and of the world around them while their prefabs are made, so
    // that the language source can give each a row.
    std::vector<std::string> tileTerms = {names::kTileNamePatternTerm, names::kTileCategoryTerm};
    for (const ContentPrefab& prefab : TileKindPrefabs())
    {
        content.prefabs.push_back(prefab);
        content.lookups.push_back({Lookup::kResource, "", prefab.resourcePath});
        // The terms are read from the first behaviour of the prefab's root, so each tile kind's
        // prefab must have a root with at least one behaviour.
        for (const FieldValue& f : prefab.objects[0].behaviours[0].fields)
            if (f.type == "string" && !f.text.empty())
                tileTerms.push_back(f.text);
    }
    // The generated world's tiles, town types and map types.
    for (const std::string& term : AddWorldContent(content, random))
        tileTerms.push_back(term);
    for (const std::string& term : AddYearTileContent(content))
        tileTerms.push_back(term);
    for (const std::string& term : AddTutorialPrefabs(content))
        tileTerms.push_back(term);
    for (const std::string& term : AddBuildMenuContent(content, content.scenes[1]))
        tileTerms.push_back(term);
    // The scenes are passed by reference out of the content's list. Both must already be in it,
    // the menu first, for the indices 0 and 1 to be right.
    AddGoalContent(content, content.scenes[0], content.scenes[1]);
    AddGalleryContent(content, content.scenes[1]);
    AddHudIconPrefabs(content);
    AddCameraEffectsContent(content);
    // The looks' sprites come after every other sprite, so the art before
    // them stays as it is.
    AddLooksContent(content);
    AddAnimatorContent(content);
    AddWorldMapContent(content, random);
    AddPlaceSprites(content, random);
    AddHudSprites(content);
    AddSkinWaterSprites(content, random);
    // After every other sprite, so the others keep their patterns.
    AddCameraEffectSprites(content);
    // The global language source, loaded by its name, with the terms the
    // rank titles and the items name.
    const std::string globalSource = LocalizationName(kvlocalization::kGlobalSourceName);
    ContentObject languages = Object(globalSource, -1, {0, 0, 0});
    // Starts the list of terms beyond the fixed ones. Repeats among the groups added below do no
    // harm, as GameLanguageTable gives a key one row.
    std::vector<std::string> extraTerms(std::begin(names::kRankTitleTerms), std::end(names::kRankTitleTerms));
    // Reads the assets in the content at this moment, so calls that add assets must stand above.
    // Quest assets are among them by now, and their terms come along.
    for (const std::string& key : ItemTermKeys(content.assets))
        extraTerms.push_back(key);
    extraTerms.insert(extraTerms.end(), tileTerms.begin(), tileTerms.end());
    for (const std::string& key : GoalTermKeys())
        extraTerms.push_back(key);
    for (const std::string& key : HudTermKeys())
        extraTerms.push_back(key);
    for (const std::string& key : QuestLogTermKeys(game))
        if (std::find(extraTerms.begin(), extraTerms.end(), key) == extraTerms.end())
            extraTerms.push_back(key);
    for (const char* key : {names::kAgeNoticeTitleTerm, names::kAgeNoticeTextTerm})
        extraTerms.push_back(key);
    extraTerms.insert(extraTerms.end(), marketTerms.begin(), marketTerms.end());
    for (const std::string& key : MarriageTermKeys())
        extraTerms.push_back(key);
    extraTerms.insert(extraTerms.end(), std::begin(names::kTitleSceneTerms), std::end(names::kTitleSceneTerms));
    extraTerms.insert(extraTerms.end(), tutorialTerms.begin(), tutorialTerms.end());
    for (const char* key : names::kPlaceTermKeys)
        extraTerms.push_back(key);
    languages.behaviours.push_back(LanguageSourceBehaviour(false, extraTerms));
    // The same name serves as object name and resource path, and the lookup added for it further
    // down uses it again.
    content.prefabs.push_back({globalSource, {languages}});

    // The lookups record what the game will ask for by name. They change nothing in the built
    // files; CheckGameContent uses them to report content that is missing before the game would
    // run into it.
    for (const ContentScene* scene : {&menu, &game})
        for (const char* name : {names::kMainCamera})
            content.lookups.push_back({Lookup::kSceneObject, scene->path, name});
    for (const char* name :
         {names::kMenuRoot, names::kMenuTitle, names::kMenuBadge, names::kDebugOptions, names::kMenuLanguageSource})
        content.lookups.push_back({Lookup::kSceneObject, menu.path, name});
    for (const char* name : {names::kGameController, names::kWorld, names::kHud, names::kDialogs, names::kMainWorld,
                             names::kTutorialWorld, names::kSecondaryUi, names::kScorePanel, names::kActionBar,
                             names::kInventoryPanel, names::kPauseMenu})
        content.lookups.push_back({Lookup::kSceneObject, game.path, name});
    // The tiles' paths come from the same list that made the sprites, so adding a tile name
    // extends the lookups too.
    for (const auto& [sprite, path] : tiles)
        content.lookups.push_back({Lookup::kResource, "", path});
    for (const char* path : {names::kMarkerSpritePath, names::kTilePrefabPath, names::kCharacterPrefabPath,
                             names::kGroundCellPrefabPath, names::kHalloweenGroundPath, names::kChristmasGroundPath})
        content.lookups.push_back({Lookup::kResource, "", path});
    content.lookups.push_back({Lookup::kPrefabObject, names::kTilePrefabPath, names::kTileObject});
    content.lookups.push_back({Lookup::kPrefabObject, names::kCharacterPrefabPath, names::kCharacterObject});
    content.lookups.push_back({Lookup::kPrefabObject, names::kCharacterPrefabPath, names::kCharacterBody});
    content.lookups.push_back({Lookup::kResource, "", names::kPlayerPrefabPath});
    for (const char* path : {names::kCharacterPrefabPath, names::kPlayerPrefabPath})
        content.lookups.push_back({Lookup::kPrefabObject, path, names::kFlipRoot});
    content.lookups.push_back({Lookup::kPrefabObject, names::kPlayerPrefabPath, names::kArrowsObject});
    content.lookups.push_back({Lookup::kPrefabObject, names::kGroundCellPrefabPath, names::kGroundCellObject});
    content.lookups.push_back({Lookup::kResource, "", globalSource});
    for (const char* path : {names::kPickupPrefabPath, names::kQuestRevealEffectPath})
        content.lookups.push_back({Lookup::kResource, "", path});
    content.lookups.push_back({Lookup::kPrefabObject, names::kPickupPrefabPath, names::kPickupObject});
    // The same generated text is checked again in CheckGameContent, which recognises it by this
    // path.
    content.texts.push_back({"Names", names::kNameListsPath, NameListsXml()});
    content.lookups.push_back({Lookup::kResource, "", names::kNameListsPath});
    return content;
}

namespace
{
// Compares names exactly and ignores the parents, so an object counts at any depth of the
// hierarchy.
bool HoldsObject(const std::vector<ContentObject>& objects, const std::string& name)
{
    for (const ContentObject& o : objects)
        if (o.name == name)
            return true;
    return false;
}

// Puts the class and the place in front of the message. The object list may be null, which is what
// a script asset passes since it stands among no objects.
std::string CheckFields(const ContentBehaviour& b, const std::string& where, const std::set<std::string>& sprites,
                        const std::set<std::string>& clips, const std::vector<ContentObject>* objects,
                        const ResourceTargets& resources)
{
    return CheckFieldValues(b.fields, b.className + " on " + where, sprites, clips, objects, &resources);
}

// Whether a name is an enumerator of the game's equipment ids or pack types.
bool IsEquipmentIdName(const std::string& name)
{
// Each enumerator adds one comparison with "||" behind it, and the closing false ends the chain:
// (name == "A") || (name == "B") || false.
#define KV_GAME_DATA_ID_NAME(enumerator, value) (name == #enumerator) ||
    return KV_EQUIPMENT_IDS(KV_GAME_DATA_ID_NAME) false;
#undef KV_GAME_DATA_ID_NAME
}
bool IsPackTypeName(const std::string& name)
{
// The second condition mirrors ItemAssets, which makes no asset for types below 1, so the name of
// such a type is refused here.
#define KV_GAME_DATA_TYPE_NAME(enumerator, value) (name == #enumerator && (value) >= 1) ||
    return KV_LOOT_PACK_TYPES(KV_GAME_DATA_TYPE_NAME) false;
#undef KV_GAME_DATA_TYPE_NAME
}

// The item database refuses a piece or pack whose asset name is no id or type.
std::string CheckAsset(const ContentAsset& a, const std::set<std::string>& sprites, const ResourceTargets& resources)
{
    // Reports the first problem, going from the name to the fields. Classes other than the two
    // tested here may bear any name that is not empty.
    const std::string where = "asset \"" + a.resourcePath + "\"";
    if (a.name.empty())
        return where + " has no name";
    if (a.behaviour.className == "Equipment" && !IsEquipmentIdName(a.name))
        return where + " is named \"" + a.name + "\", which is no equipment id";
    if (a.behaviour.className == "LootPack" && !IsPackTypeName(a.name))
        return where + " is named \"" + a.name + "\", which is no loot-pack type";
    if (std::string error = CheckQuestAsset(a); !error.empty())
        return error;
    // An asset is checked against an empty set of clips and no object list, so it has neither clip
    // names nor scene objects to refer to.
    return CheckFields(a.behaviour, where, sprites, {}, nullptr, resources);
}

// Checks one scene or prefab and returns the first problem, or an empty string. It looks for
// references within this list alone, apart from the sprites, clips and resources handed in.
std::string CheckObjects(const std::vector<ContentObject>& objects, const std::string& where,
                         const std::set<std::string>& sprites, const std::set<std::string>& clips,
                         const ResourceTargets& resources)
{
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ContentObject& o = objects[i];
        // Object 3 may name 0, 1 or 2, or -1 for a root. This rule makes cycles impossible and
        // keeps the parent a valid index, which WriteObjects relies on when it reads the parent's
        // transform id.
        if (o.parent >= static_cast<int>(i))
            return "object \"" + o.name + "\" of " + where + " names a parent that does not come before it";
        if (std::string error = CheckUIObject(o, objects, where); !error.empty())
            return error;
        if (!o.sprite.empty() && sprites.count(o.sprite) == 0)
            return "object \"" + o.name + "\" of " + where + " shows sprite \"" + o.sprite +
                   "\", which no catalogue holds";
        // The languages and the texts are matched by position, so a missing text would move the
        // later ones to the wrong language.
        for (const ContentBehaviour& b : o.behaviours)
            if (b.languageTable)
                for (const auto& [key, texts] : b.languageTable->terms)
                    if (texts.size() != b.languageTable->languages.size())
                        return "term \"" + key + "\" of the language source on object \"" + o.name + "\" of " + where +
                               " has " + std::to_string(texts.size()) + " texts for " +
                               std::to_string(b.languageTable->languages.size()) + " languages";
        for (const ContentBehaviour& b : o.behaviours)
            if (std::string error =
                    CheckFields(b, "object \"" + o.name + "\" of " + where, sprites, clips, &objects, resources);
                !error.empty())
                return error;
    }
    return std::string();
}
} // namespace

// Runs from the parts to the whole: sprites and clips, then the objects and assets that use them,
// and last the lookups. It stops at the first problem. The sets filled early are what the later
// checks search.
std::string CheckGameContent(const GameContent& content)
{
    std::map<std::string, std::string> catalogueOf;
    std::map<std::string, size_t> catalogueSize;
    std::set<std::string> sprites;
    // One set serves sprites, prefabs, assets and texts together, because they share one space of
    // paths. A prefab and a sprite may not have the same path.
    std::set<std::string> resources;
    for (const ContentSprite& s : content.sprites)
    {
        if (s.catalogue.empty())
            return "sprite \"" + s.name + "\" stands in no catalogue";
        // Names must be unique across the catalogues and not just within one, since the builder
        // keeps sprite ids in a map by name and a second sprite would overwrite the first.
        const auto known = catalogueOf.find(s.name);
        if (known != catalogueOf.end())
            return "sprite \"" + s.name + "\" stands more than once in the catalogues (\"" + known->second +
                   "\" and \"" + s.catalogue + "\")";
        catalogueOf[s.name] = s.catalogue;
        sprites.insert(s.name);
        // Ids are written as one byte.
        if (++catalogueSize[s.catalogue] > 256)
            return "catalogue \"" + s.catalogue + "\" gives sprite \"" + s.name + "\" the id " +
                   std::to_string(catalogueSize[s.catalogue] - 1) + ", which does not fit the one byte it is saved in";
        // An empty path is allowed and may repeat: it marks a sprite that is reached by reference
        // alone.
        if (!s.resourcePath.empty() && !resources.insert(s.resourcePath).second)
            return "resource path \"" + s.resourcePath + "\" is given twice";
    }
    std::set<std::string> clips;
    // The length and pitch are tested as !(x > 0), which refuses zero, negative numbers and also
    // NaN, for which a test with <= would not hold.
    for (const ContentClip& c : content.clips)
        if (c.name.empty() || !clips.insert(c.name).second || !(c.seconds > 0.0) || !(c.hertz > 0.0))
            return "clip \"" + c.name + "\" has no name of its own, or no length or pitch";
    // The targets are collected before any object is checked, so a reference may point at a prefab
    // or an asset that stands later in its list.
    ResourceTargets targets;
    // Prefabs without objects are left out here, as they have no root to point at; their own error
    // follows below. The stored pointers lead into the content, so they are good for as long as it
    // lives unchanged.
    for (const ContentPrefab& prefab : content.prefabs)
        if (!prefab.objects.empty())
            targets.prefabRoots.emplace(prefab.resourcePath, &prefab.objects[0]);
    for (const ContentAsset& a : content.assets)
        targets.assets.insert(a.resourcePath);
    // With an error code the iterator does not throw when the folder cannot be opened. The loop
    // then has no entries and the set of known shaders stays empty.
    std::error_code listed;
    for (const std::filesystem::directory_entry& folder :
         std::filesystem::directory_iterator(EffectShaderSourceFolder(), listed))
        if (folder.is_directory())
            targets.shaders.insert(folder.path().filename().string());
    for (const ContentScene& scene : content.scenes)
    {
        const std::string error = CheckObjects(scene.objects, "scene \"" + scene.path + "\"", sprites, clips, targets);
        if (!error.empty())
            return error;
    }
    for (const ContentPrefab& prefab : content.prefabs)
    {
        if (prefab.objects.empty())
            return "prefab \"" + prefab.resourcePath + "\" has no objects";
        if (!resources.insert(prefab.resourcePath).second)
            return "resource path \"" + prefab.resourcePath + "\" is given twice";
        const std::string error =
            CheckObjects(prefab.objects, "prefab \"" + prefab.resourcePath + "\"", sprites, clips, targets);
        if (!error.empty())
            return error;
    }
    for (const ContentAsset& a : content.assets)
    {
        if (!resources.insert(a.resourcePath).second)
            return "resource path \"" + a.resourcePath + "\" is given twice";
        if (std::string error = CheckAsset(a, sprites, targets); !error.empty())
            return error;
    }
    for (const ContentText& t : content.texts)
    {
        if (!resources.insert(t.resourcePath).second)
            return "resource path \"" + t.resourcePath + "\" is given twice";
        // The path alone marks the name lists. Other texts are checked for a unique path and not
        // for what they contain.
        if (t.resourcePath == names::kNameListsPath)
            if (std::string error = CheckNameLists(t.text); !error.empty())
                return error;
    }
    if (std::string error = CheckWorldContent(content); !error.empty())
        return error;
    if (std::string error = CheckAnimatorContent(content); !error.empty())
        return error;
    if (std::string error = CheckLooksContent(content); !error.empty())
        return error;
    if (std::string error = CheckTutorialContent(content); !error.empty())
        return error;
    // The lookups come last because the set of paths is complete only after the sprites, prefabs,
    // assets and texts have been through.
    for (const Lookup& l : content.lookups)
    {
        bool found = false;
        if (l.kind == Lookup::kResource)
            found = resources.count(l.name) != 0;
        else if (l.kind == Lookup::kSceneObject)
        {
            // Both the path and the object name must match in the same scene, so an object of that
            // name in another scene does not count.
            for (const ContentScene& scene : content.scenes)
                found = found || (scene.path == l.where && HoldsObject(scene.objects, l.name));
        }
        else
        {
            for (const ContentPrefab& prefab : content.prefabs)
                found = found || (prefab.resourcePath == l.where && HoldsObject(prefab.objects, l.name));
        }
        if (!found)
            return l.kind == Lookup::kResource
                       ? "the game loads the resource \"" + l.name + "\", which the content does not hold"
                       : "the game looks for the object \"" + l.name + "\" in " +
                             (l.kind == Lookup::kSceneObject ? "scene" : "prefab") + " \"" + l.where +
                             "\", which holds none of that name";
    }
    return std::string();
}

// Draws a black border, the number of the sprite as a band of grey cells in rows 6 to 9, and the
// fill colour everywhere else. The result depends on nothing but the sprite.
std::vector<uint8_t> SpritePixels(const ContentSprite& sprite)
{
    std::vector<uint8_t> rgba(kSpriteSize * kSpriteSize * 4);
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x)
        {
            // Pixels lie row by row with four bytes each, so the pixel at x = 2, y = 1 starts at
            // byte (kSpriteSize + 2) * 4.
            uint8_t* p = &rgba[(y * kSpriteSize + x) * 4];
            std::array<uint8_t, 4> colour = sprite.fill;
            if (x == 0 || y == 0 || x == kSpriteSize - 1 || y == kSpriteSize - 1)
                colour = {0, 0, 0, 255};
            else if (y >= 6 && y <= 9)
            {
                // Reads the pattern in base 4, lowest digit on the left, with two columns to a
                // digit. Pattern 27 gives 3 at x = 1 and 2, then 2, then 1, then zeros. The shift
                // must stay below 32, which holds for columns up to x = 32.
                const uint32_t digit = (sprite.pattern >> (2 * ((x - 1) / 2))) & 3u;
                // The digits 0 to 3 become 0, 85, 170 and 255, evenly spaced greys that use the
                // whole byte.
                const uint8_t grey = static_cast<uint8_t>(digit * 85);
                colour = {grey, grey, grey, 255};
            }
            for (int c = 0; c < 4; ++c)
                p[c] = colour[c];
        }
    return rgba;
}

// Serves components, script assets and a controller's state behaviours. The last two belong to no
// game object and pass 0 for it, along with a name.
tools::BuiltObject BehaviourObject(const ContentBehaviour& behaviour, int64_t gameObjectID, int64_t scriptLocalID,
                                   const SpriteLinks& sprites, std::string_view name)
{
    return tools::MonoBehaviourObject(
        gameObjectID, scriptLocalID,
        [&](tools::FieldWriter& w)
        {
            // The table is written ahead of the field list. A language source made here has no
            // other fields, so its data is the table alone.
            if (behaviour.languageTable)
                WriteLanguageTable(w, *behaviour.languageTable);
            for (const FieldValue& f : behaviour.fields)
                WriteFieldValue(w, f, sprites);
        },
        name, tools::kScriptsFileID, behaviour.enabled);
}

namespace
{
// Where the objects of a file find what they refer to.
struct FileLinks
{
    // File numbers are places in the list of external files of the file being written, counted
    // from 1. Scenes and the resources file have different lists, so BuildGameDataFolder fills
    // these in for each.
    int32_t scriptsFile = 0;
    int32_t spritesFile = 0; // 0: the sprites lie in this file
    int32_t materialFile = 0;
    std::map<std::string, int64_t> spriteIDs;
    std::map<std::string, int64_t> clipIDs; // in the sprites' file
    std::map<std::string, int64_t> controllerIDs; // in the sprites' file
    std::map<std::string, int64_t> textureIDs; // by sprite name, in the sprites' file
    std::map<std::string, int64_t> shaderIDs; // by shader folder, in the sprites' file
    // The order of this list decides the scripts' local ids, so it has to be the same list that
    // the scripts file is built from.
    std::vector<tools::ScriptBehaviourOption> scripts;
    int32_t defaultResourcesFile = 0; // the built-in font's; 0: none referred to
    std::map<std::string, std::map<std::string, int64_t>> resourceIDs; // in the sprites' file
};

// The local ids of an object and its components.
struct Ids
{
    // An id of 0 means that the object lacks the component. WriteObjects and ObjectIDs test for
    // that, so numbering has to start above 0.
    int64_t gameObject, transform, camera, renderer, audioSource;
    int64_t particleSystem = 0;
    int64_t particleRenderer = 0;
    int64_t animator = 0;
    int64_t boxCollider2D = 0, rigidbody2D = 0;
    std::vector<int64_t> behaviours;
    int64_t canvas = 0, canvasRenderer = 0, canvasGroup = 0;
};

// The objects' ids, numbered from firstID in list order; `next` ends past the last.
std::vector<Ids> AssignIds(const std::vector<ContentObject>& objects, int64_t firstID, int64_t& next)
{
    // Hands out ids without writing anything, so the same objects and first id give the same
    // numbers again. An object with just a sprite, numbered from 1, takes 1, 2 and 3, and the next
    // object starts at 4.
    std::vector<Ids> ids(objects.size());
    next = firstID;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        ids[i].gameObject = next++;
        ids[i].transform = next++;
        ids[i].camera = objects[i].camera ? next++ : 0;
        // An object gets a renderer for its sprite, or without one when it asks for an empty
        // renderer; the latter is written with a reference to no sprite.
        ids[i].renderer = objects[i].sprite.empty() && !objects[i].emptyRenderer ? 0 : next++;
        ids[i].audioSource = objects[i].audioSource ? next++ : 0;
        ids[i].particleSystem = objects[i].particleSystem ? next++ : 0;
        // The particle renderer needs the particle system beside it, so its flag alone gives no
        // id.
        ids[i].particleRenderer = objects[i].particleSystem && objects[i].particleRenderer ? next++ : 0;
        ids[i].animator = objects[i].animator.empty() ? 0 : next++;
        ids[i].rigidbody2D = objects[i].rigidbody2D ? next++ : 0;
        ids[i].boxCollider2D = objects[i].boxCollider2D ? next++ : 0;
        ids[i].canvas = objects[i].canvas ? next++ : 0;
        ids[i].canvasRenderer = objects[i].canvasRenderer ? next++ : 0;
        ids[i].canvasGroup = objects[i].canvasGroup ? next++ : 0;
        for (size_t b = 0; b < objects[i].behaviours.size(); ++b)
            ids[i].behaviours.push_back(next++);
    }
    return ids;
}

// What references to the objects point at: the first object of a name, its
// first component of a class.
std::map<std::string, std::map<std::string, int64_t>> ObjectIDs(const std::vector<ContentObject>& objects,
                                                                const std::vector<Ids>& ids)
{
    // Turns names into ids in two steps: object name first, then class name. Fields that refer to
    // an object of the same scene or prefab are resolved through this map.
    std::map<std::string, std::map<std::string, int64_t>> objectIDs;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        std::map<std::string, int64_t>& found = objectIDs[objects[i].name];
        // An object that was entered has at least its GameObject, so a filled entry means the name
        // was met before and the later object is passed over whole.
        if (!found.empty())
            continue;
        // Skips components the object lacks. Since emplace does not overwrite, the first component
        // of a class wins when an object has two.
        const auto add = [&found](const std::string& refClass, int64_t id)
        {
            if (id != 0)
                found.emplace(refClass, id);
        };
        add("GameObject", ids[i].gameObject);
        add("Transform", ids[i].transform);
        // A rect transform takes the place of the plain one under the same id, so a reference may
        // ask for either class and reach the same component.
        if (objects[i].rectTransform)
            add("RectTransform", ids[i].transform);
        add("Camera", ids[i].camera);
        add("SpriteRenderer", ids[i].renderer);
        add("AudioSource", ids[i].audioSource);
        add("ParticleSystem", ids[i].particleSystem);
        add("ParticleSystemRenderer", ids[i].particleRenderer);
        add("Animator", ids[i].animator);
        add("Rigidbody2D", ids[i].rigidbody2D);
        add("BoxCollider2D", ids[i].boxCollider2D);
        // The collider is entered under its base class too, for fields that are declared with the
        // general type.
        add("Collider2D", ids[i].boxCollider2D);
        add("Canvas", ids[i].canvas);
        add("CanvasRenderer", ids[i].canvasRenderer);
        add("CanvasGroup", ids[i].canvasGroup);
        for (size_t b = 0; b < objects[i].behaviours.size(); ++b)
        {
            add(objects[i].behaviours[b].className, ids[i].behaviours[b]);
            for (const std::string& base : objects[i].behaviours[b].bases)
                add(base, ids[i].behaviours[b]);
        }
    }
    return objectIDs;
}

// Game objects with their components, numbered from firstID in list order.
std::vector<tools::SceneObject> WriteObjects(const std::vector<ContentObject>& objects, int64_t firstID,
                                             const FileLinks& links)
{
    // Ids for the whole list are fixed before the first object is written, so that fields, parents
    // and children can refer to objects further on. The number of objects returned must equal the
    // number of ids handed out, because the caller counts on from it.
    int64_t next = 0;
    const std::vector<Ids> ids = AssignIds(objects, firstID, next);
    SpriteLinks fileLinks{links.spritesFile, links.spriteIDs, links.clipIDs};
    fileLinks.defaultResourcesFileID = links.defaultResourcesFile;
    fileLinks.objectIDs = ObjectIDs(objects, ids);
    fileLinks.resourceIDs = links.resourceIDs;
    fileLinks.textureIDs = links.textureIDs;
    fileLinks.shaderIDs = links.shaderIDs;
    std::vector<tools::SceneObject> out;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const ContentObject& o = objects[i];
        // The transform heads the component list, as Unity expects of a game object. The others
        // are listed in the order in which AssignIds numbered them.
        std::vector<tools::SceneComponent> components = {
            {o.rectTransform ? tools::kRectTransformClassID : kTransformClass, ids[i].transform}};
        if (o.camera)
            components.push_back({kCameraClass, ids[i].camera});
        if (ids[i].renderer != 0)
            components.push_back({kSpriteRendererClass, ids[i].renderer});
        if (o.audioSource)
            components.push_back({kAudioSourceClass, ids[i].audioSource});
        if (o.particleSystem)
            components.push_back({tools::kParticleSystemClassID, ids[i].particleSystem});
        if (ids[i].particleRenderer != 0)
            components.push_back({tools::kParticleSystemRendererClassID, ids[i].particleRenderer});
        if (ids[i].animator != 0)
            components.push_back({tools::animation::kAnimatorClassID, ids[i].animator});
        if (o.rigidbody2D)
            components.push_back({tools::kRigidbody2DClassID, ids[i].rigidbody2D});
        if (o.boxCollider2D)
            components.push_back({tools::kBoxCollider2DClassID, ids[i].boxCollider2D});
        if (o.canvas)
            components.push_back({tools::kCanvasClassID, ids[i].canvas});
        if (o.canvasRenderer)
            components.push_back({tools::kCanvasRendererClassID, ids[i].canvasRenderer});
        if (o.canvasGroup)
            components.push_back({tools::kCanvasGroupClassID, ids[i].canvasGroup});
        for (int64_t b : ids[i].behaviours)
            components.push_back({kBehaviourClass, b});
        out.push_back({ids[i].gameObject, tools::GameObjectObject(o.name, components, o.tag, o.active, o.layer)});
        // Looks through the list for objects that name this one as their parent. Siblings thus
        // keep their list order. Parent and child each store the link, and both sides come from
        // the same parent index.
        std::vector<int64_t> children;
        for (size_t c = 0; c < objects.size(); ++c)
            if (objects[c].parent == static_cast<int>(i))
                children.push_back(ids[c].transform);
        // A root has the father id 0, a reference to nothing. The cast is sound because
        // CheckObjects has limited the parent to earlier objects.
        const int64_t father = o.parent < 0 ? 0 : ids[static_cast<size_t>(o.parent)].transform;
        // The rect transform has its own layout data, so from the object's position it takes just
        // the depth.
        if (o.rectTransform)
            out.push_back({ids[i].transform, UIRectTransform(*o.rectTransform, ids[i].gameObject, o.position[2],
                                                             children, father)});
        else
            out.push_back({ids[i].transform, tools::TransformObject(ids[i].gameObject, o.position, children, father)});
        if (o.camera)
        {
            tools::CameraSource camera;
            camera.gameObjectID = ids[i].gameObject;
            camera.clearColor = {0.1f, 0.12f, 0.16f, 1.0f};
            camera.orthographicSize = o.cameraSize;
            out.push_back({ids[i].camera, tools::CameraObject(camera)});
        }
        if (ids[i].renderer != 0)
        {
            tools::SpriteRendererSource renderer;
            renderer.gameObjectID = ids[i].gameObject;
            // Without a sprite both the file and the id must be 0 to form an empty reference. With
            // one, at() throws if the name is unknown, which the earlier content check rules out.
            renderer.spriteFileID = o.sprite.empty() ? 0 : links.spritesFile;
            renderer.spriteID = o.sprite.empty() ? 0 : links.spriteIDs.at(o.sprite);
            renderer.materialFileID = links.materialFile;
            renderer.materialID = links.materialFile != 0 ? tools::kSpriteMaterialLocalID : 0;
            out.push_back({ids[i].renderer, tools::SpriteRendererObject(renderer)});
        }
        if (o.particleSystem)
            out.push_back({ids[i].particleSystem, tools::ParticleSystemObject(ids[i].gameObject)});
        if (ids[i].particleRenderer != 0)
        {
            tools::ParticleSystemRendererSource renderer;
            renderer.gameObjectID = ids[i].gameObject;
            renderer.materialFileID = links.materialFile;
            renderer.materialID = links.materialFile != 0 ? tools::kSpriteMaterialLocalID : 0;
            out.push_back({ids[i].particleRenderer, tools::ParticleSystemRendererObject(renderer)});
        }
        if (ids[i].animator != 0)
        {
            tools::animation::AnimatorData animator;
            animator.gameObject = {0, ids[i].gameObject};
            // Here at() throws if no controller of that name was written, so the controllers' ids
            // must be known before any object that uses them is written.
            animator.controller = {links.spritesFile, links.controllerIDs.at(o.animator)};
            out.push_back({ids[i].animator, tools::animation::WriteAnimator(animator)});
        }
        if (o.rigidbody2D)
        {
            // Works on a copy because the content is constant and does not know its ids; the owner
            // is filled in here. The box collider below is treated the same way.
            tools::Rigidbody2DSource body = *o.rigidbody2D;
            body.gameObjectID = ids[i].gameObject;
            out.push_back({ids[i].rigidbody2D, tools::Rigidbody2DObject(body)});
        }
        if (o.boxCollider2D)
        {
            tools::BoxCollider2DSource box = *o.boxCollider2D;
            box.gameObjectID = ids[i].gameObject;
            out.push_back({ids[i].boxCollider2D, tools::BoxCollider2DObject(box)});
        }
        if (o.audioSource)
        {
            tools::AudioSourceFields source;
            source.gameObject = {0, ids[i].gameObject};
            // Sources stay silent when the scene loads, and a script has to start them.
            source.playOnAwake = false;
            source.loop = o.audioLoop;
            // Sources marked flat and those on UI objects get a pan level of zero and no Doppler
            // effect, so their sound does not depend on where the listener stands.
            if (o.audioFlat || o.rectTransform)
            {
                source.panLevelCurve = {{0, 0, 0, 0}};
                source.dopplerLevel = 0.0f;
            }
            out.push_back({ids[i].audioSource, tools::WriteAudioSource(source)});
        }
        // The three UI ids may be 0 for parts the object lacks. The components returned have to
        // match the ids that are set, or the count of written objects would no longer fit the
        // numbering.
        for (tools::SceneObject& ui : UIComponents(o, ids[i].gameObject, {ids[i].canvas, ids[i].canvasRenderer,
                                                                          ids[i].canvasGroup},
                                                   fileLinks))
            out.push_back(std::move(ui));
        for (size_t b = 0; b < o.behaviours.size(); ++b)
        {
            // The script's place in the shared list gives its local id in the scripts file.
            // ContentScripts has gathered the scripts from the same behaviours, so the search
            // should find each of them.
            out.push_back({ids[i].behaviours[b],
                           BehaviourObject(o.behaviours[b], ids[i].gameObject,
                                           tools::ScriptLocalID(tools::ScriptIndexOf(
                                               links.scripts, ScriptOf(o.behaviours[b]))),
                                           fileLinks)});
        }
    }
    return out;
}

// The effect shaders the fields refer to, each once, in the order first met.
void AddShaderNames(const std::vector<FieldValue>& fields, std::vector<std::string>& names)
{
    // Adds to the caller's list and calls itself for nested members, so a shader named inside a
    // structure is found as well. The linear search keeps the order of first meeting, which
    // decides the shaders' ids.
    for (const FieldValue& f : fields)
    {
        if (f.refClass == "Shader")
            for (const std::string& r : f.refs)
                if (std::find(names.begin(), names.end(), r) == names.end())
                    names.push_back(r);
        AddShaderNames(f.members, names);
    }
}
// Goes through scenes, prefabs and assets in that order. Reordering them would leave the
// references right but give the shaders other ids.
std::vector<std::string> ContentShaderNames(const GameContent& content)
{
    std::vector<std::string> names;
    const auto addObjects = [&names](const std::vector<ContentObject>& objects)
    {
        for (const ContentObject& o : objects)
            for (const ContentBehaviour& b : o.behaviours)
                AddShaderNames(b.fields, names);
    };
    for (const ContentScene& scene : content.scenes)
        addObjects(scene.objects);
    for (const ContentPrefab& prefab : content.prefabs)
        addObjects(prefab.objects);
    for (const ContentAsset& asset : content.assets)
        AddShaderNames(asset.behaviour.fields, names);
    return names;
}

// Lists the script of each behaviour, repeats included, and leaves it to DistinctScripts to reduce
// them. A behaviour missed here would have no entry to refer to in the scripts file.
std::vector<tools::ScriptBehaviourOption> ContentScripts(const GameContent& content)
{
    std::vector<tools::ScriptBehaviourOption> used;
    const auto addScripts = [&used](const std::vector<ContentObject>& objects)
    {
        for (const ContentObject& o : objects)
            for (const ContentBehaviour& b : o.behaviours)
                used.push_back(ScriptOf(b));
    };
    for (const ContentScene& scene : content.scenes)
        addScripts(scene.objects);
    // Prefabs carry scripts too (the global language source), and so do the assets.
    for (const ContentPrefab& prefab : content.prefabs)
        addScripts(prefab.objects);
    for (const ContentAsset& asset : content.assets)
    {
        used.push_back(ScriptOf(asset.behaviour));
    }
    // The state behaviours of the controllers are scripts too, although no game object carries
    // them.
    for (const ContentController& controller : content.controllers)
        for (const ContentBehaviour& b : controller.behaviours)
            used.push_back(ScriptOf(b));
    return tools::DistinctScripts(used);
}
} // namespace

// Returns the files in memory, or an empty list with the reason in error. References are computed
// before what they point at is written, so the numbering passes and the writing passes below must
// go through the same lists in the same order.
std::vector<tools::DataFile> BuildGameDataFolder(const GameContent& content, std::string& error)
{
    // The assignment also clears text left over from an earlier call, which matters because error
    // is tested again near the end.
    error = CheckGameContent(content);
    if (!error.empty())
        return {};
    tools::DataFolderOptions options;
    // The options may start out with scenes of their own, so the list is emptied before the
    // content's scenes go in. Their order gives the level numbers.
    options.scenes.clear();
    for (const ContentScene& scene : content.scenes)
        options.scenes.push_back(scene.path);
    options.objectsPerScene = 1;
    options.behaviours = ContentScripts(content);
    options.debugBuild = content.debugBuild;
    options.productName = "Kavel Game";

    // The resources file: each sprite's texture and sprite, then the prefabs.
    FileLinks links;
    // The same list goes to the scripts file and to the links, so an index means the same script
    // in both.
    links.scripts = options.behaviours;
    std::vector<tools::SceneObject> resources;
    // One counter numbers the whole resources file, starting at 2. Each object takes the next id
    // as it is pushed, so an object is entered in the links by reading the counter just before.
    int64_t next = 2;
    for (const ContentSprite& s : content.sprites)
    {
        tools::TextureSource texture;
        texture.name = s.name;
        texture.width = kSpriteSize;
        texture.height = kSpriteSize;
        texture.rgba = SpritePixels(s);
        texture.filterMode = 0;
        texture.wrapMode = 1;
        // The texture comes first because the sprite must name its id. The first sprite gets
        // texture 2 and sprite 3, the third gets 6 and 7.
        const int64_t textureID = next++;
        resources.push_back({textureID, tools::Texture2DObject(texture)});
        tools::SpriteSource sprite;
        sprite.name = s.name;
        sprite.textureID = textureID;
        sprite.rect = {0, 0, kSpriteSize, kSpriteSize};
        sprite.pixelsPerUnit = kSpriteSize; // one world unit, one map cell
        const int64_t spriteID = next++;
        resources.push_back({spriteID, tools::SpriteObject(sprite)});
        links.spriteIDs[s.name] = spriteID;
        links.textureIDs[s.name] = textureID;
        // Only a sprite with a path can be loaded by name; its path leads to the sprite and not to
        // the texture.
        if (!s.resourcePath.empty())
            options.resources.push_back({s.resourcePath, spriteID});
    }
    // The clips, with their sound data in a resource file of their own.
    std::vector<std::vector<uint8_t>> sounds;
    // The number of samples is the length times the rate, with any fraction cut off. The clip's
    // length field below keeps the unrounded value.
    for (const ContentClip& c : content.clips)
        sounds.push_back(tools::SineWav(kSoundClipRate, static_cast<int>(c.seconds * kSoundClipRate), c.hertz, 0.5));
    std::vector<uint64_t> offsets;
    // All sounds go into one file, and offsets receives where each begins. Clip, offset and sound
    // share an index, so the three lists must stay in step.
    const std::vector<uint8_t> soundFile = tools::WriteAudioResourceFile(sounds, offsets);
    for (size_t i = 0; i < content.clips.size(); ++i)
    {
        tools::AudioClipFields clip;
        clip.name = content.clips[i].name;
        clip.frequency = kSoundClipRate;
        clip.length = static_cast<float>(content.clips[i].seconds);
        clip.source = kClipResourceFile;
        clip.offset = offsets[i];
        clip.size = sounds[i].size();
        links.clipIDs[clip.name] = next;
        resources.push_back({next++, tools::WriteAudioClip(clip)});
    }
    // The controllers, each after its clips and its state behaviours.
    for (const ContentController& c : content.controllers)
    {
        // A copy, because the ids of the clips and behaviours have to be added to the machine and
        // the content is constant.
        tools::animation::ControllerSource machine = c.machine;
        for (const tools::animation::TransformClipSource& clip : c.clips)
        {
            // File 0 means the same file. The id is noted before the push raises the counter, so
            // the reference and the object get the same number.
            machine.clips.push_back({0, next});
            resources.push_back({next++, tools::animation::WriteTransformClip(clip)});
        }
        for (const ContentBehaviour& b : c.behaviours)
        {
            machine.behaviours.push_back({0, next});
            resources.push_back(
                {next++, BehaviourObject(b, 0, tools::ScriptLocalID(tools::ScriptIndexOf(links.scripts, ScriptOf(b))),
                                         SpriteLinks{0, links.spriteIDs}, b.className)});
        }
        // The controller is written after its parts, when their ids are in the machine. The
        // prefabs and scenes find it by this entry.
        links.controllerIDs[c.name] = next;
        resources.push_back({next++, tools::animation::WriteAnimatorController(tools::animation::MakeControllerData(machine))});
    }
    // The image effects' shaders, read from their sources.
    for (const std::string& name : ContentShaderNames(content))
    {
        // A source that cannot be read ends the whole build with the reader's message; no files
        // are returned, not even those parts already made.
        tools::ShaderAsset shader;
        if (!tools::ReadShaderSource(EffectShaderSourceFolder() + "/" + name, tools::ShaderCodeForm::kBlob, shader,
                                     error))
            return {};
        links.shaderIDs[name] = next;
        resources.push_back({next++, tools::ShaderObject(shader)});
    }
    // The prefabs follow in list order, then the script assets: where their
    // roots and assets will lie, for references by resource path.
    int64_t at = next;
    // A trial run of the numbering, without writing. With next at 100 and a first prefab that
    // needs five ids, that prefab takes 100 to 104 and the second starts at 105. The loops below
    // must arrive at the same numbers.
    for (const ContentPrefab& prefab : content.prefabs)
    {
        int64_t end = at;
        const std::vector<Ids> ids = AssignIds(prefab.objects, at, end);
        // The root is the first object, so its name leads to its own ids even if a child bears the
        // same name.
        std::map<std::string, int64_t> root = ObjectIDs(prefab.objects, ids)[prefab.objects[0].name];
        root.emplace("Object", ids[0].gameObject);
        links.resourceIDs[prefab.resourcePath] = std::move(root);
        at = end;
    }
    for (const ContentAsset& a : content.assets)
    {
        // The tool does not know the script classes' bases: any class names the asset.
        links.resourceIDs[a.resourcePath] = {{kAnyClass, at}};
        // A script asset is a single object and takes one id. The text assets come after these and
        // get their ids later, as no table here refers to them.
        ++at;
    }
    // Prefabs find their scripts in the scripts file (external 1) and draw
    // with the built-in sprite material (external 2).
    FileLinks prefabLinks = links;
    prefabLinks.scriptsFile = tools::kScriptsFileID;
    // The number is the place in resourceExternals, filled near the end. The two must agree:
    // scripts first, then the built-in materials if there are shaders, then the font's file if a
    // prefab needs it.
    prefabLinks.materialFile = options.builtinShaders.empty() ? 0 : 2;
    // The built-in font, when a prefab's text uses it, follows in the externals.
    bool prefabFont = false;
    for (const ContentPrefab& prefab : content.prefabs)
        prefabFont = prefabFont || UsesBuiltinFont(prefab.objects);
    // Without built-in shaders the font's file moves up to second place, with them it is third.
    if (prefabFont)
        prefabLinks.defaultResourcesFile = options.builtinShaders.empty() ? 2 : 3;
    for (const ContentPrefab& prefab : content.prefabs)
    {
        options.resources.push_back({prefab.resourcePath, next});
        std::vector<tools::SceneObject> objects = WriteObjects(prefab.objects, next, prefabLinks);
        // Moves on by the number of objects written. That has to equal the number of ids the trial
        // run used, or the references by path would point at the wrong objects from here on.
        next += static_cast<int64_t>(objects.size());
        for (tools::SceneObject& o : objects)
            resources.push_back(std::move(o));
    }

    // Script assets: their fields and their name, with no game object.
    for (const ContentAsset& a : content.assets)
    {
        options.resources.push_back({a.resourcePath, next});
        // An asset gets the sprites and the resources as link tables and none for scene objects,
        // as it belongs to no object list.
        SpriteLinks assetLinks;
        assetLinks.ids = links.spriteIDs;
        assetLinks.resourceIDs = links.resourceIDs;
        resources.push_back(
            {next++, BehaviourObject(a.behaviour, 0, tools::ScriptLocalID(tools::ScriptIndexOf(links.scripts, ScriptOf(a.behaviour))),
                                     assetLinks, a.name)});
    }

    // Text assets: their name, their text and no path of origin.
    for (const ContentText& t : content.texts)
    {
        tools::FieldWriter w(kTextAssetClassID, "TextAsset", 1);
        w.String("m_Name", t.name);
        w.String("m_Script", t.text, kTextAssetScriptFlags);
        w.String("m_PathName", "", kHideInEditorFlag);
        // The path is registered with the id the text is about to get, and the next line then uses
        // up that id.
        options.resources.push_back({t.resourcePath, next});
        resources.push_back({next++, w.Finish()});
    }

    std::vector<tools::ShaderAsset> shaders;
    // The shaders are read before the files are assembled, as both the global managers and the
    // list of externals depend on whether there are any.
    if (!tools::ReadBuiltinShaders(options, shaders, error))
        return {};
    std::vector<tools::DataFile> files;
    files.push_back({"globalgamemanagers", tools::BuildGlobalGameManagers(options, shaders)});
    files.push_back({tools::kScriptsFile, tools::BuildGlobalGameManagersAssets(options)});
    for (size_t i = 0; i < content.scenes.size(); ++i)
    {
        tools::SerializedFileBuilder level;
        FileLinks sceneLinks = links;
        // The order of this array gives the file numbers used below: scripts 1, resources 2,
        // built-in materials 3. The materials are left out when there are no shaders.
        for (const char* external : {tools::kScriptsFile, tools::kResourcesFile, tools::kBuiltinExtraExternal})
        {
            if (external == tools::kBuiltinExtraExternal && shaders.empty())
                continue;
            tools::SerializedFileBuilder::External e;
            e.path = external;
            level.externals.push_back(e);
        }
        // In a scene the sprites lie in another file, number 2, whereas in the resources file they
        // are local. The sprite ids themselves are the same in both cases.
        sceneLinks.scriptsFile = 1;
        sceneLinks.spritesFile = 2;
        sceneLinks.materialFile = shaders.empty() ? 0 : 3;
        if (UsesBuiltinFont(content.scenes[i].objects))
        {
            // The font's file is added last, so its number is the new size of the list: 4 with
            // built-in materials and 3 without.
            tools::SerializedFileBuilder::External e;
            e.path = tools::kDefaultResourcesExternal;
            level.externals.push_back(e);
            sceneLinks.defaultResourcesFile = static_cast<int32_t>(level.externals.size());
        }
        // Local ids belong to one file, so each scene starts again at 1 without touching the
        // numbers in the resources file.
        for (const tools::SceneObject& o : WriteObjects(content.scenes[i].objects, 1, sceneLinks))
            tools::AddBuiltObject(level, o.localID, o.object);
        files.push_back({"level" + std::to_string(i), level.Build()});
        files.push_back({"sharedassets" + std::to_string(i) + ".assets", tools::BuildSharedAssets(options, i)});
    }
    // This list gives the file numbers that the prefabs were already written with, so an entry may
    // not be put in between without changing them above.
    std::vector<std::string> resourceExternals = {tools::kScriptsFile};
    if (!shaders.empty())
        resourceExternals.push_back(tools::kBuiltinExtraExternal);
    if (prefabFont)
        resourceExternals.push_back(tools::kDefaultResourcesExternal);
    files.push_back({tools::kResourcesFile, tools::BuildAssetFile(resources, resourceExternals)});
    // The name must be the one that the clips carry as their source, which is why both use the
    // same constant.
    if (!content.clips.empty())
        files.push_back({kClipResourceFile, soundFile});
    // The built-in font only when a text uses it.
    bool font = prefabFont;
    for (const ContentScene& scene : content.scenes)
        font = font || UsesBuiltinFont(scene.objects);
    // The font is read once for scenes and prefabs together. An empty byte list is a normal case
    // here, so a failure shows in error and not in the bytes.
    const std::vector<uint8_t> fontBytes = font ? tools::ReadBuiltinFont(options, error) : std::vector<uint8_t>{};
    if (!error.empty())
        return {};
    // Both built-in files are made whether or not the font is used; without it they are built from
    // an empty font.
    for (const char* file : {tools::kDefaultResourcesFile, tools::kBuiltinExtraFile})
        files.push_back({file, tools::BuildBuiltinResources(shaders, file, fontBytes)});
    return files;
}

// The path is a macro set from outside the code. The check lists the folders below it by name, and
// the build reads a shader from the folder of the same name.
std::string EffectShaderSourceFolder()
{
    return KAVEL_GAME_EFFECT_SHADERS;
}

// The folder is built in memory first, so content that fails the check or the build writes
// nothing. False means that error says why, whether the build or the writing failed.
bool WriteGameDataFolder(const std::string& folder, const GameContent& content, std::string& error)
{
    const std::vector<tools::DataFile> files = BuildGameDataFolder(content, error);
    return !files.empty() && tools::WriteDataFiles(folder, files, error);
}
} // namespace gamedata
