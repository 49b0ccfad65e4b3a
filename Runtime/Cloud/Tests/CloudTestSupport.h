#pragma once

// A fixture with fixed platform facts, preferences in a map, hand-driven
// clocks and the player and build settings managers. Test code only.

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Cloud/CloudPlatform.h"
#include "Runtime/Player/PlayerSettings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

// A fresh folder under the system's temporary folder.
std::string MakeCloudTempFolder();
// The whole file, or empty when it cannot be read.
std::string ReadCloudFile(const std::string& path);
void WriteCloudFile(const std::string& path, const std::string& content);

class CloudTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::map<std::string, std::string> m_Prefs;
    int64_t m_NowMs = 1000000000000;
    int64_t m_WallSeconds = 1000000000;
    uint64_t m_MonotonicNs = 0x12345678;
    std::string m_OS = "Linux 6.1";
    std::string m_AppVersion = "1.0";
    std::string m_DeviceModel = "iPhone8,1";
    std::string m_DeviceId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    PlayerSettings* m_PlayerSettings = nullptr;
    BuildSettings* m_BuildSettings = nullptr;
};
