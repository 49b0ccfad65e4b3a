#pragma once

#include "Runtime/Objects/Behaviour.h"

// The abstract base of the audio listener and the audio source.
class AudioBehaviour : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)

public:
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
