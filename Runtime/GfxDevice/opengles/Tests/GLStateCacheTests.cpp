/*
 * Checks which state changes the api passes on to GL and which it skips because its cache already
 * holds the value. Skipping starts with the first reset, so most tests call ResetAndClear, which
 * puts the cache and GL into a known state and empties the recorded calls. They then make their
 * sets, often twice, and compare the complete list of recorded calls, so an extra, absent or
 * reordered call fails. Capabilities steer several paths and live in global structures, so a test
 * sets them before the calls that depend on them.
 */
#include <gtest/gtest.h>

#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

using glrec::Call;
using Calls = std::vector<std::string>;

TEST_F(RecordedGLTest, BeforeTheFirstResetEverySetReachesGL)
{
    // Until a reset, GL's real state is unknown and a remembered value proves nothing, so the
    // second pass must send the same five calls again, glActiveTexture included.
    for (int i = 0; i < 2; ++i)
    {
        api.Enable(kGLCapBlend);
        api.BindBuffer(7, kGLBufferArray);
        api.BindProgram(3, 0);
        api.BindTextureOnUnit(1, 5, kTexDim2D);
    }
    const Calls once = {Call("glEnable", GL_BLEND), Call("glBindBuffer", GL_ARRAY_BUFFER, 7), Call("glUseProgram", 3),
                        Call("glActiveTexture", GL_TEXTURE1), Call("glBindTexture", GL_TEXTURE_2D, 5)};
    Calls twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(calls(), twice);
}

TEST_F(RecordedGLTest, AfterResetARepeatedSetIsSkipped)
{
    ResetAndClear();
    // The reset leaves generic buffer bindings unknown, so the first bind of 0 reaches GL.
    api.BindBuffer(0, kGLBufferArray);
    api.BindBuffer(0, kGLBufferArray);
    // One call for two binds: the first makes the binding known and the second matches it.
    EXPECT_EQ(calls(), Calls{Call("glBindBuffer", GL_ARRAY_BUFFER, 0)});

    calls().clear();
    api.Enable(kGLCapBlend);
    api.Enable(kGLCapBlend);
    // The opposite value differs from the cached one and goes through; its own repeat does not.
    api.Disable(kGLCapBlend);
    api.Disable(kGLCapBlend);
    api.BindVertexArray(4);
    api.BindVertexArray(4);
    // Uniform buffers are cached for each binding index: here index 2 holds buffer 9.
    api.BindUniformBuffer(2, 9);
    api.BindUniformBuffer(2, 9);
    EXPECT_EQ(calls(), (Calls{Call("glEnable", GL_BLEND), Call("glDisable", GL_BLEND), Call("glBindVertexArray", 4),
                              Call("glBindBufferBase", GL_UNIFORM_BUFFER, 2, 9)}));
}

// In GL the element array binding belongs to the bound vertex array, while the copy-write binding
// does not. Binding through the upload target therefore leaves the vertex array alone. With the
// workaround the target asked for is used as it is.
TEST_F(RecordedGLTest, BufferBindsTakeTheUploadTargetUnlessTheMaliWorkaroundIsOn)
{
    struct Case
    {
        bool mali;
        // What ordinary binds are redirected to, and what the caller asks for. In the first case
        // asking for the element array gives GL_COPY_WRITE_BUFFER; in the third the workaround
        // keeps GL_ELEMENT_ARRAY_BUFFER.
        int32_t uploadTarget, targetIndex;
        uint32_t glTarget;
    } cases[] = {
        {false, kGLBufferCopyWrite, kGLBufferElementArray, GL_COPY_WRITE_BUFFER},
        {false, kGLBufferArray, kGLBufferElementArray, GL_ARRAY_BUFFER},
        {true, kGLBufferCopyWrite, kGLBufferElementArray, GL_ELEMENT_ARRAY_BUFFER},
        {true, kGLBufferCopyWrite, kGLBufferArray, GL_ARRAY_BUFFER},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mali " << c.mali << " index " << c.targetIndex);
        GraphicsCapsGL& gl = GetGLCaps();
        gl.maliBufferTargetWorkaround = c.mali;
        gl.bufferUploadTarget = c.uploadTarget;
        // The translation is built from the capabilities, so it has to be made again after they
        // change.
        InitGLEnumTranslation(api.GetTranslation(), gl, gl.level);
        ResetAndClear();
        // The return value is the target really bound, which a caller needs for the GL calls that
        // follow.
        EXPECT_EQ(api.BindBuffer(6, c.targetIndex), c.glTarget);
        // The binding the remap chose is the one the cache keeps.
        api.BindBuffer(6, c.targetIndex);
        // The unbind goes through the same remap. If it did not, buffer 6 would stay bound on the
        // redirected target.
        api.UnbindBuffer(c.targetIndex);
        EXPECT_EQ(calls(), (Calls{Call("glBindBuffer", c.glTarget, 6), Call("glBindBuffer", c.glTarget, 0)}));
    }
}

TEST_F(RecordedGLTest, TextureBindsCompareTheNameOnly)
{
    ResetAndClear();
    api.BindTextureOnUnit(2, 8, kTexDim2D);
    // Skipped although the dimension differs. A GL texture name keeps the target of its first
    // bind, so the same name can't be valid as a cube map too.
    api.BindTextureOnUnit(2, 8, kTexDimCUBE);
    EXPECT_EQ(calls(), (Calls{Call("glActiveTexture", GL_TEXTURE2), Call("glBindTexture", GL_TEXTURE_2D, 8)}));
}

TEST_F(RecordedGLTest, CullModes)
{
    ResetAndClear(); // leaves back-face culling on
    // Mode 3 culls back faces and equals the state after the reset, so nothing is sent.
    api.SetCullMode(3);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(api.GetCullMode(), 3);
    api.SetCullMode(1);
    // Mode 1 only had to change the face, as culling was already on. Mode 0 switches culling off
    // and leaves the face as it is.
    api.SetCullMode(0);
    EXPECT_EQ(calls(), (Calls{Call("glCullFace", GL_FRONT), Call("glDisable", GL_CULL_FACE)}));
}

TEST_F(RecordedGLTest, DrawElementsUsesBaseVertexEntriesOnlyForANonzeroBaseVertex)
{
    GetGLCaps().hasDrawBaseVertex = true;
    // These capabilities are global to the process, so the old value is put back at the end.
    const bool savedInstancing = GetGraphicsCaps().hasInstancing;
    GetGraphicsCaps().hasInstancing = true;
    // Base vertex and instance count choose the entry independently: 0 and 1 give the plain draw,
    // 5 and 3 the combined one. There GL takes the instance count before the base vertex, so the
    // call ends in 3, 5.
    struct Case
    {
        int32_t baseVertex, instances;
        std::string expected;
    } cases[] = {
        {0, 1, Call("glDrawElements", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "ptr")},
        {0, 3, Call("glDrawElementsInstanced", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "ptr", 3)},
        {5, 1, Call("glDrawElementsBaseVertex", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "ptr", 5)},
        {5, 3, Call("glDrawElementsInstancedBaseVertex", GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, "ptr", 3, 5)},
    };
    for (const Case& c : cases)
    {
        calls().clear();
        // The second argument doesn't show in the expected calls, since the recorder writes
        // pointers only as "ptr".
        api.DrawElements(0, 12, 6, c.baseVertex, c.instances);
        EXPECT_EQ(calls(), Calls{c.expected}) << c.baseVertex << " " << c.instances;
    }
    GetGraphicsCaps().hasInstancing = savedInstancing;
}

TEST_F(RecordedGLTest, ClearTouchesOnlyWhatTheMaskAsks)
{
    // glClearDepthf is an ES entry that desktop GL has only with ES2 compatibility.
    GetGLCaps().hasES2Compatibility = true;
    const float color[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    // Neither the clear colour nor the depth is set, because the mask asks for stencil alone.
    api.Clear(GL_STENCIL_BUFFER_BIT, color, false, 3, 1.0f);
    EXPECT_EQ(calls(), (Calls{Call("glClearStencil", 3), Call("glClear", GL_STENCIL_BUFFER_BIT)}));

    calls().clear();
    // An empty mask makes no call at all, not even the colour mask change that the flag would
    // bring.
    api.Clear(0, color, true, 0, 1.0f);
    EXPECT_TRUE(calls().empty());

    // The flag limits the colour clear to alpha. glClear obeys the colour mask, so the mask is
    // narrowed before the clear and opened again after it.
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, color, true, 0, 0.5f);
    EXPECT_EQ(calls(), (Calls{Call("glColorMask", 0, 0, 0, 1), Call("glClearColor", 0.25f, 0.5f, 0.75f, 1.0f),
                              Call("glClearDepthf", 0.5f), Call("glClear", GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT),
                              Call("glColorMask", 1, 1, 1, 1)}));
}

TEST_F(RecordedGLTest, ResetStatePutsGLIntoTheKnownState)
{
    GraphicsCapsGL& gl = GetGLCaps();
    // Each optional part of the reset is switched on, and each count is set to 2, so the steps
    // repeated for every unit, binding or attribute appear twice in the list.
    gl.hasSamplerObjects = true;
    gl.hasUniformBuffers = true;
    gl.maxUniformBufferBindings = 2;
    gl.requiresDefaultVertexArray = true;
    gl.maxVertexAttribs = 2;
    GetGraphicsCaps().maxTextureUnits = 2;
    // Recognisable names, to show that the reset asks the context for its own framebuffer and
    // vertex array.
    struct Defaults : GLContextDefaults
    {
        uint32_t GetDefaultFramebuffer() override { return 42; }
        uint32_t GetDefaultVertexArray(GLApi&) override { return 17; }
    } defaults;
    api.ResetState(&defaults);
    // The order matters in places. Texture units are cleared from the highest down, so unit 0 is
    // left active. The default vertex array is bound before the attributes are disabled, because
    // their enabled flags belong to the bound vertex array.
    const Calls expected = {
        Call("glDisable", GL_DEPTH_TEST),
        Call("glDisable", GL_BLEND),
        Call("glDisable", GL_SAMPLE_ALPHA_TO_COVERAGE),
        Call("glDisable", GL_STENCIL_TEST),
        Call("glDisable", GL_POLYGON_OFFSET_FILL),
        Call("glDisable", GL_SCISSOR_TEST),
        Call("glEnable", GL_DITHER),
        Call("glDepthFunc", GL_NEVER),
        Call("glDepthMask", 0),
        Call("glColorMask", 1, 1, 1, 1),
        Call("glBlendFuncSeparate", GL_ONE, GL_ZERO, GL_ONE, GL_ZERO),
        Call("glBlendEquationSeparate", GL_FUNC_ADD, GL_FUNC_ADD),
        Call("glStencilFuncSeparate", GL_FRONT, GL_ALWAYS, 0, 255),
        Call("glStencilOpSeparate", GL_FRONT, GL_KEEP, GL_KEEP, GL_KEEP),
        Call("glStencilFuncSeparate", GL_BACK, GL_ALWAYS, 0, 255),
        Call("glStencilOpSeparate", GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP),
        Call("glStencilMask", 255),
        Call("glCullFace", GL_BACK),
        Call("glEnable", GL_CULL_FACE),
        Call("glFrontFace", GL_CW),
        Call("glBindSampler", 0, 0),
        Call("glBindSampler", 1, 0),
        Call("glBindBuffer", GL_ARRAY_BUFFER, 0),
        Call("glBindBuffer", GL_ELEMENT_ARRAY_BUFFER, 0),
        Call("glBindBufferBase", GL_UNIFORM_BUFFER, 0, 0),
        Call("glBindBufferBase", GL_UNIFORM_BUFFER, 1, 0),
        Call("glUseProgram", 0),
        Call("glActiveTexture", GL_TEXTURE1),
        Call("glBindTexture", GL_TEXTURE_2D, 0),
        Call("glActiveTexture", GL_TEXTURE0),
        Call("glBindTexture", GL_TEXTURE_2D, 0),
        Call("glPixelStorei", GL_UNPACK_ROW_LENGTH, 0),
        Call("glPixelStorei", GL_PACK_ALIGNMENT, 1),
        Call("glPixelStorei", GL_UNPACK_ALIGNMENT, 1),
        Call("glBindFramebuffer", GL_FRAMEBUFFER, 42),
        Call("glBindFramebuffer", GL_FRAMEBUFFER, 0),
        Call("glBindVertexArray", 17),
        Call("glDisableVertexAttribArray", 0),
        Call("glDisableVertexAttribArray", 1),
    };
    EXPECT_EQ(calls(), expected);
    // The reset is also what turns the cache on.
    EXPECT_TRUE(api.IsCacheEnabled());
    EXPECT_EQ(api.GetActiveTextureUnit(), 0);
}

TEST_F(RecordedGLTest, StencilStateIsComparedByIdentityAndReference)
{
    ResetAndClear();
    StencilStateDesc desc;
    desc.SetFrontFace(3, 2, 1, 0); // equal; replace on pass, zero on fail
    DeviceStencilStateGLES state;
    TranslateStencilState(desc, state);
    EXPECT_EQ(state.frontFunction, GL_EQUAL);
    EXPECT_EQ(state.frontPass, GL_REPLACE);
    EXPECT_EQ(state.frontFail, GL_ZERO);
    // The back face was not described and keeps its default.
    EXPECT_EQ(state.backFunction, GL_ALWAYS);

    api.SetStencilState(&state, 1);
    // The same state object with the same reference, so nothing more is sent.
    api.SetStencilState(&state, 1);
    EXPECT_EQ(calls(),
              (Calls{Call("glEnable", GL_STENCIL_TEST), Call("glStencilFuncSeparate", GL_FRONT, GL_EQUAL, 1, 255),
                     Call("glStencilOpSeparate", GL_FRONT, GL_ZERO, GL_KEEP, GL_REPLACE),
                     Call("glStencilFuncSeparate", GL_BACK, GL_ALWAYS, 1, 255),
                     Call("glStencilOpSeparate", GL_BACK, GL_KEEP, GL_KEEP, GL_KEEP), Call("glStencilMask", 255)}));
    calls().clear();
    api.SetStencilState(&state, 2);
    // Two functions, two operations and the mask. The reference is an argument of
    // glStencilFuncSeparate, so it can't change without a new call.
    EXPECT_EQ(calls().size(), 5u); // a new reference re-applies (the test stays enabled)

    // A reset puts GL's stencil state back, so the same state applies again.
    ResetAndClear();
    // These are the arguments applied last. Had the cached pair survived the reset, this call
    // would be skipped and GL would keep its default stencil state.
    api.SetStencilState(&state, 2);
    EXPECT_FALSE(calls().empty());
}

TEST_F(RecordedGLTest, VertexAttributesAreCachedByTheirWholeDescription)
{
    ResetAndClear();
    // Attribute 1 reads buffer 9 as four normalized unsigned bytes, with a stride of 16 and an
    // offset of 8.
    api.EnableVertexArrayAttrib(1, 9, 1, 4, 2, 16, 8);
    api.EnableVertexArrayAttrib(1, 9, 1, 4, 2, 16, 8);
    EXPECT_EQ(calls(), (Calls{Call("glEnableVertexAttribArray", 1), Call("glBindBuffer", GL_ARRAY_BUFFER, 9),
                              Call("glVertexAttribPointer", 1, 4, GL_UNSIGNED_BYTE, 1, 16, "ptr")}));
    calls().clear();
    // The kind goes from 1 to 2 and the type from 2 to 4, so the pointer is set again through the
    // integer entry. The attribute is still enabled and buffer 9 still bound, so neither call is
    // repeated.
    api.EnableVertexArrayAttrib(1, 9, 2, 4, 4, 16, 8); // pure integer
    api.DisableVertexArrayAttrib(1);
    api.DisableVertexArrayAttrib(1);
    EXPECT_EQ(calls(), (Calls{Call("glVertexAttribIPointer", 1, 4, GL_UNSIGNED_INT, 16, "ptr"),
                              Call("glDisableVertexAttribArray", 1)}));
}
