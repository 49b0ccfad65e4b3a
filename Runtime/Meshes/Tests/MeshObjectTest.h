#pragma once

// A fixture for tests of Mesh objects: the object model with the Mesh class
// registered, and a recording device set for uploads.

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

class MeshObjectTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        ObjectModelTest::SetUp();
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
    }

    RecordingGfxDevice m_Device;
};
