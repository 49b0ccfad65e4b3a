#pragma once

// What the script benchmarks share: the engine's wrapper classes of a
// small engine assembly, a script manager over the benchmark assemblies, and
// the write of one object's fields into bytes.

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"

#include <cstdint>
#include <vector>

namespace bench_script
{
struct EngineObject : srt::Object
{
    KV_CLASS(EngineObject);
    srt::IntPtr m_CachedPtr;
};
struct Component : EngineObject
{
    KV_CLASS(Component);
};
struct Behaviour : Component
{
    KV_CLASS(Behaviour);
};
struct MonoBehaviour : Behaviour
{
    KV_CLASS(MonoBehaviour);
};

inline void EngineObject::RegisterClass(srt::ClassBuilder<EngineObject>& c)
{
    c.field<&EngineObject::m_CachedPtr>("m_CachedPtr");
}
inline void Component::RegisterClass(srt::ClassBuilder<Component>& c)
{
    c.extends<EngineObject>();
}
inline void Behaviour::RegisterClass(srt::ClassBuilder<Behaviour>& c)
{
    c.extends<Component>();
}
inline void MonoBehaviour::RegisterClass(srt::ClassBuilder<MonoBehaviour>& c)
{
    c.extends<Behaviour>();
}

// The wrapper classes under their engine names.
inline void AddEngineBases(srt::ImageBuilder& image)
{
    image.add<EngineObject>("KavelEngine", "Object");
    image.add<Component>("KavelEngine", "Component");
    image.add<Behaviour>("KavelEngine", "Behaviour");
    image.add<MonoBehaviour>("KavelEngine", "MonoBehaviour");
}

// Finds classes in the two benchmark assemblies, as the engine's script
// manager does in the assemblies it loaded.
class BenchAssemblies : public ScriptingManager
{
public:
    BenchAssemblies() : ScriptingManager(kMemBaseObject, kCreateObjectDefault)
    {
        m_AssemblyImages.push_back(ScriptingImageOpen("KavelEngine.dll"));
        m_AssemblyImages.push_back(ScriptingImageOpen(srt::kGameImageName));
    }
};

// This thread as the main thread, the runtime statics and the script runtime
// over the engine and game images.
inline bool StartBenchScriptImages(const srt::ImageRegistration* engine, const srt::ImageRegistration* game)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    srt::DeclareImage("KavelEngine.dll", engine, 1);
    srt::DeclareImage(srt::kGameImageName, game, 1);
    return ScriptingStart("Kavel Root Domain");
}

// The same and a script manager over the images (it lives until the process
// ends).
inline bool StartBenchScriptRuntime(const srt::ImageRegistration* engine, const srt::ImageRegistration* game)
{
    if (!StartBenchScriptImages(engine, game))
        return false;
    new BenchAssemblies();
    return true;
}

// The fields of one object as the write kind lays them out.
inline std::vector<uint8_t> WriteScriptFieldBytes(void* object, MonoScriptCache& cache)
{
    BlockMemoryCacheWriter memory(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
    cursor.Begin(memory);
    TransferScriptFields(writer, static_cast<ScriptingObjectPtr>(object), cache.klass, &cache);
    cursor.End();
    std::vector<uint8_t> out(memory.GetFileSize());
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = memory.GetBlocks()[i / BlockMemoryCacheWriter::kBlockSize][i % BlockMemoryCacheWriter::kBlockSize];
    return out;
}
} // namespace bench_script
