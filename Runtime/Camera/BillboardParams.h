#pragma once

// The per-camera facing frame of billboard shaders: three built-in vectors
// and the "BILLBOARD_FACE_CAMERA_POS" keyword.

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Files/ShaderRuntimeInterface.h"

struct BuiltinShaderValues;
struct Matrix4x4f;
struct Vector3f;

// Built-in vector numbers of the three values.
enum BillboardBuiltinValue : int32_t
{
    kBuiltinVectorBillboardNormal = 116,
    kBuiltinVectorBillboardTangent = 117,
    kBuiltinVectorBillboardCameraParams = 118,
};

// Sets or clears the keyword from the flag and writes the normal (n, 0), the
// tangent (t, 0) and (camera position, angle) from the view matrix; returns
// the angle, in [0, 2π).
float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& builtins, bool faceCameraPosition,
                               const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

// Saves the keyword bit and the three vectors; after Set, puts them back when
// it goes (a shadow pass that sets a light's frame inside the camera's).
class BillboardParamsScope
{
public:
    BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderValues& builtins);
    ~BillboardParamsScope();
    BillboardParamsScope(const BillboardParamsScope&) = delete;
    BillboardParamsScope& operator=(const BillboardParamsScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition);

private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderValues& m_Builtins;
    Vector4f m_Normal;
    Vector4f m_Tangent;
    Vector4f m_CameraParams;
    bool m_KeywordEnabled;
    bool m_Changed = false;
};

// Fills the camera set-up slot through which each camera render sets the
// billboard frame. A slot already filled is kept.
void InstallBillboardSlots();
