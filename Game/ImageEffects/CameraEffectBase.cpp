/*
 * Gives camera effects their support checks, material handling, drawing helpers and a cache of
 * quad meshes. Start runs ValidateResources, and the outcome is kept in effectSupported and in the
 * component's enabled state. CheckPlatformSupport has to come first in such a check, because it
 * sets effectSupported back to true and would erase a failure found earlier; FinishResourceCheck
 * reports the result at the end. SimpleCameraEffect is a lighter path with one shader and one
 * material made on first use. Helpers that set a render target leave it active, and the mesh cache
 * is static, so its callers share it.
 */
#include "Game/ImageEffects/CameraEffectBase.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <algorithm>
#include <cmath>

namespace kvfx
{
namespace
{
using KavelEngine::GL;
using KavelEngine::SystemInfo;

void LogPlainLine(const std::string& text)
{
    KavelEngine::Debug::Log(srt::StringNew(text.c_str()));
}
std::string ShaderNameOf(Shader* shader)
{
    return srt::StringToUTF8(shader->get_name());
}
// One quad x1..x2, y1..y2 at depth z with the family's corner coordinates.
void EmitEffectQuad(float x1, float x2, float y1, float y2, float z)
{
    GL::TexCoord2(0.0f, 1.0f);
    GL::Vertex3(x1, y1, z);
    GL::TexCoord2(1.0f, 1.0f);
    GL::Vertex3(x2, y1, z);
    GL::TexCoord2(1.0f, 0.0f);
    GL::Vertex3(x2, y2, z);
    GL::TexCoord2(0.0f, 0.0f);
    GL::Vertex3(x1, y2, z);
}
// Draws four strips, each one pixel thick, along the edges of the target. LoadOrtho maps the
// target to 0..1, so a pixel is 1/w wide and 1/h high: on a 1920 x 1080 target the left strip ends
// at x = 1/1920. The strips overlap in the corners, which are therefore drawn twice per pass. The
// destination's size is read, so it can't be null.
void DrawBorderStrips(RenderTexture* destination, Material* material)
{
    RenderTexture::set_active(destination);
    GL::PushMatrix();
    GL::LoadOrtho();
    const float w = static_cast<float>(destination->get_width());
    const float h = static_cast<float>(destination->get_height());
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        // The pass has to be set before the vertices are sent, so the geometry is sent again for
        // each pass.
        material->SetPass(pass);
        GL::Begin(GL::QUADS);
        EmitEffectQuad(0.0f, 1.0f / w, 0.0f, 1.0f, 0.1f);
        EmitEffectQuad(1.0f - 1.0f / w, 1.0f, 0.0f, 1.0f, 0.1f);
        EmitEffectQuad(0.0f, 1.0f, 0.0f, 1.0f / h, 0.1f);
        EmitEffectQuad(0.0f, 1.0f, 1.0f - 1.0f / h, 1.0f, 0.1f);
        GL::End();
    }
    // Restores the matrices saved above, so that the ortho projection doesn't leak into later
    // drawing. The active render texture isn't restored.
    GL::PopMatrix();
}
} // namespace

// The object is created first and then constructed by hand, as NewObject and ctor are separate
// steps. A material that tests as null through Ref comes back as a plain nullptr, so callers can
// use an ordinary pointer check. The caller owns the result and frees it with
// DestroyEffectMaterial.
Material* NewEffectMaterial(Shader* shader, int32_t hideFlags)
{
    auto* material = kvapi::NewObject<Material>();
    material->ctor(shader);
    material->set_hideFlags(static_cast<KavelEngine::HideFlags>(hideFlags));
    return Ref<Material>(material) ? material : nullptr;
}
// Does nothing for a material that Ref reports as null. The pointer is passed by value, so the
// caller's own reference isn't cleared.
void DestroyEffectMaterial(Material* material)
{
    if (Ref<Material>(material))
        KavelEngine::Object::DestroyImmediate(material);
}
void SetMaterialFloat(Material* material, const char* name, float value)
{
    srt::Checked(material)->SetFloat(srt::StringNew(name), value);
}
void SetMaterialVector(Material* material, const char* name, Vector4 value)
{
    srt::Checked(material)->SetVector(srt::StringNew(name), value);
}
void SetMaterialTexture(Material* material, const char* name, Texture* value)
{
    srt::Checked(material)->SetTexture(srt::StringNew(name), value);
}
// The target has to be active before the clear, because GL::Clear acts on whatever is active. The
// colour has an alpha of 1, so the result is opaque black.
void ClearToBlack(RenderTexture* target)
{
    RenderTexture::set_active(target);
    GL::Clear(false, true, MakeColor(0.0f, 0.0f, 0.0f, 1.0f));
}

// Adds bits to the mode and keeps those already set, so several effects can ask for depth on one
// camera without undoing each other.
void AddDepthTextureMode(KavelEngine::Camera* camera, int32_t bits)
{
    const auto mode = static_cast<int32_t>(camera->get_depthTextureMode());
    camera->set_depthTextureMode(static_cast<KavelEngine::DepthTextureMode>(mode | bits));
}

// The filter is set on each request because temporaries come from a pool and may carry the setting
// of an earlier user. The caller has to release the texture.
RenderTexture* GetBilinearTemporary(int32_t width, int32_t height, int32_t format)
{
    RenderTexture* temporary = GetTemporaryTexture(width, height, format);
    temporary->set_filterMode(KavelEngine::FilterMode::Bilinear);
    return temporary;
}
// Takes over r: it is released in the first round, so the caller must go on with the returned
// texture, release that one and not touch the one passed in. With iterations = 0 the same r comes
// back unreleased. With 2 the chain is r, t, new r, t, new r, where firstPass does the first half
// of a round and firstPass + 1 the second. The effect pointer is handed to the callback unread.
RenderTexture* RunSeparableIterations(Material* material, RenderTexture* r, int32_t iterations, int32_t firstPass,
                                      Vector4 (*parameter)(const void* effect, int32_t i), const void* effect)
{
    // Size and format are read up front and kept, so that every texture in the chain matches the
    // first.
    const int32_t w = r->get_width(), h = r->get_height();
    const int32_t format = static_cast<int32_t>(r->get_format());
    for (int32_t i = 0; i < iterations; ++i)
    {
        // Set once per round and used by both passes; the callback receives the round number, so
        // the blur can widen from round to round.
        SetMaterialVector(material, camprops::kParameter, parameter(effect, i));
        RenderTexture* t = GetBilinearTemporary(w, h, format);
        KavelEngine::Graphics::Blit(r, t, material, firstPass);
        // Can be released once the blit into t has read it, so no more than two textures of the
        // chain are held at a time.
        RenderTexture::ReleaseTemporary(r);
        r = GetBilinearTemporary(w, h, format);
        KavelEngine::Graphics::Blit(t, r, material, firstPass + 1);
        RenderTexture::ReleaseTemporary(t);
    }
    return r;
}

// CameraEffectBase

void CameraEffectBase::ctor()
{
    // The engine's base constructor runs first. Support is assumed until a check says otherwise,
    // except for compute, which has to be proven.
    KavelEngine::MonoBehaviour::ctor();
    hdrTexturesSupported = true;
    computeSupported = false;
    effectSupported = true;
}
std::string CameraEffectBase::EffectName()
{
    return srt::StringToUTF8(ToString_impl());
}
// Fallback for an effect that doesn't supply its own check. It warns and returns the current flag
// without testing anything.
bool CameraEffectBase::ValidateResources_impl()
{
    KavelEngine::Debug::LogWarning(srt::StringNew(
        ("CheckResources () for " + EffectName() + " should be overwritten.").c_str()));
    return effectSupported;
}
void CameraEffectBase::Start()
{
    ValidateResources();
}
// Enabling again drops an earlier failure, so the effect is judged anew by the next check and not
// by the old result.
void CameraEffectBase::OnEnable()
{
    effectSupported = true;
}
bool CameraEffectBase::CheckPlatformSupport()
{
    return CheckPlatformSupport(false);
}
// Sets the three support flags and then tests the basics. HDR and compute are merely recorded
// here, since an effect may have a way to work without them; image effects and render textures are
// required, and so is format 1 when depth is needed. Each failure falls through to the common exit
// that disables the effect.
bool CameraEffectBase::CheckPlatformSupport(bool needDepth)
{
    effectSupported = true;
    hdrTexturesSupported = SystemInfo::SupportsRenderTextureFormat(static_cast<KavelEngine::RenderTextureFormat>(2));
    // Both tests have to hold: a shader level of at least 50 and compute support reported by the
    // device.
    computeSupported = SystemInfo::get_graphicsShaderLevel() >= 50 && SystemInfo::get_supportsComputeShaders();
    if (SystemInfo::get_supportsImageEffects() && SystemInfo::get_supportsRenderTextures())
    {
        if (!needDepth)
            return true;
        if (SystemInfo::SupportsRenderTextureFormat(static_cast<KavelEngine::RenderTextureFormat>(1)))
        {
            // The camera is asked for depth only once the format is known to be supported, so a
            // failed check leaves its mode alone. The object must have a Camera, which
            // registration requires.
            AddDepthTextureMode(GetComponent<KavelEngine::Camera>().object(), 1);
            return true;
        }
    }
    DisableAsUnsupported();
    return false;
}
bool CameraEffectBase::CheckPlatformSupport(bool needDepth, bool needHdr)
{
    // The basic check comes first because it sets hdrTexturesSupported, which the test below
    // reads.
    if (!CheckPlatformSupport(needDepth))
        return false;
    if (needHdr && !hdrTexturesSupported)
    {
        DisableAsUnsupported();
        return false;
    }
    return true;
}
// Returns a usable material for the shader or null, and turns the effect off when there is none. A
// held material is reused only if it was made from the same shader, so assigning another shader
// leads to a new one. The material passed in isn't destroyed then; it stays with the caller.
// MakeEffectMaterial is the quieter version for shaders an effect can do without.
Material* CameraEffectBase::AcquireEffectMaterial(Shader* shader, Material* material)
{
    // Comes before the calls on shader below, which need a live object. A missing shader switches
    // the component off but leaves effectSupported as it was.
    if (!Ref<Shader>(shader))
    {
        LogPlainLine("Missing shader in " + EffectName());
        set_enabled(false);
        return nullptr;
    }
    Ref<Material> held(material);
    // The test on held has to precede get_shader, as there may be no material yet.
    if (shader->get_isSupported() && held && held->get_shader() == Ref<Shader>(shader))
        return material;
    if (!shader->get_isSupported())
    {
        DisableAsUnsupported();
        LogPlainLine("The shader " + ShaderNameOf(shader) + " on effect " + EffectName() +
                     " is not supported on this platform!");
        return nullptr;
    }
    return NewEffectMaterial(shader, kCameraEffectHideFlags);
}
// Follows the same reuse rule, but a missing or unsupported shader gives null without disabling
// the component, so the caller has to check the result.
Material* CameraEffectBase::MakeEffectMaterial(Shader* shader, Material* material)
{
    if (!Ref<Shader>(shader))
    {
        LogPlainLine("Missing shader in " + EffectName());
        return nullptr;
    }
    Ref<Material> held(material);
    if (held && held->get_shader() == Ref<Shader>(shader) && shader->get_isSupported())
        return material;
    if (!shader->get_isSupported())
        return nullptr;
    return NewEffectMaterial(shader, kCameraEffectHideFlags);
}
// Both parts are needed: the first stops the component, the second is what FinishResourceCheck
// reads and returns.
void CameraEffectBase::DisableAsUnsupported()
{
    set_enabled(false);
    effectSupported = false;
}
void CameraEffectBase::WarnDisabled()
{
    KavelEngine::Debug::LogWarning(srt::StringNew(
        ("The image effect " + EffectName() + " has been disabled as it's not supported on the current platform.")
            .c_str()));
}
// Returns false in either case, so a caller can return the result directly as a failed check. The
// effect is disabled only if the shader can't run here; a legacy shader that is supported gets
// just the message.
bool CameraEffectBase::LogLegacyShader(Shader* shader)
{
    LogPlainLine("The image effect shader " + ShaderNameOf(shader) + " of " + EffectName() +
                 " is a legacy shader; please use a current one.");
    if (!shader->get_isSupported())
        DisableAsUnsupported();
    return false;
}
void CameraEffectBase::DrawOnePixelBorder(RenderTexture* destination, Material* material)
{
    DrawBorderStrips(destination, material);
}
// Meant as the last step of a resource check: it adds the warning if an earlier step failed and
// passes the flag on as the result.
bool CameraEffectBase::FinishResourceCheck()
{
    if (!effectSupported)
        WarnDisabled();
    return effectSupported;
}

// SimpleCameraEffect and the sepia tone

void SimpleCameraEffect::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
    shader = nullptr;
    m_Material = nullptr;
}
// The device is tested before the shader, and either failure switches the component off. The null
// test comes first so that get_isSupported isn't called on a missing shader.
void SimpleCameraEffect::Start()
{
    if (!SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    if (!shader || !shader->get_isSupported())
        set_enabled(false);
}
// Makes the material on first use and keeps it for later frames. The shader isn't checked here, so
// callers must make sure that there is either a material or a shader, as SepiaToneEffect does.
Material* SimpleCameraEffect::get_effectMaterial()
{
    if (m_Material == nullptr)
    {
        auto* material = kvapi::NewObject<Material>();
        material->ctor(shader.object());
        material->set_hideFlags(static_cast<KavelEngine::HideFlags>(kEffectHideFlags));
        m_Material = material;
    }
    return m_Material.object();
}
// Frees the material together with the effect. The field itself isn't reset, so making a new one
// later depends on the null test in get_effectMaterial.
void SimpleCameraEffect::OnDisable()
{
    DestroyEffectMaterial(m_Material.object());
}
void SepiaToneEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // No material can be made without a shader (it went missing before Start
    // could disable the effect): the frame is a plain copy.
    if (!m_Material && !shader)
    {
        CopyUnchanged(source, destination);
        return;
    }
    KavelEngine::Graphics::Blit(source, destination, get_effectMaterial());
}

// DistortionHelper

void DistortionHelper::DrawRotatedDistortion(Material* material, RenderTexture* source, RenderTexture* destination,
                                             float angle, float centerX, float centerY, float radiusX,
                                             float radiusY)
{
    // A negative texel height marks a source stored upside down. Turning the angle round and
    // mirroring the centre keeps the distortion in the same place on screen: a centerY of 0.25
    // becomes 0.75. The radii need no change.
    const bool flipped = source->get_texelSize().y < 0.0f;
    if (flipped)
    {
        angle = -angle;
        centerY = 1.0f - centerY;
    }
    const KavelEngine::Matrix4x4 rotation = KavelEngine::Matrix4x4::TRS(
        MakeVector3(0.0f, 0.0f, 0.0f), KavelEngine::Quaternion::Euler(0.0f, 0.0f, angle), MakeVector3(1.0f, 1.0f, 1.0f));
    material->SetMatrix(srt::StringNew("_RotationMatrix"), rotation);
    SetMaterialVector(material, "_CenterRadius", MakeVector(centerX, centerY, radiusX, radiusY));
    // The matrix above takes the angle in degrees, while the shader value is in radians: 90
    // becomes about 1.5708. Both use the angle after the flip, so they agree.
    SetMaterialFloat(material, "_Angle", angle * 0.017453292f);
    KavelEngine::Graphics::Blit(source, destination, material);
}
void DistortionHelper::CopyTexture(RenderTexture* source, RenderTexture* destination)
{
    CopyUnchanged(source, destination);
}
void DistortionHelper::CopyWithMaterial(RenderTexture* source, RenderTexture* destination, Material* material)
{
    KavelEngine::Graphics::Blit(source, destination, material);
}

// EffectDrawHelper

void EffectDrawHelper::OnRenderImage(RenderTexture*, RenderTexture*)
{
    LogPlainLine("EffectDrawHelper draws for other effects and does not render an image of its own.");
}
// Draws a quad that fills the camera's view at the given distance. The vertices are in view space,
// with the identity as model matrix and the camera's own projection on top. The camera looks along
// negative z, hence the depth of -distance.
void EffectDrawHelper::DrawCameraFacingQuad(float distance, RenderTexture* source, RenderTexture* destination,
                                            Material* material, KavelEngine::Camera* camera)
{
    RenderTexture::set_active(destination);
    material->set_mainTexture(source);
    GL::PushMatrix();
    GL::LoadIdentity();
    GL::LoadProjectionMatrix(camera->get_projectionMatrix());
    const float halfFov = camera->get_fieldOfView() * 0.5f * 0.017453292f;
    // The half height at distance 1 is the tangent of half the field of view, written here as 1 /
    // cotangent. For 60 degrees the cotangent is about 1.732, so y2 is about 0.577; at distance 10
    // the quad reaches from about -5.77 to 5.77. The width is the same times the aspect ratio.
    const float cotangent = std::cos(halfFov) / std::sin(halfFov);
    const float aspect = camera->get_aspect();
    const float x1 = aspect / -cotangent;
    const float x2 = aspect / cotangent;
    const float y1 = 1.0f / -cotangent;
    const float y2 = 1.0f / cotangent;
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        GL::Begin(GL::QUADS);
        EmitEffectQuad(x1 * distance, x2 * distance, y1 * distance, y2 * distance, -distance);
        GL::End();
    }
    GL::PopMatrix();
}
// The corners are given in the 0..1 space of LoadOrtho, so 0, 1, 0, 1 covers the whole target and
// smaller ranges cover part of it.
void EffectDrawHelper::DrawScreenQuad(float x1, float x2, float y1, float y2, RenderTexture* source,
                                      RenderTexture* destination, Material* material)
{
    RenderTexture::set_active(destination);
    // The source has to be bound before SetPass, which sends the material's values to the GPU.
    material->set_mainTexture(source);
    GL::PushMatrix();
    GL::LoadOrtho();
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        material->SetPass(pass);
        GL::Begin(GL::QUADS);
        EmitEffectQuad(x1, x2, y1, y2, 0.1f);
        GL::End();
    }
    GL::PopMatrix();
}
void EffectDrawHelper::DrawOnePixelBorder(RenderTexture* destination, Material* material)
{
    DrawBorderStrips(destination, material);
}

// EffectQuadMeshes

bool EffectQuadMeshes::HasLiveMeshes()
{
    if (s_Meshes == nullptr)
        return false;
    for (int32_t i = 0; i < s_Meshes->Length(); ++i)
        if (!(*s_Meshes)[i])
            return false;
    return true;
}
// Returns meshes holding one quad per cell of a width x height grid, split so that none has more
// than kMaxQuads. The cached set is used while its meshes are alive and the grid is unchanged;
// count and width together fix the height. The array is shared, so callers must not change or
// destroy its entries.
srt::Array<Ref<Mesh>>* EffectQuadMeshes::GetQuadMeshes(int32_t width, int32_t height)
{
    const int32_t count = width * height;
    if (HasLiveMeshes() && s_CurrentQuads == count && s_CurrentWidth == width)
        return s_Meshes;
    s_CurrentQuads = count;
    s_CurrentWidth = width;
    // Rounds up: kMaxQuads + 1 quads need two meshes, and exactly kMaxQuads need one. This has to
    // match the number of rounds of the loop below.
    const int32_t meshCount = count > 0 ? (count + kMaxQuads - 1) / kMaxQuads : 0;
    auto* meshes = srt::Array<Ref<Mesh>>::New(meshCount);
    for (int32_t k = 0; k * kMaxQuads < count; ++k)
    {
        // Full meshes come first and the last one takes the rest. For kMaxQuads + 1 the second
        // mesh gets a single quad whose firstIndex is kMaxQuads.
        const int32_t quads = std::clamp(count - k * kMaxQuads, 0, kMaxQuads);
        (*meshes)[k] = BuildQuadMesh(quads, k * kMaxQuads, width, height);
    }
    s_Meshes = meshes;
    return meshes;
}
// The four vertices of a quad share one position, so the quad has no area until a shader spreads
// it using the corner in uv; uv2 tells it which point of the image to sample. firstIndex is the
// cell number of the first quad, which lets several meshes continue the same grid.
Mesh* EffectQuadMeshes::BuildQuadMesh(int32_t quadCount, int32_t firstIndex, int32_t width, int32_t height)
{
    auto* vertices = srt::Array<KavelEngine::Vector3>::New(quadCount * 4);
    auto* corners = srt::Array<KavelEngine::Vector2>::New(quadCount * 4);
    auto* samples = srt::Array<KavelEngine::Vector2>::New(quadCount * 4);
    auto* triangles = srt::Array<int32_t>::New(quadCount * 6);
    static constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Two triangles over the shared edge 1-2. They wind in opposite directions, so a shader that
    // culls one side would lose half of the quad.
    static constexpr int32_t kQuadIndices[6] = {0, 1, 2, 1, 2, 3};
    for (int32_t q = 0; q < quadCount; ++q)
    {
        // Cells are numbered row by row. For a 4 x 2 grid, cell 5 is column 1 of row 1, so x = 1/4
        // and y = 1/2, and the position below becomes (-0.5, 0, 1) after 0..1 is stretched to
        // -1..1.
        const int32_t i = firstIndex + q;
        const float x = std::floor(static_cast<float>(i % width)) / static_cast<float>(width);
        const float y = std::floor(static_cast<float>(i / width)) / static_cast<float>(height);
        for (int32_t v = 0; v < 4; ++v)
        {
            (*vertices)[q * 4 + v] = MakeVector3(x * 2.0f - 1.0f, y * 2.0f - 1.0f, 1.0f);
            (*corners)[q * 4 + v] = MakeVector2(kCorners[v][0], kCorners[v][1]);
            (*samples)[q * 4 + v] = MakeVector2(x, y);
        }
        // Indices count from the start of this mesh and so use q and not the cell number i.
        for (int32_t t = 0; t < 6; ++t)
            (*triangles)[q * 6 + t] = q * 4 + kQuadIndices[t];
    }
    auto* mesh = kvapi::NewObject<Mesh>();
    mesh->ctor();
    // Vertices go in before the triangles, which refer to them by index.
    mesh->set_vertices(vertices);
    mesh->set_triangles(triangles);
    mesh->set_uv(corners);
    mesh->set_uv2(samples);
    mesh->set_hideFlags(static_cast<KavelEngine::HideFlags>(kCameraEffectHideFlags));
    return mesh;
}
// Meshes that are already gone are skipped, and the entries are cleared because a caller may still
// hold the array. Dropping the array makes HasLiveMeshes false, so the next request rebuilds even
// if the stored count and width still match.
void EffectQuadMeshes::DestroyQuadMeshes()
{
    if (s_Meshes == nullptr)
        return;
    for (int32_t i = 0; i < s_Meshes->Length(); ++i)
    {
        if ((*s_Meshes)[i])
            KavelEngine::Object::DestroyImmediate((*s_Meshes)[i].object());
        (*s_Meshes)[i] = nullptr;
    }
    s_Meshes = nullptr;
}

// Registration

void CameraEffectBase::RegisterClass(srt::ClassBuilder<CameraEffectBase>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    RequireCamera(c);
    // The support flags are results of a check on the current device, so they are kept out of
    // saved data.
    c.field<&CameraEffectBase::hdrTexturesSupported>("hdrTexturesSupported", srt::Private | srt::NotSerialized);
    c.field<&CameraEffectBase::computeSupported>("computeSupported", srt::Private | srt::NotSerialized);
    c.field<&CameraEffectBase::effectSupported>("effectSupported", srt::Private | srt::NotSerialized);
    c.constructor<&CameraEffectBase::ctor>();
    c.virtual_method<&CameraEffectBase::ValidateResources_impl>("ValidateResources");
    c.method<&CameraEffectBase::Start>("Start");
    c.method<&CameraEffectBase::OnEnable>("OnEnable");
    // The name has three overloads, so the cast picks the one to register, the version with depth
    // and HDR.
    c.method<static_cast<bool (CameraEffectBase::*)(bool, bool)>(&CameraEffectBase::CheckPlatformSupport)>(
        "CheckPlatformSupport");
    c.method<&CameraEffectBase::SupportsComputePath>("SupportsComputePath");
    c.method<&CameraEffectBase::AcquireEffectMaterial>("AcquireEffectMaterial");
    c.method<&CameraEffectBase::MakeEffectMaterial>("MakeEffectMaterial");
    c.method<&CameraEffectBase::DisableAsUnsupported>("DisableAsUnsupported");
    c.method<&CameraEffectBase::WarnDisabled>("WarnDisabled");
    c.method<&CameraEffectBase::LogLegacyShader>("LogLegacyShader");
    c.method<&CameraEffectBase::DrawOnePixelBorder>("DrawOnePixelBorder");
}

void SimpleCameraEffect::RegisterClass(srt::ClassBuilder<SimpleCameraEffect>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    RequireCamera(c);
    c.field<&SimpleCameraEffect::shader>("shader");
    // The material is made at run time from the shader, so only the shader is saved.
    c.field<&SimpleCameraEffect::m_Material>("m_Material", srt::Private | srt::NotSerialized);
    c.constructor<&SimpleCameraEffect::ctor>();
    c.method<&SimpleCameraEffect::Start>("Start");
    c.method<&SimpleCameraEffect::get_effectMaterial>("get_effectMaterial");
    c.method<&SimpleCameraEffect::OnDisable>("OnDisable");
}

void SepiaToneEffect::RegisterClass(srt::ClassBuilder<SepiaToneEffect>& c)
{
    c.extends<SimpleCameraEffect>();
    AddCameraEffectMenu(c, "Image Effects/Color Adjustments/Sepia Tone");
    c.constructor<&SepiaToneEffect::ctor>();
    c.method<&SepiaToneEffect::OnRenderImage>("OnRenderImage");
}

void DistortionHelper::RegisterClass(srt::ClassBuilder<DistortionHelper>& c)
{
    // Abstract and sealed together mark a static class, one that can be neither created nor
    // derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&DistortionHelper::DrawRotatedDistortion>("DrawRotatedDistortion");
    c.method<&DistortionHelper::CopyTexture>("CopyTexture");
    c.method<&DistortionHelper::CopyWithMaterial>("CopyWithMaterial");
}

void EffectDrawHelper::RegisterClass(srt::ClassBuilder<EffectDrawHelper>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    RequireCamera(c);
    c.constructor<&EffectDrawHelper::ctor>();
    c.method<&EffectDrawHelper::OnRenderImage>("OnRenderImage");
    c.method<&EffectDrawHelper::DrawCameraFacingQuad>("DrawCameraFacingQuad");
    c.method<&EffectDrawHelper::DrawScreenQuad>("DrawScreenQuad");
    c.method<&EffectDrawHelper::DrawOnePixelBorder>("DrawOnePixelBorder");
}

void EffectQuadMeshes::RegisterClass(srt::ClassBuilder<EffectQuadMeshes>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    // The static fields are registered under other names than in C++, so a lookup by name has to
    // use these strings.
    c.static_field<&EffectQuadMeshes::s_Meshes>("meshes", srt::Private);
    c.static_field<&EffectQuadMeshes::s_CurrentQuads>("currentQuads", srt::Private);
    c.static_field<&EffectQuadMeshes::s_CurrentWidth>("currentWidth", srt::Private);
    c.method<&EffectQuadMeshes::GetQuadMeshes>("GetQuadMeshes");
    c.method<&EffectQuadMeshes::BuildQuadMesh>("BuildQuadMesh");
    c.method<&EffectQuadMeshes::HasLiveMeshes>("HasLiveMeshes");
    c.method<&EffectQuadMeshes::DestroyQuadMeshes>("DestroyQuadMeshes");
}

// SimpleCameraEffect is added before SepiaToneEffect, which extends it.
void RegisterCameraEffectBaseTypes(srt::ImageBuilder& image)
{
    image.add<CameraEffectBase>("CameraEffects", "CameraEffectBase");
    image.add<SimpleCameraEffect>("CameraEffects", "SimpleCameraEffect");
    image.add<SepiaToneEffect>("CameraEffects", "SepiaToneEffect");
    image.add<DistortionHelper>("CameraEffects", "DistortionHelper");
    image.add<EffectDrawHelper>("CameraEffects", "EffectDrawHelper");
    image.add<EffectQuadMeshes>("CameraEffects", "EffectQuadMeshes");
}
} // namespace kvfx
