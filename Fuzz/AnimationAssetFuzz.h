#pragma once

// What the stream-read fuzz targets of clips and controllers share: the
// classes they need, and one plain or swapped read of an object.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"

// The first input byte's low bit picks the byte order.
constexpr uint8_t kAnimationAssetSwappedBit = 1;

inline void InitializeAnimationAssetFuzzClasses()
{
    static const bool done = []
    {
        RegisterGameObjectFuzzClasses();
        RegisterClassCallbacks(Motion::kClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                               nullptr, nullptr);
        RegisterClassCallbacks(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass, nullptr,
                               nullptr, nullptr);
        RegisterClassCallbacks(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                               &AnimatorController::InitializeClass, nullptr, nullptr);
        InitializeRegisteredFuzzClasses();
        return true;
    }();
    (void)done;
}

// Reads the input after its first byte into object, in the order that byte
// picks.
inline void ReadAnimationAssetInput(Object& object, const uint8_t* data, size_t size)
{
    FuzzBlocks blocks(data + 1, size - 1);
    if ((data[0] & kAnimationAssetSwappedBit) != 0)
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness, nullptr, kMemAnimation);
        reader.GetCursor().Begin(blocks.Reader(), 0, size - 1);
        object.TransferReadSwapped(reader);
        reader.GetCursor().End();
    }
    else
    {
        BinaryStreamReader reader(0, nullptr, kMemAnimation);
        reader.GetCursor().Begin(blocks.Reader(), 0, size - 1);
        object.TransferRead(reader);
        reader.GetCursor().End();
    }
}

// Writes the object back as cloning does; the size written.
inline size_t WriteAnimationAssetBack(Object& object)
{
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
    cursor.Begin(cache);
    object.TransferWrite(writer);
    cursor.End();
    return cache.GetFileSize();
}
