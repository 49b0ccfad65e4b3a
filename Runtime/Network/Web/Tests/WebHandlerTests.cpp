// Upload and download handlers, and the file adapter the archive test uses.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Network/Web/WebHandlers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Read copies what is left, up to the amount asked for, and moves on: 10 bytes in pieces of 4 give
// 4, 4, 2, and then 0 for the end.
TEST(UploadHandlerRawTest, ReadsInPiecesThenZero)
{
    const char body[] = "0123456789";
    auto* upload = new UploadHandlerRaw(body, 10);
    std::vector<uint64_t> reads;
    char buffer[4];
    for (int i = 0; i < 4; ++i)
        reads.push_back(upload->Read(buffer, 1, 4));
    EXPECT_EQ(reads, (std::vector<uint64_t>{4, 4, 2, 0}));
    // The last piece filled two bytes of the buffer, so no more than those are compared.
    EXPECT_EQ(std::memcmp(buffer, "89", 2), 0);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 1.0f);
    EXPECT_EQ(upload->GetBytesSent(), 10u);
    EXPECT_EQ(upload->GetRemainingBytes(), 0u);
    // Reset rewinds to the first byte and keeps the data, so the same body can be read again.
    upload->Reset();
    EXPECT_EQ(upload->GetRemainingBytes(), 10u);
    EXPECT_FLOAT_EQ(upload->GetProgress(), 0.0f);
    upload->Release();
}

// A default handler, a zero length and a null pointer with a length all count as having no data.
// Read then answers 0xFFFFFFFF, not the 0 that ends a real body, so a caller must test for it
// before using the result as a byte count. Progress is 1, as nothing is left to send.
TEST(UploadHandlerRawTest, AnEmptyHandlerReadsTheNoDataValue)
{
    char buffer[4];
    for (UploadHandlerRaw* upload : {new UploadHandlerRaw(), new UploadHandlerRaw("x", 0),
                                     new UploadHandlerRaw(nullptr, 5)})
    {
        EXPECT_EQ(upload->Read(buffer, 1, 4), 0xFFFFFFFFull);
        EXPECT_EQ(upload->GetRemainingBytes(), 0u);
        EXPECT_FLOAT_EQ(upload->GetProgress(), 1.0f);
        EXPECT_EQ(upload->GetData(), nullptr);
        upload->Release();
    }
}

// The announced length is the divisor while data arrives: 50 of 100 gives 0.5. Before a length or
// any data is known, progress is 0.
TEST(DownloadHandlerBufferTest, ProgressFollowsTheReservationOrTheAnnouncedLength)
{
    auto* buffer = new DownloadHandlerBuffer();
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.0f);
    buffer->ReceiveContentLength(100);
    const std::string half(50, 'x');
    EXPECT_EQ(buffer->ReceiveData(half.data(), 50), 50u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 0.5f);
    EXPECT_EQ(buffer->GetContentLength(), 100u);
    EXPECT_EQ(buffer->GetReceived(), 50u);
    EXPECT_FALSE(buffer->IsDone());
    // Completion is what marks the handler done, not the byte count: progress becomes 1 although
    // 50 of the 100 announced bytes never came.
    buffer->OnCompleteContent();
    EXPECT_TRUE(buffer->IsDone());
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    buffer->Release();
}

// With no length announced, progress is measured against the capacity and can fall as the buffer
// grows: 4 of 4 gives 1, then 5 of 8 gives 0.625.
TEST(DownloadHandlerBufferTest, WithoutALengthTheFirstBlockFillsTheCapacity)
{
    auto* buffer = new DownloadHandlerBuffer();
    EXPECT_EQ(buffer->GetCapacity(), 0u);
    EXPECT_EQ(buffer->ReceiveData("abcd", 4), 4u);
    EXPECT_EQ(buffer->GetCapacity(), 4u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 1.0f);
    // Growing doubles the capacity (or takes what is needed).
    buffer->ReceiveData("e", 1);
    EXPECT_EQ(buffer->GetCapacity(), 8u);
    EXPECT_FLOAT_EQ(buffer->GetProgress(), 5.0f / 8.0f);
    // 5 + 16 = 21 bytes are needed, more than the doubled 16, so the capacity becomes exactly 21.
    buffer->ReceiveData("0123456789abcdef", 16);
    EXPECT_EQ(buffer->GetCapacity(), 21u);
    // The length is passed because the 21 bytes fill the capacity and leave no room for a
    // terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer->GetData()), 21), "abcde0123456789abcdef");
    buffer->Release();
}

TEST(DownloadHandlerBufferTest, AnAnnouncedLengthReservesAtMostSixteenMebibytes)
{
    // A server may claim any length; only what arrives is kept.
    auto* buffer = new DownloadHandlerBuffer();
    // The reservation is capped, but the announced length is still reported in full.
    buffer->ReceiveContentLength(0x7FFFFFFFull);
    EXPECT_EQ(buffer->GetCapacity(), DownloadBuffer::kMaxReservation);
    EXPECT_EQ(buffer->GetContentLength(), 0x7FFFFFFFull);
    buffer->ReceiveData("0123456789", 10);
    EXPECT_EQ(buffer->GetDataLength(), 10u);
    // Ten bytes are about 4.7e-9 of the announced length and about 6.0e-7 of a 16 MiB reservation,
    // both under the bound.
    EXPECT_LT(buffer->GetProgress(), 1e-6f);
    buffer->Release();

    // A length below the cap is reserved exactly.
    auto* small = new DownloadHandlerBuffer();
    small->ReceiveContentLength(10);
    EXPECT_EQ(small->GetCapacity(), 10u);
    small->Release();
}

// Completion alone does not make this handler done, unlike the buffer handler: without a body
// there is no texture, so IsDone stays false and cannot serve as the sign that the transfer ended.
TEST(DownloadHandlerTextureTest, AnEmptyBodyStaysNotDone)
{
    auto* texture = new DownloadHandlerTexture(false);
    texture->OnCompleteContent();
    EXPECT_FALSE(texture->IsDone());
    EXPECT_EQ(texture->GetTexture(), nullptr);
    texture->Release();
}

// Dropped bytes are still answered as taken, 3 of 3, while the received count stays 0. An answer
// of 0 would look like the refusal in the next test.
TEST(DownloadHandlerAssetBundleTest, ServedStateDropsOfferedBytes)
{
    auto* bundle = new DownloadHandlerAssetBundle("http://example.invalid/b", 0);
    EXPECT_EQ(bundle->GetStreamState(), 0);
    // Not started yet: not streaming, so the bytes are dropped.
    EXPECT_EQ(bundle->ReceiveData("abc", 3), 3u);
    EXPECT_EQ(bundle->GetReceived(), 0u);
    EXPECT_EQ(bundle->GetData(), nullptr);
    bundle->Release();
}

// The stream state goes from 0 to 1 in Prepare and to -1 once the feed is refused. From there it
// does not recover: later data is answered with 0, and completion leaves the state at -1.
TEST(DownloadHandlerAssetBundleTest, ARefusedFeedLogsAndRefusesFurtherData)
{
    auto* bundle = new DownloadHandlerAssetBundle("http://example.invalid/b", 0);
    EXPECT_EQ(bundle->Prepare(), 0);
    EXPECT_EQ(bundle->GetStreamState(), 1);
    // The capture has to exist before the garbage is fed, since the error is logged during that
    // ReceiveData call.
    LogCapture log;
    const std::string garbage(64, 'z');
    EXPECT_EQ(bundle->ReceiveData(garbage.data(), uint32_t(garbage.size())), 0u);
    EXPECT_EQ(bundle->GetStreamState(), -1);
    EXPECT_TRUE(log.Contains("Error while downloading Asset Bundle: ")) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(bundle->ReceiveData("more", 4), 0u);
    bundle->OnCompleteContent();
    EXPECT_EQ(bundle->GetStreamState(), -1);
    bundle->Release();
}

// An IFile that records every call and answers with fixed values.
class RecordingFile : public IFile
{
public:
    // One entry per call, in order and with its arguments, so a test can compare the whole
    // sequence at once.
    std::vector<std::string> calls;
    // What Close answers; set to false to see whether a failure reaches the adapter's caller.
    bool closeResult = true;

    bool IsOpen() const override { return true; }
    bool Close() override
    {
        calls.push_back("Close");
        return closeResult;
    }
    // The two reads and two writes report the counts 1 to 4, so a call forwarded to the wrong
    // method shows in its count too. The buffer is left untouched.
    bool ReadAt(uint64_t position, uint64_t size, void*, uint64_t& bytesRead) override
    {
        calls.push_back("ReadAt " + std::to_string(position) + " " + std::to_string(size));
        bytesRead = 1;
        return true;
    }
    bool Read(uint64_t size, void*, uint64_t& bytesRead) override
    {
        calls.push_back("Read " + std::to_string(size));
        bytesRead = 2;
        return true;
    }
    // Fails and still reports a count, which shows that the adapter passes on both the result and
    // the 3.
    bool WriteAt(uint64_t position, uint64_t size, const void*, uint64_t& bytesWritten) override
    {
        calls.push_back("WriteAt " + std::to_string(position) + " " + std::to_string(size));
        bytesWritten = 3;
        return false;
    }
    bool Write(uint64_t size, const void*, uint64_t& bytesWritten) override
    {
        calls.push_back("Write " + std::to_string(size));
        bytesWritten = 4;
        return true;
    }
    bool Seek(int64_t offset, FileOrigin origin) override
    {
        // The origin is recorded as its number; the adapter test expects 2 for kFileOriginCurrent.
        calls.push_back("Seek " + std::to_string(offset) + " " + std::to_string(int(origin)));
        return true;
    }
    uint64_t GetPosition() override
    {
        calls.push_back("GetPosition");
        return 77;
    }
    bool SetLength(uint64_t length) override
    {
        calls.push_back("SetLength " + std::to_string(length));
        return false;
    }
    uint64_t GetLength() override
    {
        calls.push_back("GetLength");
        return 99;
    }
};

// Creating the entry only ties the adapter to the file. Open is what puts the file into
// entry.file, and the operations reach it from there.
TEST(IFileAdapterTest, EveryOperationForwardsToTheFile)
{
    RecordingFile file;
    // The file lives on the stack, so it is passed as not owned; an owning adapter would free it
    // on close.
    FileSystemEntry entry = CreateIFileAdapterEntry(kMemTempAlloc, &file, false);
    FileAccessorHandler* adapter = entry.accessor;
    ASSERT_NE(adapter, nullptr);
    char unopened[4] = {};
    // Starts at 9 so that the 0 below proves the failed read wrote the count.
    uint64_t none = 9;
    // Before open the entry has no file to forward to.
    EXPECT_FALSE(adapter->ReadAt(entry, 0, 4, unopened, none));
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(adapter->GetLength(entry), 0u);
    EXPECT_TRUE(file.calls.empty());
    EXPECT_TRUE(adapter->Open(entry, kFilePermissionReadWrite, 0));
    EXPECT_EQ(entry.file, &file);
    char buffer[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(adapter->ReadAt(entry, 5, 6, buffer, count));
    EXPECT_EQ(count, 1u);
    EXPECT_TRUE(adapter->Read(entry, 7, buffer, count));
    EXPECT_EQ(count, 2u);
    EXPECT_FALSE(adapter->WriteAt(entry, 1, 2, buffer, count));
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(adapter->Write(entry, 3, buffer, count));
    EXPECT_EQ(count, 4u);
    EXPECT_TRUE(adapter->Seek(entry, -4, kFileOriginCurrent));
    EXPECT_EQ(adapter->GetPosition(entry), 77u);
    EXPECT_FALSE(adapter->SetLength(entry, 12));
    EXPECT_EQ(adapter->GetLength(entry), 99u);
    EXPECT_EQ(file.calls, (std::vector<std::string>{"ReadAt 5 6", "Read 7", "WriteAt 1 2", "Write 3", "Seek -4 2",
                                                     "GetPosition", "SetLength 12", "GetLength"}));
    // Not owned: closing leaves the file to its owner.
    EXPECT_TRUE(adapter->Close(entry));
    EXPECT_EQ(entry.accessor, nullptr);
    EXPECT_EQ(entry.file, nullptr);
    // GetLength is still the last recorded call, so no Close reached the file.
    EXPECT_EQ(file.calls.back(), "GetLength");
}

// A memory file that counts the live ones.
class CountedMemoryFile : public MemoryFile
{
public:
    // Static, so it can still be read after the file itself is gone.
    static inline int s_Live = 0;
    CountedMemoryFile() : MemoryFile(kMemFile, nullptr, kFilePermissionReadWrite) { ++s_Live; }
    ~CountedMemoryFile() override { --s_Live; }
};

TEST(IFileAdapterTest, ClosingAnOwnedMemoryFileFreesIt)
{
    // The entry below takes ownership, so the test must not free the file. Both use the label
    // kMemFile.
    auto* file = KavelNew<CountedMemoryFile>(kMemFile);
    uint64_t written = 0;
    ASSERT_TRUE(file->Write(5, "hello", written));
    FileSystemEntry entry = CreateIFileAdapterEntry(kMemFile, file, true);
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFilePermissionRead));
        char buffer[5];
        uint64_t got = 0;
        // ReadAt names its own position, so it does not matter that the write above moved the
        // file's position to 5.
        ASSERT_TRUE(accessor.ReadAt(0, 5, buffer, got));
        EXPECT_EQ(std::string(buffer, got), "hello");
        EXPECT_EQ(CountedMemoryFile::s_Live, 1);
        EXPECT_TRUE(accessor.Close());
    }
    // The count drops through the accessor's Close; nothing in the test deletes the file.
    EXPECT_EQ(CountedMemoryFile::s_Live, 0);
}

// The adapter passes on the file's own result, yet the entry is cleared even when Close answers
// false, so the close cannot be tried again through the entry.
TEST(IFileAdapterTest, ClosingAnOwnedFileAnswersTheFilesCloseResult)
{
    for (const bool closeResult : {true, false})
    {
        auto* file = KavelNew<RecordingFile>(kMemFile);
        file->closeResult = closeResult;
        FileSystemEntry entry = CreateIFileAdapterEntry(kMemFile, file, true);
        FileAccessorHandler* adapter = entry.accessor;
        ASSERT_TRUE(adapter->Open(entry, kFilePermissionRead, 0));
        EXPECT_EQ(adapter->Close(entry), closeResult);
        EXPECT_EQ(entry.accessor, nullptr);
    }
}
} // namespace
