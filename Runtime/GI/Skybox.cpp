/*
 * Draws the sky behind a camera's scene, either as a cube with one face per material pass or as a
 * sphere drawn once per suitable pass. DrawCameraSkybox sets matrices and lighting, lets
 * DrawSkyboxMaterial pick and issue the draws, then puts the old matrices back; DrawSkyboxFace
 * goes straight to DrawSkyboxMaterial under whatever its caller has set. SelectSkyboxDraws decides
 * between cube and sphere. The two vertex buffers are globals shared by all skybox materials,
 * filled on the first draw that finds them null and kept until ReleaseSkyboxBuffers clears them.
 */
#include "Runtime/GI/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Camera/LightShaderValues.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/VertexFormat.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kSkyboxWhite = 0xFFFFFFFFu;
constexpr uint32_t kSkyboxChannels = 13; // position, colour, texture coordinate 0

StaticVertexFormat g_SkyboxCubeFormat(kSkyboxChannels);
StaticVertexFormat g_SkyboxSphereFormat(kSkyboxChannels);
GfxBuffer* g_SkyboxCubeBuffer = nullptr;
GfxBuffer* g_SkyboxSphereBuffer = nullptr;
int32_t g_SkyboxSphereVertexCount = 0;

// Divides by the length without a zero check. The callers pass midpoints of edges whose ends are
// never opposite points of the sphere, so the length stays above zero.
Vector3f SkyboxUnit(const Vector3f& v)
{
    return v / std::sqrt(Dot(v, v));
}

struct SkyboxTriangle
{
    Vector3f v[3];
};

// Splits one triangle into three by halving the two edges that meet at the apex and pushing the
// midpoints out to the unit sphere. The edge facing the apex, the one closest to level, stays
// whole. Each new triangle keeps the winding of t.
void RefineSkyboxTriangle(const SkyboxTriangle& t, std::vector<SkyboxTriangle>& out)
{
    // The apex faces the edge whose ends differ least in height.
    int32_t apex = 0;
    float best = INFINITY;
    for (int32_t i = 0; i < 3; ++i)
    {
        // Index i stands for the edge opposite vertex i. With heights 0, 0.1 and 0.4 the
        // differences are 0.3, 0.4 and 0.1, so vertex 2 becomes the apex. On a tie the lower index
        // wins.
        const float d = std::fabs(t.v[(i + 1) % 3].y - t.v[(i + 2) % 3].y);
        if (d < best)
            best = d, apex = i;
    }
    const Vector3f& a = t.v[apex];
    const Vector3f& b = t.v[(apex + 1) % 3];
    const Vector3f& c = t.v[(apex + 2) % 3];
    const Vector3f mb = SkyboxUnit((a + b) * 0.5f), mc = SkyboxUnit((a + c) * 0.5f);
    out.push_back({{a, mb, mc}});
    // The quadrilateral mb, b, c, mc along its shorter diagonal.
    const Vector3f d1 = c - mb, d2 = b - mc;
    if (Dot(d1, d1) <= Dot(d2, d2))
    {
        out.push_back({{mb, b, c}});
        out.push_back({{mb, c, mc}});
    }
    else
    {
        out.push_back({{mb, b, mc}});
        out.push_back({{b, c, mc}});
    }
}

// Returns null when the device gives no buffer. The global then stays null, and the next draw
// tries again.
template <class Vertex> GfxBuffer* UploadSkyboxBuffer(GfxDevice& device, const Vertex* vertices, size_t count)
{
    GfxBuffer* buffer = device.CreateVertexBuffer();
    if (buffer != nullptr)
        device.UpdateBuffer(buffer, 0, 0, sizeof(Vertex) * count, vertices, 0);
    return buffer;
}

// Draws a plain triangle list without an index buffer. The vertex declaration is looked up for the
// channels the current pass reads, so channels must come from the SetPass call just before.
void DrawSkyboxVertices(GfxDevice& device, GfxBuffer* buffer, uint32_t stride, const StaticVertexFormat& format,
                        const ShaderChannelBindings& channels, int32_t first, int32_t count)
{
    VertexStreamBinding stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = first;
    range.vertexCount = count;
    VertexFormat* vertexFormat = format.GetVertexFormat();
    device.DrawBuffers(nullptr, &stream, 1, &range, 1,
                       vertexFormat != nullptr ? vertexFormat->GetVertexDeclaration(channels.channelMask) : nullptr,
                       channels);
}

// A name that is not a built-in vector is skipped silently.
void SetSkyboxBuiltinVector(DynamicPropertySheetContext& context, const char* name, const Vector4f& value)
{
    int32_t index = -1;
    if (GetBuiltinVectorIndex(name, index))
        context.SetBuiltinVector(index, value);
}
} // namespace

void BuildSkyboxCubeVertices(SkyboxCubeVertex out[kSkyboxCubeVertexCount])
{
    // The faces run +z, -z, +x, -x, +y, -y. SelectSkyboxDraws gives pass i the vertices from 6 *
    // i, so this order ties each material pass to its side of the sky and cannot change alone.
    static const float kFaces[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    // Both triangles of a face share the diagonal from corner 0 to corner 2. For face 2 and i = 4
    // the corner is 2, so out[16] gets position (1, -1, -1) and uv (1, 0).
    static const int32_t kCorners[6] = {0, 1, 2, 0, 2, 3};
    for (int32_t face = 0; face < 6; ++face)
        for (int32_t i = 0; i < 6; ++i)
        {
            const int32_t c = kCorners[i];
            SkyboxCubeVertex& v = out[face * 6 + i];
            v.position = Vector3f(kFaces[face][c][0], kFaces[face][c][1], kFaces[face][c][2]);
            v.color = kSkyboxWhite;
            v.uv = Vector2f(kUV[c][0], kUV[c][1]);
        }
}

void BuildSkyboxSphereVertices(std::vector<SkyboxSphereVertex>& out)
{
    const Vector3f top(0, 1, 0), bottom(0, -1, 0);
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    std::vector<SkyboxTriangle> triangles = {
        {{top, nz, px}},    {{top, px, pz}},    {{top, pz, nx}},    {{top, nx, nz}},
        {{bottom, px, nz}}, {{bottom, pz, px}}, {{bottom, nx, pz}}, {{bottom, nz, nx}},
    };
    // Each level cuts a triangle into four through its edge midpoints, so the 8 octahedron faces
    // become 32, 128 and then 512. Neighbours compute the same midpoint for a shared edge.
    for (int32_t level = 0; level < 3; ++level)
    {
        std::vector<SkyboxTriangle> next;
        next.reserve(triangles.size() * 4);
        for (const SkyboxTriangle& t : triangles)
        {
            const Vector3f a = SkyboxUnit((t.v[0] + t.v[1]) * 0.5f);
            const Vector3f b = SkyboxUnit((t.v[1] + t.v[2]) * 0.5f);
            const Vector3f c = SkyboxUnit((t.v[2] + t.v[0]) * 0.5f);
            next.push_back({{t.v[0], a, c}});
            next.push_back({{a, t.v[1], b}});
            next.push_back({{c, b, t.v[2]}});
            next.push_back({{a, b, c}});
        }
        triangles.swap(next);
    }
    // A triangle is refined only when all three corners lie in the band, about 30 degrees either
    // side of the horizon for 0.5 and 14.5 degrees for 0.25. The second round works on the result
    // of the first, so a triangle near the horizon can turn into three and then up to nine.
    for (float threshold : {0.5f, 0.25f})
    {
        std::vector<SkyboxTriangle> next;
        // Only an estimate: a refined triangle adds three entries, and the vector grows if they do
        // not fit.
        next.reserve(triangles.size() * 2);
        for (const SkyboxTriangle& t : triangles)
        {
            if (std::fabs(t.v[0].y) <= threshold && std::fabs(t.v[1].y) <= threshold &&
                std::fabs(t.v[2].y) <= threshold)
                RefineSkyboxTriangle(t, next);
            else
                next.push_back(t);
        }
        triangles.swap(next);
    }
    out.clear();
    out.reserve(triangles.size() * 3);
    for (const SkyboxTriangle& t : triangles)
        for (const Vector3f& p : t.v)
            out.push_back({p, kSkyboxWhite, p});
}

void ComputeSkyboxMatrices(const Vector3f& position, float nearPlane, float farPlane, bool orthographic,
                           const Matrix4x4f& projection, Matrix4x4f& world, Matrix4x4f& projectionOut)
{
    // The unit shapes are centred on the camera and enlarged far past its range: a far plane of
    // 1000 gives a cube reaching 10000 units each way.
    const float scale = 10.0f * farPlane;
    world.SetIdentity();
    world.Get(0, 0) = world.Get(1, 1) = world.Get(2, 2) = scale;
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    // An orthographic camera ignores the projection argument. The entries written below still make
    // w grow with depth, so its sky is drawn in perspective too.
    if (orthographic)
        projectionOut.SetIdentity();
    else
        projectionOut = projection;
    // Infinite far plane, so that the scaled box is never clipped.
    projectionOut.Get(2, 2) = -0.999999f;
    // With these rows a point at distance d in front of a perspective camera gets depth 0.999999 -
    // 1.999999 * n / d, where n is 0.01 * nearPlane. That is -1 at d = n and stays just below 1
    // however large d grows. The 0.01 must match the near plane DrawCameraSkybox asks the camera
    // for.
    projectionOut.Get(3, 2) = -1.0f;
    projectionOut.Get(2, 3) = nearPlane * 0.01f * -1.999999f;
}

void SelectSkyboxDraws(int32_t passCount, const int32_t* lightModes, const bool* skip, bool forbidSixSided,
                       std::vector<SkyboxDraw>& out)
{
    out.clear();
    if (passCount == 6 && !forbidSixSided)
    {
        // Pass 2, for example, draws vertices 12 to 17. The return below holds even when every
        // pass is skipped, so a six-sided material never falls back to the sphere.
        for (int32_t i = 0; i < 6; ++i)
            if (!skip[i])
                out.push_back({i, true, 6 * i, 6});
        return;
    }
    for (int32_t i = 0; i < passCount; ++i)
    {
        const int32_t mode = lightModes[i];
        const bool drawn =
            mode == kShaderLightModeAlways || mode == kShaderLightModeVertex || mode == kShaderLightModeForwardBase;
        // The vertex count of -1 is a marker; DrawSkyboxMaterial puts in the real sphere count,
        // which is known only once the sphere is built.
        if (drawn && !skip[i])
            out.push_back({i, false, 0, -1});
    }
}

void SetupSkyboxLighting(const LightData* sun, GfxDevice& device, ShaderPassContext& passContext)
{
    DynamicPropertySheetContext context(device);
    Vector4f direction(0, 0, -1, 0), color(0, 0, 0, 0);
    if (sun != nullptr)
    {
        // The vector points back towards the light: a sun shining straight down, with z axis (0,
        // -1, 0), gives (0, 1, 0, 0). While a probe renders only the colour goes black; the
        // direction is still the sun's.
        const Vector3f back = -sun->worldMatrix.GetAxisZ();
        direction = Vector4f(back.x, back.y, back.z, 0.0f);
        if (ReflectionProbeRenderDepth == 0)
            color = GetLightShaderColor(*sun);
    }
    SetSkyboxBuiltinVector(context, "_WorldSpaceLightPos0", direction);
    SetSkyboxBuiltinVector(context, "_LightColor0", color);
    SetupVertexLitLights(0, nullptr, passContext, device.GetBuiltinValues());
    for (const char* name :
         {"kavel_SHAr", "kavel_SHAg", "kavel_SHAb", "kavel_SHBr", "kavel_SHBg", "kavel_SHBb", "kavel_SHC"})
        SetSkyboxBuiltinVector(context, name, Vector4f(0, 0, 0, 0));
    ApplyDynamicProperties(context);
}

namespace
{
// The draws of the material's active sub-shader under the current matrices;
// with onlyPass >= 0 a six-sided material draws only that pass's face.
void DrawSkyboxMaterial(Material& material, Shader& shader, const Shadeform::RuntimeShader& runtime, GfxDevice& device,
                        ShaderPassContext& passContext, int32_t onlyPass)
{
    // The clamp below needs at least one sub-shader, which both callers check first.
    const int32_t subShader = shader.GetActiveSubShaderIndex();
    const Shadeform::SubShader& active =
        runtime.GetSubShader(std::clamp(subShader, 0, runtime.GetSubShaderCount() - 1));
    const int32_t passCount = material.GetPassCount();
    // Both arrays start at zero, so a pass the active sub-shader does not have keeps light mode 0
    // and is not skipped. The max keeps a negative pass count from turning into a huge size.
    std::vector<int32_t> lightModes(static_cast<size_t>(std::max(passCount, 0)));
    std::vector<uint8_t> skipBytes(lightModes.size());
    for (int32_t i = 0; i < passCount && i < active.GetPassCount(); ++i)
    {
        const Shadeform::Pass& pass = active.GetPass(i);
        lightModes[static_cast<size_t>(i)] = pass.m_State.lightMode;
        // A pass the device cannot run is the skipped one.
        skipBytes[static_cast<size_t>(i)] = pass.m_Kind == Shadeform::kPassKindUnsupported ? 1 : 0;
    }
    // SelectSkyboxDraws takes a plain bool array, hence the copy. Its fixed size is why the pass
    // count is capped at 64 in the call; later passes are not drawn.
    bool skip[64] = {};
    for (size_t i = 0; i < skipBytes.size() && i < 64; ++i)
        skip[i] = skipBytes[i] != 0;
    std::vector<SkyboxDraw> draws;
    SelectSkyboxDraws(std::min(passCount, 64), lightModes.data(), skip, false, draws);

    // Both shapes are built here whichever one the draws need, so the loop below can use either.
    if (g_SkyboxCubeBuffer == nullptr)
    {
        SkyboxCubeVertex cube[kSkyboxCubeVertexCount];
        BuildSkyboxCubeVertices(cube);
        g_SkyboxCubeBuffer = UploadSkyboxBuffer(device, cube, kSkyboxCubeVertexCount);
    }
    if (g_SkyboxSphereBuffer == nullptr)
    {
        std::vector<SkyboxSphereVertex> sphere;
        BuildSkyboxSphereVertices(sphere);
        g_SkyboxSphereBuffer = UploadSkyboxBuffer(device, sphere.data(), sphere.size());
        g_SkyboxSphereVertexCount = static_cast<int32_t>(sphere.size());
    }
    for (const SkyboxDraw& draw : draws)
    {
        // Only cube draws are filtered. With onlyPass 2 a six-sided material draws just vertices
        // 12 to 17, while sphere draws all go ahead.
        if (onlyPass >= 0 && draw.cube && draw.pass != onlyPass)
            continue;
        // Must come before the draw, as it makes the pass current and returns the channel bindings
        // the draw uses. A null result drops this pass only.
        const ShaderChannelBindings* channels = material.SetPass(draw.pass, passContext, subShader);
        if (channels == nullptr)
            continue;
        if (draw.cube)
            DrawSkyboxVertices(device, g_SkyboxCubeBuffer, sizeof(SkyboxCubeVertex), g_SkyboxCubeFormat, *channels,
                               draw.firstVertex, draw.vertexCount);
        else
            DrawSkyboxVertices(device, g_SkyboxSphereBuffer, sizeof(SkyboxSphereVertex), g_SkyboxSphereFormat,
                               *channels, 0, g_SkyboxSphereVertexCount);
    }
    // In a native test run the buffers live for one material draw; the next one builds them again.
    if (ShouldRunNativeTests())
        ReleaseSkyboxBuffers();
}
} // namespace

void DrawCameraSkybox(Material* material, Camera& camera)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    if (material == nullptr || device == nullptr || passContext == nullptr)
        return;
    Shader* shader = material->GetShader();
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;

    // Kept so that later drawing finds the device as it was. No new view is set before the draw,
    // so the sky uses the view already on the device, which has to be this camera's.
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();

    Matrix4x4f projection, world, skyProjection;
    projection.SetIdentity();
    if (!camera.GetOrthographic())
        camera.GetNonObliqueProjectionWithNear(projection, camera.GetNear() * 0.01f);
    ComputeSkyboxMatrices(camera.GetCameraToWorldMatrix().GetPosition(), camera.GetNear(), camera.GetFar(),
                          camera.GetOrthographic(), projection, world, skyProjection);
    device->SetWorldMatrix(world);
    device->SetProjectionMatrix(skyProjection);

    // Without render settings the sun is null, and the sky gets the default direction and a black
    // light colour.
    const RenderSettings* settings = GetRenderSettingsPtr();
    SetupSkyboxLighting(settings != nullptr ? settings->GetSun() : nullptr, *device, *passContext);
    DrawSkyboxMaterial(*material, *shader, *runtime, *device, *passContext, -1);

    device->SetWorldMatrix(savedWorld);
    device->SetViewMatrix(savedView);
    device->SetProjectionMatrix(savedProjection);
}

// Changes neither matrices nor lighting, so it has nothing to restore. A negative facePass turns
// the filter off and draws all six faces.
void DrawSkyboxFace(Material* material, int32_t facePass)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    if (material == nullptr || device == nullptr || passContext == nullptr)
        return;
    Shader* shader = material->GetShader();
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0)
        return;
    DrawSkyboxMaterial(*material, *shader, *runtime, *device, *passContext, facePass);
}

void ReleaseSkyboxBuffers()
{
    GfxDevice* device = GetGfxDevice();
    // Without a device the pointers are kept, so SkyboxBuffersExist goes on returning true and a
    // later call can still delete the buffers.
    if (device == nullptr)
        return;
    if (g_SkyboxCubeBuffer != nullptr)
        device->DeleteBuffer(g_SkyboxCubeBuffer);
    if (g_SkyboxSphereBuffer != nullptr)
        device->DeleteBuffer(g_SkyboxSphereBuffer);
    // Null pointers make the next draw rebuild the buffers and make a second release harmless.
    g_SkyboxCubeBuffer = g_SkyboxSphereBuffer = nullptr;
    g_SkyboxSphereVertexCount = 0;
}

bool SkyboxBuffersExist()
{
    // True when either buffer is there, since one upload can fail while the other succeeds.
    return g_SkyboxCubeBuffer != nullptr || g_SkyboxSphereBuffer != nullptr;
}
