/*
 * Feeds bundle bytes into download entries in pieces and checks when an entry counts as failed,
 * done or completed, and who keeps it alive. An entry links itself into the process-wide list when
 * it is created; a frame's Update, or a thread blocking on the entry, completes it once the data
 * has been converted, and completion takes it off the list. Its life depends on the reference
 * count alone, so it may outlast the list. The load operation inside the entry then has to be
 * integrated before a bundle exists.
 */
#include "Runtime/Assets/AssetBundleDownloadList.h"
#include "Runtime/Assets/AssetBundleLoadFromStream.h"
#include "Runtime/Assets/Tests/StreamBundleTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace streambundle;

namespace
{
// Stands in for the web download that owns an entry.
class DownloadListFakeOwner : public IAssetBundleDownloadOwner
{
public:
    // Only counts, because the tests keep their owners on the stack and nothing may be deleted
    // here.
    void Release() override { ++releases; }
    int releases = 0;
};

// Feeds as the web download does: every piece, the last one marked.
void DownloadListFeed(AssetBundleDownload& entry, const std::vector<uint8_t>& bytes, size_t piece)
{
    // 100 bytes in pieces of 40 arrive as 40, 40 and 20, and just the third is marked as last. The
    // piece size must be above 0 or the loop would not advance, and an empty vector feeds nothing,
    // not even an end mark.
    for (size_t at = 0; at < bytes.size(); at += piece)
    {
        const size_t count = std::min(piece, bytes.size() - at);
        entry.Feed(bytes.data() + at, int32_t(count), at + count == bytes.size());
    }
}
} // namespace

class DownloadListTest : public StreamBundleTest
{
protected:
    void SetUp() override
    {
        StreamBundleTest::SetUp();
        // Entries made while no list exists stay unlisted, so the list has to come before the
        // first entry.
        AssetBundleDownloadList::Create();
    }
    void TearDown() override
    {
        // Works without a list too: the shutdown test has already destroyed it when this runs.
        AssetBundleDownloadList::Destroy();
        StreamBundleTest::TearDown();
    }
};

TEST(DownloadListDigest, ComputeSHA1HexGivesTheStandardDigest)
{
    const struct
    {
        const char* text;
        const char* digest;
    } cases[] = {
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputeSHA1Hex(c.text, strlen(c.text)), c.digest) << c.text;
}

TEST_F(DownloadListTest, CreatorHoldsTheOnlyReferenceAndItsReleaseDestroys)
{
    DownloadListFakeOwner owner;
    AssetBundleDownload* entry = new AssetBundleDownload("http://h/r.bundle", 0, 0, 0, 0);
    // The constructor takes no reference. The creator has to call Retain once, and only the step
    // from 1 to 0 destroys the entry.
    EXPECT_EQ(entry->GetReferenceCount(), 0);
    EXPECT_TRUE(entry->IsListed());
    EXPECT_FALSE(entry->IsDone());
    EXPECT_EQ(entry->GetArchiveSize(), 0u);
    EXPECT_TRUE(entry->GetOperation()->GetCacheEntryName().empty());
    entry->SetOwner(&owner);
    entry->Retain();
    entry->Retain();
    entry->Release();
    EXPECT_EQ(entry->GetReferenceCount(), 1);
    // The owner is let go when the entry is destroyed, not at each Release.
    EXPECT_EQ(owner.releases, 0);
    entry->Release(); // 1 -> 0: unlinked and destroyed
    EXPECT_EQ(owner.releases, 1);
}

// An error-free entry is done only once a frame's Update or a blocking wait has
// completed it; the finished load creates and registers its bundle.
TEST_F(DownloadListTest, CompleteEntriesAreDoneAfterUpdateOrWait)
{
    const struct
    {
        const char* name;
        int useCache;
        bool wait;
    } cases[] = {
        {"cached, frame update", 1, false},
        {"memory, blocking wait", 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Gives the bundles of the two rounds different names, dl1 and dl0.
        const std::vector<uint8_t> bundle = StreamBundle(std::string("dl") + char('0' + c.useCache),
                                                         archivebuilder::kLzma);
        AssetBundleDownload* entry = new AssetBundleDownload("http://h/dir/d.bundle?v=1", 5, 6, 0, c.useCache);
        entry->Retain();
        // Only an entry that goes through the cache has a cache entry name.
        EXPECT_EQ(entry->GetOperation()->GetCacheEntryName().empty(), c.useCache == 0);
        DownloadListFeed(*entry, bundle, 50000);
        EXPECT_EQ(entry->GetBytesFed(), int64_t(bundle.size()));
        EXPECT_EQ(entry->GetArchiveSize(), 0u); // the converter is gone once finished
        EXPECT_FALSE(entry->IsFailed()) << entry->GetError();
        // All bytes are in and nothing failed, yet the entry stays open: completion is a separate
        // step that feeding never takes.
        EXPECT_FALSE(entry->IsDone());
        EXPECT_TRUE(entry->IsListed());
        EXPECT_EQ(entry->IsCached(), c.useCache != 0);
        if (c.wait)
            entry->WaitForCompletion();
        else
            AssetBundleDownloadList::Update();
        EXPECT_TRUE(entry->IsDone());
        EXPECT_TRUE(entry->IsCompleted());
        EXPECT_FALSE(entry->IsListed());

        AssetBundleLoadFromStreamAsyncOperation& operation = *entry->GetOperation();
        // Plays the main thread's part of the load, after which the operation knows the bundle's
        // instance id.
        Integrate(operation);
        EXPECT_NE(operation.GetAssetBundleInstanceID(), 0) << operation.GetErrorMessage();
        // Loaded bundles are process-wide, so this round's bundle has to go before the next one
        // loads.
        bundletestfiles::UnloadBundlesLeftLoaded();
        entry->Release();
    }
}

TEST_F(DownloadListTest, FailedEntryIsDoneButNeverCompleted)
{
    const std::vector<uint8_t> noSerialized = StreamBundle("dlfail", archivebuilder::kRaw, 1000, 0);
    const std::vector<uint8_t> notArchive(100, 'q');
    const struct
    {
        const char* name;
        const std::vector<uint8_t>* bytes;
        const char* error;
    } cases[] = {
        {"not a bundle", &noSerialized, "The 'f.bundle' file is not a valid AssetBundle."},
        {"not an archive", &notArchive, "Failed to decompress data for the AssetBundle 'f.bundle'."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssetBundleDownload* entry = new AssetBundleDownload("f.bundle", 0, 0, 0, 0);
        entry->Retain();
        DownloadListFeed(*entry, *c.bytes, 40);
        EXPECT_TRUE(entry->IsFailed());
        // A failure ends the entry at once, without an Update. Callers that wait for IsDone
        // therefore have to look at IsFailed as well.
        EXPECT_TRUE(entry->IsDone());
        EXPECT_EQ(entry->GetError(), c.error);
        // Pieces that arrive after the failure are still counted, so the number fed matches the
        // whole input.
        EXPECT_EQ(entry->GetBytesFed(), int64_t(c.bytes->size()));
        AssetBundleDownloadList::Update();
        // Must return rather than block, since a failed entry will never be completed.
        entry->WaitForCompletion();
        EXPECT_FALSE(entry->IsCompleted());
        // Leaving the list is tied to completion, so a failed entry stays linked until its last
        // reference goes.
        EXPECT_TRUE(entry->IsListed());
        entry->Release();
    }
}

// Shutdown unlinks what is still listed but leaves the owners' references:
// an owner alive at shutdown still releases its entry safely.
TEST_F(DownloadListTest, ShutdownUnlinksWithoutReleasing)
{
    DownloadListFakeOwner owner;
    AssetBundleDownload* first = new AssetBundleDownload("a.bundle", 0, 0, 0, 0);
    AssetBundleDownload* second = new AssetBundleDownload("b.bundle", 0, 0, 0, 0);
    first->SetOwner(&owner);
    first->Retain();
    second->Retain();
    AssetBundleDownloadList::Destroy();
    for (AssetBundleDownload* entry : {first, second})
    {
        EXPECT_FALSE(entry->IsListed());
        // The count of 1 is the reference taken above; destroying the list took nothing from it.
        EXPECT_EQ(entry->GetReferenceCount(), 1);
    }
    AssetBundleDownloadList::Update(); // no list: nothing to do
    AssetBundleDownload* late = new AssetBundleDownload("c.bundle", 0, 0, 0, 0);
    EXPECT_FALSE(late->IsListed());
    late->Retain();
    for (AssetBundleDownload* entry : {first, second, late})
        entry->Release();
    // Only the first entry was given an owner, so three destroyed entries release it once.
    EXPECT_EQ(owner.releases, 1);
}

// The receiving thread feeds while the main thread runs frames and a third
// thread blocks on the download.
TEST_F(DownloadListTest, FeedingUpdatingAndWaitingOnThreeThreads)
{
    const std::vector<uint8_t> bundle = StreamBundle("dlthreads", archivebuilder::kLzma, 1500000);
    AssetBundleDownload* entry = new AssetBundleDownload("t.bundle", 0, 0, 0, 0);
    entry->Retain();
    // Small pieces keep the feeder busy while the other two threads look at the entry.
    std::thread feeder([&] { DownloadListFeed(*entry, bundle, 3000); });
    std::thread waiter([&] { entry->WaitForCompletion(); });
    // IsDone is also true after a failure, so the loop ends in either case.
    while (!entry->IsDone())
    {
        AssetBundleDownloadList::Update();
        (void)entry->GetArchiveSize();
        std::this_thread::yield();
    }
    // Both threads use the entry through this test's single reference, so they have to end before
    // it is released.
    feeder.join();
    waiter.join();
    EXPECT_FALSE(entry->IsFailed()) << entry->GetError();
    Integrate(*entry->GetOperation());
    EXPECT_NE(entry->GetOperation()->GetAssetBundleInstanceID(), 0);
    bundletestfiles::UnloadBundlesLeftLoaded();
    entry->Release();
}
