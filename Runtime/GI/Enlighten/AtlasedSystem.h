#pragma once

// The lighting kit's CPU system as the engine makes it: its output goes into
// the atlas textures of the runtime manager.

#include "Platform/LightingKit/LightingKit.h"

struct SystemAtlasTextures;

class AtlasedSystem : public Enlighten::CpuSystem
{
public:
    AtlasedSystem() = default;
    ~AtlasedSystem() override = default;

    SystemAtlasTextures* m_AtlasTextures = nullptr; // not owned
};
