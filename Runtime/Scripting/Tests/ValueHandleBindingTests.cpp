// The bindings of the value classes that own a native object through their
// handle (curves, gradients, rectangle offsets), called by their scripting
// names with the script side's function types, on stand-in receivers and key
// arrays of the script layouts.
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace behaviour_test
{
namespace
{
using scripting_test::CheckedBinding;
using scripting_test::ScriptRaiseText;

// The script side's receivers: a handle after the header.
struct HandleHolder : srt::Object
{
    KV_CLASS(HandleHolder);
    // The native object's address held as an integer, with zero for none. The tests read and write
    // it directly to see what a binding did to the handle.
    srt::IntPtr m_Ptr;
};
void HandleHolder::RegisterClass(srt::ClassBuilder<HandleHolder>& c)
{
    c.field<&HandleHolder::m_Ptr>("m_Ptr");
}
// Key records of the script layouts.
struct HandleKeyframe
{
    KV_CLASS(HandleKeyframe);
    // The order is part of the layout. In the braced keys below, {2, 20, 0, 0} is time 2, value 20
    // and two flat slopes.
    float time, value, inSlope, outSlope;
};
void HandleKeyframe::RegisterClass(srt::ClassBuilder<HandleKeyframe>& c)
{
    c.field<&HandleKeyframe::time>("time");
    c.field<&HandleKeyframe::value>("value");
    c.field<&HandleKeyframe::inSlope>("inSlope");
    c.field<&HandleKeyframe::outSlope>("outSlope");
}
struct HandleColorKey
{
    KV_CLASS(HandleColorKey);
    // Colour first and time last, so {1, 0, 0, 1, 0.5f} is opaque red at time 0.5.
    float r, g, b, a, time;
};
void HandleColorKey::RegisterClass(srt::ClassBuilder<HandleColorKey>& c)
{
    c.field<&HandleColorKey::r>("r");
    c.field<&HandleColorKey::g>("g");
    c.field<&HandleColorKey::b>("b");
    c.field<&HandleColorKey::a>("a");
    c.field<&HandleColorKey::time>("time");
}
const srt::ImageRegistration kHandleImage[] = {[](srt::ImageBuilder& image)
                                               {
                                                   image.add<HandleHolder>("HandleTest", "HandleHolder");
                                                   image.add<HandleKeyframe>("HandleTest", "HandleKeyframe");
                                                   image.add<HandleColorKey>("HandleTest", "HandleColorKey");
                                               }};
// The comma expression is there for its side effect: it declares the image during static
// initialisation, before any test runs. It must stay below kHandleImage, because variables in one
// source file are initialised in order of definition. The 1 is the number of entries in that
// array.
const bool g_HandleImageAtStart = (srt::DeclareImage("ValueHandles.dll", kHandleImage, 1), true);

using VhSelf = void(ScriptingObjectPtr);
using VhSelfArray = void(ScriptingObjectPtr, ScriptingObjectPtr);
using VhEvaluate = float(ScriptingObjectPtr, float);
using VhGradientEvaluate = void(ScriptingObjectPtr, float, ColorRGBA*);
using VhGetInt = int32_t(ScriptingObjectPtr);
using VhSetInt = void(ScriptingObjectPtr, int32_t);

// Fixture for bindings that work on a bare handle. It registers them and builds the receivers and
// key arrays; each test resolves the bindings it needs.
class ValueHandleBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // Returning from the base SetUp doesn't stop this one, so a skip or fatal failure there is
        // passed on by hand.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterBindingList();
    }

    static HandleHolder* NewHolder()
    {
        return static_cast<HandleHolder*>(srt::ObjectNew(srt::ClassOf<HandleHolder>()));
    }
    // A plain cast of the same address, so a null object stays null and no engine object is
    // involved.
    static ScriptingObjectPtr Wrap(srt::Object* object) { return reinterpret_cast<ScriptingObjectPtr>(object); }
    // T is deduced from a vector, but has to be named when the keys are given as a braced list, as
    // in KeysOf<HandleKeyframe>({...}).
    template <class T> static ScriptingObjectPtr KeysOf(const std::vector<T>& keys)
    {
        auto* array = srt::Array<T>::New(static_cast<int32_t>(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            array->data()[i] = keys[i];
        return Wrap(array);
    }
};

// Keys are stored by time, the non-finite ones dropped; both ends clamp.
// Cleanup frees once and clears the handle; then the curve is missing.
TEST_F(ValueHandleBindings, CurveKeepsFiniteKeysSortedAndIsFreedOnce)
{
    auto* init = CheckedBinding<VhSelfArray>("KavelEngine.AnimationCurve::Init(KavelEngine.Keyframe[])");
    auto* cleanup = CheckedBinding<VhSelf>("KavelEngine.AnimationCurve::Cleanup()");
    auto* evaluate = CheckedBinding<VhEvaluate>("KavelEngine.AnimationCurve::Evaluate(System.Single)");
    // Stops the test before a missing binding is called through a null pointer.
    ASSERT_TRUE(init && cleanup && evaluate);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    HandleHolder* holder = NewHolder();
    // Out of order on purpose, with a NaN value at time 5. What should remain is (0, 0), (1, 10)
    // and (2, 20), so each key's time equals its index.
    init(Wrap(holder), KeysOf<HandleKeyframe>({{2, 20, 0, 0}, {0, 0, 0, 0}, {5, nan, 0, 0}, {1, 10, 0, 0}}));
    const auto* curve = reinterpret_cast<const AnimationCurve*>(holder->m_Ptr.value);
    ASSERT_NE(curve, nullptr);
    ASSERT_EQ(curve->GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve->GetKey(i).time, static_cast<float>(i));
    EXPECT_EQ(curve->GetPreInfinity(), kCurveWrapClamp);
    EXPECT_EQ(curve->GetPostInfinity(), kCurveWrapClamp);
    // Time 1 falls on a key and gives its value. Times -4 and 9 lie outside the keys and take the
    // first and last values, 0 and 20.
    EXPECT_EQ(evaluate(Wrap(holder), 1.0f), 10.0f);
    EXPECT_EQ(evaluate(Wrap(holder), -4.0f), 0.0f);
    EXPECT_EQ(evaluate(Wrap(holder), 9.0f), 20.0f);

    // From here on "curve" points to freed memory, so the checks below read the handle instead.
    cleanup(Wrap(holder));
    EXPECT_EQ(holder->m_Ptr.value, 0);
    // The handle is already zero, so this call has nothing to free; a null receiver is accepted in
    // the same way.
    cleanup(Wrap(holder));
    cleanup(nullptr);
    EXPECT_EQ(ScriptRaiseText([&] { evaluate(Wrap(holder), 0.0f); }), "NullReferenceException:GetRef");

    // Without keys: an empty curve.
    init(Wrap(holder), nullptr);
    EXPECT_EQ(reinterpret_cast<const AnimationCurve*>(holder->m_Ptr.value)->GetKeyCount(), 0);
    // The holder doesn't free its curve, so the empty one is cleaned up here as well.
    cleanup(Wrap(holder));
}

// Refused key arrays are logged before the handle is read and change
// nothing; one key colours the whole ramp; times outside 0..1 clamp.
TEST_F(ValueHandleBindings, GradientKeysAreCheckedThenEvaluatedInFixedPoint)
{
    auto* init = CheckedBinding<VhSelf>("KavelEngine.Gradient::Init()");
    auto* cleanup = CheckedBinding<VhSelf>("KavelEngine.Gradient::Cleanup()");
    auto* setColors =
        CheckedBinding<VhSelfArray>("KavelEngine.Gradient::set_colorKeys(KavelEngine.GradientColorKey[])");
    auto* setAlphas =
        CheckedBinding<VhSelfArray>("KavelEngine.Gradient::set_alphaKeys(KavelEngine.GradientAlphaKey[])");
    auto* evaluate = CheckedBinding<VhGradientEvaluate>(
        "KavelEngine.Gradient::INTERNAL_CALL_Evaluate(KavelEngine.Gradient,System.Single,KavelEngine.Color&)");
    // The bindings are called through these pointers from here on, so all of them must have been
    // found.
    ASSERT_TRUE(init && cleanup && setColors && setAlphas && evaluate);

    // Refusals on a receiver without a gradient: logged, nothing raised.
    HandleHolder* empty = NewHolder();
    // One more than the limit of 8.
    const std::vector<HandleColorKey> nine(9, HandleColorKey{1, 0, 0, 1, 0.5f});
    const struct
    {
        VhSelfArray* setter;
        ScriptingObjectPtr keys;
        const char* logged;
    } refusals[] = {
        {setColors, KeysOf(nine), "Max number of color keys is 8 (given 9)"},
        {setColors, nullptr, "SetKeys: Invalid input ColorKey array"},
        {setAlphas, nullptr, "SetKeys: Invalid input AlphaKey array"},
    };
    for (const auto& r : refusals)
    {
        // A new recorder for each case, so the comparison sees that case's message alone.
        scripting_test::LogRecorder log;
        EXPECT_EQ(ScriptRaiseText([&] { r.setter(Wrap(empty), r.keys); }), "no raise") << r.logged;
        EXPECT_EQ(log.Messages(), std::vector<std::string>{r.logged});
    }
    // Eight keys pass the count check, so the setter goes on to read the handle and raises for the
    // missing gradient. Together with the refusals above, this shows which check comes first.
    EXPECT_EQ(ScriptRaiseText([&] { setColors(Wrap(empty), KeysOf(std::vector<HandleColorKey>(8))); }),
              "NullReferenceException:GetRef");

    HandleHolder* holder = NewHolder();
    init(Wrap(holder));
    const auto* gradient = reinterpret_cast<const Gradient*>(holder->m_Ptr.value);
    ASSERT_NE(gradient, nullptr);
    setColors(Wrap(holder), KeysOf<HandleColorKey>({{1, 0, 0, 1, 0.0f}, {0, 0, 1, 1, 1.0f}}));
    {
        scripting_test::LogRecorder log;
        // The same refusal on a live gradient: the two keys set before must still be there.
        setColors(Wrap(holder), KeysOf(nine));
        EXPECT_EQ(gradient->m_NumColorKeys, 2);
    }
    ColorRGBA color;
    // Red at 0 runs to blue at 1. Time 2 clamps to 1 and gives pure blue; time -1 clamps to 0 and
    // gives pure red.
    evaluate(Wrap(holder), 2.0f, &color);
    EXPECT_EQ(color.r, 0.0f);
    EXPECT_EQ(color.b, 1.0f);
    evaluate(Wrap(holder), -1.0f, &color);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_EQ(color.b, 0.0f);

    setColors(Wrap(holder), KeysOf<HandleColorKey>({{0, 1, 0, 1, 0.3f}}));
    // The single key sits at 0.3, so these times cover both sides of it.
    for (float t : {0.0f, 0.5f, 1.0f})
    {
        evaluate(Wrap(holder), t, &color);
        EXPECT_EQ(color.g, 1.0f) << t;
        EXPECT_EQ(color.r, 0.0f) << t;
    }
    cleanup(Wrap(holder));
    EXPECT_EQ(holder->m_Ptr.value, 0);
    cleanup(Wrap(holder));
    EXPECT_EQ(ScriptRaiseText([&] { evaluate(Wrap(holder), 0.0f, &color); }), "NullReferenceException:GetRef");
}

// Checks that the insets start at zero, that each accessor pair works on its own side, and that
// the sums add the right two.
TEST_F(ValueHandleBindings, RectOffsetHoldsFourZeroedInsets)
{
    auto* init = CheckedBinding<VhSelf>("KavelEngine.RectOffset::Init()");
    auto* cleanup = CheckedBinding<VhSelf>("KavelEngine.RectOffset::Cleanup()");
    auto* horizontal = CheckedBinding<VhGetInt>("KavelEngine.RectOffset::get_horizontal()");
    auto* vertical = CheckedBinding<VhGetInt>("KavelEngine.RectOffset::get_vertical()");
    ASSERT_TRUE(init && cleanup && horizontal && vertical);

    HandleHolder* holder = NewHolder();
    init(Wrap(holder));
    const char* sides[] = {"left", "right", "top", "bottom"};
    for (int i = 0; i < 4; ++i)
    {
        const std::string side = sides[i];
        auto* get = CheckedBinding<VhGetInt>("KavelEngine.RectOffset::get_" + side + "()");
        auto* set = CheckedBinding<VhSetInt>("KavelEngine.RectOffset::set_" + side + "(System.Int32)");
        ASSERT_TRUE(get && set);
        // Read after the earlier sides were set, so a setter that wrote into a later side would
        // show up here as a non-zero value.
        EXPECT_EQ(get(Wrap(holder)), 0) << side;
        set(Wrap(holder), i + 3);
        // Each side gets its own value: left 3, right 4, top 5, bottom 6. A sum over the wrong
        // pair would then miss 7 or 11.
        EXPECT_EQ(get(Wrap(holder)), i + 3) << side;
    }
    EXPECT_EQ(horizontal(Wrap(holder)), 3 + 4);
    EXPECT_EQ(vertical(Wrap(holder)), 5 + 6);

    cleanup(Wrap(holder));
    cleanup(Wrap(holder));
    // A receiver whose native object is gone and a null receiver raise the same exception.
    EXPECT_EQ(ScriptRaiseText([&] { horizontal(Wrap(holder)); }), "NullReferenceException:GetRef");
    EXPECT_EQ(ScriptRaiseText([&] { horizontal(nullptr); }), "NullReferenceException:GetRef");
}
} // namespace
} // namespace behaviour_test

namespace behaviour_test
{
// Dispose frees the engine group once and clears the handle; the finalizer's
// failure report logs its error, then disposes; a missing group does nothing.
TEST_F(ValueHandleBindings, CullingGroupsAreDisposedOnceAndAFinalizedOneIsReported)
{
    auto* dispose = CheckedBinding<VhSelf>("KavelEngine.CullingGroup::Dispose()");
    auto* failure = CheckedBinding<VhSelf>("KavelEngine.CullingGroup::FinalizerFailure()");
    ASSERT_TRUE(dispose && failure);
    HandleHolder* holder = NewHolder();
    // The test creates the group itself and stores its address in the handle, which leaves Dispose
    // to free it.
    holder->m_Ptr.value = reinterpret_cast<intptr_t>(KavelNew<CullingGroup>(kMemCulling));
    {
        scripting_test::LogRecorder log;
        dispose(Wrap(holder));
        // The handle was cleared by the first call, so this one must find nothing to free and log
        // nothing.
        dispose(Wrap(holder));
        EXPECT_TRUE(log.Messages().empty());
    }
    EXPECT_EQ(holder->m_Ptr.value, 0);

    // The first group is gone and the handle is zero, so the same holder can take a second one
    // without losing anything.
    holder->m_Ptr.value = reinterpret_cast<intptr_t>(KavelNew<CullingGroup>(kMemCulling));
    scripting_test::LogRecorder log;
    failure(Wrap(holder));
    EXPECT_EQ(holder->m_Ptr.value, 0);
    // Compares the whole list, so the report must appear once and nothing else may be logged with
    // it.
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Culling group was not disposed. You have to call Dispose "
                                                       "explicitly from the main thread. This will likely result "
                                                       "in a crash."});
}
} // namespace behaviour_test
