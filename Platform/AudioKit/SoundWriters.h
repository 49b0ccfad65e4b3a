#pragma once

// Writers of the sound data the audio kit reads: WAV files, Ogg Vorbis
// files and our sound bank (FMOD_SOUND_TYPE_SOUNDBANK). Tests, tools and fuzz seeds use them.
//
// Sound bank, little-endian:
//   header (16 bytes): "KSBK", UInt32 version 1, UInt32 sub-sound count,
//                      UInt32 0
//   table: one 32-byte entry per sub-sound: UInt32 data offset (from the
//          bank's start), UInt32 data size in bytes, UInt32 format
//          (FMOD_SOUND_FORMAT), UInt32 channels, UInt32 rate, UInt32 loop
//          start, UInt32 loop end (PCM frames, inclusive), UInt32 flags
//          (bit 0: the loop points are set)
//   the data of each sub-sound (interleaved PCM)
// A reader refuses a bank whose table or data lie outside it, whose sizes
// are not whole frames, or whose channels, rate or loop points are out of
// range.

#include "Platform/AudioKit/AudioKit.h"

#include <cstdint>
#include <vector>

namespace audiokit
{
const uint32_t kSoundBankVersion = 1;
const uint32_t kSoundBankHeaderSize = 16;
const uint32_t kSoundBankEntrySize = 32;
const uint32_t kSoundBankMaxSubSounds = 4096;

// Bytes per sample of a format; 0 for NONE and unknown values.
uint32_t BytesPerSample(FMOD_SOUND_FORMAT format);

// PCM samples (interleaved) in one of the kit's formats, from floats in
// [-1, 1]: scaled by 128, 32768 or 8388608 and clamped, the inverse of the
// kit's reading (so 1.0 becomes the largest value).
std::vector<uint8_t> EncodePcm(const std::vector<float>& samples, FMOD_SOUND_FORMAT format);

// A RIFF WAVE file: format tag 1 for PCM8/16/24, 3 for PCMFLOAT.
std::vector<uint8_t> WriteWav(const std::vector<float>& samples, int channels, int rate, FMOD_SOUND_FORMAT format);

// An Ogg Vorbis file (libvorbisenc, variable bit rate at quality -0.1 to 1);
// empty when the encoder refuses the shape.
std::vector<uint8_t> WriteOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality = 0.4f);

struct SubSound
{
    std::vector<float> samples; // interleaved
    int channels = 1;
    int rate = 48000;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
    bool hasLoop = false;
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

std::vector<uint8_t> WriteSoundBank(const std::vector<SubSound>& subSounds);
} // namespace audiokit
