#include "Game/Characters/Equipment.h"
#include "Game/Tiles/Item.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"

#include <string>

namespace kvgame
{
Loot* ItemDatabase::CreateLoot(int32_t kind, int32_t amount)
{
    auto* loot = static_cast<Loot*>(KavelEngine::ScriptableObject::CreateInstance<Loot>().object());
    srt::Checked(loot)->id = kind;
    loot->amount = amount;
    return loot;
}

Item* ItemDatabase::CreateEquipment(int32_t id)
{
    auto* piece = static_cast<Equipment*>(KavelEngine::ScriptableObject::CreateInstance<Equipment>().object());
    srt::Checked(piece)->id = id;
    return piece;
}

void ItemDatabase::WriteItem(srt::BinaryWriter* writer, Item* item)
{
    if (kvapi::Ref<Item>(item) == nullptr)
    {
        writer->Write(uint8_t{0});
        return;
    }
    if (srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()))
    {
        writer->Write(uint8_t{1});
        writer->Write(static_cast<uint8_t>(item->id));
        writer->Write(static_cast<int16_t>(static_cast<Loot*>(item)->amount));
    }
    else if (srt::ObjectIsInstanceOf(item, srt::ClassOf<Equipment>()))
    {
        writer->Write(uint8_t{2});
        writer->Write(static_cast<uint8_t>(item->id));
    }
    else
        srt::Raise("System", "InvalidOperationException", "an item of no saved kind");
    item->Save(writer);
}

Item* ItemDatabase::ReadItem(srt::BinaryReader* reader, int32_t version)
{
    const uint8_t tag = reader->ReadByte();
    if (tag == 0)
        return nullptr;
    const uint8_t id = reader->ReadByte();
    Item* item = nullptr;
    switch (tag)
    {
    case 1:
        item = CreateLoot(id, reader->ReadInt16());
        break;
    case 2:
        item = CreateEquipment(id);
        break;
    case 3:
        break; // loot packs join with the map tiles issue
    default:
    {
        const std::string text = "Unknown item type " + std::to_string(tag);
        srt::Raise("System", "FormatException", text.c_str());
    }
    }
    if (item != nullptr)
        item->Load(reader, version);
    return item;
}
} // namespace kvgame
