// Input: the bytes a saved game's lifespan record is read from. A read either
// restores the record or raises the reader's end-of-stream exception; a
// restored record writes back the bytes it was read from (flags as 0 or 1).
#include "Game/GameImage.h"
#include "Game/Items/Lifespan.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
bool SaveSlotFuzzStart()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvgame::DeclareGameImage();
        return srt::Start("Kavel Root Domain");
    }();
    return started;
}

// A file the streams open by name, filled with `size` bytes of `data`.
class SaveSlotFuzzFile
{
public:
    SaveSlotFuzzFile(const uint8_t* data, size_t size) : m_Fd(memfd_create("save-slot-fuzz", MFD_CLOEXEC))
    {
        if (m_Fd < 0 || (size > 0 && write(m_Fd, data, size) != static_cast<ssize_t>(size)))
            std::abort();
    }
    ~SaveSlotFuzzFile() { close(m_Fd); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_Fd); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes(static_cast<size_t>(lseek(m_Fd, 0, SEEK_END)));
        if (pread(m_Fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
            std::abort();
        return bytes;
    }

private:
    int m_Fd;
};

// A small buffer: reads cross refills, and a run keeps little memory.
srt::FileStream* SaveSlotFuzzStream(const std::string& path, srt::FileMode mode)
{
    auto* stream = static_cast<srt::FileStream*>(srt::ObjectNew(srt::ClassOf<srt::FileStream>()));
    const srt::FileAccess access = mode == srt::FileMode::Open ? srt::FileAccess::Read : srt::FileAccess::Write;
    stream->ctor_buffer(srt::StringNew(path.c_str()), mode, access, srt::FileShare::None, 7);
    return stream;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SaveSlotFuzzStart())
        return 0;
    constexpr size_t kRecordBytes = 10;
    SaveSlotFuzzFile input(data, size);
    auto* lifespan = static_cast<kvgame::Lifespan*>(srt::ObjectNew(srt::ClassOf<kvgame::Lifespan>()));
    srt::FileStream* stream = SaveSlotFuzzStream(input.Path(), srt::FileMode::Open);
    auto* reader = static_cast<srt::BinaryReader*>(srt::ObjectNew(srt::ClassOf<srt::BinaryReader>()));
    reader->ctor(stream);
    try
    {
        lifespan->Load(reader, 7);
    }
    catch (const srt::ScriptException& e)
    {
        if (size >= kRecordBytes)
            std::abort(); // a whole record must read
        if (std::string(srt::ClassGetFullName(e.Get()->klass)) != "System.IO.EndOfStreamException")
            std::abort();
        stream->Close();
        return 0;
    }
    stream->Close();
    if (lifespan->YearsLeftChanged != nullptr || lifespan->Depleted != nullptr)
        std::abort();

    SaveSlotFuzzFile output(nullptr, 0);
    srt::FileStream* out = SaveSlotFuzzStream(output.Path(), srt::FileMode::Create);
    auto* writer = static_cast<srt::BinaryWriter*>(srt::ObjectNew(srt::ClassOf<srt::BinaryWriter>()));
    writer->ctor(out);
    lifespan->Save(writer);
    out->Close();
    std::vector<uint8_t> expected(data, data + kRecordBytes);
    expected[0] = expected[0] != 0 ? 1 : 0;
    expected[3] = expected[3] != 0 ? 1 : 0;
    if (output.Bytes() != expected)
        std::abort();
    return 0;
}
