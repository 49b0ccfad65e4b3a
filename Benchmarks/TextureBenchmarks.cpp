// Texture loading and uploading beside plain references in the same run: a
// 1024 x 1024 PNG and JPEG loaded into a Texture2D (on a device that takes
// uploads and keeps nothing) beside raw libpng and libjpeg decoding the same
// bytes into a buffer, and a 2048 x 2048 RGBA32 texture with its mip chain
// uploaded through the GL device (Mesa's llvmpipe) beside glTexImage2D of the
// same chain on the same context; a memcpy of the chain's bytes shows the
// memory's own speed.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/GfxDevice/opengles/Tests/TestDeviceGLES.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/ImageDecoder.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Tests/JpegFileWriter.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <png.h>
#include <vector>
// After cstdio: the header needs FILE.
#include <jpeglib.h>

namespace
{
// Inside this namespace plain Bytes is a vector that can grow, as the PNG writer needs. The
// aligned buffer from SystemAllocator.h has to be written sys::Bytes.
typedef std::vector<uint8_t> Bytes;

constexpr int kImageSize = 1024;
constexpr int kUploadSize = 2048;

// Gradients with some noise, so that both codecs have work.
Bytes BenchmarkPixels(int channels)
{
    // Rows are packed without padding, so a row takes 1024 times the channel count in bytes. The
    // encoders and decoders below compute their row offsets from that.
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * channels);
    uint32_t seed = 52;
    uint8_t* out = pixels.data();
    for (int y = 0; y < kImageSize; ++y)
    {
        for (int x = 0; x < kImageSize; ++x, out += channels)
        {
            // The seed advances once per pixel whatever the channel count, so the PNG and JPEG
            // sources have the same red, green and blue values.
            seed = seed * 1664525u + 1013904223u;
            // The casts keep the low eight bits, so the gradients repeat every 256 steps: column
            // 300 stores 44.
            out[0] = static_cast<uint8_t>(x);
            out[1] = static_cast<uint8_t>(y);
            // The noise adds 0 to 3 to the blue gradient, and the alpha below varies between 248
            // and 255.
            out[2] = static_cast<uint8_t>((x + y) / 2 + ((seed >> 28) & 3));
            if (channels == 4)
                out[3] = static_cast<uint8_t>(255 - ((seed >> 24) & 7));
        }
    }
    return pixels;
}

// libpng calls this for each piece of output. The I/O pointer is the vector that EncodePng
// registered, and it must outlive the write.
void AppendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    Bytes& out = *static_cast<Bytes*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + length);
}

Bytes EncodePng()
{
    const Bytes pixels = BenchmarkPixels(4);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here with a nonzero value. The write struct is then
    // freed and an empty vector returned, which the libpng row reports as a failed read.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, &AppendPngBytes, nullptr);
    png_set_IHDR(png, info, kImageSize, kImageSize, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < kImageSize; ++y)
        png_write_row(png, pixels.data() + static_cast<size_t>(y) * kImageSize * 4);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Three channels, because JPEG stores no alpha. The second argument is the length of a row in
// bytes, 3,072.
Bytes EncodeJpeg()
{
    const Bytes pixels = BenchmarkPixels(3);
    return WriteJpegFile(pixels.data(), static_cast<size_t>(kImageSize) * 3, kImageSize, kImageSize, 3, 90, false);
}

// A device that takes every upload and keeps nothing.
class NullUploadDevice : public FakeThreadableDevice
{
public:
    // The empty body keeps upload cost out of the load rows, as the libpng and libjpeg rows upload
    // nothing either.
    void UploadTexture2D(TextureID, TextureDimension, const uint8_t*, size_t, int32_t, int32_t, int32_t, int32_t,
                         uint32_t, int32_t, int32_t) override
    {
    }
};

// State shared by all rows except the memcpy. Member order matters: the object model starts before
// the other members exist and stops after they are gone, and both images are encoded once during
// construction, outside any timed loop.
struct TextureBenchWorld
{
    // A member with its own constructor and destructor, so that start and stop follow the member
    // order and not the bodies of the outer class.
    struct ObjectModel
    {
        ObjectModel()
        {
            StartObjectModel(
                {{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                 {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr}});
        }
        ~ObjectModel() { StopObjectModel(); }
    };
    ObjectModel objectModel;
    NullUploadDevice device;
    Bytes png = EncodePng();
    Bytes jpeg = EncodeJpeg();

    // The GL device, made by the first upload row.
    std::unique_ptr<TestDeviceGLES> gles;
    bool glesTried = false;

    TextureBenchWorld()
    {
        SetGfxDevice(&device);
        GetGraphicsCaps().maxTextureSize = 4096;
    }
    ~TextureBenchWorld()
    {
        // The current device is cleared first, because it may point at one of the two members that
        // are about to be destroyed.
        SetGfxDevice(nullptr);
        if (gles != nullptr)
        {
            // The context level is reset before the GL device goes, so it no longer names a
            // context whose device is gone.
            SetGfxContextLevel(kGLLevelNone);
            gles.reset();
        }
    }
    // Each row makes the device it uses current: the loads' null device...
    TextureBenchWorld& OnNullDevice()
    {
        SetGfxDevice(&device);
        return *this;
    }
    // ... or the GL device; null when no GLES 3 context can be made.
    TestDeviceGLES* OnGLES()
    {
        // Creation is tried once and a failure is remembered: later calls find a null pointer and
        // return null without installing the display again.
        if (!glesTried)
        {
            glesTried = true;
            InstallTestDisplay(false);
            gles = std::make_unique<TestDeviceGLES>();
            if (!gles->Init(kGLLevelES30))
                gles.reset();
        }
        if (gles == nullptr)
            return nullptr;
        // Repeated on each call, since a load row may have made the null device current in
        // between. The size limit is also set again, after Init and the switch.
        SetGfxDevice(gles.get());
        SetGfxContextLevel(kGLLevelES30);
        GetGraphicsCaps().maxTextureSize = 4096;
        return gles.get();
    }
};
LazyFixture<TextureBenchWorld> g_World;

// Body of both load rows; only the encoded bytes differ. The caller's reference points into the
// world, which lives until main resets it.
void LoadIntoTexture(benchmark::State& state, const Bytes& bytes)
{
    g_World.Get().OnNullDevice();
    // It starts at 2 x 2, so a width of 1024 after the load proves that the image replaced the old
    // contents. From the second iteration on the texture already has its final size.
    Texture2D* texture = Texture2D::CreateForScript(2, 2, kTexFormatARGB32, false, false, 0);
    for (auto _ : state)
    {
        if (!LoadMemoryImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false) ||
            texture->GetDataWidth() != kImageSize)
        {
            state.SkipWithError("the image did not load");
            break;
        }
        benchmark::DoNotOptimize(texture->GetTextureData()->GetData());
    }
    // Placed after the loop so that it also runs when a failed load leaves the loop early.
    DestroySingleObject(texture);
    // The rate counts decoded pixels at four bytes each, 4,194,304 per iteration, and not the
    // compressed input.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

void BM_LoadPngIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, g_World.Get().png);
}

void BM_LoadJpegIntoTexture(benchmark::State& state)
{
    LoadIntoTexture(state, g_World.Get().jpeg);
}

// A read position in an encoded image. It does not own the bytes; ReadPngBytes moves the offset
// forward with each read.
struct PngSource
{
    const Bytes* bytes;
    size_t offset;
};

void ReadPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    PngSource& source = *static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in the calling row, so the copy below
    // never runs past the end. With 100 bytes left, a request for 200 ends here.
    if (source.offset + length > source.bytes->size())
        png_error(png, "truncated");
    std::memcpy(data, source.bytes->data() + source.offset, length);
    source.offset += length;
}

// The same decode as the engine's (ARGB, bottom row first), row by row.
void BM_LibpngReadRows(benchmark::State& state)
{
    const Bytes& bytes = g_World.Get().png;
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * 4);
    for (auto _ : state)
    {
        // Each iteration starts again at offset 0 with new libpng structs, so their creation and
        // destruction are timed along with the decoding.
        PngSource source{&bytes, 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png)) != 0)
        {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("libpng failed");
            break;
        }
        png_set_read_fn(png, &source, &ReadPngBytes);
        png_read_info(png, info);
        // Moves alpha in front of the colours, RGBA to ARGB. It has to be requested before
        // png_read_update_info, which applies the transformations to the row layout.
        png_set_swap_alpha(png);
        png_read_update_info(png, info);
        const png_uint_32 height = png_get_image_height(png, info);
        for (png_uint_32 y = 0; y < height; ++y)
        {
            // The file starts with the top row, while the buffer starts with the bottom one: row 0
            // goes to row 1023 of the buffer and row 1023 to its start.
            png_bytep row = pixels.data() + static_cast<size_t>(height - 1 - y) * kImageSize * 4;
            png_read_rows(png, &row, nullptr, 1);
        }
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

void BM_LibjpegReadScanlines(benchmark::State& state)
{
    const Bytes& bytes = g_World.Get().jpeg;
    Bytes pixels(static_cast<size_t>(kImageSize) * kImageSize * 3);
    for (auto _ : state)
    {
        jpeg_decompress_struct info;
        jpeg_error_mgr error;
        // The error manager must be set before jpeg_create_decompress, which already reports
        // errors through it.
        info.err = jpeg_std_error(&error);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, bytes.data(), bytes.size());
        jpeg_read_header(&info, TRUE);
        // Reading the header fills in the default output format, so this must come after it and
        // before the decompression starts.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            // output_scanline is the number of rows read so far, so the target is computed before
            // the read moves it on. The first row lands at byte 3,142,656, the last row of the
            // buffer.
            JSAMPROW row =
                pixels.data() + static_cast<size_t>(info.output_height - 1 - info.output_scanline) * kImageSize * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Counts four bytes per pixel although this buffer holds three, to give the same unit as the
    // engine's JPEG row.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageSize * kImageSize * 4);
}

// One value for the whole chain, so a pixel read from any level can be compared with the same
// constant.
constexpr uint8_t kChainByte = 0x5a;

// The pixel at the origin of a level of a GL texture, as 0xRRGGBBAA; 0 when
// it cannot be read.
uint32_t LevelPixel(GLApi& api, GLuint name, int32_t level)
{
    // GLES cannot read a texture back directly, so the level is attached to a temporary
    // framebuffer. If that is incomplete the bytes stay zero, which differs from the expected
    // pixel and fails the check.
    GLuint framebuffer = 0;
    api.glGenFramebuffers(1, &framebuffer);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    api.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, level);
    uint8_t p[4] = {};
    if (api.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        api.glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    api.glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    api.glDeleteFramebuffers(1, &framebuffer);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Both upload rows end on this: the first and the last level hold the chain's bytes.
void CheckUploadedChain(benchmark::State& state, GfxDeviceGLES& device, GLuint name, int32_t levels)
{
    // The multiplication repeats the byte four times: 0x5a becomes 0x5a5a5a5a, the form that
    // LevelPixel returns.
    const uint32_t expected = 0x01010101u * kChainByte;
    GLApi& api = device.GetApi();
    if (name == 0 || LevelPixel(api, name, 0) != expected || LevelPixel(api, name, levels - 1) != expected)
        state.SkipWithError("the chain did not reach the GL texture");
    // The calls above went straight to GL and changed the framebuffer binding, so the device must
    // not rely on the state it remembers.
    device.InvalidateState();
}

// The whole chain, forced so that every iteration uploads as the first did,
// and finished, as the reference is.
void BM_UploadTextureWithMips(benchmark::State& state)
{
    TestDeviceGLES* gles = g_World.Get().OnGLES();
    if (gles == nullptr)
    {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    // Created after OnGLES has made the GL device current, because the texture has to live on that
    // device.
    Texture2D* texture = Texture2D::CreateForScript(kUploadSize, kUploadSize, kTexFormatRGBA32, true, false, 0);
    // The pixels are written straight into the texture's own data, once, so filling them is not
    // part of the timed loop.
    auto* data = const_cast<SharedTextureData*>(texture->GetTextureData());
    std::memset(data->GetData(), kChainByte, data->GetDataSize());
    for (auto _ : state)
    {
        texture->UploadTexture(true);
        // GL may defer work after a call returns. Waiting here puts the whole upload inside the
        // iteration that asked for it.
        gles->GetApi().glFinish();
    }
    // The check and the byte count both use the texture and its data, so the texture is destroyed
    // last.
    CheckUploadedChain(state, *gles, gles->GetTextureName(texture->GetTextureID()), data->GetMipCount());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data->GetImagesByteSize()));
    DestroySingleObject(texture);
}

// Reference: the same chain through glTexImage2D level by level into a
// texture of the same context.
void BM_GlTexImage2DWithMips(benchmark::State& state)
{
    TestDeviceGLES* gles = g_World.Get().OnGLES();
    if (gles == nullptr)
    {
        state.SkipWithError("no GLES 3 context");
        return;
    }
    const size_t bytes = CalculateImageSizeWithMips(kUploadSize, kUploadSize, kTexFormatRGBA32);
    const sys::Bytes chain(bytes, kChainByte);
    const int32_t levels = CalculateMipMapCount3D(kUploadSize, kUploadSize, 1);
    GLApi& api = gles->GetApi();
    GLuint name = 0;
    api.glGenTextures(1, &name);
    api.glActiveTexture(GL_TEXTURE0);
    // Every row of a level is a multiple of four bytes, even the one that is a single pixel wide,
    // so this alignment adds no padding and levels can follow each other directly.
    api.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // With a buffer bound here, GL would take the last argument of glTexImage2D as an offset into
    // it and not as a pointer to the chain.
    api.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    for (auto _ : state)
    {
        api.glBindTexture(GL_TEXTURE_2D, name);
        const uint8_t* level = chain.data();
        // The side halves per level and stops at 1: 2048, 1024 and so on, twelve levels in a full
        // chain. The pointer moves by each level's size, 16,777,216 bytes after the first and
        // 4,194,304 after the second.
        for (int32_t m = 0, side = kUploadSize; m < levels; ++m, side = std::max(side / 2, 1))
        {
            api.glTexImage2D(GL_TEXTURE_2D, m, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, level);
            level += size_t(side) * side * 4;
        }
        api.glFinish();
    }
    CheckUploadedChain(state, *gles, name, levels);
    api.glDeleteTextures(1, &name);
    // Needed again after the check, because deleting the texture changes GL state behind the
    // device once more.
    gles->InvalidateState();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

// The memory's speed over the same bytes, for scale: no target.
void BM_MemcpyTextureWithMips(benchmark::State& state)
{
    const size_t bytes = CalculateImageSizeWithMips(kUploadSize, kUploadSize, kTexFormatRGBA32);
    const sys::Bytes source(bytes, 0x5a);
    // The constructor fills the buffer, so its pages have been touched before the timing starts.
    sys::Bytes destination(bytes);
    for (auto _ : state)
    {
        std::memcpy(destination.data(), source.data(), bytes);
        // Makes the compiler assume that the copied memory is read, so the memcpy cannot be
        // removed.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
} // namespace

BENCHMARK(BM_LoadPngIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibpngReadRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadJpegIntoTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibjpegReadScanlines)->Unit(benchmark::kMillisecond);
// Real time, because llvmpipe can work on threads of its own, which the CPU time of the
// benchmark's thread would not include. The GL reference is measured the same way.
BENCHMARK(BM_UploadTextureWithMips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_GlTexImage2DWithMips)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MemcpyTextureWithMips)->Unit(benchmark::kMicrosecond);
// bench-target: BM_LoadPngIntoTexture <= 1.15x BM_LibpngReadRows
// bench-target: BM_LoadJpegIntoTexture <= 1.15x BM_LibjpegReadScanlines
// bench-target: BM_UploadTextureWithMips <= 1.2x BM_GlTexImage2DWithMips

int main(int argc, char** argv)
{
    const bool ran = RunBenchmarks(argc, argv);
    g_World.Reset();
    return ran ? 0 : 1;
}
