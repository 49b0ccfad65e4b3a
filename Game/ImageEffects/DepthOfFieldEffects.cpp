/*
 * Draws two depth of field effects as chains of blits, in which the pass number picks the step. In
 * both, a frame validates its resources, turns the focus distance or target into a depth fraction,
 * packs that into the curve parameters, and then blurs the image and combines it with the sharp
 * one. The first effect can also collect points in a GPU buffer and draw them as sprites; the
 * second draws its sprites from quad meshes. Properties stay on the materials between passes, so
 * each blit depends on the values set before it.
 */
#include "Game/ImageEffects/DepthOfFieldEffects.h"

#include "Game/ImageEffects/CameraEffectProperties.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Rendering/Camera.h"

#include <algorithm>

namespace kvfx
{
namespace
{
using KavelEngine::GL;
using KavelEngine::Graphics;

// The main material of both depths of field.
constexpr char kForegroundCoc[] = "_ForegroundCoc";
constexpr char kLowResolution[] = "_LowResolution";
// The bokeh material.
constexpr char kBlurredColor[] = "_BlurredColor";
constexpr char kSpawnHeuristic[] = "_SpawnHeuristic";
constexpr char kBokehParams[] = "_BokehParams";
constexpr char kPoints[] = "_Points";
constexpr char kScreen[] = "_Screen";
// The legacy materials.
constexpr char kForegroundExtrude[] = "_ForegroundBlurExtrude";
constexpr char kInvSize[] = "_InvRenderTargetSize";
constexpr char kFinalDefocus[] = "_FinalDefocus";
constexpr char kTapMedium[] = "_TapMedium";
constexpr char kTapLow[] = "_TapLow";
constexpr char kTapHigh[] = "_TapHigh";
constexpr char kForegroundLow[] = "_TapLowForeground";
constexpr char kSource[] = "_Source";
constexpr char kSpriteScale[] = "_SpriteScale";

// Takes the format of like, so an intermediate stores the same channels at the same precision as
// the image it is made from. Each call needs one matching ReleaseTemporary.
RenderTexture* Temporary(int32_t width, int32_t height, RenderTexture* like)
{
    return GetTemporaryTexture(width, height, static_cast<int32_t>(like->get_format()));
}
// Accepts null references, because Allocate leaves textures null when a frame does not need them.
// The reference itself is not cleared, so Allocate has to assign it again before the next use.
void ReleaseIfAlive(Ref<RenderTexture>& texture)
{
    if (texture)
        RenderTexture::ReleaseTemporary(texture.object());
}
// The viewport depth of a point divided by the range given.
float ViewportDepth(KavelEngine::Camera* camera, KavelEngine::Vector3 point)
{
    // Returns z as it is and leaves the division to the callers: FocalFraction divides by far -
    // near, the focus target cases by the far plane.
    return camera->WorldToViewportPoint(point).z;
}
} // namespace

float FocalFraction(KavelEngine::Camera* camera, float distance)
{
    Ref<Transform> transform = camera->get_transform();
    const float near = camera->get_nearClipPlane();
    const float far = camera->get_farClipPlane();
    // The point lies distance - near ahead of the camera, so a distance equal to near gives 0.
    // With near 0.5, far 100.5, distance 10.5 and z in world units, the point is 10 ahead and the
    // result is 10 / 100 = 0.1.
    const KavelEngine::Vector3 point = transform->get_position() + transform->get_forward() * (distance - near);
    return ViewportDepth(camera, point) / (far - near);
}

// DepthOfFieldEffect

void DepthOfFieldEffect::ctor()
{
    CameraEffectBase::ctor();
    showFocus = false;
    focusDistance = 10.0f;
    focusRange = 0.05f;
    apertureSize = 0.5f;
    focusTarget = nullptr;
    blurSizeLimit = 2.0f;
    fullResolution = false;
    blurVariant = 0;
    sampleQuality = 2;
    blurNear = false;
    nearOverlap = 1.0f;
    mainShader = nullptr;
    mainMaterial = nullptr;
    bokehShader = nullptr;
    bokehMaterial = nullptr;
    bokehCutoff = 0.5f;
    bokehSpawnRate = 0.0875f;
    bokehSprite = nullptr;
    bokehSize = 1.2f;
    bokehStrength = 2.5f;
    // OnRenderImage recomputes this before reading it, and frameBlurWidth below as well, so
    // neither starting value shapes a frame.
    focusDepth01 = 10.0f;
    drawArgsBuffer = nullptr;
    pointsBuffer = nullptr;
    frameBlurWidth = 1.0f;
    camera = nullptr;
}
// Runs at the start of each frame, so it hands the materials it already holds to
// AcquireEffectMaterial along with their shaders, and CreateComputeBuffers makes only what is
// missing.
bool DepthOfFieldEffect::ValidateResources_impl()
{
    CheckPlatformSupport(true);
    mainMaterial = AcquireEffectMaterial(mainShader.object(), mainMaterial.object());
    if (computeSupported && blurVariant == 1)
    {
        bokehMaterial = AcquireEffectMaterial(bokehShader.object(), bokehMaterial.object());
        CreateComputeBuffers();
    }
    return FinishResourceCheck();
}
void DepthOfFieldEffect::OnEnable()
{
    // Has to be set before the first frame, since FocalFraction and OnRenderImage use the camera
    // without a null test.
    camera = GetComponent<KavelEngine::Camera>();
    AddDepthTextureMode(camera.object(), 1);
}
void DepthOfFieldEffect::OnDisable()
{
    // Everything released here is also set to null, so the next ValidateResources after enabling
    // starts from nothing and builds it again.
    ReleaseComputeBuffers();
    DestroyEffectMaterial(mainMaterial.object());
    mainMaterial = nullptr;
    DestroyEffectMaterial(bokehMaterial.object());
    bokehMaterial = nullptr;
}
void DepthOfFieldEffect::CreateComputeBuffers()
{
    if (drawArgsBuffer == nullptr)
    {
        auto* buffer = kvapi::NewObject<ComputeBuffer>();
        // One element of 16 bytes holds the four 32-bit arguments of an indirect draw: vertex
        // count, instance count, first vertex and first instance. The vertex count starts at 0 and
        // is replaced by CopyCount in DrawBokehSprites; the single instance stays.
        buffer->ctor(1, 16, KavelEngine::ComputeBufferType::DrawIndirect);
        auto* arguments = srt::Array<int32_t>::New(4);
        (*arguments)[0] = 0;
        (*arguments)[1] = 1;
        (*arguments)[2] = 0;
        (*arguments)[3] = 0;
        buffer->SetData(arguments);
        drawArgsBuffer = buffer;
    }
    if (pointsBuffer == nullptr)
    {
        auto* buffer = kvapi::NewObject<ComputeBuffer>();
        // An append buffer keeps a hidden count of the points the shader has added, which
        // CopyCount reads later. The stride has to match the size of the point structure in the
        // shader.
        buffer->ctor(kMaxBokehPoints, kBokehPointStride, KavelEngine::ComputeBufferType::Append);
        pointsBuffer = buffer;
    }
}
void DepthOfFieldEffect::ReleaseComputeBuffers()
{
    // The null tests let this run twice, or before any buffer exists. Clearing the references
    // afterwards is what makes CreateComputeBuffers build new ones.
    if (drawArgsBuffer != nullptr)
        drawArgsBuffer->Release();
    drawArgsBuffer = nullptr;
    if (pointsBuffer != nullptr)
        pointsBuffer->Release();
    pointsBuffer = nullptr;
}
float DepthOfFieldEffect::FocalFraction(float distance)
{
    return kvfx::FocalFraction(camera.object(), distance);
}
// Pass 0 or pass 13 writes its result back into image itself, so callers run this before their
// other reads of it. The half-size foreground blur happens only when both dilate and blurNear are
// set; the bokeh paths pass false and blur the foreground themselves.
void DepthOfFieldEffect::WriteCircleOfConfusion(RenderTexture* image, bool dilate)
{
    Material* main = mainMaterial.object();
    // Bindings outlast a frame, so this drops the foreground texture left by an earlier one.
    SetMaterialTexture(main, kForegroundCoc, nullptr);
    if (!blurNear || !dilate)
    {
        // The pass draws over contents that have to be kept, and this marks the restore of the
        // target as intended.
        image->MarkRestoreExpected();
        Graphics::Blit(image, image, main, 0);
        return;
    }
    const int32_t w = image->get_width() / 2, h = image->get_height() / 2;
    RenderTexture* h1 = Temporary(w, h, image);
    Graphics::Blit(image, h1, main, 4);
    // nearOverlap widens or narrows the foreground blur alone: a width of 2 and an overlap of 0.5
    // give an offset of 1.
    const float g = frameBlurWidth * nearOverlap;
    // The blur is split into a vertical pass into h2 and a horizontal one back into h1. The first
    // h1 goes back to the pool in between, which is fine as the second pass overwrites whatever
    // its replacement holds.
    SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, g, 0.0f, g));
    RenderTexture* h2 = Temporary(w, h, image);
    Graphics::Blit(h1, h2, main, 2);
    RenderTexture::ReleaseTemporary(h1);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(g, 0.0f, 0.0f, g));
    h1 = Temporary(w, h, image);
    Graphics::Blit(h2, h1, main, 2);
    RenderTexture::ReleaseTemporary(h2);
    // Pass 13 needs the blurred foreground bound while it writes image, so h1 is released only
    // after that blit.
    SetMaterialTexture(main, kForegroundCoc, h1);
    image->MarkRestoreExpected();
    Graphics::Blit(image, image, main, 13);
    RenderTexture::ReleaseTemporary(h1);
}
// foreground may be null, which unbinds the property when the near blur is off. The cutoff is
// limited only in the value sent, so a setting of 0 reaches the shader as 0.005 while the field
// keeps its 0.
void DepthOfFieldEffect::SetBokehParameters(RenderTexture* blurred, RenderTexture* foreground)
{
    Material* bokeh = bokehMaterial.object();
    SetMaterialTexture(bokeh, kBlurredColor, blurred);
    SetMaterialFloat(bokeh, kSpawnHeuristic, bokehSpawnRate);
    SetMaterialVector(bokeh, kBokehParams,
                      MakeVector(bokehSize, bokehStrength, std::clamp(bokehCutoff, 0.005f, 4.0f), frameBlurWidth));
    SetMaterialTexture(bokeh, kForegroundCoc, foreground);
}
// width and height have to be those of target, since the shader receives their reciprocals, the
// size of one pixel: 1920 by 1080 sends about 0.00052 and 0.00093.
void DepthOfFieldEffect::DrawBokehSprites(RenderTexture* target, float width, float height, int32_t pass)
{
    Material* bokeh = bokehMaterial.object();
    Graphics::SetRenderTarget(target);
    // Copies the number of appended points into the first draw argument, so the GPU draws exactly
    // that many without the CPU reading the count. It has to follow the blit that fills
    // pointsBuffer.
    ComputeBuffer::CopyCount(pointsBuffer, drawArgsBuffer, 0);
    bokeh->SetBuffer(srt::StringNew(kPoints), pointsBuffer);
    SetMaterialTexture(bokeh, camprops::kMainTex, bokehSprite.object());
    SetMaterialVector(bokeh, kScreen, MakeVector(1.0f / width, 1.0f / height, frameBlurWidth, 0.0f));
    // The draw below uses the pass made active here, so the properties are set before this call.
    bokeh->SetPass(pass);
    Graphics::DrawProceduralIndirect(KavelEngine::MeshTopology::Points, drawArgsBuffer, 0);
}
// Works at full size in a and b, with c and d as half-size textures that change roles. c first
// holds the blurred copy bound by SetBokehParameters and later serves as scratch for the
// foreground; d is scratch first and then holds the foreground.
void DepthOfFieldEffect::BokehFullResolution(RenderTexture* source, RenderTexture* destination)
{
    Material* main = mainMaterial.object();
    const int32_t w = source->get_width(), h = source->get_height();
    frameBlurWidth = std::max(frameBlurWidth, 0.1f);
    const float g = frameBlurWidth * nearOverlap;
    RenderTexture* a = Temporary(w, h, source);
    RenderTexture* b = Temporary(w, h, source);
    WriteCircleOfConfusion(source, false);
    RenderTexture* c = Temporary(w >> 1, h >> 1, source);
    RenderTexture* d = Temporary(w >> 1, h >> 1, source);
    Graphics::Blit(source, c, main, 15);
    // A vertical pass into d and a horizontal one back leave the blurred copy in c, which frees d
    // for the foreground.
    SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, 1.5f, 0.0f, 1.5f));
    Graphics::Blit(c, d, main, 19);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(1.5f, 0.0f, 0.0f, 1.5f));
    Graphics::Blit(d, c, main, 19);
    if (blurNear)
        Graphics::Blit(source, d, main, 4);
    SetBokehParameters(c, blurNear ? d : nullptr);
    // While this binding lasts, the pass can append to pointsBuffer as well as draw into a. It is
    // cleared straight after, because DrawBokehSprites reads the buffer and it cannot be bound for
    // writing at the same time.
    Graphics::SetRandomWriteTarget(1, pointsBuffer);
    Graphics::Blit(source, a, bokehMaterial.object(), 0);
    Graphics::ClearRandomWriteTargets();
    // c may be overwritten from here on, as the bokeh pass has already read it. The foreground
    // ends in d after two passes and is then drawn into a.
    if (blurNear)
    {
        SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, g, 0.0f, g));
        Graphics::Blit(d, c, main, 2);
        SetMaterialVector(main, camprops::kOffsets, MakeVector(g, 0.0f, 0.0f, g));
        Graphics::Blit(c, d, main, 2);
        Graphics::Blit(d, a, main, 3);
    }
    Graphics::Blit(a, b, main, 20);
    // A scratch of the source's size and format keeps the camera's image.
    RenderTexture* scratch = Temporary(w, h, source);
    // The width goes into x for the first pass and into y for the second, so the blur runs across
    // the image into scratch and then down it into b.
    SetMaterialVector(main, camprops::kOffsets, MakeVector(frameBlurWidth, 0.0f, 0.0f, frameBlurWidth));
    Graphics::Blit(a, scratch, main, 5);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, frameBlurWidth, 0.0f, frameBlurWidth));
    Graphics::Blit(scratch, b, main, 21);
    RenderTexture::ReleaseTemporary(scratch);
    // The sprites come after the blur, so they keep their own shape.
    DrawBokehSprites(b, static_cast<float>(w), static_cast<float>(h), 2);
    Graphics::Blit(b, destination);
    // Each temporary goes back once: B, C and D here, A with the frame.
    RenderTexture::ReleaseTemporary(b);
    RenderTexture::ReleaseTemporary(c);
    RenderTexture::ReleaseTemporary(d);
    RenderTexture::ReleaseTemporary(a);
}
// Does the blur at half size and brings back the full-size source only in the last blit. For 1920
// by 1080, a, b and e are 960 by 540, and c and d are 480 by 270.
void DepthOfFieldEffect::BokehHalfResolution(RenderTexture* source, RenderTexture* destination)
{
    Material* main = mainMaterial.object();
    const int32_t w = source->get_width(), h = source->get_height();
    RenderTexture* a = Temporary(w >> 1, h >> 1, source);
    RenderTexture* b = Temporary(w >> 1, h >> 1, source);
    const float g = frameBlurWidth * nearOverlap;
    WriteCircleOfConfusion(source, false);
    // Set before source is reduced, so the smaller copy blends neighbouring texels.
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    Graphics::Blit(source, a, main, 6);
    RenderTexture* c = Temporary(a->get_width() >> 1, a->get_height() >> 1, a);
    RenderTexture* d = Temporary(a->get_width() >> 1, a->get_height() >> 1, a);
    Graphics::Blit(a, c, main, 15);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, 1.5f, 0.0f, 1.5f));
    Graphics::Blit(c, d, main, 19);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(1.5f, 0.0f, 0.0f, 1.5f));
    Graphics::Blit(d, c, main, 19);
    // Stays null when the near blur is off. SetBokehParameters and the final blit then unbind the
    // foreground, and the release at the end tests for it.
    RenderTexture* e = nullptr;
    if (blurNear)
    {
        e = Temporary(w >> 1, h >> 1, source);
        Graphics::Blit(source, e, main, 4);
    }
    SetBokehParameters(c, e);
    Graphics::SetRandomWriteTarget(1, pointsBuffer);
    Graphics::Blit(a, b, bokehMaterial.object(), 0);
    Graphics::ClearRandomWriteTargets();
    RenderTexture::ReleaseTemporary(c);
    RenderTexture::ReleaseTemporary(d);
    // a can serve as scratch here, because the bokeh pass has carried its image over to b.
    if (blurNear)
    {
        SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, g, 0.0f, g));
        Graphics::Blit(e, a, main, 2);
        SetMaterialVector(main, camprops::kOffsets, MakeVector(g, 0.0f, 0.0f, g));
        Graphics::Blit(a, e, main, 2);
        Graphics::Blit(e, b, main, 3);
    }
    // Across into a, then down into b, so the result is in b, where the sprites are drawn and from
    // where the last blit takes it.
    SetMaterialVector(main, camprops::kOffsets, MakeVector(frameBlurWidth, 0.0f, 0.0f, frameBlurWidth));
    Graphics::Blit(b, a, main, 5);
    SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, frameBlurWidth, 0.0f, frameBlurWidth));
    Graphics::Blit(a, b, main, 5);
    DrawBokehSprites(b, static_cast<float>(b->get_width()), static_cast<float>(b->get_height()), 1);
    SetMaterialTexture(main, kLowResolution, b);
    SetMaterialTexture(main, kForegroundCoc, e);
    // The width so far counts half-size texels, and the last blit works at full size, so it is
    // multiplied by the ratio of the widths. With 1920 against 960, a width of 2 becomes 4; an odd
    // 1921 also halves to 960, which makes the ratio slightly more than 2.
    const float scale = frameBlurWidth * (static_cast<float>(w) / static_cast<float>(b->get_width()));
    SetMaterialVector(main, camprops::kOffsets, MakeVector(scale, scale, scale, scale));
    Graphics::Blit(source, destination, main, 9);
    if (e != nullptr)
        RenderTexture::ReleaseTemporary(e);
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}
// Validation comes first, then the limits, the focus depth and the curve parameters, which all
// later passes of the main material rely on. After that the frame takes one of three routes: the
// focus view, the sprites or the plain blur.
void DepthOfFieldEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    // destination has to be filled even when the effect cannot run, so the image is passed on as
    // it is.
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    // The limits are written back to the settings, so the fields change too: an aperture of -1
    // becomes 0 and a size limit of 0 becomes 0.1.
    if (apertureSize < 0.0f)
        apertureSize = 0.0f;
    if (blurSizeLimit < 0.1f)
        blurSizeLimit = 0.1f;
    focusRange = std::clamp(focusRange, 0.0f, 2.0f);
    // Starts from the setting in every frame, which keeps the doubling for full resolution below
    // from building up.
    frameBlurWidth = std::max(blurSizeLimit, 0.0f);
    // A focus target takes precedence over focusDistance and is looked up each frame, so the focus
    // follows it as it moves.
    if (focusTarget)
        focusDepth01 = ViewportDepth(camera.object(), focusTarget->get_position()) / camera->get_farClipPlane();
    else
        focusDepth01 = FocalFraction(focusDistance);
    Material* main = mainMaterial.object();
    // The third value turns the aperture into a strength that climbs faster and faster: 0 gives 0,
    // 0.5 gives 1 / 0.5 - 1 = 1 and 0.75 gives 3.
    SetMaterialVector(main, camprops::kCurveParams,
                      MakeVector(1.0f, focusRange, 1.0f / (1.0f - apertureSize) - 1.0f, focusDepth01));
    if (showFocus)
    {
        WriteCircleOfConfusion(source, true);
        Graphics::Blit(source, destination, main, 16);
        return;
    }
    // ValidateResources makes no bokeh material without compute support, so a null one sends the
    // frame on to the plain blur even though the sprite variant is chosen.
    if (blurVariant == 1 && bokehMaterial)
    {
        if (fullResolution)
            BokehFullResolution(source, destination);
        else
            BokehHalfResolution(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    // Offsets count texels, and a full-size texel covers half the distance of a half-size one.
    // Doubling a width of 2 to 4 keeps the reach the same, as the scale does in the half-size
    // branch.
    if (fullResolution)
        frameBlurWidth *= 2.0f;
    WriteCircleOfConfusion(source, true);
    RenderTexture* a = Temporary(w >> 1, h >> 1, source);
    RenderTexture* b = Temporary(w >> 1, h >> 1, source);
    // Qualities 1 and 2 share this pass. They part only in the half-size branch, whose last blit
    // uses pass 18 for quality 2 and pass 12 otherwise.
    const int32_t blurPass = sampleQuality == 1 || sampleQuality == 2 ? 17 : 11;
    if (fullResolution)
    {
        SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, frameBlurWidth, 0.025f, frameBlurWidth));
        Graphics::Blit(source, destination, main, blurPass);
    }
    else
    {
        SetMaterialVector(main, camprops::kOffsets, MakeVector(0.0f, frameBlurWidth, 0.1f, frameBlurWidth));
        Graphics::Blit(source, a, main, 6);
        Graphics::Blit(a, b, main, blurPass);
        SetMaterialTexture(main, kLowResolution, b);
        // WriteCircleOfConfusion may have left its foreground texture bound after releasing it,
        // and the last blit is to run without one.
        SetMaterialTexture(main, kForegroundCoc, nullptr);
        const float scale = static_cast<float>(w) / static_cast<float>(b->get_width()) * frameBlurWidth;
        SetMaterialVector(main, camprops::kOffsets, MakeVector(scale, scale, scale, scale));
        Graphics::Blit(source, destination, main, sampleQuality == 2 ? 18 : 12);
    }
    RenderTexture::ReleaseTemporary(a);
    RenderTexture::ReleaseTemporary(b);
}

// LegacyDepthOfFieldEffect

void LegacyDepthOfFieldEffect::ctor()
{
    CameraEffectBase::ctor();
    qualitySetting = 1;
    resolutionSetting = 4;
    simpleControls = true;
    focusPoint = 1.0f;
    smoothness = 0.5f;
    focusZ = 0.0f;
    nearFalloff = 1.0f;
    farFalloff = 1.0f;
    nearCurve = 2.0f;
    farCurve = 2.0f;
    focusDepth01 = 0.1f;
    focusTarget = nullptr;
    focusRange = 0.0f;
    blurLevel = 2;
    spreadLimit = 1.75f;
    nearBlurExtrude = 1.15f;
    blurShader = nullptr;
    blurMaterial = nullptr;
    mainShader = nullptr;
    mainMaterial = nullptr;
    showFocusArea = false;
    bokehTarget = 1;
    aspect = 1.25f;
    // The unit of the blur offsets, a fixed 1/512 of the image, so a spread covers the same share
    // of the picture at any resolution. A spread of 1.75 is about 0.0034 of its height.
    baseTexel = 1.0f / 512.0f;
    bokehEnabled = false;
    bokehAvailable = true;
    bokehShader = nullptr;
    bokehSprite = nullptr;
    bokehSize = 2.4f;
    bokehStrength = 0.15f;
    bokehContrastCutoff = 0.1f;
    bokehLumaCutoff = 0.55f;
    bokehDivisor = 1;
    bokehMaterial = nullptr;
    camera = nullptr;
    foregroundTexture = nullptr;
    mediumTexture = nullptr;
    finalDefocus = nullptr;
    lowTexture = nullptr;
    bokehSource = nullptr;
    bokehSource2 = nullptr;
}
// Works out bokehAvailable anew on each call, and OnRenderImage relies on it right afterwards. The
// bokeh material is requested only when sprites are switched on and their shader can run.
void LegacyDepthOfFieldEffect::PrepareMaterials()
{
    blurMaterial = AcquireEffectMaterial(blurShader.object(), blurMaterial.object());
    mainMaterial = AcquireEffectMaterial(mainShader.object(), mainMaterial.object());
    bokehAvailable = bokehShader && bokehShader->get_isSupported();
    if (bokehEnabled && bokehAvailable)
        bokehMaterial = AcquireEffectMaterial(bokehShader.object(), bokehMaterial.object());
}
bool LegacyDepthOfFieldEffect::ValidateResources_impl()
{
    CheckPlatformSupport(true);
    PrepareMaterials();
    return FinishResourceCheck();
}
void LegacyDepthOfFieldEffect::OnEnable()
{
    camera = GetComponent<KavelEngine::Camera>();
    AddDepthTextureMode(camera.object(), 1);
}
void LegacyDepthOfFieldEffect::OnDisable()
{
    // The meshes belong to EffectQuadMeshes and not to this instance; AddBokeh asks for them again
    // on each call.
    EffectQuadMeshes::DestroyQuadMeshes();
}
int32_t LegacyDepthOfFieldEffect::Divider()
{
    return resolutionSetting == 3 || resolutionSetting == 4 ? 2 : 1;
}
// Gives how much smaller than the image the low texture is. Settings 1 to 4 yield 1, 2, 2 and 4,
// where Divider yields 1, 1, 2 and 2, so low is smaller than medium only at settings 2 and 4.
int32_t LegacyDepthOfFieldEffect::LowDivider()
{
    return Divider() * (resolutionSetting == 2 ? 2 : 1) * (resolutionSetting == 4 ? 2 : 1);
}
// Assigns all six texture fields, with null for those a frame does without, so Release never meets
// one from an earlier frame. At setting 4, a 1920 by 1080 source gives 960 by 540 for medium and
// 480 by 270 for low.
void LegacyDepthOfFieldEffect::Allocate(bool foreground, RenderTexture* source, int32_t divider, int32_t lowDivider)
{
    const int32_t w = source->get_width(), h = source->get_height();
    foregroundTexture = foreground ? GetTemporaryTexture(w, h, 7) : nullptr;
    mediumTexture = GetTemporaryTexture(w / divider, h / divider, 7);
    finalDefocus = GetTemporaryTexture(w / divider, h / divider, 7);
    lowTexture = GetTemporaryTexture(w / lowDivider, h / lowDivider, 7);
    bokehSource = nullptr;
    bokehSource2 = nullptr;
    if (bokehEnabled)
    {
        // A divisor of 0 would divide by zero every frame: it counts as 1.
        const int32_t bokehDivider = lowDivider * (bokehDivisor == 0 ? 1 : bokehDivisor);
        bokehSource = GetBilinearTemporary(w / bokehDivider, h / bokehDivider, 2);
        bokehSource2 = GetBilinearTemporary(w / bokehDivider, h / bokehDivider, 2);
        // A pool texture can hold old contents, so bokehSource2 is cleared before use. bokehSource
        // needs no clearing here, as AddBokeh clears it before drawing into it.
        RenderTexture::set_active(bokehSource2.object());
        GL::Clear(false, true, MakeColor(0.0f, 0.0f, 0.0f, 0.0f));
    }
    source->set_filterMode(KavelEngine::FilterMode::Bilinear);
    finalDefocus->set_filterMode(KavelEngine::FilterMode::Bilinear);
    mediumTexture->set_filterMode(KavelEngine::FilterMode::Bilinear);
    lowTexture->set_filterMode(KavelEngine::FilterMode::Bilinear);
    if (foregroundTexture)
        foregroundTexture->set_filterMode(KavelEngine::FilterMode::Bilinear);
}
void LegacyDepthOfFieldEffect::Release()
{
    ReleaseIfAlive(foregroundTexture);
    ReleaseIfAlive(finalDefocus);
    ReleaseIfAlive(mediumTexture);
    ReleaseIfAlive(lowTexture);
    ReleaseIfAlive(bokehSource);
    ReleaseIfAlive(bokehSource2);
}
// Sends the texel size of the target, not of the input: 960 by 540 gives about 0.00104 and
// 0.00185. This replaces the full-image value on the main material, so a pass that needs that one
// has to run earlier.
void LegacyDepthOfFieldEffect::Downsample(RenderTexture* from, RenderTexture* to)
{
    Material* main = mainMaterial.object();
    SetMaterialVector(main, kInvSize,
                      MakeVector(1.0f / static_cast<float>(to->get_width()), 1.0f / static_cast<float>(to->get_height()),
                                 0.0f, 0.0f));
    Graphics::Blit(from, to, main, kSmoothDownsamplePass);
}
// Blurs along y, along x and along both diagonals. The image goes back and forth through scratch
// and, after four passes, rests in to. from is read by the first pass only, so it may be the same
// texture as to, but scratch must be a third one or at least differ from both.
void LegacyDepthOfFieldEffect::FourDirectionBlur(RenderTexture* from, RenderTexture* to, int32_t pass, float spread,
                                                 RenderTexture* scratch)
{
    Material* blur = blurMaterial.object();
    const float s = spread * baseTexel;
    // Dividing by the aspect makes the blur reach equally far on screen in both directions. At
    // 16:9 with a spread of 1.75, s is about 0.0034 and a about 0.0019.
    const float a = spread / aspect * baseTexel;
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(0.0f, s, 0.0f, 0.0f));
    Graphics::Blit(from, scratch, blur, pass);
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(a, 0.0f, 0.0f, 0.0f));
    Graphics::Blit(scratch, to, blur, pass);
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(a, s, 0.0f, 0.0f));
    Graphics::Blit(to, scratch, blur, pass);
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(a, -s, 0.0f, 0.0f));
    Graphics::Blit(scratch, to, blur, pass);
}
// level sets the number of passes: up to 1 gives two, 2 gives four, and 3 or more gives six, where
// the last two go on from the result of the first four.
void LegacyDepthOfFieldEffect::Blur(RenderTexture* from, RenderTexture* to, int32_t level, int32_t pass, float spread)
{
    Material* blur = blurMaterial.object();
    RenderTexture* scratch = GetTemporaryTexture(to->get_width(), to->get_height(), 7);
    if (level > 1)
    {
        FourDirectionBlur(from, to, pass, spread, scratch);
        // This exit skips the end of the function, so it has to release scratch itself.
        if (level < 3)
        {
            RenderTexture::ReleaseTemporary(scratch);
            return;
        }
        from = to;
    }
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(0.0f, spread * baseTexel, 0.0f, 0.0f));
    Graphics::Blit(from, scratch, blur, pass);
    SetMaterialVector(blur, camprops::kOffsetsB, MakeVector(spread / aspect * baseTexel, 0.0f, 0.0f, 0.0f));
    Graphics::Blit(scratch, to, blur, pass);
    RenderTexture::ReleaseTemporary(scratch);
}
// Binds the input as a second texture for the foreground passes and is otherwise Blur. The binding
// goes on the blur material, the one Blur draws with.
void LegacyDepthOfFieldEffect::ForegroundBlur(RenderTexture* from, RenderTexture* to, int32_t level, int32_t pass,
                                              float spread)
{
    SetMaterialTexture(blurMaterial.object(), kTapHigh, from);
    Blur(from, to, level, pass, spread);
}
// Prepares both inputs of the bokeh case: pass 11 fills bokehSource2 with what AddBokeh will draw,
// and low gets a plain copy of medium, ready to be blurred. It therefore has to run after medium
// is blurred and before low is.
void LegacyDepthOfFieldEffect::ExtractBokeh(Vector4 threshold)
{
    Material* main = mainMaterial.object();
    SetMaterialVector(main, camprops::kThreshold, threshold);
    Graphics::Blit(mediumTexture.object(), bokehSource2.object(), main, 11);
    Graphics::Blit(mediumTexture.object(), lowTexture.object());
}
// scratch collects the sprites and is cleared first, so it must not be the texture passed as
// bokehInfo. Without a bokeh material, target stays as it was.
void LegacyDepthOfFieldEffect::AddBokeh(RenderTexture* bokehInfo, RenderTexture* scratch, RenderTexture* target)
{
    if (!bokehMaterial)
        return;
    Material* bokeh = bokehMaterial.object();
    srt::Array<Ref<Mesh>>* meshes = EffectQuadMeshes::GetQuadMeshes(scratch->get_width(), scratch->get_height());
    RenderTexture::set_active(scratch);
    GL::Clear(false, true, MakeColor(0.0f, 0.0f, 0.0f, 0.0f));
    GL::PushMatrix();
    GL::LoadIdentity();
    // Point filtering gives each lookup a single texel instead of a mix of neighbours. The
    // bilinear setting made by Allocate comes back at the end.
    bokehInfo->set_filterMode(KavelEngine::FilterMode::Point);
    const float infoW = static_cast<float>(bokehInfo->get_width());
    const float arW = infoW / static_cast<float>(bokehInfo->get_height());
    // The first term is the width of one texel in a space two units wide, about 0.0042 for 480
    // texels, so a sprite never shrinks to nothing; the second grows with the size and spread
    // settings. The height is multiplied by the aspect, 1.78 at 480 by 270, which keeps the sprite
    // square on screen.
    const float sc = 2.0f / infoW + bokehSize * spreadLimit * kBokehBlurAmplifier * baseTexel;
    SetMaterialTexture(bokeh, kSource, bokehInfo);
    SetMaterialTexture(bokeh, camprops::kMainTex, bokehSprite.object());
    SetMaterialVector(bokeh, kSpriteScale, MakeVector(sc, sc * arW, 0.5f, 0.5f * arW));
    SetMaterialFloat(bokeh, camprops::kIntensity, bokehStrength);
    // DrawMeshNow draws with the pass that is active, so the properties have to be set before this
    // call.
    bokeh->SetPass(0);
    const KavelEngine::Matrix4x4 identity = KavelEngine::Matrix4x4::get_identity();
    for (int32_t i = 0; i < meshes->Length(); ++i)
        if ((*meshes)[i])
            Graphics::DrawMeshNow((*meshes)[i].object(), identity);
    GL::PopMatrix();
    // The sprites reach target only here, and both callers have already drawn its image by then.
    Graphics::Blit(scratch, target, mainMaterial.object(), 8);
    bokehInfo->set_filterMode(KavelEngine::FilterMode::Bilinear);
}
// The background comes first: source is reduced to medium and low, these are merged into
// finalDefocus, and that is combined with the sharp image. With a foreground, the second round
// reuses the same textures on the result of the first, so the background has to be complete before
// it starts.
void LegacyDepthOfFieldEffect::OnRenderImage(RenderTexture* source, RenderTexture* destination)
{
    if (!ValidateResources())
    {
        CopyUnchanged(source, destination);
        return;
    }
    const int32_t w = source->get_width(), h = source->get_height();
    const float near = camera->get_nearClipPlane();
    const float far = camera->get_farClipPlane();
    // The floor keeps a smoothness of 0 from reducing the simple curves to zero, since their
    // reciprocals are sent below.
    smoothness = std::max(smoothness, 0.1f);
    // Written back to the setting, so an unusable bokeh shader switches the sprites off and
    // Allocate makes no textures for them.
    bokehEnabled = bokehEnabled && bokehAvailable;
    const float amp = bokehEnabled ? kBokehBlurAmplifier : 1.0f;
    if (focusTarget)
        focusDepth01 = ViewportDepth(camera.object(), focusTarget->get_position()) / far;
    else
        focusDepth01 = kvfx::FocalFraction(camera.object(), simpleControls ? focusPoint : focusZ);
    // The simple curves scale with the focus depth: 0.1 at smoothness 0.5 gives 0.05, sent below
    // as 1 / 0.05 = 20. The two falloff settings are sent as they stand.
    if (simpleControls)
        nearCurve = farCurve = focusDepth01 * smoothness;
    else
    {
        nearCurve = nearFalloff;
        farCurve = farFalloff;
    }
    // The near blur needs a quality of 2 or more and a focus point beyond the near plane, so the
    // default quality of 1 blurs the background only.
    const bool foreground = qualitySetting >= 2 && focusPoint > near + kMathEpsilon;
    // Has to be known before the first blur, which divides its horizontal offset by it.
    aspect = static_cast<float>(w) / static_cast<float>(h);
    baseTexel = 1.0f / 512.0f;
    Material* main = mainMaterial.object();
    Material* blur = blurMaterial.object();
    SetMaterialFloat(main, kForegroundExtrude, nearBlurExtrude);
    // Half the focus range as a share of the depth between the clip planes: a range of 10 over a
    // depth of 100 gives 0.05.
    const float band = focusRange / (far - near) * 0.5f;
    SetMaterialVector(main, camprops::kCurveParams,
                      simpleControls ? MakeVector(1.0f / nearCurve, 1.0f / farCurve, band, focusDepth01)
                                     : MakeVector(nearCurve, farCurve, band, focusDepth01));
    SetMaterialVector(main, kInvSize,
                      MakeVector(1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h), 0.0f, 0.0f));
    Allocate(foreground, source, Divider(), LowDivider());
    // Writes into source itself, so the steps below read the altered image. It also uses the
    // full-image texel size set above, which the next Downsample replaces.
    Graphics::Blit(source, source, main, 3);
    Downsample(source, mediumTexture.object());
    Blur(mediumTexture.object(), mediumTexture.object(), 1, 4, spreadLimit);
    if (DrawsBokeh())
    {
        ExtractBokeh(MakeVector(bokehContrastCutoff, bokehLumaCutoff, 0.95f, 0.0f));
        Blur(lowTexture.object(), lowTexture.object(), blurLevel, 0, spreadLimit * amp);
    }
    else
    {
        Downsample(mediumTexture.object(), lowTexture.object());
        Blur(lowTexture.object(), lowTexture.object(), blurLevel, 0, spreadLimit);
    }
    SetMaterialTexture(blur, kTapLow, lowTexture.object());
    SetMaterialTexture(blur, kTapMedium, mediumTexture.object());
    // Needs no source texture, as low and medium have just been bound on the blur material.
    Graphics::Blit(nullptr, finalDefocus.object(), blur, 3);
    if (DrawsBokeh())
        AddBokeh(bokehSource2.object(), bokehSource.object(), finalDefocus.object());
    SetMaterialTexture(main, kFinalDefocus, finalDefocus.object());
    SetMaterialTexture(main, kTapMedium, mediumTexture.object());
    // Without a foreground this is the finished picture and goes straight to destination.
    // Otherwise it waits in foregroundTexture as the input of the second round.
    Graphics::Blit(source, foreground ? foregroundTexture.object() : destination, main, showFocusArea ? 2 : 0);
    if (foreground)
    {
        // A scratch of the source's size keeps the camera's image.
        RenderTexture* scratch = GetTemporaryTexture(w, h, static_cast<int32_t>(source->get_format()));
        Graphics::Blit(foregroundTexture.object(), scratch, main, 5);
        Downsample(scratch, mediumTexture.object());
        ForegroundBlur(mediumTexture.object(), mediumTexture.object(), 1, 2, spreadLimit);
        if (DrawsBokeh())
        {
            // Uses half the contrast cutoff of the background, 0.05 instead of the default 0.1.
            // The background's points in bokehSource2 may be replaced, since their sprites have
            // been drawn.
            ExtractBokeh(MakeVector(bokehContrastCutoff * 0.5f, bokehLumaCutoff, 0.0f, 0.0f));
            ForegroundBlur(lowTexture.object(), lowTexture.object(), blurLevel, 1, spreadLimit * amp);
        }
        else
            ForegroundBlur(mediumTexture.object(), lowTexture.object(), blurLevel, 1, spreadLimit);
        // finalDefocus is free again, because the background blit has already read it; here it
        // carries the blurred foreground to the last blit.
        Graphics::Blit(lowTexture.object(), finalDefocus.object());
        SetMaterialTexture(main, kForegroundLow, finalDefocus.object());
        Graphics::Blit(scratch, destination, main, showFocusArea ? 1 : 4);
        RenderTexture::ReleaseTemporary(scratch);
        // These sprites go onto the finished picture in destination, so this has to follow the
        // blit that fills it.
        if (DrawsBokeh())
            AddBokeh(bokehSource2.object(), bokehSource.object(), destination);
    }
    // Comes last, since AddBokeh still reads and writes the bokeh textures just before.
    Release();
}

// Registration

void DepthOfFieldEffect::RegisterClass(srt::ClassBuilder<DepthOfFieldEffect>& c)
{
    using E = DepthOfFieldEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Camera/Depth of Field (Lens Blur, Scatter, DX11)");
    c.field<&E::showFocus>("showFocus");
    c.field<&E::focusDistance>("focusDistance");
    c.field<&E::focusRange>("focusRange");
    c.field<&E::apertureSize>("apertureSize");
    c.field<&E::focusTarget>("focusTarget");
    c.field<&E::blurSizeLimit>("blurSizeLimit");
    c.field<&E::fullResolution>("fullResolution");
    c.field<&E::blurVariant>("blurVariant");
    c.field<&E::sampleQuality>("sampleQuality");
    c.field<&E::blurNear>("blurNear");
    c.field<&E::nearOverlap>("nearOverlap");
    c.field<&E::mainShader>("mainShader");
    // Fields flagged like this one are run-time state that the effect rebuilds itself; those
    // without flags are the settings.
    c.field<&E::mainMaterial>("mainMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::bokehShader>("bokehShader");
    c.field<&E::bokehMaterial>("bokehMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::bokehCutoff>("bokehCutoff");
    c.field<&E::bokehSpawnRate>("bokehSpawnRate");
    c.field<&E::bokehSprite>("bokehSprite");
    c.field<&E::bokehSize>("bokehSize");
    c.field<&E::bokehStrength>("bokehStrength");
    c.field<&E::focusDepth01>("focusDepth01", srt::Private | srt::NotSerialized);
    c.field<&E::drawArgsBuffer>("drawArgsBuffer", srt::Private | srt::NotSerialized);
    c.field<&E::pointsBuffer>("pointsBuffer", srt::Private | srt::NotSerialized);
    c.field<&E::frameBlurWidth>("frameBlurWidth", srt::Private | srt::NotSerialized);
    c.field<&E::camera>("camera", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    // Registers the _impl body under the name OnRenderImage calls, so a derived type can put its
    // own check in its place.
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::OnEnable>("OnEnable");
    c.method<&E::OnDisable>("OnDisable");
    c.method<&E::CreateComputeBuffers>("CreateComputeBuffers");
    c.method<&E::ReleaseComputeBuffers>("ReleaseComputeBuffers");
    c.method<&E::FocalFraction>("FocalFraction");
    c.method<&E::WriteCircleOfConfusion>("WriteCircleOfConfusion");
    c.method<&E::OnRenderImage>("OnRenderImage");
}

void LegacyDepthOfFieldEffect::RegisterClass(srt::ClassBuilder<LegacyDepthOfFieldEffect>& c)
{
    using E = LegacyDepthOfFieldEffect;
    c.extends<CameraEffectBase>();
    RequireCamera(c);
    AddCameraEffectMenu(c, "Image Effects/Camera/Depth of Field (deprecated)");
    c.field<&E::qualitySetting>("qualitySetting");
    c.field<&E::resolutionSetting>("resolutionSetting");
    c.field<&E::simpleControls>("simpleControls");
    c.field<&E::focusPoint>("focusPoint");
    c.field<&E::smoothness>("smoothness");
    c.field<&E::focusZ>("focusZ");
    c.field<&E::nearFalloff>("nearFalloff");
    c.field<&E::farFalloff>("farFalloff");
    c.field<&E::nearCurve>("nearCurve", srt::Private | srt::NotSerialized);
    c.field<&E::farCurve>("farCurve", srt::Private | srt::NotSerialized);
    c.field<&E::focusDepth01>("focusDepth01", srt::Private | srt::NotSerialized);
    c.field<&E::focusTarget>("focusTarget");
    c.field<&E::focusRange>("focusRange");
    c.field<&E::blurLevel>("blurLevel");
    c.field<&E::spreadLimit>("spreadLimit");
    c.field<&E::nearBlurExtrude>("nearBlurExtrude");
    c.field<&E::blurShader>("blurShader");
    c.field<&E::blurMaterial>("blurMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::mainShader>("mainShader");
    c.field<&E::mainMaterial>("mainMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::showFocusArea>("showFocusArea");
    c.field<&E::bokehTarget>("bokehTarget");
    // Recomputed in each frame together with baseTexel, so there is nothing here worth saving.
    c.field<&E::aspect>("aspect", srt::Private | srt::NotSerialized);
    c.field<&E::baseTexel>("baseTexel", srt::Private | srt::NotSerialized);
    c.field<&E::bokehEnabled>("bokehEnabled");
    c.field<&E::bokehAvailable>("bokehAvailable", srt::Private | srt::NotSerialized);
    c.field<&E::bokehShader>("bokehShader");
    c.field<&E::bokehSprite>("bokehSprite");
    c.field<&E::bokehSize>("bokehSize");
    c.field<&E::bokehStrength>("bokehStrength");
    c.field<&E::bokehContrastCutoff>("bokehContrastCutoff");
    c.field<&E::bokehLumaCutoff>("bokehLumaCutoff");
    c.field<&E::bokehDivisor>("bokehDivisor");
    c.field<&E::bokehMaterial>("bokehMaterial", srt::Private | srt::NotSerialized);
    c.field<&E::camera>("camera", srt::Private | srt::NotSerialized);
    c.field<&E::foregroundTexture>("foregroundTexture", srt::Private | srt::NotSerialized);
    c.field<&E::mediumTexture>("mediumTexture", srt::Private | srt::NotSerialized);
    c.field<&E::finalDefocus>("finalDefocus", srt::Private | srt::NotSerialized);
    c.field<&E::lowTexture>("lowTexture", srt::Private | srt::NotSerialized);
    c.field<&E::bokehSource>("bokehSource", srt::Private | srt::NotSerialized);
    c.field<&E::bokehSource2>("bokehSource2", srt::Private | srt::NotSerialized);
    c.constructor<&E::ctor>();
    c.virtual_method<&E::ValidateResources_impl>("ValidateResources");
    c.method<&E::PrepareMaterials>("PrepareMaterials");
    c.method<&E::OnEnable>("OnEnable");
    c.method<&E::OnDisable>("OnDisable");
    c.method<&E::OnRenderImage>("OnRenderImage");
}

void RegisterDepthOfFieldTypes(srt::ImageBuilder& image)
{
    image.add<DepthOfFieldEffect>("CameraEffects", "DepthOfFieldEffect");
    image.add<LegacyDepthOfFieldEffect>("CameraEffects", "LegacyDepthOfFieldEffect");
}
} // namespace kvfx
