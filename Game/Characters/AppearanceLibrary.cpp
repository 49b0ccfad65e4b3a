/*
 * Builds characters and their looks from prefabs and one shared set of part sprites. EnsureSetUp
 * loads both on first use into static state, which the lookups and makers below rely on. Looks are
 * chosen by sprite name: BuildAppearance picks a prefix for each body part from kind and gender,
 * GetSpritesWithPrefix gathers the sprites whose names begin with it, and ApplyRandomSprites draws
 * among them. A sprite can also be kept as a small id, its index in its part's array. The Create
 * methods instantiate a prefab and set it up, and the character factory chooses between them by
 * kind.
 */
#include "Game/Characters/AppearanceLibrary.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterAppearance.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/GrowingCharacter.h"
#include "Game/Core/SceneNames.h"
#include "Game/Items/Lifespan.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <string>

namespace kvgame
{
using KavelEngine::GameObject;
using KavelEngine::Ref;
using KavelEngine::Sprite;

namespace
{
// Parts that BuildAppearance walks, in this order. Parts 25, 27, 8 and 6 are left out because they
// are dressed together with 2, 3 and 5, and part 14 because it is set after the loop. The order
// also fixes the order of the random draws, so moving an entry changes the looks a given seed
// produces.
constexpr int32_t kGeneratedParts[] = {2, 3, 4, 5, 7, 10, 11, 12, 13, 18, 21, 22, 23};
// Every body part, in enumeration order, for the id catalogue.
constexpr int32_t kBodyPartCount = 28;

srt::String* LookText(const char* text)
{
    return srt::StringNew(text);
}
srt::String* LookConcat(srt::String* a, srt::String* b)
{
    return srt::StringOps::Concat(a, b);
}
srt::Array<int32_t>* LookParts(std::initializer_list<int32_t> parts)
{
    auto* array = srt::Array<int32_t>::New(static_cast<intptr_t>(parts.size()));
    int32_t i = 0;
    for (int32_t part : parts)
        array->data()[i++] = part;
    return array;
}
// Never returns null: a missing prefab raises with its path, so EnsureSetUp stops before it
// publishes anything.
GameObject* LoadLookPrefab(const char* path)
{
    GameObject* prefab = KavelEngine::Resources::Load<GameObject>(srt::StringNew(path)).object();
    if (Ref<GameObject>(prefab) == nullptr)
        srt::Raise("System", "InvalidOperationException",
                   (std::string("A character prefab is missing: ") + path).c_str());
    return prefab;
}
} // namespace

// --- The sprite set ---------------------------------------------------------

AppearanceSpriteSet::Sprites** AppearanceSpriteSet::Slot(int32_t part)
{
    // Entry for entry the same order as kParts, since the index found there picks the field here.
    // Swapping two entries in one list alone would hand out another part's sprites without any
    // error.
    Sprites** slots[] = {&part2,  &part25, &part23, &part3,  &part27, &part14, &part13, &part11, &part12,
                         &part22, &part4,  &part10, &part5,  &part8,  &part18, &part21, &part7,  &part6};
    for (int32_t i = 0; i < kPartCount; ++i)
        if (kParts[i] == part)
            return slots[i];
    return nullptr;
}
// Null means either that the set has no such part or that its array is unset; callers treat both
// as no sprites.
AppearanceSpriteSet::Sprites* AppearanceSpriteSet::GetSprites(int32_t part)
{
    Sprites** slot = Slot(part);
    return slot != nullptr ? *slot : nullptr;
}
// A part number that is not in kParts is ignored without an error.
void AppearanceSpriteSet::SetSprites(int32_t part, Sprites* sprites)
{
    if (Sprites** slot = Slot(part))
        *slot = sprites;
}

// --- Static set-up ----------------------------------------------------------

void AppearanceLibrary::Reset()
{
    // Clearing the id table is enough to make the next EnsureSetUp load everything again.
    // setUpCount is left alone, so it keeps counting across resets.
    spriteSet = nullptr;
    characterPrefab = kindPrefab = poweredPrefab = fixedPrefab = kindSevenPrefab = nullptr;
    generatedParts = nullptr;
    spriteIds = nullptr;
}

// The state is published only once it is whole, so a failed set-up fails
// again on the next use instead of leaving half a catalogue.
//
// A scene change's unused-asset collection unloads the prefabs and sprites,
// which the library's fields alone do not hold: the set-up then runs again.
void AppearanceLibrary::EnsureSetUp()
{
    // The assets are tested through Ref, not as raw pointers, because an unloaded object leaves
    // its field non-null. The id table is keyed by those sprites, so it is rebuilt along with
    // them.
    if (spriteIds != nullptr && Ref<GameObject>(characterPrefab) != nullptr && Ref<AppearanceSpriteSet>(spriteSet) != nullptr)
        return;
    auto* parts = srt::Array<int32_t>::New(static_cast<intptr_t>(std::size(kGeneratedParts)));
    for (size_t i = 0; i < std::size(kGeneratedParts); ++i)
        parts->data()[i] = kGeneratedParts[i];
    auto* set = static_cast<AppearanceSpriteSet*>(
        KavelEngine::Resources::Load<AppearanceSpriteSet>(srt::StringNew(names::kAppearanceSpriteSetPath)).object());
    if (Ref<AppearanceSpriteSet>(set) == nullptr)
        srt::Raise("System", "InvalidOperationException", "The character sprite set is missing");
    GameObject* plain = LoadLookPrefab(names::kCharacterPrefabPath);
    GameObject* kind = LoadLookPrefab(names::kKindCharacterPrefabPath);
    GameObject* powered = LoadLookPrefab(names::kPoweredCharacterPrefabPath);
    GameObject* fixed = LoadLookPrefab(names::kFixedCharacterPrefabPath);
    GameObject* seven = LoadLookPrefab(names::kKindSevenPrefabPath);
    // One table serves all parts, so a sprite shared by two parts counts as a duplicate just like
    // one repeated within a part.
    auto* ids = kvapi::NewObject<SpriteIds>();
    for (int32_t part = 0; part < kBodyPartCount; ++part)
    {
        AppearanceSpriteSet::Sprites* sprites = set->GetSprites(part);
        if (sprites == nullptr)
            continue;
        // Ids are stored as int8_t, which holds indexes 0 to 127. Without a limit, index 128 would
        // be stored as -128 and index 255 as -1, the value GetSpriteId returns for an unknown
        // sprite.
        if (sprites->Length() > kMaxPartSprites)
            srt::Raise("System", "InvalidOperationException", "A part of the character sprite set is too long");
        for (int32_t i = 0; i < sprites->Length(); ++i)
        {
            Sprite* sprite = sprites->data()[i];
            // Refusing empty entries here lets the name searches below call get_name on every
            // entry without a null test.
            if (Ref<Sprite>(sprite) == nullptr)
                srt::Raise("System", "InvalidOperationException", "The character sprite set has an empty entry");
            ids->Add(sprite, static_cast<int8_t>(i)); // a sprite listed twice raises here
        }
    }
    generatedParts = parts;
    spriteSet = set;
    characterPrefab = plain;
    kindPrefab = kind;
    poweredPrefab = powered;
    fixedPrefab = fixed;
    kindSevenPrefab = seven;
    spriteIds = ids;
    // Reached only when nothing above raised, so it counts completed set-ups.
    ++setUpCount;
}

// --- Names and colours ------------------------------------------------------

srt::String* AppearanceLibrary::KindText(int32_t kind)
{
    // A kind outside the name table becomes its decimal number, so 42 gives "42" and no index runs
    // past the table.
    if (kind >= 0 && kind < names::kCharacterKindCount)
        return srt::StringNew(names::kCharacterKindNames[kind]);
    return srt::StringNew(std::to_string(kind).c_str());
}
srt::String* AppearanceLibrary::GenderText(int32_t gender)
{
    if (gender == 0 || gender == 1)
        return srt::StringNew(names::kGenderNames[gender]);
    return srt::StringNew(std::to_string(gender).c_str());
}

// Any hue, with saturation 0.5 to 0.8 and brightness 0.4 to 0.8, which keeps out greys, near black
// and full brightness.
KavelEngine::Color AppearanceLibrary::RandomSkinColor()
{
    return KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.5f, 0.8f, 0.4f, 0.8f);
}
// Same ranges as the skin except that saturation starts at 0.2, so duller colours can come up.
KavelEngine::Color AppearanceLibrary::RandomHairColor()
{
    return KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.2f, 0.8f, 0.4f, 0.8f);
}

// --- Sprites and ids --------------------------------------------------------

AppearanceLibrary::SpriteList* AppearanceLibrary::GetSpritesWithPrefix(int32_t part, srt::String* prefix)
{
    EnsureSetUp();
    // The result is a new list and never null; a part without sprites gives an empty one, so
    // callers check only the count.
    auto* list = kvapi::NewObject<SpriteList>();
    AppearanceSpriteSet::Sprites* sprites = spriteSet->GetSprites(part);
    if (sprites == nullptr)
        return list;
    for (int32_t i = 0; i < sprites->Length(); ++i)
    {
        Sprite* sprite = sprites->data()[i];
        if (srt::Str(sprite->get_name())->StartsWith(prefix, srt::StringComparison::Ordinal))
            list->Add(sprite);
    }
    return list;
}

// Needs the whole name, matched ordinally and so case-sensitively. The first match in array order
// wins, and null means none.
Sprite* AppearanceLibrary::FindSprite(int32_t part, srt::String* name)
{
    EnsureSetUp();
    AppearanceSpriteSet::Sprites* sprites = spriteSet->GetSprites(part);
    if (sprites == nullptr)
        return nullptr;
    for (int32_t i = 0; i < sprites->Length(); ++i)
        if (srt::StringOps::CompareOrdinal(sprites->data()[i]->get_name(), name) == 0)
            return sprites->data()[i];
    return nullptr;
}

// Saved ids come from outside, so they are clamped into the part's array.
Sprite* AppearanceLibrary::GetSprite(int32_t part, int32_t id)
{
    EnsureSetUp();
    AppearanceSpriteSet::Sprites* sprites = spriteSet->GetSprites(part);
    if (sprites == nullptr || sprites->Length() == 0)
        return nullptr;
    // With five sprites, id 9 gives the last one (index 4) and -1 gives the first (index 0). A
    // stored -1 therefore does not come back as "no sprite"; a caller that means none has to test
    // for it first.
    return sprites->data()[KavelEngine::Mathf::Clamp(id, 0, static_cast<int32_t>(sprites->Length()) - 1)];
}

// The id is an index within the sprite's own part and does not say which part, so GetSprite must
// be given the same part to get the sprite back. Null or unlisted sprites give -1.
int32_t AppearanceLibrary::GetSpriteId(Sprite* sprite)
{
    EnsureSetUp();
    if (Ref<Sprite>(sprite) == nullptr)
        return -1;
    int8_t id = -1;
    return spriteIds->TryGetValue(sprite, id) ? id : -1;
}

// Rebuilds a sprite's name from gender, stage and index and looks it up. For part 10, gender 1,
// stage 3 and index 2, the name is the old-age text, the gender's name, the separator and "3".
// Part 21 leaves out the gender and part 22 the stage.
Sprite* AppearanceLibrary::GetStageSprite(int32_t part, int32_t gender, int32_t stage, int32_t index)
{
    srt::String* stageText = LookText(stage == 0                 ? names::kLookChildText
                                      : stage == 1 || stage == 2 ? names::kLookHeadText
                                                                 : names::kLookOldText);
    srt::String* genderPart = LookConcat(GenderText(gender), LookText(names::kLookSeparator));
    // Indexes start at 0 while the numbers in sprite names start at 1.
    srt::String* n = srt::StringNew(std::to_string(index + 1).c_str());
    srt::String* name = srt::StringNew("");
    if (part == 10)
        name = srt::StringOps::Concat(stageText, genderPart, n);
    else if (part == 21)
        name = LookConcat(stageText, n);
    else if (part == 22)
        name = LookConcat(genderPart, n);
    return FindSprite(part, name);
}

// --- Looks ------------------------------------------------------------------

void AppearanceLibrary::ApplyRandomSprites(CharacterAppearance* appearance, srt::String* prefix,
                                           srt::Array<int32_t>* parts)
{
    // One index is drawn, from the first part's list, and reused for the rest, so parts that
    // belong together get matching sprites. The first part listed therefore sets the range of the
    // draw.
    bool drawn = false;
    int32_t shared = 0;
    for (int32_t i = 0; i < srt::Checked(parts)->Length(); ++i)
    {
        const int32_t part = parts->data()[i];
        SpriteList* list = GetSpritesWithPrefix(part, prefix);
        if (!drawn)
        {
            shared = KavelEngine::Random::Range(0, list->get_Count());
            drawn = true;
        }
        // A list too short for the shared index clears its part: if the first list has four
        // sprites and index 3 is drawn, a second list of three gives null. An empty first list is
        // covered by the same test.
        srt::Checked(appearance)->SetPartSprite(part, shared < list->get_Count() ? list->get_Item(shared) : nullptr);
    }
}

void AppearanceLibrary::ApplyPartSprites(CharacterAppearance* appearance, srt::String* prefix, int32_t part)
{
    ApplyRandomSprites(appearance, prefix, LookParts({part}));
}

// Range excludes its upper bound, so the gender is 0 or 1.
void AppearanceLibrary::RandomizeAppearance(Character* character, int32_t kind)
{
    BuildAppearance(character, KavelEngine::Random::Range(0, 2), kind);
}

// Each part goes through two switches: the first, for kind 0 only, replaces the kind's name as
// prefix, and the second decides whether and how the part is dressed. Other kinds use their own
// name for every part but 11.
void AppearanceLibrary::BuildAppearance(Character* character, int32_t gender, int32_t kind)
{
    EnsureSetUp();
    srt::String* kindText = KindText(kind);
    srt::Checked(character)->SetGender(gender);
    srt::String* genderText = GenderText(gender);
    CharacterAppearance* looks = srt::Checked(character->GetAppearance());
    GrowingCharacter* grower = srt::ObjectIsInstanceOf(character, srt::ClassOf<GrowingCharacter>())
                                   ? static_cast<GrowingCharacter*>(character)
                                   : nullptr;
    for (int32_t i = 0; i < generatedParts->Length(); ++i)
    {
        const int32_t part = generatedParts->data()[i];
        srt::String* prefix = kindText;
        if (kind == 0)
        {
            switch (part)
            {
            case 4:
            case 13:
            case 18:
            {
                // Drawn for both genders though only gender 1 uses it, where about half the draws
                // take the gender's own sprites. Skipping the draw for gender 0 would shift every
                // later random result.
                const float v = KavelEngine::Random::get_value();
                prefix = gender == 1 && v > 0.5f ? genderText : kindText;
                break;
            }
            case 7:
                prefix = genderText;
                break;
            case 10:
                prefix = LookConcat(LookText(names::kLookHeadText), genderText);
                break;
            case 12:
                prefix = gender == 0 ? genderText : kindText;
                break;
            case 21:
                prefix = LookText(names::kLookBodyText);
                break;
            case 22:
            {
                const float v = KavelEngine::Random::get_value();
                // About two times in three the gender's sprites, otherwise the kind's.
                prefix = v > 1.0f / 3.0f ? genderText : kindText;
                break;
            }
            default:
                break;
            }
        }
        switch (part)
        {
        case 2:
            ApplyRandomSprites(looks, prefix, LookParts({2, 25}));
            break;
        case 3:
            ApplyRandomSprites(looks, prefix, LookParts({3, 27}));
            break;
        case 4:
        {
            const float r = KavelEngine::Random::get_value();
            // Gender 0 gets this part about one time in seven, gender 1 about five times in six.
            // When it is not drawn, the part keeps what the appearance already had.
            if ((gender == 0 && r < 1.0f / 7.0f) || (gender == 1 && r > 1.0f / 6.0f))
                ApplyPartSprites(looks, prefix, 4);
            break;
        }
        case 5:
            ApplyRandomSprites(looks, prefix, LookParts({5, 8, 6}));
            break;
        case 11:
        {
            const float r = KavelEngine::Random::get_value();
            // One time in eight, and from the extra sprites whatever the kind, so the prefix
            // chosen above is not used.
            if (r < 0.125f)
                ApplyPartSprites(looks, LookText(names::kLookExtraText), 11);
            break;
        }
        case 12:
        {
            // Cleared first, so gender 1 and the one in seven of gender 0 without a beard end with
            // the part empty.
            looks->SetPartSprite(12, nullptr);
            const float r = KavelEngine::Random::get_value();
            if (gender == 0 && r > 1.0f / 7.0f)
            {
                // A growing man's beard waits for its stage; it is kept by id.
                if (kind == 0 && grower != nullptr)
                {
                    SpriteList* beards = GetSpritesWithPrefix(12, prefix);
                    const int32_t pick = KavelEngine::Random::Range(0, beards->get_Count());
                    // With no matching beards the list is empty, the pick fails the count test,
                    // and -1 is stored for none.
                    grower->SetStoredPart(12, pick < beards->get_Count() ? GetSpriteId(beards->get_Item(pick)) : -1);
                }
                else
                    ApplyPartSprites(looks, prefix, 12);
            }
            break;
        }
        case 10:
        case 21:
        case 22:
            // A growing character keeps which look it grows into, and wears
            // the young look of its head and hair until then.
            if (kind == 0 && grower != nullptr)
            {
                // What is kept is a position among the sprites with this prefix, not a sprite id
                // as for the beard, so the two must be read back differently. It has to be drawn
                // before the prefix changes below. The sprite worn now comes from a separate draw.
                grower->SetStoredPart(part, KavelEngine::Random::Range(0, GetSpritesWithPrefix(part, prefix)->get_Count()));
                if (part != 21)
                    prefix = LookText(names::kLookYoungText);
            }
            ApplyPartSprites(looks, prefix, part);
            break;
        default: // 7, 13, 18, 23
            ApplyPartSprites(looks, prefix, part);
            break;
        }
    }
    // Only these kinds blink, and part 14 goes with that. If the kind has no sprites for it, the
    // part is left as it was.
    if (kind == 0 || kind == 1 || kind == 5 || kind == 6)
    {
        looks->SetBlinking(true);
        SpriteList* closed = GetSpritesWithPrefix(14, kindText);
        if (closed->get_Count() > 0)
            looks->SetPartSprite(14, closed->get_Item(KavelEngine::Random::Range(0, closed->get_Count())));
        if (kind == 0)
        {
            // Only kind 0 gets random colours; the others keep those they were made with.
            looks->SetSkinColor(RandomSkinColor());
            character->SetHairColor(RandomHairColor());
        }
    }
    else
        looks->SetBlinking(false);
}

// --- Characters -------------------------------------------------------------

Character* AppearanceLibrary::Instantiate(GameObject* prefab)
{
    // Raises instead of returning null, so the makers use the result without a check.
    Ref<GameObject> made = kvapi::GenericCast<GameObject>(KavelEngine::Object::Instantiate(prefab));
    if (made == nullptr)
        srt::Raise("System", "InvalidOperationException", "A character prefab could not be made");
    Character* character = static_cast<Character*>(made->GetComponent<Character>().object());
    if (Ref<Character>(character) == nullptr)
        srt::Raise("System", "InvalidOperationException", "A character prefab holds no character");
    return character;
}

// The kind affects only the look; the character's type is 0 whatever is passed. Without randomize
// the prefab's own look stays.
Character* AppearanceLibrary::CreatePlainCharacter(int32_t kind, bool randomize)
{
    EnsureSetUp();
    Character* character = Instantiate(characterPrefab);
    if (randomize)
        RandomizeAppearance(character, kind);
    character->SetCharacterType(0);
    return character;
}

Character* AppearanceLibrary::CreateCharacterWithLook(int32_t gender, int32_t kind, bool build)
{
    EnsureSetUp();
    Character* character = Instantiate(characterPrefab);
    if (build)
        BuildAppearance(character, gender, kind);
    character->SetCharacterType(0);
    return character;
}

Character* AppearanceLibrary::CreateKindCharacter(int32_t kind, int32_t basePower)
{
    EnsureSetUp();
    Character* character = Instantiate(kind == 7 ? kindSevenPrefab : kindPrefab);
    // The character's own drain outlasts every later total of what it wears.
    if (kind == 7)
    {
        character->ownYearsDrained = 10;
        srt::Checked(character->GetStatBonus())->yearsDrained = 10;
    }
    // Adds 0 to 5, so a base of 10 gives a power of 10 to 15. It is drawn before the look, and
    // swapping the two would change both for a given seed.
    character->SetPower(basePower + KavelEngine::Random::Range(0, 6));
    RandomizeAppearance(character, kind);
    character->SetMonster(true);
    character->SetCharacterType(kind);
    return character;
}

// Builds no look and sets no type, so both stay as the prefab has them.
Character* AppearanceLibrary::CreatePoweredCharacter(int32_t, int32_t basePower)
{
    EnsureSetUp();
    Character* character = Instantiate(poweredPrefab);
    character->SetPower(basePower + KavelEngine::Random::Range(0, 6));
    srt::Checked(character->GetLifespan())->absolute = true;
    return character;
}

// Uses no random draws, so making one does not disturb a seeded sequence.
Character* AppearanceLibrary::CreateFixedCharacter()
{
    EnsureSetUp();
    Character* character = Instantiate(fixedPrefab);
    character->SetPower(0);
    character->SetAttack(5);
    srt::Checked(character->GetLifespan())->absolute = true;
    character->SetCharacterType(9);
    return character;
}

// The character factory: kind 0 (and 8, the old player type) a plain
// person with a random look, kinds 1-7 a monster of the kind with the
// level as its base power, kind 9 a villager; nothing for other kinds.
Character* Character::MakeFactoryCharacter(int32_t kind, int32_t level)
{
    // Both come out as type 0, since CreatePlainCharacter sets it. The level has no effect here or
    // for kind 9.
    if (kind == 0 || kind == 8)
        return AppearanceLibrary::CreatePlainCharacter(0, true);
    if (kind >= 1 && kind <= 7)
        return AppearanceLibrary::CreateKindCharacter(kind, level);
    if (kind == 9)
        return AppearanceLibrary::CreateFixedCharacter();
    return nullptr;
}

// A negative gender means either one, drawn at random. The kind again chooses only the look, as
// both paths give type 0.
Character* AppearanceLibrary::MakeTownCharacter(int32_t gender, int32_t kind)
{
    return gender < 0 ? CreatePlainCharacter(kind, true) : CreateCharacterWithLook(gender, kind, true);
}
} // namespace kvgame
