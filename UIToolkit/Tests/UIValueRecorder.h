#pragma once

// Listeners for the controls' events in the toolkit's tests: each
// raised value is appended to the list of its kind, which tests read and
// clear.
#include "ScriptAPI/Events/EventAction.h"

#include <cstdint>
#include <vector>

namespace uitest
{
std::vector<float>& UiRecordedFloats();
std::vector<int32_t>& UiRecordedInts();
int32_t& UiRecordedCalls(); // calls without a value
KavelEngine::EventAction<float>* UiFloatRecorder();
KavelEngine::EventAction<int32_t>* UiIntRecorder();
KavelEngine::EventAction<>* UiCallRecorder();
} // namespace uitest
