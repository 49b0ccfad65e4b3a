#pragma once

#include "Game/ImageEffects/ColorEffectBase.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Mesh.h"

// The standard camera effects: behaviours on a camera's game object that
// check the platform, make their materials at run time and post-process the
// camera's image.
namespace kvfx
{
using KavelEngine::Mesh;

// Run-time materials and meshes of the standard family: neither shown nor saved.
inline constexpr int32_t kCameraEffectHideFlags = 52;
// The base texel step of the bloom and blur spreads.
inline constexpr float kSpreadStep = 1.0f / 512.0f;
// The math helpers' epsilon: the smallest normalized float.
inline constexpr float kMathEpsilon = 1.17549435e-38f;

struct CameraEffectBase : KavelEngine::MonoBehaviour
{
    KV_CLASS(CameraEffectBase);

    bool hdrTexturesSupported;
    bool computeSupported;
    bool effectSupported;

    void ctor();
    bool ValidateResources_impl();
    KV_VIRTUAL(bool, ValidateResources, (), ());
    void Start();
    void OnEnable();
    bool CheckPlatformSupport();
    bool CheckPlatformSupport(bool needDepth);
    bool CheckPlatformSupport(bool needDepth, bool needHdr);
    bool SupportsComputePath() { return computeSupported; }
    Material* AcquireEffectMaterial(Shader* shader, Material* material);
    Material* MakeEffectMaterial(Shader* shader, Material* material);
    void DisableAsUnsupported();
    void WarnDisabled();
    bool LogLegacyShader(Shader* shader);
    void DrawOnePixelBorder(RenderTexture* destination, Material* material);

    // The common ending of every resource check.
    bool FinishResourceCheck();
    // The text form the log lines name the effect by.
    std::string EffectName();
};

// A new run-time material of the shader with the given hide flags, or null
// when it is not alive.
Material* NewEffectMaterial(Shader* shader, int32_t hideFlags);
// Destroys the material at once when it is alive.
void DestroyEffectMaterial(Material* material);
// Material setters by property name.
void SetMaterialFloat(Material* material, const char* name, float value);
void SetMaterialVector(Material* material, const char* name, Vector4 value);
void SetMaterialTexture(Material* material, const char* name, Texture* value);
// The target made current, cleared to opaque black (depth untouched).
void ClearToBlack(RenderTexture* target);
// A pool temporary of the size and format, filtered bilinearly.
RenderTexture* GetBilinearTemporary(int32_t width, int32_t height, int32_t format);
// The separable iterations of the one-material blurs: for each iteration i
// the parameter vector becomes parameter(i), then R -> T with the first pass
// and T -> a new R with the second, every temporary like R. Returns the last R.
RenderTexture* RunSeparableIterations(Material* material, RenderTexture* r, int32_t iterations, int32_t firstPass,
                                      Vector4 (*parameter)(const void* effect, int32_t i), const void* effect);

// Sets the bits in the camera's depth-texture mode, keeping the others.
void AddDepthTextureMode(KavelEngine::Camera* camera, int32_t bits);

// The script language's shift: the count taken modulo 32.
inline int32_t ShiftRight(int32_t value, int32_t count)
{
    return value >> (count & 31);
}

// The component-menu path of a standard effect (inspector metadata only).
template <class T> void AddCameraEffectMenu(srt::ClassBuilder<T>& c, const char* menuPath)
{
    using KavelEngine::ComponentMenuPathAttribute;
    c.template attribute<ComponentMenuPathAttribute>(kvapi::AttributeFactory<ComponentMenuPathAttribute>(menuPath));
}
// The camera the effect needs on its game object.
template <class T> void RequireCamera(srt::ClassBuilder<T>& c)
{
    using KavelEngine::RequiredComponentAttribute;
    c.template attribute<RequiredComponentAttribute>(
        kvapi::AttributeFactory<RequiredComponentAttribute>(srt::ClassOf<KavelEngine::Camera>()));
}

// A base for the effects with exactly one shader: support is checked once
// in Start and the material made on first use.
struct SimpleCameraEffect : KavelEngine::MonoBehaviour
{
    KV_CLASS(SimpleCameraEffect);

    Ref<Shader> shader;
    Ref<Material> m_Material;

    void ctor();
    void Start();
    Material* get_effectMaterial();
    void OnDisable();
};

struct SepiaToneEffect : SimpleCameraEffect
{
    KV_CLASS(SepiaToneEffect);

    void ctor() { SimpleCameraEffect::ctor(); }
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
};

struct DistortionHelper : srt::Object
{
    KV_CLASS(DistortionHelper);

    static void DrawRotatedDistortion(Material* material, RenderTexture* source, RenderTexture* destination,
                                      float angle, float centerX, float centerY, float radiusX, float radiusY);
    // Obsolete: "Use Graphics.Blit(source,dest) instead".
    static void CopyTexture(RenderTexture* source, RenderTexture* destination);
    // Obsolete: "Use Graphics.Blit(source, destination, material) instead".
    static void CopyWithMaterial(RenderTexture* source, RenderTexture* destination, Material* material);
};

// Immediate-mode drawing where a full-screen blit is not enough.
struct EffectDrawHelper : KavelEngine::MonoBehaviour
{
    KV_CLASS(EffectDrawHelper);

    void ctor() { KavelEngine::MonoBehaviour::ctor(); }
    void OnRenderImage(RenderTexture* source, RenderTexture* destination);
    static void DrawCameraFacingQuad(float distance, RenderTexture* source, RenderTexture* destination,
                                     Material* material, KavelEngine::Camera* camera);
    static void DrawScreenQuad(float x1, float x2, float y1, float y2, RenderTexture* source,
                               RenderTexture* destination, Material* material);
    static void DrawOnePixelBorder(RenderTexture* destination, Material* material);
};

// One quad per texel of a target, in meshes of at most kMaxQuads quads.
struct EffectQuadMeshes : srt::Object
{
    KV_CLASS(EffectQuadMeshes);

    static constexpr int32_t kMaxQuads = 10833;
    static inline srt::Array<Ref<Mesh>>* s_Meshes = nullptr;
    static inline int32_t s_CurrentQuads = 0;
    // The grid width beside the quad count: a rotated target of the same
    // count needs its own grid.
    static inline int32_t s_CurrentWidth = 0;

    static srt::Array<Ref<Mesh>>* GetQuadMeshes(int32_t width, int32_t height);
    static Mesh* BuildQuadMesh(int32_t quadCount, int32_t firstIndex, int32_t width, int32_t height);
    static bool HasLiveMeshes();
    static void DestroyQuadMeshes();
};

void RegisterCameraEffectBaseTypes(srt::ImageBuilder& image);
} // namespace kvfx
