#include "Runtime/Camera/Projector.h"

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    if (orthographic)
        m.SetOrtho(-orthographicSize * aspectRatio, orthographicSize * aspectRatio, -orthographicSize,
                   orthographicSize, nearClipPlane, farClipPlane);
    else
        m.SetPerspective(fieldOfView, aspectRatio, nearClipPlane, farClipPlane);
    return m;
}

void Projector::ComputeMatrices(ProjectorMatrices& out) const
{
    const Matrix4x4f& W = worldToLocalNoScale;
    const Matrix4x4f P = GetProjectionMatrix();
    Matrix4x4f Z;
    Z.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // The identity with (0, 0, 1, 0) as its first row: the first output is local z.
    Matrix4x4f X;
    X.SetIdentity();
    X.Get(0, 0) = 0.0f;
    X.Get(0, 2) = 1.0f;

    Matrix4x4f toUnit, halfScale;
    toUnit.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
    halfScale.SetScale(Vector3f(0.5f, 0.5f, 1.0f));
    out.projection = toUnit * P * Z * halfScale * W;

    const float f = farClipPlane;
    const float n = nearClipPlane;
    Matrix4x4f overFar;
    overFar.SetScale(Vector3f(1.0f / f, 1.0f / f, 1.0f / f));
    out.distance = X * overFar * W;

    const float depth = 1.0f / (f - n);
    Matrix4x4f overDepth, fromNear;
    overDepth.SetScale(Vector3f(depth, depth, depth));
    fromNear.SetTranslate(Vector3f(-n, -n, -n));
    out.clip = X * overDepth * fromNear * W;

    out.culling = P * Z * W;
}
