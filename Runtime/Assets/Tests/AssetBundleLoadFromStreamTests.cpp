/*
 * Exercises the operation that takes an asset bundle in pieces, converts it and leaves it either
 * in the on-disk cache or in a memory folder. The usual path is to create an operation with the
 * helpers, feed it bytes, call Finish, and then check the data folder, result code, message and
 * progress. Some tests go on to the preload queue to integrate the bundle. The cache, its folders
 * and the log outlive a single operation, so table-driven tests undo their changes before the next
 * row runs.
 */
#include "Runtime/Assets/AssetBundleLoadFromStream.h"
#include "Runtime/Assets/Tests/StreamBundleTestSupport.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace streambundle;

namespace
{
// Lets a unique_ptr own an operation that is reference counted. It gives back two references, so a
// test hands out the raw pointer with get() and never calls Release itself.
struct StreamLoadReleaser
{
    void operator()(AssetBundleLoadFromStreamAsyncOperation* operation) const
    {
        operation->Release();
        operation->Release();
    }
};
using StreamLoadPtr = std::unique_ptr<AssetBundleLoadFromStreamAsyncOperation, StreamLoadReleaser>;

// An empty entry name sends the output to memory instead of the cache, and a crc of 0 turns the
// check off. Everything is set before the first Feed, because that call creates the converter.
StreamLoadPtr NewStreamLoad(const std::string& url, const std::string& entry, bool threaded = false,
                            uint32_t crc = 0)
{
    StreamLoadPtr operation(new AssetBundleLoadFromStreamAsyncOperation(url));
    operation->SetCacheEntryName(entry);
    operation->SetThreadedConversion(threaded);
    operation->SetCRC(crc);
    return operation;
}

// Feeds the bytes from `from` on in pieces; false when a piece is refused.
bool StreamLoadFeed(AssetBundleLoadFromStreamAsyncOperation& operation, const Bytes& bytes, size_t piece,
                    size_t from = 0, size_t to = SIZE_MAX)
{
    // The default end, SIZE_MAX, is cut down to the real size here. A start at or past the end
    // feeds nothing and returns true.
    to = std::min(to, bytes.size());
    // The last piece is shortened to what is left: 10000 bytes in pieces of 4000 go in as 4000,
    // 4000 and 2000. The piece size must not be 0, or the loop would never advance.
    for (size_t at = from; at < to; at += piece)
        if (!operation.Feed(bytes.data() + at, std::min(piece, to - at)))
            return false;
    return true;
}

// The CRC-32 the converter computes of the uncompressed data.
uint32_t StreamLoadDataCrc(const Bytes& archive)
{
    // The archive has to be a real file for the probe to open it, and the temporary folder lives
    // until the function has returned the value.
    TempFolder folder;
    const std::string path = folder / "a";
    EXPECT_TRUE(archivebuilder::WriteFile(path, archive));
    AssetBundleLoadFromAsyncOperation probe(path);
    EXPECT_EQ(probe.OpenArchive(path), 0);
    return probe.ComputeArchiveCRC();
}
} // namespace

class StreamLoadTest : public StreamBundleTest
{
protected:
    // Finished entries end up here, one folder per entry name. Downloads in progress sit in the
    // sibling Temp folder instead.
    std::string CacheFolder() const { return m_Folder / "Library/KavelCache/Shared"; }
};

TEST_F(StreamLoadTest, ConvertsIntoTheCacheOrIntoMemoryAndLoads)
{
    const struct
    {
        const char* name;
        uint32_t compression;
        const char* entry;
        bool threaded;
        // True when the output blocks are expected to be compressed anew rather than copied as
        // they came.
        bool recompressed;
    } cases[] = {
        {"lzma into cache", archivebuilder::kLzma, "entry-a", false, true},
        {"lz4 copied into cache", archivebuilder::kLz4, "entry-b", true, false},
        {"raw copied into memory", archivebuilder::kRaw, "", true, false},
        {"lzma into memory", archivebuilder::kLzma, "", false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The name differs per row, for example "slentry-a" for the first and "sr" for the raw
        // one, so no two rows load the same bundle. The leading "s" is what the memory folder
        // check below looks for.
        const Bytes bundle = StreamBundle(std::string("s") + c.name[0] + c.entry, c.compression);
        StreamLoadPtr operation = NewStreamLoad("http://host/b.bundle", c.entry, c.threaded);
        ASSERT_TRUE(StreamLoadFeed(*operation, bundle, 4000));
        ASSERT_TRUE(operation->Finish()) << operation->GetErrorMessage();
        // Finish is final: after it succeeds, both more data and a second Finish are refused.
        EXPECT_FALSE(operation->Feed(bundle.data(), 10));
        EXPECT_FALSE(operation->Finish());

        const std::string folder = operation->GetDataFolder();
        // The first character decides the case: an empty entry name has only its terminator there,
        // which counts as false.
        const std::string cached = *c.entry ? CacheFolder() + "/" + c.entry : "";
        if (*c.entry)
        {
            EXPECT_EQ(folder, cached);
            std::vector<std::string> names;
            int64_t time = 0;
            EXPECT_TRUE(ReadFolderInfo(folder, &time, &names));
            EXPECT_EQ(names, std::vector<std::string>{"__data"});
            // The operation is still alive, so its entry counts as in use even though the lock
            // file is already gone.
            EXPECT_TRUE(GetCachingManager().GetCurrentCache().IsFolderInUse(folder));
            EXPECT_FALSE(FileExists((folder + "/__lock").c_str()));
        }
        else
            EXPECT_EQ(folder.rfind("mem:/CAB-s", 0), 0u) << folder;

        // A separate reader opens the converted file, so the block layout is checked without
        // relying on the operation's own view of it.
        ArchiveStorageReader output;
        ASSERT_EQ(output.Initialize((folder + "/__data").c_str(), 0), 0);
        for (const ArchiveStorageBlock& block : output.GetBlocks())
        {
            // Lzma input is written again with compression value 2, while lz4 and raw blocks keep
            // the value they arrived with.
            EXPECT_EQ(block.flags & kArchiveBlockCompressionMask, c.recompressed ? 2u : uint32_t(c.compression));
            // The last block holds the remainder and may be shorter, so it is left out of the size
            // check.
            if (c.recompressed && &block != &output.GetBlocks().back())
            {
                EXPECT_EQ(block.uncompressedSize, 131072u);
            }
        }
        output.CloseFile();

        // Conversion accounts for progress up to 0.9; the rest is reached only once the queued
        // operation has been integrated.
        EXPECT_FLOAT_EQ(operation->GetProgress(), 0.9f);
        GetPreloadManager().AddToQueue(operation.get());
        Integrate(*operation);
        EXPECT_NE(operation->GetAssetBundleInstanceID(), 0) << operation->GetErrorMessage();
        EXPECT_FLOAT_EQ(operation->GetProgress(), 1.0f);
        bundletestfiles::UnloadBundlesLeftLoaded();
        if (!*c.entry)
        {
            // The memory folder lasts as long as the operation. The path was copied into a local
            // string earlier, so it can still be used after the reset.
            operation.reset();
            EXPECT_FALSE(DirectoryExists(folder.c_str()));
        }
    }
}

TEST_F(StreamLoadTest, HoldsTheLockWhileWritingAndReportsProgress)
{
    // A copy counts progress byte by byte.
    const Bytes bundle = StreamBundle("lock", archivebuilder::kLz4);
    // Unthreaded, so the progress and lock checks between feeds see a settled state.
    StreamLoadPtr operation = NewStreamLoad("lock.bundle", "entry-lock");
    EXPECT_EQ(operation->GetArchiveSize(), 0u);
    // A feed without data only creates the converter.
    EXPECT_TRUE(operation->Feed(nullptr, 0));
    EXPECT_FLOAT_EQ(operation->GetProgress(), 0.0f);
    ASSERT_TRUE(StreamLoadFeed(*operation, bundle, 1000, 0, bundle.size() / 2));
    // Only half of the bytes have arrived, yet the full size is known, so it comes from the data
    // already read and not from a count of fed bytes.
    EXPECT_EQ(operation->GetArchiveSize(), bundle.size());
    // Taken before Finish, because a finished entry moves out of this temporary folder and the
    // last check needs the old path.
    const std::string folder = operation->GetDataFolder();
    EXPECT_EQ(folder.rfind(m_Folder / "Library/KavelCache/Temp/", 0), 0u) << folder;
    EXPECT_TRUE(IsFileLocked((folder + "/__lock").c_str()));
    const float partial = operation->GetProgress();
    EXPECT_GT(partial, 0.0f);
    EXPECT_LT(partial, 0.9f);
    // Starts at the same halved size where the first call stopped, so no byte is skipped or sent
    // twice, even for an odd size.
    ASSERT_TRUE(StreamLoadFeed(*operation, bundle, 1000, bundle.size() / 2));
    ASSERT_TRUE(operation->Finish());
    EXPECT_FALSE(DirectoryExists(folder.c_str()));
}

// Each way the cache cannot take the download leaves it in memory, with one
// warning; the bundle still loads and is not cached.
TEST_F(StreamLoadTest, FallsBackToMemoryWithAWarning)
{
    const struct
    {
        const char* name;
        int setup;
        // Left empty for the last row, whose text contains the destination path and is put
        // together inside the loop.
        const char* warning;
    } cases[] = {
        {"no room", 0, "Not enough space in cache to write file."},
        {"no temporary folder", 1, "Couldn't create temporary cache directory '"},
        {"old entry stays", 2, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        Cache& cache = GetCachingManager().GetCurrentCache();
        const std::string temp = m_Folder / "Library/KavelCache/Temp";
        const std::string destination = CacheFolder() + "/entry-fallback";
        // Claims the old entry's folder and refuses to delete it.
        StubHandler stuck("stuck", destination);
        // The handler only takes effect in the row that mounts it; in the others it is never
        // consulted.
        stuck.directories.insert(destination);
        stuck.existing.insert(destination);
        stuck.answers["Exists"] = true;
        const std::string warning =
            c.setup == 2 ? FormatString("Couldn't remove existing cached file '%s'.", destination.c_str()) : c.warning;
        // A maximum of 100 bytes is far below the size of the bundle, so the cache has no room for
        // it.
        if (c.setup == 0)
            cache.SetMaximum(100);
        else if (c.setup == 2)
            ASSERT_TRUE(GetFileSystem()->MountHandler(&stuck));
        else
        {
            ASSERT_FALSE(GetCachingFolder("Shared", kCachingFolderCreate).empty());
            // The folder must go first so that a plain file can take its name. With a file in that
            // place, no temporary folder can be created under it.
            DeleteFileOrDirectory(temp.c_str());
            ASSERT_TRUE(WriteBytesToFile("x", 1, temp.c_str()));
        }
        const Bytes bundle = StreamBundle(std::string("fb") + char('0' + c.setup), archivebuilder::kLz4);
        StreamLoadPtr operation = NewStreamLoad("fallback.bundle", "entry-fallback");
        ASSERT_TRUE(StreamLoadFeed(*operation, bundle, 65536));
        // The result is kept and asserted only after the handler is unmounted. A failing ASSERT
        // returns from the test at once, which would leave the file system pointing at a destroyed
        // local object.
        const bool finished = operation->Finish();
        if (c.setup == 2)
            GetFileSystem()->UnmountHandler(&stuck);
        ASSERT_TRUE(finished);
        EXPECT_EQ(operation->GetDataFolder().rfind("mem:/", 0), 0u);
        // The emptied entry name is how a caller can tell that the bundle did not go into the
        // cache.
        EXPECT_TRUE(operation->GetCacheEntryName().empty());
        EXPECT_EQ(m_Log.Count(warning), 1);
        EXPECT_FALSE(DirectoryExists((CacheFolder() + "/entry-fallback").c_str()));
        // The limit and the file standing in for the Temp folder would otherwise carry over into
        // the next row.
        cache.SetMaximum(kCacheUnlimitedBytes);
        DeleteFileOrDirectory(temp.c_str());
    }
}

TEST_F(StreamLoadTest, FailuresSetTheirCodeAndText)
{
    const Bytes good = StreamBundle("codes", archivebuilder::kLzma);
    const Bytes copied = StreamBundle("codes", archivebuilder::kLz4);
    // Computed from uncompressed data, so the value from the lzma bundle also serves for the lz4
    // copy with the same content.
    const uint32_t crc = StreamLoadDataCrc(good);
    // A crc of 0 would switch the check off and leave the mismatch rows without a meaningful
    // reference value.
    ASSERT_NE(crc, 0u);
    const Bytes noSerialized = StreamBundle("codes", archivebuilder::kLzma, 1000, 0);
    const Bytes notArchive(64, 'z');
    const Bytes truncated(good.begin(), good.begin() + good.size() / 2);
    const std::string url = "u.bundle";
    const std::string cacheFolder = CacheFolder();
    // Flipping the lowest bit guarantees a value that differs from the real one, for example 0x10
    // becomes 0x11.
    const std::string crcText =
        FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle 'u.bundle'",
                     crc ^ 1u, crc);

    // What is spoiled between the last Feed and Finish, so that the failure comes from the closing
    // steps and not from the conversion.
    enum StreamLoadBreak
    {
        kNothing,
        kInfoIsAFolder,
        kCacheFolderIsAFile,
        kDestinationExists,
    };
    const struct
    {
        const char* name;
        const Bytes* bytes;
        uint32_t crc;
        const char* entry;
        StreamLoadBreak breakBeforeFinish;
        AssetBundleLoadResult code;
        // Used as a format string with the data folder as its argument. Rows containing %s get the
        // temporary path filled in, and the others come out unchanged.
        std::string text;
    } cases[] = {
        {"no serialized file", &noSerialized, 0, "", kNothing, kAssetBundleLoadResultNotAnAssetBundle,
         "The 'u.bundle' file is not a valid AssetBundle."},
        {"not an archive", &notArchive, 0, "", kNothing, kAssetBundleLoadResultDecompressFailed,
         "Failed to decompress data for the AssetBundle 'u.bundle'."},
        {"truncated", &truncated, 0, "", kNothing, kAssetBundleLoadResultDecompressFailed,
         "Failed to decompress data for the AssetBundle 'u.bundle'."},
        {"crc of recompressed data", &good, crc ^ 1u, "", kNothing, kAssetBundleLoadResultInvalidCRC, crcText},
        {"crc of a copy at open", &copied, crc ^ 1u, "", kNothing, kAssetBundleLoadResultInvalidCRC, crcText},
        {"info not writable", &good, 0, "e-info", kInfoIsAFolder, kAssetBundleLoadResultCacheInitFailed,
         "Couldn't write cache header file when caching AssetBundle 'u.bundle'."},
        {"cache folder gone", &good, 0, "e-gone", kCacheFolderIsAFile, kAssetBundleLoadResultCacheInitFailed,
         "Couldn't create cache folder '%s' when caching AssetBundle 'u.bundle'."},
        {"destination taken", &good, 0, "e-taken", kDestinationExists, kAssetBundleLoadResultCacheInitFailed,
         "Couldn't move cache data '%s' into place '" + cacheFolder + "/e-taken' when caching AssetBundle "
                                                                      "'u.bundle'."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        StreamLoadPtr operation = NewStreamLoad(url, c.entry, false, c.crc);
        // Bad data may be refused during feeding or only at Finish. Both are accepted, as long as
        // the code and text match.
        const bool fed = StreamLoadFeed(*operation, *c.bytes, 4096);
        // Read before anything is broken, since the expected messages name the temporary folder.
        std::string folder = operation->GetDataFolder();
        switch (c.breakBeforeFinish)
        {
        case kNothing:
            break;
        case kInfoIsAFolder:
            // A folder with the name of the header file keeps that file from being written.
            ASSERT_TRUE(CreateDirectory((folder + "/__info").c_str()));
            break;
        case kCacheFolderIsAFile:
            // Only the Shared folder is replaced by a file. The download in Temp stays intact, so
            // the first thing to fail is creating the destination's parent.
            DeleteFileOrDirectory(cacheFolder.c_str());
            ASSERT_TRUE(WriteBytesToFile("x", 1, cacheFolder.c_str()));
            break;
        case kDestinationExists:
            // Created after feeding, so that it is the move at the end that finds the place
            // occupied.
            ASSERT_FALSE(GetCachingFolder("Shared/e-taken", kCachingFolderCreate).empty());
            break;
        }
        if (fed)
        {
            EXPECT_FALSE(operation->Finish());
        }
        EXPECT_EQ(operation->GetResult(), c.code);
        EXPECT_EQ(operation->GetErrorMessage(), FormatString(c.text.c_str(), folder.c_str()));
        EXPECT_TRUE(operation->IsDone());
        EXPECT_EQ(operation->GetArchive(), nullptr);
        EXPECT_FALSE(operation->Feed(good.data(), 100));
        if (c.breakBeforeFinish == kCacheFolderIsAFile)
        {
            // The next row needs a real folder at this path again.
            ASSERT_TRUE(DeleteFileOrDirectory(cacheFolder.c_str()));
        }
    }
}

TEST_F(StreamLoadTest, CacheHitRenewsTheEntryAndDamagedEntriesAreDeleted)
{
    const Bytes bundle = StreamBundle("hit", archivebuilder::kLzma);
    {
        // The inner scope releases the download, so that the entry is no longer in use when the
        // test ages it.
        StreamLoadPtr download = NewStreamLoad("hit.bundle", "entry-hit");
        ASSERT_TRUE(StreamLoadFeed(*download, bundle, 65536));
        ASSERT_TRUE(download->Finish());
    }
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = CacheFolder() + "/entry-hit";
    // Far enough in the past for a renewed time to be clearly greater, even when the test runs
    // within a single second.
    const int64_t old = GetCachingTimeNow() - 1000;
    // The time is kept both in the entry's info file and in the cache's index, so both are set
    // back; a hit has to renew them together.
    ASSERT_GT(WriteFolderInfo(folder, {"__data"}, old), 0u);
    cache.UpdateFolderTime(folder, old);
    EXPECT_FALSE(cache.IsFolderInUse(folder));

    StreamLoadPtr hit = NewStreamLoad("hit.bundle", "entry-hit");
    ASSERT_TRUE(hit->TryLoadFromCache());
    int64_t time = 0;
    std::vector<std::string> names;
    ASSERT_TRUE(ReadFolderInfo(folder, &time, &names));
    EXPECT_GT(time, old);
    for (const CacheIndexEntry& entry : cache.GetIndexEntries())
    {
        if (entry.path == folder)
        {
            EXPECT_EQ(entry.time, time);
        }
    }
    EXPECT_TRUE(cache.IsFolderInUse(folder));
    GetPreloadManager().AddToQueue(hit.get());
    Integrate(*hit);
    EXPECT_FLOAT_EQ(hit->GetProgress(), 1.0f);
    bundletestfiles::UnloadBundlesLeftLoaded();
    // Gives up the hold on the entry before the rows below damage and delete the same folder.
    hit.reset();

    // A stale or damaged entry is deleted and the operation can still download.
    const struct
    {
        const char* name;
        // Null means no download is made at all, and an empty string means the entry is stored but
        // left undamaged.
        const char* damagedFile;
        uint32_t crc;
    } cases[] = {
        {"info missing", "__info", 0},
        {"data damaged", "__data", 0},
        {"other crc", "", 0x1234u},
        {"no entry", nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.damagedFile != nullptr)
        {
            StreamLoadPtr download = NewStreamLoad("hit.bundle", "entry-hit");
            ASSERT_TRUE(StreamLoadFeed(*download, bundle, 65536));
            ASSERT_TRUE(download->Finish());
            const std::string damaged = folder + "/" + c.damagedFile;
            if (*c.damagedFile)
                DeleteFileOrDirectory(damaged.c_str());
            // The file was just deleted and is now written again with a valid-looking start. The
            // length of 15 is given explicitly because the text contains a zero byte: 7 letters,
            // the zero and 7 more letters.
            if (std::string(c.damagedFile) == "__data")
            {
                ASSERT_TRUE(WriteBytesToFile("KavelFS\0garbage", 15, damaged.c_str()));
            }
        }
        // In the crc row the stored entry is intact, and only the requested crc of 0x1234 makes it
        // unusable.
        StreamLoadPtr miss = NewStreamLoad("hit.bundle", "entry-hit", false, c.crc);
        EXPECT_FALSE(miss->TryLoadFromCache());
        EXPECT_FALSE(DirectoryExists(folder.c_str()));
        // A miss is not a failure: the result stays clear, and the Feed that follows is accepted.
        EXPECT_EQ(miss->GetResult(), kAssetBundleLoadResultNone);
        EXPECT_TRUE(miss->Feed(bundle.data(), 100));
    }
    // Without an entry name there is nothing to look up, so the attempt is turned down.
    EXPECT_FALSE(NewStreamLoad("x", "")->TryLoadFromCache());
}

// The feeder thread against the converter's worker: a bundle many input
// blocks long, fed in small pieces, converts; one the worker rejects at its
// header never leaves the feeder waiting.
TEST_F(StreamLoadTest, ThreadedConversionNeverStrandsTheFeeder)
{
    const Bytes good = StreamBundle("threaded", archivebuilder::kLzma, 1500000);
    const Bytes rejected = StreamBundle("threaded", archivebuilder::kRaw, 1500000, 0);
    const struct
    {
        const char* name;
        const Bytes* bytes;
        AssetBundleLoadResult code;
    } cases[] = {
        {"converted", &good, kAssetBundleLoadResultNone},
        {"rejected", &rejected, kAssetBundleLoadResultNotAnAssetBundle},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        StreamLoadPtr operation = NewStreamLoad("t.bundle", "", true);
        // A plain bool is enough, because the main thread reads it only after the join.
        bool finished = false;
        std::atomic<bool> feederDone{false};
        std::thread feeder(
            [&]
            {
                // Feeding stops at the first refused piece, and finished then stays false, as the
                // rejected row expects.
                if (StreamLoadFeed(*operation, *c.bytes, 3000))
                    finished = operation->Finish();
                // Set on both outcomes, because the polling loop has no timeout and ends only
                // through this flag.
                feederDone.store(true, std::memory_order_release);
            });
        // The main thread polls as scripts do.
        while (!feederDone.load(std::memory_order_acquire))
        {
            (void)operation->GetProgress();
            (void)operation->IsDone();
            std::this_thread::yield();
        }
        feeder.join();
        EXPECT_EQ(finished, c.code == kAssetBundleLoadResultNone);
        EXPECT_EQ(operation->GetResult(), c.code);
    }
}

// The memory folder is named after the downloaded bundle's first node: only
// that name's last component is used.
TEST_F(StreamLoadTest, MemoryFolderNameStaysInsideTheMemoryFileSystem)
{
    tools::BundleBuilder builder;
    const struct
    {
        const char* node;
        // The fixed part of the expected name. When the last component is empty or "..", a default
        // name takes its place.
        const char* folderPrefix;
    } cases[] = {
        {"CAB-plain", "mem:/CAB-plain"},
        {"../../outside/CAB-up", "mem:/CAB-up"},
        {"dir/..", "mem:/KavelAssetBundle"},
        {"/abs/", "mem:/KavelAssetBundle"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.node);
        const Bytes bundle = archivebuilder::BuildKavelFS({{c.node, builder.BuildSerializedFile(), 4}},
                                                          {archivebuilder::Block(archivebuilder::kLzma)},
                                                          archivebuilder::KavelFSOptions());
        StreamLoadPtr operation = NewStreamLoad("n.bundle", "");
        ASSERT_TRUE(StreamLoadFeed(*operation, bundle, 65536));
        // The folder is already there after feeding, so Finish is not needed for this check.
        const std::string folder = operation->GetDataFolder();
        EXPECT_EQ(folder.rfind(c.folderPrefix, 0), 0u) << folder;
        // A suffix of 32 characters follows the name, so "mem:/CAB-plain" with its 14 characters
        // gives a path of 46. The exact length also shows that no other part of the node's path
        // slipped in.
        EXPECT_EQ(folder.size(), std::string(c.folderPrefix).size() + 32);
        EXPECT_TRUE(DirectoryExists(folder.c_str()));
    }
}
