#pragma once

// The audio kit: a software mixer with sounds, channels, channel groups and
// DSP units. It mixes in float, interleaved, at the software format; one
// block is the DSP buffer length and the DSP clock counts mixed frames.
//
// Signal path: a channel renders its sound (resampled by its frequency with
// linear interpolation, looped by its mode and loop points) into its channel
// unit, gains of volume and pan applied; the channel unit is an input of its
// group's unit; a group's unit scales the sum of its inputs by the group's
// volume and is the tail of the group's DSP chain, whose head feeds the unit
// of the parent group. The master group's head feeds the soundcard unit,
// whose output goes to the system's output. The system also makes a unit
// named "SFX Reverb" as the soundcard unit's second input (it passes the sum
// of its inputs; it has none until a caller connects some).
//
// Units are pulled once per block from the soundcard unit. A description
// unit's read callback gets a separate input and output buffer, the output
// zero-filled by the kit before each call; a bypassed unit passes its input
// without calling back; an inactive unit (DSP::setActive(false)) is skipped
// with its inputs and gives silence.
//
// Values that callers rely on are fixed below; every other enumerator is the
// kit's own choice, documented where it is declared.
//
// Outputs: FMOD_OUTPUTTYPE_MANUAL and FMOD_OUTPUTTYPE_NOSOUND mix only
// through AudioKitTest::Mix on the calling thread; the default (AUTODETECT)
// is the real-time null output, whose "AudioKitMixer" thread mixes a block
// each block period. Calls and the mixer share one lock; the mixer lets go
// of it while a DSP read callback runs, so a read callback may wait for a
// thread that is inside a kit call. DSP::release, DSP::remove and
// ChannelGroup::release return only after the mixer has left the unit.
// Callbacks other than DSP read callbacks run on the thread that calls the
// kit (channel END, VIRTUALVOICE, rolloff, system callbacks: from
// System::update or the call that causes them). Non-blocking loads: a
// FMOD_NONBLOCKING sound is read
// and decoded on the "AudioKitLoader" thread (through the file callbacks),
// and stays FMOD_OPENSTATE_LOADING until then; calls that need its data
// answer FMOD_ERR_NOTREADY meanwhile, and the load's error after a failed
// load (FMOD_OPENSTATE_ERROR). Ogg Vorbis (libvorbisfile) is decoded whole
// when the sound is made, except FMOD_CREATESTREAM Vorbis: its data is kept
// encoded and decoded chunk by chunk on the "AudioKitStream" thread into a
// buffer of the stream buffer size (System::setStreamBufferSize, in decoded
// float bytes); a channel that outruns it waits, silent. A stream has one
// decoder, so it plays on one channel at a time (playSound restarts it).
// A FMOD_CREATECOMPRESSEDSAMPLE Vorbis sound is kept encoded too and decoded
// by the mixer as it plays, a little ahead; like a stream it has one
// decoder and plays on one channel at a time. Other formats load whole.
//
// System::update works out, on its calling thread:
// - 3D, for channels whose sound (or Channel::setMode) has FMOD_3D, from
//   listener 0 (left-handed: right = up x forward): the distance gain is the
//   rolloff callback's answer (given the channel and the distance) when one
//   is set, else min / (min + rolloffscale * (d - min)) for d clamped to
//   [min, max]; the 3D pan is the source direction's component along right,
//   narrowed by the spread (x (1 - spread / 360)); the pan level blends both
//   with the 2D values (level 0: the 2D pan and no distance gain); doppler
//   is the frequency factor (c + vl) / (c - vs), c = 340 x distance factor,
//   vl and vs the listener's and source's speeds towards each other times
//   the doppler scale and the channel's doppler level, clamped to [0.1, 10].
// - voices: the playing channels in order of priority number (smaller
//   first), then audibility (volume x distance gain x group volumes, larger
//   first); those past the software channel count are virtual: silent, their
//   position still advancing. A change sends VIRTUALVOICE (datum 1: 1 when
//   the channel became virtual, 0 when it became real).

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- results

enum FMOD_RESULT : int
{
    FMOD_OK = 0,
    // Codes of our own (1-9, 11-35, 38-59, 61-95 not listed have a generic text).
    FMOD_ERR_BADCOMMAND = 1, // the object cannot do this (a sound bank played, a sub-sound released)
    FMOD_ERR_FILE_BAD = 2,   // a file could not be read or closed
    FMOD_ERR_FILE_COULDNOTSEEK = 3,
    FMOD_ERR_FILE_EOF = 4, // a read ended early
    FMOD_ERR_FILE_NOTFOUND = 5,
    FMOD_ERR_FORMAT = 6,        // the data is not of a format the kit decodes, or damaged
    FMOD_ERR_INITIALIZED = 7,   // the call is allowed only before System::init
    FMOD_ERR_UNINITIALIZED = 8, // the call needs System::init
    FMOD_ERR_INTERNAL = 9,
    FMOD_ERR_CHANNEL_ALLOC = 10, // fixed: no free channel
    FMOD_ERR_MEMORY = 11,
    FMOD_ERR_NOTREADY = 12,        // try again later (file data not there yet)
    FMOD_ERR_UNSUPPORTED = 13,     // a feature this kit does not have
    FMOD_ERR_DSP_CONNECTION = 14,  // the connection would make a cycle
    FMOD_ERR_TOOMANYCHANNELS = 15, // more sound channels than the maximum input channels
    FMOD_ERR_INVALID_HANDLE = 36,  // fixed: a stale or foreign handle
    FMOD_ERR_INVALID_PARAM = 37,   // fixed
    FMOD_ERR_OUTPUT_INIT = 60,     // fixed: the output device failed to start
};

// The kit's text for a result code: "No errors." for 0, a text of its own
// for every code up to 95, "Unknown error." above.
const char* FMOD_ErrorText(FMOD_RESULT result);

// ---------------------------------------------------------------- modes

typedef unsigned int FMOD_MODE;
// Fixed values.
const FMOD_MODE FMOD_LOOP_OFF = 0x1;
const FMOD_MODE FMOD_LOOP_NORMAL = 0x2;
const FMOD_MODE FMOD_3D = 0x10;
const FMOD_MODE FMOD_HARDWARE = 0x20; // accepted and recorded; mixed in software
const FMOD_MODE FMOD_SOFTWARE = 0x40;
const FMOD_MODE FMOD_CREATESTREAM = 0x80; // Vorbis decodes while playing; other formats load whole
const FMOD_MODE FMOD_CREATESAMPLE = 0x100;
const FMOD_MODE FMOD_CREATECOMPRESSEDSAMPLE = 0x200; // Vorbis decodes while mixing; other formats load whole
const FMOD_MODE FMOD_OPENRAW = 0x1000;               // headerless PCM described by the creation info
const FMOD_MODE FMOD_ACCURATETIME = 0x4000;          // accepted and recorded
const FMOD_MODE FMOD_MPEGSEARCH = 0x8000;            // accepted and recorded
const FMOD_MODE FMOD_NONBLOCKING = 0x10000;
const FMOD_MODE FMOD_IGNORETAGS = 0x2000000; // accepted and recorded
// Our own values.
const FMOD_MODE FMOD_DEFAULT = 0;
const FMOD_MODE FMOD_2D = 0x00100000;         // not 3D (the default)
const FMOD_MODE FMOD_OPENMEMORY = 0x00200000; // the name argument points at the data; length in the creation info

// ---------------------------------------------------------------- small types

enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,    // no suggestion: the kit looks at the data
    FMOD_SOUND_TYPE_SOUNDBANK = 8,  // our sound bank format (see SoundWriters.h)
    FMOD_SOUND_TYPE_IT = 10,        // not decoded: FMOD_ERR_FORMAT
    FMOD_SOUND_TYPE_MOD = 12,       // not decoded
    FMOD_SOUND_TYPE_MPEG = 13,      // not decoded
    FMOD_SOUND_TYPE_OGGVORBIS = 14, // decoded whole, to float
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17, // not decoded
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21, // not decoded
};

// Sample formats; 0 is fixed, the others are ours.
enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1, // unsigned, 128 is silence (as in WAV)
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
};

// Time units; our own values.
enum FMOD_TIMEUNIT : unsigned int
{
    FMOD_TIMEUNIT_MS = 1,
    FMOD_TIMEUNIT_PCM = 2,
    FMOD_TIMEUNIT_PCMBYTES = 4,
    FMOD_TIMEUNIT_RAWBYTES = 8,
};

// Open states; our own values.
enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
};

// Speaker modes 1-7 (2 fixed); the output channel count each gives.
enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_MONO = 1,          // 1 channel
    FMOD_SPEAKERMODE_STEREO = 2,        // 2
    FMOD_SPEAKERMODE_QUAD = 3,          // 4
    FMOD_SPEAKERMODE_SURROUND = 4,      // 5
    FMOD_SPEAKERMODE_5POINT1 = 5,       // 6
    FMOD_SPEAKERMODE_7POINT1 = 6,       // 8
    FMOD_SPEAKERMODE_STEREO_MATRIX = 7, // 2: stereo carrying a matrixed surround mix
};

// Output types; our own values.
enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0, // the real-time null output: the "AudioKitMixer" thread mixes a block
                                    // each block period into a ring (AudioKitTest::RecentOutput)
    FMOD_OUTPUTTYPE_NOSOUND = 1,    // no output: mixes only through AudioKitTest::Mix
    FMOD_OUTPUTTYPE_MANUAL = 2,     // no thread: AudioKitTest::Mix mixes on the calling thread
    FMOD_OUTPUTTYPE_SDL = 3,        // SDL2's audio device, mixed on its callback thread (also into the ring);
                                    // init answers FMOD_ERR_OUTPUT_INIT without SDL2 or a device
};

typedef unsigned int FMOD_INITFLAGS;
const FMOD_INITFLAGS FMOD_INIT_NORMAL = 0; // our own value; flags are recorded, none changes anything

// Driver capability bits; our own values.
typedef unsigned int FMOD_CAPS;
const FMOD_CAPS FMOD_CAPS_NONE = 0;
const FMOD_CAPS FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x1;
const FMOD_CAPS FMOD_CAPS_OUTPUT_FORMAT_PCM16 = 0x2;

// Resamplers; our own values. Both mix with linear interpolation for now.
enum FMOD_DSP_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
};

// Built-in unit types; our own values. Only the mixer (a unit that passes
// the sum of its inputs) is built in; the others give FMOD_ERR_UNSUPPORTED.
enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
};

// DSP-clock delays (fixed values): the channel starts, ends (as a natural
// end) or pauses on that frame of the DSP clock.
enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,          // from System::update after a natural end, from inside Channel::stop
    FMOD_CHANNEL_CALLBACKTYPE_VIRTUALVOICE = 1, // from System::update when it became virtual or real
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0, // from System::update after the driver list changed
    // Type 7, on the thread that calls System::createSound: once before the
    // sound is made (datum 1 the name, datum 2 null) and once after a sound
    // was made (datum 1 the name, datum 2 the FMOD::Sound*). The answer is
    // not used.
    FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE = 7,
};

// Memory types: the low 16 bits of the allocation callbacks' type argument.
typedef unsigned int FMOD_MEMORY_TYPE;
const FMOD_MEMORY_TYPE FMOD_MEMORY_NORMAL = 0;        // objects and lists
const FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_FILE = 1;   // fixed: stream file buffers
const FMOD_MEMORY_TYPE FMOD_MEMORY_STREAM_DECODE = 2; // fixed: stream decode buffers
const FMOD_MEMORY_TYPE FMOD_MEMORY_SAMPLEDATA = 4;    // fixed: sample data
const FMOD_MEMORY_TYPE FMOD_MEMORY_DSP_BUFFER = 8;    // fixed: DSP unit buffers
const FMOD_MEMORY_TYPE FMOD_MEMORY_ALL = 0xFFFFFFFF;

typedef unsigned int FMOD_DEBUGLEVEL;

// The channel index that asks for any free channel.
typedef int FMOD_CHANNELINDEX;
const FMOD_CHANNELINDEX FMOD_CHANNEL_FREE = -1;

struct FMOD_VECTOR
{
    float x;
    float y;
    float z;
};

struct FMOD_GUID
{
    unsigned int data1;
    unsigned short data2;
    unsigned short data3;
    unsigned char data4[8];
};
static_assert(sizeof(FMOD_GUID) == 16);

// A channel's reverb send, stored and given back; the reverb unit does not
// read it yet. Levels in millibels.
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
};

// The iOS extra driver data of System::init, recorded for tests
// (AudioKitTest::DriverData). Session categories: 1 ambient, 2 solo
// ambient, 4 play and record.
struct FMOD_IOS_DRIVERDATA
{
    int sessioncategory;
    bool forcespeakeroutput;
    bool sessionmixwithothers;
};

// C views of the objects: an FMOD_CHANNEL* is the FMOD::Channel* handle, an
// FMOD_SYSTEM* the FMOD::System*, an FMOD_DSP* the FMOD::DSP*.
struct FMOD_CHANNEL;
struct FMOD_SYSTEM;
struct FMOD_DSP;
struct FMOD_ASYNCREADINFO;

// ---------------------------------------------------------------- callbacks

typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type, const char* sourcestr);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type,
                                             const char* sourcestr);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type, const char* sourcestr);

// File access. open gives the file size, a handle and a user datum that the
// other three receive. A read may answer FMOD_ERR_FILE_EOF with the bytes it
// read; FMOD_ERR_NOTREADY from open or read is retried later.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                              void** userdata);
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes,
                                              unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
// Accepted and recorded; the kit reads through the blocking callbacks.
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(FMOD_ASYNCREADINFO* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD_SYSTEM* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1,
                                            void* commanddata2);
typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1,
                                             void* commanddata2);
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

// ---------------------------------------------------------------- creation info

// Extended sound creation info (216 bytes, cbsize 216). Fields not given
// are 0.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;                         // 0: sizeof, 216
    unsigned int length;                // 4: bytes of the file slice or memory block; 0 = to the end
    unsigned int fileoffset;            // 8: where the data starts in the file
    int numchannels;                    // 12: FMOD_OPENRAW
    int defaultfrequency;               // 16: FMOD_OPENRAW
    FMOD_SOUND_FORMAT format;           // 20: FMOD_OPENRAW
    unsigned int decodebuffersize;      // 24: recorded
    int initialsubsound;                // 28: recorded
    int numsubsounds;                   // 32: recorded
    FMOD_SOUND_TYPE suggestedsoundtype; // 36: the type the data must have; 0 = any
    FMOD_FILE_OPENCALLBACK useropen;    // 40: file access for this sound only,
    FMOD_FILE_CLOSECALLBACK userclose;  // 48:   used when all four are set
    FMOD_FILE_READCALLBACK userread;    // 56
    FMOD_FILE_SEEKCALLBACK userseek;    // 64
    void* userdata;                     // 72: the sound's user data
    unsigned char reserved[136];        // 80: 0
};
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216);
static_assert(offsetof(FMOD_CREATESOUNDEXINFO, suggestedsoundtype) == 36);
static_assert(offsetof(FMOD_CREATESOUNDEXINFO, useropen) == 40);
static_assert(offsetof(FMOD_CREATESOUNDEXINFO, userdata) == 72);

// ---------------------------------------------------------------- DSP descriptions

// What a unit's callbacks receive: the unit and its plug-in datum.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance; // the FMOD::DSP*
    void* plugindata;
    unsigned char reserved[16];
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* state);
// in and out are separate buffers of length frames x channels floats,
// interleaved; out is zero-filled before the call. Both channel counts are
// the output channel count.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer,
                                             unsigned int length, int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* state, unsigned int position);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* state, int index, float* value, char* valuestr);

// A parameter description (56 bytes).
struct FMOD_DSP_PARAMETERDESC
{
    float min;               // 0
    float max;               // 4
    float defaultval;        // 8
    char name[16];           // 12
    char label[16];          // 28
    const char* description; // 48
};
static_assert(sizeof(FMOD_DSP_PARAMETERDESC) == 56);

// A unit description (136 bytes). System::createDSP copies it; the unit's
// user data starts as userdata. The create callback runs inside createDSP,
// the release callback inside DSP::release.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];                            // 0
    unsigned int version;                     // 32
    int channels;                             // 36: recorded
    FMOD_DSP_CREATECALLBACK create;           // 40
    FMOD_DSP_RELEASECALLBACK release;         // 48
    FMOD_DSP_RESETCALLBACK reset;             // 56
    FMOD_DSP_READCALLBACK read;               // 64
    FMOD_DSP_SETPOSITIONCALLBACK setposition; // 72
    int numparameters;                        // 80
    FMOD_DSP_PARAMETERDESC* paramdesc;        // 88
    FMOD_DSP_SETPARAMCALLBACK setparameter;   // 96
    FMOD_DSP_GETPARAMCALLBACK getparameter;   // 104
    void* reserved;                           // 112
    void* userdata;                           // 120
    void* reserved2;                          // 128
};
static_assert(sizeof(FMOD_DSP_DESCRIPTION) == 136);
static_assert(offsetof(FMOD_DSP_DESCRIPTION, read) == 64);
static_assert(offsetof(FMOD_DSP_DESCRIPTION, userdata) == 120);

// ---------------------------------------------------------------- objects

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection; // never made: connection outputs are set to null

// Allocation callbacks for every allocation of the kit whose type bit is in
// memtypeflags; normal allocations (type 0) use them when memtypeflags is
// FMOD_MEMORY_ALL. All null: the C heap. Only before the first System_Create
// or after the last System::release; a memory pool is not supported.
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc,
                              FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree,
                              FMOD_MEMORY_TYPE memtypeflags);
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level); // recorded
FMOD_RESULT System_Create(System** system);

// Version of this kit (our own number).
const unsigned int kVersion = 0x00010000;

// Defaults: 48000 Hz, PCM16 output, output channels from the speaker mode
// (stereo), 6 maximum input channels, linear resampler; DSP buffer 1024
// frames x 4; 64 software channels; one driver.
class System
{
public:
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose,
                              FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek,
                              FMOD_FILE_ASYNCREADCALLBACK userasyncread, FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel,
                              int blockalign);
    FMOD_RESULT getVersion(unsigned int* version);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate,
                              FMOD_SPEAKERMODE* controlpanelspeakermode);
    // Before init: output, speaker mode, DSP buffer size, software format,
    // software channels, stream buffer size (FMOD_ERR_INITIALIZED after).
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers); // 1-8192 frames, 1-16 buffers
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels,
                                  int* maxinputchannels, FMOD_DSP_RESAMPLER* resamplemethod, int* bits);
    // Rate 8000-192000; format PCM16 or PCMFLOAT; 0 output channels = from
    // the speaker mode, else 1-8; maximum input channels 1-8.
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                  FMOD_DSP_RESAMPLER resamplemethod);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels); // real voices, 0-4095
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype); // recorded
    // 1-4095 channels; extradriverdata null or an FMOD_IOS_DRIVERDATA.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup); // a child of the master group
    // name_or_data: a file name, or with FMOD_OPENMEMORY the data
    // (exinfo->length bytes). The data is read whole through the file
    // callbacks (exinfo's, else setFileSystem's, else the C library).
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    // FMOD_CHANNEL_FREE or a channel index below init's count (which stops
    // the channel there first).
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    // The unit becomes the channel's source (not resampled).
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel,
                                        const FMOD_VECTOR* forward, const FMOD_VECTOR* up);
    // Delivers channel ends and device-list changes, then works out 3D and
    // voices (see above), on the calling thread.
    FMOD_RESULT update();
    // Stops every channel (END from inside), releases every sound, group and
    // unit; the object stays and can init again with its settings.
    FMOD_RESULT close();
    FMOD_RESULT release();

protected:
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    FMOD_RESULT setUserData(void* userdata);
    // PCM frames; the end frame is the last one played (inclusive).
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend,
                              FMOD_TIMEUNIT loopendtype);
    // Stops the channels playing it (END from inside); a bank releases its
    // sub-sounds with it; a sub-sound alone gives FMOD_ERR_BADCOMMAND. A
    // queued non-blocking load is dropped, a running one waited for.
    FMOD_RESULT release();

protected:
    Sound() = default;
    ~Sound() = default;
};

// A channel pointer is a handle: once the channel has ended, every call on
// it gives FMOD_ERR_INVALID_HANDLE.
class Channel
{
public:
    // 3D values (see System::update above). Starting values: position and
    // velocity 0, doppler level 1 (0-5), distances 1 and 10000, pan level 1
    // (0-1), spread 0 (0-360 degrees).
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT set3DDopplerLevel(float level);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setMute(bool mute);
    // -1 left to 1 right. A mono sound pans by the constant-power law
    // (left cos(a), right sin(a), a = (pan + 1) * pi / 4; centre: 0.7071
    // each); a stereo sound by balance (the far side scaled by 1 - |pan|).
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority); // 0-256; the larger number yields its voice first (128 to start)
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype); // PCM or MS
    FMOD_RESULT setMode(FMOD_MODE mode);                                   // the loop bits and FMOD_3D / FMOD_2D act
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT setVolume(float volume);       // 0-1
    FMOD_RESULT setFrequency(float frequency); // Hz, >= 0; starts as the sound's rate
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT stop();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);

private:
    Channel() = delete;
};

class ChannelGroup
{
public:
    FMOD_RESULT addGroup(ChannelGroup* group); // moves group under this one
    // Puts the unit at the head of the group's chain (between the old head
    // and what it fed). A unit that feeds something leaves its place first
    // (as DSP::remove); the inputs of one that feeds nothing stay.
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getParentGroup(ChannelGroup** group); // null for the master group
    FMOD_RESULT setVolume(float volume);
    // Its channels and child groups move to the master group; the units of
    // its chain are disconnected (they stay). The master group is refused.
    FMOD_RESULT release();

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class DSP
{
public:
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getNumInputs(int* numinputs);
    // name: at least 32 bytes. Units of groups carry the group's name, the
    // soundcard unit "Soundcard", the reverb unit "SFX Reverb", a channel's
    // unit "Channel".
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection); // FMOD_ERR_DSP_CONNECTION for a cycle
    // Leaves the graph, joining its inputs to its outputs; a group whose
    // head it was gets its next unit as head.
    FMOD_RESULT remove();
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT setActive(bool active);
    // Removes the unit, stops a channel it is the source of, runs the
    // release callback and frees it. The kit's own units are refused.
    FMOD_RESULT release();

protected:
    DSP() = default;
    ~DSP() = default;
};
} // namespace FMOD
