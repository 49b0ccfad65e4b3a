/*
 * Replaces engine bindings that image effect scripts call with functions that write a text line
 * per call while recording, and then pass the call on to the engine. Random numbers, screen size,
 * delta time and frame count go through similar functions that can return values queued by a test.
 * StartEffectsRuntime installs these once per process; SetUp then builds managers and textures for
 * each test. AddBehaviourOfClass puts an effect on a shared camera object, and RenderFrame runs it
 * inside Traced, which returns the lines for comparison. The trace and the scripted inputs are
 * process-wide, so TearDown resets them between tests.
 */
#include "Game/ImageEffects/Tests/EffectFixture.h"

#include "Game/ImageEffects/ImageEffectsRegistration.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectScriptingHooks.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Textures/Texture/Texture3D.h"
#include "ScriptAPI/KavelEngineImage.h"

#include <cstdio>
#include <iterator>

namespace effects_test
{
namespace
{
// The same name is used to declare the image, to list it in the MonoManager and to initialise each
// MonoScript, so a class is looked up under one image name throughout.
constexpr char kEffectsTestImage[] = "ImageEffectsTests.dll";
const srt::ImageRegistration kEffectsTestRegistrations[] = {&kvfx::RegisterImageEffectTypes};

// The cast is unchecked: the wrapper must have the layout of KavelEngine::Object, whose
// m_NativePtr points to the engine object. Callers that need a more specific type apply
// dynamic_cast to the result.
Object* EngineOf(ScriptingObject* wrapper)
{
    if (wrapper == nullptr)
        return nullptr;
    return reinterpret_cast<Object*>(reinterpret_cast<KavelEngine::Object*>(wrapper)->m_NativePtr.value);
}
// The index is written straight into the FastPropertyName, so the id must be one the engine has
// already given to a property; nothing here checks it.
std::string PropertyNameOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name.GetName();
}
// Gives the size and colour format with a leading space, ready to append to a line: a 320 by 240
// target of format 2 gives " 320x240 f2". Null and textures that are not render textures give an
// empty string, since dynamic_cast yields null for both.
std::string TargetOf(Object* texture)
{
    auto* rt = dynamic_cast<RenderTexture*>(texture);
    if (rt == nullptr)
        return "";
    return " " + std::to_string(rt->GetWidth()) + "x" + std::to_string(rt->GetHeight()) + " f" +
           std::to_string(rt->GetColorFormat());
}

// The engine's bindings the trace stands in front of.
using SetColorFn = void(ScriptingObject*, int32_t, const ColorRGBA*);
using SetFloatFn = void(ScriptingObject*, int32_t, float);
using SetTextureFn = void(ScriptingObject*, int32_t, ScriptingObject*);
using CopyFn = void(ScriptingObject*, ScriptingObject*);
using BlitFn = void(ScriptingObject*, ScriptingObject*, ScriptingObject*, int32_t, bool);
using GetTemporaryFn = ScriptingObject*(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t);
using ReleaseFn = void(ScriptingObject*);
using MultiTapFn = void(ScriptingObject*, ScriptingObject*, ScriptingObject*, ScriptingArrayPtr);

// These strings are lookup keys and must match the engine's registered names exactly, including
// the parameter lists where they are given. PutInFront reports on stderr a key that finds nothing.
constexpr char kSetColorName[] =
    "KavelEngine.Material::INTERNAL_CALL_SetColor(KavelEngine.Material,System.Int32,KavelEngine.Color&)";
constexpr char kSetFloatName[] = "KavelEngine.Material::SetFloat(System.Int32,System.Single)";
constexpr char kSetTextureName[] = "KavelEngine.Material::SetTexture(System.Int32,KavelEngine.Texture)";
constexpr char kCopyName[] = "KavelEngine.Graphics::Blit(KavelEngine.Texture,KavelEngine.RenderTexture)";
constexpr char kBlitName[] = "KavelEngine.Graphics::Internal_BlitMaterial(KavelEngine.Texture,KavelEngine."
                             "RenderTexture,KavelEngine.Material,System.Int32,System.Boolean)";
constexpr char kGetTemporaryName[] = "KavelEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
                                     "KavelEngine.RenderTextureFormat,KavelEngine.RenderTextureReadWrite,System.Int32)";
constexpr char kReleaseName[] = "KavelEngine.RenderTexture::ReleaseTemporary(KavelEngine.RenderTexture)";
constexpr char kMultiTapName[] = "KavelEngine.Graphics::Internal_BlitMultiTap";

// Holds the engine's own function once PutInFront has resolved it; before that it is null. The
// traced functions call through these pointers without a test, so StartEffectsRuntime has to run
// before a script uses the bindings.
SetColorFn* g_SetColor = nullptr;
SetFloatFn* g_SetFloat = nullptr;
SetTextureFn* g_SetTexture = nullptr;
CopyFn* g_Copy = nullptr;
BlitFn* g_Blit = nullptr;
GetTemporaryFn* g_GetTemporary = nullptr;
ReleaseFn* g_Release = nullptr;
MultiTapFn* g_MultiTap = nullptr;

using RangeFn = float(float, float);
using ValueFn = float();
using IntFn = int32_t();
RangeFn* g_Range = nullptr;
ValueFn* g_Value = nullptr;
IntFn* g_ScreenWidth = nullptr;
IntFn* g_ScreenHeight = nullptr;
ValueFn* g_DeltaTime = nullptr;
IntFn* g_FrameCount = nullptr;

using SetMatrixFn = void(ScriptingObject*, int32_t, const Matrix4x4f*);
SetMatrixFn* g_SetMatrix = nullptr;
// Writes the sixteen values in the storage order of m_Data. The property is not passed to Wrote,
// so a matrix shows up as a line of its own but not among the values of a blit snapshot.
void TracedSetMatrix(ScriptingObject* material, int32_t id, const Matrix4x4f* matrix)
{
    if (TheTrace().recording)
    {
        std::string line = "matrix " + PropertyNameOf(id);
        for (int32_t i = 0; i < 16; ++i)
            line += " " + TraceNumber(matrix->m_Data[i]);
        TheTrace().Add(line);
    }
    g_SetMatrix(material, id, matrix);
}
// Compute buffers go by their size in the trace ("1x16").
std::map<ScriptingObject*, std::string>& BufferNames()
{
    // Keyed by wrapper address. Entries stay after a buffer is destroyed, and a later buffer
    // initialised at the same address overwrites the old name.
    static std::map<ScriptingObject*, std::string> names;
    return names;
}
// A null buffer prints as "null". A wrapper that did not come through TracedInitBuffer has no size
// on record and prints as "buffer".
std::string BufferNameOf(ScriptingObject* buffer)
{
    auto it = BufferNames().find(buffer);
    return it != BufferNames().end() ? it->second : (buffer == nullptr ? "null" : "buffer");
}
using InitBufferFn = void(ScriptingObject*, int32_t, int32_t, int32_t);
using BufferFn = void(ScriptingObject*);
using SetDataFn = void(ScriptingObject*, ScriptingArrayPtr, int32_t);
using CopyCountFn = void(ScriptingObject*, ScriptingObject*, int32_t);
using RandomWriteFn = void(int32_t, ScriptingObject*, bool);
using PlainFn = void();
using IndirectFn = void(int32_t, ScriptingObject*, int32_t);
using DrawMeshFn = void(ScriptingObject*, const Matrix4x4f*, int32_t);
using SetBufferFn = void(ScriptingObject*, ScriptingStringPtr, ScriptingObject*);
InitBufferFn* g_InitBuffer = nullptr;
BufferFn* g_DestroyBuffer = nullptr;
SetDataFn* g_SetData = nullptr;
CopyCountFn* g_CopyCount = nullptr;
RandomWriteFn* g_RandomWrite = nullptr;
PlainFn* g_ClearRandomWrites = nullptr;
IndirectFn* g_Indirect = nullptr;
DrawMeshFn* g_DrawMesh = nullptr;
SetBufferFn* g_SetBuffer = nullptr;
void TracedInitBuffer(ScriptingObject* self, int32_t count, int32_t stride, int32_t type)
{
    const std::string name = std::to_string(count) + "x" + std::to_string(stride);
    // The name is stored even when nothing is being recorded, so that a buffer made before the
    // recorded call still appears by its size. Sixteen elements of four bytes give "16x4".
    BufferNames()[self] = name;
    if (TheTrace().recording)
        TheTrace().Add("buffer " + name + " type " + std::to_string(type));
    g_InitBuffer(self, count, stride, type);
}
void TracedDestroyBuffer(ScriptingObject* self)
{
    if (TheTrace().recording)
        TheTrace().Add("buffer release " + BufferNameOf(self));
    g_DestroyBuffer(self);
}
// The contents are listed so that a test can compare what was uploaded, for example "buffer data
// 4x4 0 1 0 0" for the integers 0, 1, 0, 0. A null array is logged with no values.
void TracedSetData(ScriptingObject* self, ScriptingArrayPtr data, int32_t elementSize)
{
    if (TheTrace().recording)
    {
        std::string line = "buffer data " + BufferNameOf(self);
        const auto count = data != nullptr ? static_cast<int32_t>(ScriptingArrayLength(data)) : 0;
        // Only four-byte elements are printed, and they are read as integers: a float 1.0 would
        // appear as its bit pattern, 1065353216. Other element sizes leave just the buffer's name
        // on the line.
        for (int32_t i = 0; i < count && elementSize == 4; ++i)
            line += " " + std::to_string(*static_cast<const int32_t*>(ScriptingArrayGetElementAddress(data, i, 4)));
        TheTrace().Add(line);
    }
    g_SetData(self, data, elementSize);
}
void TracedCopyCount(ScriptingObject* source, ScriptingObject* destination, int32_t offset)
{
    if (TheTrace().recording)
        TheTrace().Add("copycount " + BufferNameOf(source) + ">" + BufferNameOf(destination) + " offset " +
                       std::to_string(offset));
    g_CopyCount(source, destination, offset);
}
void TracedRandomWrite(int32_t index, ScriptingObject* buffer, bool keepCounter)
{
    if (TheTrace().recording)
        TheTrace().Add("randomwrite " + std::to_string(index) + " " + BufferNameOf(buffer) +
                       (keepCounter ? " keep" : ""));
    g_RandomWrite(index, buffer, keepCounter);
}
void TracedClearRandomWrites()
{
    if (TheTrace().recording)
        TheTrace().Add("clear randomwrites");
    g_ClearRandomWrites();
}
void TracedIndirect(int32_t topology, ScriptingObject* buffer, int32_t offset)
{
    if (TheTrace().recording)
        TheTrace().Add("indirect " + std::to_string(topology) + " " + BufferNameOf(buffer) + " offset " +
                       std::to_string(offset));
    g_Indirect(topology, buffer, offset);
}
void TracedDrawMesh(ScriptingObject* mesh, const Matrix4x4f* matrix, int32_t subMesh)
{
    if (TheTrace().recording)
    {
        // A null matrix does not count as identity, and starting from false also keeps the loop
        // from reading through it.
        bool identity = matrix != nullptr;
        // In a flat 4x4 array the diagonal sits at 0, 5, 10 and 15, the multiples of five,
        // whichever way rows and columns are stored. The comparison is exact, so a matrix with a
        // rounding error loses the word "identity" in the trace.
        for (int32_t i = 0; identity && i < 16; ++i)
            identity = matrix->m_Data[i] == (i % 5 == 0 ? 1.0f : 0.0f);
        TheTrace().Add(std::string("drawmesh") + (identity ? " identity" : ""));
    }
    g_DrawMesh(mesh, matrix, subMesh);
}
void TracedSetBuffer(ScriptingObject* material, ScriptingStringPtr name, ScriptingObject* buffer)
{
    if (TheTrace().recording)
        TheTrace().Add("setbuffer " + ScriptingStringToUTF8(name) + " " + BufferNameOf(buffer));
    g_SetBuffer(material, name, buffer);
}

using SetPassFn = bool(ScriptingObject*, int32_t);
SetPassFn* g_SetPass = nullptr;
// The line is added before the engine runs, so it appears even when the engine returns false; the
// result goes back to the script unchanged.
bool TracedSetPass(ScriptingObject* material, int32_t pass)
{
    if (TheTrace().recording)
        TheTrace().Add("setpass " + std::to_string(pass));
    return g_SetPass(material, pass);
}

// Takes one value from the front of the queue, or hands back the engine's value when the queue is
// empty. The draw is counted in both cases, so randomDraws tells how many numbers an effect asked
// for.
float ScriptedRandom(float engineValue)
{
    ScriptedInputs& inputs = TheInputs();
    ++inputs.randomDraws;
    if (inputs.randoms.empty())
        return engineValue;
    const float r = inputs.randoms.front();
    inputs.randoms.pop_front();
    return r;
}
float TracedRange(float min, float max)
{
    // The engine's generator is called even when a scripted value will be used, so its state moves
    // on by the same calls either way.
    const float engine = g_Range(min, max);
    if (TheInputs().randoms.empty())
    {
        ++TheInputs().randomDraws;
        return engine;
    }
    // The scripted number is a fraction of the range: 0.25 in Range(2, 6) gives 2 + 0.25 * 4 = 3.
    // The queue is known to hold something here, so the 0.0f argument is not used. ScriptedRandom
    // does the counting on this path, and the branch above counts for itself, giving one count per
    // draw.
    return min + ScriptedRandom(0.0f) * (max - min);
}
float TracedValue()
{
    // The argument is evaluated first, so the engine draws a number here too, whether or not a
    // scripted one replaces it.
    return ScriptedRandom(g_Value());
}
// The tests run without a screen manager: its display is 640 x 480 then.
int32_t TracedScreenWidth()
{
    // A negative value means that the test has not set a width; zero is taken as a real setting.
    // The engine's binding is asked only if a screen manager exists.
    if (TheInputs().screenWidth >= 0)
        return TheInputs().screenWidth;
    return GetScreenManagerPtr() != nullptr ? g_ScreenWidth() : 640;
}
int32_t TracedScreenHeight()
{
    if (TheInputs().screenHeight >= 0)
        return TheInputs().screenHeight;
    return GetScreenManagerPtr() != nullptr ? g_ScreenHeight() : 480;
}
float TracedDeltaTime()
{
    // Zero counts as set, so a test can render a frame in which no time passes; a negative value
    // falls back to the engine.
    return TheInputs().deltaTime >= 0.0f ? TheInputs().deltaTime : g_DeltaTime();
}
int32_t TracedFrameCount()
{
    return TheInputs().frameCount >= 0 ? TheInputs().frameCount : g_FrameCount();
}

// What the engine's material holds for each property the frame has written.
BlitTrace::Blit SnapshotOf(::Material& material, int32_t pass)
{
    BlitTrace::Blit blit;
    blit.shader = material.GetShader() != nullptr ? material.GetShader()->GetName() : "null";
    blit.pass = pass;
    // Goes through the ids written since Start, not through the shader's property list. The ids
    // are not kept per material, so one written on another material in the same recording is read
    // from this material as well.
    for (const auto& [id, kind] : TheTrace().Written())
    {
        FastPropertyName name;
        name.index = id;
        std::string value;
        if (kind == BlitTrace::Kind::Float)
            value = TraceNumber(material.GetFloat(name));
        else if (kind == BlitTrace::Kind::Vector)
        {
            // Scripts' colours and vectors share the SetColor binding traced here, so this kind is
            // read back as a colour, with r, g, b, a standing for x, y, z, w.
            const ColorRGBA c = material.GetColor(name);
            value = TraceVector(c.r, c.g, c.b, c.a);
        }
        else
            value = TheTrace().NameOf(material.GetTexture(name));
        // Stored under the property's name, not its id, so that a test can look the value up by
        // the name used in the shader.
        blit.values[PropertyNameOf(id)] = value;
    }
    return blit;
}

// Besides the line, the id is remembered with its kind. SnapshotOf needs the kind to choose
// between GetFloat, GetColor and GetTexture when it reads the material back.
void TracedSetColor(ScriptingObject* material, int32_t id, const ColorRGBA* color)
{
    if (TheTrace().recording)
    {
        TheTrace().Add("vector " + PropertyNameOf(id) + " " + TraceVector(color->r, color->g, color->b, color->a));
        TheTrace().Wrote(id, BlitTrace::Kind::Vector);
    }
    g_SetColor(material, id, color);
}
void TracedSetFloat(ScriptingObject* material, int32_t id, float value)
{
    if (TheTrace().recording)
    {
        TheTrace().Add("float " + PropertyNameOf(id) + " " + TraceNumber(value));
        TheTrace().Wrote(id, BlitTrace::Kind::Float);
    }
    g_SetFloat(material, id, value);
}
// The texture appears by its trace name, so a material that is given a temporary shows the same
// "T" name as the line that requested it. A null texture is logged as "null".
void TracedSetTexture(ScriptingObject* material, int32_t id, ScriptingObject* texture)
{
    if (TheTrace().recording)
    {
        TheTrace().Add("texture " + PropertyNameOf(id) + " " + TheTrace().NameOf(EngineOf(texture)));
        TheTrace().Wrote(id, BlitTrace::Kind::Texture);
    }
    g_SetTexture(material, id, texture);
}
// Writes a line but no snapshot, since this form of blit has no material whose values could be
// read.
void TracedCopy(ScriptingObject* source, ScriptingObject* destination)
{
    if (TheTrace().recording)
        TheTrace().Add("copy " + TheTrace().NameOf(EngineOf(source)) + ">" + TheTrace().NameOf(EngineOf(destination)));
    g_Copy(source, destination);
}
void TracedBlit(ScriptingObject* source, ScriptingObject* destination, ScriptingObject* material, int32_t pass,
                bool setRT)
{
    if (TheTrace().recording)
    {
        TheTrace().Add("blit " + TheTrace().NameOf(EngineOf(source)) + ">" +
                       TheTrace().NameOf(EngineOf(destination)) + " pass " + std::to_string(pass) +
                       TargetOf(EngineOf(destination)));
        // The snapshot is taken before the engine's blit, at the moment the material holds the
        // values for this pass; an effect may change them again for its next pass. A null wrapper,
        // or one that is not a material, gets the line alone.
        if (auto* engine = dynamic_cast<::Material*>(EngineOf(material)))
            TheTrace().AddBlit(SnapshotOf(*engine, pass));
    }
    g_Blit(source, destination, material, pass, setRT);
}
ScriptingObject* TracedGetTemporary(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t readWrite,
                                    int32_t antiAliasing)
{
    // The engine goes first because the name is attached to the texture it returns. Should it
    // return null, no name is used up and no line is written.
    ScriptingObject* texture = g_GetTemporary(width, height, depth, format, readWrite, antiAliasing);
    if (TheTrace().recording && texture != nullptr)
    {
        // Names are numbered by request, not by texture. When the pool hands out the same texture
        // twice in a recording, the second request gives it a new name, and later lines use that
        // one.
        const std::string name = "T" + std::to_string(TheTrace().NextTemporary());
        TheTrace().Name(EngineOf(texture), name);
        // The size and format are those the script asked for. Depth is printed only when it is not
        // zero, as in "320x240 f0 depth 24".
        TheTrace().Add("temp " + name + " " + std::to_string(width) + "x" + std::to_string(height) + " f" +
                       std::to_string(format) + (depth != 0 ? " depth " + std::to_string(depth) : ""));
    }
    return texture;
}
void TracedRelease(ScriptingObject* texture)
{
    if (TheTrace().recording)
        TheTrace().Add("release " + TheTrace().NameOf(EngineOf(texture)));
    g_Release(texture);
}

// Lists the tap offsets after the target, for example " (1, -1) (-1, 1)", so that a wrong blur
// radius changes the trace. Like the plain copy, it adds no material snapshot.
void TracedMultiTap(ScriptingObject* source, ScriptingObject* destination, ScriptingObject* material,
                    ScriptingArrayPtr offsets)
{
    if (TheTrace().recording)
    {
        std::string line = "multitap " + TheTrace().NameOf(EngineOf(source)) + ">" +
                           TheTrace().NameOf(EngineOf(destination)) + TargetOf(EngineOf(destination));
        const auto count = offsets != nullptr ? static_cast<int32_t>(ScriptingArrayLength(offsets)) : 0;
        for (int32_t i = 0; i < count; ++i)
        {
            // An element is a pair of floats, so the address moves by two floats per index, and
            // tap[0] and tap[1] are its x and y.
            const auto* tap = static_cast<const float*>(ScriptingArrayGetElementAddress(offsets, i, 2 * sizeof(float)));
            line += " (" + TraceNumber(tap[0]) + ", " + TraceNumber(tap[1]) + ")";
        }
        TheTrace().Add(line);
    }
    g_MultiTap(source, destination, material, offsets);
}

// F is deduced from both the pointer and the traced function, so the two must have the same
// signature. Nothing compares that signature with the engine's, so the aliases above have to match
// the real bindings.
template <class F> void PutInFront(const char* name, F*& original, F* traced)
{
    // The original must be looked up before the traced function is registered under the same name.
    // In the other order the lookup could return the traced function, which would then call itself
    // without end.
    original = srt::ResolveInternalCall<F>(name);
    if (original == nullptr)
        std::fprintf(stderr, "the engine has no binding %s\n", name);
    srt::RegisterInternalCall(name, traced);
}

bool StartEffectsRuntime()
{
    // The static runs this block once per process and keeps the result for later tests. A second
    // run would find the traced functions under these names and store them as the originals. A
    // failed start is remembered too, so later tests fail in SetUp as well.
    static const bool started = []
    {
        // Both images are declared before the scripting runtime starts.
        kvapi::DeclareKavelEngineImage();
        srt::DeclareImage(kEffectsTestImage, kEffectsTestRegistrations, std::size(kEffectsTestRegistrations));
        if (!ScriptingStart("Kavel Effects Test Domain"))
            return false;
        // The engine's bindings have to be registered before PutInFront can find them, and the
        // replacements must come after, or the engine's functions would take the names back.
        RegisterBindingList();
        PutInFront(kSetColorName, g_SetColor, &TracedSetColor);
        PutInFront(kSetFloatName, g_SetFloat, &TracedSetFloat);
        PutInFront(kSetTextureName, g_SetTexture, &TracedSetTexture);
        PutInFront(kCopyName, g_Copy, &TracedCopy);
        PutInFront(kBlitName, g_Blit, &TracedBlit);
        PutInFront(kGetTemporaryName, g_GetTemporary, &TracedGetTemporary);
        PutInFront(kReleaseName, g_Release, &TracedRelease);
        PutInFront(kMultiTapName, g_MultiTap, &TracedMultiTap);
        PutInFront("KavelEngine.Material::SetPass", g_SetPass, &TracedSetPass);
        PutInFront("KavelEngine.Material::INTERNAL_CALL_SetMatrix", g_SetMatrix, &TracedSetMatrix);
        PutInFront("KavelEngine.ComputeBuffer::InitBuffer", g_InitBuffer, &TracedInitBuffer);
        PutInFront("KavelEngine.ComputeBuffer::DestroyBuffer", g_DestroyBuffer, &TracedDestroyBuffer);
        PutInFront("KavelEngine.ComputeBuffer::InternalSetData", g_SetData, &TracedSetData);
        PutInFront("KavelEngine.ComputeBuffer::CopyCount", g_CopyCount, &TracedCopyCount);
        PutInFront("KavelEngine.Graphics::Internal_SetRandomWriteTargetBuffer", g_RandomWrite, &TracedRandomWrite);
        PutInFront("KavelEngine.Graphics::ClearRandomWriteTargets", g_ClearRandomWrites, &TracedClearRandomWrites);
        PutInFront("KavelEngine.Graphics::DrawProceduralIndirect", g_Indirect, &TracedIndirect);
        PutInFront("KavelEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2", g_DrawMesh, &TracedDrawMesh);
        PutInFront("KavelEngine.Material::SetBuffer", g_SetBuffer, &TracedSetBuffer);
        PutInFront("KavelEngine.Random::Range", g_Range, &TracedRange);
        PutInFront("KavelEngine.Random::get_value", g_Value, &TracedValue);
        PutInFront("KavelEngine.Screen::get_width", g_ScreenWidth, &TracedScreenWidth);
        PutInFront("KavelEngine.Screen::get_height", g_ScreenHeight, &TracedScreenHeight);
        PutInFront("KavelEngine.Time::get_deltaTime", g_DeltaTime, &TracedDeltaTime);
        PutInFront("KavelEngine.Time::get_frameCount", g_FrameCount, &TracedFrameCount);
        return true;
    }();
    return started;
}
} // namespace

// A function-local static, built on first use and shared by the tests of a process. TearDown
// assigns a fresh ScriptedInputs, so queued randoms and fixed sizes do not reach the next test.
ScriptedInputs& TheInputs()
{
    static ScriptedInputs inputs;
    return inputs;
}
BlitTrace& TheTrace()
{
    static BlitTrace trace;
    return trace;
}
// Clears what the last recording left and restarts the temporaries' numbering, so that two equal
// frames give equal traces. The texture names are kept, because Traced assigns "source" and
// "destination" before it calls this.
void BlitTrace::Start()
{
    m_Lines.clear();
    m_Blits.clear();
    m_Written.clear();
    m_Temporaries = 0;
    recording = true;
}
// Stops recording and moves the lines out, which leaves m_Lines empty. Blit snapshots and written
// ids stay until the next Start, so a test can still look at them after it has the trace.
Trace BlitTrace::Take()
{
    recording = false;
    Trace taken;
    taken.swap(m_Lines);
    return taken;
}
// Tries the name given for this trace first, then the object's own name, and last the word
// "texture". The lookup goes by address, so names must be dropped before the objects' memory is
// used again; TearDown does this with ForgetNames.
std::string BlitTrace::NameOf(Object* texture)
{
    if (texture == nullptr)
        return "null";
    auto it = m_Names.find(texture);
    if (it != m_Names.end())
        return it->second;
    const char* name = texture->GetName();
    return name != nullptr && name[0] != '\0' ? name : "texture";
}

// Seven significant digits keep expected traces short and hide differences in a float's last bits:
// 1.0 gives "1", and a third gives "0.3333333".
std::string TraceNumber(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}
std::string TraceVector(float x, float y, float z, float w)
{
    return "(" + TraceNumber(x) + ", " + TraceNumber(y) + ", " + TraceNumber(z) + ", " + TraceNumber(w) + ")";
}

// Returns the full class name and the message, joined by ": ", or an empty string if the call
// finished normally. Only script exceptions are caught; a C++ exception of another type passes
// through to the caller.
std::string RaisedBy(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const srt::ScriptException& e)
    {
        return srt::ClassGetFullName(e.Get()->klass) + ": " + srt::ExceptionGetMessage(e.Get());
    }
    return "";
}

// The base class sees the subprogram while it still exists; after this call the pointer is dead.
void EffectRecordingDevice::DestroySubProgram(Shadeform::SubProgram* subProgram)
{
    RecordingGfxDevice::DestroySubProgram(subProgram);
    delete subProgram;
}

void EffectTest::SetUp()
{
    // One row per engine class the tests create or build upon. A new kind of engine object in a
    // test needs its row here before it can be produced.
    const struct
    {
        int32_t id;
        ClassCallbackFunction reg, init, cleanup;
    } classes[] = {
        {EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr},
        {GameObject::kClassID, &GameObject::RegisterClass, &GameObject::InitializeClass, &GameObject::CleanupClass},
        {Component::kClassID, &Component::RegisterClass, nullptr, nullptr},
        {Transform::kClassID, &Transform::RegisterClass, nullptr, nullptr},
        {Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, &Behaviour::CleanupClass},
        {MonoBehaviour::kClassID, &MonoBehaviour::RegisterClass, &MonoBehaviour::InitializeClass,
         &MonoBehaviour::CleanupClass},
        {Camera::kClassID, &Camera::RegisterClass, nullptr, nullptr},
        {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
        {MonoScript::kClassID, &MonoScript::RegisterClass, nullptr, nullptr},
        {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
        {GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
        {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
        {DelayedCallManager::kClassID, &DelayedCallManager::RegisterClass, nullptr, nullptr},
        {MonoManager::kClassID, &MonoManager::RegisterClass, nullptr, nullptr},
        {PlayerSettings::kClassID, &PlayerSettings::RegisterClass, &PlayerSettings::InitializeClass, nullptr},
        {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
        {Texture3D::kClassID, &Texture3D::RegisterClass, nullptr, nullptr},
    };
    for (const auto& c : classes)
        RegisterClassCallbacks(c.id, c.reg, c.init, nullptr, c.cleanup);
    RecordingBlitTest::SetUp();
    // Installed after the base SetUp, so that this recorder is the current device for the rest of
    // the test.
    SetGfxDevice(&m_Recorder);
    // Camera-sized targets are created for real.
    m_SavedMaxRenderTextureSize = GetGraphicsCaps().maxRenderTextureSize;
    // The old limit was saved just above, and TearDown puts it back, because the capabilities are
    // global.
    GetGraphicsCaps().maxRenderTextureSize = 4096;
    // A failed assertion leaves SetUp at this point, before the managers exist. TearDown therefore
    // tests m_Manager before it takes them down.
    ASSERT_TRUE(StartEffectsRuntime());
    InstallBlitCopyShader();
    MessageHandler::Initialize();
    ::Object::PostInitializeAllClasses();
    MessageHandler::ResolveCallbacks();

    RuntimeScene* scene = GetRuntimeSceneManager().CreateScene("Assets/Effects.scene", "Effects", 0);
    scene->SetLoadState(kSceneLoaded);
    GetRuntimeSceneManager().SetActiveScene(scene);
    m_Time = static_cast<TimeManager*>(::Object::Produce(TimeManager::kClassID));
    m_Calls = static_cast<DelayedCallManager*>(::Object::Produce(DelayedCallManager::kClassID));
    SetManagerInContext(ManagerContext::kTimeManager, m_Time);
    SetManagerInContext(ManagerContext::kDelayedCallManager, m_Calls);
    m_Manager = static_cast<MonoManager*>(::Object::Produce(MonoManager::kClassID));
    // The second name is the image that AddBehaviourOfClass passes to MonoScript::Init.
    m_Manager->SetAssemblyNames({"KavelEngine.dll", kEffectsTestImage});
    m_Manager->AwakeAfterLoad(0);
    InstallScriptingObjectHooks();
    m_Settings = static_cast<PlayerSettings*>(::Object::Produce(PlayerSettings::kClassID));
    m_Settings->ResetToDefaults();
    // Zero is the non-linear setting; SetLinearColorSpace(true) stores 1. Tests thus begin in the
    // same colour space whatever the defaults are.
    m_Settings->m_ActiveColorSpace = 0;
    SetManagerInContext(ManagerContext::kPlayerSettings, m_Settings);

    // The usual frame size. RenderFrameWith replaces this pair when a test asks for another size
    // or format.
    m_Source = MakeTexture(640, 480);
    m_Destination = MakeTexture(640, 480);
}

void EffectTest::TearDown()
{
    // Recording stops first, so that calls made while objects are destroyed add nothing; the
    // returned lines are dropped.
    TheTrace().Take();
    // Names are keyed by object address, and an object of the next test could land on an address
    // used in this one.
    TheTrace().ForgetNames();
    TheInputs() = ScriptedInputs{};
    if (m_Manager != nullptr)
    {
        SetMonoBehaviourModuleHooks(nullptr);
        // Components first: destroying a game object alone leaves them.
        for (int32_t classID : {Component::kClassID, GameObject::kClassID})
        {
            dynamic_array<::Object*> alive(kMemTempAlloc);
            ::Object::FindObjectsOfType(classID, alive);
            for (::Object* object : alive)
                DestroySingleObject(object);
        }
        // The scripts go after the behaviours that refer to them.
        dynamic_array<::Object*> scripts(kMemTempAlloc);
        ::Object::FindObjectsOfType(MonoScript::kClassID, scripts);
        for (::Object* object : scripts)
            DestroySingleObject(object);
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        // Undoes a SetLinearColorSpace(true), whose function would otherwise stay installed for
        // the next test.
        SetSRGBSupportFunction(nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Calls);
        DestroySingleObject(m_Time);
        DestroySingleObject(m_Manager);
        RemoveScriptBehaviourHooks();
        SetObjectScriptingHooks(nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        SetManagerInContext(ManagerContext::kDelayedCallManager, nullptr);
    }
    GetGraphicsCaps().maxRenderTextureSize = m_SavedMaxRenderTextureSize;
    RecordingBlitTest::TearDown();
}

// Builds a shader with passCount identical passes, so that an effect can ask for any pass index
// from 0 to passCount - 1. The traces record which pass was used, so the passes themselves need
// not differ.
Shader* EffectTest::MakeEffectShader(const char* name, int32_t passCount)
{
    std::string passes;
    for (int32_t i = 0; i < passCount; ++i)
        passes += MaterialTestPass("");
    return MakeShader(std::string("Shader \"Hidden/Test/") + name +
                      "\" { Properties { _MainTex (\"t\", 2D) = \"white\" {} } SubShader { " + passes + " } }");
}

// The class must derive from ColorEffectBase, because both casts are unchecked. A null shader
// leaves EffectShader as the class itself set it, which allows a test of an effect without a
// shader.
kvfx::ColorEffectBase* EffectTest::AddEffectOfClass(const srt::Class* klass, Shader* shader, bool enabled)
{
    return static_cast<kvfx::ColorEffectBase*>(AddBehaviourOfClass(
        klass, enabled,
        [&](KavelEngine::Object* made)
        {
            if (shader != nullptr)
                static_cast<kvfx::ColorEffectBase*>(made)->EffectShader = ScriptWrapperOf<KavelEngine::Shader>(shader);
        }));
}

// Builds the behaviour in the order a wake-up needs: enabled state, script, the caller's changes
// to the instance, and only then the game object. Effects of one test share a single camera
// object, so adding a second one puts both on the same camera.
KavelEngine::Object* EffectTest::AddBehaviourOfClass(const srt::Class* klass, bool enabled,
                                                      const std::function<void(KavelEngine::Object*)>& beforeWake)
{
    // Made on first use and left inactive until the first behaviour has been added, with Transform
    // and Camera in place before it.
    if (m_CameraObject == nullptr)
    {
        m_CameraObject = static_cast<GameObject*>(::Object::Produce(GameObject::kClassID));
        m_CameraObject->ResetToDefaults();
        m_CameraObject->SetName("Effect Camera");
        m_CameraObject->AwakeAfterLoad(4);
        auto* transform = static_cast<Component*>(::Object::Produce(Transform::kClassID));
        transform->ResetToDefaults();
        m_CameraObject->AddComponentInternal(transform);
        auto* camera = static_cast<Component*>(::Object::Produce(Camera::kClassID));
        camera->ResetToDefaults();
        m_CameraObject->AddComponentInternal(camera);
    }
    auto* behaviour = static_cast<MonoBehaviour*>(::Object::Produce(MonoBehaviour::kClassID));
    behaviour->ResetToDefaults();
    auto scriptingClass = reinterpret_cast<ScriptingClassPtr>(const_cast<srt::Class*>(klass));
    // A class that already has a MonoScript reuses it, so two effects of the same class share one
    // script object.
    MonoScript* script = FindScriptByClass(scriptingClass);
    if (script == nullptr)
    {
        script = static_cast<MonoScript*>(::Object::Produce(MonoScript::kClassID));
        script->ResetToDefaults();
        script->Init("", ScriptingClassGetName(scriptingClass), ScriptingClassGetNamespace(scriptingClass),
                     kEffectsTestImage, false);
        script->AwakeAfterLoad(4);
    }
    behaviour->SetEnabled(enabled);
    behaviour->SetScript(PPtr<MonoScript>(script), nullptr);
    auto* made = reinterpret_cast<KavelEngine::Object*>(behaviour->GetInstance());
    // The callback is skipped if no script instance could be made, so it can rely on a pointer
    // that is not null.
    if (made != nullptr && beforeWake)
        beforeWake(made);
    // The caller's fields are set by now, so a wake-up sees them whether it happens here, on an
    // object that is already active, or in the Activate below, for the first behaviour.
    m_CameraObject->AddComponentInternal(behaviour);
    if (!m_CameraObject->IsActiveInHierarchy())
        m_CameraObject->Activate();
    // The instance is read again after the wake-up instead of returning the earlier pointer.
    return reinterpret_cast<KavelEngine::Object*>(behaviour->GetInstance());
}

// The setting and the sRGB support function change together, so engine code that consults either
// sees the same colour space. It needs the settings object that SetUp makes.
void EffectTest::SetLinearColorSpace(bool linear)
{
    m_Settings->m_ActiveColorSpace = linear ? 1 : 0;
    // The plus sign turns the lambda into a plain function pointer, which the conditional needs to
    // find a common type with nullptr.
    SetSRGBSupportFunction(linear ? +[] { return true; } : nullptr);
}

// Runs one step by hand: delayed calls first, then the behaviours' updates. Frames rendered
// through RenderFrame do not trigger this.
void EffectTest::RunBehaviours()
{
    m_Calls->Update(4);
    GetBehaviourManager().Update();
}

// The cast is unchecked: the effect must not be null and must be backed by a MonoBehaviour, as
// those from AddBehaviourOfClass are.
MonoBehaviour* EffectTest::EngineBehaviourOf(const KavelEngine::Object* effect)
{
    return reinterpret_cast<MonoBehaviour*>(effect->m_NativePtr.value);
}

// The argument is ignored because effects added here share one camera object. The result is null
// until the first of them is added.
Camera* EffectTest::CameraOf(const KavelEngine::Object*)
{
    return m_CameraObject != nullptr ? static_cast<Camera*>(m_CameraObject->QueryComponentExactClassID(Camera::kClassID)) : nullptr;
}

RenderTexture* EffectTest::MakeTexture(int32_t width, int32_t height, int32_t format)
{
    RenderTexture* texture = MakeRT(width, height);
    texture->SetColorFormat(format);
    return texture;
}

KavelEngine::RenderTexture* EffectTest::WrapperOf(RenderTexture* texture)
{
    return ScriptWrapperOf<KavelEngine::RenderTexture>(texture);
}

uint64_t EffectTest::PoolInUse() const
{
    return GetTemporaryRenderTexturePool()->GetInUseCount();
}

// Records one call and returns its lines. It also checks that the pool has as many textures in use
// after the call as before, so an effect that takes two temporaries and releases one fails here,
// even if its lines match.
Trace EffectTest::Traced(const std::function<void()>& call)
{
    // Named on each call, since RenderFrameWith may have replaced the pair since the last one.
    TheTrace().Name(m_Source, "source");
    TheTrace().Name(m_Destination, "destination");
    const uint64_t before = PoolInUse();
    TheTrace().Start();
    call();
    Trace trace = TheTrace().Take();
    EXPECT_EQ(PoolInUse(), before) << "a temporary stayed out of the pool";
    return trace;
}

// A differing trace is reported and the next row still runs, but a row whose make returns null
// ends the whole table. Effects made by earlier rows stay on the camera object until TearDown.
void EffectTest::ExpectFrames(const std::vector<FrameCase>& cases)
{
    for (const FrameCase& row : cases)
    {
        kvfx::ColorEffectBase* effect = row.make();
        ASSERT_NE(effect, nullptr) << row.name;
        EXPECT_EQ(RenderFrame(effect, row.width, row.height, row.format), row.expected) << row.name;
    }
}

// Calls OnRenderImage directly instead of rendering the camera, so other effects on the same
// object add nothing to this trace.
Trace EffectTest::RenderFrame(kvfx::ColorEffectBase* effect, int32_t width, int32_t height, int32_t format)
{
    return RenderFrameWith([effect](KavelEngine::RenderTexture* source, KavelEngine::RenderTexture* destination)
                           { effect->OnRenderImage(source, destination); },
                           width, height, format);
}

Trace EffectTest::RenderFrameWith(const FrameCall& frame, int32_t width, int32_t height, int32_t format)
{
    // Only the source is compared, because the two textures are replaced together. After a 640x480
    // frame, a 320x240 one makes a new pair, and another 320x240 frame reuses it, along with
    // whatever the first left in the destination.
    if (m_Source->GetWidth() != width || m_Source->GetHeight() != height || m_Source->GetColorFormat() != format)
    {
        m_Source = MakeTexture(width, height, format);
        m_Destination = MakeTexture(width, height, format);
    }
    // The wrappers are fetched before Traced starts recording, so the lambda contains only the
    // frame itself.
    KavelEngine::RenderTexture* source = WrapperOf(m_Source);
    KavelEngine::RenderTexture* destination = WrapperOf(m_Destination);
    return Traced([&] { frame(source, destination); });
}
} // namespace effects_test
