#pragma once

// The audio kit's test API: what tests read and steer beyond the kit calls.

#include "Platform/AudioKit/AudioKit.h"

#include <string>
#include <vector>

namespace AudioKitTest
{
// Every kit call since the last ClearJournal, in call order, as
// "Class::call(arguments)": numbers in decimal (floats with %g), pointers as
// "NULL" or "ptr", strings quoted. It keeps the last 32768 to 65536 calls.
// The kit journals nothing until a test first clears the journal, so a
// player pays nothing for it.
std::vector<std::string> Journal();
// Empties the journal and journals every call from now on.
void ClearJournal();
// Empties the journal and journals nothing more until the next ClearJournal.
void StopJournal();

// The n-th call (1 = the next one) of the named call ("System::init")
// from now on answers result and does nothing else (it is journaled).
void InjectResult(const char* call, int nth, FMOD_RESULT result);
// Drops every injection that has not fired.
void ClearInjections();

// Mixes blocks DSP buffers on the calling thread (any output type) and
// returns their frames, interleaved at the output channel count. Nothing
// before init.
std::vector<float> Mix(FMOD::System* system, int blocks);

// The real-time null output's last frames (at most frames of them, fewer
// before it has mixed that many; it keeps the last two seconds),
// interleaved, oldest first; endframe gets the count of frames it has
// mixed. Empty for the manual and no-sound outputs.
std::vector<float> RecentOutput(FMOD::System* system, unsigned int frames, unsigned long long* endframe = nullptr);

struct Driver
{
    std::string name;
    FMOD_GUID guid;
    FMOD_CAPS caps;
    FMOD_SPEAKERMODE speakermode;
};
// Replaces the driver list (the default: one "Null output" driver); the
// next System::update sends FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED. A
// selected driver past the new list's end falls back to 0.
void SetDrivers(FMOD::System* system, const std::vector<Driver>& drivers);

// Makes driver index the default one (driver 0; the others keep their
// order) as when the system's default device changes; the next
// System::update sends FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED.
void SetDefaultDriver(FMOD::System* system, int index);

// Kit listener 0 as last set: position, velocity, forward, up.
void ListenerAttributes(FMOD::System* system, FMOD_VECTOR attributes[4]);

// The driver data init received; false when it got none.
bool DriverData(FMOD::System* system, FMOD_IOS_DRIVERDATA* data);

// While held, the loader thread starts no non-blocking load.
void HoldLoader(FMOD::System* system, bool hold);
// Until every queued non-blocking load is over (at once while held).
void WaitForLoads(FMOD::System* system);

// While held, the stream thread fills no stream buffer.
void HoldStreams(FMOD::System* system, bool hold);
// One fill step of a FMOD_CREATESTREAM sound on the calling thread: decodes
// until its buffer (the stream buffer size) is full or the data ends, and
// returns the frames decoded (0 at the end or for other sounds). With
// discard the decoded frames count as played, so the next step has room.
unsigned int FillStream(FMOD::Sound* sound, bool discard = false);
struct StreamState
{
    unsigned int bufferbytes;   // the decode buffer's size
    unsigned long long decoded; // frames decoded so far
    unsigned int fills;         // fill steps that decoded something
};
// False for a sound that is neither a stream nor a compressed sample.
bool GetStreamState(FMOD::Sound* sound, StreamState* state);

// A channel's position in PCM frames of its sound; false for a stale handle.
bool ChannelPosition(FMOD::Channel* channel, unsigned int* position);

// What the system was given: output type, speaker mode, init's channel
// count and flags, software channel count, stream buffer size and unit,
// the debug level.
struct Settings
{
    FMOD_OUTPUTTYPE output;
    FMOD_SPEAKERMODE speakermode;
    int maxchannels;
    FMOD_INITFLAGS initflags;
    int softwarechannels;
    unsigned int streambuffersize;
    FMOD_TIMEUNIT streambuffertype;
    FMOD_DEBUGLEVEL debuglevel;
    bool initialized;
};
Settings GetSettings(FMOD::System* system);

// The mode a sound was created with.
FMOD_MODE SoundMode(FMOD::Sound* sound);
} // namespace AudioKitTest
