/*
 * Plays back a recorded stream of rendering commands, each an ID followed by fixed arguments and
 * sometimes a property block or array. Prepare walks the stream first, turns instance IDs into
 * pointers that it writes into slots among the arguments, fills render nodes and retains material
 * data. Execute walks the same stream again and draws from those slots, so it needs a Prepare
 * before it. ReleaseAfterRender then gives back the temporaries and material references.
 * ExecuteProperties applies just the shader property effects, and the event lists keep
 * reference-counted buffers per event and run these steps over them in list order.
 */
#include "Runtime/Camera/RenderingCommandBuffer.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/PerObjectRenderState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/TexturePropertyValue.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace
{
// Argument bytes of each command's fixed part, and whether its arguments
// start on 8 bytes.
constexpr uint32_t kCommandArgumentBytes[kRenderCommandCount] = {40, 104, 104, 104, 32, 272, 64, 28, 40, 4,
                                                                 8,  20,  68,  24,  8,  8,   8,  24, 16};
// The commands marked here carry 8-byte values such as pointer slots, so their argument offsets
// are counted from an 8-byte boundary of the stream.
constexpr bool kCommandAligned8[kRenderCommandCount] = {true,  true,  true,  true,  true,  true,  true,
                                                        false, true,  false, false, false, false, true,
                                                        false, false, false, true,  true};
// The id reported as the previous one before the first command.
constexpr int32_t kNoPreviousCommand = 19;
constexpr int32_t kShadowMapFormat = 3;

// Works for a multiple that is not a power of two as well: RoundUp(5, 4) is 8 and RoundUp(8, 4)
// stays 8.
size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The copy avoids a misaligned access, since a command may start on any multiple of 4. T must be
// trivially copyable.
template <class T> T ReadAt(const uint8_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

template <class T> void WriteAt(uint8_t* at, const T& value)
{
    std::memcpy(at, &value, sizeof value);
}

// Reads just the first sizeof(T*) bytes of the slot, the same bytes that WriteSlot copies the
// pointer into.
template <class T> T* ReadSlot(const uint8_t* at)
{
    return ReadAt<T*>(at);
}

// A slot is 8 bytes wide whatever the pointer size, so the argument offsets are the same on 32-bit
// and 64-bit builds. The bytes a short pointer leaves over are written as zero.
void WriteSlot(uint8_t* at, const void* pointer)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &pointer, sizeof pointer);
    WriteAt(at, bits);
}

// A reference takes 12 bytes. Its first 4 are the instance ID, which Prepare also reads on their
// own when it looks up a target.
RenderTargetRef ReadRef(const uint8_t* at)
{
    return {ReadAt<int32_t>(at), ReadAt<int32_t>(at + 4), ReadAt<int32_t>(at + 8)};
}

// Gives null for ID 0, for an ID without an object and for an object of another class. The class
// check is what makes the static_cast valid, because the ID comes from the stream.
template <class T> T* FindObject(int32_t instanceID)
{
    Object* object = instanceID != 0 ? Object::IDToPointer(instanceID) : nullptr;
    return object != nullptr && object->IsDerivedFrom(T::kClassID) ? static_cast<T*>(object) : nullptr;
}

// Bytes of one value of each property type in a flat sheet.
constexpr uint32_t kPropertyValueBytes[kShaderPropTypeCount] = {4, 16, 64, sizeof(TexturePropertyValue),
                                                                sizeof(ComputeBufferID)};

// Whether a flat property block is a sheet whose arrays and values all lie
// inside it: the block comes from the stream and may be anything.
bool IsValidPropertyBlock(const uint8_t* block, size_t size)
{
    // The block is laid out as this table of type starts, then two arrays of one 4-byte entry per
    // property, then the values, with 8 bytes left after them. Properties of type t have the
    // indices from typeStart[t] up to, but not including, typeStart[t + 1].
    int32_t typeStart[kShaderPropTypeCount + 1];
    constexpr size_t kHeader = sizeof typeStart;
    if (size < kHeader + 8)
        return false;
    std::memcpy(typeStart, block, kHeader);
    // A first start of zero and starts that never decrease together prove that the total is not
    // negative and that each index in the loops below lies under it.
    if (typeStart[0] != 0)
        return false;
    for (int32_t t = 0; t < kShaderPropTypeCount; ++t)
        if (typeStart[t + 1] < typeStart[t])
            return false;
    const size_t count = static_cast<size_t>(typeStart[kShaderPropTypeCount]);
    // Dividing the room left, instead of multiplying the count, cannot overflow. The size check
    // above keeps the subtraction from wrapping.
    if (count > (size - kHeader - 8) / 8)
        return false;
    // For example, a block of 100 bytes with a 24-byte header and 3 properties has 100 - 24 - 24 -
    // 8 = 44 value bytes.
    const size_t valueBytes = size - kHeader - count * 8 - 8;
    const uint8_t* descs = block + kHeader + count * 4;
    const uint8_t* values = descs + count * 4;
    for (int32_t t = 0; t < kShaderPropTypeCount; ++t)
        for (int32_t i = typeStart[t]; i < typeStart[t + 1]; ++i)
        {
            const uint32_t desc = ReadAt<uint32_t>(descs + size_t(i) * 4);
            const size_t offset = desc & kShaderPropOffsetMask;
            // An array property has more than one element, so its whole extent is measured and not
            // just its first value.
            const size_t bytes = size_t(ShaderPropertySheet::GetDescElementCount(desc)) * kPropertyValueBytes[t];
            // The offset is compared with valueBytes before it is subtracted, since the unsigned
            // difference would wrap otherwise. With 44 value bytes, a vector at offset 40 needs 16
            // bytes where 4 remain and is refused.
            if (offset % 4 != 0 || offset > valueBytes || bytes > valueBytes - offset)
                return false;
            if (t != kShaderPropertyTexture)
                continue;
            // A texture value names companion properties by their index in this same sheet. An
            // index of -1 is accepted as no companion, and any other must be below the property
            // count.
            const auto texture = ReadAt<TexturePropertyValue>(values + offset);
            for (int32_t companion : {texture.scaleOffsetIndex, texture.texelSizeIndex, texture.hdrDecodeIndex})
                if (companion < -1 || companion >= int32_t(count))
                    return false;
        }
    return true;
}

// One command of the stream: its id, where its arguments start, where its
// variable part (property block or array) starts and how long it is.
struct StreamCommand
{
    // Stays -1 when the stream ends before a whole ID could be read.
    int32_t id;
    // Points into the stream itself, not at a copy: what Prepare writes through it is what Execute
    // reads later. Resizing the stream makes it dangle.
    uint8_t* args;
    // Set even when variableBytes is 0, and may then point just past the stream, so test the
    // length before reading.
    uint8_t* variable;
    size_t variableBytes;
};

// Keeps the regular end of a stream apart from the two ways of failing, which are logged with
// different texts.
enum class StreamStep
{
    kCommand,
    // Given just when the position has reached the size; a few stray bytes after the last command
    // count as malformed instead.
    kEnd,
    kUnknown,
    kMalformed,
};

// Reads the command at `position` and moves past it. Every count and size
// is checked against the stream before the command may be used.
StreamStep NextCommand(dynamic_array<uint8_t>& stream, size_t& position, StreamCommand& out)
{
    // Commands start on a multiple of 4 counted from the start of the stream, so a command ending
    // at 41 is followed by one at 44.
    const size_t size = stream.size();
    if (position >= size)
        return StreamStep::kEnd;
    const size_t start = RoundUp(position, 4);
    out.id = -1;
    // The first test must come before the subtraction. With position 9 in a stream of 10 bytes,
    // start is 12 and size - start would wrap to a huge value.
    if (start > size || size - start < 4)
        return StreamStep::kMalformed;
    uint8_t* data = stream.data();
    out.id = ReadAt<int32_t>(data + start);
    if (out.id < 0 || out.id >= kRenderCommandCount)
        return StreamStep::kUnknown;
    // The padding depends on where the ID lies: an ID at 8 has its aligned arguments at 16, after
    // 4 bytes of padding, while an ID at 12 has them at 16 with none.
    const size_t args = kCommandAligned8[out.id] ? RoundUp(start + 4, 8) : start + 4;
    const size_t fixed = kCommandArgumentBytes[out.id];
    if (args > size || size - args < fixed)
        return StreamStep::kMalformed;
    out.args = data + args;
    size_t end = args + fixed;
    out.variable = data + end;
    out.variableBytes = 0;
    switch (out.id)
    {
    case kRenderCommandDrawMesh:
    case kRenderCommandDrawProcedural:
    case kRenderCommandDrawProceduralIndirect:
    {
        // The length of the property block is itself a fixed argument, at 76 for a mesh and at 84
        // for the procedural draws. Zero or a negative length means that the draw has no block.
        const int32_t blockSize = ReadAt<int32_t>(out.args + (out.id == kRenderCommandDrawMesh ? 76 : 84));
        if (blockSize > 0)
        {
            // The stream pads the block to a multiple of 4, but the command reports its real
            // length: a block of 30 bytes moves the position by 32 and leaves variableBytes at 30.
            const size_t rounded = RoundUp(size_t(blockSize), 4);
            if (size - end < rounded)
                return StreamStep::kMalformed;
            out.variableBytes = size_t(blockSize);
            end += rounded;
        }
        break;
    }
    case kRenderCommandSetRenderTargetMulti:
    {
        const int32_t colors = ReadAt<int32_t>(out.args);
        // The fixed part has room for eight colors: instance IDs from 4, types from 36, names from
        // 68, texture slots from 128 and surface slots from 200. A ninth would run into the next
        // array, so the count has to be checked here, before Prepare writes slots by it.
        if (colors < 1 || colors > 8)
            return StreamStep::kMalformed;
        break;
    }
    case kRenderCommandSetFloatArrayProperty:
    case kRenderCommandSetVectorArrayProperty:
    case kRenderCommandSetMatrixArrayProperty:
    {
        // The fixed part is the name and this count, 8 bytes, and the elements follow directly.
        // Three matrices take 3 * 64 = 192 bytes.
        const int32_t count = ReadAt<int32_t>(out.args + 4);
        const size_t element = out.id == kRenderCommandSetFloatArrayProperty    ? 4
                               : out.id == kRenderCommandSetVectorArrayProperty ? 16
                                                                                : 64;
        // The division keeps a huge count from overflowing the product. A count of zero is
        // accepted and leaves an empty array.
        if (count < 0 || size_t(count) > (size - end) / element)
            return StreamStep::kMalformed;
        out.variableBytes = size_t(count) * element;
        end += out.variableBytes;
        break;
    }
    default:
        break;
    }
    // The position moves just on success. After a failure the start of the next command is
    // unknown, so the caller has to stop instead of trying again.
    position = end;
    return StreamStep::kCommand;
}

// Logs the end of a buffer's stream that cannot be read any further.
void LogStreamStop(StreamStep step, int32_t id, int32_t previous, const std::string& name)
{
    // A long buffer name is cut off by snprintf and cannot overrun the text.
    char text[512];
    if (step == StreamStep::kUnknown)
        std::snprintf(text, sizeof text, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s",
                      int(id), int(previous), name.c_str());
    else
        std::snprintf(text, sizeof text, "Malformed RenderingCommandBuffer command: %d in %s", int(id), name.c_str());
    LogMessageOnce(text, kLogModeError);
}

// Walks the commands of a stream, stopping with the logged error at the
// first one that cannot be read. The node count says how many draws of
// renderers and meshes the stream holds; one more does not fit.
template <class Visit>
void ForEachCommand(dynamic_array<uint8_t>& stream, const std::string& name, int32_t nodeCount, Visit visit)
{
    size_t position = 0;
    // The previous ID is reported with an unknown one, because a command whose length was
    // misjudged often shows up as a bad ID after it.
    int32_t previous = kNoPreviousCommand;
    int32_t draws = 0;
    StreamCommand command;
    for (;;)
    {
        StreamStep step = NextCommand(stream, position, command);
        if (step == StreamStep::kEnd)
            return;
        // Renderer and mesh draws take one render node each, while the procedural draws take none
        // and are not counted. With a node count of 2, the third such draw ends the walk before
        // the visitor sees it, which bounds the nodes that Prepare can fill.
        if (step == StreamStep::kCommand &&
            (command.id == kRenderCommandDrawRenderer || command.id == kRenderCommandDrawMesh) && ++draws > nodeCount)
            step = StreamStep::kMalformed;
        // A visitor returns false when the arguments turn out to be unusable, such as an invalid
        // property block. A command it merely skips must return true, or the rest of the stream
        // would be lost.
        if (step != StreamStep::kCommand || !visit(command))
        {
            // When the visitor refused the command, the step still says kCommand and is turned
            // into kMalformed, so that the log names the right failure.
            LogStreamStop(step == StreamStep::kCommand ? StreamStep::kMalformed : step, command.id, previous, name);
            return;
        }
        previous = command.id;
    }
}

void LogInvalidPass(const char* command, int32_t pass)
{
    char text[160];
    std::snprintf(text, sizeof text, "RenderingCommandBuffer: invalid pass index %i in %s", int(pass), command);
    LogMessageOnce(text, kLogModeError);
}

// The passes a draw command runs: every pass for -1, else the one pass
// when it exists (else logged, none).
bool DrawPassRange(const Shadeform::SubShader& subShader, int32_t pass, const char* command, int32_t& first,
                   int32_t& end)
{
    // The result is a half-open range. With 4 passes, -1 gives 0 to 4, pass 2 gives 2 to 3, and
    // pass 4 is logged and gives no range.
    const int32_t count = subShader.GetPassCount();
    if (pass == -1)
    {
        first = 0;
        end = count;
        return true;
    }
    if (pass < 0 || pass >= count)
    {
        LogInvalidPass(command, pass);
        return false;
    }
    first = pass;
    end = pass + 1;
    return true;
}

// Applies the passes of a draw command's material and calls `draw` after
// each pass with the channels it gave (null when it gave none).
template <class Draw>
void RunDrawPasses(ShaderPassContext& passContext, Shader* shader, const SharedMaterialData& data, int32_t pass,
                   const char* command, Draw draw)
{
    // A retained material may still have a null shader, when neither it nor the default material
    // has one. That draw ends here without a message.
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int32_t subShaderIndex = shader != nullptr ? shader->GetActiveSubShaderIndex() : -1;
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    int32_t first = 0;
    int32_t end = 0;
    if (!DrawPassRange(subShader, pass, command, first, end))
        return;
    // Lives until the function returns, so the passes of the loop are all applied under the
    // material's keywords.
    const PassContextKeywordsScope keywords(passContext, data.keywords);
    for (int32_t p = first; p < end; ++p)
    {
        // The state and property values come from the retained shared data and not from the
        // Material, which this function does not touch.
        const ShaderChannelBindings* channels =
            subShader.GetPass(p).ApplyPass(static_cast<int32_t>(data.stateHash), &data.properties, passContext,
                                           shader->GetInstanceID(), subShaderIndex, nullptr, nullptr);
        draw(channels);
    }
}

// The targets a buffer found bound, put back when it changed them.
struct SavedTargets
{
    // Clipped to the length of the arrays below, which the loops in the constructor and in Restore
    // rely on.
    int32_t count = 0;
    RenderSurfaceHandle colors[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderTexture* textures[RenderTargetSetup::kMaxColorSurfaces] = {};
    RenderSurfaceHandle depth = nullptr;
    int32_t face = -1;

    // Must be constructed before the first command runs, since it reads whatever the device has
    // bound at that moment.
    explicit SavedTargets(GfxDevice& device)
    {
        count = std::min(device.GetActiveRenderTargetCount(), int32_t(RenderTargetSetup::kMaxColorSurfaces));
        for (int32_t i = 0; i < count; ++i)
        {
            colors[i] = device.GetActiveRenderColorSurface(i);
            // SetActive wants the render textures beside their surfaces, so they are looked up
            // now, while the surfaces are still bound.
            textures[i] = RenderTexture::FindForSurface(colors[i]);
        }
        depth = device.GetActiveRenderDepthSurface();
        face = device.GetCubemapFace();
    }
    // Goes through RenderTexture::SetActive and not straight to the device, the same way the
    // commands change the targets.
    void Restore()
    {
        RenderTargetSetup setup;
        setup.colorCount = count;
        for (int32_t i = 0; i < count; ++i)
            setup.color[i] = colors[i];
        setup.depth = depth;
        setup.cubemapFace = face;
        RenderTexture::SetActive(setup, textures, count, 0);
    }
};
} // namespace

// ---- The buffer --------------------------------------------------------------------------------

RenderingCommandBuffer::RenderingCommandBuffer(const std::string& name)
    : m_Stream(kMemRenderer), m_Temporaries(kMemRenderer), m_RetainedMaterials(kMemRenderer), m_Name(name)
{
}

// Covers a buffer that is destroyed after a Prepare but before its release; otherwise the pool
// textures and the material references would stay taken.
RenderingCommandBuffer::~RenderingCommandBuffer()
{
    ReleaseAfterRender();
}

// The texture is both input and output: the caller passes what Prepare found by instance ID, and
// it is kept when the reference has no name. True with a null texture is a valid result, which
// callers such as the multi-target command take as the back buffer. False means a named or
// built-in target is missing and the caller should skip its work.
bool RenderingCommandBuffer::ResolveRenderTarget(int32_t type, const int32_t* nameID, const char* use,
                                                 RenderTexture*& texture)
{
    // Type 1 is the target active at this moment, so the answer depends on the commands executed
    // before.
    if (type == 1)
    {
        texture = RenderTexture::GetActive(0);
        return true;
    }
    char text[512];
    if (type >= 2 && type < kCommandBufferBuiltinTextureCount)
    {
        // Read from the table that Prepare filled from the current camera. Type 2 may be null
        // without a warning; the types above it may not.
        texture = m_BuiltinTextures[type];
        if (texture != nullptr || type == 2)
            return true;
        std::snprintf(text, sizeof text,
                      "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", int(type),
                      m_Name.c_str(), use);
        LogMessageOnce(text, kLogModeWarningWithLocation);
        return false;
    }
    // The remaining types go by name. Without a name, or with -1, there is nothing to look up and
    // the caller's texture stands.
    const int32_t name = nameID != nullptr ? *nameID : -1;
    if (name == -1)
        return true;
    // The first entry with this name and a texture wins. Entries whose texture could not be had
    // are passed over, so such a name ends in the warning below.
    for (const TemporaryTexture& temporary : m_Temporaries)
        if (temporary.nameID == name && temporary.texture != nullptr)
        {
            texture = temporary.texture;
            return true;
        }
    // Clears the caller's value, so that a failed lookup does not leave an unrelated texture
    // behind.
    texture = nullptr;
    FastPropertyName property;
    property.index = name;
    std::snprintf(text, sizeof text, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
                  property.GetName(), m_Name.c_str(), use);
    LogMessageOnce(text, kLogModeWarningWithLocation);
    return false;
}

// Writes the shader at slots and the shared data at slots + 8. Both are written on success and on
// failure, so bytes that came with the stream are not taken for pointers. Execution treats a null
// data slot as a command to skip, or for a blit as one without a material.
bool RenderingCommandBuffer::RetainMaterial(int32_t materialID, uint8_t* slots)
{
    Material* material = FindObject<Material>(materialID);
    Shader* shader = nullptr;
    SharedMaterialData* data = nullptr;
    if (material != nullptr)
    {
        shader = material->GetShader();
        // A material without a shader draws with the shader of the default material, but keeps its
        // own data.
        if (shader == nullptr)
            if (Material* fallback = Material::GetDefaultMaterial())
                shader = fallback->GetShader();
        data = material->AcquireSharedMaterialData();
        // The list owns the reference just acquired. It keeps the data behind the raw pointer in
        // the slot alive until ReleaseAfterRender.
        if (data != nullptr)
            m_RetainedMaterials.push_back(data);
    }
    WriteSlot(slots, data != nullptr ? shader : nullptr);
    WriteSlot(slots + 8, data);
    return data != nullptr;
}

// The arguments are the renderer ID at 0, the material ID at 4, 16-bit submesh and pass at 8 and
// 10, and the results of this method: shader at 16, data at 24 and node index at 32.
void RenderingCommandBuffer::PrepareDrawRenderer(uint8_t* args, uint32_t& nextNode, RenderNodeQueue& queue)
{
    Renderer* renderer = FindObject<Renderer>(ReadAt<int32_t>(args));
    const bool found = renderer != nullptr && FindObject<Material>(ReadAt<int32_t>(args + 4)) != nullptr;
    // RetainMaterial is not reached when an object is missing, so the slots it would have written
    // are cleared by hand here.
    if (!found || !RetainMaterial(ReadAt<int32_t>(args + 4), args + 16))
    {
        WriteSlot(args + 16, nullptr);
        WriteSlot(args + 24, nullptr);
        return;
    }
    BaseRenderer& base = *renderer;
    base.InvokeRendererTypeCallbacks();
    PerThreadPageAllocator scratch(queue.GetPageAllocator());
    const RenderNodeFillItem item = {&base, 0.0f, nextNode, &scratch};
    // On -1 the node number is not used up and the next draw fills the same node. The material
    // reference stays in the list and is released with the others.
    if (base.FillRenderNode(queue, item) == -1)
    {
        // Nothing to draw: execution skips a command without material data.
        WriteSlot(args + 24, nullptr);
        return;
    }
    // Replaces the index that came with the stream; execution finds the node by this number.
    WriteAt<int32_t>(args + 32, int32_t(nextNode));
    ++nextNode;
}

// The arguments are the world matrix at 0, mesh and material IDs at 64 and 68, 16-bit submesh and
// pass at 72 and 74 and the block length at 76. This method adds the shader at 80, the data at 88
// and the node index at 96.
void RenderingCommandBuffer::PrepareDrawMesh(uint8_t* args, uint32_t& nextNode, RenderNodeQueue& queue)
{
    Mesh* mesh = FindObject<Mesh>(ReadAt<int32_t>(args + 64));
    const bool found = mesh != nullptr && FindObject<Material>(ReadAt<int32_t>(args + 68)) != nullptr;
    if (!found || !RetainMaterial(ReadAt<int32_t>(args + 68), args + 80))
    {
        WriteSlot(args + 80, nullptr);
        WriteSlot(args + 88, nullptr);
        return;
    }
    // Has to happen before Fill below, which takes the mesh's rendering data into the node.
    if (mesh->IsDirty())
        mesh->CreateMesh();
    PerThreadPageAllocator scratch(queue.GetPageAllocator());
    // The node data lives in the queue's page memory, so it is built with placement new and not
    // deleted here. Without memory the null data slot makes execution skip the draw.
    void* memory = AllocateFromScratch(scratch, static_cast<int32_t>(sizeof(MeshRenderingNodeData)));
    if (memory == nullptr)
    {
        WriteSlot(args + 88, nullptr);
        return;
    }
    auto* data = new (memory) MeshRenderingNodeData();
    data->Fill(*mesh, nullptr, 0);
    RenderNode& node = queue.GetNode(nextNode);
    // Replaces the type bits and keeps the others, which relies on Prepare having zeroed the node.
    node.flags = (node.flags & ~uint32_t(kRendererTypeMask)) | kRendererMesh;
    node.meshSortID = mesh->GetMeshID();
    node.customData = data;
    node.drawCallback = &DrawMeshNode;
    node.alternativeDrawCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.cleanupCallback = &CleanupMeshNode;
    node.customProperties = nullptr;
    // The node carries no materials of its own: the shader and data in the command's slots are
    // applied before the node is drawn.
    node.materialCount = 0;
    node.materials = nullptr;
    node.worldMatrix = ReadAt<Matrix4x4f>(args);
    node.transformType = 1;
    WriteAt<int32_t>(args + 96, int32_t(nextNode));
    ++nextNode;
}

// Changes the stream in place and must run before Execute in the same frame. Commands are resolved
// in stream order, so a temporary is known by name just to the commands after the one that
// requests it.
void RenderingCommandBuffer::Prepare(ShaderPassContext&, RenderNodeQueue& queue)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    for (int32_t i = 0; i < kCommandBufferBuiltinTextureCount; ++i)
        m_BuiltinTextures[i] = camera != nullptr ? camera->GetBuiltinRenderTexture(i) : nullptr;

    // The nodes of this buffer's draws follow the queue's own, zeroed until filled.
    const uint32_t firstNode = queue.GetNodeCount();
    // No stream holds more draws than fit in it, whatever count came with it.
    constexpr size_t kSmallestDrawBytes = 48;
    // A stream of 480 bytes reserves at most 10 nodes, even when the node count says 1000, so a
    // wrong count cannot cause a huge allocation.
    const size_t fitting = m_Stream.size() / kSmallestDrawBytes;
    const uint32_t reserved = m_NodeCount > 0 ? uint32_t(std::min(size_t(m_NodeCount), fitting)) : 0u;
    if (reserved > 0)
    {
        dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
        // The array may already be longer than the nodes in use, so it is grown when needed and
        // not shrunk.
        if (nodes.size() < firstNode + reserved)
            nodes.resize_uninitialized(firstNode + reserved);
        // New elements are uninitialized and reused ones hold old nodes. Zeroing also leaves
        // harmless empty nodes for reserved draws that are skipped later.
        std::memset(static_cast<void*>(nodes.data() + firstNode), 0, sizeof(RenderNode) * reserved);
        // The second argument is the count after the job nodes, not the total. With 12 nodes, 10
        // of them from jobs, and 3 reserved, it becomes 15 - 10 = 5.
        queue.SetNodeCounts(queue.GetJobNodeCount(), firstNode + reserved - queue.GetJobNodeCount());
    }
    uint32_t nextNode = firstNode;

    ForEachCommand(
        m_Stream, m_Name, m_NodeCount,
        [&](const StreamCommand& command)
        {
            uint8_t* args = command.args;
            switch (command.id)
            {
            case kRenderCommandDrawRenderer:
            case kRenderCommandDrawMesh:
                if (command.id == kRenderCommandDrawRenderer)
                    PrepareDrawRenderer(args, nextNode, queue);
                else
                    PrepareDrawMesh(args, nextNode, queue);
                return true;
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
                // Procedural draws need no node, just the shader at 88 and the data at 96. The
                // result can be ignored, because a failure leaves the data slot null.
                RetainMaterial(ReadAt<int32_t>(args + 64), args + 88);
                return true;
            case kRenderCommandSetRenderTarget:
                // Null is stored for a target given by type or name; execution resolves those,
                // since they depend on the state at that point.
                WriteSlot(args + 24, FindObject<RenderTexture>(ReadAt<int32_t>(args)));
                return true;
            case kRenderCommandSetTextureProperty:
                WriteSlot(args + 16, FindObject<Texture>(ReadAt<int32_t>(args + 4)));
                return true;
            case kRenderCommandSetShadowMapSampling:
                WriteSlot(args + 16, FindObject<RenderTexture>(ReadAt<int32_t>(args)));
                return true;
            case kRenderCommandSetRenderTargetMulti:
            {
                const int32_t colors = ReadAt<int32_t>(args);
                // Color textures go from the IDs at 4 into the slots at 128, and depth from the ID
                // at 100 into the slot at 192. NextCommand has limited the count to eight.
                for (int32_t i = 0; i < colors; ++i)
                    WriteSlot(args + 128 + 8 * i, FindObject<RenderTexture>(ReadAt<int32_t>(args + 4 + 4 * i)));
                WriteSlot(args + 192, FindObject<RenderTexture>(ReadAt<int32_t>(args + 100)));
                return true;
            }
            case kRenderCommandBlit:
            {
                // A blit has its source reference at 0, destination at 12, material ID at 24,
                // 16-bit pass at 28, and slots for source, destination, shader and data at 32, 40,
                // 48 and 56.
                const RenderTargetRef source = ReadRef(args);
                Texture* sourceTexture = FindObject<Texture>(source.instanceID);
                // The active target as a source is left null here, because the commands before
                // this one have not been executed and may still change it.
                if (sourceTexture == nullptr && source.type != 1)
                {
                    RenderTexture* resolved = nullptr;
                    ResolveRenderTarget(source.type, &source.nameID, "Blit source", resolved);
                    sourceTexture = resolved;
                }
                Material* material = FindObject<Material>(ReadAt<int32_t>(args + 24));
                // Comes before RetainMaterial, which acquires the material data that the blit is
                // executed with.
                if (sourceTexture != nullptr)
                    SetMainTextureForBlit(material, sourceTexture);
                WriteSlot(args + 32, sourceTexture);
                WriteSlot(args + 40, FindObject<RenderTexture>(ReadAt<int32_t>(args + 12)));
                RetainMaterial(ReadAt<int32_t>(args + 24), args + 48);
                return true;
            }
            case kRenderCommandGetTemporaryTexture:
            {
                TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
                if (pool == nullptr)
                    return true;
                const int32_t depthBits = ReadAt<int32_t>(args + 16);
                // For example, 0 bits give no depth, 16 give the 16-bit format, and 24 or 32 both
                // give the 24-bit format with stencil.
                const int32_t depthFormat = depthBits <= 0 ? kRTDepthNone : depthBits <= 16 ? kRTDepth16
                                                                                             : kRTDepth24Stencil;
                RenderTexture* texture =
                    pool->Get(ReadAt<int32_t>(args + 4), ReadAt<int32_t>(args + 8), depthFormat,
                              ResolveRenderTextureFormat(ReadAt<int32_t>(args + 12)), 0, ReadAt<int32_t>(args + 24),
                              0, ReadAt<int32_t>(args + 28));
                if (texture != nullptr)
                    texture->SetFilterMode(ReadAt<int32_t>(args + 20));
                // Recorded even when the pool gave no texture; the lookup by name skips such an
                // entry and warns at the command that uses it.
                m_Temporaries.push_back({ReadAt<int32_t>(args), texture});
                // Execution starts its lookup from this slot: never from bytes the stream brought.
                WriteSlot(args + 32, nullptr);
                return true;
            }
            default:
                return true;
            }
        });
}

// Draws from the slots Prepare filled and resolves again what depends on the active target. A null
// slot skips one command, while a visitor returning false ends the whole stream. The state changed
// on the way is put back after the walk.
void RenderingCommandBuffer::Execute(ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    GfxDevice* device = GetGfxDevice();
    if (m_Stream.empty() || device == nullptr)
        return;
    ShaderWarmUpDeviceAdapter adapter(*device);
    const DeviceMatricesState matrices(adapter);
    // Taken before the walk, as the commands below replace the bound targets.
    SavedTargets saved(*device);
    // The context is shared with the code around this buffer, so the flag found here is kept and
    // written back at the end.
    const bool stencil = passContext.m_ApplyStencilState;
    passContext.m_ApplyStencilState = true;
    bool targetsChanged = false;
    RenderTexture* shadowMap = nullptr;
    int32_t shadowMapFilter = 0;
    ShaderPropertySheet block(kMemTempAlloc);

    // The per-draw values of a draw command's property block, or none.
    auto readBlock = [&](const StreamCommand& command)
    {
        // A draw without a block leaves the sheet as an earlier draw filled it. This is why the
        // draws below test variableBytes before they use it.
        if (command.variableBytes == 0)
            return true;
        // Adopting comes after the check, because the sheet trusts the offsets in the block.
        if (!IsValidPropertyBlock(command.variable, command.variableBytes))
            return false;
        block.AdoptFlattened(command.variable, command.variableBytes);
        return true;
    };

    ForEachCommand(
        m_Stream, m_Name, m_NodeCount,
        [&](const StreamCommand& command)
        {
            uint8_t* args = command.args;
            switch (command.id)
            {
            case kRenderCommandDrawRenderer:
            case kRenderCommandDrawMesh:
            {
                const bool mesh = command.id == kRenderCommandDrawMesh;
                // Null when Prepare found no object, no material data or nothing to draw; such a
                // draw is passed over without ending the stream.
                const SharedMaterialData* data = ReadSlot<SharedMaterialData>(args + (mesh ? 88 : 24));
                if (data == nullptr)
                    return true;
                const int32_t nodeIndex = ReadAt<int32_t>(args + (mesh ? 96 : 32));
                // The slot lies in the stream, so the index is checked again against the queue
                // passed to this call.
                if (nodeIndex < 0 || uint32_t(nodeIndex) >= queue.GetNodeCount())
                    return false;
                if (mesh && !readBlock(command))
                    return false;
                const RenderNode& node = queue.GetNode(uint32_t(nodeIndex));
                // Set before the passes are applied, once for the whole draw, as the passes share
                // the matrix.
                SetupObjectMatrix(node.worldMatrix, node.transformType);
                // Both are signed 16-bit values, so a stored pass of -1 widens to -1 and still
                // means every pass.
                const int32_t subMesh = ReadAt<int16_t>(args + (mesh ? 72 : 8));
                const int32_t pass = ReadAt<int16_t>(args + (mesh ? 74 : 10));
                RunDrawPasses(passContext, ReadSlot<Shader>(args + (mesh ? 80 : 16)), *data, pass,
                              mesh ? "DrawMesh" : "DrawRenderer",
                              [&](const ShaderChannelBindings* channels)
                              {
                                  // No channels means that the pass was not set up for drawing, so
                                  // this pass is left out and the next one is still tried.
                                  if (channels == nullptr)
                                      return;
                                  if (mesh)
                                  {
                                      // Set after each pass is applied, so that the values of this
                                      // draw come on top of the material's.
                                      if (command.variableBytes > 0)
                                          device->SetShaderPropertiesCopied(block);
                                      // A mesh draw calls its function directly, while a renderer
                                      // draw goes through the callback its own type put into the
                                      // node, which may be null.
                                      DrawMeshNode(queue, uint32_t(nodeIndex), channels, subMesh);
                                  }
                                  else if (node.drawCallback != nullptr)
                                      node.drawCallback(queue, uint32_t(nodeIndex), channels, subMesh);
                              });
                return true;
            }
            case kRenderCommandDrawProcedural:
            case kRenderCommandDrawProceduralIndirect:
            {
                const SharedMaterialData* data = ReadSlot<SharedMaterialData>(args + 96);
                if (data == nullptr)
                    return true;
                if (!readBlock(command))
                    return false;
                SetupObjectMatrix(ReadAt<Matrix4x4f>(args), 1);
                const bool indirect = command.id == kRenderCommandDrawProceduralIndirect;
                const auto topology = static_cast<GfxPrimitiveType>(ReadAt<int32_t>(args + 72));
                RunDrawPasses(passContext, ReadSlot<Shader>(args + 88), *data, ReadAt<int32_t>(args + 68),
                              indirect ? "DrawProceduralIndirect" : "DrawProcedural",
                              [&](const ShaderChannelBindings*)
                              {
                                  if (command.variableBytes > 0)
                                      device->SetShaderPropertiesCopied(block);
                                  // The same 8 bytes mean different things: a buffer ID and an
                                  // unsigned value for an indirect draw, two signed counts
                                  // otherwise.
                                  if (indirect)
                                      DrawProceduralIndirect(topology, ReadAt<ComputeBufferID>(args + 76),
                                                             ReadAt<uint32_t>(args + 80));
                                  else
                                      DrawProcedural(topology, ReadAt<int32_t>(args + 76), ReadAt<int32_t>(args + 80));
                              });
                return true;
            }
            case kRenderCommandSetRenderTarget:
            {
                const RenderTargetRef ref = ReadRef(args);
                RenderTexture* texture = ReadSlot<RenderTexture>(args + 24);
                // When the target is missing, the one already bound stays and the following draws
                // go there.
                if (ResolveRenderTarget(ref.type, &ref.nameID, "SetRenderTarget", texture))
                {
                    RenderTexture::SetActive(texture, ReadAt<int32_t>(args + 12), ReadAt<int32_t>(args + 16),
                                             ReadAt<int32_t>(args + 20));
                    targetsChanged = true;
                }
                return true;
            }
            case kRenderCommandSetRenderTargetMulti:
            {
                const int32_t colors = ReadAt<int32_t>(args);
                RenderTargetSetup setup;
                RenderTexture* textures[RenderTargetSetup::kMaxColorSurfaces] = {};
                bool found = true;
                for (int32_t i = 0; i < colors; ++i)
                {
                    RenderTexture* texture = ReadSlot<RenderTexture>(args + 128 + 8 * i);
                    const int32_t name = ReadAt<int32_t>(args + 68 + 4 * i);
                    // The call stands left of the && on purpose: after one missing target the
                    // others are still resolved, and each missing one gets its warning.
                    found = ResolveRenderTarget(ReadAt<int32_t>(args + 36 + 4 * i), &name,
                                                "SetRenderTarget color buffer", texture) &&
                            found;
                    // The texture may not have its surfaces yet, so they are created before the
                    // surface is fetched.
                    if (texture != nullptr)
                        texture->Create();
                    // A null texture stands for the back buffer, for color here and for depth
                    // below.
                    setup.color[i] = texture != nullptr ? texture->GetColorSurface() : device->GetBackBufferColorSurface();
                    textures[i] = texture;
                    WriteSlot(args + 200 + 8 * i, setup.color[i]);
                }
                RenderTexture* depthTexture = ReadSlot<RenderTexture>(args + 192);
                const int32_t depthName = ReadAt<int32_t>(args + 108);
                found = ResolveRenderTarget(ReadAt<int32_t>(args + 104), &depthName, "SetRenderTarget depth buffer",
                                            depthTexture) &&
                        found;
                if (depthTexture != nullptr)
                    depthTexture->Create();
                setup.depth = depthTexture != nullptr ? depthTexture->GetDepthSurface() : device->GetBackBufferDepthSurface();
                WriteSlot(args + 264, setup.depth);
                // One missing target drops the whole command, so no partial set is bound and the
                // previous targets stay.
                if (!found)
                    return true;
                setup.colorCount = colors;
                setup.mipLevel = ReadAt<int32_t>(args + 112);
                setup.cubemapFace = ReadAt<int32_t>(args + 116);
                setup.depthSlice = ReadAt<int32_t>(args + 120);
                for (int32_t i = 0; i < colors; ++i)
                    if (setup.color[i] != nullptr)
                        TakeSurfaceActions(setup.color[i], setup.colorLoadAction[i], setup.colorDiscard[i]);
                if (setup.depth != nullptr)
                    TakeSurfaceActions(setup.depth, setup.depthLoadAction, setup.depthDiscard);
                RenderTexture::SetActive(setup, textures, colors, 0);
                targetsChanged = true;
                return true;
            }
            case kRenderCommandBlit:
            {
                const RenderTargetRef source = ReadRef(args);
                const RenderTargetRef dest = ReadRef(args + 12);
                Texture* sourceTexture = ReadSlot<Texture>(args + 32);
                // Now the active target is known, as the commands before have run. Other kinds of
                // source were resolved by Prepare.
                if (sourceTexture == nullptr && source.type == 1)
                {
                    RenderTexture* active = nullptr;
                    ResolveRenderTarget(1, &source.nameID, "Blit source", active);
                    sourceTexture = active;
                }
                RenderTexture* destTexture = ReadSlot<RenderTexture>(args + 40);
                if (!ResolveRenderTarget(dest.type, &dest.nameID, "Blit destination", destTexture))
                    return true;
                const SharedMaterialData* data = ReadSlot<SharedMaterialData>(args + 56);
                Shader* shader = ReadSlot<Shader>(args + 48);
                // Without a usable material the blit falls back to the plain copy of ImageFilters.
                if (data != nullptr && shader != nullptr)
                    BlitFromCommandBuffer(passContext, sourceTexture, destTexture, *data, *shader,
                                          ReadAt<int16_t>(args + 28), true, -1);
                else
                    ImageFilters::Blit(passContext, sourceTexture, destTexture);
                // A blit binds its destination, so it counts as a target change like
                // SetRenderTarget does.
                targetsChanged = true;
                return true;
            }
            case kRenderCommandClearTarget:
            {
                const ColorRGBA color = ReadAt<ColorRGBA>(args);
                const float rgba[4] = {color.r, color.g, color.b, color.a};
                device->Clear(ReadAt<uint32_t>(args + 16), rgba, ReadAt<float>(args + 20), ReadAt<int32_t>(args + 24));
                return true;
            }
            case kRenderCommandGetTemporaryTexture:
                BindTemporaryTexture(args, passContext);
                return true;
            case kRenderCommandSetShadowMapSampling:
            {
                const RenderTargetRef ref = ReadRef(args);
                RenderTexture* texture = ReadSlot<RenderTexture>(args + 16);
                // The sampling mode is changed just for a texture of the shadow map format; a
                // command naming another texture has no effect.
                if (!ResolveRenderTarget(ref.type, &ref.nameID, "Shadowmap", texture) || texture == nullptr ||
                    texture->GetColorFormat() != kShadowMapFormat)
                    return true;
                const int32_t mode = ReadAt<int32_t>(args + 12);
                texture->SetShadowSamplingMode(mode);
                // Read before the next lines may replace it, so that the end of Execute can put it
                // back.
                shadowMapFilter = texture->GetSettings().m_FilterMode;
                if (mode == 1)
                    texture->SetFilterMode(0);
                shadowMap = texture;
                return true;
            }
            case kRenderCommandPluginEvent:
            {
                const auto callback = ReadAt<PluginRenderEventFunc>(args);
                if (callback != nullptr)
                    device->IssuePluginEventAndData(callback, ReadAt<int32_t>(args + 8));
                return true;
            }
            default:
                // The result is ignored: an ID that is not a property command does nothing here.
                ApplyPropertyCommand(command.id, args, passContext);
                return true;
            }
        });

    // Reached also when the walk stopped early at a bad command, because ForEachCommand returns
    // normally, so the texture does not keep the sampling of this buffer.
    if (shadowMap != nullptr)
    {
        shadowMap->SetShadowSamplingMode(0);
        shadowMap->SetFilterMode(shadowMapFilter);
    }
    // Skipped when no command changed the targets, which avoids binding the same ones again.
    if (targetsChanged)
        saved.Restore();
    passContext.m_ApplyStencilState = stencil;
}

// Handles the commands that write into the context's property sheet, with the property name index
// as their first argument. It returns whether the ID was one of them, which ExecuteProperties uses
// to decide what else to try; Execute sends it the commands it has no case for.
bool RenderingCommandBuffer::ApplyPropertyCommand(int32_t id, const uint8_t* args, ShaderPassContext& passContext)
{
    ShaderPropertySheet& sheet = passContext.m_Properties;
    FastPropertyName name;
    name.index = ReadAt<int32_t>(args);
    switch (id)
    {
    case kRenderCommandSetFloatProperty:
        sheet.SetFloat(name, 0, ReadAt<float>(args + 4));
        return true;
    case kRenderCommandSetVectorProperty:
        sheet.SetVector(name, ReadAt<Vector4f>(args + 4), 0);
        return true;
    case kRenderCommandSetMatrixProperty:
        sheet.SetMatrix(name, ReadAt<Matrix4x4f>(args + 4), 0);
        return true;
    case kRenderCommandSetFloatArrayProperty:
    case kRenderCommandSetVectorArrayProperty:
    case kRenderCommandSetMatrixArrayProperty:
    {
        const int32_t count = ReadAt<int32_t>(args + 4);
        const ShaderPropertyType type = id == kRenderCommandSetFloatArrayProperty    ? kShaderPropertyFloat
                                        : id == kRenderCommandSetVectorArrayProperty ? kShaderPropertyVector
                                                                                     : kShaderPropertyMatrix;
        const int32_t bytes = type == kShaderPropertyFloat ? 4 : type == kShaderPropertyVector ? 16 : 64;
        // An empty array leaves the property as it is, but the command still counts as handled.
        if (count > 0)
            sheet.SetArrayProperty(name, type, args + 8, bytes, count);
        return true;
    }
    case kRenderCommandSetTextureProperty:
    {
        const RenderTargetRef ref = ReadRef(args + 4);
        Texture* texture = ReadSlot<Texture>(args + 16);
        // Type 0 without a name is a plain texture of any class, taken straight from the slot, and
        // may be null.
        if (ref.type == 0 && ref.nameID == -1)
        {
            sheet.SetTexture(name, texture);
            return true;
        }
        // Resolving works with render textures, so another kind of texture is passed on as null
        // instead of being cast.
        RenderTexture* resolved = texture != nullptr && texture->IsDerivedFrom(RenderTexture::kClassID)
                                      ? static_cast<RenderTexture*>(texture)
                                      : nullptr;
        if (ResolveRenderTarget(ref.type, &ref.nameID, "SetRenderTarget", resolved))
            sheet.SetTexture(name, resolved);
        return true;
    }
    default:
        return false;
    }
}

// One index serves twice: as the name the temporary was requested under and as the shader property
// it is bound to. Prepare has nulled the slot, so the texture comes from the lookup by name.
void RenderingCommandBuffer::BindTemporaryTexture(const uint8_t* args, ShaderPassContext& passContext)
{
    FastPropertyName name;
    name.index = ReadAt<int32_t>(args);
    RenderTexture* texture = ReadSlot<RenderTexture>(args + 32);
    if (ResolveRenderTarget(0, &name.index, "Temporary Render Target", texture))
        passContext.m_Properties.SetTexture(name, texture);
}

// Runs the property commands without drawing or changing targets. It reads the slots as Execute
// does, so Prepare has to come first here too.
void RenderingCommandBuffer::ExecuteProperties(ShaderPassContext& passContext)
{
    // The flag spares the walk for a buffer that holds no property commands.
    if (m_Stream.empty() || !m_HasPropertyCommands)
        return;
    ForEachCommand(m_Stream, m_Name, m_NodeCount,
                   [&](const StreamCommand& command)
                   {
                       const uint8_t* args = command.args;
                       if (ApplyPropertyCommand(command.id, args, passContext))
                           return true;
                       if (command.id == kRenderCommandGetTemporaryTexture)
                           BindTemporaryTexture(args, passContext);
                       else if (command.id == kRenderCommandSetRenderTarget)
                       {
                           const RenderTargetRef ref = ReadRef(args);
                           RenderTexture* texture = ReadSlot<RenderTexture>(args + 24);
                           // Nothing is bound: the resolved texture is a local, and what remains
                           // of the call is the warning for a missing target.
                           ResolveRenderTarget(ref.type, &ref.nameID, "SetRenderTarget", texture);
                       }
                       else if (command.id == kRenderCommandSetRenderTargetMulti)
                       {
                           // Looks at the first color target alone; NextCommand has ensured that
                           // there is at least one.
                           RenderTexture* texture = ReadSlot<RenderTexture>(args + 128);
                           const int32_t name = ReadAt<int32_t>(args + 68);
                           ResolveRenderTarget(ReadAt<int32_t>(args + 36), &name, "SetRenderTarget color buffer",
                                               texture);
                       }
                       return true;
                   });
}

// Must come after the last use of the prepared stream: the slots still hold raw pointers to what
// is released here, so another Prepare is needed before the next Execute. Calling it twice does no
// harm, since both lists are emptied.
void RenderingCommandBuffer::ReleaseAfterRender()
{
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        for (const TemporaryTexture& temporary : m_Temporaries)
            pool->Release(temporary.texture);
    m_Temporaries.clear();
    for (SharedMaterialData* data : m_RetainedMaterials)
        data->ReleaseWithLabel(kMemMaterial);
    m_RetainedMaterials.clear();
}

// ---- Event lists ------------------------------------------------------------------------------

CommandBufferEventLists::CommandBufferEventLists(int32_t eventCount) : m_EventCount(eventCount)
{
    // The count must not be negative, which Create ensures. Each list gets its memory label before
    // anything is added to it.
    m_Lists = new dynamic_array<RenderingCommandBuffer*>[size_t(eventCount)];
    for (int32_t i = 0; i < eventCount; ++i)
        m_Lists[i].set_memory_label(kMemDynamicArray);
}

// Frees just the arrays. The references that Add took are given back by Remove or Clear.
CommandBufferEventLists::~CommandBufferEventLists()
{
    delete[] m_Lists;
}

// A negative count becomes zero, which gives an object whose range checks refuse every event.
CommandBufferEventLists* CommandBufferEventLists::Create(int32_t eventCount)
{
    return new CommandBufferEventLists(eventCount > 0 ? eventCount : 0);
}

void CommandBufferEventLists::Destroy(CommandBufferEventLists* lists)
{
    delete lists;
}

void CommandBufferEventLists::Add(int32_t event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_EventCount || buffer == nullptr)
        return;
    // Each entry holds its own reference, so a buffer added twice is counted twice and also runs
    // twice.
    buffer->AddRef();
    m_Lists[event].push_back(buffer);
}

void CommandBufferEventLists::Remove(int32_t event, RenderingCommandBuffer* buffer)
{
    if (event < 0 || event >= m_EventCount)
        return;
    dynamic_array<RenderingCommandBuffer*>& list = m_Lists[event];
    // Removes every entry of the buffer and keeps the others in order by moving them down.
    // Removing A from A, B, A, C leaves B, C and releases two references.
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i] == buffer)
            ThreadSharedObject::ReleaseAndDelete(buffer);
        else
            list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}

void CommandBufferEventLists::Clear()
{
    for (int32_t event = 0; event < m_EventCount; ++event)
    {
        for (RenderingCommandBuffer* buffer : m_Lists[event])
            ThreadSharedObject::ReleaseAndDelete(buffer);
        // Assigning a new array, instead of clearing the old one, also gives up its storage while
        // keeping the memory label.
        m_Lists[event] = dynamic_array<RenderingCommandBuffer*>(kMemDynamicArray);
    }
}

// A buffer listed under several events is released more than once, which is fine because its lists
// are empty after the first time.
void CommandBufferEventLists::ReleaseAfterRender()
{
    for (int32_t event = 0; event < m_EventCount; ++event)
        for (RenderingCommandBuffer* buffer : m_Lists[event])
            buffer->ReleaseAfterRender();
}

// Prepares all buffers of the event before any is executed. Preparing can grow the queue's node
// array, and execution holds references into it.
void CommandBufferEventLists::PrepareEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* buffer : m_Lists[event])
            buffer->Prepare(passContext, queue);
}

// Expects PrepareEvent for the same event and queue beforehand, since the node indices in the
// streams refer to that queue. An event out of range does nothing.
void CommandBufferEventLists::ExecuteEvent(int32_t event, ShaderPassContext& passContext, RenderNodeQueue& queue)
{
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* buffer : m_Lists[event])
            buffer->Execute(passContext, queue);
}

void CommandBufferEventLists::ExecuteEventProperties(int32_t event, ShaderPassContext& passContext)
{
    if (event >= 0 && event < m_EventCount)
        for (RenderingCommandBuffer* buffer : m_Lists[event])
            buffer->ExecuteProperties(passContext);
}

// ---- Slots ------------------------------------------------------------------------------------

void InstallCommandBufferSlots()
{
    CameraRenderSetupHooks setup = GetCameraRenderSetupHooks();
    // Installs the function just when the slot is empty, so calling this again, or after another
    // function was set, changes nothing. The hooks are read, changed in one field and written
    // back, which keeps the others.
    if (setup.runCameraEvent == nullptr)
    {
        setup.runCameraEvent = [](Camera& camera, int32_t event, RenderNodeQueue& queue)
        {
            CommandBufferEventLists* lists = camera.PeekRenderEvents();
            ShaderPassContext* passContext = GetSharedPassContext();
            if (lists == nullptr || passContext == nullptr)
                return;
            // The order matters: execution reads the slots and nodes that preparing fills.
            lists->PrepareEvent(event, *passContext, queue);
            lists->ExecuteEvent(event, *passContext, queue);
        };
        SetCameraRenderSetupHooks(&setup);
    }
    RenderModuleHooks hooks = GetRenderModuleHooks();
    if (hooks.releaseCommandBuffers == nullptr)
    {
        hooks.releaseCommandBuffers = [](Camera& camera, CullResults*)
        {
            // A camera without event lists has nothing to release.
            if (CommandBufferEventLists* lists = camera.PeekRenderEvents())
                lists->ReleaseAfterRender();
        };
        SetRenderModuleHooks(&hooks);
    }
}
