/*
 * Drives PersistentManager with small serialized files that the tests build and store in a folder.
 * A path name becomes a file index, the index and a local id become an instance id, and a load by
 * that id reads the object into the activation queue, from which integration registers and wakes
 * it. InstanceIDRemapper and AwakeOrderQueue are also tested on their own. TestAsset reports
 * through static members such as s_Events that outlive a load, so tests clear them before the step
 * they watch. Script hooks are global too and go back to null before the local hooks object dies.
 */
#include "Runtime/Files/Tests/PersistentTestSupport.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Objects/BatchDelete.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"

#include <set>
#include <thread>

// The order of the TRANSFER lines is the order in which the fields are read and written, so it has
// to match the data that the test files hold.
template <class T> void TestAsset::Transfer(T& transfer)
{
    TRANSFER(m_Value);
    TRANSFER(m_First);
    // The nested load runs in the middle of a read, when m_First already has its id and m_Second
    // has not been read. It shows both that the inner load is refused and that the outer one
    // carries on.
    if constexpr (T::IsReading())
        if (s_DereferenceWhileReading)
            s_DereferenceResult = ReadObjectFromPersistentManager(m_First.GetInstanceID());
    TRANSFER(m_Second);
}

KAVEL_IMPLEMENT_CLASS(TestAsset)
KAVEL_IMPLEMENT_SERIALIZE(TestAsset)

namespace
{
using PathTable = PersistentTest;

TEST_F(PathTable, IndexesFoldOnlyAsciiLettersAndKeepTheFirstSpelling)
{
    PersistentManager& m = manager();
    EXPECT_EQ(m.InsertPathName("Assets/Level.assets", true), 0);
    // The second argument asks for creation, but a name that differs only in ASCII case finds the
    // existing entry and gets index 0 again.
    EXPECT_EQ(m.InsertPathName("assets/LEVEL.assets", true), 0);
    EXPECT_EQ(m.GetPathName(0), "Assets/Level.assets");
    EXPECT_EQ(m.InsertPathName("\xC3\x84.assets", true), 1);
    // The two names are the upper and lower case of one accented letter in UTF-8. Only A to Z
    // fold, so they are different files, and without creation the second gives -1.
    EXPECT_EQ(m.InsertPathName("\xC3\xA4.assets", false), -1) << "bytes above 127 are compared as they are";
    EXPECT_EQ(m.InsertPathName("other", false), -1);
    EXPECT_EQ(m.InsertPathName("other", true), 2) << "a lookup without create registered nothing";
    EXPECT_EQ(ToLower("AbZ\xC3\x84"), "abz\xC3\x84");
}

TEST_F(PathTable, BuiltinResourcePathsAreRedirectedInAnyCase)
{
    RemapBuiltinResourcePaths("/app");
    PersistentManager& m = manager();
    // The folder part is replaced and the file name comes out in lower case, whatever case was
    // asked for.
    EXPECT_EQ(m.RemapToAbsolutePath("Library/Kavel Default Resources"), "/app/Data/kavel default resources");
    EXPECT_EQ(m.RemapToAbsolutePath("RESOURCES/kavel_builtin_extra"), "Resources/kavel_builtin_extra");
    // An empty target takes the redirection away, and the path resolves like any other from then
    // on.
    m.SetPathRemap("library/kavel default resources", "");
    EXPECT_EQ(m.RemapToAbsolutePath("library/kavel default resources"),
              PathToAbsolutePath("library/kavel default resources"));
}

TEST_F(PathTable, DefaultResourcesOpenWithAllHideFlags)
{
    const std::string file = Write("res", AssetFile({{1, 5}}));
    const struct
    {
        const char* registered;
        int hideFlags;
    } cases[] = {{"LIBRARY/kavel default resources", 0x3F},
                 {"library/Kavel Editor Resources", 0x3F},
                 {"resources/kavel_builtin_extra", 0}};
    // All three names lead to the same file on disk, so a difference in hide flags can only come
    // from the registered name. The first two differ from it in case as well.
    for (const auto& c : cases)
    {
        manager().SetPathRemap(c.registered, file.c_str());
        TestAsset* asset = Load(c.registered, 1);
        ASSERT_NE(asset, nullptr) << c.registered;
        EXPECT_EQ(asset->GetHideFlags(), c.hideFlags) << c.registered;
    }
}

using InstanceIDs = PersistentTest;

TEST_F(InstanceIDs, AreHandedOutOnceFromTwo)
{
    PersistentManager& m = manager();
    // Ids go up in steps of two from 2. The local id 7 is the same in each call, so the file alone
    // separates the first two ids, and "A" folds to "a" and gets its id back.
    EXPECT_EQ(m.InstanceIDForPathAndLocalID("a", 7), 2);
    EXPECT_EQ(m.InstanceIDForPathAndLocalID("b", 7), 4);
    EXPECT_EQ(m.InstanceIDForPathAndLocalID("A", 7), 2);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(m.InstanceIDToSerializedObjectIdentifier(4, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{1, 7}));
    // 6 has not been handed out. The failed lookup also resets the identifier, which still held
    // the result of the call before.
    EXPECT_FALSE(m.InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{-1, 0}));
}

TEST_F(InstanceIDs, ReservedRangeIsComputedAndForgottenAfterTheLoad)
{
    InstanceIDRemapper r;
    // Uses up the ids 2 to 10, so the range below has to start at 12.
    for (int i = 0; i < 5; ++i)
        r.GetOrCreateInstanceID({0, i + 100});
    ASSERT_EQ(r.GetHighestInstanceID(), 10);
    const int64_t locals[] = {1, 5, 9};
    // In a range the id is start + 2 x local id: local ids 1, 5 and 9 give 14, 22 and 30. The end
    // is the id of the largest local id, and the highest id moves there at once so that no later
    // id can fall inside.
    r.ReserveRange(3, locals, 3);
    EXPECT_EQ(r.GetRangeStart(), 12);
    EXPECT_EQ(r.GetRangeEnd(), 30);
    EXPECT_EQ(r.GetHighestInstanceID(), 30);
    const size_t stored = r.GetStoredCount();
    EXPECT_EQ(r.GetOrCreateInstanceID({3, 1}), 14);
    EXPECT_EQ(r.GetOrCreateInstanceID({3, 5}), 22);
    EXPECT_EQ(r.GetOrCreateInstanceID({3, 9}), 30);
    // Ids in the range are worked out from the local id and not stored, so the count has not
    // moved.
    EXPECT_EQ(r.GetStoredCount(), stored);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(r.InstanceIDToIdentifier(22, identifier));
    EXPECT_EQ(identifier, (SerializedObjectIdentifier{3, 5}));
    r.EndRange();
    EXPECT_FALSE(r.InstanceIDToIdentifier(22, identifier));
    // The highest id stayed at 30 after the range ended, so the same object now gets 32 and not
    // 22.
    EXPECT_EQ(r.GetOrCreateInstanceID({3, 5}), 32) << "after the range the id is new";
}

TEST_F(InstanceIDs, ARememberedRunAnswersAsTheMapAndIsForgottenWithAnyRemoval)
{
    InstanceIDRemapper r;
    const int64_t run[] = {4, 5, 6, 7};
    InstanceID ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = r.GetOrCreateInstanceID({2, run[i]});
    // Local ids 4 to 7 have the ids 2, 4, 6 and 8. Both lists rise in even steps, which lets the
    // whole run be answered by arithmetic.
    r.RememberRun(2, run, ids, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(r.GetOrCreateInstanceID({2, run[i]}), ids[i]) << i;
    // Outside the run, and in another file, ids come from the map as before.
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 8}), 10);
    EXPECT_EQ(r.GetOrCreateInstanceID({1, 5}), 12);
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 8}), 10);
    // A removed identifier gets a new id, not the remembered one.
    r.RemoveInstanceID(ids[1]);
    // Local id 5 had id 4. Had the run survived the removal, it would still answer 4; instead a
    // new id follows the last one, 12. The neighbour with local id 6 keeps its id.
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 5}), 14);
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 6}), ids[2]);
    // A list that is not one ascending run of consecutive ids is not kept.
    const int64_t gaps[] = {4, 6};
    const InstanceID gapIDs[] = {ids[0], ids[2]};
    // Taken as a run, 4 and 6 would also cover local id 5 and could give a wrong answer for it, so
    // the checks below ask for exactly that one.
    r.RememberRun(2, gaps, gapIDs, 2);
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 5}), 14);
    EXPECT_EQ(r.GetOrCreateInstanceID({2, 6}), ids[2]);
}

TEST_F(InstanceIDs, IdsThatDoNotFitARangeAreMappedOneByOne)
{
    struct Case
    {
        std::vector<int64_t> locals;
        bool rangeUsed;
    };
    // The second row uses the range although -4 can't be placed in it: 2 + 2 x -4 is negative.
    // That object must get a positive id of its own. In the last two rows the largest local id
    // would carry the range past the int32 values, so no range is made.
    const Case cases[] = {{{1, 2}, true}, {{1, -4}, true}, {{1, int64_t(1) << 40}, false}, {{INT32_MAX}, false}};
    for (const Case& c : cases)
    {
        InstanceIDRemapper r;
        r.ReserveRange(0, c.locals.data(), c.locals.size());
        // The file reserved is number 0, so a range stream of 0 means that the range is active.
        EXPECT_EQ(r.GetRangeStream() == 0, c.rangeUsed);
        std::set<InstanceID> ids;
        for (int64_t local : c.locals)
        {
            const InstanceID id = r.GetOrCreateInstanceID({0, local});
            EXPECT_GT(id, 0) << local;
            SerializedObjectIdentifier back;
            // Each id has to lead back to its local id, whether it was computed from the range or
            // stored in the map.
            ASSERT_TRUE(r.InstanceIDToIdentifier(id, back)) << local;
            EXPECT_EQ(back.localIdentifierInFile, local);
            ids.insert(id);
        }
        EXPECT_EQ(ids.size(), c.locals.size()) << "no two objects share an id";
    }
}

// Ids are positive even int32 values from 2: a range may end at the largest
// even id, and once it does no further id is handed out (no wrap-around).
TEST_F(InstanceIDs, NoIdPassesTheLargest)
{
    // This comes to 1073741822, whose id is 2147483646. One local id more would need 2147483648,
    // which an int32 can't hold.
    constexpr int64_t kLargestFitting = (INT32_MAX - 2) / 2; // start 2 + 2 x local = INT32_MAX - 1
    const struct
    {
        int64_t local;
        bool rangeUsed;
    } cases[] = {{kLargestFitting, true}, {kLargestFitting + 1, false}};
    for (const auto& c : cases)
    {
        InstanceIDRemapper r;
        r.ReserveRange(0, &c.local, 1);
        ASSERT_EQ(r.GetRangeStream() == 0, c.rangeUsed) << c.local;
        const InstanceID inFile = r.GetOrCreateInstanceID({0, c.local});
        // Where the range doesn't fit, the object gets the first ordinary id, 2.
        EXPECT_EQ(inFile, c.rangeUsed ? INT32_MAX - 1 : 2) << c.local;
        r.EndRange();
        LogCapture log;
        const InstanceID next = r.GetOrCreateInstanceID({1, 1});
        const InstanceID another = r.GetOrCreateInstanceID({1, 2});
        if (c.rangeUsed)
        {
            // The range ended at the largest id, so nothing is left: 0 is the answer meaning no
            // object, and two refused requests write the message once.
            EXPECT_EQ(next, 0);
            EXPECT_EQ(another, 0);
            EXPECT_EQ(log.Count("No instance id is left"), 1);
        }
        else
        {
            EXPECT_EQ(next, 4);
            EXPECT_EQ(another, 6);
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

TEST_F(InstanceIDs, BatchLookUpAnswersAsTheSingleLookUps)
{
    std::vector<Asset> assets;
    for (int64_t local = 1; local <= 30; ++local)
        assets.push_back({local, 0});
    tools::SerializedFileBuilder builder = AssetFile(assets);
    // Local id 40 holds a script and 50 an object of class 250, for which there is no factory.
    // They lie apart from the 30 assets so that lookups don't all fall in one dense run.
    builder.AddObject(40, builder.AddType(TestMonoScript::kClassID), {});
    builder.AddObject(50, builder.AddType(250), {});
    const std::string a = Write("a", builder);
    const std::string b = Write("b", AssetFile({{2, 0}, {4, 0}}));
    PersistentManager& m = manager();
    std::vector<InstanceID> manyOfA;
    for (int64_t local = 1; local <= 30; ++local)
        manyOfA.push_back(m.InstanceIDForPathAndLocalID(a.c_str(), local));
    const InstanceID destroyed = m.InstanceIDForPathAndLocalID(a.c_str(), 5);
    ASSERT_NE(m.GetSerializedFile(a.c_str()), nullptr) << "a destruction is recorded in an open file";
    // This forgets the id of local id 5 and notes the object as destroyed in its file. Asking for
    // that local id again below gives a new id that has an identifier but no class.
    m.MakeObjectUnpersistent(destroyed, 1);
    const int32_t fileA = m.InsertPathName(a.c_str(), false);
    const InstanceID ofB = m.InstanceIDForPathAndLocalID(b.c_str(), 4);
    const int32_t fileB = m.InsertPathName(b.c_str(), false);
    const InstanceID gone = m.InstanceIDForPathAndLocalID("gone.assets", 3);
    const int32_t fileGone = m.InsertPathName("gone.assets", false);

    // A class of -1 means that no object was found, and an identifier of {-1, 0} that the id
    // itself is unknown. The rows are evaluated from top to bottom and some of them hand out ids,
    // so the row that takes the highest id plus 2 has to come after those.
    const struct
    {
        const char* what;
        InstanceID id;
        SerializedObjectIdentifier identifier;
        int32_t classID;
    } probes[] = {
        {"asset of a", manyOfA[6], {fileA, 7}, TestAsset::kClassID},
        {"script of a", m.InstanceIDForPathAndLocalID(a.c_str(), 40), {fileA, 40}, TestMonoScript::kClassID},
        {"class without a factory", m.InstanceIDForPathAndLocalID(a.c_str(), 50), {fileA, 50}, 250},
        {"asset of b", ofB, {fileB, 4}, TestAsset::kClassID},
        {"not in its file", m.InstanceIDForPathAndLocalID(b.c_str(), 3), {fileB, 3}, -1},
        {"file missing", gone, {fileGone, 3}, -1},
        {"destroyed from its file", m.InstanceIDForPathAndLocalID(a.c_str(), 5), {fileA, 5}, -1},
        {"forgotten when destroyed", destroyed, {-1, 0}, -1},
        {"never handed out", m.GetRemapper().GetHighestInstanceID() + 2, {-1, 0}, -1},
        {"odd", 3, {-1, 0}, -1},
        {"zero", 0, {-1, 0}, -1},
        {"negative", -8, {-1, 0}, -1},
    };
    std::vector<InstanceID> probeIDs;
    for (const auto& p : probes)
    {
        probeIDs.push_back(p.id);
        // The starting values are wrong for all rows, so the batch call must write the failures as
        // well, not just the hits.
        SerializedObjectIdentifier identifier{0, 0};
        int32_t classID = 0;
        m.GetSerializedIdentifiersAndClassIDs(&p.id, 1, &identifier, &classID);
        EXPECT_EQ(identifier, p.identifier) << p.what;
        EXPECT_EQ(classID, p.classID) << p.what;
    }

    // The lists below hold the same ids in other orders, because a batch may group or sort its
    // input while each answer must land at the place of its question.
    std::vector<InstanceID> ascending = probeIDs;
    std::sort(ascending.begin(), ascending.end());
    std::vector<InstanceID> spread; // far apart among the stored ids
    // A step of 13 picks the local ids 1, 14 and 27.
    for (size_t i = 0; i < manyOfA.size(); i += 13)
        spread.push_back(manyOfA[i]);
    spread.push_back(gone);
    std::vector<InstanceID> withDuplicates = probeIDs;
    withDuplicates.insert(withDuplicates.end(), probeIDs.rbegin(), probeIDs.rend());
    std::vector<InstanceID> shuffledMany = manyOfA;
    std::reverse(shuffledMany.begin(), shuffledMany.end());
    // The reversed list starts at local id 30. After the rotation it runs from 19 down to 1 and
    // then from 30 down to 20, and the probes go in after the seventh entry.
    std::rotate(shuffledMany.begin(), shuffledMany.begin() + 11, shuffledMany.end());
    shuffledMany.insert(shuffledMany.begin() + 7, probeIDs.begin(), probeIDs.end());
    const std::pair<const char*, std::vector<InstanceID>> lists[] = {
        {"probes", probeIDs},         {"ascending", ascending},     {"spread", spread},
        {"duplicates", withDuplicates}, {"shuffled", shuffledMany}, {"empty", {}},
    };
    for (const auto& [what, ids] : lists)
    {
        // The outputs start as 7, a value that is not expected in any answer, so an entry the
        // batch skipped would show.
        std::vector<SerializedObjectIdentifier> identifiers(ids.size(), SerializedObjectIdentifier{7, 7});
        std::vector<int32_t> classIDs(ids.size(), 7);
        m.GetSerializedIdentifiersAndClassIDs(ids.data(), ids.size(), identifiers.data(), classIDs.data());
        for (size_t i = 0; i < ids.size(); ++i)
        {
            SerializedObjectIdentifier single;
            // The return value can be ignored: for an unknown id the call sets {-1, 0}, which is
            // also what the batch has to give.
            m.InstanceIDToSerializedObjectIdentifier(ids[i], single);
            EXPECT_EQ(identifiers[i], single) << what << " at " << i;
            EXPECT_EQ(classIDs[i], m.GetSerializedClassID(ids[i])) << what << " at " << i;
        }
    }
}

TEST_F(InstanceIDs, FileLocalReferencesConvertThroughTheExternals)
{
    const std::string main = Write("main", AssetFile({{1, 0}}, {"shared"}));
    PersistentManager& m = manager();
    ASSERT_NE(m.GetSerializedFile(main.c_str()), nullptr);
    const int32_t mainIndex = m.InsertPathName(main.c_str(), false);
    // Opening the main file registered the paths of its externals, so the name is found without
    // creating it.
    const int32_t sharedIndex = m.InsertPathName("shared", false);
    ASSERT_GE(sharedIndex, 0);
    // The lock is held around the conversions. InstanceIDForPathAndLocalID is called inside it on
    // the same thread, so taking the lock twice has to work.
    m.Lock();
    // File id 0 is the file itself and n is the n-th entry of its externals. A path id of 0 means
    // no object whatever the file id, and a file id beyond the list gives 0 as well.
    const struct
    {
        SerializedReference reference;
        InstanceID expected;
    } cases[] = {
        {{0, 0}, 0},
        {{1, 0}, 0},
        {{5, 3}, 0}, // beyond the externals
        {{0, 3}, m.InstanceIDForPathAndLocalID(main.c_str(), 3)},
        {{1, 3}, m.InstanceIDForPathAndLocalID("shared", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.LocalReferenceToInstanceID(c.reference, mainIndex), c.expected)
            << c.reference.fileID << "/" << c.reference.pathID;
    m.Unlock();

    // From here references are made relative to the main file, whose externals may grow.
    m.SetActiveWriteStream(mainIndex);
    const InstanceID other = m.InstanceIDForPathAndLocalID("third", 9);
    const SerializedReference written = m.InstanceIDToSerializedReference(other);
    // Slot 1 belongs to "shared", so "third" is added as 2, and "shared" keeps its 1 in the check
    // below.
    EXPECT_EQ(written.fileID, 2) << "an unknown file becomes a new external";
    EXPECT_EQ(written.pathID, 9);
    EXPECT_EQ(m.InstanceIDToSerializedReference(m.InstanceIDForPathAndLocalID("shared", 4)).fileID, 1);
    m.SetActiveWriteStream(-1);
    // With no file being written there is nothing to be relative to, and the reference comes out
    // with file id 0.
    EXPECT_EQ(m.InstanceIDToSerializedReference(other).fileID, 0);
    (void)sharedIndex;
}

using Streams = PersistentTest;

TEST_F(Streams, LoadErrorsAndRetries)
{
    tools::SerializedFileBuilder tooNew = AssetFile({{1, 0}});
    tooNew.version = 18;
    const std::string newer = Write("newer", tooNew);
    const std::string corrupt = Write("corrupt", std::vector<uint8_t>(64, 0xFF));
    const std::string missing = m_Folder / "missing";
    PersistentManager& m = manager();
    // A file that doesn't exist gives an empty text, which sets it apart from one that exists but
    // can't be read.
    EXPECT_EQ(m.GetLoadError(missing.c_str()), "");
    EXPECT_EQ(m.GetLoadError(newer.c_str()),
              "Failed to load '" + newer +
                  "' because its serialized file version is higher than what this version of Kavel supports.");
    EXPECT_EQ(m.GetLoadError(corrupt.c_str()), "Unknown error occurred while loading '" + corrupt + "'.");
    EXPECT_TRUE(m_Log.lines().empty()) << "nothing is logged at open";

    // The counter belongs to the class and keeps the opens from before, so only the difference
    // counts.
    const int opened = CountingFileCache::s_Opened;
    EXPECT_EQ(Load(corrupt, 1), nullptr);
    EXPECT_EQ(Load(corrupt, 1), nullptr);
    EXPECT_EQ(CountingFileCache::s_Opened, opened + 2) << "a failed file is tried again on each access";
    // Whole-file loads report failure with a code, 1 here and 0 on success, and not with a null
    // object.
    EXPECT_EQ(m.LoadFileCompletely(corrupt.c_str()), 1);
    EXPECT_EQ(Load(missing, 1), nullptr);
}

TEST_F(Streams, ExternalStreamsOpenOnceAndSurviveUnusedUnloading)
{
    const std::string file = Write("bundle", AssetFile({{1, 3}}));
    const std::string plain = Write("plain", AssetFile({{1, 4}}));
    PersistentManager& m = manager();
    // The stream is known by its archive name while the bytes come from another path, so later
    // lookups must use the archive name.
    ASSERT_TRUE(m.LoadExternalStream("archive:/b/cab", file.c_str(), 0));
    EXPECT_TRUE(m.IsExternalStreamLoaded("archive:/b/cab"));
    EXPECT_FALSE(m.LoadExternalStream("archive:/b/cab", file.c_str(), 0));
    EXPECT_TRUE(m_Log.Contains("Tryng to load a stream which is already loaded."));
    EXPECT_FALSE(m.LoadExternalStream("archive:/b/other", (m_Folder / "none").c_str(), 0));

    ASSERT_NE(Load("archive:/b/cab", 1), nullptr);
    // Only opens the ordinary file and loads nothing from it, which leaves it unused for the
    // unloading below.
    ASSERT_NE(m.GetSerializedFile(plain.c_str()), nullptr);
    m_Log.clear();
    // Both files are open, and just the ordinary one goes. The external stream stays because it
    // was handed over explicitly; only UnloadStream closes it.
    m.UnloadUnusedStreams();
    EXPECT_TRUE(m_Log.Contains("Unloading 1 Unused Serialized files (Serialized files now loaded: 1)\n"));
    EXPECT_TRUE(m.IsStreamLoaded("archive:/b/cab"));
    EXPECT_FALSE(m.IsStreamLoaded(plain.c_str()));

    m.UnloadStream("archive:/b/cab", true);
    EXPECT_FALSE(m.IsExternalStreamLoaded("archive:/b/cab"));
    EXPECT_FALSE(m.IsStreamLoaded("archive:/b/cab"));
}

TEST_F(Streams, BundleFilesFollowOnlyBundleAndDataFolderReferences)
{
    const std::vector<std::string> externals = {"archive:/b/shared", "/etc/passwd", "../outside",
                                                "sharedassets0.assets", "Library/Kavel Default Resources",
                                                "archive:/b/../../x"};
    // Asset i + 1 points through m_First at object 1 of external i + 1, so each path is tried by
    // exactly one asset.
    std::vector<PersistentTest::Asset> assets;
    for (size_t i = 0; i < externals.size(); ++i)
        assets.push_back({static_cast<int64_t>(i + 1), 0, static_cast<int32_t>(i + 1), 1});
    const std::string file = Write("bundle", AssetFile(assets, externals));
    ASSERT_TRUE(manager().LoadExternalStream("archive:/b/cab", file.c_str(), 0));
    // The last path is refused although it begins like the first: it climbs out of the archive
    // with "..".
    const bool followed[] = {true, false, false, true, true, false};
    for (size_t i = 0; i < externals.size(); ++i)
    {
        TestAsset* asset = Load("archive:/b/cab", static_cast<int64_t>(i + 1));
        ASSERT_NE(asset, nullptr);
        // A refused reference reads as id 0, as if the field had been empty, and the asset itself
        // still loads.
        EXPECT_EQ(asset->m_First.GetInstanceID() != 0, followed[i]) << externals[i];
    }
    // The refused path is not even registered, so nothing can open it later through its index.
    EXPECT_EQ(manager().InsertPathName("/etc/passwd", false), -1);
    // Each refused path is reported once, with the load error of a file that
    // cannot be loaded, also when another bundle file names it again.
    ASSERT_TRUE(manager().LoadExternalStream("archive:/c/cab", file.c_str(), 0));
    ASSERT_NE(Load("archive:/c/cab", 1), nullptr);
    for (size_t i = 0; i < externals.size(); ++i)
        EXPECT_EQ(m_Log.Count("Unknown error occurred while loading '" + externals[i] + "'."), followed[i] ? 0 : 1)
            << externals[i];
}

TEST_F(Streams, DestroyedObjectsStayUnloadableWhileTheFileIsOpen)
{
    const std::string file = Write("f", AssetFile({{1, 1}, {2, 2}}));
    TestAsset* asset = Load(file, 1);
    ASSERT_NE(asset, nullptr);
    const InstanceID id = asset->GetInstanceID();
    EXPECT_TRUE(asset->IsPersistent());
    // Destroying a persistent object also marks it as destroyed in its open file, which is why the
    // next load gives null and does not read it again.
    DestroySingleObject(asset);
    EXPECT_EQ(Load(file, 1), nullptr);
    EXPECT_FALSE(manager().IsObjectAvailable(manager().InstanceIDForPathAndLocalID(file.c_str(), 1)));
    EXPECT_EQ(Object::IDToPointer(id), nullptr);
    dynamic_array<int64_t> loadable(kMemTempAlloc);
    manager().GetLoadableLocalIDs(file.c_str(), loadable);
    // Local id 1 is left out though its data is still in the file.
    EXPECT_EQ(ToVector(loadable), std::vector<int64_t>{2});
    // The mark lives only in the open stream. Closing it would let object 1 load again, so the
    // stream counts as used.
    manager().UnloadUnusedStreams();
    EXPECT_TRUE(manager().IsStreamLoaded(file.c_str())) << "kept for its destroyed list";
}

// What the unused-asset collection unloads keeps its id's place in its
// file, also once the file itself is closed: a reference loads it again (a
// resource used by one scene and unloaded with it is found by the next).
TEST_F(Streams, AnUnloadedAssetLoadsAgainThroughItsId)
{
    const std::string file = Write("f", AssetFile({{1, 1}}));
    TestAsset* asset = Load(file, 1);
    ASSERT_NE(asset, nullptr);
    const InstanceID id = asset->GetInstanceID();
    // Unlike DestroySingleObject in the test before, this removes the object from memory without
    // marking it as destroyed in the file.
    BatchDeleteObjects(&id, 1);
    EXPECT_EQ(Object::FindInIDMap(id), nullptr);
    manager().UnloadUnusedStreams();
    // With no destroyed objects to remember, the file may be closed. The link from id to file and
    // local id is kept outside it.
    EXPECT_FALSE(manager().IsStreamLoaded(file.c_str()));
    // The miss in the id map makes this open the file again and read the object under its old id.
    Object* again = Object::IDToPointer(id);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetInstanceID(), id);
    EXPECT_TRUE(again->IsPersistent());
    EXPECT_EQ(manager().InstanceIDForPathAndLocalID(file.c_str(), 1), id);
}

TEST_F(Streams, FileQueriesSeeLoadableAndLoadedObjects)
{
    tools::SerializedFileBuilder b = AssetFile({{1, 1}, {3, 3}});
    b.AddObject(7, b.AddType(250), {});
    const std::string file = Write("f", b);
    PersistentManager& m = manager();
    dynamic_array<int64_t> locals(kMemTempAlloc);
    dynamic_array<int32_t> classes(kMemTempAlloc);
    m.GetLoadableLocalIDsAndClassIDs(file.c_str(), locals, classes);
    EXPECT_EQ(ToVector(locals), (std::vector<int64_t>{1, 3})) << "classes without a factory are left out";
    EXPECT_EQ(ToVector(classes), (std::vector<int32_t>{TestAsset::kClassID, TestAsset::kClassID}));
    EXPECT_EQ(m.GetClassIDForPathAndLocalID(file.c_str(), 7), 250);
    // The class of object 7 can be told from the file, but no object of it can be made, so it is
    // not available.
    EXPECT_FALSE(m.IsObjectAvailable(m.InstanceIDForPathAndLocalID(file.c_str(), 7)));
    EXPECT_TRUE(m.IsObjectAvailable(m.InstanceIDForPathAndLocalID(file.c_str(), 3)));

    // Loads one of the two assets, so the set below must hold that one alone.
    ASSERT_NE(Load(file, 3), nullptr);
    std::set<InstanceID> loaded;
    m.GetLoadedInstanceIDsAtPath(file.c_str(), loaded);
    EXPECT_EQ(loaded, std::set<InstanceID>{m.InstanceIDForPathAndLocalID(file.c_str(), 3)});
    const InstanceID old = m.InstanceIDForPathAndLocalID(file.c_str(), 1);
    EXPECT_TRUE(m.ClearInstanceIDsOfFile(file.c_str()));
    EXPECT_FALSE(m.ClearInstanceIDsOfFile("never registered"));
    // The file is still open and object 3 still loaded; only the mapping was dropped, so the same
    // local id is given another id.
    EXPECT_NE(m.InstanceIDForPathAndLocalID(file.c_str(), 1), old) << "the file's ids were forgotten";
}

using Loading = PersistentTest;

// Loaded data is repaired before it is used: every object of a load has its
// consistency check, once, before any object of that load wakes. Waking a
// queue of live objects (activation, cloning) checks nothing.
TEST_F(Loading, EveryLoadedObjectIsCheckedBeforeAnyWakes)
{
    // The objects are stored in the order 3, 1, 5 on purpose: the checks and the wake-ups must
    // both go by ascending local id, which gives the values 10, 30, 50.
    const std::string file = Write("level", AssetFile({{3, 30}, {1, 10}, {5, 50}}));
    ASSERT_EQ(manager().LoadFileCompletely(file.c_str()), 0);
    EXPECT_EQ(TestAsset::s_Events, (std::vector<std::string>{"check 10", "check 30", "check 50", "awake 10", "awake 30",
                                                             "awake 50"}));

    TestAsset::s_Events.clear();
    const std::string single = Write("single", AssetFile({{2, 20}}));
    ASSERT_NE(Load(single, 2), nullptr);
    EXPECT_EQ(TestAsset::s_Events, (std::vector<std::string>{"check 20", "awake 20"}));

    TestAsset::s_Events.clear();
    TestAsset* asset = Load(file, 3);
    ASSERT_NE(asset, nullptr);
    // A reload reads into the existing object and counts as a load, so the check runs again before
    // the wake-up.
    ASSERT_TRUE(manager().ReloadFromDisk(asset));
    EXPECT_EQ(TestAsset::s_Events, (std::vector<std::string>{"check 30", "awake 30"}));

    TestAsset::s_Events.clear();
    AwakeOrderQueue queue;
    queue.Add(*asset);
    // The object is live and nothing was read, so only the wake-up is recorded.
    queue.AwakeInExecutionOrder(4);
    EXPECT_EQ(TestAsset::s_Events, std::vector<std::string>{"awake 30"});
}

TEST_F(Loading, WholeFileLoadsResolveReferencesAndWakeInIdOrder)
{
    const std::string shared = Write("shared", AssetFile({{4, 40}}));
    // After the local id and the value come two references as pairs of file id and local id. Asset
    // 3 points to object 1 of its own file and to object 4 of the first external; asset 1 points
    // to object 3, which is stored before it.
    const std::string file = Write("level", AssetFile({{3, 30, 0, 1, 1, 4}, {1, 10, 0, 3}}, {shared}));
    ASSERT_EQ(manager().LoadFileCompletely(file.c_str()), 0);
    // FindInIDMap looks without loading, so a pointer here proves that the whole-file load brought
    // the object in.
    TestAsset* first = static_cast<TestAsset*>(Object::FindInIDMap(manager().InstanceIDForPathAndLocalID(file.c_str(), 1)));
    TestAsset* third = static_cast<TestAsset*>(Object::FindInIDMap(manager().InstanceIDForPathAndLocalID(file.c_str(), 3)));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->m_Value, 10);
    EXPECT_EQ(first->m_First.GetInstanceID(), third->GetInstanceID());
    // The reference already has its id, but the shared file's object is not loaded for that.
    EXPECT_EQ(third->m_Second.GetInstanceID(), manager().InstanceIDForPathAndLocalID(shared.c_str(), 4));
    // One entry means one wake-up, with mode 3.
    EXPECT_EQ(first->awakeModes, std::vector<int32_t>{3});
    EXPECT_EQ(first->threadedAwakes, 1);
    EXPECT_TRUE(first->IsPersistent());
    EXPECT_LT(TestAsset::s_AwakeOrder.front(), TestAsset::s_AwakeOrder.back());
    EXPECT_EQ(manager().GetActivationQueueSize(), 0u);

    // The cast to Object* is the dereference, and the miss it causes reads from the second file.
    TestAsset* loaded = static_cast<TestAsset*>(static_cast<Object*>(third->m_Second));
    ASSERT_NE(loaded, nullptr) << "a miss loads the object from its file";
    EXPECT_EQ(loaded->m_Value, 40);
}

TEST_F(Loading, ReadErrorsGiveNullAndTheirMessages)
{
    tools::SerializedFileBuilder b = AssetFile({{1, 1, 0, 2}});
    b.AddObject(2, b.AddType(250), {});
    const std::string file = Write("f", b);

    // The flag is static and affects all reads of the class, so it is cleared right after the one
    // load that needs it.
    TestAsset::s_DereferenceWhileReading = true;
    TestAsset* asset = Load(file, 1);
    TestAsset::s_DereferenceWhileReading = false;
    ASSERT_NE(asset, nullptr) << "the read in progress continues";
    EXPECT_EQ(TestAsset::s_DereferenceResult, nullptr);
    EXPECT_EQ(m_Log.Count("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                          "(Constructors of C# classes may not load objects either. See stacktrace.)"),
              1);

    // Outside a read the same reference may be followed. It now fails for another reason, as
    // object 2 has the class without a factory.
    EXPECT_EQ(static_cast<Object*>(asset->m_First), nullptr);
    EXPECT_TRUE(m_Log.Contains("Could not produce class with ID 250.\nThis could be caused by a class being stripped"));

    EXPECT_TRUE(manager().ReloadFromDisk(asset));
    // The reload woke the same object a second time, again with mode 3.
    EXPECT_EQ(asset->awakeModes, (std::vector<int32_t>{3, 3}));
    // An object produced at run time has no file behind it, so a reload has nothing to read and is
    // refused with a message.
    TestAsset* runtime = static_cast<TestAsset*>(Object::Produce(TestAsset::kClassID));
    EXPECT_FALSE(manager().ReloadFromDisk(runtime));
    EXPECT_TRUE(m_Log.Contains("Trying to reload asset from disk that is not stored on disk"));
    // The object stays alive but loses its link to the file, after which it is treated like the
    // run-time one.
    manager().MakeObjectUnpersistent(asset->GetInstanceID(), kDontDestroyFromFile);
    EXPECT_FALSE(manager().ReloadFromDisk(asset));
    EXPECT_FALSE(asset->IsPersistent());
    // No file owns this object, so the test destroys it.
    DestroySingleObject(runtime);
}

TEST_F(Loading, ThreadedLoadsWaitInTheQueueUntilIntegrated)
{
    const std::string file = Write("f", AssetFile({{1, 1, 0, 2}, {2, 2}, {3, 3}}));
    PersistentManager& m = manager();
    // Of the three ids only the first can be loaded: one is zero and one names a local id that the
    // file doesn't have. Both are passed over without stopping the load.
    const InstanceID ids[] = {m.InstanceIDForPathAndLocalID(file.c_str(), 1), 0,
                              m.InstanceIDForPathAndLocalID(file.c_str(), 9)};
    float progress = -1.0f;
    LoadProgress p;
    p.progress = &progress;
    p.totalItems = 3;
    std::vector<Object*> reported;
    // The lambda captures nothing, so the vector reaches it through the user pointer stored next
    // to it.
    p.callbacks.push_back({[](Object* o, void* user) { static_cast<std::vector<Object*>*>(user)->push_back(o); },
                           &reported});
    m.LoadObjectsThreaded(ids, 3, p);
    // Reading takes the progress to 0.9 and no further, as the objects still have to be
    // integrated.
    EXPECT_FLOAT_EQ(progress, 0.9f);
    ASSERT_EQ(reported.size(), 1u);
    // The object is read but sits in the queue. Until integration it can be had only through the
    // queue, as the next lines do.
    EXPECT_EQ(Object::FindInIDMap(ids[0]), nullptr) << "not integrated yet";
    EXPECT_EQ(m.GetActivationQueueSize(), 1u);
    EXPECT_EQ(m.GetCompletedFromActivationQueue(ids[0]), reported[0]);
    dynamic_array<InstanceID> queued(kMemTempAlloc);
    m.CollectQueuedInstanceIDs(queued);
    EXPECT_EQ(ToVector(queued), std::vector<InstanceID>{ids[0]});

    const InstanceID thirdID = m.InstanceIDForPathAndLocalID(file.c_str(), 3);
    // Makes the object without reading it, so that its address is known early. It waits as
    // pending, is not reported as completed, and asking again returns the same object.
    TestAsset* preallocated = static_cast<TestAsset*>(m.PreallocateObject(thirdID));
    ASSERT_NE(preallocated, nullptr);
    EXPECT_EQ(preallocated->m_Value, 0) << "produced, not read";
    EXPECT_EQ(m.GetCompletedFromActivationQueue(thirdID), nullptr);
    EXPECT_EQ(m.PreallocateObject(thirdID), preallocated);

    Object* object = Object::IDToPointer(ids[0]);
    EXPECT_EQ(object, reported[0]) << "a dereference integrates without reading again";
    EXPECT_EQ(static_cast<TestAsset*>(object)->awakeModes, std::vector<int32_t>{3});
    EXPECT_EQ(m.GetActivationQueueSize(), 1u) << "the produced object still waits";
    // First reads what is pending, then registers and wakes it, so no object wakes with the
    // default values seen above.
    m.LoadAndIntegrateAllPending();
    EXPECT_EQ(m.GetActivationQueueSize(), 0u);
    EXPECT_EQ(preallocated->m_Value, 3) << "pending objects are read before they are integrated";
    EXPECT_EQ(Object::FindInIDMap(thirdID), preallocated);
    // m_First names object 2, which no load has asked for so far, so this dereference has to fetch
    // it from the file.
    EXPECT_NE(static_cast<Object*>(static_cast<TestAsset*>(object)->m_First), nullptr);

    LoadProgress empty;
    empty.progress = &progress;
    // With no items to count, a single step completes the progress.
    empty.Step();
    EXPECT_FLOAT_EQ(progress, 1.0f);
}

TEST_F(Loading, ProducedObjectsAreReadWhateverLeftTheQueueBefore)
{
    const std::string file = Write("f", AssetFile({{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    PersistentManager& m = manager();
    InstanceID ids[4];
    for (int i = 0; i < 4; ++i)
        ids[i] = m.InstanceIDForPathAndLocalID(file.c_str(), i + 1);
    // Produced unread; one leaves the queue unread, one is read and taken
    // out by a dereference, one is asked for by a load.
    TestAsset* produced[4];
    for (int i = 0; i < 3; ++i)
        produced[i] = static_cast<TestAsset*>(m.PreallocateObject(ids[i]));
    AwakeOrderQueue extracted;
    // Takes the first object out of the manager's queue before it was read. From then on only the
    // local queue knows it.
    m.ExtractActivationEntries(&ids[0], 1, extracted);
    LoadProgress p;
    // Asks for object 2 only, but object 3 was produced earlier and is still pending, so it is
    // read in the same go.
    m.LoadObjectsThreaded(&ids[1], 1, p);
    EXPECT_EQ(produced[1]->m_Value, 2);
    EXPECT_EQ(produced[2]->m_Value, 3) << "the load reads what was produced before it";
    EXPECT_EQ(Object::IDToPointer(ids[1]), produced[1]);
    // Produced when all pending objects had been read and one had left the queue, so any record of
    // how far reading got must not cover this new entry.
    produced[3] = static_cast<TestAsset*>(m.PreallocateObject(ids[3]));
    ASSERT_NE(produced[3], nullptr);
    EXPECT_EQ(produced[3]->m_Value, 0);
    m.LoadAndIntegrateAllPending();
    EXPECT_EQ(produced[3]->m_Value, 4) << "produced after the others were read, read all the same";
    EXPECT_EQ(Object::FindInIDMap(ids[3]), produced[3]);
    EXPECT_EQ(m.GetActivationQueueSize(), 0u);
    EXPECT_EQ(produced[0]->m_Value, 0) << "taken out unread";
    // The manager no longer looks after the extracted object, so the test has to register and wake
    // it.
    extracted.RegisterAll();
    extracted.AwakeSortedByInstanceID();
}

TEST_F(Loading, RangeLoadsLeaveNoIdentity)
{
    const std::string file = Write("scene", AssetFile({{1, 1}, {5, 5, 0, 9}, {9, 9}}));
    PersistentManager& m = manager();
    // These calls use the ids 2 to 10, which puts the start of the range at 12 and makes the
    // expected ids 12 + 2 x local id.
    for (int i = 0; i < 5; ++i)
        m.InstanceIDForPathAndLocalID("other", i + 1);
    LoadProgress p;
    const int64_t locals[] = {1, 5, 9};
    InstanceID ids[3] = {};
    // The true asks for a reserved range, and ids receives one id for each entry of locals.
    ASSERT_EQ(m.LoadFileThreaded(file.c_str(), locals, ids, 3, true, p), 0);
    EXPECT_EQ(std::vector<InstanceID>(ids, ids + 3), (std::vector<InstanceID>{14, 22, 30}));
    AwakeOrderQueue queue;
    // The objects must be registered from the extracted queue before FindInIDMap can see them.
    m.ExtractActivationEntries(ids, 3, queue);
    queue.RegisterAll();
    queue.AwakeSortedByInstanceID();
    TestAsset* middle = static_cast<TestAsset*>(Object::FindInIDMap(22));
    ASSERT_NE(middle, nullptr);
    // The reference to local id 9 was resolved while the range was active, so it carries 30, the
    // id that object really has.
    EXPECT_EQ(middle->m_First.GetInstanceID(), 30);
    EXPECT_FALSE(middle->IsPersistent());
    SerializedObjectIdentifier identifier;
    // The range ended with the load, and nothing was stored for its ids. Without an identifier the
    // object isn't persistent and can't be reloaded.
    EXPECT_FALSE(m.InstanceIDToSerializedObjectIdentifier(22, identifier));
    EXPECT_FALSE(m.ReloadFromDisk(middle));
}

TEST_F(Loading, ScriptedBehavioursGetTheirScript)
{
    // The hook lambda has no captures, so the list it fills must be static, and it is emptied in
    // case an earlier run left entries.
    static std::vector<std::pair<InstanceID, Object*>> rebuilt;
    rebuilt.clear();
    PersistentScriptHooks hooks;
    hooks.rebuildScriptInstance = [](Object*, InstanceID id, Object* script) { rebuilt.emplace_back(id, script); };
    SetPersistentScriptHooks(&hooks);
    tools::SerializedFileBuilder b;
    b.version = 16;
    b.typeTrees = false;
    b.AddType(TestMonoScript::kClassID);
    // This type has no class of its own. Object 6 uses it and finds its script through
    // scriptTypeIndex 0, whose entry {0, 5} means local id 5 in the same file.
    b.AddType(-1);
    b.AddObject(5, 0, {});
    tools::SerializedFileBuilder::Object& behaviour = b.AddObject(6, 1, {});
    behaviour.scriptTypeIndex = 0;
    b.scriptTypes.push_back({0, 5});
    const std::string file = Write("s", b);
    ASSERT_EQ(manager().LoadFileCompletely(file.c_str()), 0);
    // Taken back before the checks, because a failing ASSERT returns at once and would leave the
    // global pointer on a dead local.
    SetPersistentScriptHooks(nullptr);
    // One call for two objects: the script itself needs no instance, only the behaviour that uses
    // it.
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0].first, manager().InstanceIDForPathAndLocalID(file.c_str(), 5));
}

TEST_F(Loading, MainThreadDereferenceWaitsForTheLoadingThread)
{
    const std::string a = Write("a", AssetFile({{1, 1}, {2, 2}, {3, 3}}));
    const std::string b = Write("b", AssetFile({{1, 7}}));
    PersistentManager& m = manager();
    const InstanceID other = m.InstanceIDForPathAndLocalID(b.c_str(), 1);
    std::thread loader([&] {
        // The thread sets up its part of the memory manager before it allocates anything.
        GetMemoryManager().ThreadInitialize(0x10000);
        LoadProgress p;
        // Null lists with a count of -1 ask for the whole file, and false keeps the ids in the
        // map, so they can be looked up after the load.
        m.LoadFileThreaded(a.c_str(), nullptr, nullptr, -1, false, p);
        GetMemoryManager().ThreadCleanup();
    });
    const InstanceID firstOfA = m.InstanceIDForPathAndLocalID(a.c_str(), 1);
    // The object is in file b while the other thread may be in the middle of file a, so this must
    // wait its turn and still return the loaded object.
    TestAsset* loaded = static_cast<TestAsset*>(Object::IDToPointer(other));
    for (int i = 0; i < 100; ++i)
    {
        // Try-lock integration as the per-frame step does.
        if (m.GetIntegrationMutex().TryLock())
            m.IntegrateIfLoaded(firstOfA);
    }
    // The loader has to be done before the rest is integrated; otherwise objects could still enter
    // the queue after the last pass.
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_Value, 7);
    m.IntegrateAllThreadedObjects();
    for (int64_t local = 1; local <= 3; ++local)
        EXPECT_NE(Object::FindInIDMap(m.InstanceIDForPathAndLocalID(a.c_str(), local)), nullptr);
}

using AwakeOrder = PersistentTest;

TEST_F(AwakeOrder, ClassesFallIntoTheirBuckets)
{
    // Pairs of class id and bucket. Together they reach each bucket from 0 to 13, and some classes
    // share one, such as 4 and 224 in bucket 2.
    const std::pair<int32_t, int> cases[] = {
        {4, 2},   {224, 2}, {114, 13}, {1, 1},   {156, 6},  {95, 12}, {50, 9},  {54, 9},
        {61, 10}, {223, 8}, {8, 11},   {13, 0},  {21, 5},   {48, 4},  {27, 3},  {238, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AwakeOrderQueue::GetBucketOfClass(c.first), c.second) << c.first;
}

TEST_F(AwakeOrder, ObjectsOfALoadWakeByAscendingIdHoweverTheyWereQueued)
{
    static std::vector<InstanceID> woken;
    struct Asset : TestAsset
    {
        using TestAsset::TestAsset;
        // Records the id and does nothing else. The list is static because a local class can't use
        // the function's automatic variables.
        void AwakeAfterLoad(int32_t) override { woken.push_back(GetInstanceID()); }
    };
    // Ids one after another, ids far apart, and one object queued twice.
    for (const int gap : {0, 9, -1})
    {
        woken.clear();
        std::vector<Object*> objects;
        for (int i = 0; i < 100; ++i)
        {
            // Built by hand without a file, so the object gets its id from the run-time counter in
            // the next line.
            Object* o = ConstructObjectOfClass<Asset>(kMemBaseObject, kCreateObjectDefault);
            Object::AssignNewInstanceID(o);
            objects.push_back(o);
            for (int skipped = 0; skipped < gap; ++skipped)
                Object::AllocateRuntimeInstanceID();
        }
        std::vector<Object*> queued = objects;
        std::reverse(queued.begin(), queued.end());
        // Reversed and turned by 37, the queue is in neither ascending nor descending order, so
        // the sort can't pass by chance.
        std::rotate(queued.begin(), queued.begin() + 37, queued.end());
        if (gap < 0)
            queued.push_back(objects[50]);
        AwakeOrderQueue queue;
        for (Object* o : queued)
            queue.Add(*o);
        queue.AwakeSortedByInstanceID();
        std::vector<InstanceID> expected;
        // Built from what was queued, not from the objects, so the one queued twice is expected
        // twice: 101 wake-ups for the gap of -1.
        for (Object* o : queued)
            expected.push_back(o->GetInstanceID());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(woken, expected) << gap;
        for (Object* o : objects)
            DestroySingleObject(o);
    }
}

TEST_F(AwakeOrder, RegisteredObjectsWakeAsALookUpOfTheirIdsFindsThem)
{
    // After RegisterAll an item wakes what its id maps to: an object destroyed
    // by an earlier wake-up is skipped, and where the id already mapped
    // another object (which the map keeps) that one is checked and woken.
    const auto make = [](int32_t value, InstanceID id)
    {
        // The object has its id but is not in the id map yet, just as after a load on another
        // thread. RegisterAll puts it there.
        auto* asset = static_cast<TestAsset*>(
            Object::Produce(TestAsset::kClassID, id, kMemBaseObject, kCreateObjectFromNonMainThread));
        asset->m_Value = value;
        return asset;
    };
    struct Case
    {
        bool destroyThird;
        bool idTaken;
        std::vector<std::string> events;
    };
    // In the second row "check 3" still appears, since all checks come before the first wake-up
    // and the object dies only during the wake-ups. In the third row the value 9 stands where 2
    // would be, because id 1002 leads to the holder.
    for (const Case& c : {
             Case{false, false, {"check 1", "check 2", "check 3", "awake 1", "awake 2", "awake 3"}},
             Case{true, false, {"check 1", "check 2", "check 3", "awake 1", "awake 2"}},
             Case{false, true, {"check 1", "check 9", "check 3", "awake 1", "awake 9", "awake 3"}},
         })
    {
        TestAsset* objects[3] = {make(1, 1000), make(2, 1002), make(3, 1004)};
        // The holder has the same id as the second object and is registered before the queue, so
        // it keeps the place in the map.
        TestAsset* holder = c.idTaken ? make(9, 1002) : nullptr;
        if (holder != nullptr)
            Object::RegisterInstanceID(holder);
        AwakeOrderQueue queue;
        // Queued as 3, 1, 2, so the expected order must come from the sort by id.
        for (TestAsset* object : {objects[2], objects[0], objects[1]})
            queue.Add(*object);
        queue.RegisterAll();
        TestAsset::s_Events.clear();
        TestAsset::s_DestroyOnAwake = c.destroyThird ? objects[2] : nullptr;
        queue.AwakeSortedByInstanceID();
        EXPECT_EQ(TestAsset::s_Events, c.events) << c.destroyThird << c.idTaken;
        DestroySingleObject(objects[0]);
        if (holder != nullptr)
        {
            // This object did not get into the map, as its id belongs to the holder, so it is
            // deleted as unregistered and the holder is destroyed under the id.
            Object::DeleteUnregisteredObject(objects[1]);
            DestroySingleObject(holder);
        }
        else
            DestroySingleObject(objects[1]);
        // In the second case the wake-up already destroyed this object, and doing it here again
        // would use a dead pointer.
        if (!c.destroyThird)
            DestroySingleObject(objects[2]);
    }
}

TEST_F(AwakeOrder, BehavioursWakeByExecutionOrderThenDescendingId)
{
    static std::vector<InstanceID> woken;
    woken.clear();
    // Runtime ids come from a process-wide counter: the second object's id is
    // the one with the earlier execution order.
    static InstanceID earlier;
    struct Behaviour : TestMonoBehaviour
    {
        using TestMonoBehaviour::TestMonoBehaviour;
        void AwakeAfterLoad(int32_t) override { woken.push_back(GetInstanceID()); }
    };
    PersistentScriptHooks hooks;
    // The hook captures nothing and so reads the static id: -5 for that one object and 0 for the
    // others.
    hooks.getExecutionOrder = [](Object* o) { return o->GetInstanceID() == earlier ? -5 : 0; };
    SetPersistentScriptHooks(&hooks);
    std::vector<Object*> objects;
    AwakeOrderQueue queue;
    for (int i = 0; i < 3; ++i)
    {
        Object* o = ConstructObjectOfClass<Behaviour>(kMemBaseObject, kCreateObjectDefault);
        Object::AssignNewInstanceID(o);
        objects.push_back(o);
        queue.Add(*o);
    }
    // Runtime ids count down: first > second > third.
    const InstanceID first = objects[0]->GetInstanceID(), second = objects[1]->GetInstanceID(),
                     third = objects[2]->GetInstanceID();
    EXPECT_GT(first, second);
    EXPECT_GT(second, third);
    // The ids are known only once the objects exist, and the hook is asked during waking, so this
    // has to stand between the two.
    earlier = second;
    queue.AwakeInExecutionOrder(8);
    // The order -5 puts the second object first. The other two tie at 0 and go by descending id,
    // which here is the order of creation.
    EXPECT_EQ(woken, (std::vector<InstanceID>{second, first, third}));
    woken.clear();
    // The queue keeps its entries after waking them, so it can be used again. This order looks at
    // ids alone and ignores the -5.
    queue.AwakeSortedByInstanceID();
    EXPECT_EQ(woken, (std::vector<InstanceID>{third, second, first}));
    SetPersistentScriptHooks(nullptr);
    for (Object* o : objects)
        DestroySingleObject(o);
}
} // namespace
