// Fuzzed bytes as a sound bank file (suggested type 8). Damaged data must
// be refused with a code, never read past its end, and never size an
// allocation from an unchecked header field.

#include "Fuzz/AudioKitFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    audiokitfuzz::Run(data, size, FMOD_SOUND_TYPE_SOUNDBANK);
    return 0;
}
