// The glitch effect: its random bursts and pauses over simulated frames,
// its modes and the tearing passes.
#include "Game/ImageEffects/GlitchEffect.h"
#include "Game/ImageEffects/Tests/ClockedEffectTest.h"

#include <gtest/gtest.h>

#include <string>

namespace effects_test
{
namespace
{
using kvfx::Glitch;

class GlitchEffectTest : public ClockedEffectTest
{
protected:
    // Returns the effect before Start has run, because Start draws from the ranges that a test
    // must set first.
    Glitch* NewGlitch()
    {
        // Five passes cover the whole range the tests expect: 0 for interferences and 1 to 4 for
        // tearing.
        auto* glitch = AddEffect<Glitch>(MakeEffectShader("Glitch", 5));
        return glitch;
    }
};

std::string GlitchBlit(const char* from, const char* to, int32_t pass)
{
    return std::string("blit ") + from + ">" + to + " pass " + std::to_string(pass) + " 640x480 f0";
}
constexpr char kGlitchCopy[] = "copy source>destination";
} // namespace

TEST_F(GlitchEffectTest, StartDrawsTheFirstBurstInItsRange)
{
    // The length is random, so one draw could land in the range by luck; eight new effects make a
    // wrong range likelier to show.
    for (int32_t i = 0; i < 8; ++i)
    {
        Glitch* glitch = NewGlitch();
        glitch->BurstRange = kvfx::MakeVector2(1.5f, 2.5f);
        glitch->Start();
        EXPECT_GE(glitch->burstLength, 1.5f);
        EXPECT_LE(glitch->burstLength, 2.5f);
        EXPECT_TRUE(glitch->get_IsGlitching());
    }
}

// Bursts of one second and pauses of two, at four frames a second: the
// frame that ends a period is already of the next one; pauses copy.
TEST_F(GlitchEffectTest, RandomModeAlternatesBurstsAndPauses)
{
    Glitch* glitch = NewGlitch();
    glitch->RandomMode = true;
    glitch->BurstRange = kvfx::MakeVector2(1.0f, 1.0f);
    glitch->PauseRange = kvfx::MakeVector2(2.0f, 2.0f);
    glitch->Start();
    std::string pattern;
    for (int32_t frame = 0; frame < 24; ++frame)
    {
        // The clock moves before Update, so the first frame is already at 0.25 s and no frame is
        // drawn at time 0.
        Step(0.25);
        glitch->Update();
        const Trace trace = RenderFrame(glitch);
        // Only a trace that is exactly one copy counts as a pause; a burst frame records a vector
        // and a blit.
        pattern += trace == Trace{kGlitchCopy} ? '.' : 'G';
    }
    // The first burst shows three frames, 0.25 to 0.75 s, since 1.0 s already belongs to the
    // pause. Eight pause frames follow, 1.0 to 2.75 s, then a full burst of four from 3.0 s. The
    // last G is frame 24, at 6.0 s.
    EXPECT_EQ(pattern, "GGG........GGGG........G");
}

// Clearing RandomMode freezes the state it is in.
TEST_F(GlitchEffectTest, ClearingRandomModeKeepsTheCurrentState)
{
    for (bool inPause : {false, true})
    {
        Glitch* glitch = NewGlitch();
        glitch->RandomMode = true;
        glitch->BurstRange = kvfx::MakeVector2(0.5f, 0.5f);
        glitch->PauseRange = kvfx::MakeVector2(1.0f, 1.0f);
        glitch->Start();
        Step(0.25);
        glitch->Update();
        // After one step 0.25 s of the 0.5 s burst has passed; the second step reaches 0.5 s and
        // so starts the pause.
        if (inPause)
        {
            Step(0.25);
            glitch->Update();
        }
        ASSERT_EQ(glitch->get_IsGlitching(), !inPause);
        glitch->RandomMode = false;
        // Twelve frames are 3 s, longer than the burst and the pause together, so a timer still
        // running would change the state within the loop.
        for (int32_t frame = 0; frame < 12; ++frame)
        {
            Step(0.25);
            glitch->Update();
            EXPECT_EQ(RenderFrame(glitch) == Trace{kGlitchCopy}, inPause);
        }
    }
}

// Interferences pass 0, tearing 1 to 4 from Flip and ChromaBleed, and the
// complete mode through one temporary of the source's size in format 0.
TEST_F(GlitchEffectTest, ModesAndTearingPasses)
{
    // The second number is the Density: 8 by default, and 3 in the complete case, which sets it.
    const std::string interference = "vector _Params (10, 8, 2, 0)";
    // The pass expected with this vector is 1, plus 1 for Flip, plus 2 for ChromaBleed: neither
    // gives 1, both give 4.
    const std::string tearing = "vector _Params (1, 0.25, 0.05, 0.5)";
    ExpectFrames({
        {"interferences", Effect<Glitch>(), {interference, GlitchBlit("source", "destination", 0)}},
        {"tearing, bleeding by default",
         Effect<Glitch>([](Glitch& e) { e.Mode = Glitch::GlitchMode::Tearing; }),
         {tearing, GlitchBlit("source", "destination", 3)}},
        {"tearing, neither",
         Effect<Glitch>(
             [](Glitch& e)
             {
                 e.Mode = Glitch::GlitchMode::Tearing;
                 e.Tearing->ChromaBleed = false;
             }),
         {tearing, GlitchBlit("source", "destination", 1)}},
        {"tearing, flipped only",
         Effect<Glitch>(
             [](Glitch& e)
             {
                 e.Mode = Glitch::GlitchMode::Tearing;
                 e.Tearing->ChromaBleed = false;
                 e.Tearing->Flip = true;
             }),
         {tearing, GlitchBlit("source", "destination", 2)}},
        {"tearing, both",
         Effect<Glitch>(
             [](Glitch& e)
             {
                 e.Mode = Glitch::GlitchMode::Tearing;
                 e.Tearing->Flip = true;
             }),
         {tearing, GlitchBlit("source", "destination", 4)}},
        {"complete",
         Effect<Glitch>(
             [](Glitch& e)
             {
                 // Tearing is drawn first, into T1, and interferences read T1. Both use _Params,
                 // so each vector has to be set right before its own blit.
                 e.Mode = Glitch::GlitchMode::Complete;
                 e.Interference->Density = 3.0f;
             }),
         {"temp T1 640x480 f0", tearing, GlitchBlit("source", "T1", 3), "vector _Params (10, 3, 2, 0)",
          GlitchBlit("T1", "destination", 0), "release T1"}},
    });
}
} // namespace effects_test
