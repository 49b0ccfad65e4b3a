/*
 * Drives the failure paths of shader and program checks, the deletes and the error report against
 * a recorded GL. A test first loads glrec::S() with the status, log or errors GL should return,
 * then calls the api and compares the console lines caught by LogCapture with the recorded GL
 * calls. That state is shared and stays set within a test, so later steps build on the values of
 * earlier ones and change just what differs. A LogCapture is opened for each step so its lines can
 * be checked alone.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/opengles/Tests/GLRecorder.h"

using glrec::Call;

namespace
{
// Drops everything but the text, so a test can compare all lines and their order at once.
std::vector<std::string> Texts(const LogCapture& log)
{
    std::vector<std::string> texts;
    for (const LogCapture::Line& line : log.lines())
        texts.push_back(line.text);
    return texts;
}
} // namespace

TEST_F(RecordedGLTest, FailedCompileReportsSourceStageAndLog)
{
    glrec::State& s = glrec::S();
    s.shaderValues[GL_COMPILE_STATUS] = GL_FALSE;
    s.infoLog = "0:2: syntax error";
    // GL counts the terminating null in its log and source lengths, hence the extra one.
    s.shaderValues[GL_INFO_LOG_LENGTH] = static_cast<int32_t>(s.infoLog.size() + 1);
    s.source = "void main()\n{\n}";
    s.shaderValues[GL_SHADER_SOURCE_LENGTH] = static_cast<int32_t>(s.source.size() + 1);
    s.shaderValues[GL_SHADER_TYPE] = GL_FRAGMENT_SHADER;
    {
        LogCapture log;
        uint32_t shader = api.CreateShader(4, "void main()\n{\n}");
        EXPECT_FALSE(api.CheckShader(shader));
        EXPECT_EQ(shader, kGLUnknownName);
        // The source is logged one line at a time, and the final "}" gains the line break it lacks
        // in the source.
        const std::vector<std::string> expected = {
            "-------- Shader compilation failed\n", "void main()\n",      "{\n", "}\n", "-------- failed compiling:\n",
            "fragment evaluation shader\n",         "0:2: syntax error\n"};
        EXPECT_EQ(Texts(log), expected);
        // 100 is the name the recorder gave the new shader. CheckShader deletes it and overwrites
        // the caller's variable with kGLUnknownName, so the dead name can't be used again.
        EXPECT_EQ(glrec::Calls("glDeleteShader"), std::vector<std::string>{Call("glDeleteShader", 100)});
    }
    // A log without source prints the log alone.
    s.shaderValues[GL_SHADER_SOURCE_LENGTH] = 0;
    {
        LogCapture log;
        // The recorder keeps its answers by parameter and not by shader, so an arbitrary name
        // still fails to compile.
        uint32_t shader = 5;
        EXPECT_FALSE(api.CheckShader(shader));
        EXPECT_EQ(Texts(log), std::vector<std::string>{"0:2: syntax error\n"});
    }
    // No log at all gives the bare error.
    s.shaderValues[GL_INFO_LOG_LENGTH] = 0;
    {
        LogCapture log;
        uint32_t shader = 5;
        EXPECT_FALSE(api.CheckShader(shader));
        EXPECT_TRUE(log.Contains("GLSL compilation failed, no infolog provided", kConsoleError));
    }
}

TEST_F(RecordedGLTest, FailedLinkOfTheCurrentProgramUnbindsIt)
{
    // The reset turns the cache on, which lets the api know later that program 7 is the current
    // one.
    ResetAndClear();
    glrec::State& s = glrec::S();
    s.programValues[GL_LINK_STATUS] = GL_FALSE;
    s.infoLog = "missing main";
    // Twelve characters of "missing main" and the terminating null.
    s.programValues[GL_INFO_LOG_LENGTH] = 13;
    api.BindProgram(7, 1);
    uint32_t program = 7;
    {
        LogCapture log;
        EXPECT_FALSE(api.CheckProgram(program));
        EXPECT_TRUE(log.Contains("-------- GLSL link error: missing main\n\n", kConsoleError));
    }
    EXPECT_EQ(program, kGLUnknownName);
    EXPECT_EQ(api.GetCurrentProgram(), 0u);
    // GL only flags a program for deletion while it is in use, so the failed one must also stop
    // being current.
    EXPECT_EQ(glrec::Calls("glUseProgram").back(), Call("glUseProgram", 0));
    EXPECT_EQ(glrec::Calls("glDeleteProgram"), std::vector<std::string>{Call("glDeleteProgram", 7)});

    // With a log length of 0 the fixed text is printed instead. Program 8 was never bound.
    s.programValues[GL_INFO_LOG_LENGTH] = 0;
    program = 8;
    LogCapture log;
    EXPECT_FALSE(api.CheckProgram(program));
    EXPECT_TRUE(log.Contains("-------- GLSL link failed, no info log provided.", kConsoleError));
}

TEST_F(RecordedGLTest, DeletesIgnoreNoObjectNames)
{
    for (uint32_t name : {0u, kGLUnknownName})
    {
        // One variable for each call, because a delete may overwrite the name it is given, as
        // DeleteTexture does.
        uint32_t shader = name, program = name, texture = name, sampler = name, buffer = name;
        api.DeleteShader(shader);
        api.DeleteProgram(program);
        api.DeleteTexture(texture);
        api.DeleteSampler(sampler);
        api.DeleteBuffer(buffer);
    }
    EXPECT_TRUE(calls().empty());
}

TEST_F(RecordedGLTest, CheckGLErrorReportsAtMostElevenErrors)
{
    // Twelve errors are queued: the invalid enum and ten of the out-of-memory ones make the eleven
    // that are reported, and the twelfth stays in the queue. The limit ends the loop even if GL
    // keeps returning errors.
    for (int i = 0; i < 12; ++i)
        glrec::S().errors.push_back(i == 0 ? GL_INVALID_ENUM : GL_OUT_OF_MEMORY);
    LogCapture log;
    CheckGLError(api, "Draw", "file.cpp", 3);
    EXPECT_EQ(log.Count("Draw: GL_INVALID_ENUM: enum argument out of range"), 1);
    EXPECT_EQ(log.Count("Draw: GL_OUT_OF_MEMORY: Not enough memory left to execute command"), 10);
    EXPECT_EQ(log.Count("GLES: error count exceeds 10, stop reporting errors\n"), 1);
    EXPECT_EQ(glrec::S().errors.size(), 1u);

    log.clear();
    // The assignment also removes the error left over from above. Without a context string the
    // text has no prefix, so it has to begin with the error itself; rfind from position 0 tests
    // just that.
    glrec::S().errors = {0x1234};
    CheckGLError(api, nullptr, "file.cpp", 3);
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines()[0].text.rfind("Unknown error", 0), 0u) << log.lines()[0].text;
}
