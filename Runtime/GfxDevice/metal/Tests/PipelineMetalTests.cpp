// Metal draws: pipeline and depth-stencil states resolved from the current
// state and cached by key, dirty state applied, ranges drawn and counted.

#include "Runtime/GfxDevice/metal/Tests/MetalDeviceFixture.h"

namespace
{
// Adds a begun frame, bound programs and one vertex stream to the device fixture, so that a test
// changes a single state, calls Draw and looks at the record that comes back.
class MetalDrawTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        device->BeginFrame();
        // Sets the targets without a clear, so the first draw or clear of a test opens the pass.
        device->SetRenderTargets(Targets(MakeSurface(true), MakeSurface(false)));
        vertex = CreateTestMetalProgram(*device, kShaderVertex);
        fragment = CreateTestMetalProgram(*device, kShaderFragment);
        BindPrograms(vertex, fragment);
        VertexChannelsDesc channels;
        // One channel of three floats at offset 0 of stream 0, which matches the stride of 12 that
        // Draw uses by default.
        channels.channels[0] = {0, 0, 0, 3};
        declaration = device->GetVertexDeclaration(channels);
        bindings.Bind(0, 12);
        // The positions are all zero, since the tests look at recorded state and not at the shape
        // that is drawn.
        const uint8_t bytes[256] = {};
        vertices = device->CreateVertexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(bytes), bytes, 0);
    }
    // The buffer and the programs go back through the device, so this must come before the base
    // class destroys it. The members are what gets destroyed: a test that replaces a program has
    // to store the new one there.
    void TearDown() override
    {
        device->DeleteBuffer(vertices);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
        MetalDeviceTest::TearDown();
    }

    void BindPrograms(GpuProgram* vertexProgram, GpuProgram* fragmentProgram)
    {
        // The slots are indexed by stage, with 0 unused. Either program may be null, which the
        // failed-pipeline test uses.
        GpuProgram* stagePrograms[kShaderTypeCount] = {nullptr, vertexProgram, fragmentProgram};
        const GpuProgramParameters* layouts[kShaderTypeCount] = {};
        const uint8_t* streams[kShaderTypeCount] = {};
        device->SetShadersThreadable(stagePrograms, layouts, streams);
    }

    // Draws the ranges (one triangle by default) and answers their records.
    std::vector<MTLDrawRecord> Draw(std::vector<DrawRange> ranges = {DrawRange{0, 0, 0, 0, 0, 3}}, uint32_t stride = 12,
                                    GfxBuffer* indices = nullptr)
    {
        // Clearing first means that the answer holds this call's draws only, without earlier draws
        // or clear quads.
        MTLDevice::ClearDrawRecords(mtlDevice);
        VertexStreamBinding stream;
        stream.buffer = vertices;
        stream.stride = stride;
        device->DrawBuffers(indices, &stream, 1, ranges.data(), int32_t(ranges.size()), declaration, bindings);
        return MTLDevice::DrawRecords(mtlDevice);
    }

    // Null stands for no draw, for more than one and for a draw without a pipeline, so one
    // ASSERT_NE in a test covers all three.
    const MTLRenderPipelineState* DrawnPipeline()
    {
        const std::vector<MTLDrawRecord> records = Draw();
        return records.size() == 1 ? records[0].pipeline : nullptr;
    }

    GpuProgram* vertex = nullptr;
    GpuProgram* fragment = nullptr;
    VertexDeclaration* declaration = nullptr;
    ShaderChannelBindings bindings;
    VertexBuffer* vertices = nullptr;
};
} // namespace

TEST(MetalTranslation, PrimitivesWindingAndVertexFormats)
{
    const struct
    {
        // The columns are the topology, the vertex count and the expected Metal type and primitive
        // count. Strips lose their first vertices: 5 give 3 triangles or 4 lines. Quads count two
        // triangles for each full group of four, so 8 vertices give 4, and 6 give 2 with the rest
        // dropped.
        int32_t topology, n;
        uint32_t type;
        int32_t primitives;
    } topologies[] = {{0, 9, 3, 3}, {1, 5, 4, 3}, {2, 8, 3, 4}, {2, 6, 3, 2}, {3, 6, 1, 3}, {4, 5, 2, 4}, {5, 7, 0, 7}};
    for (const auto& t : topologies)
    {
        EXPECT_EQ(MetalPrimitiveType(t.topology), t.type) << t.topology;
        EXPECT_EQ(GetPrimitiveCount(t.n, static_cast<GfxPrimitiveType>(t.topology)), t.primitives) << t.topology;
    }
    // Counter-clockwise when culling and (invert winding == backface) == invert projection.
    const struct
    {
        // For example, cull 2 with both inversions off and no backface flag: false == false is
        // true, which differs from the projection's false, so the result is 0. With the projection
        // inverted it becomes 1. The rows with cull 0 stay 0 whatever the flags say.
        int32_t cull;
        bool invertWinding, backface, invertProjection;
        uint32_t winding;
    } windings[] = {{0, false, false, true, 0},  {0, true, false, false, 0}, {2, false, false, true, 1},
                    {2, false, false, false, 0}, {2, true, false, false, 1}, {1, true, true, true, 1},
                    {1, false, true, true, 0},   {2, true, false, true, 0}};
    for (const auto& w : windings)
        EXPECT_EQ(MetalFrontFacingWinding(w.cull, w.invertWinding, w.backface, w.invertProjection), w.winding)
            << w.cull << w.invertWinding << w.backface << w.invertProjection;
    const struct
    {
        // An expected 0 is Metal's invalid format, for pairs that have no counterpart. Format 2
        // gives the same four-component result for dimensions 1 and 4.
        int32_t format, dimension;
        uint32_t metal;
    } formats[] = {{0, 1, 28}, {0, 4, 31}, {1, 2, 25}, {1, 4, 27}, {1, 1, 0},
                   {2, 1, 9},  {2, 4, 9},  {3, 3, 2},  {3, 1, 0}};
    for (const auto& f : formats)
        EXPECT_EQ(MetalVertexFormat(f.format, f.dimension), f.metal) << f.format << " " << f.dimension;
    EXPECT_EQ(MetalBlendFactor(10), 5u);
    EXPECT_EQ(MetalBlendOperation(20), 0u) << "advanced equations add";
    EXPECT_EQ(MetalCompareFunction(0), 7u) << "disabled compares always";
}

TEST_F(MetalDrawTest, BlendStatesDecideBlendingAndTheWriteMask)
{
    const struct
    {
        // A partial write mask alone turns blending on, as the first case shows with factors one
        // and zero. With the full mask the same factors leave it off, and other factors turn it
        // on.
        uint8_t mask, src, dst;
        bool blending;
        uint32_t metalSrc, metalDst;
    } cases[] = {{7, 1, 0, true, 1, 0}, {15, 1, 0, false, 1, 0}, {15, 5, 10, true, 4, 5}};
    for (const auto& c : cases)
    {
        BlendStateDesc desc;
        desc.renderTargetWriteMask = c.mask;
        desc.srcBlend = c.src;
        desc.dstBlend = c.dst;
        device->SetBlendState(device->CreateBlendState(desc));
        const MTLRenderPipelineState* pipeline = DrawnPipeline();
        ASSERT_NE(pipeline, nullptr);
        const MTLRenderPipelineState::ColorAttachment& color = pipeline->colorAttachments[0];
        EXPECT_EQ(color.blendingEnabled, c.blending) << int(c.mask);
        EXPECT_EQ(color.pixelFormat, uint32_t(MTLPixelFormatRGBA8Unorm));
        // The mask and the factors are checked only where blending is on; for the other case the
        // test makes no statement about them.
        if (c.blending)
        {
            EXPECT_EQ(color.writeMask, c.mask);
            EXPECT_EQ(color.sourceRGB, c.metalSrc);
            EXPECT_EQ(color.destinationRGB, c.metalDst);
        }
        // Both formats come from the depth surface that SetUp bound: they belong to the pipeline
        // even though the test varies only the blend state.
        EXPECT_EQ(pipeline->depthPixelFormat, uint32_t(MTLPixelFormatDepth32Float));
        EXPECT_EQ(pipeline->stencilPixelFormat, uint32_t(MTLPixelFormatStencil8));
    }
}

// The vertex layout is part of a Metal pipeline, so a draw that differs only in its stride needs a
// pipeline of its own.
TEST_F(MetalDrawTest, PipelinesAreCachedByKeyAndAStrideMakesAnother)
{
    const MTLRenderPipelineState* first = DrawnPipeline();
    ASSERT_NE(first, nullptr);
    // An equal pointer means that the second draw found the first draw's pipeline instead of
    // making one.
    EXPECT_EQ(DrawnPipeline(), first);
    const std::vector<MTLDrawRecord> wider = Draw({DrawRange{0, 0, 0, 0, 0, 3}}, 16);
    ASSERT_EQ(wider.size(), 1u);
    EXPECT_NE(wider[0].pipeline, first);
    EXPECT_EQ(first->layouts[1].stride, 12u);
    EXPECT_EQ(wider[0].pipeline->layouts[1].stride, 16u);
    EXPECT_EQ(first->attributes[0].format, 30u) << "float3";
    // Stream 0 is bound at buffer index 1, so its layout is also the one at index 1.
    EXPECT_EQ(first->attributes[0].bufferIndex, 1u);
    // Buffer 5 appears in the layout only when an input has no channel; this declaration covers
    // its single input.
    EXPECT_FALSE(first->layouts[5].present);
}

TEST_F(MetalDrawTest, AnInputWithoutAChannelReadsOnesFromBufferFive)
{
    // Asks for one more input than the declaration has, so the second attribute has to come from
    // the default buffer.
    bindings.inputMask |= 1u << 13; // no source channel
    const std::vector<MTLDrawRecord> records = Draw();
    ASSERT_EQ(records.size(), 1u);
    const MTLRenderPipelineState* pipeline = records[0].pipeline;
    EXPECT_EQ(pipeline->attributes[1].format, 31u);
    EXPECT_EQ(pipeline->attributes[1].bufferIndex, 5u);
    EXPECT_TRUE(pipeline->layouts[5].present);
    EXPECT_EQ(pipeline->layouts[5].stride, 16u);
    // Step function 0 is Metal's constant one, which goes with a step rate of 0: each vertex reads
    // the same 16 bytes, the four ones checked below.
    EXPECT_EQ(pipeline->layouts[5].stepFunction, 0u);
    EXPECT_EQ(pipeline->layouts[5].stepRate, 0u);
    // Searched for by index and buffer, since the place of a binding in the record's list is not
    // fixed.
    bool boundDefault = false;
    for (const MTLDrawRecord::BufferBinding& binding : records[0].buffers)
        boundDefault |= binding.index == 5 && binding.buffer == device->GetDefaultAttributeBuffer();
    EXPECT_TRUE(boundDefault);
    const float* ones = static_cast<const float*>(MTLBuffer::contents(device->GetDefaultAttributeBuffer()));
    EXPECT_EQ(std::vector<float>(ones, ones + 4), std::vector<float>(4, 1.0f));
}

TEST_F(MetalDrawTest, APipelineThatCannotBeMadeIsReportedOnceAndDrawsNothing)
{
    BindPrograms(nullptr, fragment);
    // Drops the lines logged during the set-up, so the count covers the two failing draws alone.
    log.clear();
    EXPECT_TRUE(Draw().empty());
    EXPECT_TRUE(Draw().empty());
    size_t reports = 0;
    for (const LogCapture::Line& line : log.lines())
        if (line.text.find("Metal: Error creating pipeline state: Render pipeline state creation failed\n"
                           "No vertex function was set.\n") != std::string::npos)
            ++reports;
    // Two draws and one report: the failure is remembered, so the second draw neither draws nor
    // logs again.
    EXPECT_EQ(reports, 1u);
    // The remembered failure belongs to that combination of programs, so a complete pair draws
    // again at once.
    BindPrograms(vertex, fragment);
    EXPECT_EQ(Draw().size(), 1u);
}

TEST_F(MetalDrawTest, RasterStateSetsCullWindingBiasAndFillMode)
{
    const struct
    {
        // A forced cull of -1 leaves the raster state's mode in place, and any other value
        // replaces it: 2 forced to 1 gives 1, 2 forced to 0 gives no culling.
        int32_t rasterCull, forcedCull;
        bool invertProjection;
        // The winding follows the cull mode in effect: the last case inverts the projection, but
        // the forced 0 turns culling off, so the winding stays 0.
        uint32_t cull, winding;
    } cases[] = {{0, -1, true, 0, 0}, {2, -1, true, 2, 1}, {2, 1, false, 1, 0}, {2, 0, true, 0, 0}};
    for (const auto& c : cases)
    {
        RasterStateDesc desc;
        desc.cullMode = c.rasterCull;
        desc.depthBias = 2;
        desc.slopeScaledDepthBias = 0.5f;
        device->SetRasterState(device->CreateRasterState(desc));
        device->SetForceCullMode(c.forcedCull);
        device->SetInvertProjection(c.invertProjection);
        device->SetGlobalDepthBias(1.0f, 0.25f);
        // On for the third case only, so the fourth also shows that the fill mode goes back.
        device->SetWireframe(c.forcedCull == 1);
        const std::vector<MTLDrawRecord> records = Draw();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].cullMode, c.cull) << c.rasterCull << " " << c.forcedCull;
        EXPECT_EQ(records[0].winding, c.winding) << c.rasterCull << " " << c.forcedCull;
        // The raster state's bias and the global one add up: 2 + 1 for the bias and 0.5 + 0.25 for
        // the slope.
        EXPECT_EQ(records[0].depthBias, 3.0f);
        EXPECT_EQ(records[0].slopeScale, 0.75f);
        EXPECT_EQ(records[0].fillMode, c.forcedCull == 1 ? 1u : 0u);
    }
}

TEST_F(MetalDrawTest, DepthStencilStatesAreLabelledAndLeaveOutFacesWithoutACompare)
{
    StencilStateDesc stencilDesc;
    // A function of 0 means no compare on the front faces, so their descriptor is to be left out
    // while the back one is set.
    stencilDesc.stencilFuncFront = 0;
    stencilDesc.stencilFuncBack = 3;
    stencilDesc.stencilPassOpBack = 2;
    stencilDesc.readMask = 0x0F;
    DepthStateDesc depthDesc;
    depthDesc.depthFunc = 4;
    device->SetDepthState(device->CreateDepthState(depthDesc));
    device->SetStencilState(device->CreateStencilState(stencilDesc), 5);
    std::vector<MTLDrawRecord> records = Draw();
    ASSERT_EQ(records.size(), 1u);
    const MTLDepthStencilState* state = records[0].depthStencil;
    ASSERT_NE(state, nullptr);
    // The label carries a running number, starting at 0 for the first state the device makes; the
    // loop below uses it to tell that a new state was made.
    EXPECT_EQ(MTLObject::label(state), "DepthState_#0");
    // Metal's compare values here are one lower than the engine's: depth function 4 becomes 3, and
    // the back stencil function 3 becomes 2.
    EXPECT_EQ(state->depthCompareFunction, 3u);
    EXPECT_TRUE(state->depthWriteEnabled);
    EXPECT_FALSE(state->front.present);
    ASSERT_TRUE(state->back.present);
    EXPECT_EQ(state->back.compare, 2u);
    EXPECT_EQ(state->back.pass, 2u);
    EXPECT_EQ(state->back.readMask, 0x0Fu);
    EXPECT_EQ(records[0].stencilReference, 5u);

    // Only below 8.1 does an inverted projection swap the faces. Each case
    // takes its own depth state, so that it makes a new depth-stencil state.
    const struct
    {
        // The stencil state has only a back face, so a swap shows as front present and back
        // missing. That is expected for the last case alone, with the version below 8.1 and the
        // projection inverted.
        bool version81, invertProjection, front, back;
    } faces[] = {{true, true, false, true}, {false, false, false, true}, {false, true, true, false}};
    for (size_t i = 0; i < std::size(faces); ++i)
    {
        const bool version81 = faces[i].version81;
        // The unary plus turns each lambda into a plain function pointer; without it the two
        // branches would have different types and the conditional would not compile.
        GetMetalPlatformServices().isSystemVersionAtLeast81 = version81 ? +[] { return true; } : +[] { return false; };
        // Takes the functions 5, 6 and 7, none of them the 4 used above, so no cached state fits.
        depthDesc.depthFunc = static_cast<uint8_t>(5 + i);
        device->SetDepthState(device->CreateDepthState(depthDesc));
        device->SetInvertProjection(faces[i].invertProjection);
        records = Draw();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(MTLObject::label(records[0].depthStencil), "DepthState_#" + std::to_string(i + 1));
        EXPECT_EQ(records[0].depthStencil->front.present, faces[i].front) << i;
        EXPECT_EQ(records[0].depthStencil->back.present, faces[i].back) << i;
    }
}

TEST_F(MetalDrawTest, RangesDrawTheirTopologyRebindOnANewBaseVertexAndCount)
{
    const uint16_t indexData[16] = {0, 1, 2, 3, 4, 5, 6, 7};
    IndexBuffer* indices = device->CreateIndexBuffer();
    device->UpdateBuffer(indices, 0, 0, sizeof(indexData), indexData, 0);
    // The counters must start from zero here, since the sums below are compared exactly.
    device->ResetFrameStats();
    // A range lists the topology, the byte offset into the indices, the index count, the base
    // vertex, the first vertex and the vertex count. The third one is two lines from byte 2, with
    // base vertex 2.
    const std::vector<MTLDrawRecord> records =
        Draw({DrawRange{2, 0, 8, 0, 0, 8}, DrawRange{0, 4, 6, 0, 0, 6}, DrawRange{3, 2, 4, 2, 0, 4}}, 12, indices);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].primitiveType, 3u) << "quads draw as triangles";
    EXPECT_TRUE(records[0].indexed);
    EXPECT_EQ(records[0].indexCount, 8u);
    EXPECT_EQ(records[1].indexBufferOffset, 4u);
    EXPECT_EQ(records[2].primitiveType, 1u);
    EXPECT_EQ(records[0].indexBuffer, GetCurrentMetalBuffer(indices));
    auto stream0 = [](const MTLDrawRecord& record)
    {
        for (const MTLDrawRecord::BufferBinding& binding : record.buffers)
            if (binding.stage == 1 && binding.index == 1)
                return std::pair(binding.buffer, binding.offset);
        // A record without the binding answers a pair that no expected value equals, so a missing
        // stream fails the comparison.
        return std::pair(static_cast<const MTLBuffer*>(nullptr), size_t(-1));
    };
    const MTLBuffer* vertexBuffer = GetCurrentMetalBuffer(vertices);
    EXPECT_EQ(stream0(records[0]), std::pair(vertexBuffer, size_t(0)));
    // The base vertex is applied by moving the buffer offset, 2 x 12 = 24 bytes, so a range with
    // another base vertex needs the stream bound again.
    EXPECT_EQ(stream0(records[2]), std::pair(vertexBuffer, size_t(24))) << "base vertex 2 at stride 12";
    const GfxDeviceStats::DrawCounters& stats = device->GetFrameStats().draw;
    EXPECT_EQ(stats.drawCalls, 3);
    // This counter takes primitives of any kind: 8 quad vertices give 4 triangles, 6 indices give
    // 2, and the 4 line indices add 2 lines.
    EXPECT_EQ(stats.triangles, 4 + 2 + 2);
    EXPECT_EQ(stats.vertices, 8 + 6 + 4);
    device->DeleteBuffer(indices);

    // What the device set last is not set again, even on a later call: a
    // buffer put on the encoder behind its back stays until the offset moves.
    MTLBuffer* foreign = MTLDevice::newBufferWithLength_options(mtlDevice, 64, 0);
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(device->MetalCurrentRenderEncoder(), foreign, 0, 1);
    // The last draw left offset 24 as the known binding. The first two ranges also have base
    // vertex 2, so nothing is set and the foreign buffer stays, even though the second starts at
    // vertex 3. The third has base vertex 0, which moves the offset to 0 and binds the vertices
    // again.
    const std::vector<MTLDrawRecord> later =
        Draw({DrawRange{0, 0, 0, 2, 0, 3}, DrawRange{0, 0, 0, 2, 3, 3}, DrawRange{0, 0, 0, 0, 0, 3}});
    ASSERT_EQ(later.size(), 3u);
    EXPECT_EQ(stream0(later[0]), std::pair(static_cast<const MTLBuffer*>(foreign), size_t(0)));
    EXPECT_EQ(stream0(later[1]), std::pair(static_cast<const MTLBuffer*>(foreign), size_t(0)));
    EXPECT_EQ(stream0(later[2]), std::pair(vertexBuffer, size_t(0)));
    MTLObject::release(foreign);

    MTLDevice::ClearDrawRecords(mtlDevice);
    VertexStreamBinding stream;
    const DrawRange range{0, 0, 0, 0, 0, 3};
    // Calls the device directly, because Draw passes the fixture's declaration each time.
    device->DrawBuffers(nullptr, &stream, 1, &range, 1, nullptr, bindings);
    EXPECT_TRUE(MTLDevice::DrawRecords(mtlDevice).empty()) << "no declaration, no draw";
}

TEST_F(MetalDrawTest, BoundTexturesReachTheDrawAndAreBoundAgainAfterAnInvalidate)
{
    const uint8_t pixels[4] = {1, 2, 3, 4};
    const TextureID id = AllocateTextureID();
    device->UploadTexture2D(id, kTexDim2D, pixels, sizeof(pixels), 1, 1, 4, 1, 0, 0, 0);
    // Hides the fixture's channel bindings of the same name inside this test; Draw still uses the
    // member. The second id is allocated but has no texture yet.
    const GfxTextureBinding bindings[] = {{3, 0, id}, {4, 0, AllocateTextureID()}};
    device->SetTextures(kShaderFragment, 2, bindings);
    auto boundAt = [&](const MTLDrawRecord& record, size_t index)
    {
        const MTLObject* texture = nullptr;
        for (const MTLDrawRecord::TextureBinding& binding : record.textures)
            if (binding.stage == 2 && binding.index == index)
                texture = binding.object;
        return texture;
    };
    std::vector<MTLDrawRecord> records = Draw();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(boundAt(records[0], 3), device->GetNativeTexture(id));
    EXPECT_EQ(boundAt(records[0], 4), nullptr) << "an unknown id binds nothing";
    ASSERT_FALSE(records[0].samplers.empty());

    // A failed binding is not stored: the same binding works once the id has a texture.
    device->UploadTexture2D(bindings[1].textureID, kTexDim2D, pixels, sizeof(pixels), 1, 1, 4, 1, 0, 0, 0);
    // Exactly the same binding as before: had the failed one been stored, this call would look
    // like no change and slot 4 would stay empty.
    device->SetTextures(kShaderFragment, 2, bindings);
    records = Draw();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(boundAt(records[0], 4), device->GetNativeTexture(bindings[1].textureID));
    device->DeleteTexture(bindings[1].textureID);

    // A new pass starts without bindings; the stored ids are bound again.
    device->InvalidateState();
    const float black[4] = {};
    device->Clear(kGfxClearColor, black, 1.0f, 0);
    // No SetTextures call comes in between, so the texture can only be there because the device
    // kept its id.
    records = Draw();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(boundAt(records[0], 3), device->GetNativeTexture(id));
    device->DeleteTexture(id);
}

TEST_F(MetalDrawTest, ADepthClearInsideThePassDrawsTheClearQuadAndPutsTheStateBack)
{
    // Additive blending differs from what the clear quad uses, so its return can be seen in the
    // draw after the clear.
    BlendStateDesc additive;
    additive.srcBlend = 1;
    additive.dstBlend = 1;
    device->SetBlendState(device->CreateBlendState(additive));
    const uint8_t pixels[4] = {1, 2, 3, 4};
    const TextureID texture = AllocateTextureID();
    device->UploadTexture2D(texture, kTexDim2D, pixels, sizeof(pixels), 1, 1, 4, 1, 0, 0, 0);
    const GfxTextureBinding binding{0, 0, texture};
    device->SetTextures(kShaderFragment, 1, &binding);
    // This draw opens the pass. Without it the depth clear could become a load action and there
    // would be no quad to look at.
    const MTLRenderPipelineState* before = DrawnPipeline();
    ASSERT_NE(before, nullptr);

    MTLDevice::ClearDrawRecords(mtlDevice);
    const float color[4] = {0.25f, 0.5f, 0.75f, 1};
    device->Clear(kGfxClearDepth, color, 1.0f, 0);
    const std::vector<MTLDrawRecord> quad = MTLDevice::DrawRecords(mtlDevice);
    ASSERT_EQ(quad.size(), 1u);
    EXPECT_EQ(quad[0].pipeline->vertexFunctionName, "mtlClearVertexShader");
    EXPECT_EQ(quad[0].pipeline->fragmentFunctionName, "mtlClearFragmentShader");
    // The quad covers the target with its own colour, so a mask of 0 is what keeps a depth-only
    // clear from changing the colour surface.
    EXPECT_EQ(quad[0].pipeline->colorAttachments[0].writeMask, 0u) << "colour writes off";
    ASSERT_NE(quad[0].depthStencil, nullptr);
    EXPECT_TRUE(quad[0].depthStencil->depthWriteEnabled);
    // Compare value 7 is Metal's always, so the quad's depth is written whatever the buffer held.
    EXPECT_EQ(quad[0].depthStencil->depthCompareFunction, 7u);
    EXPECT_EQ(quad[0].cullMode, 0u);
    const MetalClearResources& resources = device->GetClearResources();
    ASSERT_NE(resources.vertexProgram, nullptr);
    EXPECT_EQ(*resources.vertexProgram->GetName(), "Hidden/InternalClearMetal");

    // The earlier programs and states draw again, with every state set anew:
    // even a texture taken off the encoder behind the device's back.
    MTLRenderCommandEncoder::setFragmentTexture_atIndex(device->MetalCurrentRenderEncoder(), nullptr, 0);
    // Unlike plain draws in a row, where unchanged bindings are not set again, the clear makes the
    // device forget what it has set, so the removed texture comes back.
    const std::vector<MTLDrawRecord> after = Draw();
    ASSERT_EQ(after.size(), 1u);
    // The same pointer again: the key goes back to its earlier value and finds the cached
    // pipeline.
    EXPECT_EQ(after[0].pipeline, before);
    EXPECT_TRUE(after[0].pipeline->colorAttachments[0].blendingEnabled);
    ASSERT_FALSE(after[0].textures.empty());
    EXPECT_EQ(after[0].textures[0].object, device->GetNativeTexture(texture));
    device->DeleteTexture(texture);
    // The 1 adds the closing zero, which std::string leaves out, so the text itself has 1024
    // characters.
    EXPECT_EQ(std::string(kMetalClearSource).size() + 1, 1025u);
    EXPECT_EQ(std::string(kMetalFinalBlitSource).size() + 1, 658u);
}

TEST_F(MetalDrawTest, TheFinalBlitRebuildsItsPipelineOnlyForAnotherPixelFormat)
{
    MetalFinalBlit blit;
    RenderSurfaceMetal* first = MakeSurface(true);
    RenderSurfaceMetal* same = MakeSurface(true);
    RenderSurfaceMetal* other = MakeSurface(true, 1, MTLPixelFormatBGRA8Unorm);
    ASSERT_TRUE(PrepareMetalFinalBlit(blit, *device, first));
    const MTLRenderPipelineState* pipeline = blit.pipeline;
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(MTLObject::label(pipeline), "Final Blit");
    EXPECT_EQ(pipeline->vertexFunctionName, "vprog");
    EXPECT_EQ(pipeline->fragmentFunctionName, "fshader");
    EXPECT_EQ(pipeline->layouts[0].stride, 16u);
    ASSERT_TRUE(PrepareMetalFinalBlit(blit, *device, same));
    // Another surface of the same format keeps the pipeline, so the format decides and not the
    // surface.
    EXPECT_EQ(blit.pipeline, pipeline);
    // The blit lets go of its old pipeline when it makes a new one. Without this extra reference
    // the new one could land at the freed address, and the inequality below would fail for no
    // reason.
    MTLObject::retain(const_cast<MTLRenderPipelineState*>(pipeline)); // its address stays taken
    ASSERT_TRUE(PrepareMetalFinalBlit(blit, *device, other));
    EXPECT_NE(blit.pipeline, pipeline);
    MTLObject::release(const_cast<MTLRenderPipelineState*>(pipeline));
    EXPECT_EQ(blit.pipeline->colorAttachments[0].pixelFormat, uint32_t(MTLPixelFormatBGRA8Unorm));

    const uint8_t pixels[4] = {};
    const TextureID id = AllocateTextureID();
    device->UploadTexture2D(id, kTexDim2D, pixels, sizeof(pixels), 1, 1, 4, 1, 0, 0, 0);
    // Leaves the blit's own draw as the only record.
    MTLDevice::ClearDrawRecords(mtlDevice);
    DrawMetalFinalBlit(blit, *device, id);
    const std::vector<MTLDrawRecord> records = MTLDevice::DrawRecords(mtlDevice);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].pipeline, blit.pipeline);
    // Six vertices or indices, two triangles, cover the target.
    EXPECT_EQ(records[0].indexCount, 6u);
    ASSERT_FALSE(records[0].textures.empty());
    EXPECT_EQ(records[0].textures[0].object, device->GetNativeTexture(id));
    device->DeleteTexture(id);
}

TEST_F(MetalDrawTest, PipelinesOfADestroyedProgramAreNotFoundByItsSuccessor)
{
    // Makes the device cache a pipeline for the current pair of programs, the entry that must be
    // gone later.
    const std::vector<MTLDrawRecord> first = Draw();
    ASSERT_EQ(first.size(), 1u);
    auto* old = const_cast<MTLRenderPipelineState*>(first[0].pipeline);
    MTLObject::retain(old); // its address stays taken
    // Kept as a plain address, because the program itself may not be touched after the destroy; it
    // serves only to word the failure message.
    const void* oldAddress = fragment;
    device->DestroyGpuProgram(fragment);
    // The allocator mostly hands the same address to the next program.
    fragment = CreateTestMetalProgram(*device, kShaderFragment);
    // The device was last given the destroyed program, so the new one has to be bound before the
    // next draw.
    BindPrograms(vertex, fragment);
    const std::vector<MTLDrawRecord> records = Draw();
    ASSERT_EQ(records.size(), 1u);
    // When the successor gets the old address, a lookup by address would bring back the old
    // pipeline unless destroying the program also removed its entries. The retained pipeline keeps
    // a new one from sharing its address, so differing pointers prove a new pipeline.
    EXPECT_NE(records[0].pipeline, old) << (fragment == oldAddress ? "same address" : "another address");
    MTLObject::release(old);
}
