/*
 * Gives the JSON tests their runtime and their text conversions, and reduces results to plain
 * strings that a test can compare. Trees become a one-line outline, and raised script exceptions
 * become a class name with a message.
 */
#include "Game/Json/Tests/JsonTestSupport.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <iterator>

namespace json_test
{
namespace
{
const srt::ImageRegistration kJsonTestImage[] = {&kvjson::RegisterJsonTypes};
// The comma expression lets the image be declared while static objects are initialised, ahead of
// the runtime start below; the flag exists to give that call a place to run.
const bool g_ImageAtStart = (srt::DeclareImage("JsonTests.dll", kJsonTestImage, std::size(kJsonTestImage)), true);
} // namespace

bool StartJsonRuntime()
{
    return g_ImageAtStart && scriptapi_test::StartScriptAPIRuntime();
}

srt::String* Text(const std::string& utf8)
{
    return srt::StringNewUTF16(utf8.data(), utf8.size());
}

std::string Utf8(srt::String* s)
{
    return s == nullptr ? std::string("<null>") : srt::StringToUTF8(s);
}

kvjson::JsonNode* Value(const std::string& text)
{
    return kvjson::JsonNode::FromText(Text(text));
}

// A ScriptException is turned into a result; another C++ exception passes through to the test
// framework.
Raised RaisedBy(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const srt::ScriptException& e)
    {
        return Raised{e.Get()->klass->name, srt::ExceptionGetMessage(e.Get())};
    }
    return Raised{};
}

std::string Outline(kvjson::JsonNode* node)
{
    using namespace kvjson;
    if (node == nullptr)
        return "<null>";
    if (JsonObject* object = node->AsObject())
    {
        std::string out = "{";
        for (int32_t i = 0; i < object->Count(); ++i)
            out += (i > 0 ? "," : "") + Utf8(object->KeyAt(i)) + "=" + Outline(object->GetItem(i));
        return out + "}";
    }
    if (JsonArray* array = node->AsArray())
    {
        std::string out = "[";
        for (int32_t i = 0; i < array->Count(); ++i)
            out += (i > 0 ? "," : "") + Outline(array->GetItem(i));
        return out + "]";
    }
    return Utf8(node->GetValue());
}
} // namespace json_test
