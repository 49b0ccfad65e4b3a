/*
 * Checks how the materials of a batch are linked into the procedural texture engine, together with
 * the tables and budgets that engine is given. The fixture writes a small package in memory, and
 * AddJob makes material descriptions that share it. PackSubstances then looks up input
 * identifiers, pushes the package, links it and leaves a handle in each job that succeeded. Jobs
 * that fail are flagged and get no link. The two tests at the end need no package and compare
 * computed values directly.
 */
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Procedural/PackageLinking.h"
#include "Runtime/Textures/Procedural/SubstancePackage.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// One package, "stone": a colour input, $outputsize and two outputs.
class Linking : public ::testing::Test
{
protected:
    Linking()
    {
        kit::PackageWriter w;
        w.AddGraph("stone");
        // Identifiers 1 and 6 and output UIDs 100 and 101 are what the tests later expect, either
        // unchanged or shifted by the rename step. The types 3 and 8 must match those AddJob gives
        // its inputs.
        w.AddInput(1, 3, "colour", 1, 0, 0, 1);
        w.AddInput(6, 8, "$outputsize", 1, 1);
        w.AddOutput(100, kKitUniform, 1);
        w.AddOutput(101, kKitUniform, 1);
        archive = new SubstanceArchiveData();
        archive->assembly = w.Bytes();
        KitCallbacks cb = {};
        KitContextInit(&context, cb);
    }
    ~Linking() override
    {
        // The jobs refer to the archive and hold handles made in the context, so they go first and
        // the context last.
        jobs.clear();
        ThreadSharedObject::ReleaseAndDelete(archive);
        KitContextRelease(context);
    }

    // The returned reference stays valid while more jobs are added, because the vector holds
    // pointers to separately allocated jobs. Clearing `jobs` ends it.
    ProceduralMaterialData& AddJob(InstanceID id, uint32_t flags = 0)
    {
        auto job = std::make_unique<ProceduralMaterialData>();
        job->materialID = id;
        job->prototypeName = "stone";
        job->flags = flags;
        job->SetArchiveData(archive);
        SubstanceInput colour;
        colour.name = "colour";
        colour.internalType = 3;
        // Only the position within the package is given. The identifier stays unset, which makes
        // PackSubstances look it up from this index.
        colour.internalIndex = 0;
        SubstanceInput size = colour;
        size.name = "$outputsize";
        size.internalType = 8;
        size.internalIndex = 1;
        job->inputs = {colour, size};
        for (uint32_t uid : {100u, 101u})
        {
            ProceduralTextureParameters output;
            output.textureID = InstanceID(uid + id);
            output.substanceTextureUID = uint64_t(uid) << 32;
            output.engineFormat = kTexFormatRGBA32;
            output.mipmaps = 1;
            job->outputs.push_back(output);
        }
        jobs.push_back(std::move(job));
        return *jobs.back();
    }
    std::vector<ProceduralMaterialData*> All()
    {
        std::vector<ProceduralMaterialData*> all;
        for (auto& job : jobs)
            all.push_back(job.get());
        return all;
    }

    RuntimeForTest runtime;
    SubstanceArchiveData* archive = nullptr;
    KitContext* context = nullptr;
    std::vector<std::unique_ptr<ProceduralMaterialData>> jobs;
};

TEST_F(Linking, OnePrototypeTwiceSharesOneHandleWithRenamedUids)
{
    ProceduralMaterialData& a = AddJob(1);
    ProceduralMaterialData& b = AddJob(2);
    // Both jobs name the same prototype, so the package is pushed twice into one handle. The
    // second push would repeat the identifiers of the first and gets them shifted by
    // kKitRenameStep: input 1 becomes 1 + step and output 100 becomes 100 + step.
    PackSubstances(All(), context);
    for (ProceduralMaterialData* job : All())
    {
        EXPECT_FALSE(job->flags & kProceduralLinkFailed);
        EXPECT_TRUE(job->flags & kProceduralLinkedInBatch);
    }
    ASSERT_TRUE(a.GetKitHandle());
    EXPECT_EQ(a.GetKitHandle(), b.GetKitHandle());
    EXPECT_EQ(1u, a.inputs[0].internalIdentifier) << "found through the identifier pass";
    EXPECT_EQ(1u, a.inputs[0].linkedIdentifier);
    EXPECT_EQ(1u + kKitRenameStep, b.inputs[0].linkedIdentifier) << "the second push collided";
    EXPECT_EQ(100 + int32_t(kKitRenameStep), b.outputs[0].previousLinkedUID);
    // The shared handle lists the inputs of both copies, so each job needs its own indices to
    // avoid setting the other's values.
    EXPECT_NE(a.inputs[0].internalIndex, b.inputs[0].internalIndex);
    EXPECT_NE(a.outputs[0].LinkedUID(), b.outputs[0].LinkedUID());
    EXPECT_FALSE(archive->pushed) << "cleared for the next batch";
    EXPECT_TRUE(archive->pushedNames.empty());
}

TEST_F(Linking, ALoneCloneReusesThePackagesLinkedData)
{
    AddJob(1, kProceduralSharedLinkedData);
    // With a single job in the batch nothing needs renaming, so the linked data can be kept in the
    // archive under the prototype name. The link only borrows it, which dataNotOwned records.
    PackSubstances(All(), context);
    ASSERT_TRUE(jobs[0]->packageLink);
    EXPECT_TRUE(archive->HasLinkedData("stone")) << "saved for the next clone";
    EXPECT_TRUE(jobs[0]->packageLink->dataNotOwned);
    EXPECT_EQ(archive->GetLinkedData("stone"), jobs[0]->packageLink->data);

    AddJob(2, kProceduralSharedLinkedData);
    // The first job is left out on purpose: the second is packed alone again and takes the saved
    // data. It still gets a handle of its own, so the two clones do not share input values.
    PackSubstances({jobs[1].get()}, context);
    ASSERT_TRUE(jobs[1]->packageLink);
    EXPECT_EQ(archive->GetLinkedData("stone"), jobs[1]->packageLink->data);
    EXPECT_NE(jobs[0]->GetKitHandle(), jobs[1]->GetKitHandle());

    LogCapture log;
    // Data already saved under a name is not accepted a second time, as existing links point at
    // it.
    EXPECT_FALSE(archive->SaveLinkedData("stone", "x", 1));
    EXPECT_TRUE(log.Contains("Trying to save linked substance data to a package that already has it"));
}

TEST_F(Linking, InputsWithIdentifiersSkipTheIdentifierPass)
{
    ProceduralMaterialData& job = AddJob(1);
    // The index would name "$outputsize"; the pass would overwrite the identifier with 6.
    job.inputs[0].internalIdentifier = 1;
    job.inputs[0].internalIndex = 1;
    job.inputs[1].internalIdentifier = 6;
    PackSubstances(All(), context);
    EXPECT_EQ(1u, job.inputs[0].internalIdentifier);
    EXPECT_EQ(0u, job.inputs[0].internalIndex) << "found again in the new handle";
}

TEST_F(Linking, EachFailureMarksItsJob)
{
    struct Case
    {
        const char* message;
        std::function<void(ProceduralMaterialData&)> breakIt;
    };
    // The first two rows damage only the second job. The last two damage the shared archive and
    // differ in where linking stops: without identifiers the lookup pass fails first, while an
    // identifier on the first input lets the job get as far as the push.
    const Case cases[] = {
        {"Failed to pack substance (ShuffleOutputs, 3)",
         [](ProceduralMaterialData& j) { j.outputs[1].engineFormat = kTexFormatPVRTC_RGBA4; }},
        {"Failed to pack substances (SubstanceInputDesc)",
         [](ProceduralMaterialData& j) { j.inputs[0].internalIdentifier = 77; }},
        {"Failed to initialize substance linker",
         [this](ProceduralMaterialData&) { archive->assembly = {1, 2, 3}; }},
        {"Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
         [this](ProceduralMaterialData& j) {
             archive->assembly = {1, 2, 3};
             j.inputs[0].internalIdentifier = 1;
         }},
    };
    const std::vector<uint8_t> assembly = archive->assembly;
    for (const Case& c : cases)
    {
        jobs.clear();
        // Two rows overwrite the assembly, so the intact bytes are put back before the next jobs
        // are made.
        archive->assembly = assembly;
        ProceduralMaterialData& good = AddJob(1);
        ProceduralMaterialData& bad = AddJob(2);
        c.breakIt(bad);
        LogCapture log;
        PackSubstances(All(), context);
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_TRUE(bad.flags & kProceduralLinkFailed) << c.message;
        EXPECT_FALSE(bad.packageLink) << c.message;
        // A job that fails must not take the rest of its batch along. This can be checked only
        // while the package is intact, since both jobs read the same bytes.
        if (archive->assembly == assembly)
        {
            EXPECT_FALSE(good.flags & kProceduralLinkFailed) << c.message;
        }
    }
}

TEST(OutputChannelTables, FollowUsageAlphaSourceAndFormat)
{
    ProceduralTextureParameters output;
    output.substanceTextureUID = (uint64_t(100) << 32) | 100;
    output.engineFormat = kTexFormatRGBA32;
    // Flattens a table into one row per channel, holding source UID, source channel, low and high
    // end of the range, and adds a last row that tells whether the ranges are used.
    auto entries = [](const KitChannelTable& t)
    {
        std::vector<std::vector<float>> rows;
        for (const KitChannel& c : t.channels)
            rows.push_back({float(c.sourceUid), float(c.sourceChannel), c.rangeLow, c.rangeHigh});
        rows.push_back({float(t.rangesUsed)});
        return rows;
    };
    using Rows = std::vector<std::vector<float>>;
    // Without an alpha source the fourth channel repeats channel 0 of the output itself, and the
    // ranges stay unused at 0.
    EXPECT_EQ((Rows{{100, 0, 0, 0}, {100, 1, 0, 0}, {100, 2, 0, 0}, {100, 0, 0, 0}, {0}}),
              entries(MakeOutputChannelTable(output)));

    output.alphaSource = 5;
    output.alphaSourceUID = (uint64_t(200) << 32) | 200;
    output.alphaSourceIsGrayscale = false;
    output.alphaSourceIsInverted = true;
    // Alpha now comes from channel 3 of UID 200. Inversion is expressed by swapping the ends of
    // the range, 1 to 0, so the colour rows need an explicit 0 to 1 as well.
    EXPECT_EQ((Rows{{100, 0, 0, 1}, {100, 1, 0, 1}, {100, 2, 0, 1}, {200, 3, 1, 0}, {1}}),
              entries(MakeOutputChannelTable(output)));

    output.engineFormat = kTexFormatARGB32;
    EXPECT_EQ((Rows{{200, 3, 1, 0}, {100, 0, 0, 1}, {100, 1, 0, 1}, {100, 2, 0, 1}, {1}}),
              entries(MakeOutputChannelTable(output)))
        << "alpha first for ARGB";

    output.engineFormat = kTexFormatRGBA32;
    // This usage overrides the alpha source: UID 200 no longer appears, the first three channels
    // all read an inverted channel 1, and the fourth reads channel 0.
    output.usage = 3;
    EXPECT_EQ((Rows{{100, 1, 1, 0}, {100, 1, 1, 0}, {100, 1, 1, 0}, {100, 0, 0, 1}, {1}}),
              entries(MakeOutputChannelTable(output)));

    const std::pair<int32_t, int> formats[] = {{kTexFormatDXT1, 1},        {kTexFormatDXT5, 17},
                                               {kTexFormatPVRTC_RGB4, 7},  {kTexFormatPVRTC_RGBA4, 7},
                                               {kTexFormatETC_RGB4, 11},   {kTexFormatRGBA32, 0}};
    for (const auto& f : formats)
        EXPECT_EQ(f.second, KitFormatCodeOfEngineFormat(f.first)) << f.first;
}

TEST(SubstanceBudgets, RecordAndLevels)
{
    uint8_t record[112];
    // The buffer starts uninitialised and is reused, so every byte checked here has to be written
    // by the call just before it. With a count of 1 there is still one entry set to 9.
    SubstanceSystem::BuildResourceRecord(record, 2, 1, 5);
    EXPECT_EQ(9, record[4]);
    for (int i = 1; i < 32; ++i)
        ASSERT_EQ(1, record[4 + i]) << i;
    // Half of the 8 entries get 9, which are entries 0 to 3, and entry 4 is the first with 1.
    SubstanceSystem::BuildResourceRecord(record, 2, 8, 5);
    EXPECT_EQ(9, record[4 + 3]);
    EXPECT_EQ(1, record[4 + 4]);
    SubstanceSystem::BuildResourceRecord(record, 1, 8, 5);
    EXPECT_EQ(9, record[4]);
    EXPECT_EQ(1, record[5]);
    // At 0 all 32 entries get 9. The 64-bit value is stored lowest byte first, so 0x08 lands at
    // offset 72 and 0x01 at 79.
    SubstanceSystem::BuildResourceRecord(record, 0, 8, 0x0102030405060708ull);
    EXPECT_EQ(9, record[4 + 31]);
    EXPECT_EQ(0x08, record[72]);
    EXPECT_EQ(0x01, record[79]);
    EXPECT_EQ(0, record[0]);

    // 67108864 bytes are 64 MiB and 268435456 are 256 MiB. The budget does not grow with the level
    // number, so levels cannot be compared by size.
    EXPECT_EQ(67108864u, SubstanceSystem::BudgetOfLevel(7, true));
    EXPECT_EQ(0u, SubstanceSystem::BudgetOfLevel(3, true));
    EXPECT_EQ(268435456u, SubstanceSystem::BudgetOfLevel(2, true));
    EXPECT_EQ(1u, SubstanceSystem::BudgetOfLevel(4, false));
}
} // namespace
