#pragma once

#include <atomic>
#include <cstdint>

// The engine's DSP clock, one per process. The master DSP advances the tick
// on the kit's mixer thread; the main thread writes the other fields. Readers
// on either side take the values without a lock.
struct AudioHostClock
{
    std::atomic<uint64_t> dspTick{0};
    // Bit 0: the audio update ran; bit 1: the player is paused.
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};

AudioHostClock& GetAudioHostClock();
