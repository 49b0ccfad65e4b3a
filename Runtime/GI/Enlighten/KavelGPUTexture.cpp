#include "Runtime/GI/Enlighten/KavelGPUTexture.h"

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

void KavelGPUTexture::Release()
{
    if (m_Updater != nullptr)
    {
        m_Updater->Release();
        m_Updater = nullptr;
    }
    Geo::GeoDelete(this);
}

Enlighten::IGpuTextureUpdater* KavelGPUTexture::GetUpdater()
{
    return m_Updater;
}

KavelGPUTexture* CreateKavelGPUTexture(KavelGPUTextureUpdater* updater)
{
    if (updater == nullptr)
        return nullptr;
    return Geo::GeoNew<KavelGPUTexture>(updater);
}
