/*
 * Gives names to positions inside CommonStringBlock, one shared run of characters in which every
 * name has its own terminator, so a constant works wherever a C string is expected. The transfer
 * code passes them as field and type names, for example size and int_ when a reader opens the
 * count of an array. No text is stored here, just offsets.
 */
#pragma once

#include "Runtime/Core/Strings/CommonStringBlock.h"

// Pointers to the common names the transfer code uses, so that type and
// field names compare as pointers. The offsets are fixed by the file format.
namespace CommonString
{
// Neighbours in the block differ by the length of the name plus one for its terminator: Array at
// 49 takes 6 bytes, so Base is at 55 and, taking 5, puts BitField at 60. A wrong offset would
// still compile and point into the middle of some name.
constexpr const char* AABB = CommonStringBlock + 0;
constexpr const char* AnimationCurve = CommonStringBlock + 19;
constexpr const char* Array = CommonStringBlock + 49;
constexpr const char* Base = CommonStringBlock + 55;
constexpr const char* BitField = CommonStringBlock + 60;
// The underscore is there because the bare word is a C++ keyword; the text in the block has none.
constexpr const char* bool_ = CommonStringBlock + 76;
constexpr const char* char_ = CommonStringBlock + 81;
constexpr const char* ColorRGBA = CommonStringBlock + 86;
constexpr const char* data = CommonStringBlock + 106;
constexpr const char* double_ = CommonStringBlock + 117;
constexpr const char* dynamic_array = CommonStringBlock + 124;
constexpr const char* first = CommonStringBlock + 155;
constexpr const char* float_ = CommonStringBlock + 161;
constexpr const char* GradientNEW = CommonStringBlock + 196;
constexpr const char* int_ = CommonStringBlock + 222;
constexpr const char* map = CommonStringBlock + 241;
constexpr const char* Matrix4x4f = CommonStringBlock + 245;
constexpr const char* MonoBehaviour = CommonStringBlock + 263;
constexpr const char* pair = CommonStringBlock + 543;
constexpr const char* Quaternionf = CommonStringBlock + 741;
constexpr const char* Rectf = CommonStringBlock + 753;
constexpr const char* second = CommonStringBlock + 778;
constexpr const char* set = CommonStringBlock + 785;
constexpr const char* size = CommonStringBlock + 795;
constexpr const char* SInt16 = CommonStringBlock + 800;
constexpr const char* SInt32 = CommonStringBlock + 807;
constexpr const char* SInt64 = CommonStringBlock + 814;
constexpr const char* SInt8 = CommonStringBlock + 821;
constexpr const char* string = CommonStringBlock + 840;
constexpr const char* TypelessData = CommonStringBlock + 894;
constexpr const char* UInt16 = CommonStringBlock + 907;
constexpr const char* UInt32 = CommonStringBlock + 914;
constexpr const char* UInt64 = CommonStringBlock + 921;
constexpr const char* UInt8 = CommonStringBlock + 928;
constexpr const char* unsigned_int = CommonStringBlock + 934;
constexpr const char* vector = CommonStringBlock + 981;
constexpr const char* Vector2f = CommonStringBlock + 988;
constexpr const char* Vector3f = CommonStringBlock + 997;
constexpr const char* Vector4f = CommonStringBlock + 1006;
} // namespace CommonString
