#pragma once

// A GPU program of one shader stage (on GLES one linked program of all
// stages). Each back end derives its own; the device deletes programs through
// this base. The factory below picks the back end by program type and the
// real device's renderer.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <cstdint>

class GpuProgramParameters;
struct ShaderChannelBindings;

class GpuProgram
{
public:
    GpuProgram() = default;
    virtual ~GpuProgram() = default;
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return m_NotSupported == 0; }

    int32_t GetProgramType() const { return m_ProgramType; }
    int32_t GetBackEndKind() const { return m_BackEndKind; }

protected:
    int32_t m_ProgramType = -1;
    uint8_t m_NotSupported = 0;
    uint8_t m_ExtraFlag = 0; // the back end's own
    int32_t m_BackEndKind = 1;
};

// What creating a program hands back: its parameter layout, the vertex
// channel bindings (vertex programs) and the user property ids it reads. The
// id list belongs to the caller; the other two are made by the back end
// through the two functions below and freed by Destroy.
struct GpuProgramCreateInfo
{
    GpuProgramParameters* parameters = nullptr;
    ShaderChannelBindings* channelBindings = nullptr;
    dynamic_array<FastPropertyName>* propertyNames = nullptr;

    void Clear();
    void Destroy();
};
void CreateGpuProgramParameters(GpuProgramCreateInfo& info);
void CreateGpuProgramChannelBindings(GpuProgramCreateInfo& info);

// Program types the factory knows: 2-8 GLSL variants on the GLES renderers,
// 23 and 24 Metal vertex and fragment programs; 1 and 9-22 are of platforms
// this engine does not run on.
enum GpuProgramType : int32_t
{
    kGpuProgramTypeGLSLFirst = 2,
    kGpuProgramTypeGLSLLast = 8,
    kGpuProgramTypeMetalVertex = 23,
    kGpuProgramTypeMetalFragment = 24,
};

// Where the back ends plug their program classes in when they are installed;
// an empty slot makes the factory return null for its types.
struct GpuProgramCreationSlots
{
    // A GLSL program of the given variant (2-8).
    GpuProgram* (*createGLSL)(int32_t variant, const char* source, size_t sourceLength,
                              GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo) = nullptr;
    // A Metal program of type 23 or 24.
    GpuProgram* (*createMetal)(int32_t programType, const char* source, size_t sourceLength,
                               GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo) = nullptr;
};
GpuProgramCreationSlots& GetGpuProgramCreationSlots();

// The program for a type on the real device's renderer and GL context
// level, or null. An unknown type logs a warning.
GpuProgram* CreateGpuProgramForType(int32_t programType, const char* source, size_t sourceLength,
                                    GpuProgramParameters* parameters, GpuProgramCreateInfo* createInfo);
// Whether shader loading must skip programs of this type on the current device.
bool IsGpuProgramTypeUnusable(int32_t programType);
