/*
 * Takes shader assets through reading, parsing, falling back, changing and writing, with a fake
 * text builder in place of the real one. The helpers make compressed sub-program blobs and read
 * entries back as text. Most tests build a shader from a short text and then look at the runtime
 * shader it ends up with. Reverts and rechecks are queued first and take effect when pending
 * changes are processed, so support is checked after that call. Tests that set process-wide slots
 * or the last scripted pass put them back.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/ShaderPassState.h"
#include "Runtime/Shaders/Tests/ShaderAssetTestSupport.h"

#include <cstring>

namespace
{
// Lays out a blob as little-endian 32-bit numbers followed by the program bytes: the count, then
// an offset and a length for each program. {"abc"} gives count 1, offset 12, length 3 and the
// letters, 15 bytes in all.
std::vector<uint8_t> SubProgramBlob(const std::vector<std::string>& programs)
{
    std::vector<uint8_t> blob;
    auto put = [&](uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            blob.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(static_cast<uint32_t>(programs.size()));
    // Offsets count from the start of the blob, past the count and the table. Two programs start
    // at 4 + 16 = 20, so "first" puts "second!" at 25.
    uint32_t offset = 4 + 8 * static_cast<uint32_t>(programs.size());
    for (const std::string& program : programs)
    {
        put(offset);
        put(static_cast<uint32_t>(program.size()));
        offset += static_cast<uint32_t>(program.size());
    }
    for (const std::string& program : programs)
        blob.insert(blob.end(), program.begin(), program.end());
    return blob;
}

// Compresses into a buffer of the worst-case size and cuts it to what was written. size goes in as
// the capacity and comes back as the compressed length, so the resize must follow the call.
std::vector<uint8_t> Lz4(const std::vector<uint8_t>& bytes)
{
    ICompressor* compressor = CreateCompressor(kCompressionLz4, kMemTempAlloc);
    std::vector<uint8_t> out(compressor->GetMaxCompressedSize(static_cast<uint32_t>(bytes.size())));
    uint32_t size = static_cast<uint32_t>(out.size());
    EXPECT_TRUE(compressor->Compress(bytes.data(), static_cast<uint32_t>(bytes.size()), out.data(), size, 1));
    KavelDelete(compressor, kMemTempAlloc);
    out.resize(size);
    return out;
}

std::string SubProgramText(const Shader& shader, uint32_t index)
{
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!shader.GetSubProgram(index, bytes, length))
        return "<none>";
    return std::string(reinterpret_cast<const char*>(bytes), length);
}
} // namespace

TEST_F(ShaderAssetTest, ReadBlobServesSubProgramsAndWritingKeepsNone)
{
    TextAsset base(kMemBaseObject, kCreateObjectDefault);
    base.AssignScript("Lit");
    const std::vector<uint8_t> blob = SubProgramBlob({"first", "second!"});
    const StoredBytes stored = StoredShader(base, static_cast<uint32_t>(blob.size()), Lz4(blob), {}, false);

    Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    made.push_back(shader);
    EXPECT_EQ(ReadObject(*shader, stored), stored.Size());
    EXPECT_EQ(SubProgramText(*shader, 0), "first");
    EXPECT_EQ(SubProgramText(*shader, 1), "second!");
    EXPECT_EQ(SubProgramText(*shader, 2), "<none>");
    EXPECT_TRUE(shader->NeedsParse());
    EXPECT_FALSE(shader->IsBaked());
    // Parsing frees the blob: every index fails afterwards.
    shader->AwakeAfterLoad(0);
    EXPECT_EQ(SubProgramText(*shader, 0), "<none>");
    EXPECT_STREQ(shader->GetName(), "Lit");

    const StoredBytes written = StoreObject(*shader);
    Shader* back = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    made.push_back(back);
    EXPECT_EQ(ReadObject(*back, written), written.Size());
    // The parse freed the blob before the write, so the copy has only the script to build from. It
    // reads back as baked, which the first shader did not.
    EXPECT_TRUE(back->GetSubProgramBlob().empty());
    EXPECT_TRUE(back->IsBaked());
    EXPECT_EQ(back->GetScript(), "Lit");
}

TEST_F(ShaderAssetTest, DamagedBlobsServeNothing)
{
    TextAsset base(kMemBaseObject, kCreateObjectDefault);
    const std::vector<uint8_t> good = SubProgramBlob({"abc"});
    std::vector<uint8_t> pastEnd = good;
    // The program starts at 12 in a blob of 15 bytes, so this length would end at 212.
    pastEnd[8] = 200; // length of entry 0 reaches past the blob
    std::vector<uint8_t> hugeCount = good;
    // Byte 3 is the top byte of the count, which turns 1 into 0x7F000001 and leaves entry 0 whole.
    hugeCount[3] = 0x7F;
    const std::vector<uint8_t> compressed = Lz4(good);
    struct Case
    {
        const char* what;
        uint32_t decompressedSize;
        std::vector<uint8_t> compressed;
        // Set where decompression fails. A table that decompresses but points outside the blob is
        // refused without a message, and so is a size of 0.
        bool logsError;
        const char* first = "<none>";
    } cases[] = {
        {"entry past the end", static_cast<uint32_t>(pastEnd.size()), Lz4(pastEnd), false},
        // Entries whose table lies outside the blob fail; the first still serves.
        {"count past the table", static_cast<uint32_t>(hugeCount.size()), Lz4(hugeCount), false, "abc"},
        {"size beyond what LZ4 can make", 0xFFFFFFF0u, compressed, true},
        {"size other than decompressed", static_cast<uint32_t>(good.size()) + 1, compressed, true},
        {"no size", 0, compressed, false},
        {"garbage", 64, {1, 2, 3, 4, 5, 6, 7, 8}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Shader* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID));
        made.push_back(shader);
        ReadObject(*shader, StoredShader(base, c.decompressedSize, c.compressed));
        EXPECT_EQ(SubProgramText(*shader, 0), c.first);
        // With the huge count both indices are below the count, so only the blob's size can rule
        // them out: entry 1 would need bytes 12 to 19 of 15, and entry 0x10000000 would start at
        // 0x80000004, which is negative as a signed 32-bit number.
        for (uint32_t index : {1u, 0x10000000u})
            EXPECT_EQ(SubProgramText(*shader, index), "<none>");
        EXPECT_EQ(log.Contains("sub-program data"), c.logsError);
    }
}

TEST_F(ShaderAssetTest, FailedAndEmptyTextsUseTheErrorShader)
{
    LogCapture log;
    // The part before the colon tells the fake builder how to fail; the part after it is the name
    // that the messages show.
    Shader* broken = MakeShader("fail:Custom/Broken");
    EXPECT_FALSE(broken->IsSupported());
    EXPECT_EQ(broken->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
    EXPECT_TRUE(log.Contains("WARNING: Shader "));
    EXPECT_TRUE(log.Contains("Unsupported: 'Custom/Broken' - Setting to default shader.\n"));

    Shader* empty = MakeShader("empty:Custom/Empty");
    EXPECT_FALSE(empty->IsSupported());
    EXPECT_TRUE(log.Contains("Custom/Empty - Has No SubShaders - Setting to default shader.\n"));
    EXPECT_TRUE(log.Contains("No valid subshaders in 'Custom/Empty'.shader"));

    // A new text brings the shader back.
    EXPECT_TRUE(empty->AssignScript("Custom/Fine"));
    EXPECT_TRUE(empty->IsSupported());
    EXPECT_STREQ(empty->GetName(), "Custom/Fine");
    EXPECT_NE(Shader::GetErrorRuntimeShader(), nullptr);
}

TEST_F(ShaderAssetTest, ShadowCasterPassIsFoundAcrossSubShaders)
{
    Shader* shader = MakeShader("Lit");
    ASSERT_NE(shader->GetShadowCasterPass(), nullptr);
    int32_t index = -1;
    EXPECT_EQ(shader->GetShadowCasterPassFor(0, index), shader->GetShadowCasterPass());
    EXPECT_EQ(index, 1);
    // A sub-shader's own recorded pass wins; one marked as casting none gives none.
    Shadeform::SubShader& subShader = shader->GetRuntimeShader()->GetSubShader(0);
    subShader.m_ShadowCasterPass = 0;
    EXPECT_EQ(shader->GetShadowCasterPassFor(0, index), &subShader.GetPass(0));
    EXPECT_EQ(index, 0);
    subShader.m_CastsShadows = false;
    EXPECT_EQ(shader->GetShadowCasterPassFor(0, index), nullptr);
    // The index is 0 here just as for a found pass, so a caller must go by the returned pointer.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(shader->GetShadowCasterPassFor(5, index), nullptr);
}

TEST_F(ShaderAssetTest, CastsShadowsForFollowsTheThreeStateSetting)
{
    Shader* shader = MakeShader("Lit");
    // Mode 0 gives false and mode 1 true whatever the value. Mode 2 asks whether the value differs
    // from zero, with either sign. The unknown mode 3 gives false.
    const struct
    {
        int32_t mode;
        float value;
        bool expected;
    } cases[] = {{0, 0.0f, false}, {0, 0.5f, false}, {1, 0.0f, true},   {1, -0.3f, true},
                 {2, 0.0f, false}, {2, 0.25f, true}, {2, -0.75f, true}, {3, 1.0f, false}};
    for (const auto& c : cases)
    {
        shader->GetRuntimeShader()->m_BatchingMode = c.mode;
        EXPECT_EQ(shader->CastsShadowsFor(c.value), c.expected) << c.mode << " " << c.value;
    }
    // A "DisableBatching" tag of the active sub-shader sets it when sub-shaders are chosen.
    Shadeform::RuntimeShader* runtimeShader = shader->GetRuntimeShader();
    ShaderTagRegistry* tags = GetShaderTagRegistry();
    ASSERT_NE(tags, nullptr);
    runtimeShader->GetSubShader(0).m_Tags[tags->GetID("DisableBatching")] = tags->GetID("LodFading");
    // The loop left mode 3 behind, so the true for 0.5 below shows that the choice read the tag
    // and set mode 2.
    runtimeShader->ChooseSubShaders();
    EXPECT_FALSE(shader->CastsShadowsFor(0.0f));
    EXPECT_TRUE(shader->CastsShadowsFor(0.5f));
}

TEST_F(ShaderAssetTest, PendingChangesRevertShadersLeftWithoutSubShaders)
{
    LogCapture log;
    Shader* rechecked = MakeShader("unsupported:Custom/Gone");
    Shader* reverted = MakeShader("Custom/Reverted");
    Shader* kept = MakeShader("Custom/Kept");
    // Support is checked before the recheck is queued, so that its loss can be put down to the
    // processing.
    ASSERT_TRUE(rechecked->IsSupported());
    rechecked->QueueRecheck();
    reverted->QueueRevert();
    Shader::ProcessPendingChanges();
    EXPECT_FALSE(rechecked->IsSupported());
    EXPECT_FALSE(reverted->IsSupported());
    EXPECT_EQ(reverted->GetShadowCasterPass(), nullptr);
    EXPECT_TRUE(kept->IsSupported());

    // A shader destroyed while queued is passed over.
    kept->QueueRevert();
    // kept was made last, so this takes it off the fixture's list before it is destroyed by hand.
    made.pop_back();
    DestroySingleObject(kept);
    Shader::ProcessPendingChanges();
}

// The last scripted pass points into its shader's runtime shader: it is
// forgotten whenever that runtime shader goes, and only then.
TEST_F(ShaderAssetTest, LastScriptedPassIsForgottenWithItsShadersRuntime)
{
    Shader* shader = MakeShader("Custom/Scripted");
    Shader* other = MakeShader("Custom/Other");
    // Only a distinct non-null address to compare is needed; there are no bindings behind it.
    const ShaderChannelBindings* channels = reinterpret_cast<const ShaderChannelBindings*>(shader);
    const struct
    {
        const char* what;
        void (*change)(Shader& shader, Shader& other);
        bool forgotten;
    } cases[] = {
        {"another shader re-parsed", [](Shader&, Shader& o) { o.AssignScript("Custom/Other2"); }, false},
        {"re-parsed", [](Shader& s, Shader&) { s.AssignScript("Custom/Scripted2"); }, true},
        {"reverted",
         [](Shader& s, Shader&)
         {
             s.QueueRevert();
             Shader::ProcessPendingChanges();
         },
         true},
        {"destroyed", [](Shader& s, Shader&) { s.CleanupBeforeDestroy(); }, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Gives the shader a fresh runtime shader after the case before. It has to come before the
        // pass is recorded, since a re-parse forgets the record.
        shader->AssignScript("Custom/Scripted");
        SetLastScriptedPass(shader->GetInstanceID(), channels);
        c.change(*shader, *other);
        EXPECT_EQ(GetLastScriptedPass().shader, c.forgotten ? 0 : shader->GetInstanceID());
        EXPECT_EQ(GetLastScriptedPass().channels, c.forgotten ? nullptr : channels);
    }
    SetLastScriptedPass(0, nullptr);
}

TEST_F(ShaderAssetTest, HostAnswersTheRuntimeAndQueuesFallBacks)
{
    InstallShaderAssetSlots();
    // The slots bring the real text builder; these cases need the fake.
    SetShaderTextBuilder(&BuildFakeRuntimeShader);
    ShaderAssetHost* host = GetShaderAssetHost();
    ASSERT_NE(host, nullptr);
    Shader* shader = MakeShader("Custom/Lit");
    EXPECT_EQ(host->GetRuntimeShader(shader->GetInstanceID()), shader->GetRuntimeShader());
    EXPECT_EQ(host->GetRuntimeShader(123456), nullptr);
    EXPECT_EQ(host->GetErrorRuntimeShader(), Shader::GetErrorRuntimeShader());
    // This only queues the fall-back; the shader loses its support in the end-of-frame hook called
    // next.
    host->NoteShaderFellBack(shader->GetInstanceID(), false);
    GetPlayerSubsystems().shaderEndOfFrame();
    EXPECT_FALSE(shader->IsSupported());
    // The host and the hooks outlive the fixture's shaders, so they are cleared for the tests that
    // follow.
    SetShaderAssetHost(nullptr);
    GetPlayerSubsystems().loadErrorShader = nullptr;
    GetPlayerSubsystems().shaderEndOfFrame = nullptr;
}

TEST_F(ShaderAssetTest, ThreadedAwakeLeavesTheParseToTheMainThread)
{
    Shader* shader =
        static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectFromNonMainThread));
    made.push_back(shader);
    EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
    // The qualified call skips the shader's own AssignScript, which would parse at once, and sets
    // the text alone.
    shader->TextAsset::AssignScript("Custom/Later");
    shader->AwakeAfterLoadThreaded();
    // The threaded awake leaves no runtime shader at all, not even the error shader held until
    // now. The main-thread awake below sees the pending parse and builds one.
    EXPECT_EQ(shader->GetRuntimeShader(), nullptr);
    EXPECT_TRUE(shader->NeedsParse());
    shader->AwakeAfterLoad(0);
    EXPECT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Custom/Later");
}
