// Every GLSL variant of the built-in shaders, as the data tools store it,
// compiles and links on Mesa through the device's program factory.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Tests/BuiltinShaderPasses.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>
#include <memory>

// The fixture gives each test its own GLES 3 device and installs it as the real device. TearDown
// takes it out of the global pointer before destroying it, so that pointer does not outlive the
// device.
class BuiltinShaderCompile : public testing::Test, protected TestDeviceGLESOwner
{
protected:
    static void SetUpTestSuite() { InstallTestDisplay(); }
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
        ASSERT_TRUE(MakeTestDevice()) << "no GLES 3 context on the surfaceless display";
        SetRealGfxDevice(device.get());
        SetGfxContextLevel(kGLLevelES30);
    }
    void TearDown() override
    {
        SetRealGfxDevice(nullptr);
        SetGfxContextLevel(kGLLevelNone);
        DestroyTestDevice();
    }
};

TEST_F(BuiltinShaderCompile, EveryGLSLVariantCompilesAndLinks)
{
    std::vector<tools::ShaderAsset> shaders;
    std::string error;
    ASSERT_TRUE(tools::ReadBuiltinShaders(tools::DataFolderOptions(), shaders, error)) << error;
    // The two counts come from different places: expected from the passes and keyword variants of
    // each shader, compiled from the entries met in the loop. A variant absent from the asset
    // therefore fails the test even when all the others link. A shader with 2 passes and 3 keyword
    // variants adds 4 * 2 * 3 = 24.
    size_t compiled = 0, expected = 0;
    for (const tools::ShaderAsset& shader : shaders)
    {
        // Two stages of two GLSL variants per pass and keyword variant.
        expected += 4u * size_t(ExpectedPasses(shader)) * KeywordVariants(shader);
        for (size_t i = 0; i < shader.entries.size(); ++i)
        {
            const tools::CompiledEntry& entry = shader.entries[i];
            // GLES 3 and GLES 2 variants; an ES 3 context runs both.
            if (entry.programType != 4 && entry.programType != 5)
                continue;
            SCOPED_TRACE(shader.name + " entry " + std::to_string(i));
            // The capture lives for one entry, so a line logged during creation or the support
            // check becomes a failure traced to that shader and entry, even if the program links.
            LogCapture log;
            GpuProgramParameters::NamesList names;
            GpuProgramCreateInfo info;
            info.propertyNames = &names;
            GpuProgram* program =
                device->CreateGpuProgram(entry.programType, entry.code.c_str(), entry.code.size(), nullptr, &info);
            ASSERT_NE(program, nullptr);
            EXPECT_TRUE(program->IsSupported());
            for (const LogCapture::Line& line : log.lines())
                ADD_FAILURE() << line.text;
            device->DestroyGpuProgram(program);
            info.Destroy();
            ++compiled;
        }
    }
    EXPECT_EQ(compiled, expected);
}
