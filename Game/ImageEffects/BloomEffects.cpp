#include "Game/ImageEffects/BloomEffects.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <algorithm>
#include <cmath>

namespace kvfx
{
namespace
{
using KavelEngine::Graphics;

// The flare tints both blooms start with.
template <class T> void SetDefaultFlareTints(T& e)
{
    e.flareTint1 = MakeColor(0.4f, 0.4f, 0.8f, 0.75f);
    e.flareTint2 = MakeColor(0.4f, 0.8f, 0.8f, 0.75f);
    e.flareTint3 = MakeColor(0.8f, 0.4f, 0.8f, 0.75f);
    e.flareTint4 = MakeColor(0.8f, 0.4f, 0.0f, 0.75f);
    e.flareMask = nullptr;
}

constexpr char kTintColor[] = "_TintColor";
constexpr char kSaturation[] = "_Saturation";
constexpr char kStretchWidth[] = "_StretchWidth";
constexpr char kBloomTex[] = "_Bloom";
constexpr char kVignetteAmount[] = "vignetteIntensity";
constexpr char kAlphaMask[] = "_AlphaMask";

RenderTexture* BloomTemporary(int32_t w, int32_t h, int32_t format)
{
    return GetTemporaryTexture(w, h, format);
}
void BlitPass(Texture* from, RenderTexture* to, Material* material, int32_t pass)
{
    Graphics::Blit(from, to, material, pass);
}
// The four ghost colours of a flare material, each tint scaled whole.
void SetGhostColors(Material* flare, const Color (&tints)[4], float intensity)
{
    for (int32_t i = 0; i < 4; ++i)
        SetMaterialVector(flare, camprops::kGhostColors[i], ScaledColor(tints[i], intensity));
}
} // namespace

bool DecideBloomHdr(CameraEffectBase& effect, int32_t hdrMode, RenderTexture* source)
{
    bool hdr = false;
    if (hdrMode == 0)
    {
        Ref<KavelEngine::Camera> camera = effect.GetComponent<KavelEngine::Camera>();
        hdr = static_cast<int32_t>(source->get_format()) == 2 && camera->get_hdr();
    }
    else
        hdr = hdrMode == 1;
    return hdr && effect.hdrTexturesSupported;
}

// BloomEffect

void BloomEffect::ctor()
{
    CameraEffectBase::ctor();
    blendMode = 1;
    hdrMode = 0;
    useHdr = false;
    spreadFactor = 2.5f;
    qualityLevel = 1;
    glowStrength = 0.5f;
    glowThreshold = 0.5f;
    thresholdTint = MakeColor(1.0f, 1.0f, 1.0f, 1.0f);
    blurPasses = 2;
    streakBlurPasses = 2;
    streakAngle = 0.0f;
    flareMode = 1;
    streakWidth = 2.5f;
    flareIntensity = 0.0f;
    flareThreshold = 0.3f;
    flareSaturation = 0.75f;
    SetDefaultFlareTints(*this);
    flareShader = nullptr;
    flareMaterial = nullptr;
    blendShader = nullptr;
    blendMaterial = nullptr;
    blurShader = nullptr;
    blurMaterial = nullptr;
    brightShader = nullptr;
    brightMaterial = nullptr;
}
bool BloomEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    blendMaterial = AcquireEffectMaterial(blendShader.object(), blendMaterial.object());
    flareMaterial = AcquireEffectMaterial(flareShader.object(), flareMaterial.object());
    blurMaterial = AcquireEffectMaterial(blurShader.object(), blurMaterial.object());
    brightMaterial = AcquireEffectMaterial(brightShader.object(), brightMaterial.object());
    return FinishResourceCheck();
}
void BloomEffect::AddTo(float value, RenderTexture* from, RenderTexture* to)
{
    SetMaterialFloat(blendMaterial.object(), camprops::kIntensity, value);
    to->MarkRestoreExpected();
    BlitPass(from, to, blendMaterial.object(), 9);
}
void BloomEffect::BlendFlares(RenderTexture* from, RenderTexture* to)
{
    SetGhostColors(flareMaterial.object(), {flareTint1, flareTint2, flareTint3, flareTint4}, flareIntensity);
    to->MarkRestoreExpected();
    Graphics::Blit(from, to, flareMaterial.object());
}
void BloomEffect::BrightColor(Color threshold, RenderTexture* from, RenderTexture* to)
{
    SetMaterialVector(brightMaterial.object(), camprops::kThreshold, ScaledColor(threshold, 1.0f));
    BlitPass(from, to, brightMaterial.object(), 1);
}
void BloomEffect::BrightScalar(float threshold, RenderTexture* from, RenderTexture* to)
{
    SetMaterialVector(brightMaterial.object(), camprops::kThreshold,
                      MakeVector(threshold, threshold, threshold, threshold));
    BlitPass(from, to, brightMaterial.object(), 0);
}
void BloomEffect::Mask(RenderTexture* from, RenderTexture* to)
{
    if (flareMask)
    {
        SetMaterialTexture(blendMaterial.object(), camprops::kColorBuffer, flareMask.object());
        to->MarkRestoreExpected();
        if (from == to)
            BlitPass(nullptr, to, blendMaterial.object(), 7);
        else
            BlitPass(from, to, blendMaterial.object(), 3);
        return;
    }
    if (from != to)
    {
        ClearToBlack(to);
        CopyUnchanged(from, to);
    }
}
// Light streaks from the accumulated bright blur in B, stretched in A and F
// and added back onto B.
void BloomEffect::Streaks(float aspect, RenderTexture* a, RenderTexture* b, RenderTexture* f)
{
    Material* blur = blurMaterial.object();
    const float c = std::cos(streakAngle);
    const float s = std::sin(streakAngle);
    SetMaterialVector(blur, camprops::kOffsets, MakeVector(c, s, 0.0f, 0.0f));
    SetMaterialVector(blur, camprops::kThreshold, MakeVector(flareThreshold, 1.0f, 0.0f, 0.0f));
    SetMaterialVector(blur, kTintColor, ScaledColor(flareTint1, flareTint1.a * flareIntensity));
    SetMaterialFloat(blur, kSaturation, flareSaturation);
    a->DiscardContents();
    BlitPass(b, a, blur, 2);
    f->DiscardContents();
    BlitPass(a, f, blur, 3);
    const float k = streakWidth / aspect * kSpreadStep;
    SetMaterialVector(blur, camprops::kOffsets, MakeVector(c * k, s * k, 0.0f, 0.0f));
    SetMaterialFloat(blur, kStretchWidth, streakWidth);
    a->DiscardContents();
    BlitPass(f, a, blur, 1);
    SetMaterialFloat(blur, kStretchWidth, streakWidth * 2.0f);
    f->DiscardContents();
    BlitPass(a, f, blur, 1);
    SetMaterialFloat(blur, kStretchWidth, streakWidth * 4.0f);
    a->DiscardContents();
    BlitPass(f, a, blur, 1);
    for (int32_t i = 0; i < streakBlurPasses; ++i)
    {
        const float k2 = streakWidth * 2.0f / aspect * kSpreadStep;
        SetMaterialVector(blur, camprops::kOffsets, MakeVector(c * k2, s * k2, 0.0f, 0.0f));
        f->DiscardContents();
        BlitPass(a, f, blur, 4);
        SetMaterialVector(blur, camprops::kOffsets, MakeVector(c * k2, s * k2, 0.0f, 0.0f));
        a->DiscardContents();
        BlitPass(f, a, blur, 4);
    }
    if (flareMode == 1)
        AddTo(1.0f, a, b);
    else
    {
        Mask(a, f);
        BlendFlares(f, a);
        AddTo(1.0f, a, b);
    }
}
void BloomEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    useHdr = DecideBloomHdr(*this, hdrMode, source);
    const int32_t finalPass = useHdr ? 1 : blendMode;
    const int32_t format = useHdr ? 2 : 7;
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    const int32_t halfW = w / 2, halfH = h / 2, quarterW = w / 4, quarterH = h / 4;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const bool high = qualityLevel > 0;
    Material* blend = blendMaterial.object();
    Material* blur = blurMaterial.object();

    RenderTexture* a = BloomTemporary(quarterW, quarterH, format);
    RenderTexture* half = BloomTemporary(halfW, halfH, format);
    if (high)
    {
        BlitPass(source, half, blend, 2);
        RenderTexture* t = BloomTemporary(quarterW, quarterH, format);
        BlitPass(half, t, blend, 2);
        BlitPass(t, a, blend, 6);
        RenderTexture::ReleaseTemporary(t);
    }
    else
    {
        CopyUnchanged(source, half);
        BlitPass(half, a, blend, 6);
    }
    RenderTexture::ReleaseTemporary(half);

    RenderTexture* b = BloomTemporary(quarterW, quarterH, format);
    BrightColor(MakeColor(thresholdTint.r * glowThreshold, thresholdTint.g * glowThreshold,
                          thresholdTint.b * glowThreshold, thresholdTint.a * glowThreshold),
                a, b);
    blurPasses = std::clamp(blurPasses, 1, 10);
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        const float spread = (1.0f + static_cast<float>(i) * 0.25f) * spreadFactor;
        RenderTexture* t = BloomTemporary(quarterW, quarterH, format);
        SetMaterialVector(blur, camprops::kOffsets, MakeVector(0.0f, spread * kSpreadStep, 0.0f, 0.0f));
        BlitPass(b, t, blur, 4);
        RenderTexture::ReleaseTemporary(b);
        b = BloomTemporary(quarterW, quarterH, format);
        SetMaterialVector(blur, camprops::kOffsets, MakeVector(spread / aspect * kSpreadStep, 0.0f, 0.0f, 0.0f));
        BlitPass(t, b, blur, 4);
        RenderTexture::ReleaseTemporary(t);
        if (high)
        {
            if (i == 0)
            {
                ClearToBlack(a);
                CopyUnchanged(b, a);
            }
            else
            {
                a->MarkRestoreExpected();
                BlitPass(b, a, blend, 10);
            }
        }
    }
    if (high)
    {
        ClearToBlack(b);
        BlitPass(a, b, blend, 6);
    }

    if (flareIntensity > kMathEpsilon)
    {
        RenderTexture* f = BloomTemporary(quarterW, quarterH, format);
        if (flareMode == 0)
        {
            BrightScalar(flareThreshold, b, f);
            if (high)
            {
                SetMaterialVector(blur, camprops::kOffsets,
                                  MakeVector(0.0f, 1.5f / static_cast<float>(a->get_height()), 0.0f, 0.0f));
                ClearToBlack(a);
                BlitPass(f, a, blur, 4);
                SetMaterialVector(blur, camprops::kOffsets,
                                  MakeVector(1.5f / static_cast<float>(a->get_width()), 0.0f, 0.0f, 0.0f));
                ClearToBlack(f);
                BlitPass(a, f, blur, 4);
            }
            Mask(f, f);
            BlendFlares(f, b);
        }
        else
            Streaks(aspect, a, b, f);
        RenderTexture::ReleaseTemporary(f);
    }

    SetMaterialFloat(blend, camprops::kIntensity, glowStrength);
    SetMaterialTexture(blend, camprops::kColorBuffer, source);
    if (high)
    {
        RenderTexture* u = BloomTemporary(halfW, halfH, format);
        CopyUnchanged(b, u);
        BlitPass(u, destination, blend, finalPass);
        RenderTexture::ReleaseTemporary(u);
    }
    else
        BlitPass(b, destination, blend, finalPass);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}

// OptimizedBloomEffect

void OptimizedBloomEffect::ctor()
{
    CameraEffectBase::ctor();
    threshold = 0.25f;
    intensity = 0.75f;
    blurWidth = 1.0f;
    resolution = 0;
    blurPasses = 1;
    blurVariant = 0;
    bloomShader = nullptr;
    bloomMaterial = nullptr;
}
bool OptimizedBloomEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    bloomMaterial = AcquireEffectMaterial(bloomShader.object(), bloomMaterial.object());
    return FinishResourceCheck();
}
void OptimizedBloomEffect::OnDisable()
{
    DestroyEffectMaterial(bloomMaterial.object());
}
void OptimizedBloomEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    Material* bloom = bloomMaterial.object();
    const float widthMod = resolution == 1 ? 1.0f : 0.5f;
    SetMaterialVector(bloom, camprops::kParameter, MakeVector(blurWidth * widthMod, 0.0f, threshold, intensity));
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    const int32_t divider = resolution == 1 ? 2 : 4;
    RenderTexture* r = GetBilinearTemporary(source->get_width() / divider, source->get_height() / divider,
                                            static_cast<int32_t>(source->get_format()));
    BlitPass(source, r, bloom, 1);
    r = RunSeparableIterations(
        bloom, r, blurPasses, blurVariant == 0 ? 2 : 4,
        [](const void* self, int32_t i)
        {
            const auto& e = *static_cast<const OptimizedBloomEffect*>(self);
            const float widthMod = e.resolution == 1 ? 1.0f : 0.5f;
            return MakeVector(e.blurWidth * widthMod + static_cast<float>(i), 0.0f, e.threshold, e.intensity);
        },
        this);
    SetMaterialTexture(bloom, kBloomTex, r);
    BlitPass(source, destination, bloom, 0);
    RenderTexture::ReleaseTemporary(r);
}

// LegacyBloomAndFlaresEffect

void LegacyBloomAndFlaresEffect::ctor()
{
    CameraEffectBase::ctor();
    blendMode = 1;
    hdrMode = 0;
    useHdr = false;
    spreadFactor = 1.5f;
    alphaMaskFactor = 0.5f;
    glowStrength = 1.0f;
    glowThreshold = 0.5f;
    blurPasses = 2;
    flaresEnabled = false;
    streakBlurPasses = 2;
    flareMode = 1;
    streakWidth = 3.5f;
    flareIntensity = 1.0f;
    flareThreshold = 0.3f;
    SetDefaultFlareTints(*this);
    blendShader = nullptr;
    blendMaterial = nullptr;
    flareShader = nullptr;
    flareMaterial = nullptr;
    vignetteShader = nullptr;
    vignetteMaterial = nullptr;
    blurShader = nullptr;
    blurMaterial = nullptr;
    addShader = nullptr;
    addMaterial = nullptr;
    streakShader = nullptr;
    streakMaterial = nullptr;
    brightShader = nullptr;
    brightMaterial = nullptr;
}
bool LegacyBloomAndFlaresEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    blendMaterial = AcquireEffectMaterial(blendShader.object(), blendMaterial.object());
    flareMaterial = AcquireEffectMaterial(flareShader.object(), flareMaterial.object());
    vignetteMaterial = AcquireEffectMaterial(vignetteShader.object(), vignetteMaterial.object());
    blurMaterial = AcquireEffectMaterial(blurShader.object(), blurMaterial.object());
    addMaterial = AcquireEffectMaterial(addShader.object(), addMaterial.object());
    streakMaterial = AcquireEffectMaterial(streakShader.object(), streakMaterial.object());
    brightMaterial = AcquireEffectMaterial(brightShader.object(), brightMaterial.object());
    return FinishResourceCheck();
}
void LegacyBloomAndFlaresEffect::AddTo(float value, RenderTexture* from, RenderTexture* to)
{
    SetMaterialFloat(addMaterial.object(), camprops::kIntensity, value);
    Graphics::Blit(from, to, addMaterial.object());
}
void LegacyBloomAndFlaresEffect::BlendFlares(RenderTexture* from, RenderTexture* to)
{
    SetGhostColors(flareMaterial.object(), {flareTint1, flareTint2, flareTint3, flareTint4}, flareIntensity);
    Graphics::Blit(from, to, flareMaterial.object());
}
void LegacyBloomAndFlaresEffect::Mask(float amount, RenderTexture* from, RenderTexture* to)
{
    if (flareMask)
    {
        SetMaterialTexture(blendMaterial.object(), camprops::kColorBuffer, flareMask.object());
        BlitPass(from, to, blendMaterial.object(), 3);
        return;
    }
    SetMaterialFloat(vignetteMaterial.object(), kVignetteAmount, amount);
    Graphics::Blit(from, to, vignetteMaterial.object());
}
void LegacyBloomAndFlaresEffect::Bright(float threshold, float alphaFactor, RenderTexture* from, RenderTexture* to)
{
    SetMaterialVector(brightMaterial.object(), camprops::kThreshold,
                      MakeVector(threshold, useHdr ? 1.0f : 1.0f / (1.0f - threshold), 0.0f, 0.0f));
    SetMaterialFloat(brightMaterial.object(), kAlphaMask, alphaFactor);
    Graphics::Blit(from, to, brightMaterial.object());
}
void LegacyBloomAndFlaresEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    useHdr = DecideBloomHdr(*this, hdrMode, source);
    const int32_t finalPass = useHdr ? 1 : blendMode;
    const int32_t format = useHdr ? 2 : 7;
    const int32_t w = source->get_width();
    const int32_t h = source->get_height();
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    Material* blend = blendMaterial.object();
    Material* blur = blurMaterial.object();
    Material* streak = streakMaterial.object();

    RenderTexture* half = BloomTemporary(w / 2, h / 2, format);
    RenderTexture* a = BloomTemporary(w / 4, h / 4, format);
    RenderTexture* b = BloomTemporary(w / 4, h / 4, format);
    RenderTexture* c = BloomTemporary(w / 4, h / 4, format);
    BlitPass(source, half, blend, 2);
    BlitPass(half, a, blend, 2);
    RenderTexture::ReleaseTemporary(half);
    Bright(glowThreshold, alphaMaskFactor, a, b);
    a->DiscardContents();

    if (blurPasses < 1)
        blurPasses = 1;
    for (int32_t i = 0; i < blurPasses; ++i)
    {
        const float spread = (1.0f + static_cast<float>(i) * 0.5f) * spreadFactor;
        SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(0.0f, spread * kSpreadStep, 0.0f, 0.0f));
        RenderTexture* input = i == 0 ? b : a;
        Graphics::Blit(input, c, blur);
        input->DiscardContents();
        SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(spread / aspect * kSpreadStep, 0.0f, 0.0f, 0.0f));
        Graphics::Blit(c, a, blur);
        c->DiscardContents();
    }

    if (flaresEnabled)
    {
        if (flareMode != 0)
        {
            SetMaterialVector(streak, camprops::kThreshold,
                              MakeVector(flareThreshold, 1.0f / (1.0f - flareThreshold), 0.0f, 0.0f));
            SetMaterialVector(streak, kTintColor, ScaledColor(flareTint1, flareTint1.a * flareIntensity));
            // The streaks start from the last bloom iteration.
            BlitPass(a, b, streak, 2);
            c->DiscardContents();
            BlitPass(b, c, streak, 3);
            b->DiscardContents();
            SetMaterialVector(streak, camprops::kOffsetsB,
                              MakeVector(spreadFactor / aspect * kSpreadStep, 0.0f, 0.0f, 0.0f));
            SetMaterialFloat(streak, kStretchWidth, streakWidth);
            BlitPass(c, b, streak, 1);
            c->DiscardContents();
            SetMaterialFloat(streak, kStretchWidth, streakWidth * 2.0f);
            BlitPass(b, c, streak, 1);
            b->DiscardContents();
            SetMaterialFloat(streak, kStretchWidth, streakWidth * 4.0f);
            BlitPass(c, b, streak, 1);
            c->DiscardContents();
            for (int32_t i = 0; i < streakBlurPasses; ++i)
            {
                const Vector4 offsets = MakeVector(streakWidth * 2.0f / aspect * kSpreadStep, 0.0f, 0.0f, 0.0f);
                SetMaterialVector(blur, camprops::kOffsetsB, offsets);
                Graphics::Blit(b, c, blur);
                b->DiscardContents();
                SetMaterialVector(blur, camprops::kOffsetsB, offsets);
                Graphics::Blit(c, b, blur);
                c->DiscardContents();
            }
            if (flareMode == 2)
            {
                Mask(1.0f, b, c);
                b->DiscardContents();
                BlendFlares(c, b);
                c->DiscardContents();
            }
            AddTo(1.0f, b, a);
        }
        else
        {
            Bright(flareThreshold, 0.0f, a, c);
            a->DiscardContents();
            Mask(0.975f, c, b);
            c->DiscardContents();
            BlendFlares(b, a);
        }
        b->DiscardContents();
    }

    SetMaterialFloat(blend, camprops::kIntensity, glowStrength);
    SetMaterialTexture(blend, camprops::kColorBuffer, source);
    BlitPass(a, destination, blend, finalPass);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
}

// Registration

namespace
{
template <class T> void AddFlareFields(srt::ClassBuilder<T>& c)
{
    c.template field<&T::flareTint1>("flareTint1");
    c.template field<&T::flareTint2>("flareTint2");
    c.template field<&T::flareTint3>("flareTint3");
    c.template field<&T::flareTint4>("flareTint4");
    c.template field<&T::flareMask>("flareMask");
}
} // namespace

void BloomEffect::RegisterClass(srt::ClassBuilder<BloomEffect>& c)
{
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Bloom and Glow/Bloom");
    c.field<&BloomEffect::blendMode>("blendMode");
    c.field<&BloomEffect::hdrMode>("hdrMode");
    c.field<&BloomEffect::useHdr>("useHdr", srt::Private | srt::NotSerialized);
    c.field<&BloomEffect::spreadFactor>("spreadFactor");
    c.field<&BloomEffect::qualityLevel>("qualityLevel");
    c.field<&BloomEffect::glowStrength>("glowStrength");
    c.field<&BloomEffect::glowThreshold>("glowThreshold");
    c.field<&BloomEffect::thresholdTint>("thresholdTint");
    c.field<&BloomEffect::blurPasses>("blurPasses");
    c.field<&BloomEffect::streakBlurPasses>("streakBlurPasses");
    c.field<&BloomEffect::streakAngle>("streakAngle");
    c.field<&BloomEffect::flareMode>("flareMode");
    c.field<&BloomEffect::streakWidth>("streakWidth");
    c.field<&BloomEffect::flareIntensity>("flareIntensity");
    c.field<&BloomEffect::flareThreshold>("flareThreshold");
    c.field<&BloomEffect::flareSaturation>("flareSaturation");
    AddFlareFields(c);
    c.field<&BloomEffect::flareShader>("flareShader");
    c.field<&BloomEffect::flareMaterial>("flareMaterial", srt::Private | srt::NotSerialized);
    c.field<&BloomEffect::blendShader>("blendShader");
    c.field<&BloomEffect::blendMaterial>("blendMaterial", srt::Private | srt::NotSerialized);
    c.field<&BloomEffect::blurShader>("blurShader");
    c.field<&BloomEffect::blurMaterial>("blurMaterial", srt::Private | srt::NotSerialized);
    c.field<&BloomEffect::brightShader>("brightShader");
    c.field<&BloomEffect::brightMaterial>("brightMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&BloomEffect::ctor>();
    c.virtual_method<&BloomEffect::ValidateResources_impl>("ValidateResources");
    c.method<&BloomEffect::OnRenderImage>("OnRenderImage");
}

void OptimizedBloomEffect::RegisterClass(srt::ClassBuilder<OptimizedBloomEffect>& c)
{
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Bloom and Glow/Bloom (Optimized)");
    Slider(c.field<&OptimizedBloomEffect::threshold>("threshold"), 0.0f, 1.5f);
    Slider(c.field<&OptimizedBloomEffect::intensity>("intensity"), 0.0f, 2.5f);
    Slider(c.field<&OptimizedBloomEffect::blurWidth>("blurWidth"), 0.25f, 5.5f);
    c.field<&OptimizedBloomEffect::resolution>("resolution");
    Slider(c.field<&OptimizedBloomEffect::blurPasses>("blurPasses"), 1, 4);
    c.field<&OptimizedBloomEffect::blurVariant>("blurVariant");
    c.field<&OptimizedBloomEffect::bloomShader>("bloomShader");
    c.field<&OptimizedBloomEffect::bloomMaterial>("bloomMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&OptimizedBloomEffect::ctor>();
    c.virtual_method<&OptimizedBloomEffect::ValidateResources_impl>("ValidateResources");
    c.method<&OptimizedBloomEffect::OnDisable>("OnDisable");
    c.method<&OptimizedBloomEffect::OnRenderImage>("OnRenderImage");
}

void LegacyBloomAndFlaresEffect::RegisterClass(srt::ClassBuilder<LegacyBloomAndFlaresEffect>& c)
{
    using E = LegacyBloomAndFlaresEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Bloom and Glow/BloomAndFlares (3.5, Deprecated)");
    c.field<&E::blendMode>("blendMode");
    c.field<&E::hdrMode>("hdrMode");
    c.field<&E::useHdr>("useHdr", srt::Private | srt::NotSerialized);
    c.field<&E::spreadFactor>("spreadFactor");
    c.field<&E::alphaMaskFactor>("alphaMaskFactor");
    c.field<&E::glowStrength>("glowStrength");
    c.field<&E::glowThreshold>("glowThreshold");
    c.field<&E::blurPasses>("blurPasses");
    c.field<&E::flaresEnabled>("flaresEnabled");
    c.field<&E::streakBlurPasses>("streakBlurPasses");
    c.field<&E::flareMode>("flareMode");
    c.field<&E::streakWidth>("streakWidth");
    c.field<&E::flareIntensity>("flareIntensity");
    c.field<&E::flareThreshold>("flareThreshold");
    AddFlareFields(c);
    c.field<&E::blendShader>("blendShader");
    c.field<&E::blendMaterial>("blendMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::flareShader>("flareShader");
    c.field<&E::flareMaterial>("flareMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::vignetteShader>("vignetteShader");
    c.field<&E::vignetteMaterial>("vignetteMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::blurShader>("blurShader");
    c.field<&E::blurMaterial>("blurMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::addShader>("addShader");
    c.field<&E::addMaterial>("addMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::streakShader>("streakShader");
    c.field<&E::streakMaterial>("streakMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::brightShader>("brightShader");
    c.field<&E::brightMaterial>("brightMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::OnRenderImage>("OnRenderImage");
}

void RegisterBloomEffectTypes(srt::ImageBuilder& image)
{
    image.add<BloomEffect>("CameraEffects", "BloomEffect");
    image.add<OptimizedBloomEffect>("CameraEffects", "OptimizedBloomEffect");
    image.add<LegacyBloomAndFlaresEffect>("CameraEffects", "LegacyBloomAndFlaresEffect");
}
} // namespace kvfx
