/*
 * Registers the JSON classes with the script runtime under string names. Each RegisterClass
 * describes one class to its ClassBuilder, and RegisterJsonTypes adds those classes, the binary
 * tag enum and two generic types to one image. JsonNode and the four classes that extend it send
 * their overridable methods through one shared template, so their lists of virtuals cannot drift
 * apart. The strings are independent of the C++ names and sometimes differ from them; the compiler
 * does not compare the two.
 */
#include "Game/Json/JsonNode.h"

namespace kvjson
{
namespace
{
// The virtual operations every node class registers; a class's own members
// replace the base's.
template <class T> void RegisterNodeVirtuals(srt::ClassBuilder<T>& c)
{
    // The template keyword is needed because the type of c depends on T; without it the < after
    // virtual_method would be read as a comparison. &T::Add_impl is looked up in T and then in its
    // bases, so a class that declares no Add_impl of its own passes the inherited function.
    c.template virtual_method<&T::Add_impl>("Add");
    c.template virtual_method<&T::GetItem_impl>("GetItem");
    c.template virtual_method<&T::SetItem_impl>("SetItem");
    c.template virtual_method<&T::GetItemByKey_impl>("GetItemByKey");
    c.template virtual_method<&T::SetItemByKey_impl>("SetItemByKey");
    c.template virtual_method<&T::GetValue_impl>("GetValue");
    c.template virtual_method<&T::SetValue_impl>("SetValue");
    c.template virtual_method<&T::Count_impl>("Count");
    c.template virtual_method<&T::AddItem_impl>("AddItem");
    c.template virtual_method<&T::RemoveKey_impl>("RemoveKey");
    c.template virtual_method<&T::RemoveAt_impl>("RemoveAt");
    c.template virtual_method<&T::RemoveNode_impl>("RemoveNode");
    c.template virtual_method<&T::Children_impl>("Children");
    c.template virtual_method<&T::ToCompactText_impl>("ToCompactText");
    c.template virtual_method<&T::ToIndentedText_impl>("ToIndentedText");
    c.template virtual_method<&T::GetAsInt_impl>("GetAsInt");
    c.template virtual_method<&T::SetAsInt_impl>("SetAsInt");
    c.template virtual_method<&T::GetAsFloat_impl>("GetAsFloat");
    c.template virtual_method<&T::SetAsFloat_impl>("SetAsFloat");
    c.template virtual_method<&T::GetAsDouble_impl>("GetAsDouble");
    c.template virtual_method<&T::SetAsDouble_impl>("SetAsDouble");
    c.template virtual_method<&T::GetAsBool_impl>("GetAsBool");
    c.template virtual_method<&T::SetAsBool_impl>("SetAsBool");
    c.template virtual_method<&T::AsArray_impl>("AsArray");
    c.template virtual_method<&T::AsObject_impl>("AsObject");
    c.template virtual_method<&T::Serialize_impl>("Serialize");
    c.template virtual_method<&T::ToString_impl>("ToString");
}
} // namespace

void JsonNode::RegisterClass(srt::ClassBuilder<JsonNode>& c)
{
    RegisterNodeVirtuals(c);
    // op_Implicit is the .NET metadata name of an implicit conversion operator. FromText goes
    // under that name, while ToText keeps its own.
    c.method<&JsonNode::FromText>("op_Implicit");
    c.method<&JsonNode::ToText>("ToText");
    // op_Equality is the .NET name of the == operator. SameNode takes both nodes as arguments, so
    // null can be one side of the comparison.
    c.method<&JsonNode::SameNode>("op_Equality");
    c.method<&JsonNode::Escape>("Escape");
    c.method<&JsonNode::Parse>("Parse");
    c.method<&JsonNode::Deserialize>("Deserialize");
    c.method<&JsonNode::SaveToStream>("SaveToStream");
    c.method<&JsonNode::LoadFromStream>("LoadFromStream");
    c.method<&JsonNode::SaveToFile>("SaveToFile");
    c.method<&JsonNode::LoadFromFile>("LoadFromFile");
    c.method<&JsonNode::SaveToBase64>("SaveToBase64");
    c.method<&JsonNode::LoadFromBase64>("LoadFromBase64");
    // The compressed forms are registered like the rest, although calling them raises a "no
    // compressor" error, which JsonBinaryTests checks.
    c.method<&JsonNode::SaveToCompressedStream>("SaveToCompressedStream");
    c.method<&JsonNode::SaveToCompressedFile>("SaveToCompressedFile");
    c.method<&JsonNode::SaveToCompressedBase64>("SaveToCompressedBase64");
    c.method<&JsonNode::LoadFromCompressedStream>("LoadFromCompressedStream");
    c.method<&JsonNode::LoadFromCompressedFile>("LoadFromCompressedFile");
    c.method<&JsonNode::LoadFromCompressedBase64>("LoadFromCompressedBase64");
}

void JsonArray::RegisterClass(srt::ClassBuilder<JsonArray>& c)
{
    c.extends<JsonNode>();
    c.field<&JsonArray::list>("list");
    c.constructor<&JsonArray::ctor>();
    RegisterNodeVirtuals(c);
}

void JsonObject::RegisterClass(srt::ClassBuilder<JsonObject>& c)
{
    c.extends<JsonNode>();
    c.field<&JsonObject::members>("members");
    c.constructor<&JsonObject::ctor>();
    RegisterNodeVirtuals(c);
}

void JsonValue::RegisterClass(srt::ClassBuilder<JsonValue>& c)
{
    c.extends<JsonNode>();
    // The one registered field: numbers and booleans are kept as text too, so SetAsInt(-3) reads
    // back through GetValue as "-3".
    c.field<&JsonValue::text>("text");
    c.constructor<&JsonValue::ctor>();
    c.constructor<&JsonValue::ctor_int>();
    c.constructor<&JsonValue::ctor_float>();
    c.constructor<&JsonValue::ctor_double>();
    c.constructor<&JsonValue::ctor_bool>();
    RegisterNodeVirtuals(c);
}

void JsonLazyCreator::RegisterClass(srt::ClassBuilder<JsonLazyCreator>& c)
{
    c.extends<JsonNode>();
    // A placeholder remembers where it was looked up, so that a later read or write can add a real
    // node there: reading root->GetItem("x") as an int leaves x=0 in root.
    c.field<&JsonLazyCreator::parent>("parent");
    c.field<&JsonLazyCreator::key>("key");
    c.constructor<&JsonLazyCreator::ctor>();
    c.constructor<&JsonLazyCreator::ctor_key>();
    RegisterNodeVirtuals(c);
    // A placeholder equals null through its own Equals, and .NET expects a type that overrides
    // Equals to override GetHashCode with it.
    c.virtual_method<&JsonLazyCreator::Equals_impl>("Equals");
    c.virtual_method<&JsonLazyCreator::GetHashCode_impl>("GetHashCode");
}

void Json::RegisterClass(srt::ClassBuilder<Json>& c)
{
    // Abstract and sealed together are how .NET marks a static class: it can be neither
    // instantiated nor extended.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Json::Parse>("Parse");
}

void RegisterJsonTypes(srt::ImageBuilder& image)
{
    // Names and values are paired by hand, so a tag added to JsonBinaryTag is not registered until
    // it gets a line here.
    image.add_enum<JsonBinaryTag>("", "JsonBinaryTag",
                                  [](srt::EnumBuilder<JsonBinaryTag>& e)
                                  {
                                      e.value("Array", JsonBinaryTag::Array);
                                      e.value("Class", JsonBinaryTag::Class);
                                      e.value("Value", JsonBinaryTag::Value);
                                      e.value("IntValue", JsonBinaryTag::IntValue);
                                      e.value("DoubleValue", JsonBinaryTag::DoubleValue);
                                      e.value("BoolValue", JsonBinaryTag::BoolValue);
                                      e.value("FloatValue", JsonBinaryTag::FloatValue);
                                  });
    image.add<JsonNode>("", "JsonNode");
    image.add<JsonArray>("", "JsonArray");
    image.add<JsonObject>("", "JsonObject");
    image.add<JsonValue>("", "JsonValue");
    image.add<JsonLazyCreator>("", "JsonLazyCreator");
    image.add<Json>("", "Json");
    // The parser creates a JsonNodeList itself, as its stack of open containers.
    image.add_generic<JsonNodeList>();
    image.add_generic<JsonMembers>();
}
} // namespace kvjson
