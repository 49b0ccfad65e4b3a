/*
 * Hashes names into 32-bit identifiers and answers lookups by number from constant lists. Both
 * NameID overloads end in the same CRC calls, and the built-in table runs each of its texts
 * through them once, on the first call that asks for a built-in name. The humanoid getters compute
 * nothing: each adds a fixed start to its index and reads one shared list. The ready flag is
 * separate state, set by the start-up call and reported on request; the lookups do not test it.
 */
#include "Runtime/Animation/Kinetra/NameIdentifiers.h"

#include "Runtime/Core/Utilities/Crc32.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace kinetra
{

namespace
{
std::atomic<bool> s_NameHashTableReady{false};
// Counts runs of the table's constructor. It is a plain tally that orders no other data, so
// relaxed access is enough.
std::atomic<uint32_t> s_BuiltInBuilds{0};

// The position in this list is the built-in number: "GravityWeight" is entry 43 and "ScaleZ" entry
// 101, which the enum in the header repeats. Inserting or moving a text shifts the later numbers,
// so the enum and kBuiltInNameCount must change with it.
const char* const kBuiltInNameTexts[kBuiltInNameCount] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB",
    "WeightC", "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime",
    "DeltaTime", "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight",
    "PivotWeight", "XI", "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition",
    "NextStateStartTime", "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight",
    "TransitionTime", "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT",
    "LeftFoot.WeightR", "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX",
    "RightFootX", "LeftFootSpeedT", "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT",
    "LeftFootStableQ", "RightFootStableT", "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT",
    "RootStableQ", "LeftFootProjX", "RightFootProjX", "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX",
    "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY",
    "ScaleZ", "DynamicCurve"};

struct BuiltInNameEntry
{
    // The text pointer refers to the string literal, so it stays valid for the whole run.
    uint32_t id;
    const char* text;
};

struct BuiltInNameTable
{
    BuiltInNameEntry entries[kBuiltInNameCount];
    BuiltInNameTable()
    {
        for (int32_t i = 0; i < kBuiltInNameCount; ++i)
            entries[i] = BuiltInNameEntry{NameID(kBuiltInNameTexts[i]), kBuiltInNameTexts[i]};
        s_BuiltInBuilds.fetch_add(1, std::memory_order_relaxed);
    }
};

// The table is a function-local static, so its texts are hashed on first use and not during static
// initialisation.
const BuiltInNameTable& GetBuiltInNameTable()
{
    // The one-time initialisation makes concurrent first callers wait.
    static const BuiltInNameTable table;
    return table;
}

// Fingers, phalanges, finger muscles, bones and body muscles in one list.
const char* const kHumanTraitNames[88] = {
    "Thumb", "Index", "Middle", "Ring", "Little", "Proximal", "Intermediate", "Distal", "1 Stretched", "Spread",
    "2 Stretched", "3 Stretched", "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg",
    "LeftFoot", "RightFoot", "Spine", "Chest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm",
    "RightUpperArm", "LeftLowerArm", "RightLowerArm", "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye",
    "RightEye", "Jaw", "Spine Front-Back", "Spine Left-Right", "Spine Twist Left-Right", "Chest Front-Back",
    "Chest Left-Right", "Chest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out",
    "Right Eye Down-Up", "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back",
    "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out", "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out",
    "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down", "Right Upper Leg Front-Back",
    "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down",
    "Left Shoulder Down-Up", "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back",
    "Left Arm Twist In-Out", "Left Forearm Stretch", "Left Forearm Twist In-Out", "Left Hand Down-Up",
    "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back", "Right Arm Down-Up",
    "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out",
    "Right Hand Down-Up", "Right Hand In-Out"};

// Bone numbers as BoneName counts them: entry 3 holds 1, and BoneName(1) reads list entry 13,
// "LeftUpperLeg".
constexpr int32_t kTDoFBones[kTDoFCount] = {7, 8, 9, 1, 2, 11, 12};
} // namespace

void BuildNameHashTable()
{
    // The CRC table of the core is built with the program; computing one
    // identifier proves it before the runtime relies on it.
    (void)CrcUpdate(CrcBegin(), "", 0);
    // The release store pairs with the acquire load in IsNameHashTableReady: a thread that sees
    // true also sees the work done before the store.
    s_NameHashTableReady.store(true, std::memory_order_release);
}

bool IsNameHashTableReady()
{
    return s_NameHashTableReady.load(std::memory_order_acquire);
}

// Takes an explicit length, so the text may be a slice of a longer string without a terminator.
uint32_t NameID(const char* text, size_t length)
{
    return CrcFinish(CrcUpdate(CrcBegin(), text, length));
}

// The text must be non-null and end in a zero byte, since strlen finds its length; the terminator
// itself is not hashed.
uint32_t NameID(const char* text)
{
    return NameID(text, std::strlen(text));
}

// The number indexes the table directly, with no range check.
uint32_t BuiltInNameID(int32_t number)
{
    return GetBuiltInNameTable().entries[number].id;
}

const char* BuiltInNameText(int32_t number)
{
    return GetBuiltInNameTable().entries[number].text;
}

uint32_t BuiltInNameTableBuildCount()
{
    return s_BuiltInBuilds.load(std::memory_order_relaxed);
}

const char* FingerName(int32_t i)
{
    return kHumanTraitNames[i];
}
const char* PhalangeName(int32_t i)
{
    // The groups lie back to back, so each start is the sum of the counts before it: 5 fingers,
    // then 5 + 3 = 8, 8 + 4 = 12 and 12 + 24 = 36. An index past its group reads the next one:
    // FingerName(5) would give "Proximal".
    return kHumanTraitNames[5 + i];
}
const char* FingerDoFName(int32_t i)
{
    return kHumanTraitNames[8 + i];
}
const char* BoneName(int32_t i)
{
    return kHumanTraitNames[12 + i];
}
const char* MuscleName(int32_t i)
{
    return kHumanTraitNames[36 + i];
}

int32_t TDoFBone(int32_t i)
{
    // Unlike the name getters, this one accepts an index out of range and answers -1.
    return i >= 0 && i < kTDoFCount ? kTDoFBones[i] : -1;
}

} // namespace kinetra
