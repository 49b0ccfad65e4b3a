/*
 * Draws an invisible triangle once with each stored shader variant, so that its programs are
 * applied and used before real rendering needs them. WarmUp sets up the frame, triangle and
 * matrices, then hands WarmUpVariant to WarmUpVariants, which finds the shader and pass for each
 * variant and calls it. A walk shares one pass context and one vertex chunk among its variants.
 */
#include "Runtime/Files/ShaderVariantCollection.h"

#include "Runtime/Files/GpuProgramParameterBlob.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"

#include <cstring>

namespace
{
// Resolved by graphics start-up before any warm-up runs.
StaticVertexFormat g_WarmUpVertexFormat(kWarmUpVertexChannels);
constexpr uint32_t kWarmUpVertexCount = 3;

// Owns the local pass context for the length of one collection's walk.
class WarmUpPassContextScope
{
public:
    explicit WarmUpPassContextScope(IShaderPassRuntime& runtime)
        : m_Runtime(runtime), m_Context(runtime.CreatePassContextFromGlobal())
    {
    }
    ~WarmUpPassContextScope() { m_Runtime.DestroyPassContext(m_Context); }
    // A copy would destroy the same context twice.
    WarmUpPassContextScope(const WarmUpPassContextScope&) = delete;
    WarmUpPassContextScope& operator=(const WarmUpPassContextScope&) = delete;
    ShaderPassContext* Get() const { return m_Context; }

private:
    IShaderPassRuntime& m_Runtime;
    ShaderPassContext* m_Context;
};

// The first usable sub-shader with a pass of the type decides: its pass, or
// null when that pass is not a normal one.
ShaderPass* FindWarmUpPass(IShaderPassRuntime& runtime, ParsedShader& shader, int32_t passType,
                           int32_t& subShaderIndex)
{
    const int32_t maximumLOD = runtime.GetMaximumShaderLOD();
    const int32_t subShaderCount = runtime.GetSubShaderCount(shader);
    for (int32_t s = 0; s < subShaderCount; ++s)
    {
        // With a maximum of 200, a sub-shader of level 300 is skipped and one of level 200 is
        // used.
        if (runtime.GetSubShaderLOD(shader, s) > maximumLOD)
            continue;
        const int32_t passCount = runtime.GetPassCount(shader, s);
        for (int32_t p = 0; p < passCount; ++p)
        {
            ShaderPass& pass = runtime.GetPass(shader, s, p);
            if (runtime.GetPassType(pass) != passType)
                continue;
            // Set even when the pass kind makes the result null; left untouched when no pass
            // matches.
            subShaderIndex = s;
            return runtime.GetPassKind(pass) == kShaderPassNormal ? &pass : nullptr;
        }
    }
    return nullptr;
}
} // namespace

KAVEL_IMPLEMENT_CLASS(ShaderVariantCollection)

ShaderVariantCollection::ShaderVariantCollection(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

// Runs at most once per collection. A call made without a device or shader runtime uses up that
// run, so both have to be in place first.
void ShaderVariantCollection::WarmUp()
{
    if (m_WarmedUp)
        return;
    m_WarmedUp = true; // stays set whatever happens below
    if (m_Shaders.empty())
        return;
    ShaderWarmUpDevice* device = GetShaderWarmUpDevice();
    if (device == nullptr)
        return; // no device: nothing can be drawn

    // Only a frame opened here is closed here; a frame the caller already began stays open.
    const bool openedFrame = !device->IsInsideFrame();
    if (openedFrame)
    {
        device->BeginFrame();
        if (!device->IsValidState())
        {
            // BeginFrame has already run, so it is paired with EndFrame even though nothing is
            // drawn.
            device->EndFrame();
            return;
        }
    }

    DynamicVBOChunkHandle chunk;
    // A null result skips the drawing but still reaches the EndFrame below.
    if (DynamicVBO* vbo = PrepareWarmUpTriangle(*device, chunk))
    {
        // Constructed before the ortho matrix replaces the current ones, and destroyed at the end
        // of this block, ahead of EndFrame.
        DeviceMatricesState savedMatrices(*device);
        LoadFullScreenOrthoMatrix(false, *device, -1.0f, 100.0f);
        WarmUpVariants(&WarmUpVariant, vbo, chunk);
    }

    if (openedFrame)
        device->EndFrame();
}

// Calls perVariant for each variant that has a usable pass. A shader that cannot be resolved, or a
// variant without a matching pass, is skipped and the walk goes on.
void ShaderVariantCollection::WarmUpVariants(PerVariantFunction perVariant, DynamicVBO* vbo,
                                             DynamicVBOChunkHandle& chunk)
{
    IShaderPassRuntime* runtime = GetIShaderPassRuntime();
    if (runtime == nullptr)
        return; // no shader runtime, no shaders to apply
    WarmUpPassContextScope context(*runtime);
    if (context.Get() == nullptr)
        return;

    for (auto& [shaderID, variants] : m_Shaders)
    {
        ParsedShader* shader = runtime->GetParsedShader(shaderID);
        if (shader == nullptr)
            continue;
        for (const ShaderVariant& variant : variants)
        {
            // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is above
            // the last type.
            if (static_cast<uint32_t>(variant.passType) > kLastShaderPassType)
                continue;
            int32_t subShaderIndex = -1;
            if (ShaderPass* pass = FindWarmUpPass(*runtime, *shader, variant.passType, subShaderIndex))
                perVariant(shaderID, *shader, subShaderIndex, *pass, variant, vbo, chunk, *context.Get());
        }
    }
}

// Fills and releases one chunk that all variants then draw. Null means there is nothing to draw
// with: the null renderer, or no chunk to be had.
DynamicVBO* PrepareWarmUpTriangle(ShaderWarmUpDevice& device, DynamicVBOChunkHandle& chunk)
{
    chunk = DynamicVBOChunkHandle();
    if (device.GetRenderer() == kGfxRendererNull)
        return nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    // Three vertices without indices; as a strip they make exactly one triangle.
    if (!vbo.GetChunk(kWarmUpVertexStride, kWarmUpVertexCount, 0, kPrimitiveTriangleStrip, &chunk))
        return nullptr;
    // All vertices at the origin: the triangle covers no pixel.
    std::memset(chunk.vbPtr, 0, kWarmUpVertexStride * kWarmUpVertexCount);
    // The vertices must be written before this call, which states how many were used: 3 vertices
    // and 0 indices.
    vbo.ReleaseChunk(chunk, kWarmUpVertexCount, 0);
    return &vbo;
}

void WarmUpVariant(InstanceID shaderID, ParsedShader& shader, int32_t /*subShaderIndex*/, ShaderPass& pass,
                   const ShaderVariant& variant, DynamicVBO* vbo, DynamicVBOChunkHandle& chunk,
                   ShaderPassContext& context)
{
    IShaderPassRuntime* runtime = GetIShaderPassRuntime();
    if (runtime == nullptr || vbo == nullptr)
        return;
    // The context is shared by the whole walk, so each variant sets its own keywords before
    // ApplyPass reads them.
    runtime->SetPassContextKeywords(context, variant.keywords);
    const GpuProgramChannelBindings* channels = runtime->ApplyPass(pass, 0, shader, context, shaderID, 0);
    VertexFormat* format = g_WarmUpVertexFormat.GetVertexFormat();
    const VertexFormatQueries* formats = GetVertexFormatQueries();
    // The pass is already applied at this point; a null here only leaves out the draw.
    if (channels == nullptr || format == nullptr || formats == nullptr)
        return;
    VertexDeclaration* declaration = formats->getVertexDeclaration(*format, channels->sourceMask);
    // The device takes its own record of the same bindings.
    ShaderChannelBindings bindings;
    // Inputs are the program's side (target) and channels the vertex data's side (source), so the
    // two masks must not be exchanged.
    bindings.inputMask = channels->targetMask;
    bindings.channelMask = channels->sourceMask;
    // Each input gets the channel that feeds it: if sourceForTarget[2] is 5, input 2 reads channel
    // 5. Values are narrowed to int8_t and have to fit it.
    for (int input = 0; input < ShaderChannelBindings::kInputCount; ++input)
        bindings.channelForInput[input] = static_cast<int8_t>(channels->sourceForTarget[input]);
    vbo->DrawChunk(chunk, bindings, formats->getAvailableChannels(*format), declaration, nullptr, 0);
}

// A collection listed twice is warmed once, because WarmUp remembers its run. With a count of 0
// the pointer is not read.
void WarmUpPreloadedShaders(const PPtr<ShaderVariantCollection>* collections, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        // Id 0 gives nothing; otherwise the live object, else a load.
        if (ShaderVariantCollection* collection = collections[i])
            collection->WarmUp();
    }
}
