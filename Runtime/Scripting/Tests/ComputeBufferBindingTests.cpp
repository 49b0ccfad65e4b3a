// The compute buffer bindings and the graphics bindings that take compute
// buffers, called by their scripting names on stand-in receivers, with every
// device call recorded.
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Tests/ScriptBehaviourTestSupport.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"
#include "Runtime/Shaders/ComputeBuffer.h"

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

// The script side's compute buffer: its handle after the header.
struct CbbBuffer : srt::Object
{
    KV_CLASS(CbbBuffer);
    // Address of the native ComputeBuffer kept as an integer; the tests cast its value back to
    // read the device handle.
    srt::IntPtr nativeBuffer;
};
void CbbBuffer::RegisterClass(srt::ClassBuilder<CbbBuffer>& c)
{
    c.field<&CbbBuffer::nativeBuffer>("nativeBuffer");
}
const srt::ImageRegistration kCbbImage[] = {[](srt::ImageBuilder& image)
                                            { image.add<CbbBuffer>("ComputeTest", "Buffer"); }};
// The comma expression declares the image during static initialisation, before a test body can
// run, and yields true for the fixture to assert on.
const bool g_CbbImageAtStart = (srt::DeclareImage("ComputeBuffers.dll", kCbbImage, 1), true);

using CbbInit = void(ScriptingObjectPtr, int32_t, int32_t, int32_t);
using CbbSelf = void(ScriptingObjectPtr);
using CbbSetData = void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t);
using CbbCopyCount = void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t);
using CbbIndirect = void(int32_t, ScriptingObjectPtr, int32_t);
using CbbClear = void();
using CbbSetTarget = void(int32_t, ScriptingObjectPtr, bool);

// SetUp resolves each binding by its full signature text and installs a recording device, so a
// test calls the engine functions as a script would and compares the text of the device calls they
// caused.
class ComputeBufferBindings : public ScriptBehaviourTest
{
protected:
    void SetUp() override
    {
        ScriptBehaviourTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be tested here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(g_CbbImageAtStart);
        RegisterBindingList();
        m_Init = CheckedBinding<CbbInit>(
            "KavelEngine.ComputeBuffer::InitBuffer(KavelEngine.ComputeBuffer,System.Int32,System.Int32,"
            "KavelEngine.ComputeBufferType)");
        m_Destroy = CheckedBinding<CbbSelf>("KavelEngine.ComputeBuffer::DestroyBuffer(KavelEngine.ComputeBuffer)");
        // The signature names two parameters but the function type has three, because the receiver
        // comes first when the binding is called from C++.
        m_SetData = CheckedBinding<CbbSetData>("KavelEngine.ComputeBuffer::InternalSetData(System.Array,System.Int32)");
        m_CopyCount = CheckedBinding<CbbCopyCount>(
            "KavelEngine.ComputeBuffer::CopyCount(KavelEngine.ComputeBuffer,KavelEngine.ComputeBuffer,System.Int32)");
        m_Indirect = CheckedBinding<CbbIndirect>(
            "KavelEngine.Graphics::DrawProceduralIndirect(KavelEngine.MeshTopology,KavelEngine.ComputeBuffer,"
            "System.Int32)");
        m_ClearTargets = CheckedBinding<CbbClear>("KavelEngine.Graphics::ClearRandomWriteTargets()");
        m_SetTarget = CheckedBinding<CbbSetTarget>(
            "KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer(System.Int32,KavelEngine.ComputeBuffer,"
            "System.Boolean)");
        // HasFailure also counts non-fatal failures, so a lookup that reported one stops SetUp
        // before the device is installed.
        ASSERT_FALSE(HasFailure());
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The buffers go while the recording device is still installed. Destroying one that a test
        // already destroyed makes no second device call, and after a skipped SetUp the list is
        // empty, so the null m_Destroy is not called.
        for (ScriptingObjectPtr buffer : m_Buffers)
            m_Destroy(buffer);
        SetGfxDevice(nullptr);
        ScriptBehaviourTest::TearDown();
    }

    ScriptingObjectPtr NewBuffer(int32_t count, int32_t stride, int32_t type)
    {
        auto* buffer = reinterpret_cast<ScriptingObjectPtr>(srt::ObjectNew(srt::ClassOf<CbbBuffer>()));
        m_Init(buffer, count, stride, type);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    static ScriptingObjectPtr Ints(int32_t length)
    {
        auto* array = srt::Array<int32_t>::New(length);
        for (int32_t i = 0; i < length; ++i)
            array->data()[i] = i;
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    std::vector<std::string> Calls(const std::function<void()>& call)
    {
        // Cleared first, so the result holds just the calls made by this action and not those of
        // NewBuffer. It is returned as a copy, which a later use of Calls leaves unchanged.
        m_Device.calls.clear();
        call();
        return m_Device.calls;
    }

    RecordingGfxDevice m_Device;
    std::vector<ScriptingObjectPtr> m_Buffers;
    CbbInit* m_Init = nullptr;
    CbbSelf* m_Destroy = nullptr;
    CbbSetData* m_SetData = nullptr;
    CbbCopyCount* m_CopyCount = nullptr;
    CbbIndirect* m_Indirect = nullptr;
    CbbClear* m_ClearTargets = nullptr;
    CbbSetTarget* m_SetTarget = nullptr;
};
} // namespace

// Element size times the array's length reaches the buffer, never more than
// the array holds; a buffer is destroyed once and its data calls then raise
// "GetRef".
TEST_F(ComputeBufferBindings, DataGoesFromTheArrayUntilTheBufferIsDestroyed)
{
    ScriptingObjectPtr buffer = NewBuffer(16, 4, 0);
    ASSERT_NE(static_cast<CbbBuffer*>(reinterpret_cast<srt::Object*>(buffer))->nativeBuffer.value, 0);
    const std::vector<std::string> sent = Calls([&] { m_SetData(buffer, Ints(10), 4); });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rfind("SetComputeBufferData ", 0), 0u);
    // 10 elements of 4 bytes make 40. The space before and the # after keep the search from
    // matching inside a longer number such as 140 or 400.
    EXPECT_NE(sent[0].find(" 40#"), std::string::npos) << sent[0];
    // 8 times 10 asks for 80 bytes while the array holds 40, so the call must equal the earlier
    // one in full.
    const std::vector<std::string> capped = Calls([&] { m_SetData(buffer, Ints(10), 8); });
    ASSERT_EQ(capped.size(), 1u);
    EXPECT_EQ(capped[0], sent[0]) << "an element size beyond the array's sends only what it holds";
    // An empty array gives no device call and no exception, while a null array raises.
    EXPECT_EQ(Calls([&] { m_SetData(buffer, Ints(0), 4); }), std::vector<std::string>{});
    EXPECT_EQ(ScriptRaiseText([&] { m_SetData(buffer, nullptr, 4); }), "NullReferenceException:(null)");

    const std::vector<std::string> destroyed = Calls(
        [&]
        {
            // Three calls and one device call expected: the repeat on the same object and the null
            // are both ignored.
            m_Destroy(buffer);
            m_Destroy(buffer);
            m_Destroy(nullptr);
        });
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0].rfind("DestroyComputeBuffer", 0), 0u);
    EXPECT_EQ(ScriptRaiseText([&] { m_SetData(buffer, Ints(10), 4); }), "NullReferenceException:GetRef");
    EXPECT_EQ(ScriptRaiseText([&] { m_SetTarget(0, buffer, false); }), "NullReferenceException:GetRef");
}

// The counter is zeroed unless kept, then the buffer is bound; counts copy
// only between two live buffers.
TEST_F(ComputeBufferBindings, RandomWriteTargetsAndCounters)
{
    ScriptingObjectPtr counted = NewBuffer(4, 4, 2);
    ScriptingObjectPtr plain = NewBuffer(4, 4, 0);
    // Read from the native object so the expected texts do not depend on how the device numbers
    // its handles.
    const std::string id =
        std::to_string(reinterpret_cast<const ComputeBuffer*>(
                           static_cast<CbbBuffer*>(reinterpret_cast<srt::Object*>(counted))->nativeBuffer.value)
                           ->GetHandle());
    // The order is part of the check: with false the counter is set to 0 before the buffer is
    // bound at index 3; with true only the bind remains.
    EXPECT_EQ(
        Calls([&] { m_SetTarget(3, counted, false); }),
        (std::vector<std::string>{"SetComputeBufferCounterValue " + id + " 0 ", "SetRandomWriteTargetBuffer 3 " + id + " "}));
    EXPECT_EQ(Calls([&] { m_SetTarget(3, counted, true); }),
              std::vector<std::string>{"SetRandomWriteTargetBuffer 3 " + id + " "});
    EXPECT_EQ(Calls([&] { m_ClearTargets(); }), std::vector<std::string>{"ClearRandomWriteTargets"});
    // A null destination is skipped without an exception, unlike a null random write target, which
    // raises GetRef below.
    EXPECT_EQ(Calls([&] { m_CopyCount(counted, nullptr, 4); }), std::vector<std::string>{});
    const std::vector<std::string> copied = Calls([&] { m_CopyCount(counted, plain, 4); });
    ASSERT_EQ(copied.size(), 1u);
    EXPECT_EQ(copied[0].rfind("CopyComputeBufferCount " + id + " ", 0), 0u);
    EXPECT_EQ(ScriptRaiseText([&] { m_SetTarget(0, nullptr, false); }), "NullReferenceException:GetRef");
}

// An indirect draw without a buffer logs and draws nothing.
TEST_F(ComputeBufferBindings, IndirectDrawNeedsABuffer)
{
    scripting_test::LogRecorder log;
    EXPECT_EQ(Calls([&] { m_Indirect(0, nullptr, 0); }), std::vector<std::string>{});
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Graphics.DrawProceduralIndirect with null buffer"});
}
} // namespace behaviour_test
