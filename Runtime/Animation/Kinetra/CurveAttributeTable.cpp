/*
 * Builds the fixed list of humanoid curve names and finds a name's slot from its identifier.
 * BuildCurveAttributeTable joins the names from parts in slot order, then derives their
 * identifiers and sorts those, each entry carrying its slot. Both tables are static arrays without
 * locking, so the build must finish before another thread reads them.
 */
#include "Runtime/Animation/Kinetra/CurveAttributeTable.h"

#include "Runtime/Animation/Kinetra/NameIdentifiers.h"

#include <algorithm>
#include <cstring>

namespace kinetra
{

namespace
{
char s_CurveAttributeNames[kCurveAttributeCount][kCurveAttributeNameSize];
CurveAttributeID s_CurveAttributeIDs[kCurveAttributeCount];

// Concatenates the parts, never holding more than 127 characters.
struct AttributeNameBuffer
{
    char text[kCurveAttributeNameSize] = {};
    size_t length = 0;
    AttributeNameBuffer& operator+=(const char* part)
    {
        // Keeps one byte for the terminator: at length 120 a ten-character part adds only 7, and
        // at 127 it adds nothing.
        const size_t room = kCurveAttributeNameSize - 1 - length;
        const size_t n = std::min(std::strlen(part), room);
        std::memcpy(text + length, part, n);
        length += n;
        text[length] = 0;
        return *this;
    }
};

void StoreAttributeName(int32_t slot, const AttributeNameBuffer& name)
{
    std::memcpy(s_CurveAttributeNames[slot], name.text, kCurveAttributeNameSize);
    s_CurveAttributeNames[slot][kCurveAttributeNameSize - 1] = 0;
}

void StoreJoinedName(int32_t slot, std::initializer_list<const char*> parts)
{
    AttributeNameBuffer name;
    for (const char* part : parts)
        name += part;
    StoreAttributeName(slot, name);
}
} // namespace

void BuildCurveAttributeTable()
{
    static const char* const kRootNames[14] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x", "MotionQ.y",
                                               "MotionQ.z", "MotionQ.w", "RootT.x",   "RootT.y",   "RootT.z",
                                               "RootQ.x",   "RootQ.y",   "RootQ.z",   "RootQ.w"};
    static const char* const kAxes[4] = {".x", ".y", ".z", ".w"};
    static const int32_t kGoalBones[4] = {5, 6, 17, 18};
    // Root names take slots 0 to 13 and the four goal bones seven each, 14 to 41, which leaves 113
    // for muscles, fingers and TDOF names. The groups must total 155, and changing their order
    // renumbers the slots.
    int32_t slot = 0;
    for (const char* name : kRootNames)
        StoreJoinedName(slot++, {name});
    for (int32_t bone : kGoalBones)
    {
        for (int32_t axis = 0; axis < 3; ++axis)
            StoreJoinedName(slot++, {BoneName(bone), "T", kAxes[axis]});
        for (int32_t axis = 0; axis < 4; ++axis)
            StoreJoinedName(slot++, {BoneName(bone), "Q", kAxes[axis]});
    }
    for (int32_t m = 0; m < kMuscleCount; ++m)
        StoreJoinedName(slot++, {MuscleName(m)});
    for (const char* side : {"LeftHand.", "RightHand."})
        for (int32_t f = 0; f < kFingerCount; ++f)
            for (int32_t d = 0; d < kFingerDoFCount; ++d)
                StoreJoinedName(slot++, {side, FingerName(f), ".", FingerDoFName(d)});
    for (int32_t t = 0; t < kTDoFCount; ++t)
        for (int32_t axis = 0; axis < 3; ++axis)
            StoreJoinedName(slot++, {BoneName(TDoFBone(t)), "TDOF", kAxes[axis]});

    // Needs the finished names. After the sort an entry's position is no longer its slot.
    for (int32_t i = 0; i < kCurveAttributeCount; ++i)
        s_CurveAttributeIDs[i] = CurveAttributeID{static_cast<uint32_t>(i), NameID(s_CurveAttributeNames[i])};
    std::sort(std::begin(s_CurveAttributeIDs), std::end(s_CurveAttributeIDs),
              [](const CurveAttributeID& a, const CurveAttributeID& b) { return a.id < b.id; });
}

int32_t FindCurveAttributeSlot(uint32_t id)
{
    // Scans the entries without relying on the sort. Before the build they are all zero, so the
    // blank-name test makes identifier 0 return -1 and not slot 0.
    for (const CurveAttributeID& entry : s_CurveAttributeIDs)
        if (entry.id == id && s_CurveAttributeNames[entry.slot][0] != 0)
            return static_cast<int32_t>(entry.slot);
    return -1;
}

// The slot has to be from 0 to 154, so handle a -1 from FindCurveAttributeSlot first.
const char* CurveAttributeName(int32_t slot)
{
    return s_CurveAttributeNames[slot];
}

const CurveAttributeID* CurveAttributeIDs()
{
    return s_CurveAttributeIDs;
}

} // namespace kinetra
