#pragma once

#include "Platform/AudioKit/AudioKit.h"

// The audio error report: a failed kit call whose failure is not handled
// otherwise is logged as an error without object context, in the form
// "<file>(<line>) : Error executing <call> (<kit text>)", and the caller goes on.
// Returns the result unchanged.
FMOD_RESULT ReportAudioError(FMOD_RESULT result, const char* file, int line, const char* callText);

// The source files the report names.
inline constexpr const char* kAudioManagerFile = "Runtime/Audio/AudioManager";
inline constexpr const char* kSoundManagerFile = "Runtime/Audio/sound/SoundManager";
inline constexpr const char* kSoundChannelFile = "Runtime/Audio/sound/SoundChannel";

// The call's own text is the one reported.
#define FMOD_REPORT(file, call) ReportAudioError((call), file, __LINE__, #call)

// "Function %s may only be called from main thread!" with the signature text
// when the calling thread is not the main one; the process then stops unless
// the "runNativeTests" option was given.
void CheckAudioMainThread(const char* signature);
