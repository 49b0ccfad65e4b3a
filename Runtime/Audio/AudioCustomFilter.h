#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

class AudioListener;
class AudioSource;
class MonoBehaviour;

// Ties a script behaviour with an "OnAudioFilterRead" method to the kit DSP
// that hands it each block of audio on the mixer thread. Created and
// destroyed only through the audio module interface.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* owner);
    virtual ~AudioCustomFilter();

    // Creates the DSP when it is missing (starting bypassed).
    void Init();
    // Stops the source that plays the DSP and releases the DSP.
    void Cleanup();

    FMOD::DSP* GetDSP() const { return m_DSP; }
    FMOD::DSP* GetOrCreateDSP();
    MonoBehaviour* GetOwner() const { return m_Owner; }
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }

    static FMOD_RESULT ReadCallback(FMOD_DSP_STATE* state, float* in, float* out, unsigned int length,
                                               int inChannels, int outChannels);

    void* m_ScriptDomain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    MonoBehaviour* m_Owner = nullptr;
    std::atomic<bool> m_InCallback{false};
    bool m_SavedBypassState = false;
    AudioSource* playingSource = nullptr;
    AudioListener* listener = nullptr;

private:
    friend void SaveAndReleaseAudioFilterDSPs();
    friend void RemakeAudioFilterDSPs();
// Hands both to the audio manager's shutdown and re-initialisation.
void InstallAudioFilterPasses();
    // Every live filter, for the kit's shutdown and re-initialisation.
    AudioCustomFilter* m_PrevFilter = nullptr;
    AudioCustomFilter* m_NextFilter = nullptr;
};

// The kit's shutdown: each filter keeps its DSP's bypass state and lets the
// DSP go. After the new start-up: each gets a DSP again with that state.
void SaveAndReleaseAudioFilterDSPs();
void RemakeAudioFilterDSPs();
// Hands both to the audio manager's shutdown and re-initialisation.
void InstallAudioFilterPasses();

// The managed float arrays the script filters share, and the lock that lets
// one script filter run at a time. Owned by the audio manager.
class AudioScriptBufferManager
{
public:
    AudioScriptBufferManager();
    ~AudioScriptBufferManager();

    // (Re)makes both arrays from the kit's buffer size and channel counts.
    void Init();
    // The shared filter array when it has n elements, else a fresh array.
    ScriptingArrayPtr GetFilterArray(int n) const;

    ScriptingArrayPtr m_ReaderArray = nullptr;
    uint32_t m_ReaderHandle = 0;
    int m_ReaderLength = 0;
    ScriptingArrayPtr m_FilterArray = nullptr;
    uint32_t m_FilterHandle = 0;
    int m_FilterLength = 0;
    Mutex m_FilterMutex;
    Mutex m_ReaderMutex;
};

// Created on first use; freed by the audio manager's destruction.
AudioScriptBufferManager& GetAudioScriptBufferManager();
void DestroyAudioScriptBufferManager();
// The engine-wide configuration-changed callback: creates or re-makes them.
void ReinitializeAudioScriptBuffers();
