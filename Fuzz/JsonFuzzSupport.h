/*
 * Starts the script runtime on demand and turns a parsed tree into one string, so two trees can be
 * compared with a plain string comparison. A target calls StartJsonFuzzRuntime before it creates
 * or parses anything, then passes each tree to Outline.
 */
#pragma once

// The JSON library's fuzz targets: the runtime with the library's classes,
// and an outline of a tree (keys and texts in order) to compare trees by.
#include "Game/Json/JsonNode.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <string>

namespace json_fuzz
{
inline bool StartJsonFuzzRuntime()
{
    // The lambda runs on the first call only, so a failed start is remembered and never retried.
    static const bool started = []
    {
        // Static storage keeps the array valid after the lambda returns.
        static const srt::ImageRegistration image[] = {&kvjson::RegisterJsonTypes};
        // Both images are declared before Start runs.
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(srt::kGameImageName, image, 1);
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

// Recurses depth first, so an object holding key a with an array of the text b becomes
// {a=["b",],}.
inline void AppendOutline(std::string& out, kvjson::JsonNode* node)
{
    if (node == nullptr)
    {
        out += "<null>";
        return;
    }
    if (kvjson::JsonObject* object = node->AsObject())
    {
        out += '{';
        for (int32_t i = 0; i < object->Count(); ++i)
        {
            out += srt::StringToUTF8(object->KeyAt(i));
            out += '=';
            AppendOutline(out, object->GetItem(i));
            out += ',';
        }
        out += '}';
    }
    else if (kvjson::JsonArray* array = node->AsArray())
    {
        out += '[';
        for (int32_t i = 0; i < array->Count(); ++i)
        {
            AppendOutline(out, array->GetItem(i));
            out += ',';
        }
        out += ']';
    }
    else
    {
        out += '"';
        out += srt::StringToUTF8(node->GetValue());
        out += '"';
    }
}

inline std::string Outline(kvjson::JsonNode* node)
{
    std::string out;
    AppendOutline(out, node);
    return out;
}
} // namespace json_fuzz
