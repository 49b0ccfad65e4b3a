// Reads a test script object (numbers, a string, lists and arrays, a nested
// class and a list of them, engine value types) from arbitrary bytes through
// the converting read, against an arbitrary stored type tree (the class's own
// when the input has none), and through the byte-swapped read. A damaged
// input must give the readers' errors, never a crash, a hang or a managed
// array out of proportion to the input.
//
// Input: mode byte (bit 0: big-endian for the converting read), node count
// and string-buffer size (16-bit little-endian each), the stored tree's nodes
// and names, then the object's bytes.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstring>
#include <vector>

namespace fuzz_script_fields
{
using namespace srt;

struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    IntPtr m_CachedPtr;
};
struct MonoBehaviour : EngineObject
{
    KV_CLASS(MonoBehaviour);
};
struct Vector3
{
    KV_CLASS(Vector3);
    float x, y, z;
};
struct Color32
{
    KV_CLASS(Color32);
    uint8_t r, g, b, a;
};
struct Part : srt::Object
{
    KV_CLASS(Part);
    int32_t id;
    String* label;
    Array<int16_t>* shorts;
};
struct Subject : MonoBehaviour
{
    KV_CLASS(Subject);
    bool flag;
    int32_t number;
    float ratio;
    int64_t wide;
    String* text;
    Array<uint8_t>* bytes;
    List<int32_t>* ints;
    Array<float>* floats;
    Array<String*>* names;
    Vector3 position;
    Color32 tint;
    Part* part;
    List<Part*>* parts;
};

void EngineObject::RegisterClass(ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr");
}
void MonoBehaviour::RegisterClass(ClassBuilder<MonoBehaviour>& c)
{
    c.extends<EngineObject>();
}
void Vector3::RegisterClass(ClassBuilder<Vector3>&) {}
void Color32::RegisterClass(ClassBuilder<Color32>&) {}
void Part::RegisterClass(ClassBuilder<Part>& c)
{
    c.flags(TypeSerializable);
    c.field<&Part::id>("id");
    c.field<&Part::label>("label");
    c.field<&Part::shorts>("shorts");
}
void Subject::RegisterClass(ClassBuilder<Subject>& c)
{
    c.extends<MonoBehaviour>();
    c.field<&Subject::flag>("flag");
    c.field<&Subject::number>("number");
    c.field<&Subject::ratio>("ratio");
    c.field<&Subject::wide>("wide");
    c.field<&Subject::text>("text");
    c.field<&Subject::bytes>("bytes");
    c.field<&Subject::ints>("ints");
    c.field<&Subject::floats>("floats");
    c.field<&Subject::names>("names");
    c.field<&Subject::position>("position");
    c.field<&Subject::tint>("tint");
    c.field<&Subject::part>("part");
    c.field<&Subject::parts>("parts");
}

void RegisterEngine(ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<MonoBehaviour>("KavelEngine", "MonoBehaviour");
    image.add<Vector3>("KavelEngine", "Vector3");
    image.add<Color32>("KavelEngine", "Color32");
}
void RegisterGame(ImageBuilder& image)
{
    image.add<Part>("Game", "Part");
    image.add<Subject>("Game", "Subject");
    image.add_generic<List<int32_t>>();
    image.add_generic<List<Part*>>();
}
const ImageRegistration kEngine[] = {&RegisterEngine};
const ImageRegistration kGame[] = {&RegisterGame};
} // namespace fuzz_script_fields

namespace
{
using fuzz_script_fields::Subject;

constexpr size_t kScriptFuzzHeaderSize = 5;

class ScriptFuzzAssemblies : public ScriptingManager
{
public:
    ScriptFuzzAssemblies() : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.dll"));
        m_AssemblyImages.push_back(ScriptingImageOpen(srt::kGameImageName));
    }
};

struct ScriptFuzzState
{
    MonoScriptCache* cache = nullptr;
    TypeTree* ownTree = nullptr;
};

ScriptFuzzState& StartScriptRuntime()
{
    static ScriptFuzzState state = []
    {
        InitializeQuietFuzzRuntime();
        DeclareImage("KavelEngine.dll", fuzz_script_fields::kEngine, 1);
        DeclareImage(srt::kGameImageName, fuzz_script_fields::kGame, 1);
        ScriptFuzzState s;
        if (!ScriptingStart("Kavel Root Domain"))
            return s;
        new ScriptFuzzAssemblies(); // lives until the process ends
        s.cache = new MonoScriptCache(srt::ClassOf<Subject>());
        s.ownTree = new TypeTree();
        Subject* sample = reinterpret_cast<Subject*>(ScriptingObjectNew(s.cache->klass));
        TypeTreeBuilder builder(0, *s.ownTree, nullptr, 0);
        builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
        TransferScriptFields(builder, static_cast<ScriptingObjectPtr>(static_cast<void*>(sample)), s.cache->klass,
                             s.cache);
        builder.EndTransfer();
        return s;
    }();
    return state;
}

ScriptingObjectPtr NewSubject(MonoScriptCache& cache)
{
    return ScriptingObjectNew(cache.klass);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptFuzzState& state = StartScriptRuntime();
    if (state.cache == nullptr || size < kScriptFuzzHeaderSize)
        return 0;
    const uint8_t mode = data[0];
    const size_t nodeCount = static_cast<size_t>(data[1] | (data[2] << 8));
    const size_t stringSize = static_cast<size_t>(data[3] | (data[4] << 8));
    const size_t treeBytes = nodeCount * sizeof(TypeTreeNode) + stringSize;
    if (size - kScriptFuzzHeaderSize < treeBytes)
        return 0;

    TypeTree fuzzedTree;
    const TypeTree* stored = state.ownTree;
    if (nodeCount != 0)
    {
        fuzzedTree.Nodes().resize_uninitialized(nodeCount);
        std::memcpy(fuzzedTree.Nodes().data(), data + kScriptFuzzHeaderSize, nodeCount * sizeof(TypeTreeNode));
        const uint8_t* strings = data + kScriptFuzzHeaderSize + nodeCount * sizeof(TypeTreeNode);
        fuzzedTree.StringBuffer().assign(reinterpret_cast<const char*>(strings),
                                         reinterpret_cast<const char*>(strings + stringSize));
        stored = &fuzzedTree;
    }
    const uint8_t* object = data + kScriptFuzzHeaderSize + treeBytes;
    const size_t objectSize = size - kScriptFuzzHeaderSize - treeBytes;
    FuzzBlocks blocks(object, objectSize);
    const uint32_t convertingFlags = (mode & 1) != 0 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;

    {
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(stored->Root(), 0, objectSize, convertingFlags, kMemDefault);
        cursor.Begin(blocks.Reader(), 0, objectSize);
        ScriptingObjectPtr target = NewSubject(*state.cache);
        if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != ConvertingBinaryReader::kNotFound)
        {
            TransferScriptFields(reader, target, state.cache->klass, state.cache);
            reader.EndTransfer();
        }
        cursor.End();
    }
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness);
        reader.GetCursor().Begin(blocks.Reader(), 0, objectSize);
        TransferScriptFields(reader, NewSubject(*state.cache), state.cache->klass, state.cache);
        reader.GetCursor().End();
    }
    return 0;
}
