// The image effects on the scenes' main cameras: the base effects the
// image-effects setting switches, the three filter kinds the settings
// menu chooses from, and on the game's camera the stage panels' effect.
// All start disabled; the settings and the panels enable them.
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/UIContent.h"

#include "Game/Core/SceneNames.h"
#include "Game/Menus/SettingsNames.h"

#include <string>
#include <vector>

namespace gamedata
{
namespace names = kvgame::names;

namespace
{
constexpr char kColorEffects[] = "ColorEffects";
constexpr char kCameraEffects[] = "CameraEffects";
// The noise filter's grain and scratch images, sprites of their own.
constexpr char kGrainSprite[] = "effect_grain";
constexpr char kScratchSprite[] = "effect_scratches";

ContentBehaviour Effect(const std::string& className, const char* nameSpace, std::vector<FieldValue> fields)
{
    ContentBehaviour b{className, std::move(fields)};
    b.nameSpace = nameSpace;
    b.enabled = false;
    return b;
}

// A colour effect: its shader first (the base class's field), then its own.
ContentBehaviour ColorEffect(const std::string& className, const std::string& shader, std::vector<FieldValue> fields)
{
    fields.insert(fields.begin(), Reference("EffectShader", "Shader", {shader}, false));
    return Effect(className, kColorEffects, std::move(fields));
}

// The two base effects the settings menu switches.
std::vector<ContentBehaviour> MenuBaseEffects()
{
    return {Effect("OptimizedBloomEffect", kCameraEffects,
                   {Float("threshold", 0.25), Float("intensity", 0.75), Float("blurWidth", 1.0), Int("resolution", 0),
                    Int("blurPasses", 1), Int("blurVariant", 0),
                    Reference("bloomShader", "Shader", {"OptimizedBloom"}, false)}),
            // The game tints it when the player grows old.
            ColorEffect("FastVignette", "FastVignette", {Int("Mode", 0), Color("VignetteTint", {0, 0, 0, 1}), Vector2("Center", 0.5f, 0.5f),
                                         Float("Sharpness", 10), Float("Darkness", 30)})};
}

// The filter kinds in filter order: the first is filter 0, the second and
// third together filter 1.
std::vector<ContentBehaviour> Filters()
{
    return {ColorEffect("Grayscale", "Grayscale", {Float("RedWeight", 0.299), Float("GreenWeight", 0.587),
                                      Float("BlueWeight", 0.114), Float("Amount", 1.0)}),
            Effect("SepiaToneEffect", kCameraEffects, {Reference("shader", "Shader", {"SepiaTone"}, false)}),
            Effect("NoiseAndScratchesEffect", kCameraEffects,
                   {Bool("monochrome", true), Float("grainMin", 0.1), Float("grainMax", 0.2), Float("grainScale", 2.0),
                    Float("scratchMin", 0.05), Float("scratchMax", 0.25), Float("scratchRate", 10.0),
                    Float("scratchWobble", 0.01), Reference("grainImage", "Texture", {kGrainSprite}, false),
                    Reference("scratchImage", "Texture", {kScratchSprite}, false),
                    Reference("rgbShader", "Shader", {"NoiseScratchesRGB"}, false),
                    Reference("yuvShader", "Shader", {"NoiseScratchesYUV"}, false)})};
}

// The effect the stage panels fade in and out while they show: a vignette
// with the lens's colour fringes. The panels switch it and set its intensity.
ContentBehaviour StagePanelEffect()
{
    return Effect("VignetteAndAberrationEffect", kCameraEffects,
                  {Int("aberrationMode", 0), Float("intensity", 0.0), Float("lateralShift", 0.2), Float("axialShift", 0.5),
                   Float("vignetteBlur", 0.0), Float("spreadFactor", 0.75), Float("lumaDependence", 0.25),
                   Float("edgeBlurDistance", 2.5), Reference("vignetteShader", "Shader", {"Vignette"}, false),
                   Reference("blurShader", "Shader", {"SeparableBlur"}, false),
                   Reference("aberrationShader", "Shader", {"ChromaticAberration"}, false)});
}

ContentObject* MainCamera(ContentScene& scene)
{
    for (ContentObject& o : scene.objects)
        if (o.name == names::kMainCamera && o.camera)
            return &o;
    return nullptr;
}

void AddEffects(ContentObject& camera, const std::vector<ContentBehaviour>& effects)
{
    camera.behaviours.insert(camera.behaviours.end(), effects.begin(), effects.end());
}
} // namespace

void AddCameraEffectsContent(GameContent& content)
{
    ContentScene& menu = content.scenes[0];
    ContentScene& game = content.scenes[1];

    if (ContentObject* camera = MainCamera(menu))
    {
        // The settings menu takes its base effects from the main camera.
        camera->tag = names::kMainCameraTag;
        AddEffects(*camera, MenuBaseEffects());
        AddEffects(*camera, Filters());
    }
    // Behind the title, switched by the particles setting.
    ContentObject particles;
    particles.name = names::kBackgroundParticles;
    particles.position = {0, 0, 5};
    particles.particleSystem = true;
    particles.particleRenderer = true;
    menu.objects.push_back(particles);
    if (ContentObject* camera = MainCamera(game))
    {
        // The game's four: the menu's two, a touch of vibrance and contrast.
        AddEffects(*camera, MenuBaseEffects());
        AddEffects(*camera, {ColorEffect("Vibrance", "Vibrance", {Float("Amount", 20), Float("RedBias", 1), Float("GreenBias", 1),
                                                      Float("BlueBias", 1), Bool("Advanced", false)}),
                             ColorEffect("ContrastGain", "ContrastGain", {Float("Gain", 1.2)})});
        AddEffects(*camera, Filters());
        AddEffects(*camera, {StagePanelEffect()});
    }
}

void AddCameraEffectSprites(GameContent& content)
{
    // Grey grain and pale scratches on the noise filter's overlay.
    content.sprites.push_back({kGrainSprite, "Effects", "", {128, 128, 128, 255}, 0x2D1B});
    content.sprites.push_back({kScratchSprite, "Effects", "", {230, 230, 230, 255}, 0x0303});
}
} // namespace gamedata
