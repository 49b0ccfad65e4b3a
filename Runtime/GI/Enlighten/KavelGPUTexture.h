#pragma once

// A lighting-kit output texture that owns its updater.

#include "Platform/LightingKit/LightingKit.h"

class KavelGPUTextureUpdater;

class KavelGPUTexture : public Enlighten::IGpuTexture
{
public:
    explicit KavelGPUTexture(KavelGPUTextureUpdater* updater) : m_Updater(updater) {}
    // Releases the updater, then the texture.
    void Release() override;
    ~KavelGPUTexture() override = default;
    Enlighten::IGpuTextureUpdater* GetUpdater() override;

private:
    KavelGPUTextureUpdater* m_Updater;
};

// Null (nothing allocated) for a null updater.
KavelGPUTexture* CreateKavelGPUTexture(KavelGPUTextureUpdater* updater);
