/*
 * Shared base for the archive tests: it puts built archive bytes on disk, opens them with a reader
 * that is released automatically, and reads them back. The fixture holds a file system and a
 * temporary folder for the length of a test, and a separate capture object collects console output
 * through a global hook.
 */
#pragma once

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <cstdarg>
#include <memory>

namespace archivetest
{
// Null unless a capture is alive. There is one pointer, so captures must not overlap.
inline std::vector<std::string>* g_Console = nullptr;

inline bool CaptureConsole(ConsoleKind, const char* format, va_list args)
{
    // Longer messages are cut to 2047 characters plus the terminator.
    char text[2048];
    vsnprintf(text, sizeof(text), format, args);
    if (g_Console != nullptr)
        g_Console->push_back(text);
    return false;
}

// Collects console output (errors logged by the reader end up there too).
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        // The target is set before the hook is installed, and the destructor removes them in the
        // opposite order.
        g_Console = &lines;
        SetConsoleHook(&CaptureConsole);
    }
    ~ConsoleCapture()
    {
        SetConsoleHook(nullptr);
        g_Console = nullptr;
    }
    bool Contains(const std::string& text) const
    {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

using namespace archivebuilder;

// Releases the reader's creator reference.
struct ReaderDeleter
{
    void operator()(ArchiveStorageReader* r) const { r->ReleaseWithLabel(kMemFile); }
};
using ReaderPtr = std::unique_ptr<ArchiveStorageReader, ReaderDeleter>;

inline ReaderPtr NewReader()
{
    return ReaderPtr(KavelNew<ArchiveStorageReader>(kMemFile));
}

// A file system and a folder for the archives of one test.
class ArchiveTest : public ::testing::Test
{
protected:
    // Declared before the folder, so the file system still exists when the folder is destroyed.
    FileSystemScope scope;
    TempFolder folder;

    std::string Write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder / name;
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    // Opens and parses; returns the result of Initialize.
    int Open(ReaderPtr& reader, const std::string& name, const Bytes& bytes)
    {
        // Assigning releases any earlier reader before the file is written, so loops can reuse one
        // name.
        reader = NewReader();
        return reader->Initialize(Write(name, bytes).c_str());
    }
    static Bytes ReadAll(ArchiveStorageReader& reader, uint64_t position, uint64_t size, bool* ok = nullptr)
    {
        Bytes out(size);
        uint64_t got = 0;
        const bool result = reader.Read(position, size, out.data(), got);
        if (ok != nullptr)
            *ok = result;
        out.resize(got);
        return out;
    }
};
} // namespace archivetest
