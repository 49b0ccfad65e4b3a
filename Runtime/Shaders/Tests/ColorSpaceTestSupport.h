#pragma once

// Linear colour space for a test: player settings that ask for it and a
// device that can use sRGB; and a fixture for property-sheet tests with a
// fresh property name registry. Test code only.

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <gtest/gtest.h>

class LinearColorSpaceForTest
{
public:
    void Enable()
    {
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass,
                               &PlayerSettings::InitializeClass, &PlayerSettings::PostInitializeClass, nullptr);
        Object::RegisterAllClasses();
        m_Settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
        m_Settings->ResetToDefaults();
        m_Settings->m_ActiveColorSpace = 1;
        SetManagerInContext(ManagerContext::kPlayerSettings, m_Settings);
        SetSRGBSupportFunction([] { return true; });
        ASSERT_EQ(GetActiveColorSpace(), 1);
    }
    // Back to no settings; nothing when Enable was not called.
    void Disable()
    {
        if (m_Settings == nullptr)
            return;
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        SetSRGBSupportFunction(nullptr);
        DestroySingleObject(m_Settings);
        m_Settings = nullptr;
        Object::CleanupAllClasses();
    }

    bool IsEnabled() const { return m_Settings != nullptr; }

private:
    PlayerSettings* m_Settings = nullptr;
};

class PropertySheetTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CleanupPropertyNameRegistry();
        InitializePropertyNameRegistry();
    }
    void TearDown() override
    {
        linear.Disable();
        CleanupPropertyNameRegistry();
    }

    void UseLinearColorSpace() { linear.Enable(); }

    RuntimeForTest runtime;
    LinearColorSpaceForTest linear;
};
