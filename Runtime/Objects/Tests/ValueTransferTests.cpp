/*
 * Checks how curves, gradients and small value types are written, described and read back. Most
 * tests compare the written bytes with a sequence built by hand, then the type tree with a table
 * of rows. Reading goes through three paths: plain, byte-swapped, and converting, where a stored
 * tree says what the bytes hold. Trees made by hand stand for older forms with other field types,
 * another order or fields left out, and the fields left out must keep the values the object had
 * before.
 */
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <cmath>
#include <limits>
#include <tuple>

namespace
{
using ValueTransfers = SerializationTest;

constexpr float kInf = std::numeric_limits<float>::infinity();

// depth, type, name, byte size, meta flags, version, array mark.
using NodeRow = std::tuple<int, std::string, std::string, int32_t, uint32_t, int, bool>;

// Also records the version, which tells apart stored forms that share a type name.
std::vector<NodeRow> Rows(const TypeTree& tree)
{
    std::vector<NodeRow> rows;
    for (uint32_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        const TypeTreeNode& n = it.GetNode();
        rows.emplace_back(n.m_Depth, it.Type(), it.Name(), n.m_ByteSize, n.m_MetaFlag, n.m_Version, n.m_IsArray != 0);
    }
    return rows;
}

// A value read as the root through the plain reader, or the swapped one
// under 0x200; the bytes consumed.
template <class T> size_t ReadValue(T& value, const Bytes& bytes, uint32_t flags = 0)
{
    BytesReader memory(bytes);
    return ReadRootFrom(memory.Reader(), bytes.size(), value, flags);
}

// Reads what source writes through the plain, the swapped and the converting
// reader, into values made ready by prepare, and checks each.
template <class T, class Prepare, class Check> void ReadEveryWay(T source, Prepare prepare, Check check)
{
    const Bytes plain = WriteValue(source);
    const Bytes big = WriteValue(source, kTransferSwapEndianness);
    const TypeTree tree = BuildValueTree(source);
    // Kind 0 reads the plain bytes, 1 the big-endian ones and 2 the plain bytes guided by the
    // tree. The trace names the kind when a check fails. Each round starts from a new value, so
    // nothing restored by one reader can hide a fault of the next.
    for (int kind = 0; kind < 3; ++kind)
    {
        SCOPED_TRACE(kind);
        T read;
        prepare(read);
        if (kind == 0)
        {
            // Both direct readers must consume exactly what was written, so a field that is
            // skipped or read twice shows up here.
            EXPECT_EQ(ReadValue(read, plain), plain.size());
        }
        else if (kind == 1)
        {
            EXPECT_EQ(ReadValue(read, big, kTransferSwapEndianness), big.size());
        }
        else
        {
            ReadValueConverting(read, tree, plain);
        }
        check(read);
    }
}

// A curve of two keys and unusual modes.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 1.0f, 0.0f, 2.0f));
    // The infinite slope shows that a value that is not finite passes through every reader
    // unchanged.
    curve.AddKey(Keyframe(1.0f, 3.0f, -1.0f, kInf));
    curve.SetPreInfinity(kCurveWrapPingPong);
    curve.SetPostInfinity(kCurveWrapRepeat);
    curve.SetRotationOrder(static_cast<RotationOrder>(1));
    return curve;
}

void ExpectSameCurve(const AnimationCurve& a, const AnimationCurve& b)
{
    // Stops here when the counts differ, since the loop uses the first curve's count to index
    // both.
    ASSERT_EQ(a.GetKeyCount(), b.GetKeyCount());
    for (int i = 0; i < a.GetKeyCount(); ++i)
    {
        EXPECT_EQ(a.GetKey(i).time, b.GetKey(i).time) << i;
        EXPECT_EQ(a.GetKey(i).value, b.GetKey(i).value) << i;
        EXPECT_EQ(a.GetKey(i).inSlope, b.GetKey(i).inSlope) << i;
        EXPECT_EQ(a.GetKey(i).outSlope, b.GetKey(i).outSlope) << i;
    }
    EXPECT_EQ(a.GetPreInfinity(), b.GetPreInfinity());
    EXPECT_EQ(a.GetPostInfinity(), b.GetPostInfinity());
    EXPECT_EQ(a.GetRotationOrder(), b.GetRotationOrder());
}

TEST_F(ValueTransfers, CurveIsWrittenAsKeysThenThreeModes)
{
    AnimationCurve curve = MakeCurve();
    // A count, two keys of four floats and three modes: 4 + 2 * 16 + 12 = 48 bytes. The modes come
    // last, in the order before, after and rotation order: ping-pong is stored as 0, repeat as 1,
    // and the rotation order was set to 1.
    ByteBuilder expected;
    expected.Put<int32_t>(2);
    expected.Put(0.0f).Put(1.0f).Put(0.0f).Put(2.0f);
    expected.Put(1.0f).Put(3.0f).Put(-1.0f).Put(kInf);
    expected.Put<int32_t>(0).Put<int32_t>(1).Put<int32_t>(1);
    EXPECT_EQ(WriteValue(curve), expected.bytes);

    // Big-endian: every 32-bit quantity reversed.
    ByteBuilder swapped;
    swapped.Put<int32_t>(2, true);
    for (float f : {0.0f, 1.0f, 0.0f, 2.0f, 1.0f, 3.0f, -1.0f, kInf})
        swapped.Put(f, true);
    swapped.Put<int32_t>(0, true).Put<int32_t>(1, true).Put<int32_t>(1, true);
    EXPECT_EQ(WriteValue(curve, kTransferSwapEndianness), swapped.bytes);

    const TypeTree tree = BuildValueTree(curve);
    // The root's size is -1 because the number of keys varies, while one key is always four
    // floats, 16 bytes.
    const std::vector<NodeRow> shape = {
        {0, "AnimationCurve", "Base", -1, 0, 2, false},
        {1, "vector", "m_Curve", -1, 0x1, 1, false},
        {2, "Array", "Array", -1, 0x1, 1, true},
        {3, "int", "size", 4, 0x1, 1, false},
        {3, "Keyframe", "data", 16, 0x1, 1, false},
        {4, "float", "time", 4, 0x1, 1, false},
        {4, "float", "value", 4, 0x1, 1, false},
        {4, "float", "inSlope", 4, 0x1, 1, false},
        {4, "float", "outSlope", 4, 0x1, 1, false},
        {1, "int", "m_PreInfinity", 4, 0x1, 1, false},
        {1, "int", "m_PostInfinity", 4, 0x1, 1, false},
        {1, "int", "m_RotationOrder", 4, 0x1, 1, false},
    };
    EXPECT_EQ(Rows(tree), shape) << DescribeTree(tree);
}

TEST_F(ValueTransfers, EveryReaderRestoresTheCurveAndInvalidatesItsCaches)
{
    const AnimationCurve source = MakeCurve();
    AnimationCurve evaluated = source;
    ReadEveryWay(
        source,
        [](AnimationCurve& read)
        {
            // The target starts with two wrong keys and has been evaluated, so a reader that
            // appends to the keys or leaves the caches alone would fail the check.
            read.AddKey(Keyframe(5.0f, 5.0f));
            read.AddKey(Keyframe(6.0f, 6.0f));
            read.Evaluate(5.5f);
        },
        [&](AnimationCurve& read)
        {
            ExpectSameCurve(read, source);
            // A cache time of infinity marks an empty cache. This is checked before the Evaluate
            // call below, which may fill the caches again.
            EXPECT_EQ(read.GetCache().time, kInf);
            EXPECT_EQ(read.GetClampCache().time, kInf);
            EXPECT_EQ(read.Evaluate(0.5f), evaluated.Evaluate(0.5f));
        });

    const Bytes plain = WriteValue(evaluated);
    // Keys read into an array without storage take the reader's label.
    AnimationCurve fresh;
    BytesReader memory(plain);
    BinaryStreamReader reader(0, nullptr, kMemAnimation);
    // The cursor has to be opened on the bytes before the transfer and closed after it. This
    // reader is set up by hand because the test chooses its memory label.
    reader.GetCursor().Begin(memory.Reader(), 0, plain.size());
    reader.Transfer(fresh, "Base");
    reader.GetCursor().End();
    EXPECT_EQ(fresh.GetKeys().get_memory_label(), kMemAnimation);
}

TEST_F(ValueTransfers, VectorAndQuaternionCurvesShareTheFieldNames)
{
    AnimationCurveVec3 curve;
    curve.AddKey(KeyframeTpl<Vector3f>(2.0f, Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)));
    const TypeTree tree = BuildValueTree(curve);
    ASSERT_GT(tree.GetNodeCount(), 6u);
    // Node 6 is the key's value: root, m_Curve, Array, size, data and time come before it. The key
    // at node 4 takes 4 bytes of time and three vectors of 12, so 40.
    EXPECT_EQ(std::string(TypeTreeIterator(&tree, 6).Name()), "value");
    EXPECT_EQ(std::string(TypeTreeIterator(&tree, 6).Type()), "Vector3f");
    EXPECT_EQ(tree.GetNode(4).m_ByteSize, 40);

    const Bytes bytes = WriteValue(curve, kTransferSwapEndianness);
    AnimationCurveVec3 read;
    ReadValue(read, bytes, kTransferSwapEndianness);
    ASSERT_EQ(read.GetKeyCount(), 1);
    EXPECT_EQ(read.GetKey(0).time, 2.0f);
    EXPECT_EQ(read.GetKey(0).outSlope, Vector3f(7, 8, 9));

    AnimationCurveQuat quat;
    // Only the keyframe's type differs from the curve above. The w of 1 is the last component of
    // the value, so it also shows that all four are read in order.
    quat.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0, 0, 1), Quaternionf(), Quaternionf()));
    AnimationCurveQuat quatRead;
    ReadValue(quatRead, WriteValue(quat));
    ASSERT_EQ(quatRead.GetKeyCount(), 1);
    EXPECT_EQ(quatRead.GetKey(0).value.w, 1.0f);
}

TEST_F(ValueTransfers, AnOlderCurveFormIsReadByNameWithConversions)
{
    // Version 1 without the rotation order and the post mode; values and
    // slopes stored as doubles, the pre mode as a 16-bit integer.
    TreeBuilder t;
    // A stored key takes 28 bytes here, a float time and three doubles, against 16 in the current
    // form. The converting reader must therefore step by the stored size and not by the size in
    // memory.
    t.Node(0, "AnimationCurve", "Base", -1)
        .Node(1, "vector", "m_Curve", -1)
        .Node(2, "Array", "Array", -1, 0, true)
        .Node(3, "int", "size", 4)
        .Node(3, "Keyframe", "data", 28)
        .Node(4, "float", "time", 4)
        .Node(4, "double", "value", 8)
        .Node(4, "double", "inSlope", 8)
        .Node(4, "double", "outSlope", 8)
        .Node(1, "SInt16", "m_PreInfinity", 2, 0x4000);
    ByteBuilder b;
    b.Put<int32_t>(2);
    b.Put(0.0f).Put(0.0).Put(0.0).Put(0.0);
    b.Put(2.0f).Put(4.0).Put(0.0).Put(0.0);
    // The 0x4000 on m_PreInfinity asks for alignment after it, so two bytes of padding follow the
    // 16-bit value.
    b.Put<int16_t>(1).Pad4();

    AnimationCurve curve;
    // Values that differ from the stored ones are set first, so the checks below can tell a field
    // that was kept from one that was overwritten.
    curve.SetPostInfinity(kCurveWrapPingPong);
    curve.SetRotationOrder(static_cast<RotationOrder>(2));
    // Uses the caches once, so that the infinite cache time checked below comes from the read.
    curve.Evaluate(0.0f);
    ReadValueConverting(curve, t.tree, b.bytes);
    ASSERT_EQ(curve.GetKeyCount(), 2);
    EXPECT_EQ(curve.GetKey(1).time, 2.0f);
    EXPECT_EQ(curve.GetKey(1).value, 4.0f);
    EXPECT_EQ(curve.GetPreInfinity(), kCurveWrapRepeat);
    // Fields the old form lacks keep their values.
    EXPECT_EQ(curve.GetPostInfinity(), kCurveWrapPingPong);
    EXPECT_EQ(static_cast<int>(curve.GetRotationOrder()), 2);
    EXPECT_EQ(curve.GetCache().time, kInf);
    // Both slopes are zero and the values are 0 and 4, so the smooth curve passes through 2
    // halfway between times 0 and 2.
    EXPECT_EQ(curve.Evaluate(1.0f), 2.0f);
}

TEST_F(ValueTransfers, AnImpossibleKeyCountIsRefusedBeforeAllocating)
{
    ByteBuilder b;
    // 0x10000000 keys of 16 bytes come to 2^32 bytes, a product that wraps to 0 in 32 bits, while
    // the data holds a single key. The read must leave the curve empty and report the damage once.
    b.Put<int32_t>(0x10000000).Put(1.0f).Put(2.0f).Put(0.0f).Put(0.0f);
    LogCapture log;
    AnimationCurve curve;
    ReadValue(curve, b.bytes);
    EXPECT_EQ(curve.GetKeyCount(), 0);
    EXPECT_EQ(log.Count("is corrupted!"), 1);
}

// --- Gradients ------------------------------------------------------------------

TEST_F(ValueTransfers, GradientIsSixtySixBytesPaddedToSixtyEight)
{
    Gradient gradient;
    ByteBuilder expected;
    // A new gradient has two white, opaque keys and six empty slots. All eight are written
    // whatever the counts say.
    expected.Put<uint32_t>(0xFFFFFFFF).Put<uint32_t>(0xFFFFFFFF);
    for (int i = 2; i < 8; ++i)
        expected.Put<uint32_t>(0);
    // The colour times come first and the alpha times second, with the same defaults: 0 and 65535
    // are the two ends of the range.
    for (int set = 0; set < 2; ++set)
    {
        expected.Put<uint16_t>(0).Put<uint16_t>(65535);
        for (int i = 2; i < 8; ++i)
            expected.Put<uint16_t>(0);
    }
    // Eight keys of 4 bytes, sixteen times of 2 and two counts make 66 bytes; the last two zeros
    // pad this to 68.
    expected.Put<uint8_t>(2).Put<uint8_t>(2).Put<uint16_t>(0);
    EXPECT_EQ(WriteValue(gradient), expected.bytes);

    // A key is one 32-bit word with r in the low byte; big-endian reverses it.
    gradient.m_Keys[0] = ColorRGBA32(0x11, 0x22, 0x33, 0x44);
    gradient.m_ColorTimes[1] = 0x1234;
    const Bytes little = WriteValue(gradient);
    const Bytes big = WriteValue(gradient, kTransferSwapEndianness);
    ASSERT_EQ(big.size(), 68u);
    EXPECT_EQ(Bytes(little.begin(), little.begin() + 4), (Bytes{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(Bytes(big.begin(), big.begin() + 4), (Bytes{0x44, 0x33, 0x22, 0x11}));
    // The keys fill the first 32 bytes, so the second colour time is at 34. The counts at 64 are
    // single bytes and stay as they are in either byte order.
    EXPECT_EQ(Bytes(big.begin() + 34, big.begin() + 36), (Bytes{0x12, 0x34}));
    EXPECT_EQ(Bytes(big.begin() + 64, big.end()), (Bytes{2, 2, 0, 0}));

    const TypeTree tree = BuildValueTree(gradient);
    const std::vector<NodeRow> rows = Rows(tree);
    // Each key takes two nodes, itself and its rgba word, so key7 is row 1 + 7 * 2 = 15 and the
    // times start at row 17. The last count, row 34, carries the alignment. The root's size is 66,
    // without the padding.
    ASSERT_EQ(rows.size(), 1u + 16 + 8 + 8 + 2);
    EXPECT_EQ(rows[0], (NodeRow{0, "GradientNEW", "Base", 66, 0x8000, 1, false})) << DescribeTree(tree);
    EXPECT_EQ(rows[1], (NodeRow{1, "ColorRGBA", "key0", 4, 0x1, 2, false}));
    EXPECT_EQ(rows[2], (NodeRow{2, "unsigned int", "rgba", 4, 0x1, 1, false}));
    EXPECT_EQ(rows[15], (NodeRow{1, "ColorRGBA", "key7", 4, 0x1, 2, false}));
    EXPECT_EQ(rows[17], (NodeRow{1, "UInt16", "ctime0", 2, 0x1, 1, false}));
    EXPECT_EQ(rows[32], (NodeRow{1, "UInt16", "atime7", 2, 0x1, 1, false}));
    EXPECT_EQ(rows[33], (NodeRow{1, "UInt8", "m_NumColorKeys", 1, 0x1, 1, false}));
    EXPECT_EQ(rows[34], (NodeRow{1, "UInt8", "m_NumAlphaKeys", 1, 0x4001, 1, false}));
}

TEST_F(ValueTransfers, EveryReaderRestoresTheGradient)
{
    Gradient source;
    const GradientColorKey colors[3] = {{{1, 0, 0, 1}, 0.0f}, {{0, 1, 0, 1}, 0.25f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.5f, 0.0f}, {1.0f, 0.75f}};
    source.SetColorKeys(colors, 3);
    source.SetAlphaKeys(alphas, 2);
    ReadEveryWay(
        source, [](Gradient&) {},
        [&](Gradient& read)
        {
            // Compares the whole object, so unused slots and both counts must be restored too, not
            // just the keys in use.
            EXPECT_EQ(std::memcmp(&read, &source, sizeof(Gradient)), 0);
            for (float t : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f})
            {
                const ColorRGBA a = read.Evaluate(t);
                const ColorRGBA b = source.Evaluate(t);
                EXPECT_EQ(a.r, b.r);
                EXPECT_EQ(a.a, b.a);
            }
        });
}

TEST_F(ValueTransfers, StoredKeyCountsAreBroughtIntoTwoToEight)
{
    struct Case
    {
        uint8_t colorCount, alphaCount, expectedColor, expectedAlpha;
    };
    // Counts below 2 rise to 2 and counts above 8 fall to 8, each on its own: 1 and 5 become 2 and
    // 5, while 200 and 9 both become 8.
    for (const Case& c : {Case{0, 0, 2, 2}, Case{1, 5, 2, 5}, Case{200, 9, 8, 8}, Case{8, 255, 8, 8}})
    {
        // Joins both counts into one number for the trace: 200 and 9 show as 200009.
        SCOPED_TRACE(int(c.colorCount) * 1000 + c.alphaCount);
        Gradient stored;
        stored.m_Keys[0] = ColorRGBA32(10, 20, 30, 40);
        stored.m_Keys[1] = ColorRGBA32(1, 2, 3, 4);
        // A first time other than 0 lets the test see that the repair moves it to the start.
        stored.m_ColorTimes[0] = stored.m_AlphaTimes[0] = 500;
        stored.m_NumColorKeys = c.colorCount;
        stored.m_NumAlphaKeys = c.alphaCount;
        const Bytes bytes = WriteValue(stored);
        for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
        {
            Gradient read;
            ReadValue(read, flags != 0 ? WriteValue(stored, flags) : bytes, flags);
            EXPECT_EQ(read.m_NumColorKeys, c.expectedColor);
            EXPECT_EQ(read.m_NumAlphaKeys, c.expectedAlpha);
            // With fewer than two colours the first key is copied over the second, so red is 10
            // and not the stored 1, and the times become 0 and 65535.
            if (c.colorCount < 2)
            {
                // The end-time repair of the setters: one colour at both ends.
                EXPECT_EQ(read.m_Keys[1].r, 10);
                EXPECT_EQ(read.m_ColorTimes[0], 0);
                EXPECT_EQ(read.m_ColorTimes[1], 65535);
            }
            // Evaluation stays within the eight slots.
            read.Evaluate(0.5f);
            BakedGradient baked;
            read.Bake(baked);
            EXPECT_LE(baked.count, 16u);
        }
    }
}

TEST_F(ValueTransfers, AnOlderGradientFormConvertsTimesAndKeepsMissingFields)
{
    // Times stored as 32-bit integers; no alpha times and no alpha count.
    TreeBuilder t;
    t.Node(0, "GradientNEW", "Base", -1);
    const char* keys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    for (const char* key : keys)
    {
        t.Node(1, "ColorRGBA", key, 4);
        // Version 2 of ColorRGBA is the packed form with one rgba word. The builder's Node call
        // takes no version, so it is set on the node just added.
        t.tree.GetNode(t.tree.GetNodeCount() - 1).m_Version = 2;
        t.Node(2, "unsigned int", "rgba", 4);
    }
    const char* times[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    for (const char* time : times)
        t.Node(1, "int", time, 4);
    t.Node(1, "UInt8", "m_NumColorKeys", 1, 0x4000);
    ByteBuilder b;
    // Red is in the low byte, so these two words are opaque red and opaque blue.
    b.Put<uint32_t>(0xFF0000FF).Put<uint32_t>(0xFFFF0000);
    for (int i = 2; i < 8; ++i)
        b.Put<uint32_t>(0);
    b.Put<int32_t>(0).Put<int32_t>(65535);
    for (int i = 2; i < 8; ++i)
        b.Put<int32_t>(0);
    // The count is one byte, and its 0x4000 flag calls for three bytes of padding after it.
    b.Put<uint8_t>(2).Pad4();

    Gradient read;
    // Set before the read, because the stored form has nothing for alpha and these three keys must
    // remain. The middle time 0.5 is held as 32768, which is 0.5 * 65535 = 32767.5 rounded up.
    const GradientAlphaKey alphas[3] = {{0.0f, 0.0f}, {1.0f, 0.5f}, {0.0f, 1.0f}};
    read.SetAlphaKeys(alphas, 3);
    ReadValueConverting(read, t.tree, b.bytes);
    EXPECT_EQ(read.m_ColorTimes[1], 65535);
    EXPECT_EQ(read.m_NumColorKeys, 2);
    EXPECT_EQ(read.m_NumAlphaKeys, 3);
    EXPECT_EQ(read.m_AlphaTimes[1], 32768);
    // The last colour is blue, so full blue and no red show that both the keys and the converted
    // times arrived.
    const ColorRGBA end = read.Evaluate(1.0f);
    EXPECT_EQ(end.b, 1.0f);
    EXPECT_EQ(end.r, 0.0f);
}

// --- Small value types ------------------------------------------------------------

struct SmallValues
{
    static const char* GetTypeString() { return "SmallValues"; }
    AABB box{Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    Rectf rect{7, 8, 9, 10};
    BitField mask{0x80000001u};
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(box, "box");
        transfer.Transfer(rect, "rect");
        transfer.Transfer(mask, "mask");
    }
};

TEST_F(ValueTransfers, BoxesRectanglesAndBitFieldsDescribeWriteAndReadThemselves)
{
    SmallValues value;
    const TypeTree tree = BuildValueTree(value);
    // Nothing here varies in length, so the root has a real size: 24 + 16 + 4 = 44. The box passes
    // 0x200000 down to its vectors and their floats, while the rectangle has no flag to pass.
    const std::vector<NodeRow> shape = {
        {0, "SmallValues", "Base", 44, 0, 1, false},
        {1, "AABB", "box", 24, 0x200000, 1, false},
        {2, "Vector3f", "m_Center", 12, 0x200000, 1, false},
        {3, "float", "x", 4, 0x200000, 1, false},
        {3, "float", "y", 4, 0x200000, 1, false},
        {3, "float", "z", 4, 0x200000, 1, false},
        {2, "Vector3f", "m_Extent", 12, 0x200000, 1, false},
        {3, "float", "x", 4, 0x200000, 1, false},
        {3, "float", "y", 4, 0x200000, 1, false},
        {3, "float", "z", 4, 0x200000, 1, false},
        {1, "Rectf", "rect", 16, 0, 2, false},
        {2, "float", "x", 4, 0, 1, false},
        {2, "float", "y", 4, 0, 1, false},
        {2, "float", "width", 4, 0, 1, false},
        {2, "float", "height", 4, 0, 1, false},
        {1, "BitField", "mask", 4, 0, 2, false},
        {2, "unsigned int", "m_Bits", 4, 0x400001, 1, false},
    };
    EXPECT_EQ(Rows(tree), shape) << DescribeTree(tree);

    ByteBuilder expected;
    for (float f : {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f, 10.0f})
        expected.Put(f);
    expected.Put<uint32_t>(0x80000001u);
    EXPECT_EQ(WriteValue(value), expected.bytes);

    const Bytes big = WriteValue(value, kTransferSwapEndianness);
    // Ten floats come before the mask, so it starts at byte 40, with its highest byte first.
    EXPECT_EQ(Bytes(big.begin() + 40, big.end()), (Bytes{0x80, 0, 0, 1}));
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SmallValues read;
        // A new SmallValues already holds the expected numbers, so they are wiped first; otherwise
        // a read that did nothing would pass.
        read.box = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        read.rect = Rectf(0, 0, 0, 0);
        read.mask = BitField(0);
        ReadValue(read, flags != 0 ? big : expected.bytes, flags);
        EXPECT_EQ(read.box.m_Extent, Vector3f(4, 5, 6));
        EXPECT_EQ(read.rect.height, 10.0f);
        EXPECT_EQ(read.mask.m_Bits, 0x80000001u);
    }

    // The converting read finds the children by name: a stored rectangle with
    // its fields in another order, a box without extents.
    TreeBuilder t;
    t.Node(0, "SmallValues", "Base", -1)
        .Node(1, "AABB", "box", 12)
        .Node(2, "Vector3f", "m_Center", 12)
        .Node(3, "float", "x", 4)
        .Node(3, "float", "y", 4)
        .Node(3, "float", "z", 4)
        .Node(1, "Rectf", "rect", 16)
        .Node(2, "float", "width", 4)
        .Node(2, "float", "height", 4)
        .Node(2, "float", "x", 4)
        .Node(2, "float", "y", 4)
        .Node(1, "BitField", "mask", 4)
        .Node(2, "int", "m_Bits", 4);
    ByteBuilder b;
    // The floats follow the stored tree: the box's centre, then width 30, height 40, x 10 and y
    // 20. Reading them by position would put 30 into x.
    for (float f : {-1.0f, -2.0f, -3.0f, 30.0f, 40.0f, 10.0f, 20.0f})
        b.Put(f);
    b.Put<int32_t>(6);
    SmallValues read;
    ReadValueConverting(read, t.tree, b.bytes);
    EXPECT_EQ(read.box.m_Center, Vector3f(-1, -2, -3));
    // The stored box has no extents, so the default of 4, 5, 6 remains.
    EXPECT_EQ(read.box.m_Extent, Vector3f(4, 5, 6));
    EXPECT_EQ(read.rect.x, 10.0f);
    EXPECT_EQ(read.rect.y, 20.0f);
    EXPECT_EQ(read.rect.width, 30.0f);
    EXPECT_EQ(read.rect.height, 40.0f);
    // The mask was stored as a signed integer and is converted to the unsigned field.
    EXPECT_EQ(read.mask.m_Bits, 6u);
}
} // namespace
