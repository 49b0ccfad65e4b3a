/*
 * Registers and cleans up the RectTransform animation binding against a fake animation module, and
 * checks that no binding is made when no module is set.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <utility>
#include <vector>

namespace
{
class RectTransformBindingTest : public ::testing::Test
{
protected:
    RuntimeForTest m_Runtime;
};

TEST_F(RectTransformBindingTest, TheBindingIsRegisteredInSlot28AndFreedAtCleanup)
{
    FakeAnimationModule animation;
    SetIAnimation(&animation);
    RegisterRectTransformAnimationBinding();
    ASSERT_NE(GetRectTransformAnimationBinding(), nullptr);
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{224, 28}}));
    EXPECT_EQ(animation.slots[28], GetRectTransformAnimationBinding());

    CleanupRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    EXPECT_EQ(animation.slots[28], nullptr);
    // Cleanup empties the slot but leaves the class entry in the fake, so the count stays at 1.
    EXPECT_EQ(animation.classes.size(), 1u);
    // The fake lives on this test's stack, so the global pointer is cleared before it goes; the
    // next test also expects no module.
    SetIAnimation(nullptr);
}

TEST_F(RectTransformBindingTest, WithoutAnAnimationModuleNothingIsMade)
{
    RegisterRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    CleanupRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
}
} // namespace
