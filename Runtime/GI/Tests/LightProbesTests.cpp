/*
 * Checks the LightProbes object from its stored layout to its run-time lookups. Several tests
 * describe a record, let the data folder tool turn it into bytes, read those bytes into an engine
 * object and compare its fields or the bytes it writes back. ReadStored takes the same record
 * through three readers, so a mistake in one of them stands out. The fixture registers the class,
 * owns the objects it makes and counts probe-change notices in a global counter. The last tests
 * fill the data directly and check how realtime coefficients attach and how probe sets are found
 * by hash.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GI/LightProbes.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Global because the callback is a plain function with no object to count in; SetUp sets it to 0
// so that a test sees only its own notices.
int g_ProbeDataChanges = 0;
void CountProbeDataChange()
{
    ++g_ProbeDataChanges;
}

// Replaces the wait with a counter, so a test can tell whether SetRealtimeCoefficients waited and
// how often.
class PendingJobsDevice : public FakeThreadableDevice
{
public:
    void WaitForPendingJobFences() override { ++waits; }
    int waits = 0;
};

// Sets the two 64-bit words directly, so a test can choose hashes that tie on the first word and
// differ in the second.
Hash128 MakeProbeHash(uint64_t first, uint64_t second)
{
    Hash128 h;
    h.u64[0] = first;
    h.u64[1] = second;
    return h;
}

// Puts one entry in each list, so the size that each kind of record adds can be read off the
// total. The values differ by position: neighbors run from 3 to 6, hash bytes from 1 to 16 and
// coefficients from 0 to 13 in steps of 0.5. A field read from the wrong offset then gives a wrong
// number.
tools::LightProbesSource OneOfEachProbeRecord()
{
    tools::LightProbesSource s;
    s.name = "Probes";
    tools::LightProbesSource::Cell cell;
    cell.indices = {0, 1, 2, -1};
    cell.neighbors = {3, 4, 5, 6};
    for (int i = 0; i < 12; ++i)
        cell.matrixByRows[static_cast<size_t>(i)] = static_cast<float>((i / 4) * 10 + i % 4); // e(r,c) = 10r + c
    s.tetrahedra = {cell};
    s.hullRays = {{0, 1, 0}};
    tools::LightProbesSource::ProbeSet set;
    for (int i = 0; i < 16; ++i)
        set.hash[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    set.offset = 0;
    set.size = 1;
    s.probeSets = {set};
    s.positions = {{1, 2, 3}};
    // The key repeats the probe set's hash, while the value 9 cannot be mistaken for that set's
    // offset 0 or size 1.
    s.nonTetrahedralizedMap = {{set.hash, 9}};
    std::array<float, 27> sh = {};
    for (int i = 0; i < 27; ++i)
        sh[static_cast<size_t>(i)] = static_cast<float>(i) * 0.5f;
    s.coefficients = {sh};
    s.occlusion = {{{4}, {0.25f}}};
    return s;
}

// Objects come from Make, which notes them in made for TearDown to destroy, so tests hold plain
// pointers and free nothing.
class LightProbesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(LightProbes::kClassID, &LightProbes::RegisterClass, nullptr, nullptr, nullptr);
        Object::RegisterAllClasses();
        g_ProbeDataChanges = 0;
        GlobalCallbacks::Get().probeDataChanged.Register(&CountProbeDataChange);
    }
    void TearDown() override
    {
        // The callback list is global and outlives the fixture, so the registration is undone
        // here, before the destruction below could reach the counter.
        GlobalCallbacks::Get().probeDataChanged.Unregister(&CountProbeDataChange);
        for (Object* object : made)
            DestroySingleObject(object);
        Object::CleanupAllClasses();
    }
    LightProbes* Make()
    {
        auto* probes = static_cast<LightProbes*>(Object::Produce(LightProbes::kClassID));
        made.push_back(probes);
        return probes;
    }
    // The stored bytes read by the plain (0), swapped (1, from big-endian
    // data) or converting (2, against the stored tree) reader.
    LightProbes* ReadStored(tools::LightProbesSource source, int way)
    {
        // The source is taken by value, so setting its byte order here leaves the caller's record
        // alone.
        source.bigEndian = way == 1;
        const tools::BuiltObject stored = tools::LightProbesObject(source);
        LightProbes* probes = Make();
        // The converting reader needs the type tree stored beside the bytes, so it gets the whole
        // built object and not its data alone.
        if (way == 2)
        {
            EXPECT_FALSE(ReadAgainstStoredTree(stored, 0, [&](ConvertingBinaryReader& r)
                                               { probes->TransferReadConverting(r); }));
            return probes;
        }
        const StoredBytes bytes([&](BinaryStreamWriter& w) { w.WriteDirect(stored.data.data(), stored.data.size()); });
        // The bytes consumed must equal the full size; a reader that stopped short or ran over
        // could still have the earlier fields right.
        EXPECT_EQ(ReadObject(*probes, bytes, way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u),
                  stored.data.size());
        return probes;
    }
    std::vector<Object*> made;
};
} // namespace

TEST_F(LightProbesTest, TheTypeTreeHasTheStoredLayout)
{
    EXPECT_STREQ(Object::ClassIDToString(258), "LightProbes");
    EXPECT_EQ(Object::GetBaseClassID(258), NamedObject::kClassID);
    LightProbes* probes = Make();
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*probes);
    TypeTreeIterator root = tree->Root();
    ExpectChildFields(root, {{"m_Name", "string"},
                             {"m_Data", "LightProbeData"},
                             {"m_BakedCoefficients", "vector"},
                             {"m_BakedLightOcclusion", "vector"}});
    TypeTreeIterator data = FindChild(root, "m_Data");
    ExpectChildFields(data, {{"m_Tetrahedralization", "ProbeSetTetrahedralization"},
                             {"m_ProbeSets", "vector"},
                             {"m_Positions", "vector"},
                             {"m_NonTetrahedralizedProbeSetIndexMap", "map"}});
    TypeTreeIterator tetrahedralization = FindChild(data, "m_Tetrahedralization");
    // A vector in the tree is a node with an Array child, whose data child describes one element.
    // Those nodes exist even when the list is empty, so a freshly made object is enough for this
    // test.
    TypeTreeIterator cell = FindChild(FindChild(FindChild(tetrahedralization, "m_Tetrahedra"), "Array"), "data");
    EXPECT_STREQ(cell.Type(), "Tetrahedron");
    ExpectChildFields(cell, {{"indices[0]", "int"}, {"indices[1]", "int"}, {"indices[2]", "int"},
                             {"indices[3]", "int"}, {"neighbors[0]", "int"}, {"neighbors[1]", "int"},
                             {"neighbors[2]", "int"}, {"neighbors[3]", "int"}, {"matrix", "Matrix3x4f"}});
    std::string matrixNames;
    for (TypeTreeIterator e = FindChild(cell, "matrix").Children(); e; e = e.Next())
        matrixNames += std::string(e.Name()) + " ";
    EXPECT_EQ(matrixNames, "e00 e01 e02 e03 e10 e11 e12 e13 e20 e21 e22 e23 ");
    for (TypeTreeIterator vectors : {FindChild(tetrahedralization, "m_HullRays"), FindChild(data, "m_Positions")})
    {
        TypeTreeIterator element = FindChild(FindChild(vectors, "Array"), "data");
        EXPECT_STREQ(element.Type(), "Vector3f");
        // Masking first lets other meta flags be set without failing the check.
        EXPECT_EQ(element->m_MetaFlag & kMetaValueTypeVector, kMetaValueTypeVector);
    }
    TypeTreeIterator pair = FindChild(FindChild(FindChild(data, "m_NonTetrahedralizedProbeSetIndexMap"), "Array"), "data");
    EXPECT_STREQ(pair.Type(), "pair");
    ExpectChildFields(pair, {{"first", "Hash128"}, {"second", "int"}});
    TypeTreeIterator set = FindChild(FindChild(FindChild(data, "m_ProbeSets"), "Array"), "data");
    ExpectChildFields(set, {{"m_Hash", "Hash128"}, {"m_Offset", "int"}, {"m_Size", "int"}});

    TypeTreeIterator sh = FindChild(FindChild(FindChild(root, "m_BakedCoefficients"), "Array"), "data");
    EXPECT_STREQ(sh.Type(), "SphericalHarmonicsL2");
    std::vector<std::string> shNames;
    for (TypeTreeIterator e = sh.Children(); e; e = e.Next())
        shNames.push_back(e.Name());
    // Stops the test here if names are missing, since the lines below index up to 26. Indices are
    // padded to two places, so the blank in "sh[ 9]" is part of the field's name.
    ASSERT_EQ(shNames.size(), 27u);
    EXPECT_EQ(shNames[0], "sh[ 0]");
    EXPECT_EQ(shNames[9], "sh[ 9]");
    EXPECT_EQ(shNames[10], "sh[10]");
    EXPECT_EQ(shNames[26], "sh[26]");
    TypeTreeIterator occlusion = FindChild(FindChild(FindChild(root, "m_BakedLightOcclusion"), "Array"), "data");
    // Each of these is a single value in memory but a counted list in the data, hence the
    // staticvector type.
    ExpectChildFields(occlusion, {{"m_BakedLightIndex", "staticvector"}, {"m_Occlusion", "staticvector"}});
}

// An empty asset is its name and seven counts; each record adds its size.
// The tool's bytes are the engine's bytes, and the matrix is stored by rows
// while memory holds it by columns.
TEST_F(LightProbesTest, RecordsHaveTheirStoredSizesAndTheMatrixGoesRowByRow)
{
    LightProbes* empty = Make();
    EXPECT_EQ(StoreObject(*empty).Bytes().size(), 32u);
    EXPECT_EQ(tools::LightProbesObject({}).data, StoreObject(*empty).Bytes());

    // The sum below follows the stored order. The name adds only 8, as its 4-byte length is
    // already in the 32; the tetrahedron is 8 integers and 12 floats, 80 bytes; the probe set is
    // 16 hash bytes, offset and size, 24; the map pair is 16 + 4; 27 coefficients take 108; each
    // of the two occlusion lists is a count and one value, 16 together. The total is 312.
    const tools::BuiltObject stored = tools::LightProbesObject(OneOfEachProbeRecord());
    // "Probes" takes 4 + 6 + 2 bytes of padding.
    EXPECT_EQ(stored.data.size(), 32u + 8 + 80 + 12 + 24 + 12 + 20 + 108 + 16);
    LightProbes* probes = ReadStored(OneOfEachProbeRecord(), 0);
    EXPECT_EQ(StoreObject(*probes).Bytes(), stored.data);
    // Memory keeps the three rows of a column together: row 1, column 2 is element 2 * 3 + 1 = 7
    // and holds 12. In the stored bytes below the same 12 is float 6.
    const Tetrahedron& cell = probes->m_Data.m_Tetrahedralization.m_Tetrahedra[0];
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(cell.matrix.m_Data[column * 3 + row], static_cast<float>(row * 10 + column));
    float storedFloats[12];
    // The matrix starts at byte 48: 12 for the name, 4 for the tetrahedron count and 32 for the
    // indices and neighbors.
    std::memcpy(storedFloats, stored.data.data() + 12 + 4 + 32, sizeof storedFloats);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(storedFloats[i], static_cast<float>((i / 4) * 10 + i % 4)) << i;
}

TEST_F(LightProbesTest, EveryReaderReadsTheToolsData)
{
    for (int way = 0; way < 3; ++way)
    {
        // Names the reader in a failure message, since the same lines run for all three.
        SCOPED_TRACE(way);
        const LightProbes* p = ReadStored(OneOfEachProbeRecord(), way);
        EXPECT_STREQ(p->GetName(), "Probes");
        const LightProbeData& d = p->GetData();
        ASSERT_EQ(d.m_Tetrahedralization.m_Tetrahedra.size(), 1u);
        const Tetrahedron& cell = d.m_Tetrahedralization.m_Tetrahedra[0];
        EXPECT_EQ(cell.indices[3], -1);
        EXPECT_EQ(cell.neighbors[2], 5);
        EXPECT_EQ(cell.matrix.Get(2, 3), 23.0f);
        EXPECT_EQ(d.m_Tetrahedralization.m_HullRays[0].y, 1.0f);
        ASSERT_EQ(d.m_ProbeSets.size(), 1u);
        EXPECT_EQ(d.m_ProbeSets[0].m_Hash.bytes[0], 1);
        EXPECT_EQ(d.m_ProbeSets[0].m_Hash.bytes[15], 16);
        EXPECT_EQ(d.m_ProbeSets[0].m_Size, 1);
        EXPECT_EQ(p->GetProbeCount(), 1u);
        EXPECT_EQ(d.m_Positions[0].z, 3.0f);
        ASSERT_EQ(d.m_NonTetrahedralizedProbeSetIndexMap.size(), 1u);
        EXPECT_EQ(d.m_NonTetrahedralizedProbeSetIndexMap[0].first.bytes[3], 4);
        EXPECT_EQ(d.m_NonTetrahedralizedProbeSetIndexMap[0].second, 9);
        // The last coefficient, 26 * 0.5, is right only if nothing before it was skipped.
        EXPECT_EQ(p->m_BakedCoefficients[0].sh[26], 13.0f);
        EXPECT_EQ(p->m_BakedLightOcclusion[0].m_BakedLightIndex, 4);
        EXPECT_EQ(p->m_BakedLightOcclusion[0].m_Occlusion, 0.25f);
    }
}

// An empty list keeps the defaults; of two values the first is kept and the
// element after it still reads right, in every reader.
TEST_F(LightProbesTest, OcclusionListsOfOtherLengthsKeepTheStreamInStep)
{
    tools::LightProbesSource source;
    // The entries hold no value, two values and one. The third is the check on the stream
    // position: a reader that left the extra 6 unread would take it for the next list's count.
    source.occlusion = {{{}, {}}, {{5, 6}, {0.5f, 0.125f}}, {{7}, {0.75f}}};
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        const LightProbes* p = ReadStored(source, way);
        ASSERT_EQ(p->m_BakedLightOcclusion.size(), 3u);
        EXPECT_EQ(p->m_BakedLightOcclusion[0].m_BakedLightIndex, -2);
        EXPECT_EQ(p->m_BakedLightOcclusion[0].m_Occlusion, 1.0f);
        EXPECT_EQ(p->m_BakedLightOcclusion[1].m_BakedLightIndex, 5);
        EXPECT_EQ(p->m_BakedLightOcclusion[1].m_Occlusion, 0.5f);
        EXPECT_EQ(p->m_BakedLightOcclusion[2].m_BakedLightIndex, 7);
        EXPECT_EQ(p->m_BakedLightOcclusion[2].m_Occlusion, 0.75f);
    }
}

// A count that the bytes left cannot hold is a read error that allocates
// nothing of its size.
TEST_F(LightProbesTest, ACountBeyondTheDataIsRefused)
{
    tools::BuiltObject stored = tools::LightProbesObject(OneOfEachProbeRecord());
    const int32_t huge = 0x7FFFFFF0;
    // Byte 12 follows the padded name. The count now claims 2,147,483,632 cells of 80 bytes each,
    // so it has to be compared with the bytes left before the array is resized.
    std::memcpy(stored.data.data() + 12, &huge, 4); // the tetrahedron count
    LightProbes* probes = Make();
    // Opened before the read, so that the message the read logs is caught.
    LogCapture log;
    const StoredBytes bytes([&](BinaryStreamWriter& w) { w.WriteDirect(stored.data.data(), stored.data.size()); });
    ReadObject(*probes, bytes);
    EXPECT_TRUE(probes->m_Data.m_Tetrahedralization.m_Tetrahedra.empty());
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(LightProbesTest, EveryTransferKindTellsOfTheChangeOnce)
{
    LightProbes* probes = Make();
    const StoredBytes stored = StoreObject(*probes);
    EXPECT_EQ(g_ProbeDataChanges, 1);
    ReadObject(*probes, stored);
    EXPECT_EQ(g_ProbeDataChanges, 2);
    // Two transfers in one line: the argument is stored first, then read back, which takes the
    // count from 2 to 4.
    ReadObject(*probes, StoreObject(*probes, kTransferSwapEndianness), kTransferSwapEndianness);
    EXPECT_EQ(g_ProbeDataChanges, 4);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(*probes);
    EXPECT_EQ(g_ProbeDataChanges, 5);
    ReadObjectConverting(*probes, *tree, stored);
    EXPECT_EQ(g_ProbeDataChanges, 6);
}

// Only an array of one coefficient set per probe attaches, after the
// device's pending jobs are waited for; null always detaches.
TEST_F(LightProbesTest, RealtimeCoefficientsAttachOnlyAtTheProbeCount)
{
    PendingJobsDevice device;
    // The device is a local object, so the global pointer to it is cleared at the end of the test.
    SetGfxDevice(&device);
    LightProbes* probes = Make();
    probes->m_Data.m_Positions.resize_initialized(3, Vector3f(0, 0, 0));
    dynamic_array<SphericalHarmonicsL2> right(3, SphericalHarmonicsL2(), kMemDefault);
    dynamic_array<SphericalHarmonicsL2> wrong(2, SphericalHarmonicsL2(), kMemDefault);
    probes->SetRealtimeCoefficients(&right);
    // The object keeps the caller's pointer and not a copy, so the array must outlive its
    // attachment; the null call below ends that before the array goes out of scope.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    EXPECT_EQ(device.waits, 1);
    EXPECT_EQ(g_ProbeDataChanges, 1);
    // A refused array changes nothing: the old one stays attached, with no further wait and no
    // notice.
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    EXPECT_EQ(device.waits, 1);
    EXPECT_EQ(g_ProbeDataChanges, 1);
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    EXPECT_EQ(g_ProbeDataChanges, 2);
    SetGfxDevice(nullptr);
}

// Hashes order by their first word, then their second; a hash that shares
// only the first word with an entry is not found.
TEST_F(LightProbesTest, TheProbeSetMapFindsStoredHashesByHalving)
{
    LightProbes* probes = Make();
    EXPECT_EQ(probes->GetProbeSetMap().FindOffset(MakeProbeHash(1, 1)), -1);
    const Hash128 hashes[4] = {MakeProbeHash(5, 1), MakeProbeHash(2, 9), MakeProbeHash(5, 0), MakeProbeHash(9, 0)};
    for (int i = 0; i < 4; ++i)
        probes->m_Data.m_ProbeSets.push_back({hashes[i], i * 10, 10});
    // The sets were pushed straight into the data, so the map has to be rebuilt before it can find
    // them.
    probes->RebuildProbeSetMap();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(probes->GetProbeSetMap().FindOffset(hashes[i]), i * 10) << i;
    EXPECT_EQ(probes->GetProbeSetMap().FindOffset(MakeProbeHash(5, 7)), -1);
    std::vector<int32_t> order;
    for (const ProbeSetMapEntry& entry : probes->GetProbeSetMap().GetEntries())
        order.push_back(entry.value.m_Offset);
    // Sorted, the hashes are (2, 9), (5, 0), (5, 1) and (9, 0), which were pushed as numbers 1, 2,
    // 0 and 3. Halving depends on this order.
    EXPECT_EQ(order, (std::vector<int32_t>{10, 20, 0, 30}));
    EXPECT_TRUE(MakeProbeHash(2, 9) < MakeProbeHash(5, 0));
    EXPECT_FALSE(MakeProbeHash(5, 0) < MakeProbeHash(2, 9));
}
