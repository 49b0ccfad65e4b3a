#pragma once

// Names become 32-bit identifiers: the CRC-32 of their bytes as zlib
// computes it, with no terminator and no case folding. Built-in names are
// asked for by number; the humanoid name lists are constant texts.

#include <cstddef>
#include <cstdint>

namespace kinetra
{

// Readies the CRC-32 lookup table of every name identifier; run once at
// start-up before any identifier is computed.
void BuildNameHashTable();
bool IsNameHashTableReady();

uint32_t NameID(const char* text, size_t length);
uint32_t NameID(const char* text);

constexpr int32_t kBuiltInNameCount = 103;
enum BuiltInName : int32_t
{
    kBuiltInGravityWeight = 43,
    kBuiltInPositionX = 92,
    kBuiltInScaleZ = 101,
};

// The identifier of built-in name number (0 to 102). The first call, from
// any thread, builds the whole table once.
uint32_t BuiltInNameID(int32_t number);
const char* BuiltInNameText(int32_t number);
// How many times the table was built in this process (1 once used).
uint32_t BuiltInNameTableBuildCount();

constexpr int32_t kFingerCount = 5;
constexpr int32_t kPhalangeCount = 3;
constexpr int32_t kFingerDoFCount = 4;
constexpr int32_t kBoneCount = 24;
constexpr int32_t kMuscleCount = 52;
constexpr int32_t kTDoFCount = 7;

// i must lie within the getter's count.
const char* FingerName(int32_t i);
const char* PhalangeName(int32_t i);
const char* FingerDoFName(int32_t i);
const char* BoneName(int32_t i);
const char* MuscleName(int32_t i);
// The bone of translation degree of freedom i, or -1.
int32_t TDoFBone(int32_t i);

} // namespace kinetra
