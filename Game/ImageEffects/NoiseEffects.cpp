/*
 * Overlays film noise on the camera image in two separate effects. The filmic one checks its
 * resources, packs its settings into vectors and hands one of two materials to a shared path,
 * which draws a grid of textured quads either straight to the destination or into a smaller
 * texture that a second pass combines with the image. The scratches one needs a single blit, fed
 * with random offsets and strengths that change from frame to frame. Both write clamped settings
 * back into their own fields while rendering, and both read materials that must have been built
 * earlier in the same call.
 */
#include "Game/ImageEffects/NoiseEffects.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/SystemInfo.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Graphics.h"

#include <algorithm>
#include <cmath>

namespace kvfx
{
namespace
{
using KavelEngine::GL;
using KavelEngine::Graphics;
using KavelEngine::Random;

constexpr char kNoiseTex[] = "_NoiseTex";
constexpr char kChannelIntensity[] = "_NoisePerChannel";
constexpr char kTiling[] = "_NoiseTilingPerChannel";
constexpr char kMidGrey[] = "_MidGrey";
constexpr char kNoiseAmount[] = "_NoiseAmount";
constexpr char kFrame[] = "_FrameNumber";
constexpr char kGrainTex[] = "_GrainTex";
constexpr char kScratchTex[] = "_ScratchTex";
constexpr char kGrainOffsetScale[] = "_GrainOffsetScale";
constexpr char kScratchOffsetScale[] = "_ScratchOffsetScale";

// Widens a per-channel setting to the four components a material vector takes; w stays 0, as in
// the monochrome vectors built by hand below.
Vector4 FromVector3(const KavelEngine::Vector3& v)
{
    return MakeVector(v.x, v.y, v.z, 0.0f);
}
} // namespace

// FilmicNoiseAndGrainEffect

void FilmicNoiseAndGrainEffect::ctor()
{
    CameraEffectBase::ctor();
    // A common factor for the three strengths below: with these defaults the material receives
    // 0.125 for the base, 0.25 for shadows and 0.25 for highlights.
    strengthScale = 0.25f;
    baseStrength = 0.5f;
    shadowStrength = 1.0f;
    highlightStrength = 1.0f;
    midPoint = 0.2f;
    computeGrain = false;
    softness = 0.0f;
    monochrome = false;
    channelIntensities = MakeVector3(1.0f, 1.0f, 1.0f);
    tiling = MakeVector3(64.0f, 64.0f, 64.0f);
    monoTiling = 64.0f;
    // Stored as a plain integer and cast to FilterMode when rendering, so it has to hold a value
    // of that enum.
    noiseFilterMode = 1;
    noiseImage = nullptr;
    noiseShader = nullptr;
    noiseMaterial = nullptr;
    computeNoiseShader = nullptr;
    computeNoiseMaterial = nullptr;
}
// Acquires the materials before each render. The second one is requested only under the same two
// conditions that select the compute path in OnRenderImage, so the two tests must stay in step:
// otherwise that path could run with a material that was not acquired here.
bool FilmicNoiseAndGrainEffect::ValidateResources_impl()
{
    CheckPlatformSupport(false);
    noiseMaterial = AcquireEffectMaterial(noiseShader.object(), noiseMaterial.object());
    if (computeGrain && computeSupported)
        computeNoiseMaterial = AcquireEffectMaterial(computeNoiseShader.object(), computeNoiseMaterial.object());
    return FinishResourceCheck();
}
// Draws the noise in one of two ways with the material the caller has filled. Without softness the
// grid goes directly to the destination through directPass. With softness it goes to a reduced
// texture through softPass, and combinePass then merges that texture with the source. The three
// numbers are pass indices of the given material, so they must be passed as a matching set.
void FilmicNoiseAndGrainEffect::RenderPath(RenderTexture* source, RenderTexture* destination, Material* material,
                                           int32_t directPass, int32_t softPass, int32_t combinePass)
{
    if (softness > kMathEpsilon)
    {
        // A softness of 0.5 turns a 1920 x 1080 source into a 960 x 540 grid texture. Stretched
        // back over the full image, each of its pixels covers several, which softens the grain.
        const auto w = static_cast<int32_t>(static_cast<float>(source->get_width()) * (1.0f - softness));
        const auto h = static_cast<int32_t>(static_cast<float>(source->get_height()) * (1.0f - softness));
        RenderTexture* soft = GetTemporaryTexture(w, h, 7);
        DrawNoiseGrid(source, soft, material, noiseImage.object(), softPass);
        // The slot that held the noise image during the grid drawing now holds the finished grid
        // for the combine pass. OnRenderImage binds the noise image again on its next call, before
        // any drawing.
        SetMaterialTexture(material, kNoiseTex, soft);
        Graphics::Blit(source, destination, material, combinePass);
        // The combine pass reads this texture, so it can go back to the pool only after the blit.
        RenderTexture::ReleaseTemporary(soft);
        return;
    }
    DrawNoiseGrid(source, destination, material, noiseImage.object(), directPass);
}
// Renders one frame. Both failures end in a plain copy, but only a missing noise image is also
// reported, with the transform as the log context, and this happens on every such call.
void FilmicNoiseAndGrainEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources() || !noiseImage)
    {
        CopyUnchanged(source, destination);
        if (!noiseImage)
            KavelEngine::Debug::LogWarning(
                srt::StringNew(("No noise texture on " + EffectName() + ": the image is copied unchanged.")
                                   .c_str()),
                get_transform().object());
        return;
    }
    // The upper limit keeps 1 - softness at 0.01 or more, so that RenderPath does not scale the
    // texture size by zero.
    softness = std::clamp(softness, 0.0f, 0.99f);
    const Vector4 channels = monochrome ? MakeVector(1.0f, 1.0f, 1.0f, 0.0f) : FromVector3(channelIntensities);
    // Holds the mid point and the slopes of the two ranges beside it. For 0.2 this gives 0.2, 1 /
    // 0.8 = 1.25 and -1 / 0.2 = -5. The mid point has to lie strictly between 0 and 1, because
    // either end turns one of the divisions into a division by zero.
    const Vector4 midGrey = MakeVector(midPoint, 1.0f / (1.0f - midPoint), -1.0f / midPoint, 0.0f);
    const Vector4 amount =
        MakeVector(baseStrength * strengthScale, shadowStrength * strengthScale, highlightStrength * strengthScale, 0.0f);
    // This material has separate passes for one-channel and coloured noise: 1 and 3 for
    // monochrome, 0 and 2 for colour, each pair being direct then soft. Pass 4 combines in both
    // cases. It receives the frame number but no tiling vector.
    if (computeGrain && computeSupported)
    {
        Material* material = computeNoiseMaterial.object();
        SetMaterialFloat(material, kFrame, static_cast<float>(KavelEngine::Time::get_frameCount()));
        SetMaterialTexture(material, kNoiseTex, noiseImage.object());
        SetMaterialVector(material, kChannelIntensity, channels);
        SetMaterialVector(material, kMidGrey, midGrey);
        SetMaterialVector(material, kNoiseAmount, amount);
        RenderPath(source, destination, material, monochrome ? 1 : 0, monochrome ? 3 : 2, 4);
        return;
    }
    Material* material = noiseMaterial.object();
    // Repeat lets texture coordinates beyond 1 wrap round instead of sticking to the border, which
    // tiled noise depends on. Both settings are changed on the shared texture object itself, so
    // they also affect other users of that image.
    noiseImage->set_wrapMode(KavelEngine::TextureWrapMode::Repeat);
    noiseImage->set_filterMode(static_cast<KavelEngine::FilterMode>(noiseFilterMode));
    SetMaterialTexture(material, kNoiseTex, noiseImage.object());
    SetMaterialVector(material, kChannelIntensity, channels);
    // Monochrome has no pass of its own on this material. It comes from equal values in all three
    // channels, here for the tiling and above for the intensities.
    SetMaterialVector(material, kTiling,
                      monochrome ? MakeVector(monoTiling, monoTiling, monoTiling, 0.0f) : FromVector3(tiling));
    SetMaterialVector(material, kMidGrey, midGrey);
    SetMaterialVector(material, kNoiseAmount, amount);
    RenderPath(source, destination, material, 0, 2, 1);
}
// Covers the target with quads, each given a randomly chosen texel of the noise image as its
// corner. New positions are drawn on every call, so the grain changes from frame to frame. The
// grid is measured on the source, not the target, which gives a reduced soft texture just as many
// quads as a full-size one.
void FilmicNoiseAndGrainEffect::DrawNoiseGrid(RenderTexture* source, RenderTexture* target, Material* material,
                                              Texture* noise, int32_t pass)
{
    // Immediate-mode quads go to whichever render texture is active, so the target is set before
    // anything is drawn.
    RenderTexture::set_active(target);
    SetMaterialTexture(material, camprops::kMainTex, source);
    // LoadOrtho replaces the current matrices so that 0 to 1 spans the target in both directions;
    // the push here and the pop at the end give the caller its matrices back.
    GL::PushMatrix();
    GL::LoadOrtho();
    const auto n = static_cast<float>(noise->get_width());
    // A source of 1920 x 1080 gives 30 cells across, a stepX of 1/30 and a stepY of about 0.059,
    // which is 64 source pixels either way. The last row then starts below 1 and reaches past the
    // top edge, where it is cut off, so no gap remains.
    const float cells = static_cast<float>(source->get_width()) / kTileAmount;
    const float aspect = static_cast<float>(source->get_width()) / static_cast<float>(source->get_height());
    const float stepX = 1.0f / cells;
    const float stepY = stepX * aspect;
    // The width of one texel. It serves v as well as u, so the corners match whole texels on both
    // axes only when the noise image is square.
    const float cell = 1.0f / n;
    material->SetPass(pass);
    GL::Begin(GL::QUADS);
    for (float x = 0.0f; x < 1.0f; x += stepX)
        for (float y = 0.0f; y < 1.0f; y += stepY)
        {
            // Rounds down to a texel border: with a 64 texel image, a random 0.37 becomes
            // floor(23.68) / 64 = 23/64.
            const float u = std::floor(Random::Range(0.0f, 1.0f) * n) / n;
            const float v = std::floor(Random::Range(0.0f, 1.0f) * n) / n;
            // Set 0 addresses the noise image and set 1 runs from 0 to 1 within the quad. Both
            // must be given before each Vertex3, which takes the coordinates current at that
            // moment.
            GL::MultiTexCoord2(0, u, v);
            GL::MultiTexCoord2(1, 0.0f, 0.0f);
            GL::Vertex3(x, y, 0.1f);
            GL::MultiTexCoord2(0, u + cell, v);
            GL::MultiTexCoord2(1, 1.0f, 0.0f);
            GL::Vertex3(x + stepX, y, 0.1f);
            GL::MultiTexCoord2(0, u + cell, v + cell);
            GL::MultiTexCoord2(1, 1.0f, 1.0f);
            GL::Vertex3(x + stepX, y + stepY, 0.1f);
            GL::MultiTexCoord2(0, u, v + cell);
            GL::MultiTexCoord2(1, 0.0f, 1.0f);
            GL::Vertex3(x, y + stepY, 0.1f);
        }
    GL::End();
    GL::PopMatrix();
}

// NoiseAndScratchesEffect

void NoiseAndScratchesEffect::ctor()
{
    KavelEngine::MonoBehaviour::ctor();
    monochrome = true;
    rgbFallback = false;
    grainMin = 0.1f;
    grainMax = 0.2f;
    grainScale = 2.0f;
    scratchMin = 0.05f;
    scratchMax = 0.25f;
    scratchRate = 10.0f;
    scratchWobble = 0.01f;
    grainImage = nullptr;
    scratchImage = nullptr;
    rgbShader = nullptr;
    yuvShader = nullptr;
    rgbMaterial = nullptr;
    yuvMaterial = nullptr;
    // Zero makes the first rendered frame choose a scratch position at once.
    scratchCountdown = 0.0f;
    scratchOffsetX = 0.0f;
    scratchOffsetY = 0.0f;
}
// Decides once whether the effect can run. The RGB shader is indispensable, since it is also the
// substitute; an unsupported YUV shader only switches rgbFallback on.
void NoiseAndScratchesEffect::Start()
{
    if (!KavelEngine::SystemInfo::get_supportsImageEffects())
    {
        set_enabled(false);
        return;
    }
    if (!rgbShader || !yuvShader)
    {
        KavelEngine::Debug::Log(srt::StringNew("The noise shaders are missing: the noise effect is disabled."));
        set_enabled(false);
        return;
    }
    if (!rgbShader->get_isSupported())
        set_enabled(false);
    else if (!yuvShader->get_isSupported())
        rgbFallback = true;
}
// Builds the materials on first use and returns the one to draw with. The RGB material is created
// in every case, the YUV one only while no fallback is in force. Monochrome noise uses the RGB
// material even where YUV is supported.
Material* NoiseAndScratchesEffect::get_material()
{
    if (rgbMaterial == nullptr)
        rgbMaterial = NewEffectMaterial(rgbShader.object(), kEffectHideFlags);
    if (yuvMaterial == nullptr && !rgbFallback)
        yuvMaterial = NewEffectMaterial(yuvShader.object(), kEffectHideFlags);
    return rgbFallback || monochrome ? rgbMaterial.object() : yuvMaterial.object();
}
void NoiseAndScratchesEffect::OnDisable()
{
    DestroyEffectMaterial(rgbMaterial.object());
    DestroyEffectMaterial(yuvMaterial.object());
}
void NoiseAndScratchesEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // The limits are applied on each frame, so values set from code are held to them too. The
    // lower bounds of scratchRate and grainScale also keep the divisions below away from zero.
    grainMin = std::clamp(grainMin, 0.0f, 5.0f);
    grainMax = std::clamp(grainMax, 0.0f, 5.0f);
    scratchMin = std::clamp(scratchMin, 0.0f, 5.0f);
    scratchMax = std::clamp(scratchMax, 0.0f, 5.0f);
    scratchRate = std::clamp(scratchRate, 1.0f, 30.0f);
    scratchWobble = std::clamp(scratchWobble, 0.0f, 1.0f);
    grainScale = std::clamp(grainScale, 0.1f, 50.0f);
    if (scratchCountdown <= 0.0f)
    {
        // The wait is random between 0 and 2 / scratchRate seconds, so it averages 1 /
        // scratchRate: a rate of 10 gives up to 0.2 and 0.1 on average. At most one new position
        // is chosen per frame.
        scratchCountdown = Random::get_value() * 2.0f / scratchRate;
        scratchOffsetX = Random::get_value();
        scratchOffsetY = Random::get_value();
    }
    scratchCountdown -= KavelEngine::Time::get_deltaTime();
    // Without its textures the overlay has nothing to read: the frame is a copy.
    if (!grainImage || !scratchImage)
    {
        CopyUnchanged(source, destination);
        return;
    }
    Material* material = get_material();
    SetMaterialTexture(material, kGrainTex, grainImage.object());
    SetMaterialTexture(material, kScratchTex, scratchImage.object());
    const float scale = 1.0f / grainScale;
    const auto screenW = static_cast<float>(KavelEngine::Screen::get_width());
    const auto screenH = static_cast<float>(KavelEngine::Screen::get_height());
    const float grainX = Random::get_value();
    const float grainY = Random::get_value();
    // The first two components shift the grain, the last two set how often it repeats. A 1920
    // pixel screen, a 128 pixel image and a grainScale of 2 give 1920 / 128 * 0.5 = 7.5 repeats
    // across. The shift is new on every frame.
    SetMaterialVector(material, kGrainOffsetScale,
                      MakeVector(grainX, grainY, screenW / static_cast<float>(grainImage->get_width()) * scale,
                                 screenH / static_cast<float>(grainImage->get_height()) * scale));
    const float wobbleX = Random::get_value();
    const float wobbleY = Random::get_value();
    // The scratches keep their position until the countdown ends and only tremble around it, by up
    // to scratchWobble on each axis. Their size does not depend on grainScale.
    SetMaterialVector(material, kScratchOffsetScale,
                      MakeVector(scratchOffsetX + wobbleX * scratchWobble, scratchOffsetY + wobbleY * scratchWobble,
                                 screenW / static_cast<float>(scratchImage->get_width()),
                                 screenH / static_cast<float>(scratchImage->get_height())));
    const float grain = Random::Range(grainMin, grainMax);
    const float scratch = Random::Range(scratchMin, scratchMax);
    SetMaterialVector(material, camprops::kIntensity, MakeVector(grain, scratch, 0.0f, 0.0f));
    Graphics::Blit(source, destination, material);
}

// Registration

void FilmicNoiseAndGrainEffect::RegisterClass(srt::ClassBuilder<FilmicNoiseAndGrainEffect>& c)
{
    using E = FilmicNoiseAndGrainEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Noise/Noise And Grain (Filmic)");
    c.field<&E::strengthScale>("strengthScale");
    c.field<&E::baseStrength>("baseStrength");
    c.field<&E::shadowStrength>("shadowStrength");
    c.field<&E::highlightStrength>("highlightStrength");
    c.field<&E::midPoint>("midPoint");
    c.field<&E::computeGrain>("computeGrain");
    c.field<&E::softness>("softness");
    c.field<&E::monochrome>("monochrome");
    c.field<&E::channelIntensities>("channelIntensities");
    c.field<&E::tiling>("tiling");
    c.field<&E::monoTiling>("monoTiling");
    c.field<&E::noiseFilterMode>("noiseFilterMode");
    c.field<&E::noiseImage>("noiseImage");
    c.field<&E::noiseShader>("noiseShader");
    // Materials are runtime objects that ValidateResources acquires again, so they are kept out of
    // the saved data.
    c.field<&E::noiseMaterial>("noiseMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::computeNoiseShader>("computeNoiseShader");
    c.field<&E::computeNoiseMaterial>("computeNoiseMaterial", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    // The _impl body is registered under the plain name, which is the one OnRenderImage calls.
    // RenderPath is not registered and can be reached from C++ only.
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::OnRenderImage>("OnRenderImage");
    c.method<&E::DrawNoiseGrid>("DrawNoiseGrid");
}

void NoiseAndScratchesEffect::RegisterClass(srt::ClassBuilder<NoiseAndScratchesEffect>& c)
{
    using E = NoiseAndScratchesEffect;
    c.extends<KavelEngine::MonoBehaviour>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Noise/Noise and Scratches");
    c.field<&E::monochrome>("monochrome");
    c.field<&E::rgbFallback>("rgbFallback", srt::Private | srt::NotSerialized);
    // These ranges repeat the clamps in OnRenderImage; change both together, or the slider will
    // offer values that rendering cuts off.
    Slider(c.field<&E::grainMin>("grainMin"), 0.0f, 5.0f);
    Slider(c.field<&E::grainMax>("grainMax"), 0.0f, 5.0f);
    Slider(c.field<&E::grainScale>("grainScale"), 0.1f, 50.0f);
    Slider(c.field<&E::scratchMin>("scratchMin"), 0.0f, 5.0f);
    Slider(c.field<&E::scratchMax>("scratchMax"), 0.0f, 5.0f);
    Slider(c.field<&E::scratchRate>("scratchRate"), 1.0f, 30.0f);
    Slider(c.field<&E::scratchWobble>("scratchWobble"), 0.0f, 1.0f);
    c.field<&E::grainImage>("grainImage");
    c.field<&E::scratchImage>("scratchImage");
    c.field<&E::rgbShader>("rgbShader");
    c.field<&E::yuvShader>("yuvShader");
    c.field<&E::rgbMaterial>("rgbMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::yuvMaterial>("yuvMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::scratchCountdown>("scratchCountdown", srt::Private | srt::NotSerialized);
    c.field<&E::scratchOffsetX>("scratchOffsetX", srt::Private | srt::NotSerialized);
    c.field<&E::scratchOffsetY>("scratchOffsetY", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.method<&E::Start>("Start");
    c.method<&E::get_material>("get_material");
    c.method<&E::OnDisable>("OnDisable");
    c.method<&E::OnRenderImage>("OnRenderImage");
}

void RegisterNoiseEffectTypes(srt::ImageBuilder& image)
{
    image.add<FilmicNoiseAndGrainEffect>("CameraEffects", "FilmicNoiseAndGrainEffect");
    image.add<NoiseAndScratchesEffect>("CameraEffects", "NoiseAndScratchesEffect");
}
} // namespace kvfx
