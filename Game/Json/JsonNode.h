/*
 * Declares a node base whose operations default to doing nothing or returning empty results, and
 * the array, object, scalar and placeholder nodes that override what applies to them. Callers work
 * through the base, so a chain of lookups needs no casts. Scalars keep text alone; typed access
 * and the binary form both go through the same text functions, which is what lets a saved value
 * return with identical text. Loading builds a tree with the same Add calls that code uses, so the
 * rules for empty and repeated keys hold there as well.
 */
#pragma once

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/List.h"

#include <cstdint>

// A JSON document library: a tree of nodes built in code, read from and
// written to JSON text, and stored in a compact binary form in streams, files
// and Base64 text. Every scalar is held as its text and converted on access.
namespace kvjson
{
// Named ahead because the base returns pointers to both from AsArray and AsObject.
struct JsonArray;
struct JsonObject;

// The binary form's node tags.
enum class JsonBinaryTag : uint8_t
{
    // These numbers are stored in saved data, so an existing one must keep its meaning. A new kind
    // needs a new number, a case in ReadNode and a branch in the writer.
    Array = 1,
    Class = 2,
    Value = 3,
    IntValue = 4,
    DoubleValue = 5,
    BoolValue = 6,
    FloatValue = 7,
};

// Calls go to the plain names, and a node type changes its behaviour by defining the method of
// that name ending in _impl. A method it leaves out falls back to the base version.
struct JsonNode : srt::Object
{
    KV_CLASS(JsonNode);

    KV_VIRTUAL(void, Add, (srt::String * key, JsonNode* item), (key, item));
    KV_VIRTUAL(JsonNode*, GetItem, (int32_t index), (index));
    KV_VIRTUAL(void, SetItem, (int32_t index, JsonNode* value), (index, value));
    KV_VIRTUAL(JsonNode*, GetItemByKey, (srt::String * key), (key));
    KV_VIRTUAL(void, SetItemByKey, (srt::String * key, JsonNode* value), (key, value));
    KV_VIRTUAL(srt::String*, GetValue, (), ());
    KV_VIRTUAL(void, SetValue, (srt::String * value), (value));
    // The number of direct children; a scalar or placeholder reports 0. The tree writer stores
    // this count and then visits that many indexes.
    KV_VIRTUAL(int32_t, Count, (), ());
    KV_VIRTUAL(void, AddItem, (JsonNode * item), (item));
    KV_VIRTUAL(JsonNode*, RemoveKey, (srt::String * key), (key));
    KV_VIRTUAL(JsonNode*, RemoveAt, (int32_t index), (index));
    KV_VIRTUAL(JsonNode*, RemoveNode, (JsonNode * node), (node));
    KV_VIRTUAL(srt::Array<JsonNode*>*, Children, (), ());
    KV_VIRTUAL(srt::String*, ToCompactText, (), ());
    KV_VIRTUAL(srt::String*, ToIndentedText, (srt::String * prefix), (prefix));
    KV_VIRTUAL(int32_t, GetAsInt, (), ());
    KV_VIRTUAL(void, SetAsInt, (int32_t value), (value));
    KV_VIRTUAL(float, GetAsFloat, (), ());
    KV_VIRTUAL(void, SetAsFloat, (float value), (value));
    KV_VIRTUAL(double, GetAsDouble, (), ());
    KV_VIRTUAL(void, SetAsDouble, (double value), (value));
    KV_VIRTUAL(bool, GetAsBool, (), ());
    KV_VIRTUAL(void, SetAsBool, (bool value), (value));
    KV_VIRTUAL(JsonArray*, AsArray, (), ());
    KV_VIRTUAL(JsonObject*, AsObject, (), ());
    KV_VIRTUAL(void, Serialize, (srt::BinaryWriter * writer), (writer));

    // The overloads by key, by node and with a prefix share the script names above.
    JsonNode* GetItem(srt::String* key) { return GetItemByKey(key); }
    void SetItem(srt::String* key, JsonNode* value) { SetItemByKey(key, value); }
    // Passes through AddItem rather than straight to the keyed Add, because a placeholder has to
    // tell them apart: an item alone makes it an array, an item with a key an object.
    void Add(JsonNode* item) { AddItem(item); }
    JsonNode* Remove(srt::String* key) { return RemoveKey(key); }
    JsonNode* Remove(int32_t index) { return RemoveAt(index); }
    JsonNode* Remove(JsonNode* node) { return RemoveNode(node); }
    srt::String* ToString() { return ToCompactText(); }
    srt::String* ToString(srt::String* prefix) { return ToIndentedText(prefix); }

    // The empty defaults let container calls on a scalar pass without an error: the write is
    // dropped, and a lookup returns null rather than a placeholder, so a chain can't continue
    // through a scalar.
    void Add_impl(srt::String*, JsonNode*) {}
    JsonNode* GetItem_impl(int32_t) { return nullptr; }
    void SetItem_impl(int32_t, JsonNode*) {}
    JsonNode* GetItemByKey_impl(srt::String*) { return nullptr; }
    void SetItemByKey_impl(srt::String*, JsonNode*) {}
    srt::String* GetValue_impl();
    // Arrays and objects inherit this, so the typed setters, which end in SetValue, leave them
    // unchanged.
    void SetValue_impl(srt::String*) {}
    int32_t Count_impl() { return 0; }
    void AddItem_impl(JsonNode* item);
    JsonNode* RemoveKey_impl(srt::String*) { return nullptr; }
    JsonNode* RemoveAt_impl(int32_t) { return nullptr; }
    // Returns the node although nothing was removed, so the result is no proof of removal.
    JsonNode* RemoveNode_impl(JsonNode* node) { return node; }
    srt::Array<JsonNode*>* Children_impl();
    srt::String* ToCompactText_impl();
    srt::String* ToIndentedText_impl(srt::String* prefix);
    int32_t GetAsInt_impl();
    void SetAsInt_impl(int32_t value);
    float GetAsFloat_impl();
    void SetAsFloat_impl(float value);
    double GetAsDouble_impl();
    void SetAsDouble_impl(double value);
    bool GetAsBool_impl();
    void SetAsBool_impl(bool value);
    JsonArray* AsArray_impl();
    JsonObject* AsObject_impl();
    void Serialize_impl(srt::BinaryWriter*) {}
    srt::String* ToString_impl() { return ToCompactText(); }

    // Makes a scalar node; null becomes empty text. ToText is the way back and gives null for a
    // null node or a placeholder.
    static JsonNode* FromText(srt::String* text);
    static srt::String* ToText(JsonNode* node);
    static bool SameNode(JsonNode* a, JsonNode* b);
    static srt::String* Escape(srt::String* text);
    static JsonNode* Parse(srt::String* text);
    // Reads the binary form, not JSON text, which goes through Parse.
    static JsonNode* Deserialize(srt::BinaryReader* reader);

    void SaveToStream(srt::Stream* stream);
    static JsonNode* LoadFromStream(srt::Stream* stream);
    void SaveToFile(srt::String* fileName);
    static JsonNode* LoadFromFile(srt::String* fileName);
    srt::String* SaveToBase64();
    static JsonNode* LoadFromBase64(srt::String* text);
    void SaveToCompressedStream(srt::Stream* stream);
    void SaveToCompressedFile(srt::String* fileName);
    srt::String* SaveToCompressedBase64();
    static JsonNode* LoadFromCompressedStream(srt::Stream* stream);
    static JsonNode* LoadFromCompressedFile(srt::String* fileName);
    static JsonNode* LoadFromCompressedBase64(srt::String* text);

    // The texts the setters store; the binary form compares with them.
    static srt::String* IntText(int32_t value);
    // Changing the digits here also changes which tag the binary writer picks, since it compares
    // stored text with this result.
    static srt::String* FloatText(float value);
    static srt::String* DoubleText(double value);
    static srt::String* BoolText(bool value);
};

using JsonNodeList = srt::List<JsonNode*>;
using JsonMembers = srt::Dictionary<srt::String*, JsonNode*>;

// An ordered list of nodes. Keys have no meaning here: adding or setting by key appends, and a
// lookup by key gives a placeholder.
struct JsonArray : JsonNode
{
    KV_CLASS(JsonArray);
    JsonNodeList* list;

    void ctor();
    JsonNode* GetItem_impl(int32_t index);
    void SetItem_impl(int32_t index, JsonNode* value);
    JsonNode* GetItemByKey_impl(srt::String* key);
    void SetItemByKey_impl(srt::String* key, JsonNode* value);
    int32_t Count_impl() { return list->get_Count(); }
    void Add_impl(srt::String* key, JsonNode* item);
    JsonNode* RemoveAt_impl(int32_t index);
    JsonNode* RemoveNode_impl(JsonNode* node);
    srt::Array<JsonNode*>* Children_impl();
    srt::String* ToCompactText_impl();
    srt::String* ToIndentedText_impl(srt::String* prefix);
    void Serialize_impl(srt::BinaryWriter* writer);
};

// Members keep their insertion order: the dictionary's entries are in that
// order as long as nothing was removed, and removal rebuilds it.
struct JsonObject : JsonNode
{
    KV_CLASS(JsonObject);
    // Replaced by a new dictionary on each removal, so a reference to it must not be kept across
    // one.
    JsonMembers* members;

    void ctor();
    JsonNode* GetItem_impl(int32_t index);
    void SetItem_impl(int32_t index, JsonNode* value);
    JsonNode* GetItemByKey_impl(srt::String* key);
    void SetItemByKey_impl(srt::String* key, JsonNode* value);
    int32_t Count_impl() { return members->get_Count(); }
    void Add_impl(srt::String* key, JsonNode* item);
    JsonNode* RemoveKey_impl(srt::String* key);
    JsonNode* RemoveAt_impl(int32_t index);
    JsonNode* RemoveNode_impl(JsonNode* node);
    srt::Array<JsonNode*>* Children_impl();
    srt::String* ToCompactText_impl();
    srt::String* ToIndentedText_impl(srt::String* prefix);
    void Serialize_impl(srt::BinaryWriter* writer);

    // The key of member i in member order; null out of range.
    srt::String* KeyAt(int32_t index);

private:
    int32_t EntryOf(int32_t index); // the dictionary entry of member i, or -1
    // Leaves out the one member with this key and keeps the order of the rest.
    void RemoveEntry(srt::String* key);
};

// A scalar of whatever kind. The kind is not recorded: a value made from the number 5 and one made
// from the text `5` are alike, and both are saved as IntValue.
struct JsonValue : JsonNode
{
    KV_CLASS(JsonValue);
    // The node's whole state. Numbers are not cached, so each typed read parses this again.
    srt::String* text;

    void ctor(srt::String* value);
    void ctor_int(int32_t value) { text = IntText(value); }
    void ctor_float(float value) { text = FloatText(value); }
    void ctor_double(double value) { text = DoubleText(value); }
    void ctor_bool(bool value) { text = BoolText(value); }
    srt::String* GetValue_impl() { return text; }
    // Stores null as it comes, unlike ctor, so code that reads the text has to allow for null.
    void SetValue_impl(srt::String* value) { text = value; }
    srt::String* ToCompactText_impl();
    srt::String* ToIndentedText_impl(srt::String*) { return ToCompactText_impl(); }
    void Serialize_impl(srt::BinaryWriter* writer);
};

// Stands for a member or element that does not exist yet; writing through it
// adds it to its parent, once.
struct JsonLazyCreator : JsonNode
{
    KV_CLASS(JsonLazyCreator);
    // Null once a value has been added through this placeholder, which turns later writes into
    // no-ops.
    JsonNode* parent;
    // Null when the value is to be added without a name, as for an array element.
    srt::String* key;

    void ctor(JsonNode* node) { parent = node; }
    void ctor_key(JsonNode* node, srt::String* name)
    {
        parent = node;
        key = name;
    }
    // Every write and typed read of the placeholder ends here. The placeholder itself does not
    // turn into the new node, so a caller that kept it has to look the member up again.
    void Set(JsonNode* value);

    JsonNode* GetItem_impl(int32_t index);
    void SetItem_impl(int32_t index, JsonNode* value);
    // Looking further down changes nothing yet: it returns another placeholder with this one as
    // parent, and the tree grows when a value is written or read by type.
    JsonNode* GetItemByKey_impl(srt::String* name);
    void SetItemByKey_impl(srt::String* name, JsonNode* value);
    void Add_impl(srt::String* name, JsonNode* item);
    void AddItem_impl(JsonNode* item);
    srt::String* ToCompactText_impl();
    srt::String* ToIndentedText_impl(srt::String*) { return ToCompactText_impl(); }
    // The typed getters are writes as well: asking for a missing member's number or flag adds it
    // to the tree. GetValue, inherited from the base, returns empty text and adds nothing.
    int32_t GetAsInt_impl();
    void SetAsInt_impl(int32_t value);
    float GetAsFloat_impl();
    void SetAsFloat_impl(float value);
    double GetAsDouble_impl();
    void SetAsDouble_impl(double value);
    bool GetAsBool_impl();
    void SetAsBool_impl(bool value);
    JsonArray* AsArray_impl();
    JsonObject* AsObject_impl();
    bool Equals_impl(srt::Object* other);
    int32_t GetHashCode_impl();
};

// The static text entry.
struct Json : srt::Object
{
    KV_CLASS(Json);
    static JsonNode* Parse(srt::String* text) { return JsonNode::Parse(text); }
};

// Deeper nesting than this is refused by the parser and the binary reader.
inline constexpr int32_t kMaxJsonDepth = 512;

// Raises the library's errors (System.Exception with the message).
[[noreturn]] void RaiseJsonError(const char* message);

void RegisterJsonTypes(srt::ImageBuilder& image);
} // namespace kvjson
