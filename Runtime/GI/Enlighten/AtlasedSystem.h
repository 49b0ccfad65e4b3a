#pragma once

// The lighting kit's CPU system as the engine makes it: its output goes into
// the atlas textures of the runtime manager.

#include "Platform/LightingKit/LightingKit.h"

struct SystemAtlasTextures;

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() = default;
    // Gives back the system's two references on its atlas record.
    ~AtlasedSystem() override;
    // On the kit's thread after a solve: the new texels go into the atlas
    // textures under the record's lock, which marks both outputs dirty.
    void CommitOutput() override;

    SystemAtlasTextures* m_AtlasTextures = nullptr; // not owned
};
