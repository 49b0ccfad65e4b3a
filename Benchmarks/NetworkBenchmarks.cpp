// The state packer's delta packing and the networking kit's bit stream,
// each beside a plain reference doing the same work in the same run.
#include "Platform/NetworkingKit/BitStream.h"
#include "Runtime/Network/Legacy/StatePacker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
constexpr int kTransforms = 1000;
constexpr int kFloatsPerTransform = 10;
constexpr float kMaxDelta = 0.01f;

// Prior records and new values: every other float moves past the delta.
struct TransformStates
{
    // One 40-byte record per transform, its ten old floats back to back in the machine's byte
    // order, the form in which both packers take the prior state.
    std::vector<std::vector<uint8_t>> prior;
    std::vector<float> values;

    TransformStates()
    {
        prior.resize(kTransforms);
        values.resize(size_t(kTransforms) * kFloatsPerTransform);
        for (int t = 0; t < kTransforms; ++t)
        {
            prior[size_t(t)].resize(kFloatsPerTransform * sizeof(float));
            for (int f = 0; f < kFloatsPerTransform; ++f)
            {
                const float old = float(t) * 0.5f + float(f);
                std::memcpy(prior[size_t(t)].data() + f * sizeof(float), &old, sizeof(float));
                // Odd floats move by 0.5 and even ones by 0.001, so with a limit of 0.01 five of
                // each ten are sent. The largest old value is 999 * 0.5 + 9 = 508.5, where
                // neighbouring floats lie about 0.00003 apart, so rounding cannot carry the small
                // step over the limit.
                values[size_t(t) * kFloatsPerTransform + size_t(f)] = old + ((f & 1) ? 0.5f : 0.001f);
            }
        }
    }
};

// MSB-first bits into a byte vector.
struct ReferenceBitWriter
{
    std::vector<uint8_t> bytes;
    // Bits written so far. The low three bits give the next bit's place in the last byte, so this
    // has to be cleared together with bytes.
    size_t bits = 0;

    void Clear()
    {
        bytes.clear();
        bits = 0;
    }
    // Whole chunks up to the next byte boundary, as a plain bit writer does.
    void Write(uint64_t value, unsigned count)
    {
        if (count < 64)
            value &= (uint64_t(1) << count) - 1;
        while (count != 0)
        {
            const unsigned offset = bits & 7;
            // A byte is added as zero and only when a bit needs it, so the OR below lands on clear
            // bits.
            if (offset == 0)
                bytes.push_back(0);
            const unsigned room = 8 - offset;
            const unsigned take = count < room ? count : room;
            // Takes the highest bits not yet written. Writing 0xB6 in 8 bits at offset 3 puts
            // 10110 into the five free low bits, then starts a new byte with 110 at its top, 0xC0.
            const unsigned chunk = unsigned(value >> (count - take)) & ((1u << take) - 1);
            bytes.back() |= static_cast<uint8_t>(chunk << (room - take));
            count -= take;
            bits += take;
        }
    }
};

struct ReferenceBitReader
{
    // Borrowed from the writer, which must outlive the reader. The bit count is a copy, so the
    // reader has to be made after the last write.
    const std::vector<uint8_t>& bytes;
    size_t bits;
    size_t offset = 0;

    bool Read(uint64_t& value, unsigned count)
    {
        // offset stays at or below bits, so the subtraction cannot wrap. A read that asks for more
        // than is left changes neither value nor offset.
        if (count > bits - offset)
            return false;
        uint64_t result = 0;
        while (count != 0)
        {
            const unsigned at = offset & 7;
            const unsigned room = 8 - at;
            const unsigned take = count < room ? count : room;
            result = (result << take) | ((unsigned(bytes[offset >> 3]) >> (room - take)) & ((1u << take) - 1));
            count -= take;
            offset += take;
        }
        value = result;
        return true;
    }
};

// Each float costs one flag bit, plus its 32 raw bits when sent, so a transform with five changes
// takes 10 + 5 * 32 = 170 bits. The record is refilled for each transform and holds the last one's
// values on return.
size_t ReferencePackTransforms(const TransformStates& states, ReferenceBitWriter& writer, std::vector<uint8_t>& record)
{
    writer.Clear();
    size_t changed = 0;
    for (int t = 0; t < kTransforms; ++t)
    {
        record.clear();
        const uint8_t* prior = states.prior[size_t(t)].data();
        for (int f = 0; f < kFloatsPerTransform; ++f)
        {
            float old;
            std::memcpy(&old, prior + f * sizeof(float), sizeof(float));
            const float value = states.values[size_t(t) * kFloatsPerTransform + size_t(f)];
            // The negated comparison makes a NaN on either side count as changed, so it is sent.
            const bool send = !(std::fabs(value - old) <= kMaxDelta);
            // An unsent float keeps its old value in the record, which so matches what a receiver
            // would hold.
            const float kept = send ? value : old;
            writer.Write(send ? 1 : 0, 1);
            if (send)
            {
                uint32_t bits;
                std::memcpy(&bits, &value, sizeof(bits));
                writer.Write(bits, 32);
                ++changed;
            }
            const size_t at = record.size();
            record.resize(at + sizeof(float));
            std::memcpy(record.data() + at, &kept, sizeof(float));
        }
    }
    return changed;
}

void BM_StatePackerDeltaTransforms(benchmark::State& state)
{
    const TransformStates states;
    ReferenceBitWriter referenceWriter;
    std::vector<uint8_t> referenceRecord;
    ReferencePackTransforms(states, referenceWriter, referenceRecord);
    netkit::BitStream stream;
    std::vector<uint8_t> record;
    for (auto _ : state)
    {
        stream.Reset();
        for (int t = 0; t < kTransforms; ++t)
        {
            record.clear();
            StatePacker packer(stream, &record, states.prior[size_t(t)].data(),
                               int32_t(states.prior[size_t(t)].size()), false);
            float values[kFloatsPerTransform];
            std::memcpy(values, &states.values[size_t(t) * kFloatsPerTransform], sizeof(values));
            for (float& v : values)
                packer.Serialize(v, kMaxDelta);
        }
        benchmark::DoNotOptimize(stream.GetData());
    }
    // Checks the last pass by its total bit count and by the record of transform 999, the one left
    // after the clearing for each transform.
    if (stream.GetNumberOfBitsUsed() != referenceWriter.bits || record != referenceRecord)
        state.SkipWithError("the packer wrote other bits than the reference");
}
BENCHMARK(BM_StatePackerDeltaTransforms);

void BM_ReferenceDeltaTransforms(benchmark::State& state)
{
    const TransformStates states;
    ReferenceBitWriter writer;
    std::vector<uint8_t> record;
    size_t changed = 0;
    for (auto _ : state)
    {
        changed = ReferencePackTransforms(states, writer, record);
        benchmark::DoNotOptimize(writer.bytes.data());
    }
    // Five of ten floats in 1,000 transforms make 5,000.
    if (changed != size_t(kTransforms) * kFloatsPerTransform / 2)
        state.SkipWithError("the reference sent the wrong count");
}
BENCHMARK(BM_ReferenceDeltaTransforms);
// bench-target: BM_StatePackerDeltaTransforms <= 1.5x BM_ReferenceDeltaTransforms

constexpr int kMixedValues = 1000000;
// One round of the five widths is 121 bits, one more than 15 whole bytes, so each round starts one
// bit further into a byte and most values cross byte boundaries.
constexpr unsigned kWidths[5] = {1, 8, 16, 32, 64};

uint64_t MixedValue(int i)
{
    const unsigned width = kWidths[i % 5];
    const uint64_t v = uint64_t(i) * 0x9E3779B97F4A7C15ull;
    // Shifting by 64 is undefined in C++, so the full-width value is returned without a mask.
    return width == 64 ? v : v & ((uint64_t(1) << width) - 1);
}

void BM_BitStreamMixedValues(benchmark::State& state)
{
    netkit::BitStream stream;
    uint64_t sum = 0;
    for (auto _ : state)
    {
        stream.Reset();
        for (int i = 0; i < kMixedValues; ++i)
        {
            const uint64_t v = MixedValue(i);
            // The cases follow the order of kWidths, here and in the read loop below; a changed
            // width needs both switches changed with it.
            switch (i % 5)
            {
            case 0: stream.WriteBit(v != 0); break;
            case 1: stream.WriteUInt8(uint8_t(v)); break;
            case 2: stream.WriteUInt16(uint16_t(v)); break;
            case 3: stream.WriteUInt32(uint32_t(v)); break;
            default: stream.WriteUInt64(v); break;
            }
        }
        sum = 0;
        for (int i = 0; i < kMixedValues; ++i)
        {
            switch (i % 5)
            {
            case 0: { bool b = false; stream.ReadBit(b); sum += b; break; }
            case 1: { uint8_t b = 0; stream.ReadUInt8(b); sum += b; break; }
            case 2: { uint16_t b = 0; stream.ReadUInt16(b); sum += b; break; }
            case 3: { uint32_t b = 0; stream.ReadUInt32(b); sum += b; break; }
            default: { uint64_t b = 0; stream.ReadUInt64(b); sum += b; break; }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    // Both sums wrap modulo 2^64 in the same way, so they can be compared although the 64-bit
    // values overflow them.
    uint64_t expected = 0;
    for (int i = 0; i < kMixedValues; ++i)
        expected += MixedValue(i);
    if (sum != expected)
        state.SkipWithError("the bit stream read back other values");
}
BENCHMARK(BM_BitStreamMixedValues)->Unit(benchmark::kMillisecond);

void BM_ReferenceBitsMixedValues(benchmark::State& state)
{
    ReferenceBitWriter writer;
    uint64_t sum = 0;
    for (auto _ : state)
    {
        writer.Clear();
        for (int i = 0; i < kMixedValues; ++i)
            writer.Write(MixedValue(i), kWidths[i % 5]);
        ReferenceBitReader reader{writer.bytes, writer.bits};
        sum = 0;
        for (int i = 0; i < kMixedValues; ++i)
        {
            uint64_t v = 0;
            reader.Read(v, kWidths[i % 5]);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    uint64_t expected = 0;
    for (int i = 0; i < kMixedValues; ++i)
        expected += MixedValue(i);
    if (sum != expected)
        state.SkipWithError("the reference read back other values");
}
BENCHMARK(BM_ReferenceBitsMixedValues)->Unit(benchmark::kMillisecond);
// bench-target: BM_BitStreamMixedValues <= 1.2x BM_ReferenceBitsMixedValues
} // namespace

BENCHMARK_MAIN();
