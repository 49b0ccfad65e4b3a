#pragma once

// The RapidJSON types behind JsonDocument, for the cloud files that build
// documents of their own. Only .cpp files include this.

#include "Runtime/Cloud/JsonDocument.h"
#include "Runtime/Core/Memory/MemLabel.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <rapidjson/document.h>

namespace KavelEngine::CloudWebService
{
// The pool's chunks come from the temporary label.
class JsonTempLabelAllocator
{
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size)
    {
        return size == 0 ? nullptr : MallocWithLabel(size, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    void* Realloc(void* original, size_t originalSize, size_t newSize)
    {
        (void)originalSize;
        if (newSize == 0)
        {
            FreeWithLabel(original, kMemTempAlloc);
            return nullptr;
        }
        return ReallocWithLabel(original, newSize, 16, kMemTempAlloc, 0, __FILE__, __LINE__);
    }
    static void Free(void* ptr) { FreeWithLabel(ptr, kMemTempAlloc); }
};

using JsonPool = rapidjson::MemoryPoolAllocator<JsonTempLabelAllocator>;
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPool>;
using JsonDom = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPool, JsonTempLabelAllocator>;
constexpr size_t kJsonChunkSize = 1024;

struct JsonDocument::Impl
{
    JsonTempLabelAllocator base;
    JsonPool pool{kJsonChunkSize, &base};
    JsonDom dom{&pool};
};
} // namespace KavelEngine::CloudWebService
