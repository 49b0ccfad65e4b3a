// Reads a shader asset or the shader name map from arbitrary bytes through
// the plain, byte-swapped and converting readers (the converting one against
// the class's own type tree), then asks the shader for every sub-program its
// blob lists. A damaged input must give errors, never a crash, a hang, an
// entry outside the blob or an allocation out of proportion to the input.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Fuzz/ShaderAssetRead/ShaderAssetReadLayout.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

#include <cstdlib>
#include <cstring>

using namespace shader_asset_read_fuzz;

namespace
{
bool StartShaderAssetFuzzRuntime()
{
    return StartManagerClassesFuzzRuntime({
        {Shader::kClassID, &Shader::RegisterClass},
        {ScriptMapper::kClassID, &ScriptMapper::RegisterClass},
    });
}

// Every listed entry must lie inside the blob; the table bounds the walk.
void CheckSubPrograms(const Shader& shader)
{
    const dynamic_array<uint8_t>& blob = shader.GetSubProgramBlob();
    const uint32_t tableEntries = blob.size() < 4 ? 0u : static_cast<uint32_t>((blob.size() - 4) / 8);
    for (uint32_t index = 0; index <= tableEntries; ++index)
    {
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!shader.GetSubProgram(index, bytes, length))
            continue;
        if (bytes < blob.data() || bytes + length > blob.data() + blob.size())
            std::abort();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = StartShaderAssetFuzzRuntime();
    (void)started;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t* bytes = data + 1;
    const size_t byteCount = size - 1;
    FuzzBlocks blocks(bytes, byteCount);
    const uint32_t flags = (mode & kReadGated) != 0 ? kTransferShaderTableGated : 0u;
    const int32_t classID = (mode & kReadScriptMapper) != 0 ? ScriptMapper::kClassID : Shader::kClassID;

    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return 0;
    Shader* shader = classID == Shader::kClassID ? static_cast<Shader*>(object) : nullptr;
    {
        BinaryStreamReader reader(flags, nullptr, object->GetMemoryLabel());
        reader.GetCursor().Begin(blocks.Reader(), 0, byteCount);
        object->TransferRead(reader);
        reader.GetCursor().End();
        if (shader != nullptr)
            CheckSubPrograms(*shader);
    }
    {
        BinaryStreamReaderSwapped reader(flags | kTransferSwapEndianness, nullptr, object->GetMemoryLabel());
        reader.GetCursor().Begin(blocks.Reader(), 0, byteCount);
        object->TransferReadSwapped(reader);
        reader.GetCursor().End();
        if (shader != nullptr)
            CheckSubPrograms(*shader);
    }
    {
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        object->TransferBuildTypeTree(builder);
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, byteCount, flags, object->GetMemoryLabel());
        cursor.Begin(blocks.Reader(), 0, byteCount);
        object->TransferReadConverting(reader);
        cursor.End();
        if (shader != nullptr)
            CheckSubPrograms(*shader);
    }
    DestroySingleObject(object);
    return 0;
}
