#pragma once

// What the meta-pass render of a system's albedo and emission decides before
// it draws: which pass of a material is its meta pass, which materials emit,
// and the shader globals the meta pass reads.

#include <cstdint>

class Material;
class Shader;
struct FastPropertyName;

// A shader property id by name.
FastPropertyName GIPropertyName(const char* text);

// Draw-flag bits of the meta render.
enum GIMetaDrawFlags : uint32_t
{
    kGIMetaDrawAlbedo = 1u << 0,
    kGIMetaRealtimeEmission = 1u << 1,
    kGIMetaBakedEmission = 1u << 2,
    kGIMetaVertexControlX = 1u << 3,
};

// Material lightmap flags: bit 0 realtime emissive, bit 1 baked emissive,
// bit 2 emissive is black.
bool IsRealtimeEmissive(const Material& material);
bool IsBakedEmissive(const Material& material);
// Whether the meta render in emission mode draws the material.
bool IsGIMetaEmissionDrawn(const Material& material, uint32_t drawFlags);

// The last pass of light mode 11 in the shader's active sub-shader; -1 for
// none (or no shader).
int32_t GetMetaPassIndex(const Shader* shader);

// Mode 0 albedo, 1 emission. Sets "kavel_MetaVertexControl",
// "kavel_MetaFragmentControl", "kavel_OneOverOutputBoost" (1 / the scene's
// albedo boost), "kavel_MaxOutputValue" (0.97) and "kavel_UseLinearSpace" on
// the shared pass context's global properties; nothing without one.
void SetGIMetaPassGlobals(uint32_t drawFlags, int32_t mode);
