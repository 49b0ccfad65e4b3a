/*
 * Checks the billboard frame computed from a view matrix: the tangent, normal, camera position and
 * angle written to builtin vectors 116 to 118, and the keyword that follows the face flag. The
 * first test compares the frame for several camera orientations. The second checks that
 * BillboardParamsScope puts the earlier vectors and keyword back when it ends, provided Set was
 * called on it.
 */
#include "Runtime/Camera/BillboardParams.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Tests/VectorExpect.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
class BillboardParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The keyword table has to exist before a keyword can be looked up or created in it.
        InitShaderKeywords();
        keyword = GetOrCreateShaderKeyword("BILLBOARD_FACE_CAMERA_POS");
    }
    void TearDown() override { CleanupShaderKeywords(); }

    // Builds the camera's placement in the world and inverts it, since the code under test takes a
    // view matrix.
    static Matrix4x4f ViewOf(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z)
    {
        Matrix4x4f cameraToWorld, view;
        cameraToWorld.SetPositionAndBasis(position, x, y, z);
        cameraToWorld.InvertGeneral(view);
        return view;
    }

    std::unique_ptr<BuiltinShaderValues> builtins = std::make_unique<BuiltinShaderValues>();
    ShaderKeywordSet keywords;
    int32_t keyword = 0;
};

TEST_F(BillboardParamsTest, FrameFollowsTheCameraAxes)
{
    // Ties each shader name to its slot, because the checks below use the bare indices.
    for (const auto& [name, index] : {std::pair{"kavel_BillboardNormal", 116}, {"kavel_BillboardTangent", 117},
                                     {"kavel_BillboardCameraParams", 118}})
    {
        int32_t found = -1;
        EXPECT_TRUE(GetBuiltinVectorIndex(name, found));
        EXPECT_EQ(found, index) << name;
    }

    constexpr float kPi = 3.14159265f;
    struct Case
    {
        const char* name;
        Vector3f x, y, z; // the camera's axes in the world
        Vector3f tangent, normal;
        float angle;
    };
    // The expected tangent is the camera's z axis crossed with world up, normalized. In the
    // pitched case (0, 0.6, 0.8) x (0, 1, 0) gives (-0.8, 0, 0), hence (-1, 0, 0). Looking
    // straight down makes that product zero, so the camera's x axis is used. The angle is the
    // normal's heading from +x toward +z and is never negative: (0, 0, -1) gives 3 pi / 2, not -pi
    // / 2.
    const Case cases[] = {
        {"looking along -z", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 1}, kPi / 2},
        {"looking straight down takes the x axis", {1, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1},
         3 * kPi / 2},
        {"turned to look along -x", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 0.0f},
        {"pitched: the tangent is normalized", {1, 0, 0}, {0, 0.8f, -0.6f}, {0, 0.6f, 0.8f}, {-1, 0, 0}, {0, 0, 1},
         kPi / 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector3f position(1, 2, 3);
        // True runs first, so the second call also has to switch off a keyword that is on. The
        // angle must not depend on the flag.
        for (bool face : {true, false})
        {
            const float angle =
                SetBillboardCameraParams(keywords, *builtins, face, ViewOf(position, c.x, c.y, c.z), position);
            EXPECT_NEAR(angle, c.angle, 1e-5f);
            EXPECT_EQ(keywords.IsEnabled(keyword), face);
        }
        const Vector4f* v = builtins->vectors;
        ExpectVector3Near(Vector3f(v[117].x, v[117].y, v[117].z), c.tangent, 1e-5f);
        ExpectVector3Near(Vector3f(v[116].x, v[116].y, v[116].z), c.normal, 1e-5f);
        EXPECT_EQ(v[116].w, 0.0f);
        EXPECT_EQ(v[117].w, 0.0f);
        ExpectVector3Near(Vector3f(v[118].x, v[118].y, v[118].z), position, 1e-6f);
        // The fourth component carries the same angle the function returns.
        EXPECT_NEAR(v[118].w, c.angle, 1e-5f);
    }
}

TEST_F(BillboardParamsTest, ScopeRestoresTheCameraValuesOnlyAfterSet)
{
    const Vector3f cameraPosition(5, 6, 7);
    SetBillboardCameraParams(keywords, *builtins, true, ViewOf(cameraPosition, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}),
                             cameraPosition);
    // Copies, since the scope below overwrites these vectors in place.
    const Vector4f before[3] = {builtins->vectors[116], builtins->vectors[117], builtins->vectors[118]};
    {
        BillboardParamsScope scope(keywords, *builtins);
        const Vector3f light(0, 10, 0);
        // A different position, orientation and flag, so that the restore has something to undo in
        // the vectors and in the keyword.
        scope.Set(false, ViewOf(light, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}), light);
        EXPECT_FALSE(keywords.IsEnabled(keyword));
        EXPECT_EQ(builtins->vectors[118].y, 10.0f);
    }
    // The scope ended with the block above, which brings back the camera's keyword and vectors.
    EXPECT_TRUE(keywords.IsEnabled(keyword));
    for (int i = 0; i < 3; ++i)
        ExpectVector4Exact(builtins->vectors[116 + i], before[i], "restored vector");

    // Without Set the scope leaves whatever happened meanwhile.
    {
        BillboardParamsScope scope(keywords, *builtins);
        // These direct changes bypass Set and must survive the end of the scope; an unconditional
        // restore would undo them.
        builtins->vectors[118].w = 42.0f;
        keywords.Disable(keyword);
    }
    EXPECT_EQ(builtins->vectors[118].w, 42.0f);
    EXPECT_FALSE(keywords.IsEnabled(keyword));
}
} // namespace
