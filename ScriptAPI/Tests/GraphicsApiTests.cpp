// Compute buffers and graphics calls on fake engine functions: the buffer
// owns its engine record until disposed, the element size comes from the
// array's type, and random-write targets are tested before any engine call.
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Rendering/Graphics.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Mesh.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace KavelEngine;
using kvapi::FromBinding;

namespace
{
std::vector<std::string> g_GraphicsApiCalls;
// Nothing advances it, so each buffer gets the pointer 100. That is why the tests below can expect
// "Destroy(100)" for a buffer created at any point.
intptr_t g_GraphicsApiNextBuffer = 100;

ComputeBuffer* GraphicsApiBuffer(ScriptingObject* object)
{
    return FromBinding<ComputeBuffer>(object);
}
void GraphicsApiInit(ScriptingObject* buffer, int32_t count, int32_t stride, int32_t type)
{
    // Stores the pointer in the script object as the engine would. "Init(10,4,4)" reads as count
    // 10, stride 4 and the number of the Counter type.
    GraphicsApiBuffer(buffer)->nativeBuffer = {g_GraphicsApiNextBuffer};
    g_GraphicsApiCalls.push_back("Init(" + std::to_string(count) + "," + std::to_string(stride) + "," +
                                 std::to_string(type) + ")");
}
void GraphicsApiDestroy(ScriptingObject* buffer)
{
    // The pointer is recorded before it is cleared on the next line; the other way round, each
    // disposal would read "Destroy(0)" and a first one could not be told from a second.
    g_GraphicsApiCalls.push_back("Destroy(" + std::to_string(GraphicsApiBuffer(buffer)->nativeBuffer.value) + ")");
    GraphicsApiBuffer(buffer)->nativeBuffer = {0};
}
void GraphicsApiSetData(ScriptingObject*, ScriptingObject* data, int32_t elementSize)
{
    // The length is read through the array's base class, so the fake takes arrays of any element
    // type.
    g_GraphicsApiCalls.push_back("SetData(" + std::to_string(FromBinding<srt::ArrayBase>(data)->length) + "," +
                                 std::to_string(elementSize) + ")");
}
void GraphicsApiSetTarget(int32_t index, ScriptingObject* buffer, bool keep)
{
    // A bool passed to to_string becomes 1 or 0, so the last figure shows whether the counter is
    // kept.
    g_GraphicsApiCalls.push_back("SetTarget(" + std::to_string(index) + "," +
                                 std::to_string(GraphicsApiBuffer(buffer)->nativeBuffer.value) + "," +
                                 std::to_string(keep) + ")");
}

// Engine records crossing by address, read as the script side's values.
template <class T> std::string GraphicsApiFloat(const T* record, int index)
{
    // The cast needs no definition of the engine type, only that the record starts with floats.
    // Index 1 is the green part of a colour, index 0 the first element of a matrix.
    return std::to_string(reinterpret_cast<const float*>(record)[index]);
}
void GraphicsApiClear(bool depth, bool colour, const ColorRGBA* color, float value)
{
    // The depth flag comes first, then the colour flag, so GL::Clear(true, false, ...) is recorded
    // as "Clear(1,0,...".
    g_GraphicsApiCalls.push_back("Clear(" + std::to_string(depth) + "," + std::to_string(colour) + "," +
                                 GraphicsApiFloat(color, 1) + "," + std::to_string(value) + ")");
}
void GraphicsApiBlit(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t pass, bool setRT)
{
    g_GraphicsApiCalls.push_back("Blit(" + std::to_string(pass) + "," + std::to_string(setRT) + ")");
}
void GraphicsApiDrawMesh(ScriptingObject*, const Matrix4x4f* matrix, int32_t subMesh)
{
    g_GraphicsApiCalls.push_back("DrawMesh(" + GraphicsApiFloat(matrix, 0) + "," + std::to_string(subMesh) + ")");
}
void GraphicsApiNullRT()
{
    g_GraphicsApiCalls.push_back("NullRT");
}
void GraphicsApiRTSimple(const RenderBufferRef* color, const RenderBufferRef* depth, int32_t mip, int32_t face,
                         int32_t slice)
{
    // Both records are read as the script's RenderBuffer to reach their buffer pointers; those two
    // numbers come first in the recorded text.
    const auto* c = reinterpret_cast<const RenderBuffer*>(color);
    const auto* d = reinterpret_cast<const RenderBuffer*>(depth);
    g_GraphicsApiCalls.push_back("RTSimple(" + std::to_string(c->m_BufferPtr.value) + "," +
                                 std::to_string(d->m_BufferPtr.value) + "," + std::to_string(mip) + "," +
                                 std::to_string(face) + "," + std::to_string(slice) + ")");
}
class GraphicsApiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        using srt::RegisterInternalCall;
        RegisterInternalCall("KavelEngine.ComputeBuffer::InitBuffer", &GraphicsApiInit);
        RegisterInternalCall("KavelEngine.ComputeBuffer::DestroyBuffer", &GraphicsApiDestroy);
        RegisterInternalCall("KavelEngine.ComputeBuffer::InternalSetData", &GraphicsApiSetData);
        RegisterInternalCall("KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer", &GraphicsApiSetTarget);
        RegisterInternalCall("KavelEngine.GL::INTERNAL_CALL_Internal_Clear", &GraphicsApiClear);
        RegisterInternalCall("KavelEngine.Graphics::Internal_BlitMaterial", &GraphicsApiBlit);
        RegisterInternalCall("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", &GraphicsApiDrawMesh);
        RegisterInternalCall("KavelEngine.Graphics::Internal_SetNullRT", &GraphicsApiNullRT);
        RegisterInternalCall("KavelEngine.Graphics::Internal_SetRTSimple", &GraphicsApiRTSimple);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_GraphicsApiCalls.clear();
    }
    // Creating the buffer already records an "Init" line. Tests that look at later calls go
    // through Calls, which drops it.
    static ComputeBuffer* NewBuffer()
    {
        auto* buffer = kvapi::NewObject<ComputeBuffer>();
        buffer->ctor(10, 4, ComputeBufferType::Counter);
        return buffer;
    }
    // Empties the list first and returns a copy of it afterwards, so the result holds just what
    // `call` caused, whatever was set up before.
    static std::vector<std::string> Calls(const std::function<void()>& call)
    {
        g_GraphicsApiCalls.clear();
        call();
        return g_GraphicsApiCalls;
    }
};
} // namespace

// Created with the engine record; Dispose, Release and the finaliser destroy
// it and clear the pointer, and a second disposal only finds nothing.
TEST_F(GraphicsApiTest, ComputeBufferOwnsItsRecordUntilDisposed)
{
    ComputeBuffer* buffer = NewBuffer();
    EXPECT_EQ(g_GraphicsApiCalls, std::vector<std::string>{"Init(10,4,4)"});
    EXPECT_EQ(buffer->nativeBuffer.value, 100);
    const struct
    {
        const char* name;
        std::function<void(ComputeBuffer*)> dispose;
    } rows[] = {
        {"Dispose", [](ComputeBuffer* b) { b->Dispose(); }},
        {"Release", [](ComputeBuffer* b) { b->Release(); }},
        {"Finalize", [](ComputeBuffer* b) { b->Finalize(); }},
    };
    for (const auto& row : rows)
    {
        // A new buffer for each row, since the row before has left its own with a cleared pointer.
        ComputeBuffer* disposed = NewBuffer();
        EXPECT_EQ(Calls([&] { row.dispose(disposed); }), std::vector<std::string>{"Destroy(100)"}) << row.name;
        EXPECT_EQ(disposed->nativeBuffer.value, 0) << row.name;
        // A second disposal still reaches the engine function, now with the pointer 0, so that
        // function has to accept 0.
        EXPECT_EQ(Calls([&] { row.dispose(disposed); }), std::vector<std::string>{"Destroy(0)"}) << row.name;
        // This is the third disposal of the same buffer, and it must not raise either.
        EXPECT_EQ(scriptapi_test::RaisedBy([&] { row.dispose(disposed); }), "") << row.name;
    }
}

// The element size is the element type's unmanaged size; a null array raises
// before the engine is called.
TEST_F(GraphicsApiTest, SetDataSendsTheElementSizeOfTheArraysType)
{
    ComputeBuffer* buffer = NewBuffer();
    // The two cases keep length and element size apart: ten integers of 4 bytes give
    // "SetData(10,4)", two vectors of three floats give "SetData(2,12)".
    EXPECT_EQ(Calls([&] { buffer->SetData(srt::Array<int32_t>::New(10)); }), std::vector<std::string>{"SetData(10,4)"});
    EXPECT_EQ(Calls([&] { buffer->SetData(srt::Array<Vector3>::New(2)); }), std::vector<std::string>{"SetData(2,12)"});
    // Declared outside, because the result of Calls is the list of engine calls. RaisedBy catches
    // the exception inside the lambda, so Calls gets to return that list, which must be empty.
    std::string raised;
    EXPECT_EQ(Calls([&] { raised = scriptapi_test::RaisedBy([&] { buffer->SetData(nullptr); }); }),
              std::vector<std::string>{});
    // rfind with position 0 can match only at the start, so the result is 0 exactly when the text
    // begins with the class name. The message after it is left open.
    EXPECT_EQ(raised.rfind("System.NullReferenceException", 0), 0u) << raised;
}

// A null or disposed buffer is refused, naming the argument, before any
// engine call; the short form does not keep the counter.
TEST_F(GraphicsApiTest, RandomWriteTargetsRefuseMissingBuffers)
{
    ComputeBuffer* buffer = NewBuffer();
    // The final 0 is the "keep counter" flag that the form with two arguments fills in.
    EXPECT_EQ(Calls([&] { Graphics::SetRandomWriteTarget(2, buffer); }),
              std::vector<std::string>{"SetTarget(2,100,0)"});
    EXPECT_EQ(Calls([&] { Graphics::SetRandomWriteTarget(2, buffer, true); }),
              std::vector<std::string>{"SetTarget(2,100,1)"});
    ComputeBuffer* disposed = NewBuffer();
    // Disposal leaves a live object with pointer 0, a different case from a null reference and one
    // with its own exception.
    disposed->Dispose();
    const struct
    {
        ComputeBuffer* buffer;
        const char* raised;
    } rows[] = {
        {nullptr, "System.ArgumentNullException"},
        {disposed, "System.ObjectDisposedException"},
    };
    for (const auto& row : rows)
    {
        std::string raised;
        EXPECT_EQ(
            Calls([&] { raised = scriptapi_test::RaisedBy([&] { Graphics::SetRandomWriteTarget(0, row.buffer); }); }),
            std::vector<std::string>{});
        EXPECT_EQ(raised.rfind(row.raised, 0), 0u) << raised;
        // The message has to contain the parameter's name, so renaming the parameter in the script
        // API changes this test too.
        EXPECT_NE(raised.find("uav"), std::string::npos) << raised;
    }
}

// The short forms supply their defaults: depth 1.0, every pass with the
// target bound, every sub-mesh; a render target of null (or destroyed)
// selects the screen without touching it; buffers pass with their level, face
// and slice.
TEST_F(GraphicsApiTest, ShortFormsPassTheirDefaults)
{
    // The four parts differ, so the 0.500000 in the recorded text can only be the green one, and a
    // shifted record would show.
    const Color color{0.25f, 0.5f, 0.75f, 1.0f};
    EXPECT_EQ(Calls([&] { GL::Clear(true, false, color); }), std::vector<std::string>{"Clear(1,0,0.500000,1.000000)"});
    EXPECT_EQ(Calls([&] { GL::Clear(false, true, color, 0.25f); }),
              std::vector<std::string>{"Clear(0,1,0.500000,0.250000)"});
    // Pass -1 stands for every pass, and the 1 after it says that the target is bound.
    EXPECT_EQ(Calls([] { Graphics::Blit(nullptr, nullptr, nullptr); }), std::vector<std::string>{"Blit(-1,1)"});
    EXPECT_EQ(Calls([] { Graphics::Blit(nullptr, nullptr, nullptr, 2); }), std::vector<std::string>{"Blit(2,1)"});
    Matrix4x4 matrix{};
    // The other elements are zero, so reading 3.000000 as the first float shows that m00 comes
    // first in the record.
    matrix.m00 = 3.0f;
    EXPECT_EQ(Calls([&] { Graphics::DrawMeshNow(nullptr, matrix); }),
              std::vector<std::string>{"DrawMesh(3.000000,-1)"});

    // A texture's surfaces come from the texture bindings, whose fakes are
    // another suite's; the screen cases need none.
    for (RenderTexture* texture : {static_cast<RenderTexture*>(nullptr), scriptapi_test::NewWrapper<RenderTexture>()})
        EXPECT_EQ(Calls([&] { Graphics::SetRenderTarget(texture); }), std::vector<std::string>{"NullRT"});
    // The pointers 1 and 2, mip level 1, face NegativeX (number 1) and slice 2 must arrive in this
    // order; the leading 3 in each buffer is not part of the recorded text.
    EXPECT_EQ(
        Calls(
            [] {
                Graphics::SetRenderTargetImpl(RenderBuffer{3, {1}}, RenderBuffer{3, {2}}, 1, CubemapFace::NegativeX, 2);
            }),
        std::vector<std::string>{"RTSimple(1,2,1,1,2)"});
}
