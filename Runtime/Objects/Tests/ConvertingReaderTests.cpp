/*
 * Writes values in one layout, builds the type tree describing the stored bytes, and reads them
 * back through ConvertingBinaryReader into a layout that may differ. Stored fields are looked up
 * by name and then read directly, converted, or left at the value the target had. The tests cover
 * scalar conversions, renamed, absent and reordered fields, arrays, whole objects and corrupt
 * counts. Where the reader is driven by hand, SetupRead and Begin come first, then BeginTransfer
 * on the root, then the fields; each BeginTransfer that found something needs its EndTransfer, and
 * End on the cursor comes last.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <cmath>
#include <limits>

namespace
{
using ConvertingReader = SerializationTest;

// One field "value" of type T under a root typed "Holder".
template <class T> struct OneField
{
    // The name is the same for every T, so a tree built from OneField<S> fits OneField<R> at the
    // root and only the field's type differs.
    static const char* GetTypeString() { return "Holder"; }
    T value{};
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(value, "value"); }
};

// Writes a stored value of type S and reads it back as R starting from initial.
template <class S, class R> R Convert(S stored, R initial, uint32_t flags = 0)
{
    OneField<S> source;
    source.value = stored;
    const Bytes bytes = WriteValue(source, flags);
    // The tree comes from the source type, so the reader sees S as stored while the target asks
    // for R. A pair without a converter returns initial, so callers that expect a conversion pass
    // an initial unlike the expected result.
    const TypeTree tree = BuildValueTree(source);
    OneField<R> target;
    target.value = initial;
    ReadValueConverting(target, tree, bytes, flags);
    return target.value;
}

TEST_F(ConvertingReader, StoredIntegersWidenNarrowAndTestAsTheirTypesSay)
{
    // Pins the number of registered converters; adding or removing one changes it.
    EXPECT_EQ(GetConverterCount(), 75u);
    auto sint8 = Convert<int8_t, int32_t>(int8_t(-56), 0);
    EXPECT_EQ(sint8, -56);
    auto uint8 = Convert<uint8_t, int32_t>(200, 0);
    EXPECT_EQ(uint8, 200);
    // 0x100000001 is 2^32 + 1; narrowing to 32 bits drops the high part and leaves 1.
    auto lowBits = Convert<uint64_t, int32_t>(0x100000001ull, 0);
    EXPECT_EQ(lowBits, 1);
    auto asBool = Convert<uint64_t, bool>(0x100000001ull, false);
    EXPECT_TRUE(asBool);
    // All 64 bits count for a bool: the low 32 bits of this value are zero, yet the result is
    // true.
    auto highOnly = Convert<uint64_t, bool>(0x100000000ull, false);
    EXPECT_TRUE(highOnly);
    auto zero = Convert<uint64_t, bool>(0, true);
    EXPECT_FALSE(zero);
    // Widening follows the sign of the stored type, not of the target: -3 fills the upper bits
    // with ones although the target is unsigned, while the uint32_t below is filled with zeros
    // although its target is signed.
    auto signExtended = Convert<int16_t, uint64_t>(-3, 0);
    EXPECT_EQ(signExtended, 0xFFFFFFFFFFFFFFFDull);
    auto zeroExtended = Convert<uint32_t, int64_t>(0xFFFFFFFFu, 0);
    EXPECT_EQ(zeroExtended, 4294967295ll);
    auto narrowed = Convert<int32_t, int16_t>(0x12345678, 0);
    EXPECT_EQ(narrowed, 0x5678);
    // -129 is 0xFFFFFF7F, and its low byte 0x7F reads as 127. Narrowing wraps; clamping would have
    // given -128.
    auto narrowedSigned = Convert<int32_t, int8_t>(-129, 0);
    EXPECT_EQ(narrowedSigned, 127);
    auto fromBool = Convert<bool, int32_t>(true, 5);
    EXPECT_EQ(fromBool, 1);
    auto shortToByte = Convert<uint16_t, uint8_t>(0x1FF, 0);
    EXPECT_EQ(shortToByte, 0xFF);
    auto widened = Convert<float, double>(0.1f, 0.0);
    // The expected value is the widened 0.1f, because the double 0.1 is a different number.
    EXPECT_EQ(widened, static_cast<double>(0.1f));
    auto rounded = Convert<double, float>(0.1, 0.0f);
    EXPECT_EQ(rounded, 0.1f);
    // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, so it rounds to
    // 16777216.
    auto intToFloat = Convert<int32_t, float>(16777217, 0.0f);
    EXPECT_EQ(intToFloat, 16777216.0f);
    // Pairs without a converter keep the value the field had.
    auto fromSInt64 = Convert<int64_t, int32_t>(5, 77);
    EXPECT_EQ(fromSInt64, 77);
    auto floatToInt = Convert<float, int32_t>(2.5f, 77);
    EXPECT_EQ(floatToInt, 77);
    auto intToDouble = Convert<int32_t, double>(3, 1.5);
    EXPECT_EQ(intToDouble, 1.5);
    // Big-endian data is reversed before the conversion.
    auto swapped = Convert<int16_t, int32_t>(-300, 0, kTransferSwapEndianness);
    EXPECT_EQ(swapped, -300);
    // All eight stored bytes have to be swapped before the value is narrowed to its low 16 bits.
    // Swapping only the first two stored bytes would give 0x0102.
    auto swappedNarrow = Convert<uint64_t, uint16_t>(0x0102030405060708ull, 0, kTransferSwapEndianness);
    EXPECT_EQ(swappedNarrow, 0x0708);

    // A stored bool byte of 2 reads as its byte.
    ByteBuilder b;
    // Bytes and tree are built by hand here, since a C++ bool cannot hold the value 2.
    b.Put<uint8_t>(2);
    TreeBuilder t;
    t.Node(0, "Holder", "Base", 1).Node(1, "bool", "value", 1);
    OneField<int32_t> target;
    ReadValueConverting(target, t.tree, b.bytes);
    EXPECT_EQ(target.value, 2);

    // The converter table outlives a single reader, so it is filled again right after being
    // emptied. The checks after that also confirm that the pairs found to have no converter above
    // are still absent.
    ClearConverters();
    EXPECT_EQ(GetConverterCount(), 0u);
    EXPECT_EQ(FindConverter("SInt8", "int"), nullptr);
    RegisterAllConverters();
    EXPECT_NE(FindConverter("SInt8", "int"), nullptr);
    EXPECT_NE(FindConverter("bool", "bool"), nullptr);
    EXPECT_EQ(FindConverter("SInt64", "int"), nullptr);
    EXPECT_EQ(FindConverter("float", "int"), nullptr);
}

// Mixes a plain int, a string and a vector of variable length, and a trailing byte, so the offsets
// of the later fields depend on the stored lengths. Align ends the structure after the single
// byte.
struct Probe
{
    static const char* GetTypeString() { return "Probe"; }
    int32_t a = 0;
    std::string s;
    std::vector<int32_t> ints;
    uint8_t small = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(s, "s");
        transfer.Transfer(ints, "ints");
        transfer.Transfer(small, "small");
        transfer.Align();
    }
};

TEST_F(ConvertingReader, BeginTransferAnswersNotFoundMatchFixedMatchOrConversion)
{
    Probe probe;
    probe.a = 3;
    probe.s = "xy";
    probe.ints = {4, 5};
    probe.small = 6;
    const Bytes bytes = WriteValue(probe);
    const TypeTree tree = BuildValueTree(probe);

    BytesReader memory(bytes);
    ConvertingBinaryReader reader;
    reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemDefault).Begin(memory.Reader(), 0, bytes.size());
    ConversionFunction converter = nullptr;
    // The root is accepted although the stored type is Probe and not "Anything": its type name is
    // not compared.
    ASSERT_EQ(reader.BeginTransfer("Base", "Anything", &converter, true), ConvertingBinaryReader::kMatchesType);

    struct Case
    {
        const char* name;
        const char* type;
        // 2 is a match with fixed-size data, 1 a plain match, 0 means not found, and -1 means
        // another stored type, whether or not a converter exists for the pair.
        int32_t result;
        bool hasConverter;
        // Offset of the field's data in the stored bytes. It is not compared when the result is 0,
        // so the -1 of the missing field has no effect.
        int64_t position;
    };
    // The offsets follow from the values above: a takes bytes 0 to 3; s takes a 4-byte length, two
    // characters and two bytes of padding, up to 12; ints takes a count and two ints, up to 24,
    // where small begins.
    const Case cases[] = {
        {"a", "int", 2, false, 0},
        {"s", "string", 1, false, 4},
        {"ints", "vector", 1, false, 12},
        // 0x4000 on the last field: a fixed size, but not plainly addressable.
        {"small", "UInt8", 1, false, 24},
        {"a", "SInt8", -1, true, 0},
        {"a", "double", -1, false, 0},
        {"missing", "int", 0, false, -1},
    };
    for (const Case& c : cases)
    {
        converter = nullptr;
        const int32_t result = reader.BeginTransfer(c.name, c.type, &converter, false);
        EXPECT_EQ(result, c.result) << c.name << " " << c.type;
        EXPECT_EQ(converter != nullptr, c.hasConverter) << c.name << " " << c.type;
        // A result of -1 has opened the field just as a match has and needs its EndTransfer. After
        // 0 nothing was opened, and an extra EndTransfer would close the root instead.
        if (result != 0)
        {
            EXPECT_EQ(reader.GetCurrentEntry().position, c.position) << c.name;
            reader.EndTransfer();
            // This tells whether the field was found, not whether its bytes were used: it holds
            // here although the loop reads no value, even for the double that has no converter.
            EXPECT_TRUE(reader.DidReadLastField());
        }
    }
    reader.EndTransfer();
    reader.GetCursor().End();
}

// An older layout: an extra leading string, the renamed and the dropped
// fields; the newer one adds a field that is not stored.
struct OldLayout
{
    static const char* GetTypeString() { return "MeshFilter"; }
    std::string extra;
    int32_t kept = 0;
    PPtr<Object> m_LodMesh;
    std::vector<std::string> words;
    int32_t dropped = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(extra, "extra");
        transfer.Transfer(kept, "kept");
        transfer.Transfer(m_LodMesh, "m_LodMesh");
        transfer.Transfer(words, "words");
        transfer.Transfer(dropped, "dropped");
    }
};

// The type name is a parameter so that the same fields can be read under a type that has the
// rename and under one that has none. The order also differs from OldLayout: words is read first
// though kept is stored before it, so the search has to go back.
template <const char* TypeName> struct NewLayout
{
    static const char* GetTypeString() { return TypeName; }
    std::vector<std::string> words;
    int32_t kept = 0;
    int32_t added = 0;
    PPtr<Object> m_Mesh;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(words, "words");
        transfer.Transfer(kept, "kept");
        transfer.Transfer(added, "added");
        transfer.Transfer(m_Mesh, "m_Mesh");
    }
};

// These are named arrays because a string literal cannot be a template argument for a const char*
// parameter.
constexpr char kMeshFilter[] = "MeshFilter";
constexpr char kOther[] = "Other";

TEST_F(ConvertingReader, FieldsAreFoundByNameOrOldNameWhereverTheyAreStored)
{
    OldLayout old;
    old.extra = "leading text";
    old.kept = 41;
    old.m_LodMesh = PPtr<Object>(-40);
    old.words = {"alpha", "", "gamma"};
    old.dropped = 9;
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        const Bytes bytes = WriteValue(old, flags);
        const TypeTree tree = BuildValueTree(old);

        NewLayout<kMeshFilter> renamed;
        renamed.added = 17;
        ReadValueConverting(renamed, tree, bytes, flags);
        EXPECT_EQ(renamed.words, old.words) << flags;
        EXPECT_EQ(renamed.kept, 41) << flags;
        EXPECT_EQ(renamed.added, 17) << flags; // not stored: keeps its value
        EXPECT_EQ(renamed.m_Mesh.GetInstanceID(), -40) << flags;

        // The rename belongs to MeshFilter only.
        NewLayout<kOther> other;
        other.m_Mesh = PPtr<Object>(-2);
        // The stored root is still typed MeshFilter, so this shows that renames are looked up by
        // the type the reading code asks for, not by the stored one.
        ReadValueConverting(other, tree, bytes, flags);
        EXPECT_EQ(other.kept, 41);
        EXPECT_EQ(other.m_Mesh.GetInstanceID(), -2);
    }

    // A second registry adds its own old names.
    const Bytes bytes = WriteValue(old);
    const TypeTree tree = BuildValueTree(old);
    FieldRenameRegistry extra(true);
    {
        // The old name lives only inside this block, while the read that relies on it comes later,
        // so the registry has to keep its own copy. Adding the same rename twice must do no harm.
        std::string temporary = "dropped";
        extra.AddFieldRename("Other", temporary.c_str(), "added");
        extra.AddFieldRename("Other", temporary.c_str(), "added");
    }
    BytesReader memory(bytes);
    ConvertingBinaryReader reader;
    reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemDefault).Begin(memory.Reader(), 0, bytes.size());
    // The extra registry is given to this one reader, before any field is looked up.
    reader.SetSecondaryFieldRenames(&extra);
    ConversionFunction converter = nullptr;
    NewLayout<kOther> other;
    ASSERT_NE(reader.BeginTransfer("Base", "Other", &converter, true), 0);
    other.Transfer(reader);
    reader.EndTransfer();
    reader.GetCursor().End();
    // 9 is the stored value of dropped, reached through the extra rename. The loop above shows
    // that a field without such a rename keeps its own value.
    EXPECT_EQ(other.added, 9);
}

TEST_F(ConvertingReader, TheEngineRenamesAreRegisteredAtStartUp)
{
    // The lookup goes from a type and a new name to the set of old names, which is the direction a
    // reader needs when a field is not stored under its current name.
    const FieldRenameRegistry::OldNames* names = FindOldFieldNames(nullptr, "MeshFilter", "m_Mesh");
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->count("m_LodMesh"), 1u);
    struct Case
    {
        const char* type;
        const char* newName;
        const char* oldName;
    };
    for (const Case& c : {Case{"Camera", "orthographic", "is ortho graphic"},
                          Case{"PlayerSettings", "submitAnalytics", "enableHWStatistics"},
                          Case{"MonoBehaviour", "m_ScriptingClassIdentifier", "m_EditorClassIdentifier"},
                          Case{"StateConstant", "m_PathID", "m_ID"}, Case{"CharacterInfo", "advance", "width"}})
    {
        names = FindOldFieldNames(nullptr, c.type, c.newName);
        ASSERT_NE(names, nullptr) << c.type;
        EXPECT_EQ(names->count(c.oldName), 1u) << c.type;
    }
    // m_Mesh has an old name under MeshFilter, so null here shows that the type is part of the
    // key.
    EXPECT_EQ(FindOldFieldNames(nullptr, "Camera", "m_Mesh"), nullptr);
}

TEST_F(ConvertingReader, ARootNameMismatchIsLoggedAndReadingGoesOn)
{
    OneField<int32_t> source;
    source.value = 12;
    const Bytes bytes = WriteValue(source);
    TypeTree tree = BuildValueTree(source);
    // Node 0 is the root. Only its field name changes; its type and the nodes below stay as built,
    // so value can still be found.
    tree.SetFieldName(0, "Root");
    LogCapture log;
    OneField<int32_t> target;
    ReadValueConverting(target, tree, bytes);
    EXPECT_TRUE(log.Contains("name != m_OldBaseType.Name ()", kConsoleError));
    EXPECT_EQ(target.value, 12);
}

TEST_F(ConvertingReader, ElementsWithStringsAreReadOneByOneAlsoOutOfOrder)
{
    std::vector<TestPoint> points = {{1, "one", PPtr<Object>(-2)}, {2, "", PPtr<Object>()}, {3, "three33", {}}};
    OneField<std::vector<TestPoint>> source;
    source.value = points;
    const Bytes bytes = WriteValue(source);
    const TypeTree tree = BuildValueTree(source);

    OneField<std::vector<TestPoint>> target;
    // The returned end position has to equal the size of the data, so the padding after each
    // string must have been counted too.
    EXPECT_EQ(ReadValueConverting(target, tree, bytes), bytes.size());
    EXPECT_EQ(target.value, points);

    // Element by element in any order, through the reader's array state.
    BytesReader memory(bytes);
    ConvertingBinaryReader reader;
    reader.SetupRead(tree.Root(), 0, bytes.size(), 0, kMemDefault).Begin(memory.Reader(), 0, bytes.size());
    ConversionFunction converter = nullptr;
    reader.BeginTransfer("Base", "Holder", &converter, true);
    ASSERT_EQ(reader.BeginTransfer("value", "vector", &converter, false), ConvertingBinaryReader::kMatchesType);
    int32_t count = 0;
    ASSERT_TRUE(reader.BeginArrayTransfer("Array", "Array", count));
    EXPECT_EQ(count, 3);
    // The strings give the elements different stored sizes, so a position cannot be computed as
    // index times a fixed size. The order jumps to the last element first, goes back to the start
    // and then reads element 2 a second time.
    for (int32_t index : {2, 0, 1, 2})
    {
        reader.SetArrayIndex(index);
        TestPoint point;
        reader.Transfer(point, "data");
        EXPECT_EQ(point, points[static_cast<size_t>(index)]) << index;
    }
    // Closing runs in reverse order of opening: the array, the field "value", then the root.
    reader.EndArrayTransfer();
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCursor().End();
}

// The stored elements of a copyable structure, with its fields in another order.
struct ReorderedQuad
{
    // It takes TestQuad's name on purpose, so only the order of the fields in the tree tells the
    // two apart. Copying elements whole on the name alone would exchange a and b.
    static const char* GetTypeString() { return "TestQuad"; }
    int32_t b = 0;
    int32_t a = 0;
    float c = 0;
    float d = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};

TEST_F(ConvertingReader, CopyableStructuresAreCopiedWholeOnlyWhenStoredAlike)
{
    for (size_t count : {3u, 40u})
    {
        OneField<std::vector<TestQuad>> same;
        OneField<std::vector<ReorderedQuad>> reordered;
        for (size_t i = 0; i < count; ++i)
        {
            const int32_t n = static_cast<int32_t>(i);
            // Both lists hold the same values by field name: element 2 has a = 2, b = -2 and c = 1
            // in each. One expected list therefore serves both stored forms.
            same.value.push_back(TestQuad{n, -n, 0.5f * n, 2.0f});
            reordered.value.push_back(ReorderedQuad{-n, n, 0.5f * n, 2.0f});
        }
        for (bool stored : {false, true})
        {
            const Bytes bytes = stored ? WriteValue(reordered) : WriteValue(same);
            const TypeTree tree = stored ? BuildValueTree(reordered) : BuildValueTree(same);
            OneField<std::vector<TestQuad>> target;
            EXPECT_EQ(ReadValueConverting(target, tree, bytes), bytes.size());
            EXPECT_EQ(target.value, same.value) << count << " " << stored;
        }
    }
}

// TestQuad read field by field by name: no element is copied whole or by
// what an earlier element found.
struct FieldwiseQuad : TestQuad
{
    // With copying switched off but fields and Transfer inherited, this type gives the reference
    // result that the copying path is compared with.
    static constexpr bool kAllowTransferOptimization = false;
};

// Older stored forms of TestQuad: another order and a retired field; a field
// missing; a field of another type.
struct OlderQuad
{
    static const char* GetTypeString() { return "TestQuad"; }
    float d = 0;
    float c = 0;
    int32_t b = 0;
    int32_t a = 0;
    // TestQuad has no such field. It makes the stored element 20 bytes long instead of 16, and the
    // reader has to step over the difference for each element.
    int32_t retired = 7;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(d, "d");
        transfer.Transfer(c, "c");
        transfer.Transfer(b, "b");
        transfer.Transfer(a, "a");
        transfer.Transfer(retired, "retired");
    }
};
// The stored element lacks b and c, so both ways of reading have to leave them at equal values.
// OrderedFields also uses this type as its nested structure.
struct PartialQuad
{
    static const char* GetTypeString() { return "TestQuad"; }
    float d = 0;
    int32_t a = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(d, "d");
        transfer.Transfer(a, "a");
    }
};
struct NarrowQuad
{
    static const char* GetTypeString() { return "TestQuad"; }
    // Stored as 16 bits while TestQuad wants 32, so a has to go through a converter in each
    // element and the stored bytes cannot be taken over as they are.
    int16_t a = 0;
    int32_t b = 0;
    float c = 0;
    float d = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(a, "a");
        transfer.Transfer(b, "b");
        transfer.Transfer(c, "c");
        transfer.Transfer(d, "d");
    }
};

template <class Stored> void ExpectCopyableElementsReadAsFieldByField(uint32_t flags)
{
    // Two elements, and enough to span several batches of stored bytes.
    for (int32_t count : {2, 2000})
    {
        OneField<std::vector<Stored>> source;
        for (int32_t i = 0; i < count; ++i)
        {
            Stored element;
            // The values run from -500 to 1499 at most, which fits int16_t, so the cast loses
            // nothing for NarrowQuad and the check against i - 500 holds for each stored form.
            element.a = static_cast<decltype(element.a)>(i - 500);
            element.d = 0.25f * static_cast<float>(i);
            // Decided at compile time: PartialQuad has neither b nor c, and these assignments are
            // then left out.
            if constexpr (requires { element.b; })
                element.b = -3 * i;
            if constexpr (requires { element.c; })
                element.c = static_cast<float>(i) + 0.5f;
            source.value.push_back(element);
        }
        const Bytes bytes = WriteValue(source, flags);
        const TypeTree tree = BuildValueTree(source, flags);
        OneField<std::vector<TestQuad>> copied;
        OneField<std::vector<FieldwiseQuad>> byFields;
        // Both targets start with value-initialized elements, so a field that is not stored begins
        // with the same value in each.
        copied.value.resize(static_cast<size_t>(count));
        byFields.value.resize(static_cast<size_t>(count));
        const size_t copiedEnd = ReadValueConverting(copied, tree, bytes, flags);
        const size_t byFieldsEnd = ReadValueConverting(byFields, tree, bytes, flags);
        // Both ways must also stop at the same byte; a wrong element size would otherwise show
        // only in whatever is read next.
        EXPECT_EQ(copiedEnd, byFieldsEnd) << count;
        ASSERT_EQ(copied.value.size(), static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            const TestQuad& x = copied.value[static_cast<size_t>(i)];
            const TestQuad& y = byFields.value[static_cast<size_t>(i)];
            ASSERT_TRUE(x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d) << count << " at " << i;
            // Two reads that agree could still share a mistake, so a is compared with the written
            // value as well.
            ASSERT_EQ(x.a, i - 500) << count << " at " << i;
        }
    }
}

TEST_F(ConvertingReader, CopyableElementsStoredOtherwiseReadAsTheirFieldsOneByOne)
{
    ExpectCopyableElementsReadAsFieldByField<OlderQuad>(0);
    ExpectCopyableElementsReadAsFieldByField<OlderQuad>(kTransferSwapEndianness);
    ExpectCopyableElementsReadAsFieldByField<PartialQuad>(0);
    ExpectCopyableElementsReadAsFieldByField<NarrowQuad>(0);
}

// Fixed-size fields, one of them a structure, transferred in the order the
// string gives.
struct OrderedFields
{
    static const char* GetTypeString() { return "OrderedFields"; }
    int32_t a = 0;
    PartialQuad p;
    float b = 0;
    int32_t c = 0;
    // The default is the order in which the data is written, because the stored object leaves it
    // unchanged; the reading objects replace it. A letter other than a, p or b selects c.
    const char* order = "apbc";
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        for (const char* field = order; *field != '\0'; ++field)
        {
            if (*field == 'a')
                transfer.Transfer(a, "a");
            else if (*field == 'p')
                transfer.Transfer(p, "p");
            else if (*field == 'b')
                transfer.Transfer(b, "b");
            else
                transfer.Transfer(c, "c");
        }
    }
};

// The walk goes on after each field read; fields read in another order than
// stored, or twice, are still found.
TEST_F(ConvertingReader, FixedSizeFieldsAreFoundInAnyOrderAndAgain)
{
    OrderedFields stored;
    stored.a = 1;
    stored.p.d = 2.5f;
    stored.p.a = 3;
    stored.b = 4.5f;
    stored.c = 5;
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        const Bytes bytes = WriteValue(stored, flags);
        const TypeTree tree = BuildValueTree(stored, flags);
        // Against the stored order a, p, b, c: "cbpa" runs backwards, "aapbcc" and "pbpa" come
        // back to fields already read, "bc" starts behind two unread fields, and "ca" goes from
        // the last field to the first.
        for (const char* order : {"apbc", "cbpa", "aapbcc", "pbpa", "bc", "ca"})
        {
            OrderedFields read;
            read.order = order;
            ReadValueConverting(read, tree, bytes, flags);
            // Only the fields named in the order are checked, since the others were not read and
            // still hold their defaults.
            for (const char* field = order; *field != '\0'; ++field)
            {
                if (*field == 'a')
                    EXPECT_EQ(read.a, 1) << order << " " << flags;
                else if (*field == 'p')
                    EXPECT_TRUE(read.p.d == 2.5f && read.p.a == 3) << order << " " << flags;
                else if (*field == 'b')
                    EXPECT_EQ(read.b, 4.5f) << order << " " << flags;
                else
                    EXPECT_EQ(read.c, 5) << order << " " << flags;
            }
        }
    }
}

TEST_F(ConvertingReader, AWholeObjectReadsAsThePlainReaderReadsIt)
{
    TestSerialized* source = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    source->Fill(-30, -32);
    TypeTree tree;
    // One tree serves both passes below; the byte order is told to the writer and the reader
    // through the flags.
    GenerateTypeTree(*source, tree);
    for (uint32_t flags : {0u, uint32_t(kTransferSwapEndianness)})
    {
        const Bytes bytes = WriteObject(*source, flags);
        // Each pass reads into a new object, so values left by the first pass cannot hide a field
        // that the second one misses.
        TestSerialized* copy = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
        EXPECT_EQ(ReadObjectConverting(*copy, tree, bytes, flags), bytes.size());
        EXPECT_EQ(copy->m_Int, source->m_Int);
        EXPECT_EQ(copy->m_Bool, source->m_Bool);
        EXPECT_EQ(copy->m_Short, source->m_Short);
        EXPECT_EQ(copy->m_Long, source->m_Long);
        EXPECT_EQ(copy->m_Name, source->m_Name);
        EXPECT_EQ(copy->m_Nested, source->m_Nested);
        EXPECT_EQ(copy->m_Strings, source->m_Strings);
        EXPECT_EQ(copy->m_Points, source->m_Points);
        EXPECT_EQ(copy->m_Quads, source->m_Quads);
        EXPECT_EQ(copy->m_Map, source->m_Map);
        EXPECT_EQ(copy->m_Position.y, 2.0f);
        EXPECT_EQ(copy->m_StrongList, source->m_StrongList);
    }
}

TEST_F(ConvertingReader, VersionsTypelessDataAndStreamingInfo)
{
    TreeBuilder t;
    // The first argument of a node is its depth below the root and the fourth its size in bytes,
    // with -1 where the size depends on the data.
    t.Node(0, "Holder", "Base", -1, 0x8000)
        .Node(1, "TypelessData", "m_Data", -1, 0x4000, true)
        .Node(2, "int", "size", 4)
        .Node(2, "UInt8", "data", 1)
        .Node(1, "StreamingInfo", "m_Stream", -1, 0x8000)
        .Node(2, "unsigned int", "offset", 4)
        .Node(2, "unsigned int", "size", 4)
        .Node(2, "string", "path", -1, 0x8000)
        .Node(3, "Array", "Array", -1, 0x4001, true)
        .Node(4, "int", "size", 4, 1)
        .Node(4, "char", "data", 1, 1);
    // Node 1 is m_Data; the version checks at the end compare with this stored 3.
    t.tree.GetNode(1).m_Version = 3;
    ByteBuilder b;
    // The count and three data bytes take 7 bytes, and the padding moves the start of m_Stream to
    // byte 8.
    b.Put<int32_t>(3).Put<uint8_t>(7).Put<uint8_t>(8).Put<uint8_t>(9).Pad4();
    b.Put<uint32_t>(100).Put<uint32_t>(200).String("res.blob");

    BytesReader memory(b.bytes);
    ConvertingBinaryReader reader;
    reader.SetupRead(t.tree.Root(), 0, b.bytes.size(), 0, kMemDefault).Begin(memory.Reader(), 0, b.bytes.size());
    ConversionFunction converter = nullptr;
    reader.BeginTransfer("Base", "Holder", &converter, true);
    // A field that is not stored gives a count of 0, and no call for its bytes follows.
    EXPECT_EQ(reader.TransferTypelessData("missing"), 0);
    // The first call reads the count, so the caller can provide memory of that size before the
    // second one fills it.
    const int32_t count = reader.TransferTypelessData("m_Data");
    EXPECT_EQ(count, 3);
    uint8_t data[3] = {};
    reader.TransferTypelessDataBytes(count, data);
    EXPECT_EQ(data[2], 9);
    StreamingInfo info;
    reader.TransferStreamingInfo("m_Stream", info);
    EXPECT_EQ(info.offset, 100u);
    EXPECT_EQ(info.size, 200u);
    EXPECT_EQ(info.path, "res.blob");

    // m_Data is found again although it and the later m_Stream have been read already.
    ASSERT_EQ(reader.BeginTransfer("m_Data", "TypelessData", &converter, false), 1);
    // SetVersion states the version the reading code expects, while the stored one stays 3. So 2
    // is not current, and "at most 2" fails while "at most 3" holds.
    reader.SetVersion(2);
    EXPECT_FALSE(reader.IsCurrentVersion());
    EXPECT_TRUE(reader.IsStoredVersion(3));
    EXPECT_FALSE(reader.IsStoredVersionAtMost(2));
    EXPECT_TRUE(reader.IsStoredVersionAtMost(3));
    reader.SetVersion(3);
    EXPECT_TRUE(reader.IsCurrentVersion());
    reader.EndTransfer();
    reader.EndTransfer();
    reader.GetCursor().End();
}

TEST_F(ConvertingReader, ImpossibleStoredCountsAreRefusedWhileSkippingAndReading)
{
    // A stored array before the wanted field claims more elements than fit.
    TreeBuilder t;
    t.Node(0, "Holder", "Base", -1)
        .Node(1, "vector", "before", -1)
        .Node(2, "Array", "Array", -1, 0, true)
        .Node(3, "int", "size", 4)
        .Node(3, "string", "data", -1, 0x8000)
        .Node(4, "Array", "Array", -1, 0x4001, true)
        .Node(5, "int", "size", 4, 1)
        .Node(5, "char", "data", 1, 1)
        .Node(1, "int", "value", 4);
    // -5 and 0x7FFFFFFF are refused as the array's count. 3 gets past that check, but then 77 is
    // taken as the length of the first string with no bytes left for it, and that length is
    // refused instead. Either way there is exactly one message.
    for (int32_t count : {-5, 0x7FFFFFFF, 3})
    {
        ByteBuilder b;
        b.Put<int32_t>(count).Put<int32_t>(77);
        LogCapture log;
        OneField<int32_t> target;
        // 1 is neither of the expected results, so a field that was never reached would show.
        target.value = 1;
        // The target has no field called "before", so the bad count is met while the reader steps
        // over that array in search of value.
        ReadValueConverting(target, t.tree, b.bytes);
        EXPECT_EQ(log.Count("is corrupted!"), 1) << count;
        // The refused count is taken as 0, so the next field is where it was written.
        EXPECT_EQ(target.value, count == 3 ? 0 : 77) << count;
    }
}
} // namespace
