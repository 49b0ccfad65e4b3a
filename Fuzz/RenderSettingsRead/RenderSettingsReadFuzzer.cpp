// Reads a scene's RenderSettings from arbitrary bytes through the plain,
// byte-swapped or converting reader (the converting one against the class's
// own tree), repairs it as loading does and
// computes what applying it computes. Input: the reader (byte 0), the
// object. Out-of-range values must be repaired, never refused or crash.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <memory>

namespace
{
bool InitializeRenderSettingsRuntime()
{
    return StartManagerClassesFuzzRuntime({{RenderSettings::kClassID, &RenderSettings::RegisterClass}});
}

const TypeTree& RenderSettingsTree()
{
    static std::unique_ptr<TypeTree> tree;
    if (!tree)
    {
        Object* object = Object::Produce(RenderSettings::kClassID);
        tree = std::make_unique<TypeTree>();
        TypeTreeBuilder builder(0, *tree, nullptr, 0);
        object->TransferBuildTypeTree(builder);
        DestroySingleObject(object);
    }
    return *tree;
}

void ReadRenderSettings(RenderSettings& settings, int reader, CacheReaderBase& cache, size_t size)
{
    if (reader == 2)
    {
        ConvertingBinaryReader converting;
        CacheCursorReader& cursor =
            converting.SetupRead(RenderSettingsTree().Root(), 0, size, 0, settings.GetMemoryLabel());
        cursor.Begin(cache, 0, size);
        settings.TransferReadConverting(converting);
        cursor.End();
        return;
    }
    if (reader == 1)
    {
        BinaryStreamReaderSwapped swapped(kTransferSwapEndianness, nullptr, settings.GetMemoryLabel());
        swapped.GetCursor().Begin(cache, 0, size);
        settings.TransferReadSwapped(swapped);
        swapped.GetCursor().End();
        return;
    }
    BinaryStreamReader plain(0, nullptr, settings.GetMemoryLabel());
    plain.GetCursor().Begin(cache, 0, size);
    settings.TransferRead(plain);
    plain.GetCursor().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeRenderSettingsRuntime();
    (void)initialized;
    if (size < 1)
        return 0;
    FuzzBlocks blocks(data + 1, size - 1);
    auto* settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::kClassID));
    settings->ResetToDefaults();
    ReadRenderSettings(*settings, data[0] % 3, blocks.Reader(), size - 1);
    settings->CheckConsistency();
    // Without a device or pass context these compute and store only.
    settings->UpdateAmbientProbe();
    settings->UpdateIndirectSpecularColor();
    settings->UpdateFog();
    settings->CalcFogFactor(100.0f);
    settings->GetSun();
    DestroySingleObject(settings);
    return 0;
}
