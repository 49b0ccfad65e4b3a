#pragma once

#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Tools/Archive/ArchiveBuilder.h"

namespace archivetest
{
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
