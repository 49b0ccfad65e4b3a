// The binary form of a node tree and its streams, files and Base64 texts.
#include "Game/Json/JsonNode.h"

#include "Platform/ScriptRuntime/Convert.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Platform/ScriptRuntime/TextIO.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>
#include <vector>

namespace kvjson
{
namespace
{
constexpr char kUnknownTag[] = "Error deserializing JSON. Unknown tag: ";
constexpr char kNoCompression[] = "Can't use compressed functions: no compressor is available";
constexpr char kBinaryTooDeep[] = "Error deserializing JSON. Nesting deeper than 512 levels";

bool SameText(srt::String* a, srt::String* b)
{
    return srt::EqualStrings(a, b, false);
}

// Picks the tag by round trip: a value goes out as a number or flag when the text made from it
// equals the stored text exactly, so reading gives the same text back. `42` becomes IntValue,
// `0.1` FloatValue, and `0.123456789` DoubleValue, since seven digits would make it `0.1234568`.
// `007` parses to 7 but matches none of the made texts and stays a Value, as does `True`, because
// case counts.
void SerializeValue(JsonValue* value, srt::BinaryWriter* writer)
{
    srt::String* t = value->text;
    const int32_t asInt = value->GetAsInt();
    if (SameText(JsonNode::IntText(asInt), t))
    {
        writer->Write(static_cast<uint8_t>(JsonBinaryTag::IntValue));
        writer->Write(asInt);
        return;
    }
    const float asFloat = value->GetAsFloat();
    if (SameText(JsonNode::FloatText(asFloat), t))
    {
        writer->Write(static_cast<uint8_t>(JsonBinaryTag::FloatValue));
        writer->Write(asFloat);
        return;
    }
    const double asDouble = value->GetAsDouble();
    if (SameText(JsonNode::DoubleText(asDouble), t))
    {
        writer->Write(static_cast<uint8_t>(JsonBinaryTag::DoubleValue));
        writer->Write(asDouble);
        return;
    }
    const bool asBool = value->GetAsBool();
    if (SameText(JsonNode::BoolText(asBool), t))
    {
        writer->Write(static_cast<uint8_t>(JsonBinaryTag::BoolValue));
        writer->Write(asBool);
        return;
    }
    writer->Write(static_cast<uint8_t>(JsonBinaryTag::Value));
    writer->Write(t);
}

// A pre-order walk with a stack of its own, so that a tree built deeper in
// code than the reader accepts still writes.
void SerializeTree(JsonNode* root, srt::BinaryWriter* writer)
{
    struct Frame
    {
        JsonNode* node;
        int32_t next;
    };
    std::vector<Frame> stack;
    // Writes a node's opening: a container gives its tag and count and gets a frame for its
    // children, a value is written whole. An object with the one member a = 1 comes out as tag 2,
    // count 1, key `a`, tag 4, number 1.
    auto begin = [&](JsonNode* node)
    {
        if (node == nullptr)
            return;
        const srt::Class* k = node->klass;
        if (k == srt::ClassOf<JsonArray>() || k == srt::ClassOf<JsonObject>())
        {
            writer->Write(
                static_cast<uint8_t>(k == srt::ClassOf<JsonArray>() ? JsonBinaryTag::Array : JsonBinaryTag::Class));
            writer->Write(node->Count());
            stack.push_back({node, 0});
        }
        else if (k == srt::ClassOf<JsonValue>())
            SerializeValue(static_cast<JsonValue*>(node), writer);
        else if (k != srt::ClassOf<JsonNode>() && k != srt::ClassOf<JsonLazyCreator>())
            node->Serialize(writer);
    };
    begin(root);
    while (!stack.empty())
    {
        Frame& frame = stack.back();
        if (frame.next >= frame.node->Count())
        {
            stack.pop_back();
            continue;
        }
        // The index moves on before the child is begun, so that once the child's own frame is
        // popped, this container continues with the following child.
        const int32_t i = frame.next++;
        JsonNode* child;
        if (frame.node->klass == srt::ClassOf<JsonArray>())
            child = static_cast<JsonArray*>(frame.node)->list->get_Item(i);
        else
        {
            auto* object = static_cast<JsonObject*>(frame.node);
            // The key goes out ahead of its node, the order in which ReadNode takes them.
            writer->Write(object->KeyAt(i));
            child = object->GetItem(i);
        }
        begin(child); // may grow the stack: `frame` is not used after this
    }
}

// A count from the data: every node takes at least one byte, so a count
// beyond the bytes left cannot be real and is refused before anything is made.
int32_t ReadCount(srt::BinaryReader* reader)
{
    // With 40 bytes left, a count of 41 raises and 40 passes. A negative count passes too and
    // gives an empty container, because the loops in ReadNode then don't run.
    const int32_t count = reader->ReadInt32();
    if (count > 0 && count > reader->Remaining())
        srt::Raise("System.IO", "EndOfStreamException", "Unable to read beyond the end of the stream.");
    return count;
}

// Reads one node and, by recursion, its children. The depth is the number of enclosing containers:
// one at depth 511 is read, one at 512 is refused, which bounds the use of the call stack. Scalars
// need no check, as they go no deeper.
JsonNode* ReadNode(srt::BinaryReader* reader, int32_t depth)
{
    const uint8_t tag = reader->ReadByte();
    switch (static_cast<JsonBinaryTag>(tag))
    {
    case JsonBinaryTag::Array:
    {
        if (depth >= kMaxJsonDepth)
            RaiseJsonError(kBinaryTooDeep);
        const int32_t count = ReadCount(reader);
        auto* array = kvapi::NewObject<JsonArray>();
        array->ctor();
        for (int32_t i = 0; i < count; ++i)
            array->Add(ReadNode(reader, depth + 1));
        return array;
    }
    case JsonBinaryTag::Class:
    {
        if (depth >= kMaxJsonDepth)
            RaiseJsonError(kBinaryTooDeep);
        const int32_t count = ReadCount(reader);
        auto* object = kvapi::NewObject<JsonObject>();
        object->ctor();
        for (int32_t i = 0; i < count; ++i)
        {
            // The key is read in a statement of its own, because C++ leaves the evaluation order
            // of call arguments open. A repeated key replaces the earlier member, so the object
            // can end up with fewer members than the count.
            srt::String* key = reader->ReadString();
            object->Add(key, ReadNode(reader, depth + 1));
        }
        return object;
    }
    case JsonBinaryTag::Value:
        return JsonNode::FromText(reader->ReadString());
    // Numbers and flags are turned back into text by the functions SerializeValue compared with;
    // changing those on one side alone would alter loaded texts.
    case JsonBinaryTag::IntValue:
        return JsonNode::FromText(JsonNode::IntText(reader->ReadInt32()));
    case JsonBinaryTag::DoubleValue:
        return JsonNode::FromText(JsonNode::DoubleText(reader->ReadDouble()));
    case JsonBinaryTag::BoolValue:
        return JsonNode::FromText(JsonNode::BoolText(reader->ReadBoolean()));
    case JsonBinaryTag::FloatValue:
        return JsonNode::FromText(JsonNode::FloatText(reader->ReadSingle()));
    }
    RaiseJsonError((std::string(kUnknownTag) + std::to_string(tag)).c_str());
}

// Gives `saves/town` for `saves/town/a.json`, and null for `a.json` or `/a.json`, where there is
// no folder to create. Just the forward slash separates.
srt::String* DirectoryOf(srt::String* path)
{
    const int32_t slash = srt::Str(path)->LastIndexOf(u'/');
    return slash > 0 ? srt::Str(path)->Substring(0, slash) : nullptr;
}
} // namespace

void JsonArray::Serialize_impl(srt::BinaryWriter* writer)
{
    SerializeTree(this, writer);
}
void JsonObject::Serialize_impl(srt::BinaryWriter* writer)
{
    SerializeTree(this, writer);
}
void JsonValue::Serialize_impl(srt::BinaryWriter* writer)
{
    SerializeValue(this, writer);
}

JsonNode* JsonNode::Deserialize(srt::BinaryReader* reader)
{
    return ReadNode(reader, 0);
}

// The writer is not closed here: SaveToBase64 goes on using the stream, and SaveToFile closes its
// file itself.
void JsonNode::SaveToStream(srt::Stream* stream)
{
    auto* writer = kvapi::NewObject<srt::BinaryWriter>();
    writer->ctor(stream);
    Serialize(writer);
}

// Reads a single tree from the stream's current position. The reader is closed on success and on
// failure, so a caller must not count on reading further from the stream; LoadFromFile leaves its
// closing to this method.
JsonNode* JsonNode::LoadFromStream(srt::Stream* stream)
{
    auto* reader = kvapi::NewObject<srt::BinaryReader>();
    reader->ctor(stream);
    JsonNode* node;
    try
    {
        node = Deserialize(reader);
    }
    catch (...)
    {
        reader->Close();
        throw;
    }
    reader->Close();
    return node;
}

void JsonNode::SaveToFile(srt::String* fileName)
{
    if (fileName == nullptr)
        srt::RaiseArgumentNull("path");
    // The folder has to exist before the open, since OpenOrCreate makes a missing file but not a
    // missing folder.
    if (srt::String* folder = DirectoryOf(fileName))
        srt::Directory::CreateDirectory(folder);
    auto* file = kvapi::NewObject<srt::FileStream>();
    file->ctor_access(fileName, srt::FileMode::OpenOrCreate, srt::FileAccess::Write);
    try
    {
        SaveToStream(file);
    }
    catch (...)
    {
        file->Close();
        throw;
    }
    file->Close();
}

JsonNode* JsonNode::LoadFromFile(srt::String* fileName)
{
    if (fileName == nullptr)
        srt::RaiseArgumentNull("path");
    auto* file = kvapi::NewObject<srt::FileStream>();
    file->ctor_share(fileName, srt::FileMode::Open, srt::FileAccess::Read, srt::FileShare::Read);
    return LoadFromStream(file);
}

srt::String* JsonNode::SaveToBase64()
{
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor();
    SaveToStream(memory);
    memory->set_Position(0);
    return srt::Convert::ToBase64String(memory->ToArray());
}

JsonNode* JsonNode::LoadFromBase64(srt::String* text)
{
    srt::Array<uint8_t>* bytes = srt::Convert::FromBase64String(text);
    auto* memory = kvapi::NewObject<srt::MemoryStream>();
    memory->ctor_capacity(static_cast<int32_t>(bytes->Length()));
    memory->WriteBytes(bytes->data(), static_cast<int32_t>(bytes->Length()));
    // Writing left the position at the end, where the reader would find no bytes.
    memory->set_Position(0);
    return LoadFromStream(memory);
}

// The compressed variants keep their places in the interface but raise in each case. Those with a
// result need no return statement, because RaiseJsonError is declared noreturn.
void JsonNode::SaveToCompressedStream(srt::Stream*)
{
    RaiseJsonError(kNoCompression);
}
void JsonNode::SaveToCompressedFile(srt::String*)
{
    RaiseJsonError(kNoCompression);
}
srt::String* JsonNode::SaveToCompressedBase64()
{
    RaiseJsonError(kNoCompression);
}
JsonNode* JsonNode::LoadFromCompressedStream(srt::Stream*)
{
    RaiseJsonError(kNoCompression);
}
JsonNode* JsonNode::LoadFromCompressedFile(srt::String*)
{
    RaiseJsonError(kNoCompression);
}
JsonNode* JsonNode::LoadFromCompressedBase64(srt::String*)
{
    RaiseJsonError(kNoCompression);
}
} // namespace kvjson
