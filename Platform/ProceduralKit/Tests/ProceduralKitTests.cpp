/*
 * The tests build small packages in memory, link them, render them, and compare the delivered
 * pixels byte for byte with values worked out here. Data runs from PackageWriter through Linker
 * into a byte vector, from there into an engine handle, and back through Engine's callbacks, which
 * store each result by UID. Render chains these steps for the plain cases; tests of overrides,
 * selection, constants and renaming drive the linker and the handle themselves. The collision list
 * is static, because that callback has no user pointer, so Linker objects share it and each new
 * one empties it.
 */
#include "Platform/ProceduralKit/PackageWriter.h"
#include "Platform/ProceduralKit/ProceduralKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

namespace
{
using Pixel = std::array<uint8_t, 4>;

// A private copy of one result. The bytes hold the RGBA8 levels back to back, largest first, so a
// test can read them after the handle is gone.
struct Output
{
    uint16_t width, height;
    uint8_t mipCount;
    std::vector<uint8_t> bytes;
};

// A kit context whose results land in a map by UID.
struct Engine
{
    Engine()
    {
        KitCallbacks cb = {};
        cb.user = this;
        // The alignment argument is dropped. The block comes from std::malloc because the output
        // callback below hands it to std::free.
        cb.malloc = [](void*, size_t size, size_t) { return std::malloc(size); };
        cb.output = [](void* user, KitHandle*, const KitOutputResult& r)
        {
            Engine* e = static_cast<Engine*>(user);
            size_t bytes = 0;
            // Adds up the levels to learn how many bytes to copy. A 4x4 result with mipCount 0
            // takes 64 + 16 + 4 = 84 bytes; mipCount 1 stops after the first 64. The clamp to 1
            // lets a chain that is not square go on, as in 4x1, 2x1, 1x1.
            for (uint32_t w = r.width, h = r.height;; w = std::max(1u, w / 2), h = std::max(1u, h / 2))
            {
                bytes += size_t(w) * h * 4;
                if (r.mipCount == 1 || (w == 1 && h == 1))
                    break;
            }
            const uint8_t* p = static_cast<const uint8_t*>(r.pixels);
            // The copy has to come before the free below: the receiver owns the pixels, and
            // nothing else keeps them.
            e->outputs[r.uid] = Output{r.width, r.height, r.mipCount, std::vector<uint8_t>(p, p + bytes)};
            std::free(r.pixels);
        };
        cb.textureInput = [](void* user, KitHandle*, uint32_t uid, KitImageDesc& image)
        {
            Engine* e = static_cast<Engine*>(user);
            // Logged before the check, so a request that is refused still counts.
            e->asked.push_back(uid);
            if (!e->served.pixels)
                return false;
            // Only the pointer is handed over, so the served pixels must outlive the computation;
            // kImage has static storage.
            image = e->served;
            return true;
        };
        // EXPECT and not ASSERT, since a fatal assertion returns from the function and cannot be
        // used in a constructor.
        EXPECT_EQ(kKitOk, KitContextInit(&context, cb));
    }
    ~Engine() { KitContextRelease(context); }

    KitContext* context = nullptr;
    // Ordered by UID, so walking it gives ascending UIDs whatever order the engine finished them
    // in.
    std::map<uint32_t, Output> outputs;
    std::vector<uint32_t> asked;
    // Null pixels mean there is no image to serve, and the callback then answers false.
    KitImageDesc served = {};
};

struct Linker
{
    Linker()
    {
        EXPECT_EQ(kKitOk, KitLinkerContextInit(&context, kKitLinkerVersion, 27));
        // Set before the handle exists and before the first push, so no collision can go
        // unrecorded.
        EXPECT_EQ(kKitOk, KitLinkerSetCallback(context, kKitUidCollisionCallbackId, &Linker::OnCollision));
        EXPECT_EQ(kKitOk, KitLinkerHandleInit(&handle, context));
        // Drops what an earlier test left in the shared list.
        collisions.clear();
    }
    ~Linker()
    {
        // The handle was made from the context, so it goes first.
        KitLinkerHandleRelease(handle);
        KitLinkerContextRelease(context);
    }
    int Push(const std::vector<uint8_t>& package)
    {
        return substanceLinkerHandlePushAssemblyMemory(handle, package.data(), package.size());
    }
    std::vector<uint8_t> Link()
    {
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(kKitOk, substanceLinkerHandleLink(handle, &data, &size));
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Copied so that the linked data does not depend on a buffer the linker holds. If linking
        // failed, the pointer is null and the size 0, which gives an empty vector.
        return std::vector<uint8_t>(p, p + size);
    }
    // Static because the callback type is a plain function pointer; a member function would need
    // an object.
    static void OnCollision(unsigned kind, uint32_t oldUid, uint32_t newUid)
    {
        collisions.push_back({kind, oldUid, newUid});
    }

    KitLinkerContext* context = nullptr;
    KitLinkerHandle* handle = nullptr;
    // Each element is {kind, old UID, new UID}, with kind 0 for an output and 1 for an input.
    static std::vector<std::array<uint32_t, 3>> collisions;
};
std::vector<std::array<uint32_t, 3>> Linker::collisions;

// Links the package whole, makes a handle and renders the given outputs.
std::map<uint32_t, Output> Render(Engine& e, const std::vector<uint8_t>& package, std::vector<uint32_t> uids,
                                  const std::function<void(KitHandle*)>& push = nullptr)
{
    Linker l;
    EXPECT_EQ(kKitOk, l.Push(package));
    std::vector<uint8_t> linked = l.Link();
    KitHandle* h = nullptr;
    EXPECT_EQ(kKitOk, substanceHandleInit(&h, e.context, linked.data(), linked.size(), 0));
    // The EXPECT above does not stop the function, so a failed init must leave here before the
    // null handle is used.
    if (!h)
        return {};
    // Input values go in before the outputs are requested and computed.
    if (push)
        push(h);
    EXPECT_EQ(kKitOk, KitPushOutputs(h, kKitPushOutputs, uids.data(), uint32_t(uids.size()), 0));
    EXPECT_EQ(kKitOk, KitStartComputation(h, 0));
    KitFlush(h);
    KitReleaseHandle(h);
    // Returns all that the Engine has gathered, earlier renders included, so callers use a fresh
    // Engine for each render.
    return e.outputs;
}

Pixel At(const Output& o, uint32_t x, uint32_t y)
{
    // Reads the top level only, in rows of o.width pixels: in a 4 wide result, (2, 1) starts at
    // byte (1 * 4 + 2) * 4 = 24.
    const uint8_t* p = &o.bytes[(y * o.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The mixing step of the noise hash, written out here so that the expected bytes are computed by
// the test itself. Unsigned products wrap modulo 2^32, which the result depends on.
uint32_t Fmix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    return h ^ (h >> 16);
}

// A 2x2 image whose sixteen bytes all differ, so a swapped row, column or channel shows up. Alpha
// is never 255, so a lost alpha shows too.
const uint8_t kImage[2 * 2 * 4] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};

TEST(ProceduralKit, GeneratorsGiveExactPixels)
{
    const Pixel red = {255, 0, 0, 255}, blue = {0, 0, 255, 255};
    struct Case
    {
        const char* name;
        uint32_t generator;
        int log2;
        std::function<Pixel(uint32_t x, uint32_t y, uint32_t w)> expected;
    };
    // The uniform colour is 0.2, 0.4, 0.6, 0.8 times 255, which is 51, 102, 153, 204. The checker
    // has 2 cells a side, so x * 2 / 4 becomes x / 2 at width 4 and x * 2 / 8 becomes x / 4 at
    // width 8.
    const Case cases[] = {
        {"uniform", kKitUniform, 2, [](uint32_t, uint32_t, uint32_t) { return Pixel{51, 102, 153, 204}; }},
        {"checker 4", kKitChecker, 2, [&](uint32_t x, uint32_t y, uint32_t) { return ((x / 2 + y / 2) & 1) ? blue : red; }},
        {"checker 8", kKitChecker, 3, [&](uint32_t x, uint32_t y, uint32_t) { return ((x / 4 + y / 4) & 1) ? blue : red; }},
        {"gradient 4", kKitGradient, 2,
         [](uint32_t x, uint32_t, uint32_t) {
             // Blue at the pixel centres: 0.125 * 255 = 31.875 gives 32, 0.375 gives 96, 0.625
             // gives 159 and 0.875 gives 223. Red runs the other way, and no value falls on a
             // half, so 255 - v is exact.
             const uint8_t v[] = {32, 96, 159, 223};
             return Pixel{uint8_t(255 - v[x]), 0, v[x], 255};
         }},
        {"gradient 8", kKitGradient, 3,
         [](uint32_t x, uint32_t, uint32_t) {
             // Adding 0.5 and taking the floor rounds to nearest: x = 0 gives 0.0625 * 255 =
             // 15.94, so 16, and red gives 239.06, so 239.
             uint8_t v = uint8_t(std::floor((x + 0.5f) / 8 * 255 + 0.5f));
             return Pixel{uint8_t(std::floor((1 - (x + 0.5f) / 8) * 255 + 0.5f)), 0, v, 255};
         }},
        {"noise 4", kKitNoise, 2,
         [](uint32_t x, uint32_t y, uint32_t) {
             // seed 7, time 0.5: floor(30) = 30
             uint32_t h = Fmix(x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ 7u * 0xC2B2AE3Du ^ 30u);
             // The casts keep the low eight bits, so red is bits 0-7 of the hash, green 8-15 and
             // blue 16-23; the top byte is not used.
             return Pixel{uint8_t(h), uint8_t(h >> 8), uint8_t(h >> 16), 255};
         }},
        {"image 4", kKitImage, 2,
         [](uint32_t x, uint32_t y, uint32_t) {
             // Each source pixel covers a 2x2 block. Pixel (3, 1) reads source pixel 0 * 2 + 1,
             // which is {50, 60, 70, 80}.
             const uint8_t* p = &kImage[((y / 2) * 2 + x / 2) * 4];
             return Pixel{p[0], p[1], p[2], p[3]};
         }},
        {"image 8", kKitImage, 3,
         [](uint32_t x, uint32_t y, uint32_t) {
             const uint8_t* p = &kImage[((y / 4) * 2 + x / 4) * 4];
             return Pixel{p[0], p[1], p[2], p[3]};
         }},
    };
    for (const Case& c : cases)
    {
        // Names the case in a failure message, since all cases fail on the same source lines.
        SCOPED_TRACE(c.name);
        kit::PackageWriter w;
        w.AddGraph("g");
        // Kit type 2 has three components, so the checker and gradient colours get alpha 1, which
        // is the 255 in the expected pixels.
        w.AddInput(1, 2, "red", 1, 0, 0);
        w.AddInput(2, 4, "cells", 2);
        w.AddInput(3, 2, "blue", 0, 0, 1);
        w.AddInput(4, 3, "colour", 0.2f, 0.4f, 0.6f, 0.8f);
        w.AddInput(5, kKitImageInput, "image");
        w.AddInput(6, 8, "$outputsize", float(c.log2), float(c.log2));
        w.AddInput(7, 4, "$randomseed", 7);
        w.AddInput(8, 0, "$time", 0.5f);
        // Picks argument a: the four-component colour for uniform, the image for image, red for
        // the rest. Arguments b and c are the same in every case, and a generator that has no use
        // for them ignores them.
        uint32_t a = c.generator == kKitUniform ? 4 : c.generator == kKitImage ? 5 : 1;
        w.AddOutput(100, c.generator, a, 2, 3);
        Engine e;
        auto out = Render(e, w.Bytes(), {100},
                          [](KitHandle* h)
                          {
                              // Inputs are pushed by position, not by UID: the image has UID 5 but
                              // was added fifth, so its index is 4.
                              KitImageDesc image = {2, 2, kImage};
                              EXPECT_EQ(kKitOk, KitPushInput(h, kKitPushValue, 4, kKitImageInput, &image, 0));
                          });
        // Has to be fatal: out[100] would insert an empty Output for a missing key, and reading
        // pixels from it would run past its bytes.
        ASSERT_EQ(1u, out.count(100));
        const Output& o = out[100];
        uint32_t size = 1u << c.log2;
        ASSERT_EQ(size, o.width);
        ASSERT_EQ(size, o.height);
        EXPECT_EQ(1, o.mipCount);
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x)
                ASSERT_EQ(c.expected(x, y, size), At(o, x, y)) << x << "," << y;
    }
}

TEST(ProceduralKit, ImageInputNotPushedIsAskedForOncePerRequest)
{
    kit::PackageWriter w;
    w.AddInput(5, kKitImageInput, "image");
    // A log2 size of 1 gives a 2x2 output, so output and source pixels match one to one.
    w.AddInput(6, 8, "$outputsize", 1, 1);
    w.AddOutput(100, kKitImage, 5);
    w.AddOutput(101, kKitImage, 5);
    Engine e;
    e.served = {2, 2, kImage};
    auto out = Render(e, w.Bytes(), {100, 101});
    // Both outputs read input 5, yet the list must hold a single entry: the image is fetched once
    // for the whole request.
    EXPECT_EQ(std::vector<uint32_t>{5}, e.asked);
    EXPECT_EQ((Pixel{130, 140, 150, 160}), At(out[101], 1, 1));
}

TEST(ProceduralKit, OverrideShufflesChannelsAndBuildsTheMipChain)
{
    kit::PackageWriter w;
    w.AddInput(1, 2, "red", 1, 0, 0);
    w.AddInput(2, 4, "cells", 2);
    w.AddInput(3, 2, "blue", 0, 0, 1);
    w.AddInput(6, 8, "$outputsize", 2, 2);
    w.AddOutput(100, kKitChecker, 1, 2, 3);
    Linker l;
    ASSERT_EQ(kKitOk, l.Push(w.Bytes()));
    // Blue into red, red inverted into green through the range, alpha kept.
    KitChannelTable table = {{{100, 2, 0, 1}, {100, 0, 1, 0}, {100, 1, 0, 1}, {100, 3, 0, 1}}, 1};
    uint32_t full = 0, single = 0;
    // The two overrides differ only in the mip setting: 0 asks for the full chain, 1 for the top
    // level alone. Their UIDs count up from the base in call order.
    ASSERT_EQ(kKitOk, KitLinkerSetOutputFormat(l.handle, &full, kKitFormatRGBA8, 0, 2, table));
    ASSERT_EQ(kKitOk, KitLinkerSetOutputFormat(l.handle, &single, kKitFormatRGBA8, 1, 2, table));
    EXPECT_EQ(kKitOverrideUidBase, full);
    EXPECT_EQ(kKitOverrideUidBase + 1, single);
    uint32_t unused = 0;
    // Refused formats, tried on a handle that already has two good overrides; the link below still
    // has to deliver those.
    for (int format : {1, 7, 11, 17})
        EXPECT_EQ(kKitUnsupportedFormat, KitLinkerSetOutputFormat(l.handle, &unused, format, 0, 2, table));

    // Nothing was selected or cleared, so the link takes every output, overrides included.
    std::vector<uint8_t> linked = l.Link();
    Engine e;
    KitHandle* h = nullptr;
    ASSERT_EQ(kKitOk, substanceHandleInit(&h, e.context, linked.data(), linked.size(), 0));
    uint32_t uids[] = {single, full};
    ASSERT_EQ(kKitOk, KitPushOutputs(h, kKitPushOutputs, uids, 2, 0));
    ASSERT_EQ(kKitOk, KitStartComputation(h, 0));
    KitReleaseHandle(h);

    // Red (1, 0, 0, 1) through the table: red takes blue, 0; green takes red over the range 1..0,
    // so 0; blue takes green, 0. Blue (0, 0, 1, 1) gives red 1, green 1 and blue 0.
    const Pixel fromRed = {0, 0, 0, 255}, fromBlue = {255, 255, 0, 255};
    const Output& o = e.outputs[full];
    EXPECT_EQ(0, o.mipCount);
    ASSERT_EQ((4 * 4 + 2 * 2 + 1) * 4u, o.bytes.size());
    EXPECT_EQ(fromRed, At(o, 0, 0));
    EXPECT_EQ(fromBlue, At(o, 2, 0));
    // 2x2 level: each block of the checker is one colour.
    const uint8_t* level1 = &o.bytes[16 * 4];
    // Level 1 starts after the 16 pixels of level 0. Its second pixel, bytes 4 to 7, averages the
    // top right block, which is wholly blue.
    EXPECT_EQ(fromBlue, (Pixel{level1[4], level1[5], level1[6], level1[7]}));
    // 1x1 level: (a + b + c + d + 2) >> 2 of two of each.
    const uint8_t* level2 = &o.bytes[20 * 4];
    // Red and green: (0 + 255 + 255 + 0 + 2) >> 2 = 128. Alpha: (4 * 255 + 2) >> 2 = 255, so the
    // rounding term does not overflow a full channel.
    EXPECT_EQ((Pixel{128, 128, 0, 255}), (Pixel{level2[0], level2[1], level2[2], level2[3]}));
    EXPECT_EQ(1, e.outputs[single].mipCount);
    EXPECT_EQ(4 * 4 * 4u, e.outputs[single].bytes.size());
}

TEST(ProceduralKit, RepeatedGraphIsRenamedAndReported)
{
    kit::PackageWriter w;
    w.AddGraph("g");
    w.AddInput(1, 3, "colour", 0.2f, 0.4f, 0.6f, 0.8f);
    w.AddInput(6, 8, "$outputsize", 0, 0);
    w.AddOutput(100, kKitUniform, 1);
    w.AddGraph("other");
    w.AddInput(2, 0, "v");
    w.AddOutput(200, kKitUniform, 2);
    Linker l;
    ASSERT_EQ(kKitOk, l.Push(w.Bytes()));
    EXPECT_TRUE(Linker::collisions.empty());
    ASSERT_EQ(kKitOk, l.Push(w.Bytes()));
    ASSERT_EQ(kKitOk, l.Push(w.Bytes()));
    const uint32_t s = kKitRenameStep;
    // The first push keeps its UIDs; the second is shifted by one step and the third by two.
    // Reports come graph by graph, the outputs of a graph before its inputs.
    std::vector<std::array<uint32_t, 3>> expected = {
        {0, 100, 100 + s}, {1, 1, 1 + s}, {1, 6, 6 + s},         {0, 200, 200 + s},
        {1, 2, 2 + s},     {0, 100, 100 + 2 * s}, {1, 1, 1 + 2 * s}, {1, 6, 6 + 2 * s},
        {0, 200, 200 + 2 * s}, {1, 2, 2 + 2 * s},
    };
    EXPECT_EQ(expected, Linker::collisions);

    // The renamed copy still reads its own (renamed) inputs.
    ASSERT_EQ(kKitOk, substanceLinkerHandleSelectOutputs(l.handle, kKitSelectClear, 0));
    ASSERT_EQ(kKitOk, substanceLinkerHandleSelectOutputs(l.handle, kKitSelectOne, 100 + s));
    std::vector<uint8_t> linked = l.Link();
    Engine e;
    KitHandle* h = nullptr;
    ASSERT_EQ(kKitOk, substanceHandleInit(&h, e.context, linked.data(), linked.size(), 0));
    SubstanceInputDesc desc;
    std::vector<uint32_t> inputs;
    // Counts up until an index is refused. Only the inputs of the selected copy are left; those of
    // the first copy and of the other graph are gone.
    for (uint32_t i = 0; KitGetInputDesc(h, i, &desc) == kKitOk; ++i)
        inputs.push_back(desc.uid);
    EXPECT_EQ((std::vector<uint32_t>{1 + s, 6 + s}), inputs);
    // Differs from the default colour, so a red pixel proves that the renamed output reads the
    // renamed input.
    float colour[4] = {1, 0, 0, 1};
    ASSERT_EQ(kKitOk, KitPushInput(h, kKitPushValue, 0, 3, colour, 0));
    uint32_t uid = 100 + s;
    ASSERT_EQ(kKitOk, KitPushOutputs(h, kKitPushOutputs, &uid, 1, 0));
    ASSERT_EQ(kKitOk, KitStartComputation(h, 0));
    KitReleaseHandle(h);
    EXPECT_EQ((Pixel{255, 0, 0, 255}), At(e.outputs[uid], 0, 0));
}

TEST(ProceduralKit, SelectionConstantsAndPushesShapeTheHandle)
{
    kit::PackageWriter w;
    w.AddInput(1, 10, "colour", 0, 0, 0, 0);
    // Asks for 256x256; the constant set below replaces it.
    w.AddInput(6, 8, "$outputsize", 8, 8);
    w.AddOutput(100, kKitUniform, 1);
    w.AddOutput(101, kKitUniform, 1);
    Linker l;
    ASSERT_EQ(kKitOk, l.Push(w.Bytes()));
    uint32_t over = 0;
    // With rangesUsed 0 the 0..0 ranges must have no effect; if they were applied, each channel
    // would come out as 0.
    KitChannelTable table = {{{101, 0, 0, 0}, {101, 1, 0, 0}, {101, 2, 0, 0}, {101, 3, 0, 0}}, 0};
    ASSERT_EQ(kKitOk, KitLinkerSetOutputFormat(l.handle, &over, kKitFormatRGBA8, 1, 2, table));
    // Four integers are passed although the size uses two; log2 1 and 1 make a 2x2 output.
    const int32_t size[4] = {1, 1, 0, 0};
    ASSERT_EQ(kKitOk, KitLinkerSetConstant(l.handle, 6, size));
    EXPECT_EQ(kKitUnknownItem, KitLinkerSetConstant(l.handle, 99, size));
    EXPECT_EQ(kKitUnknownItem, substanceLinkerHandleSelectOutputs(l.handle, kKitSelectOne, 99));
    EXPECT_EQ(kKitBadArgument, substanceLinkerHandleSelectOutputs(l.handle, 3, 100));

    ASSERT_EQ(kKitOk, substanceLinkerHandleSelectOutputs(l.handle, kKitSelectClear, 0));
    const void* data = nullptr;
    size_t bytes = 0;
    // An empty selection is reported as an error of its own and does not yield empty linked data.
    EXPECT_EQ(kKitNothingSelected, substanceLinkerHandleLink(l.handle, &data, &bytes));
    // Selecting 101 brings the override made from it; 100 stays out.
    ASSERT_EQ(kKitOk, substanceLinkerHandleSelectOutputs(l.handle, kKitSelectOne, 101));
    std::vector<uint8_t> linked = l.Link();

    Engine e;
    KitHandle* h = nullptr;
    ASSERT_EQ(kKitOk, substanceHandleInit(&h, e.context, linked.data(), linked.size(), 0));
    SubstanceInputDesc desc;
    ASSERT_EQ(kKitOk, KitGetInputDesc(h, 0, &desc));
    EXPECT_EQ(1u, desc.uid);
    EXPECT_EQ(10u, desc.type);
    EXPECT_NE(kKitOk, KitGetInputDesc(h, 1, &desc)) << "the constant is no longer an input";

    uint32_t outputs[] = {100, 101, over};
    // The unknown 100 is reported, yet 101 and the override stay requested: the computation below
    // delivers both, and no other value push asks for them.
    EXPECT_EQ(kKitUnknownItem, KitPushOutputs(h, kKitPushOutputs, outputs, 3, 0));
    const int32_t colour[4] = {255, 1, 0, 1};
    EXPECT_EQ(kKitBadArgument, KitPushInput(h, kKitPushValue, 0, 3, colour, 0)) << "wrong kit type";
    EXPECT_EQ(kKitUnknownItem, KitPushInput(h, kKitPushValue, 1, 10, colour, 0));
    ASSERT_EQ(kKitOk, KitPushInput(h, kKitPushValue, 0, 10, colour, 0));
    // A hint carries no value, so null is accepted here.
    ASSERT_EQ(kKitOk, KitPushInput(h, kKitPushHint, 0, 10, nullptr, 0));
    ASSERT_EQ(kKitOk, KitPushOutputs(h, kKitPushOutputsHint, outputs, 2, 0));
    // One hint for the input and one for each of the two UIDs; value pushes do not count.
    EXPECT_EQ(3u, kit::HintCount(h));
    ASSERT_EQ(kKitOk, KitStartComputation(h, 0));
    EXPECT_EQ((std::vector<uint32_t>{101, over}), [&] {
        std::vector<uint32_t> got;
        for (auto& o : e.outputs)
            got.push_back(o.first);
        return got;
    }());
    EXPECT_EQ(2, e.outputs[101].width) << "the fixed $outputsize";
    EXPECT_EQ((Pixel{255, 255, 0, 255}), At(e.outputs[over], 1, 1)) << "integers clamp into 0..1";

    // Flushing ends the request: nothing is rendered until outputs are pushed again.
    e.outputs.clear();
    ASSERT_EQ(kKitOk, KitFlush(h));
    ASSERT_EQ(kKitOk, KitStartComputation(h, 0));
    EXPECT_TRUE(e.outputs.empty());

    // Bytes are set near the start and at index 111, the last one, so a record that was cut short
    // would not compare equal.
    uint8_t record[kKitResourceRecordSize] = {};
    record[4] = 9;
    record[111] = 1;
    ASSERT_EQ(kKitOk, KitSwitchResources(h, 0, record, nullptr, 0));
    EXPECT_EQ(0, std::memcmp(record, kit::ResourceRecord(h), sizeof(record)));
    KitReleaseHandle(h);
}

TEST(ProceduralKit, BadDataAndArgumentsAreRefused)
{
    KitLinkerContext* context = nullptr;
    EXPECT_EQ(kKitBadArgument, KitLinkerContextInit(&context, 0x10000, 27));
    EXPECT_EQ(nullptr, context);

    kit::PackageWriter w;
    w.AddGraph("g");
    w.AddInput(1, 3, "colour");
    w.AddOutput(100, kKitUniform, 1);
    std::vector<uint8_t> package = w.Bytes();
    Linker l;
    // Tries each proper prefix, the empty one included, so a cut at any byte must be noticed.
    for (size_t n = 0; n < package.size(); ++n)
        ASSERT_EQ(kKitBadData, substanceLinkerHandlePushAssemblyMemory(l.handle, package.data(), n)) << n;
    std::vector<uint8_t> longer = package;
    longer.push_back(0);
    EXPECT_EQ(kKitBadData, l.Push(longer));

    struct Case
    {
        const char* name;
        uint32_t inputUid, type, outputUid, generator;
    };
    // The first UID past the range is the rename step itself, which keeps the ranges of repeated
    // pushes apart. The duplicate case gives UID 1 to an input and an output, which share one set
    // of UIDs.
    const Case cases[] = {
        {"uid 0", 0, 3, 100, 0},       {"uid past the package range", 1, 3, kKitRenameStep, 0},
        {"kit type 6", 1, 6, 100, 0},  {"generator 5", 1, 3, 100, 5},
        {"duplicate uid", 1, 3, 1, 0},
    };
    for (const Case& c : cases)
    {
        kit::PackageWriter bad;
        bad.AddInput(c.inputUid, c.type, "x");
        bad.AddOutput(c.outputUid, c.generator, 1);
        EXPECT_EQ(kKitBadData, l.Push(bad.Bytes())) << c.name;
    }

    // The same linker handle still takes a good package after all the refusals above.
    ASSERT_EQ(kKitOk, l.Push(package));
    std::vector<uint8_t> linked = l.Link();
    Engine e;
    KitHandle* h = nullptr;
    for (size_t n = 0; n < linked.size(); ++n)
        ASSERT_EQ(kKitBadData, substanceHandleInit(&h, e.context, linked.data(), n, 0)) << n;
    EXPECT_EQ(nullptr, h);
}
} // namespace
