// The immediate-mode, matrix and clear bindings and the immediate mesh draw,
// called by their scripting names with every device call recorded.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace behaviour_test
{
namespace
{
using scripting_test::CheckedBinding;
using scripting_test::ScriptRaiseText;

using GlAction = void();
using GlBegin = void(int32_t);
using GlClear = void(bool, bool, const ColorRGBA*, float);
using GlDrawMesh = void(ScriptingObjectPtr, const Matrix4x4f*, int32_t);

class GLBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterBindingList();
        m_Begin = CheckedBinding<GlBegin>("KavelEngine.GL::BeginInternal(System.Int32)");
        m_End = CheckedBinding<GlAction>("KavelEngine.GL::End()");
        m_Push = CheckedBinding<GlAction>("KavelEngine.GL::PushMatrix()");
        m_Pop = CheckedBinding<GlAction>("KavelEngine.GL::PopMatrix()");
        m_Ortho = CheckedBinding<GlAction>("KavelEngine.GL::LoadOrtho()");
        m_Clear = CheckedBinding<GlClear>("KavelEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,"
                                          "System.Boolean,KavelEngine.Color&,System.Single)");
        m_DrawMesh = CheckedBinding<GlDrawMesh>("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2("
                                                "KavelEngine.Mesh,KavelEngine.Matrix4x4&,System.Int32)");
        ASSERT_FALSE(HasFailure());
        SetGfxDevice(&m_Device);
        CreateSharedPassContext();
        SetLastScriptedPass(0, nullptr);
    }
    void TearDown() override
    {
        SetLastScriptedPass(0, nullptr);
        DestroySharedPassContext();
        SetGfxDevice(nullptr);
        ScriptBehaviourTest::TearDown();
    }
    std::vector<std::string> Calls(const std::function<void()>& call)
    {
        m_Device.calls.clear();
        call();
        return m_Device.calls;
    }
    static std::string MatrixHash(const Matrix4x4f& matrix) { return RecordingGfxDevice::Hash(&matrix, 64); }
    static std::string Identity()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        return MatrixHash(identity);
    }

    RecordingGfxDevice m_Device;
    GlBegin* m_Begin = nullptr;
    GlAction* m_End = nullptr;
    GlAction* m_Push = nullptr;
    GlAction* m_Pop = nullptr;
    GlAction* m_Ortho = nullptr;
    GlClear* m_Clear = nullptr;
    GlDrawMesh* m_DrawMesh = nullptr;
};
} // namespace

// Lines, triangles, strips and quads begin with the last pass's channels;
// any other mode raises before the device hears of it.
TEST_F(GLBindings, BeginTakesFourModesWithTheLastPassChannels)
{
    ShaderChannelBindings channels{};
    SetLastScriptedPass(1, &channels);
    const std::string channelHash = RecordingGfxDevice::Hash(&channels, sizeof channels);
    const struct
    {
        int32_t mode;
        const char* begun;
    } rows[] = {{1, "ImmediateBegin 3 "}, {4, "ImmediateBegin 0 "}, {5, "ImmediateBegin 1 "}, {7, "ImmediateBegin 2 "}};
    for (const auto& row : rows)
        EXPECT_EQ(Calls([&] { m_Begin(row.mode); }), std::vector<std::string>{row.begun + channelHash}) << row.mode;
    for (int32_t mode : {0, 2, 3, 6, 8, -1})
    {
        std::string raised;
        EXPECT_EQ(Calls([&] { raised = ScriptRaiseText([&] { m_Begin(mode); }); }), std::vector<std::string>{});
        EXPECT_EQ(raised, "KavelException:Invalid mode for GL.Begin") << mode;
    }
    EXPECT_EQ(Calls([&] { m_End(); }), std::vector<std::string>{"ImmediateEnd"});
}

// Fifteen pushes nest; the sixteenth logs once per stack and stores nothing,
// so the pops give back the saved matrices and then the identity.
TEST_F(GLBindings, MatrixStacksHoldFifteenPushes)
{
    Matrix4x4f saved;
    saved.SetOrtho(0, 2, 0, 2, -1, 1);
    m_Device.GfxDevice::SetWorldMatrix(saved);
    for (int i = 0; i < 15; ++i)
        m_Push();
    {
        scripting_test::LogRecorder log;
        m_Push();
        EXPECT_EQ(log.Messages(), std::vector<std::string>(3, "Matrix stack full depth reached"));
    }
    Matrix4x4f other;
    other.SetOrtho(0, 4, 0, 4, -1, 1);
    m_Device.GfxDevice::SetWorldMatrix(other);
    for (int i = 0; i < 15; ++i)
    {
        const std::vector<std::string> restored = Calls([&] { m_Pop(); });
        ASSERT_EQ(restored.size(), 3u);
        EXPECT_EQ(restored[2], "SetWorldMatrix " + MatrixHash(saved)) << i;
    }
    scripting_test::LogRecorder log;
    EXPECT_EQ(Calls([&] { m_Pop(); }),
              (std::vector<std::string>{"SetProjectionMatrix " + Identity(), "SetViewMatrix " + Identity(),
                                        "SetWorldMatrix " + Identity()}));
    EXPECT_EQ(log.Messages(), std::vector<std::string>(3, "Matrix stack empty"));
}

// The orthographic projection spans the unit square from -1 to 100; clears
// pass colour as flag 1 and depth as depth and stencil.
TEST_F(GLBindings, OrthoAndClearFlags)
{
    Matrix4x4f ortho;
    ortho.SetOrtho(0, 1, 0, 1, -1, 100);
    EXPECT_EQ(Calls([&] { m_Ortho(); }),
              (std::vector<std::string>{"SetProjectionMatrix " + MatrixHash(ortho), "SetViewMatrix " + Identity()}));
    const ColorRGBA color(0.25f, 0.5f, 0.75f, 1.0f);
    const std::string colorHash = RecordingGfxDevice::Hash(&color, 16);
    const struct
    {
        bool depth, colour;
        const char* flags;
    } rows[] = {{false, true, "1"}, {true, false, "6"}, {true, true, "7"}};
    for (const auto& row : rows)
    {
        const std::vector<std::string> calls = Calls([&] { m_Clear(row.depth, row.colour, &color, 0.5f); });
        ASSERT_FALSE(calls.empty()) << row.flags;
        EXPECT_EQ(calls.back(), std::string("Clear ") + row.flags + " " + colorHash + " 0.500000 0");
    }
}

// Without a pass set from a script a mesh draw logs and draws nothing, before
// it looks at the mesh; material blits need a material.
TEST_F(GLBindings, MeshDrawNeedsAPassAndBlitsAMaterial)
{
    using BlitMaterial = void(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, int32_t, bool);
    using BlitMultiTap = void(ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr, ScriptingObjectPtr);
    auto* blit = CheckedBinding<BlitMaterial>("KavelEngine.Graphics::Internal_BlitMaterial(KavelEngine.Texture,"
                                              "KavelEngine.RenderTexture,KavelEngine.Material,System.Int32,"
                                              "System.Boolean)");
    auto* multiTap = CheckedBinding<BlitMultiTap>("KavelEngine.Graphics::Internal_BlitMultiTap(KavelEngine.Texture,"
                                                  "KavelEngine.RenderTexture,KavelEngine.Material,"
                                                  "KavelEngine.Vector2[])");
    ASSERT_TRUE(blit && multiTap);
    EXPECT_EQ(Calls(
                  [&]
                  {
                      EXPECT_EQ(ScriptRaiseText([&] { blit(nullptr, nullptr, nullptr, -1, true); }),
                                "ArgumentException:material is null");
                  }),
              std::vector<std::string>{});
    EXPECT_EQ(ScriptRaiseText([&] { multiTap(nullptr, nullptr, nullptr, nullptr); }),
              "ArgumentException:material is null");

    Matrix4x4f identity;
    identity.SetIdentity();
    scripting_test::LogRecorder log;
    EXPECT_EQ(Calls([&] { m_DrawMesh(nullptr, &identity, -1); }), std::vector<std::string>{});
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"DrawMesh requires material.SetPass before!"});
}
} // namespace behaviour_test
