#pragma once

// The 155 humanoid curve attribute names in binding-slot order and the
// lookup from an attribute's name identifier to its slot.

#include <cstdint>

namespace kinetra
{

constexpr int32_t kCurveAttributeCount = 155;
constexpr int32_t kCurveAttributeNameSize = 128;

// Fills the names and the identifier table, sorted by identifier. Run once
// at start-up, after the name hash table is ready.
void BuildCurveAttributeTable();
// The slot of the identifier, or -1.
int32_t FindCurveAttributeSlot(uint32_t id);
// The name of slot (empty before the build).
const char* CurveAttributeName(int32_t slot);

struct CurveAttributeID
{
    uint32_t slot;
    uint32_t id;
};
// The 155 entries in their sorted order.
const CurveAttributeID* CurveAttributeIDs();

} // namespace kinetra
