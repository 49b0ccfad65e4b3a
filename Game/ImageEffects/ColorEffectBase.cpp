/*
 * Implements the common base of the colour effects and the helpers they share. Start disables an
 * effect, with a warning, when the platform or its shader cannot run it. A frame then sets
 * properties on the material and draws with BlitWith, and both go through GetMaterial, so the
 * first use creates the material. OnDisable destroys it, and the next use makes another. Apply
 * runs the same frame code on a texture supplied by a caller.
 */
#include "Game/ImageEffects/ColorEffectBase.h"

#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <cmath>
#include <string>

namespace kvfx
{
void ColorEffectBase::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
    EffectShader = nullptr;
    runtimeMaterial = nullptr;
}

Material* ColorEffectBase::GetMaterial()
{
    // OnDisable destroys the material but leaves this reference set, so the test has to count a
    // destroyed object as null. That is how an effect that is enabled again gets a fresh material.
    if (runtimeMaterial == nullptr)
    {
        auto* material = kvapi::NewObject<Material>();
        material->ctor(EffectShader.object());
        material->set_hideFlags(static_cast<KavelEngine::HideFlags>(kEffectHideFlags));
        runtimeMaterial = material;
    }
    return runtimeMaterial.object();
}

bool DisableWithoutImageEffects(KavelEngine::MonoBehaviour* effect)
{
    if (KavelEngine::SystemInfo::get_supportsImageEffects())
        return false;
    const std::string name = srt::StringToUTF8(effect->ToString_impl());
    KavelEngine::Debug::LogWarning(
        srt::StringNew(("Image effects are not supported on this platform: " + name + " is disabled.").c_str()),
        effect);
    effect->set_enabled(false);
    return true;
}

void DisableForShader(KavelEngine::MonoBehaviour* effect)
{
    const std::string name = srt::StringToUTF8(effect->ToString_impl());
    KavelEngine::Debug::LogWarning(
        srt::StringNew(("The shader of " + name + " is missing or not supported: the effect is disabled.").c_str()),
        effect);
    effect->set_enabled(false);
}

void ColorEffectBase::Start()
{
    // Returning here gives one warning instead of two. The test below checks the shader for null
    // before it asks whether the shader is supported.
    if (DisableWithoutImageEffects(this))
        return;
    if (EffectShader == nullptr || !EffectShader->get_isSupported())
        DisableForShader(this);
}

void ColorEffectBase::OnDisable()
{
    // Skips an effect whose material was never needed, since only GetMaterial creates one.
    if (runtimeMaterial)
        KavelEngine::Object::DestroyImmediate(runtimeMaterial.object());
}

void ApplyToTexture(Texture* source, RenderTexture* destination, FrameFunction frame, void* effect)
{
    // This class test is what makes the static_cast below valid; a FrameFunction accepts nothing
    // but a RenderTexture.
    if (srt::ClassIsSubclassOf(srt::Checked(source)->klass, srt::ClassOf<RenderTexture>()))
    {
        frame(effect, static_cast<RenderTexture*>(source), destination);
        return;
    }
    // The temporary is lent for this one call, so frame must not keep the pointer after it
    // returns.
    Ref<RenderTexture> temporary = RenderTexture::GetTemporary(source->get_width(), source->get_height());
    KavelEngine::Graphics::Blit(source, temporary.object());
    frame(effect, temporary.object(), destination);
    RenderTexture::ReleaseTemporary(temporary.object());
}

void ColorEffectBase::Apply(Texture* source, RenderTexture* destination)
{
    // The lambda captures nothing, so it converts to a plain FrameFunction. The pointer travels as
    // void* and is cast back to ColorEffectBase, the type it started as, and OnRenderImage then
    // reaches the derived effect's frame.
    ApplyToTexture(source, destination,
                   [](void* effect, RenderTexture* s, RenderTexture* d)
                   { static_cast<ColorEffectBase*>(effect)->OnRenderImage(s, d); },
                   this);
}

void ColorEffectBase::SetFloat(const char* name, float value)
{
    GetMaterial()->SetFloat(srt::StringNew(name), value);
}
void ColorEffectBase::SetVector(const char* name, Vector4 value)
{
    GetMaterial()->SetVector(srt::StringNew(name), value);
}
void ColorEffectBase::SetColor(const char* name, Color value)
{
    GetMaterial()->SetColor(srt::StringNew(name), value);
}
void ColorEffectBase::SetTexture(const char* name, Texture* value)
{
    GetMaterial()->SetTexture(srt::StringNew(name), value);
}
// Draws with whatever the setters have left on the material, so they have to run first. A value
// stays there until it is set again.
void ColorEffectBase::BlitWith(Texture* source, RenderTexture* destination, int32_t pass)
{
    KavelEngine::Graphics::Blit(source, destination, GetMaterial(), pass);
}

// Rounds down, not towards zero, so negative numbers wrap: 1.25 gives 0.25 and -0.25 gives 0.75. A
// tiny negative such as -1e-10 rounds up to 1.0 in float.
float EffectUtils::Frac(float x)
{
    return x - std::floor(x);
}
bool EffectUtils::IsLinear()
{
    return KavelEngine::QualitySettings::get_activeColorSpace() == KavelEngine::ColorSpace::Linear;
}
// The comparison is strict, so an epsilon of 0 makes even identical values differ, and a NaN is
// close to nothing.
bool EffectUtils::Approximately(float a, float b, float epsilon)
{
    return std::fabs(a - b) < epsilon;
}

void CopyUnchanged(Texture* source, RenderTexture* destination)
{
    KavelEngine::Graphics::Blit(source, destination);
}
// The caller has to hand the result back with RenderTexture::ReleaseTemporary.
RenderTexture* GetTemporaryTexture(int32_t width, int32_t height, int32_t format)
{
    return RenderTexture::GetTemporary(width, height, 0, static_cast<KavelEngine::RenderTextureFormat>(format))
        .object();
}
Vector4 MakeVector(float x, float y, float z, float w)
{
    Vector4 v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}
KavelEngine::Vector2 MakeVector2(float x, float y)
{
    KavelEngine::Vector2 v;
    v.x = x;
    v.y = y;
    return v;
}
KavelEngine::Vector3 MakeVector3(float x, float y, float z)
{
    KavelEngine::Vector3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}
Vector4 ScaledColor(const Color& c, float factor)
{
    return MakeVector(c.r * factor, c.g * factor, c.b * factor, c.a * factor);
}
Color MakeColor(float r, float g, float b, float a)
{
    Color c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

void ColorEffectBase::RegisterClass(srt::ClassBuilder<ColorEffectBase>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.attribute<KavelEngine::RequiredComponentAttribute>(
        kvapi::AttributeFactory<KavelEngine::RequiredComponentAttribute>(srt::ClassOf<KavelEngine::Camera>()));
    // An empty menu path keeps the base out of the add-component menu.
    c.attribute<KavelEngine::ComponentMenuPathAttribute>(
        kvapi::AttributeFactory<KavelEngine::ComponentMenuPathAttribute>(""));
    c.field<&ColorEffectBase::EffectShader>("EffectShader");
    // Not serialized, because GetMaterial can rebuild it from EffectShader at run time.
    c.field<&ColorEffectBase::runtimeMaterial>("runtimeMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&ColorEffectBase::ctor>();
    c.method<&ColorEffectBase::GetMaterial>("GetMaterial");
    c.method<&ColorEffectBase::Start>("Start");
    c.method<&ColorEffectBase::OnDisable>("OnDisable");
    c.method<&ColorEffectBase::Apply>("Apply");
    // Registers the empty body under the public name, so a type that supplies no frame of its own
    // draws nothing.
    c.virtual_method<&ColorEffectBase::OnRenderImage_impl>("OnRenderImage");
}

void EffectUtils::RegisterClass(srt::ClassBuilder<EffectUtils>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed); // a static class
    c.method<&EffectUtils::Frac>("Frac");
    c.method<&EffectUtils::IsLinear>("IsLinear");
    c.method<&EffectUtils::Approximately>("Approximately");
}
} // namespace kvfx
