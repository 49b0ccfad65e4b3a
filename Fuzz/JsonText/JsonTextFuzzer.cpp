// Any UTF-8 text through the JSON reader: it parses or raises the library's
// error, never crashes. A parsed tree written compactly and indented parses
// back to the same keys and texts, unless a key carries white space at an
// end (the reader trims a key that ends at a closing bracket).
#include "Fuzz/JsonFuzzSupport.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Text.h"

#include <cstdint>
#include <cstdlib>

namespace
{
bool JsonTextKeysAreTrimmed(kvjson::JsonNode* node)
{
    if (node == nullptr)
        return true;
    if (kvjson::JsonObject* object = node->AsObject())
    {
        for (int32_t i = 0; i < object->Count(); ++i)
        {
            srt::String* key = object->KeyAt(i);
            if (key->length > 0 &&
                (srt::IsWhiteSpace(key->chars()[0]) || srt::IsWhiteSpace(key->chars()[key->length - 1])))
                return false;
            if (!JsonTextKeysAreTrimmed(object->GetItem(i)))
                return false;
        }
    }
    else if (kvjson::JsonArray* array = node->AsArray())
    {
        for (int32_t i = 0; i < array->Count(); ++i)
            if (!JsonTextKeysAreTrimmed(array->GetItem(i)))
                return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!json_fuzz::StartJsonFuzzRuntime())
        std::abort();
    srt::String* text = srt::StringNewUTF16(reinterpret_cast<const char*>(data), size);
    kvjson::JsonNode* tree = nullptr;
    try
    {
        tree = kvjson::Json::Parse(text);
    }
    catch (const srt::ScriptException&)
    {
        return 0;
    }
    if (tree == nullptr)
        return 0;
    srt::String* compact = tree->ToString();
    srt::String* indented = tree->ToString(srt::StringNew("  "));
    if (!JsonTextKeysAreTrimmed(tree))
        return 0;
    const std::string outline = json_fuzz::Outline(tree);
    // Writing cannot fail, and what it writes is text the reader takes.
    if (json_fuzz::Outline(kvjson::Json::Parse(compact)) != outline ||
        json_fuzz::Outline(kvjson::Json::Parse(indented)) != outline)
        std::abort();
    return 0;
}
