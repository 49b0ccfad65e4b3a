/*
 * Checks which calls ShaderVariantCollection::WarmUp makes, and in what order, by means of fakes
 * that write to one shared log. The device, its vertex buffer and the shader runtime all append to
 * WarmUpLog, so a test can compare the sequence across the three as well as the arguments. The
 * fixture installs the fakes, registers the classes and resolves the vertex formats before a test
 * builds a collection. Fake shaders, passes and contexts are plain structs that travel through
 * opaque engine types by casts, so nothing but the fake runtime may look inside them.
 */
#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/Files/ShaderVariantCollection.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Everything the device is asked, in order.
std::vector<std::string>& WarmUpLog()
{
    // The log lives for the whole run, so lines pile up until SetUp or a test clears them.
    static std::vector<std::string> log;
    return log;
}

class RecordingWarmUpVBO : public DynamicVBO
{
public:
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, int32_t renderMode,
                  DynamicVBOChunkHandle* handle) override
    {
        // Written before the refusal, so that a refused request still shows in the log.
        WarmUpLog().push_back("GetChunk " + std::to_string(stride) + " " + std::to_string(maxVertices) + " " +
                              std::to_string(maxIndices) + " " + std::to_string(renderMode));
        if (refuse)
            return false;
        vertices.assign(stride * maxVertices, 0xCD); // the zeroes must come from the warm-up
        // Three vertices of 60 bytes make 180 bytes. The vector keeps them until the next GetChunk
        // refills it, which lets a test inspect the bytes after the draw.
        handle->vbPtr = vertices.data();
        // ReleaseChunk and DrawChunk print this id again, which shows that they were given the
        // handle filled in here.
        handle->id = 7;
        return true;
    }
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        WarmUpLog().push_back("ReleaseChunk " + std::to_string(handle.id) + " " + std::to_string(verticesWritten) +
                              " " + std::to_string(indicesWritten));
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ShaderChannelBindings& channels,
                   uint32_t availableChannels, VertexDeclaration* declaration, const DynamicVBODrawRange* ranges,
                   int32_t rangeCount) override
    {
        // Input 0 is the only one printed, as WarmUpPass binds no other. The declaration is a
        // number in the shape of a pointer: it is printed and must not be dereferenced. A null
        // range list with count 0 prints as whole, anything else as ranges.
        WarmUpLog().push_back(
            "DrawChunk " + std::to_string(handle.id) + " src=" + std::to_string(channels.channelMask) +
            " in=" + std::to_string(channels.inputMask) + "/" + std::to_string(channels.channelForInput[0]) +
            " avail=" + std::to_string(availableChannels) +
            " decl=" + std::to_string(reinterpret_cast<uintptr_t>(declaration)) +
            (ranges == nullptr && rangeCount == 0 ? " whole" : " ranges"));
    }
    bool refuse = false;
    std::vector<uint8_t> vertices;
};

class RecordingWarmUpDevice : public ShaderWarmUpDevice
{
public:
    RecordingWarmUpDevice()
    {
        world.SetIdentity();
        view.SetIdentity();
        projection.SetIdentity();
        // Each matrix gets its own value in its own row, so one restored in the place of another
        // would be noticed.
        world.Get(0, 3) = 5.0f; // distinct matrices, to see them restored
        view.Get(1, 3) = 6.0f;
        projection.Get(2, 3) = 7.0f;
        // The device is installed from here until the destructor clears it, so two of them must
        // not overlap.
        SetShaderWarmUpDevice(this);
    }
    ~RecordingWarmUpDevice() override { SetShaderWarmUpDevice(nullptr); }

    bool IsInsideFrame() const override { return insideFrame; }
    void BeginFrame() override
    {
        WarmUpLog().push_back("BeginFrame");
        // IsInsideFrame follows the calls, so the code under test sees the frame it has opened
        // itself.
        insideFrame = true;
    }
    void EndFrame() override
    {
        WarmUpLog().push_back("EndFrame");
        insideFrame = false;
    }
    bool IsValidState() override { return validState; }
    int32_t GetRenderer() const override { return renderer; }
    DynamicVBO& GetDynamicVBO() override { return vbo; }
    const Matrix4x4f& GetWorldMatrix() const override { return world; }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    const Matrix4x4f& GetProjectionMatrix() const override { return projection; }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        WarmUpLog().push_back("SetWorld");
        world = m;
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        WarmUpLog().push_back("SetView");
        view = m;
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        WarmUpLog().push_back("SetProjection");
        projection = m;
        // The projection member holds just the latest matrix; this list also keeps the one used
        // for the draw, which the restore overwrites.
        projectionsSet.push_back(m);
    }

    bool insideFrame = false;
    bool validState = true;
    int32_t renderer = 8;
    RecordingWarmUpVBO vbo;
    Matrix4x4f world, view, projection;
    std::vector<Matrix4x4f> projectionsSet;
};

// Formats are opaque here: the fake hands out one address and answers for it.
struct FakeWarmUpVertexFormat
{
    uint32_t mask = 0;
};

// One object stands for every format, so the mask query answers with the mask resolved last,
// whichever format is asked about.
FakeWarmUpVertexFormat g_FakeWarmUpFormat;
// Grows with each SetUp and is not cleared, so a test should search it and not compare it as a
// whole.
std::vector<uint32_t> g_WarmUpResolvedMasks;

const VertexFormatQueries g_FakeWarmUpQueries = {
    [](const VertexFormat&) { return g_FakeWarmUpFormat.mask; },
    // A recognisable pointer: the mask it was asked for plus 0x1000.
    [](VertexFormat&, uint32_t channelMask)
    { return reinterpret_cast<VertexDeclaration*>(uintptr_t(0x1000 + channelMask)); },
};

VertexFormat* FakeWarmUpFormatForMask(uint32_t mask)
{
    g_WarmUpResolvedMasks.push_back(mask);
    g_FakeWarmUpFormat.mask = mask;
    return reinterpret_cast<VertexFormat*>(&g_FakeWarmUpFormat);
}

// A parsed shader as the fake runtime holds it.
struct FakeWarmUpPass
{
    int32_t type;
    int32_t kind;
    GpuProgramChannelBindings bindings;
};
struct FakeWarmUpSubShader
{
    int32_t lod;
    std::vector<FakeWarmUpPass> passes;
};
struct FakeWarmUpShader
{
    std::vector<FakeWarmUpSubShader> subShaders;
};
struct FakeWarmUpPassContext
{
    ShaderKeywordSet keywords;
};

class FakeShaderPassRuntime : public IShaderPassRuntime
{
public:
    // Installed for as long as this object lives; the destructor leaves null behind.
    FakeShaderPassRuntime() { SetIShaderPassRuntime(this); }
    ~FakeShaderPassRuntime() override { SetIShaderPassRuntime(nullptr); }

    int32_t GetMaximumShaderLOD() override { return maximumLOD; }
    ParsedShader* GetParsedShader(InstanceID shader) override
    {
        // Indexing the map would add an empty shader for an unknown id, while find leaves it alone
        // and gives null. Map entries do not move when others are added, so the pointer returned
        // stays good.
        auto it = shaders.find(shader);
        return it == shaders.end() ? nullptr : reinterpret_cast<ParsedShader*>(&it->second);
    }
    int32_t GetSubShaderCount(const ParsedShader& shader) override { return int32_t(Shader(shader).subShaders.size()); }
    int32_t GetSubShaderLOD(const ParsedShader& shader, int32_t s) override { return Shader(shader).subShaders[s].lod; }
    int32_t GetPassCount(const ParsedShader& shader, int32_t s) override
    {
        return int32_t(Shader(shader).subShaders[s].passes.size());
    }
    ShaderPass& GetPass(ParsedShader& shader, int32_t s, int32_t p) override
    {
        return reinterpret_cast<ShaderPass&>(reinterpret_cast<FakeWarmUpShader&>(shader).subShaders[s].passes[p]);
    }
    int32_t GetPassType(const ShaderPass& pass) override { return reinterpret_cast<const FakeWarmUpPass&>(pass).type; }
    int32_t GetPassKind(const ShaderPass& pass) override { return reinterpret_cast<const FakeWarmUpPass&>(pass).kind; }
    ShaderPassContext* CreatePassContextFromGlobal() override
    {
        ++contextsCreated;
        // The context is a copy on the heap, so keywords set through it leave globalContext
        // unchanged. DestroyPassContext must cast back to this same type for the delete to be
        // valid.
        return reinterpret_cast<ShaderPassContext*>(new FakeWarmUpPassContext(globalContext));
    }
    void DestroyPassContext(ShaderPassContext* context) override
    {
        ++contextsDestroyed;
        delete reinterpret_cast<FakeWarmUpPassContext*>(context);
    }
    void SetPassContextKeywords(ShaderPassContext& context, const ShaderKeywordSet& keywords) override
    {
        // The whole set is replaced, not merged, so keywords copied from the global context are
        // gone after this call.
        reinterpret_cast<FakeWarmUpPassContext&>(context).keywords = keywords;
    }
    const GpuProgramChannelBindings* ApplyPass(ShaderPass& pass, int32_t stateKey, ParsedShader&,
                                               ShaderPassContext& context, InstanceID shaderID,
                                               int32_t passIndex) override
    {
        const FakeWarmUpPass& fake = reinterpret_cast<FakeWarmUpPass&>(pass);
        const ShaderKeywordSet& keywords = reinterpret_cast<FakeWarmUpPassContext&>(context).keywords;
        // Logged before the result is chosen, so a pass without programs still shows as applied
        // although no draw follows it.
        WarmUpLog().push_back("ApplyPass shader=" + std::to_string(shaderID) + " type=" + std::to_string(fake.type) +
                              " key=" + std::to_string(stateKey) + " index=" + std::to_string(passIndex) +
                              " kw=" + std::to_string(keywords.words[0]));
        // The bindings are part of the pass in the shaders map, so the pointer is good only while
        // that shader's entry is left unchanged.
        return fake.bindings.targetMask == 0 ? nullptr : &fake.bindings; // no programs bound
    }

    static const FakeWarmUpShader& Shader(const ParsedShader& shader)
    {
        return reinterpret_cast<const FakeWarmUpShader&>(shader);
    }

    // The largest int32_t, so no sub-shader is too detailed until a test lowers it.
    int32_t maximumLOD = 2147483647;
    std::map<InstanceID, FakeWarmUpShader> shaders;
    FakeWarmUpPassContext globalContext;
    int contextsCreated = 0;
    int contextsDestroyed = 0;
};

// A normal pass whose programs read the given source channels.
FakeWarmUpPass WarmUpPass(int32_t type, int32_t kind = kShaderPassNormal, uint32_t sourceMask = 0x3)
{
    FakeWarmUpPass pass{type, kind, {}};
    // Bit 0 binds target 0, which the next line feeds from source channel 0; the draw line shows
    // this as in=1/0. The source mask is independent of it and selects the declaration: 0x3 gives
    // 0x1000 + 3 = 4099.
    pass.bindings.targetMask = 1;
    pass.bindings.sourceForTarget[0] = 0;
    pass.bindings.sourceMask = sourceMask;
    return pass;
}

ShaderVariant WarmUpVariantOf(int32_t passType, uint64_t keywords = 0)
{
    ShaderVariant variant;
    variant.passType = passType;
    // This is the only keyword word that ApplyPass prints.
    variant.keywords.words[0] = keywords;
    return variant;
}

class ShaderWarmUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(ShaderVariantCollection::kClassID, &ShaderVariantCollection::RegisterClass, nullptr,
                               nullptr, nullptr);
        Object::RegisterAllClasses();
        // Resolving calls FakeWarmUpFormatForMask, which leaves the mask behind that the queries
        // installed next will report.
        StaticVertexFormat::ResolveAll(&FakeWarmUpFormatForMask);
        SetVertexFormatQueries(&g_FakeWarmUpQueries);
        // Cleared last, so that a test starts with an empty log whatever the steps above or an
        // earlier test wrote.
        WarmUpLog().clear();
    }
    void TearDown() override
    {
        SetVertexFormatQueries(nullptr);
        // The objects go while their classes are still registered. The device and the shader
        // runtime are members and outlive this body, so both remain installed during the
        // destruction.
        DestroyLiveObjects();
        Object::CleanupAllClasses();
    }

    ShaderVariantCollection* MakeCollection()
    {
        return static_cast<ShaderVariantCollection*>(
            Object::Produce(ShaderVariantCollection::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    }
    // One shader (id 20) with a single FORWARDBASE pass and one variant of it.
    ShaderVariantCollection* MakeOneVariantCollection()
    {
        // Assigning replaces shader 20, so this may be called more than once in a test. The pass
        // type 4 has to equal the type of the variant below, or nothing would be drawn.
        shaders.shaders[20].subShaders = {{100, {WarmUpPass(4)}}};
        ShaderVariantCollection* collection = MakeCollection();
        collection->GetShaders()[20] = {WarmUpVariantOf(4, 0x5)};
        return collection;
    }
    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        // Searching backwards from position 0 makes this a prefix test. A variant that draws
        // leaves two lines, ApplyPass and DrawChunk; one whose pass has no programs leaves only
        // the first.
        for (const std::string& line : WarmUpLog())
            if (line.rfind("DrawChunk", 0) == 0 || line.rfind("ApplyPass", 0) == 0)
                draws.push_back(line);
        return draws;
    }

    RuntimeForTest m_Runtime;
    RecordingWarmUpDevice device;
    FakeShaderPassRuntime shaders;
};

TEST_F(ShaderWarmUpTest, DrawsOneZeroTriangleUnderTheFullScreenOrtho)
{
    ShaderVariantCollection* collection = MakeOneVariantCollection();
    // These are copies, because the warm-up changes the device's own matrices before it puts them
    // back.
    const Matrix4x4f world = device.world, view = device.view, projection = device.projection;
    collection->WarmUp();

    // Mask 0x9F is 159, the number the draw line below prints as available.
    EXPECT_NE(std::find(g_WarmUpResolvedMasks.begin(), g_WarmUpResolvedMasks.end(), 0x9Fu), g_WarmUpResolvedMasks.end());
    // The chunk is filled and released before it is drawn, and ApplyPass comes before DrawChunk
    // because its bindings decide the declaration. The world matrix is not set for the draw, yet
    // it is put back with the other two.
    const std::vector<std::string> expected = {
        "BeginFrame",
        "GetChunk 60 3 0 1",
        "ReleaseChunk 7 3 0",
        "SetProjection", // full-screen ortho
        "SetView",
        "ApplyPass shader=20 type=4 key=0 index=0 kw=5",
        "DrawChunk 7 src=3 in=1/0 avail=159 decl=" + std::to_string(0x1000 + 3) + " whole",
        "SetProjection", // restored: projection, view, world
        "SetView",
        "SetWorld",
        "EndFrame",
    };
    EXPECT_EQ(WarmUpLog(), expected);
    // The buffer started as 0xCD throughout, so 180 zeroes mean that all three vertices were
    // written.
    EXPECT_EQ(device.vbo.vertices, std::vector<uint8_t>(180, 0));

    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    // The first is the matrix for the draw and the second the restored one.
    ASSERT_EQ(device.projectionsSet.size(), 2u);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(device.projectionsSet[0].m_Data[i], ortho.m_Data[i]) << i;
        EXPECT_EQ(device.projection.m_Data[i], projection.m_Data[i]) << i;
        EXPECT_EQ(device.view.m_Data[i], view.m_Data[i]) << i;
        EXPECT_EQ(device.world.m_Data[i], world.m_Data[i]) << i;
    }
    EXPECT_TRUE(collection->IsWarmedUp());
    EXPECT_EQ(shaders.contextsCreated, 1);
    EXPECT_EQ(shaders.contextsDestroyed, 1);
}

// Whatever stopped the first warm-up, a second one does nothing.
TEST_F(ShaderWarmUpTest, WarmsUpOnceEvenWhenNothingWasDrawn)
{
    struct Case
    {
        const char* name;
        bool validState;
        int32_t renderer;
        bool refuseChunk;
        std::vector<std::string> firstLog;
    };
    // Each row stops the first run at or before the chunk request, so no matrix is set and nothing
    // is drawn, but the frame that was opened is closed again.
    const Case cases[] = {
        {"invalid state", false, 8, false, {"BeginFrame", "EndFrame"}},
        // The null renderer leaves the matrices alone.
        {"null renderer", true, kGfxRendererNull, false, {"BeginFrame", "EndFrame"}},
        {"refused chunk", true, 8, true, {"BeginFrame", "GetChunk 60 3 0 1", "EndFrame"}},
    };
    for (const Case& c : cases)
    {
        device.validState = c.validState;
        device.renderer = c.renderer;
        device.vbo.refuse = c.refuseChunk;
        // Each row needs a new collection, since the one before it already counts as warmed up.
        ShaderVariantCollection* collection = MakeOneVariantCollection();
        WarmUpLog().clear();
        collection->WarmUp();
        EXPECT_EQ(WarmUpLog(), c.firstLog) << c.name;
        EXPECT_FALSE(device.insideFrame) << c.name;

        // With every obstacle removed, only the collection's own record of the first attempt can
        // keep the second log empty.
        device.validState = true;
        device.renderer = 8;
        device.vbo.refuse = false;
        WarmUpLog().clear();
        collection->WarmUp();
        EXPECT_TRUE(WarmUpLog().empty()) << c.name;
        DestroySingleObject(collection);
    }
}

TEST_F(ShaderWarmUpTest, FrameIsOpenedOnlyWhenNeededAndEmptyCollectionsTouchNothing)
{
    ShaderVariantCollection* empty = MakeCollection();
    // Without variants no frame is opened and no pass context is made, but the collection still
    // counts as warmed up.
    empty->WarmUp();
    EXPECT_TRUE(empty->IsWarmedUp());
    EXPECT_TRUE(WarmUpLog().empty());
    EXPECT_EQ(shaders.contextsCreated, 0);

    // The frame is already open and belongs to the caller, so the warm-up must neither begin
    // another nor end this one.
    device.insideFrame = true;
    MakeOneVariantCollection()->WarmUp();
    EXPECT_EQ(Draws().size(), 2u);
    for (const std::string& line : WarmUpLog())
        EXPECT_TRUE(line != "BeginFrame" && line != "EndFrame") << line;
    EXPECT_TRUE(device.insideFrame);
}

TEST_F(ShaderWarmUpTest, EachVariantFindsItsPassInTheFirstEligibleSubShader)
{
    // The sub-shader at 400 exceeds this and drops out; the one at 200 is the first to be
    // searched. Taking the wrong type 0 pass would show in the declaration: mask 0x10 gives
    // 0x1010, where 0x1 gives 0x1001.
    shaders.maximumLOD = 300;
    // Shader 10: sub-shader 0 is above the maximum level of detail; sub-shader
    // 1 has a grab pass for type 2 and normal passes for 0 and 12; sub-shader
    // 2 has normal passes for 2 and 5.
    shaders.shaders[10].subShaders = {
        {400, {WarmUpPass(0, kShaderPassNormal, 0x10), WarmUpPass(5)}},
        {200, {WarmUpPass(2, kShaderPassGrab), WarmUpPass(0, kShaderPassNormal, 0x1), WarmUpPass(12)}},
        {100, {WarmUpPass(2), WarmUpPass(5)}},
        {100, {}},
    };
    // Shader 11: its pass binds no programs.
    FakeWarmUpPass noPrograms = WarmUpPass(0);
    // A target mask of 0 makes ApplyPass return null, so shader 11 gets an ApplyPass line and no
    // DrawChunk line.
    noPrograms.bindings.targetMask = 0;
    shaders.shaders[11].subShaders = {{100, {noPrograms}}};

    ShaderVariantCollection* collection = MakeCollection();
    // The variants are worked through in this order, and of the seven only those of type 0, 12 and
    // 5 draw. Their keywords 1, 2 and 4 tell them apart in the log.
    collection->GetShaders()[10] = {WarmUpVariantOf(13), WarmUpVariantOf(-1), WarmUpVariantOf(0, 0x1),
                                    WarmUpVariantOf(2), WarmUpVariantOf(12, 0x2), WarmUpVariantOf(5, 0x4),
                                    WarmUpVariantOf(7)};
    collection->GetShaders()[11] = {WarmUpVariantOf(0)};
    collection->GetShaders()[99] = {WarmUpVariantOf(0)}; // resolves to no shader
    // Set to show that a variant's keywords replace the global ones: the first line below has
    // kw=1, where merged sets would give 0x81, printed as 129.
    shaders.globalContext.keywords.words[0] = 0x80;
    collection->WarmUp();

    const std::string decl1 = std::to_string(0x1000 + 0x1), decl3 = std::to_string(0x1000 + 0x3);
    // The index is 0 in each ApplyPass line, even for type 12, whose pass is at position 2 of its
    // sub-shader, so it is not that position. Shader 99 leaves no line at all.
    const std::vector<std::string> expected = {
        // Types 13 and -1 skipped; type 0 from sub-shader 1 (sub-shader 0 is too detailed).
        "ApplyPass shader=10 type=0 key=0 index=0 kw=1",
        "DrawChunk 7 src=1 in=1/0 avail=159 decl=" + decl1 + " whole",
        // Type 2 is a grab pass in sub-shader 1: no draw, sub-shader 2 is not tried.
        "ApplyPass shader=10 type=12 key=0 index=0 kw=2",
        "DrawChunk 7 src=3 in=1/0 avail=159 decl=" + decl3 + " whole",
        // Type 5 only in sub-shader 2 (sub-shader 0 is too detailed); type 7 nowhere.
        "ApplyPass shader=10 type=5 key=0 index=0 kw=4",
        "DrawChunk 7 src=3 in=1/0 avail=159 decl=" + decl3 + " whole",
        "ApplyPass shader=11 type=0 key=0 index=0 kw=0",
    };
    EXPECT_EQ(Draws(), expected);
    // Variants used a copy; the global context kept its keywords.
    EXPECT_EQ(shaders.globalContext.keywords.words[0], 0x80u);
    // One context serves the variants of both shaders.
    EXPECT_EQ(shaders.contextsCreated, 1);
    EXPECT_EQ(shaders.contextsDestroyed, 1);
}

TEST_F(ShaderWarmUpTest, PreloadedCollectionsResolveLiveOrThroughThePersistentManager)
{
    FakePersistentManager persistent;
    // This is the one object the manager knows; the id made for missing.assets has nothing behind
    // it.
    persistent.AddObject("sharedassets0.assets", 3, ShaderVariantCollection::kClassID);
    const InstanceID storedID = persistent.InstanceIDForPathAndLocalID("sharedassets0.assets", 3);
    const InstanceID unknownID = persistent.InstanceIDForPathAndLocalID("missing.assets", 1);

    ShaderVariantCollection* live = MakeOneVariantCollection();
    // The order is null, not resolvable, live, and stored but not yet loaded. The entry that
    // cannot be resolved comes before the good ones, so it must be skipped without ending the
    // loop.
    const PPtr<ShaderVariantCollection> preloaded[] = {PPtr<ShaderVariantCollection>(0),
                                                       PPtr<ShaderVariantCollection>(unknownID), live,
                                                       PPtr<ShaderVariantCollection>(storedID)};
    WarmUpPreloadedShaders(preloaded, 4);

    EXPECT_TRUE(live->IsWarmedUp());
    // Both lines come from the live collection. The loaded one has no variants, so it is warmed up
    // without drawing.
    EXPECT_EQ(Draws().size(), 2u);
    // Neither the null reference nor the live object causes a load; the other two are asked for
    // once each, in the order of the array.
    EXPECT_EQ(persistent.loadCalls, (std::vector<InstanceID>{unknownID, storedID}));
    ShaderVariantCollection* loaded = preloaded[3];
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsWarmedUp());
}
} // namespace
