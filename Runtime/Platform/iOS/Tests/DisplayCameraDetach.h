#pragma once

// Three cameras around a display's engine buffers, for the tests in which
// the display lets go of them: one renders into its colour buffer, one into
// its depth buffer, one elsewhere.
#include "Runtime/Camera/Tests/CameraRenderTestSupport.h"

#include <gtest/gtest.h>

class DisplayCameraDetachTest : public CameraRenderTest
{
protected:
    void AimCameras(RenderSurface* displayColor, RenderSurface* displayDepth)
    {
        RenderSurface* displayColors[1] = {displayColor};
        RenderSurface* otherColors[1] = {&m_OtherColor};
        m_OnColor = &MakeCamera("colour");
        m_OnColor->SetTargetBuffers(nullptr, 1, displayColors, &m_OtherDepth, nullptr);
        m_OnDepth = &MakeCamera("depth");
        m_OnDepth->SetTargetBuffers(nullptr, 1, otherColors, displayDepth, nullptr);
        m_Elsewhere = &MakeCamera("elsewhere");
        m_Elsewhere->SetTargetBuffers(nullptr, 1, otherColors, &m_OtherDepth, nullptr);
    }

    // The display's cameras render into the default target again; the other
    // keeps its buffers.
    void ExpectDisplayCamerasDetached() const
    {
        for (const Camera* camera : {m_OnColor, m_OnDepth})
        {
            SCOPED_TRACE(NameOf(camera));
            EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
            EXPECT_EQ(camera->GetTargetDepthBuffer(), nullptr);
        }
        EXPECT_EQ(m_Elsewhere->GetTargetColorBuffer(0), &m_OtherColor);
        EXPECT_EQ(m_Elsewhere->GetTargetDepthBuffer(), &m_OtherDepth);
    }

    RenderSurface m_OtherColor{};
    RenderSurface m_OtherDepth{};
    Camera* m_OnColor = nullptr;
    Camera* m_OnDepth = nullptr;
    Camera* m_Elsewhere = nullptr;
};
