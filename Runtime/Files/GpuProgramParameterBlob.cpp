/*
 * Decodes a binary GPU program blob into its code, keywords, channel bindings and parameter lists.
 * One cursor walks the bytes, and each section reader must consume exactly its own records,
 * because the next section starts where the previous one stopped. A read past the end makes all
 * later reads fail too, which ends the loops and makes ReadGpuProgramParameterBlob return null.
 * PeekGpuProgramBlobType reads just the first two words.
 */
#include "Runtime/Files/GpuProgramParameterBlob.h"

#include <cstring>
#include <memory>

namespace
{
// Reads the blob front to back; any read that would pass the end latches the
// failure, so callers check once per record instead of after every word.
class GpuBlobCursor
{
public:
    // An end before the start is treated as an empty range, so Remaining never turns a negative
    // difference into a huge size.
    GpuBlobCursor(const uint8_t* start, const uint8_t* end) : m_Pos(start), m_End(end < start ? start : end) {}

    bool Failed() const { return m_Failed; }

    uint32_t Word()
    {
        if (m_Failed || Remaining() < 4)
            return Fail();
        // Assembled byte by byte as little-endian, so neither the host's byte order nor the
        // alignment of the data matters. The bytes 01 02 00 00 give 513.
        uint32_t value = uint32_t(m_Pos[0]) | uint32_t(m_Pos[1]) << 8 | uint32_t(m_Pos[2]) << 16 |
                         uint32_t(m_Pos[3]) << 24;
        m_Pos += 4;
        return value;
    }

    // n bytes padded with zero to the next 4-byte boundary; the padded length
    // must fit as well. Returns the start of the bytes, null on failure.
    const uint8_t* Bytes(uint32_t count)
    {
        // Computed in 64 bits: a count of 0xFFFFFFFF would wrap to 0 in 32 bits and pass the size
        // check. A count of 5 takes 8 bytes, 8 takes 8 and 0 takes none.
        const uint64_t padded = (uint64_t(count) + 3) & ~uint64_t(3);
        if (m_Failed || padded > Remaining())
        {
            Fail();
            return nullptr;
        }
        const uint8_t* bytes = m_Pos;
        m_Pos += padded;
        return bytes;
    }

    bool String(LabeledString& out)
    {
        const uint32_t length = Word();
        // If the length word failed, length is 0 but the latched failure still makes this null. A
        // genuine zero length gives a valid pointer and an empty string.
        const uint8_t* bytes = Bytes(length);
        if (bytes == nullptr)
            return false;
        out.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }

private:
    uint64_t Remaining() const { return static_cast<uint64_t>(m_End - m_Pos); }
    // Returns 0 so that a count that could not be read makes its loop run zero times.
    uint32_t Fail()
    {
        m_Failed = true;
        return 0;
    }

    const uint8_t* m_Pos;
    const uint8_t* m_End;
    bool m_Failed = false;
};

bool ReadGpuBlobKeywords(GpuBlobCursor& cursor, ShaderKeywordSet& keywords)
{
    const uint32_t count = cursor.Word();
    LabeledString name(kMemShader);
    for (uint32_t i = 0; i < count && !cursor.Failed(); ++i)
    {
        if (!cursor.String(name))
            return false;
        IShaderRuntime* runtime = GetIShaderRuntime();
        // Reached only when the blob names at least one keyword; a blob without keywords needs no
        // runtime.
        if (runtime == nullptr)
            return false; // the names cannot be turned into indices
        const int32_t index = runtime->GetOrCreateShaderKeyword(name.c_str());
        // An index outside 0 to 127 is skipped without failing the blob.
        if (index >= 0 && index < 128)
            keywords.Enable(index);
    }
    return !cursor.Failed();
}

// Returns nothing, so the caller must check Failed afterwards. When a target occurs twice, the
// later source replaces the earlier one.
void ReadGpuBlobBindings(GpuBlobCursor& cursor, GpuProgramChannelBindings& bindings)
{
    const uint32_t sourceMask = cursor.Word();
    const uint32_t count = cursor.Word();
    for (uint32_t i = 0; i < count && !cursor.Failed(); ++i)
    {
        const int32_t source = static_cast<int32_t>(cursor.Word());
        const int32_t target = static_cast<int32_t>(cursor.Word());
        if (cursor.Failed())
            return;
        // A target outside the table would index past it and shift past the
        // mask; such a target is treated like -1 (no target).
        if (target >= 0 && target < kGpuProgramChannelTargetCount)
        {
            bindings.sourceForTarget[target] = source;
            bindings.targetMask |= uint32_t(1) << target;
        }
        // The remainder keeps the shift below 32: source 3 sets bit 3, 35 also sets bit 3, and -1
        // sets bit 31. This happens even when the target was ignored.
        bindings.sourceMask |= uint32_t(1) << (static_cast<uint32_t>(source) % 32);
    }
    // Adds the mask stored in the blob to the bits gathered from the pairs.
    bindings.sourceMask |= sourceMask;
}

// Value parameters with w4 != 0 are matrices, the others vectors.
bool ReadGpuBlobValueParameters(GpuBlobCursor& cursor, std::vector<GpuProgramValueParameter>& vectors,
                                std::vector<GpuProgramValueParameter>& matrices)
{
    const uint32_t count = cursor.Word();
    for (uint32_t i = 0; i < count && !cursor.Failed(); ++i)
    {
        GpuProgramValueParameter param;
        if (!cursor.String(param.name))
            return false;
        // Numbered from 1 to match the order in the blob; w[0] is unused.
        uint32_t w[7];
        for (int k = 1; k <= 6; ++k)
            w[k] = cursor.Word();
        // One check covers the name and all six words, since a failure stays latched.
        if (cursor.Failed())
            return false;
        const bool isMatrix = w[4] != 0;
        // The order changes on the way in. Blob words 10, 20, 30, 1, 50, 60 are a matrix stored as
        // 60, 50, 10, 20; with 0 as the fourth word they are a vector stored as 60, 50, 10, 30.
        param.words[0] = w[6];
        param.words[1] = w[5];
        param.words[2] = w[1];
        param.words[3] = isMatrix ? w[2] : w[3];
        (isMatrix ? matrices : vectors).push_back(std::move(param));
    }
    return !cursor.Failed();
}

bool ReadGpuBlobConstantBuffers(GpuBlobCursor& cursor, GpuProgramParameterBlob& blob)
{
    const uint32_t count = cursor.Word();
    for (uint32_t i = 0; i < count && !cursor.Failed(); ++i)
    {
        GpuProgramBlobConstantBuffer buffer;
        if (!cursor.String(buffer.name))
            return false;
        buffer.size = static_cast<int32_t>(cursor.Word());
        // The name and size of the first buffer are still read above, to bring the cursor to its
        // parameters. A count of 3 therefore records two buffers.
        if (i == 0)
        {
            // The first buffer holds the globals and is not recorded itself.
            if (!ReadGpuBlobValueParameters(cursor, blob.globalVectorParams, blob.globalMatrixParams))
                return false;
            continue;
        }
        if (!ReadGpuBlobValueParameters(cursor, buffer.vectorParams, buffer.matrixParams))
            return false;
        blob.constantBuffers.push_back(std::move(buffer));
    }
    return !cursor.Failed();
}

bool ReadGpuBlobObjectParameters(GpuBlobCursor& cursor, GpuProgramParameterBlob& blob)
{
    const uint32_t count = cursor.Word();
    LabeledString name(kMemShader);
    for (uint32_t i = 0; i < count && !cursor.Failed(); ++i)
    {
        if (!cursor.String(name))
            return false;
        // All three words are read before the kind is looked at, so a record of an ignored kind is
        // still passed over completely.
        const uint32_t kind = cursor.Word();
        const int32_t index = static_cast<int32_t>(cursor.Word());
        const uint32_t extra = cursor.Word();
        if (cursor.Failed())
            return false;
        switch (kind)
        {
        case 0:
        {
            GpuProgramTextureParameter texture;
            texture.name = name;
            texture.index = index;
            // The low byte is the dimension and the upper 24 bits the sampler: 0x0302 gives
            // sampler 3 and dimension 2. Upper bits that are all ones mean no sampler and become
            // -1 instead of 16777215.
            texture.samplerIndex = extra < 0xFFFFFF00u ? static_cast<int32_t>(extra >> 8) : -1;
            texture.dimension = static_cast<int32_t>(extra & 0xFF);
            blob.textureParams.push_back(std::move(texture));
            break;
        }
        case 1:
            blob.kind1Params.push_back({name, index});
            break;
        case 2:
            blob.bufferParams.push_back({name, index});
            break;
        default:
            break; // kinds the device does not take
        }
    }
    return !cursor.Failed();
}
} // namespace

uint32_t PeekGpuProgramBlobType(const uint8_t* start, const uint8_t* end)
{
    GpuBlobCursor cursor(start, end);
    const uint32_t magic = cursor.Word();
    const uint32_t type = cursor.Word();
    // A short blob or a wrong magic gives 0, which looks the same as a stored type of 0.
    return !cursor.Failed() && magic == kGpuProgramBlobMagic ? type : 0;
}

GpuProgramParameterBlob* ReadGpuProgramParameterBlob(const uint8_t* start, const uint8_t* end)
{
    if (start == nullptr || end < start)
        return nullptr;
    GpuBlobCursor cursor(start, end);
    if (cursor.Word() != kGpuProgramBlobMagic)
        return nullptr;

    // Held by a unique_ptr so that each early return frees the partly filled result; release at
    // the end passes ownership to the caller.
    std::unique_ptr<GpuProgramParameterBlob> blob(new GpuProgramParameterBlob);
    blob->programType = cursor.Word();
    for (int i = 0; i < 3; ++i)
        cursor.Word(); // header words the reader does not use
    if (!ReadGpuBlobKeywords(cursor, blob->keywords))
        return nullptr;

    const uint32_t codeSize = cursor.Word();
    const uint8_t* code = cursor.Bytes(codeSize);
    if (code == nullptr)
        return nullptr;
    // Bytes has already checked the size against the data, so a corrupt size cannot cause a huge
    // allocation. A size of 0 is accepted and leaves the code empty.
    blob->code.assign(code, code + codeSize);

    ReadGpuBlobBindings(cursor, blob->bindings);
    // The operands run left to right, which matches the order of the sections. Bytes left after
    // the last record are ignored.
    if (cursor.Failed() || !ReadGpuBlobConstantBuffers(cursor, *blob) || !ReadGpuBlobObjectParameters(cursor, *blob))
        return nullptr;
    return blob.release();
}
