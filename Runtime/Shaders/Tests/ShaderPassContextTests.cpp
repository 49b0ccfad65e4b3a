/*
 * Checks the life of the one shared ShaderPassContext, how a context is copied, and the player
 * slots that create and destroy the shared one. The shared context and the property-name registry
 * are global, so the fixture renews the registry before each test and destroys both afterwards.
 */
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
FastPropertyName ContextName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

class ShaderPassContextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
    }
    void TearDown() override
    {
        // The copy test leaves its shared context alive. Without this call the next test could not
        // count on finding none.
        DestroySharedPassContext();
        CleanupPropertyNameRegistry();
    }
};

TEST_F(ShaderPassContextTest, SharedContextStartsEmptyWithStencilOn)
{
    EXPECT_EQ(GetSharedPassContext(), nullptr);
    ShaderPassContext* context = CreateSharedPassContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(GetSharedPassContext(), context);
    EXPECT_EQ(context->m_PassWord, 0);
    EXPECT_EQ(context->m_Keywords.Count(), 0);
    EXPECT_EQ(context->m_Properties.GetPropertyCount(), 0);
    EXPECT_EQ(context->m_Properties.GetMemoryLabel(), kMemShader);
    EXPECT_TRUE(context->m_Properties.GetSheetFlag());
    EXPECT_TRUE(context->m_ApplyStencilState);
    EXPECT_FALSE(context->m_JobifiedRendering);

    DestroySharedPassContext();
    EXPECT_EQ(GetSharedPassContext(), nullptr);
    DestroySharedPassContext(); // none left: only the pointer is cleared
    EXPECT_EQ(GetSharedPassContext(), nullptr);
}

TEST_F(ShaderPassContextTest, CopyTakesEverythingButTheLabel)
{
    ShaderPassContext* shared = CreateSharedPassContext();
    shared->m_PassWord = 7;
    shared->m_Keywords.Enable(3);
    shared->m_Properties.SetFloat(ContextName("_Global"), 0, 2.0f);
    shared->m_ApplyStencilState = false;
    shared->m_JobifiedRendering = true;

    ShaderPassContext copy(kMemTempAlloc);
    // CopyFrom has to replace the sheet, not merge into it: _Stale must be gone, which leaves a
    // count of 1.
    copy.m_Properties.SetFloat(ContextName("_Stale"), 0, 1.0f);
    copy.CopyFrom(*shared);
    EXPECT_EQ(copy.m_PassWord, 7);
    EXPECT_EQ(copy.m_Keywords, shared->m_Keywords);
    EXPECT_EQ(copy.m_Properties.GetPropertyCount(), 1);
    EXPECT_EQ(copy.m_Properties.GetFloat(copy.m_Properties.FindPropertyIndex(ContextName("_Global"), kShaderPropertyFloat)),
              2.0f);
    EXPECT_FALSE(copy.m_ApplyStencilState);
    EXPECT_TRUE(copy.m_JobifiedRendering);
    EXPECT_EQ(copy.m_Properties.GetMemoryLabel(), kMemTempAlloc);
    // The copy is independent of the shared context.
    copy.m_Properties.SetFloat(ContextName("_Global"), 0, 3.0f);
    // Index 0 is enough here, because _Global is the only property in the shared sheet.
    EXPECT_EQ(shared->m_Properties.GetFloat(0), 2.0f);
}

TEST_F(ShaderPassContextTest, PlayerSlotsCreateAndDestroyTheSharedContext)
{
    // A copy by value, put back at the end, because installing the slots changes the global table.
    const PlayerSubsystems saved = GetPlayerSubsystems();
    InstallSharedPassContextSlots();
    CleanupGlobalMaximumShaderLOD(); // whatever earlier tests armed
    // Each graphics start-up after a clean-up arms the global maximum LOD anew.
    for (int startUp = 0; startUp < 2; ++startUp)
    {
        GetPlayerSubsystems().createGlobalShaderProperties();
        EXPECT_NE(GetSharedPassContext(), nullptr);
        EXPECT_EQ(GetGlobalMaximumShaderLOD(), INT_MAX) << startUp;
        SetGlobalMaximumShaderLOD(300);
        // Already armed by the create slot, so this call must not reset 300 to INT_MAX. The
        // destroy slot disarms it again; otherwise the second round would still find 300.
        InitGlobalMaximumShaderLODOnce();
        EXPECT_EQ(GetGlobalMaximumShaderLOD(), 300) << startUp;
        GetPlayerSubsystems().destroyGlobalShaderProperties();
        EXPECT_EQ(GetSharedPassContext(), nullptr);
    }
    GetPlayerSubsystems() = saved;
}
} // namespace
