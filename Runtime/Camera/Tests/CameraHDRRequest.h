#pragma once

// Asks a camera for HDR the only way there is: through its stored form.
// Test code only.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"

#include <gtest/gtest.h>

struct CameraStoredHDR
{
    static const char* GetTypeString() { return "Camera"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(hdr, "m_HDR"); }
    bool hdr = true;
};

inline void RequestHDR(Camera& camera)
{
    CameraStoredHDR stored;
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(stored, "Base");
    ReadObjectConverting(camera, tree, bytes);
    ASSERT_TRUE(camera.GetHDRSetting());
}
