/*
 * Allocates and frees the updater through the kit's GeoNew and GeoDelete as a pair; Release ends
 * the object only, while the output buffer stays with its owner.
 */
#include "Runtime/GI/Enlighten/KavelGPUTextureUpdater.h"

void KavelGPUTextureUpdater::Release()
{
    Geo::GeoDelete(this);
}

KavelGPUTextureUpdater* CreateKavelGPUTextureUpdater(int32_t kind, int32_t rowPitch, void* outputBuffer, int32_t width,
                                                     int32_t height, int32_t colourSpace, int32_t format,
                                                     int32_t outputIndex)
{
    return Geo::GeoNew<KavelGPUTextureUpdater>(kind, rowPitch, outputBuffer, width, height, colourSpace, format,
                                               outputIndex);
}
