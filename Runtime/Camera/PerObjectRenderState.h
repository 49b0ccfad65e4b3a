#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/SharedMaterialData.h" // ShaderTagOverride, a material's own value of a shader tag

#include <cstdint>

class Shader;
class ShaderPassContext;
struct BuiltinShaderValues;
struct RenderNode;

// Built-in keyword numbers of the lightmap keywords.
enum LightmapKeyword : int32_t
{
    kKeywordLightmapOff = 11,
    kKeywordLightmapOn = 12,
    kKeywordDirLightmapCombined = 13,
    kKeywordDirLightmapSeparate = 14,
    kKeywordDynamicLightmapOff = 15,
    kKeywordDynamicLightmapOn = 16,
};

// Built-in texture numbers of the per-object lightmap textures.
enum LightmapBuiltinTexture : int32_t
{
    kBuiltinTextureLightmap = 10,
    kBuiltinTextureLightmapInd = 11,
    kBuiltinTextureDynamicLightmap = 12,
    kBuiltinTextureDynamicDirectionality = 13,
    kBuiltinTextureDynamicNormal = 14,
};

struct StaticLightmapTextures
{
    TextureID color;
    TextureID directional;
};

struct DynamicLightmapTextures
{
    TextureID color;
    TextureID directional;
    TextureID normal;
};

// The lightmap settings' shared data as the per-object state reads it.
struct LightmapSettingsData
{
    int32_t bakedDataMode;
    int32_t lightmapsMode; // 0 non-directional, 1 combined, 2 separate
    const StaticLightmapTextures* lightmaps;
    uint32_t lightmapCount;
    const DynamicLightmapTextures* dynamicLightmaps;
    uint32_t dynamicLightmapCount;
};

struct LightmapIndices
{
    uint16_t staticIndex;
    uint16_t dynamicIndex;
};

// Hands a node's world matrix and transform type to the device.
void SetupObjectMatrix(const Matrix4x4f& matrix, uint32_t transformType);
// Lightmap keywords into the context, lightmap textures into the built-in
// texture values (the current device's in the second form).
void ApplyLightmapState(const LightmapSettingsData& data, LightmapIndices indices, ShaderPassContext& context,
                        BuiltinShaderValues& builtins);
void ApplyLightmapState(const LightmapSettingsData& data, LightmapIndices indices, ShaderPassContext& context);
void SetLightmapDecodeValues(const Vector4f& staticDecode, const Vector4f& dynamicDecode, ShaderPassContext& context);
bool UsesLightProbes(const RenderNode& node, bool lightProbesEnabled, bool singleProbeEnabled);

// What replacement-shader selection reads of a shader.
class ShaderTagQuery
{
public:
    virtual ~ShaderTagQuery() = default;
    virtual int32_t GetActiveSubShaderIndex() const = 0;
    // The value of the tag in the active sub-shader, -1 when it has none.
    virtual int32_t GetActiveSubShaderTagValue(int32_t tag) const = 0;
    // The first sub-shader whose tag has the value, -1 when none.
    virtual int32_t GetSubShaderWithTagValue(int32_t tag, int32_t value) const = 0;
};

// Which sub-shader draws the object: the shader's active one without a
// replacement; with one, the replacement's sub-shader matching the tag's
// value (the material's own, sorted by tag, before the shader's), or -1.
int32_t GetReplacementSubShaderIndex(const ShaderTagQuery& shader, const ShaderTagQuery* replacement,
                                     int32_t replacementTag, const ShaderTagOverride* materialTags,
                                     int32_t materialTagCount);
int32_t GetReplacementSubShaderIndex(const Shader& shader, const Shader* replacement, int32_t replacementTag,
                                     const ShaderTagOverride* materialTags, int32_t materialTagCount);

bool IsSoftVegetationEnabled();
// Bit 0 of a pass's flags: the pass needs soft vegetation.
bool IsPassAllowedByQuality(uint32_t passFlags, bool softVegetationEnabled);
