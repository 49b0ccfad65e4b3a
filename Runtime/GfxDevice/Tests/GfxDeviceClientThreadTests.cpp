/*
 * Drives scripted call sequences into a recording device, once directly and then through the
 * client with and without a render thread, and compares the logs line by line. The client turns
 * calls into commands on a ring, the render thread replays them on the real device, and that
 * device's log is the evidence. The log belongs to the render thread until FinishRendering
 * returns, so the tests finish before they read it. Data passed by pointer has to live until that
 * same finish. The fixture swaps process-wide state (creation slots, threading mode, property
 * names) around each test, and the last test repeats the comparison with pixels from a GL device.
 */
#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/GfxDevice/threaded/GfxClientRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/ThreadedResources.h"
#include "Runtime/Textures/Image/Image.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
void PluginCallback(int32_t) {}

// Builds a repeatable pattern whose values wrap at 256: Bytes(3, 4) gives 4, 11, 18. As 7 is odd,
// the pattern repeats after 256 bytes and no sooner, so shifted or truncated data gives a
// different hash in the log.
std::vector<uint8_t> Bytes(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 7);
    return bytes;
}

// A program that claims one program type, as a back end's would.
class TypedProgram : public GpuProgram
{
public:
    explicit TypedProgram(int32_t type) { m_ProgramType = type; }
};

// What a caller does on a real device, which binds only prepared values.
void SetShaders(GfxDevice& device, GpuProgram* const* programs, const GpuProgramParameters* const* layouts,
                const ShaderPropertySheet* const* sheets)
{
    // The cast picks the path. A device that is not a GfxThreadableDevice gets the sheets
    // themselves, while a real one gets value blocks prepared here, so both routes start from the
    // same sheets.
    GfxThreadableDevice* real = dynamic_cast<GfxThreadableDevice*>(&device);
    if (real == nullptr)
        return device.SetShadersMainThread(programs, layouts, sheets);
    // These vectors own the bytes that blocks points into, so they sit outside the loop and live
    // until SetShadersThreadable has returned.
    std::vector<uint8_t> values[kShaderTypeCount];
    const uint8_t* blocks[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // A stage without a program keeps a null block, and its layout is not touched, so that
        // layout may be null too.
        if (programs[stage] == nullptr)
            continue;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        // The first sheet is the material's and the second the global one. A null sheets array
        // turns into two null sheets, which the scenario's last call relies on.
        layouts[stage]->PrepareValues(sheets != nullptr ? sheets[0] : nullptr, sheets != nullptr ? sheets[1] : nullptr,
                                      bytes);
        values[stage].assign(bytes.begin(), bytes.end());
        // Pads with zero bytes up to the size the layout reports. The max keeps the resize from
        // cutting anything off when more bytes were prepared than reported.
        values[stage].resize(std::max<size_t>(bytes.size(), size_t(layouts[stage]->GetPreparedSize())));
        blocks[stage] = values[stage].data();
    }
    real->SetShadersThreadable(programs, layouts, blocks);
}

// Programs with parameter layouts whose values come from the caller's two
// sheets: a linked program alone, then a vertex and a fragment program.
void RunShaderScenario(GfxDevice& device)
{
    // The sheets and layouts are locals handed over by address, which is why the scenario ends
    // with a finish of its own rather than relying on the one in RunScenario.
    ShaderPropertySheet material(kMemShader), global(kMemShader);
    FastPropertyName tint, scale;
    tint.Init("_Tint");
    scale.Init("_Scale");
    material.SetVector(tint, Vector4f(0.5f, 0.25f, 1.0f, 2.0f), 0);
    global.SetFloat(scale, 0, 3.5f);
    GpuProgramParameters vertexLayout, fragmentLayout;
    vertexLayout.AddVectorParam("_Tint", 0, 0, kGpuParamFloat, 4, -1, nullptr);
    vertexLayout.AddVectorParam("_Scale", 1, 0, kGpuParamFloat, 1, -1, nullptr);
    // Neither sheet holds this name, so the layout has to cope with a parameter that has no value.
    vertexLayout.AddVectorParam("_Missing", 2, 3, kGpuParamFloat, 4, -1, nullptr);
    vertexLayout.Finish();
    fragmentLayout.AddVectorParam("_Scale", 0, 0, kGpuParamFloat, 1, -1, nullptr);
    fragmentLayout.Finish();
    const ShaderPropertySheet* sheets[2] = {&material, &global};
    // Type 6 stands for both stages at once: ActiveStagesFollowEachProgramsOwnType expects it to
    // make the vertex and the fragment stage active from either slot.
    TypedProgram linked(6), vertex(kShaderVertex), fragment(kShaderFragment);
    // Slot 0 stays empty. Slot 1 holds the linked program first and the vertex program later, when
    // slot 2 takes the fragment program.
    GpuProgram* programs[kShaderTypeCount] = {nullptr, &linked};
    const GpuProgramParameters* layouts[kShaderTypeCount] = {nullptr, &vertexLayout};
    SetShaders(device, programs, layouts, sheets);
    programs[1] = &vertex, programs[2] = &fragment, layouts[2] = &fragmentLayout;
    SetShaders(device, programs, layouts, sheets);
    // Changed between two otherwise equal calls. The earlier call may still be waiting for its
    // replay, so its values must have been taken when it was made: it has to log 0.5, 0.25, 1, 2
    // and the next one 9, 8, 7, 6.
    material.SetVector(tint, Vector4f(9.0f, 8.0f, 7.0f, 6.0f), 0);
    SetShaders(device, programs, layouts, sheets);
    // The fourth SetShaders call, now without sheets. The comparison test counts four such lines
    // and expects this one to differ from the third.
    SetShaders(device, programs, layouts, nullptr);
    // The layouts must outlive the render thread's replay.
    device.FinishRendering();
}

// A compute program's life with its constant buffers, a compute buffer whose
// data outgrows the 4 KiB ring, and dispatches.
void RunComputeScenario(GfxDevice& device)
{
    // 5000 bytes are more than a 4096-byte ring can hold at once, while 3000 fit but take most of
    // it. Both vectors die when this function returns, with no finish in between, so the device
    // must be done with their bytes by then.
    const std::vector<uint8_t> source = Bytes(5000, 6), data = Bytes(3000, 7);
    ComputeProgramHandle program = device.CreateComputeProgram(source.data(), source.size());
    ASSERT_NE(program, nullptr);
    alignas(16) uint8_t layoutStorage[64] = {};
    ComputeProgramLayout& layout = *reinterpret_cast<ComputeProgramLayout*>(layoutStorage);
    device.ResolveComputeProgramResources(program, layout, nullptr, nullptr, 1);
    // Sizes run 16, 32, 48 up to 192, all different, so that a size paired with the wrong buffer
    // shows in the log.
    uint32_t sizes[12];
    for (uint32_t i = 0; i < 12; ++i)
        sizes[i] = 16 * (i + 1);
    ComputeBufferID buffers[12] = {};
    device.CreateConstantBuffers(12, sizes, buffers);
    const uint32_t offsets[2] = {0, 64};
    const int32_t bindPoints[2] = {0, -1};
    const std::vector<uint8_t> constants = Bytes(128, 3);
    // The first two sizes, 16 and 32, go with offsets 0 and 64, so both ranges lie inside the 128
    // bytes of constants. The second bind point, -1, covers a buffer without one.
    device.UpdateComputeConstantBuffers(2, buffers, 3, constants.size(), constants.data(), sizes, offsets,
                                        bindPoints);
    device.CreateComputeBuffer(4, 100, 12, 2);
    device.SetComputeBufferData(4, data.data(), data.size());
    ComputeResources resources;
    resources.textures = {{11, kTexDim2D, 0, 2}, {0, kTexDim3D, 1, 0}};
    resources.inputs = {{4, 1, {2, 16}}};
    // The first output leaves its last member at the default, which the log prints as -1 -1. The
    // second sets the image bit next to index 2, and the log shows the sum as a negative number.
    resources.outputs = {{5, 0, 3, {}}, {0, 12, ComputeResources::kImageBindingBit | 2, {}}};
    device.UpdateComputeResources(resources);
    // An empty set must still arrive as a command: the log then holds the bare name, which the
    // comparison test looks for.
    device.UpdateComputeResources(ComputeResources());
    device.DispatchComputeProgram(program, 8, 4, 1);
    device.DispatchComputeProgramIndirect(program, 4, 16);
    device.ReleaseComputeProgramData(program);
    // Twelve buffers go in two calls, the second starting in the middle of the array, so the
    // device has to respect the pointer it is given and not assume the array's start.
    device.DestroyConstantBuffers(10, buffers);
    device.DestroyConstantBuffers(2, buffers + 10);
    device.DestroyComputeProgram(program);
    // Checked without a finish first: the caller's handle and ids are cleared before the destroy
    // calls return, even if the render thread carries them out later.
    EXPECT_EQ(program, nullptr);
    EXPECT_EQ(buffers[0], 0u);
}

// A dynamic batch of two small meshes.
void RunBatchScenario(GfxDevice& device)
{
    // Static storage keeps the vertices and indices in place after this function returns, which it
    // does without a finish.
    static const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    static const uint16_t indices[3] = {0, 1, 2};
    VertexChannelsDesc channels;
    channels.channels[0] = {0, 0, 0, 3};
    ShaderChannelBindings bindings;
    // Room for exactly what follows: two meshes of three vertices and three indices make 6 and 6.
    // The stride of 12 is three floats.
    device.BeginDynamicBatching(bindings, 1, 12, device.GetVertexDeclaration(channels), 6, 6, kPrimitiveTriangles);
    DynamicBatchMeshInfo mesh;
    mesh.vertexData = reinterpret_cast<const uint8_t*>(positions);
    mesh.channels = channels;
    mesh.streamStrides[0] = 12;
    mesh.channelMask = 1;
    mesh.vertexCount = 3;
    Matrix4x4f matrix;
    matrix.SetIdentity();
    device.DynamicBatchMesh(matrix, mesh, 0, 3, indices, 3, 0);
    // Moves the second mesh 5 units along x, so that the two meshes of the batch cannot be
    // confused.
    matrix.Get(0, 3) = 5.0f;
    device.DynamicBatchMesh(matrix, mesh, 0, 3, indices, 3, 1);
    device.EndDynamicBatching(2);
}

// Buffers, declarations, draws and pose buffers through the client's handles.
void RunBufferScenario(GfxDevice& device)
{
    IndexBuffer* indices = device.CreateIndexBuffer();
    VertexBuffer* vertices = device.CreateVertexBuffer();
    // Data handed over by pointer must outlive the render thread's replay.
    static const std::vector<uint8_t> small = Bytes(48, 4), huge = Bytes(10000, 5);
    device.UpdateBuffer(indices, 0, 1, small.size(), small.data(), 0);
    device.UpdateBuffer(vertices, 1, 0, huge.size(), huge.data(), 0);
    // The same data again with another last argument, so the log shows whether that argument
    // survives the trip.
    device.UpdateBuffer(vertices, 1, 0, huge.size(), huge.data(), 1);
    device.SetBufferName(vertices, "mesh");
    // The returned pointer is written to on this thread at once, whichever thread owns the real
    // buffer. The range covers bytes 16 to 47 of a 10000-byte buffer.
    uint8_t* write = static_cast<uint8_t*>(device.BeginBufferWrite(vertices, 16, 32));
    ASSERT_NE(write, nullptr);
    std::memcpy(write, small.data(), 32);
    device.EndBufferWrite(vertices, 32);
    VertexChannelsDesc channels;
    channels.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    // Adding a second channel makes a different layout, so the draws below alternate between two
    // declarations.
    channels.channels[1] = {0, 12, 0, 2};
    VertexDeclaration* other = device.GetVertexDeclaration(channels);
    // The second stream is empty on purpose: a null buffer among the streams has to be carried
    // across like a real one.
    const VertexStreamBinding streams[2] = {{vertices, 20, 0}, {nullptr, 0, 0}};
    DrawRange ranges[2];
    ranges[0].indexCount = 6;
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 3;
    // Three shapes of draw: two streams with indices, one stream without indices and with the
    // other declaration, then indices and the first declaration again.
    device.DrawBuffers(indices, streams, 2, ranges, 2, declaration, ShaderChannelBindings());
    device.DrawBuffers(nullptr, streams, 1, ranges, 1, other, ShaderChannelBindings());
    device.DrawBuffers(indices, streams, 1, ranges, 2, declaration, ShaderChannelBindings());
    GpuSkinPoseBuffer* pose = device.CreateGpuSkinPoseBuffer();
    Matrix4x4f bones[3];
    for (int i = 0; i < 3; ++i)
        bones[i].SetIdentity(), bones[i].Get(0, 3) = float(i);
    device.UpdateSkinPoseBuffer(pose, bones, 3);
    GpuSkinningInfo skinning;
    skinning.source = {vertices, 20, 0};
    skinning.destination = vertices;
    skinning.poseBuffer = pose;
    skinning.vertexCount = 6;
    skinning.bonesPerVertex = 2;
    // The mask is 131 in decimal, which is how it appears in the SkinOnGpu lines the comparison
    // test expects.
    skinning.channelMask = 0x83;
    device.SkinOnGpu(skinning);
    // Changes two fields for the second call. In the log, null becomes buffer0 and the closing 0
    // becomes 1.
    skinning.skinStream = indices, skinning.runNow = true;
    device.SkinOnGpu(skinning);
    // The deletes are issued after the skinning calls that use these objects. Replay keeps the
    // order of the calls, so the render thread has used them before it frees them.
    device.DeleteGpuSkinPoseBuffer(pose);
    device.DeleteBuffer(indices);
    device.DeleteBuffer(vertices);
}

// A render texture's life: records, platform surfaces, a pass into it and
// the operations that name surfaces.
void RunSurfaceScenario(GfxDevice& device)
{
    RenderSurfaceHandle color = device.AllocRenderSurface(true);
    RenderSurfaceHandle depth = device.AllocRenderSurface(false);
    // The records are filled in on this thread before the platform surfaces are made from them, so
    // the description has to be complete by the two Create calls below.
    color->textureID = 21;
    color->dim = depth->dim = kTexDim2D;
    color->width = depth->width = 64;
    color->height = depth->height = 32;
    EXPECT_TRUE(device.CreateColorRenderSurfacePlatform(color, 4));
    EXPECT_TRUE(device.CreateDepthRenderSurfacePlatform(depth, 2));
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    const float black[4] = {};
    device.Clear(kGfxClearColor, black, 1.0f, 0);
    device.DiscardContents(color);
    // This surface takes its description from another and its platform side from texture 22, so it
    // goes through no Create call of its own.
    RenderSurfaceHandle copy = device.AllocRenderSurface(true);
    device.CopyRenderSurfaceDescription(copy, color);
    device.AliasRenderSurfacePlatform(copy, 22);
    device.ResolveColorSurface(color, copy);
    device.ResolveDepthIntoTexture(color, depth);
    device.SetRenderSurfaceMode(color, 1, 2);
    device.GrabIntoRenderTexture(color, depth, 1, 2, 3, 4);
    device.SetRenderSurfaceName(color, "target");
    // Puts the back buffer in place before the surfaces go, so that nothing still bound is
    // destroyed.
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
    // For each surface the platform side goes first and the record second, as the first step still
    // needs the record to find what to destroy.
    for (RenderSurfaceHandle surface : {copy, color, depth})
    {
        device.DestroyRenderSurfacePlatform(surface);
        device.DeallocRenderSurface(surface);
    }
}

// Objects whose last reference the device drops.
struct SharedBlock : ThreadSharedObject
{
};
struct LoopContext : GfxDeviceAsyncCommand::Arg
{
};

// Immediate-mode geometry, texture copies and the rest of the plain calls.
void RunImmediateScenario(GfxDevice& device)
{
    // Null channels here and a real set in the second Begin cover both forms of the command.
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    device.ImmediateColor(1.0f, 0.5f, 0.25f, 1.0f);
    device.ImmediateNormal(0.0f, 1.0f, 0.0f);
    device.ImmediateTexCoordAll(0.5f, 0.5f, 0.0f);
    device.ImmediateTexCoord(1, 0.25f, 0.75f, 0.0f);
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateEnd();
    ShaderChannelBindings channels;
    // A Begin and End with no vertex between them: the empty primitive has to pass through alike
    // in every mode.
    device.ImmediateBegin(kPrimitiveTriangleStrip, &channels);
    device.ImmediateEnd();
    device.CopyTextureElement(11, 1, 2, 3, 12, 4, 5, 6);
    // The numbers mostly differ from one another, so that swapped arguments give a different log
    // line.
    device.CopyTextureRegion(11, 1, 2, 3, 4, 5, 6, 7, 12, 8, 9, 10, 11, 12);
    // Static because the tile is passed by pointer and this function returns without a finish.
    static const std::vector<uint8_t> tile = Bytes(256, 8);
    device.UploadSparseTextureTile(18, 1, 2, 0, tile.data(), tile.size(), 64);
    // A null tile with a size of 256: the size must not be taken as a promise that there are bytes
    // to copy.
    device.UploadSparseTextureTile(18, 3, 4, 1, nullptr, 256, 64);
    device.DrawNullGeometryIndirect(kPrimitiveTriangles, 4, 8);
    device.SendVRDeviceCommand(7, 9);
    device.AddSetPassCall();
    // Made with one reference, which is dropped right after the call. What keeps the sheet alive
    // until its replay must therefore be a reference taken for the recorded command.
    ShaderPropertySheet* sheet = KavelNew<ShaderPropertySheet>(kMemShader, kMemShader);
    device.SetShaderPropertiesShared(*sheet);
    sheet->ReleaseWithLabel(kMemShader);
    // Ownership of these three objects goes to the device with the call. Nothing here frees them
    // or touches them again.
    device.ReleaseSharedMeshData(KavelNew<SharedBlock>(kMemVertexData));
    device.ReleaseSharedTextureData(KavelNew<SharedBlock>(kMemTexture));
    device.ReleaseRenderLoopContext(KavelNew<LoopContext>(kMemTempJobAlloc));
}

// One call of every operation the client records and the render thread
// replays, with data blocks in all three forms on a 4 KiB ring.
void RunScenario(GfxDevice& device)
{
    Matrix4x4f matrix;
    matrix.SetIdentity();
    matrix.Get(0, 3) = 2.0f;
    device.InvalidateState();
    device.SetDeviceSetting(3);
    device.SetWorldMatrix(matrix);
    device.SetViewMatrix(matrix);
    device.SetProjectionMatrix(matrix);
    device.SetInvertProjection(true);
    device.SetViewport(RectInt{1, 2, 30, 40});
    device.SetScissorRect(RectInt{3, 4, 5, 6});
    device.DisableScissor();
    BlendStateDesc blend;
    blend.srcBlend = 5;
    // The first and third requests use the same description with a default one between them, so
    // the client has to find the earlier state again and not just remember the last.
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetBlendState(device.CreateBlendState(BlendStateDesc()));
    device.SetBlendState(device.CreateBlendState(blend));
    device.SetDepthState(device.CreateDepthState(DepthStateDesc()));
    device.SetStencilState(device.CreateStencilState(StencilStateDesc()), 7);
    device.SetRasterState(device.CreateRasterState(RasterStateDesc()));
    device.SetSRGBWrite(true);
    device.SetBackfaceMode(true);
    device.SetForceCullMode(kCullFront);
    device.SetWireframe(true);
    device.SetInvertWinding(true);
    device.SetGlobalDepthBias(1.5f, 2.5f);
    device.BlendBarrier();
    RenderTargetSetup targets;
    targets.color[0] = device.GetBackBufferColorSurface();
    targets.depth = device.GetBackBufferDepthSurface();
    targets.colorCount = 1;
    // Forces the set, so that binding the back buffer is not dropped as a change to what is
    // already bound.
    targets.flags = kRenderTargetForceSet;
    device.SetRenderTargets(targets);
    device.BeginFrame();
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    device.Clear(kGfxClearAll, color, 1.0f, 3);
    const GfxTextureBinding bindings[2] = {{0, 1, 11}, {1, 2, 12}};
    device.SetTextures(kShaderFragment, 2, bindings);
    // No bindings and a null array: the count decides, and the pointer is not to be followed.
    device.SetTextures(kShaderVertex, 0, nullptr);
    device.SetTextureParams(11, kTexDim2D, 1, 2, 3, true, 1, -0.5f, 9);
    // Three sizes for the three ways a block can travel. On a 4096-byte ring 64 bytes are a
    // trifle, 3000 take most of the space and 10000 can never fit whole. On the default ring the
    // same calls must give the same log.
    const std::vector<uint8_t> small = Bytes(64, 1), large = Bytes(3000, 2), huge = Bytes(10000, 3);
    device.UploadTexture2D(11, kTexDim2D, small.data(), small.size(), 4, 4, 4, 1, 0, 0, 0);
    // The sizes match four bytes for each pixel: 25 x 30 x 4 is 3000 here, 4 x 4 x 4 is 64 above
    // and 50 x 50 x 4 is 10000 below.
    device.UploadTexture2D(12, kTexDim2D, large.data(), large.size(), 25, 30, 4, 1, 0, 1, 1);
    // The flag promises that the data stays where it is. The promise holds because huge is a local
    // of this function, whose last call is a finish.
    device.UploadTexture2D(13, kTexDim2D, huge.data(), huge.size(), 50, 50, 4, 1, kUploadTextureDataStaysValid, 0, 0);
    device.UploadTextureSubData2D(11, small.data(), 16, 0, 1, 1, 2, 2, 4, 0);
    device.UploadTextureCube(14, huge.data(), 6000, 1000, 16, 4, 1, 0, 1);
    device.UploadTexture3D(15, large.data(), large.size(), 5, 5, 30, 4, 1, 0);
    device.UploadTexture2DArray(16, large.data(), 1000, 10, 25, 3, 4, 1, 0, 1);
    device.CopyTexture(11, 12);
    device.DeleteTexture(13);
    device.RegisterNativeTexture(17, 0x1234, kTexDim2D);
    device.UnregisterNativeTexture(17);
    ShaderPropertySheet sheet(kMemShader);
    FastPropertyName name;
    // Sets the index directly instead of registering a name, as the sheet needs no more than a
    // number to file the value under.
    name.index = 3;
    sheet.SetFloat(name, 0, 2.5f);
    device.SetShaderPropertiesCopied(sheet);
    const int32_t constants[3] = {1, 2, 3};
    device.UpdateConstantBuffer(5, sizeof constants, constants);
    // Null data with a size of 8, as opposed to the 12 real bytes of the call before.
    device.UpdateConstantBuffer(6, 8, nullptr);
    device.CreateGpuProgram(2, "source", 6, nullptr, nullptr);
    // Null programs are legal arguments for the destroy calls and are part of the comparison like
    // any other.
    device.DestroyGpuProgram(nullptr);
    device.DestroySubProgram(nullptr);
    device.DrawNullGeometry(kPrimitiveTriangles, 3, 2);
    device.SetRandomWriteTargetTexture(1, 11);
    device.SetRandomWriteTargetBuffer(2, 4);
    device.ClearRandomWriteTargets();
    device.SetComputeBufferCounterValue(4, 9);
    device.CopyComputeBufferCount(4, 5, 16);
    uint8_t computeData[8] = {};
    // A call with a result cannot just be queued. The array is checked on the next line, so the
    // real device must have filled it before this returns; the last byte is tested to show that
    // all eight arrived.
    device.GetComputeBufferData(4, computeData, sizeof computeData);
    EXPECT_EQ(computeData[7], 0x3C);
    device.DestroyComputeBuffer(4);
    device.SetStereoTarget(1);
    device.SetStereoRenderingMode(2);
    device.IssuePluginEvent(42);
    device.IssuePluginEventAndData(&PluginCallback, 43);
    device.SetTextureName(11, "wood");
    device.SetGpuProgramName(nullptr, "lit");
    // Another call that waits for its answer: the tile size comes from the real device and is used
    // at once.
    const GfxDevice::SparseTileSize tile = device.CreateSparseTexture(18, 64, 32, 4, 1, 0);
    EXPECT_EQ(tile.width, 16);
    EXPECT_EQ(tile.height, 8);
    uint8_t pixels[16] = {};
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 2, 2, pixels));
    EXPECT_EQ(pixels[0], 0x5A);
    ImageReference image;
    EXPECT_TRUE(device.ReadbackImage(image, 1, 2, 3, 4, 5, 6));
    // The same request with a width of zero must fail, and fail alike in every mode.
    EXPECT_FALSE(device.ReadbackImage(image, 1, 2, 0, 4, 5, 6));
    device.ResetFrameStats();
    device.BeginFrameStats();
    device.EndFrameStats();
    device.SaveStats();
    device.RestoreStats();
    device.SetActiveDisplay(1);
    device.AsyncResourceUpload(2, 16);
    device.SyncAsyncResourceUpload(0, GfxDevice::AsyncUploadFence{nullptr, 77}, 16);
    RunShaderScenario(device);
    RunComputeScenario(device);
    RunBatchScenario(device);
    RunBufferScenario(device);
    RunSurfaceScenario(device);
    RunImmediateScenario(device);
    device.FlushRendering();
    device.EndFrame();
    device.PresentFrameNoArgs();
    // Comes last so that a caller may read the real device's log, and so that the local byte
    // blocks outlive their replay.
    device.FinishRendering();
}

// One way of running a scenario. Without a client the scenario runs on the recording device itself
// and ringSize is not read.
struct ClientMode
{
    const char* what;
    bool client;
    bool threaded;
    uint32_t ringSize;
};

// Takes its base as a parameter so that the same setup serves tests with and without the job
// system. A test that deletes its client must clear m_Client or call Make again, because TearDown
// deletes whatever the pointer still holds.
template <class Base> class ClientFixture : public Base
{
protected:
    void SetUp() override
    {
        // The base comes up first and goes down last, so the client lives inside whatever the base
        // provides.
        Base::SetUp();
        // Cleaning up before initialising drops names registered by earlier tests, so that
        // property indices do not depend on the order in which tests run.
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        // The slots are shared by the whole process. They are saved here before the two
        // assignments below and put back in TearDown, which also lets a test replace them freely.
        m_SavedSlots = GetGfxDeviceCreationSlots();
        GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
        { return KavelNew<RecordingGfxDevice>(kMemGfxDevice, renderer); };
        GetGfxDeviceCreationSlots().createThreadedClient = [](GfxDeviceRenderer renderer, uint32_t flags)
        { return CreateThreadedGfxDeviceClient(renderer, flags); };
    }
    void TearDown() override
    {
        // The client goes before the slots, the threading mode and the name registry are reset, so
        // a render thread still running cannot meet them half torn down.
        if (m_Client != nullptr)
            KavelDelete(m_Client, kMemGfxDevice);
        GetGfxDeviceCreationSlots() = m_SavedSlots;
        SetGfxThreadingMode(kGfxThreadingModeNone);
        CleanupPropertyNameRegistry();
        Base::TearDown();
    }
    // Replaces m_Client without deleting what it held, so a client made earlier in the test must
    // be gone first. With startThread false the commands stay in the ring, where a test can look
    // at them.
    GfxDeviceClient& Make(bool threaded, uint32_t ringSize = kGfxCommandRingSize, bool startThread = true)
    {
        GfxDeviceClientOptions options;
        options.ringSize = ringSize;
        options.startRenderThread = startThread;
        m_Client = static_cast<GfxDeviceClient*>(
            CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, threaded ? kGfxCreateThreaded : 0u, options));
        return *m_Client;
    }
    // Valid while the creation slot yields a RecordingGfxDevice or a class derived from it, so the
    // GL test makes its own cast. With a render thread, finish before reading what this returns.
    RecordingGfxDevice& Real() { return *static_cast<RecordingGfxDevice*>(m_Client->GetRealDevice()); }

    GfxDeviceCreationSlots m_SavedSlots;
    GfxDeviceClient* m_Client = nullptr;
};

using GfxDeviceClientTest = ClientFixture<::testing::Test>;
// With the job system running, for geometry jobs.
using GfxDeviceClientJobTest = ClientFixture<EngineJobSystemTest>;

TEST_F(GfxDeviceClientTest, EveryReplayedCallReachesTheRealDeviceAlikeInEveryMode)
{
    // The direct run must stay first: its log is what the later runs are compared with.
    const ClientMode modes[] = {{"direct", false, false, 0},
                                {"client without thread", true, false, kGfxCommandRingSize},
                                {"client with thread", true, true, kGfxCommandRingSize},
                                {"client with thread on a 4 KiB ring", true, true, 4096}};
    std::vector<std::string> direct;
    for (const ClientMode& mode : modes)
    {
        std::vector<std::string> calls;
        if (!mode.client)
        {
            RecordingGfxDevice device;
            RunScenario(device);
            calls = device.calls;
            direct = calls;
        }
        else
        {
            GfxDeviceClient& client = Make(mode.threaded, mode.ringSize);
            // Removes whatever making the client logged, which the direct device has no
            // counterpart for.
            Real().calls.clear();
            RunScenario(client);
            // The finish at the end has replied: everything before it ran.
            calls = Real().calls;
            KavelDelete(m_Client, kMemGfxDevice);
            m_Client = nullptr;
        }
        // Line by line, so that a difference names its call.
        for (size_t i = 0; i < std::max(calls.size(), direct.size()); ++i)
            ASSERT_EQ(i < calls.size() ? calls[i] : "(none)", i < direct.size() ? direct[i] : "(none)")
                << mode.what << ", call " << i;
    }
    // Two empty logs would also be equal. This makes sure that the scenario really left a long
    // one.
    EXPECT_GT(direct.size(), 70u);
    // Samples that pin the format down, so that a value lost in all modes alike is still noticed.
    // The mask 0x83 reads 131, and -2147483646 is the top bit of 32 with index 2 added.
    for (const char* expected : {"SkinOnGpu buffer1/20 buffer1 1 null 6 2 131 0 ",
                                 "SkinOnGpu buffer1/20 buffer1 1 buffer0 6 2 131 1 ",
                                 "UpdateComputeResources t11 2 0 2  t0 3 1 0  i4 1 2 16  o5 0 3 -1 -1  "
                                 "o0 12 -2147483646 -1 -1 ",
                                 "UpdateComputeResources"})
        EXPECT_NE(std::find(direct.begin(), direct.end(), expected), direct.end()) << expected;
    // The value blocks took part: each differs with the values it holds.
    std::vector<std::string> shaders;
    // Searching backwards from position 0 can match nowhere but at the start, so this picks the
    // lines that begin with the name.
    std::copy_if(direct.begin(), direct.end(), std::back_inserter(shaders),
                 [](const std::string& call) { return call.rfind("SetShaders", 0) == 0; });
    ASSERT_EQ(shaders.size(), 4u);
    // The dash is the empty slot 0 and p6 the linked program of type 6 behind it.
    EXPECT_EQ(shaders[0].find("SetShaders - p6:"), 0u) << shaders[0];
    // Same programs and layouts in both calls: the difference is the tint, changed in between. The
    // next line sets sheets against no sheets.
    EXPECT_NE(shaders[1], shaders[2]);
    EXPECT_NE(shaders[2], shaders[3]);
}

// Draw groups of growing and shrinking sizes, shifted by a 4-byte command
// now and then, so that on a small ring their commands meet its end at every
// phase: the client writes a command in one piece where it fits below the
// writer's limit and item by item where it does not.
void RunDrawsAcrossTheRingsEnd(GfxDevice& device)
{
    const DeviceBlendState* blend = device.CreateBlendState(BlendStateDesc());
    VertexBuffer* vertices = device.CreateVertexBuffer();
    IndexBuffer* indices = device.CreateIndexBuffer();
    // Three bindings are at hand, and the loop passes the first 0 to 3 of them.
    const GfxTextureBinding textures[3] = {{0, 0, 11}, {1, 1, 12}, {2, 2, 13}};
    const VertexStreamBinding streams[2] = {{vertices, 32, 0}, {vertices, 16, 64}};
    DrawRange ranges[2];
    ranges[0].indexCount = 36;
    ranges[1].firstIndexByte = 12;
    ranges[1].indexCount = 3;
    Matrix4x4f world;
    world.SetIdentity();
    // The choices below repeat after 2, 3, 4, 5 and 6 groups, so a combination returns after 60
    // groups. Over 300 groups the commands therefore reach the ring's end in many different
    // alignments.
    for (int group = 0; group < 300; ++group)
    {
        for (int shift = 0; shift < group % 3; ++shift)
            device.BlendBarrier();
        world.Get(0, 3) = float(group);
        device.SetWorldMatrix(world);
        // Alternates with a null state, so that neighbouring groups really change the blend state.
        device.SetBlendState(group % 2 == 0 ? blend : nullptr);
        device.SetTextures(kShaderFragment, group % 4, textures);
        // Streams go 0, 1, 2 and round again, and every fifth group draws without indices. The
        // division comes before the remainder: groups 0 to 2 draw one range, groups 3 to 5 two,
        // then one again.
        device.DrawBuffers(group % 5 == 0 ? nullptr : indices, streams, group % 3, ranges, 1 + group / 3 % 2, nullptr,
                           ShaderChannelBindings());
    }
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indices);
    device.FinishRendering();
}

TEST_F(GfxDeviceClientTest, CommandsMeetingTheRingsEndReachTheRealDeviceWhole)
{
    RecordingGfxDevice direct;
    RunDrawsAcrossTheRingsEnd(direct);
    // Both rings are far smaller than the stream of commands, so it wraps many times. 1000 is not
    // a power of two, which keeps the test from resting on a ring that is.
    for (const uint32_t ringSize : {512u, 1000u})
    {
        GfxDeviceClient& client = Make(true, ringSize);
        Real().calls.clear();
        RunDrawsAcrossTheRingsEnd(client);
        const std::vector<std::string>& calls = Real().calls;
        for (size_t i = 0; i < std::max(calls.size(), direct.calls.size()); ++i)
            ASSERT_EQ(i < calls.size() ? calls[i] : "(none)", i < direct.calls.size() ? direct.calls[i] : "(none)")
                << "ring of " << ringSize << ", call " << i;
        KavelDelete(m_Client, kMemGfxDevice);
        m_Client = nullptr;
    }
    // Each group makes four calls besides its barriers, which is 1200 in all, and the barriers add
    // 0, 1 and 2 in turn, another 300.
    EXPECT_GT(direct.calls.size(), 1200u);
}

// Writes its job number into every byte mapped for it.
void FillJob(void* data)
{
    // The fill value for vertices is the block's own size: 16 bytes of 16 or 24 bytes of 24. That
    // tells the jobs' output apart in the buffers. A null pointer means that nothing was mapped
    // for that part, so it is skipped.
    GeometryJobData& output = *static_cast<GeometryJobData*>(data);
    if (output.vertexData != nullptr)
        std::memset(output.vertexData, int(output.vertexSize), output.vertexSize);
    if (output.indexData != nullptr)
        std::memset(output.indexData, 0x5A, output.indexSize);
}

TEST_F(GfxDeviceClientJobTest, GeometryJobsFillTheRealBuffersAndEndOnceInEveryMode)
{
    const ClientMode modes[] = {{"direct", false, false, 0},
                                {"client without thread", true, false, kGfxCommandRingSize},
                                {"client with thread on a 4 KiB ring", true, true, 4096}};
    std::vector<std::string> direct;
    for (const ClientMode& mode : modes)
    {
        // Built in every mode but used in the direct one alone, where device and real are the same
        // object.
        RecordingGfxDevice plain;
        GfxDevice& device = mode.client ? static_cast<GfxDevice&>(Make(mode.threaded, mode.ringSize)) : plain;
        RecordingGfxDevice& real = mode.client ? Real() : plain;
        real.calls.clear();
        VertexBuffer* vertices = device.CreateVertexBuffer();
        IndexBuffer* indices = device.CreateIndexBuffer();
        // Null data sets the buffers' sizes, 64 and 16 bytes, and leaves the contents to the jobs.
        device.UpdateBuffer(vertices, 1, 0, 64, nullptr, 0);
        device.UpdateBuffer(indices, 1, 0, 16, nullptr, 0);
        GeometryJobData outputs[2];
        GeometryJobInstruction jobs[2];
        // The ids come from the device's own table, since EndGeometryJob looks them up there and
        // ignores an id that is no longer valid.
        HandleAllocator& ids = device.GetGeometryJobTable().GetJobIds();
        for (int i = 0; i < 2; ++i)
        {
            jobs[i].jobId = ids.Allocate();
            jobs[i].output = &outputs[i];
            jobs[i].vertexBuffer = vertices;
            // Job 0 takes bytes 0 to 15 and job 1 bytes 32 to 55. The ranges do not overlap and
            // both end within the 64 bytes of the buffer.
            jobs[i].vertexOffset = uint32_t(32 * i);
            jobs[i].vertexSize = uint32_t(16 + 8 * i);
        }
        // Job 1 alone writes indices. That makes three mapped ranges, two of vertices and one of
        // indices, which is the count of EndBufferWrite lines expected below.
        jobs[1].indexBuffer = indices;
        jobs[1].indexSize = 16;
        device.ScheduleGeometryJobs(&FillJob, jobs, 2);
        device.EndGeometryJob(jobs[0].jobId);
        device.EndGeometryJob(jobs[0].jobId); // ended already: nothing
        device.EndGeometryJob(0x7F000000u);   // never handed out: nothing
        // Ends the job that was not ended by hand. Its id must be invalid afterwards, just as if
        // EndGeometryJob had been called for it.
        device.EndAllGeometryJobs();
        EXPECT_FALSE(ids.IsValid(jobs[1].jobId)) << mode.what;
        device.DeleteBuffer(vertices);
        device.DeleteBuffer(indices);
        device.FinishRendering();
        // Copied rather than referenced, because the log goes away with the client's real device a
        // few lines down.
        const std::vector<std::string> calls = real.calls;
        if (!mode.client)
            direct = calls;
        else
            KavelDelete(m_Client, kMemGfxDevice), m_Client = nullptr;
        EXPECT_EQ(calls, direct) << mode.what;
        EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                                [](const std::string& call) { return call.rfind("EndBufferWrite", 0) == 0; }),
                  3)
            << mode.what;
    }
}

TEST_F(GfxDeviceClientJobTest, DynamicVBOJobsFillOneChunkThatIsReleasedAndDrawnOnceInEveryMode)
{
    const ClientMode modes[] = {{"direct", false, false, 0},
                                {"client without thread", true, false, kGfxCommandRingSize},
                                {"client with thread", true, true, kGfxCommandRingSize}};
    // Two vertices of 8 bytes from the first job, filled with 16, then three from the second,
    // filled with 24. The blocks have to lie next to each other in that order.
    std::vector<uint8_t> expected(16, 16);
    expected.insert(expected.end(), 24, 24);
    for (const ClientMode& mode : modes)
    {
        SCOPED_TRACE(mode.what);
        RecordingGfxDevice plain;
        GfxDevice& device = mode.client ? static_cast<GfxDevice&>(Make(mode.threaded)) : plain;
        RecordingGfxDevice& real = mode.client ? Real() : plain;
        HandleAllocator& ids = device.GetGeometryJobTable().GetJobIds();
        // One id for both jobs, so a single EndGeometryJob ends the pair and releases their common
        // chunk.
        const uint32_t id = ids.Allocate();
        GeometryJobData outputs[2];
        GeometryJobInstruction jobs[2];
        for (int i = 0; i < 2; ++i)
        {
            jobs[i].jobId = id;
            jobs[i].output = &outputs[i];
            jobs[i].vertexStride = 8;
            jobs[i].vertexCount = uint32_t(2 + i);
        }
        DynamicVBOChunkHandle chunk;
        // Fills in chunk before it returns, though the jobs may still be running. The draw below
        // hands the same value back to name the memory.
        device.ScheduleDynamicVBOGeometryJobs(&FillJob, jobs, 2, kPrimitiveTriangles, &chunk);
        device.EndGeometryJob(id);
        EXPECT_FALSE(ids.IsValid(id));
        ShaderChannelBindings channels;
        channels.Bind(0, 0);
        // The threaded caller holds only the stamp; the jobs wrote into the real chunk.
        EXPECT_EQ(chunk.vbPtr == nullptr, mode.threaded);
        // A stride of 8 and the 2 + 3 = 5 vertices of both jobs, drawn as one range.
        const DynamicVBODrawRange range{8, 0, 5, 0, 0};
        device.GetDynamicVBO().DrawChunk(chunk, channels, 1, nullptr, &range, 1);
        device.EndAllGeometryJobs();
        // Needed before the recording device's chunk lists are read, as the draw may still be
        // waiting in the ring.
        device.FinishRendering();
        ASSERT_NE(real.dynamicVBO, nullptr);
        EXPECT_EQ(real.dynamicVBO->vertices, expected);
        // The draw names the chunk the jobs were granted.
        EXPECT_EQ(real.dynamicVBO->grantedIds, std::vector<int32_t>{chunk.id});
        EXPECT_EQ(real.dynamicVBO->drawnIds, std::vector<int32_t>{chunk.id});
        if (mode.client)
            KavelDelete(m_Client, kMemGfxDevice), m_Client = nullptr;
    }
}

// The client answers for the world matrix itself, recorded or forwarded: it
// keeps the matrix, marks it changed, and the product with the view follows.
TEST_F(GfxDeviceClientTest, TheWorldMatrixIsKeptOnTheMainThreadInEveryMode)
{
    for (const bool threaded : {true, false})
    {
        SCOPED_TRACE(threaded);
        GfxDeviceClient& client = Make(threaded);
        Matrix4x4f view;
        view.SetIdentity();
        view.Get(2, 3) = -5.0f;
        client.SetViewMatrix(view);
        Matrix4x4f world;
        world.SetIdentity();
        world.Get(0, 3) = 3.0f;
        // The result is thrown away. Asking once before the world matrix changes gives the client
        // a product it could keep, so a product not marked as stale would show up in the checks
        // below.
        client.GetWorldViewMatrix();
        client.SetWorldMatrix(world);
        EXPECT_EQ(client.GetTransformDirtyFlags() & kWorldChanged, uint32_t(kWorldChanged));
        EXPECT_EQ(std::memcmp(&client.GetWorldMatrix(), &world, sizeof(world)), 0);
        // The 3 comes from the world matrix and the -5 from the view, so the product must contain
        // both.
        EXPECT_EQ(client.GetWorldViewMatrix().Get(0, 3), 3.0f);
        EXPECT_EQ(client.GetWorldViewMatrix().Get(2, 3), -5.0f);
        KavelDelete(m_Client, kMemGfxDevice);
        m_Client = nullptr;
    }
}

TEST_F(GfxDeviceClientTest, CPUFencesWrapPastZeroAndRefuseNumbersNotYetInserted)
{
    GfxDeviceClient& client = Make(true);
    // Puts both sides just before the wrap: the last fence has all bits set, and -1 is the same
    // bit pattern on the worker. The next number would be 0, which stands for no fence, so 1 is
    // handed out.
    client.SetLastCPUFenceForTest(0xFFFFFFFFu);
    client.GetWorker()->SetCPUFenceCountForTest(-1);
    EXPECT_EQ(client.InsertCPUFence(), 1u);
    EXPECT_EQ(client.GetNextCPUFence(), 2u);
    client.WaitOnCPUFence(1);
    EXPECT_EQ(client.GetWorker()->GetCPUFenceCount(), 1);
    LogCapture log;
    // No command for this number is in the stream, so waiting for it could not end. The client has
    // to report it and return.
    client.WaitOnCPUFence(client.GetNextCPUFence());
    EXPECT_TRUE(log.Contains("CPU fence is invalid or very old!"));

    // Without a render thread there are no fences.
    KavelDelete(m_Client, kMemGfxDevice);
    // The old client has just been deleted, and Make puts the new one into m_Client, so TearDown
    // still deletes the right one.
    GfxDeviceClient& unthreaded = Make(false);
    EXPECT_EQ(unthreaded.InsertCPUFence(), 0u);
    EXPECT_EQ(unthreaded.GetNextCPUFence(), 0u);
    // The number was not handed out by anyone. The call has to come back at once, since there is
    // no thread to wait for.
    unthreaded.WaitOnCPUFence(5);
}

TEST_F(GfxDeviceClientTest, OnlyThePresentNotYetWaitedForAsksForASignal)
{
    // No thread is started, so nothing consumes the commands and their bytes can be read from the
    // ring.
    GfxDeviceClient& client = Make(true, kGfxCommandRingSize, false);
    ThreadedStreamBuffer& stream = client.GetCurrentStream();
    // The signal byte follows the command id.
    auto presentSignal = [&]
    {
        // Taken before the call, so it is where the present command will start. The id fills four
        // bytes and the signal is the fifth.
        const uint32_t at = stream.GetWritePosition();
        client.PresentFrameNoArgs();
        int32_t id = 0;
        std::memcpy(&id, stream.GetBuffer() + at, 4);
        EXPECT_EQ(id, kGfxCmd_PresentFrame);
        return stream.GetBuffer()[at + 4];
    };
    EXPECT_EQ(presentSignal(), 1);
    // The first present has asked for a signal and nobody has waited for it yet, so a second
    // request would leave one signal too many.
    EXPECT_EQ(presentSignal(), 0);
    client.FinishRendering(); // replays both presents; one signal
    client.BeginFrame();      // takes that signal
    // BeginFrame has used up the signal, so the next present has to ask again.
    EXPECT_EQ(presentSignal(), 1);
    client.FinishRendering();
    client.BeginFrame();
    EXPECT_EQ(Real().Count("PresentFrameNoArgs"), 0); // the recording device logs in calls
    EXPECT_EQ(std::count(Real().calls.begin(), Real().calls.end(), "PresentFrameNoArgs"), 3);
}

TEST_F(GfxDeviceClientTest, NestedOwnershipHandsTheDeviceOverOnceAndGatesStillTravel)
{
    GfxDeviceClient& client = Make(true);
    Real().recordOwnership = true;
    // Lets whatever the start of the render thread logs happen now, so that the clear below
    // removes it.
    client.FinishRendering();
    Real().calls.clear();
    // Called twice to nest. The expected log shows a single handover for the pair, and a single
    // return after the second release.
    client.AcquireThreadOwnership();
    client.AcquireThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
    // Default-gated calls go straight to the device on this thread.
    client.SetStereoTarget(1);
    EXPECT_EQ(Real().calls.back(), "SetStereoTarget 1");
    // Threaded-gated ones still travel to the render thread.
    const int32_t fences = client.GetWorker()->GetCPUFenceCount();
    client.WaitOnCPUFence(client.InsertCPUFence());
    EXPECT_EQ(client.GetWorker()->GetCPUFenceCount(), fences + 1);
    // Undoes the inner acquire, so the client is still not serialising. The release after it gives
    // the device back.
    client.ReleaseThreadOwnership();
    EXPECT_FALSE(client.IsSerializing());
    client.ReleaseThreadOwnership();
    EXPECT_TRUE(client.IsSerializing());
    EXPECT_FALSE(IsRealGfxDeviceThreadOwner());
    client.FinishRendering();
    // Each handover is a release by the one side followed by an acquire by the other: first to
    // this thread, then back. The stereo call sits between them because it ran while this thread
    // was the owner.
    const std::vector<std::string> expected = {"ReleaseThreadOwnership", "AcquireThreadOwnership", "SetStereoTarget 1",
                                               "ReleaseThreadOwnership", "AcquireThreadOwnership", "FinishRendering"};
    EXPECT_EQ(Real().calls, expected);
}

TEST_F(GfxDeviceClientTest, TheFactoryAnnouncesTheClientAndFailsWithoutARealDevice)
{
    LogCapture log;
    GfxDevice* device = CreateGfxDeviceClient(kGfxRendererOpenGLES3x, kGfxCreateThreaded);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeThreaded);
    EXPECT_EQ(GetRealGfxDevice(), static_cast<GfxDeviceClient*>(device)->GetRealDevice());
    // This client was not stored in m_Client, so it is deleted here and TearDown finds nothing to
    // do.
    KavelDelete(device, kMemGfxDevice);

    // With the slot empty no real device can be made. Both forms of the client must then give null
    // and leave the threading mode at none.
    GetGfxDeviceCreationSlots().createGLESDevice = nullptr;
    for (uint32_t flags : {0u, uint32_t(kGfxCreateThreaded)})
    {
        EXPECT_EQ(CreateGfxDeviceClient(kGfxRendererOpenGLES3x, flags), nullptr);
        EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeNone);
    }
}

TEST_F(GfxDeviceClientTest, StateQueriesAreAnsweredOnTheMainThread)
{
    GfxDeviceClient& client = Make(true);
    EXPECT_FALSE(client.IsScissorEnabled());
    client.SetScissorRect(RectInt{1, 2, 3, 4});
    EXPECT_TRUE(client.IsScissorEnabled());
    client.DisableScissor();
    EXPECT_FALSE(client.IsScissorEnabled());
    const DeviceBlendState* first = client.CreateBlendState(BlendStateDesc());
    // Equal descriptions give the same handle, so handles can be compared by pointer.
    EXPECT_EQ(client.CreateBlendState(BlendStateDesc()), first);
    BlendStateDesc other;
    other.alphaToMask = 1;
    EXPECT_NE(client.CreateBlendState(other), first);
    // The handle starts with the description, like the real device's states.
    EXPECT_EQ(first->sourceState.srcBlend, BlendStateDesc().srcBlend);
    // These three ask for what is already so or for nothing: no inversion, stereo mode 0 and
    // buffer 0. They are answered on this thread and must leave no line in the log.
    client.SetInvertProjection(false);
    client.SetStereoRenderingMode(0);
    client.DestroyComputeBuffer(0);
    client.FinishRendering();
    const std::vector<std::string>& calls = Real().calls;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetInvertProjection 0"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "SetStereoRenderingMode 0"), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "DestroyComputeBuffer 0"), 0);
    // Three requests with two different descriptions: the real device is asked once for each
    // description.
    EXPECT_EQ(Real().Count("CreateBlendState"), 2);
}

TEST_F(GfxDeviceClientTest, ActiveStagesFollowEachProgramsOwnType)
{
    // Types to put in the two slots and the stages that must then be active. A vertex program,
    // type 1, in its own slot activates that stage alone. Type 2 in the vertex slot activates
    // nothing, while type 6 activates both stages from either slot.
    struct Case
    {
        int32_t typeAtVertex, typeAtFragment;
        bool vertex, fragment;
    };
    // -1: no program at that stage.
    const Case cases[] = {{1, 2, true, true},  {6, -1, true, true},  {-1, 6, true, true},
                          {2, -1, false, false}, {1, -1, true, false}, {-1, -1, false, false}};
    GfxDeviceClient& client = Make(true);
    for (const Case& c : cases)
    {
        TypedProgram atVertex(c.typeAtVertex), atFragment(c.typeAtFragment);
        GpuProgram* programs[kShaderTypeCount] = {nullptr, c.typeAtVertex >= 0 ? &atVertex : nullptr,
                                                  c.typeAtFragment >= 0 ? &atFragment : nullptr};
        const GpuProgramParameters* layouts[kShaderTypeCount] = {};
        client.SetShadersMainThread(programs, layouts, nullptr);
        EXPECT_EQ(client.IsShaderActive(kShaderVertex), c.vertex) << c.typeAtVertex << " " << c.typeAtFragment;
        EXPECT_EQ(client.IsShaderActive(kShaderFragment), c.fragment) << c.typeAtVertex << " " << c.typeAtFragment;
        EXPECT_TRUE(client.GetRecordingContext().hasShaderStageState);
        // The programs are locals of this turn of the loop, so the render thread must be done with
        // them before the turn ends.
        client.FinishRendering();
    }
}

TEST_F(GfxDeviceClientTest, NullComputeCellsAndEmptyConstantBufferListsAreHandledHere)
{
    GfxDeviceClient& client = Make(true);
    // The calls below with this null handle must end in the client. The log compared at the end of
    // the test has no dispatch, release or destroy of a program.
    ComputeProgramHandle none = nullptr;
    alignas(16) uint8_t layoutStorage[64] = {};
    client.ResolveComputeProgramResources(none, *reinterpret_cast<ComputeProgramLayout*>(layoutStorage), nullptr,
                                          nullptr, 0);
    client.ReleaseComputeProgramData(none);
    client.DispatchComputeProgram(none, 1, 1, 1);
    client.DispatchComputeProgramIndirect(none, 4, 0);
    client.DestroyComputeProgram(none);
    ComputeBufferID untouched[1] = {77};
    // With a count of zero the array is neither read nor written, which the value 77 is there to
    // show.
    client.UpdateComputeConstantBuffers(0, untouched, 1, 0, nullptr, nullptr, nullptr, nullptr);
    client.DestroyConstantBuffers(0, untouched);
    EXPECT_EQ(untouched[0], 77u);
    // Seventeen buffers at once are more than the render thread gathers.
    ComputeBufferID many[18] = {};
    {
        LogCapture log;
        client.DestroyConstantBuffers(17, many);
        EXPECT_TRUE(log.Contains("refused"));
    }
    // Eighteen are made sixteen at a time; the ids handed out stay distinct.
    uint32_t sizes[18] = {};
    // Sixteen at a time makes 16 + 2. The expected log shows the split: ids 100 to 115 in one
    // line, 116 and 117 in the next, and 118 for the single buffer after them.
    client.CreateConstantBuffers(18, sizes, many + 0);
    ComputeBufferID last = 0;
    client.CreateConstantBuffers(1, sizes, &last);
    // A set drops duplicates, so 18 entries mean 18 different ids across the two batches.
    EXPECT_EQ(std::set<ComputeBufferID>(many, many + 18).size(), 18u);
    EXPECT_EQ(std::count(many, many + 18, last), 0);
    client.FinishRendering();
    const std::vector<std::string> expected = {
        "DestroyConstantBuffers",
        "CreateConstantBuffers 100:0 101:0 102:0 103:0 104:0 105:0 106:0 107:0 108:0 109:0 110:0 111:0 112:0 113:0 "
        "114:0 115:0",
        "CreateConstantBuffers 116:0 117:0", "CreateConstantBuffers 118:0", "FinishRendering"};
    EXPECT_EQ(Real().calls, expected);
}

TEST_F(GfxDeviceClientTest, BufferWritesAreStagedHereAndRangeCheckedOnTheRenderThread)
{
    GfxDeviceClient& client = Make(true);
    VertexBuffer* buffer = client.CreateVertexBuffer();
    const std::vector<uint8_t> bytes = Bytes(64, 6);
    // Sets the buffer's size to 64 bytes, the limit that the ranges further down are measured
    // against.
    client.UpdateBuffer(buffer, 0, 0, bytes.size(), bytes.data(), 0);
    // Nothing at the start stages the whole buffer; writing nothing sends nothing.
    ASSERT_NE(client.BeginBufferWrite(buffer, 0, 0), nullptr);
    EXPECT_EQ(GetThreadedBuffer(buffer)->stagingSize, 64);
    // Ending with nothing written gives up the staging memory and sends no command, so the log
    // below holds just the upload and the finish.
    client.EndBufferWrite(buffer, 0);
    EXPECT_EQ(GetThreadedBuffer(buffer)->stagingData, nullptr);
    client.FinishRendering();
    EXPECT_EQ(Real().calls,
              (std::vector<std::string>{"UpdateBuffer buffer0 0 0 0 " + RecordingGfxDevice::Hash(bytes.data(), 64),
                                        "FinishRendering"}));

    struct Case
    {
        size_t offset;
        size_t size;
        bool writes;
    };
    // A range is legal while offset plus size is at most 64: 60 + 4 is 64 and passes, while 61 +
    // 4, 1 + 64 and 64 + 1 are 65 and fail.
    const Case cases[] = {{0, 64, true}, {1, 64, false}, {60, 4, true}, {61, 4, false}, {64, 1, false}};
    for (const Case& c : cases)
    {
        Real().calls.clear();
        // Opened before the write and kept past the finish, because the message comes from the
        // render thread while it replays.
        LogCapture log;
        void* staged = client.BeginBufferWrite(buffer, c.offset, c.size);
        // The copy runs for the illegal ranges as well. Staging memory is handed out for them too,
        // since the range is judged later on the render thread.
        std::memcpy(staged, bytes.data(), c.size);
        client.EndBufferWrite(buffer, c.size);
        client.FinishRendering();
        EXPECT_EQ(log.Contains("Illegal offset/size in BeginBufferWrite()"), !c.writes) << c.offset << "+" << c.size;
        // A legal write leaves three lines: the beginning, the end and the finish. A refused one
        // leaves the finish alone.
        ASSERT_EQ(Real().calls.size(), c.writes ? 3u : 1u) << c.offset << "+" << c.size;
        if (c.writes)
            EXPECT_EQ(Real().calls[1], "EndBufferWrite buffer0 " + RecordingGfxDevice::Hash(bytes.data(), c.size));
    }
    client.DeleteBuffer(buffer);
}

TEST_F(GfxDeviceClientTest, HandlesAreMadeAndFreedByTheRenderThread)
{
    GfxDeviceClient& client = Make(true);
    client.BeginFrame();
    // Creates and deletes within one frame and without a wait. The client's handle is usable at
    // once, before the render thread has made the real buffer behind it.
    client.DeleteBuffer(client.CreateIndexBuffer());
    client.EndFrame();
    client.FinishRendering();
    EXPECT_EQ(Real().Count("CreateIndexBuffer"), 1);
    EXPECT_EQ(Real().calls,
              (std::vector<std::string>{"BeginFrame", "DeleteBuffer buffer0", "EndFrame", "FinishRendering"}));

    // A device without GPU skinning makes no pose buffer and deletes none.
    Real().gpuSkinning = false;
    Real().calls.clear();
    GpuSkinPoseBuffer* pose = client.CreateGpuSkinPoseBuffer();
    // The client's handle exists even though the real device will make nothing. The delete then
    // has to notice that no real buffer is behind it and pass nothing on.
    ASSERT_NE(pose, nullptr);
    client.DeleteGpuSkinPoseBuffer(pose);
    client.FinishRendering();
    EXPECT_EQ(Real().calls, (std::vector<std::string>{"CreateGpuSkinPoseBuffer", "FinishRendering"}));
}

TEST_F(GfxDeviceClientTest, ClientsShareOneDeclarationCacheAndOneRealDeclarationPerLayout)
{
    // Neither client has a render thread, so a draw has run when it returns and the wrapper can be
    // looked at without a finish.
    GfxDeviceClient& first = Make(false);
    GfxDeviceClient* second = static_cast<GfxDeviceClient*>(
        CreateThreadedGfxDeviceClient(kGfxRendererOpenGLES3x, 0, GfxDeviceClientOptions()));
    ASSERT_NE(second, nullptr);
    VertexChannelsDesc channels;
    channels.channels[0] = {0, 0, 0, 3};
    VertexDeclaration* declaration = first.GetVertexDeclaration(channels);
    EXPECT_EQ(second->GetVertexDeclaration(channels), declaration);
    ThreadedVertexDeclaration* wrapper = reinterpret_cast<ThreadedVertexDeclaration*>(declaration);
    // Asking for a declaration makes the wrapper alone. The real one waits until a draw needs it.
    EXPECT_EQ(wrapper->realDeclaration, nullptr);
    // Made by the first draw, then used as it is.
    first.DrawBuffers(nullptr, nullptr, 0, nullptr, 0, declaration, ShaderChannelBindings());
    VertexDeclaration* real = wrapper->realDeclaration;
    EXPECT_NE(real, nullptr);
    // The second client draws with the same wrapper and finds the real declaration already there.
    // Its own device therefore makes none, which the zero below confirms.
    second->DrawBuffers(nullptr, nullptr, 0, nullptr, 0, declaration, ShaderChannelBindings());
    EXPECT_EQ(wrapper->realDeclaration, real);
    EXPECT_EQ(Real().DeclarationCount(), 1u);
    EXPECT_EQ(static_cast<RecordingGfxDevice*>(second->GetRealDevice())->DeclarationCount(), 0u);

    // The last client takes the cache and its wrappers with it.
    KavelDelete(second, kMemGfxDevice);
    // The first client still uses the cache, so deleting the second must leave it standing.
    EXPECT_NE(GetThreadedVertexDeclarationCache(), nullptr);
    KavelDelete(m_Client, kMemGfxDevice);
    m_Client = nullptr;
    EXPECT_EQ(GetThreadedVertexDeclarationCache(), nullptr);
}

// Notes which thread each gated operation reached the device on.
class GateDevice : public RecordingGfxDevice
{
public:
    using RecordingGfxDevice::RecordingGfxDevice;
    // This override and those below note the call without passing it on to the recording base, so
    // these calls leave no line in its log.
    void SetViewport(const RectInt&) override { Note("SetViewport"); }
    void SetTextureParams(TextureID, TextureDimension, int32_t, int32_t, int32_t, bool, int32_t, float,
                          int32_t) override
    {
        Note("SetTextureParams");
    }
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
        Note("UploadTexture2D");
    }
    void CopyTexture(TextureID, TextureID) override { Note("CopyTexture"); }
    void DrawBuffers(GfxBuffer*, const VertexStreamBinding*, int32_t, const DrawRange*, int32_t, VertexDeclaration*,
                     const ShaderChannelBindings&) override
    {
        Note("DrawBuffers");
    }
    void AdvanceDynamicVBOFrame(uint32_t) override { Note("AdvanceDynamicVBOFrame"); }
    void UpdateSkinPoseBuffer(GpuSkinPoseBuffer*, const Matrix4x4f*, int32_t) override { Note("UpdateSkinPoseBuffer"); }

    // Set while the device is constructed, so the device must be made on the test's own thread for
    // the comparison in Note to mean anything.
    std::thread::id testThread = std::this_thread::get_id();
    std::map<std::string, bool> onTestThread;

private:
    // Keeps one answer for each name, and a later call replaces an earlier one. The lock is there
    // because calls arrive both from the test's thread and from the render thread.
    void Note(const std::string& name)
    {
        Mutex::AutoLock lock(m_Lock);
        onTestThread[name] = std::this_thread::get_id() == testThread;
    }
    Mutex m_Lock;
};

TEST_F(GfxDeviceClientTest, WhileThisThreadOwnsTheDeviceOnlyTheGatedCallsTravelToTheRenderThread)
{
    // Replaces the slot set by the fixture. It has to happen before Make, which creates the real
    // device; TearDown restores the saved slots.
    GetGfxDeviceCreationSlots().createGLESDevice = [](GfxDeviceRenderer renderer) -> GfxDevice*
    { return KavelNew<GateDevice>(kMemGfxDevice, renderer); };
    GfxDeviceClient& client = Make(true);
    // Made before ownership is taken and deleted after it is given back, so that the section in
    // between holds nothing but the calls being sorted.
    GpuSkinPoseBuffer* pose = client.CreateGpuSkinPoseBuffer();
    const uint8_t pixels[4] = {};
    const Matrix4x4f bones[1] = {};
    client.AcquireThreadOwnership();
    client.SetViewport(RectInt{0, 0, 4, 4});
    client.SetTextureParams(11, kTexDim2D, 0, 0, 0, false, 0, 0.0f, 0);
    client.UploadTexture2D(11, kTexDim2D, pixels, sizeof pixels, 1, 1, 4, 1, 0, 0, 0);
    client.CopyTexture(11, 12);
    client.DrawBuffers(nullptr, nullptr, 0, nullptr, 0, nullptr, ShaderChannelBindings());
    client.AdvanceDynamicVBOFrame(3);
    client.UpdateSkinPoseBuffer(pose, bones, 1);
    client.ReleaseThreadOwnership();
    client.DeleteGpuSkinPoseBuffer(pose);
    // Afterwards the travelling calls have run, so the map is complete and the local arrays they
    // point to are no longer needed.
    client.FinishRendering();

    // Where each call must arrive during ownership. SetViewport runs right here, and the other six
    // go through the stream to the render thread.
    const struct
    {
        const char* call;
        bool onTestThread;
    } gates[] = {{"SetViewport", true},          {"SetTextureParams", false}, {"UploadTexture2D", false},
                 {"CopyTexture", false},         {"DrawBuffers", false},      {"AdvanceDynamicVBOFrame", false},
                 {"UpdateSkinPoseBuffer", false}};
    const GateDevice& device = static_cast<GateDevice&>(*client.GetRealDevice());
    for (const auto& gate : gates)
    {
        // Checks first that the call arrived at all, so that a lost call is not mistaken for one
        // on the wrong thread.
        const auto found = device.onTestThread.find(gate.call);
        ASSERT_NE(found, device.onTestThread.end()) << gate.call;
        EXPECT_EQ(found->second, gate.onTestThread) << gate.call;
    }
}

TEST_F(GfxDeviceClientTest, RenderTargetsAreTrackedHereAndResolvedOnTheRenderThread)
{
    GfxDeviceClient& client = Make(true);
    // Client records without a real surface stand for the back buffer.
    GfxClientSurfaceRecord color{}, depth{};
    // 64 against 32 for the depth surface, which must bring the message about differing
    // dimensions. The set goes through all the same.
    color.desc.width = color.desc.height = 64;
    color.desc.colorSurface = 1;
    depth.desc.width = depth.desc.height = 32;
    RenderTargetSetup setup;
    // One record in both colour slots, which is enough to see two targets counted and resolved.
    setup.color[0] = setup.color[1] = &color.desc;
    setup.depth = &depth.desc;
    setup.colorCount = 2;
    {
        LogCapture log;
        client.SetRenderTargets(setup);
        EXPECT_TRUE(log.Contains("Dimensions of color surface does not match dimensions of depth surface"));
    }
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 2);
    EXPECT_EQ(client.GetActiveRenderColorSurface(1), &color.desc);
    // The slots past the count must be empty, so that nobody reads a surface left from an earlier
    // set.
    for (int i = 2; i < RenderTargetSetup::kMaxColorSurfaces; ++i)
        EXPECT_EQ(client.GetActiveRenderColorSurface(i), nullptr);
    client.FinishRendering();
    // Two colour targets and the depth target each resolve to bb, the back buffer.
    EXPECT_EQ(Real().calls.front(), "SetRenderTargets 2 bb bb bb -1 0");

    // A back-buffer colour surface never disagrees with its depth surface.
    setup.color[0] = client.GetBackBufferColorSurface();
    setup.colorCount = 1;
    {
        LogCapture log;
        // The depth record is still the 32 x 32 one, so the silence comes from the back-buffer
        // colour surface and not from matching sizes.
        client.SetRenderTargets(setup);
        EXPECT_FALSE(log.Contains("Dimensions of color surface"));
    }
    RecordingGfxDevice other;
    // Taking over another device's state must forget the targets tracked so far: the count and
    // both kinds of surface are empty afterwards.
    client.CopyStateFrom(other);
    EXPECT_EQ(client.GetActiveRenderTargetCount(), 0);
    EXPECT_EQ(client.GetActiveRenderColorSurface(0), nullptr);
    EXPECT_EQ(client.GetActiveRenderDepthSurface(), nullptr);
}

TEST_F(GfxDeviceClientTest, TheCurrentTargetSizeFallsBackToTheRealRecord)
{
    GfxDeviceClient& client = Make(true);
    EXPECT_EQ(client.GetCurrentTargetWidth(), 0); // no active colour surface
    struct Case
    {
        int32_t clientWidth, clientHeight;
        bool hasReal;
        int32_t width, height;
    };
    // Width and height fall back separately. A record of 0 x 8 over a real surface of 128 x 16
    // gives 128 x 8, and a record of zeros without a real surface stays at 0 x 0.
    const Case cases[] = {{64, 32, true, 64, 32}, {0, 0, true, 128, 16}, {0, 8, true, 128, 8}, {0, 0, false, 0, 0}};
    for (const Case& c : cases)
    {
        RenderSurface real{};
        real.width = 128, real.height = 16;
        GfxClientSurfaceRecord record{};
        record.desc.width = c.clientWidth, record.desc.height = c.clientHeight;
        record.realSurface = c.hasReal ? &real : nullptr;
        RenderTargetSetup setup;
        setup.color[0] = &record.desc;
        setup.colorCount = 1;
        client.SetRenderTargets(setup);
        EXPECT_EQ(client.GetCurrentTargetWidth(), c.width) << c.clientWidth << " " << c.hasReal;
        EXPECT_EQ(client.GetCurrentTargetHeight(), c.height) << c.clientHeight << " " << c.hasReal;
        // The records are locals of this turn of the loop, and the queued command refers to them,
        // so it must be replayed before they go.
        client.FinishRendering();
    }
}

TEST_F(GfxDeviceClientTest, ContentStatesFollowClearsDrawsAndUnbindsWhileStatisticsRun)
{
    GfxDeviceClient& client = Make(true);
    RenderSurfaceHandle color = client.AllocRenderSurface(true);
    RenderTargetSetup target, backBuffer;
    target.color[0] = color;
    target.colorCount = 1;
    backBuffer.color[0] = client.GetBackBufferColorSurface();
    backBuffer.colorCount = 1;
    const float black[4] = {};
    // The steps build on one another, so their order matters. The state goes from 0 when bound to
    // 1 when cleared and 2 when drawn into, then to 3 when another target takes its place.
    // Clearing depth leaves the colour surface as it was, and a reset or discard returns it to 0.
    const struct
    {
        const char* step;
        std::function<void()> run;
        int32_t state;
    } steps[] = {
        {"bound", [&] { client.SetRenderTargets(target); }, 0},
        {"cleared", [&] { client.Clear(kGfxClearColor, black, 1.0f, 0); }, 1},
        {"depth cleared", [&] { client.Clear(kGfxClearDepth, black, 1.0f, 0); }, 1},
        {"drawn", [&] { client.BeforeDrawCall(); }, 2},
        {"unbound", [&] { client.SetRenderTargets(backBuffer); }, 3},
        {"reset", [&] { client.ResetSurfaceContentState(color); }, 0},
        {"cleared again", [&] { client.SetRenderTargets(target), client.Clear(kGfxClearColor, black, 1.0f, 0); }, 1},
        {"discarded", [&] { client.DiscardContents(color); }, 0},
        {"drawn again", [&] { client.BeforeDrawCall(); }, 2},
        {"all reset", [&] { client.ResetActiveTargetsContentState(); }, 0},
        {"statistics ended", [&] { client.EndFrameStats(); }, 0},
        {"cleared without statistics", [&] { client.Clear(kGfxClearColor, black, 1.0f, 0); }, 0},
    };
    // Without this the states would not move, which the last step shows: with statistics ended, a
    // clear leaves the state at 0.
    client.BeginFrameStats();
    for (const auto& step : steps)
    {
        step.run();
        // Read without a finish, since the state is kept in the client's own record on this
        // thread.
        EXPECT_EQ(reinterpret_cast<GfxClientSurfaceRecord*>(color)->contentState, step.state) << step.step;
    }
    // Takes the surface out of use before its record is freed.
    client.SetRenderTargets(backBuffer);
    client.DeallocRenderSurface(color);
}

TEST_F(GfxDeviceClientTest, TheQuitCommandIsTheLastTheRenderThreadRuns)
{
    GfxDeviceClient& client = Make(true);
    client.SetViewport(RectInt{0, 0, 1, 1});
    // Deleting the client ends the render thread. The viewport queued just before has to run first
    // and the quit command after it, so the quit is the last command noted.
    KavelDelete(m_Client, kMemGfxDevice);
    m_Client = nullptr;
    EXPECT_EQ(LastGfxCommand.load(), kGfxCmd_Quit);
}

// Fences, readbacks, presents, ownership flips and program requests from two
// job threads over a 4 KiB ring, in a seeded order.
TEST_F(GfxDeviceClientTest, SeededStressOfTheSynchronisingCalls)
{
    // A small ring keeps the writer running into unread commands, so that waiting for space is
    // part of the stress as well.
    GfxDeviceClient& client = Make(true, 4096);
    std::atomic<bool> stop{false};
    std::atomic<int> requested{0};
    std::vector<std::thread> jobs;
    for (int j = 0; j < 2; ++j)
        jobs.emplace_back(
            [&, j]
            {
                const char source[] = "program";
                for (int i = 0; i < 40 && !stop.load(); ++i)
                {
                    // Called from two other threads while the test's thread keeps recording, so
                    // these requests must not disturb its stream. The source is a local array that
                    // stays in place for the whole loop.
                    client.CreateGpuProgram(j, source, sizeof source, nullptr, nullptr);
                    ++requested;
                }
            });
    // The fixed seed repeats the same steps on this thread in every run. How the job threads fall
    // in between still varies.
    std::mt19937 random(1234);
    const std::vector<uint8_t> pixels = Bytes(3000, 9);
    for (int step = 0; step < 3000; ++step)
    {
        switch (random() % 6)
        {
        case 0:
            // Waits until the render thread has reached this point, which drains everything
            // recorded before it.
            client.WaitOnCPUFence(client.InsertCPUFence());
            break;
        case 1:
        {
            ImageReference image;
            EXPECT_TRUE(client.ReadbackImage(image, 0, 0, 1 + int(random() % 4), 1, 0, 0));
            break;
        }
        case 2:
            // A whole frame boundary, in this order because BeginFrame waits for the signal that
            // the present asks for.
            client.EndFrame();
            client.PresentFrameNoArgs();
            client.BeginFrame();
            break;
        case 3:
            // Takes the device over and gives it back in the middle of traffic, with one call made
            // directly in between.
            client.AcquireThreadOwnership();
            client.SetViewport(RectInt{0, 0, int(random() % 64), 8});
            client.ReleaseThreadOwnership();
            break;
        case 4:
            // From 1 to 3000 bytes, so the write position shifts by a different amount each time
            // and blocks meet the ring's end at changing places.
            client.UploadTexture2D(11, kTexDim2D, pixels.data(), 1 + random() % pixels.size(), 1, 1, 4, 1, 0, 0, 0);
            break;
        default:
        {
            Matrix4x4f matrix;
            matrix.SetIdentity();
            client.SetWorldMatrix(matrix);
            break;
        }
        break;
        }
    }
    // Joined before the last finish, because the threads use the client and add to both counters.
    for (std::thread& job : jobs)
        job.join();
    client.FinishRendering();
    // Two threads with 40 requests each. The second count comes from the real device, so no
    // request was lost or run twice.
    EXPECT_EQ(requested.load(), 80);
    EXPECT_EQ(Real().programRequests.load(), 80);
}
} // namespace

namespace
{
// Twelve bytes: the position at offset 0 and the colour at offset 8. The channel layout in
// RunFrameScene spells out the same offsets, so the two have to change together.
struct SceneVertex
{
    float x, y;
    uint8_t rgba[4];
};

// Clears, a scissored clear, a quad drawn from uploaded buffers, and the
// same quad in a render texture that is read back and left again: the
// bytes of every readback, in order.
std::vector<uint8_t> RunFrameScene(GfxDevice& device)
{
    std::vector<uint8_t> frames;
    // Appends size x size x 4 bytes to the result. The comparison at the end finds the frames
    // again by these lengths, so the order of the readbacks counts.
    auto readback = [&](int32_t size)
    {
        Image image(size, size, kTexFormatRGBA32);
        EXPECT_TRUE(device.ReadbackImage(image, 0, 0, size, size, 0, 0));
        frames.insert(frames.end(), image.GetImageData(), image.GetImageData() + size * size * 4);
    };
    const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1}, yellow[4] = {1, 1, 0, 1};
    // A blue square from 0 to 1 in clip space, which is a quarter of the viewport. The clear
    // colours stay visible around it.
    const SceneVertex quad[4] = {
        {0, 0, {0, 0, 255, 255}}, {1, 0, {0, 0, 255, 255}}, {1, 1, {0, 0, 255, 255}}, {0, 1, {0, 0, 255, 255}}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    RasterStateDesc raster;
    // Without culling the winding of the two triangles does not matter, in the window or in the
    // texture.
    raster.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(raster));
    device.BeginFrame();
    device.SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
    device.Clear(kGfxClearAll, red, 1.0f, 0);
    // Limits the green clear to a part of the display so that red remains beside it. The scissor
    // is switched off again before the quad is drawn.
    device.SetScissorRect(RectInt{0, 0, 16, 48});
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    device.DisableScissor();
    VertexBuffer* vertices = device.CreateVertexBuffer();
    IndexBuffer* indexBuffer = device.CreateIndexBuffer();
    device.UpdateBuffer(vertices, 0, 0, sizeof quad, quad, 0);
    device.UpdateBuffer(indexBuffer, 0, 0, sizeof indices, indices, 0);
    VertexChannelsDesc layout;
    layout.channels[0] = {0, 0, 0, 2};
    layout.channels[2] = {0, 8, 2, 4};
    ShaderChannelBindings channels;
    // Channel 0 feeds attribute 0 and channel 2 feeds attribute 1. These are the locations the
    // shader in UseSceneProgram declares for position and colour.
    channels.Bind(0, 0);
    channels.Bind(2, 1);
    const VertexStreamBinding stream{vertices, sizeof(SceneVertex), 0};
    DrawRange range;
    range.indexCount = 6;
    range.vertexCount = 4;
    auto draw = [&]
    { device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, device.GetVertexDeclaration(layout), channels); };
    draw();
    readback(kTestDisplaySize);

    RenderSurfaceHandle target =
        device.CreateRenderColorSurface(device.CreateTextureID(), 32, 32, 1, 1, kTexDim2D, 0 /* RGBA8 */, 0);
    RenderTargetSetup setup;
    setup.color[0] = target;
    setup.colorCount = 1;
    device.SetRenderTargets(setup);
    // The viewport does not follow the target, so it is set to the texture's 32 pixels here and
    // back to the display's size afterwards.
    device.SetViewport(RectInt{0, 0, 32, 32});
    device.Clear(kGfxClearColor, yellow, 1.0f, 0);
    draw();
    readback(32);
    setup.color[0] = device.GetBackBufferColorSurface();
    setup.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(setup);
    device.SetViewport(RectInt{0, 0, kTestDisplaySize, kTestDisplaySize});
    // Covers what the first pass left on the display, so the last readback must contain no red.
    device.Clear(kGfxClearColor, green, 1.0f, 0);
    draw();
    readback(kTestDisplaySize);

    // The back buffer has been bound again above, so the texture is no longer a target when it is
    // destroyed.
    device.DestroyRenderSurface(target);
    device.DeleteBuffer(vertices);
    device.DeleteBuffer(indexBuffer);
    device.EndFrame();
    // The quad and the indices are locals passed by pointer, and the caller goes on to use the
    // context, so all drawing has to be over by here.
    device.FinishRendering();
    return frames;
}

// Draws 2D positions in their vertex colour; linked on the thread that
// holds the GL context.
uint32_t UseSceneProgram(GfxDeviceGLES& device)
{
    // Leaves the program in use on the device. RunFrameScene sets none itself, so this is the one
    // that draws. The caller keeps the returned name to delete it.
    return UseTestProgram(device,
                          "#version 300 es\nlayout(location = 0) in vec2 position;\n"
                          "layout(location = 1) in vec4 color;\nout vec4 vertexColor;\n"
                          "void main() { vertexColor = color; gl_Position = vec4(position, 0.0, 1.0); }\n",
                          "#version 300 es\nprecision mediump float;\nin vec4 vertexColor;\n"
                          "out vec4 color;\nvoid main() { color = vertexColor; }\n");
}

std::set<uint32_t> Colors(const uint8_t* pixels, size_t count)
{
    // Packs red into the top byte and alpha into the lowest, so opaque blue is 0x0000FFFF. A set
    // of such values tells which colours occur, not where.
    std::set<uint32_t> colors;
    for (size_t i = 0; i < count; ++i, pixels += 4)
        colors.insert((uint32_t(pixels[0]) << 24) | (uint32_t(pixels[1]) << 16) | (uint32_t(pixels[2]) << 8) |
                      pixels[3]);
    return colors;
}
} // namespace

TEST_F(GfxDeviceClientTest, TheGLDeviceReadsBackTheSameFramesInEveryMode)
{
    // The rasteriser draws on the calling thread, as in the GL suites.
    setenv("LP_NUM_THREADS", "0", 0);
    InstallTestDisplay();
    LogCapture log;
    // The capabilities are one global object, and making GL devices may change it. It is saved
    // here and restored once the last mode has run.
    const GraphicsCapsGL savedCaps = GetGLCaps();
    GetGfxDeviceCreationSlots().createGLESDevice = &CreateTestDeviceGLESForClient;
    const ClientMode modes[] = {{"direct", false, false, 0},
                                {"client without thread", true, false, kGfxCommandRingSize},
                                {"client with thread", true, true, kGfxCommandRingSize}};
    std::vector<uint8_t> direct;
    for (const ClientMode& mode : modes)
    {
        SCOPED_TRACE(mode.what);
        std::vector<uint8_t> frames;
        if (!mode.client)
        {
            GfxDevice* device = GetGfxDeviceCreationSlots().createGLESDevice(kGfxRendererOpenGLES3x);
            ASSERT_NE(device, nullptr) << "no GLES 3 context on the surfaceless display";
            // Linked on this thread, which holds the context in the direct mode. The client modes
            // have to borrow it first.
            uint32_t program = UseSceneProgram(static_cast<GfxDeviceGLES&>(*device));
            frames = RunFrameScene(*device);
            static_cast<GfxDeviceGLES*>(device)->GetApi().DeleteProgram(program);
            KavelDelete(device, kMemGfxDevice);
            direct = frames;
        }
        else
        {
            GfxDeviceClient& client = Make(mode.threaded);
            GfxDeviceGLES& real = static_cast<GfxDeviceGLES&>(*client.GetRealDevice());
            // The program is linked with the context borrowed from the render thread.
            client.AcquireThreadOwnership();
            uint32_t program = UseSceneProgram(real);
            // Given back before the scene runs, so that its calls are recorded and drawn by the
            // render thread instead of going straight to the device.
            client.ReleaseThreadOwnership();
            frames = RunFrameScene(client);
            client.AcquireThreadOwnership();
            // Deleting the program needs the context as well, so ownership is taken a second time,
            // while the device still exists.
            real.GetApi().DeleteProgram(program);
            client.ReleaseThreadOwnership();
            KavelDelete(m_Client, kMemGfxDevice);
            m_Client = nullptr;
        }
        // Compared as a whole inside EXPECT_TRUE, so a difference does not print thousands of
        // bytes.
        EXPECT_TRUE(frames == direct);
    }
    GetGLCaps() = savedCaps;
    // The frames show the scene: clears, the scissored clear and the quad on
    // the display, the quad on yellow in the texture, then on green again.
    const size_t display = size_t(kTestDisplaySize) * kTestDisplaySize;
    // Two readbacks of the display and one of 32 x 32 pixels, at four bytes for each pixel.
    ASSERT_EQ(direct.size(), (2 * display + 32 * 32) * 4);
    EXPECT_EQ(Colors(direct.data(), display), (std::set<uint32_t>{0xFF0000FF, 0x00FF00FF, 0x0000FFFF}));
    // The texture's pixels start right behind the first display frame, and the last frame starts
    // another 32 x 32 pixels further on.
    EXPECT_EQ(Colors(direct.data() + display * 4, 32 * 32), (std::set<uint32_t>{0xFFFF00FF, 0x0000FFFF}));
    EXPECT_EQ(Colors(direct.data() + (display + 32 * 32) * 4, display), (std::set<uint32_t>{0x00FF00FF, 0x0000FFFF}));
}
