/*
 * Registers the abstract class; its constructor is inline in the header.
 */
#include "Runtime/Audio/AudioBehaviour.h"

KAVEL_IMPLEMENT_ABSTRACT_CLASS(AudioBehaviour)
