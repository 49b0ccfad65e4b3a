/*
 * Checks how a clip is read from serialized data and which type tree it reports. Most tests fill a
 * ClipData, serialize it with WriteAnimationClip, read that into a new clip and compare fields;
 * the type tree test runs the clip's transfer through a TypeTreeBuilder instead. The cases cover
 * byte order, absent fields, packed rotation curves, older versions, bindings rebuilt from the
 * value array, and damaged constants. Table-driven tests name the running case with SCOPED_TRACE,
 * so a failure tells which row broke.
 */
#include "Runtime/Animation/Tests/ClipTestSupport.h"

#include "Runtime/Animation/Tests/AnimationTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace animation_test
{
namespace
{
using namespace tools::animation;

// CRC-32 of the text without its terminator. The binding test uses it to turn a component name
// such as PositionX into the type of a value array entry.
uint32_t Crc(const char* text)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}

QuatCurveData QuatCurveAt(std::vector<float> times, const std::string& path = "Hips")
{
    QuatCurveData c;
    c.path = path;
    for (size_t i = 0; i < times.size(); ++i)
        c.keys.push_back({times[i], {0, 0, 0, 1}, {0.25f, 0, 0, 0}, {0.25f, 0, 0, 0}});
    return c;
}

std::unique_ptr<TypeTree> TreeOf(AnimationClip& clip, uint32_t flags = 0)
{
    auto tree = std::make_unique<TypeTree>();
    TypeTreeBuilder builder(flags, *tree, nullptr, 0);
    clip.TransferBuildTypeTree(builder);
    return tree;
}

// The first node, depth first, of that name below node.
TypeTreeIterator FindNode(TypeTreeIterator node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); child; child = child.Next())
    {
        if (std::string(child.Name()) == name)
            return child;
        if (TypeTreeIterator found = FindNode(child, name))
            return found;
    }
    return TypeTreeIterator();
}

// Writes one line per node, indented by depth, with its type, name, size, flags and version.
// Siblings are walked here and children by recursion, so equal strings mean trees that agree in
// all of these.
std::string Describe(TypeTreeIterator node, int depth = 0)
{
    std::string out;
    for (; node; node = node.Next())
    {
        const TypeTreeNode& n = node.GetNode();
        out += std::string(static_cast<size_t>(depth), ' ') + node.Type() + " " + node.Name() + " " +
               std::to_string(n.m_ByteSize) + " " + std::to_string(n.m_MetaFlag) + " " + std::to_string(n.m_Version) +
               "\n";
        out += Describe(node.Children(), depth + 1);
    }
    return out;
}

// A clip with a value in every field.
ClipData FullClip()
{
    ClipData c;
    c.name = "Full";
    // Differs from the construction value, as do the sample rate and wrap mode below (1, 60 and 0
    // in a new clip), so a field that was not read cannot pass for one that was.
    c.useHighQualityCurve = false;
    c.rotationCurves.push_back(QuatCurveAt({0.0f, 0.5f}));
    c.eulerCurves.push_back({{{0.0f, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}}}, "Euler"});
    c.positionCurves.push_back({{{0.25f, {4, 5, 6}, {1, 1, 1}, {2, 2, 2}}}, "Pos"});
    c.scaleCurves.push_back({{{0.5f, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}}}, "Scale"});
    c.floatCurves.push_back({{{0.0f, 1.5f, 0, 0}, {1.0f, 2.5f, 0, 0}}, "m_Alpha", "Body", 114, {0, 0}});
    c.pptrCurves.push_back({{{0.0f, {0, 0}}}, "m_Sprite", "Body", 212, {0, 0}});
    c.sampleRate = 30;
    c.wrapMode = 2;
    c.boundsCenter = {1, 2, 3};
    c.boundsExtent = {4, 5, 6};
    c.muscleClipSize = 2048;
    c.constant.stopTime = 2;
    c.bindings.push_back({7, 1, {0, 0}, 4, 0, 0});
    c.events.push_back({0.5f, "OnStep", "left", {0, 0}, 1.5f, 3, 1});
    return c;
}

TEST_F(ClipTest, CurrentDataReadsEveryFieldUnchanged)
{
    AnimationClip* clip = NewClip();
    ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(FullClip())));
    EXPECT_STREQ(clip->GetName(), "Full");
    EXPECT_EQ(clip->m_UseHighQualityCurve, 0);
    ASSERT_EQ(clip->m_RotationCurves.size(), 1u);
    EXPECT_EQ(clip->m_RotationCurves[0].path, "Hips");
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetKey(1).time, 0.5f);
    EXPECT_EQ(clip->m_RotationCurves[0].curve.GetKey(1).inSlope.x, 0.25f);
    ASSERT_EQ(clip->m_EulerCurves.size(), 1u);
    EXPECT_EQ(clip->m_EulerCurves[0].curve.GetKey(0).value, Vector3f(1, 2, 3));
    EXPECT_EQ(clip->m_PositionCurves[0].curve.GetKey(0).outSlope, Vector3f(2, 2, 2));
    EXPECT_EQ(clip->m_ScaleCurves[0].path, "Scale");
    ASSERT_EQ(clip->m_FloatCurves.size(), 1u);
    EXPECT_EQ(clip->m_FloatCurves[0].attribute, "m_Alpha");
    EXPECT_EQ(clip->m_FloatCurves[0].classID, 114);
    EXPECT_EQ(clip->m_FloatCurves[0].curve.GetKey(1).value, 2.5f);
    ASSERT_EQ(clip->m_PPtrCurves.size(), 1u);
    EXPECT_EQ(clip->m_PPtrCurves[0].classID, 212);
    EXPECT_EQ(clip->m_PPtrCurves[0].curve.size(), 1u);
    EXPECT_EQ(clip->m_SampleRate, 30.0f);
    EXPECT_EQ(clip->m_WrapMode, 2);
    EXPECT_EQ(clip->m_Bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(clip->m_Bounds.m_Extent, Vector3f(4, 5, 6));
    EXPECT_EQ(clip->GetMuscleClipSize(), 2048u);
    EXPECT_EQ(clip->GetLength(), 2.0f);
    ASSERT_EQ(clip->m_ClipBindingConstant.genericBindings.size(), 1u);
    const GenericBinding& b = clip->m_ClipBindingConstant.genericBindings[0];
    EXPECT_EQ(b.path, 7u);
    EXPECT_EQ(b.attribute, 1u);
    EXPECT_EQ(b.classID, 4);
    ASSERT_EQ(clip->m_Events.size(), 1u);
    const AnimationEvent& e = clip->m_Events[0];
    EXPECT_EQ(e.time, 0.5f);
    EXPECT_EQ(e.functionName, "OnStep");
    EXPECT_EQ(e.data, "left");
    EXPECT_EQ(e.floatParameter, 1.5f);
    EXPECT_EQ(e.intParameter, 3);
    EXPECT_EQ(e.messageOptions, 1);
    EXPECT_FALSE(clip->IsLegacy());

    // Big-endian data reads the same.
    AnimationClip* swapped = NewClip();
    // Writer and reader must agree: true writes the bytes in big-endian order, and the flag makes
    // the reader swap them back.
    ASSERT_FALSE(ReadClip(*swapped, WriteAnimationClip(FullClip(), true), kTransferSwapEndianness));
    EXPECT_EQ(swapped->m_PositionCurves[0].curve.GetKey(0).outSlope, Vector3f(2, 2, 2));
    EXPECT_EQ(swapped->m_Bounds.m_Extent, Vector3f(4, 5, 6));
    EXPECT_EQ(swapped->GetLength(), 2.0f);
    ASSERT_EQ(swapped->m_ClipBindingConstant.genericBindings.size(), 1u);
    EXPECT_EQ(swapped->m_ClipBindingConstant.genericBindings[0].path, 7u);
    EXPECT_EQ(swapped->m_Events[0].intParameter, 3);

    // Absent fields keep the construction values.
    ClipData sparse = FullClip();
    // FullClip stores false and 30 for these two, so reading 1 and 60 shows the construction
    // values were left alone. The wrap mode of 2 shows that a field after the gaps is still found.
    sparse.omit = {"m_UseHighQualityCurve", "m_SampleRate"};
    AnimationClip* defaults = NewClip();
    ASSERT_FALSE(ReadClip(*defaults, WriteAnimationClip(sparse)));
    EXPECT_EQ(defaults->m_UseHighQualityCurve, 1);
    EXPECT_EQ(defaults->m_SampleRate, 60.0f);
    EXPECT_EQ(defaults->m_WrapMode, 2);
}

TEST_F(ClipTest, TheTypeTreeHasTheLayoutsFlagsAndVersions)
{
    AnimationClip* empty = NewClip();
    std::unique_ptr<TypeTree> tree = TreeOf(*empty);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "AnimationClip");
    EXPECT_EQ(root->m_Version, 6);
    ExpectChildFields(root, {{"m_Name", "string"},
                             {"m_Legacy", "bool"},
                             {"m_Compressed", "bool"},
                             {"m_UseHighQualityCurve", "bool"},
                             {"m_RotationCurves", "vector"},
                             {"m_CompressedRotationCurves", "vector"},
                             {"m_EulerCurves", "vector"},
                             {"m_PositionCurves", "vector"},
                             {"m_ScaleCurves", "vector"},
                             {"m_FloatCurves", "vector"},
                             {"m_PPtrCurves", "vector"},
                             {"m_SampleRate", "float"},
                             {"m_WrapMode", "int"},
                             {"m_Bounds", "AABB"},
                             {"m_MuscleClipSize", "unsigned int"},
                             {"m_MuscleClip", "ClipMuscleConstant"},
                             {"m_ClipBindingConstant", "AnimationClipBindingConstant"},
                             {"m_Events", "vector"}});
    EXPECT_EQ(FindChild(root, "m_Compressed")->m_MetaFlag & 0x10, 0x10u);
    EXPECT_EQ(FindChild(root, "m_UseHighQualityCurve")->m_MetaFlag & 0x10, 0x10u);
    for (const char* name : {"m_RotationCurves", "m_CompressedRotationCurves", "m_EulerCurves", "m_PositionCurves",
                             "m_ScaleCurves", "m_FloatCurves", "m_PPtrCurves", "m_Events"})
        EXPECT_EQ(FindChild(root, name)->m_MetaFlag & 0x1, 0x1u) << name;
    TypeTreeIterator curve = FindNode(FindChild(root, "m_PositionCurves"), "curve");
    EXPECT_STREQ(curve.Type(), "AnimationCurve");
    EXPECT_EQ(curve->m_Version, 2);
    EXPECT_EQ(FindNode(curve, "value")->m_MetaFlag & 0x200000, 0x200000u);
    EXPECT_EQ(FindNode(FindChild(root, "m_RotationCurves"), "value")->m_MetaFlag & 0x200000, 0x200000u);
    TypeTreeIterator binding = FindNode(FindChild(root, "m_ClipBindingConstant"), "data");
    EXPECT_STREQ(binding.Type(), "GenericBinding");
    EXPECT_EQ(binding->m_ByteSize, 24);

    // The shape does not follow the content.
    AnimationClip* full = NewClip();
    ASSERT_FALSE(ReadClip(*full, WriteAnimationClip(FullClip())));
    // Compared with the tree of a clip without curves: filled vectors, and then the compressed
    // state, must leave every node as it was.
    EXPECT_EQ(Describe(TreeOf(*full)->Root()), Describe(root));
    full->m_Compressed = 1;
    EXPECT_EQ(Describe(TreeOf(*full)->Root()), Describe(root));
    // The field leaves the tree when the skip flag meets a compressed clip. The compressed clip
    // without the flag kept it just above, and the uncompressed one keeps it despite the flag.
    EXPECT_FALSE(FindChild(TreeOf(*full, kTransferSkipCompressedRotationCurves)->Root(), "m_CompressedRotationCurves"));
    EXPECT_TRUE(FindChild(TreeOf(*empty, kTransferSkipCompressedRotationCurves)->Root(), "m_CompressedRotationCurves"));
}

TEST_F(ClipTest, CompressedRotationCurvesDecodeAsTheLayoutPacksThem)
{
    // The gaps between keys survive packing but a negative start does not, so -0.5 and 0.5 decode
    // as 0 and 1.
    QuatCurveData rotated = QuatCurveAt({-0.5f, 0.5f});
    rotated.keys[1].value = {0.5f, -0.5f, 0.5f, -0.5f};
    // Times are kept in steps of a hundredth, so 0.013 comes back as 0.01.
    QuatCurveData fine = QuatCurveAt({0.0f, 0.013f});
    QuatCurveData sloped = QuatCurveAt({0.0f, 1.0f});
    // In and out slopes now differ on both keys. Packed with true, they must decode apart: 0.25
    // and 1 on the first key, -1 and 0.25 on the second.
    sloped.keys[0].outSlope = {1, 0, 0, 0};
    sloped.keys[1].inSlope = {-1, 0, 0, 0};
    ClipData data;
    data.compressed = true;
    data.compressedCurves = {PackQuatCurve(rotated, false), PackQuatCurve(fine, false), PackQuatCurve(sloped, true),
                             PackQuatCurve(fine, false)};
    // A value vector that disagrees with the key count.
    data.compressedCurves[3].valueCount = 5;
    AnimationClip* clip = NewClip();
    ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(data)));
    ASSERT_EQ(clip->m_RotationCurves.size(), 4u);
    const AnimationCurveQuat& a = clip->m_RotationCurves[0].curve;
    ASSERT_EQ(a.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(a.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(a.GetKey(1).time, 1.0f);
    // x is the largest (the first of equals), rebuilt from the other three.
    EXPECT_NEAR(a.GetKey(1).value.x, 0.49606f, 0.0001f);
    EXPECT_NEAR(a.GetKey(1).value.y, -0.50294f, 0.0001f);
    EXPECT_NEAR(a.GetKey(1).value.w, -0.50147f, 0.0001f);
    EXPECT_EQ(a.GetKey(0).outSlope.x, a.GetKey(0).inSlope.x);
    EXPECT_EQ(clip->m_RotationCurves[0].path, "Hips");
    EXPECT_FLOAT_EQ(clip->m_RotationCurves[1].curve.GetKey(1).time, 0.01f);
    const AnimationCurveQuat& s = clip->m_RotationCurves[2].curve;
    EXPECT_NEAR(s.GetKey(0).inSlope.x, 0.25f, 0.04f);
    EXPECT_NEAR(s.GetKey(0).outSlope.x, 1.0f, 0.04f);
    EXPECT_NEAR(s.GetKey(1).inSlope.x, -1.0f, 0.04f);
    EXPECT_NEAR(s.GetKey(1).outSlope.x, 0.25f, 0.04f);
    // The mismatched curve does not fail the read: it keeps its place and its path but ends with
    // no keys.
    EXPECT_EQ(clip->m_RotationCurves[3].curve.GetKeyCount(), 0);
    EXPECT_EQ(clip->m_RotationCurves[3].path, "Hips");
}

// Decoding replaces the rotation curves of a compressed clip, but not when no compressed curves
// were read. The two rows reach that state differently: one leaves the field out of the data, the
// other reads with the skip flag.
TEST_F(ClipTest, CompressedClipsWithoutStoredCompressedCurvesKeepTheirRotations)
{
    struct Case
    {
        const char* name;
        bool omitField;
        uint32_t flags;
    };
    for (const Case& c :
         {Case{"field absent", true, 0u}, Case{"flag set", false, kTransferSkipCompressedRotationCurves}})
    {
        SCOPED_TRACE(c.name);
        ClipData data;
        data.compressed = true;
        data.compressedCurves = {PackQuatCurve(QuatCurveAt({0.0f, 0.3f, 0.6f}), false)};
        if (c.omitField)
            data.omit = {"m_CompressedRotationCurves"};
        AnimationClip* clip = NewClip();
        // Two curves are in place beforehand and one is packed, so the final count tells the
        // outcomes apart: 2 means kept, 1 would mean replaced.
        clip->m_RotationCurves.resize(2);
        ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(data), c.flags));
        EXPECT_EQ(clip->m_Compressed, 1);
        EXPECT_EQ(clip->m_RotationCurves.size(), 2u);
    }
}

TEST_F(ClipTest, OlderVersionsConvertRootCurvesAndTheLegacyFlag)
{
    // Below version 6 the legacy flag comes from the animation type, whatever was stored: 1 or
    // absent gives true, 2 and 3 give false. The row with version 5, type 3 and a stored true must
    // therefore read as false.
    struct Case
    {
        int16_t version;
        std::string attribute;
        std::optional<int32_t> animationType;
        bool storedLegacy;
        std::string readAttribute;
        bool legacy;
    };
    // Motion curves are renamed at version 4 but not at 5 or 6: MotionQ.w becomes RootQ.w in the
    // first row and stays in the third.
    const Case cases[] = {
        {4, "MotionQ.w", 2, false, "RootQ.w", false},   {4, "MotionT.x", 3, true, "RootT.x", false},
        {5, "MotionQ.w", 2, false, "MotionQ.w", false}, {5, "m_Alpha", std::nullopt, false, "m_Alpha", true},
        {5, "m_Alpha", 3, true, "m_Alpha", false},      {5, "m_Alpha", 1, false, "m_Alpha", true},
        {6, "MotionQ.w", 1, true, "MotionQ.w", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.attribute);
        ClipData data;
        data.version = c.version;
        data.legacy = c.storedLegacy;
        data.animationType = c.animationType;
        data.floatCurves.push_back({{{0, 0, 0, 0}}, c.attribute, "", 95, {0, 0}});
        AnimationClip* clip = NewClip();
        ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(data)));
        EXPECT_EQ(clip->m_FloatCurves[0].attribute, c.readAttribute);
        EXPECT_EQ(clip->IsLegacy(), c.legacy);
    }

    // A humanoid clip keeps its motion curves.
    ClipData human;
    human.version = 4;
    human.floatCurves.push_back({{{0, 0, 0, 0}}, "MotionQ.w", "", 95, {0, 0}});
    // A muscle curve on class 95 makes the clip humanoid; without it this version 4 clip would
    // read RootQ.w, as in the table.
    human.floatCurves.push_back({{{0, 0, 0, 0}}, "Spine Front-Back", "", 95, {0, 0}});
    AnimationClip* clip = NewClip();
    ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(human)));
    EXPECT_EQ(clip->m_FloatCurves[0].attribute, "MotionQ.w");

    // The old name of the compression flag.
    tools::FieldWriter w(74, "AnimationClip", 6);
    w.String("m_Name", "Old").Align().Bool("m_UseCompression", true).Align();
    AnimationClip* renamed = NewClip();
    ASSERT_FALSE(ReadClip(*renamed, w.Finish()));
    EXPECT_EQ(renamed->m_Compressed, 1);
}

TEST_F(ClipTest, BindingsAreRebuiltFromTheValueArrayWhenNoneWereStored)
{
    // Entry i of types gets the id 100 + i. A run of position, rotation or scale components
    // collapses into one binding on class 4, whose path is the id of the run's first component and
    // whose attribute is 1, 2 or 3. Other entries become bindings of their own on class 95, with
    // path 0 and their id as the attribute.
    struct Case
    {
        const char* name;
        std::vector<const char*> types;
        std::vector<BindingData> stored;
        std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> bindings; // path, attribute, class
    };
    // In the first row the ids are 100 to 102 for position, 103 to 106 for rotation and 107 for
    // the rest, giving paths 100 and 103 and attribute 107. A PositionY without a PositionX before
    // it starts no run and is treated like Other.
    const Case cases[] = {
        {"transforms then other",
         {"PositionX", "PositionY", "PositionZ", "QuaternionX", "QuaternionY", "QuaternionZ", "QuaternionW", "Other"},
         {},
         {{100, 1, 4}, {103, 2, 4}, {0, 107, 95}}},
        {"scale", {"ScaleX", "ScaleY", "ScaleZ"}, {}, {{100, 3, 4}}},
        {"lone second component", {"PositionY"}, {}, {{0, 100, 95}}},
        {"stored bindings kept", {"PositionX", "PositionY", "PositionZ"}, {{9, 1, {0, 0}, 4, 0, 0}}, {{9, 1, 4}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipData data;
        data.muscleClipSize = 2048;
        data.bindings = c.stored;
        for (size_t i = 0; i < c.types.size(); ++i)
            data.constant.binding.push_back({static_cast<uint32_t>(100 + i), Crc(c.types[i]), 0, 0});
        // One constant per entry keeps the number of curves equal to the number of value bindings;
        // a mismatch would get the whole constant dropped, as the next test shows.
        data.constant.constants.assign(c.types.size(), 0.0f);
        AnimationClip* clip = NewClip();
        ASSERT_FALSE(ReadClip(*clip, WriteAnimationClip(data)));
        ASSERT_NE(clip->GetMuscleClip(), nullptr);
        std::vector<std::tuple<uint32_t, uint32_t, uint16_t>> got;
        for (const GenericBinding& b : clip->m_ClipBindingConstant.genericBindings)
        {
            EXPECT_EQ(b.script, 0);
            EXPECT_EQ(b.customType, 0);
            EXPECT_EQ(b.isPPtrCurve, 0);
            got.emplace_back(b.path, b.attribute, b.classID);
        }
        EXPECT_EQ(got, c.bindings);
    }
}

TEST_F(ClipTest, AConstantThatBreaksWhatSamplingReliesOnIsDropped)
{
    // damage alters one thing in an otherwise valid constant, so each row isolates a single check.
    // The messages are compared as a whole list, which also proves that a drop logs once.
    struct Case
    {
        const char* name;
        std::function<void(ClipConstantData&)> damage;
        bool kept;
    };
    const Case cases[] = {
        {"valid", [](ClipConstantData&) {}, true},
        {"binding count", [](ClipConstantData& c) { c.binding.pop_back(); }, false},
        {"dense samples", [](ClipConstantData& c) { c.denseSamples.pop_back(); }, false},
        {"index past curves", [](ClipConstantData& c) { c.indexArray[3] = 9; }, false},
        {"index below -1", [](ClipConstantData& c) { c.indexArray[0] = -2; }, false},
        {"streamed key count", [](ClipConstantData& c) { c.streamedData[1] = 7; }, false},
        {"streamed curve index", [](ClipConstantData& c) { c.streamedData[2] = 1; }, false},
        {"streamed time order",
         [](ClipConstantData& c)
         {
             // Copied first, because a vector must not insert a range of its own elements. The
             // appended frame repeats the time 0.5, and times have to rise.
             const std::vector<uint32_t> frame(c.streamedData.begin(), c.streamedData.begin() + 7);
             c.streamedData.insert(c.streamedData.end(), frame.begin(), frame.end());
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClipData data;
        data.name = "Damaged";
        data.muscleClipSize = 2048;
        ClipConstantData& k = data.constant;
        // One frame: the time as float bits, the key count, then for that key the curve index and
        // four more words, 7 words in all. The rows that damage words 1 and 2 hit the count and
        // the index.
        float time = 0.5f;
        uint32_t timeBits;
        std::memcpy(&timeBits, &time, 4);
        k.streamedData = {timeBits, 1, 0, 0, 0, 0, 0};
        k.streamedCurveCount = 1;
        // Two frames of one dense curve need 2 samples. One streamed, one dense and one constant
        // curve make 3, matching the three value bindings; popping either list breaks its match.
        k.denseFrameCount = 2;
        k.denseCurveCount = 1;
        k.denseSamples = {1, 2};
        k.constants = {3};
        k.binding = {{1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}};
        // 2 is the last valid index of the three curves, so the undamaged row also covers the
        // upper limit.
        k.indexArray[0] = 2;
        c.damage(k);
        LogCollector log;
        AnimationClip* clip = NewClip();
        ReadClip(*clip, WriteAnimationClip(data));
        EXPECT_EQ(clip->GetMuscleClip() != nullptr, c.kept);
        if (c.kept)
            EXPECT_TRUE(log.Messages().empty());
        else
        {
            EXPECT_EQ(clip->GetLength(), 0.0f);
            EXPECT_EQ(log.Messages(),
                      std::vector<std::string>{"The animation clip 'Damaged' holds a damaged compiled clip; it is "
                                               "dropped."});
        }
    }
}

} // namespace
} // namespace animation_test
