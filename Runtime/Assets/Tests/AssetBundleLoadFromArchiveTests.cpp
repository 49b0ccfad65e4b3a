/*
 * Loads bundle archives written to a temporary folder and follows them from opening to unloading.
 * OpenArchive reads and checks the file and keeps the archive in the operation; FinishOnMainThread
 * then mounts it, opens its serialized file, finds or creates the bundle object and hands the
 * archive over, or logs the recorded failure. Tests of failures also look at what has to be
 * undone: the mount, the stream in the persistent manager and the bundle object. These are shared
 * by the whole process, so they must be gone before the next test starts.
 */
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Assets/AssetBundleManager.h"
#include "Runtime/Assets/AssetBundleServices.h"
#include "Runtime/Assets/Tests/AssetBundleTestFiles.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/Persistent/PersistentManager.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace bundletestfiles;

namespace
{
// zlib's crc32 from the system library: the reference value of a bundle.
uint32_t ZlibCrcOfBundle(const BundleBytes& bytes)
{
    using Crc32Function = unsigned long (*)(unsigned long, const unsigned char*, unsigned int);
    // Looked up at run time, which keeps the reference value independent of the engine's own
    // checksum code. If the library or the symbol is not found, the expectation below fails and
    // the function returns 0 instead of calling through null.
    void* zlib = dlopen("libz.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto crc32 = zlib != nullptr ? reinterpret_cast<Crc32Function>(dlsym(zlib, "crc32")) : nullptr;
    EXPECT_NE(crc32, nullptr);
    return crc32 != nullptr ? static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<unsigned>(bytes.size()))) : 0;
}

// Drops both references a new operation starts with.
struct BundleLoadOperationDeleter
{
    // A new operation has a count of 2, so a single Release would leave it alive together with its
    // archive and data folder.
    void operator()(AssetBundleLoadFromAsyncOperation* operation) const
    {
        operation->Release();
        operation->Release();
    }
};
using BundleLoadOperationPtr = std::unique_ptr<AssetBundleLoadFromAsyncOperation, BundleLoadOperationDeleter>;
} // namespace

class AssetBundleLoadTest : public AssetPersistentTest
{
protected:
    void TearDown() override
    {
        // Bundles go first, then the operations, and the base class last: a dying operation still
        // closes archives and releases folders, which needs the environment the base class has set
        // up.
        bundletestfiles::UnloadBundlesLeftLoaded();
        m_Operations.clear();
        AssetPersistentTest::TearDown();
    }

    std::string WriteBundle(const std::string& name, const BundleBytes& archive)
    {
        const std::string path = m_Folder / name;
        EXPECT_TRUE(archivebuilder::WriteFile(path, archive));
        return path;
    }

    // The fixture owns the operation and the caller only borrows it. The vector may grow and move
    // its pointers, but the operations themselves stay where they are. A crc of 0 asks for no
    // check.
    AssetBundleLoadFromAsyncOperation* NewOperation(const std::string& path, uint32_t crc = 0)
    {
        m_Operations.emplace_back(new AssetBundleLoadFromAsyncOperation(path));
        m_Operations.back()->SetCRC(crc);
        return m_Operations.back().get();
    }

    // Opens and finishes a load as the preload manager would.
    AssetBundleLoadFromAsyncOperation* Load(const std::string& path, uint32_t checks = 3)
    {
        // The checks have to be set before the finishing step, which is where they are applied.
        // The default of 3 is also the default of a new operation.
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(path);
        operation->SetCompatibilityChecks(checks);
        EXPECT_EQ(operation->OpenArchive(path), 0);
        operation->FinishOnMainThread();
        return operation;
    }

    // Gives null after a failed load: the instance id is then 0, and 0 refers to no bundle.
    static AssetBundle* BundleOf(AssetBundleLoadFromAsyncOperation& operation)
    {
        return static_cast<AssetBundle*>(DereferenceAssetBundle(operation.GetAssetBundleInstanceID()));
    }

    // Counts over the whole process, so a bundle left behind by an earlier round would show up
    // here as well.
    static size_t LiveBundleCount()
    {
        dynamic_array<Object*> bundles;
        Object::FindObjectsOfType(AssetBundle::kClassID, bundles);
        return bundles.size();
    }

    std::vector<BundleLoadOperationPtr> m_Operations;
};

TEST_F(AssetBundleLoadTest, ResultCodesHaveTheirStandardMessages)
{
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("bundles/a.bundle");
    const struct
    {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "Cancelled loading AssetBundle 'bundles/a.bundle'."},
        {2, "AssetBundle 'bundles/a.bundle' has invalid crc!"},
        {3, "Failed to initialize cache for the AssetBundle 'bundles/a.bundle'."},
        {4, "The 'bundles/a.bundle' file is not a valid AssetBundle."},
        {5, "The AssetBundle 'bundles/a.bundle' can't be loaded because it doesn't have serialized data."},
        {6, "The AssetBundle 'bundles/a.bundle' can't be loaded because it was not built with the right version or "
            "build target."},
        {7, "The AssetBundle 'bundles/a.bundle' can't be loaded because another AssetBundle with the same files is "
            "already loaded."},
        {8, "Failed to read data for the AssetBundle 'bundles/a.bundle'."},
        {9, "Failed to decompress data for the AssetBundle 'bundles/a.bundle'."},
        {10, "The AssetBundle 'bundles/a.bundle' can't be loaded because of internal error."},
        {-1, "The AssetBundle 'bundles/a.bundle' can't be loaded because of internal error."},
    };
    // The code -1, which is outside the list, gets the same text as 10, so an unknown code still
    // gives a readable message. Code 0 stands for no error and has no text.
    for (const auto& c : cases)
        EXPECT_EQ(operation->FormatErrorMessage(c.code), c.text) << c.code;
}

TEST_F(AssetBundleLoadTest, NewOperationHoldsTwoReferencesAndDefaultChecks)
{
    AssetBundleLoadFromAsyncOperation* operation = NewOperation("x");
    EXPECT_EQ(operation->GetRefCount(), 2);
    EXPECT_EQ(operation->GetCompatibilityChecks(), 3u);
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNone);
    EXPECT_FALSE(operation->IsDone());
    EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
    EXPECT_TRUE(operation->GetAllowSceneActivation());
    EXPECT_FALSE(operation->MustCompleteNextFrame());
    // Without an archive the finishing step records nothing.
    EXPECT_FALSE(operation->MountAndLoad());
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNone);
}

TEST_F(AssetBundleLoadTest, FirstResultWinsAndCancelIsNeverLogged)
{
    AssetBundleLoadFromAsyncOperation* cancelled = NewOperation("c");
    // None is not a result: setting it, even with a text, must leave the operation open for the
    // real one.
    cancelled->SetResult(kAssetBundleLoadResultNone, "ignored");
    EXPECT_FALSE(cancelled->IsDone());
    cancelled->SetResult(kAssetBundleLoadResultCancelled);
    // The first code and its message stay as a pair; a later code may replace neither.
    cancelled->SetResult(kAssetBundleLoadResultIncompatible, "later");
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_EQ(cancelled->GetResult(), kAssetBundleLoadResultCancelled);
    EXPECT_EQ(cancelled->GetErrorMessage(), "Cancelled loading AssetBundle 'c'.");
    // Cancelling is the caller's own wish, so neither the finishing step nor an explicit LogError
    // writes a line.
    cancelled->FinishOnMainThread();
    cancelled->LogError();
    EXPECT_TRUE(m_Log.lines().empty());

    AssetBundleLoadFromAsyncOperation* failed = NewOperation("f");
    // A text given with the code takes the place of the standard message and is also what gets
    // logged.
    failed->SetResult(kAssetBundleLoadResultReadFailed, "first text");
    failed->SetResult(kAssetBundleLoadResultInvalidCRC);
    EXPECT_EQ(failed->GetResult(), kAssetBundleLoadResultReadFailed);
    EXPECT_EQ(failed->GetErrorMessage(), "first text");
    failed->LogError();
    EXPECT_EQ(m_Log.Count("first text"), 1);
}

TEST_F(AssetBundleLoadTest, OpenArchiveChecksTheCrcOfTheUncompressedData)
{
    const BundleBytes file = BuildBundleFile({});
    // The archive's content laid out without compression: the serialized file followed by its 4
    // byte companion. The checksum covers these bytes, so the three compressions below share a
    // single expected value.
    const BundleBytes data = archivebuilder::DataStream({{"CAB-crc", file, 4}, {"CAB-crc.blob", {1, 2, 3, 4}, 0}});
    const uint32_t crc = ZlibCrcOfBundle(data);
    const struct
    {
        const char* name;
        uint32_t compression;
        uint32_t crc;
        int opened;
    } cases[] = {
        {"no crc", archivebuilder::kRaw, 0, 0},
        {"raw right", archivebuilder::kRaw, crc, 0},
        {"lz4 right", archivebuilder::kLz4, crc, 0},
        {"lzma right", archivebuilder::kLzma, crc, 0},
        {"lz4 wrong", archivebuilder::kLz4, crc ^ 0x10u, -1},
        {"small wrong", archivebuilder::kRaw, 0xabcu, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        const std::string path = WriteBundle("crc.bundle", BuildBundleArchive("CAB-crc", file, c.compression));
        // A wrong value is made by flipping one bit of the right one, which makes it differ
        // whatever the data is. The value 0xabc shows that the message prints the number without
        // leading zeros.
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(path, c.crc);
        EXPECT_EQ(operation->OpenArchive(path), c.opened);
        EXPECT_EQ(operation->GetArchive() != nullptr, c.opened == 0);
        if (c.opened == 0)
        {
            EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNone);
            // Checked again after the open has closed the file.
            EXPECT_TRUE(operation->CheckCRC());
            EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNone);
            continue;
        }
        const std::string expected =
            FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", c.crc,
                         crc, path.c_str());
        // The mismatch is recorded by OpenArchive, but the line is written in the finishing step,
        // so the log is expected to hold exactly one line after that call.
        EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultInvalidCRC);
        EXPECT_EQ(operation->GetErrorMessage(), expected);
        EXPECT_TRUE(operation->IsDone());
        operation->FinishOnMainThread();
        EXPECT_EQ(m_Log.lines().size(), 1u);
        EXPECT_EQ(m_Log.Count(expected), 1);
        // A failed open leaves no archive, and finishing must neither mount anything nor replace
        // the recorded code.
        EXPECT_EQ(operation->GetAssetBundleInstanceID(), 0);
    }
}

TEST_F(AssetBundleLoadTest, OpenArchiveRefusesWhatItCannotUseDirectly)
{
    const BundleBytes file = BuildBundleFile({});
    archivebuilder::Block damaged(archivebuilder::kLz4);
    // 64 bytes of filler replace the compressed data of the block, while the archive's directory
    // stays readable.
    damaged.storedOverride = BundleBytes(64, 0xEE);
    const BundleBytes damagedArchive = archivebuilder::BuildKavelFS({{"CAB-d", file, 4}}, {damaged}, {});
    // Blocks marked as streamed make a well-formed archive that cannot be read in place. The
    // answer is 1, apart from the -1 of a broken file, so a caller can tell the two cases from
    // each other.
    const BundleBytes streamed = archivebuilder::BuildKavelFS(
        {{"CAB-s", file, 4}}, {archivebuilder::Block(archivebuilder::kLz4, true)}, archivebuilder::KavelFSOptions());
    // Blocks claiming more stored bytes than the file holds.
    BundleBytes truncated = BuildBundleArchive("CAB-t", file, archivebuilder::kLz4);
    truncated.resize(truncated.size() - 8);
    const struct
    {
        const char* name;
        BundleBytes bytes;
        uint32_t crc;
        int opened;
    } cases[] = {
        {"truncated data", truncated, 0, -1},
        // Without a CRC nothing is read, so damaged blocks go unnoticed here.
        {"damaged, no crc", damagedArchive, 0, 0},
        {"damaged, crc", damagedArchive, 0x1234u, -1},
        {"streamed blocks", streamed, 0, 1},
        {"not an archive", BundleBytes(100, 'x'), 0, -1},
        {"one byte", BundleBytes(1, 0), 0, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = WriteBundle("refused.bundle", c.bytes);
        // The damaged archive runs twice: with a crc of 0 it opens, and with any other value its
        // blocks have to be unpacked, which brings the damage to light.
        AssetBundleLoadFromAsyncOperation* operation = NewOperation(path, c.crc);
        EXPECT_EQ(operation->OpenArchive(path), c.opened);
        // Only an answer of 0 leaves an archive in the operation; after 1 as well as -1 there is
        // nothing to mount.
        EXPECT_EQ(operation->GetArchive() != nullptr, c.opened == 0);
    }
    EXPECT_EQ(NewOperation("missing")->OpenArchive(m_Folder / "missing.bundle"), -1);
}

TEST_F(AssetBundleLoadTest, LoadMountsOpensAndRegistersTheBundle)
{
    const std::string path =
        WriteBundle("main.bundle", BuildBundleArchive("CAB-main", BuildBundleFile(NamedBundleSpec("mainbundle")),
                                                      archivebuilder::kLz4));
    AssetBundleLoadFromAsyncOperation* operation = Load(path);
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNone);
    EXPECT_TRUE(m_Log.lines().empty());
    // The archive now belongs to the bundle, and the operation has given up its own hold.
    // Otherwise a finished operation that scripts still keep would hold the file open after the
    // unload.
    EXPECT_EQ(operation->GetArchive(), nullptr);

    AssetBundle* bundle = BundleOf(*operation);
    ASSERT_NE(bundle, nullptr);
    // The first part is the folder the archive is mounted under, the second the name of the
    // serialized file inside it. In this fixture both are the same.
    const std::string file = "archive:/CAB-main/CAB-main";
    // The instance id is tied to the file and the local id 1, so asking for it again leads to the
    // same object.
    EXPECT_EQ(bundle->GetInstanceID(), IDOf(file, 1));
    EXPECT_EQ(bundle->m_RuntimeCompatibility, 1u);
    EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("mainbundle"), bundle);
    ASSERT_NE(bundle->m_ArchiveStorage, nullptr);
    EXPECT_TRUE(AssetBundleLoadFromAsyncOperation::HasSerializedFiles(*bundle->m_ArchiveStorage));
    EXPECT_EQ(bundle->m_ArchiveStorage->GetMountPrefix(), "CAB-main/");
    EXPECT_TRUE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_TRUE(FileExists("archive:/CAB-main/CAB-main.blob"));
    SerializedFileReader* reader = GetPersistentManager().GetSerializedFile(file.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetOptions(), 0x100u);
    // Local id 5 is the text asset in the test's bundle file. It is loaded on demand, here by the
    // first dereference.
    Object* text = DereferenceAssetBundle(IDOf(file, 5));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetClassID(), TextAsset::kClassID);
    EXPECT_EQ(DereferenceAssetBundle(0), nullptr);

    // Kept as a number because the object is destroyed by the next call and its pointer must not
    // be used any more.
    const InstanceID textID = text->GetInstanceID();
    UnloadAssetBundleArchive(*bundle, true);
    EXPECT_EQ(Object::FindInIDMap(textID), nullptr);
    EXPECT_EQ(LiveBundleCount(), 0u);
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(file.c_str()));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_EQ(GetAssetBundleManager().FindAssetBundleByName("mainbundle"), nullptr);
    // Unloading removes the mount and the objects but never the bundle file the user supplied.
    EXPECT_TRUE(FileExists(path.c_str()));
}

TEST_F(AssetBundleLoadTest, UnloadKeepsObjectsWhenAskedAndRefusesASecondUnload)
{
    const std::string path = WriteBundle("keep.bundle", BuildBundleArchive("CAB-keep", BuildBundleFile({})));
    const std::string dataFolder = m_Folder / "download";
    ASSERT_TRUE(CreateDirectory(dataFolder.c_str()));
    AssetBundleLoadFromAsyncOperation* operation = NewOperation(path);
    // The false says that the folder is not part of the cache. It then belongs to the load and is
    // deleted with the archive, as a temporary download would be.
    operation->SetDataFolder(dataFolder, false);
    ASSERT_EQ(operation->OpenArchive(path), 0);
    operation->FinishOnMainThread();
    AssetBundle* bundle = BundleOf(*operation);
    ASSERT_NE(bundle, nullptr);
    Object* text = DereferenceAssetBundle(IDOf("archive:/CAB-keep/CAB-keep", 5));
    ASSERT_NE(text, nullptr);
    const InstanceID textID = text->GetInstanceID();
    EXPECT_TRUE(DirectoryExists(dataFolder.c_str()));

    // With false the loaded objects survive and only the archive behind them goes, together with
    // its mount and its data folder.
    UnloadAssetBundleArchive(*bundle, false);
    EXPECT_EQ(Object::FindInIDMap(textID), text);
    EXPECT_EQ(bundle->m_ArchiveStorage, nullptr);
    EXPECT_FALSE(DirectoryExists(dataFolder.c_str()));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_TRUE(m_Log.lines().empty());

    // The bundle object still exists but has no archive any more. A second unload has to notice
    // that and log it, and must not touch the objects that were kept.
    UnloadAssetBundleArchive(*bundle, false);
    EXPECT_EQ(m_Log.Count("Resource file has already been unloaded."), 1);
    EXPECT_EQ(Object::FindInIDMap(textID), text);
    // No unload will destroy the kept asset now, so the test does it itself.
    DestroySingleObject(text);
}

TEST_F(AssetBundleLoadTest, ArchiveWithoutSerializedFilesFailsWithCode5)
{
    const std::string path =
        WriteBundle("plain.bundle", BuildBundleArchive("CAB-plain", BuildBundleFile({}), archivebuilder::kRaw, 0));
    AssetBundleLoadFromAsyncOperation* operation = NewOperation(path);
    // An archive like this opens without complaint, because opening does not ask what the files
    // inside are. The lack of a serialized file is noticed only in the finishing step, before
    // anything is mounted.
    ASSERT_EQ(operation->OpenArchive(path), 0);
    EXPECT_FALSE(AssetBundleLoadFromAsyncOperation::HasSerializedFiles(*operation->GetArchive()));
    operation->FinishOnMainThread();
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultNoSerializedData);
    EXPECT_EQ(m_Log.Count(operation->FormatErrorMessage(5)), 1);
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_EQ(LiveBundleCount(), 0u);
}

TEST_F(AssetBundleLoadTest, SameBundleTwiceFailsWithCode7WithoutMounting)
{
    const BundleBytes archive = BuildBundleArchive("CAB-twice", BuildBundleFile({}));
    const std::string first = WriteBundle("first.bundle", archive);
    // The two files differ in name on disk but hold the same inner names, and it is the inner
    // names that collide.
    const std::string second = WriteBundle("second.bundle", archive);
    AssetBundleLoadFromAsyncOperation* loaded = Load(first);
    ASSERT_NE(BundleOf(*loaded), nullptr);

    AssetBundleLoadFromAsyncOperation* again = NewOperation(second);
    ASSERT_EQ(again->OpenArchive(second), 0);
    // Called directly instead of through FinishOnMainThread, which would release the archive and
    // leave no reference count to look at.
    EXPECT_FALSE(again->MountAndLoad());
    EXPECT_EQ(again->GetResult(), kAssetBundleLoadResultAlreadyLoaded);
    // Only the operation holds the second archive: it was never mounted.
    ASSERT_NE(again->GetArchive(), nullptr);
    EXPECT_EQ(again->GetArchive()->GetRefCount(), 1);
    // The bundle loaded first has to come through the refused attempt unchanged.
    EXPECT_EQ(BundleOf(*loaded)->GetInstanceID(), IDOf("archive:/CAB-twice/CAB-twice", 1));

    // A finished failure releases the archive.
    again->FinishOnMainThread();
    EXPECT_EQ(again->GetArchive(), nullptr);
    EXPECT_EQ(m_Log.Count(again->FormatErrorMessage(7)), 1);
}

TEST_F(AssetBundleLoadTest, BundleObjectIsFoundAtLocalID1Else2ElseCreated)
{
    // A bundle object that had to be created has a compatibility value of 0, and the check with
    // the value 2 refuses it. Checks 3 and 2 contain that bit and fail, while 1 and 0 do not and
    // load.
    const std::string refusal = "could not be loaded because it is not compatible with this newer version";
    const struct
    {
        const char* name;
        int64_t bundleLocalID;
        uint32_t checks;
        bool loads;
        bool created;
    } cases[] = {
        {"id 1", 1, 3, true, false},
        {"id 2", 2, 3, true, false},
        {"id 3 is not looked at", 3, 3, false, true},
        {"none, checks 3", 0, 3, false, true},
        {"none, checks 2", 0, 2, false, true},
        {"none, checks 1", 0, 1, true, true},
        {"none, checks 0", 0, 0, true, true},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        // A number per round gives every archive its own inner name, so no round can fail because
        // of a bundle from the one before.
        const std::string cab = "CAB-find" + std::to_string(round++);
        BundleFileSpec spec;
        spec.bundleLocalID = c.bundleLocalID;
        const std::string path = WriteBundle(cab, BuildBundleArchive(cab, BuildBundleFile(spec)));
        AssetBundleLoadFromAsyncOperation* operation = Load(path, c.checks);
        AssetBundle* bundle = BundleOf(*operation);
        EXPECT_EQ(bundle != nullptr, c.loads);
        if (!c.loads)
        {
            EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultIncompatible);
            EXPECT_EQ(m_Log.Count(refusal), 1);
            // The message names the path, which is how a user with many bundles learns which one
            // was refused.
            EXPECT_NE(operation->GetErrorMessage().find(path), std::string::npos);
            EXPECT_EQ(LiveBundleCount(), 0u);
            // The file was already mounted and opened when the check refused it, so both steps
            // have to be taken back.
            EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(("archive:/" + cab + "/" + cab).c_str()));
            EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
            continue;
        }
        ASSERT_NE(bundle, nullptr);
        // Created objects have negative ids, objects read from a file the id of their place in
        // that file. The sign therefore tells whether the bundle was found or made up.
        EXPECT_EQ(bundle->GetInstanceID() < 0, c.created);
        EXPECT_EQ(bundle->m_RuntimeCompatibility, c.created ? 0u : 1u);
        if (!c.created)
        {
            EXPECT_EQ(bundle->GetInstanceID(), IDOf("archive:/" + cab + "/" + cab, c.bundleLocalID));
        }
        UnloadAssetBundleArchive(*bundle, true);
        // Looked up again by id and not through the pointer, because the unload may already have
        // destroyed the object.
        DestroySingleObject(Object::FindInIDMap(operation->GetAssetBundleInstanceID()));
        EXPECT_EQ(LiveBundleCount(), 0u);
    }
}

TEST_F(AssetBundleLoadTest, StoredTypeHashesAreCheckedWhenAskedFor)
{
    // Both hash comparisons hang on the check with the value 1. The class case passes with checks
    // 2, which lacks that bit, and the script case is refused with checks 1, which has nothing
    // else set.
    const std::string classes = "contains run-time classes of incompatible version";
    const std::string scripts = "references scripts that are not compatible with the currently loaded ones";
    const struct
    {
        const char* name;
        uint8_t typeHashByte;
        bool withScript;
        uint8_t scriptHashByte;
        uint32_t checks;
        const char* refusal;
    } cases[] = {
        {"equal hashes", 0, true, 0, 3, nullptr},
        {"class hash differs", 7, false, 0, 3, classes.c_str()},
        {"class hash differs, check off", 7, false, 0, 2, nullptr},
        {"script hash differs", 0, true, 3, 1, scripts.c_str()},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Log.clear();
        const std::string cab = "CAB-hash" + std::to_string(round++);
        BundleFileSpec spec;
        // The byte changes the hash stored in the file. With 0 it agrees with the hash of the
        // running classes, and 7 or 3 makes it differ.
        spec.typeHashByte = c.typeHashByte;
        spec.withScriptType = c.withScript;
        spec.scriptTypeHashByte = c.scriptHashByte;
        const std::string path = WriteBundle(cab, BuildBundleArchive(cab, BuildBundleFile(spec)));
        AssetBundleLoadFromAsyncOperation* operation = Load(path, c.checks);
        AssetBundle* bundle = BundleOf(*operation);
        if (c.refusal == nullptr)
        {
            ASSERT_NE(bundle, nullptr);
            UnloadAssetBundleArchive(*bundle, true);
            // A later mount check is only meaningful when earlier rounds left nothing mounted, so
            // the accepted bundle is unloaded before the next case.
            continue;
        }
        EXPECT_EQ(bundle, nullptr);
        EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultIncompatible);
        EXPECT_NE(operation->GetErrorMessage().find(c.refusal), std::string::npos);
        EXPECT_EQ(m_Log.Count(c.refusal), 1);
        EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(("archive:/" + cab + "/" + cab).c_str()));
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    }
}

TEST_F(AssetBundleLoadTest, UnreadableSerializedFileFailsWithCode6AndUnmounts)
{
    const std::string path =
        WriteBundle("junk.bundle", BuildBundleArchive("CAB-junk", BundleBytes(200, 0x5A), archivebuilder::kLz4));
    // The archive itself is sound, and only the 200 bytes posing as its serialized file are not.
    // Opening and mounting therefore succeed, and the load fails at the point where the mount has
    // to be taken back.
    AssetBundleLoadFromAsyncOperation* operation = Load(path);
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadResultIncompatible);
    EXPECT_EQ(operation->GetErrorMessage(), operation->FormatErrorMessage(6));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded("archive:/CAB-junk/CAB-junk"));
    EXPECT_EQ(LiveBundleCount(), 0u);
}

// A bundle is outside input: its external references reach other bundles,
// the built-in resources and data-folder files, never paths elsewhere.
TEST_F(AssetBundleLoadTest, ExternalReferencesStayInsideBundlesAndEngineData)
{
    // A real serialized file the bundle tries to reach by absolute path.
    const std::string outside = WriteObjectsFile("outside.assets", {{1, TextAsset::kClassID}});
    // Loaded first, so that the reference into its archive finds an open file.
    const std::string otherPath =
        WriteBundle("other.bundle", BuildBundleArchive("CAB-other", BuildBundleFile(NamedBundleSpec("", 2))));
    BundleFileSpec spec;
    spec.externals = {outside, "../outside.assets", "archive:/CAB-other/CAB-other", "sharedassets0.assets",
                      "/etc/passwd"};
    // Each pair is a file number and a local id. File numbers start at 1, so {3, 5} means local id
    // 5 in the third external, the text asset of the other bundle.
    spec.preload = {{1, 1}, {2, 1}, {3, 5}, {4, 1}, {5, 1}};
    const std::string path = WriteBundle("refs.bundle", BuildBundleArchive("CAB-refs", BuildBundleFile(spec)));

    AssetBundleLoadFromAsyncOperation* other = Load(otherPath);
    AssetBundleLoadFromAsyncOperation* operation = Load(path);
    AssetBundle* bundle = BundleOf(*operation);
    ASSERT_NE(bundle, nullptr);
    // Refused references keep their place with an id of 0. The table does not shrink, and
    // positions in it stay the ones the bundle was built with.
    ASSERT_EQ(bundle->m_PreloadTable.size(), 5u);
    const bool reachable[] = {false, false, true, true, false};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(bundle->m_PreloadTable[i].GetInstanceID() != 0, reachable[i]) << spec.externals[i];
    Object* text = DereferenceAssetBundle(bundle->m_PreloadTable[2].GetInstanceID());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetClassID(), TextAsset::kClassID);
    // Reading the table is not enough: the outside file holds a real object at local id 1, so this
    // also shows that the refusal came before the file was opened.
    EXPECT_FALSE(GetPersistentManager().IsStreamLoaded(outside.c_str()));

    // The bundle that refers to the other one goes first, then the one it refers to.
    UnloadAssetBundleArchive(*bundle, true);
    UnloadAssetBundleArchive(*BundleOf(*other), true);
}

TEST_F(AssetBundleLoadTest, DestroyedOperationReleasesItsDataFolder)
{
    const std::string path = WriteBundle("tmp.bundle", BuildBundleArchive("CAB-tmp", BuildBundleFile({})));
    const std::string temporary = m_Folder / "temporary";
    const std::string cached = m_Folder / "cached";
    for (const std::string& folder : {temporary, cached})
    {
        ASSERT_TRUE(CreateDirectory(folder.c_str()));
        ASSERT_TRUE(WriteBytesToFile("x", 1, (folder + "/__data").c_str()));
    }
    Cache& cache = GetCachingManager().GetCurrentCache();
    cache.WaitForIndex();
    // Plays the part of the loader that picks the folder from the cache and marks it. The
    // operation takes over that mark and has to give it back.
    cache.MarkFolderInUse(cached);

    for (const auto& [folder, inCache] : {std::pair{temporary, false}, std::pair{cached, true}})
    {
        // Made by hand and not through NewOperation, because the moment of destruction is what is
        // being tested. The operation is opened but never finished, so no bundle has taken over
        // the folder.
        AssetBundleLoadFromAsyncOperation* operation = new AssetBundleLoadFromAsyncOperation(path);
        operation->SetDataFolder(folder, inCache);
        ASSERT_EQ(operation->OpenArchive(path), 0);
        operation->Release();
        operation->Release();
    }
    // A temporary folder is deleted with its data. A cached one stays on disk for the next load
    // and only loses its mark, which makes it open to eviction again.
    EXPECT_FALSE(DirectoryExists(temporary.c_str()));
    EXPECT_TRUE(DirectoryExists(cached.c_str()));
    EXPECT_FALSE(cache.IsFolderInUse(cached));
}

// The code and its message cross threads: the stream variant sets them on its
// thread while scripts poll isDone on the main thread.
TEST_F(AssetBundleLoadTest, ResultAndMessageArePublishedTogetherAcrossThreads)
{
    // One round could pass by luck of timing, so the race is repeated with a new operation each
    // time.
    for (int round = 0; round < 20; ++round)
    {
        AssetBundleLoadFromAsyncOperation* operation = NewOperation("race");
        std::atomic<bool> go{false};
        std::vector<std::thread> setters;
        // Eight threads compete, each with its own code, and wait for the flag so that their calls
        // overlap. The code is captured by value because the loop changes it while the threads
        // run.
        for (int code = 2; code <= 9; ++code)
            setters.emplace_back(
                [&, code]
                {
                    while (!go.load(std::memory_order_acquire))
                    {
                    }
                    operation->SetResult(static_cast<AssetBundleLoadResult>(code));
                });
        go.store(true, std::memory_order_release);
        while (!operation->IsDone())
            std::this_thread::yield();
        // Read while the setters may still be running. Joining them first would order their writes
        // before this read and hide a code that became visible ahead of its message.
        const AssetBundleLoadResult seen = operation->GetResult();
        EXPECT_EQ(operation->GetErrorMessage(), operation->FormatErrorMessage(seen));
        for (std::thread& t : setters)
            t.join();
        // With all eight calls finished, the seven that came too late must not have changed the
        // code.
        EXPECT_EQ(operation->GetResult(), seen);
    }
}
