/*
 * Checks how procedural materials and textures load, save, upload, clone and react to changed
 * inputs. Saved bytes pass through the object's own transfer code and come back either directly
 * or, for older layouts, through a converting reader. Baked or generated pixels travel from a
 * texture to the recording device, and the texture's state tells which kind was shown last.
 * Materials gather their textures into outputs and keep their pending work in flags. Many tests
 * therefore reset those flags first and then compare them after a single call.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Procedural/Tests/ProceduralObjectTestSupport.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <string>
#include <vector>

namespace
{
using ProceduralObjects = procedural_test::ProceduralObjectTest;

// Reads an object back from bytes its write slot produced.
void ReadBack(Object& object, Bytes bytes)
{
    // The reader takes a list of blocks, so the whole buffer is passed as a single block of its
    // full size. The end position is compared with that size because a field read too many or too
    // few would otherwise pass unnoticed.
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    BinaryStreamReader reader(0, nullptr, object.GetMemoryLabel());
    reader.GetCursor().Begin(memory, 0, bytes.size());
    object.TransferRead(reader);
    EXPECT_EQ(bytes.size(), reader.GetCursor().End());
}

// The fields of older saved materials: one size for both sides, the legacy
// generate-at-load bit and no loading behaviour.
struct OlderMaterialFields
{
    static const char* GetTypeString() { return "ProceduralMaterial"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maximumSize, "m_MaximumSize");
        transfer.Transfer(flags, "m_Flags");
    }
    int32_t maximumSize = 8;
    uint32_t flags = kProceduralGenerateAtLoad | kProceduralReadable | kProceduralCacheStale;
};

TEST_F(ProceduralObjects, OlderSavedMaterialsConvert)
{
    OlderMaterialFields older;
    // The type tree and the bytes come from the same struct, so the tree describes exactly what is
    // stored. The converting reader uses it to match fields by name.
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, &older, sizeof(older));
    builder.Transfer(older, "Base");
    Bytes bytes = WriteBytes(0, [&](BinaryStreamWriter& writer) { writer.Transfer(older, "Base"); });

    ProceduralMaterial& m = NewMaterial({});
    // Starts from a different behaviour, so that the value checked below must come from the
    // conversion.
    m.GetData().loadingBehavior = kProceduralLoadIdle;
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, bytes.size(), bytes.size());
    ConvertingBinaryReader reader;
    CacheCursorReader& cursor = reader.SetupRead(tree.Root(), 0, bytes.size(), 0, m.GetMemoryLabel());
    cursor.Begin(memory, 0, bytes.size());
    m.TransferReadConverting(reader);
    EXPECT_EQ(bytes.size(), cursor.End());

    // The single stored size of 8 fills both sides. Mipmaps come out switched on although the old
    // layout has no field for them.
    EXPECT_EQ(8, m.GetWidth());
    EXPECT_EQ(8, m.GetHeight());
    EXPECT_TRUE(m.GetGenerateMipmaps());
    EXPECT_EQ(kProceduralLoadGenerate, m.GetData().loadingBehavior);
    // The legacy bit has become the loading behaviour and is gone from the flags. The stale bit is
    // dropped as well, the readable bit survives, and everything is marked for generation.
    EXPECT_EQ(kProceduralReadable | kProceduralGenerateAll, m.GetData().flags);
}

TEST_F(ProceduralObjects, SavedFormsFollowTheReadRules)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    t.GetParameters().format = 7;
    t.GetParameters().alphaSourceUID = 0x1234567890ull;
    t.GetBakedData() = {1, 2, 3};
    ProceduralTexture& t2 = MakeTexture("t2", 2);
    ReadBack(t2, WriteObject(t));
    EXPECT_EQ(0, t2.GetParameters().format) << "values above 3 read as 0";
    EXPECT_EQ(0x1234567890ull, t2.GetParameters().alphaSourceUID);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), t2.GetBakedData());

    ProceduralMaterial& m = MakeMaterial({&t});
    // The legacy bit is combined with a stored behaviour here, which lets the read below show
    // which of the two decides.
    m.GetData().flags = kProceduralGenerateAtLoad | kProceduralCacheStale | kProceduralReadable;
    m.GetData().loadingBehavior = kProceduralLoadGenerateCached;
    m.GetData().prototypeName.clear();
    m.GetData().hash.bytes[15] = 0xAB;
    SubstanceInput input;
    input.name = "roughness";
    input.flags = kSubstanceInputHintRequested | kSubstanceInputClamp;
    m.GetData().inputs = {input};
    // Writing is not free of side effects: it changes the material itself, as the next two checks
    // show.
    const Bytes bytes = WriteObject(m);
    EXPECT_FALSE(m.GetData().flags & kProceduralCacheStale) << "cleared once written";
    EXPECT_EQ("Stone", m.GetData().prototypeName) << "an empty prototype name is the object's";

    ProceduralMaterial& read = NewMaterial({});
    ReadBack(read, bytes);
    EXPECT_EQ(kProceduralLoadGenerateCached, read.GetData().loadingBehavior) << "the stored behaviour wins";
    EXPECT_EQ(kProceduralReadable | kProceduralGenerateAll, read.GetData().flags);
    EXPECT_EQ(0xAB, read.GetData().hash.bytes[15]);
    ASSERT_EQ(1u, read.GetData().inputs.size());
    // A requested hint does not outlive the session, while clamping is a lasting setting. Inputs
    // are marked dirty on load so that their values reach the engine again.
    EXPECT_EQ(kSubstanceInputClamp | kSubstanceInputDirty, read.GetData().inputs[0].flags);
    // The reference is stored by instance ID, so both materials end up with the same texture
    // object.
    EXPECT_EQ(t.GetInstanceID(), read.GetTextures()[0].GetInstanceID());
}

TEST_F(ProceduralObjects, TextureWithoutBakedDataShowsTheRedPlaceholder)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    t.AwakeAfterLoad(0);
    ASSERT_EQ(1u, device.uploads.size());
    EXPECT_EQ((std::vector<uint8_t>{0xFF, 0x00, 0x00, 0xFF}), device.uploads[0].bytes);
    EXPECT_EQ(kTexFormatARGB32, device.uploads[0].format);
    EXPECT_EQ(kProceduralTexturePlaceholder, t.GetParameters().state);
    EXPECT_EQ(kTexFormatPVRTC_RGBA4, t.GetParameters().engineFormat) << "Format 0";

    // Baked pixels go up as they are and leave the CPU.
    ProceduralTexture& baked = MakeTexture("b", 2);
    // One level of 2 x 2 pixels at 4 bytes each takes 16 bytes, matching the description on the
    // next line.
    baked.GetBakedData().assign(2 * 2 * 4, 7);
    baked.GetBakedParameters() = {2, 2, 1, kTexFormatRGBA32};
    baked.AwakeAfterLoad(0);
    EXPECT_EQ(2, device.uploads.back().width);
    EXPECT_EQ(kProceduralTextureBaked, baked.GetParameters().state);
    EXPECT_TRUE(baked.GetBakedData().empty());
    // The size outlives the released pixels, so it has to be kept apart from them.
    EXPECT_EQ(2, baked.GetDataWidth());
}

// Baked data is uploaded only as the chain its parameters describe; any
// other description leaves the texture without an upload (a stored mip count
// of 2^31 summed level sizes for ever, found by the fuzzer).
TEST_F(ProceduralObjects, BakedDataThatIsNoChainOfItsSizeIsNotUploaded)
{
    // A 4 x 2 chain has levels of 32, 8 and 4 bytes, 44 in all. Several refused rows hold enough
    // data on purpose. A fourth level would bring the sum to 48, which is supplied, so only the
    // level count is wrong. The two negative sides multiply to a positive 32 bytes, so a test of
    // the product alone would let them through.
    const struct
    {
        const char* name;
        ProceduralBakedParameters baked;
        size_t bytes;
        bool uploaded;
    } cases[] = {
        {"one level", {4, 2, 1, kTexFormatRGBA32}, 32, true},
        {"full chain", {4, 2, 3, kTexFormatRGBA32}, 32 + 8 + 4, true},
        {"endless mip count", {4, 2, 0x7FFFFFFF, kTexFormatRGBA32}, 44, false},
        {"one level more than the chain", {4, 2, 4, kTexFormatRGBA32}, 48, false},
        {"negative size", {-4, -2, 1, kTexFormatRGBA32}, 64, false},
        {"unknown format", {4, 2, 1, 200}, 64, false},
        {"short data", {4, 2, 1, kTexFormatRGBA32}, 31, false},
    };
    for (const auto& c : cases)
    {
        ProceduralTexture& t = MakeTexture(c.name, 3);
        t.GetBakedData().assign(c.bytes, 7);
        t.GetBakedParameters() = c.baked;
        // Uploads add up over the rows, so each row compares with the count just before its own
        // call.
        const size_t before = device.uploads.size();
        t.UploadToGpu();
        EXPECT_EQ(device.uploads.size(), before + (c.uploaded ? 1 : 0)) << c.name;
        EXPECT_EQ(t.GetParameters().state == kProceduralTextureBaked, c.uploaded) << c.name;
    }
}

TEST_F(ProceduralObjects, GeneratedUploadsReuseOrRecreateTheGpuTexture)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    struct Step
    {
        uint16_t width, height;
        uint8_t kitFormat, mips;
        bool created;
        int32_t levels;
        TextureFormat format;
    };
    // The order matters, as all steps act on one texture and each is compared with what the
    // previous step left behind. A side of 256 halves down to 1 in 9 levels. The last row falls
    // back to RGBA32 and is a new texture only because the row before it was DXT5.
    const Step steps[] = {
        {256, 128, 0, 0, true, 9, kTexFormatRGBA32},  // full chain
        {256, 128, 0, 0, false, 9, kTexFormatRGBA32}, // same: replaced in place
        {64, 64, 0, 1, true, 1, kTexFormatRGBA32},    // size change
        {64, 64, 17, 1, true, 1, kTexFormatDXT5},     // format change
        {64, 64, 5, 1, true, 1, kTexFormatRGBA32},    // unknown kit format
    };
    LogCapture log;
    for (const Step& s : steps)
    {
        // Twice the base level of the largest step. Its full chain needs 174764 of these 262144
        // bytes, so no step reads past the end.
        std::vector<uint8_t> pixels(256 * 128 * 4 * 2);
        ProceduralOutputResult r;
        r.pixels = pixels.data();
        r.width = s.width;
        r.height = s.height;
        r.format = s.kitFormat;
        r.mipCount = s.mips;
        device.uploads.clear();
        t.UploadGeneratedData(r);
        ASSERT_EQ(1u, device.uploads.size());
        const auto& u = device.uploads[0];
        EXPECT_EQ(s.levels, u.mipCount) << s.width;
        // A count of 0 asks for the full chain. The caller's result is updated too, so it can be
        // used afterwards without working out the chain again.
        EXPECT_EQ(s.levels, r.mipCount) << "the full chain count is written back";
        EXPECT_EQ(s.format, u.format);
        // Flags of 3 go with a newly made GPU texture and 1 with replacing the contents of the
        // existing one, which needs the same size, format and level count.
        EXPECT_EQ(s.created ? 3u : 1u, u.flags) << s.width << " format " << int(s.kitFormat);
        EXPECT_EQ(kProceduralTextureGenerated, t.GetParameters().state);
    }
    EXPECT_TRUE(log.Contains("Substance output format 5 is not supposed to be generated by the Substance engine"));
}

TEST_F(ProceduralObjects, PixelReadsNeedRawAndReadable)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    ProceduralMaterial& m = MakeMaterial({&t});
    t.SetOwner(&m);
    std::vector<uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ProceduralOutputResult r;
    r.pixels = pixels.data();
    r.width = 2;
    r.height = 2;
    r.mipCount = 1;

    struct Case
    {
        int32_t format;
        bool readable;
        bool allowed;
        const char* message;
    };
    // Two conditions are checked separately. In the first row a CPU copy exists but the format is
    // not RAW; in the second the format is right but the owner keeps no copy. Each refusal has its
    // own message.
    const Case cases[] = {
        {0, true, false, "Substance Stone should be set to RAW in order to use GetPixels32 on its texture outputs."},
        {1, false, false,
         "The isReadable property of Substance Stone should be set to true in order to use GetPixels32"},
        {1, true, true, nullptr},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        t.GetParameters().format = c.format;
        m.GetData().flags = c.readable ? uint32_t(kProceduralReadable) : 0u;
        // Drops the copy kept by the previous row, which would otherwise make an unreadable owner
        // look as if it had kept one.
        t.GetBakedData().clear();
        t.UploadGeneratedData(r);
        EXPECT_EQ(c.readable, !t.GetBakedData().empty()) << "a readable owner keeps a CPU copy";
        std::vector<uint8_t> out(16);
        EXPECT_EQ(c.allowed, t.GetPixels32Allowed(reinterpret_cast<ColorRGBA32*>(out.data())));
        if (c.message)
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
        else
            EXPECT_EQ(pixels, out);

        // ARGB32 differs from the stored RGBA32, so an allowed read also has to convert the
        // pixels.
        Image image(2, 2, kTexFormatARGB32);
        EXPECT_EQ(c.allowed, t.ExtractImage(image, 0, false, 0));
        EXPECT_EQ(!c.allowed, log.Contains("Texture data not accessible."));
    }
    // A destination of another size is refused rather than overrun.
    LogCapture log;
    // The loop ends with the allowed row, so format and readability are fine here and the size is
    // the only reason left for the refusal.
    Image small(1, 1, kTexFormatRGBA32);
    EXPECT_FALSE(t.ExtractImage(small, 0, false, 0));
    EXPECT_TRUE(log.Contains("Texture data not accessible."));
}

TEST_F(ProceduralObjects, MissingTexturesAndPackageStopTheMaterial)
{
    ProceduralTexture& first = MakeTexture("a", 10);
    ProceduralTexture& second = MakeTexture("b", 20);
    // Taken while the object still exists, because the reference is dangling after the next line.
    const InstanceID secondID = second.GetInstanceID();
    DestroySingleObject(&second);

    auto* m = static_cast<ProceduralMaterial*>(Object::Produce(ProceduralMaterial::kClassID));
    m->ResetToDefaults();
    m->SetPackageData(package);
    // The second entry is built from the ID alone and so points at nothing, as a saved reference
    // does when its texture has gone.
    m->GetTextures() = {PPtr<ProceduralTexture>(&first), PPtr<ProceduralTexture>(secondID)};
    m->AwakeAfterLoad(0);
    EXPECT_TRUE(m->GetData().flags & kProceduralLinkFailed);
    // The list keeps a place for the lost texture, so outputs and textures still match by index.
    // The empty output has UID 0 and the reference is reset to 0.
    ASSERT_EQ(2u, m->GetData().outputs.size());
    EXPECT_EQ(10u, m->GetData().outputs[0].PackageUID()) << "the first output keeps its parameters";
    EXPECT_EQ(0u, m->GetData().outputs[1].PackageUID());
    EXPECT_EQ(0, m->GetTextures()[1].GetInstanceID());
    EXPECT_EQ(m, first.GetOwner());

    ProceduralMaterial& noTextures = MakeMaterial({});
    EXPECT_TRUE(noTextures.GetData().flags & kProceduralLinkFailed);
    ProceduralTexture& t = MakeTexture("c", 30);
    ProceduralMaterial& noPackage = MakeMaterial({&t});
    // The material was woken with its package, which is then taken away. Clearing the flags shows
    // that the failure comes from the refresh and not from waking.
    noPackage.SetPackageData(nullptr);
    noPackage.GetData().flags = 0;
    noPackage.RefreshFromTextures();
    EXPECT_TRUE(noPackage.GetData().flags & kProceduralLinkFailed);
}

TEST_F(ProceduralObjects, AlphaSourcesFindTheirPackageUid)
{
    ProceduralTexture& colour = MakeTexture("colour", 7);
    ProceduralTexture& alpha = MakeTexture("alpha", 9);
    // The source is named by its type, 9, and MakeTexture gave the second texture that number both
    // as type and as UID.
    colour.GetParameters().alphaSource = 9;
    colour.GetParameters().alphaSourceUID = 0x55;
    ProceduralMaterial& m = MakeMaterial({&colour, &alpha});
    // The UID of the texture found goes into the upper half and the stored lower half stays: 9 and
    // 0x55 become 0x0000000900000055. An output without an alpha source keeps 0.
    EXPECT_EQ((9ull << 32) | 0x55, m.GetData().outputs[0].alphaSourceUID);
    EXPECT_EQ(0u, m.GetData().outputs[1].alphaSourceUID);
}

TEST_F(ProceduralObjects, ClonesShareTexturesUntilTheirFirstComputation)
{
    ProceduralTexture& t = MakeTexture("Stone_Diffuse", 1);
    ProceduralMaterial& m = MakeMaterial({&t}, kProceduralFixedSpecialInputs | kProceduralAnimated);
    ProceduralMaterial* a = m.Clone();
    ProceduralMaterial* b = m.Clone();
    ASSERT_TRUE(a && b);
    // Clones still refer to the one texture, and each cloning adds a suffix to its name, so two
    // clones leave two suffixes.
    EXPECT_STREQ("Stone_Diffuse (Clone) (Clone)", t.GetName());
    const uint32_t flags = a->GetData().flags;
    // The fixed special inputs are not inherited. The two added bits let the clone borrow linked
    // data and make it create its own textures later. Pending generation is masked out, as it is
    // not what is compared here.
    EXPECT_EQ(kProceduralAnimated | kProceduralSharedLinkedData | kProceduralRecreateTextures,
              flags & ~kProceduralGenerateAll);
    EXPECT_EQ(t.GetInstanceID(), a->GetTextures()[0].GetInstanceID());
    EXPECT_EQ(package, a->GetData().archiveData);
}

TEST_F(ProceduralObjects, TextureReloadSweepsRebuildEveryProceduralMaterial)
{
    // Another module's hook stays in place beside the procedural one.
    static int spriteRefreshes;
    // The counter is static so that the lambda can use it without a capture, and it is reset in
    // case the test runs more than once in a process.
    spriteRefreshes = 0;
    // The current hooks are read, changed and set again. Starting from an empty set would remove
    // the procedural hook this test depends on.
    TextureReloadHooks hooks = GetTextureReloadHooks();
    hooks.refreshSprites = [] { ++spriteRefreshes; };
    SetTextureReloadHooks(hooks);

    auto bakedTexture = [&](const char* name, uint32_t uid)
    {
        ProceduralTexture& t = MakeTexture(name, uid);
        t.GetBakedData().assign(2 * 2 * 4, 7);
        t.GetBakedParameters() = {2, 2, 1, kTexFormatRGBA32};
        t.AwakeAfterLoad(0);
        return &t;
    };
    ProceduralTexture* uploaded = bakedTexture("uploaded", 1);
    ProceduralTexture* kept = bakedTexture("kept", 2);
    ProceduralTexture* notUploaded = &MakeTexture("none", 3);
    ProceduralMaterial& generated = MakeMaterial({uploaded});
    ProceduralMaterial& bakeAndDiscard = MakeMaterial({kept}, 0, kProceduralLoadBakeAndDiscard);
    ProceduralMaterial& pending = MakeMaterial({notUploaded});
    // Waking may have set flags already, so they are cleared to leave just those that the sweep
    // adds.
    for (ProceduralMaterial* m : {&generated, &bakeAndDiscard, &pending})
        m->GetData().flags = 0;
    // Waking uploaded the pixels and released them. New ones are supplied, since the sweep can
    // upload baked data again only if it is on the CPU.
    kept->GetBakedData().assign(2 * 2 * 4, 9);
    const size_t uploadsBefore = device.uploads.size();

    // Reloads at once because of the second argument, and the three materials take three different
    // paths: generate anew, upload baked data again, or only be marked as rebuilt.
    Texture::SetMasterTextureLimit(1, true);
    EXPECT_EQ(1, spriteRefreshes);
    EXPECT_EQ(kProceduralRebuilt | kProceduralGenerateAll, generated.GetData().flags);
    // Generated pixels cannot be uploaded again from memory, so the GPU texture is deleted and its
    // description emptied until new results arrive.
    EXPECT_EQ(0, uploaded->GetDataWidth());
    EXPECT_EQ(62, uploaded->GetDataFormat()) << "no data";
    EXPECT_NE(device.deleted.end(), std::find(device.deleted.begin(), device.deleted.end(), uploaded->GetTextureID()));
    EXPECT_EQ(kProceduralRebuilt, bakeAndDiscard.GetData().flags) << "baked data is uploaded again instead";
    // Exactly one upload happens, so the other two materials sent nothing to the device during the
    // sweep.
    ASSERT_EQ(uploadsBefore + 1, device.uploads.size());
    EXPECT_EQ(kept->GetTextureID(), device.uploads.back().texture);
    EXPECT_EQ(kProceduralRebuilt, pending.GetData().flags) << "not every texture was uploaded";

    // A device reload that only uploads rebuilds without the uploaded check.
    pending.GetData().flags = 0;
    // The same material that was only marked before is now set to generate, although its texture
    // still has no upload.
    Texture::ReloadAll(false, true, false);
    EXPECT_EQ(kProceduralRebuilt | kProceduralGenerateAll, pending.GetData().flags);

    // Cleaning up takes out just the procedural hook and leaves those of other modules. TearDown
    // cleans the classes up once more, so a second call has to be harmless.
    ProceduralMaterial::CleanupClass();
    EXPECT_EQ(nullptr, GetTextureReloadHooks().reloadProceduralMaterials);
    EXPECT_NE(nullptr, GetTextureReloadHooks().refreshSprites);
    // Hooks and limit are global. The sprite hook goes first, so that restoring the limit cannot
    // reach it, and later tests start with both at their defaults.
    SetTextureReloadHooks(TextureReloadHooks());
    Texture::SetMasterTextureLimit(0, false);
}

TEST_F(ProceduralObjects, RenderersGetProceduralCopiesOfProceduralMaterials)
{
    ProceduralTexture& t = MakeTexture("Stone_Diffuse", 1);
    ProceduralMaterial& m = MakeMaterial({&t}, kProceduralAnimated);
    // A texture object plays the part of the renderer, which is enough to own the copy.
    ProceduralTexture& renderer = MakeTexture("renderer", 2);
    Material* copy = Material::GetInstantiatedMaterial(&m, renderer, true);
    ASSERT_NE(nullptr, copy);
    // Guards the cast below: a plain material copy would lack the procedural data that the
    // remaining checks read.
    ASSERT_EQ(ProceduralMaterial::kClassID, copy->GetClassID());
    auto* own = static_cast<ProceduralMaterial*>(copy);
    EXPECT_STREQ("Stone (Instance)", own->GetName());
    EXPECT_STREQ("Stone_Diffuse (Clone)", t.GetName());
    EXPECT_EQ(t.GetInstanceID(), own->GetTextures()[0].GetInstanceID()) << "shared until its first computation";
    EXPECT_EQ(kProceduralAnimated | kProceduralSharedLinkedData | kProceduralRecreateTextures,
              own->GetData().flags & ~kProceduralGenerateAll);
    EXPECT_EQ(package, own->GetData().archiveData);
    // A copy that already belongs to this owner is returned as it is. Without that, repeated calls
    // would pile up copies of copies.
    EXPECT_EQ(copy, Material::GetInstantiatedMaterial(copy, renderer, true));
}

TEST_F(ProceduralObjects, SettingInputsFollowsTheLoadingBehaviour)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    ProceduralMaterial& m = MakeMaterial({&t}, 0, kProceduralLoadGenerateCached);
    SubstanceInput size;
    size.name = "$outputsize";
    size.internalType = 8;
    size.flags = 0;
    SubstanceInput other = size;
    other.name = "roughness";
    other.internalType = 0;
    // The value passed in and the values stored are all defaults, so the first call below sets an
    // equal value.
    m.GetData().inputs = {size, other};
    SubstanceValue v;

    // An equal value leaves the cache valid.
    m.GetData().flags = 0;
    m.SetInputValue("roughness", v);
    EXPECT_EQ(0u, m.GetData().flags);
    EXPECT_EQ(0u, m.GetData().inputs[1].flags);
    v.scalar[0] = 0.5f;
    m.SetInputValue("roughness", v);
    // The behaviour uses the cache, so a real change makes the cached files stale and asks for
    // generation. Every input becomes dirty and is sent again, but only the one that was set
    // counts as changed.
    EXPECT_EQ(kProceduralCacheStale | kProceduralGenerateAll, m.GetData().flags);
    EXPECT_EQ(kSubstanceInputDirty, m.GetData().inputs[0].flags);
    EXPECT_EQ(kSubstanceInputDirty | kSubstanceInputChanged, m.GetData().inputs[1].flags);

    // A fixed "$outputsize" drops the link and stays unfixed.
    m.GetData().flags = kProceduralFixedSpecialInputs;
    // The archive is dropped to show that the call fetches it from the material again. The number
    // set next must differ from the stored one, or the call would count as no change.
    m.GetData().SetArchiveData(nullptr);
    v.scalar[0] = 9;
    m.SetInputValue("$outputsize", v);
    EXPECT_FALSE(m.GetData().flags & kProceduralFixedSpecialInputs);
    EXPECT_EQ(package, m.GetData().archiveData) << "the package data is taken again";

    // A failed link ignores values; unknown names are ignored.
    m.GetData().flags = kProceduralLinkFailed;
    // Differs from the 0.5 set earlier, so the value would visibly change if the call were obeyed.
    v.scalar[0] = 0.75f;
    m.SetInputValue("roughness", v);
    m.SetInputValue("missing", v);
    EXPECT_EQ(0.5f, m.GetData().inputs[1].value.scalar[0]);

    std::string message;
    EXPECT_TRUE(m.CheckNotFrozen("RebuildTextures", &message));
    // Freezing is a flag like the others. The check passes without it and, once it is set, builds
    // a message from the material's name and the method the caller passes in.
    m.GetData().flags |= kProceduralFrozen;
    EXPECT_FALSE(m.CheckNotFrozen("RebuildTextures", &message));
    EXPECT_EQ("ProceduralMaterial Stone has been frozen with FreezeAndReleaseSourceData() and RebuildTextures() cannot "
              "be used anymore.",
              message);
}

TEST_F(ProceduralObjects, BakeAndDiscardRefusesInputsDuringPlay)
{
    ProceduralTexture& t = MakeTexture("t", 1);
    ProceduralMaterial& m = MakeMaterial({&t}, 0, kProceduralLoadBakeAndDiscard);
    SubstanceInput input;
    input.name = "roughness";
    input.flags = 0;
    m.GetData().inputs = {input};
    SubstanceValue v;
    // Differs from the default 0, so the final check can tell a refused value from a stored one.
    v.scalar[0] = 1;
    // The player always plays.
    LogCapture log;
    // The refusal is reported in the log and not returned, so a caller has to read the value back
    // to notice it.
    m.SetInputValue("roughness", v);
    EXPECT_TRUE(log.Contains("ProceduralMaterial Stone is in 'BakeAndDiscard' mode and its inputs cannot be set."));
    EXPECT_EQ(0.0f, m.GetData().inputs[0].value.scalar[0]);
}
} // namespace
