// Any bytes as the JSON binary form, and as Base64 text of it: a tree is read
// or the reader's error is raised, never a crash. A tree read is written and
// read again, and writing that gives the same bytes.
#include "Fuzz/JsonFuzzSupport.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/NewObject.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
srt::MemoryStream* JsonBinaryStream(const uint8_t* data, size_t size)
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    memory->WriteBytes(data, static_cast<int32_t>(size));
    memory->set_Position(0);
    return memory;
}

srt::Array<uint8_t>* JsonBinaryBytes(kvjson::JsonNode* node)
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    node->SaveToStream(memory);
    return memory->ToArray();
}

bool JsonBinarySame(srt::Array<uint8_t>* a, srt::Array<uint8_t>* b)
{
    return a->Length() == b->Length() && std::memcmp(a->data(), b->data(), a->Length()) == 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!json_fuzz::StartJsonFuzzRuntime() || size > INT32_MAX)
        std::abort();
    try
    {
        kvjson::JsonNode* tree = kvjson::JsonNode::LoadFromStream(JsonBinaryStream(data, size));
        srt::Array<uint8_t>* first = JsonBinaryBytes(tree);
        kvjson::JsonNode* again = kvjson::JsonNode::LoadFromStream(JsonBinaryStream(first->data(), first->Length()));
        if (!JsonBinarySame(JsonBinaryBytes(again), first))
            std::abort();
    }
    catch (const srt::ScriptException&)
    {
    }
    try
    {
        kvjson::JsonNode::LoadFromBase64(srt::StringNewUTF16(reinterpret_cast<const char*>(data), size));
    }
    catch (const srt::ScriptException&)
    {
    }
    return 0;
}
