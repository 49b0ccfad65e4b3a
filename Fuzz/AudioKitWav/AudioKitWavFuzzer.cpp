// Fuzzed bytes as a WAV file (suggested type WAV) and as data of no
// suggested type. Damaged data must be refused with a code, never read past
// its end, and never size an allocation from an unchecked header field.

#include "Fuzz/AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audiokitfuzz::Run(data, size, FMOD_SOUND_TYPE_WAV);
    audiokitfuzz::Run(data, size, FMOD_SOUND_TYPE_UNKNOWN);
    return 0;
}
