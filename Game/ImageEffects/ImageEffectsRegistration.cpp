/*
 * Adds the image effect classes to one image builder, which is passed by reference through a fixed
 * list of family functions. The two base families run ahead of families that derive from them:
 * LookupFilter extends ColorEffectBase, and the lens effects extend CameraEffectBase. A new family
 * needs its header included here and its function called in RegisterImageEffectTypes, or its
 * classes never reach the image by this route.
 */
#include "Game/ImageEffects/ImageEffectsRegistration.h"

#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/ArtisticEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/BlurEffects.h"
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/ColorEffectBase.h"
#include "Game/ImageEffects/DepthOfFieldEffects.h"
#include "Game/ImageEffects/GlitchEffect.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/ImageEffects/LookupFilters.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/OcclusionEffects.h"
#include "Game/ImageEffects/OtherEffects.h"
#include "Game/ImageEffects/RampEffects.h"
#include "Game/ImageEffects/ToneCorrections.h"

namespace kvfx
{
void RegisterColorEffectBaseTypes(srt::ImageBuilder& image)
{
    image.add<ColorEffectBase>("ColorEffects", "ColorEffectBase");
    image.add<EffectUtils>("ColorEffects", "EffectUtils");
}

void RegisterImageEffectTypes(srt::ImageBuilder& image)
{
    // The colour base goes first; keep new colour families below it.
    RegisterColorEffectBaseTypes(image);
    RegisterBlurEffectTypes(image);
    RegisterToneCorrectionTypes(image);
    RegisterColorCorrectionTypes(image);
    RegisterRampEffectTypes(image);
    RegisterCameraEffectBaseTypes(image);
    RegisterBloomEffectTypes(image);
    RegisterLensEffectTypes(image);
    RegisterNoiseEffectTypes(image);
    RegisterOcclusionEffectTypes(image);
    RegisterDepthOfFieldTypes(image);
    RegisterLookupFilterTypes(image);
    RegisterArtisticEffectTypes(image);
    RegisterArtefactEffectTypes(image);
    RegisterGlitchEffectTypes(image);
    RegisterOtherEffectTypes(image);
}
} // namespace kvfx
