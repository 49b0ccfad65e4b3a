#pragma once

// The JSON library's classes in a test image, script strings from UTF-8 and
// back, and the class and message of a raised script exception.
#include "Game/Json/JsonNode.h"

#include <functional>
#include <string>

namespace json_test
{
bool StartJsonRuntime();
srt::String* Text(const std::string& utf8);
std::string Utf8(srt::String* s);
// A new value node with that text.
kvjson::JsonNode* Value(const std::string& text);
struct Raised
{
    std::string className; // empty when nothing was raised
    std::string message;
};
Raised RaisedBy(const std::function<void()>& action);
// Member keys and value texts in order, as "key=text" (arrays as "[...]").
std::string Outline(kvjson::JsonNode* node);
} // namespace json_test
