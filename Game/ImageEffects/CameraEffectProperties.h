#pragma once

// The shader properties of the roles that several standard camera effects
// share: each effect writes a role under this one name and the family's
// shaders read it under the same name. Names of one effect only stay in its
// own source file.
namespace kvfx
{
namespace camprops
{
inline constexpr char kMainTex[] = "_MainTex";
inline constexpr char kIntensity[] = "_Intensity";
inline constexpr char kOffsets[] = "_Offsets";
inline constexpr char kOffsetsB[] = "offsets";
inline constexpr char kThreshold[] = "_Threshold";
inline constexpr char kColorBuffer[] = "_ColorBuffer";
inline constexpr char kGhostColors[4][16] = {"colorA", "colorB", "colorC", "colorD"};
inline constexpr char kParameter[] = "_Parameter";
inline constexpr char kCurveParams[] = "_CurveParams";
} // namespace camprops
} // namespace kvfx
