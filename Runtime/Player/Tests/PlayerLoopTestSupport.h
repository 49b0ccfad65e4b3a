/*
 * Collects the names of hook, slot and device calls in one static list, so a test can compare a
 * whole player pass with an expected sequence. A hook receives just an integer argument and can't
 * tell which slot it sits in, so a template makes a separate function for each slot number.
 * RecordingPlayerDevice adds its own calls to the same list and answers the loop's questions from
 * public fields that a test sets. The list grows until a test clears it.
 */
#pragma once

// Recording fakes for the player's hooks, subsystem slots and graphics device.
// Test code only.

#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

// Every hook, slot and device call appends its name here.
inline std::vector<std::string>& PlayerEvents()
{
    static std::vector<std::string> events;
    return events;
}

inline void RecordPlayerEvent(const std::string& event)
{
    PlayerEvents().push_back(event);
}

inline int CountPlayerEvent(const std::string& event)
{
    return static_cast<int>(std::count(PlayerEvents().begin(), PlayerEvents().end(), event));
}

// The events among `names`, in order.
inline std::vector<std::string> PlayerEventsAmong(const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    for (const std::string& event : PlayerEvents())
        if (std::find(names.begin(), names.end(), event) != names.end())
            result.push_back(event);
    return result;
}

// Only slots 43 and 44 show their argument: slot 43 called with 0 gives "h43:0", while slot 9
// gives plain "h9" whatever it was passed.
template <int Slot> void RecordPlayerHook(int32_t argument)
{
    RecordPlayerEvent("h" + std::to_string(Slot) + (Slot == 43 || Slot == 44 ? ":" + std::to_string(argument) : ""));
}

template <int... Slots> void FillPlayerHooks(std::integer_sequence<int, Slots...>)
{
    ((GetPlayerLoopHooks().slots[Slots] = &RecordPlayerHook<Slots>), ...);
}

inline void InstallRecordingPlayerHooks()
{
    FillPlayerHooks(std::make_integer_sequence<int, PlayerLoopHooks::kSlotCount>());
}

inline void ClearPlayerHooks()
{
    GetPlayerLoopHooks() = PlayerLoopHooks{};
}

class RecordingPlayerDevice : public PlayerGfxDevice
{
public:
    int32_t presentTiming = 1;
    bool valid = true;
    bool recovers = false;
    bool insideFrame = false;
    bool srgbWrite = true;
    int32_t rendererType = 11;

    int32_t GetPresentTiming() const override { return presentTiming; }
    void ResetFrameStats() override {}
    void BeginFrameStats() override {}
    bool IsValidState() const override { return valid; }
    // With `recovers` set, the device also becomes valid again, so a later IsValidState agrees
    // with the answer given here. A test that wants another loss must clear `valid` again.
    bool HandleInvalidState() override
    {
        RecordPlayerEvent("handleInvalid");
        if (recovers)
            valid = true;
        return recovers;
    }
    bool IsInsideFrame() const override { return insideFrame; }
    // Keeps `insideFrame` in step with EndFrame, because the loop can ask IsInsideFrame between
    // the two.
    void BeginFrame() override
    {
        RecordPlayerEvent("beginFrame");
        insideFrame = true;
    }
    void EndFrame() override
    {
        RecordPlayerEvent("endFrame");
        insideFrame = false;
    }
    void PresentFrame() override { RecordPlayerEvent("present"); }
    void SetInvertProjection(bool) override {}
    bool GetSRGBWrite() const override { return srgbWrite; }
    void SetSRGBWrite(bool enabled) override { srgbWrite = enabled; }
    void SetActiveDisplay(int32_t display) override { RecordPlayerEvent("display:" + std::to_string(display)); }
    void FinishRendering() override { RecordPlayerEvent("finishRendering"); }
    bool HandlesPendingFences() const override { return false; }
    void WaitForPendingFences() override { RecordPlayerEvent("fences"); }
    void UpdateAsyncUploads() override {}
    int32_t GetRendererType() const override { return rendererType; }
    void FinishSubmittedWork() override { RecordPlayerEvent("finishWork"); }
    void DynamicVertexBufferFrameEnd(uint32_t) override {}
};
