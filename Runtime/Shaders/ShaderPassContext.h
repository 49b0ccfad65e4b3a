#pragma once

#include "Runtime/Files/ShaderRuntimeInterface.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

// The frame-global state a pass is applied with: global keywords, global
// shader properties and two switches. One shared context lives from graphics
// start-up to clean-up; render jobs work on copies.
class ShaderPassContext
{
public:
    explicit ShaderPassContext(MemLabelId label) : m_Properties(label) {}
    ShaderPassContext(const ShaderPassContext&) = delete;
    ShaderPassContext& operator=(const ShaderPassContext&) = delete;

    // Copies everything; this context's sheet keeps its memory label.
    void CopyFrom(const ShaderPassContext& other);

    int32_t m_PassWord = 0;
    ShaderKeywordSet m_Keywords;
    ShaderPropertySheet m_Properties;
    // False hands the device only the stencil reference value of a pass.
    bool m_ApplyStencilState = true;
    // Rendering split into jobs: unsupported programs are kept, not removed.
    bool m_JobifiedRendering = false;
};

// The shared context: made at graphics start-up, destroyed at its clean-up
// (destroying when there is none only clears the pointer). Main thread.
ShaderPassContext* CreateSharedPassContext();
void DestroySharedPassContext();
// Null outside those two calls.
ShaderPassContext* GetSharedPassContext();

// Fills the player's global shader property slots with the two calls above.
void InstallSharedPassContextSlots();
