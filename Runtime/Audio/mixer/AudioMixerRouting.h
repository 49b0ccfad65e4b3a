#pragma once

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Objects/ObjectTypes.h"

// Where a source's output goes when it names a mixer group. No mixer or
// mixer group class is registered, so no mixer exists: the reference never
// resolves and the source keeps to the audio manager's groups.

// The kit channel group of the named mixer group; null when there is none.
FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(InstanceID mixerGroup);
// Play and PlayOneShot wake the mixer of the group they play into.
void WakeAudioMixerOfGroup(InstanceID mixerGroup);
