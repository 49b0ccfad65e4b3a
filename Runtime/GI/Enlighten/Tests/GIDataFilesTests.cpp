/*
 * Checks how GI data files are named and read, and how KavelGeoStream moves bytes through its
 * window. The tests write files with the data tool's writer, or spoil the bytes by hand, and pass
 * a folder and a hash to the reader of each kind. A reader returns whether it worked and hands
 * over an object that the caller must free with the function for that kind. A failure has to leave
 * one line in the log, with the path relative to the folder, and no live kit blocks.
 */
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/GI/Enlighten/Tests/GIDataTestSupport.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace
{
using GIBytes = std::vector<uint8_t>;

// The i / 251 term keeps the pattern from repeating every 256 bytes. Bytes 0 and 4096 are 0 and
// 16, so a read from the wrong page shows up in a comparison.
GIBytes GIPattern(size_t size)
{
    GIBytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + i / 251);
    return bytes;
}

// An ofstream does not create directories, so the parent has to be made first. The temporary
// stream closes at the end of its statement, and the file is complete when the function returns.
void GIWriteRaw(const std::string& path, const GIBytes& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
} // namespace

// The first byte of the hash names the subfolder and all 16 bytes give the 32 digits of the file
// name, in memory order: 0xab, 0xcd and a last byte of 1 start with "abcd" and end with "01".
TEST(GIDataFiles, RelativeNamesAndSolverSuffixes)
{
    const Hash128 hash = GITestHash(0xab, 0xcd);
    const std::string hex = "abcd0000000000000000000000000001";
    struct Case
    {
        const char* extension;
        std::string path;
    } cases[] = {{"rsc.neo", "ab/" + hex + ".rsc.neo"}, {"caw", "ab/" + hex + ".caw"}, {"rgb", "ab/" + hex + ".rgb"},
                 {"ecm", "ab/" + hex + ".ecm"},         {"vis", "ab/" + hex + ".vis"}};
    for (const Case& c : cases)
        EXPECT_EQ(GetGIDataRelativePath(hash, c.extension), c.path);
    // Index -1 gives the same name as 5, while 3, 6 and -2 fall to "nil".
    struct Solver
    {
        int index;
        const char* name;
    } solvers[] = {{0, "ref"}, {1, "sse"}, {3, "nil"}, {5, "neo"}, {6, "nil"}, {-2, "nil"}, {-1, "neo"}};
    for (const Solver& s : solvers)
        EXPECT_STREQ(GetGISolverName(s.index), s.name) << s.index;
    // The writer names the files the same way.
    EXPECT_EQ(gidata::RelativePathOf(hash, "iws"), "ab/" + hex + ".iws.neo");
}

TEST_F(GIDataFolderTest, ReadersLoadEveryKindWrittenByTheDataTool)
{
    const Hash128 system = GITestHash(0x12), probes = GITestHash(0x34);
    ASSERT_TRUE(gidata::WriteSystem(folder, system, gidata::MakeSmallSystem(system)));
    ASSERT_TRUE(gidata::WriteProbeSet(folder, probes, gidata::MakeProbeSet(probes, 3)));
    LogCapture log;

    Enlighten::InputWorkspace* iws = nullptr;
    Enlighten::VisibilityData* vis = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* caw = nullptr;
    Enlighten::RadSystemCore* rsc = nullptr;
    Geo::GeoRGBXTexture* rgb = nullptr;
    TexelIdMap* ecm = nullptr;
    Enlighten::RadProbeSetCore* rpc = nullptr;
    ProbeSetPositions* pos = nullptr;
    ASSERT_TRUE(ReadGIInputWorkspaceFile(iws, folder, system));
    ASSERT_TRUE(ReadGIVisibilityDataFile(vis, folder, system));
    ASSERT_TRUE(ReadGIClusterAlbedoFile(caw, folder, system));
    ASSERT_TRUE(ReadGIRadSystemCoreFile(rsc, folder, system));
    ASSERT_TRUE(ReadGIRGBXTextureFile(rgb, folder, system));
    ASSERT_TRUE(ReadGITexelIdMapFile(ecm, folder, system));
    ASSERT_TRUE(ReadGIRadProbeSetCoreFile(rpc, folder, probes));
    ASSERT_TRUE(ReadGIProbeSetPositionsFile(pos, folder, probes));
    EXPECT_TRUE(log.lines().empty());

    EXPECT_EQ(iws->m_PointCount, 4u);
    EXPECT_EQ(vis->m_Length, 4u);
    EXPECT_EQ(caw->m_ClusterCount, 1u);
    EXPECT_EQ(rsc->m_OutputWidth, 2);
    EXPECT_EQ(rgb->GetWidth(), 2);
    EXPECT_EQ(ecm->width, 4);
    EXPECT_EQ(ecm->values[15], 1);
    EXPECT_EQ(rpc->m_ProbeCount, 3u);
    ASSERT_EQ(pos->positions.size(), 3u);
    EXPECT_FLOAT_EQ(pos->positions[2].x, 2.0f);
    EXPECT_FLOAT_EQ(pos->positions[2].w, 0.5f);

    // The readers gave up ownership, so each object is freed by the function of its own kind. A
    // kit object left out here would keep the count of live blocks above zero.
    Enlighten::DeleteInputWorkspace(iws);
    Enlighten::DeleteVisibilityData(vis);
    Enlighten::DeleteClusterAlbedoWorkspaceMaterialData(caw);
    Enlighten::DeleteRadSystemCore(rsc);
    rgb->Release();
    DestroyTexelIdMap(ecm);
    Enlighten::DeleteRadProbeSetCore(rpc);
    DestroyProbeSetPositions(pos);
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

TEST_F(GIDataFolderTest, FailuresLogTheRelativePathAndLeaveNothing)
{
    const Hash128 hash = GITestHash(0x56);
    const std::string hex = "56cd0000000000000000000000000001";
    gidata::SystemFiles files = gidata::MakeSmallSystem(hash);
    // Another version of the core; a system core with a wrong magic.
    files.rsc[4] = 36;
    // Inverting the byte changes it whatever its value was. This is the one file for which the kit
    // itself is expected to send a message.
    files.caw[0] ^= 0xff;
    // A visibility length beyond the file, id map and positions likewise.
    files.vis = {0xff, 0xff, 0xff, 0x7f, 1, 2};
    // 0x10000 × 0x10000 is 2^32 texels, which is 0 in 32 bits. The size has to be worked out
    // wider, or the map would look empty and not too large for its three values.
    files.ecm = gidata::TexelIdMapBytes(0x10000, 0x10000, {1, 2, 3});
    ASSERT_TRUE(gidata::WriteSystem(folder, hash, files));
    ASSERT_TRUE(gidata::WriteFile(folder, hash, "pos", {0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}));

    struct Case
    {
        const char* extension;
        // True if the reader reports success or leaves an object in the pointer, so one
        // EXPECT_FALSE covers both. The pointer is tested after the call because || evaluates its
        // left side first.
        bool (*read)(const std::string&, const Hash128&);
        const char* kitMessage; // null: none
    } cases[] = {
        {"rsc.neo", [](const std::string& f, const Hash128& h) { Enlighten::RadSystemCore* o = nullptr; return ReadGIRadSystemCoreFile(o, f, h) || o; }, nullptr},
        {"caw", [](const std::string& f, const Hash128& h) { Enlighten::ClusterAlbedoWorkspaceMaterialData* o = nullptr; return ReadGIClusterAlbedoFile(o, f, h) || o; }, "ReadClusterAlbedoWorkspaceMaterialData failed : invalid data format"},
        {"vis", [](const std::string& f, const Hash128& h) { Enlighten::VisibilityData* o = nullptr; return ReadGIVisibilityDataFile(o, f, h) || o; }, nullptr},
        {"ecm", [](const std::string& f, const Hash128& h) { TexelIdMap* o = nullptr; return ReadGITexelIdMapFile(o, f, h) || o; }, nullptr},
        {"pos", [](const std::string& f, const Hash128& h) { ProbeSetPositions* o = nullptr; return ReadGIProbeSetPositionsFile(o, f, h) || o; }, nullptr},
    };
    std::vector<std::string> kitMessages;
    Geo::SetMessageHandler([](const char* m, void* user) { static_cast<std::vector<std::string>*>(user)->push_back(m); },
                           &kitMessages);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        kitMessages.clear();
        // A new capture for each case, so the single line counted below belongs to this read
        // alone.
        LogCapture log;
        EXPECT_FALSE(c.read(folder, hash));
        const std::string relative = "56/" + hex + "." + c.extension;
        // A file that opens but does not parse logs a warning; the file that is missing
        // altogether, below, logs an error with another text.
        EXPECT_TRUE(Has(log, kConsoleWarning, "Failed reading from: '" + relative + "'.\n"));
        EXPECT_EQ(log.lines().size(), 1u);
        if (c.kitMessage)
            EXPECT_EQ(kitMessages, std::vector<std::string>{c.kitMessage});
        else
            EXPECT_TRUE(kitMessages.empty());
    }
    // The handler was given the address of the local vector, so it must be removed before that
    // vector goes out of scope.
    Geo::SetMessageHandler(nullptr, nullptr);

    LogCapture log;
    // A made-up address that is never followed. It shows that a failed open leaves the caller's
    // pointer as it was and does not set it to null.
    Enlighten::InputWorkspace* untouched = reinterpret_cast<Enlighten::InputWorkspace*>(0x10);
    EXPECT_FALSE(ReadGIInputWorkspaceFile(untouched, folder, GITestHash(0x99)));
    EXPECT_EQ(untouched, reinterpret_cast<Enlighten::InputWorkspace*>(0x10));
    EXPECT_TRUE(Has(log, kConsoleError, "Failed opening GI file: '99/99cd0000000000000000000000000001.iws.neo'.\n"));
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

TEST_F(GIDataFolderTest, TexelIdMapAndProbePositionsLayouts)
{
    // A product of zero or less is not a failure: -1 × 5 gives a map that keeps both sizes and has
    // null values. The raw case of six bytes ends inside the second size. Three values for a 3 × 2
    // map are too few.
    struct MapCase
    {
        GIBytes bytes;
        bool ok;
        int32_t width, height;
        std::vector<int32_t> values;
    } maps[] = {
        {gidata::TexelIdMapBytes(3, 2, {1, 2, 3, 4, 5, 6}), true, 3, 2, {1, 2, 3, 4, 5, 6}},
        {gidata::TexelIdMapBytes(0, 5, {}), true, 0, 5, {}},
        {gidata::TexelIdMapBytes(-1, 5, {}), true, -1, 5, {}},
        {{1, 0, 0, 0, 1, 0}, false, 0, 0, {}},
        {gidata::TexelIdMapBytes(3, 2, {1, 2, 3}), false, 0, 0, {}},
        // 32-bit overflow of width × height × 4.
        {gidata::TexelIdMapBytes(0x40000000, 4, {}), false, 0, 0, {}},
    };
    const Hash128 hash = GITestHash(0x77);
    for (const MapCase& c : maps)
    {
        SCOPED_TRACE(c.bytes.size());
        ASSERT_TRUE(gidata::WriteFile(folder, hash, "ecm", c.bytes));
        LogCapture log;
        TexelIdMap* map = nullptr;
        ASSERT_EQ(ReadGITexelIdMapFile(map, folder, hash), c.ok);
        if (!c.ok)
        {
            EXPECT_EQ(map, nullptr);
            continue;
        }
        EXPECT_EQ(map->width, c.width);
        EXPECT_EQ(map->height, c.height);
        if (c.values.empty())
            EXPECT_EQ(map->values, nullptr);
        else
            EXPECT_EQ(std::vector<int32_t>(map->values, map->values + c.values.size()), c.values);
        DestroyTexelIdMap(map);
    }

    // A position is four floats, so the eight floats make two positions and the w of the second is
    // 8. The raw cases are a file too short for its count, and a count of 2 without the 32 bytes
    // that should follow.
    struct PosCase
    {
        GIBytes bytes;
        bool ok;
        size_t count;
    } positions[] = {
        {gidata::ProbeSetPositionsBytes({1, 2, 3, 4, 5, 6, 7, 8}), true, 2},
        {gidata::ProbeSetPositionsBytes({}), true, 0},
        {{1, 0}, false, 0},
        {{2, 0, 0, 0, 0, 0, 0, 0}, false, 0},
    };
    for (const PosCase& c : positions)
    {
        ASSERT_TRUE(gidata::WriteFile(folder, hash, "pos", c.bytes));
        LogCapture log;
        ProbeSetPositions* out = nullptr;
        ASSERT_EQ(ReadGIProbeSetPositionsFile(out, folder, hash), c.ok);
        if (!c.ok)
            continue;
        ASSERT_EQ(out->positions.size(), c.count);
        if (c.count == 2)
            EXPECT_FLOAT_EQ(out->positions[1].w, 8.0f);
        DestroyProbeSetPositions(out);
    }
    EXPECT_EQ(allocator.outstanding.load(), 0);
}

TEST_F(GIDataFolderTest, RelativeFolderGoesThroughToAbsolute)
{
    const Hash128 hash = GITestHash(0x21);
    ASSERT_TRUE(gidata::WriteFile(folder, hash, "ecm", gidata::TexelIdMapBytes(1, 1, {9})));
    // Relative folders start from the current directory of the process. The old one is put back
    // after the reads, because TearDown deletes root. The reads use EXPECT and not ASSERT, so a
    // failure still reaches the restoring call.
    const std::string saved = SetCurrentDirectory(root);
    TexelIdMap* map = nullptr;
    EXPECT_TRUE(ReadGITexelIdMapFile(map, "Scene/GI/Scene", hash));
    // ".." in a folder is joined as given.
    TexelIdMap* second = nullptr;
    EXPECT_TRUE(ReadGITexelIdMapFile(second, "Scene/GI/../GI/Scene", hash));
    SetCurrentDirectory(saved);
    DestroyTexelIdMap(map);
    DestroyTexelIdMap(second);
}

TEST_F(GIDataFolderTest, StreamWindowReadsAndFailures)
{
    const GIBytes bytes = GIPattern(10000);
    const std::string path = root + "/stream.bin";
    GIWriteRaw(path, bytes);
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(path.c_str(), kFilePermissionRead));
    KavelGeoStream stream(accessor);
    uint8_t out[32];

    stream.Seek(5000);
    // Position 5000 lies in the page from 4096 to 8191. The window is filled from the start of
    // that page, not from the position asked for.
    ASSERT_EQ(stream.Read(out, 4, 1), 1u);
    EXPECT_EQ(std::memcmp(out, &bytes[5000], 4), 0);
    EXPECT_EQ(stream.GetWindowOffset(), 4096u);
    EXPECT_EQ(stream.GetWindowValid(), 4096u);

    // Sixteen bytes across the page boundary bypass the window.
    stream.Seek(8192 - 8);
    ASSERT_EQ(stream.Read(out, 16, 1), 1u);
    EXPECT_EQ(std::memcmp(out, &bytes[8192 - 8], 16), 0);
    EXPECT_EQ(stream.GetWindowOffset(), 4096u);
    // Reading goes on at 8184 + 16 = 8200, in the page that starts at 8192. The file ends at
    // 10000, so only 1808 bytes of the new window are valid.
    ASSERT_EQ(stream.Read(out, 4, 1), 1u);
    EXPECT_EQ(std::memcmp(out, &bytes[8200], 4), 0);
    EXPECT_EQ(stream.GetWindowOffset(), 8192u);
    EXPECT_EQ(stream.GetWindowValid(), 10000u - 8192u);
    EXPECT_EQ(stream.Tell(), 8204);

    // A short read at the end: whole items moved, position kept, ok gone.
    EXPECT_TRUE(stream.Seek(9990));
    // Ten bytes are left from 9990. Two items of 4 fit, and a third would end at 10002.
    EXPECT_EQ(stream.Read(out, 4, 4), 2u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 9990);
    // Starts at 9990 again, since the short read did not move the position. It succeeds, but IsOk
    // stays false once a read has failed.
    EXPECT_EQ(stream.Read(out, 4, 1), 1u);
    EXPECT_FALSE(stream.IsOk());
    EXPECT_FALSE(stream.IsEof());
    // Seek accepts a position before the start too, so a true result does not say that a read
    // there can work.
    EXPECT_TRUE(stream.Seek(-5));
    // Sizes that overflow 64 bits never read.
    KavelGeoStream second(accessor);
    // 2^40 × 2^40 is 2^80, whose low 64 bits are 0, so an unchecked product would pass for a read
    // of nothing. The first stream could not show this, as its IsOk is already false.
    EXPECT_EQ(second.Read(out, uint64_t(1) << 40, uint64_t(1) << 40), 0u);
    EXPECT_FALSE(second.IsOk());
}

TEST_F(GIDataFolderTest, StreamWritesAreFlushedWhenItEnds)
{
    const std::string path = root + "/written.bin";
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(path.c_str(), kFilePermissionReadWrite));
    const GIBytes big = GIPattern(6000);
    {
        // The end of this scope writes out what the stream still holds, so it has to come before
        // the accessor is closed.
        KavelGeoStream stream(accessor);
        const uint32_t values[3] = {1, 2, 3};
        EXPECT_EQ(stream.Write(values, 4, 3), 3u);
        // 6000 bytes are more than a page of 4096 and come between two small writes. The order in
        // the file must hold: 12 bytes, then 6000, so the last value starts at 6012.
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
        EXPECT_EQ(stream.Write(values, 4, 1), 1u);
    }
    accessor.Close();
    std::ifstream in(path, std::ios::binary);
    GIBytes got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(got.size(), 12u + 6000u + 4u);
    EXPECT_EQ(got[4], 2);
    EXPECT_EQ(std::memcmp(&got[12], big.data(), big.size()), 0);
    EXPECT_EQ(got[6012], 1);
}

TEST_F(GIDataFolderTest, ArchiveFoldersFallBackToLightmaps)
{
    const Hash128 hash = GITestHash(0x66);
    const gidata::SystemFiles files = gidata::MakeSmallSystem(hash);
    const std::string archivePath = root + "/data.archive";
    {
        const archivebuilder::Bytes archive = archivebuilder::BuildKavelFS(
            gidata::SystemArchiveNodes("Player/Lightmaps", hash, files), {archivebuilder::Block()}, {});
        std::ofstream(archivePath, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
    }
    ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
    ASSERT_EQ(reader->Initialize(archivePath.c_str()), 0);
    AssetBundleFileSystem& archives = *GetAssetBundleFileSystem();
    ASSERT_TRUE(archives.MountArchive(reader));

    LogCapture log;
    TexelIdMap* map = nullptr;
    // The archive has the files under Player/Lightmaps only, so this succeeds on the second
    // attempt. The first one, in the given folder, must not leave a line in the log.
    EXPECT_TRUE(ReadGITexelIdMapFile(map, "archive:/Player/Scenes/Level", hash));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->width, 4);
    DestroyTexelIdMap(map);
    EXPECT_TRUE(log.lines().empty());

    // A loose folder gets no second attempt.
    ASSERT_TRUE(gidata::WriteSystem(root + "/Player/Lightmaps", hash, files));
    map = nullptr;
    // The same files now lie in Player/Lightmaps on disk, so a success here would mean that the
    // fallback is used outside archives too.
    EXPECT_FALSE(ReadGITexelIdMapFile(map, root + "/Player/Scenes/Level", hash));
    EXPECT_EQ(log.Count("Failed opening GI file: '66/66cd0000000000000000000000000001.ecm'.\n"), 1);

    // The archive is unmounted before the test gives up its own reference to the reader.
    archives.UnmountArchive(reader);
    reader->ReleaseWithLabel(kMemFile);
}
