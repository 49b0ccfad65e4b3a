// Input: a count byte, that many operation bytes, then the bytes the reader
// reads. Every read either succeeds inside the stream or raises one of the
// reader's exceptions; an end-of-stream leaves the position where it was.
#include "Platform/ScriptRuntime/IO.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
bool StartRuntime()
{
    static const bool started = srt::Start("Kavel Root Domain");
    return started;
}

// The input as a file the stream can open by name.
class MemoryFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : m_Fd(memfd_create("binary-reader-fuzz", MFD_CLOEXEC))
    {
        if (m_Fd < 0 || (size > 0 && write(m_Fd, data, size) != static_cast<ssize_t>(size)))
            std::abort();
    }
    ~MemoryFile() { close(m_Fd); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_Fd); }

private:
    int m_Fd;
};

std::string ExceptionClass(const srt::ScriptException& e)
{
    return srt::ClassGetFullName(e.Get()->klass);
}

void RunOne(srt::BinaryReader* r, srt::FileStream* fs, uint8_t op)
{
    const int64_t before = fs->get_Position();
    try
    {
        switch (op % 14)
        {
        case 0:
            r->ReadBoolean();
            break;
        case 1:
            r->ReadByte();
            break;
        case 2:
            r->ReadSByte();
            break;
        case 3:
            r->ReadInt16();
            break;
        case 4:
            r->ReadUInt16();
            break;
        case 5:
            r->ReadInt32();
            break;
        case 6:
            r->ReadUInt32();
            break;
        case 7:
            r->ReadInt64();
            break;
        case 8:
            r->ReadSingle();
            break;
        case 9:
            r->ReadDouble();
            break;
        case 10:
        {
            srt::String* s = r->ReadString();
            if (s == nullptr || s->length > fs->get_Length())
                std::abort();
            break;
        }
        case 11:
        {
            const int32_t count = r->ReadInt32();
            srt::Array<uint8_t>* bytes = r->ReadBytes(count < 0 ? 0 : count);
            if (bytes->Length() > fs->get_Length())
                std::abort();
            break;
        }
        case 12:
            r->Read7BitEncodedInt();
            break;
        case 13:
            fs->set_Position(r->ReadByte() % (fs->get_Length() + 1));
            break;
        }
    }
    catch (const srt::ScriptException& e)
    {
        const std::string name = ExceptionClass(e);
        if (name == "System.IO.EndOfStreamException")
        {
            // A multi-part operation may have finished its first read.
            if (op % 14 <= 10 && fs->get_Position() != before)
                std::abort();
        }
        else if (name != "System.FormatException" && name != "System.IO.IOException")
            std::abort();
    }
    if (fs->get_Position() > fs->get_Length())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || !StartRuntime())
        return 0;
    const size_t ops = std::min<size_t>(data[0] % 33, size - 1);
    const uint8_t* script = data + 1;
    MemoryFile file(data + 1 + ops, size - 1 - ops);
    auto* fs = static_cast<srt::FileStream*>(srt::ObjectNew(srt::ClassOf<srt::FileStream>()));
    auto* reader = static_cast<srt::BinaryReader*>(srt::ObjectNew(srt::ClassOf<srt::BinaryReader>()));
    try
    {
        // A small buffer, so that values cross buffer refills.
        fs->ctor_buffer(srt::StringNew(file.Path().c_str()), srt::FileMode::Open, srt::FileAccess::Read,
                        srt::FileShare::None, 7);
        reader->ctor(fs);
        for (size_t i = 0; i < ops; ++i)
            RunOne(reader, fs, script[i]);
        reader->Close();
    }
    catch (const srt::ScriptException&)
    {
        std::abort(); // opening the file or closing the stream must not fail
    }
    return 0;
}
