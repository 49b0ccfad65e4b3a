// Channels and the mixer: the Channel calls, rendering a channel's sound
// into its unit and pulling the graph from the soundcard unit.

#include "Platform/AudioKit/KitInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <pthread.h>

namespace audiokit
{
namespace
{
// Renders audio one block at a time by walking a graph of units backwards from the soundcard unit,
// and holds the Channel calls that change what the next block sounds like. MixBlock opens a new
// block serial and calls Pull, which recurses through each unit's inputs, mixes channel sounds
// into buffers and lets Process turn the summed input into output. The serial stamped on a unit
// keeps it from being rendered twice in a block. Update3D and UpdateVoices set the gains, pans,
// Doppler factors and virtual flags that rendering later reads. The kit lock guards all this state
// and is let go around read callbacks and while StopMixer joins the mixer thread.
const int kMaxChannels = 8;
const float kPi = 3.14159265358979f;

// Indexed as g[sound channel][output channel].
typedef float Gains[kMaxChannels][kMaxChannels];

// Gains from the sound's channels to the output channels, volume and pan
// included: a mono sound pans by constant power onto the first two output
// channels, a stereo one by balance; more channels map one to one.
void ChannelGains(const ChannelState& c, int soundChannels, int outChannels, Gains g)
{
    // The size must be named by type: as a parameter g is only a pointer, so sizeof(g) would clear
    // just a few bytes.
    std::memset(g, 0, sizeof(Gains));
    // A muted or virtual channel gets zero gains but is still rendered, so its position keeps
    // moving and it comes back at the right place.
    const float v = c.mute || c.isVirtual ? 0.0f : c.volume * c.gain3D;
    // A 3D channel keeps its plain pan until Update3D has placed it once, because pan3D holds no
    // result before that.
    const float pan = std::clamp(c.is3D && c.placed ? c.pan3D : c.pan, -1.0f, 1.0f);
    // Mono output averages the sound's channels so the sum cannot exceed the volume: a stereo
    // sound at volume 1 gets 0.5 from each side. Pan has no effect here.
    if (outChannels == 1)
    {
        for (int i = 0; i < soundChannels; ++i)
            g[i][0] = v / static_cast<float>(soundChannels);
        return;
    }
    if (soundChannels == 1)
    {
        // Maps pan -1..1 to an angle of 0..90 degrees. At pan 0 both sides get about 0.707 of the
        // volume, so their summed power equals that of a hard-panned sound.
        const float a = (pan + 1.0f) * kPi / 4.0f;
        // The ends are forced to exact zero, since the cosine of a rounded quarter turn leaves a
        // tiny residue.
        g[0][0] = pan >= 1.0f ? 0.0f : v * std::cos(a);
        g[0][1] = pan <= -1.0f ? 0.0f : v * std::sin(a);
        return;
    }
    for (int i = 0; i < std::min(soundChannels, outChannels); ++i)
        g[i][i] = v;
    // Balance only lowers the far side and never raises the near one: pan 0.5 gives left 0.5 and
    // right 1.0 times the volume.
    g[0][0] *= std::min(1.0f, 1.0f - pan);
    g[1][1] *= std::min(1.0f, 1.0f + pan);
}

// Each reader below turns one stored sample into a float of nominal range -1..1. 8-bit data is
// unsigned with its zero at 128, so 0 becomes -1 and 255 becomes about 0.992.
struct Pcm8
{
    static float Get(const uint8_t* p) { return (static_cast<float>(p[0]) - 128.0f) * (1.0f / 128.0f); }
};
struct Pcm16
{
    static float Get(const uint8_t* p)
    {
        int16_t v;
        // Copied rather than cast, because the sample address need not be aligned for the type.
        std::memcpy(&v, p, 2); // little-endian, as the data is
        return static_cast<float>(v) * (1.0f / 32768.0f);
    }
};
struct Pcm24
{
    static float Get(const uint8_t* p)
    {
        // The three bytes go into the top of a 32-bit word so that the signed shift back by 8
        // carries the sign down: FF FF FF becomes FFFFFF00 and then -1.
        const int32_t v = static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return static_cast<float>(v) * (1.0f / 8388608.0f);
    }
};
struct PcmFloat
{
    static float Get(const uint8_t* p)
    {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
};

// Renders frames [begin, end) of the block from the channel's sound,
// advancing its position; false when the sound ran out (no loop).
// Fixed channel counts (SoundChannels, OutChannels; 0 = the sound's and the
// call's) let the common mono and stereo cases unroll.
template <class F, int Bytes, int SoundChannels = 0, int OutChannels = 0>
bool RenderSound(ChannelState& c, const SoundImpl& s, float* out, int outChannelCount, unsigned int begin,
                 unsigned int end, double step, const Gains g)
{
    const int channels = SoundChannels ? SoundChannels : s.channels;
    const int outChannels = OutChannels ? OutChannels : outChannelCount;
    const size_t frameBytes = size_t(channels) * Bytes;
    const uint8_t* data = s.data.data();
    const bool loop = (c.mode & FMOD_LOOP_NORMAL) != 0;
    // The stored loop end is the last frame played, so one is added to make it exclusive. A loop
    // from 100 to 199 has a length of 100.
    const double loopEnd = double(s.loopEnd) + 1.0;
    const double loopLength = loopEnd - double(s.loopStart);
    double pos = c.position;
    for (unsigned int i = begin; i < end; ++i)
    {
        // Wraps with the remainder, not by one subtraction, so a large step or a loop much shorter
        // than the step still lands inside. With loop 100 to 199, position 203.5 becomes 103.5.
        if (loop && pos >= loopEnd)
            pos = double(s.loopStart) + std::fmod(pos - double(s.loopStart), loopLength);
        const uint64_t index = static_cast<uint64_t>(pos);
        if (index >= s.frames)
        {
            // The position is stored on this way out too, so the channel stays past the end rather
            // than at its place before the block.
            c.position = pos;
            return false;
        }
        // The fractional part of the position weighs the two neighbouring frames: at 10.25 the
        // output is three quarters frame 10 and one quarter frame 11.
        const float frac = static_cast<float>(pos - double(index));
        uint64_t next = index + 1;
        // The last frame of a loop blends towards the loop's first frame, which keeps the seam
        // free of a jump to unrelated data.
        if (loop && next >= static_cast<uint64_t>(loopEnd))
            next = s.loopStart;
        const uint8_t* a = data + index * frameBytes;
        // After the sound's very last frame there is nothing to read, so the blend there runs
        // towards silence.
        const uint8_t* b = next < s.frames ? data + next * frameBytes : nullptr;
        float* o = out + size_t(i) * size_t(outChannels);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float s0 = F::Get(a + ch * Bytes);
            const float s1 = b ? F::Get(b + ch * Bytes) : 0.0f;
            const float v = s0 + (s1 - s0) * frac;
            // Adds to what is there instead of overwriting, since several channels may share one
            // buffer. The caller must have cleared it beforehand.
            for (int n = 0; n < outChannels; ++n)
                o[n] += v * g[ch][n];
        }
        pos += step;
    }
    // Wrapped once more after the last step, so the stored position of a looping channel lies
    // within the loop between blocks.
    if (loop && pos >= loopEnd)
        pos = double(s.loopStart) + std::fmod(pos - double(s.loopStart), loopLength);
    c.position = pos;
    return loop || pos < double(s.frames);
}

// A stream reads the frames its filler has decoded; where it has not yet,
// the channel waits (silent) and goes on once they arrive.
bool RenderStream(ChannelState& c, VorbisStream& st, float* out, int outChannels, unsigned int begin, unsigned int end,
                  double step, const Gains g)
{
    // With onMixer set, decoding happens here in the mixing thread, before the count of decoded
    // frames is read, so that this block can use the new frames.
    if (st.onMixer)
        st.Fill();
    // The acquire load pairs with a release by the decoder, so the ring contents up to this count
    // are visible before they are read. The count is taken once and holds for the whole block.
    const uint64_t decoded = st.decoded.load(std::memory_order_acquire);
    const bool eof = st.eof.load(std::memory_order_acquire);
    const int channels = st.channels;
    const float* ring = st.ring.data();
    const uint64_t capacity = st.capacity;
    double pos = c.position;
    bool more = true;
    for (unsigned int i = begin; i < end; ++i)
    {
        const uint64_t index = static_cast<uint64_t>(pos);
        // Leaves the position where it is when data is short, so no frame is skipped. The rest of
        // the block gets nothing added, and only a stream at its end reports that it is finished.
        if (index >= decoded)
        {
            more = !eof;
            break;
        }
        // The newest decoded frame has no neighbour yet and is played without blending; reading
        // the next slot would pick up stale ring data.
        const bool hasNext = index + 1 < decoded;
        const float frac = hasNext ? static_cast<float>(pos - double(index)) : 0.0f;
        // The position counts frames from the start of the stream, and only the ring slot wraps:
        // with a capacity of 1000, frame 2500 is in slot 500.
        const float* a = ring + size_t(index % capacity) * size_t(channels);
        const float* b = ring + size_t((index + 1) % capacity) * size_t(channels);
        float* o = out + size_t(i) * size_t(outChannels);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float s0 = a[ch];
            const float v = hasNext ? s0 + (b[ch] - s0) * frac : s0;
            for (int n = 0; n < outChannels; ++n)
                o[n] += v * g[ch][n];
        }
        pos += step;
    }
    c.position = pos;
    // Tells the filler which frames are done with, released after the reads above so their slots
    // are not reused too early. A step above 1 can carry the position past the decoded frames,
    // hence the cap.
    st.consumed.store(std::min(decoded, static_cast<uint64_t>(pos)), std::memory_order_release);
    return more;
}

// Picks the sample reader and its byte width once per block, so the inner loop carries no format
// test. An unlisted format returns false, which makes RenderChannel end the channel.
bool RenderFrames(ChannelState& c, const SoundImpl& s, float* out, int outChannels, unsigned int begin,
                  unsigned int end, double step, const Gains g)
{
    switch (s.format)
    {
    case FMOD_SOUND_FORMAT_PCM8:
        return RenderSound<Pcm8, 1>(c, s, out, outChannels, begin, end, step, g);
    case FMOD_SOUND_FORMAT_PCM16:
        if (outChannels == 2 && s.channels == 1)
            return RenderSound<Pcm16, 2, 1, 2>(c, s, out, outChannels, begin, end, step, g);
        if (outChannels == 2 && s.channels == 2)
            return RenderSound<Pcm16, 2, 2, 2>(c, s, out, outChannels, begin, end, step, g);
        return RenderSound<Pcm16, 2>(c, s, out, outChannels, begin, end, step, g);
    case FMOD_SOUND_FORMAT_PCM24:
        return RenderSound<Pcm24, 3>(c, s, out, outChannels, begin, end, step, g);
    case FMOD_SOUND_FORMAT_PCMFLOAT:
        if (outChannels == 2 && s.channels == 1)
            return RenderSound<PcmFloat, 4, 1, 2>(c, s, out, outChannels, begin, end, step, g);
        return RenderSound<PcmFloat, 4>(c, s, out, outChannels, begin, end, step, g);
    default:
        return false;
    }
}

// Reallocates only when the block size or channel count changes. Otherwise the old samples stay,
// so callers clear the buffer themselves before adding to it.
void Ensure(KitVector<float, FMOD_MEMORY_DSP_BUFFER>& buffer, size_t n)
{
    if (buffer.size() != n)
        buffer.assign(n, 0.0f);
}

// One block of a channel that plays a sound. Delays split the block so a
// start, end or pause lands on its exact frame.
// Adds the channel's block to out.
void RenderChannel(SystemImpl* sys, ChannelState& c, unsigned int frames, int outChannels, float* out)
{
    // Stamped before the early returns, so a paused, ended or not yet started channel counts as
    // handled and MixBlock does not visit it again.
    c.unit->renderedBlock = sys->blockSerial;
    if (c.paused || c.ended)
        return;
    const uint64_t clock = sys->clock;
    const uint64_t blockEnd = clock + frames;
    unsigned int begin = 0;
    // A start that has already passed needs no handling. With the clock at 1000 and 512 frames, a
    // start at 1200 gives begin 200, and one at 1512 or later skips the block without moving the
    // position.
    if (c.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_START] && c.delay[FMOD_DELAYTYPE_DSPCLOCK_START] > clock)
    {
        if (c.delay[FMOD_DELAYTYPE_DSPCLOCK_START] >= blockEnd)
            return;
        begin = static_cast<unsigned int>(c.delay[FMOD_DELAYTYPE_DSPCLOCK_START] - clock);
    }
    const uint64_t never = ~uint64_t(0);
    const uint64_t endAt = c.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_END] ? c.delay[FMOD_DELAYTYPE_DSPCLOCK_END] : never;
    const uint64_t pauseAt = c.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] ? c.delay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] : never;
    const uint64_t stopAt = std::min(endAt, pauseAt);
    unsigned int end = frames;
    // The earlier of end and pause cuts the block: with the clock at 1000, a stop at 1300 gives
    // end 300. A stop at or before the clock gives 0.
    if (stopAt < blockEnd)
        end = stopAt > clock ? static_cast<unsigned int>(stopAt - clock) : 0;
    // When end and pause fall on the same frame the end wins. A stop exactly at blockEnd is left
    // to the next block, which then renders no frames.
    const bool reachesEnd = endAt < blockEnd && endAt <= pauseAt;
    const bool reachesPause = !reachesEnd && pauseAt < blockEnd;
    // A stop before the start would make the range negative; this turns it into an empty one.
    end = std::max(begin, end);
    Gains g;
    ChannelGains(c, c.sound->channels, outChannels, g);
    // Source frames per output frame: a 44100 Hz sound on a 48000 Hz system steps 0.91875, and a
    // Doppler factor of 2 doubles that.
    const double step = double(c.frequency) * c.doppler / double(sys->sampleRate);
    const bool more = c.sound->stream ? RenderStream(c, *c.sound->stream, out, outChannels, begin, end, step, g)
                                      : RenderFrames(c, *c.sound, out, outChannels, begin, end, step, g);
    if (!more || reachesEnd)
        c.ended = true;
    else if (reachesPause)
    {
        c.paused = true;
        // Cleared once used; otherwise the past pause time would pause the channel again in the
        // first block after it is resumed.
        c.hasDelay[FMOD_DELAYTYPE_DSPCLOCK_PAUSE] = false;
    }
}

void Process(SystemImpl* sys, DspImpl* u, unsigned int frames, int outChannels);

// The channel that plays a sound behind a channel unit, or null.
ChannelState* SoundChannel(SystemImpl* sys, DspImpl* u)
{
    if (u->kind != UnitKind::Channel || u->channelSlot < 0)
        return nullptr;
    ChannelState& c = sys->channels[static_cast<size_t>(u->channelSlot)];
    // The check that the channel points back at this unit refuses a unit whose slot now belongs to
    // another one.
    return c.inUse && c.sound != nullptr && c.unit == u ? &c : nullptr;
}

// A channel's block in its unit's own buffer.
void RenderChannelUnit(SystemImpl* sys, ChannelState& c, unsigned int frames, int outChannels)
{
    DspImpl* u = c.unit;
    Ensure(u->out, size_t(frames) * size_t(outChannels));
    std::fill(u->out.begin(), u->out.end(), 0.0f);
    RenderChannel(sys, c, frames, outChannels, u->out.data());
}

// Returns the unit's output for the current block, rendering it at most once. The pointer is to
// the unit's own buffer, so its samples last only until the unit is rendered again.
float* Pull(SystemImpl* sys, DspImpl* u, unsigned int frames, int outChannels)
{
    const size_t n = size_t(frames) * size_t(outChannels);
    if (u->renderedBlock == sys->blockSerial)
        return u->out.data();
    if (ChannelState* c = SoundChannel(sys, u))
    {
        RenderChannelUnit(sys, *c, frames, outChannels);
        return u->out.data();
    }
    // Stamped, and the buffer sized, before any input is pulled: a unit reached again in the same
    // block, by a second path or a cycle, returns its buffer instead of recursing.
    u->renderedBlock = sys->blockSerial;
    Ensure(u->out, n);
    // An inactive unit is silent and does not pull its inputs. Sound channels reachable only
    // through it are picked up at the end of MixBlock.
    if (!u->active)
    {
        std::fill(u->out.begin(), u->out.end(), 0.0f);
        return u->out.data();
    }
    // Busy while the mixer is inside: a release waits for that. Read
    // callbacks run without the kit lock, so the graph may change under a
    // pull; inputs are walked by index and taken afresh after each one.
    ++u->busy;
    Ensure(u->in, n);
    std::fill(u->in.begin(), u->in.end(), 0.0f);
    for (size_t k = 0; k < u->inputs.size(); ++k)
    {
        DspImpl* input = u->inputs[k];
        // A channel that feeds only this unit mixes straight into its input:
        // no buffer of its own, no second pass.
        ChannelState* c = SoundChannel(sys, input);
        // The single output matters because this path leaves the channel's own buffer unfilled
        // while marking it rendered; a second reader would get old samples from it.
        if (c != nullptr && input->renderedBlock != sys->blockSerial && input->outputs.size() == 1)
        {
            RenderChannel(sys, *c, frames, outChannels, u->in.data());
            continue;
        }
        const float* src = Pull(sys, input, frames, outChannels);
        for (size_t i = 0; i < n; ++i)
            u->in[i] += src[i];
    }
    Process(sys, u, frames, outChannels);
    --u->busy;
    return u->out.data();
}

void Process(SystemImpl* sys, DspImpl* u, unsigned int frames, int outChannels)
{
    const size_t n = size_t(frames) * size_t(outChannels);
    // Bypassed units, units being waited on by WaitIdle and descriptions without a read callback
    // hand their summed input on unchanged, so the sound behind them is not cut off.
    if (u->bypass || u->leaving > 0 || (u->kind == UnitKind::Description && u->desc.read == nullptr))
    {
        std::copy(u->in.begin(), u->in.end(), u->out.begin());
        return;
    }
    switch (u->kind)
    {
    case UnitKind::Description:
    {
        std::fill(u->out.begin(), u->out.end(), 0.0f);
        // Gives up the lock at whatever depth it is held, so other threads can make kit calls
        // while the callback runs, and restores the same depth after. The busy count raised by
        // Pull covers this unlocked stretch.
        const int depth = TheLock().Suspend();
        u->desc.read(&u->state, u->in.data(), u->out.data(), frames, outChannels, outChannels);
        TheLock().Resume(depth);
        break;
    }
    case UnitKind::Group:
    {
        const float v = u->group->volume;
        for (size_t i = 0; i < n; ++i)
            u->out[i] = u->in[i] * v;
        break;
    }
    case UnitKind::Channel:
    {
        // A channel whose source is a unit: the unit's output, by the
        // channel's gains as a multichannel source.
        ChannelState& c = sys->channels[static_cast<size_t>(u->channelSlot)];
        std::fill(u->out.begin(), u->out.end(), 0.0f);
        if (c.paused)
            break;
        Gains g;
        ChannelGains(c, outChannels, outChannels, g);
        // Source and output have the same channel count here, so only the diagonal gains are used.
        for (unsigned int f = 0; f < frames; ++f)
            for (int ch = 0; ch < outChannels; ++ch)
                u->out[f * size_t(outChannels) + size_t(ch)] = u->in[f * size_t(outChannels) + size_t(ch)] * g[ch][ch];
        break;
    }
    default:
        std::copy(u->in.begin(), u->in.end(), u->out.begin());
        break;
    }
}

ChannelState* ChannelOf(FMOD::Channel* channel)
{
    return ResolveChannel(channel, nullptr, nullptr);
}
} // namespace

namespace
{
FMOD_VECTOR Sub(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
float Dot(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
FMOD_VECTOR Cross(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const FMOD_VECTOR& a)
{
    return std::sqrt(Dot(a, a));
}
// Speed of sound in distance units per second at distance factor 1.
const float kSpeedOfSound = 340.0f;

// Multiplies the volumes from this group up to the root: a group at 0.5 inside one at 0.5 gives
// 0.25. A null group gives 1.
float GroupVolume(const GroupImpl* g)
{
    float v = 1.0f;
    for (; g != nullptr; g = g->parent)
        v *= g->volume;
    return v;
}
} // namespace

// Recomputes gain, pan and Doppler for the 3D channels in use from the listener and source state.
// The results are kept in the channel, so position changes are not heard until this runs again.
void SystemImpl::Update3D()
{
    const FMOD_VECTOR& lpos = listener[0];
    const FMOD_VECTOR& lvel = listener[1];
    FMOD_VECTOR forward = listener[2];
    FMOD_VECTOR up = listener[3];
    // A zero direction vector would give no right axis, so the default axes stand in for it.
    if (Length(forward) == 0.0f)
        forward = {0, 0, 1};
    if (Length(up) == 0.0f)
        up = {0, 1, 0};
    // With the default axes this is (0,1,0) x (0,0,1) = (1,0,0). It is not normalised, which is
    // why the pan below divides by its length.
    const FMOD_VECTOR right = Cross(up, forward); // left-handed: +x right of +z forward, +y up
    const float rightLength = Length(right);
    for (size_t i = 0; i < channels.size(); ++i)
    {
        ChannelState& c = channels[i];
        if (!c.inUse || !c.is3D)
            continue;
        const FMOD_VECTOR toSource = Sub(c.pos3d, lpos);
        const float distance = Length(toSource);
        float gain;
        if (rolloffCallback)
            gain = rolloffCallback(reinterpret_cast<FMOD_CHANNEL*>(Handle(static_cast<int>(i))), distance);
        else
        {
            // Beyond the maximum distance the gain stops falling rather than going to zero. The
            // inner max keeps the clamp's bounds in order.
            const float d = std::clamp(distance, c.minDistance, std::max(c.minDistance, c.maxDistance));
            const float beyond = d - c.minDistance;
            // Inverse rolloff: minimum 1, scale 1 and distance 3 give 1 / (1 + 2), about 0.33. A
            // minimum of 0 would divide zero by zero at the source, so that case is full gain
            // there and silence elsewhere.
            gain = c.minDistance <= 0.0f ? (beyond > 0.0f ? 0.0f : 1.0f)
                                         : c.minDistance / (c.minDistance + rolloffScale * beyond);
        }
        // Written as a negation so that a NaN from the callback is also turned into silence.
        if (!(gain >= 0.0f))
            gain = 0.0f;
        float pan = 0.0f;
        // The cosine of the angle between source and right axis: 1 is fully right, 0 ahead or
        // behind. With the source at the listener, or up parallel to forward, pan stays in the
        // centre.
        if (distance > 0.0f && rightLength > 0.0f)
            pan = Dot(toSource, right) / (distance * rightLength);
        // Spread narrows the pan: 180 degrees halves it and 360 centres the sound.
        pan *= 1.0f - std::clamp(c.spread, 0.0f, 360.0f) / 360.0f;
        // The pan level blends 2D and 3D: at 0 the distance gain is 1 and the channel's own pan is
        // used, at 1 both come from the position.
        c.gain3D = 1.0f + c.panLevel * (std::min(gain, 1.0f) - 1.0f);
        c.pan3D = c.panLevel * pan + (1.0f - c.panLevel) * c.pan;
        double doppler = 1.0;
        const float speed = kSpeedOfSound * distanceFactor;
        if (distance > 0.0f && speed > 0.0f)
        {
            // The scale shrinks or enlarges both velocities before the formula, so a level of 0
            // gives a factor of exactly 1.
            const float k = dopplerScale * c.dopplerLevel;
            const float listenerToward = Dot(lvel, toSource) / distance * k;
            const float sourceToward = -Dot(c.vel3d, toSource) / distance * k;
            // A source approaching a still listener at 34 units per second gives 340 / (340 - 34),
            // about 1.11. The floor under the divisor covers sources at or above the speed of
            // sound, and the clamp bounds the resulting step.
            doppler =
                std::clamp(double(speed + listenerToward) / std::max(1e-3, double(speed - sourceToward)), 0.1, 10.0);
        }
        c.doppler = doppler;
        c.placed = true;
    }
}

// Ranks the live channels and makes those beyond the first softwareChannels virtual. Virtual
// channels are silent but keep their place, so they can become audible again later.
void SystemImpl::UpdateVoices()
{
    KitVector<int> order;
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i].inUse && !channels[i].ended)
            order.push_back(static_cast<int>(i));
    auto audibility = [&](int i)
    {
        const ChannelState& c = channels[static_cast<size_t>(i)];
        return c.mute ? 0.0f : c.volume * c.gain3D * GroupVolume(c.group);
    };
    // A lower priority number ranks first, then the louder channel. The stable sort keeps slot
    // order for equal ones, so ties do not swap between updates.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b)
                     {
                         const ChannelState& ca = channels[static_cast<size_t>(a)];
                         const ChannelState& cb = channels[static_cast<size_t>(b)];
                         if (ca.priority != cb.priority)
                             return ca.priority < cb.priority;
                         return audibility(a) > audibility(b);
                     });
    for (size_t n = 0; n < order.size(); ++n)
    {
        const int slot = order[n];
        ChannelState& c = channels[static_cast<size_t>(slot)];
        const bool becomesVirtual = n >= static_cast<size_t>(softwareChannels);
        // Only a change of state goes on, so the callback hears each switch once and not on every
        // update.
        if (c.isVirtual == becomesVirtual)
            continue;
        c.isVirtual = becomesVirtual;
        if (c.callback)
            c.callback(reinterpret_cast<FMOD_CHANNEL*>(Handle(slot)), FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(becomesVirtual ? 1 : 0)), nullptr);
    }
}

// Writes one block of bufferLength interleaved frames to out. The kit lock must be held, since
// Process suspends it around read callbacks.
void SystemImpl::MixBlock(float* out)
{
    const int outChannels = OutputChannels();
    // A new serial makes every earlier renderedBlock stamp stale, so it must change before the
    // pull.
    ++blockSerial;
    const float* mixed = Pull(this, soundcard, bufferLength, outChannels);
    std::copy(mixed, mixed + size_t(bufferLength) * size_t(outChannels), out);
    // Channels the graph did not reach still move on.
    for (ChannelState& c : channels)
        if (c.inUse && c.sound != nullptr && c.unit->renderedBlock != blockSerial)
            RenderChannelUnit(this, c, bufferLength, outChannels);
    // Moved on only after all channels are rendered, because their delays are measured against the
    // clock at the start of the block.
    clock += bufferLength;
}
} // namespace audiokit

using namespace audiokit;

void SystemImpl::StartRing()
{
    const size_t block = size_t(bufferLength) * size_t(OutputChannels());
    // Whole blocks, so a block is never split at the ring's end.
    const size_t blocks = (size_t(kRingSeconds) * size_t(sampleRate) + bufferLength - 1) / bufferLength;
    ring.assign(block * blocks, 0.0f);
    ringFrames = 0;
}

const float* SystemImpl::MixIntoRing()
{
    // ringFrames counts all frames since the start and never wraps; only the place in the ring
    // does. As the ring holds whole blocks, the block written here is contiguous.
    float* at = ring.data() + size_t(ringFrames * size_t(OutputChannels()) % ring.size());
    MixBlock(at);
    ringFrames += bufferLength;
    return at;
}

void SystemImpl::StartMixer()
{
    StartRing();
    mixerStop.store(false);
    mixer = std::thread(
        [this]
        {
            pthread_setname_np(pthread_self(), "AudioKitMixer");
            // Paced by the clock: a block each block period; after a long stall
            // the pace starts afresh instead of catching up in a burst.
            const auto period = std::chrono::nanoseconds(int64_t(bufferLength) * 1000000000 / sampleRate);
            auto next = std::chrono::steady_clock::now();
            while (!mixerStop.load())
            {
                {
                    KitGuard guard;
                    // Asked again under the lock, as StopMixer may have set the flag while this
                    // thread was waiting for it.
                    if (mixerStop.load())
                        break;
                    MixIntoRing();
                }
                // The deadline advances by whole periods instead of from the wake-up time, so
                // sleep inaccuracies do not add up.
                next += period;
                const auto now = std::chrono::steady_clock::now();
                if (now - next > period * 8)
                    next = now;
                std::this_thread::sleep_until(next);
            }
        });
}

// Does nothing if no thread was started or it has already been joined.
void SystemImpl::StopMixer()
{
    if (!mixer.joinable())
        return;
    mixerStop.store(true);
    // The mixer thread may be waiting for the kit lock; joining it with the lock held would
    // deadlock.
    const int depth = TheLock().Suspend();
    mixer.join();
    TheLock().Resume(depth);
    // Swapping with an empty vector frees the memory, which clear() would not. RecentOutput then
    // returns no frames.
    KitVector<float>().swap(ring);
}

void audiokit::WaitIdle(DspImpl* unit)
{
    // Passed by from now on, so the wait ends when the current visit does.
    ++unit->leaving;
    TheLock().WaitUntil([unit] { return unit->busy == 0; });
    --unit->leaving;
}

// Copies the newest frames out of the ring, oldest first. It returns fewer than asked when fewer
// have been mixed or kept, and endframe receives the total mixed, which is one past the last frame
// returned.
std::vector<float> AudioKitTest::RecentOutput(FMOD::System* system, unsigned int frames, unsigned long long* endframe)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    std::vector<float> out;
    if (endframe)
        *endframe = s->ringFrames;
    if (s->ring.empty())
        return out;
    const size_t channels = size_t(s->OutputChannels());
    const uint64_t kept = std::min<uint64_t>(s->ringFrames, s->ring.size() / channels);
    const uint64_t n = std::min<uint64_t>(frames, kept);
    out.resize(size_t(n) * channels);
    for (uint64_t f = 0; f < n; ++f)
    {
        // With 5000 frames mixed and 100 asked for, this reads frames 4900 to 4999, each wrapped
        // into the ring by itself.
        const size_t at = size_t((s->ringFrames - n + f) * channels % s->ring.size());
        std::copy_n(s->ring.data() + at, channels, out.data() + size_t(f) * channels);
    }
    return out;
}

// Mixes blocks on the calling thread straight into the result. The clock and channel positions
// advance, but the ring and its frame count stay as they are.
std::vector<float> AudioKitTest::Mix(FMOD::System* system, int blocks)
{
    KitGuard guard;
    SystemImpl* s = static_cast<SystemImpl*>(system);
    std::vector<float> frames;
    if (!s->initialized || blocks <= 0)
        return frames;
    const size_t block = size_t(s->bufferLength) * size_t(s->OutputChannels());
    frames.resize(block * size_t(blocks));
    for (int b = 0; b < blocks; ++b)
        s->MixBlock(frames.data() + block * size_t(b));
    return frames;
}

// ---------------------------------------------------------------- Channel

#define KIT_CHANNEL(call, ...)                                                                                         \
    KitGuard guard;                                                                                                    \
    if (FMOD_RESULT r = Call("Channel::" call, __VA_ARGS__))                                                           \
        return r;                                                                                                      \
    ChannelState* c = ChannelOf(this);                                                                                 \
    if (c == nullptr)                                                                                                  \
        return FMOD_ERR_INVALID_HANDLE;

// As in the calls below, KIT_CHANNEL takes the kit lock until return, leaves early on an error
// from Call or a handle that no longer resolves, and otherwise defines c. A null argument leaves
// that vector as it was.
FMOD_RESULT FMOD::Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    KIT_CHANNEL("set3DAttributes", pos, vel);
    if (pos)
        c->pos3d = *pos;
    if (vel)
        c->vel3d = *vel;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DDopplerLevel(float level)
{
    KIT_CHANNEL("set3DDopplerLevel", level);
    // The range is tested in the positive and negated, so NaN is refused too; the other float
    // setters do the same.
    if (!(level >= 0.0f && level <= 5.0f))
        return FMOD_ERR_INVALID_PARAM;
    c->dopplerLevel = level;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    KIT_CHANNEL("set3DMinMaxDistance", mindistance, maxdistance);
    // Equal distances are allowed and give a gain that does not fall with distance.
    if (!(mindistance >= 0.0f) || !(maxdistance >= mindistance))
        return FMOD_ERR_INVALID_PARAM;
    c->minDistance = mindistance;
    c->maxDistance = maxdistance;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DPanLevel(float level)
{
    KIT_CHANNEL("set3DPanLevel", level);
    if (!(level >= 0.0f && level <= 1.0f))
        return FMOD_ERR_INVALID_PARAM;
    c->panLevel = level;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::set3DSpread(float angle)
{
    KIT_CHANNEL("set3DSpread", angle);
    if (!(angle >= 0.0f && angle <= 360.0f))
        return FMOD_ERR_INVALID_PARAM;
    c->spread = angle;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    KIT_CHANNEL("setChannelGroup", channelgroup);
    SystemImpl* s = c->unit->sys;
    GroupImpl* g = channelgroup ? static_cast<GroupImpl*>(channelgroup) : s->master;
    // Tested before the graph is touched, so a group of another system leaves the channel
    // connected as it was.
    if (g->sys != s)
        return FMOD_ERR_INVALID_PARAM;
    // The channel's unit moves from the old group's inputs to the new one's, and c->group must
    // follow, as UpdateVoices takes the group volume from it.
    Disconnect(c->group->unit, c->unit);
    Connect(g->unit, c->unit);
    c->group = g;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    KIT_CHANNEL("setDelay", delaytype, delayhi, delaylo);
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    // Joins the halves into a 64-bit clock value: high 1 and low 2 make 4294967298. The cast must
    // come before the shift, which would overflow 32 bits.
    const uint64_t at = uint64_t(delayhi) << 32 | delaylo;
    c->delay[delaytype] = at;
    // A time of 0 removes the delay.
    c->hasDelay[delaytype] = at != 0;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    KIT_CHANNEL("getDelay", delaytype, delayhi, delaylo);
    if (delaytype < FMOD_DELAYTYPE_DSPCLOCK_START || delaytype > FMOD_DELAYTYPE_DSPCLOCK_PAUSE)
        return FMOD_ERR_INVALID_PARAM;
    if (delayhi)
        *delayhi = static_cast<unsigned int>(c->delay[delaytype] >> 32);
    if (delaylo)
        *delaylo = static_cast<unsigned int>(c->delay[delaytype]);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setMute(bool mute)
{
    KIT_CHANNEL("setMute", mute);
    // The channel plays on silently, and UpdateVoices counts it as inaudible when ranking it
    // within its priority.
    c->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setPan(float pan)
{
    KIT_CHANNEL("setPan", pan);
    if (!(pan >= -1.0f && pan <= 1.0f))
        return FMOD_ERR_INVALID_PARAM;
    c->pan = pan;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setPriority(int priority)
{
    KIT_CHANNEL("setPriority", priority);
    // 0 is the most important and 256 the least, the first to turn virtual.
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    c->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_CHANNEL("setReverbProperties", prop);
    if (prop == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    c->reverb = *prop;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    KIT_CHANNEL("getReverbProperties", prop);
    return StoreOut(prop, c->reverb);
}

FMOD_RESULT FMOD::Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    KIT_CHANNEL("setPosition", position, postype);
    // Without a sound there is nothing to seek in, so only the start is accepted.
    if (c->sound == nullptr)
        return position == 0 ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    uint64_t frame = position;
    if (postype == FMOD_TIMEUNIT_MS)
        frame = uint64_t(position) * uint64_t(c->sound->rate) / 1000;
    else if (postype != FMOD_TIMEUNIT_PCM)
        return FMOD_ERR_INVALID_PARAM;
    if (frame >= c->sound->frames)
        return FMOD_ERR_INVALID_PARAM;
    c->position = double(frame);
    if (VorbisStream* st = c->sound->stream)
    {
        // The stream is shared with its filler, so it is moved under the streamer's mutex, taken
        // while the kit lock is already held.
        std::lock_guard<std::mutex> lock(st->sys->streamer.mutex);
        st->Seek(frame);
    }
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setMode(FMOD_MODE mode)
{
    KIT_CHANNEL("setMode", mode);
    // Contradictory flags are refused before anything is stored. A pair with neither flag given
    // keeps its present setting.
    if ((mode & FMOD_LOOP_NORMAL) != 0 && (mode & FMOD_LOOP_OFF) != 0)
        return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_3D) != 0 && (mode & FMOD_2D) != 0)
        return FMOD_ERR_INVALID_PARAM;
    if ((mode & FMOD_LOOP_NORMAL) != 0)
        c->mode = FMOD_LOOP_NORMAL;
    else if ((mode & FMOD_LOOP_OFF) != 0)
        c->mode = FMOD_LOOP_OFF;
    if ((mode & FMOD_3D) != 0)
        c->is3D = true;
    else if ((mode & FMOD_2D) != 0)
        c->is3D = false;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::isPlaying(bool* isplaying)
{
    KIT_CHANNEL("isPlaying", isplaying);
    // A paused channel, or one still waiting for its start delay, counts as playing.
    return StoreOut(isplaying, !c->ended);
}

FMOD_RESULT FMOD::Channel::isVirtual(bool* isvirtual)
{
    KIT_CHANNEL("isVirtual", isvirtual);
    return StoreOut(isvirtual, c->isVirtual);
}

FMOD_RESULT FMOD::Channel::setVolume(float volume)
{
    KIT_CHANNEL("setVolume", volume);
    if (!(volume >= 0.0f))
        return FMOD_ERR_INVALID_PARAM;
    // Values above 1 are accepted but capped, so a channel cannot amplify its sound.
    c->volume = std::min(volume, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setFrequency(float frequency)
{
    KIT_CHANNEL("setFrequency", frequency);
    // Infinity would make the position step infinite, so it is refused. Zero is allowed and holds
    // the sound on its current frame.
    if (!(frequency >= 0.0f) || !std::isfinite(frequency))
        return FMOD_ERR_INVALID_PARAM;
    c->frequency = frequency;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getFrequency(float* frequency)
{
    KIT_CHANNEL("getFrequency", frequency);
    return StoreOut(frequency, c->frequency);
}

FMOD_RESULT FMOD::Channel::setPaused(bool paused)
{
    KIT_CHANNEL("setPaused", paused);
    // The position is kept, so the sound resumes where it stopped. The delays are not changed
    // here.
    c->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::stop()
{
    // The macro's steps are written out because ending a channel needs its system and slot, which
    // the macro does not fetch.
    KitGuard guard;
    if (FMOD_RESULT r = Call("Channel::stop"))
        return r;
    SystemImpl* s = nullptr;
    int slot = 0;
    if (ResolveChannel(this, &s, &slot) == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    s->EndChannel(slot);
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::setUserData(void* userdata)
{
    KIT_CHANNEL("setUserData", userdata);
    c->userdata = userdata;
    return FMOD_OK;
}

FMOD_RESULT FMOD::Channel::getUserData(void** userdata)
{
    KIT_CHANNEL("getUserData", userdata);
    return StoreOut(userdata, c->userdata);
}

FMOD_RESULT FMOD::Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    KIT_CHANNEL("setCallback", callback);
    // Null turns the notifications off, as UpdateVoices tests it before calling.
    c->callback = callback;
    return FMOD_OK;
}
