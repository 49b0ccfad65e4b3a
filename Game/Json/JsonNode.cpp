/*
 * Builds and changes the node tree, and converts scalars between their text and numbers or flags.
 * The base node supplies the conversions on top of GetValue and SetValue, and arrays and objects
 * keep their children in a list or a dictionary. Asking an array or, by key, an object for a
 * missing child gives a placeholder that remembers its parent. The first write through it, or a
 * typed read, builds the needed node and adds it to that parent, which may be a placeholder too,
 * so a whole path appears from the inside out.
 */
#include "Game/Json/JsonNode.h"

#include "Platform/ScriptRuntime/Convert.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>

namespace kvjson
{
namespace
{
srt::String* Ascii(const std::string& text)
{
    return srt::StringNewUTF16(text.data(), text.size());
}
srt::String* Empty()
{
    return srt::StringFromUTF16(u"", 0);
}
bool IsEmpty(srt::String* s)
{
    return s == nullptr || s->length == 0;
}

// A null key marks a placeholder whose value is to be added to the parent without a key.
JsonLazyCreator* NewLazy(JsonNode* parent, srt::String* key)
{
    auto* lazy = kvapi::NewObject<JsonLazyCreator>();
    lazy->ctor_key(parent, key);
    return lazy;
}
JsonValue* NewValue(srt::String* text)
{
    auto* value = kvapi::NewObject<JsonValue>();
    value->ctor(text);
    return value;
}

// A floating-point text in the invariant culture: sign, '.', exponent, and
// ',' group separators in the integer part.
template <class N> N ParseFloating(srt::String* text)
{
    // Tries the text as it is, then once more without group separators: `1,234.5` becomes
    // `1234.5`. Group sizes are not checked, so `12,3` reads as 123. Null or unreadable text gives
    // zero.
    N value{};
    if (text == nullptr)
        return value;
    if (srt::TryParse<N>(text, value))
        return value;
    std::u16string units(text->chars(), static_cast<size_t>(text->length));
    std::u16string cleaned;
    bool inInteger = true;
    bool sawDigit = false;
    for (char16_t c : units)
    {
        if (c == u'.' || c == u'e' || c == u'E')
            inInteger = false;
        if (c >= u'0' && c <= u'9' && inInteger)
            sawDigit = true;
        // A group separator stands between digits of the integer part.
        if (c == u',' && inInteger && sawDigit)
            continue;
        cleaned.push_back(c);
    }
    // Equal lengths mean no separator was dropped, so a second try would fail like the first.
    if (cleaned.size() == units.size())
        return N{};
    if (!srt::TryParse<N>(srt::StringFromUTF16(cleaned.data(), cleaned.size()), value))
        return N{};
    return value;
}
} // namespace

void RaiseJsonError(const char* message)
{
    srt::Raise("System", "Exception", message);
}

// ---- Base ---------------------------------------------------------------------------------------

srt::String* JsonNode::GetValue_impl()
{
    return Empty();
}

// The empty key is ignored by an array, while an object replaces it with a newly made one.
void JsonNode::AddItem_impl(JsonNode* item)
{
    Add(Empty(), item);
}

srt::Array<JsonNode*>* JsonNode::Children_impl()
{
    return kvapi::NewArray<JsonNode*>(0);
}

// Text that does not parse gives 0, which a caller can't tell from a stored 0.
int32_t JsonNode::GetAsInt_impl()
{
    int32_t value = 0;
    return srt::TryParse<int32_t>(GetValue(), value) ? value : 0;
}
void JsonNode::SetAsInt_impl(int32_t value)
{
    SetValue(IntText(value));
}
float JsonNode::GetAsFloat_impl()
{
    return ParseFloating<float>(GetValue());
}
void JsonNode::SetAsFloat_impl(float value)
{
    SetValue(FloatText(value));
}
double JsonNode::GetAsDouble_impl()
{
    return ParseFloating<double>(GetValue());
}
void JsonNode::SetAsDouble_impl(double value)
{
    SetValue(DoubleText(value));
}
// `true` and `false` are matched without regard to case or surrounding blanks. Other text counts
// as true unless it has no characters, so `0` and `no` are both true.
bool JsonNode::GetAsBool_impl()
{
    srt::String* text = GetValue();
    if (text == nullptr)
        return false;
    srt::String* trimmed = srt::Str(text)->Trim();
    if (srt::EqualStrings(trimmed, BoolText(true), true))
        return true;
    if (srt::EqualStrings(trimmed, BoolText(false), true))
        return false;
    return text->length > 0;
}
void JsonNode::SetAsBool_impl(bool value)
{
    SetValue(BoolText(value));
}
// Compares the exact class and never converts: a scalar or object gives null. The placeholder
// overrides this and makes an array.
JsonArray* JsonNode::AsArray_impl()
{
    return klass == srt::ClassOf<JsonArray>() ? static_cast<JsonArray*>(this) : nullptr;
}
JsonObject* JsonNode::AsObject_impl()
{
    return klass == srt::ClassOf<JsonObject>() ? static_cast<JsonObject*>(this) : nullptr;
}

JsonNode* JsonNode::FromText(srt::String* text)
{
    return NewValue(text);
}
srt::String* JsonNode::ToText(JsonNode* node)
{
    return SameNode(node, nullptr) ? nullptr : node->GetValue();
}
// Lets a placeholder pass for null, so that a missing member tests as absent. The order of
// arguments matters: the placeholder is recognised just as the first one, against a null second.
bool JsonNode::SameNode(JsonNode* a, JsonNode* b)
{
    if (b == nullptr && a != nullptr && a->klass == srt::ClassOf<JsonLazyCreator>())
        return true;
    return a == b;
}

srt::String* JsonNode::IntText(int32_t value)
{
    return Ascii(std::to_string(value));
}
// Seven significant digits, so the text can hold less than the value had: 1.23456789f is kept as
// `1.234568`. DoubleText does the same with fifteen.
srt::String* JsonNode::FloatText(float value)
{
    return Ascii(srt::FloatGeneralText(value, 7));
}
srt::String* JsonNode::DoubleText(double value)
{
    return Ascii(srt::FloatGeneralText(value, 15));
}
srt::String* JsonNode::BoolText(bool value)
{
    return value ? Ascii("true") : Ascii("false");
}

// ---- Array --------------------------------------------------------------------------------------

void JsonArray::ctor()
{
    list = kvapi::NewObject<JsonNodeList>();
    list->ctor();
}
// An index out of range gives a placeholder without a position: writing through index 5 of a
// two-element array appends the value as index 2.
JsonNode* JsonArray::GetItem_impl(int32_t index)
{
    if (index >= 0 && index < list->get_Count())
        return list->get_Item(index);
    return NewLazy(this, nullptr);
}
void JsonArray::SetItem_impl(int32_t index, JsonNode* value)
{
    if (index >= 0 && index < list->get_Count())
        list->set_Item(index, value);
    else
        list->Add(value);
}
JsonNode* JsonArray::GetItemByKey_impl(srt::String*)
{
    return NewLazy(this, nullptr);
}
void JsonArray::SetItemByKey_impl(srt::String*, JsonNode* value)
{
    list->Add(value);
}
void JsonArray::Add_impl(srt::String*, JsonNode* item)
{
    list->Add(item);
}
JsonNode* JsonArray::RemoveAt_impl(int32_t index)
{
    if (index < 0 || index >= list->get_Count())
        return nullptr;
    JsonNode* removed = list->get_Item(index);
    list->RemoveAt(index);
    return removed;
}
// Removes the first entry that is this very node, and returns the node whether or not it was
// found; the object's version returns null when it finds nothing.
JsonNode* JsonArray::RemoveNode_impl(JsonNode* node)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i) == node)
        {
            list->RemoveAt(i);
            break;
        }
    return node;
}
// Copies the list, so a caller may add or remove elements while going through the result.
srt::Array<JsonNode*>* JsonArray::Children_impl()
{
    const int32_t n = list->get_Count();
    auto* children = kvapi::NewArray<JsonNode*>(n);
    for (int32_t i = 0; i < n; ++i)
        children->data()[i] = list->get_Item(i);
    return children;
}

// ---- Object -------------------------------------------------------------------------------------

void JsonObject::ctor()
{
    members = kvapi::NewObject<JsonMembers>();
    members->ctor();
}
int32_t JsonObject::EntryOf(int32_t index)
{
    // Removal rebuilds the dictionary, so its entries are dense and in member order.
    return index >= 0 && index < members->get_Count() ? index : -1;
}
srt::String* JsonObject::KeyAt(int32_t index)
{
    const int32_t entry = EntryOf(index);
    return entry < 0 ? nullptr : members->_keys->data()[entry];
}
JsonNode* JsonObject::GetItem_impl(int32_t index)
{
    const int32_t entry = EntryOf(index);
    return entry < 0 ? nullptr : members->_values->data()[entry];
}
// Goes through the key of the existing entry; an index out of range is ignored here, whereas an
// array appends.
void JsonObject::SetItem_impl(int32_t index, JsonNode* value)
{
    const int32_t entry = EntryOf(index);
    if (entry >= 0)
        members->set_Item(members->_keys->data()[entry], value);
}
// A missing key gives a placeholder bound to it, so a later write adds the member under that name.
// A null key is kept away from the lookup.
JsonNode* JsonObject::GetItemByKey_impl(srt::String* key)
{
    JsonNode* value = nullptr;
    if (key != nullptr && members->TryGetValue(key, value))
        return value;
    return NewLazy(this, key);
}
void JsonObject::SetItemByKey_impl(srt::String* key, JsonNode* value)
{
    Add(key, value);
}
// A null or empty key is replaced with a new GUID, so such items don't overwrite one another. A
// key already present gets the new value instead of raising.
void JsonObject::Add_impl(srt::String* key, JsonNode* item)
{
    if (IsEmpty(key))
        key = srt::Guid::NewGuid();
    members->set_Item(key, item);
}
// Copies the remaining members into a new dictionary, because removing in place would leave a gap
// that a later addition could fill, breaking the match between index and entry that EntryOf relies
// on. Each removal therefore costs a pass over the members.
void JsonObject::RemoveEntry(srt::String* key)
{
    auto* rebuilt = kvapi::NewObject<JsonMembers>();
    rebuilt->ctor();
    for (const auto& entry : *members)
        if (!srt::EqualStrings(entry.key, key, false))
            rebuilt->Add(entry.key, entry.value);
    members = rebuilt;
}
JsonNode* JsonObject::RemoveKey_impl(srt::String* key)
{
    JsonNode* value = nullptr;
    if (key == nullptr || !members->TryGetValue(key, value))
        return nullptr;
    RemoveEntry(key);
    return value;
}
JsonNode* JsonObject::RemoveAt_impl(int32_t index)
{
    const int32_t entry = EntryOf(index);
    if (entry < 0)
        return nullptr;
    // Taken before the removal, after which the same index names the following member.
    JsonNode* value = members->_values->data()[entry];
    RemoveEntry(members->_keys->data()[entry]);
    return value;
}
JsonNode* JsonObject::RemoveNode_impl(JsonNode* node)
{
    for (const auto& entry : *members)
        if (SameNode(entry.value, node))
        {
            // The loop must end here: `members` now points to the rebuilt dictionary, while the
            // loop still walks the old one.
            RemoveEntry(entry.key);
            return node;
        }
    return nullptr;
}
srt::Array<JsonNode*>* JsonObject::Children_impl()
{
    return members->get_Values();
}

// ---- Value --------------------------------------------------------------------------------------

void JsonValue::ctor(srt::String* value)
{
    text = value != nullptr ? value : Empty();
}

// ---- Lazy placeholder ---------------------------------------------------------------------------

void JsonLazyCreator::Set(JsonNode* value)
{
    JsonNode* target = parent;
    if (target == nullptr)
        return;
    // Cleared before the add, so a second write through the same placeholder does nothing.
    parent = nullptr;
    if (key == nullptr)
        target->Add(value);
    else
        target->Add(key, value);
}
JsonNode* JsonLazyCreator::GetItem_impl(int32_t)
{
    return NewLazy(this, nullptr);
}
// The index is ignored: the value becomes the first element of a new array.
void JsonLazyCreator::SetItem_impl(int32_t, JsonNode* value)
{
    auto* array = kvapi::NewObject<JsonArray>();
    array->ctor();
    array->Add(value);
    Set(array);
}
JsonNode* JsonLazyCreator::GetItemByKey_impl(srt::String* name)
{
    return NewLazy(this, name);
}
void JsonLazyCreator::SetItemByKey_impl(srt::String* name, JsonNode* value)
{
    auto* object = kvapi::NewObject<JsonObject>();
    object->ctor();
    object->Add(name, value);
    Set(object);
}
void JsonLazyCreator::Add_impl(srt::String* name, JsonNode* item)
{
    SetItemByKey_impl(name, item);
}
void JsonLazyCreator::AddItem_impl(JsonNode* item)
{
    SetItem_impl(0, item);
}
srt::String* JsonLazyCreator::ToCompactText_impl()
{
    return Empty();
}
// Reading has a side effect: the missing member is added to its parent with the text `0`. The
// other typed getters do likewise with their own zero or `false`.
int32_t JsonLazyCreator::GetAsInt_impl()
{
    Set(NewValue(IntText(0)));
    return 0;
}
void JsonLazyCreator::SetAsInt_impl(int32_t value)
{
    Set(NewValue(IntText(value)));
}
float JsonLazyCreator::GetAsFloat_impl()
{
    Set(NewValue(FloatText(0.0f)));
    return 0.0f;
}
void JsonLazyCreator::SetAsFloat_impl(float value)
{
    Set(NewValue(FloatText(value)));
}
double JsonLazyCreator::GetAsDouble_impl()
{
    Set(NewValue(DoubleText(0.0)));
    return 0.0;
}
void JsonLazyCreator::SetAsDouble_impl(double value)
{
    Set(NewValue(DoubleText(value)));
}
bool JsonLazyCreator::GetAsBool_impl()
{
    Set(NewValue(BoolText(false)));
    return false;
}
void JsonLazyCreator::SetAsBool_impl(bool value)
{
    Set(NewValue(BoolText(value)));
}
// The returned array is part of the tree if this is the placeholder's first write; after that Set
// does nothing and the new array stands alone.
JsonArray* JsonLazyCreator::AsArray_impl()
{
    auto* array = kvapi::NewObject<JsonArray>();
    array->ctor();
    Set(array);
    return array;
}
JsonObject* JsonLazyCreator::AsObject_impl()
{
    auto* object = kvapi::NewObject<JsonObject>();
    object->ctor();
    Set(object);
    return object;
}
// Equal to null, like SameNode, and otherwise just to itself: two placeholders for the same member
// differ.
bool JsonLazyCreator::Equals_impl(srt::Object* other)
{
    return other == nullptr || other == this;
}
int32_t JsonLazyCreator::GetHashCode_impl()
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(this) >> 4);
}
} // namespace kvjson
