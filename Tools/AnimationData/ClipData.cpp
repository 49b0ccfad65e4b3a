/*
 * Turns curve, binding and event structs into one serialized AnimationClip object, written field
 * by field through a FieldWriter. WriteAnimationClip fixes the field order and hands nested values
 * to the small Write helpers, which open and close their own nodes on the same writer. Rotation
 * curves have two forms: full keys, or the bit-packed PackedCurveData that PackQuatCurve makes.
 * Packing is a separate step: the caller runs it and puts the result in compressedCurves before a
 * compressed clip is written.
 */
#include "Tools/AnimationData/ClipData.h"

#include <algorithm>
#include <cmath>

namespace tools::animation
{
namespace
{

// Items of bits bits each, least significant bit first, with no padding.
class BitPacker
{
public:
    // Appends the low bits of value at the running bit position and adds a byte whenever the
    // position reaches a new one. Put(5, 3) followed by Put(1, 2) sets bits 0, 2 and 3, giving the
    // byte 13. A width of 0 appends nothing, and value bits above the width are dropped.
    void Put(uint32_t value, int bits)
    {
        for (int b = 0; b < bits; ++b, ++m_Bit)
        {
            if (m_Bit / 8 >= m_Bytes.size())
                m_Bytes.push_back(0);
            if ((value >> b) & 1u)
                m_Bytes[m_Bit / 8] |= static_cast<uint8_t>(1u << (m_Bit % 8));
        }
    }
    // Moves the bytes out but leaves m_Bit where it was, so this must be the last call on a
    // packer. Each stream below uses a packer of its own.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
    size_t m_Bit = 0;
};

// Shifts until nothing is left, so the result is the position of the highest set bit plus one: 50
// gives 6, and 0 gives 0.
int SignificantBits(uint32_t v)
{
    int bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
}

void WriteVec3(FieldWriter& w, std::string_view name, const Float3& v)
{
    w.Begin("Vector3f", name, 0x200000).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).End();
}

void WriteQuat(FieldWriter& w, std::string_view name, const Float4& v)
{
    w.Begin("Quaternionf", name, 0x200000).Float("x", v[0]).Float("y", v[1]).Float("z", v[2]).Float("w", v[3]).End();
}

// "AnimationCurve" version 2 around the keys written by key(writer, item).
template <class K, class F>
void WriteCurve(FieldWriter& w, const std::vector<K>& keys, F key, int32_t pre = 2, int32_t post = 2)
{
    // End closes just this node. The caller's enclosing curve node stays open, so path and the
    // other fields that follow the keys can still be added to it.
    w.Begin("AnimationCurve", "curve", 0x1, 2);
    w.Vector("m_Curve", keys, key, "vector", 0x1);
    w.Int("m_PreInfinity", pre, 0x1).Int("m_PostInfinity", post, 0x1).Int("m_RotationOrder", 4, 0x1);
    w.End();
}

void WritePPtr(FieldWriter& w, std::string_view name, std::string_view className, const std::pair<int32_t, int64_t>& p)
{
    w.PPtr(name, className, p.first, p.second);
}

// Passes the curve's own infinity modes on. The Vec3 and float curves carry none and take
// WriteCurve's defaults of 2.
void WriteQuatCurve(FieldWriter& w, const QuatCurveData& c)
{
    w.Begin("QuaternionCurve", "data");
    WriteCurve(
        w, c.keys,
        [](FieldWriter& f, const QuatKey& k)
        {
            f.Begin("Keyframe", "data").Float("time", k.time);
            WriteQuat(f, "value", k.value);
            WriteQuat(f, "inSlope", k.inSlope);
            WriteQuat(f, "outSlope", k.outSlope);
            f.End();
        },
        c.preInfinity, c.postInfinity);
    w.String("path", c.path).End();
}

// Shared by the euler, position and scale fields, which differ in their name and data but not in
// their layout.
void WriteVec3Curves(FieldWriter& w, std::string_view name, const std::vector<Vec3CurveData>& curves)
{
    w.Vector(
        name, curves,
        [](FieldWriter& f, const Vec3CurveData& c)
        {
            f.Begin("Vector3Curve", "data");
            WriteCurve(f, c.keys,
                       [](FieldWriter& g, const Vec3Key& k)
                       {
                           g.Begin("Keyframe", "data").Float("time", k.time);
                           WriteVec3(g, "value", k.value);
                           WriteVec3(g, "inSlope", k.inSlope);
                           WriteVec3(g, "outSlope", k.outSlope);
                           g.End();
                       });
            f.String("path", c.path).End();
        },
        "vector", 0x1);
}

// The packed data can end at any byte count, so the writer is aligned before the next field.
void WriteBytes(FieldWriter& w, const std::vector<uint8_t>& bytes)
{
    w.Bytes("m_Data", bytes);
    w.Align();
}

void WritePackedCurve(FieldWriter& w, const PackedCurveData& c)
{
    w.Begin("CompressedAnimationCurve", "data");
    w.String("m_Path", c.path);
    w.Begin("PackedBitVector", "m_Times").UInt("m_NumItems", c.timeCount);
    WriteBytes(w, c.timeData);
    w.UInt8("m_BitSize", c.timeBits).Align().End();
    // Unlike times and slopes, values store no bit size: the packing spends a fixed 32 bits on
    // each key.
    w.Begin("PackedBitVector", "m_Values").UInt("m_NumItems", c.valueCount);
    WriteBytes(w, c.valueData);
    w.Align().End();
    w.Begin("PackedBitVector", "m_Slopes")
        .UInt("m_NumItems", c.slopeCount)
        .Float("m_Range", c.slopeRange)
        .Float("m_Start", c.slopeStart);
    WriteBytes(w, c.slopeData);
    w.UInt8("m_BitSize", c.slopeBits).Align().End();
    w.Int("m_PreInfinity", c.preInfinity).Int("m_PostInfinity", c.postInfinity);
    w.End();
}

} // namespace

// Builds three independent bit streams, for times, values and slopes, each with its own item
// count. Times and values count keys, while slopes count single floats.
PackedCurveData PackQuatCurve(const QuatCurveData& curve, bool bothSlopeHalves)
{
    PackedCurveData out;
    out.path = curve.path;
    out.preInfinity = curve.preInfinity;
    out.postInfinity = curve.postInfinity;
    const size_t n = curve.keys.size();

    // Starting from 0 means only negative times shift the curve. A first key at 0.5 keeps its
    // offset as a first delta of 50, while one at -0.5 becomes 0. The shift also keeps the
    // unsigned conversion below from seeing a negative number.
    double earliest = 0;
    for (const QuatKey& k : curve.keys)
        earliest = std::min(earliest, static_cast<double>(k.time));
    std::vector<uint32_t> deltas;
    uint32_t previous = 0, largest = 0;
    for (const QuatKey& k : curve.keys)
    {
        // Times are cut to whole hundredths before the differences are taken, so rounding does not
        // add up along the curve. Keys at 0, 0.5 and 1 give 0, 50 and 100, stored as deltas 0, 50
        // and 50. Keys must be in time order, because a step back would wrap the unsigned
        // difference.
        const uint32_t hundredths = static_cast<uint32_t>((static_cast<double>(k.time) - earliest) * 100.0);
        deltas.push_back(hundredths - previous);
        largest = std::max(largest, hundredths - previous);
        previous = hundredths;
    }
    out.timeCount = static_cast<uint32_t>(n);
    // One width serves all deltas: a largest delta of 50 needs 6 bits. If all deltas are 0 the
    // width is 0 and timeData stays empty, while timeCount still gives the number of keys.
    out.timeBits = static_cast<uint8_t>(SignificantBits(largest));
    BitPacker times;
    for (uint32_t d : deltas)
        times.Put(d, out.timeBits);
    out.timeData = times.Take();

    BitPacker values;
    for (const QuatKey& k : curve.keys)
    {
        // Finds the component of largest magnitude, which is left out of the stream. A reader can
        // rebuild it from the other three because a rotation has unit length. On a tie the lower
        // index wins.
        int big = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(k.value[c]) > std::fabs(k.value[big]))
                big = c;
        // The low two bits hold the index of the dropped component and the third its sign, which
        // unit length alone cannot give back. For (0, 0, 0, -1) the index is 3 and the sign adds
        // 4, so 7 is stored.
        values.Put(static_cast<uint32_t>(big) | (k.value[big] < 0 ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == big)
                continue;
            // The component after the dropped one, wrapping from 3 to 0, gets 9 bits and the other
            // two get 10. With the 3 header bits that makes 3 + 9 + 10 + 10 = 32.
            const int bits = c == (big + 1) % 4 ? 9 : 10;
            // Maps -1..1 onto 0..1; the clamp keeps slightly denormalized input from overflowing
            // its field. The scaled value is then truncated, so a component of 0 becomes 511 in 10
            // bits and 255 in 9.
            const double unit = std::clamp((static_cast<double>(k.value[c]) + 1.0) / 2.0, 0.0, 1.0);
            values.Put(static_cast<uint32_t>(unit * ((1u << bits) - 1)), bits);
        }
    }
    out.valueCount = static_cast<uint32_t>(n);
    out.valueData = values.Take();

    std::vector<float> slopes;
    // The in-slopes of all keys come first, then the out-slopes of all keys, not pairs per key.
    // That makes 4 or 8 floats a key.
    for (const QuatKey& k : curve.keys)
        slopes.insert(slopes.end(), k.inSlope.begin(), k.inSlope.end());
    if (bothSlopeHalves)
        for (const QuatKey& k : curve.keys)
            slopes.insert(slopes.end(), k.outSlope.begin(), k.outSlope.end());
    out.slopeCount = static_cast<uint32_t>(slopes.size());
    // With no slopes there is no minimum to dereference, and start and range keep their zeros.
    if (!slopes.empty())
    {
        const auto [low, high] = std::minmax_element(slopes.begin(), slopes.end());
        out.slopeStart = *low;
        out.slopeRange = *high - *low;
    }
    // When all slopes are equal the range is 0, so no data is written and slopeBits stays 0.
    // slopeStart alone then carries the value, and the division below is avoided.
    if (out.slopeRange > 0)
    {
        out.slopeBits = 6;
        BitPacker packer;
        for (float s : slopes)
        {
            const double unit = std::clamp((static_cast<double>(s) - out.slopeStart) / out.slopeRange, 0.0, 1.0);
            // Rounds to the nearest of 64 steps, unlike the truncated values above. With start -1
            // and range 2, a slope of 0 gives 31.5 and is stored as 32.
            packer.Put(static_cast<uint32_t>(std::lround(unit * 63.0)), 6);
        }
        out.slopeData = packer.Take();
    }
    return out;
}

// The order of the calls below is the order of the stored fields, so moving one changes the
// layout.
BuiltObject WriteAnimationClip(const ClipData& c, bool bigEndian)
{
    FieldWriter w(kAnimationClipClassID, "AnimationClip", c.version, bigEndian);
    // Tells whether a field is to be written. Only the names tested through it can be left out;
    // others in omit have no effect.
    auto has = [&](const char* name) { return c.omit.count(name) == 0; };
    w.String("m_Name", c.name);
    w.Align();
    if (has("m_Legacy"))
        w.Bool("m_Legacy", c.legacy);
    if (has("m_Compressed"))
        w.Bool("m_Compressed", c.compressed, 0x10);
    if (has("m_UseHighQualityCurve"))
        w.Bool("m_UseHighQualityCurve", c.useHighQualityCurve, 0x10);
    // One alignment closes the run of bools, whichever of them were written.
    w.Align();
    // Both rotation fields are written unless omitted, and compressed decides which one has
    // content. The other becomes an empty vector, even if the clip holds curves for it.
    if (has("m_RotationCurves"))
        w.Vector(
            "m_RotationCurves", c.compressed ? std::vector<QuatCurveData>{} : c.rotationCurves,
            [](FieldWriter& f, const QuatCurveData& q) { WriteQuatCurve(f, q); }, "vector", 0x1);
    if (has("m_CompressedRotationCurves"))
        w.Vector(
            "m_CompressedRotationCurves", c.compressed ? c.compressedCurves : std::vector<PackedCurveData>{},
            [](FieldWriter& f, const PackedCurveData& p) { WritePackedCurve(f, p); }, "vector", 0x1);
    WriteVec3Curves(w, "m_EulerCurves", c.eulerCurves);
    WriteVec3Curves(w, "m_PositionCurves", c.positionCurves);
    WriteVec3Curves(w, "m_ScaleCurves", c.scaleCurves);
    w.Vector(
        "m_FloatCurves", c.floatCurves,
        [](FieldWriter& f, const FloatCurveData& fc)
        {
            f.Begin("FloatCurve", "data");
            WriteCurve(f, fc.keys,
                       [](FieldWriter& g, const FloatKey& k)
                       {
                           g.Begin("Keyframe", "data")
                               .Float("time", k.time)
                               .Float("value", k.value)
                               .Float("inSlope", k.inSlope)
                               .Float("outSlope", k.outSlope)
                               .End();
                       });
            f.String("attribute", fc.attribute).String("path", fc.path).Int("classID", fc.classID);
            WritePPtr(f, "script", "MonoScript", fc.script);
            f.End();
        },
        "vector", 0x1);
    w.Vector(
        "m_PPtrCurves", c.pptrCurves,
        [](FieldWriter& f, const PPtrCurveData& pc)
        {
            f.Begin("PPtrCurve", "data");
            f.Vector("curve", pc.keys,
                     [](FieldWriter& g, const std::pair<float, std::pair<int32_t, int64_t>>& k)
                     {
                         g.Begin("PPtrKeyframe", "data").Float("time", k.first);
                         WritePPtr(g, "value", "Object", k.second);
                         g.End();
                     });
            f.String("attribute", pc.attribute).String("path", pc.path).Int("classID", pc.classID);
            WritePPtr(f, "script", "MonoScript", pc.script);
            f.End();
        },
        "vector", 0x1);
    if (has("m_SampleRate"))
        w.Float("m_SampleRate", c.sampleRate);
    w.Int("m_WrapMode", c.wrapMode);
    w.Begin("AABB", "m_Bounds", 0x200000);
    WriteVec3(w, "m_Center", c.boundsCenter);
    WriteVec3(w, "m_Extent", c.boundsExtent);
    w.End();
    // A version 6 clip leaves this field out even when animationType is set.
    if (c.version <= 5 && c.animationType.has_value())
        w.Int("m_AnimationType", *c.animationType);
    if (has("m_MuscleClip"))
        WriteMuscleClip(w, c.constant, c.muscleClipSize);
    if (has("m_ClipBindingConstant"))
    {
        w.Begin("AnimationClipBindingConstant", "m_ClipBindingConstant");
        // Omitting genericBindings removes that vector alone; the enclosing node and
        // pptrCurveMapping are still written.
        if (has("genericBindings"))
            w.Vector("genericBindings", c.bindings,
                     [](FieldWriter& f, const BindingData& b)
                     {
                         f.Begin("GenericBinding", "data").UInt("path", b.path).UInt("attribute", b.attribute);
                         WritePPtr(f, "script", "Object", b.script);
                         f.UInt16("classID", b.classID)
                             .UInt8("customType", b.customType)
                             .UInt8("isPPtrCurve", b.isPPtrCurve)
                             .End();
                     });
        w.PPtrVector("pptrCurveMapping", "Object", c.pptrCurveMapping);
        w.End();
    }
    w.Vector(
        "m_Events", c.events,
        [](FieldWriter& f, const EventData& e)
        {
            f.Begin("AnimationEvent", "data")
                .Float("time", e.time)
                .String("functionName", e.functionName)
                .String("data", e.data);
            WritePPtr(f, "objectReferenceParameter", "Object", e.object);
            f.Float("floatParameter", e.floatParameter)
                .Int("intParameter", e.intParameter)
                .Int("messageOptions", e.messageOptions)
                .End();
        },
        "vector", 0x1);
    return w.Finish();
}

} // namespace tools::animation
