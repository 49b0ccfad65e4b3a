// What the slot-file fuzz targets and their seed writer share: the script
// runtime with the game's classes, and readers and writers over files in
// memory, as a saved game's records are read and written.
#pragma once

#include "Game/GameImage.h"
#include "UIToolkit/UIToolkitImage.h"
#include "Platform/ScriptRuntime/IO.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/KavelEngineImage.h"
#include "UIToolkit/UIToolkitImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace save_slot_fuzz
{
// Item and quest copies are flagged to outlive scene changes; the flags are
// kept here, as no engine object stands behind the script objects.
inline std::map<ScriptingObject*, int32_t>& HideFlags()
{
    static std::map<ScriptingObject*, int32_t> flags;
    return flags;
}
inline int32_t FakeGetHideFlags(ScriptingObject* object)
{
    const auto found = HideFlags().find(object);
    return found != HideFlags().end() ? found->second : 0;
}
inline void FakeSetHideFlags(ScriptingObject* object, int32_t flags)
{
    HideFlags()[object] = flags;
}

inline bool Start()
{
    static const bool started = []
    {
        kvapi::DeclareKavelEngineImage();
        kvui::DeclareUIToolkitImage();
        kvgame::DeclareGameImage();
        if (!srt::Start("Kavel Root Domain"))
            return false;
        srt::RegisterInternalCall("KavelEngine.Object::get_hideFlags", &FakeGetHideFlags);
        srt::RegisterInternalCall("KavelEngine.Object::set_hideFlags", &FakeSetHideFlags);
        return true;
    }();
    return started;
}

// A file the streams open by name, filled with `size` bytes of `data`.
class MemoryFile
{
public:
    MemoryFile(const uint8_t* data, size_t size) : m_Fd(memfd_create("save-slot-fuzz", MFD_CLOEXEC))
    {
        if (m_Fd < 0 || (size > 0 && write(m_Fd, data, size) != static_cast<ssize_t>(size)))
            std::abort();
    }
    ~MemoryFile() { close(m_Fd); }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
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
inline srt::FileStream* OpenStream(const std::string& path, srt::FileMode mode)
{
    auto* stream = static_cast<srt::FileStream*>(srt::ObjectNew(srt::ClassOf<srt::FileStream>()));
    const srt::FileAccess access = mode == srt::FileMode::Open ? srt::FileAccess::Read : srt::FileAccess::Write;
    stream->ctor_buffer(srt::StringNew(path.c_str()), mode, access, srt::FileShare::None, 7);
    return stream;
}

inline srt::BinaryReader* NewReader(srt::FileStream* stream)
{
    auto* reader = static_cast<srt::BinaryReader*>(srt::ObjectNew(srt::ClassOf<srt::BinaryReader>()));
    reader->ctor(stream);
    return reader;
}

// Reads `size` bytes of `data` through `read` (given a binary reader over
// them). True when the read went through; a failure is allowed only for a
// short record (`whole` false) and only as the end of the stream, and any
// other failure ends the run.
template <class F> bool ReadRecordOrEndOfStream(const uint8_t* data, size_t size, bool whole, F read)
{
    MemoryFile input(data, size);
    srt::FileStream* stream = OpenStream(input.Path(), srt::FileMode::Open);
    srt::BinaryReader* reader = NewReader(stream);
    try
    {
        read(reader);
    }
    catch (const srt::ScriptException& e)
    {
        if (whole) // a whole record must read
            std::abort();
        if (std::string(srt::ClassGetFullName(e.Get()->klass)) != "System.IO.EndOfStreamException")
            std::abort();
        stream->Close();
        return false;
    }
    stream->Close();
    return true;
}

// The bytes `save` writes through a binary writer.
template <class F> std::vector<uint8_t> Written(F save)
{
    MemoryFile output(nullptr, 0);
    srt::FileStream* out = OpenStream(output.Path(), srt::FileMode::Create);
    auto* writer = static_cast<srt::BinaryWriter*>(srt::ObjectNew(srt::ClassOf<srt::BinaryWriter>()));
    writer->ctor(out);
    save(writer);
    out->Close();
    return output.Bytes();
}
} // namespace save_slot_fuzz
