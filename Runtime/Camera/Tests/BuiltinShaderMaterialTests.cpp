/*
 * Checks how BuiltinShaderSettings fills a caller's material slot from its shader. A shader with
 * too few passes leaves the slot null and logs an error, while a sufficient one creates a material
 * that later calls reuse. A script stack trace hook captures the object id passed with each
 * message, so the tests can tell which shader was blamed.
 */
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Shaders/Tests/MaterialTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The context ids of the logged messages.
std::vector<int32_t>& BuiltinShaderLoggedIDs()
{
    // A function-local static, because the hook is a plain function without state; the test clears
    // it before each attempt.
    static std::vector<int32_t> ids;
    return ids;
}
void BuiltinShaderRecordID(const std::string&, std::string&, std::string&, int32_t, std::string&, int32_t&, int32_t,
                           int32_t instanceID)
{
    BuiltinShaderLoggedIDs().push_back(instanceID);
}

class BuiltinShaderMaterialTest : public MaterialTest
{
protected:
    // A hidden shader with the given number of passes.
    Shader* MakePassShader(const char* name, int passes)
    {
        // Builds the shader source with one pass block per requested pass, all in one sub-shader.
        std::string text = std::string("Shader \"") + name + "\" { SubShader { ";
        for (int i = 0; i < passes; ++i)
            text += MaterialTestPass("");
        return MakeShader(text + " } }");
    }
};

TEST_F(BuiltinShaderMaterialTest, TooFewPassesAreRefusedOnEveryAttempt)
{
    Shader* onePass = MakePassShader("Hidden/OnePass", 1);
    BuiltinShaderSettings settings;
    Material* slot = nullptr;
    settings.CreateMaterialIfNeeded(slot, 2, 61);
    EXPECT_EQ(slot, nullptr); // no shader: nothing happens
    settings.m_Shader.SetInstanceID(onePass->GetInstanceID());
    SetScriptStackTraceProvider(&BuiltinShaderRecordID);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Both records are emptied for each attempt, so a count of 1 in the second round proves
        // the refusal is logged again rather than once per shader.
        log.clear();
        BuiltinShaderLoggedIDs().clear();
        settings.CreateMaterialIfNeeded(slot, 2, 61);
        EXPECT_EQ(slot, nullptr);
        EXPECT_EQ(log.Count("This custom render path shader needs to have at least 2 passes."), 1);
        EXPECT_EQ(BuiltinShaderLoggedIDs(), std::vector<int32_t>{onePass->GetInstanceID()});
    }
    // The hook is global and must not stay set after the checks that need it.
    SetScriptStackTraceProvider(nullptr);
    // The same shader and slot succeed once a single pass is enough, so the earlier refusals left
    // nothing behind that blocks creation.
    settings.CreateMaterialIfNeeded(slot, 1, 61);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetShader(), onePass);
    // The last argument, 61, ends up as the material's hide flags.
    EXPECT_EQ(slot->GetHideFlags(), 61);
}

TEST_F(BuiltinShaderMaterialTest, AChangedShaderSwitchesTheCachedMaterial)
{
    Shader* first = MakePassShader("Hidden/HaloA", 1);
    Shader* second = MakePassShader("Hidden/HaloB", 1);
    BuiltinShaderSettings settings;
    settings.m_Shader.SetInstanceID(first->GetInstanceID());
    Material* slot = nullptr;
    settings.CreateMaterialIfNeeded(slot, 1, 61);
    Material* made = slot;
    ASSERT_NE(made, nullptr);
    settings.CreateMaterialIfNeeded(slot, 1, 61);
    // With the shader unchanged, the second call keeps the existing material.
    EXPECT_EQ(slot, made);

    settings.m_Shader.SetInstanceID(second->GetInstanceID());
    settings.CreateMaterialIfNeeded(slot, 1, 61);
    // The pointer stays the same while its shader changes: the cached material is switched, not
    // replaced.
    EXPECT_EQ(slot, made);
    EXPECT_EQ(slot->GetShader(), second);
    dynamic_array<InstanceID> materials(kMemTempAlloc);
    Object::FindInstanceIDsOfType(Material::kClassID, materials);
    // Counting live materials catches an extra one that was created but never stored in the slot.
    EXPECT_EQ(materials.size(), 1u);
}
} // namespace
