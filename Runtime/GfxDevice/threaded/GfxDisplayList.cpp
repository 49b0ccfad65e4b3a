/*
 * Records client commands into display lists and plays them back with fresh shader values.
 * BeginRecording redirects the client to a second context, and EndRecording turns that context's
 * bytes, patches and called lists into a ThreadedDisplayList, restores the outer context and plays
 * the list once. Each call computes the patch values from a property sheet and the built-in
 * values; they are either written to the stream behind the call or copied directly into the
 * recorded bytes. Writing and applying must agree on patch order and sizes, since the values are
 * packed without any tags.
 */
#include "Runtime/GfxDevice/threaded/GfxDisplayList.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <algorithm>
#include <cstring>

namespace
{
// Bytes per element, indexed by patch kind. The 12 and 4 at the end must match what
// WritePatchTexture and WritePatchBuffer write.
constexpr uint32_t kPatchElementSize[kPatchKindCount] = {4, 16, 64, 12, 4};

void ReleaseDisplayLists(dynamic_array<GfxDisplayList*>& lists)
{
    for (GfxDisplayList* list : lists)
        list->ReleaseWithLabel(kMemGfxDevice);
    lists.clear();
}

void WriteIdentityMatrices(uint8_t* out, uint32_t count)
{
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out + 64 * i, kIdentity, 64);
}

bool IsBuiltinPatchName(int32_t name)
{
    // -1 has every bit set and would pass the mask test, so it is excluded first.
    return name != -1 && (name & FastPropertyName::kKindMask) != 0;
}

// The sheet's property of the patch's name, or -1. A recorded position is
// used only when the sheet has the patch's name there: a recording may have
// found the value in another sheet than the one the list is called with.
int32_t FindPatchSheetIndex(const ShaderPropertySheet& sheet, const DisplayListPatch& patch, ShaderPropertyType type)
{
    const int32_t start = sheet.GetTypeStarts()[type];
    const int32_t end = sheet.GetTypeStarts()[type + 1];
    // The cached position counts from the start of the type's range: with a range of 10 to 14,
    // position 3 means index 13, and position 4 is out of range and falls back to the search by
    // name.
    if (patch.cachedPosition >= 0 && patch.cachedPosition < end - start &&
        sheet.GetNames()[start + patch.cachedPosition].index == patch.name)
        return start + patch.cachedPosition;
    FastPropertyName name;
    name.index = patch.name;
    return sheet.FindPropertyIndex(name, type);
}

// Textures and buffers record the value's byte offset in the sheet.
int32_t FindPatchSheetOffset(const ShaderPropertySheet& sheet, const DisplayListPatch& patch, ShaderPropertyType type)
{
    // A byte offset cannot serve as a position within the type's range, so a copy of the patch
    // with -1 there forces the search by name.
    const int32_t index = FindPatchSheetIndex(sheet, DisplayListPatch{-1, patch.name, 0, 0, 0, 0}, type);
    return index < 0 ? -1 : static_cast<int32_t>(sheet.GetDescs()[index] & kShaderPropOffsetMask);
}

// Floats, vectors and matrices: the elements the property has, then zeros
// (identities for matrices).
uint8_t* WritePatchElements(const DisplayListPatch& patch, DisplayListPatchKind kind,
                            const ShaderPropertySheet* sheet, const BuiltinShaderValues& builtins, uint8_t* out)
{
    const uint32_t elementSize = kPatchElementSize[kind];
    const uint32_t count = patch.count;
    const uint8_t* source = nullptr;
    uint32_t available = 0;
    if (IsBuiltinPatchName(patch.name))
    {
        // A built-in array may run on into the following built-ins, but not past the table's end:
        // available is what remains from index on.
        const uint32_t index = static_cast<uint32_t>(patch.name & FastPropertyName::kIndexMask);
        if (kind == kPatchMatrix && index < kBuiltinMatrixCount)
            source = reinterpret_cast<const uint8_t*>(&builtins.matrices[index]),
            available = kBuiltinMatrixCount - index;
        else if (kind != kPatchMatrix && index < kBuiltinVectorCount)
            // A float is the first component of its built-in vector, one value only.
            source = reinterpret_cast<const uint8_t*>(&builtins.vectors[index]),
            available = kind == kPatchFloat ? 1 : kBuiltinVectorCount - index;
    }
    else if (sheet != nullptr)
    {
        const int32_t index = FindPatchSheetIndex(*sheet, patch, static_cast<ShaderPropertyType>(kind));
        if (index >= 0)
        {
            const uint32_t desc = sheet->GetDescs()[index];
            const uint32_t offset = desc & kShaderPropOffsetMask;
            // An array field of 0 marks a single value, hence the minimum of 1.
            const uint32_t elements = std::max<uint32_t>((desc >> kShaderPropArrayShift) & kShaderPropArrayMask, 1);
            const size_t bufferSize = sheet->GetValueBufferSize();
            if (offset < bufferSize)
                source = sheet->GetValueBuffer() + offset,
                available = std::min<uint32_t>(elements, static_cast<uint32_t>((bufferSize - offset) / elementSize));
        }
    }
    const uint32_t copied = std::min(available, count);
    // With no source found, copied is 0 and the null pointer is never passed to memcpy.
    if (copied != 0)
        std::memcpy(out, source, size_t(copied) * elementSize);
    if (kind == kPatchMatrix)
        WriteIdentityMatrices(out + size_t(copied) * 64, count - copied);
    else
        std::memset(out + size_t(copied) * elementSize, 0, size_t(count - copied) * elementSize);
    return out + size_t(count) * elementSize;
}

uint8_t* WritePatchTexture(const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                           const BuiltinShaderValues& builtins, uint8_t* out)
{
    GfxTextureBinding value{};
    bool found = false;
    if (IsBuiltinPatchName(patch.name))
    {
        const uint32_t index = static_cast<uint32_t>(patch.name & FastPropertyName::kIndexMask);
        if (index < kBuiltinTextureCount)
            value.textureID = builtins.textures[index].textureID, found = true;
    }
    else if (sheet != nullptr && patch.cachedPosition >= 0)
    {
        const int32_t offset = FindPatchSheetOffset(*sheet, patch, kShaderPropertyTexture);
        if (offset >= 0 && size_t(offset) + sizeof(TexturePropertyValue) <= sheet->GetValueBufferSize())
        {
            const TexturePropertyValue& entry = sheet->GetTextureEntryAt(offset);
            value.textureID = entry.texID;
            const TextureID* defaults = GetDefaultTextureIDTable();
            // An entry without a texture takes the default for its dimension, provided the table
            // exists and the dimension is inside it.
            if (value.textureID == 0 && defaults != nullptr && entry.texDim >= 0 && entry.texDim < kTexDimSlots)
                value.textureID = defaults[entry.texDim];
            found = true;
        }
    }
    // The unit and sampler words come from the recording, as the sheet only supplies the texture.
    // They are left out when no value was found.
    if (found)
        value.textureUnit = patch.textureWord0, value.samplerSlot = patch.textureWord1;
    std::memcpy(out, &value, 12);
    return out + 12;
}

uint8_t* WritePatchBuffer(const DisplayListPatch& patch, const ShaderPropertySheet* sheet, uint8_t* out)
{
    uint32_t value = 0;
    // Built-in names have no buffers here, so they yield 0, as does a name the sheet lacks.
    if (sheet != nullptr && !IsBuiltinPatchName(patch.name))
    {
        const int32_t offset = FindPatchSheetOffset(*sheet, patch, kShaderPropertyBuffer);
        if (offset >= 0 && size_t(offset) + 4 <= sheet->GetValueBufferSize())
            std::memcpy(&value, sheet->GetValueBuffer() + offset, 4);
    }
    std::memcpy(out, &value, 4);
    return out + 4;
}
} // namespace

uint32_t DisplayListPatchValueSize(DisplayListPatchKind kind, uint32_t count)
{
    // Count multiplies only floats, vectors and matrices; a texture or buffer patch is one value
    // whatever its count. Three matrices take 192 bytes, a texture takes 12.
    return kind == kPatchTexture || kind == kPatchBuffer ? kPatchElementSize[kind] : kPatchElementSize[kind] * count;
}

// Makes the context ready for another recording. Lists still in calledLists are released, so a
// list that takes them over has to empty the array first.
void DisplayListRecordingContext::Reset()
{
    if (stream != nullptr)
        stream->ResetGrowable();
    for (dynamic_array<DisplayListPatch>& list : patches.patches)
        list.clear();
    for (int64_t& total : patches.valueCounts)
        total = 0;
    ReleaseDisplayLists(calledLists);
    failed = false;
    hasShaderStageState = false;
    std::fill(shaderStageActive, shaderStageActive + kShaderTypeCount, false);
    stencilRefBits = 0;
}

ThreadedDisplayList::ThreadedDisplayList(GfxDeviceClient& client, const void* bytes, size_t size,
                                         DisplayListRecordingContext& context)
    : m_Client(&client), m_Patches(context.patches), m_HasShaderStageState(context.hasShaderStageState),
      m_StencilRefBits(context.stencilRefBits)
{
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    // The bytes and patches are copied because EndRecording resets the context right after this
    // constructor.
    m_Data.assign(first, first + size);
    std::copy(context.shaderStageActive, context.shaderStageActive + kShaderTypeCount, m_ShaderStageActive);
    m_CalledLists.assign(context.calledLists.begin(), context.calledLists.end());
    // The references move to this list: clearing the array without releasing keeps the later Reset
    // from dropping them a second time.
    context.calledLists.clear();
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (const DisplayListPatch& patch : m_Patches.patches[kind])
            m_PatchValueSize += DisplayListPatchValueSize(static_cast<DisplayListPatchKind>(kind), patch.count);
}

ThreadedDisplayList::~ThreadedDisplayList()
{
    // Drops the references that kept nested lists alive while the recorded bytes point to them.
    ReleaseDisplayLists(m_CalledLists);
}

// Needs room for m_PatchValueSize bytes at out. Values are packed by kind, in the order in which
// ApplyPatchValues walks them.
void ThreadedDisplayList::ComputePatchValues(const ShaderPropertySheet* properties,
                                             const BuiltinShaderValues& builtins, uint8_t* out) const
{
    for (int kind = kPatchFloat; kind <= kPatchMatrix; ++kind)
        for (const DisplayListPatch& patch : m_Patches.patches[kind])
            out = WritePatchElements(patch, static_cast<DisplayListPatchKind>(kind), properties, builtins, out);
    for (const DisplayListPatch& patch : m_Patches.patches[kPatchTexture])
        out = WritePatchTexture(patch, properties, builtins, out);
    for (const DisplayListPatch& patch : m_Patches.patches[kPatchBuffer])
        out = WritePatchBuffer(patch, properties, out);
}

void ThreadedDisplayList::ApplyPatchValues(const uint8_t* values)
{
    for (int kind = 0; kind < kPatchKindCount; ++kind)
        for (const DisplayListPatch& patch : m_Patches.patches[kind])
        {
            const uint32_t size = DisplayListPatchValueSize(static_cast<DisplayListPatchKind>(kind), patch.count);
            // A patch outside the recorded bytes would be a recording fault; never write past them.
            if (patch.dataOffset >= 0 && uint64_t(patch.dataOffset) + size <= m_Data.size())
                std::memcpy(m_Data.data() + patch.dataOffset, values, size);
            // Advanced even for a patch that was skipped, so the values after it still reach their
            // own patches.
            values += size;
        }
}

// Plays the list, or queues it if the client is serializing. Patch values are computed now, from
// the sheet as it is at this call, so a call made inside a recording keeps the values of that
// moment.
void ThreadedDisplayList::Call(const ShaderPropertySheet* properties)
{
    GfxDeviceClient& client = *m_Client;
    const BuiltinShaderValues& builtins = client.GetBuiltinValues();
    if (client.IsSerializing())
    {
        // The stream holds only a bare pointer, so the list needs a reference of its own until the
        // command is played.
        AddRef();
        DisplayListRecordingContext& context = client.GetRecordingContext();
        // While recording, the reference belongs to the list being recorded.
        if (client.IsRecording())
            context.calledLists.push_back(this);
        ThreadedStreamBuffer& stream = client.GetCurrentStream();
        GfxCommandWriter writer(stream, client.IsRecording());
        writer.WriteCommand(kGfxCmd_CallDisplayList);
        // No size goes with the values: it is m_PatchValueSize of the list the pointer names.
        writer.WritePtr(this);
        if (m_PatchValueSize != 0)
            if (uint8_t* values = static_cast<uint8_t*>(writer.Reserve(m_PatchValueSize, 4)))
                ComputePatchValues(properties, builtins, values);
    }
    else
    {
        if (m_PatchValueSize != 0)
        {
            dynamic_array<uint8_t> values(kMemTempAlloc);
            values.resize_uninitialized(m_PatchValueSize);
            ComputePatchValues(properties, builtins, values.data());
            // Without serialization the values can go straight into the recorded bytes, because
            // the worker plays them in the very next step.
            ApplyPatchValues(values.data());
        }
        client.GetWorker()->CallDisplayList(this);
    }
    // The recorded commands bypass the client's own state tracking, so its stage flags and stencil
    // bits are brought to what the list leaves behind.
    if (m_HasShaderStageState)
        client.RestoreShaderStageFlags(m_ShaderStageActive);
    client.SetStencilRefBits(m_StencilRefBits);
}

// --- The client's recording ---

bool GfxDeviceClient::BeginRecording()
{
    // Two contexts: recordings do not nest.
    if (m_RecordingDepth > 0)
    {
        LogMessage("Display list recording already in progress", 0, "", __LINE__, kLogModeError);
        return false;
    }
    DisplayListRecordingContext& context = m_Contexts[1];
    // The recording starts from the stage flags in force outside it.
    std::copy(m_CurrentContext->shaderStageActive, m_CurrentContext->shaderStageActive + kShaderTypeCount,
              context.shaderStageActive);
    context.hasShaderStageState = false;
    context.stencilRefBits = 0;
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_CurrentContext = &context;
    m_CurrentStream = context.stream;
    // Set even for an unthreaded client, since commands must reach the stream instead of the
    // device while recording.
    m_Serialize = true;
    return true;
}

// Returns true only if the list is handed out. A failed recording, or a null out, still plays the
// list before it is released.
bool GfxDeviceClient::EndRecording(GfxDisplayList** out, const ShaderPropertySheet* properties)
{
    if (out != nullptr)
        *out = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    // Written while the recording stream is still current, so the end marker becomes part of the
    // list's bytes.
    Writer().WriteCommand(kGfxCmd_DisplayListEnd);
    DisplayListRecordingContext& context = *m_CurrentContext;
    ThreadedDisplayList* list =
        KavelNew<ThreadedDisplayList>(kMemGfxDevice, *this, context.stream->GetBuffer(),
                                      context.stream->GetCurrentSize(), context);
    // Read before Reset, which clears the flag.
    const bool failed = context.failed;
    context.Reset();
    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth > 0;
    // Going from depth 1 to 0, serialization falls back to whether the client is threaded, and
    // context 0 becomes current again.
    m_Serialize = m_Threaded || m_RecordingDepth > 0;
    m_CurrentContext = &m_Contexts[m_RecordingDepth];
    m_CurrentStream = m_CurrentContext->stream;
    // Played once now, so the recorded commands take effect.
    list->Call(properties);
    if (failed || out == nullptr)
    {
        // Only the reference from creation is dropped; a queued call took its own in Call.
        list->ReleaseWithLabel(kMemGfxDevice);
        return false;
    }
    *out = list;
    return true;
}

void GfxDeviceClient::RestoreShaderStageFlags(const bool active[kShaderTypeCount])
{
    // Writes to whichever context is current, so a list called while recording updates the flags
    // of that recording.
    std::copy(active, active + kShaderTypeCount, m_CurrentContext->shaderStageActive);
}
