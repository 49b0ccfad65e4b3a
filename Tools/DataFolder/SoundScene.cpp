/*
 * Makes a sine tone as a complete WAV file in memory and a small scene that plays a clip. SineWav
 * writes a 44-byte header and then the samples, and SoundSceneWav calls it with the scene's
 * constants. SoundSceneObjects builds one game object with a transform, a listener and a source,
 * which are bound to each other by consecutive local ids. The source refers to the clip by file id
 * and a fixed local id, so the clip has to be stored under that id in the assets file.
 */
#include "Tools/Audio/AudioSourceWriter.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <cmath>

namespace tools
{
namespace
{
// Emits the lowest bytes first whatever the host's byte order, as WAV requires: 16 in four bytes
// becomes 10 00 00 00 in hexadecimal. Higher bytes beyond the count are dropped.
void AppendLittleEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
} // namespace

// A whole number of periods, so that the loop has no seam.
std::vector<uint8_t> SoundSceneWav()
{
    return SineWav(kSoundSceneRate, kSoundSceneFrames, kSoundSceneHertz, kSoundSceneAmplitude);
}

// Format tag 1 (PCM), 16-bit mono.
std::vector<uint8_t> SineWav(int rate, int frames, double hertz, double amplitude)
{
    constexpr uint32_t kBytesPerFrame = 2;
    const uint32_t dataBytes = uint32_t(frames) * kBytesPerFrame;
    std::vector<uint8_t> wav;
    wav.reserve(44 + dataBytes);
    for (char c : {'R', 'I', 'F', 'F'})
        wav.push_back(uint8_t(c));
    // The RIFF size leaves out its own eight bytes of tag and size. The remaining 36 header bytes
    // are 4 for WAVE, 24 for the format chunk and 8 for the data chunk's header.
    AppendLittleEndian(wav, 36 + dataBytes, 4);
    for (char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '})
        wav.push_back(uint8_t(c));
    AppendLittleEndian(wav, 16, 4);
    AppendLittleEndian(wav, 1, 2); // PCM
    AppendLittleEndian(wav, 1, 2); // channels
    AppendLittleEndian(wav, uint32_t(rate), 4);
    // Bytes per second, then below it the bytes per frame and the bits per sample; all three must
    // agree with the 16-bit mono samples written at the end.
    AppendLittleEndian(wav, uint32_t(rate) * kBytesPerFrame, 4);
    AppendLittleEndian(wav, kBytesPerFrame, 2);
    AppendLittleEndian(wav, 16, 2);
    for (char c : {'d', 'a', 't', 'a'})
        wav.push_back(uint8_t(c));
    AppendLittleEndian(wav, dataBytes, 4);
    constexpr double kTwoPi = 6.283185307179586;
    for (int frame = 0; frame < frames; ++frame)
    {
        const double phase = kTwoPi * hertz * frame / rate;
        // An amplitude of 1 reaches 32767 and 0.5 peaks at 16384 after rounding. It must not go
        // beyond 1, or the value no longer fits sixteen bits.
        const long sample = std::lround(std::sin(phase) * amplitude * 32767.0);
        // Going through a signed 32-bit value keeps the two's complement form, so a sample of -1
        // is stored as FF FF.
        AppendLittleEndian(wav, uint32_t(int32_t(sample)) & 0xFFFFu, 2);
    }
    return wav;
}

std::vector<SceneObject> SoundSceneObjects(int64_t firstLocalID, int32_t assetsFileID)
{
    constexpr int32_t kTransformClassID = 4;
    constexpr int32_t kAudioListenerClassID = 81;
    constexpr int32_t kAudioSourceClassID = 82;
    // The four ids run on from firstLocalID, so that whole range has to be free: starting at 10 it
    // uses 10 to 13.
    const int64_t gameObject = firstLocalID;
    const int64_t transform = firstLocalID + 1;
    const int64_t listener = firstLocalID + 2;
    const int64_t source = firstLocalID + 3;

    AudioSourceFields fields;
    // File id 0 points into the scene's own file, whereas the clip below is reached through
    // assetsFileID.
    fields.gameObject = {0, gameObject};
    fields.clip = {assetsFileID, kSoundSceneClipID};
    fields.playOnAwake = true;
    fields.loop = true;
    return {
        {gameObject, GameObjectObject("Sound", {{kTransformClassID, transform},
                                                {kAudioListenerClassID, listener},
                                                {kAudioSourceClassID, source}})},
        {transform, TransformObject(gameObject, {0, 0, 0})},
        {listener, WriteAudioListener({0, gameObject})},
        {source, WriteAudioSource(fields)},
    };
}
} // namespace tools
