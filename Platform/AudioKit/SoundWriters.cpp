/*
 * Turns float samples into byte images of sound files in memory: WAV, Ogg Vorbis and the kit's own
 * sound bank. Samples are interleaved by channel, with full scale from -1 to 1. WriteWav and
 * WriteSoundBank both get their sample data from EncodePcm and put headers around it with the
 * small Put helpers, which append to the output vector. WriteOggVorbis shares none of that and
 * drives the libvorbis encoder itself. No state is kept between calls.
 */
#include "Platform/AudioKit/SoundWriters.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace audiokit
{
namespace
{
// Appends the lowest byte first, whatever the byte order of the machine: 0x01020304 becomes 04 03
// 02 01.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void Put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Reads exactly four characters and writes no end byte, so the tag must have at least four.
void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(tag[i]));
}
} // namespace

uint32_t BytesPerSample(FMOD_SOUND_FORMAT format)
{
    switch (format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        return 1;
    case FMOD_SOUND_FORMAT_PCM16:
        return 2;
    case FMOD_SOUND_FORMAT_PCM24:
        return 3;
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        return 4;
    // Any other format counts as 0 bytes, in line with EncodePcm, which writes nothing for it.
    default:
        return 0;
    }
}

std::vector<uint8_t> EncodePcm(const std::vector<float>& samples, FMOD_SOUND_FORMAT format)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size() * BytesPerSample(format));
    for (float s : samples)
    {
        const float v = std::clamp(s, -1.0f, 1.0f);
        switch (format)
        {
        case FMOD_SOUND_FORMAT_PCM8:
            // 8-bit samples are stored unsigned around 128: -1 gives 0, silence gives 128. Full
            // scale 1.0 rounds to 128, is held at 127 and gives 255; without the clamp it would
            // wrap to 0.
            out.push_back(static_cast<uint8_t>(std::clamp(std::lround(v * 128.0f), -128L, 127L) + 128));
            break;
        case FMOD_SOUND_FORMAT_PCM16:
            // Scaling by 32768 makes -1 exact, while 1.0 has to be held at 32767. A sample of 0.5
            // gives 16384, stored as 00 40.
            Put16(out,
                  static_cast<uint16_t>(static_cast<int16_t>(std::clamp(std::lround(v * 32768.0f), -32768L, 32767L))));
            break;
        case FMOD_SOUND_FORMAT_PCM24:
        {
            const uint32_t i = static_cast<uint32_t>(
                static_cast<int32_t>(std::clamp(std::lround(v * 8388608.0f), -8388608L, 8388607L)));
            out.push_back(static_cast<uint8_t>(i));
            out.push_back(static_cast<uint8_t>(i >> 8));
            out.push_back(static_cast<uint8_t>(i >> 16));
            break;
        }
        case FMOD_SOUND_FORMAT_PCMFLOAT:
        {
            uint32_t bits;
            // Copies the float's bits so that Put32 can write them lowest byte first. The value
            // was clamped above, so float output is limited to -1 to 1 as well.
            std::memcpy(&bits, &v, 4);
            Put32(out, bits);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

std::vector<uint8_t> WriteWav(const std::vector<float>& samples, int channels, int rate, FMOD_SOUND_FORMAT format)
{
    const std::vector<uint8_t> data = EncodePcm(samples, format);
    const uint32_t bytes = BytesPerSample(format);
    std::vector<uint8_t> out;
    PutTag(out, "RIFF");
    // Counts what follows this field: the WAVE tag (4), the fmt chunk's header (8) and body (16),
    // and the data chunk's header (8), plus the samples. With 4 bytes of samples it is 40.
    Put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    // Format tag 3 means IEEE float and 1 means integer PCM.
    Put16(out, format == FMOD_SOUND_FORMAT_PCMFLOAT ? 3 : 1);
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(rate));
    // Bytes per second, then bytes per frame. Stereo PCM16 at 44100 Hz gives 176400 and 4.
    Put32(out, static_cast<uint32_t>(rate) * static_cast<uint32_t>(channels) * bytes);
    Put16(out, static_cast<uint16_t>(static_cast<uint32_t>(channels) * bytes));
    Put16(out, static_cast<uint16_t>(bytes * 8));
    PutTag(out, "data");
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1)
        out.push_back(0); // chunks are padded to even sizes
    return out;
}

std::vector<uint8_t> WriteOggVorbis(const std::vector<float>& samples, int channels, int rate, float quality)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Testing the channel count first also protects the division by channels below. Settings the
    // encoder refuses give an empty result.
    if (channels < 1 || vorbis_encode_init_vbr(&info, channels, rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return out;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_page page;
    ogg_packet packet;
    // The page points into memory owned by the stream, so it must be copied out before the next
    // page is requested.
    auto putPage = [&]
    {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    // Flushing here ends the header pages, as Vorbis requires the audio to begin on a fresh page.
    while (ogg_stream_flush(&stream, &page) != 0)
        putPage();
    const size_t frames = samples.size() / size_t(channels);
    const size_t chunk = 1024;
    for (size_t at = 0;; at += chunk)
    {
        // The loop runs once more after the last samples, with n at 0. For 2500 frames the rounds
        // are 1024, 1024, 452 and 0, and that last one lets the encoder hand out its remaining
        // blocks.
        const size_t n = at < frames ? std::min(chunk, frames - at) : 0;
        if (n != 0)
        {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            // The encoder wants one array per channel, so the interleaved samples are split up
            // here.
            for (size_t f = 0; f < n; ++f)
                for (int c = 0; c < channels; ++c)
                    buffer[c][f] = samples[(at + f) * size_t(channels) + size_t(c)];
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n)); // 0 marks the end
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0)
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                    putPage();
            }
        }
        if (n == 0)
            break;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        putPage();
    // Cleared in reverse order of setup; info goes last because the encoder state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

std::vector<uint8_t> WriteSoundBank(const std::vector<SubSound>& subSounds)
{
    std::vector<std::vector<uint8_t>> datas;
    // All sounds are encoded first, because the table written ahead of the data needs their sizes.
    for (const SubSound& s : subSounds)
        datas.push_back(EncodePcm(s.samples, s.format));
    std::vector<uint8_t> out;
    PutTag(out, "KSBK");
    Put32(out, kSoundBankVersion);
    Put32(out, static_cast<uint32_t>(subSounds.size()));
    Put32(out, 0);
    // Offsets count from the start of the bank. The two constants must match the four header words
    // and eight words per entry written here, 16 and 32 bytes. Two sounds of 100 and 50 bytes then
    // start at 80 and 180.
    uint32_t offset = kSoundBankHeaderSize + kSoundBankEntrySize * static_cast<uint32_t>(subSounds.size());
    for (size_t i = 0; i < subSounds.size(); ++i)
    {
        const SubSound& s = subSounds[i];
        Put32(out, offset);
        Put32(out, static_cast<uint32_t>(datas[i].size()));
        Put32(out, static_cast<uint32_t>(s.format));
        Put32(out, static_cast<uint32_t>(s.channels));
        Put32(out, static_cast<uint32_t>(s.rate));
        Put32(out, s.loopStart);
        Put32(out, s.loopEnd);
        Put32(out, s.hasLoop ? 1u : 0u);
        offset += static_cast<uint32_t>(datas[i].size());
    }
    for (const std::vector<uint8_t>& d : datas)
        out.insert(out.end(), d.begin(), d.end());
    return out;
}
} // namespace audiokit
