#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>
#include <vector>

class Camera;
class Material;
struct LightData;
struct BuiltinShaderValues;
class GfxDevice;
class ShaderPassContext;

struct SkyboxCubeVertex
{
    Vector3f position;
    uint32_t color; // white
    Vector2f uv;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "24-byte cube vertex");

struct SkyboxSphereVertex
{
    Vector3f position; // unit length
    uint32_t color;    // white
    Vector3f uv;       // the position
};
static_assert(sizeof(SkyboxSphereVertex) == 28, "28-byte sphere vertex");

constexpr int32_t kSkyboxCubeVertexCount = 36;

// Six faces of two triangles, one face per pass.
void BuildSkyboxCubeVertices(SkyboxCubeVertex out[kSkyboxCubeVertexCount]);
// A subdivided octahedron refined towards the horizon, as a triangle list.
void BuildSkyboxSphereVertices(std::vector<SkyboxSphereVertex>& out);

// World and projection of the skybox draw for a camera at position.
// projection: the camera's projection with a near plane of 0.01 x near.
void ComputeSkyboxMatrices(const Vector3f& position, float nearPlane, float farPlane, bool orthographic,
                           const Matrix4x4f& projection, Matrix4x4f& world, Matrix4x4f& projectionOut);

// One draw of the skybox: the pass and the vertices it draws.
struct SkyboxDraw
{
    int32_t pass;
    bool cube; // cube buffer, else the sphere buffer
    int32_t firstVertex;
    int32_t vertexCount; // -1 the whole sphere
};
// Six-sided when the material has six passes and the shader allows it;
// passes flagged in skip are left out, the sphere draws only passes whose
// light mode is 0, 1 or 4.
void SelectSkyboxDraws(int32_t passCount, const int32_t* lightModes, const bool* skip, bool forbidSixSided,
                       std::vector<SkyboxDraw>& out);

// "_WorldSpaceLightPos0" and "_LightColor0" from the sun (none: (0, 0, -1, 0)
// and black; black while a reflection probe renders), the vertex lights
// cleared and a zero ambient probe.
void SetupSkyboxLighting(const LightData* sun, GfxDevice& device, ShaderPassContext& passContext);

// Draws nothing without a material.
void DrawCameraSkybox(Material* material, Camera& camera);
// Under the current matrices and lighting values: a six-sided material's
// face of that pass, any other material's whole sphere.
void DrawSkyboxFace(Material* material, int32_t facePass);
// Deletes both buffers when a graphics device exists.
void ReleaseSkyboxBuffers();
bool SkyboxBuffersExist();
