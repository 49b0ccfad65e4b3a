#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <gtest/gtest.h>

namespace
{
class CameraTransformTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        GameObjectTest::SetUp();
    }
};

TEST_F(CameraTransformTest, ViewFollowsTheTransformWithoutItsScale)
{
    GameObject* owner = MakeGameObject("Camera", {Camera::kClassID});
    auto* camera = static_cast<Camera*>(owner->QueryComponentExactClassID(Camera::kClassID));
    ASSERT_NE(camera, nullptr);
    Transform& transform = TransformOf(owner);
    // Turned a quarter about y: the transform's forward (+z) is world +x.
    transform.SetPosition(Vector3f(1, 2, 3));
    transform.SetRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    transform.SetLocalScale(Vector3f(2, 2, 2));

    // The camera looks along the transform's forward: a point 5 ahead of it
    // lies 5 down camera space's -z.
    const Vector3f ahead = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(6, 2, 3));
    EXPECT_NEAR(ahead.x, 0, 1e-5f);
    EXPECT_NEAR(ahead.y, 0, 1e-5f);
    EXPECT_NEAR(ahead.z, -5, 1e-5f);
    EXPECT_NEAR(camera->GetCameraToWorldMatrix().GetPosition().x, 1, 1e-5f);

    // Moving the transform makes the matrices stale.
    const Matrix4x4f before = camera->GetWorldToClipMatrix();
    transform.SetPosition(Vector3f(0, 2, 3));
    EXPECT_FALSE(CompareApproximately(camera->GetWorldToClipMatrix(), before, 1e-6f));
    const Vector3f moved = camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(6, 2, 3));
    EXPECT_NEAR(moved.z, -6, 1e-5f);

    // An explicit view stays until the transform is no longer overridden.
    Matrix4x4f view;
    view.SetIdentity();
    camera->SetWorldToCameraMatrix(view);
    transform.SetPosition(Vector3f(9, 9, 9));
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), view, 0));
}
} // namespace
