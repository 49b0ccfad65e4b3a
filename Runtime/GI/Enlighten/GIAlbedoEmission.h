#pragma once

// Emission of one renderer set as a colour: the kit's clusters of the
// renderer's instance emit the colour, and the system's emissive buffer is
// made again from its texture data.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>
#include <vector>

class MeshRenderer;
struct RadiosityData;
struct ShaderChannelBindings;
struct TexelIdMap;

// One renderer of a system to draw with its meta pass.
struct GIMetaObject
{
    InstanceID instanceID = 0;
    Vector4f lightmapST{1, 1, 0, 0};
    Vector2f terrainScale{1, 1};
    Vector2f terrainOffset{0, 0};
};

// Draws the objects' meta passes into a width × height RGBA image (mode 0
// albedo, 1 emission); false when nothing could be rendered. The render on
// the current device (RenderGIMetaToImage) is the one in use unless another
// is set; with none every albedo and emission render fails.
using GIMetaImageRenderer = bool (*)(int32_t mode, int32_t width, int32_t height,
                                     const std::vector<GIMetaObject>& objects, uint32_t drawFlags,
                                     std::vector<uint8_t>& image);
void SetGIMetaImageRenderer(GIMetaImageRenderer renderer);

// Into a temporary render texture in lightmap space (an orthographic unit
// square), every object drawn twice, the second time in wireframe; the
// pixels read back and reordered from ARGB to RGBA. The device's sRGB write
// is as it was and the back buffer active afterwards.
bool RenderGIMetaToImage(int32_t mode, int32_t width, int32_t height, const std::vector<GIMetaObject>& objects,
                         uint32_t drawFlags, std::vector<uint8_t>& image);
// One sub-mesh of a mesh renderer's mesh, with its additional vertex
// streams, under the applied pass.
void DrawGIRendererSubMesh(const ShaderChannelBindings& channels, const MeshRenderer& renderer, int32_t subMesh);
// Sets the meta pass's shader globals and draws each object's materials
// with their meta pass (or the default material's).
void DrawGIMetaPass(uint32_t drawFlags, const std::vector<GIMetaObject>& objects, int32_t mode);

// Renders and, with postProcess, dilates and reduces into destination
// ((width >> levels) × (height >> levels) texels, else width × height).
// The albedo render needs a graphics device other than the null one.
bool RenderGIAlbedo(int32_t width, int32_t height, const std::vector<GIMetaObject>& objects, uint8_t* destination,
                    int32_t levels, int32_t dilationPasses, uint32_t drawFlags, bool postProcess,
                    const TexelIdMap* ids);
bool RenderGIEmission(int32_t width, int32_t height, const std::vector<GIMetaObject>& objects, uint8_t* destination,
                      int32_t levels, int32_t dilationPasses, uint32_t drawFlags, bool postProcess,
                      const TexelIdMap* ids);

// Renders the system's albedo (and emission, or zeroes it) into its texture
// data and initialises the kit's albedo and emissive buffers from them.
// Fails without the running runtime manager.
bool UpdateSystemAlbedoEmission(const Hash128& systemGuid, bool withEmission, bool includeBakedEmission);

// The kit's fixed-point maximum of emissive texels.
constexpr float kGIEmissiveFixedPointMaximum = 97.0f;

// The colour is gamma (r, g, b go to linear, alpha stays). False when a piece
// of the system's data is missing or a kit call fails.
bool UpdateRendererEmissionColour(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBA& color);
