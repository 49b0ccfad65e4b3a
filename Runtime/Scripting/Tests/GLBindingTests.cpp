// The immediate-mode, matrix and clear bindings and the immediate mesh draw,
// called by their scripting names with every device call recorded.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"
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

// The script side's compute buffer: its handle after the header.
struct GlbBuffer : srt::Object
{
    KV_CLASS(GlbBuffer);
    srt::IntPtr nativeBuffer;
};
void GlbBuffer::RegisterClass(srt::ClassBuilder<GlbBuffer>& c)
{
    // Makes the member known to the script runtime under the same name. GLBindingsWithoutDevice
    // passes such an object to the InitBuffer, DrawProceduralIndirect and DestroyBuffer bindings.
    c.field<&GlbBuffer::nativeBuffer>("nativeBuffer");
}
const srt::ImageRegistration kGlbImage[] = {[](srt::ImageBuilder& image)
                                            { image.add<GlbBuffer>("GLTest", "Buffer"); }};
// The comma expression declares the image during static initialisation, before any test runs, and
// then yields true. The fixture without a device asserts this flag before it creates a Buffer
// object.
const bool g_GlbImageAtStart = (srt::DeclareImage("Assembly-GLBuffers.dll", kGlbImage, 1), true);

// Looks up the bindings by their full script signatures and makes a RecordingGfxDevice the current
// device, so a test can call a binding as a script would and compare the device calls as strings.
// Each test starts with no scripted pass set.
class GLBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // A skip or fatal failure in the base set-up only returns from that function, so it has to
        // be checked here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must come before the lookups below, which find bindings by name.
        RegisterBindingList();
        // The parameter types in the string are part of the name. The template argument gives the
        // native signature, and the compiler cannot check one against the other, so they have to
        // be changed together.
        m_Begin = CheckedBinding<GlBegin>("KavelEngine.GL::BeginInternal(System.Int32)");
        m_End = CheckedBinding<GlAction>("KavelEngine.GL::End()");
        m_Push = CheckedBinding<GlAction>("KavelEngine.GL::PushMatrix()");
        m_Pop = CheckedBinding<GlAction>("KavelEngine.GL::PopMatrix()");
        m_Ortho = CheckedBinding<GlAction>("KavelEngine.GL::LoadOrtho()");
        m_Clear = CheckedBinding<GlClear>("KavelEngine.GL::INTERNAL_CALL_Internal_Clear(System.Boolean,"
                                          "System.Boolean,KavelEngine.Color&,System.Single)");
        m_DrawMesh = CheckedBinding<GlDrawMesh>("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2("
                                                "KavelEngine.Mesh,KavelEngine.Matrix4x4&,System.Int32)");
        // HasFailure also counts non-fatal failures, so one failed lookup stops the set-up before
        // a test can call through a bad pointer.
        ASSERT_FALSE(HasFailure());
        // The device is set before the shared pass context is created; TearDown goes the other way
        // round.
        SetGfxDevice(&m_Device);
        CreateSharedPassContext();
        SetLastScriptedPass(0, nullptr);
    }
    void TearDown() override
    {
        SetLastScriptedPass(0, nullptr);
        DestroySharedPassContext();
        // The global device pointer is dropped here because m_Device is a member and dies with the
        // fixture.
        SetGfxDevice(nullptr);
        ScriptBehaviourTest::TearDown();
    }
    // Returns only the device calls made by the given action: earlier records are cleared first,
    // and the result is a copy, so a later use does not change it.
    std::vector<std::string> Calls(const std::function<void()>& call)
    {
        m_Device.calls.clear();
        call();
        return m_Device.calls;
    }
    // Hashes the 64 bytes of the matrix, 16 floats of 4 bytes each, so that matrices can be
    // compared inside the recorded call strings.
    static std::string MatrixHash(const Matrix4x4f& matrix) { return RecordingGfxDevice::Hash(&matrix, 64); }
    static std::string Identity()
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        return MatrixHash(identity);
    }

    RecordingGfxDevice m_Device;
    // The binding pointers stay null until SetUp has resolved them.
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
    // Covers the whole struct, so a match means the device was given the same channel bindings
    // that were set with the pass.
    const std::string channelHash = RecordingGfxDevice::Hash(&channels, sizeof channels);
    const struct
    {
        int32_t mode;
        const char* begun;
    } rows[] = {{1, "ImmediateBegin 3 "}, {4, "ImmediateBegin 0 "}, {5, "ImmediateBegin 1 "}, {7, "ImmediateBegin 2 "}};
    // Script modes and device topologies are numbered differently: mode 7, quads, must arrive as
    // "ImmediateBegin 2 " followed by the channel hash.
    for (const auto& row : rows)
        EXPECT_EQ(Calls([&] { m_Begin(row.mode); }), std::vector<std::string>{row.begun + channelHash}) << row.mode;
    // These values lie between and on both sides of the four valid ones, so a plain range check
    // would not be enough to pass.
    for (int32_t mode : {0, 2, 3, 6, 8, -1})
    {
        std::string raised;
        // The inner call catches the script exception, which lets Calls return normally with its
        // record, expected to be empty.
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
    // The qualified name bypasses virtual dispatch and runs the base class version directly,
    // setting the current world matrix that the pushes will save.
    m_Device.GfxDevice::SetWorldMatrix(saved);
    for (int i = 0; i < 15; ++i)
        m_Push();
    {
        scripting_test::LogRecorder log;
        m_Push();
        // One push acts on three stacks, projection, view and world, and each of them reports that
        // it is full.
        EXPECT_EQ(log.Messages(), std::vector<std::string>(3, "Matrix stack full depth reached"));
    }
    // Changes the current matrix after the pushes, so a pop that restored nothing could not pass
    // by leaving the saved value in place.
    Matrix4x4f other;
    other.SetOrtho(0, 4, 0, 4, -1, 1);
    m_Device.GfxDevice::SetWorldMatrix(other);
    for (int i = 0; i < 15; ++i)
    {
        const std::vector<std::string> restored = Calls([&] { m_Pop(); });
        // A pop sets projection, view and world in that order, so index 2 is the world matrix. The
        // size is asserted first to keep that index valid.
        ASSERT_EQ(restored.size(), 3u);
        EXPECT_EQ(restored[2], "SetWorldMatrix " + MatrixHash(saved)) << i;
    }
    // The sixteenth push stored nothing, so the fifteen pops above emptied the stacks. This
    // further pop finds no entry, logs once per stack and sets identity matrices.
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
    // Only projection and view are set; the exact list also shows that the world matrix is left
    // alone.
    EXPECT_EQ(Calls([&] { m_Ortho(); }),
              (std::vector<std::string>{"SetProjectionMatrix " + MatrixHash(ortho), "SetViewMatrix " + Identity()}));
    const ColorRGBA color(0.25f, 0.5f, 0.75f, 1.0f);
    // The colour is hashed as 16 bytes, four floats.
    const std::string colorHash = RecordingGfxDevice::Hash(&color, 16);
    // The binding takes depth first and colour second. Depth alone gives 6, colour alone 1, and
    // both together 1 + 6 = 7.
    const struct
    {
        bool depth, colour;
        const char* flags;
    } rows[] = {{false, true, "1"}, {true, false, "6"}, {true, true, "7"}};
    for (const auto& row : rows)
    {
        const std::vector<std::string> calls = Calls([&] { m_Clear(row.depth, row.colour, &color, 0.5f); });
        // Calling back() on an empty vector is undefined, hence the assert. Only the last call is
        // compared, so the binding may make other device calls before the clear.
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
    // Texture and target are null as well, yet the exception names the material, and no device
    // call is made before it is raised.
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
    // The mesh is null too, but the result is a log message and not a NullReferenceException,
    // which shows that the pass is checked first.
    EXPECT_EQ(Calls([&] { m_DrawMesh(nullptr, &identity, -1); }), std::vector<std::string>{});
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"DrawMesh requires material.SetPass before!"});
}

namespace
{
// Batch mode: no device is made, so every binding that would reach one must
// do nothing, while its argument checks, messages and the matrix stacks
// behave as with a device.
class GLBindingsWithoutDevice : public GLBindings
{
protected:
    void SetUp() override
    {
        // Mesh and Shader are registered before the base set-up, as objects of both classes are
        // produced by class ID further down.
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
        GLBindings::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(g_GlbImageAtStart);
        // The base set-up has just installed the recording device; from here on there is none, and
        // the buffer below is also initialised without one.
        SetGfxDevice(nullptr);
        m_Shader = static_cast<Shader*>(::Object::Produce(Shader::kClassID));
        m_Mesh = static_cast<Mesh*>(::Object::Produce(Mesh::kClassID));
        ASSERT_TRUE(m_Shader && m_Mesh);
        m_Mesh->ResetToDefaults();
        // Draw bindings take script objects, so the native mesh gets a script-side wrapper bound
        // to it.
        m_MeshWrapper = ScriptingObjectNewBound(srt::ClassOf<scripting_test::EngineObject>(), m_Mesh);
        using Init = void(ScriptingObjectPtr, int32_t, int32_t, int32_t);
        auto* init = CheckedBinding<Init>("KavelEngine.ComputeBuffer::InitBuffer(KavelEngine.ComputeBuffer,"
                                          "System.Int32,System.Int32,KavelEngine.ComputeBufferType)");
        m_Release = CheckedBinding<void(ScriptingObjectPtr)>(
            "KavelEngine.ComputeBuffer::DestroyBuffer(KavelEngine.ComputeBuffer)");
        ASSERT_TRUE(init && m_Release);
        // The runtime returns its own object pointer type, while the bindings expect a
        // ScriptingObjectPtr to the same object.
        m_Buffer = reinterpret_cast<ScriptingObjectPtr>(srt::ObjectNew(srt::ClassOf<GlbBuffer>()));
        init(m_Buffer, 4, 4, 256);
    }
    // Set-up can stop part way, so each object is released only if it was made. All of this
    // happens before the base tear-down. A non-null m_Buffer implies a valid m_Release, because
    // set-up asserts the binding before creating the buffer.
    void TearDown() override
    {
        if (m_Buffer != nullptr)
            m_Release(m_Buffer);
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
        if (m_Shader != nullptr)
            DestroySingleObject(m_Shader);
        GLBindings::TearDown();
    }

    Shader* m_Shader = nullptr;
    Mesh* m_Mesh = nullptr;
    ScriptingObjectPtr m_MeshWrapper = nullptr;
    ScriptingObjectPtr m_Buffer = nullptr;
    void (*m_Release)(ScriptingObjectPtr) = nullptr;
};
} // namespace

TEST_F(GLBindingsWithoutDevice, BindingsThatReachTheDeviceDoNothingButStillCheckTheirArguments)
{
    using Vertex = void(float, float, float);
    using TexCoord = void(float, float);
    using MultiTexCoord = void(int32_t, float, float);
    using LoadMatrix = void(const Matrix4x4f*);
    using Indirect = void(int32_t, ScriptingObjectPtr, int32_t);
    auto* vertex = CheckedBinding<Vertex>("KavelEngine.GL::Vertex3(System.Single,System.Single,System.Single)");
    auto* texCoord = CheckedBinding<TexCoord>("KavelEngine.GL::TexCoord2(System.Single,System.Single)");
    auto* multiTexCoord =
        CheckedBinding<MultiTexCoord>("KavelEngine.GL::MultiTexCoord2(System.Int32,System.Single,System.Single)");
    auto* loadProjection =
        CheckedBinding<LoadMatrix>("KavelEngine.GL::INTERNAL_CALL_LoadProjectionMatrix(KavelEngine.Matrix4x4&)");
    auto* loadIdentity = CheckedBinding<GlAction>("KavelEngine.GL::LoadIdentity()");
    auto* indirect = CheckedBinding<Indirect>("KavelEngine.Graphics::DrawProceduralIndirect(KavelEngine.MeshTopology,"
                                              "KavelEngine.ComputeBuffer,System.Int32)");
    using Blit = void(ScriptingObjectPtr, ScriptingObjectPtr);
    auto* blit = CheckedBinding<Blit>("KavelEngine.Graphics::Blit(KavelEngine.Texture,KavelEngine.RenderTexture)");
    auto* setNullTarget = CheckedBinding<GlAction>("KavelEngine.Graphics::Internal_SetNullRT()");
    auto* clearTargets = CheckedBinding<GlAction>("KavelEngine.Graphics::ClearRandomWriteTargets()");
    ASSERT_FALSE(HasFailure());

    Matrix4x4f identity;
    identity.SetIdentity();
    const ColorRGBA color(0.25f, 0.5f, 0.75f, 1.0f);
    ShaderChannelBindings channels{};
    // Uses the instance ID of a real Shader object, where the tests with a device simply pass 1.
    const auto withPass = [&] { SetLastScriptedPass(m_Shader->GetInstanceID(), &channels); };
    const auto withoutPass = [] { SetLastScriptedPass(0, nullptr); };
    // Each row first sets or clears the pass, then makes one call. The three DrawMeshNow2 rows
    // follow the order of its checks: no pass logs an error, a pass without a mesh raises, and
    // with both the call passes silently. The bad topology row hands over a real buffer, so the
    // null buffer message cannot get in its way.
    const struct
    {
        const char* binding;
        std::function<void()> before;
        std::function<void()> call;
        const char* raised;  // the start of the script exception's text
        const char* logged;  // the one error logged, "" for none
    } rows[] = {
        {"Vertex3", withoutPass, [&] { vertex(1, 2, 3); }, "no raise", ""},
        {"TexCoord2", withoutPass, [&] { texCoord(0.5f, 0.5f); }, "no raise", ""},
        {"MultiTexCoord2", withoutPass, [&] { multiTexCoord(1, 0.5f, 0.5f); }, "no raise", ""},
        {"BeginInternal 4", withPass, [&] { m_Begin(4); }, "no raise", ""},
        {"BeginInternal 2", withPass, [&] { m_Begin(2); }, "KavelException:Invalid mode for GL.Begin", ""},
        {"End", withoutPass, [&] { m_End(); }, "no raise", ""},
        {"LoadOrtho", withoutPass, [&] { m_Ortho(); }, "no raise", ""},
        {"LoadProjectionMatrix", withoutPass, [&] { loadProjection(&identity); }, "no raise", ""},
        {"LoadIdentity", withoutPass, [&] { loadIdentity(); }, "no raise", ""},
        {"Internal_Clear", withoutPass, [&] { m_Clear(true, true, &color, 1.0f); }, "no raise", ""},
        {"DrawMeshNow2 before SetPass", withoutPass, [&] { m_DrawMesh(m_MeshWrapper, &identity, 0); }, "no raise",
         "DrawMesh requires material.SetPass before!"},
        {"DrawMeshNow2 without a mesh", withPass, [&] { m_DrawMesh(nullptr, &identity, 0); },
         "NullReferenceException:", ""},
        {"DrawMeshNow2", withPass, [&] { m_DrawMesh(m_MeshWrapper, &identity, 0); }, "no raise", ""},
        {"DrawProceduralIndirect without a buffer", withoutPass, [&] { indirect(0, nullptr, 0); }, "no raise",
         "Graphics.DrawProceduralIndirect with null buffer"},
        {"DrawProceduralIndirect bad topology", withoutPass, [&] { indirect(9, m_Buffer, 0); },
         "ArgumentException:Invalid mesh topology 9", ""},
        {"DrawProceduralIndirect", withoutPass, [&] { indirect(0, m_Buffer, 0); }, "no raise", ""},
        {"Blit", withoutPass, [&] { blit(nullptr, nullptr); }, "no raise",
         "Unable to use Blit. Shader is not yet initialized!"},
        {"Internal_SetNullRT", withoutPass, [&] { setNullTarget(); }, "no raise", ""},
        {"ClearRandomWriteTargets", withoutPass, [&] { clearTargets(); }, "no raise", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.binding);
        row.before();
        // Created after the pass has been changed, so only messages from the call itself are
        // counted.
        scripting_test::LogRecorder log;
        const std::string raised = ScriptRaiseText(row.call);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. The row without a mesh needs it, as it gives just "NullReferenceException:"
        // and leaves the rest of the text open.
        EXPECT_EQ(raised.rfind(row.raised, 0), 0u) << raised;
        // An empty text stands for no message, so it has to become an empty list and not a list
        // holding one empty string.
        EXPECT_EQ(log.Messages(), *row.logged != '\0' ? std::vector<std::string>{row.logged}
                                                        : std::vector<std::string>{});
    }
    // Leaves no pass set before channels goes out of scope and TearDown destroys the shader whose
    // ID was used.
    withoutPass();
}

// The stacks keep count without a device: fifteen pushes nest, the sixteenth
// and the pop past the first entry report once per stack.
TEST_F(GLBindingsWithoutDevice, MatrixStacksKeepTheirCountWithoutADevice)
{
    for (int i = 0; i < 15; ++i)
        m_Push();
    {
        scripting_test::LogRecorder log;
        m_Push();
        EXPECT_EQ(log.Messages(), std::vector<std::string>(3, "Matrix stack full depth reached"));
    }
    {
        scripting_test::LogRecorder log;
        // Exactly fifteen pops succeed in silence, so the refused sixteenth push was not counted.
        for (int i = 0; i < 15; ++i)
            m_Pop();
        EXPECT_EQ(log.Messages(), std::vector<std::string>{});
    }
    // A new recorder, so that the messages below come from this one pop, which finds all three
    // stacks empty.
    scripting_test::LogRecorder log;
    m_Pop();
    EXPECT_EQ(log.Messages(), std::vector<std::string>(3, "Matrix stack empty"));
}
} // namespace behaviour_test
