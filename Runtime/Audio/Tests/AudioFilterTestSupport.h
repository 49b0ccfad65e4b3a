#pragma once

// Script behaviours with "OnAudioFilterRead" over the audio source tests'
// engine: a small "KavelEngine.dll" and "AudioFilterScripts.dll", the script
// manager over them, the audio module started and the behaviours' filter
// slots installed. Test code only.

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Mono/MonoBehaviour.h"

#include <atomic>
#include <string>

class MonoManager;

namespace audiotest
{
// The filter scripts' classes ("AudioFilterTest" namespace).
enum class FilterScript
{
    kNegate,   // multiplies every sample by -1
    kThrow,    // raises an exception
    kNaN,      // writes NaN into every sample
    kEarly,    // returns at once, the array as given
    kNoFilter, // has no OnAudioFilterRead
};

// What the last filter call received, on the mixer thread.
struct FilterCallRecord
{
    std::atomic<int> calls{0};
    std::atomic<int> lastLength{0};
    std::atomic<int> lastChannels{0};
    std::atomic<const void*> lastArray{nullptr};
};
FilterCallRecord& FilterCalls();

bool StartAudioScriptRuntime();

class AudioFilterTest : public AudioSourceTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    MonoBehaviour* AddFilterScript(GameObject& gameObject, FilterScript script, bool enabled = true);
    AudioListener* AddListener(GameObject& gameObject);
    static AudioCustomFilter* FilterOf(MonoBehaviour& behaviour);

    MonoManager* m_Scripts = nullptr;
    AudioClassPasses m_SavedPasses;
};
} // namespace audiotest
