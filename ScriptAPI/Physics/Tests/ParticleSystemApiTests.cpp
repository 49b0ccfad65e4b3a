// Particle systems on fake engine functions: play, stop and clear walk the
// systems below a system through chains of systems only, a visitor's true
// ends the walk, the three visitors are made once, and the particle array
// crosses to the engine as it is.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Physics/Tests/ScriptComponentFakes.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace KavelEngine;
using component_fake::FakeDestroy;
using component_fake::FakeOf;
using component_fake::g_FakeWorld;
using component_fake::NewFakeComponent;
using component_fake::NewFakeTransform;
using kvapi::ToBinding;
using scriptapi_test::RaisedBy;
using Visitor = ParticleSystem::ParticleSystemVisitor;

namespace
{
// The engine raises with an empty message, the script side with the runtime's own.
bool ParticleTestRaisedNull(const std::string& raised)
{
    return raised.rfind("System.NullReferenceException: ", 0) == 0;
}

// What the particle fakes saw and answer.
struct ParticleFakeState
{
    int32_t capacity = 0;
    int32_t live = 0;
    ScriptingObject* array = nullptr;
    int32_t count = -100;
    std::string stopAt; // the test visitor answers true for this system
};
ParticleFakeState g_ParticleFake;

template <kvapi::detail::BindingName Name> bool ParticleFakeAct(ScriptingObject* self)
{
    g_FakeWorld.calls.push_back(std::string(Name.text) + "(" + FakeOf(self).name + ")");
    return false;
}
int32_t ParticleFakeCapacity(ScriptingObject* self)
{
    FakeOf(self);
    return g_ParticleFake.capacity;
}
int32_t ParticleFakeGet(ScriptingObject* self, ScriptingObject* particles)
{
    FakeOf(self);
    g_ParticleFake.array = particles;
    return g_ParticleFake.live;
}
void ParticleFakeSet(ScriptingObject* self, ScriptingObject* particles, int32_t count)
{
    FakeOf(self);
    g_ParticleFake.array = particles;
    g_ParticleFake.count = count;
}

// Visitors of the test: one notes and answers true for the named system,
// another answers the opposite of the first.
struct ParticleTestVisitors : srt::Object
{
    KV_CLASS(ParticleTestVisitors);
    static bool Note(ParticleSystem* system)
    {
        const std::string& name = FakeOf(ToBinding(system)).name;
        g_FakeWorld.calls.push_back("visit(" + name + ")");
        return name == g_ParticleFake.stopAt;
    }
    static bool Opposite(ParticleSystem* system) { return !Note(system); }
};
void ParticleTestVisitors::RegisterClass(srt::ClassBuilder<ParticleTestVisitors>& c)
{
    c.method<&ParticleTestVisitors::Note>("Note");
    c.method<&ParticleTestVisitors::Opposite>("Opposite");
}
const srt::ImageRegistration kParticleTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<ParticleTestVisitors>("ParticleTest", "Visitors"); },
};
const bool g_ParticleTestImageAtStart =
    (srt::DeclareImage("ScriptAPIParticleTests.dll", kParticleTestImage, 1), true);

Visitor* ParticleTestVisitor(const char* method)
{
    return static_cast<Visitor*>(srt::DelegateNew(
        srt::ClassOf<Visitor>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<ParticleTestVisitors>(), method, 1)));
}

class ParticleSystemApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        component_fake::RegisterComponentFakes();
#define KV_PARTICLE_FAKE(Name) srt::RegisterInternalCall("KavelEngine.ParticleSystem::" Name, &ParticleFakeAct<Name>)
        KV_PARTICLE_FAKE("Internal_Play");
        KV_PARTICLE_FAKE("Internal_Stop");
        KV_PARTICLE_FAKE("Internal_Clear");
#undef KV_PARTICLE_FAKE
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::get_maxParticles", &ParticleFakeCapacity);
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::GetParticles", &ParticleFakeGet);
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::SetParticles", &ParticleFakeSet);
    }
    void SetUp() override
    {
        ASSERT_TRUE(g_ParticleTestImageAtStart);
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_FakeWorld.calls.clear();
        g_ParticleFake = {};
    }

    // One node of a hierarchy: a game object with a transform and, when asked, a system.
    struct Node
    {
        GameObject* gameObject;
        Transform* transform;
        ParticleSystem* system;
    };
    static Node MakeNode(const std::string& name, bool withSystem, Node* parent = nullptr)
    {
        Node node{};
        node.gameObject = NewFakeComponent<GameObject>(name + "Object");
        node.transform = NewFakeTransform(name + "Transform", node.gameObject);
        if (withSystem)
        {
            node.system = NewFakeComponent<ParticleSystem>(name);
            FakeOf(ToBinding(node.system)).transform = node.transform;
            FakeOf(ToBinding(node.system)).gameObject = node.gameObject;
            FakeOf(ToBinding(node.gameObject)).component = node.system;
        }
        if (parent != nullptr)
            transform_fake::TransformFakeNodeOf(ToBinding(parent->transform)).children.push_back(node.transform);
        return node;
    }
    static std::vector<std::string> Acts(std::vector<std::string> calls)
    {
        std::vector<std::string> acts;
        for (std::string& call : calls)
            if (call.rfind("get_", 0) != 0)
                acts.push_back(std::move(call));
        return acts;
    }
};
} // namespace

// Play, stop and clear reach every system below a chain of systems, in
// order, and nothing below a game object without one; without children only
// the system itself.
TEST_F(ParticleSystemApiTest, PlayStopAndClearWalkChainsOfSystems)
{
    struct Case
    {
        bool middleHasSystem;
        bool withChildren;
        std::vector<std::string> played;
    };
    const Case cases[] = {
        {false, true, {"A"}},
        {true, true, {"A", "B", "C"}},
        {true, false, {"A"}},
    };
    for (const Case& c : cases)
    {
        Node a = MakeNode("A", true);
        Node b = MakeNode("B", c.middleHasSystem, &a);
        MakeNode("C", true, &b);
        struct Act
        {
            const char* binding;
            void (*call)(ParticleSystem*, bool);
        };
        const Act acts[] = {
            {"Internal_Play", [](ParticleSystem* s, bool w) { s->Play(w); }},
            {"Internal_Stop", [](ParticleSystem* s, bool w) { s->Stop(w); }},
            {"Internal_Clear", [](ParticleSystem* s, bool w) { s->Clear(w); }},
        };
        for (const Act& act : acts)
        {
            std::vector<std::string> expected;
            for (const std::string& name : c.played)
                expected.push_back(std::string(act.binding) + "(" + name + ")");
            g_FakeWorld.calls.clear();
            act.call(a.system, c.withChildren);
            EXPECT_EQ(Acts(g_FakeWorld.calls), expected) << act.binding;
        }
        // The forms without an argument walk the children.
        g_FakeWorld.calls.clear();
        a.system->Play();
        a.system->Stop();
        a.system->Clear();
        EXPECT_EQ(Acts(g_FakeWorld.calls).size(), 3 * (c.middleHasSystem ? 3u : 1u));
    }
}

// A visitor's true for a child ends the walk among the children, after the
// system's own visit; the walk's answer is then true.
TEST_F(ParticleSystemApiTest, AVisitorsTrueStopsTheWalkAmongTheChildren)
{
    Node a = MakeNode("A", true);
    Node b = MakeNode("B", true, &a);
    MakeNode("C", true, &b);
    MakeNode("D", true, &a);
    Visitor* note = ParticleTestVisitor("Note");

    g_ParticleFake.stopAt = "B";
    EXPECT_TRUE(a.system->IterateParticleSystems(true, note));
    EXPECT_EQ(Acts(g_FakeWorld.calls), (std::vector<std::string>{"visit(A)", "visit(B)"}));

    // A true for the system itself still walks its children.
    g_FakeWorld.calls.clear();
    g_ParticleFake.stopAt = "A";
    EXPECT_TRUE(a.system->IterateParticleSystems(true, note));
    EXPECT_EQ(Acts(g_FakeWorld.calls), (std::vector<std::string>{"visit(A)", "visit(B)", "visit(C)", "visit(D)"}));

    g_FakeWorld.calls.clear();
    g_ParticleFake.stopAt = "";
    EXPECT_FALSE(a.system->IterateParticleSystems(true, note));
    EXPECT_FALSE(a.system->IterateParticleSystems(false, note));
}

// The first play, stop or clear makes its visitor; later ones reuse it.
TEST_F(ParticleSystemApiTest, TheThreeVisitorsAreMadeOnceAndKept)
{
    Node a = MakeNode("A", true);
    struct Case
    {
        Visitor** slot;
        void (ParticleSystem::*call)();
        const char* method;
    };
    const Case cases[] = {
        {&ParticleSystem::s_PlayVisitor, &ParticleSystem::Play, "PlayVisitor"},
        {&ParticleSystem::s_StopVisitor, &ParticleSystem::Stop, "StopVisitor"},
        {&ParticleSystem::s_ClearVisitor, &ParticleSystem::Clear, "ClearVisitor"},
    };
    for (const Case& c : cases)
    {
        *c.slot = nullptr;
        (a.system->*c.call)();
        Visitor* first = *c.slot;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->method(), srt::ClassGetMethodByName(srt::ClassOf<ParticleSystem>(), c.method, 1));
        EXPECT_EQ(first->_target, nullptr);
        (a.system->*c.call)();
        (a.system->*c.call)();
        EXPECT_EQ(*c.slot, first) << c.method;
    }
}

// A null transform, a system without one and a null visitor raise.
TEST_F(ParticleSystemApiTest, WalksOverMissingTransformsRaise)
{
    Visitor* note = ParticleTestVisitor("Note");
    EXPECT_TRUE(ParticleTestRaisedNull(RaisedBy([&] { ParticleSystem::IterateParticleSystemsRecursive(nullptr, note); })));
    auto* loose = NewFakeComponent<ParticleSystem>("Loose");
    EXPECT_TRUE(ParticleTestRaisedNull(RaisedBy([&] { loose->Play(); })));
    EXPECT_EQ(Acts(g_FakeWorld.calls), std::vector<std::string>{"Internal_Play(Loose)"});
    Node a = MakeNode("A", true);
    EXPECT_TRUE(ParticleTestRaisedNull(RaisedBy([&] { a.system->IterateParticleSystems(true, nullptr); })));
    // A destroyed system raises in the engine before anything is played.
    FakeDestroy(a.system);
    g_FakeWorld.calls.clear();
    EXPECT_TRUE(ParticleTestRaisedNull(RaisedBy([&] { a.system->Play(); })));
    EXPECT_EQ(Acts(g_FakeWorld.calls), std::vector<std::string>{});
}

// Combined visitors run in order and answer the last result; the
// asynchronous pair answers the same, and a null result raises.
TEST_F(ParticleSystemApiTest, VisitorsInvokeInOrderAndTheAsynchronousPairAnswersAlike)
{
    Node a = MakeNode("A", true);
    auto* both = static_cast<Visitor*>(srt::Delegate::Combine(ParticleTestVisitor("Note"), ParticleTestVisitor("Opposite")));
    g_ParticleFake.stopAt = "A";
    EXPECT_FALSE(both->Invoke(a.system));
    EXPECT_EQ(g_FakeWorld.calls, (std::vector<std::string>{"visit(A)", "visit(A)"}));
    g_ParticleFake.stopAt = "";
    EXPECT_TRUE(both->Invoke(a.system));
    srt::Object* result = both->BeginInvoke(a.system, nullptr, nullptr);
    EXPECT_TRUE(both->EndInvoke(result));
    EXPECT_TRUE(ParticleTestRaisedNull(RaisedBy([&] { both->EndInvoke(nullptr); })));
}

// Changing a particle's colour writes its four colour bytes only.
TEST_F(ParticleSystemApiTest, StartColourChangesOnlyItsFourBytes)
{
    ParticleSystem::Particle particle;
    auto* bytes = reinterpret_cast<unsigned char*>(&particle);
    for (size_t i = 0; i < sizeof(particle); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    ParticleSystem::Particle before = particle;
    Color32 colour = particle.get_startColor();
    EXPECT_EQ(colour.r, bytes[96]);
    colour.a = static_cast<uint8_t>(colour.a / 2);
    particle.set_startColor(colour);
    for (size_t i = 0; i < sizeof(particle); ++i)
    {
        const unsigned char was = reinterpret_cast<const unsigned char*>(&before)[i];
        if (i == 99)
            EXPECT_EQ(bytes[i], static_cast<unsigned char>(was / 2));
        else
            EXPECT_EQ(bytes[i], was) << i;
    }
    EXPECT_EQ(particle.get_position().x, before.m_Position.x);
}

// The game's fade: capacity, an array that long, the live particles, a
// changed alpha, and the same array and count handed back.
TEST_F(ParticleSystemApiTest, TheParticleEditingRoadPassesTheSameArrayAndCount)
{
    Node a = MakeNode("A", true);
    g_ParticleFake.capacity = 16;
    g_ParticleFake.live = 5;
    const int32_t capacity = a.system->get_maxParticles();
    auto* particles = static_cast<srt::Array<ParticleSystem::Particle>*>(
        srt::ArrayNew(srt::ClassOf<ParticleSystem::Particle>(), capacity));
    const int32_t live = a.system->GetParticles(particles);
    EXPECT_EQ(live, 5);
    EXPECT_EQ(g_ParticleFake.array, ToBinding(particles));
    for (int32_t i = 0; i < live; ++i)
    {
        Color32 colour = (*particles)[i].get_startColor();
        colour.a = 128;
        (*particles)[i].set_startColor(colour);
    }
    g_ParticleFake.array = nullptr;
    a.system->SetParticles(particles, live);
    EXPECT_EQ(g_ParticleFake.array, ToBinding(particles));
    EXPECT_EQ(g_ParticleFake.count, 5);
    EXPECT_EQ((*particles)[4].m_StartColor.a, 128);
    EXPECT_EQ((*particles)[5].m_StartColor.a, 0);
    // A null array crosses as null.
    a.system->SetParticles(nullptr, 3);
    EXPECT_EQ(g_ParticleFake.array, nullptr);
    EXPECT_EQ(a.system->GetParticles(nullptr), 5);
    EXPECT_EQ(g_ParticleFake.array, nullptr);
}
