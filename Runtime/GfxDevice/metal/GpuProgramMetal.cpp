/*
 * Compiles Metal shader text into GPU programs, streams their constants into a ring of shared
 * buffers, and draws two built-in shaders: a final blit and a clear quad. SetShadersThreadable
 * reserves a block in the ring with one 256-aligned part per stage, then decodes each stage's
 * value stream into it. BeforeDrawCall adds the per-object matrices, binds the block and copies it
 * forward, so that later value changes leave the bytes of the encoded draw alone. Programs keep a
 * plan of their stream's layout, which lets repeated streams be copied without a full walk. Ring
 * buffers are recycled by comparing frame numbers with the last frame the GPU has completed.
 */
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---- programs ---------------------------------------------------------------------------

GpuProgramMetal::GpuProgramMetal(int32_t stage) : m_Stage(stage)
{
    m_ProgramType = stage;
    // Code here tests for this value before it casts a GpuProgram to GpuProgramMetal, so the two
    // must stay in step.
    m_BackEndKind = 2;
}

GpuProgramMetal::~GpuProgramMetal()
{
    MTLObject::release(m_Function);
}

// A null name is stored as an empty string, with m_HasName telling it apart from a name that is
// really empty.
void GpuProgramMetal::SetName(const char* name)
{
    m_HasName = name != nullptr;
    m_Name = name != nullptr ? name : "";
}

// Takes over the caller's reference without retaining, and drops the one held so far. Null is
// accepted and leaves the program without a function, which CompileMetalProgram reports as
// failure.
void GpuProgramMetal::ReplaceFunction(MTLFunction* function)
{
    MTLObject::release(m_Function);
    m_Function = function;
}

// True on the first call for this program and false afterwards. FitsTheRing relies on it to log
// once rather than at each shader change.
bool GpuProgramMetal::FirstOversizeReport()
{
    const bool first = !m_OversizeReported;
    m_OversizeReported = true;
    return first;
}

namespace
{
// Prefers the device of the running Metal renderer. With no real device, or one of another
// renderer, it asks the platform services, and gives null if they have no callback for it.
MTLDevice* CurrentMetalDevice()
{
    GfxDevice* real = GetUncheckedRealGfxDevice();
    if (real != nullptr && real->GetRenderer() == kGfxRendererMetal)
        return static_cast<MTLDevice*>(real->GetNativeDevice());
    const MetalPlatformServices& services = GetMetalPlatformServices();
    return services.getMetalDevice != nullptr ? services.getMetalDevice() : nullptr;
}
} // namespace

// Returns a library the caller must release, or null when compilation fails. A null source is
// compiled as empty text, whatever length says.
MTLLibrary* CompileMetalLibrary(MTLDevice* device, const char* source, size_t length)
{
    // The error object and its strings are autoreleased, so the pool frees them on return. The
    // library comes from a "new" method, is owned, and outlives the pool.
    mtl::AutoreleasePool pool;
    // The text is ASCII: it becomes the library's source as it stands.
    const std::string text(source != nullptr ? source : "", source != nullptr ? length : 0);
    MTLError* error = nullptr;
    MTLLibrary* library = MTLDevice::newLibraryWithSource_options_error(device, text, nullptr, &error);
    // The error is tested apart from the library because Metal can return both when the source
    // compiles with warnings. In that case the text is logged and the library is still used.
    if (error != nullptr)
    {
        const std::string description = MTLError::localizedDescription(error);
        const std::string reason = MTLError::localizedFailureReason(error);
        LogMessage(
            FormatString("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(), reason.c_str()).c_str(),
            0, "", __LINE__, kLogModeError);
        PrintLongConsoleText(text.c_str());
    }
    return library;
}

// Success is judged by the function the program holds at the end. If the library does not compile,
// ReplaceFunction is not reached and an earlier function stays in place; if the entry point is
// absent, the earlier function is replaced by null and the result is false.
bool CompileMetalProgram(GpuProgramMetal& program, int32_t, const char* source, size_t length, const char* entryName)
{
    MTLLibrary* library = CompileMetalLibrary(CurrentMetalDevice(), source, length);
    if (library != nullptr)
    {
        MTLFunction* function = MTLLibrary::newFunctionWithName(library, entryName);
        program.ReplaceFunction(function);
        if (function == nullptr)
            LogMessage(FormatString("Metal: Failed to get shader entry point '%s'\n", entryName).c_str(), 0, "",
                       __LINE__, kLogModeError);
        // The library was needed just to look up the entry point; the function is a separate
        // object with its own reference, now held by the program.
        MTLObject::release(library);
    }
    return program.GetFunction() != nullptr;
}

// A type other than the Metal vertex type yields a fragment program. The result is never null: a
// failed compile gives a program marked as failed, which the caller must still destroy.
GpuProgram* CreateGpuProgramMetal(int32_t programType, const char* source, size_t sourceLength, GpuProgramParameters*,
                                  GpuProgramCreateInfo*)
{
    const int32_t stage = programType == kGpuProgramTypeMetalVertex ? kShaderVertex : kShaderFragment;
    auto* program = new GpuProgramMetal(stage);
    if (!CompileMetalProgram(*program, stage, source, sourceLength, "xlatMtlMain"))
        program->MarkFailed();
    return program;
}

// ---- the constant ring ----------------------------------------------------------------------

MetalConstantBufferRing::~MetalConstantBufferRing()
{
    // The ring owns one reference to each slot's buffer and one to each retired buffer. Entries of
    // retired beyond retiredCount are leftovers of the swaps below and must not be released.
    for (MTLBuffer*& buffer : buffers)
        MTLAssign<MTLBuffer>(&buffer, nullptr);
    for (int32_t i = 0; i < retiredCount; ++i)
        MTLObject::release(retired[i]);
    retiredCount = 0;
}

// Moves to the next slot and empties the block, so the first SetShadersThreadable afterwards
// starts at offset 0. Idle buffers are released before TakeBuffer runs, which also makes room in
// the retired list for the buffer it may push out.
void MetalConstantBufferRing::Advance(MTLDevice* device)
{
    ReleaseIdleRetired();
    ringIndex = (ringIndex + 1) % kBuffers;
    TakeBuffer(device);
    std::fill(std::begin(stageOffsets), std::end(stageOffsets), 0);
    blockSize = 0;
}

// Makes the current slot writable from offset 0. A buffer stamped with a frame the GPU has not
// completed may still be read, so it is swapped for another: with frame 8 completed, a slot
// stamped 10 is replaced and one stamped 8 is reused. The same test serves a ring that fills up in
// mid-frame, since its slot then carries the current frame's number.
void MetalConstantBufferRing::TakeBuffer(MTLDevice* device)
{
    const int32_t frame = GetMetalFrameCounter();
    MTLBuffer*& slot = buffers[ringIndex];
    if (slot == nullptr || frameOfBuffer[ringIndex] > GetMetalCompletedFrame())
    {
        MTLBuffer* fresh = FreeBuffer(device);
        MTLObject::setLabel(fresh, FormatString("ConstBuffer_%i", frame));
        // The retired buffer keeps the frame it was last used in, not the frame in which it was
        // retired, as that is what FreeBuffer compares. With the list full, the ring gives up its
        // reference instead.
        if (slot != nullptr && retiredCount < kMaxRetired)
        {
            retired[retiredCount] = slot;
            frameOfRetired[retiredCount++] = frameOfBuffer[ringIndex];
        }
        else
            MTLObject::release(slot);
        slot = fresh;
    }
    frameOfBuffer[ringIndex] = frame;
    // The mapped pointer belongs to the buffer just chosen. Pointers worked out from contents
    // before this call refer to the former buffer, so callers must compute their destinations
    // again.
    contents = static_cast<uint8_t*>(MTLBuffer::contents(slot));
    blockStart = 0;
}

// Hands over the first retired buffer whose frame is completed, along with the list's reference to
// it, or else creates one. TakeBuffer calls this before retiring its own slot, so the buffer being
// replaced cannot come straight back.
MTLBuffer* MetalConstantBufferRing::FreeBuffer(MTLDevice* device)
{
    const int32_t completed = GetMetalCompletedFrame();
    for (int32_t i = 0; i < retiredCount; ++i)
        if (frameOfRetired[i] <= completed)
        {
            MTLBuffer* buffer = retired[i];
            // The last entry fills the gap, as order in the list does not matter. Both arrays must
            // be moved together, or a buffer would be paired with another's frame.
            retired[i] = retired[--retiredCount];
            frameOfRetired[i] = frameOfRetired[retiredCount];
            return buffer;
        }
    return MTLDevice::newBufferWithLength_options(device, kBufferSize, 0);
}

// Limits how long unused buffers are kept: one last used in frame f is released once the frame
// counter has passed f + kBuffers. Until then FreeBuffer may hand it out again.
void MetalConstantBufferRing::ReleaseIdleRetired()
{
    const int32_t oldest = GetMetalFrameCounter() - kBuffers;
    for (int32_t i = 0; i < retiredCount;)
    {
        if (frameOfRetired[i] >= oldest)
        {
            ++i;
            continue;
        }
        // The index stays where it is after a removal, because the entry moved in from the end has
        // not been tested yet.
        MTLObject::release(retired[i]);
        retired[i] = retired[--retiredCount];
        frameOfRetired[i] = frameOfRetired[retiredCount];
    }
}

// ---- writing values -----------------------------------------------------------------------------

namespace
{
// Built on first use and shared from then on.
const FloatToHalfConverter& HalfConverter()
{
    static const FloatToHalfConverter converter;
    return converter;
}

// Copies the bytes instead of casting the pointer, so the position needs no particular alignment.
uint32_t ReadWordAt(const uint8_t* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

uint32_t ReadWord(const uint8_t*& at)
{
    const uint32_t word = ReadWordAt(at);
    at += 4;
    return word;
}

// Converts without the undefined behaviour that C++ gives to out-of-range float casts. For
// int16_t, 40000 becomes 32767 and -1.9 becomes -1; NaN becomes 0.
template <class Int> Int TruncateToward0(float value)
{
    if (std::isnan(value))
        return 0;
    const float low = static_cast<float>(std::numeric_limits<Int>::min());
    const float high = static_cast<float>(std::numeric_limits<Int>::max());
    if (value <= low)
        return std::numeric_limits<Int>::min();
    // The comparison includes equality because the largest int32_t rounds up to 2147483648 as a
    // float. A value equal to that would overflow in the cast below.
    if (value >= high)
        return std::numeric_limits<Int>::max();
    return static_cast<Int>(value);
}

size_t ElementBytes(int32_t baseType)
{
    switch (baseType)
    {
    case kGpuParamBool:
        return 1;
    case kGpuParamHalf:
    case kGpuParamShort:
        return 2;
    default:
        return 4;
    }
}

// Writes value i of a parameter's converted values at destination.
void WriteConverted(uint8_t* destination, int32_t baseType, float value)
{
    switch (baseType)
    {
    case kGpuParamFloat:
        std::memcpy(destination, &value, 4);
        break;
    // Anything other than zero counts as true, NaN included, and takes a single byte.
    case kGpuParamBool:
        *destination = value != 0.0f ? 1 : 0;
        break;
    case kGpuParamHalf:
    {
        const uint16_t half = HalfConverter().Convert(value);
        std::memcpy(destination, &half, 2);
        break;
    }
    case kGpuParamShort:
    {
        const int16_t converted = TruncateToward0<int16_t>(value);
        std::memcpy(destination, &converted, 2);
        break;
    }
    // Types not named above are written as 32-bit integers, which agrees with the 4 bytes
    // ElementBytes gives by default.
    default:
    {
        const int32_t converted = TruncateToward0<int32_t>(value);
        std::memcpy(destination, &converted, 4);
        break;
    }
    }
}

// Counts of one stream entry of a parameter.
struct EntryShape
{
    size_t perElement;       // values written per element
    size_t streamPerElement; // floats the stream holds per element
};

// The stream holds a scalar as one float, a vector as four whatever its width, and a matrix as
// sixteen. Two-column vectors write the first two of their four floats; those with three columns
// write all four.
EntryShape ShapeOf(const GpuProgramValueParam& param)
{
    if ((param.flags & kGpuParamMatrix) != 0)
        return {16, 16};
    if (param.columns == 1)
        return {1, 1};
    return {param.columns == 2 ? 2u : 4u, 4};
}

// What an entry of count elements writes, and how many bytes.
MetalValueWrite WriteOf(const GpuProgramValueParam& param, size_t count, int32_t blockSize, size_t& bytes)
{
    // Three half vectors of four columns take 3 * 4 * 2 = 24 bytes in the buffer, though the
    // stream holds 3 * 16 = 48 bytes for them. The size is set even when the result is kNone. In a
    // block of 256 bytes, a 16-byte value at location 240 fits and one at 244 does not.
    const EntryShape shape = ShapeOf(param);
    bytes = count * shape.perElement * ElementBytes(param.baseType);
    // Values that would end beyond the stage's constant buffer are left out.
    if (param.location < 0 || static_cast<size_t>(param.location) + bytes > static_cast<size_t>(blockSize))
        return MetalValueWrite::kNone;
    // A straight copy is right just when stream and buffer agree in both type and spacing. A
    // two-column float vector has the right type but a stride of 16 bytes in the stream against 8
    // in the buffer.
    if (param.baseType != kGpuParamFloat || shape.perElement != shape.streamPerElement)
        return MetalValueWrite::kConvert;
    // The usual sizes as fixed-size copies, which compile to a few moves.
    switch (bytes)
    {
    case 4:
        return MetalValueWrite::kCopy4;
    case 16:
        return MetalValueWrite::kCopy16;
    case 64:
        return MetalValueWrite::kCopy64;
    default:
        return MetalValueWrite::kCopy;
    }
}

void WriteConvertedEntry(const GpuProgramValueParam& param, size_t count, const uint8_t* at, uint8_t* out)
{
    const EntryShape shape = ShapeOf(param);
    const float* data = reinterpret_cast<const float*>(at);
    if (param.baseType == kGpuParamFloat)
    {
        // Float values reach this path when their spacing differs, so each element is copied from
        // its stream stride to a tight one. Element 1 of a two-column array is read at byte 16 and
        // written at byte 8.
        for (size_t element = 0; element < count; ++element)
            std::memcpy(out + element * shape.perElement * 4, data + element * shape.streamPerElement,
                        shape.perElement * 4);
        return;
    }
    const size_t elementBytes = ElementBytes(param.baseType);
    // The elements are packed without padding in the buffer, while the read position moves on by
    // the stream's stride.
    for (size_t element = 0; element < count; ++element)
        for (size_t i = 0; i < shape.perElement; ++i)
            WriteConverted(out + (element * shape.perElement + i) * elementBytes, param.baseType,
                           data[element * shape.streamPerElement + i]);
}

// Writes one entry's values (count elements at data) at destination + location.
inline void WriteEntry(MetalValueWrite write, const GpuProgramValueParam& param, size_t count, const uint8_t* data,
                       uint8_t* destination, int32_t location, size_t bytes)
{
    switch (write)
    {
    case MetalValueWrite::kNone:
        break;
    case MetalValueWrite::kCopy4:
        std::memcpy(destination + location, data, 4);
        break;
    case MetalValueWrite::kCopy16:
        std::memcpy(destination + location, data, 16);
        break;
    case MetalValueWrite::kCopy64:
        std::memcpy(destination + location, data, 64);
        break;
    case MetalValueWrite::kCopy:
        std::memcpy(destination + location, data, bytes);
        break;
    case MetalValueWrite::kConvert:
        WriteConvertedEntry(param, count, data, destination + location);
        break;
    }
}

// The upper 16 bits of a header hold the element count and the lower 16 the parameter index, so
// 0x00030002 means three elements of parameter 2. A count of 0 stands for a single element.
size_t EntryCount(uint32_t header)
{
    return std::max<uint32_t>(1, header >> 16);
}

// Walks one section of a value stream; with a destination, writes each
// entry's values at destination + its offset when they end inside
// blockSize bytes, and with a plan learns the section's entries into it.
// Returns the position after the section, or null for an entry the layout
// does not have.
const uint8_t* WriteSection(const dynamic_array<GpuProgramValueParam>& params, const uint8_t* section,
                            uint8_t* destination, int32_t blockSize, MetalValuePlan* plan = nullptr)
{
    // The plan is made unusable before the walk and usable again at the end marker. If the walk
    // stops at an unknown index, the half-learnt steps are therefore never followed.
    if (plan != nullptr)
    {
        plan->usable = false;
        plan->steps.clear();
        plan->runs.clear();
    }
    const uint8_t* at = section;
    for (;;)
    {
        const uint32_t header = ReadWord(at);
        const uint32_t index = header & 0xFFFFu;
        // An index of 0xFFFF ends the section. It must be tested before the range check below,
        // which would take it for an unknown parameter.
        if (index == 0xFFFFu)
        {
            if (plan != nullptr)
            {
                // The layout and block size are kept with the steps, since the offsets and kinds
                // of write were worked out from them.
                plan->params = params;
                plan->blockSize = blockSize;
                // Reading the marker has already moved the position past it, so 4 is taken off to
                // record where the marker itself stands.
                plan->endOffset = static_cast<uint32_t>(at - 4 - section);
                plan->usable = true;
            }
            return at;
        }
        if (index >= params.size())
            return nullptr;
        const GpuProgramValueParam& param = params[index];
        const size_t count = EntryCount(header);
        const uint8_t* data = at;
        // The position moves by what the stream holds, not by what is written. Entries that are
        // skipped or converted must still be stepped over in full.
        at += count * ShapeOf(param).streamPerElement * 4;
        size_t bytes;
        const MetalValueWrite write = WriteOf(param, count, blockSize, bytes);
        if (plan != nullptr)
        {
            const uint32_t step = static_cast<uint32_t>(plan->steps.size());
            // Entries with kNone become steps as well. Their headers then take part in the check
            // when the plan is followed, though nothing is written for them.
            plan->steps.push_back(
                {header, static_cast<uint32_t>(data - section), param.location, static_cast<uint32_t>(bytes), write});
            // Neighbouring steps with the same kind of write share a run: three kCopy16 steps
            // followed by one kCopy64 give runs of 3 and 1. Stream order is kept, so if two
            // entries overlap the later one still wins.
            if (!plan->runs.empty() && plan->runs.back().write == write)
                ++plan->runs.back().count;
            else
                plan->runs.push_back({step, 1, write});
        }
        if (destination != nullptr)
            WriteEntry(write, param, count, data, destination, param.location, bytes);
    }
}

// Writes each step's values when its entry's header is the one the plan
// expects; false at the first that is not.
template <class Write>
bool WriteRun(const MetalValueStep* step, const MetalValueStep* end, const uint8_t* section, Write write)
{
    for (; step != end; ++step)
    {
        const uint8_t* data = section + step->dataOffset;
        // An entry's length follows from its header and the layout. As long as the headers so far
        // have matched, the next one must lie at its learnt offset, so this read falls on a header
        // and not on value data. Steps before a mismatch have already been written.
        if (ReadWordAt(data - 4) != step->header)
            return false;
        write(*step, data);
    }
    return true;
}

// A run of plain copies of N bytes each.
template <size_t N>
bool CopyRun(const MetalValueStep* step, const MetalValueStep* end, const uint8_t* section, uint8_t* destination)
{
    return WriteRun(step, end, section,
                    [&](const MetalValueStep& each, const uint8_t* data)
                    { std::memcpy(destination + each.location, data, N); });
}

// Writes a section as its plan says when the layout is the one the plan was
// learnt with; each entry's header is checked before its values are used,
// so what is written is what WriteSection writes. Null, with some entries
// perhaps written, when the stream or the layout do not match the plan.
const uint8_t* WriteSectionByPlan(const MetalValuePlan& plan, const dynamic_array<GpuProgramValueParam>& params,
                                  const uint8_t* section, uint8_t* destination, int32_t blockSize)
{
    // The block size is compared too, because it decided which values were left out. The layouts
    // are compared byte for byte; a difference merely sends the caller back to WriteSection.
    if (!plan.usable || plan.blockSize != blockSize || plan.params.size() != params.size() ||
        (!params.empty() &&
         std::memcmp(plan.params.data(), params.data(), params.size() * sizeof(GpuProgramValueParam)) != 0))
        return nullptr;
    // A run of one kind of write goes through a loop of its own, which
    // holds its pointers in registers across the stores into the ring.
    const GpuProgramValueParam* const paramData = params.data();
    const MetalValueStep* const steps = plan.steps.data();
    for (const MetalValueRun& run : plan.runs)
    {
        const MetalValueStep* const begin = steps + run.first;
        const MetalValueStep* const end = begin + run.count;
        bool matches = true;
        switch (run.write)
        {
        case MetalValueWrite::kCopy4:
            matches = CopyRun<4>(begin, end, section, destination);
            break;
        case MetalValueWrite::kCopy16:
            matches = CopyRun<16>(begin, end, section, destination);
            break;
        case MetalValueWrite::kCopy64:
            matches = CopyRun<64>(begin, end, section, destination);
            break;
        // Covers kCopy, which needs the step's byte count, kConvert, which needs the parameter,
        // and kNone, which writes nothing but still has its headers checked.
        default:
            matches = WriteRun(begin, end, section,
                               [&](const MetalValueStep& step, const uint8_t* data)
                               {
                                   WriteEntry(step.write, paramData[step.header & 0xFFFFu], EntryCount(step.header),
                                              data, destination, step.location, step.bytes);
                               });
            break;
        }
        if (!matches)
            return nullptr;
    }
    // All learnt entries matching is not enough, as the stream might go on with more. The end
    // marker has to stand right after them; an empty section has it at offset 0.
    return (ReadWordAt(section + plan.endOffset) & 0xFFFFu) == 0xFFFFu ? section + plan.endOffset + 4 : nullptr;
}

// Whether a program reads any of the six per-object matrices.
bool UsesBuiltinMatrices(const BuiltinMatrixParamIndices* table)
{
    // A negative location means that the program does not have that matrix.
    bool uses = false;
    for (int entry = 0; entry < 6; ++entry)
        uses |= table[entry].location >= 0;
    return uses;
}

// Zero when there are no constant buffers, so the block arithmetic in the callers then reserves
// nothing.
int32_t FirstConstantBufferSize(const GpuProgramParameters& parameters)
{
    const auto& buffers = parameters.GetConstantBuffers();
    return buffers.empty() ? 0 : buffers.front().size;
}

// A stage's constants must fit one ring buffer.
bool FitsTheRing(GpuProgram* program, const GpuProgramParameters& parameters)
{
    if (FirstConstantBufferSize(parameters) <= MetalConstantBufferRing::kBufferSize)
        return true;
    auto* metal =
        program != nullptr && program->GetBackEndKind() == 2 ? static_cast<GpuProgramMetal*>(program) : nullptr;
    // Metal programs report the problem once each. For a program of another kind there is no flag
    // to remember it by, so each call logs.
    if (metal == nullptr || metal->FirstOversizeReport())
        LogMessage(FormatString("Metal: a constant buffer of %i bytes does not fit the %i-byte constant ring; its "
                                "values are not written",
                                FirstConstantBufferSize(parameters), MetalConstantBufferRing::kBufferSize)
                       .c_str(),
                   0, "", __LINE__, kLogModeError);
    return false;
}
} // namespace

void GfxDeviceMetal::WriteMetalProgramValues(int32_t stage, const GpuProgramParameters& parameters,
                                             const uint8_t* values, MetalValuePlan* plan)
{
    // Metal programs keep every parameter in their first constant buffer:
    // the values outside constant buffers are skipped (there are seldom any).
    const uint8_t* at = (ReadWordAt(values) & 0xFFFFu) == 0xFFFFu
                            ? values + 4
                            : WriteSection(parameters.GetValueParams(), values, nullptr, 0);
    const auto& constantBuffers = parameters.GetConstantBuffers();
    // The sections follow one another without an index, so buffers that are not written must still
    // be walked to find where the next begins. An unknown entry makes the position null and ends
    // the loop, and the textures after it are then not bound either.
    for (size_t i = 0; i < constantBuffers.size() && at != nullptr; ++i)
    {
        // The size is tested here again because a stage rejected by FitsTheRing has no room
        // reserved in the block. A null destination lets its values be read past without being
        // stored.
        const bool writes = i == 0 && FirstConstantBufferSize(parameters) <= MetalConstantBufferRing::kBufferSize;
        uint8_t* destination = writes ? m_Ring.contents + m_Ring.blockStart + m_Ring.stageOffsets[stage] : nullptr;
        const GpuProgramConstantBuffer& buffer = constantBuffers[i];
        // A failed plan may have written some entries already. That does no harm, since the
        // position is unchanged and WriteSection then goes through the same section from its
        // start. The plan is passed on for learning just when there is a destination.
        const uint8_t* planned = destination != nullptr && plan != nullptr
                                     ? WriteSectionByPlan(*plan, buffer.params, at, destination, buffer.size)
                                     : nullptr;
        // A stream that does not follow the plan is walked, and teaches the plan anew.
        at = planned != nullptr
                 ? planned
                 : WriteSection(buffer.params, at, destination, buffer.size, destination != nullptr ? plan : nullptr);
    }
    // What remains of the stream after the constant buffers describes the textures.
    if (at != nullptr)
        BindShaderTextures(at, *this, static_cast<ShaderType>(stage));
}

// Lays out the block for all stages first and writes values second. The order matters because the
// total size decides whether another buffer must be taken, which changes the addresses the values
// go to.
void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParameters* const parameters[kShaderTypeCount],
                                          const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    EnsureMetalRenderPass();
    MetalConstantBufferRing& ring = m_Ring;
    // Steps over the current block, which may hold values copied forward by BeforeDrawCall or
    // already bound for a draw.
    ring.blockStart += ring.blockSize;
    ring.blockSize = 0;
    std::fill(std::begin(ring.stageOffsets), std::end(ring.stageOffsets), 0);
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = programs[stage];
        m_Parameters[stage] = parameters[stage];
        if (programs[stage] == nullptr || parameters[stage] == nullptr ||
            parameters[stage]->GetConstantBuffers().empty() || !FitsTheRing(programs[stage], *parameters[stage]))
            continue;
        // Each part is rounded up to 256 bytes, which suits Metal's alignment rules for constant
        // buffer offsets. With 300 bytes for the vertex stage and 80 for the fragment stage, the
        // offsets are 0 and 512 and the block is 768 bytes long.
        ring.stageOffsets[stage] = ring.blockSize;
        ring.blockSize = (ring.blockSize + FirstConstantBufferSize(*parameters[stage]) + 255) & ~255;
    }
    ring.blockSize = (ring.blockSize + 255) & ~255;
    // A block cannot be split over two buffers. TakeBuffer sets blockStart to 0, so the block
    // moves as a whole to the start of the buffer it provides.
    if (ring.blockStart + ring.blockSize > MetalConstantBufferRing::kBufferSize)
        ring.TakeBuffer(m_Device);
    // A stage may have a program but no value stream; it is still remembered for the draw, with
    // nothing written here. The plan lives in the program, so it serves again whenever the same
    // program is set.
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr && parameters[stage] != nullptr && parameterBuffers[stage] != nullptr)
            WriteMetalProgramValues(stage, *parameters[stage], parameterBuffers[stage],
                                    programs[stage]->GetBackEndKind() == 2
                                        ? &static_cast<GpuProgramMetal*>(programs[stage])->ValuePlan()
                                        : nullptr);
}

// Writes the sheet's values over those already in the current block, for the programs set last. It
// must follow SetShadersThreadable, which fixes the stage offsets used here.
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        m_OverrideValues.clear();
        m_Parameters[stage]->PrepareOverrideValues(properties, m_OverrideValues);
        // No plan is passed, so the sections are walked. That also keeps the plan learnt from the
        // program's own stream from being replaced by the layout of this one.
        WriteMetalProgramValues(stage, *m_Parameters[stage], m_OverrideValues.data());
    }
}

bool GfxDeviceMetal::IsShaderActive(ShaderType stage) const
{
    return stage > 0 && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Shadeform::SubProgram* subProgram)
{
    delete subProgram;
}

// Clears the device's references before deleting, so that the loops over m_Programs no longer meet
// the program. A null program is ignored.
void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
        {
            m_Programs[stage] = nullptr;
            m_Parameters[stage] = nullptr;
        }
    // The pipelines are dropped while the pointer is still valid. An address reused by a later
    // program could otherwise match an old entry.
    ForgetPipelinesOf(program);
    delete program;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The kind must be checked before the cast, as other programs have no SetName of this class
    // behind the pointer.
    if (program != nullptr && program->GetBackEndKind() == 2)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

void GfxDeviceMetal::BeforeDrawCall()
{
    // The base computes world-view and clears the world and view bits.
    const Matrix4x4f& worldView = GetWorldViewMatrix();
    // The render pass has to be there before the loop, which sends its bindings to
    // m_Commands.renderEncoder.
    EnsureMetalRenderPass();
    MetalConstantBufferRing& ring = m_Ring;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr)
            continue;
        const GpuProgramParameters* parameters = m_Parameters[stage];
        if (parameters != nullptr)
        {
            const BuiltinMatrixParamIndices* table = parameters->GetBuiltinMatrixParams();
            m_BuiltinMatrixParamIndices[stage] = table;
            const int32_t size = FirstConstantBufferSize(*parameters);
            uint8_t* destination = ring.contents + ring.blockStart + ring.stageOffsets[stage];
            // Writes straight into the block of the coming draw. A matrix is 64 bytes, so in a
            // buffer of 256 bytes the last location that fits is 192.
            auto write = [&](int entry, const Matrix4x4f& value)
            {
                // A matrix that would end beyond the stage's constant buffer is left out.
                if (size <= MetalConstantBufferRing::kBufferSize && table[entry].location + 64 <= size)
                    std::memcpy(destination + table[entry].location, value.m_Data, 64);
            };
            // SendBuiltinObjectMatrices is given a lambda without captures, and the one that holds
            // the destination travels as the context pointer. It lives on this stack frame, so it
            // is valid just for the duration of the call.
            if (UsesBuiltinMatrices(table))
                SendBuiltinObjectMatrices(
                    table, m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection], m_WorldMatrix, worldView, true,
                    true, true,
                    [](void* context, int32_t entry, const Matrix4x4f& value)
                    { (*static_cast<decltype(write)*>(context))(entry, value); },
                    &write);
        }
        // Vertex and fragment stages have separate buffer tables in Metal, so both can bind the
        // same ring buffer at index 0 and differ in the offset alone.
        const size_t offset = static_cast<size_t>(ring.blockStart + ring.stageOffsets[stage == kShaderVertex ? 1 : 2]);
        if (stage == kShaderVertex)
            MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(m_Commands.renderEncoder, ring.Current(), offset,
                                                                    0);
        else
            MTLRenderCommandEncoder::setFragmentBuffer_offset_atIndex(m_Commands.renderEncoder, ring.Current(), offset,
                                                                      0);
    }

    // The next draw starts from this draw's values.
    if (ring.blockSize >= 1)
    {
        // The GPU reads the bound block after this function has returned, so it must stay as it
        // is. A copy becomes the current block, taking its matrices and values along; a later
        // override then needs to write just what changes.
        const int32_t start = ring.blockStart;
        // Tests for room for the copy as well as the current block. With start 1536 and a block of
        // 768, the copy would cover 2304 to 3072 and needs a buffer of at least 3072 bytes.
        if (start + ring.blockSize + ring.blockSize > MetalConstantBufferRing::kBufferSize)
        {
            MTLBuffer* old = ring.Current();
            // TakeBuffer may drop the ring's reference to this buffer when the retired list is
            // full. The extra one keeps the source readable until the values are copied.
            MTLObject::retain(old);
            const uint8_t* source = static_cast<const uint8_t*>(MTLBuffer::contents(old)) + start;
            ring.TakeBuffer(m_Device);
            // TakeBuffer can keep the same buffer if its frame is completed, in which case source
            // and destination may overlap: a block of 512 bytes at 256 moved to 0 shares 256 bytes
            // with itself. memmove allows for that.
            std::memmove(ring.contents, source, static_cast<size_t>(ring.blockSize));
            MTLObject::release(old);
        }
        else
        {
            ring.blockStart = start + ring.blockSize;
            std::memcpy(ring.contents + ring.blockStart, ring.contents + start, static_cast<size_t>(ring.blockSize));
        }
    }
}

// ---- the built-in shaders: final blit and internal clear ----------------------------------

const char kMetalFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";

// Both stages live in one text and are picked by entry name, so the names here must match those in
// CreateMetalClearResources. The uniform is a single 4x4 matrix, which is the 64-byte buffer
// declared there. The vertex colour passes through unchanged and becomes the clear colour.
const char kMetalClearSource[] = "#include <metal_stdlib>\n"
                                 "using namespace metal;\n"
                                 "struct mtlClearVertexInput {\n"
                                 "  float4 _vertex [[attribute(0)]];\n"
                                 "  float4 _color [[attribute(1)]];\n"
                                 "};\n"
                                 "struct mtlClearVertexOutput {\n"
                                 "  float4 _position [[position]];\n"
                                 "  half4 _color;\n"
                                 "};\n"
                                 "struct mtlClearShaderUniform {\n"
                                 "  float4x4 glstate_matrix_mvp;\n"
                                 "};\n"
                                 "vertex mtlClearVertexOutput mtlClearVertexShader (mtlClearVertexInput input "
                                 "[[stage_in]], constant mtlClearShaderUniform& uniform [[buffer(0)]]) {\n"
                                 "  mtlClearVertexOutput output;\n"
                                 "  half4 color = half4(input._color);\n"
                                 "  float4 pos;\n"
                                 "  pos.w = 1.0;\n"
                                 "  pos.xyz = input._vertex.xyz;\n"
                                 "  output._position = (uniform.glstate_matrix_mvp * pos);\n"
                                 "  output._color = color;\n"
                                 "  return output;\n"
                                 "}\n"
                                 "struct mtlClearFragmentInput {\n"
                                 "  half4 _color;\n"
                                 "};\n"
                                 "struct mtlClearFragmentOutput {\n"
                                 "  half4 _color [[color(0)]];\n"
                                 "};\n"
                                 "fragment mtlClearFragmentOutput mtlClearFragmentShader (mtlClearFragmentInput input "
                                 "[[stage_in]], constant mtlClearShaderUniform& uniform [[buffer(0)]]) {\n"
                                 "  mtlClearFragmentOutput output;\n"
                                 "  output._color = input._color;\n"
                                 "  return output;\n"
                                 "}\n";

// ---- final blit ---------------------------------------------------------------------------

MetalFinalBlit::~MetalFinalBlit()
{
    // Each member holds an owned reference, from a "new" call or, for the vertex descriptor, from
    // an explicit retain.
    MTLObject::release(vertexFunction);
    MTLObject::release(fragmentFunction);
    MTLObject::release(vertices);
    MTLObject::release(indices);
    MTLObject::release(vertexDescriptor);
    MTLObject::release(pipeline);
}

// Creates the shared objects on the first call and the pipeline whenever the target's pixel format
// changes. Call it before DrawMetalFinalBlit, which takes both pipeline and target from blit. The
// result tells whether the vertex function exists, not whether the pipeline was built.
bool PrepareMetalFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, RenderSurfaceHandle target)
{
    MTLDevice* mtlDevice = device.GetMetalDevice();
    const MetalDescriptorClasses& classes = GetMetalDescriptorClasses();
    mtl::AutoreleasePool pool;
    if (!blit.prepared)
    {
        // Set before the work is done, so a shader that fails to compile is not tried again on
        // each call.
        blit.prepared = true;
        // The array's size counts the terminating zero, which is not part of the source.
        MTLLibrary* library = CompileMetalLibrary(mtlDevice, kMetalFinalBlitSource, sizeof(kMetalFinalBlitSource) - 1);
        blit.vertexFunction = MTLLibrary::newFunctionWithName(library, "vprog");
        blit.fragmentFunction = MTLLibrary::newFunctionWithName(library, "fshader");
        MTLObject::release(library);
        // Each corner is a clip-space position followed by a texture coordinate. The upper left
        // corner (-1, 1) gets (0, 0), because Metal textures have their origin at the top. The
        // indices form two triangles that share the edge from corner 0 to corner 2.
        const float vertices[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
        const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
        blit.vertices = MTLDevice::newBufferWithBytes_length_options(mtlDevice, vertices, sizeof(vertices), 0);
        blit.indices = MTLDevice::newBufferWithBytes_length_options(mtlDevice, indices, sizeof(indices), 0);
        blit.vertexDescriptor = MTLVertexDescriptor::vertexDescriptor();
        // The descriptor comes from a convenience method and is autoreleased; without this retain
        // it would be gone when the pool ends.
        MTLObject::retain(blit.vertexDescriptor);
        auto* attribute = mtl::New<MTLVertexAttributeDescriptor>(classes.vertexAttributeDescriptor);
        MTLVertexAttributeDescriptor::setFormat(attribute, 31);
        MTLVertexAttributeDescriptor::setOffset(attribute, 0);
        MTLVertexAttributeDescriptor::setBufferIndex(attribute, 0);
        MTLVertexDescriptor::attributes_setObject_atIndex(blit.vertexDescriptor, attribute, 0);
        MTLObject::release(attribute);
        auto* layout = mtl::New<MTLVertexBufferLayoutDescriptor>(classes.vertexBufferLayoutDescriptor);
        // One vertex is the four floats of in_pos, 16 bytes.
        MTLVertexBufferLayoutDescriptor::setStride(layout, 16);
        MTLVertexBufferLayoutDescriptor::setStepFunction(layout, MTLStepFunctionPerVertex);
        MTLVertexBufferLayoutDescriptor::setStepRate(layout, 1);
        MTLVertexDescriptor::layouts_setObject_atIndex(blit.vertexDescriptor, layout, 0);
        MTLObject::release(layout);
    }
    const RenderSurfaceMetal* surface = AsMetalSurface(target);
    MTLTexture* targetTexture = surface != nullptr ? surface->texture : nullptr;
    const RenderSurfaceMetal* remembered = AsMetalSurface(blit.target);
    // A Metal pipeline is tied to the pixel format of its colour attachment. If the last target
    // had the same format, the pipeline still fits and just the target is exchanged.
    if (remembered != nullptr && remembered->texture != nullptr &&
        MTLTexture::pixelFormat(remembered->texture) == MTLTexture::pixelFormat(targetTexture))
    {
        blit.target = target;
        return blit.vertexFunction != nullptr;
    }
    using P = MTLRenderPipelineDescriptor;
    P* descriptor = mtl::New<P>(classes.renderPipelineDescriptor);
    P::setDepthAttachmentPixelFormat(descriptor, 0);
    P::setStencilAttachmentPixelFormat(descriptor, 0);
    P::setSampleCount(descriptor, 1);
    auto* color = mtl::New<MTLRenderPipelineColorAttachmentDescriptor>(classes.renderPipelineColorAttachmentDescriptor);
    MTLRenderPipelineColorAttachmentDescriptor::setPixelFormat(color, MTLTexture::pixelFormat(targetTexture));
    MTLRenderPipelineColorAttachmentDescriptor::setBlendingEnabled(color, false);
    P::colorAttachments_setObject_atIndex(descriptor, color, 0);
    MTLObject::release(color);
    P::setVertexFunction(descriptor, blit.vertexFunction);
    P::setFragmentFunction(descriptor, blit.fragmentFunction);
    P::setVertexDescriptor(descriptor, blit.vertexDescriptor);
    MTLObject::setLabel(descriptor, "Final Blit");
    MTLError* error = nullptr;
    // The old pipeline is released before its pointer is overwritten. If creation fails, the error
    // is logged and the target is remembered all the same.
    MTLObject::release(blit.pipeline);
    blit.pipeline = MTLDevice::newRenderPipelineStateWithDescriptor_error(mtlDevice, descriptor, &error);
    if (error != nullptr)
        LogMetalPipelineError(error);
    MTLObject::release(descriptor);
    blit.target = target;
    return blit.vertexFunction != nullptr;
}

void DrawMetalFinalBlit(MetalFinalBlit& blit, GfxDeviceMetal& device, TextureID source)
{
    // A Metal command buffer allows one open encoder at a time, so the device's encoder must be
    // ended before this pass can begin.
    device.EndMetalRenderEncoder();
    const MetalDescriptorClasses& classes = GetMetalDescriptorClasses();
    const RenderSurfaceMetal* target = AsMetalSurface(blit.target);
    mtl::AutoreleasePool pool;
    MTLRenderPassDescriptor* pass = mtl::New<MTLRenderPassDescriptor>(classes.renderPassDescriptor);
    using A = MTLRenderPassColorAttachmentDescriptor;
    A* attachment = mtl::New<A>(classes.renderPassColorAttachmentDescriptor);
    A::setTexture(attachment, target != nullptr ? target->texture : nullptr);
    // The old contents need not be loaded, since the quad covers the whole target.
    A::setLoadAction(attachment, MTLLoadActionDontCare);
    A::setStoreAction(attachment, MTLStoreActionStore);
    MTLRenderPassDescriptor::colorAttachments_setObject_atIndex(pass, attachment, 0);
    MTLObject::release(attachment);
    MTLRenderCommandEncoder* encoder =
        MTLCommandBuffer::renderCommandEncoderWithDescriptor(device.MetalCurrentCommandBuffer(), pass);
    MTLObject::release(pass);
    const MetalTextureEntry* entry = FindMetalTextureEntry(source);
    MTLRenderCommandEncoder::setRenderPipelineState(encoder, blit.pipeline);
    MTLRenderCommandEncoder::setCullMode(encoder, 0);
    MTLRenderCommandEncoder::setVertexBuffer_offset_atIndex(encoder, blit.vertices, 0, 0);
    // A source without an entry binds a null texture, and the draw still takes place.
    MTLRenderCommandEncoder::setFragmentTexture_atIndex(encoder, entry != nullptr ? entry->texture : nullptr, 0);
    MTLRenderCommandEncoder::drawIndexedPrimitives_indexCount_indexType_indexBuffer_indexBufferOffset(encoder, 3, 6, 0,
                                                                                                      blit.indices, 0);
    // Without this the command buffer could neither be committed nor open another encoder.
    MTLRenderCommandEncoder::endEncoding(encoder);
}

// ---- internal clear -----------------------------------------------------------------------

bool CreateMetalClearResources(MetalClearResources& resources, GfxDeviceMetal&)
{
    // The vertex program doubles as the sign that everything exists. It is stored after both
    // programs have compiled, so a failure leaves resources untouched and a later call starts
    // afresh.
    if (resources.vertexProgram != nullptr)
        return true;
    const size_t length = sizeof(kMetalClearSource) - 1;
    auto* vertex = new GpuProgramMetal(kShaderVertex);
    if (!CompileMetalProgram(*vertex, kShaderVertex, kMetalClearSource, length, "mtlClearVertexShader"))
    {
        delete vertex;
        return false;
    }
    vertex->SetName("Hidden/InternalClearMetal");
    auto* fragment = new GpuProgramMetal(kShaderFragment);
    if (!CompileMetalProgram(*fragment, kShaderFragment, kMetalClearSource, length, "mtlClearFragmentShader"))
    {
        delete vertex;
        delete fragment;
        return false;
    }
    fragment->SetName("Hidden/InternalClearMetal");
    resources.vertexProgram = vertex;
    resources.fragmentProgram = fragment;
    resources.vertexParameters = new GpuProgramParameters();
    FastPropertyName bufferName;
    bufferName.Init("mtlClearShaderUniform");
    // The matrix fills this buffer exactly: 64 bytes at offset 0, bound at index 0 as in the
    // shader text.
    resources.vertexParameters->AddConstantBuffer(bufferName, 64, 0);
    resources.vertexParameters->AddValueParam("glstate_matrix_mvp", 0, 0, kGpuParamFloat, 4, 4, 0, kGpuParamMatrix,
                                              nullptr);
    resources.vertexParameters->Finish();
    resources.fragmentParameters = new GpuProgramParameters();
    resources.fragmentParameters->Finish();
    resources.channels = new ShaderChannelBindings();
    resources.channels->Bind(0, 12);
    resources.channels->Bind(2, 13);
    return true;
}

// Draws a coloured quad through the device's normal state and immediate-mode calls, with the
// caller's states saved around it. CreateMetalClearResources must have succeeded first, as the
// resources are used without checks.
void DrawMetalClearQuad(MetalClearResources& resources, GfxDeviceMetal& device, uint32_t clearFlags,
                        const float color[4])
{
    GfxDeviceMetal::SavedStates saved = device.SaveMetalStates();

    dynamic_array<uint8_t> vertexValues(kMemTempAlloc), fragmentValues(kMemTempAlloc);
    // The arrays can be temporary because SetShadersThreadable decodes them during the call and
    // writes the values into the ring.
    resources.vertexParameters->PrepareValues(nullptr, nullptr, vertexValues);
    resources.fragmentParameters->PrepareValues(nullptr, nullptr, fragmentValues);
    GpuProgram* programs[kShaderTypeCount] = {nullptr, resources.vertexProgram, resources.fragmentProgram};
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, resources.vertexParameters,
                                                                resources.fragmentParameters};
    const uint8_t* values[kShaderTypeCount] = {nullptr, vertexValues.data(), fragmentValues.data()};
    device.SetShadersThreadable(programs, parameters, values);

    BlendStateDesc blend;
    // The quad is drawn whichever flags are set; the states decide what it touches. Without the
    // colour flag the write mask is 0, so a clear of depth alone leaves the colours as they were.
    blend.renderTargetWriteMask = (clearFlags & kGfxClearColor) != 0 ? 15 : 0;
    device.SetBlendState(device.CreateBlendState(blend));
    DepthStateDesc depth;
    depth.depthFunc = 8;
    depth.depthWrite = (clearFlags & kGfxClearDepth) != 0 ? 1 : 0;
    device.SetDepthState(device.CreateDepthState(depth));
    StencilStateDesc stencil;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    // Stencil stays at the descriptor's defaults unless its clear is requested.
    if ((clearFlags & kGfxClearStencil) != 0)
    {
        stencil.stencilEnable = 1;
        stencil.stencilPassOpFront = 1;
        stencil.stencilPassOpBack = 1;
    }
    device.SetStencilState(device.CreateStencilState(stencil), 0);
    RasterStateDesc raster;
    raster.cullMode = 0;
    device.SetRasterState(device.CreateRasterState(raster));

    // In wireframe mode the quad would be drawn as lines and not fill the target, so the mode is
    // switched off and put back after the draw.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        ShaderWarmUpDeviceAdapter adapter(device);
        // The inner scope sets the lifetime of these two: they are destroyed at its closing brace
        // in reverse order, so matrices goes while the adapter it was built on still exists.
        DeviceMatricesState matrices(adapter);
        LoadFullScreenOrthoMatrix(true, adapter, -1.0f, 100.0f);
        device.ImmediateBegin(kPrimitiveQuads, resources.channels);
        device.ImmediateColor(color[0], color[1], color[2], color[3]);
        // The corners span 0 to 1 in x and y, and their depth of -100 goes with the 100 passed to
        // the matrix above. The colour is set before the first vertex so that it applies to all
        // four.
        device.ImmediateVertex(0, 0, -100);
        device.ImmediateVertex(0, 1, -100);
        device.ImmediateVertex(1, 1, -100);
        device.ImmediateVertex(1, 0, -100);
        device.ImmediateEnd();
        device.SetWireframe(wireframe);
        // Comes after ImmediateEnd, so the quad is finished with the clear states before the
        // caller's are put back.
        device.RestoreMetalStates(saved);
        device.InvalidateState();
    }
}

void ReleaseMetalClearResources(MetalClearResources& resources)
{
    delete resources.vertexProgram;
    delete resources.fragmentProgram;
    delete resources.vertexParameters;
    delete resources.fragmentParameters;
    delete resources.channels;
    // Resetting the struct drops the pointers just deleted, so that CreateMetalClearResources can
    // build the set again.
    resources = MetalClearResources();
}
