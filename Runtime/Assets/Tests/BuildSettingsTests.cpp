/*
 * Checks the stored build settings object, the SHA1 helper, and the download cache's file naming
 * and folder size functions. The settings tests share a fixture that registers the class, makes
 * objects through the object system and destroys them before the class registry is taken down.
 * Level names are derived rather than stored, so a test that changes or reads back the scene list
 * must call AwakeAfterLoad before looking at them. The digest and cache tests stand alone and
 * compare against fixed results.
 */
#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Utilities/SHA1.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Fills the hash as two native words, so the order of the bytes inside each word follows the
// machine. On a little-endian one, a first word of 0x0102030405060708 begins with byte 08.
Hash128 MakeHash(uint64_t first, uint64_t second)
{
    Hash128 hash;
    hash.u64[0] = first;
    hash.u64[1] = second;
    return hash;
}

bool SameHash(const Hash128& a, const Hash128& b)
{
    return a.u64[0] == b.u64[0] && a.u64[1] == b.u64[1];
}

class BuildSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callbacks have to be in place before RegisterAllClasses runs, and both steps must
        // come before Make can produce an object of this class.
        RegisterClassCallbacks(BuildSettings::kClassID, &BuildSettings::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
    }
    void TearDown() override
    {
        // The objects go first, while their class is still registered.
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }

    // Produces an object and takes it through the same wake-up step as a loaded one. The fixture
    // keeps the pointer and destroys the object in TearDown, so tests must not delete it.
    BuildSettings* Make(std::vector<std::string> scenes = {})
    {
        auto* settings = static_cast<BuildSettings*>(Object::Produce(BuildSettings::kClassID));
        made.push_back(settings);
        settings->scenes = std::move(scenes);
        // Builds levelNames from the scenes just assigned, so it has to follow the assignment.
        settings->AwakeAfterLoad(0);
        return settings;
    }

    // Declared before the object list, so it is constructed first and destroyed last.
    RuntimeForTest m_Runtime;
    std::vector<Object*> made;
};

TEST_F(BuildSettingsTest, ConstructorDefaultsAndLevelNames)
{
    BuildSettings* empty = Make();
    EXPECT_EQ(empty->m_Version, "1.6.0");
    EXPECT_TRUE(empty->enableDynamicBatching && empty->hasShadows && empty->hasSoftShadows &&
                empty->hasLocalLightShadows && empty->isDebugBuild && empty->usesOnMouseEvents);
    EXPECT_FALSE(empty->hasClusterRendering);
    // With no scenes even index 0 is out of range, and the answer is an empty string rather than a
    // failure.
    EXPECT_EQ(empty->GetLevelPathName(0), "");

    BuildSettings* s = Make({"Assets/A.scene", "Assets/B.scene", "Assets/C.scene"});
    // A level name comes from the scene's position, not from its file: "Assets/B.scene" at index 1
    // becomes "level1".
    EXPECT_EQ(s->levelNames, (std::vector<std::string>{"level0", "level1", "level2"}));
    for (auto [index, expected] : std::vector<std::pair<int32_t, std::string>>{
             {0, "level0"}, {2, "level2"}, {3, ""}, {-1, ""}})
        EXPECT_EQ(s->GetLevelPathName(index), expected) << index;

    // A reload with fewer scenes rebuilds the names.
    s->scenes.pop_back();
    // Removing the scene leaves three level names behind until this call. Afterwards index 2 is
    // one past the end and gives an empty string.
    s->AwakeAfterLoad(0);
    EXPECT_EQ(s->levelNames.size(), 2u);
    EXPECT_EQ(s->GetLevelPathName(2), "");
}

TEST_F(BuildSettingsTest, SceneBuildIndexByFileOrPathForm)
{
    BuildSettings* none = Make();
    EXPECT_EQ(none->GetSceneBuildIndex("town"), -1);

    // Case is ignored, and a name may be the bare file name or the path without "Assets/" and the
    // extension. Two scenes are called Town: "town" gives the first, index 0, while "other/town"
    // singles out index 2. Names that keep the "Assets/" prefix or the extension miss and give -1.
    BuildSettings* s = Make({"Assets/Levels/Town.scene", "Menu.scene", "Assets/Other/Town.scene"});
    const std::pair<const char*, int32_t> cases[] = {
        {"town", 0},       {"TOWN", 0},         {"levels/town", 0},       {"Levels/Town", 0},
        {"other/town", 2}, {"menu", 1},         {"Assets/Levels/Town", -1}, {"Town.scene", -1},
        {"castle", -1},
        // The path form of "Menu.scene" is empty: only an empty name matches it.
        {"", 1},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(s->GetSceneBuildIndex(name), expected) << name;
}

TEST_F(BuildSettingsTest, HashLookupsSearchTheSortedTables)
{
    BuildSettings* s = Make();
    // Assigned after Make has already called AwakeAfterLoad, so the lookups work on the tables as
    // they stand. Entries must be in ascending key order to be found reliably.
    s->runtimeClassHashes = {{1, MakeHash(10, 0)}, {4, MakeHash(40, 0)}, {114, MakeHash(1140, 1)}};
    // Keys compare as two unsigned words, first word first.
    s->scriptHashes = {{MakeHash(1, 9), MakeHash(7, 7)},
                       {MakeHash(1, ~0ull), MakeHash(8, 8)},
                       {MakeHash(~0ull, 0), MakeHash(9, 9)}};
    const Hash128 zero = MakeHash(0, 0);

    // The misses cover a gap in the table (2 lies between 1 and 4), both ends (0 and 500) and a
    // negative id. Each gives the zero hash, so a caller can't tell a miss from a stored zero.
    for (auto [id, expected] : std::vector<std::pair<int32_t, Hash128>>{
             {1, MakeHash(10, 0)}, {114, MakeHash(1140, 1)}, {2, zero}, {0, zero}, {500, zero}, {-5, zero}})
        EXPECT_TRUE(SameHash(s->GetRuntimeClassHash(id), expected)) << id;
    // The key with first word ~0 is the last entry. Compared as signed it would be -1 and sort
    // before 1, and the search could miss it. Key (1, 0) shares its first word with two entries
    // and must still miss on the second.
    for (auto [key, expected] : std::vector<std::pair<Hash128, Hash128>>{{MakeHash(1, ~0ull), MakeHash(8, 8)},
                                                                         {MakeHash(~0ull, 0), MakeHash(9, 9)},
                                                                         {MakeHash(1, 0), zero},
                                                                         {MakeHash(2, 0), zero}})
        EXPECT_TRUE(SameHash(s->GetScriptHash(key), expected));

    // Unsorted stored data is searched as it is: some keys miss, nothing breaks.
    s->runtimeClassHashes = {{114, MakeHash(1, 1)}, {1, MakeHash(2, 2)}};
    // Id 114 is present but out of order, so whether it is found depends on which entries the
    // search probes. Either result is accepted. Id 3 is absent and must miss in any order.
    EXPECT_TRUE(SameHash(s->GetRuntimeClassHash(114), zero) || SameHash(s->GetRuntimeClassHash(114), MakeHash(1, 1)));
    EXPECT_TRUE(SameHash(s->GetRuntimeClassHash(3), zero));
}

TEST_F(BuildSettingsTest, TransferLayoutAndRoundTrips)
{
    BuildSettings* s = Make({"Assets/Main.scene", "Assets/Two.scene"});
    // The values from here on mostly differ from the constructor's defaults, such as soft shadows
    // off and version "2.0.1", so a field that the read skips shows up in the copy.
    s->preloadedPlugins = {"plugin"};
    s->hasSoftShadows = false;
    s->hasClusterRendering = true;
    s->m_Version = "2.0.1";
    s->m_AuthToken = "token";
    s->runtimeClassHashes = {{1, MakeHash(0x0102030405060708ull, 5)}, {141, MakeHash(6, 7)}};
    s->scriptHashes = {{MakeHash(3, 3), MakeHash(4, 4)}};
    s->m_GraphicsAPIs = {16, 11, 8};

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*s);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "BuildSettings");
    EXPECT_EQ(root->m_Version, 2);
    std::vector<std::string> names;
    // Walks the direct children, whose order is the order of the fields in the stored bytes.
    // Moving or renaming a field changes the format. levelNames is absent because it is not
    // stored.
    for (TypeTreeIterator child = root.Children(); child; child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"scenes", "preloadedPlugins", "enabledVRDevices", "hasShadows",
                                               "hasSoftShadows", "hasLocalLightShadows", "enableDynamicBatching",
                                               "isDebugBuild", "usesOnMouseEvents", "hasClusterRendering",
                                               "m_Version", "m_AuthToken", "runtimeClassHashes", "scriptHashes",
                                               "m_GraphicsAPIs"}));
    // The mark sits on the last of seven consecutive bools, so padding follows the whole run and
    // precedes the string m_Version.
    EXPECT_EQ(FindChild(root, "hasClusterRendering")->m_MetaFlag & kMetaAlignAfter, kMetaAlignAfter);
    TypeTreeIterator classHashes = FindChild(root, "runtimeClassHashes");
    EXPECT_STREQ(classHashes.Type(), "map");
    // Steps from the map to its array, then to the array's size node, then past it to the element
    // node, which is the pair.
    TypeTreeIterator pair = classHashes.Children().Children().Next();
    EXPECT_STREQ(pair.Type(), "pair");
    EXPECT_STREQ(FindChild(pair, "first").Type(), "int");
    TypeTreeIterator hash = FindChild(pair, "second");
    EXPECT_STREQ(hash.Type(), "Hash128");
    // The hash is described as single bytes, which have no byte order to swap.
    EXPECT_STREQ(hash.Children().Type(), "UInt8");
    EXPECT_STREQ(hash.Children().Name(), "bytes[0]");
    EXPECT_STREQ(FindChild(FindChild(root, "scriptHashes").Children().Children().Next(), "first").Type(), "Hash128");

    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags);
        const StoredBytes stored = StoreObject(*s, flags);
        BuildSettings* copy = Make();
        // The count of bytes read must equal the stored size: a smaller one would mean that a
        // field was left unread.
        EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        // Rebuilds the level names from the scenes just read. The copy was made without scenes, so
        // it has none before this.
        copy->AwakeAfterLoad(0);
        EXPECT_EQ(copy->scenes, s->scenes);
        EXPECT_EQ(copy->GetLevelPathName(1), "level1");
        EXPECT_EQ(copy->preloadedPlugins, s->preloadedPlugins);
        EXPECT_FALSE(copy->hasSoftShadows);
        EXPECT_TRUE(copy->hasClusterRendering);
        EXPECT_EQ(copy->m_Version, "2.0.1");
        EXPECT_EQ(copy->m_AuthToken, "token");
        // The eight bytes of the first word all differ, so a swapped read that reversed them would
        // be caught here.
        EXPECT_TRUE(SameHash(copy->GetRuntimeClassHash(1), MakeHash(0x0102030405060708ull, 5)));
        EXPECT_TRUE(SameHash(copy->GetRuntimeClassHash(141), MakeHash(6, 7)));
        EXPECT_TRUE(SameHash(copy->GetScriptHash(MakeHash(3, 3)), MakeHash(4, 4)));
        EXPECT_EQ(copy->m_GraphicsAPIs, (std::vector<int32_t>{16, 11, 8}));
    }
    // The hash bytes are stored in memory order whatever the byte order.
    const Bytes plain = StoreObject(*s).Bytes();
    const Bytes swapped = StoreObject(*s, kTransferSwapEndianness).Bytes();
    const Hash128 first = MakeHash(0x0102030405060708ull, 5);
    // The length is given because the second word, 5, contains zero bytes. A plain C string would
    // end at the first of them.
    const std::string needle(reinterpret_cast<const char*>(first.bytes), 16);
    EXPECT_NE(std::string(plain.begin(), plain.end()).find(needle), std::string::npos);
    EXPECT_NE(std::string(swapped.begin(), swapped.end()).find(needle), std::string::npos);
}

TEST(SHA1Test, KnownDigests)
{
    // The lengths 0, 3, 56 and 64 sit around the 64-byte block of SHA1. The last text fills one
    // block exactly, so its padding takes a block of its own.
    const std::pair<std::string, const char*> cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length needs a second padding block.
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(SHA1HexDigest(text.data(), text.size()), digest) << text.size();
}

TEST(DownloadCacheTest, CacheNameIsTheDigestOfTheFileNameAndHash)
{
    Hash128 zero;
    Hash128Clear(zero);
    Hash128 hash;
    // Sets bytes rather than words, so the digest input is 00 to 0f in that order on any machine.
    for (int i = 0; i < 16; ++i)
        hash.bytes[i] = static_cast<uint8_t>(i);
    // The host, the folders and the query "?v=3" don't count: the full address and the bare
    // "data.bundle" give the same name.
    EXPECT_EQ(GetCacheNameForURL("http://host/files/data.bundle?v=3", zero), "304d87a983f71348a989c6a4f5205ba0b4c87800");
    EXPECT_EQ(GetCacheNameForURL("data.bundle", zero), "304d87a983f71348a989c6a4f5205ba0b4c87800");
    // The same file with another hash gets another name, so two versions of a bundle don't share a
    // cache entry.
    EXPECT_EQ(GetCacheNameForURL("http://host/files/data.bundle?v=3", hash),
              "f3f63de9b941089e7e7b25a9daf99363e5547589");
}

TEST(DownloadCacheTest, FolderSizeSumsFilesBelowTheFolder)
{
    // The scope is declared before the folder, so it outlives it.
    FileSystemScope scope;
    TempFolder folder;
    ASSERT_TRUE(folder.ok());
    // mkdir creates one level at a time, so the parent has to come before "sub/deeper".
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "sub/deeper").c_str(), 0755), 0);
    // Each stream is a temporary that flushes and closes at the end of its statement, so the sizes
    // on disk are final before they are measured.
    std::ofstream(folder / "a.bin") << std::string(10, 'x');
    std::ofstream(folder / "sub/b.bin") << std::string(200, 'y');
    std::ofstream(folder / "sub/deeper/c.bin") << std::string(3000, 'z');

    // 10 + 200 + 3000 = 3210 bytes. The directories themselves add nothing, and "sub" leaves out
    // the 10 bytes above it.
    EXPECT_EQ(GetFolderSizeRecursive(folder.path()), 3210u);
    EXPECT_EQ(GetFolderSizeRecursive(folder / "sub"), 3200u);
    // A path to a file and a path that doesn't exist both count as 0 rather than as an error.
    EXPECT_EQ(GetFolderSizeRecursive(folder / "a.bin"), 0u);
    EXPECT_EQ(GetFolderSizeRecursive(folder / "missing"), 0u);

    // A link back up to the folder is not followed (it would never end).
    ASSERT_EQ(symlink(folder.path().c_str(), (folder / "sub/loop").c_str()), 0);
    EXPECT_EQ(GetFolderSizeRecursive(folder.path()), 3210u);
}
} // namespace
