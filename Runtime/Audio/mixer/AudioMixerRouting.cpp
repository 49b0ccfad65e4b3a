/*
 * Answers each group lookup with null and ignores wake requests.
 */
#include "Runtime/Audio/mixer/AudioMixerRouting.h"

FMOD::ChannelGroup* GetAudioMixerGroupChannelGroup(InstanceID)
{
    return nullptr;
}

void WakeAudioMixerOfGroup(InstanceID) {}
