#pragma once

// The procedural-material kit: a linker that combines graph packages into
// linked data, and an engine that renders the outputs of linked data into
// RGBA8 pixel chains. Every operation returns kKitOk on success.
//
// Packages ("KPK1", little-endian) hold graphs; a graph has a name, inputs
// {uid, kit type, name, four default floats} and outputs {uid, generator,
// four argument input uids}. Kit types: 0-3 float with 1-4 components, 4
// integer, 5 image, 8-10 integer with 2-4 components. The inputs named
// "$outputsize" (log2 width and height, 0-11), "$randomseed" and "$time"
// steer every output of their graph.
//
// Generators, for pixel (x, y) of w x h; a colour whose input has fewer than
// four components has 0 in the missing ones and alpha 1:
//   0 uniform   colour of input a
//   1 checker   n = max(1, input b) cells; ((x*n/w + y*n/h) & 1) ? c : a
//   2 gradient  a + (c - a)(x + 0.5)/w
//   3 noise     bytes 0, 1, 2 of a hash of x, y, the seed and floor(time*60)
//   4 image     nearest sample of image input a (RGBA8, rows top first)

#include <cstddef>
#include <cstdint>

enum KitResult : int
{
    kKitOk = 0,
    kKitBadArgument = 1,
    kKitUnknownItem = 2,
    kKitUnsupportedFormat = 3,
    kKitBadData = 4,
    kKitOutOfMemory = 5,
    kKitNothingSelected = 6,
};

enum KitGenerator : uint32_t
{
    kKitUniform = 0,
    kKitChecker = 1,
    kKitGradient = 2,
    kKitNoise = 3,
    kKitImage = 4,
};

// Input kit type of an image input.
const uint32_t kKitImageInput = 5;
// Linker context version this kit speaks.
const uint32_t kKitLinkerVersion = 0x10001;
// Callback id of the UID-collision callback.
const int kKitUidCollisionCallbackId = 4;
// Push options.
const int kKitPushValue = 0;
const int kKitPushHint = 2048;
const int kKitPushOutputs = 2;
const int kKitPushOutputsHint = 2050;
// Selection modes.
const int kKitSelectClear = 2;
const int kKitSelectOne = 1;
// Output format codes; only RGBA8 is produced.
const int kKitFormatRGBA8 = 0;
// First UID of outputs made by KitLinkerSetOutputFormat.
const uint32_t kKitOverrideUidBase = 0x40000000;
// UID offset of the k-th push of one graph into one linker handle.
const uint32_t kKitRenameStep = 0x00100000;
// Size of the resource record KitSwitchResources takes.
const size_t kKitResourceRecordSize = 112;

struct KitContext;
struct KitHandle;
struct KitLinkerContext;
struct KitLinkerHandle;

struct SubstanceInputDesc
{
    uint32_t uid;
    uint32_t type;
    float defaults[4];
};

// An image pushed to, or handed back for, an image input: RGBA8 rows.
struct KitImageDesc
{
    uint32_t width;
    uint32_t height;
    const uint8_t* pixels;
};

// One finished output. `mipCount` 0 means a full chain of 2x2 averages.
struct KitOutputResult
{
    uint32_t uid;
    void* pixels;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t mipCount;
};

struct KitCallbacks
{
    void* user;
    // Allocates the pixels of each result; the receiver of the result owns them.
    void* (*malloc)(void* user, size_t size, size_t alignment);
    // Called synchronously from KitStartComputation for every finished output.
    void (*output)(void* user, KitHandle* handle, const KitOutputResult& result);
    // Asked for an image input that was not pushed; returns false when there is none.
    bool (*textureInput)(void* user, KitHandle* handle, uint32_t inputUid, KitImageDesc& image);
};

// Kind 0 an output, 1 an input.
typedef void (*KitUidCollisionCallback)(unsigned int kind, uint32_t oldUid, uint32_t newUid);

// Channel table entry of an output override.
struct KitChannel
{
    int32_t sourceUid;
    int32_t sourceChannel;
    float rangeLow;
    float rangeHigh;
};

struct KitChannelTable
{
    KitChannel channels[4];
    int32_t rangesUsed;
};

// Context and engine handles.
int KitContextInit(KitContext** context, const KitCallbacks& callbacks);
void KitContextRelease(KitContext* context);
int substanceHandleInit(KitHandle** handle, KitContext* context, const void* linkedData, size_t size, int reserved);
int KitGetInputDesc(KitHandle* handle, uint32_t index, SubstanceInputDesc* desc);
int KitPushInput(KitHandle* handle, int option, uint32_t index, int type, const void* value, int reserved);
int KitPushOutputs(KitHandle* handle, int option, const uint32_t* uids, uint32_t count, int reserved);
int KitStartComputation(KitHandle* handle, int reserved);
int KitFlush(KitHandle* handle);
int KitSwitchResources(KitHandle* handle, int reserved, const void* record, const void* none, int reserved2);
int KitReleaseHandle(KitHandle* handle);

// Linker.
int KitLinkerContextInit(KitLinkerContext** context, uint32_t version, int reserved);
int KitLinkerSetCallback(KitLinkerContext* context, int id, KitUidCollisionCallback callback);
int KitLinkerHandleInit(KitLinkerHandle** handle, KitLinkerContext* context);
int substanceLinkerHandlePushAssemblyMemory(KitLinkerHandle* handle, const void* assembly, size_t size);
int KitLinkerSetOutputFormat(KitLinkerHandle* handle, uint32_t* newUid, int format, int mipSetting, int reserved,
                             const KitChannelTable& table);
int KitLinkerSetConstant(KitLinkerHandle* handle, uint32_t inputUid, const int32_t* value);
int substanceLinkerHandleSelectOutputs(KitLinkerHandle* handle, int mode, uint32_t uid);
int substanceLinkerHandleLink(KitLinkerHandle* handle, const void** data, size_t* size);
int KitLinkerHandleRelease(KitLinkerHandle* handle);
int KitLinkerContextRelease(KitLinkerContext* context);

namespace kit
{
// What the last KitSwitchResources handed over (zeroes before any), and the
// number of hints pushed since the handle was made.
const uint8_t* ResourceRecord(const KitHandle* handle);
uint32_t HintCount(const KitHandle* handle);
} // namespace kit
