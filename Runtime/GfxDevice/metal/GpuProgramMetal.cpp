#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"

#include "Platform/Metal/Metal.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/FloatToHalf.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalPlatformServices.h"

#include <cmath>
#include <cstring>
#include <limits>

// ---- programs ---------------------------------------------------------------------------

GpuProgramMetal::GpuProgramMetal(int32_t stage) : m_Stage(stage)
{
    m_ProgramType = stage;
    m_BackEndKind = 2;
}

GpuProgramMetal::~GpuProgramMetal()
{
    MTLObject::release(m_Function);
}

void GpuProgramMetal::SetName(const char* name)
{
    m_HasName = name != nullptr;
    m_Name = name != nullptr ? name : "";
}

void GpuProgramMetal::ReplaceFunction(MTLFunction* function)
{
    MTLObject::release(m_Function);
    m_Function = function;
}

bool GpuProgramMetal::FirstOversizeReport()
{
    const bool first = !m_OversizeReported;
    m_OversizeReported = true;
    return first;
}

namespace
{
MTLDevice* CurrentMetalDevice()
{
    GfxDevice* real = GetUncheckedRealGfxDevice();
    if (real != nullptr && real->GetRenderer() == kGfxRendererMetal)
        return static_cast<MTLDevice*>(real->GetNativeDevice());
    const MetalPlatformServices& services = GetMetalPlatformServices();
    return services.getMetalDevice != nullptr ? services.getMetalDevice() : nullptr;
}
} // namespace

bool CompileMetalProgram(GpuProgramMetal& program, int32_t, const char* source, size_t length, const char* entryName)
{
    mtl::AutoreleasePool pool;
    // The text is ASCII: it becomes the library's source as it stands.
    const std::string text(source != nullptr ? source : "", source != nullptr ? length : 0);
    MTLError* error = nullptr;
    MTLLibrary* library = MTLDevice::newLibraryWithSource_options_error(CurrentMetalDevice(), text, nullptr, &error);
    if (error != nullptr)
    {
        const std::string description = MTLError::localizedDescription(error);
        const std::string reason = MTLError::localizedFailureReason(error);
        LogMessage(
            FormatString("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(), reason.c_str()).c_str(),
            0, "", __LINE__, kLogModeError);
        PrintLongConsoleText(text.c_str());
    }
    if (library != nullptr)
    {
        MTLFunction* function = MTLLibrary::newFunctionWithName(library, entryName);
        program.ReplaceFunction(function);
        if (function == nullptr)
            LogMessage(FormatString("Metal: Failed to get shader entry point '%s'\n", entryName).c_str(), 0, "",
                       __LINE__, kLogModeError);
        MTLObject::release(library);
    }
    return program.GetFunction() != nullptr;
}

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
    for (MTLBuffer*& buffer : buffers)
        MTLAssign<MTLBuffer>(&buffer, nullptr);
}

void MetalConstantBufferRing::Advance(MTLDevice* device)
{
    ringIndex = (ringIndex + 1) % kBuffers;
    TakeBuffer(device);
    std::fill(std::begin(stageOffsets), std::end(stageOffsets), 0);
    blockSize = 0;
}

void MetalConstantBufferRing::TakeBuffer(MTLDevice* device)
{
    const int32_t frame = GetMetalFrameCounter();
    if (buffers[ringIndex] == nullptr || frameOfBuffer[ringIndex] > GetMetalCompletedFrame())
    {
        MTLBuffer* fresh = MTLDevice::newBufferWithLength_options(device, kBufferSize, 0);
        MTLObject::setLabel(fresh, FormatString("ConstBuffer_%i", frame));
        MTLObject::release(buffers[ringIndex]);
        buffers[ringIndex] = fresh;
    }
    frameOfBuffer[ringIndex] = frame;
    contents = static_cast<uint8_t*>(MTLBuffer::contents(buffers[ringIndex]));
    blockStart = 0;
}

// ---- writing values -----------------------------------------------------------------------------

namespace
{
const FloatToHalfConverter& HalfConverter()
{
    static const FloatToHalfConverter converter;
    return converter;
}

uint32_t ReadWord(const uint8_t*& at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    at += 4;
    return word;
}

template <class Int> Int TruncateToward0(float value)
{
    if (std::isnan(value))
        return 0;
    const float low = static_cast<float>(std::numeric_limits<Int>::min());
    const float high = static_cast<float>(std::numeric_limits<Int>::max());
    if (value <= low)
        return std::numeric_limits<Int>::min();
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
    default:
    {
        const int32_t converted = TruncateToward0<int32_t>(value);
        std::memcpy(destination, &converted, 4);
        break;
    }
    }
}

// Walks one section of a value stream; with a destination, writes each
// entry's values at destination + its offset when they end inside
// blockSize bytes. Returns the position after the section, or null for an
// entry the layout does not have.
const uint8_t* WriteSection(const dynamic_array<GpuProgramValueParam>& params, const uint8_t* at, uint8_t* destination,
                            int32_t blockSize)
{
    for (;;)
    {
        const uint32_t header = ReadWord(at);
        const uint32_t index = header & 0xFFFFu;
        if (index == 0xFFFFu)
            return at;
        if (index >= params.size())
            return nullptr;
        const GpuProgramValueParam& param = params[index];
        const size_t count = std::max<uint32_t>(1, header >> 16);
        const float* data = reinterpret_cast<const float*>(at);
        // Values written per element, and floats the stream holds per element.
        size_t perElement, streamPerElement;
        if ((param.flags & kGpuParamMatrix) != 0)
            perElement = streamPerElement = 16;
        else if (param.columns == 1)
            perElement = streamPerElement = 1;
        else
        {
            perElement = param.columns == 2 ? 2 : 4;
            streamPerElement = 4;
        }
        at += count * streamPerElement * 4;
        if (destination == nullptr)
            continue;
        const size_t elementBytes = ElementBytes(param.baseType);
        const size_t bytes = count * perElement * elementBytes;
        // Values that would end beyond the stage's constant buffer are left out.
        if (param.location < 0 || static_cast<size_t>(param.location) + bytes > static_cast<size_t>(blockSize))
            continue;
        uint8_t* out = destination + param.location;
        if (param.baseType == kGpuParamFloat && perElement == streamPerElement)
            std::memcpy(out, data, bytes); // floats as the stream holds them
        else if (param.baseType == kGpuParamFloat)
            for (size_t element = 0; element < count; ++element)
                std::memcpy(out + element * perElement * 4, data + element * streamPerElement, perElement * 4);
        else
            for (size_t element = 0; element < count; ++element)
                for (size_t i = 0; i < perElement; ++i)
                    WriteConverted(out + (element * perElement + i) * elementBytes, param.baseType,
                                   data[element * streamPerElement + i]);
    }
}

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
                                             const uint8_t* values)
{
    // Metal programs keep every parameter in their first constant buffer:
    // the values outside constant buffers are skipped.
    const uint8_t* at = WriteSection(parameters.GetValueParams(), values, nullptr, 0);
    const auto& constantBuffers = parameters.GetConstantBuffers();
    for (size_t i = 0; i < constantBuffers.size() && at != nullptr; ++i)
    {
        const bool writes = i == 0 && FirstConstantBufferSize(parameters) <= MetalConstantBufferRing::kBufferSize;
        uint8_t* destination = writes ? m_Ring.contents + m_Ring.blockStart + m_Ring.stageOffsets[stage] : nullptr;
        at = WriteSection(constantBuffers[i].params, at, destination, constantBuffers[i].size);
    }
    if (at != nullptr)
        BindShaderTextures(at, *this, static_cast<ShaderType>(stage));
}

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParameters* const parameters[kShaderTypeCount],
                                          const uint8_t* const parameterBuffers[kShaderTypeCount])
{
    EnsureMetalRenderPass();
    MetalConstantBufferRing& ring = m_Ring;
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
        ring.stageOffsets[stage] = ring.blockSize;
        ring.blockSize = (ring.blockSize + FirstConstantBufferSize(*parameters[stage]) + 255) & ~255;
    }
    ring.blockSize = (ring.blockSize + 255) & ~255;
    if (ring.blockStart + ring.blockSize > MetalConstantBufferRing::kBufferSize)
        ring.TakeBuffer(m_Device);
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (programs[stage] != nullptr && parameters[stage] != nullptr && parameterBuffers[stage] != nullptr)
            WriteMetalProgramValues(stage, *parameters[stage], parameterBuffers[stage]);
}

void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet& properties)
{
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        if (m_Programs[stage] == nullptr || m_Parameters[stage] == nullptr)
            continue;
        m_OverrideValues.clear();
        m_Parameters[stage]->PrepareOverrideValues(properties, m_OverrideValues);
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
    delete program;
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (program != nullptr && program->GetBackEndKind() == 2)
        static_cast<GpuProgramMetal*>(program)->SetName(name);
}

void GfxDeviceMetal::BeforeDrawCall()
{
    // The base computes world-view and clears the world and view bits.
    const Matrix4x4f& worldView = GetWorldViewMatrix();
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
            auto write = [&](int entry, const Matrix4x4f& value)
            {
                // A matrix that would end beyond the stage's constant buffer is left out.
                if (size <= MetalConstantBufferRing::kBufferSize && table[entry].location + 64 <= size)
                    std::memcpy(destination + table[entry].location, value.m_Data, 64);
            };
            auto uses = [&](int entry) { return table[entry].location >= 0; };
            if (uses(kPerObjectMatrixMVP))
                write(kPerObjectMatrixMVP, m_BuiltinValues.matrices[kBuiltinMatrixDeviceProjection] * worldView);
            if (uses(kPerObjectMatrixMV))
                write(kPerObjectMatrixMV, worldView);
            if (uses(kPerObjectMatrixObjectToWorld))
                write(kPerObjectMatrixObjectToWorld, m_WorldMatrix);
            if (uses(kPerObjectMatrixWorldToObject))
            {
                Matrix4x4f inverse;
                m_WorldMatrix.InvertAffine(inverse);
                write(kPerObjectMatrixWorldToObject, inverse);
            }
            if (uses(kPerObjectMatrixTransposeMV))
            {
                Matrix4x4f transposed = worldView;
                write(kPerObjectMatrixTransposeMV, transposed.Transpose());
            }
            if (uses(kPerObjectMatrixInvTransposeMV))
            {
                Matrix4x4f inverse;
                worldView.InvertAffine(inverse);
                write(kPerObjectMatrixInvTransposeMV, inverse.Transpose());
            }
        }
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
        const int32_t start = ring.blockStart;
        if (start + ring.blockSize + ring.blockSize > MetalConstantBufferRing::kBufferSize)
        {
            MTLBuffer* old = ring.Current();
            MTLObject::retain(old);
            const uint8_t* source = static_cast<const uint8_t*>(MTLBuffer::contents(old)) + start;
            ring.TakeBuffer(m_Device);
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
