/*
 * Holds shader property names as compile-time constants, so a misspelt role fails to compile
 * instead of silently naming a property that no shader declares. Being inline, each array is one
 * object shared by every source that includes the header, and being constexpr it needs no start-up
 * initialisation.
 */
#pragma once

// The shader property of each role that several effects of the colour family
// share: every effect writes a role under this one name, and the family's
// shaders read it under the same name.
namespace kvfx
{
namespace props
{
inline constexpr char kAmount[] = "_Amount";
// A general slot of four floats whose meaning depends on the pass that reads it: the glitch effect
// packs different settings into it for interference and for tearing, so it has to be written again
// before each blit.
inline constexpr char kParams[] = "_Params";
inline constexpr char kParams1[] = "_Params1";
inline constexpr char kParams2[] = "_Params2";
inline constexpr char kThreshold[] = "_Threshold";
inline constexpr char kBlurredTex[] = "_Blurred";
inline constexpr char kDirection[] = "_Direction";
// The string differs from the constant's name here, as it does for kBlurredTex. Only the string
// has to match the shader, so the constant can be renamed freely, but changing the string means
// changing the shader too.
inline constexpr char kContrastCoeff[] = "_Coeffs";
inline constexpr char kRed[] = "_Red";
inline constexpr char kGreen[] = "_Green";
inline constexpr char kBlue[] = "_Blue";
inline constexpr char kWhite[] = "_White";
inline constexpr char kFillColor[] = "_FillColor";
inline constexpr char kCenter[] = "_Center";
inline constexpr char kTexelSize[] = "_TexelSize";
inline constexpr char kScale[] = "_Scale";
inline constexpr char kRange[] = "_Range";
inline constexpr char kRampTex[] = "_RampTex";
inline constexpr char kLookupTex[] = "_LookupTex";

// Roles of one effect each.
inline constexpr char kBCG[] = "_BCG";
inline constexpr char kGain[] = "_Gain";
inline constexpr char kInputMin[] = "_InputMin";
inline constexpr char kInputMax[] = "_InputMax";
inline constexpr char kInputGamma[] = "_InputGamma";
inline constexpr char kOutputMin[] = "_OutputMin";
inline constexpr char kOutputMax[] = "_OutputMax";
inline constexpr char kShadows[] = "_Shadows";
inline constexpr char kMidtones[] = "_Midtones";
inline constexpr char kHighlights[] = "_Highlights";
inline constexpr char kExposure[] = "_Exposure";
inline constexpr char kBalance[] = "_Balance";
inline constexpr char kRedClamp[] = "_RedClamp";
inline constexpr char kGreenClamp[] = "_GreenClamp";
inline constexpr char kBlueClamp[] = "_BlueClamp";
inline constexpr char kConstant[] = "_Constant";
inline constexpr char kBlack[] = "_Black";
inline constexpr char kYellow[] = "_Yellow";
inline constexpr char kMagenta[] = "_Magenta";
inline constexpr char kCyan[] = "_Cyan";
inline constexpr char kMaster[] = "_Master";
// Indexed from 0 while the names count from 1, so kBands[0] is "_Band1". Each row has 8 chars: six
// for the name, one for the terminator and one spare.
inline constexpr char kBands[6][8] = {"_Band1", "_Band2", "_Band3", "_Band4", "_Band5", "_Band6"};
inline constexpr char kFilterColor[] = "_FilterColor";
inline constexpr char kDensity[] = "_Density";
inline constexpr char kChannelWeights[] = "_ChannelWeights";
inline constexpr char kCurveTex[] = "_CurveTex";
inline constexpr char kBoost[] = "_Boost";
} // namespace props
} // namespace kvfx
