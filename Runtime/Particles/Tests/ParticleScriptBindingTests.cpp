// The particle system's six script bindings, called through the names they
// are registered under with stand-in script objects (a header, then the
// native pointer where the runtime keeps it) and arrays of 120-byte records.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticlesInstall.h"
#include "Runtime/Particles/Tests/ParticleSystemTestSupport.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace particle_test;

namespace
{
// The field order is the contract here: native has to sit directly behind
// kScriptingObjectHeaderSize bytes, so a field put between the two would make the bindings read
// something else as the pointer.
struct StandInParticleWrapper
{
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

using ObjectBinding = int32_t(ScriptingObjectPtr);
using FlagBinding = bool(ScriptingObjectPtr);
using SetBinding = void(ScriptingObjectPtr, ScriptingArrayPtr, int32_t);
using GetBinding = int32_t(ScriptingObjectPtr, ScriptingArrayPtr);

// The cast checks nothing by itself, so F must be the exact signature of the function registered
// under name; its typeid goes along with the lookup. The four aliases above cover the signatures
// of the six bindings.
template <class F> F* ParticleBinding(const char* name)
{
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name, &typeid(F)));
}

class ParticleScriptBindingTest : public ParticleSystemTest
{
protected:
    // Runs before each test, so the registration calls are repeated while the runtime is started
    // just once. The base fixture goes first, because the tests create their systems through it.
    void SetUp() override
    {
        ParticleSystemTest::SetUp();
        // Started once for the program (the runtime cannot start twice).
        static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
        // A failed assertion leaves SetUp here, before anything is registered with a runtime that
        // did not start. The result is static, so one failed start fails the later tests of this
        // fixture as well.
        ASSERT_TRUE(started) << srt::StartError();
        AddParticleSystemScriptBindings();
        RegisterBindingList();
    }
    ScriptingObjectPtr WrapperOf(Object* object)
    {
        m_Wrappers.push_back(std::make_unique<StandInParticleWrapper>());
        m_Wrappers.back()->native = object;
        const auto wrapper = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
        if (object != nullptr)
            object->SetManagedWrapper(wrapper);
        return wrapper;
    }
    // The element class is Byte, but the element size passed along is that of a whole record, so
    // length counts records and not bytes: Records(10) has room for 10 * 120 = 1200 bytes.
    static ScriptingArrayPtr Records(intptr_t length)
    {
        return ScriptingArrayNew(ScriptingClassFromName(ScriptingGetCorlib(), "System", "Byte"),
                                 static_cast<int32_t>(sizeof(ParticleSystemParticle)), length);
    }
    // The element size must be the one Records allocated with, or every index above 0 lands inside
    // the wrong record.
    static ParticleSystemParticle& At(ScriptingArrayPtr array, uintptr_t i)
    {
        return *static_cast<ParticleSystemParticle*>(
            ScriptingArrayGetElementAddress(array, i, sizeof(ParticleSystemParticle)));
    }
    // length records at x = 0, 1, ..., each alive for 2 s of 2.
    static ScriptingArrayPtr LiveRecords(intptr_t length)
    {
        ScriptingArrayPtr array = Records(length);
        for (intptr_t i = 0; i < length; ++i)
        {
            ParticleSystemParticle& r = At(array, static_cast<uintptr_t>(i));
            // Reset as a whole first, so the fields not set below hold the defaults of the type.
            r = ParticleSystemParticle{};
            r.position.x = static_cast<float>(i);
            r.startLifetime = r.remainingLifetime = 2.0f;
            r.startSize[0] = r.startSize[1] = r.startSize[2] = 1.0f;
        }
        return array;
    }
    // Held by pointer and not by value: WrapperOf hands out raw addresses, which have to stay good
    // when the vector grows. They live as long as the fixture.
    std::vector<std::unique_ptr<StandInParticleWrapper>> m_Wrappers;
};

constexpr const char* kMaxParticles = "KavelEngine.ParticleSystem::get_maxParticles";
constexpr const char* kSetParticles = "KavelEngine.ParticleSystem::SetParticles";
constexpr const char* kGetParticles = "KavelEngine.ParticleSystem::GetParticles";
constexpr const char* kPlay = "KavelEngine.ParticleSystem::Internal_Play";
constexpr const char* kStop = "KavelEngine.ParticleSystem::Internal_Stop";
constexpr const char* kClear = "KavelEngine.ParticleSystem::Internal_Clear";
} // namespace

// The steps up to the null array share one system, and each starts from the particles the one
// before it left.
TEST_F(ParticleScriptBindingTest, SetAndGetCountRecordsByTheArrayAndTheSize)
{
    EXPECT_EQ(sizeof(ParticleSystemParticle), 120u);
    ParticleSystem* system = MakeSystem();
    const ScriptingObjectPtr self = WrapperOf(system);
    // Lower than the counts of 5 and 25 expected below, so a set that obeyed the limit would be
    // noticed.
    system->GetInitialModule().maxNumParticles = 3;
    auto* set = ParticleBinding<SetBinding>(kSetParticles);
    auto* get = ParticleBinding<GetBinding>(kGetParticles);
    ASSERT_NE(set, nullptr);
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(ParticleBinding<ObjectBinding>(kMaxParticles)(self), 3);

    // Negative or too large sizes mean the whole array; the limit does not cap it.
    const struct
    {
        intptr_t length;
        int32_t size;
        size_t stored;
    } sizes[] = {{5, -1, 5}, {5, 9, 5}, {5, 2, 2}, {5, 0, 0}, {25, -1, 25}};
    // Setting replaces the particles and does not add to them: {5, 2, 2} leaves 2 after the 5
    // stored before it. A size of 0 is a real count and empties the system, unlike -1. The last
    // case leaves the 25 particles that the next read needs.
    for (const auto& s : sizes)
    {
        set(self, LiveRecords(s.length), s.size);
        EXPECT_EQ(system->GetParticleCount(), s.stored) << s.length << " " << s.size;
    }
    // Into 10 with 25 live: the first 10 in storage order.
    ScriptingArrayPtr out = Records(10);
    // The result is the number of records written, the smaller of array length and particle count.
    // It is asserted, as the loop below reads that many records.
    ASSERT_EQ(get(self, out), 10);
    for (uintptr_t i = 0; i < 10; ++i)
        EXPECT_EQ(At(out, i).position.x, static_cast<float>(i));
    // Particles of a storage without rotation axes report the up axis.
    ParticleSystem* plain = MakeSystem("Plain");
    plain->GetStorage().Resize(3);
    // With the flag set, the read would report the stored axes and not the default this step is
    // about.
    ASSERT_FALSE(plain->GetStorage().hasAxisOfRotation);
    ScriptingArrayPtr axes = Records(3);
    ASSERT_EQ(get(WrapperOf(plain), axes), 3);
    for (uintptr_t i = 0; i < 3; ++i)
        EXPECT_EQ(At(axes, i).rotationAxis, Vector3f(0, 1, 0));

    // A remaining lifetime above the start lifetime is lowered in the
    // script's array too; a start lifetime of 0 stores age 0.
    ScriptingArrayPtr records = LiveRecords(2);
    At(records, 0).remainingLifetime = 5.0f;
    At(records, 1).startLifetime = 0.0f;
    At(records, 1).remainingLifetime = 0.0f;
    set(self, records, -1);
    EXPECT_EQ(At(records, 0).remainingLifetime, 2.0f);
    ASSERT_EQ(system->GetParticleCount(), 2u);
    // Age is the elapsed part of the lifetime in percent. 5 s left of 2 would come out as -150;
    // lowered to 2 s left of 2 it is 0.
    EXPECT_EQ(system->GetStorage().age[0], 0.0f);
    EXPECT_EQ(system->GetStorage().age[1], 0.0f);
    // The next update that advances time removes it, and only it.
    system->GetEmissionModule().enabled = false;
    system->Play(false);
    // A step of no time must leave the particle with lifetime 0 alone, although it has nothing
    // left to live.
    system->UpdateImmediate(false, false, 0, 0.0f);
    EXPECT_EQ(system->GetParticleCount(), 2u);
    system->UpdateImmediate(false, false, 0, 0.02f);
    ASSERT_EQ(system->GetParticleCount(), 1u);
    // 0.5 is the inverse of 2 s, so the survivor is the record with the real lifetime.
    EXPECT_EQ(system->GetStorage().invStartLifetime[0], 0.5f);

    // A null array: no particles to read, and setting empties the system.
    EXPECT_EQ(get(self, nullptr), 0);
    set(self, nullptr, 4);
    EXPECT_EQ(system->GetParticleCount(), 0u);
    // Here the array has room and the system is the empty side, the other way to a result of 0.
    EXPECT_EQ(get(self, Records(3)), 0);
}

// The expectations are upper bounds on purpose of the odd input: which of the eight records
// survive is left open, but none may be added and the later steps must run through. In C++,
// converting a NaN or an out-of-range float to an integer is undefined.
TEST_F(ParticleScriptBindingTest, RecordsWithUnusableLifetimesAndSizesAreTakenWithoutUndefinedConversions)
{
    ParticleSystem* system = MakeSystem();
    const ScriptingObjectPtr self = WrapperOf(system);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        // Dividing remaining by start gives quite different results across the rows: inf / inf and
        // the NaN rows give NaN, 1 / 0 gives infinity, 1 / -2 is negative, and -1 / -1 looks like
        // an ordinary 1.
        float remaining, start, size;
    } odd[] = {{nan, 2.0f, 1.0f},    {1.0f, nan, nan},      {inf, inf, inf},    {-inf, 1.0f, -inf},
               {1.0f, -2.0f, -3.0f}, {-1.0f, -1.0f, 1e30f}, {1.0f, 0.0f, 0.0f}, {nan, nan, nan}};
    ScriptingArrayPtr records = Records(static_cast<intptr_t>(std::size(odd)));
    for (size_t i = 0; i < std::size(odd); ++i)
    {
        ParticleSystemParticle& r = At(records, i);
        r = ParticleSystemParticle{};
        r.remainingLifetime = odd[i].remaining;
        r.startLifetime = odd[i].start;
        r.startSize[0] = r.startSize[1] = r.startSize[2] = odd[i].size;
        // The odd values go into the position too, so the bounds meet them as coordinates as well
        // as sizes.
        r.position = Vector3f(odd[i].size, odd[i].remaining, odd[i].start);
    }
    ParticleBinding<SetBinding>(kSetParticles)(self, records, -1);
    ScriptingArrayPtr out = Records(static_cast<intptr_t>(std::size(odd)));
    const int32_t kept = ParticleBinding<GetBinding>(kGetParticles)(self, out);
    EXPECT_LE(kept, static_cast<int32_t>(std::size(odd)));
    // A step of the system and its bounds take whatever was kept.
    system->UpdateImmediate(false, false, 0, 0.1f);
    system->UpdateBounds();
    EXPECT_LE(system->GetParticleCount(), std::size(odd));
}

// The child is there to show that a call on the parent does not reach it. A result of false is no
// sign of failure: the state checks next to each call show that it took effect.
TEST_F(ParticleScriptBindingTest, PlayStopAndClearActOnTheOneSystemAndAnswerFalse)
{
    ParticleSystem* parent = MakeSystem("Parent");
    ParticleSystem* child = MakeSystem("Child");
    Transform* parentTransform = parent->GetGameObject().QueryTransform();
    child->GetGameObject().QueryTransform()->SetParent(parentTransform);
    const ScriptingObjectPtr self = WrapperOf(parent);
    // Both are stopped first, so the playing state checked below is the work of the Play call.
    parent->Stop();
    child->Stop();
    EXPECT_FALSE(ParticleBinding<FlagBinding>(kPlay)(self));
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());
    ParticleBinding<SetBinding>(kSetParticles)(self, LiveRecords(4), -1);
    EXPECT_FALSE(ParticleBinding<FlagBinding>(kClear)(self));
    EXPECT_EQ(parent->GetParticleCount(), 0u);
    EXPECT_FALSE(ParticleBinding<FlagBinding>(kStop)(self));
    EXPECT_TRUE(parent->GetState().stopEmitting);
}

// Runs all six bindings against three kinds of bad receiver, and each of the 18 calls has to raise
// the script exception.
TEST_F(ParticleScriptBindingTest, AReceiverWithoutItsSystemRaisesTheNullReferenceException)
{
    ParticleSystem* system = MakeSystem();
    const ScriptingObjectPtr dead = WrapperOf(nullptr);
    // Another component is no particle system.
    const ScriptingObjectPtr other = WrapperOf(system->GetGameObject().QueryTransform());
    for (const ScriptingObjectPtr receiver : {dead, other, ScriptingObjectPtr(nullptr)})
    {
        const std::function<void()> calls[] = {
            [&] { ParticleBinding<ObjectBinding>(kMaxParticles)(receiver); },
            [&] { ParticleBinding<SetBinding>(kSetParticles)(receiver, LiveRecords(1), -1); },
            [&] { ParticleBinding<GetBinding>(kGetParticles)(receiver, Records(1)); },
            [&] { ParticleBinding<FlagBinding>(kPlay)(receiver); },
            [&] { ParticleBinding<FlagBinding>(kStop)(receiver); },
            [&] { ParticleBinding<FlagBinding>(kClear)(receiver); },
        };
        for (size_t i = 0; i < std::size(calls); ++i)
        {
            // Stays in place when a call returns normally, so the comparison below fails and
            // prints the index of the call, from 0 for the limit to 5 for Clear.
            std::string raised = "no raise";
            try
            {
                calls[i]();
            }
            catch (const srt::ScriptException& e)
            {
                raised = ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get())));
            }
            EXPECT_EQ(raised, "NullReferenceException") << i;
        }
    }
    // The system shares its game object with the Transform receiver; no call may have found its
    // way from there to the particles.
    EXPECT_EQ(system->GetParticleCount(), 0u);
}
