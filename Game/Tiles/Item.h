#pragma once

#include "Game/Core/SceneNames.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
struct Item;
struct ItemPickup;
struct Equipment;
struct LootPack;

// Raised with the item when its holder changes.
struct ItemHandler : srt::MulticastDelegate
{
    KV_CLASS(ItemHandler);
    void Invoke(Item* item);
};

// Every item of the game: a copy of a prototype asset.
struct Item : KavelEngine::ScriptableObject
{
    KV_CLASS(Item);
    srt::String* titleTerm;
    srt::String* nameTerm;
    int32_t category;
    srt::Object* holder;
    ItemHandler* HolderChanged;
    KavelEngine::Sprite* sprite;
    KavelEngine::Sprite* iconSprite;
    int32_t id; // equipment id, loot kind or loot-pack type
    int32_t level;
    srt::Array<KavelEngine::Sprite*>* sprites;
    int32_t value; // in gold: what a market asks for it and pays for it

    // The overridable slots, in order.
    KavelEngine::Sprite* GetSprite_impl() { return sprite; }
    void SetSprite_impl(KavelEngine::Sprite* value) { sprite = value; }
    KavelEngine::Sprite* GetIcon_impl() { return iconSprite; }
    void SetIcon_impl(KavelEngine::Sprite* value) { iconSprite = value; }
    srt::String* GetTitle_impl();
    srt::String* GetDisplayName_impl();
    // The item's own state in a save record; nothing in the base.
    void Save_impl(srt::BinaryWriter*) {}
    void Load_impl(srt::BinaryReader*, int32_t) {}
    KV_VIRTUAL(KavelEngine::Sprite*, GetSprite, (), ());
    KV_VIRTUAL(void, SetSprite, (KavelEngine::Sprite * value), (value));
    KV_VIRTUAL(KavelEngine::Sprite*, GetIcon, (), ());
    KV_VIRTUAL(void, SetIcon, (KavelEngine::Sprite * value), (value));
    KV_VIRTUAL(srt::String*, GetTitle, (), ());
    KV_VIRTUAL(srt::String*, GetDisplayName, (), ());
    KV_VIRTUAL(void, Save, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, Load, (srt::BinaryReader * reader, int32_t version), (reader, version));

    int32_t GetValue() { return value; }
    srt::Object* GetHolder() { return holder; }
    void SetHolder(srt::Object* value);
    void AddHolderChangedHandler(ItemHandler* handler);
    void RemoveHolderChangedHandler(ItemHandler* handler);
};

// The kinds of loot: the stat its amount goes to.
enum class LootKind : int32_t
{
    Score = 1,
    Years = 2,
    Power = 3,
    Fourth = 4,
    Gold = 5,
    Sixth = 6,
};
// The enumerator name of a loot kind, or its number.
srt::String* LootKindName(int32_t kind);

// A stack of a stat.
struct Loot : Item
{
    KV_CLASS(Loot);
    int32_t amount;
    int32_t GetAmount() { return amount; }
    void SetAmount(int32_t value) { amount = value; }
    KavelEngine::Sprite* GetSprite_impl();
    srt::String* GetTitle_impl();
    srt::String* ToString_impl();
    KavelEngine::Sprite* GetSpriteVariant(int32_t index);
    // The picture band of a kind and amount: 0 small, 1 middle, 2 large.
    static int32_t VariantFor(int32_t kind, int32_t amount);
};

// An item holding further items.
struct LootPack : Item
{
    KV_CLASS(LootPack);
    srt::List<Item*>* contents;
    void ctor();
    srt::List<Item*>* GetContents();
    KavelEngine::Sprite* GetSprite_impl();
    KavelEngine::Sprite* GetIcon_impl() { return GetSprite(); }
    void Save_impl(srt::BinaryWriter* writer);
    void Load_impl(srt::BinaryReader* reader, int32_t version);
};

// The item prototypes, the picks by level, pickups and the item record.
struct ItemDatabase : srt::Object
{
    KV_CLASS(ItemDatabase);
    static constexpr int32_t kFirstSpecialId = 60;
    static constexpr const char* kPickupPrefabPath = names::kPickupPrefabPath;
    static constexpr const char* kItemsFolder = names::kItemsFolder;
    static inline bool s_Loaded = false;
    static inline KavelEngine::Object* s_PickupPrefab = nullptr;
    static inline srt::Object* s_Tables = nullptr; // kept alive for the collector

    // Loads the prototypes once; raises when an asset's name is no id.
    static void LoadPrototypes();
    static void ResetForTests();

    // An engine copy of the item, kept from the unused-asset passes (a scene
    // load's among them): only script fields hold a copy (a character's
    // slots and price, a pack's contents, a countdown), and those passes do
    // not trace them. Null for no item.
    static Item* CopyItem(Item* item);
    static Loot* CreateLoot(int32_t kind, int32_t amount);
    static Equipment* CreateEquipment(int32_t id);
    static LootPack* CreateLootPack(int32_t type);
    static Equipment* PickByLevel(srt::List<Equipment*>* list, int32_t min, int32_t max);
    static Item* PickRegularEquipment(int32_t category, int32_t min, int32_t max);
    static Item* PickRegularEquipmentOfLevel(int32_t category, int32_t level)
    {
        return PickRegularEquipment(category, level, level);
    }
    static Equipment* PickSpecialEquipmentOfCategory(int32_t category, int32_t min, int32_t max);
    static Equipment* PickSpecialEquipment(int32_t min, int32_t max);
    static Equipment* PickSpecialEquipmentOfLevel(int32_t level) { return PickSpecialEquipment(level, level); }
    static Item* CreateRandomReward(int32_t level, bool withCoinChance, bool cursed);
    static ItemPickup* SpawnPickup(Item* item);
    static ItemPickup* SpawnLootPickup(int32_t kind, int32_t amount) { return SpawnPickup(CreateLoot(kind, amount)); }
    static ItemPickup* SpawnEquipmentPickup(int32_t id);
    static ItemPickup* SpawnLootPackPickup(int32_t type);
    static ItemPickup* SpawnRandomReward(int32_t level, bool withCoinChance, bool cursed)
    {
        return SpawnPickup(CreateRandomReward(level, withCoinChance, cursed));
    }
    static KavelEngine::Sprite* GetLootSprite(int32_t kind);
    static KavelEngine::Sprite* GetLootSpriteVariant(int32_t kind, int32_t index);
    static KavelEngine::Sprite* GetEquipmentIcon(int32_t id);
    static KavelEngine::Sprite* GetEquipmentSpriteVariant(int32_t id, int32_t index);
    static bool HidesCoveredPart(int32_t id);
    static int32_t CompareByLevel(Equipment* a, Equipment* b);
    // Tag byte (0 none, 1 loot, 2 equipment, 3 loot pack), id byte, the
    // loot's int16 amount, then the item's own record.
    static void WriteItem(srt::BinaryWriter* writer, Item* item);
    static Item* ReadItem(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
