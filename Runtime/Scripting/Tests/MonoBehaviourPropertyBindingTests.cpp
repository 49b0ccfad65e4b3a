// The animation binding of a script behaviour's enabled state, over a fake
// animation module's registry.
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoBehaviourPropertyBinding.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace behaviour_test
{
namespace
{
class MonoBehaviourPropertyBindingTest : public ScriptBehaviourTest
{
protected:
    void TearDown() override
    {
        CleanupMonoBehaviourPropertyBinding();
        SetIAnimation(nullptr);
        ScriptBehaviourTest::TearDown();
    }
};

// The class initialize ran without a module: nothing exists and the cleanup
// frees nothing. With a module the binding sits in slot 24 for class 114
// until the cleanup.
TEST_F(MonoBehaviourPropertyBindingTest, RegisteredForScriptBehavioursOnlyWithAnAnimationModule)
{
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
    CleanupMonoBehaviourPropertyBinding();

    FakeAnimationModule animation;
    SetIAnimation(&animation);
    RegisterMonoBehaviourPropertyBinding();
    MonoBehaviourPropertyBinding* binding = GetMonoBehaviourPropertyBinding();
    ASSERT_NE(binding, nullptr);
    EXPECT_EQ(animation.classes, (std::vector<std::pair<int32_t, int32_t>>{{114, 24}}));
    EXPECT_EQ(animation.slots[24], binding);

    CleanupMonoBehaviourPropertyBinding();
    EXPECT_EQ(GetMonoBehaviourPropertyBinding(), nullptr);
    EXPECT_EQ(animation.slots[24], nullptr);
}

// Only a float curve on "m_Enabled" binds, as a boolean; the out binding is
// left alone.
TEST_F(MonoBehaviourPropertyBindingTest, OnlyAFloatCurveOnEnabledBinds)
{
    const MonoBehaviourPropertyBinding binding;
    const struct
    {
        const char* attribute;
        bool pptrCurve;
        bool bound;
    } cases[] = {{"m_Enabled", false, true},    {"m_Enabled", true, false}, {"m_enabled", false, false},
                 {"m_Enabled.x", false, false}, {"", false, false},         {nullptr, false, false}};
    for (const auto& c : cases)
    {
        GenericBinding generic;
        generic.attribute = 77;
        EXPECT_EQ(binding.GenerateBinding(c.attribute, c.pptrCurve, generic), c.bound)
            << (c.attribute ? c.attribute : "null") << c.pptrCurve;
        EXPECT_EQ(generic.attribute, 77u);
    }
    GameObject* gameObject = MakeGameObject("Animated");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOfScript<Recorder>());
    BoundCurve bound;
    EXPECT_EQ(binding.BindValue(*behaviour, GenericBinding{}, bound), 100001);
}

// Values within 0.001 of zero disable; the change runs OnEnable and OnDisable
// as a script's would.
TEST_F(MonoBehaviourPropertyBindingTest, CurveValuesSwitchTheBehaviourThroughSetEnabled)
{
    const MonoBehaviourPropertyBinding binding;
    GameObject* gameObject = MakeGameObject("Animated");
    MonoBehaviour* behaviour = AddBehaviour(*gameObject, ClassOfScript<Recorder>());
    BoundCurve bound;
    bound.targetObject = behaviour;
    TakeCalls();

    const struct
    {
        float value;
        bool enabled;
        const char* call;
    } cases[] = {{0.0005f, false, "Recorder.OnDisable"},
                 {0.002f, true, "Recorder.OnEnable"},
                 {0.0f, false, "Recorder.OnDisable"},
                 {-0.5f, true, "Recorder.OnEnable"},
                 {1.0f, true, nullptr},
                 {-0.001f, false, "Recorder.OnDisable"}};
    for (const auto& c : cases)
    {
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        EXPECT_EQ(binding.GetFloatValue(bound), c.enabled ? 1.0f : 0.0f) << c.value;
        EXPECT_EQ(TakeCalls(), c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{}) << c.value;
    }
    EXPECT_EQ(binding.GetPPtrValue(bound), 0);
}
} // namespace
} // namespace behaviour_test
