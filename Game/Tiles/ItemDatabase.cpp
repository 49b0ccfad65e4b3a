/*
 * Loads the item prototypes into lookup tables, makes game items as copies of them, picks random
 * ones by level, shows items on pickups and reads and writes their save records. Lookups go
 * through Tables(), which calls LoadPrototypes first, so callers need no set-up step and a table
 * emptied by a scene change is rebuilt on the next use. The prototypes are shared state: the
 * Create and Pick methods hand out copies, and holder, amount and contents are changed on those
 * copies. WriteItem and ReadItem must agree byte for byte, and they recurse through LootPack's own
 * save and load for the items inside a pack.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Items/ItemIds.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Tiles/TileText.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Util/ResourceCache.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"

#include <string>

namespace kvgame
{
namespace
{
// The bound for the loot, equipment and pack tables alike. An id of 256 or more would need both
// larger tables and a wider id field in the item record.
constexpr int32_t kIdSlots = 256; // ids are one byte in the records
// Save records up to this version hold no contents for a pack; later ones hold a count and the
// contained items.
constexpr int32_t kPackCreationLastVersion = 2;

// A destroyed engine object can still have a non-null pointer, so life is tested through Ref and
// not by comparing the pointer itself.
template <class T> bool ItemAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// A checked cast: null or an object of another class gives null. It does not test whether the
// engine object still lives; ItemAlive does that.
template <class T> T* ItemAs(srt::Object* object)
{
    return object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
}

void ItemWarn(const std::string& text)
{
    KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
}

// The tables, reachable from one static field so the collector keeps them.
struct ItemTables
{
    // Layout for N equipment categories: slot 0 loots, 1 equipment, 2 packs, 3 to 2+N the regular
    // lists, 3+N to 2+2N the special lists, and 3+2N the list of all special pieces. The accessors
    // below and the allocation in LoadPrototypes share this layout and must change together.
    srt::Array<srt::Object*>* root;
    srt::Array<Loot*>* lootByKind() { return static_cast<srt::Array<Loot*>*>(root->data()[0]); }
    srt::Array<Equipment*>* equipmentById() { return static_cast<srt::Array<Equipment*>*>(root->data()[1]); }
    srt::Array<LootPack*>* lootPackByType() { return static_cast<srt::Array<LootPack*>*>(root->data()[2]); }
    srt::List<Equipment*>* regular(int32_t c) { return static_cast<srt::List<Equipment*>*>(root->data()[3 + c]); }
    srt::List<Equipment*>* special(int32_t c)
    {
        return static_cast<srt::List<Equipment*>*>(root->data()[3 + kEquipmentCategoryCount + c]);
    }
    srt::List<Equipment*>* allSpecial()
    {
        return static_cast<srt::List<Equipment*>*>(root->data()[3 + 2 * kEquipmentCategoryCount]);
    }
};

// Take the tables afresh for each operation and don't keep them across scene loads: a reload puts
// a new root array in s_Tables, and an older ItemTables would still point to the unloaded
// prototypes.
ItemTables Tables()
{
    ItemDatabase::LoadPrototypes();
    return ItemTables{static_cast<srt::Array<srt::Object*>*>(ItemDatabase::s_Tables)};
}

template <class T> T* ItemAt(srt::Array<T*>* table, int32_t id)
{
    // An id out of range, such as -1, gives the same null as an empty slot, so callers have one
    // case to handle. The table must have kIdSlots entries.
    return id >= 0 && id < kIdSlots ? table->data()[id] : nullptr;
}

template <class T> T* ItemCopy(T* prototype)
{
    return static_cast<T*>(ItemDatabase::CopyItem(prototype));
}

// A pack's copy gets a list of its own: its contents change after creation.
LootPack* PackCopy(LootPack* prototype)
{
    LootPack* copy = ItemCopy(prototype);
    if (copy == nullptr)
        return nullptr;
    // The list is new, but its entries are the same item objects the prototype holds; they are not
    // copied.
    auto* own = kvapi::NewObject<srt::List<Item*>>();
    if (prototype->contents != nullptr)
        for (int32_t i = 0; i < prototype->contents->get_Count(); ++i)
            own->Add(prototype->contents->get_Item(i));
    copy->contents = own;
    return copy;
}

// Falls back to the number, so a warning about an unknown category still says which one was asked
// for.
std::string CategoryText(int32_t category)
{
    const std::string_view name = EquipmentCategoryName(category);
    return name.empty() ? std::to_string(category) : std::string(name);
}
} // namespace

namespace
{
// Holders are engine objects: a destroyed one counts as none.
bool ItemSameHolder(srt::Object* a, srt::Object* b)
{
    auto engineObject = [](srt::Object* o) -> KavelEngine::Object*
    {
        return o != nullptr && srt::ObjectIsInstanceOf(o, srt::ClassOf<KavelEngine::Object>())
                   ? static_cast<KavelEngine::Object*>(o)
                   : nullptr;
    };
    KavelEngine::Object* x = engineObject(a);
    KavelEngine::Object* y = engineObject(b);
    // An object that is not an engine object has no destroyed state, so plain identity decides.
    // Without this case it would have become null above and would match an empty holder.
    if ((a != nullptr && x == nullptr) || (b != nullptr && y == nullptr))
        return a == b;
    return kvapi::Ref<KavelEngine::Object>(x) == kvapi::Ref<KavelEngine::Object>(y);
}
} // namespace

// ---- Item, loot and pack ----------------------------------------------------------------------

void ItemHandler::Invoke(Item* item)
{
    KavelEngine::EventAction<Item*>::InvokeAll(this, item);
}

srt::String* Item::GetTitle_impl()
{
    return TermLookup::Get(titleTerm);
}

srt::String* Item::GetDisplayName_impl()
{
    return TermLookup::Get(nameTerm);
}

void Item::SetHolder(srt::Object* value)
{
    // Setting null over a destroyed holder counts as no change: the field stays as it is and no
    // event is raised.
    if (ItemSameHolder(holder, value))
        return;
    // The field changes before the event, so handlers that call GetHolder see the new holder.
    holder = value;
    if (HolderChanged != nullptr)
        HolderChanged->Invoke(this);
}

void Item::AddHolderChangedHandler(ItemHandler* handler)
{
    CombineHandler(HolderChanged, handler);
}

void Item::RemoveHolderChangedHandler(ItemHandler* handler)
{
    RemoveHandler(HolderChanged, handler);
}

srt::String* LootKindName(int32_t kind)
{
    // Kinds start at 1 and the name array at 0. A kind outside 1 to 6 becomes its number, so 9
    // gives "9".
    if (kind >= 1 && kind <= 6)
        return srt::StringNew(names::kLootKindNames[kind - 1]);
    return srt::StringNew(std::to_string(kind).c_str());
}

// The bounds belong to the lower band: for kind 5, 400 gives 0, 401 gives 1, 800 gives 1 and 801
// gives 2. Kind 4 has no small picture and starts at 1. A negative amount of kind 2, such as the
// -3 of a cursed reward, falls in band 0.
int32_t Loot::VariantFor(int32_t kind, int32_t amount)
{
    switch (kind)
    {
    case 2:
        return amount <= 2 ? 0 : amount <= 20 ? 1 : 2;
    case 3:
        return amount <= 5 ? 0 : amount <= 10 ? 1 : 2;
    case 4:
        return amount < 2 ? 1 : 2;
    case 5:
        return amount <= 400 ? 0 : amount <= 800 ? 1 : 2;
    default:
        return 0;
    }
}

KavelEngine::Sprite* Loot::GetSpriteVariant(int32_t index)
{
    if (sprites == nullptr || sprites->Length() == 0)
        return nullptr;
    const int32_t last = sprites->Length() - 1;
    // Clamps the index to the sprites there are: with two sprites, band 2 shows sprite 1 and a
    // negative index shows sprite 0.
    return sprites->data()[index < 0 ? 0 : index > last ? last : index];
}

KavelEngine::Sprite* Loot::GetSprite_impl()
{
    return GetSpriteVariant(VariantFor(id, amount));
}

srt::String* Loot::GetTitle_impl()
{
    // Built from the kind's name and the amount; titleTerm is not used, unlike in the base item.
    return srt::StringOps::Format(srt::StringNew("{0} {1}"), LootKindName(id), srt::Box(amount));
}

srt::String* Loot::ToString_impl()
{
    srt::String* name = GetDisplayName();
    // The display name is itself the format text, with the amount as argument 0. The last lambda
    // adds the loot kind and that text to the message, so a bad term can be found.
    return FormatOrFallback([&] { return srt::StringOps::Format(name, srt::Box(amount)); }, name,
                            [&](const std::string& message)
                            {
                                return message + " in the loot text of " + TileTextUtf8(LootKindName(id)) + ": " +
                                       TileTextUtf8(name);
                            });
}

void LootPack::ctor()
{
    contents = kvapi::NewObject<srt::List<Item*>>();
    Item::ctor();
}

srt::List<Item*>* LootPack::GetContents()
{
    // A pack can arrive here without a list, so one is made on first use and callers never get
    // null.
    if (contents == nullptr)
        contents = kvapi::NewObject<srt::List<Item*>>();
    return contents;
}

// A purse of coins shows how full it is.
KavelEngine::Sprite* LootPack::GetSprite_impl()
{
    int32_t variant = 0;
    srt::List<Item*>* inside = GetContents();
    // The first entry alone decides the picture: 200 coins give 0, 201 to 600 give 1, more give 2.
    // An empty purse, or one whose first entry is null or no loot, shows picture 0, as do packs of
    // other types.
    if (id == 1 && inside->get_Count() > 0)
        if (Loot* coins = ItemAs<Loot>(inside->get_Item(0)))
            variant = coins->amount > 600 ? 2 : coins->amount > 200 ? 1 : 0;
    if (sprites == nullptr || variant >= sprites->Length())
        return nullptr;
    return sprites->data()[variant];
}

void LootPack::Save_impl(srt::BinaryWriter* writer)
{
    srt::List<Item*>* inside = GetContents();
    const uint8_t count = ByteCount(inside->get_Count(), "a loot pack");
    writer->Write(count);
    // Runs to the written count and not to the list's size, so the number of records always
    // matches the count byte the reader relies on.
    for (int32_t i = 0; i < count; ++i)
        ItemDatabase::WriteItem(writer, inside->get_Item(i));
}

void LootPack::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    // Adds to the contents already there and does not clear them. What the pack holds before this
    // call is decided in ReadItem.
    srt::List<Item*>* inside = GetContents();
    if (version > kPackCreationLastVersion)
    {
        const int32_t count = reader->ReadByte();
        // ReadItem returns null for an empty entry or an unknown loot kind, so the contents can
        // have null entries.
        for (int32_t i = 0; i < count; ++i)
            inside->Add(ItemDatabase::ReadItem(reader, version));
    }
    // A purse left empty, by an older record without contents or by a saved count of 0, gets one
    // gold loot of 200 to 749.
    if (id == 1 && inside->get_Count() == 0)
        inside->Add(ItemDatabase::CreateLoot(5, KavelEngine::Random::RandomRangeInt(200, 750)));
}

// ---- The prototypes ----------------------------------------------------------------------------

void ItemDatabase::ResetForTests()
{
    // Clearing the flag makes the next lookup load again; the references are dropped so that
    // nothing from the previous run is reused.
    s_Loaded = false;
    s_Tables = nullptr;
    s_PickupPrefab = nullptr;
}

// Missing or destroyed pieces compare equal to each other and come before living ones, which keeps
// the order consistent for Sort. Living pieces go by ascending level.
int32_t ItemDatabase::CompareByLevel(Equipment* a, Equipment* b)
{
    const bool hasA = ItemAlive(a);
    const bool hasB = ItemAlive(b);
    if (!hasA || !hasB)
        return hasA == hasB ? 0 : hasA ? 1 : -1;
    return a->level < b->level ? -1 : a->level > b->level ? 1 : 0;
}

// Whether the loaded prototypes still live: a scene change's unused-asset
// collection unloads the item assets, which the tables alone do not hold.
static bool ItemPrototypesAlive()
{
    auto* root = static_cast<srt::Array<srt::Object*>*>(ItemDatabase::s_Tables);
    if (root == nullptr)
        return false;
    // The first loot found stands for all prototypes. Tables without a loot count as alive;
    // otherwise an items folder without loots would be loaded again at each lookup.
    srt::Array<Loot*>* loots = ItemTables{root}.lootByKind();
    for (int32_t i = 0; i < loots->Length(); ++i)
        if (Loot* loot = loots->data()[i]; loot != nullptr)
            return ItemAlive(loot);
    return true;
}

void ItemDatabase::LoadPrototypes()
{
    if (s_Loaded && ItemPrototypesAlive())
        return;
    // Three id tables, N regular lists, N special lists and one list of all special pieces make 4
    // + 2N slots; the loop below fills the last 2N + 1. The new root stays local until the end, so
    // an exception on a bad name leaves s_Tables and s_Loaded as they were and the next lookup
    // tries again.
    auto* root = kvapi::NewArray<srt::Object*>(4 + 2 * kEquipmentCategoryCount);
    root->data()[0] = kvapi::NewArray<Loot*>(kIdSlots);
    root->data()[1] = kvapi::NewArray<Equipment*>(kIdSlots);
    root->data()[2] = kvapi::NewArray<LootPack*>(kIdSlots);
    for (int32_t c = 0; c < 2 * kEquipmentCategoryCount + 1; ++c)
        root->data()[3 + c] = kvapi::NewObject<srt::List<Equipment*>>();
    ItemTables tables{root};
    s_PickupPrefab = KavelEngine::Resources::Load(srt::StringNew(ItemDatabase::kPickupPrefabPath)).object();
    srt::Array<kvapi::Ref<Item>>* assets = KavelEngine::Resources::LoadAll<Item>(srt::StringNew(ItemDatabase::kItemsFolder));
    const int32_t count = assets != nullptr ? assets->Length() : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        Item* asset = assets->data()[i].object();
        if (!ItemAlive(asset))
            continue;
        if (Equipment* piece = ItemAs<Equipment>(asset))
        {
            const std::string name = TileTextUtf8(asset->get_name());
            // The asset's name decides the id, which is then written over the one stored in the
            // asset. Renaming an equipment or pack asset therefore changes its identity or stops
            // the load.
            const int32_t id = EquipmentIdFromName(name);
            if (id < 0)
            {
                const std::string text = "No equipment id is named " + name;
                srt::Raise("System", "ArgumentException", text.c_str());
            }
            piece->id = id;
            // The first asset of an id wins. A duplicate is skipped before the lists too, so it
            // does not double that piece's chance of being picked.
            if (tables.equipmentById()->data()[id] != nullptr)
                continue;
            tables.equipmentById()->data()[id] = piece;
            const int32_t category = piece->category;
            // A piece of an unknown category can still be created by id, but it is in no list and
            // no random pick finds it.
            if (category < 0 || category >= kEquipmentCategoryCount)
                continue;
            // Ids from 60 up go to the special lists and not to the regular one, so regular picks
            // never yield them.
            if (id >= kFirstSpecialId)
            {
                tables.allSpecial()->Add(piece);
                tables.special(category)->Add(piece);
            }
            else
                tables.regular(category)->Add(piece);
        }
        else if (Loot* loot = ItemAs<Loot>(asset))
        {
            // Loots keep the kind stored in the asset; their names are not read. A kind out of
            // range or already present is passed over silently.
            if (loot->id >= 0 && loot->id < kIdSlots && tables.lootByKind()->data()[loot->id] == nullptr)
                tables.lootByKind()->data()[loot->id] = loot;
        }
        else if (LootPack* pack = ItemAs<LootPack>(asset))
        {
            const std::string name = TileTextUtf8(asset->get_name());
            const int32_t type = LootPackTypeFromName(name);
            if (type < 0)
            {
                const std::string text = "No loot-pack type is named " + name;
                srt::Raise("System", "ArgumentException", text.c_str());
            }
            pack->id = type;
            if (tables.lootPackByType()->data()[type] == nullptr)
                tables.lootPackByType()->data()[type] = pack;
        }
    }
    // PickByLevel narrows the lists from both ends and needs them in ascending level, so all of
    // them are sorted before the tables are published.
    for (int32_t c = 0; c < kEquipmentCategoryCount; ++c)
        tables.regular(c)->Sort(&CompareByLevel);
    for (int32_t c = 0; c < kEquipmentCategoryCount; ++c)
        tables.special(c)->Sort(&CompareByLevel);
    tables.allSpecial()->Sort(&CompareByLevel);
    s_Tables = root;
    s_Loaded = true;
}

// ---- Creation ----------------------------------------------------------------------------------

Item* ItemDatabase::CopyItem(Item* item)
{
    // Tests for a destroyed item as well as null, since Instantiate needs a living one.
    if (kvapi::Ref<Item>(item) == nullptr)
        return nullptr;
    auto* copy = static_cast<Item*>(KavelEngine::Object::Instantiate(item).object());
    ResourceCache::KeepFromUnloading(copy);
    return copy;
}

Loot* ItemDatabase::CreateLoot(int32_t kind, int32_t amount)
{
    Loot* prototype = ItemAt(Tables().lootByKind(), kind);
    if (prototype == nullptr)
    {
        ItemWarn("No loot of kind " + TileTextUtf8(LootKindName(kind)) + " in the item database");
        return nullptr;
    }
    Loot* copy = ItemCopy(prototype);
    copy->SetAmount(amount);
    return copy;
}

// An unknown id gives a warning and null. ReadItem turns that null into an exception; other
// callers must expect it.
Equipment* ItemDatabase::CreateEquipment(int32_t id)
{
    Equipment* prototype = ItemAt(Tables().equipmentById(), id);
    if (prototype == nullptr)
    {
        const std::string_view name = EquipmentIdName(id);
        ItemWarn("No equipment " + (name.empty() ? std::to_string(id) : std::string(name)) + " in the item database");
        return nullptr;
    }
    return ItemCopy(prototype);
}

LootPack* ItemDatabase::CreateLootPack(int32_t type)
{
    LootPack* prototype = ItemAt(Tables().lootPackByType(), type);
    if (prototype == nullptr)
        return nullptr;
    LootPack* copy = PackCopy(prototype);
    if (type == 4 || (type == 3 && copy != nullptr))
    {
        // Type 3 gets a special piece of level 0, type 4 one of level 1 or 2. When no special
        // piece has that level, a null entry is added, which the item record writes as tag 0.
        const int32_t level = copy->id == 4 ? KavelEngine::Random::RandomRangeInt(1, 3) : 0;
        copy->GetContents()->Add(PickSpecialEquipmentOfLevel(level));
    }
    return copy;
}

// Picks evenly among the pieces whose level lies from min to max, both included, and returns a
// copy. The list must be sorted by level. With levels 0, 1, 1, 3 and a range of 1 to 2, first
// stops at 1 and last at 2, so one of the two level 1 pieces is picked; a range of 2 to 2 gives
// first 3 and last 2, and so null.
Equipment* ItemDatabase::PickByLevel(srt::List<Equipment*>* list, int32_t min, int32_t max)
{
    if (list == nullptr || list->get_Count() == 0)
    {
        ItemWarn("No equipment to pick from");
        return nullptr;
    }
    const int32_t n = list->get_Count();
    int32_t first = 0;
    while (first < n && list->get_Item(first)->level < min)
        ++first;
    int32_t last = n - 1;
    while (last >= 0 && list->get_Item(last)->level > max)
        --last;
    if (last < first)
        return nullptr;
    // The upper end of RandomRangeInt is excluded, hence last + 1.
    return CreateEquipment(list->get_Item(KavelEngine::Random::RandomRangeInt(first, last + 1))->id);
}

namespace
{
void ItemWarnNoPick(int32_t category, int32_t min, int32_t max)
{
    ItemWarn("No equipment of category " + CategoryText(category) + " between level " + std::to_string(min) +
             " and level " + std::to_string(max) + " was found");
}
} // namespace

Item* ItemDatabase::PickRegularEquipment(int32_t category, int32_t min, int32_t max)
{
    // Category 2 has no pick of its own here: it becomes 3, 1 or 0 with a chance of one third
    // each. This comes before the range check and the category 1 case, so both see the final
    // category.
    if (category == 2)
    {
        const int32_t r = KavelEngine::Random::RandomRangeInt(0, 3);
        category = r == 0 ? 3 : r == 1 ? 1 : 0;
    }
    if (category < 0 || category >= kEquipmentCategoryCount)
    {
        ItemWarn("No equipment list for category " + CategoryText(category));
        return nullptr;
    }
    ItemTables tables = Tables();
    Item* result = nullptr;
    if (category == 1)
    {
        const int32_t n = tables.regular(1)->get_Count();
        // Loot packs take part in category 1 as if they were further entries beside its n pieces.
        // With n = 8 and max 0, pack 3 has a first chance of 1 in 8; if that misses, packs 3 and 4
        // each have 1 in 10. With a higher max only the second roll is made.
        if (max == 0 && KavelEngine::Random::RandomRangeInt(0, n) == 0)
            result = CreateLootPack(3);
        else
        {
            const int32_t d = KavelEngine::Random::RandomRangeInt(0, n + 2);
            if (d == 0)
                result = CreateLootPack(3);
            else if (d == 1)
                result = CreateLootPack(4);
        }
    }
    // Also reached when a pack was rolled but has no prototype, so a piece is still picked in that
    // case.
    if (result == nullptr)
        result = PickByLevel(tables.regular(category), min, max);
    if (result == nullptr)
        ItemWarnNoPick(category, min, max);
    return result;
}

Equipment* ItemDatabase::PickSpecialEquipmentOfCategory(int32_t category, int32_t min, int32_t max)
{
    // Here category 2 becomes 3 or 0 with even chances; unlike the regular pick, it never turns
    // into 1.
    if (category == 2)
        category = KavelEngine::Random::RandomRangeInt(0, 2) == 0 ? 3 : 0;
    if (category < 0 || category >= kEquipmentCategoryCount)
    {
        ItemWarn("No equipment list for category " + CategoryText(category));
        return nullptr;
    }
    Equipment* result = PickByLevel(Tables().special(category), min, max);
    if (result == nullptr)
        ItemWarnNoPick(category, min, max);
    return result;
}

Equipment* ItemDatabase::PickSpecialEquipment(int32_t min, int32_t max)
{
    return PickByLevel(Tables().allSpecial(), min, max);
}

// Chances out of 100 once the special cases are passed: 6 for equipment, 30 for score, 50 for gold
// and 14 for years. At level 3 these are a piece of category 0 and level 0 to 2, 1200 score, 1500
// gold, or 5 to 9 years.
Item* ItemDatabase::CreateRandomReward(int32_t level, bool withCoinChance, bool cursed)
{
    const int32_t roll = KavelEngine::Random::RandomRangeInt(0, 100);
    // Level 1000 means no reward and is tested first, so it wins over a curse too.
    if (level == 1000)
        return nullptr;
    if (cursed)
        return CreateLoot(2, -3);
    // One time in 12 this gives a gold loot of amount 0, whatever the level and the roll above.
    if (withCoinChance && KavelEngine::Random::RandomRangeInt(0, 12) == 0)
        return CreateLoot(5, 0);
    // The piece is at most one level below the reward's level; levels 0 and 1 both ask for level
    // 0.
    if (roll <= 5)
        return PickRegularEquipment(0, 0, level <= 0 ? 0 : level - 1);
    if (roll <= 35)
        return CreateLoot(1, level * (level + 1) * 100);
    if (roll <= 85)
        return CreateLoot(5, level * 500);
    const int32_t years = KavelEngine::Random::RandomRangeInt(level, 2 * level + 2) + 2;
    return CreateLoot(2, years);
}

// ---- Pickups and lookups -----------------------------------------------------------------------

ItemPickup* ItemDatabase::SpawnPickup(Item* item)
{
    // Called for the prefab and not for the tables: s_PickupPrefab is set by the same load.
    LoadPrototypes();
    if (!ItemAlive(s_PickupPrefab))
    {
        ItemWarn("The pickup prefab is missing: no pickup shows the item");
        return nullptr;
    }
    auto* copy = static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(s_PickupPrefab).object());
    auto* pickup = static_cast<ItemPickup*>(copy->GetComponent<ItemPickup>().object());
    if (!ItemAlive(pickup))
        return nullptr;
    // A null item is not refused here; it is passed on to the new pickup, so a failed Create or
    // Pick still spawns a pickup object.
    pickup->SetItem(item);
    return pickup;
}

ItemPickup* ItemDatabase::SpawnEquipmentPickup(int32_t id)
{
    return SpawnPickup(CreateEquipment(id));
}

ItemPickup* ItemDatabase::SpawnLootPackPickup(int32_t type)
{
    return SpawnPickup(CreateLootPack(type));
}

// Reads the icon from the prototype itself; no copy is made for a lookup, and an unknown kind
// gives null.
KavelEngine::Sprite* ItemDatabase::GetLootSprite(int32_t kind)
{
    Loot* prototype = ItemAt(Tables().lootByKind(), kind);
    return prototype != nullptr ? prototype->GetIcon() : nullptr;
}

KavelEngine::Sprite* ItemDatabase::GetLootSpriteVariant(int32_t kind, int32_t index)
{
    Loot* prototype = ItemAt(Tables().lootByKind(), kind);
    return prototype != nullptr ? prototype->GetSpriteVariant(index) : nullptr;
}

KavelEngine::Sprite* ItemDatabase::GetEquipmentIcon(int32_t id)
{
    Equipment* prototype = ItemAt(Tables().equipmentById(), id);
    return prototype != nullptr ? prototype->GetIcon() : nullptr;
}

KavelEngine::Sprite* ItemDatabase::GetEquipmentSpriteVariant(int32_t id, int32_t index)
{
    Equipment* prototype = ItemAt(Tables().equipmentById(), id);
    return prototype != nullptr ? prototype->GetSpriteVariant(index) : nullptr;
}

bool ItemDatabase::HidesCoveredPart(int32_t id)
{
    Equipment* prototype = ItemAt(Tables().equipmentById(), id);
    return prototype != nullptr && prototype->coversPart;
}

// ---- The item record ---------------------------------------------------------------------------

void ItemDatabase::WriteItem(srt::BinaryWriter* writer, Item* item)
{
    // A null or destroyed item becomes the single byte 0, which ReadItem turns back into null, so
    // an empty slot needs no flag of its own.
    if (!ItemAlive(item))
    {
        writer->Write(uint8_t{0});
        return;
    }
    if (Loot* loot = ItemAs<Loot>(item))
    {
        writer->Write(uint8_t{1});
        writer->Write(CutToByte(item->id));
        // The record gives the amount 16 bits, so an amount above 32767 cannot be kept in full.
        writer->Write(CutToInt16(loot->amount));
    }
    else if (ItemAs<Equipment>(item) != nullptr)
    {
        writer->Write(uint8_t{2});
        writer->Write(CutToByte(item->id));
    }
    else if (ItemAs<LootPack>(item) != nullptr)
    {
        writer->Write(uint8_t{3});
        writer->Write(CutToByte(item->id));
    }
    else
    {
        // The warning carries the item as its context object, which the exception text does not
        // name.
        KavelEngine::Debug::LogWarning(srt::StringNew("An item of no saved class"), item);
        srt::Raise("System", "InvalidOperationException", "An item of no saved class cannot be saved");
    }
    // Follows the tag and id, because the reader must create the right class before that class can
    // read its own state.
    item->Save(writer);
}

// A record of an unknown id carries no length, so nothing after it could be
// read from the right place: such a record ends the load.
Item* ItemDatabase::ReadItem(srt::BinaryReader* reader, int32_t version)
{
    const uint8_t tag = reader->ReadByte();
    if (tag == 0)
        return nullptr;
    // Tested before the switch, whose default case would otherwise treat an unknown tag as a loot
    // pack.
    if (tag > 3)
    {
        const std::string text = "Unknown item tag " + std::to_string(tag);
        srt::Raise("System", "FormatException", text.c_str());
    }
    const uint8_t id = reader->ReadByte();
    Item* item = nullptr;
    const char* what = "loot kind";
    switch (tag)
    {
    case 1:
        // A loot has no state of its own: an unknown kind leaves no bytes unread.
        item = CreateLoot(id, reader->ReadInt16());
        if (item == nullptr)
            return nullptr;
        break;
    case 2:
        item = CreateEquipment(id);
        what = "equipment id";
        break;
    default:
        // A saved pack holds its creation content among its saved contents.
        what = "loot-pack type";
        if (version > kPackCreationLastVersion)
        {
            // CreateLootPack would put a fresh random piece into types 3 and 4 beside the saved
            // one. Older records have no contents, so the other branch uses it to roll them anew.
            if (LootPack* prototype = ItemAt(Tables().lootPackByType(), id))
                item = PackCopy(prototype);
        }
        else
            item = CreateLootPack(id);
        break;
    }
    if (item == nullptr)
    {
        const std::string text = std::string("Unknown ") + what + " " + std::to_string(id) + " in an item record";
        srt::Raise("System", "FormatException", text.c_str());
    }
    // For a pack this reads the contained items through ReadItem again, so packs can be nested.
    item->Load(reader, version);
    return item;
}
} // namespace kvgame
