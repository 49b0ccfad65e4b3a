/*
 * Runs the substance system with its worker thread against real materials and checks what comes
 * back to the main thread. The fixture builds one package, starts the system after the base set-up
 * and destroys it before the base tear-down. Tests then either awaken linkable materials and wait
 * for idle, or append commands to the incoming queue by hand to control what one update sees.
 * Pending counts, baked pixels, recorded device uploads and the outgoing queue show how far the
 * work got.
 */
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralObjectTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A package whose output 100 is the colour input and 101 the image input,
// 2 x 2, and materials over it with the system running.
class SubstanceSystemTest : public procedural_test::ProceduralObjectTest
{
protected:
    void SetUp() override
    {
        ProceduralObjectTest::SetUp();
        kit::PackageWriter w;
        w.AddGraph("stone");
        w.AddInput(1, 3, "colour", 1, 0, 1, 1);
        w.AddInput(2, kKitImageInput, "image");
        w.AddInput(6, 8, "$outputsize", 1, 1);
        w.AddInput(8, 0, "$time", 0);
        w.AddOutput(100, kKitUniform, 1);
        w.AddOutput(101, kKitImage, 2);
        package->assembly = w.Bytes();
        // The package bytes are complete before the system starts.
        CreateSubstanceSystem();
        system = GetSubstanceSystem();
    }
    void TearDown() override
    {
        // The system goes before the base fixture tears down, so its thread has been joined by
        // then.
        DestroySubstanceSystem();
        ProceduralObjectTest::TearDown();
    }

    // A readable material with RAW outputs, so results stay readable on the CPU.
    ProceduralMaterial& MakeLinkableMaterial(InstanceID imageTexture, uint32_t extraFlags = 0)
    {
        std::vector<ProceduralTexture*> textures;
        for (uint32_t uid : {100u, 101u})
        {
            ProceduralTexture& t = MakeTexture("out", uid);
            t.GetParameters().format = 1;
            t.GetParameters().mipmaps = 1;
            // Each texture is awake before the material that lists it is created.
            t.AwakeAfterLoad(0);
            textures.push_back(&t);
        }
        ProceduralMaterial* m = &NewMaterial(textures);
        auto input = [](const char* name, int32_t type, uint32_t index, std::set<uint32_t> altered)
        {
            SubstanceInput in;
            in.name = name;
            in.internalType = type;
            in.internalIndex = index;
            in.alteredTexturesUID = altered;
            return in;
        };
        // The indices follow the order of AddInput in SetUp. $time is 3, not 2, because
        // $outputsize sits between it and the image although no material input is made for it.
        m->GetData().inputs = {input("colour", 3, 0, {100}), input("image", kKitImageInput, 1, {101}),
                               input("$time", 0, 3, {100})};
        m->GetData().inputs[0].value.scalar[1] = 1; // (0, 1, 0, 0) against the package's magenta
        m->GetData().inputs[1].value.texture = PPtr<Texture2D>(imageTexture);
        m->GetData().prototypeName = "stone";
        m->GetData().flags = kProceduralReadable | kProceduralGenerateAll | extraFlags;
        m->GetData().loadingBehavior = kProceduralLoadGenerate;
        // Inputs, flags and loading behaviour must be set before this call, because waking the
        // material is what requests the first generation and raises its pending count to 1.
        m->AwakeAfterLoad(0);
        return *m;
    }
    static std::vector<uint8_t> Pixel(const ProceduralMaterial& m, size_t output)
    {
        const ProceduralTexture* t = m.GetTextures()[output];
        const std::vector<uint8_t>& baked = t->GetBakedData();
        // An output with no result yet gives an empty vector, so a comparison fails cleanly
        // instead of reading past the data.
        return baked.size() >= 4 ? std::vector<uint8_t>(baked.begin(), baked.begin() + 4) : std::vector<uint8_t>();
    }
    size_t Outgoing(int32_t id) const
    {
        const auto& list = system->GetOutgoing();
        // Counts the commands of one kind still waiting on the main thread's side for the next
        // hand-over.
        return static_cast<size_t>(
            std::count_if(list.begin(), list.end(), [id](const SubstanceCommand& c) { return c.id == id; }));
    }

    SubstanceSystem* system = nullptr;
};

// Without a system the update and wait calls must return at once and the hooks must be null.
// Creating the system installs the hooks and destroying it removes them, so a player without
// procedural materials has nothing to call.
TEST(SubstanceSystemAbsent, NothingWaitsWithoutTheSystem)
{
    RuntimeForTest runtime;
    EXPECT_EQ(nullptr, GetSubstanceSystem());
    EXPECT_FALSE(IsSubstanceSystemBusy());
    UpdateSubstanceSystem(false);
    WaitForSubstanceSystemIdle();
    EXPECT_EQ(nullptr, GetPreloadManagerHooks().proceduralHasPendingWork);
    EXPECT_EQ(nullptr, GetPlayerSubsystems().updateProceduralTextures);

    CreateSubstanceSystem();
    EXPECT_NE(nullptr, GetPreloadManagerHooks().proceduralHasPendingWork);
    EXPECT_NE(nullptr, GetPlayerSubsystems().updateProceduralTextures);
    WaitForSubstanceSystemIdle();
    DestroySubstanceSystem();
    EXPECT_EQ(nullptr, GetPreloadManagerHooks().proceduralUpdateMainThread);
    EXPECT_EQ(nullptr, GetPlayerSubsystems().updateProceduralTextures);
}

TEST_F(SubstanceSystemTest, MaterialsLinkGenerateAndUpload)
{
    // Creating and destroying a texture yields an id that was once real but no longer resolves,
    // which is the case the red fallback covers.
    Texture2D* gone = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    const InstanceID goneID = gone->GetInstanceID();
    DestroySingleObject(gone);
    ProceduralMaterial& m = MakeLinkableMaterial(goneID);
    EXPECT_EQ(1, m.GetPendingCount());
    LogCapture log;
    WaitForSubstanceSystemIdle();

    EXPECT_EQ(0, m.GetPendingCount());
    ASSERT_TRUE(m.GetData().GetKitHandle());
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 0}), Pixel(m, 0)) << "the material's value was pushed";
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), Pixel(m, 1)) << "a vanished texture input is opaque red";
    EXPECT_EQ(kProceduralTextureGenerated, m.GetTextures()[0]->GetParameters().state);
    // The batch mark belongs to the linking step only and must be gone once the material is idle.
    EXPECT_FALSE(m.GetData().flags & kProceduralLinkedInBatch);
    EXPECT_FALSE(device.waitedFences.empty()) << "the uploads were fenced";

    // Two requests before the hand-over merge into one computation.
    m.RebuildTextures();
    m.RebuildTextures();
    // The second request finds the first still queued, so one command remains and the pending
    // count rises to 1, not 2. Otherwise the count and the number of results would drift apart.
    EXPECT_EQ(1u, Outgoing(kSubstanceCmdGenerate));
    EXPECT_EQ(1, m.GetPendingCount());
    SubstanceValue green;
    // Component 0 is the red channel whatever the variable is called. 0.5 * 255 is 127.5, which is
    // stored as 128, and alpha repeats it.
    green.scalar[0] = 0.5f;
    m.SetInputValue("colour", green);
    m.RebuildTextures();
    WaitForSubstanceSystemIdle();
    EXPECT_EQ(0, m.GetPendingCount());
    EXPECT_EQ((std::vector<uint8_t>{128, 0, 0, 128}), Pixel(m, 0)) << "alpha from the grey (red) channel";
}

TEST_F(SubstanceSystemTest, UploadsFortyMaterialsPerUpdateThenFence)
{
    // Work left from the set-up is finished first, so the queues hold only what this test appends.
    WaitForSubstanceSystemIdle();
    std::vector<ProceduralMaterial*> materials;
    // 41 materials are one more than a single update uploads, which leaves a remainder for the
    // second update.
    for (int i = 0; i < 41; ++i)
    {
        ProceduralTexture& t = MakeTexture("t", 1);
        t.AwakeAfterLoad(0);
        auto* m = static_cast<ProceduralMaterial*>(Object::Produce(ProceduralMaterial::kClassID));
        m->ResetToDefaults();
        // Stands in for the request that would normally precede a result; the upload must bring it
        // back to 0, as the last loop checks.
        m->SetPendingCount(1);
        materials.push_back(m);
        SubstanceCommand output;
        output.id = kSubstanceCmdOutput;
        output.material = m->GetInstanceID();
        output.texture = t.GetInstanceID();
        // Four bytes hold the single RGBA pixel of a 1 x 1 result.
        output.result.pixels = static_cast<uint8_t*>(SubstanceOnMalloc(4, 16));
        output.result.width = output.result.height = 1;
        output.result.mipCount = 1;
        system->AppendIncoming(output);
    }
    // A result for a material that vanished is dropped.
    SubstanceCommand lost;
    lost.id = kSubstanceCmdOutput;
    lost.material = 999999;
    lost.result.pixels = static_cast<uint8_t*>(SubstanceOnMalloc(4, 16));
    system->AppendIncoming(lost);

    // Forgets earlier uploads so that the counts below are exact.
    device.uploads.clear();
    system->Update(true);
    EXPECT_EQ(40u, device.uploads.size());
    // 41 results and the lost one make 42 outstanding. The first update uploads 40 and leaves 2,
    // and the second uploads one and drops the other.
    EXPECT_EQ(2, system->GetUploadsOutstanding()) << "the last material and the lost result";
    // The fence must not be queued while results are outstanding, or it could be waited on before
    // the last uploads were issued.
    EXPECT_EQ(0u, Outgoing(kSubstanceCmdWaitFence));
    system->Update(true);
    EXPECT_EQ(0, system->GetUploadsOutstanding());
    // Dropping the lost result still lowers the outstanding count; otherwise it would never reach
    // 0 and no fence would follow.
    EXPECT_EQ(1u, Outgoing(kSubstanceCmdWaitFence)) << "after the last upload";
    EXPECT_EQ(41u, device.uploads.size());
    WaitForSubstanceSystemIdle();
    for (ProceduralMaterial* m : materials)
        ASSERT_EQ(0, m->GetPendingCount());
}

TEST_F(SubstanceSystemTest, UnknownCommandsAndErrorsAreHandled)
{
    LogCapture log;
    SubstanceCommand unknown;
    // An id the system does not know must be consumed without keeping it busy, or the wait below
    // would not end.
    unknown.id = 15;
    system->AppendIncoming(unknown);
    // This material id resolves to nothing, so the log prints INVALID where a live material's name
    // would stand. The report must survive the material it concerns.
    system->ReportError("Failed to start substance computation", 999999, 7);
    ProceduralMaterial& m = MakeLinkableMaterial(0);
    system->ReportError("Failed to apply substance input", m.GetInstanceID(), 0);
    WaitForSubstanceSystemIdle();
    EXPECT_FALSE(system->IsBusy());
    EXPECT_TRUE(log.Contains("Failed to start substance computation Material(INVALID) Error Code (7)"));
    EXPECT_TRUE(log.Contains("Failed to apply substance input Material(Stone) Error Code (0)"));
}

// Materials animate and regenerate while the main thread updates, links,
// uploads and serves texture inputs; destroying the system joins its thread.
TEST_F(SubstanceSystemTest, MaterialsRegenerateWhileTheMainThreadWorks)
{
    Texture2D* image = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    image->ResetToDefaults();
    // A real 2 x 2 image lets the image input succeed here, unlike the vanished texture of the
    // earlier test.
    ASSERT_TRUE(image->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 1, 0));
    std::vector<ProceduralMaterial*> materials;
    for (int i = 0; i < 4; ++i)
    {
        ProceduralMaterial* m = &MakeLinkableMaterial(image->GetInstanceID(), kProceduralAnimated);
        m->SetAnimationUpdateRate(1);
        materials.push_back(m);
    }
    for (int frame = 1; frame <= 60; ++frame)
    {
        for (ProceduralMaterial* m : materials)
            if (m->AnimationStep(frame * 0.01f))
                m->RebuildTextures();
        // Clearing the first material's cached images every seventh frame, eight times in 60
        // frames, forces its image input to be served again while computations are under way.
        if (frame % 7 == 0)
            for (SubstanceInputImage& cached : materials[0]->GetData().inputImages)
                cached.Clear();
        UpdateSubstanceSystem(true);
    }
    WaitForSubstanceSystemIdle();
    for (ProceduralMaterial* m : materials)
    {
        EXPECT_EQ(0, m->GetPendingCount());
        EXPECT_EQ(kProceduralTextureGenerated, m->GetTextures()[1]->GetParameters().state);
    }
    // Counts materials, not computations: each of the four is animated and is listed once however
    // often it was regenerated.
    EXPECT_EQ(4u, system->GetAnimatedCount());
    // Work still queued when the system goes is freed with it.
    materials[0]->RebuildTextures();
    // This update passes the queued request on, and the test ends without waiting, so TearDown
    // destroys the system with work still in it.
    UpdateSubstanceSystem(true);
}
} // namespace
