/*
 * Compiles shaders, links programs and turns GL errors into log messages. Creation and checking
 * are separate steps: CreateShader and the link calls do not look at the result, and CheckShader
 * and CheckProgram query it later. A failed check logs the details, deletes the object and
 * overwrites the caller's handle with kGLUnknownName. The error helpers at the end are free
 * functions, and CheckGLError drains GL's error flags through the entry points of the GLApi it is
 * given.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

#include <string>
#include <vector>

namespace
{
} // namespace

uint32_t GLApi::CreateShader(int32_t stage, const char* source)
{
    const uint32_t shader = glCreateShader(GetGLShaderStage(stage));
    // A null length array tells GL that the source ends at its terminating zero.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool GLApi::CheckShader(uint32_t& shader)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE)
        return true;

    GLint logLength = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        // The extra zeroed byte keeps the text terminated even if GL writes nothing into it.
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        glGetShaderInfoLog(shader, logLength, nullptr, log.data());
        GLint sourceLength = 0;
        glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        if (sourceLength > 0)
        {
            std::vector<char> source(static_cast<size_t>(sourceLength) + 1, '\0');
            glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            // A negative stage means the GL type was not recognised, and the title is then printed
            // as an empty string.
            const int32_t stage = GetShaderStageFromGLType(static_cast<uint32_t>(type));
            ConsolePrintf("-------- Shader compilation failed\n");
            PrintLongConsoleText(source.data(), -1);
            ConsolePrintf("-------- failed compiling:\n");
            PrintLongConsoleText(stage >= 0 ? GetGLShaderStageTitle(stage) : "", -1);
        }
        ConsolePrintf("%s\n", log.data());
    }
    else
    {
        LogMessage("GLSL compilation failed, no infolog provided", 0, __FILE__, __LINE__, kLogModeError);
    }
    // Comes last because the log, source and type are all read from the shader object.
    DeleteShader(shader);
    return false;
}

void GLApi::DeleteShader(uint32_t& shader)
{
    if (IsGLObjectName(shader))
        glDeleteShader(shader);
    shader = kGLUnknownName;
}

uint32_t GLApi::CreateProgramObject()
{
    return glCreateProgram();
}

// Attaches the given stages without linking, so LinkProgram must follow before the program can be
// used. Only 0 marks an absent stage; a handle that CheckShader has replaced with kGLUnknownName
// would be passed on to GL.
uint32_t GLApi::CreateGraphicsProgram(uint32_t vertex, uint32_t control, uint32_t evaluation, uint32_t geometry,
                                      uint32_t fragment)
{
    const uint32_t program = glCreateProgram();
    for (uint32_t shader : {vertex, control, evaluation, geometry, fragment})
        if (shader != 0)
            glAttachShader(program, shader);
    return program;
}

// Unlike the graphics variant this links at once, so CheckProgram can follow directly.
uint32_t GLApi::CreateComputeProgram(uint32_t compute)
{
    const uint32_t program = glCreateProgram();
    glAttachShader(program, compute);
    glLinkProgram(program);
    return program;
}

void GLApi::LinkProgram(uint32_t program)
{
    glLinkProgram(program);
}

bool GLApi::CheckProgram(uint32_t& program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE)
        return true;
    GLint logLength = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength != 0)
    {
        std::vector<char> log(static_cast<size_t>(logLength) + 1, '\0');
        glGetProgramInfoLog(program, logLength, nullptr, log.data());
        const std::string message = std::string("-------- GLSL link error: ") + log.data() + "\n\n";
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError);
    }
    else
    {
        LogMessage("-------- GLSL link failed, no info log provided.", 0, __FILE__, __LINE__, kLogModeError);
    }
    DeleteProgram(program);
    return false;
}

void GLApi::DeleteProgram(uint32_t& program)
{
    if (!IsGLObjectName(program))
        return;
    // GL keeps a deleted program alive while it is in use, so it is taken out of use first.
    // Clearing the cached name matters too: if GL gave the same number to a new program,
    // BindProgram would take it for the current one and skip glUseProgram.
    if (m_CurrentProgram == program)
    {
        m_CurrentProgram = 0;
        m_CurrentProgramHasTessellation = 0;
        glUseProgram(0);
    }
    glDeleteProgram(program);
    program = kGLUnknownName;
}

const char* GetGLErrorText(uint32_t error)
{
    switch (error)
    {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM: enum argument out of range";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE: Numeric argument out of range";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION: Operation illegal in current state";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW_KHR: OpenGL stack overflow";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW_KHR: OpenGL stack underflow";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY: Not enough memory left to execute command";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "GL_INVALID_FRAMEBUFFER_OPERATION: Framebuffer is not complete or incompatible with command";
    default:
        return "Unknown error";
    }
}

// A null context leaves out the prefix, while error must be a valid string. The file and line are
// the caller's, so the log points to the place of the check.
void ReportGLError(const char* context, const char* error, const char* file, int line)
{
    std::string message;
    if (context != nullptr)
        message = std::string(context) + ": ";
    message += error;
    LogMessage(message.c_str(), 0, file, line, kLogModeAssert);
}

// Each glGetError call returns and clears one flag, so the loop runs until GL_NO_ERROR.
void CheckGLError(GLApi& api, const char* context, const char* file, int line)
{
    if (api.glGetError == nullptr)
        return;
    const int kMaxErrors = 10;
    int reported = 0;
    for (;;)
    {
        const GLenum error = api.glGetError();
        if (error == GL_NO_ERROR)
            return;
        ReportGLError(context, GetGLErrorText(error), file, line);
        // The cap stops a context that keeps returning errors from looping forever. The count is
        // raised before the test, so the eleventh error is still reported, and then 11 > 10 ends
        // the loop.
        if (++reported > kMaxErrors)
        {
            ConsolePrintf("GLES: error count exceeds %i, stop reporting errors\n", kMaxErrors);
            return;
        }
    }
}
