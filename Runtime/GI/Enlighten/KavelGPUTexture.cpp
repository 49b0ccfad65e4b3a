/*
 * Makes the kit's output texture around an existing updater, which GetUpdater lends out and
 * Release ends together with the texture, so neither pointer may be used afterwards.
 */
#include "Runtime/GI/Enlighten/KavelGPUTexture.h"

#include "Runtime/GI/Enlighten/KavelGPUTextureUpdater.h"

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
