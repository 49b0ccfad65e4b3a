// Render states applied to Mesa's GL state and pixels: blend and colour
// masks, depth, raster biases and culling, winding, and clears through
// whatever states are current.

#include "Platform/System/EGLSurfaceless.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/GfxDevice/opengles/RenderStatesGLES.h"
#include "Runtime/GfxDevice/opengles/Tests/DisplayContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <array>
#include <gtest/gtest.h>

namespace
{
// Queries the device never makes, so its table has no entries for them.
template <class F> F LookUp(const char* name)
{
    return reinterpret_cast<F>(sys::LookUpGLEntryPoint(name));
}
// decltype only borrows the prototype from the GL header. The lookup itself runs during static
// initialisation, before SetUp has made a context current.
const auto glGetBooleanvEntry = LookUp<decltype(&::glGetBooleanv)>("glGetBooleanv");
const auto glGetFloatvEntry = LookUp<decltype(&::glGetFloatv)>("glGetFloatv");

// Each test gets a current ES 3 context on a 4 x 4 display, a fresh GL table and freshly reset
// states, so expectations can be read back from GL itself instead of from recorded calls.
class RenderStates : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeDisplayContextCurrent(4, 4)) << "no GLES 3 context on the surfaceless display";
        m_Saved = GetGLCaps();
        GraphicsCapsGL& gl = GetGLCaps();
        // Starting from a default record keeps capabilities found by earlier tests out of this
        // one; TearDown puts the saved record back.
        gl = GraphicsCapsGL();
        gl.level = kGLLevelES30;
        int32_t level = gl.level;
        InitGLApi(api, nullptr, level);
        api.ResetState(nullptr);
        // Clears and pixel reads go to the display's framebuffer, whose name comes from the
        // platform services and is not assumed to be 0.
        api.glBindFramebuffer(GL_FRAMEBUFFER, GetGLPlatformServices().getDisplayFramebuffer());
        api.glViewport(0, 0, 4, 4);
        states.Reset();
    }
    void TearDown() override
    {
        // The table is a member of this fixture, so no global pointer to it may outlast the test.
        SetCurrentGLApi(nullptr);
        GetGLCaps() = m_Saved;
        GetGLPlatformServices().clearCurrentGLContext();
    }

    bool IsOn(GLenum capability) { return api.glIsEnabled(capability) == GL_TRUE; }
    GLint GetInt(GLenum name)
    {
        GLint value = 0;
        api.glGetIntegerv(name, &value);
        return value;
    }
    // Packs GL's red, green, blue and alpha flags as 8, 4, 2 and 1, the layout of
    // renderTargetWriteMask, so the two compare directly. Red and alpha alone give 8 + 1 = 9.
    uint32_t ColorWriteMask()
    {
        GLboolean mask[4] = {};
        glGetBooleanvEntry(GL_COLOR_WRITEMASK, mask);
        return (mask[0] ? 8u : 0u) | (mask[1] ? 4u : 0u) | (mask[2] ? 2u : 0u) | (mask[3] ? 1u : 0u);
    }
    std::array<uint8_t, 4> Pixel(int x, int y)
    {
        std::array<uint8_t, 4> rgba{};
        api.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }

    GLApi api;
    // Built from api, which therefore has to be declared first: members are initialised in
    // declaration order.
    RenderStatesGLES states{api};

private:
    GraphicsCapsGL m_Saved;
};

// Colour and alpha get the same factors. In the cases below, 1 comes out as GL_ONE, 5 as
// GL_SRC_ALPHA and 10 as GL_ONE_MINUS_SRC_ALPHA.
BlendStateDesc Blend(uint8_t mask, uint8_t src, uint8_t dst)
{
    BlendStateDesc desc;
    desc.renderTargetWriteMask = mask;
    desc.srcBlend = desc.srcBlendAlpha = src;
    desc.dstBlend = desc.dstBlendAlpha = dst;
    return desc;
}
} // namespace

TEST_F(RenderStates, BlendStatesSetMaskFactorsAndSwitchBlending)
{
    struct Case
    {
        const char* name;
        BlendStateDesc desc;
        bool noColorObject;
        uint32_t mask;
        bool blending;
        GLint src, dst; // while blending
    };
    // The cases run in order on one states object, so each also tests the change from the one
    // before: the last must bring the mask back from 0 to 15. Blending follows the description
    // alone. An additive state that writes nothing turns it off, while a target without colour
    // forces the mask to 0 but leaves blending on.
    const Case cases[] = {
        {"additive", Blend(15, 1, 1), false, 15, true, GL_ONE, GL_ONE},
        {"additive writing nothing", Blend(0, 1, 1), false, 0, false, GL_ONE, GL_ZERO},
        {"alpha blend, red and alpha", Blend(9, 5, 10), false, 9, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
        {"opaque", Blend(15, 1, 0), false, 15, false, GL_ONE, GL_ZERO},
        {"additive on a target without colour", Blend(15, 1, 1), true, 0, true, GL_ONE, GL_ONE},
        {"opaque on a target without colour", Blend(15, 1, 0), true, 0, false, GL_ONE, GL_ZERO},
        {"additive again", Blend(15, 1, 1), false, 15, true, GL_ONE, GL_ONE},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        states.SetBlendState(states.CreateBlendState(c.desc), c.noColorObject);
        EXPECT_EQ(ColorWriteMask(), c.mask);
        EXPECT_EQ(IsOn(GL_BLEND), c.blending);
        // Switching blending off leaves GL's factors as they were.
        if (c.blending)
        {
            // One query reads the colour pair and the other the alpha pair; Blend fills both
            // alike, so together they cover both.
            EXPECT_EQ(GetInt(GL_BLEND_SRC_RGB), c.src);
            EXPECT_EQ(GetInt(GL_BLEND_DST_ALPHA), c.dst);
        }
    }
    // Equal descriptions are one object.
    EXPECT_EQ(states.CreateBlendState(Blend(15, 1, 1)), states.CreateBlendState(Blend(15, 1, 1)));
}

TEST_F(RenderStates, ClearsGetThroughMasksAndLeaveTheWritingStatesCurrent)
{
    // Nothing writes colour or depth, yet the clear reaches every channel.
    states.SetBlendState(states.CreateBlendState(Blend(0, 1, 0)), false);
    DepthStateDesc lessNoWrite;
    lessNoWrite.depthWrite = 0;
    states.SetDepthState(states.CreateDepthState(lessNoWrite), false);

    // glClear obeys the colour, depth and stencil write masks, so this has to come before the
    // clear. It swaps in states that write and returns the GL bits for the requested buffers.
    const uint32_t mask = states.AllowClear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, false, false);
    EXPECT_EQ(mask, static_cast<uint32_t>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    const float color[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    api.Clear(mask, color, false, 7, 0.25f);

    // Green 0.5 is stored as 128 in eight bits.
    EXPECT_EQ(Pixel(2, 1), (std::array<uint8_t, 4>{255, 128, 0, 255}));
    EXPECT_EQ(states.GetBlendState()->sourceState.renderTargetWriteMask, kColorWriteAll);
    EXPECT_EQ(states.GetDepthState()->sourceState.depthWrite, 1);
    // Only the write flag was changed: the state now current keeps the comparison of the one it
    // replaced.
    EXPECT_EQ(states.GetDepthState()->sourceState.depthFunc, lessNoWrite.depthFunc);
    EXPECT_EQ(states.GetStencilState()->sourceState.writeMask, 255);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_LESS);
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    // A target without a colour object keeps colour writes off through a clear.
    states.AllowClear(kGfxClearColor, true, false);
    EXPECT_EQ(ColorWriteMask(), 0u);
}

TEST_F(RenderStates, DepthStatesAndTargetsWithoutDepth)
{
    DepthStateDesc greater;
    greater.depthFunc = 5;
    greater.depthWrite = 1;
    states.SetDepthState(states.CreateDepthState(greater), false);
    EXPECT_TRUE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_FUNC), GL_GREATER);
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_TRUE);
    // No depth object: no test and no write, whatever was asked.
    states.SetDepthState(states.CreateDepthState(greater), true);
    // The same state was current a moment ago and only the flag differs, so the flag alone must be
    // enough to switch to the default state.
    EXPECT_EQ(states.GetDepthState(), states.GetDefaultDepthState());
    EXPECT_FALSE(IsOn(GL_DEPTH_TEST));
    EXPECT_EQ(GetInt(GL_DEPTH_WRITEMASK), GL_FALSE);
}

TEST_F(RenderStates, RasterBiasesAddAndForcedCullWins)
{
    RasterStateDesc biased;
    biased.depthBias = 2;
    biased.slopeScaledDepthBias = 0.5f;
    const DeviceRasterStateGLES* state = states.CreateRasterState(biased);
    struct Case
    {
        float globalBias, globalSlope;
        int32_t forcedCull;
        float units, factor;
        bool cullOn;
        GLint cullFace;
    };
    // Global biases are added to the state's own 2 and 0.5. A forced cull of -1 keeps the state's
    // mode, 0 turns culling off and 1 culls front faces. With culling off GL's cull face is left
    // alone, which is why the third case still reads GL_BACK.
    const Case cases[] = {
        {0.0f, 0.0f, -1, 2.0f, 0.5f, true, GL_BACK},
        {1.75f, 0.25f, -1, 3.0f, 0.75f, true, GL_BACK}, // 2 + 1.75 truncates to 3
        {0.0f, 0.0f, 0, 2.0f, 0.5f, false, GL_BACK},
        {0.0f, 0.0f, 1, 2.0f, 0.5f, true, GL_FRONT},
    };
    for (const Case& c : cases)
    {
        // Gives every case its own label: -10, -8.25, 0 and 10.
        SCOPED_TRACE(c.globalBias + c.forcedCull * 10);
        states.SetRasterState(state, c.globalBias, c.globalSlope, c.forcedCull);
        // The requested state stays the object passed in, even when global biases or a forced cull
        // change what GL receives.
        EXPECT_EQ(states.GetRequestedRasterState(), state);
        GLfloat units = 0.0f;
        GLfloat factor = 0.0f;
        glGetFloatvEntry(GL_POLYGON_OFFSET_UNITS, &units);
        glGetFloatvEntry(GL_POLYGON_OFFSET_FACTOR, &factor);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(factor, c.factor);
        EXPECT_TRUE(IsOn(GL_POLYGON_OFFSET_FILL));
        EXPECT_EQ(IsOn(GL_CULL_FACE), c.cullOn);
        EXPECT_EQ(GetInt(GL_CULL_FACE_MODE), c.cullFace);
    }
    // A state without any bias must switch the offset off again after the biased ones.
    states.SetRasterState(states.CreateRasterState(RasterStateDesc()), 0.0f, 0.0f, -1);
    EXPECT_FALSE(IsOn(GL_POLYGON_OFFSET_FILL));
}

// The front face is counter-clockwise exactly when the two flags differ. From the second case on,
// each step changes one flag, so either setter must update GL by itself.
TEST_F(RenderStates, FrontFaceFollowsBackfaceAndWinding)
{
    struct Case
    {
        bool backface, invert;
        GLint frontFace;
    };
    for (const Case& c :
         {Case{false, true, GL_CCW}, Case{true, true, GL_CW}, Case{true, false, GL_CCW}, Case{false, false, GL_CW}})
    {
        states.SetBackfaceMode(c.backface);
        states.SetInvertWinding(c.invert);
        EXPECT_EQ(GetInt(GL_FRONT_FACE), c.frontFace) << c.backface << c.invert;
    }
}
