#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <utility>
#include <vector>

namespace
{
// The animation module's binding registry: a class list and 29 binding slots.
class FakeAnimation : public IAnimation
{
public:
    void RegisterBinding(int32_t classID, int32_t customBindingType, IAnimationBinding* binding) override
    {
        classes.emplace_back(classID, customBindingType);
        slots[customBindingType] = binding;
    }
    void UnregisterBinding(int32_t customBindingType, IAnimationBinding* binding) override
    {
        if (slots[customBindingType] == binding)
            slots[customBindingType] = nullptr;
    }

    std::vector<std::pair<int32_t, int32_t>> classes;
    IAnimationBinding* slots[kCustomBindingTypeCount] = {};
};

class RectTransformBindingTest : public ::testing::Test
{
protected:
    RuntimeForTest m_Runtime;
};

TEST_F(RectTransformBindingTest, TheBindingIsRegisteredInSlot28AndFreedAtCleanup)
{
    FakeAnimation animation;
    SetIAnimation(&animation);
    RegisterRectTransformAnimationBinding();
    ASSERT_NE(GetRectTransformAnimationBinding(), nullptr);
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{224, 28}}));
    EXPECT_EQ(animation.slots[28], GetRectTransformAnimationBinding());

    CleanupRectTransformAnimationBinding();
    EXPECT_EQ(GetRectTransformAnimationBinding(), nullptr);
    EXPECT_EQ(animation.slots[28], nullptr);
    EXPECT_EQ(animation.classes.size(), 1u);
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
