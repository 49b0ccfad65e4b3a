/*
 * Feeds shader text through the installed text builder and checks the Shader that comes out: its
 * runtime passes, its settings taken from tags, its fallback to the error shader, and passes
 * borrowed from a dependency. The base fixture selects the "gles3 " caps, the device and the
 * builder before a test body runs, which is why the programs in these texts are labelled "gles3 ".
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"

namespace
{
std::string OnePassText(const std::string& name)
{
    return "Shader \"" + name +
           "\" { SubShader { Pass { Name \"MAIN\" Program \"vp\" { SubProgram \"gles3 \" { \"v\" } } "
           "Program \"fp\" { SubProgram \"gles3 \" { \"f\" } } } } }";
}

struct ShaderTextBuilderTest : ShaderTextAssetTest
{
};
} // namespace

TEST_F(ShaderTextBuilderTest, AssetSlotsInstallTheBuilder)
{
    // SetUp has already installed a builder, so the slot is emptied first; otherwise the checks
    // would pass even if the install call left it alone.
    SetShaderTextBuilder(nullptr);
    InstallShaderAssetSlots();
    EXPECT_NE(GetShaderTextBuilder(), nullptr);
    EXPECT_NE(GetShaderTextBuilder(), &BuildFakeRuntimeShader);
    // These slots are global and are cleared so that nothing set here reaches the next test.
    SetShaderAssetHost(nullptr);
    GetPlayerSubsystems().loadErrorShader = nullptr;
    GetPlayerSubsystems().shaderEndOfFrame = nullptr;
}

TEST_F(ShaderTextBuilderTest, OnePassTextBuildsItsRuntimeShader)
{
    LogCapture log;
    Shader* shader = MakeShader(OnePassText("Custom/OnePass"));
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_STREQ(shader->GetName(), "Custom/OnePass");
    const Shadeform::RuntimeShader* runtime = shader->GetRuntimeShader();
    ASSERT_EQ(runtime->GetSubShaderCount(), 1);
    ASSERT_EQ(runtime->GetSubShader(0).GetPassCount(), 1);
    EXPECT_EQ(runtime->GetSubShader(0).GetPass(0).m_Name, "MAIN");
    EXPECT_TRUE(shader->GetSubProgramBlob().empty());
}

TEST_F(ShaderTextBuilderTest, BuiltShaderTakesQueueAndBatchingFromItsTags)
{
    struct Case
    {
        const char* tags;
        int32_t queue;
        int32_t batchingMode;
    };
    // A named queue may carry an offset: "Transparent+1" gives 3001, one above 3000. Without tags
    // the queue is 2000 and the batching mode 0.
    const Case cases[] = {
        {"", 2000, 0},
        {"\"Queue\"=\"Transparent+1\" \"DisableBatching\"=\"True\"", 3001, 1},
        {"\"Queue\"=\"AlphaTest\" \"DisableBatching\"=\"LodFading\"", 2450, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tags);
        Shader* shader = MakeShader(std::string("Shader \"Custom/Tagged\" { SubShader { Tags { ") + c.tags +
                                    " } Pass { Program \"vp\" { SubProgram \"gles3 \" { \"v\" } } "
                                    "Program \"fp\" { SubProgram \"gles3 \" { \"f\" } } } } }");
        ASSERT_TRUE(shader->IsSupported());
        EXPECT_EQ(shader->GetRuntimeShader()->m_Queue, c.queue);
        EXPECT_EQ(shader->GetRuntimeShader()->m_BatchingMode, c.batchingMode);
    }
}

TEST_F(ShaderTextBuilderTest, UnusableTextFallsBackWithTheWarning)
{
    struct Case
    {
        const char* what;
        std::string text;
    };
    // Sideways stops the first text at the grammar, while a pass without programs parses and is
    // turned down later. The outcome must be the same.
    const Case cases[] = {
        {"syntax error", "Shader \"Custom/Broken\" { SubShader { Pass { Cull Sideways } } }"},
        {"no sub-shader", "Shader \"Custom/Broken\" { }"},
        {"pass without programs", "Shader \"Custom/Broken\" { SubShader { Pass { Name \"P\" } } }"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Shader* shader = MakeShader(c.text);
        EXPECT_FALSE(shader->IsSupported());
        // Pointer equality: the failed shader uses the shared error runtime, yet keeps the name
        // from its own text.
        EXPECT_EQ(shader->GetRuntimeShader(), Shader::GetErrorRuntimeShader());
        EXPECT_STREQ(shader->GetName(), "Custom/Broken");
        EXPECT_TRUE(log.Contains("WARNING: Shader "));
        EXPECT_TRUE(log.Contains("Unsupported: 'Custom/Broken' - Setting to default shader.\n"));
    }
}

TEST_F(ShaderTextBuilderTest, BakedShaderFindsUsedPassesInItsDependencies)
{
    // Baked: names are looked up in the shader's own dependency list only.
    Shader* base = MakeShader(OnePassText("Custom/Base"));
    ASSERT_TRUE(base->IsSupported());
    TextAsset text(kMemBaseObject, kCreateObjectDefault);
    text.AssignScript("Shader \"Custom/User\" { SubShader { UsePass \"Custom/Base/MAIN\" } }");
    Shader* user = static_cast<Shader*>(Object::Produce(Shader::kClassID));
    made.push_back(user);
    // The stored data, with base in its dependency list, has to be read in before AwakeAfterLoad,
    // whose result the checks below examine.
    ReadObject(*user, StoredShader(text, 0, {}, {PPtr<Shader>(base)}, true));
    user->AwakeAfterLoad(0);
    ASSERT_TRUE(user->IsSupported());
    // The user text has no Pass of its own, so a single pass named MAIN must have come from base.
    ASSERT_EQ(user->GetRuntimeShader()->GetSubShaderCount(), 1);
    ASSERT_EQ(user->GetRuntimeShader()->GetSubShader(0).GetPassCount(), 1);
    EXPECT_EQ(user->GetRuntimeShader()->GetSubShader(0).GetPass(0).m_Name, "MAIN");
    EXPECT_STREQ(user->GetName(), "Custom/User");
}
