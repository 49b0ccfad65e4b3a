// Fuzzed bytes as an Ogg Vorbis file (suggested type 14). Damaged data must
// be refused with a code, never read past its end, and never decode into an
// unbounded amount of memory.

#include "Fuzz/AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audiokitfuzz::Run(data, size, FMOD_SOUND_TYPE_OGGVORBIS);
    return 0;
}
