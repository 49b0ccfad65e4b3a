/*
 * Checks how StatePacker writes and reads values, both plain and as a delta against a prior record
 * of native bytes. A delta writer puts one change bit before a value, sends the value only if it
 * differs, and builds the next record as it goes; a reader given the same prior rebuilds the same
 * values and the same record. The tests count exact bits, so a change to the stream layout shows
 * up here. They also cover streams that end early and a view id that cannot be packed.
 */
#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Network/Legacy/StatePacker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using netkit::BitStream;

namespace
{
// One delta send of a float against the prior record; answers whether the
// value went out and replaces the record.
bool SendFloat(float value, float maxDelta, std::vector<uint8_t>& record)
{
    BitStream stream;
    std::vector<uint8_t> next;
    // The prior record and the next one are separate buffers: the packer was handed a pointer into
    // record, so record is replaced only after Serialize has run.
    StatePacker packer(stream, &next, record.data(), int32_t(record.size()), false);
    packer.Serialize(value, maxDelta);
    record = next;
    return packer.IsDifferent();
}

// Copies the bytes out instead of casting the pointer, as a byte buffer need not be aligned for a
// float. The record must hold at least four bytes.
float RecordedFloat(const std::vector<uint8_t>& record)
{
    float f;
    std::memcpy(&f, record.data(), sizeof(f));
    return f;
}
} // namespace

TEST(StatePackerDelta, ACreepingFloatGoesOutOnceTheDriftExceedsTheDelta)
{
    std::vector<uint8_t> record;
    // Elements of a braced list are evaluated left to right, so each call sees the record left by
    // the one before. The order carries the test: 0.5 and 1.0 are compared with 0, not with each
    // other, and 1.0 is not more than the delta of 1.
    const bool sent[] = {SendFloat(0.0f, 1.0f, record), SendFloat(0.5f, 1.0f, record), SendFloat(1.0f, 1.0f, record),
                         SendFloat(1.5f, 1.0f, record), SendFloat(2.0f, 1.0f, record)};
    // The record keeps 0 until 1.5 goes out; 2.0 is within the delta of 1.5.
    EXPECT_FALSE(sent[0]);
    EXPECT_FALSE(sent[1]);
    EXPECT_FALSE(sent[2]);
    EXPECT_TRUE(sent[3]);
    EXPECT_FALSE(sent[4]);
    EXPECT_EQ(RecordedFloat(record), 1.5f);
}

TEST(StatePackerDelta, TheFirstSendComparesAgainstZerosAndEmptyTexts)
{
    BitStream stream;
    std::vector<uint8_t> record;
    // A null prior of size 0 stands for a peer that has sent nothing yet: each value is compared
    // with zero, an empty text or the unassigned id.
    StatePacker packer(stream, &record, nullptr, 0, false);
    int32_t zero = 0, five = 5;
    std::string empty, text = "hi";
    uint8_t byte = 0;
    int16_t shortValue = 0;
    NetworkViewID unassigned;
    packer.Serialize(zero);
    packer.Serialize(empty);
    packer.Serialize(byte);
    packer.Serialize(shortValue);
    packer.Serialize(unassigned);
    EXPECT_FALSE(packer.IsDifferent());
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 5u); // one change bit each
    packer.Serialize(five);
    packer.Serialize(text);
    EXPECT_TRUE(packer.IsDifferent());
    // 5 bits, then 1 + 32, then 1 + 16 + 16.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 5u + 33 + 33);
    // Native forms: 4 + (4 + 0) + 1 + 2 + 12 + 4 + (4 + 2).
    ASSERT_EQ(record.size(), 33u);
    // The last text starts after 4 + 4 + 1 + 2 + 12 + 4 = 27 bytes: its length takes bytes 27 to
    // 30 and its characters start at 31.
    int32_t length;
    std::memcpy(&length, record.data() + 27, 4);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(std::string(record.begin() + 31, record.end()), "hi"); // appended once

    // Reading it back against the same empty prior gives the values.
    stream.ResetReadPointer();
    std::vector<uint8_t> readRecord;
    StatePacker reader(stream, &readRecord, nullptr, 0, true);
    // The targets start with other values than expected, so the checks prove that an unchanged
    // value is overwritten from the prior and not just left alone.
    int32_t a = 9, b = 9;
    std::string s1 = "x", s2;
    uint8_t c = 9;
    int16_t d = 9;
    NetworkViewID v = NetworkViewID::Allocated(4);
    reader.Serialize(a);
    reader.Serialize(s1);
    reader.Serialize(c);
    reader.Serialize(d);
    reader.Serialize(v);
    reader.Serialize(b);
    reader.Serialize(s2);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_EQ(a, 0);
    EXPECT_EQ(s1, "");
    EXPECT_EQ(c, 0);
    EXPECT_EQ(d, 0);
    EXPECT_TRUE(v == NetworkViewID::GetUnassigned());
    EXPECT_EQ(b, 5);
    EXPECT_EQ(s2, "hi");
    // Both sides must end with identical records, because the next delta is taken against them.
    EXPECT_EQ(readRecord, record);
}

TEST(StatePackerDelta, AnEarlyEndKeepsThePriorValues)
{
    // Prior record: ints 7 and 8, float 2.5.
    std::vector<uint8_t> prior(12);
    const int32_t seven = 7, eight = 8;
    const float twoAndAHalf = 2.5f;
    std::memcpy(prior.data(), &seven, 4);
    std::memcpy(prior.data() + 4, &eight, 4);
    std::memcpy(prior.data() + 8, &twoAndAHalf, 4);
    BitStream stream;
    // The stream holds one change bit and one int, 33 bits in all, so only the first read
    // succeeds. The second finds no change bit and falls back to the prior 8 at offset 4, the
    // third to 2.5 at offset 8.
    stream.WriteBit(true);
    stream.WriteInt32(70);
    std::vector<uint8_t> next;
    StatePacker reader(stream, &next, prior.data(), int32_t(prior.size()), true);
    int32_t first = 0, second = 0;
    float third = 0;
    bool flag = true;
    reader.Serialize(first);
    EXPECT_TRUE(reader.IsReadOk());
    reader.Serialize(second);
    reader.Serialize(third);
    reader.Serialize(flag);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_EQ(first, 70);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(third, 2.5f);
    EXPECT_FALSE(flag); // past the prior record's end: zero

    // A change bit announcing more than is left.
    BitStream cut;
    cut.WriteBit(true);
    // Only 10 of the 32 bits the int needs: the read fails and the value comes from the prior
    // record, 7, not from the partial bits.
    cut.WriteBits(0, 10);
    std::vector<uint8_t> again;
    StatePacker cutReader(cut, &again, prior.data(), int32_t(prior.size()), true);
    int32_t value = 0;
    cutReader.Serialize(value);
    EXPECT_FALSE(cutReader.IsReadOk());
    EXPECT_EQ(value, 7);
}

TEST(StatePackerForms, BitsPerValueWithAndWithoutDelta)
{
    // The plain form adds up to 281 bits and the delta form to 11. In delta form the vector and
    // the quaternion have one change bit per component, 3 and 4, and the bool takes a single bit
    // in either form.
    struct Case
    {
        const char* name;
        bool delta;
        size_t bits;
    };
    // A bool, an unchanged int (0 against the empty prior), a byte, a short, a Vector3, a Quaternion.
    const Case cases[] = {{"plain", false, 1 + 32 + 8 + 16 + 96 + 128}, {"delta", true, 1 + 1 + 1 + 1 + 3 + 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream stream;
        std::vector<uint8_t> record;
        StatePacker writer = c.delta ? StatePacker(stream, &record, nullptr, 0, false) : StatePacker(stream, false);
        bool flag = true;
        int32_t zero = 0;
        uint8_t byte = 0;
        int16_t shortValue = 0;
        Vector3f v(0, 0, 0);
        Quaternionf q(0, 0, 0, 0);
        writer.Serialize(flag);
        writer.Serialize(zero);
        writer.Serialize(byte);
        writer.Serialize(shortValue);
        writer.Serialize(v, 0.0f);
        writer.Serialize(q, 0.0f);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits);
        EXPECT_TRUE(writer.IsDifferent()); // the bool differs from the prior false
        bool firstBit = false;
        stream.ReadBit(firstBit);
        EXPECT_TRUE(firstBit);
    }

    // Every kind round-trips without delta.
    BitStream stream;
    StatePacker writer(stream, false);
    bool b = true;
    uint8_t u8 = 200;
    int16_t i16 = -2;
    int32_t i32 = -70000;
    float f = 3.25f;
    Vector3f v(1, 2, 3);
    Quaternionf q(0.5f, 0.25f, 0.125f, 1);
    NetworkViewID id = NetworkViewID::Scene(3, 2);
    std::string text = "state";
    uint8_t block[3] = {1, 2, 3};
    writer.Serialize(b);
    writer.Serialize(u8);
    writer.Serialize(i16);
    writer.Serialize(i32);
    writer.Serialize(f);
    writer.Serialize(v);
    writer.Serialize(q);
    writer.Serialize(id);
    writer.Serialize(text);
    writer.SerializeBytes(block, 3);
    // The reader shares the writer's stream and needs no reset, since nothing has been read from
    // it yet. Reads must follow the order of the writes, as the stream carries no type marks.
    StatePacker reader(stream, true);
    bool b2 = false;
    uint8_t u82 = 0, block2[3] = {};
    int16_t i162 = 0;
    int32_t i322 = 0;
    float f2 = 0;
    Vector3f v2;
    Quaternionf q2;
    NetworkViewID id2;
    std::string text2;
    reader.Serialize(b2);
    reader.Serialize(u82);
    reader.Serialize(i162);
    reader.Serialize(i322);
    reader.Serialize(f2);
    reader.Serialize(v2);
    reader.Serialize(q2);
    reader.Serialize(id2);
    reader.Serialize(text2);
    reader.SerializeBytes(block2, 3);
    EXPECT_TRUE(reader.IsReadOk());
    EXPECT_TRUE(b2);
    EXPECT_EQ(u82, 200);
    EXPECT_EQ(i162, -2);
    EXPECT_EQ(i322, -70000);
    EXPECT_EQ(f2, 3.25f);
    EXPECT_EQ(v2.z, 3.0f);
    EXPECT_EQ(q2.y, 0.25f);
    EXPECT_TRUE(id2 == id);
    EXPECT_EQ(text2, "state");
    EXPECT_EQ(block2[2], 3);
    // Everything has been consumed by now. Without a prior record a failed int read leaves the
    // variable as it was, while a failed text read empties it.
    int32_t past = 4;
    std::string pastText = "keep";
    reader.Serialize(past);
    reader.Serialize(pastText);
    EXPECT_FALSE(reader.IsReadOk());
    EXPECT_EQ(past, 4);
    EXPECT_EQ(pastText, "");
}

TEST(StatePackerForms, AViewIDThatFitsNoFormFailsTheWrite)
{
    LogCapture log;
    for (bool delta : {false, true})
    {
        BitStream stream;
        std::vector<uint8_t> record;
        StatePacker writer = delta ? StatePacker(stream, &record, nullptr, 0, false) : StatePacker(stream, false);
        // 536870912 is 2^29, one more than the largest allocated id the 32-bit form can hold, as
        // three of its bits are the marker.
        NetworkViewID huge = NetworkViewID::Allocated(536870912);
        writer.Serialize(huge);
        EXPECT_FALSE(writer.IsWriteOk());
        // In delta form the change bit is already out when packing fails; the id itself adds
        // nothing in either form.
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), delta ? 1u : 0u);
    }
    EXPECT_TRUE(log.Contains("AllocatedID: 536870912"));
}
