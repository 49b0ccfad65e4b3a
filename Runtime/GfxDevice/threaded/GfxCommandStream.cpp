/*
 * Walks command payloads by their text schemas and moves bulk data between the writing and the
 * reading side. A command id is looked up in a table, PayloadWalker interprets the schema found
 * there, and a visitor is handed the items in payload order; values captured on the way set later
 * sizes and repeat counts. GfxSkippingVisitor uses the same walk to step over a payload. WriteData
 * and ReadData must choose the same route for the same block, or the two sides lose step.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
// The rows must stay in ascending id order, because FindGfxCommand searches them by halves.
const GfxCommandInfo kGfxCommandTable[] = {
#define KAVEL_GFX_COMMAND_INFO(id, name, schema, after) {id, #name, schema, after},
    KAVEL_GFX_COMMANDS(KAVEL_GFX_COMMAND_INFO)
#undef KAVEL_GFX_COMMAND_INFO
};

// Interprets one payload schema (grammar beside the command table).
class PayloadWalker
{
public:
    explicit PayloadWalker(GfxItemVisitor& visitor) : m_Visitor(visitor) {}

    // True only when the schema was understood up to its terminator and the visitor accepted each
    // item that ran.
    bool Run(const char* schema)
    {
        const char* at = schema;
        return Sequence(at, '\0', true);
    }

private:
    // Lower case letters give 0 to 25 and upper case 26 to 51, so 'C' is 28; this matches the 52
    // slots of m_Values.
    static int VariableIndex(char c)
    {
        if (c >= 'a' && c <= 'z')
            return c - 'a';
        if (c >= 'A' && c <= 'Z')
            return 26 + (c - 'A');
        return -1;
    }

    // Without a digit the result is 0, which lets the record items reject a missing size.
    static uint32_t Number(const char*& at)
    {
        uint32_t value = 0;
        while (*at >= '0' && *at <= '9')
            value = value * 10 + uint32_t(*at++ - '0');
        return value;
    }

    // The position moves only on a match, so the caller can try one word after another at the same
    // place.
    static bool Word(const char*& at, const char* word)
    {
        const size_t length = std::strlen(word);
        if (std::strncmp(at, word, length) != 0)
            return false;
        at += length;
        return true;
    }

    // A size: a variable, times a variable or a number.
    bool Size(const char*& at, uint64_t& size)
    {
        const int first = VariableIndex(*at++);
        if (first < 0)
            return false;
        size = m_Values[first];
        // Only a '*' directly after the variable multiplies. In "blob:n *m{i32}" the space ends
        // the size, and the '*' opens a group.
        if (*at != '*')
            return true;
        ++at;
        uint64_t factor;
        if (*at >= '0' && *at <= '9')
            factor = Number(at);
        else
        {
            const int second = VariableIndex(*at++);
            if (second < 0)
                return false;
            factor = m_Values[second];
        }
        // Dividing first keeps the test itself from overflowing: 65536 times 65536 is refused
        // because 65536 exceeds the quotient 65535.
        if (factor != 0 && size > std::numeric_limits<uint32_t>::max() / factor)
            return false;
        size *= factor;
        return true;
    }

    // Captures after a fixed item: ">v" for the item itself, ".k>v",
    // ".kb>v" and ".kq>v" for record fields.
    bool Captures(const char*& at, const void* bytes, uint32_t size, bool execute)
    {
        while (*at == '>' || *at == '.')
        {
            uint32_t offset = 0;
            // A plain ">v" takes the whole item up to 8 bytes, while ".12>v" takes 4 bytes at
            // offset 12 and ".12b>v" only one.
            uint32_t width = std::min<uint32_t>(size, 8);
            if (*at == '.')
            {
                ++at;
                offset = Number(at);
                width = 4;
                if (*at == 'b')
                    width = 1, ++at;
                else if (*at == 'q')
                    width = 8, ++at;
            }
            if (*at++ != '>')
                return false;
            const int variable = VariableIndex(*at++);
            // The range is checked in the pass without effect too, although no bytes exist then.
            if (variable < 0 || offset + width > size)
                return false;
            if (!execute)
                continue;
            void* field = const_cast<char*>(static_cast<const char*>(bytes)) + offset;
            // The visitor gets the field before its value is read, so a change it makes there also
            // governs the sizes and counts that depend on this variable.
            m_Visitor.Steer(at[-1], field, width);
            uint64_t value = 0;
            if (width == 1)
                value = static_cast<const uint8_t*>(bytes)[offset];
            else if (width == 4)
            {
                uint32_t word;
                std::memcpy(&word, static_cast<const char*>(bytes) + offset, 4);
                value = word;
            }
            else
                std::memcpy(&value, static_cast<const char*>(bytes) + offset, 8);
            m_Values[variable] = value;
        }
        return true;
    }

    bool FixedItem(const char*& at, GfxItemKind kind, uint32_t size, uint32_t alignment, bool execute)
    {
        const void* bytes = nullptr;
        if (execute && (bytes = m_Visitor.Fixed(kind, size, alignment)) == nullptr)
            return false;
        // A b8 occupies 4 bytes in the payload but only its first byte counts, so a capture must
        // not see the other three.
        if (kind == GfxItemKind::B8)
            size = 1;
        return Captures(at, bytes, size, execute);
    }

    bool BlockItem(const char*& at, GfxItemKind kind, bool execute)
    {
        uint64_t size;
        if (*at++ != ':' || !Size(at, size))
            return false;
        bool byPointer = false;
        if (kind == GfxItemKind::Data && *at == ':')
        {
            ++at;
            const int flag = VariableIndex(*at++);
            if (flag < 0)
                return false;
            // Only the lowest bit of the flag variable matters: in "data:n:p" a p of 1 or 3 means
            // a pointer, 0 or 2 means bytes.
            byPointer = (m_Values[flag] & 1) != 0;
        }
        // The return waits until the item is fully parsed, since the pass without effect must
        // still move past it.
        if (!execute)
            return true;
        // A size without a factor has not been range-checked yet, and a captured 64-bit value
        // would be cut by the cast.
        if (size > std::numeric_limits<uint32_t>::max())
            return false;
        return m_Visitor.Block(kind, uint32_t(size), byPointer);
    }

    bool Group(const char*& at, bool execute)
    {
        const char op = *at++;
        const int variable = VariableIndex(*at++);
        if (variable < 0 || *at++ != '{')
            return false;
        // The count is fixed before the body runs, so a body that captures into the same variable
        // does not change the number of rounds.
        uint64_t times = op == '?' ? (m_Values[variable] != 0 ? 1 : 0) : m_Values[variable];
        if (!execute)
            times = 0;
        const char* body = at;
        // One pass without effect finds the end when the group runs no time.
        if (!Sequence(at, '}', false))
            return false;
        for (uint64_t i = 0; i < times; ++i)
        {
            // Each round parses from a copy of the body's start; the position passed in already
            // stands behind the closing brace.
            const char* again = body;
            if (!Sequence(again, '}', true))
                return false;
        }
        return true;
    }

    bool Sequence(const char*& at, char end, bool execute)
    {
        for (;;)
        {
            while (*at == ' ')
                ++at;
            if (*at == end)
            {
                // The brace is consumed, but the terminator is not, so the position never passes
                // the end of the string.
                if (end != '\0')
                    ++at;
                return true;
            }
            // A terminator reached here means a group was not closed. A '!' makes the walk fail at
            // that point, after the items before it were visited.
            if (*at == '\0' || *at == '!')
                return false;
            bool ok;
            if (*at == '*' || *at == '?')
                ok = Group(at, execute);
            else if (Word(at, "i32"))
                ok = FixedItem(at, GfxItemKind::I32, 4, 4, execute);
            else if (Word(at, "f32"))
                ok = FixedItem(at, GfxItemKind::F32, 4, 4, execute);
            else if (Word(at, "b8"))
                ok = FixedItem(at, GfxItemKind::B8, 4, 4, execute);
            else if (Word(at, "i64"))
                ok = FixedItem(at, GfxItemKind::I64, 8, 8, execute);
            else if (Word(at, "ptr"))
                ok = FixedItem(at, GfxItemKind::Ptr, 8, 8, execute);
            else if (Word(at, "mat"))
                ok = FixedItem(at, GfxItemKind::Mat, 64, 4, execute);
            else if (Word(at, "blob"))
                ok = BlockItem(at, GfxItemKind::Blob, execute);
            else if (Word(at, "stream")) // before "str", its prefix
                ok = BlockItem(at, GfxItemKind::Stream, execute);
            else if (Word(at, "str"))
                ok = BlockItem(at, GfxItemKind::Str, execute);
            else if (Word(at, "data"))
                ok = BlockItem(at, GfxItemKind::Data, execute);
            else if (*at == 'r' || *at == 'q')
            {
                // "r28" is a 28-byte record aligned to 4, and "q40" a 40-byte one aligned to 8, as
                // records with pointers need.
                const bool eight = *at++ == 'q';
                const uint32_t size = Number(at);
                ok = size != 0 && FixedItem(at, eight ? GfxItemKind::Rec8 : GfxItemKind::Rec, size, eight ? 8 : 4, execute);
            }
            else
                ok = false;
            if (!ok)
                return false;
        }
    }

    GfxItemVisitor& m_Visitor;
    // Variables start at 0 and keep their last captured value for the rest of the payload, even
    // after the group that set them.
    uint64_t m_Values[52] = {};
};

} // namespace

const GfxCommandInfo* FindGfxCommand(int32_t id)
{
    const GfxCommandInfo* end = kGfxCommandTable + sizeof(kGfxCommandTable) / sizeof(kGfxCommandTable[0]);
    const GfxCommandInfo* found =
        std::lower_bound(kGfxCommandTable, end, id, [](const GfxCommandInfo& info, int32_t key) { return info.id < key; });
    // The search yields the first id not below the wanted one, so a gap in the ids has to be
    // caught by comparing.
    return found != end && found->id == id ? found : nullptr;
}

const GfxCommandInfo* GetGfxCommandTable(int32_t& count)
{
    count = int32_t(sizeof(kGfxCommandTable) / sizeof(kGfxCommandTable[0]));
    return kGfxCommandTable;
}

bool VisitGfxCommandPayload(int32_t id, GfxItemVisitor& visitor)
{
    const GfxCommandInfo* info = FindGfxCommand(id);
    if (info == nullptr)
        return false;
    PayloadWalker walker(visitor);
    return walker.Run(info->schema);
}

bool GfxCommandWriter::WriteData(const void* bytes, uint32_t size, bool byPointer)
{
    bool ok;
    // Only the address is sent, so the bytes must stay alive and unchanged until the reader is
    // done with them.
    if (byPointer)
        ok = WritePtr(bytes);
    else if (size > m_Stream->GetMaxDirectWriteSize() && !m_Recording)
        ok = WriteStream(bytes, size);
    else
    {
        // The reader can run ahead while the bytes are copied.
        Publish();
        ok = WriteBlob(bytes, size);
    }
    Publish();
    return ok;
}

bool GfxCommandWriter::WriteStream(const void* bytes, uint32_t size)
{
    return m_Stream->WriteStreamingData(bytes, size, 4, kGfxStreamChunkSize);
}

const void* GfxCommandReader::ReadData(uint32_t size, bool byPointer)
{
    if (byPointer)
    {
        const void* const* at = static_cast<const void* const*>(Read(8, 8));
        // The pointer is copied out before its slot goes back to the writer.
        const void* pointer = at != nullptr ? *at : nullptr;
        Release();
        return pointer;
    }
    if (size > m_Stream->GetMaxDirectWriteSize() && !m_InList)
        return ReadStream(size);
    // Nothing before this point is still in use.
    Release();
    // A null result for size 0 is not a failure; callers have to look at the size to tell the two
    // apart.
    return size != 0 ? Read(size, 4) : nullptr;
}

const void* GfxCommandReader::ReadStream(uint32_t size)
{
    // The payload before the block is handed back first: on a small ring the
    // writer may need those bytes for a chunk while this side waits for it.
    Release();
    // The buffer is shared between calls, so a returned pointer holds only until the next streamed
    // block overwrites or moves it.
    std::vector<char>& scratch = *m_Scratch;
    // Grown, never shrunk: a block no larger than the last one reuses its memory as it is.
    if (scratch.size() < size)
        scratch.resize(size);
    // Alignment and chunk size must equal those in WriteStream, or the sides would split the block
    // differently.
    if (!m_Stream->ReadStreamingData(scratch.data(), size, 4, kGfxStreamChunkSize))
        return nullptr;
    return size != 0 ? scratch.data() : nullptr;
}

const void* GfxSkippingVisitor::Fixed(GfxItemKind, uint32_t size, uint32_t alignment)
{
    // The bytes are returned even when skipping, because the walker still needs captured counts to
    // find the payload's end.
    return m_Reader.Read(size, alignment);
}

bool GfxSkippingVisitor::Block(GfxItemKind kind, uint32_t size, bool byPointer)
{
    if (kind == GfxItemKind::Data && byPointer)
        return m_Reader.Read(8, 8) != nullptr;
    if (kind == GfxItemKind::Data)
        return m_Reader.ReadData(size, false) != nullptr || size == 0;
    if (kind == GfxItemKind::Stream)
    {
        // Released first for the same reason as in ReadStream. No destination is passed, so the
        // scratch buffer does not grow for skipped data.
        m_Reader.Release();
        return m_Reader.GetStream().ReadStreamingData(nullptr, size, 4, kGfxStreamChunkSize);
    }
    return size == 0 || m_Reader.Read(size, 4) != nullptr;
}

bool GfxCommandReader::SkipPayload(int32_t id)
{
    GfxSkippingVisitor visitor(*this);
    return VisitGfxCommandPayload(id, visitor);
}
