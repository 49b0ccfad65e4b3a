/*
 * Turns equipment and loot-pack names into numbers and back by walking tables built from the same
 * macro lists as the enums, so an entry added to a list reaches both. A name without a match gives
 * -1, a number without one an empty view.
 */
#include "Game/Items/ItemIds.h"

#include <array>
#include <utility>

namespace kvgame
{
namespace
{
// Each list entry becomes its quoted name and its number: X(Piece07, 7) gives {"Piece07", 7}.
constexpr std::pair<std::string_view, int32_t> kEquipmentIdNames[] = {
#define KV_EQUIPMENT_ID_ENTRY(name, value) {#name, value},
    KV_EQUIPMENT_IDS(KV_EQUIPMENT_ID_ENTRY)
#undef KV_EQUIPMENT_ID_ENTRY
};
constexpr std::pair<std::string_view, int32_t> kLootPackTypeNames[] = {
#define KV_LOOT_PACK_ENTRY(name, value) {#name, value},
    KV_LOOT_PACK_TYPES(KV_LOOT_PACK_ENTRY)
#undef KV_LOOT_PACK_ENTRY
};
// Indexed directly by category, so the order must follow EquipmentCategory: 3 reads Body.
constexpr std::string_view kEquipmentCategoryNames[] = {"Head", "Hand", "Any", "Body"};

// The match is exact, case included; -1 can't clash with a listed value, as both lists start at 0.
template <size_t N> int32_t ItemIdsFind(const std::pair<std::string_view, int32_t> (&table)[N], std::string_view name)
{
    for (const auto& [entry, value] : table)
        if (entry == name)
            return value;
    return -1;
}
template <size_t N> std::string_view ItemIdsName(const std::pair<std::string_view, int32_t> (&table)[N], int32_t value)
{
    for (const auto& [entry, number] : table)
        if (number == value)
            return entry;
    return {};
}
} // namespace

int32_t EquipmentIdFromName(std::string_view name)
{
    return ItemIdsFind(kEquipmentIdNames, name);
}
int32_t LootPackTypeFromName(std::string_view name)
{
    return ItemIdsFind(kLootPackTypeNames, name);
}
std::string_view EquipmentIdName(int32_t id)
{
    return ItemIdsName(kEquipmentIdNames, id);
}
std::string_view EquipmentCategoryName(int32_t category)
{
    return category >= 0 && category < kEquipmentCategoryCount ? kEquipmentCategoryNames[category] : std::string_view{};
}
std::string_view LootPackTypeName(int32_t type)
{
    return ItemIdsName(kLootPackTypeNames, type);
}
} // namespace kvgame
