/*
 * Moves script objects to bytes and back through TransferScriptFields, so that a test can compare
 * both sides. Write returns the bytes of an instance, ByteBuilder spells out the expected ones,
 * and Read and ReadConverting load bytes into another instance, the latter against a TypeTree from
 * BuildTypeTree. BuildTree copies such a tree into plain TreeNode values for ChildNames and Find.
 * The ScriptFields fixture must have started the runtime before New, Write or Read is called, and
 * its TearDown frees the engine objects and native curves.
 */
#pragma once

// What the script-field test files share: the engine value types of the test
// engine assembly, byte streams, type-tree views and the fixture with the
// runtime awake over all test images.

#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/List.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sfield_test
{
using namespace srt;
using scripting_test::EngineObject;
using scripting_test::GameObjectClass;
using scripting_test::MonoBehaviourClass;

// ---- Engine value types and markers of the engine assembly ----
struct Vector3
{
    KV_CLASS(Vector3);
    float x, y, z;
};
struct Vector2
{
    KV_CLASS(Vector2);
    float x, y;
};
struct Vector4
{
    KV_CLASS(Vector4);
    float x, y, z, w;
};
struct Quaternion
{
    KV_CLASS(Quaternion);
    float x, y, z, w;
};
struct Rect
{
    KV_CLASS(Rect);
    float x, y, width, height;
};
struct Bounds
{
    KV_CLASS(Bounds);
    Vector3 center;
    Vector3 extents;
};
struct Color
{
    KV_CLASS(Color);
    float r, g, b, a;
};
struct Matrix4x4
{
    KV_CLASS(Matrix4x4);
    // Held column by column: element (row, column) is m[column * 4 + row], while
    // ExpectedLayoutBytes expects the stream row by row.
    float m[16];
};
struct Color32
{
    KV_CLASS(Color32);
    uint8_t r, g, b, a;
};
struct LayerMask
{
    KV_CLASS(LayerMask);
    int32_t bits;
};
struct ScriptableObject : EngineObject
{
    KV_CLASS(ScriptableObject);
};
struct ISerializationCallbackReceiver : Interface
{
    KV_CLASS(ISerializationCallbackReceiver);
};
struct SerializeField : Attribute_
{
    KV_CLASS(SerializeField);
};
struct SerializePrivateVariables : Attribute_
{
    KV_CLASS(SerializePrivateVariables);
};
// A managed engine value object: its native value sits behind the header.
struct RectOffset : srt::Object
{
    KV_CLASS(RectOffset);
    IntPtr native;
    void ctor();
};

// Managed curve and gradient: native values owned by the test, freed after it.
extern std::vector<::AnimationCurve*> g_NativeCurves;
// The constructors below append to these two vectors, and TearDown deletes and clears them, so a
// wrapper must not free its own native value.
extern std::vector<::Gradient*> g_NativeGradients;
struct AnimationCurveObject : srt::Object
{
    KV_CLASS(AnimationCurveObject);
    IntPtr native;
    // Runs when a transfer fills a null curve field. New does not run it, so code that makes a
    // curve with New has to call ctor itself before Native is used.
    void ctor()
    {
        g_NativeCurves.push_back(new AnimationCurve());
        native.value = reinterpret_cast<intptr_t>(g_NativeCurves.back());
    }
    AnimationCurve& Native() { return *reinterpret_cast<AnimationCurve*>(native.value); }
};
struct GradientObject : srt::Object
{
    KV_CLASS(GradientObject);
    IntPtr native;
    void ctor()
    {
        g_NativeGradients.push_back(new Gradient());
        native.value = reinterpret_cast<intptr_t>(g_NativeGradients.back());
    }
};

// Declares the engine values and both game images once, before the runtime starts.
void DeclareScriptFieldTestImages();
// The game image of the command tests ("CommandGame.dll").
void RegisterScriptCommandGame(ImageBuilder& image);

// ---- Streams ----
using Bytes = std::vector<uint8_t>;

struct ByteBuilder
{
    Bytes bytes;
    // The type sets the width, which is why callers write int32_t{5} or uint8_t{1}. Bytes go out
    // in host order and without padding.
    template <class T> ByteBuilder& Put(T value)
    {
        const auto* p = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
        return *this;
    }
    // Pads with zeros to a multiple of 4, counted from the start of the buffer: 29 bytes become
    // 32, and 32 stay 32.
    ByteBuilder& Align()
    {
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        return *this;
    }
    // The length is passed in, so the text may hold a zero byte. A 3-byte text takes a 4-byte
    // count, 3 bytes and 1 byte of padding.
    ByteBuilder& Text(const char* text, size_t length)
    {
        Put(static_cast<int32_t>(length));
        bytes.insert(bytes.end(), text, text + length);
        return Align();
    }
    // A reference is 12 bytes: the 32-bit id, then a 64-bit zero. Ref(0) is the null reference.
    ByteBuilder& Ref(int32_t id) { return Put(id).Put(int64_t{0}); }
};

// Gives an object with zeroed fields whose constructor has not run: a Nested made here has value
// 0, while one that a transfer creates has 7.
template <class T> T* New()
{
    return reinterpret_cast<T*>(ScriptingObjectNew(ClassOf<T>()));
}

inline ScriptingObjectPtr AsScripting(void* object)
{
    return static_cast<ScriptingObjectPtr>(object);
}

// Writing can change the instance, as null class fields are filled with new objects; null strings,
// arrays and lists stay null.
inline Bytes Write(void* instance, MonoScriptCache* cache, uint32_t flags = 0)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(flags, -2);
    cursor.Begin(memory);
    TransferScriptFields(writer, AsScripting(instance), cache->klass, cache);
    cursor.End();
    Bytes bytes(memory.GetFileSize());
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = memory.GetBlocks()[i / BlockMemoryCacheWriter::kBlockSize][i % BlockMemoryCacheWriter::kBlockSize];
    return bytes;
}

// Over 16-byte blocks, so reads cross blocks.
struct BlockStorage
{
    // Goes to the next multiple of 16 above the size: 20 bytes give two blocks, 16 also give two
    // and 0 gives one, so the block list is never empty. The pointers are taken after resize,
    // which may move the data, and storage must not be resized later.
    explicit BlockStorage(const Bytes& bytes) : storage(bytes)
    {
        storage.resize(bytes.size() / 16 * 16 + 16);
        for (size_t i = 0; i < storage.size(); i += 16)
            blocks.push_back(storage.data() + i);
    }
    Bytes storage;
    std::vector<uint8_t*> blocks;
};

template <class Reader = BinaryStreamReader>
size_t Read(void* instance, MonoScriptCache* cache, const Bytes& bytes, uint32_t flags = 0)
{
    // The storage has to outlive the reader. The reader is told the real size, not the padded one,
    // so truncated input ends where the data ends.
    BlockStorage storage(bytes);
    MemoryCacherReadBlocks memory(storage.blocks.data(), bytes.size(), 16);
    Reader reader(flags);
    reader.GetCursor().Begin(memory, 0, bytes.size());
    TransferScriptFields(reader, AsScripting(instance), cache->klass, cache);
    return reader.GetCursor().End();
}

// The fields a class serializes, as its type tree names them.
struct TreeNode
{
    std::string name;
    std::string type;
    uint32_t meta;
    std::vector<TreeNode> children;
    int32_t version = 1;
    int32_t size = 0;
};
// Copies names, types and flags recursively, so the result stays valid after the TypeTree is gone;
// BuildTree returns it from a local tree.
inline TreeNode ToTreeNode(TypeTreeIterator it)
{
    TreeNode node{it.Name(), it.Type(), it->m_MetaFlag, {}, it->m_Version, it->m_ByteSize};
    for (TypeTreeIterator child = it.Children(); child; child = child.Next())
        node.children.push_back(ToTreeNode(child));
    return node;
}
inline void BuildTypeTree(void* instance, MonoScriptCache& cache, TypeTree& tree)
{
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.BeginTransfer("Base", "MonoBehaviour", nullptr, 0);
    TransferScriptFields(builder, AsScripting(instance), cache.klass, &cache);
    builder.EndTransfer();
}
inline TreeNode BuildTree(void* instance, MonoScriptCache& cache)
{
    TypeTree tree;
    BuildTypeTree(instance, cache, tree);
    return ToTreeNode(tree.Root());
}
// Reads against the stored tree; the bytes consumed.
inline size_t ReadConverting(void* instance, MonoScriptCache& cache, const TypeTree& stored, const Bytes& bytes,
                             uint32_t flags = 0)
{
    BlockStorage storage(bytes);
    MemoryCacherReadBlocks memory(storage.blocks.data(), bytes.size(), 16);
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(stored.Root(), 0, bytes.size(), flags, kMemDefault);
    cursor.Begin(memory, 0, bytes.size());
    ConversionFunction converter = nullptr;
    // EndTransfer is called only when the root was found; otherwise no field is touched.
    if (reader.BeginTransfer("Base", "MonoBehaviour", &converter, true) != ConvertingBinaryReader::kNotFound)
    {
        TransferScriptFields(reader, AsScripting(instance), cache.klass, &cache);
        reader.EndTransfer();
    }
    return cursor.End();
}
inline std::vector<std::string> ChildNames(const TreeNode& node)
{
    std::vector<std::string> names;
    for (const TreeNode& child : node.children)
        names.push_back(child.name);
    return names;
}
// Looks at direct children and returns the first match or null. The pointer goes into node, so
// that tree has to stay alive.
inline const TreeNode* Find(const TreeNode& node, const std::string& name)
{
    for (const TreeNode& child : node.children)
        if (child.name == name)
            return &child;
    return nullptr;
}

class ScriptFields : public scripting_test::MonoManagerTest
{
protected:
    void SetUp() override
    {
        DeclareScriptFieldTestImages();
        // Start-up registers the conversions once per process, while each
        // test's runtime cleans the statics up again: register them per test.
        RegisterAllConverters();
        MonoManagerTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so this one has to stop by
        // itself.
        if (HasFatalFailure())
            return;
        if (ClassOf<Vector3>() == nullptr)
            GTEST_SKIP() << "the runtime started without the test images";
        Awake({"KavelEngine.dll", "KavelEngineValues.dll", srt::kGameImageName, "CommandGame.dll"});
        ObjectScriptingHooks hooks;
        hooks.gcHandleNew = &ScriptingGCHandleNew;
        hooks.gcHandleFree = &ScriptingGCHandleFree;
        hooks.setCachedPtr = &ScriptingObjectSetCachedPtr;
        SetObjectScriptingHooks(&hooks);
    }
    void TearDown() override
    {
        // Objects go first, while the hooks are still installed. Slots that Destroy emptied are
        // null and are passed over.
        for (::Object* object : m_Objects)
            if (object != nullptr)
                DestroySingleObject(object);
        SetObjectScriptingHooks(nullptr);
        for (AnimationCurve* curve : g_NativeCurves)
            delete curve;
        for (Gradient* gradient : g_NativeGradients)
            delete gradient;
        // Emptied so that the next test does not delete the same pointers again.
        g_NativeCurves.clear();
        g_NativeGradients.clear();
        MonoManagerTest::TearDown();
    }

    // A live engine game object with its wrapper.
    GameObjectClass* MakeGameObject()
    {
        ::Object* object = ::Object::Produce(TestGameObject::kClassID);
        m_Objects.push_back(object);
        auto* wrapper = New<GameObjectClass>();
        // The link has to go both ways: from the wrapper to the engine object, and back so that
        // Destroy can find the object by its wrapper.
        ScriptingObjectSetCachedPtr(AsScripting(wrapper), object);
        object->SetManagedWrapper(AsScripting(wrapper));
        return wrapper;
    }
    // Destroys the engine object but leaves the managed wrapper, which is how tests get a
    // reference to a dead object. The slot is set to null so TearDown skips it, and a second call
    // for the same wrapper does nothing.
    void Destroy(GameObjectClass* wrapper)
    {
        for (::Object*& object : m_Objects)
            if (object != nullptr && object->GetManagedWrapper() == AsScripting(wrapper))
            {
                DestroySingleObject(object);
                object = nullptr;
            }
    }
    static InstanceID IdOf(GameObjectClass* wrapper) { return GetInstanceIDFromScriptingWrapper(AsScripting(wrapper)); }

    std::vector<::Object*> m_Objects;
};

} // namespace sfield_test
