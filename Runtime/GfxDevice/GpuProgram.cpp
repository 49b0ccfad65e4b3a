/*
 * Decides whether a shader program type can run on the current device and passes creation on to
 * the back end that handles it. The factory and the loading check both start from the real
 * device's renderer and sort the type with the same predicates into GLSL, Metal, foreign or
 * unknown. Creation then goes through a shared table of function pointers, which has to be filled
 * before a program can be made.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/GraphicsCaps.h"

// Drops the pointers without freeing anything, unlike Destroy, so it suits an info whose objects
// have another owner or which holds none yet.
void GpuProgramCreateInfo::Clear()
{
    parameters = nullptr;
    channelBindings = nullptr;
    propertyNames = nullptr;
}

void GpuProgramCreateInfo::Destroy()
{
    KavelDelete(parameters, kMemGfxDevice);
    KavelDelete(channelBindings, kMemGfxDevice);
    // propertyNames is left as it is, since the id list is the caller's. Nulling the two freed
    // pointers keeps the info from pointing at deleted objects.
    parameters = nullptr;
    channelBindings = nullptr;
}

void CreateGpuProgramParameters(GpuProgramCreateInfo& info)
{
    info.parameters = KavelNew<GpuProgramParameters>(kMemGfxDevice);
}

void CreateGpuProgramChannelBindings(GpuProgramCreateInfo& info)
{
    info.channelBindings = KavelNew<ShaderChannelBindings>(kMemGfxDevice);
}

GpuProgramCreationSlots& GetGpuProgramCreationSlots()
{
    // Built on the first call, with both slots null, and shared by all callers; the reference lets
    // a back end write its functions in place.
    static GpuProgramCreationSlots slots;
    return slots;
}

namespace ProgramFactory
{
bool IsGLESRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
           renderer == kGfxRendererOpenGLCore;
}

int32_t CurrentRenderer()
{
    const GfxDevice* device = GetUncheckedRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kGfxRendererNull;
}

// The GL context levels each GLSL variant runs on.
struct GLSLLevelRange
{
    int32_t first;
    int32_t last;
};
// Indexed by type minus 2, so the rows must stay in type order and cover the whole GLSL range.
constexpr GLSLLevelRange kGLSLLevels[] = {
    {kGLLevelES31AEP, kGLLevelES31AEP}, // 2
    {kGLLevelES31, kGLLevelES31AEP},    // 3
    {kGLLevelES30, kGLLevelES31AEP},    // 4
    {kGLLevelES20, kGLLevelES31AEP},    // 5
    {kGLLevelGL32, kGLLevelGL45},       // 6
    {kGLLevelGL41, kGLLevelGL45},       // 7
    {kGLLevelGL43, kGLLevelGL45},       // 8
};

bool IsGLSLType(int32_t type)
{
    return type >= kGpuProgramTypeGLSLFirst && type <= kGpuProgramTypeGLSLLast;
}

// The type must already have passed IsGLSLType, as the index is not checked. Type 6, for example,
// reads row 4 and accepts GL32 to GL45, both ends included.
bool IsLevelInRange(int32_t type, int32_t level)
{
    const GLSLLevelRange& range = kGLSLLevels[type - kGpuProgramTypeGLSLFirst];
    return level >= range.first && level <= range.last;
}

// The capability flags that let an ES context run programs made for a newer level.
bool HasCompatibilityFor(int32_t type)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    switch (type)
    {
    case 2:
    case 3:
        return caps.runsES31Programs;
    case 4:
        return caps.runsES3Programs;
    case 5:
        return caps.runsES2Programs;
    // Desktop GL types 6 to 8 have no such flag, so their level range alone decides.
    default:
        return false;
    }
}

bool IsForeignPlatformType(int32_t type)
{
    return type == 1 || (type >= 9 && type <= 22);
}

bool IsMetalType(int32_t type)
{
    return type == kGpuProgramTypeMetalVertex || type == kGpuProgramTypeMetalFragment;
}
} // namespace ProgramFactory

GpuProgram* CreateGpuProgramForType(int32_t programType, const char* source, size_t sourceLength,
                                    GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo)
{
    const int32_t renderer = ProgramFactory::CurrentRenderer();
    const GpuProgramCreationSlots& slots = GetGpuProgramCreationSlots();
    if (ProgramFactory::IsGLSLType(programType))
    {
        // A level outside the range can still pass through a capability flag: type 2 on an ES31
        // context is created only if runsES31Programs is set.
        if (!ProgramFactory::IsGLESRenderer(renderer) ||
            !(ProgramFactory::IsLevelInRange(programType, GetGfxContextLevel()) ||
              ProgramFactory::HasCompatibilityFor(programType)))
            return nullptr;
        return slots.createGLSL != nullptr ? slots.createGLSL(programType, source, sourceLength, parameters, createInfo)
                                           : nullptr;
    }
    if (ProgramFactory::IsMetalType(programType))
    {
        if (renderer != kGfxRendererMetal || slots.createMetal == nullptr)
            return nullptr;
        return slots.createMetal(programType, source, sourceLength, parameters, createInfo);
    }
    // Known types of other platforms fail silently; only values below 1 or above 24 reach the
    // warning.
    if (ProgramFactory::IsForeignPlatformType(programType))
        return nullptr;
    LogMessage("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled "
               "shader asset from an old Kavel version.",
               0, "", __LINE__, kLogModeWarningWithLocation);
    return nullptr;
}

bool IsGpuProgramTypeUnusable(int32_t programType)
{
    const int32_t renderer = ProgramFactory::CurrentRenderer();
    // Without a real device, or on the null renderer, no type is reported unusable.
    if (renderer == kGfxRendererNull)
        return false;
    if (ProgramFactory::IsMetalType(programType))
        return renderer != kGfxRendererMetal;
    if (ProgramFactory::IsForeignPlatformType(programType))
        return true;
    if (ProgramFactory::IsGLSLType(programType))
        return !ProgramFactory::IsGLESRenderer(renderer) ||
               !ProgramFactory::IsLevelInRange(programType, GetGfxContextLevel());
    // Unknown types count as usable here; the factory is what warns about them and returns null.
    return false;
}
