#pragma once

// Comparisons of vectors and rotations for the pose and root motion tests.

#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"

#include <gtest/gtest.h>

namespace kinetra_test
{

inline void ExpectVector(const kinetra::float3& v, float x, float y, float z, float eps = 1e-4f)
{
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// q and -q are one rotation.
inline void ExpectQuaternion(const kinetra::float4& q, const kinetra::float4& e, float eps, const char* what = "")
{
    const float s = q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(s * q.x, e.x, eps) << what;
    EXPECT_NEAR(s * q.y, e.y, eps) << what;
    EXPECT_NEAR(s * q.z, e.z, eps) << what;
    EXPECT_NEAR(s * q.w, e.w, eps) << what;
}

inline void ExpectQuaternion(const kinetra::float4& q, float x, float y, float z, float w, float eps = 1e-4f)
{
    ExpectQuaternion(q, kinetra::float4{x, y, z, w}, eps);
}

} // namespace kinetra_test
