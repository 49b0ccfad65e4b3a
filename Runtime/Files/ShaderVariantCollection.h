#pragma once

#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstddef>
#include <map>
#include <vector>

class DynamicVBO;
struct DynamicVBOChunkHandle;
class ShaderWarmUpDevice;

// The warm-up vertex layout: position, normal, colour, two texture
// coordinates and tangent packed in one stream (3+3 floats, 4 bytes, 2+2
// floats, 4 floats), 60 bytes per vertex.
inline constexpr uint32_t kWarmUpVertexChannels = 0x9F;
inline constexpr uint32_t kWarmUpVertexStride = 60;
// Pass types above this ("MOTIONVECTORS") name no pass.
inline constexpr uint32_t kLastShaderPassType = 12;

struct ShaderVariant
{
    ShaderKeywordSet keywords;
    int32_t passType = 0;
};

// The shader variants a game uses, per shader, so that they can be made ready
// on the device before the first frame.
class ShaderVariantCollection : public NamedObject
{
    KAVEL_DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject, 200)

public:
    ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode);

    // Ordered by the shader's instance id, as PPtr<Shader> orders.
    using ShaderMap = std::map<InstanceID, std::vector<ShaderVariant>>;
    ShaderMap& GetShaders() { return m_Shaders; }
    bool IsWarmedUp() const { return m_WarmedUp; }

    // Draws every variant once on the current device; at most once per collection.
    void WarmUp();

    using PerVariantFunction = void (*)(InstanceID shaderID, ParsedShader& shader, int32_t subShaderIndex,
                                        ShaderPass& pass, const ShaderVariant& variant, DynamicVBO* vbo,
                                        DynamicVBOChunkHandle& chunk, ShaderPassContext& context);
    // Finds each variant's pass and calls the function for it, with one copy
    // of the global pass context shared by all variants.
    void WarmUpVariants(PerVariantFunction perVariant, DynamicVBO* vbo, DynamicVBOChunkHandle& chunk);

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp = false;
};

// Writes the degenerate warm-up triangle into a chunk of the device's dynamic
// vertex buffer. Null when nothing can be drawn (null renderer, refused chunk).
DynamicVBO* PrepareWarmUpTriangle(ShaderWarmUpDevice& device, DynamicVBOChunkHandle& chunk);

// Applies one variant's pass with its keywords and draws the chunk when the
// pass bound programs.
void WarmUpVariant(InstanceID shaderID, ParsedShader& shader, int32_t subShaderIndex, ShaderPass& pass,
                   const ShaderVariant& variant, DynamicVBO* vbo, DynamicVBOChunkHandle& chunk,
                   ShaderPassContext& context);

// Warms up, in order, every listed collection that resolves (the graphics
// settings' preloaded shaders).
void WarmUpPreloadedShaders(const PPtr<ShaderVariantCollection>* collections, size_t count);
