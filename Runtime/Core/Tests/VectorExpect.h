#pragma once

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"

#include <string>

#include <gtest/gtest.h>

// Component-wise closeness of two vectors, each within eps.
inline void ExpectVector3Near(const Vector3f& a, const Vector3f& b, float eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Each component equal to within a few float steps, naming the value on failure.
inline void ExpectVector4Float(const Vector4f& actual, const Vector4f& expected, const std::string& what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.z, expected.z) << what;
    EXPECT_FLOAT_EQ(actual.w, expected.w) << what;
}

// Each component bit-for-bit equal, naming the value on failure.
inline void ExpectVector4Exact(const Vector4f& actual, const Vector4f& expected, const std::string& what)
{
    EXPECT_EQ(actual.x, expected.x) << what;
    EXPECT_EQ(actual.y, expected.y) << what;
    EXPECT_EQ(actual.z, expected.z) << what;
    EXPECT_EQ(actual.w, expected.w) << what;
}
