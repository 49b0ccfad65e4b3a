#pragma once

#include "Platform/ScriptRuntime/IO.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cstdint>

namespace kvgame
{
// Every item of the game. Scaffolding: the fields the controller's counting
// reads; the map tiles issue ("loot and the item database") completes it.
struct Item : KavelEngine::ScriptableObject
{
    KV_CLASS(Item);
    srt::String* nameKey;
    srt::String* descriptionKey;
    int32_t category;
    srt::Object* holder;
    KavelEngine::Sprite* sprite;
    KavelEngine::Sprite* iconSprite;
    int32_t id; // the loot kind of a loot item
    int32_t level;
    srt::Array<KavelEngine::Sprite*>* sprites;

    // The item's own state in a save record; nothing in the base.
    void Save_impl(srt::BinaryWriter*) {}
    void Load_impl(srt::BinaryReader*, int32_t) {}
    KV_VIRTUAL(void, Save, (srt::BinaryWriter * writer), (writer));
    KV_VIRTUAL(void, Load, (srt::BinaryReader * reader, int32_t version), (reader, version));
};

// An item that adds its amount to the stat of its kind. Scaffolding; the
// map tiles issue completes it.
struct Loot : Item
{
    KV_CLASS(Loot);
    int32_t amount;
    int32_t GetAmount() { return amount; }
    void SetAmount(int32_t value) { amount = value; }
};

// The item prototypes and the save record of an item reference.
// Scaffolding: the records are whole; creation makes a fresh item of the id
// until the map tiles issue copies the prototypes of the item assets.
struct ItemDatabase : srt::Object
{
    KV_CLASS(ItemDatabase);
    static Loot* CreateLoot(int32_t kind, int32_t amount);
    static Item* CreateEquipment(int32_t id);
    // Tag byte (0 none, 1 loot, 2 equipment, 3 loot pack), id byte, the
    // loot's int16 amount, then the item's own record.
    static void WriteItem(srt::BinaryWriter* writer, Item* item);
    // None for tag 0; any tag above 3 raises the reader's error. Loot packs
    // are not made yet: their tag reads as none.
    static Item* ReadItem(srt::BinaryReader* reader, int32_t version);
};
} // namespace kvgame
