#pragma once

#include "Runtime/Core/Math/Vector3.h"

#include <gtest/gtest.h>

// Component-wise closeness of two vectors, each within eps.
inline void ExpectVector3Near(const Vector3f& a, const Vector3f& b, float eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
