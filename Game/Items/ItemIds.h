#pragma once

#include <cstdint>
#include <string_view>

namespace kvgame
{
// The equipment ids; each enumerator's name is the asset name of its
// prototype, shared by the data tool and the game. Ids 60 and above are
// special equipment.
#define KV_EQUIPMENT_IDS(X) \
    X(Piece00, 0) \
    X(Piece01, 1) \
    X(Piece02, 2) \
    X(Piece03, 3) \
    X(Piece04, 4) \
    X(Piece05, 5) \
    X(Piece06, 6) \
    X(Piece07, 7) \
    X(Piece08, 8) \
    X(Piece09, 9) \
    X(Piece10, 10) \
    X(Piece11, 11) \
    X(Piece12, 12) \
    X(Piece13, 13) \
    X(Piece14, 14) \
    X(Piece15, 15) \
    X(Piece16, 16) \
    X(Piece17, 17) \
    X(Piece18, 18) \
    X(Piece19, 19) \
    X(Piece20, 20) \
    X(Piece21, 21) \
    X(Piece22, 22) \
    X(Piece23, 23) \
    X(Piece24, 24) \
    X(Piece25, 25) \
    X(Piece26, 26) \
    X(Piece27, 27) \
    X(Piece28, 28) \
    X(Piece29, 29) \
    X(Piece30, 30) \
    X(Piece31, 31) \
    X(Piece32, 32) \
    X(Piece33, 33) \
    X(Piece34, 34) \
    X(Piece35, 35) \
    X(Piece36, 36) \
    X(Piece37, 37) \
    X(Piece38, 38) \
    X(Piece39, 39) \
    X(Piece40, 40) \
    X(Piece41, 41) \
    X(Piece42, 42) \
    X(Piece43, 43) \
    X(Piece44, 44) \
    X(Piece45, 45) \
    X(Piece46, 46) \
    X(Piece47, 47) \
    X(Piece48, 48) \
    X(Piece49, 49) \
    X(Piece50, 50) \
    X(Piece51, 51) \
    X(Piece52, 52) \
    X(Piece53, 53) \
    X(Piece54, 54) \
    X(Piece55, 55) \
    X(Piece56, 56) \
    X(Piece57, 57) \
    X(Piece58, 58) \
    X(Piece59, 59) \
    X(Piece60, 60) \
    X(Piece61, 61) \
    X(Piece62, 62) \
    X(Piece63, 63) \
    X(Piece64, 64) \
    X(Piece65, 65) \
    X(Piece66, 66) \
    X(Piece67, 67) \
    X(Piece68, 68) \
    X(Piece69, 69) \
    X(Piece70, 70) \
    X(Piece71, 71) \
    X(Piece72, 72) \
    X(Piece73, 73) \
    X(Piece74, 74) \
    X(Piece75, 75) \
    X(Piece76, 76) \
    X(Piece77, 77) \
    X(Piece78, 78) \
    X(Piece79, 79) \
    X(Piece80, 80) \
    X(Piece81, 81) \
    X(Piece82, 82) \
    X(Piece83, 83) \
    X(Piece84, 84) \
    X(Piece85, 85) \
    X(Piece86, 86) \
    X(Piece87, 87) \
    X(Piece88, 88) \
    X(Piece89, 89) \
    X(Piece90, 90) \
    X(Piece91, 91) \
    X(Piece92, 92) \
    X(Piece93, 93) \
    X(Piece94, 94)

enum class EquipmentId : int32_t
{
#define KV_EQUIPMENT_ID_ENUMERATOR(name, value) name = value,
    KV_EQUIPMENT_IDS(KV_EQUIPMENT_ID_ENUMERATOR)
#undef KV_EQUIPMENT_ID_ENUMERATOR
};
inline constexpr int32_t kEquipmentIdCount = 95;

// The equipment categories; category 2 stands for a random one of 0, 1, 3.
enum class EquipmentCategory : int32_t
{
    Head = 0,
    Hand = 1,
    Any = 2,
    Body = 3,
};
inline constexpr int32_t kEquipmentCategoryCount = 4;

// The loot-pack types; each enumerator's name is the asset name of its prototype.
#define KV_LOOT_PACK_TYPES(X) X(NoPack, 0) X(CoinPurse, 1) X(SupplyBag, 2) X(TreasureChest, 3) X(RelicChest, 4)
enum class LootPackType : int32_t
{
#define KV_LOOT_PACK_ENUMERATOR(name, value) name = value,
    KV_LOOT_PACK_TYPES(KV_LOOT_PACK_ENUMERATOR)
#undef KV_LOOT_PACK_ENUMERATOR
};

// The value whose enumerator name is `name`; -1 for none.
int32_t EquipmentIdFromName(std::string_view name);
int32_t LootPackTypeFromName(std::string_view name);
// The enumerator name of a value, or empty.
std::string_view EquipmentIdName(int32_t id);
std::string_view EquipmentCategoryName(int32_t category);
std::string_view LootPackTypeName(int32_t type);
} // namespace kvgame
