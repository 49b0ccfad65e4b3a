/*
 * Declares a snapshot that Save fills and Restore reads, so a Restore relies on a Save made before
 * it.
 */
#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

class GfxDevice;
class ShaderPassContext;

// The device and global state an explicit render changes, put back after it.
class CameraRenderStateBackup
{
public:
    void Save(GfxDevice& device, const ShaderPassContext* passContext);
    void Restore(GfxDevice& device, ShaderPassContext* passContext);

private:
    RectInt m_Viewport = {};
    InstanceID m_ActiveTexture = 0;
    bool m_SRGBWrite = false;
    InstanceID m_CurrentCamera = 0;
    Matrix4x4f m_World, m_View, m_Projection;
    FastPropertyName m_Names[2];
    TexturePropertyValue m_Textures[2] = {};
    // Index 0 is the depth texture and 1 the depth-normals texture; m_Textures[i] is meaningful
    // just where this is true.
    bool m_HasTexture[2] = {};
};
