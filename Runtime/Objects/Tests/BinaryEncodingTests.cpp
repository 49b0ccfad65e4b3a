/*
 * Pins down the bytes that the binary stream writer produces and what the readers make of them, in
 * both byte orders. Values are written and compared with bytes built by hand, then read back and
 * compared with the source, so an error made alike in writing and reading still shows. A reader is
 * used in a fixed sequence: Begin on a range of bytes, transfers in the order of writing, then
 * End, which gives the position reached. Further tests feed in impossible counts and files cut
 * short, and check that the results are empty or zero and hold nothing from before.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/SerializationTestSupport.h"

#include <limits>

namespace
{
using BinaryEncoding = SerializationTest;

struct Mixed
{
    static const char* GetTypeString() { return "Mixed"; }
    bool flag = false;
    int16_t small = 0;
    int32_t value = 0;
    uint64_t big = 0;
    double real = 0;
    std::string text;
    std::vector<int16_t> shorts;
    PPtr<Object> ref;

    // Writing and reading share this one function, so the order of its lines is the stored layout.
    // A change here needs the same change in ExpectedMixed.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(flag, "flag");
        transfer.Transfer(small, "small");
        transfer.Transfer(value, "value");
        transfer.Transfer(big, "big");
        transfer.Transfer(real, "real");
        transfer.Transfer(text, "text");
        transfer.Transfer(shorts, "shorts");
        transfer.Transfer(ref, "ref");
    }
};

Bytes ExpectedMixed(bool bigEndian)
{
    ByteBuilder b;
    // The fields follow each other without gaps: the 16-bit value starts at byte 1, right behind
    // the flag. In the wider numbers neighbouring bytes differ, so a wrong byte order shows.
    b.Put<uint8_t>(1).Put<int16_t>(-2, bigEndian).Put<int32_t>(0x01020304, bigEndian);
    b.Put<uint64_t>(0x1122334455667788ull, bigEndian).Put<double>(0.5, bigEndian);
    // The count is swapped like other integers, the characters are not. 23 bytes come before the
    // string; with 4 for its count and 5 for its text it ends at byte 32, already a multiple of
    // four.
    b.Put<int32_t>(5, bigEndian);
    for (char c : std::string("abcde"))
        b.Put(c);
    b.Pad4();
    b.Put<int32_t>(2, bigEndian).Put<int16_t>(7, bigEndian).Put<int16_t>(-7, bigEndian);
    // A reference is a 32-bit id and a 64-bit path id, 12 bytes, which makes 52 in all.
    b.Put<int32_t>(-14, bigEndian).Put<int64_t>(0, bigEndian);
    return b.bytes;
}

Mixed MakeMixed()
{
    // These values are repeated as literals in ExpectedMixed and have to be changed in both
    // places.
    Mixed m;
    m.flag = true;
    m.small = -2;
    m.value = 0x01020304;
    m.big = 0x1122334455667788ull;
    m.real = 0.5;
    m.text = "abcde";
    m.shorts = {7, -7};
    m.ref = PPtr<Object>(-14);
    return m;
}

// The reader type and the flags must name the same byte order; the caller picks both. Consumed
// receives the position where reading stopped, so a caller can tell that no bytes were left over.
template <class Reader> Mixed ReadMixed(const Bytes& bytes, uint32_t flags, size_t* consumed = nullptr)
{
    BytesReader memory(bytes, 16);
    Reader reader(flags);
    reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
    Mixed m;
    reader.Transfer(m, "Base");
    const size_t end = reader.GetCursor().End();
    if (consumed != nullptr)
        *consumed = end;
    return m;
}

void ExpectMixedEqual(const Mixed& a, const Mixed& b)
{
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.small, b.small);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.big, b.big);
    // Exact comparison is right here: 0.5 has an exact binary form, and the bits are only copied.
    EXPECT_EQ(a.real, b.real);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.shorts, b.shorts);
    EXPECT_EQ(a.ref, b.ref);
}

TEST_F(BinaryEncoding, LittleEndianByDefaultAndBigEndianUnderTheSwapFlag)
{
    Mixed source = MakeMixed();
    for (bool bigEndian : {false, true})
    {
        const uint32_t flags = bigEndian ? uint32_t(kTransferSwapEndianness) : 0u;
        const Bytes bytes = WriteValue(source, flags);
        EXPECT_EQ(bytes, ExpectedMixed(bigEndian)) << bigEndian;
        size_t consumed = 0;
        const Mixed back = bigEndian ? ReadMixed<BinaryStreamReaderSwapped>(bytes, flags, &consumed)
                                     : ReadMixed<BinaryStreamReader>(bytes, flags, &consumed);
        ExpectMixedEqual(back, source);
        EXPECT_EQ(consumed, bytes.size());
    }
}

TEST_F(BinaryEncoding, StringsAndReferencesHaveTheirFixedBytes)
{
    std::string text = "abcde";
    // Count 5, five characters, then three zeros to go from 9 bytes to 12. The empty string below
    // is its count alone, as 4 bytes need no padding.
    EXPECT_EQ(WriteValue(text), (Bytes{5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0, 0, 0}));
    std::string empty;
    EXPECT_EQ(WriteValue(empty), (Bytes{0, 0, 0, 0}));

    PPtr<Object> null;
    EXPECT_EQ(WriteValue(null), Bytes(12, 0));
    PPtr<Object> ref(-12);
    // -12 is 0xFFFFFFF4, stored lowest byte first. The path id stays zero; the sign does not carry
    // over into it.
    EXPECT_EQ(WriteValue(ref), (Bytes{0xF4, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// File-local references go through the persistent manager in both directions.
class LocalReferences : public FakePersistentManager
{
public:
    InstanceID SerializedReferenceToInstanceID(const SerializedReference& r) override
    {
        // The two functions undo each other as long as the path id lies between 0 and 999: file 3
        // and path 7 give 3007, and 3007 / 1000 and 3007 % 1000 give 3 and 7 back.
        return r.fileID * 1000 + static_cast<InstanceID>(r.pathID);
    }
    SerializedReference InstanceIDToSerializedReference(InstanceID id) override
    {
        return SerializedReference{id / 1000, id % 1000};
    }
};

TEST_F(BinaryEncoding, FileLocalReferencesAreFileAndPathIDs)
{
    // Must stay alive while the transfers under the flag run: they reach it without being handed
    // it.
    LocalReferences persistent;
    PPtr<Object> ref(3007);
    const Bytes bytes = WriteValue(ref, kTransferFileLocalReferences);
    EXPECT_EQ(bytes, ByteBuilder().Put<int32_t>(3).Put<int64_t>(7).bytes);

    BytesReader memory(bytes);
    BinaryStreamReader reader(kTransferFileLocalReferences);
    reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
    PPtr<Object> back;
    reader.Transfer(back, "ref");
    reader.GetCursor().End();
    EXPECT_EQ(back.GetInstanceID(), 3007);

    // Without the flag the path id is read and dropped.
    BinaryStreamReader plain(0);
    plain.GetCursor().Begin(memory.Reader(), 0, bytes.size());
    plain.Transfer(back, "ref");
    EXPECT_EQ(plain.GetCursor().End(), 12u);
    // The stored file id 3 is now taken as the instance id itself, with no mapping to 3007.
    EXPECT_EQ(back.GetInstanceID(), 3);
}

TEST_F(BinaryEncoding, AStoredBoolOtherThanZeroOrOneReadsAsTrue)
{
    // A C++ bool may hold just 0 or 1, so the reader has to turn 0x02 and 0xFF into true instead
    // of copying the byte. The three bools lie side by side without padding.
    const Bytes bytes{0x02, 0x00, 0xFF};
    BytesReader memory(bytes);
    BinaryStreamReader reader;
    reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
    bool values[3];
    for (bool& v : values)
        reader.Transfer(v, "b");
    reader.GetCursor().End();
    EXPECT_TRUE(values[0]);
    EXPECT_FALSE(values[1]);
    EXPECT_TRUE(values[2]);
}

TEST_F(BinaryEncoding, TypelessDataIsCountBytesAndPadding)
{
    const uint8_t payload[5] = {1, 2, 3, 4, 5};
    BlockMemoryCacheWriter cache(kMemTempAlloc);
    BinaryStreamWriter writer;
    writer.SetupWrite(0, -2).Begin(cache);
    int32_t count = 5;
    // The two calls belong together and in this order: the first stores the count, the second the
    // bytes and the padding behind them.
    writer.TransferTypeless(&count, "m_Data");
    writer.TransferTypelessData(count, payload);
    int32_t after = 9;
    writer.Transfer(after, "after");
    writer.GetCursor().End();
    const Bytes bytes = CollectWrittenBytes(cache);
    // 4 bytes of count and 5 of data make 9, so three zeros follow and the next value starts at
    // byte 12.
    EXPECT_EQ(bytes, (Bytes{5, 0, 0, 0, 1, 2, 3, 4, 5, 0, 0, 0, 9, 0, 0, 0}));

    for (bool keep : {true, false})
    {
        BytesReader memory(bytes);
        BinaryStreamReader reader;
        reader.GetCursor().Begin(memory.Reader(), 0, bytes.size());
        int32_t readCount = 0;
        reader.TransferTypeless(&readCount, "m_Data");
        uint8_t buffer[5] = {};
        // With a null buffer the data is skipped, but the position still moves past data and
        // padding; otherwise the value behind it would not read as 9.
        reader.TransferTypelessData(readCount, keep ? buffer : nullptr);
        int32_t readAfter = 0;
        reader.Transfer(readAfter, "after");
        EXPECT_EQ(reader.GetCursor().End(), bytes.size());
        EXPECT_EQ(readCount, 5);
        EXPECT_EQ(readAfter, 9);
        EXPECT_EQ(buffer[4], keep ? 5 : 0);
    }
}

// Stored counts are checked against the bytes left in the object's range
// before anything is allocated.
TEST_F(BinaryEncoding, ImpossibleStoredCountsMarkTheDataCorruptedAndReadNothing)
{
    struct Case
    {
        const char* what;
        int32_t count;
        size_t payload;
    };
    // 64 bytes hold 16 values of four bytes. 17 would need 68, so the last case fails by a single
    // element.
    const Case cases[] = {
        {"negative", -1, 64},
        {"huge", std::numeric_limits<int32_t>::max(), 64},
        {"one more element than the bytes left", 17, 64},
    };
    for (const Case& c : cases)
    {
        ByteBuilder b;
        b.Put<int32_t>(c.count);
        b.bytes.resize(b.bytes.size() + c.payload, 0x11);
        LogCapture log;
        BytesReader memory(b.bytes);
        BinaryStreamReader reader;
        reader.GetCursor().Begin(memory.Reader(), 0, b.bytes.size());
        // Starts with two elements, so an empty result shows that the reader cleared it and did
        // not just leave it alone.
        std::vector<int32_t> values{1, 2};
        reader.Transfer(values, "values");
        reader.GetCursor().End();
        EXPECT_TRUE(values.empty()) << c.what;
        EXPECT_EQ(log.Count("is corrupted!"), 1) << c.what;
    }

    // Exactly as many elements as there are bytes: accepted.
    ByteBuilder exact;
    exact.Put<int32_t>(16);
    for (int32_t i = 0; i < 16; ++i)
        exact.Put<int32_t>(i);
    LogCapture log;
    BytesReader memory(exact.bytes);
    BinaryStreamReader reader;
    reader.GetCursor().Begin(memory.Reader(), 0, exact.bytes.size());
    std::vector<int32_t> values;
    reader.Transfer(values, "values");
    EXPECT_EQ(reader.GetCursor().End(), exact.bytes.size());
    EXPECT_EQ(values.size(), 16u);
    EXPECT_EQ(values[15], 15);
    EXPECT_TRUE(log.lines().empty());

    EXPECT_TRUE(StoredCountFits(0, 0, 0));
    // A plain product would pass this: 1 * 0 is not more than 0 bytes. A count above zero must
    // still be refused when nothing is left.
    EXPECT_FALSE(StoredCountFits(1, 0, 0));
    // 3 * 12 is exactly the 36 bytes left; 4 * 12 is 48 and too much.
    EXPECT_TRUE(StoredCountFits(3, 12, 36));
    EXPECT_FALSE(StoredCountFits(4, 12, 36));
    // The product does not fit 64 bits. Wrapped around it would be 2^64 - 2^40, below the largest
    // 64-bit size, and would seem to fit, so the check may not rely on a bare multiplication.
    EXPECT_FALSE(StoredCountFits(std::numeric_limits<int64_t>::max(), 1ull << 40, std::numeric_limits<size_t>::max()));
}

TEST_F(BinaryEncoding, SwappedReaderReadsWhatTheSwappedWriterWrote)
{
    TestSerialized* source = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    source->Fill(-20, -22);
    const Bytes little = WriteObject(*source);
    const Bytes big = WriteObject(*source, kTransferSwapEndianness);
    EXPECT_EQ(little.size(), big.size());
    // Without this the test would also pass if the swap flag were ignored on both sides.
    EXPECT_NE(little, big);

    TestSerialized* copy = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    EXPECT_EQ(ReadObject(*copy, big, kTransferSwapEndianness), big.size());
    EXPECT_EQ(copy->m_Int, source->m_Int);
    EXPECT_EQ(copy->m_Long, source->m_Long);
    EXPECT_EQ(copy->m_Double, source->m_Double);
    EXPECT_EQ(copy->m_Nested, source->m_Nested);
    EXPECT_EQ(copy->m_Points, source->m_Points);
    EXPECT_EQ(copy->m_Quads, source->m_Quads);
    EXPECT_EQ(copy->m_Map, source->m_Map);
    EXPECT_EQ(copy->m_Position.z, 3.0f);
    EXPECT_EQ(copy->m_StrongList, source->m_StrongList);
}

TEST_F(BinaryEncoding, ATruncatedObjectReadsZerosAfterOneCorruptionMessage)
{
    TestSerialized* source = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    source->Fill(-20, -22);
    Bytes bytes = WriteObject(*source);
    // The cut leaves m_Int whole, so what was read before the damage must survive it.
    bytes.resize(40);
    LogCapture log;
    TestSerialized* copy = static_cast<TestSerialized*>(Object::Produce(TestSerialized::kClassID));
    ReadObject(*copy, bytes);
    EXPECT_EQ(copy->m_Int, source->m_Int);
    EXPECT_TRUE(copy->m_Points.empty());
    // The name's count no longer fits the bytes left: that marks the data as
    // corrupted, and nothing after it logs again.
    EXPECT_EQ(log.Count("The file 'none' is corrupted! Remove it and launch kavel again!\n[Position out of bounds!]"),
              1);
    EXPECT_TRUE(copy->m_Name.empty());
}
// Arrays of plain values are read straight into their storage. What a
// container held before never shows through: not where data was read, and
// not where the file ended early and the read gave zeros.
template <class Reader, class Container> Container ReadOverOldValues(const Bytes& bytes, size_t rangeSize)
{
    BytesReader memory(bytes, 16);
    // The flag follows from the reader type, so the two cannot disagree.
    Reader reader(std::is_same_v<Reader, BinaryStreamReaderSwapped> ? kTransferSwapEndianness : 0);
    // The range may be larger than the bytes behind it. For a cut file the count then still fits
    // the range, and the failure comes in the read of the values, not in the check of the count.
    reader.GetCursor().Begin(memory.Reader(), 0, rangeSize);
    Container values;
    // Eight values of -1, then shrunk to two: the storage behind the second element may still hold
    // -1. Growing to six without filling every element would bring those old values to light.
    for (int32_t i = 0; i < 8; ++i)
        values.push_back(-1);
    ContainerTraits<Container>::Resize(values, 2);
    reader.Transfer(values, "values");
    reader.GetCursor().End();
    return values;
}

template <class Container> void ExpectArrayReads()
{
    for (bool bigEndian : {false, true})
    {
        // Six values stored; the file is cut after the fourth, so the read of
        // all six fails and gives zeros.
        ByteBuilder b;
        b.Put<int32_t>(6, bigEndian);
        for (int32_t v = 10; v < 16; ++v)
            b.Put<int32_t>(v, bigEndian);
        const Bytes whole = b.bytes;
        // Keeps the count and four values, 20 of 28 bytes. The reads below are still given the
        // full 28 as range, where six values take exactly the 24 bytes behind the count.
        const Bytes cut(whole.begin(), whole.begin() + 4 + 4 * 4);
        const auto read = [&](const Bytes& bytes)
        {
            LogCapture log;
            // The byte order is known at run time but the reader is a template argument, so both
            // variants are built and one is picked here.
            return bigEndian ? ReadOverOldValues<BinaryStreamReaderSwapped, Container>(bytes, whole.size())
                             : ReadOverOldValues<BinaryStreamReader, Container>(bytes, whole.size());
        };
        const Container complete = read(whole);
        const Container truncated = read(cut);
        ASSERT_EQ(complete.size(), 6u);
        ASSERT_EQ(truncated.size(), 6u);
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(complete[i], static_cast<int32_t>(10 + i)) << bigEndian;
            // Zero is expected at all six places, also at the first four, whose values are in the
            // cut file.
            EXPECT_EQ(truncated[i], 0) << bigEndian << " " << i;
        }
    }
}

TEST_F(BinaryEncoding, PlainValueArraysHoldExactlyWhatWasRead)
{
    // Both container types are run, as each has its own way of resizing and could leave old values
    // in its own way.
    ExpectArrayReads<std::vector<int32_t>>();
    ExpectArrayReads<dynamic_array<int32_t>>();
}
} // namespace
