/*
 * Lets tests check the exact GL calls the layer makes, with no driver or context. Install first
 * points the table's entries at Recorder functions that append text to one process-wide State,
 * then replaces those that must return names or answers. A test sets answers in S(), runs the
 * layer, and compares the log with strings built by Call or filtered by Calls. RecordedGLTest
 * gives each test a new State and known capabilities. The State has no lock, so recorded calls
 * belong on one thread.
 */
#pragma once

// Installs recording functions in a GLApi's table: every call is logged as
// "name arg arg ...", and the few queries the layer reads are answered from
// values a test sets.

#include "Runtime/GfxDevice/opengles/GLApi.h"
#include "Runtime/GfxDevice/opengles/GLCaps.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace glrec
{
struct State
{
    std::vector<std::string> calls;
    // The maps are read with operator[], so a value the test has not set is answered with 0. A
    // compile status, for example, reads as failed until it is set.
    std::map<uint32_t, int32_t> shaderValues;  // glGetShaderiv by name of the value
    std::map<uint32_t, int32_t> programValues; // glGetProgramiv
    std::map<uint32_t, int32_t> integers;      // glGetIntegerv
    std::map<uint32_t, int32_t> texValues;     // glGetTexParameteriv
    std::map<uint32_t, int32_t> formatValues;  // glGetInternalformativ
    std::string infoLog, source;
    std::deque<uint32_t> errors;
    // One counter serves textures, buffers, samplers, shaders and programs, so a number in the log
    // stands for one object only.
    uint32_t nextName = 100;
};

inline State& S()
{
    static State state;
    return state;
}

// How a null data pointer appears in a logged call.
inline const void* const kNull = nullptr;

// Pointers are logged only as null or ptr, since addresses change between runs. Integers are
// widened first, because a GLboolean is a char type and would otherwise print as a character.
template <typename T> void Append(std::ostringstream& out, T value)
{
    if constexpr (std::is_pointer_v<T>)
        out << ' ' << (value == nullptr ? "null" : "ptr");
    else if constexpr (std::is_floating_point_v<T>)
        out << ' ' << static_cast<double>(value);
    else
        out << ' ' << static_cast<long long>(value);
}

// The recorders and the tests' expected strings both come from here, so they format alike:
// Call("glUniform1f", 3, 0.5f) gives "glUniform1f 3 0.5".
template <typename... A> std::string Call(const char* name, A... args)
{
    std::ostringstream out;
    out << name;
    (Append(out, args), ...);
    return out.str();
}

// Holds a string literal, terminator included, by value so that it can be a template argument.
template <size_t N> struct Name
{
    char text[N];
    constexpr Name(const char (&value)[N]) { std::copy_n(value, N, text); }
};

template <Name name, typename F> struct Recorder;
// Taking the signature apart yields a plain function of exactly the entry's type, with the name
// built in. Output parameters are not written, so an entry whose results are read needs its own
// replacement in Install.
template <Name name, typename R, typename... A> struct Recorder<name, R (*)(A...)>
{
    static R Function(A... args)
    {
        S().calls.push_back(Call(name.text, args...));
        if constexpr (std::is_pointer_v<R>)
            return nullptr;
        else if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

// Hands out names without logging the call.
inline void GenNames(GLsizei count, GLuint* names)
{
    for (GLsizei i = 0; i < count; ++i)
        names[i] = S().nextName++;
}

inline void Install(GLApi& api)
{
// The recorder's type is taken from the table member itself, so each entry keeps its own
// signature. The special entries must be assigned after these lists, or the lists would overwrite
// them.
#define GLREC_CORE(name) api.name = &Recorder<#name, decltype(api.name)>::Function;
#define GLREC_EXT(member, typeSource) api.member = &Recorder<#member, decltype(api.member)>::Function;
    GL_CORE_ENTRIES(GLREC_CORE)
    GL_EXT_ENTRIES(GLREC_EXT)
#undef GLREC_CORE
#undef GLREC_EXT
    api.glGetShaderiv = [](GLuint shader, GLenum name, GLint* value)
    {
        S().calls.push_back(Call("glGetShaderiv", shader, name));
        *value = S().shaderValues[name];
    };
    api.glGetProgramiv = [](GLuint program, GLenum name, GLint* value)
    {
        S().calls.push_back(Call("glGetProgramiv", program, name));
        *value = S().programValues[name];
    };
    api.glGetShaderInfoLog = [](GLuint, GLsizei size, GLsizei*, GLchar* log)
    { std::strncpy(log, S().infoLog.c_str(), static_cast<size_t>(size)); };
    api.glGetProgramInfoLog = [](GLuint, GLsizei size, GLsizei*, GLchar* log)
    { std::strncpy(log, S().infoLog.c_str(), static_cast<size_t>(size)); };
    api.glGetShaderSource = [](GLuint, GLsizei size, GLsizei*, GLchar* source)
    { std::strncpy(source, S().source.c_str(), static_cast<size_t>(size)); };
    api.glGetIntegerv = [](GLenum name, GLint* value) { *value = S().integers[name]; };
    api.glGetTexParameteriv = [](GLenum, GLenum name, GLint* value) { *value = S().texValues[name]; };
    api.glGetInternalformativ = [](GLenum, GLenum, GLenum name, GLsizei, GLint* value)
    { *value = S().formatValues[name]; };
    api.glGetError = []() -> GLenum
    {
        // Errors come out one per call in the order queued, then GL_NO_ERROR, so a loop that
        // drains errors ends.
        if (S().errors.empty())
            return GL_NO_ERROR;
        const GLenum error = S().errors.front();
        S().errors.pop_front();
        return error;
    };
    api.glGenTextures = &GenNames;
    api.glGenBuffers = &GenNames;
    api.glGenSamplers = &GenNames;
    api.glCreateShader = [](GLenum type) -> GLuint
    {
        S().calls.push_back(Call("glCreateShader", type));
        return S().nextName++;
    };
    api.glCreateProgram = []() -> GLuint
    {
        S().calls.push_back(Call("glCreateProgram"));
        return S().nextName++;
    };
}

// Calls whose name starts with the prefix.
inline std::vector<std::string> Calls(const std::string& prefix = "")
{
    // The match is on leading text only: "glBindBuffer" also returns glBindBufferBase calls. The
    // default empty prefix returns the whole log.
    std::vector<std::string> out;
    for (const std::string& call : S().calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            out.push_back(call);
    return out;
}
} // namespace glrec

// A recording GLApi with chosen capabilities; the process's records are
// restored afterwards.
class RecordedGLTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedMain.maxTextureUnits = GetGraphicsCaps().maxTextureUnits;
        m_SavedMain.hasMipMaxLevel = GetGraphicsCaps().hasMipMaxLevel;
        // What earlier tests detected stays out of the recording.
        GetGraphicsCaps().hasMipMaxLevel = false;
        m_SavedGL = GetGLCaps();
        // Replaced before Install and the translation setup, so no answers or calls from an
        // earlier test remain.
        glrec::S() = glrec::State();
        GraphicsCapsGL& gl = GetGLCaps();
        gl = GraphicsCapsGL();
        gl.level = kGLLevelES30;
        gl.bufferUploadTarget = kGLBufferArray;
        gl.maxVertexAttribs = 11;
        glrec::Install(api);
        InitGLEnumTranslation(api.GetTranslation(), gl, gl.level);
        SetCurrentGLApi(&api);
    }
    void TearDown() override
    {
        // The pointer refers to the fixture's own api, so it is cleared before that member is
        // destroyed.
        SetCurrentGLApi(nullptr);
        GetGLCaps() = m_SavedGL;
        GetGraphicsCaps().maxTextureUnits = m_SavedMain.maxTextureUnits;
        GetGraphicsCaps().hasMipMaxLevel = m_SavedMain.hasMipMaxLevel;
    }
    // Resets the cache and forgets the calls the reset made.
    void ResetAndClear()
    {
        api.ResetState(nullptr);
        glrec::S().calls.clear();
    }
    std::vector<std::string>& calls() { return glrec::S().calls; }

    GLApi api;

private:
    struct
    {
        int32_t maxTextureUnits;
        bool hasMipMaxLevel;
    } m_SavedMain{};
    GraphicsCapsGL m_SavedGL;
};
