#pragma once

#include <cstdint>

// The command table of the graphics command stream. Writer, reader and skipper
// are all driven by it, so they cannot disagree about a payload.
//
// Payload schema, items separated by spaces:
//   i32 f32 b8 i64 ptr mat     scalar items
//   rN / qN                    record of N bytes, alignment 4 / 8
//   .k>v .kb>v .kq>v           (after a record) capture the 32-bit, byte or
//                              64-bit field at offset k into variable v
//   i32>v i64>v b8>v           capture a scalar item
//   *v{...}                    the group v times
//   ?v{...}                    the group when v is non-zero
//   blob:E str:E stream:E      E bytes; E is v, v*w or v*N
//   data:E  data:E:f           data block, by pointer when bit 0 of f is set
//   !                          written and read by hand
// Lower-case variables are counts and flags, upper-case ones byte sizes: S for
// data and streamed blocks, which may be larger than a ring, L for items
// that must fit in one.
// After: P publish, (P) publishes inside its data, PW publish and wait.
#define KAVEL_GFX_COMMANDS(X) \
    X(10001, InvalidateState, "", "") \
    X(10003, SetDeviceSetting, "i32", "") \
    X(10004, Clear, "r28", "P") \
    X(10005, SetBackfaceMode, "i32", "") \
    X(10006, SetForceCullMode, "i32", "") \
    X(10007, SetInvertProjection, "i32", "") \
    X(10008, BlendBarrier, "", "") \
    X(10009, CreateBlendState, "ptr", "P") \
    X(10010, CreateDepthState, "ptr", "P") \
    X(10011, CreateStencilState, "ptr", "P") \
    X(10012, CreateRasterState, "ptr", "P") \
    X(10013, SetBlendState, "ptr", "") \
    X(10014, SetDepthState, "ptr", "") \
    X(10015, SetStencilState, "ptr i32", "") \
    X(10016, SetRasterState, "ptr", "") \
    X(10017, SetSRGBWrite, "i32", "") \
    X(10018, SetWorldMatrix, "mat", "") \
    X(10019, SetViewMatrix, "mat", "") \
    X(10020, SetProjectionMatrix, "mat", "") \
    X(10021, UpdateViewProjectionMatrix, "", "") \
    X(10026, SetInvertWinding, "b8", "") \
    X(10027, SetViewport, "r16", "") \
    X(10030, SetScissorRect, "r16", "") \
    X(10031, DisableScissor, "", "") \
    X(10032, SetTextures, "r8.4>n *n{r12}", "") \
    X(10033, SetTextureParams, "r36", "P") \
    X(10034, SetShaderPropertiesCopied, "i64>L blob:L", "") \
    X(10035, SetShaderPropertiesShared, "ptr", "") \
    X(10036, SetShadersMainThread, \
      "q96.0q>a.8q>b.16q>c.24q>d.32q>e.40q>f ?a{i32>L blob:L} ?b{i32>L blob:L} ?c{i32>L blob:L} " \
      "?d{i32>L blob:L} ?e{i32>L blob:L} ?f{i32>L blob:L}", "") \
    X(10037, DestroySubProgram, "ptr", "") \
    X(10038, UpdateConstantBuffer, "q24.8q>L.16b>h ?h{blob:L}", "") \
    X(10040, EndAllGeometryJobs, "", "P") \
    X(10041, EndGeometryJob, "i32", "") \
    X(10042, ScheduleGeometryJobs, "ptr i32>n *n{q80}", "P") \
    X(10043, ScheduleDynamicVBOGeometryJobs, "ptr i32>n *n{q80} i32 q24", "P") \
    X(10045, BeginDynamicBatching, "q80", "") \
    X(10046, DynamicBatchMesh, "q184", "P") \
    X(10047, EndDynamicBatching, "i32", "P") \
    X(10048, AddSetPassCall, "", "") \
    X(10049, ReleaseSharedMeshData, "ptr", "") \
    X(10050, ReleaseSharedTextureData, "ptr", "") \
    X(10051, ReleaseRenderLoopContext, "ptr", "") \
    X(10052, CreateGpuSkinPoseBuffer, "ptr", "P") \
    X(10053, DeleteGpuSkinPoseBuffer, "ptr", "P") \
    X(10054, UpdateSkinPoseBuffer, "ptr i32>n data:n*64", "P") \
    X(10055, SkinOnGpu, "q56", "P") \
    X(10056, CreateColorRenderSurfacePlatform, "ptr i32", "") \
    X(10057, CreateDepthRenderSurfacePlatform, "ptr i32", "") \
    X(10058, AliasRenderSurfacePlatform, "ptr i32", "") \
    X(10059, DestroyRenderSurfacePlatform, "ptr", "") \
    X(10060, DiscardContents, "ptr", "") \
    X(10061, SetRenderTargets, "q112", "P") \
    X(10062, ResolveColorSurface, "ptr ptr", "") \
    X(10063, ResolveDepthIntoTexture, "q16", "") \
    X(10064, SetRenderSurfaceMode, "q16", "") \
    X(10065, RegisterNativeTexture, "q24", "P") \
    X(10066, UnregisterNativeTexture, "i32", "P") \
    X(10067, UploadTexture2D, "r40.8>S.28>f data:S:f", "(P)") \
    X(10068, UploadTextureSubData2D, "r36.4>S data:S", "(P)") \
    X(10069, UploadTextureCube, "r32.4>S.24>f data:S:f", "(P)") \
    X(10070, UploadTexture3D, "r32.4>S.28>f data:S:f", "(P)") \
    X(10071, UploadTexture2DArray, "q48.8q>S.24>n.36>f data:S*n:f", "(P)") \
    X(10072, DeleteTexture, "i32", "") \
    X(10073, CreateSparseTexture, "q32", "PW") \
    X(10074, UploadSparseTextureTile, "r24.16>S ?S{data:S}", "(P)") \
    X(10075, CopyTexture, "r8", "") \
    X(10076, CopyTextureElement, "r32", "") \
    X(10077, CopyTextureRegion, "r56", "") \
    X(10078, BeginFrame, "", "") \
    X(10079, EndFrame, "", "") \
    X(10080, PresentFrame, "r8.1b>h ?h{r36}", "P") \
    X(10082, FlushRendering, "", "P") \
    X(10083, FinishRendering, "", "PW") \
    X(10084, InsertCPUFence, "", "P") \
    X(10085, ImmediateVertex, "r12", "P") \
    X(10086, ImmediateNormal, "r12", "") \
    X(10087, ImmediateColor, "r16", "") \
    X(10088, ImmediateTexCoordAll, "r12", "") \
    X(10089, ImmediateTexCoord, "r16", "") \
    X(10090, ImmediateBegin, "r8.4b>h ?h{r36}", "P") \
    X(10091, ImmediateEnd, "", "P") \
    X(10092, CaptureScreenshot, "q32", "PW") \
    X(10093, ReadbackImage, "q40", "PW") \
    X(10094, GrabIntoRenderTexture, "q32", "P") \
    X(10095, SetActiveContext, "i64", "PW") \
    X(10096, ResetFrameStats, "", "") \
    X(10097, BeginFrameStats, "", "") \
    X(10098, EndFrameStats, "", "") \
    X(10099, SaveStats, "", "") \
    X(10100, RestoreStats, "", "") \
    X(10101, SynchronizeStats, "", "") \
    X(10102, SetGlobalDepthBias, "f32 f32", "") \
    X(10104, SetWireframe, "i32", "") \
    X(10105, Quit, "", "PW") \
    X(10106, CreateIndexBuffer, "ptr", "P") \
    X(10107, CreateVertexBuffer, "ptr", "P") \
    X(10108, DeleteBuffer, "ptr", "P") \
    X(10109, UpdateBuffer, "q32.16q>S.24>f.28>h ?h{data:S:f}", "(P)") \
    X(10110, EndBufferWrite, "q24.16q>S data:S", "(P)") \
    X(10112, DrawBuffers, "q64.8>n.12>m *n{q16} *m{r32}", "P") \
    X(10113, DynamicVBOReleaseChunk, "q40.0>S.4>n.8>m stream:S*n ?m{stream:m*2}", "P") \
    X(10114, DynamicVBODrawChunk, "q80.72>n *n{r20}", "P") \
    X(10115, AdvanceDynamicVBOFrame, "i32", "P") \
    X(10116, CallDisplayList, "!", "") \
    X(10117, DisplayListEnd, "", "") \
    X(10124, AllocRenderSurface, "ptr b8", "") \
    X(10125, CopyRenderSurfaceDescription, "ptr ptr", "") \
    X(10126, DeallocRenderSurface, "ptr", "") \
    X(10127, ReleaseThreadOwnership, "", "PW") \
    X(10128, AcquireThreadOwnership, "", "PW") \
    X(10138, IssuePluginEvent, "i32", "") \
    X(10139, IssuePluginEventAndData, "ptr i32", "") \
    X(10140, SetComputeBufferData, "i32 i64>S stream:S", "(P)") \
    X(10141, GetComputeBufferData, "i32 i64 ptr", "PW") \
    X(10142, SetComputeBufferCounterValue, "i32 i32", "") \
    X(10143, CopyComputeBufferCount, "i32 i32 i32", "") \
    X(10144, SetRandomWriteTargetTexture, "i32 i32", "") \
    X(10145, SetRandomWriteTargetBuffer, "i32 i32", "") \
    X(10146, ClearRandomWriteTargets, "", "") \
    X(10147, CreateComputeProgram, "ptr i64>S stream:S", "(P)") \
    X(10148, DestroyComputeProgram, "ptr", "") \
    X(10149, ResolveComputeProgramResources, "q40", "PW") \
    X(10150, CreateConstantBuffers, "i32>n *n{ptr}", "") \
    X(10151, DestroyConstantBuffers, "i32>n *n{ptr}", "") \
    X(10152, CreateComputeBuffer, "i32 i64 i64 i32", "") \
    X(10153, DestroyComputeBuffer, "i32", "") \
    X(10154, UpdateComputeConstantBuffers, "i32>n i32 *n{ptr i32 i32 i32} i64>S stream:S", "(P)") \
    X(10155, ReleaseComputeProgramData, "ptr", "") \
    X(10156, UpdateComputeResources, \
      "i32>a *a{i32 i32 i32} i32>b *b{i32} i32>c *c{i32 i32 r8} i32>d *d{i32 i32 i32 i32 r8}", "") \
    X(10157, DispatchComputeProgram, "ptr i32 i32 i32", "") \
    X(10158, DispatchComputeProgramIndirect, "ptr i32 i32", "") \
    X(10159, DrawNullGeometry, "i32 i32 i32", "") \
    X(10160, DrawNullGeometryIndirect, "i32 i32 i32", "") \
    X(10162, DestroyGpuProgram, "ptr", "") \
    X(10163, SetStereoTarget, "i32", "") \
    X(10164, SetStereoRenderingMode, "i32", "") \
    X(10165, SendVRDeviceCommand, "r8", "") \
    X(10168, RunAsyncRequests, "", "P") \
    X(10169, SetTextureName, "r8.4>L str:L", "") \
    X(10170, SetRenderSurfaceName, "q16.8>L str:L", "") \
    X(10171, SetBufferName, "q16.8>L str:L", "") \
    X(10172, SetGpuProgramName, "q16.8>L str:L", "") \
    X(10173, SetActiveDisplay, "i32", "P") \
    X(10174, AsyncResourceUpload, "i32 i32", "P") \
    X(10175, SyncAsyncResourceUpload, "i32 q16 i32", "PW") \
    X(10176, SetBackBufferColorDepthSurface, "ptr ptr", "P")

enum GfxCommand : int32_t
{
#define KAVEL_GFX_COMMAND_ENUM(id, name, schema, after) kGfxCmd_##name = id,
    KAVEL_GFX_COMMANDS(KAVEL_GFX_COMMAND_ENUM)
#undef KAVEL_GFX_COMMAND_ENUM
};

struct GfxCommandInfo
{
    int32_t id;
    const char* name;   // without the kGfxCmd_ prefix
    const char* schema; // payload after the id
    const char* after;  // "", "P", "(P)" or "PW"
};

// Null for an id that has no command.
const GfxCommandInfo* FindGfxCommand(int32_t id);
// Every command, in id order.
const GfxCommandInfo* GetGfxCommandTable(int32_t& count);
