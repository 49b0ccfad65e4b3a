/*
 * Turns a view matrix into a horizontal facing frame for billboards, stores it in three built-in
 * vectors and switches the matching shader keyword. SetBillboardCameraParams does the work.
 * BillboardParamsScope wraps it for a temporary change, and InstallBillboardSlots puts it behind
 * the camera set-up hook.
 */
#include "Runtime/Camera/BillboardParams.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <cmath>

namespace
{
// The registry comes up after static initialization, so the index is taken
// when it is first needed.
int32_t FaceCameraPositionKeyword()
{
    return GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
}
} // namespace

float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderValues& builtins, bool faceCameraPosition,
                               const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    const int32_t keyword = FaceCameraPositionKeyword();
    if (faceCameraPosition)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);

    Matrix4x4f cameraToWorld;
    viewMatrix.InvertGeneral(cameraToWorld);
    // For z = (0, 0, 1), t becomes (-1, 0, 0), n (0, 0, 1) and the angle atan2(1, 0), about 1.571.
    const Vector3f z = cameraToWorld.GetAxisZ();
    // The tangent is horizontal: z × up. Looking straight up or down leaves
    // no horizontal direction, so the camera's own x axis stands in.
    Vector3f t(-z.z, 0.0f, z.x);
    const float lengthSquared = t.x * t.x + t.z * t.z;
    if (lengthSquared <= 1e-6f)
        t = cameraToWorld.GetAxisX();
    else
        t = t * (1.0f / std::sqrt(lengthSquared));
    // In the usual case this is the horizontal part of z. Its length matters for the x axis
    // fallback, which is not normalized above; the test below avoids a division by zero.
    Vector3f n(t.z, 0.0f, -t.x);
    const float nLength = std::sqrt(n.x * n.x + n.z * n.z);
    if (nLength > 0.0f)
        n = n * (1.0f / nLength);

    // atan2 can be negative, so one turn is added: z = (0, 0, -1) gives -1.571, stored as 4.712.
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    builtins.vectors[kBuiltinVectorBillboardNormal] = Vector4f(n.x, n.y, n.z, 0.0f);
    builtins.vectors[kBuiltinVectorBillboardTangent] = Vector4f(t.x, t.y, t.z, 0.0f);
    builtins.vectors[kBuiltinVectorBillboardCameraParams] =
        Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle);
    return angle;
}

// The state is saved here and not in Set, so several Set calls still restore what held at
// construction. Both references must outlive the scope.
BillboardParamsScope::BillboardParamsScope(ShaderKeywordSet& keywords, BuiltinShaderValues& builtins)
    : m_Keywords(keywords), m_Builtins(builtins), m_Normal(builtins.vectors[kBuiltinVectorBillboardNormal]),
      m_Tangent(builtins.vectors[kBuiltinVectorBillboardTangent]),
      m_CameraParams(builtins.vectors[kBuiltinVectorBillboardCameraParams]),
      m_KeywordEnabled(keywords.IsEnabled(FaceCameraPositionKeyword()))
{
}

BillboardParamsScope::~BillboardParamsScope()
{
    // Without a Set nothing is written back, so changes made by others survive.
    if (!m_Changed)
        return;
    if (m_KeywordEnabled)
        m_Keywords.Enable(FaceCameraPositionKeyword());
    else
        m_Keywords.Disable(FaceCameraPositionKeyword());
    m_Builtins.vectors[kBuiltinVectorBillboardNormal] = m_Normal;
    m_Builtins.vectors[kBuiltinVectorBillboardTangent] = m_Tangent;
    m_Builtins.vectors[kBuiltinVectorBillboardCameraParams] = m_CameraParams;
}

void BillboardParamsScope::Set(bool faceCameraPosition, const Matrix4x4f& viewMatrix, const Vector3f& cameraPosition)
{
    SetBillboardCameraParams(m_Keywords, m_Builtins, faceCameraPosition, viewMatrix, cameraPosition);
    m_Changed = true;
}

void InstallBillboardSlots()
{
    // Starts from the installed hooks so that the other slots keep their values.
    CameraRenderSetupHooks setup = GetCameraRenderSetupHooks();
    if (setup.setBillboardValues != nullptr)
        return;
    setup.setBillboardValues = [](ShaderPassContext& passContext, GfxDevice& device, bool faceCameraPosition,
                                  const CameraMatrices& matrices, const Camera&)
    {
        SetBillboardCameraParams(passContext.m_Keywords, device.GetBuiltinValues(), faceCameraPosition,
                                 matrices.worldToCamera, matrices.position);
    };
    SetCameraRenderSetupHooks(&setup);
}
