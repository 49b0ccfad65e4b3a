// Writes the seed corpus of ParticleValuesRead into the folder given on the
// command line: min-max curves of every mode, min-max gradients of both
// layouts, main settings and collision modules of the current and the older
// layouts, each with
// its stored tree, written with the tools' field writer.

#include "Fuzz/CorpusFiles.h"
#include "Fuzz/ParticleValuesRead/ParticleValuesReadInput.h"
#include "Tools/SerializedFile/FieldWriter.h"
#include "Tools/SerializedFile/SerializedFileBuilder.h"

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

using namespace tools;

namespace
{
// One keyframe, filled by position: {0.3f, 1, 0, 0} is a key at time 0.3 with value 1 and flat
// slopes on both sides.
struct Key
{
    float time, value, inSlope, outSlope;
};

// The field writer knows unsigned 16-bit values only; the mode is signed.
void MarkSigned16(TypeNode& node)
{
    // Matches by name at any depth, so the modes of curves nested in settings or collision modules
    // are found too. Only the type name in the tree changes; the data keeps the same two bytes.
    if (node.name == "minMaxState")
        node.type = "SInt16";
    for (TypeNode& child : node.children)
        MarkSigned16(child);
}

// Writes one animation curve as a named child of the node that is open in w. An empty key list is
// allowed and gives an m_Curve of no elements, as the minimum curve of curve-random-constants has.
void Curve(FieldWriter& w, const char* name, const std::vector<Key>& keys)
{
    w.Begin("AnimationCurve", name, 0, 2);
    w.Vector("m_Curve", keys,
             [](FieldWriter& f, const Key& k)
             {
                 f.Begin("Keyframe", "data")
                     .Float("time", k.time)
                     .Float("value", k.value)
                     .Float("inSlope", k.inSlope)
                     .Float("outSlope", k.outSlope)
                     .End();
             });
    w.Int("m_PreInfinity", 2).Int("m_PostInfinity", 2).Int("m_RotationOrder", 4);
    w.End();
}

// Writes the members without a node around them. CurveSeed puts them straight into its root, while
// the settings and collision seeds open a MinMaxCurve node first and close it afterwards.
void MinMaxCurveFields(FieldWriter& w, float scalar, int16_t mode, const std::vector<Key>& maxKeys,
                       const std::vector<Key>& minKeys)
{
    w.Float("scalar", scalar);
    Curve(w, "maxCurve", maxKeys);
    Curve(w, "minCurve", minKeys);
    // The cast keeps the bits of the mode, and MarkSigned16 later gives the node its signed type.
    // Align pads after the two-byte value, so that a following field starts where an aligned
    // reader looks for it.
    w.UInt16("minMaxState", static_cast<uint16_t>(mode)).Align();
}

// Writes all eight key and time slots, though the counts at the end put just two of each in use.
// Key 0 has firstColor at time 0 and key 1 is white at time 65535, the top of the 16-bit range;
// the unused slots hold white and time 0.
void GradientFields(FieldWriter& w, const char* name, uint32_t firstColor)
{
    static const char* const keys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const ctimes[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                          "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const atimes[8] = {"atime0", "atime1", "atime2", "atime3",
                                          "atime4", "atime5", "atime6", "atime7"};
    w.Begin("GradientNEW", name);
    for (int i = 0; i < 8; ++i)
    {
        w.Begin("ColorRGBA", keys[i], 0, 2).UInt("rgba", i == 0 ? firstColor : 0xFFFFFFFFu).End();
    }
    for (int i = 0; i < 8; ++i)
        w.UInt16(ctimes[i], i == 1 ? 65535 : 0);
    for (int i = 0; i < 8; ++i)
        w.UInt16(atimes[i], i == 1 ? 65535 : 0);
    w.UInt8("m_NumColorKeys", 2).UInt8("m_NumAlphaKeys", 2).Align();
    w.End();
}

// Writes a colour as four floats. The gradient keys and version 1 of the min-max gradient use the
// same type name for a single packed integer, so a reader has to tell the two apart by the stored
// tree.
void FloatColor(FieldWriter& w, const char* name, float r, float g, float b, float a)
{
    w.Begin("ColorRGBA", name).Float("r", r).Float("g", g).Float("b", b).Float("a", a).End();
}

// Joins the parts in the order the target takes them: mode byte, stored tree, then object data up
// to the end. No lengths are stored in between, so the target finds the data where the tree ends.
std::vector<uint8_t> ParticleValuesInput(uint8_t mode, BuiltObject object)
{
    // Has to happen before the blob is built, or the stored tree would still call the mode
    // unsigned.
    MarkSigned16(object.tree);
    std::vector<uint8_t> input{mode};
    const std::vector<uint8_t> blob = SerializedFileBuilder::BuildTreeBlob(object.tree, false);
    input.insert(input.end(), blob.begin(), blob.end());
    input.insert(input.end(), object.data.begin(), object.data.end());
    return input;
}

// bigEndian goes to the field writer and into the mode byte alike. The two must agree, because the
// target decides from the mode bit whether its converting reader swaps the data.
std::vector<uint8_t> CurveSeed(int16_t mode, const std::vector<Key>& maxKeys, const std::vector<Key>& minKeys,
                               bool bigEndian)
{
    FieldWriter w(0, "MinMaxCurve", 1, bigEndian);
    MinMaxCurveFields(w, 2.5f, mode, maxKeys, minKeys);
    return ParticleValuesInput(static_cast<uint8_t>(kParticleFuzzCurve | (bigEndian ? kParticleFuzzBigEndian : 0)),
                               w.Finish());
}

std::vector<uint8_t> GradientSeed(int16_t version)
{
    FieldWriter w(0, "MinMaxGradient", version);
    GradientFields(w, "maxGradient", 0xFF0000FFu);
    GradientFields(w, "minGradient", 0xFF00FF00u);
    // From version 2 the two colours are floats, with 1.7 and -1.0 lying outside the range 0 to 1.
    // Version 1 stores each as one packed integer, which has no room for such values.
    if (version >= 2)
    {
        FloatColor(w, "minColor", 0.5f, 1.7f, -1.0f, 1.0f);
        FloatColor(w, "maxColor", 0.0f, 0.25f, 1.0f, 0.5f);
    }
    else
    {
        w.Begin("ColorRGBA", "minColor", 0, 2).UInt("rgba", 0x04030201u).End();
        w.Begin("ColorRGBA", "maxColor", 0, 2).UInt("rgba", 0x80FF00FFu).End();
    }
    w.UInt16("minMaxState", 3).Align();
    return ParticleValuesInput(kParticleFuzzGradient, w.Finish());
}

// Up to version 1 the start delay is a plain float; from version 2 it is a min-max curve and
// scalingMode is present. The zero length, negative speed and negative delay scalar give the
// settings' CheckConsistency unusual values to work on.
std::vector<uint8_t> SettingsSeed(int16_t version)
{
    const std::vector<Key> keys = {{0, 0.5f, 0, 1}, {1, 1.5f, 1, 0}};
    FieldWriter w(198, "ParticleSystem", version);
    w.Float("lengthInSec", 0.0f);
    if (version <= 1)
    {
        w.Float("startDelay", 1.5f);
    }
    else
    {
        w.Begin("MinMaxCurve", "startDelay");
        MinMaxCurveFields(w, -1.0f, 2, keys, keys);
        w.End();
    }
    w.Float("speed", -2.0f);
    w.Bool("looping", true).Bool("prewarm", true).Bool("playOnAwake", true).Bool("moveWithTransform", false);
    w.Bool("autoRandomSeed", true).Align();
    if (version >= 2)
        w.Int("scalingMode", 0);
    // Versions up to 3 carry the seed 12345 and version 4 carries 0, while autoRandomSeed is true
    // in all of them.
    w.Int("randomSeed", version <= 3 ? 12345 : 0);
    return ParticleValuesInput(kParticleFuzzMainSettings, w.Finish());
}
// Version 1 has three plain floats where later versions have six plane references and three
// curves. The fields from collidesWith onwards also exist only from version 2.
std::vector<uint8_t> CollisionSeed(int16_t version)
{
    const std::vector<Key> keys = {{0, 0.5f, 0, 1}, {1, 1.5f, 1, 0}};
    FieldWriter w(0, "CollisionModule", version);
    w.Bool("enabled", true).Align();
    w.Int("type", 1).Int("collisionMode", 0);
    if (version <= 1)
    {
        w.Float("dampen", 0.5f).Float("bounce", 3.0f).Float("energyLossOnCollision", -1.0f);
    }
    else
    {
        static const char* const planes[6] = {"plane0", "plane1", "plane2", "plane3", "plane4", "plane5"};
        for (const char* plane : planes)
            w.PPtr(plane, "Transform", 0, 0);
        for (const char* curve : {"m_Dampen", "m_Bounce", "m_EnergyLossOnCollision"})
        {
            w.Begin("MinMaxCurve", curve);
            MinMaxCurveFields(w, 0.5f, 2, keys, keys);
            w.End();
        }
    }
    // The kill speeds are the wrong way round, 20 above 10, and maxCollisionShapes below is -4.
    // The target traps if either condition is still there after CheckConsistency, so this seed
    // exercises both corrections.
    w.Float("minKillSpeed", 20.0f).Float("maxKillSpeed", 10.0f).Float("radiusScale", 1.0f);
    if (version >= 2)
    {
        w.Begin("BitField", "collidesWith", 0, 2).UInt("m_Bits", 0xFFFFFFFFu).End();
        w.Int("maxCollisionShapes", -4).Int("quality", 2).Float("voxelSize", 0.5f);
        w.Bool("collisionMessages", true).Bool("collidesWithDynamic", true).Bool("interiorCollisions", false).Align();
    }
    // The value kind is still the curve kind, so the target reads these bytes first as a min-max
    // curve and then, for the extra bit, as a collision module.
    return ParticleValuesInput(static_cast<uint8_t>(kParticleFuzzCurve | kParticleFuzzCollisionModule), w.Finish());
}
} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with 2, which tells it apart from the 1 returned when a file
    // could not be written.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: MakeParticleValuesReadCorpus <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<Key> three = {{0, 0, 0, 2}, {0.3f, 1, 0, 0}, {1, 0.5f, -1, 0}};
    // These keys run from 0.1 to 0.9, so the times 0 and 1 that the target evaluates lie outside
    // them.
    const std::vector<Key> four = {{0.1f, 0, 0, 2}, {0.3f, 1, 0, 0}, {0.7f, 2, 0, 0}, {0.9f, 0.5f, -1, 0}};
    // The infinite slope leaves the first segment without a finite cubic, so this curve exercises
    // the handling of slopes that cannot be used in one.
    const std::vector<Key> stepped = {{0, 3, 0, std::numeric_limits<float>::infinity()}, {1, 1, 0, 0}};
    // The &= below does not short-circuit: after a failed write the remaining files are still
    // attempted, and the exit code reports the failure at the end.
    bool ok = true;
    ok &= WriteCorpusFile(folder, "curve-constant", CurveSeed(0, three, three, false));
    ok &= WriteCorpusFile(folder, "curve-optimized", CurveSeed(1, three, three, false));
    ok &= WriteCorpusFile(folder, "curve-random-keyframed", CurveSeed(2, four, stepped, false));
    ok &= WriteCorpusFile(folder, "curve-random-constants", CurveSeed(3, stepped, {}, false));
    ok &= WriteCorpusFile(folder, "curve-big-endian", CurveSeed(2, three, four, true));
    ok &= WriteCorpusFile(folder, "gradient", GradientSeed(2));
    ok &= WriteCorpusFile(folder, "gradient-version-1", GradientSeed(1));
    ok &= WriteCorpusFile(folder, "settings", SettingsSeed(4));
    ok &= WriteCorpusFile(folder, "settings-version-3", SettingsSeed(3));
    ok &= WriteCorpusFile(folder, "settings-version-1", SettingsSeed(1));
    ok &= WriteCorpusFile(folder, "collision", CollisionSeed(3));
    ok &= WriteCorpusFile(folder, "collision-version-1", CollisionSeed(1));
    return ok ? 0 : 1;
}
