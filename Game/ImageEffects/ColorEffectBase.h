#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Math/Vector4.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <cstdint>
#include <string>

namespace srt
{
class ImageBuilder;
}

// The colour family of camera image effects: behaviours on a camera's game
// object that post-process its image through a material made from their
// shader.
namespace kvfx
{
using KavelEngine::Color;
using KavelEngine::Material;
using KavelEngine::Ref;
using KavelEngine::RenderTexture;
using KavelEngine::Shader;
using KavelEngine::Texture;
using KavelEngine::Vector4;

// The hide flags of the family's run-time objects: neither shown nor saved.
inline constexpr int32_t kEffectHideFlags = 61;

// Support is checked once in Start; the material is made on first use and
// destroyed when the effect is disabled.
struct ColorEffectBase : KavelEngine::MonoBehaviour
{
    KV_CLASS(ColorEffectBase);

    Ref<Shader> EffectShader;
    Ref<Material> runtimeMaterial;

    void ctor();
    // The material of EffectShader, made anew when it is missing or destroyed.
    Material* GetMaterial();
    void Start();
    void OnDisable();
    // Runs the effect on any texture: a plain texture goes through a
    // temporary of its size first.
    void Apply(Texture* source, RenderTexture* destination);
    void OnRenderImage_impl(RenderTexture*, RenderTexture*) {}
    KV_VIRTUAL(void, OnRenderImage, (RenderTexture * source, RenderTexture* destination), (source, destination));

    // The material setters by property name, each through GetMaterial.
    void SetFloat(const char* name, float value);
    void SetVector(const char* name, Vector4 value);
    void SetColor(const char* name, Color value);
    void SetTexture(const char* name, Texture* value);
    // Pass -1 draws every pass in order.
    void BlitWith(Texture* source, RenderTexture* destination, int32_t pass);
};

struct EffectUtils : srt::Object
{
    KV_CLASS(EffectUtils);

    static float Frac(float x);
    static bool IsLinear();
    static bool Approximately(float a, float b, float epsilon);
};

// The two Start warnings of the family, each disabling the effect: true when
// the platform has no image effects; the effect's shader is missing or not
// supported.
bool DisableWithoutImageEffects(KavelEngine::MonoBehaviour* effect);
void DisableForShader(KavelEngine::MonoBehaviour* effect);
// Runs a frame on any texture: a plain texture goes through a pool
// temporary of its size first.
using FrameFunction = void (*)(void* effect, RenderTexture* source, RenderTexture* destination);
void ApplyToTexture(Texture* source, RenderTexture* destination, FrameFunction frame, void* effect);
// The plain copy of a neutral frame.
void CopyUnchanged(Texture* source, RenderTexture* destination);
// A pool temporary without depth in the given format (7 the default).
RenderTexture* GetTemporaryTexture(int32_t width, int32_t height, int32_t format);
Vector4 MakeVector(float x, float y, float z, float w);
KavelEngine::Vector2 MakeVector2(float x, float y);
KavelEngine::Vector3 MakeVector3(float x, float y, float z);
Color MakeColor(float r, float g, float b, float a);
// The colour as a 4-vector, all four channels times the factor.
Vector4 ScaledColor(const Color& c, float factor);

// The class attributes every effect carries: its menu path under the family's
// root and its help page (inspector metadata only).
inline constexpr char kEffectMenuRoot[] = "Colour Effects/";
inline constexpr char kEffectHelpRoot[] = "Documentation/ColourEffects/";
template <class T> void AddEffectMenu(srt::ClassBuilder<T>& c, const char* menuPath, const char* helpPage)
{
    using KavelEngine::ComponentMenuPathAttribute;
    using KavelEngine::HelpLinkAttribute;
    const std::string menu = std::string(kEffectMenuRoot) + menuPath;
    const std::string help = std::string(kEffectHelpRoot) + helpPage + ".html";
    c.template attribute<ComponentMenuPathAttribute>(
        [menu]() -> srt::Object* { return kvapi::AttributeFactory<ComponentMenuPathAttribute>(menu.c_str())(); });
    c.template attribute<HelpLinkAttribute>(
        [help]() -> srt::Object* { return kvapi::AttributeFactory<HelpLinkAttribute>(help.c_str())(); });
}

// Field attributes of the inspector, chained onto a field's registration.
using FieldReg = srt::MemberBuilder<srt::Field>;
inline FieldReg Tip(FieldReg f, const char* text)
{
    f.attribute<KavelEngine::TooltipAttribute>(kvapi::AttributeFactory<KavelEngine::TooltipAttribute>(text));
    return f;
}
inline FieldReg Slider(FieldReg f, float minimum, float maximum)
{
    f.attribute<KavelEngine::RangeAttribute>(kvapi::AttributeFactory<KavelEngine::RangeAttribute>(minimum, maximum));
    return f;
}
inline FieldReg LowerBound(FieldReg f, float minimum)
{
    f.attribute<KavelEngine::MinValueAttribute>(kvapi::AttributeFactory<KavelEngine::MinValueAttribute>(minimum));
    return f;
}
inline FieldReg NoAlphaPicker(FieldReg f)
{
    f.attribute<KavelEngine::ColorUsageAttribute>(kvapi::AttributeFactory<KavelEngine::ColorUsageAttribute>(false));
    return f;
}

void RegisterColorEffectBaseTypes(srt::ImageBuilder& image);
} // namespace kvfx
