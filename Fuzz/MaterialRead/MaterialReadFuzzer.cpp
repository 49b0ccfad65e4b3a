// Reads a material from arbitrary bytes through the plain, byte-swapped and
// converting readers (the converting one against the class's own type tree),
// then wakes it, asks it for its properties, keywords and tags and writes it
// back. Repeated names, unknown tags and missing shaders must give a usable
// material, never a crash, a hang or an allocation out of proportion to the
// input.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Runtime/Serialization/Cache/BlockMemoryCacheWriter.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
bool StartMaterialFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({
        {Material::kClassID, &Material::RegisterClass},
        {Shader::kClassID, &Shader::RegisterClass},
    });
}

// What renderers and scripts ask of a loaded material.
void UseReadMaterial(Material& material)
{
    material.AwakeAfterLoad(0);
    const KavelPropertySheet& saved = material.GetSavedProperties();
    for (const auto& [name, value] : saved.m_Floats)
        material.SetFloat(name, material.GetFloat(name) + value);
    for (const auto& [name, env] : saved.m_TexEnvs)
    {
        material.GetTexture(name);
        material.GetTextureScaleAndOffset(name);
    }
    for (const auto& [name, colour] : saved.m_Colors)
        material.SetColor(name, colour);
    material.EnableKeyword("FUZZ_ON");
    material.DisableKeyword("FUZZ_ON");
    material.GetTag(0, false);
    material.GetPassCount();
    SharedMaterialData* data = material.AcquireSharedMaterialData();
    data->ReleaseWithLabel(kMemMaterial);
    // Written back: names sorted by text, tags by name.
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    CacheCursorWriter& cursor = writer.SetupWrite(0, -2);
    cursor.Begin(cache);
    material.TransferWrite(writer);
    cursor.End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartMaterialFuzzRuntime();
    (void)started;
    FuzzBlocks blocks(data, size);
    auto* material =
        static_cast<Material*>(Object::Produce(Material::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr)
        return 0;
    ReadObjectEveryWay(*material, blocks, size, 0, UseReadMaterial);
    DestroySingleObject(material);
    return 0;
}
