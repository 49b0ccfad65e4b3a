// Reads a renderer's fields from arbitrary bytes through the plain,
// byte-swapped and converting readers (the converting one against the
// class's own type tree), then runs the load-time check and the operations
// that read the remap, the materials and the sorting layer, and writes it
// back. Damaged counts and values must give a usable renderer, never a read
// or write outside its arrays.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

namespace
{
// The smallest drawable: no bounds of its own.
class FuzzRenderer : public Renderer
{
public:
    using Super = Renderer;
    static constexpr int32_t kClassID = 254;
    static inline ClassType s_ClassType;

    FuzzRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        if (Object::GetClassType(Renderer::kClassID) == nullptr)
            Renderer::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Renderer::s_ClassType, "FuzzRenderer",
                                  static_cast<int32_t>(sizeof(FuzzRenderer)), &ConstructObjectOfClass<FuzzRenderer>,
                                  false);
    }
};

bool StartRendererFuzzRuntime()
{
    StartManagerClassesFuzzRuntime({
        {Component::kClassID, &Component::RegisterClass},
        {TagManager::kClassID, &TagManager::RegisterClass},
        {FuzzRenderer::kClassID, &FuzzRenderer::RegisterClass},
    });
    auto* tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, tags);
    return true;
}

constexpr uint32_t kRendererFuzzFlags = kTransferSkipGameObjectReference;

void UseFuzzRenderer(FuzzRenderer& renderer)
{
    renderer.CheckConsistency();
    for (int32_t i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        volatile int32_t subMesh = renderer.GetSubMeshIndex(i);
        volatile InstanceID material = renderer.GetMaterial(i);
        (void)subMesh;
        (void)material;
    }
    renderer.GetSortingLayerName();
    renderer.SetSortingLayerID(static_cast<int32_t>(static_cast<uint32_t>(renderer.GetSortingLayerID()) + 1u));
    renderer.SetSortingOrder(static_cast<int16_t>(renderer.GetSortingOrder() + 1));
    renderer.GetWorldAABB();
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(kRendererFuzzFlags, -2);
    cursor.Begin(cache);
    renderer.TransferWrite(writer);
    cursor.End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartRendererFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    auto* renderer =
        static_cast<FuzzRenderer*>(Object::Produce(FuzzRenderer::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (renderer == nullptr)
        return 0;
    ReadObjectEveryWay(*renderer, blocks, size, kRendererFuzzFlags, UseFuzzRenderer);
    DestroySingleObject(renderer);
    return 0;
}
