#pragma once

#include "Classes/KavelAppController.h"
#include "Runtime/Platform/iOS/EngineInterface.h"

#include <string>
#include <vector>

// Records every call the iOS layer makes into the engine and the shell steps,
// and answers with settings a test chooses.
struct FakeEngine
{
    std::vector<std::string> calls;
    bool runtimeStarts = true;
    bool engineStarts = true;
    bool deviceStarts = true;
    bool graphicsStarts = true;
    bool buildSettingsLoaded = false;
    bool quitRequested = false;
    int32_t pauseState = 0;
    int32_t backgroundBehavior = 0;
    int32_t defaultOrientation = 1;
    int32_t targetFrameRate = 0;
    bool hasQuality = false;
    int32_t qualityAntiAliasing = 0;
    std::vector<int32_t> graphicsAPIs;
    uint32_t enabledOrientations = 0;
    int32_t requestedOrientation = 1;
    int loopPasses = 0;

    // Installs the fake into both interfaces and empties the platform
    // services (a fresh set of slots each time).
    void Install();
    bool Called(const std::string& call) const;
    // Position of the first call that starts with the text; -1 when none.
    int IndexOf(const std::string& prefix) const;
};

FakeEngine& Fake();
