#pragma once

// A cube probe's test scene on the GL device: six walls of solid colours
// around the origin, one along each axis at distance 2, each filling the
// whole face of a capture at the origin that looks at it. Test code only.

#include "Runtime/Camera/Tests/GLESShaderFiles.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"
#include "Runtime/Shaders/Tests/ShaderAssetLoad.h"
#include "Tools/Shaders/ShaderAssetBuilder.h"

#include <gtest/gtest.h>

#include <string>

namespace probe_walls
{
// Pixel colour of a solid colour from a property, whatever the geometry.
inline Shader* LoadWallShader()
{
    const std::string program =
        "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 glstate_matrix_mvp;\nin highp vec4 in_POSITION0;\n"
        "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n#endif\n#ifdef FRAGMENT\n"
        "#version 300 es\nprecision mediump float;\nuniform mediump vec4 _Color;\n"
        "layout(location = 0) out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = _Color; }\n#endif\n";
    return LoadGLESShaderFiles(
        "ReflectionProbeWalls",
        {{"Test.shader", "Shader \"Test/Wall\" { Properties { _Color (\"c\", Color) = (1, 1, 1, 1) } SubShader { "
                         "Pass { Cull Off " +
                             GLESProgramsFromFile("wall.glsl") + " } } }"},
         {"wall.glsl", program}});
}

struct Wall
{
    Vector3f position;
    Vector3f eulerDegrees;
    ColorRGBA color;
    uint32_t pixel; // as the test device reads it back, RGBA from the high byte
};

// In cube face order: +x, -x, +y, -y, +z, -z.
inline const Wall kWalls[6] = {
    {{2, 0, 0}, {0, 90, 0}, {1, 0, 0, 1}, 0xFF0000FFu}, {{-2, 0, 0}, {0, 90, 0}, {0, 1, 0, 1}, 0x00FF00FFu},
    {{0, 2, 0}, {90, 0, 0}, {0, 0, 1, 1}, 0x0000FFFFu}, {{0, -2, 0}, {90, 0, 0}, {1, 1, 0, 1}, 0xFFFF00FFu},
    {{0, 0, 2}, {0, 0, 0}, {1, 0, 1, 1}, 0xFF00FFFFu},  {{0, 0, -2}, {0, 0, 0}, {0, 1, 1, 1}, 0x00FFFFFFu},
};

// The six walls as mesh renderers of one square mesh of side 6; make makes
// an active game object with a mesh filter and a mesh renderer.
template <class MakeObject>
void MakeWalls(Shader* shader, MakeObject make)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
    const Vector3f corners[] = {{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}};
    mesh->SetVertices(corners, 4);
    mesh->SetSubMeshCount(1, false);
    const uint16_t indices[] = {0, 1, 2, 0, 2, 3};
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    mesh->CreateMesh();
    for (const Wall& wall : kWalls)
    {
        GameObject* object = make();
        Transform& transform = *object->QueryTransform();
        transform.SetPosition(wall.position);
        transform.SetRotation(EulerToQuaternion(wall.eulerDegrees * (3.14159265f / 180.0f)));
        static_cast<MeshFilter*>(object->QueryComponentExactClassID(MeshFilter::kClassID))->SetSharedMesh(mesh);
        auto* renderer = static_cast<MeshRenderer*>(object->QueryComponentExactClassID(MeshRenderer::kClassID));
        Material* material = Material::CreateMaterial(shader, 0);
        material->SetColor(MaterialTestName("_Color"), wall.color);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
    }
}

// How many pixels of the active size x size target are not `pixel`
// (RGBA from the high byte), read back through the device.
inline int32_t CountPixelsOtherThan(GfxDevice& device, int32_t size, uint32_t pixel)
{
    Image read(size, size, kTexFormatRGBA32);
    EXPECT_TRUE(device.ReadbackImage(read, 0, 0, size, size, 0, 0));
    int32_t others = 0;
    for (int32_t y = 0; y < size; ++y)
    {
        const uint8_t* row = read.GetRowPtr(y);
        for (int32_t x = 0; x < size; ++x)
        {
            const uint8_t* p = row + x * 4;
            others += ((uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]) != pixel ? 1 : 0;
        }
    }
    return others;
}

// The capture copies each face in with "Hidden/BlitCopy".
inline void InstallBlitCopyShader()
{
    Shader* shader = ProduceBuiltinShader("BlitCopy");
    ASSERT_NE(shader, nullptr);
    ScriptMapper* mapper = GetScriptMapper();
    mapper->m_Shaders.m_ObjectToName[PPtr<Shader>(shader)] = "Hidden/BlitCopy";
    mapper->m_Shaders.RebuildNameIndex();
}

// A realtime cube probe at the origin, 16 texels a face, cleared to black.
inline void MakeWallProbe(ReflectionProbe& probe, uint32_t clearFlags)
{
    probe.name = "Probe";
    probe.instanceID = 9002;
    probe.m_Type = kReflectionProbeTypeCube;
    probe.m_Mode = 1;
    probe.m_Resolution = 16;
    probe.m_HDR = false;
    probe.m_ClearFlags = clearFlags;
    probe.m_BackGroundColor = ColorRGBA(0, 0, 0, 1);
    probe.m_NearClip = 0.1f;
    probe.m_FarClip = 10.0f;
    probe.localToWorldNoScale.SetIdentity();
}
} // namespace probe_walls
