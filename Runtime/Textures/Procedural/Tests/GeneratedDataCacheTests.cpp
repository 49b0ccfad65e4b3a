/*
 * Checks that computed texture outputs survive a round trip through an on-disk cache, and that
 * damaged or outdated cache data is refused. The fixture describes a material with two outputs,
 * makes pixels for them and points the cache at a temporary folder. WriteGeneratedCache then turns
 * the results into one file per output, and ReadGeneratedCache turns the files back into results
 * keyed by texture ID. The material's flags steer both directions, so the tests change them
 * between calls. The last test leaves out the disk and hands altered bytes straight to
 * ParseCacheFile.
 */
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Procedural/GeneratedDataCache.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Two RGBA32 outputs of a material that loads from the cache.
class GeneratedCache : public ::testing::Test
{
protected:
    GeneratedCache()
    {
        // The root has to be set before the index is read, so that the cache folder falls inside
        // the sandbox. The destructor resets it because the setting outlives the fixture.
        SetApplicationRootFolder(sandbox.path());
        ReadCacheIndex(cache, "Shared", false);
        job.loadingBehavior = kProceduralLoadGenerateCached;
        job.hash.bytes[0] = 3;
        for (uint32_t i = 0; i < 2; ++i)
        {
            ProceduralTextureParameters output;
            output.textureID = InstanceID(100 + i);
            // The package UID is the upper half, so the outputs have UIDs 7 and 8. Reads report
            // these numbers and the file names carry them.
            output.substanceTextureUID = uint64_t(7 + i) << 32;
            output.engineFormat = kTexFormatRGBA32;
            job.outputs.push_back(output);
            // 4 x 2 with its chain: 8 + 2 + 1 pixels.
            pixels[i].resize(11 * 4);
            // The factor differs per output, 3 and 4, so files swapped between the outputs would
            // fail the comparison.
            for (size_t b = 0; b < pixels[i].size(); ++b)
                pixels[i][b] = uint8_t(b * (i + 3));
            ProceduralOutputResult r;
            r.pixels = pixels[i].data();
            r.width = 4;
            r.height = 2;
            r.mipCount = 0;
            results[output.textureID] = r;
        }
    }
    std::string Folder() { return cache.GetFolder(CacheFolderName(job), 0); }
    std::string FilePath(size_t i) { return CacheFilePath(Folder(), job.outputs[i]); }
    std::vector<std::string> Listed()
    {
        std::vector<std::string> names;
        int64_t time = 0;
        ReadFolderInfo(Folder(), &time, &names);
        return names;
    }
    bool Read(ProceduralResultMap& out, std::set<uint32_t>& uids)
    {
        bool all = ReadGeneratedCache(job, cache, out, uids);
        // Pixels that a read hands over must be freed by the caller, even when the read as a whole
        // returns false. The map has to be empty on entry, since an entry left from an earlier
        // call would be recorded, and later freed, twice.
        for (auto& entry : out)
            owned.push_back(entry.second.pixels);
        return all;
    }
    ~GeneratedCache() override;

    RuntimeForTest runtime;
    FileSystemScope scope;
    TempFolder sandbox;
    Cache cache;
    ProceduralMaterialData job;
    std::vector<uint8_t> pixels[2];
    ProceduralResultMap results;
    std::vector<uint8_t*> owned;
};

GeneratedCache::~GeneratedCache()
{
    for (uint8_t* p : owned)
        FreeSubstanceMemory(p);
    SetApplicationRootFolder("");
}

// Hash bytes are joined without padding: 0x0A gives "10", 0xFF gives "255" and the 14 zero bytes
// give one "0" each. The file name takes only the upper half of the UID, read as unsigned, so
// 4000000000 stays positive and the lower 5 is dropped.
TEST(GeneratedCacheNames, FolderIsTheHashBytesInDecimal)
{
    ProceduralMaterialData job;
    job.hash.bytes[0] = 0x0A;
    job.hash.bytes[1] = 0xFF;
    EXPECT_EQ("10255" + std::string(14, '0'), CacheFolderName(job));
    ProceduralTextureParameters output;
    output.substanceTextureUID = (uint64_t(4000000000u) << 32) | 5;
    EXPECT_EQ("f/4000000000.cache", CacheFilePath("f", output));
}

TEST_F(GeneratedCache, WrittenOutputsReadBackWhole)
{
    WriteGeneratedCache(job, cache, results, {});
    EXPECT_TRUE(job.flags & kProceduralCacheWritten);
    EXPECT_EQ((std::vector<std::string>{FilePath(0), FilePath(1)}), Listed());

    ProceduralResultMap out;
    std::set<uint32_t> uids;
    EXPECT_TRUE(Read(out, uids));
    EXPECT_EQ((std::set<uint32_t>{7, 8}), uids);
    ASSERT_EQ(2u, out.size());
    for (uint32_t i = 0; i < 2; ++i)
    {
        const ProceduralOutputResult& r = out[InstanceID(100 + i)];
        EXPECT_EQ(4, r.width);
        EXPECT_EQ(2, r.height);
        EXPECT_EQ(0, r.mipCount);
        EXPECT_EQ(0, std::memcmp(pixels[i].data(), r.pixels, pixels[i].size())) << i;
    }

    // Written once until the flag clears: a deleted file stays deleted.
    DeleteFileOrDirectory(FilePath(1).c_str());
    WriteGeneratedCache(job, cache, results, {});
    EXPECT_FALSE(FileExists(FilePath(1).c_str()));
    job.flags &= ~kProceduralCacheWritten;
    // The last argument lists the UIDs the cache already holds. With 7 in it, just the file of UID
    // 8 is written.
    WriteGeneratedCache(job, cache, results, {7});
    EXPECT_TRUE(FileExists(FilePath(1).c_str())) << "only the output the cache lacked";
}

TEST_F(GeneratedCache, BadFilesAreDeletedAndLeftToCompute)
{
    WriteGeneratedCache(job, cache, results, {});
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, FilePath(1).c_str()));
    text += '\0';
    ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), FilePath(1).c_str()));

    ProceduralResultMap out;
    std::set<uint32_t> uids;
    EXPECT_FALSE(Read(out, uids));
    EXPECT_EQ(1u, out.size()) << "what was read is still handed over";
    EXPECT_EQ((std::set<uint32_t>{7}), uids);
    EXPECT_FALSE(FileExists(FilePath(1).c_str()));
    EXPECT_EQ(std::vector<std::string>{FilePath(0)}, Listed());

    // With the last file gone the folder goes too.
    DeleteFileOrDirectory(FilePath(0).c_str());
    out.clear();
    EXPECT_FALSE(Read(out, uids));
    EXPECT_FALSE(DirectoryExists(Folder().c_str()));
}

TEST_F(GeneratedCache, StaleOrUncachedMaterialsNeitherReadNorWrite)
{
    struct Case
    {
        int32_t behaviour;
        uint32_t flags;
    };
    for (const Case& c : {Case{kProceduralLoadGenerateCached, kProceduralCacheStale}, Case{kProceduralLoadGenerate, 0u}})
    {
        job.loadingBehavior = c.behaviour;
        job.flags = c.flags;
        WriteGeneratedCache(job, cache, results, {});
        EXPECT_FALSE(FileExists(FilePath(0).c_str())) << c.behaviour;
        EXPECT_FALSE(job.flags & kProceduralCacheWritten);
    }
    job.loadingBehavior = kProceduralLoadIdleCached;
    job.flags = 0;
    // Files are written before the stale flag goes on. Under the flag the write would leave none,
    // as the first case shows, and the read would come back empty for that reason alone.
    WriteGeneratedCache(job, cache, results, {});
    job.flags = kProceduralCacheStale;
    ProceduralResultMap out;
    std::set<uint32_t> uids;
    EXPECT_FALSE(Read(out, uids));
    EXPECT_TRUE(out.empty());
}

TEST_F(GeneratedCache, FileSizesMustAgreeWithTheirDescription)
{
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeCacheFile(job.outputs[0], results[100], good));
    auto u32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            f[at + i] = uint8_t(v >> (8 * i));
    };
    // The block behind the 20-byte header has its length at offset 12. The "block cut short" case
    // lowers that field by 2 along with the file, so the lengths agree and the damage shows only
    // inside the block.
    const uint32_t c = uint32_t(good.size() - 20);
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"as written", [](std::vector<uint8_t>&) {}, true},
        {"magic", [](std::vector<uint8_t>& f) { f[3] = 0; }, false},
        {"one byte longer", [](std::vector<uint8_t>& f) { f.push_back(0); }, false},
        {"one byte shorter", [](std::vector<uint8_t>& f) { f.pop_back(); }, false},
        {"size below the chain", [&](std::vector<uint8_t>& f) { u32(f, 16, 11 * 4 - 4); }, false},
        {"size above the chain", [&](std::vector<uint8_t>& f) { u32(f, 16, 11 * 4 + 4); }, false},
        {"one level described", [](std::vector<uint8_t>& f) { f[10] = 1; }, false},
        {"more levels than the chain has", [&](std::vector<uint8_t>& f) {
             // The real chain has 3 levels in 44 bytes, and 41 further levels of one 4-byte pixel
             // make 44 levels in 208 bytes. The size therefore fits the level count, and only the
             // length of the chain gives the file away.
             f[10] = 44;
             u32(f, 16, 11 * 4 + 41 * 4);
         }, false},
        {"hostile size", [&](std::vector<uint8_t>& f) {
             f[4] = 0xFF, f[5] = 0xFF, f[6] = 0xFF, f[7] = 0xFF, f[10] = 1;
             u32(f, 16, 0xFFFFFFFCu);
         }, false},
        {"no pixels", [&](std::vector<uint8_t>& f) { f[4] = 0, f[5] = 0; }, false},
        {"block cut short", [&](std::vector<uint8_t>& f) { f.resize(f.size() - 2); u32(f, 12, c - 2); }, false},
    };
    for (const Case& k : cases)
    {
        std::vector<uint8_t> file = good;
        k.change(file);
        ProceduralOutputResult r;
        const bool parsed = ParseCacheFile(file.data(), file.size(), r);
        EXPECT_EQ(k.valid, parsed) << k.name;
        // A successful parse allocates the pixels and passes them to the caller; after a refusal
        // there is nothing to free.
        if (parsed)
        {
            EXPECT_EQ(4, r.width) << k.name;
            FreeSubstanceMemory(r.pixels);
        }
    }
}
} // namespace
