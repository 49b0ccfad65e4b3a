/*
 * Moves pixels from one view to another, converting the format and scaling where asked.
 * BlitImagePixels takes the simplest path that fits: a row copy, a row-by-row conversion, the
 * floating-point route or the integer scaler. Both scalers get their source positions from the
 * same fixed-point axis steps. The integer scaler runs its kernels in one working format and
 * converts rows on the way in or out. Source and destination must not overlap when scaling, since
 * rows are written while others are still to be read.
 */
#include "Runtime/Textures/Image/ImageBlitter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Image/ImageConversion.h"

#include <algorithm>
#include <cstring>

namespace
{
// Positions are 16.16 fixed point; 64-bit so that images wider than 32767
// pixels cannot overflow them.
struct BlitAxis
{
    // Source position of the first destination pixel: the bits from 16 up select a pixel, the low
    // 16 are the fraction towards the next one.
    int64_t start;
    // Distance in the source between neighbouring destination pixels; 0x20000 means two source
    // pixels.
    int64_t step;
};

BlitAxis BlitAxisSteps(int sourceSize, int destinationSize, int mode)
{
    const int64_t source = static_cast<int64_t>(sourceSize) << 16;
    if (mode == 1)
    {
        // Nearest samples the middle of each destination pixel: 4 to 2 pixels gives step 2.0 and
        // start 1.0, so source pixels 1 and 3 are taken.
        const int64_t step = source / destinationSize;
        return {step >> 1, step};
    }
    if (destinationSize < sourceSize)
    {
        // Half a pixel comes off because blend weights count from pixel centres: 4 to 2 gives
        // positions 0.5 and 2.5, an even mix of pixels 0 and 1, then of 2 and 3. The step is at
        // least 1.0 here, so the start cannot fall below zero.
        const int64_t step = source / destinationSize;
        return {(step >> 1) - 0x8000, step};
    }
    // Enlarging pins both ends to the source's first and last pixels: 2 to 4 gives step 65536 / 3
    // = 21845, about a third of a pixel. The max avoids a division by zero for a single
    // destination pixel.
    return {0, (source - 0x10000) / std::max(destinationSize - 1, 1)};
}

struct BlitRowJob
{
    uint8_t* destination;
    const uint8_t* row0;
    // Read by the bilinear kernels only; nearest uses row0 alone.
    const uint8_t* row1;
    int count;
    // Bounds the right-hand neighbour, while count is the number of pixels to write.
    int sourceWidth;
    BlitAxis x;
    uint32_t fraction; // 16-bit vertical fraction
};

void BlitPointRow(const BlitRowJob& job, int bpp)
{
    int64_t x = job.x.start;
    uint8_t* d = job.destination;
    for (int j = 0; j < job.count; ++j, x += job.x.step, d += bpp)
        std::memcpy(d, job.row0 + (x >> 16) * bpp, bpp);
}

// At the last column a pixel serves as its own neighbour, so no read goes past the row.
inline int BlitRightNeighbour(int x0, int width)
{
    return x0 + 1 < width ? x0 + 1 : width - 1;
}

// Channels of whole bytes, 8-bit weights.
void BlitBilinearByteRow(const BlitRowJob& job, int bpp)
{
    const uint32_t g = job.fraction >> 8;
    int64_t x = job.x.start;
    uint8_t* d = job.destination;
    for (int j = 0; j < job.count; ++j, x += job.x.step)
    {
        const int x0 = static_cast<int>(x >> 16);
        const int x1 = BlitRightNeighbour(x0, job.sourceWidth);
        const uint32_t f = static_cast<uint32_t>(x >> 8) & 0xFF;
        for (int c = 0; c < bpp; ++c, ++d)
        {
            // The two weights add up to 256, so equal neighbours come back unchanged. Each stage
            // truncates: 10 and 21 with f = 128 give 3968 >> 8 = 15.
            const uint32_t top = (job.row0[x0 * bpp + c] * (256 - f) + job.row0[x1 * bpp + c] * f) >> 8;
            const uint32_t bottom = (job.row1[x0 * bpp + c] * (256 - f) + job.row1[x1 * bpp + c] * f) >> 8;
            *d = static_cast<uint8_t>((top * (256 - g) + bottom * g) >> 8);
        }
    }
}

// 16-bit packed formats: each field blended in its own units with n-bit
// weights.
void BlitBilinearPackedRow(const BlitRowJob& job, const uint32_t* shifts, const uint32_t* masks, int fields,
                           int weightBits)
{
    // Five weight bits give n = 32, and a vertical fraction of 0x8000 becomes g = 16, exactly
    // half.
    const uint32_t n = 1u << weightBits;
    const uint32_t g = job.fraction >> (16 - weightBits);
    int64_t x = job.x.start;
    uint8_t* d = job.destination;
    // Joins the bytes low first, so neither the row's alignment nor the host's byte order matters.
    auto load = [](const uint8_t* row, int i) { return static_cast<uint32_t>(row[i * 2] | (row[i * 2 + 1] << 8)); };
    for (int j = 0; j < job.count; ++j, x += job.x.step, d += 2)
    {
        const int x0 = static_cast<int>(x >> 16);
        const int x1 = BlitRightNeighbour(x0, job.sourceWidth);
        // The mask removes the whole part of the position and leaves the top bits of the fraction.
        const uint32_t f = static_cast<uint32_t>(x >> (16 - weightBits)) & (n - 1);
        const uint32_t a0 = load(job.row0, x0), a1 = load(job.row0, x1);
        const uint32_t b0 = load(job.row1, x0), b1 = load(job.row1, x1);
        uint32_t out = 0;
        for (int c = 0; c < fields; ++c)
        {
            auto field = [&](uint32_t v) { return (v >> shifts[c]) & masks[c]; };
            const uint32_t top = (field(a0) * (n - f) + field(a1) * f) >> weightBits;
            const uint32_t bottom = (field(b0) * (n - f) + field(b1) * f) >> weightBits;
            // The weights add up to n, so a blend stays within its field and cannot carry into the
            // next: 31 and 31 give 31 * 32 >> 5 = 31.
            out |= (((top * (n - g) + bottom * g) >> weightBits) & masks[c]) << shifts[c];
        }
        d[0] = static_cast<uint8_t>(out);
        d[1] = static_cast<uint8_t>(out >> 8);
    }
}

void BlitScaleRow(const BlitRowJob& job, TextureFormat format, int mode)
{
    const int bpp = GetBytesFromTextureFormat(format);
    // Nearest blends nothing and moves whole pixels, so it needs the pixel size but not the
    // layout.
    if (mode == 1)
    {
        BlitPointRow(job, bpp);
        return;
    }
    static const uint32_t k565Shifts[3] = {11, 5, 0};
    static const uint32_t k565Masks[3] = {0x1F, 0x3F, 0x1F};
    // Both 4444 formats share this table, as the four fields are blended alike whichever channel
    // each one holds.
    static const uint32_t k4444Shifts[4] = {12, 8, 4, 0};
    static const uint32_t k4444Masks[4] = {0xF, 0xF, 0xF, 0xF};
    if (format == kTexFormatRGB565)
        BlitBilinearPackedRow(job, k565Shifts, k565Masks, 3, 5);
    else if (format == kTexFormatARGB4444 || format == kTexFormatRGBA4444)
        BlitBilinearPackedRow(job, k4444Shifts, k4444Masks, 4, 4);
    else
        BlitBilinearByteRow(job, bpp);
}

TextureFormat BlitWorkingFormat(const ImageReference& s, const ImageReference& d, int mode)
{
    if (s.GetFormat() == d.GetFormat())
        return s.GetFormat();
    // Converts on the side with the shorter rows: from 100 to 50 wide the scaling comes first and
    // 50 pixels per row are converted, while going wider converts the source first.
    if (mode == 1)
        return d.GetWidth() < s.GetWidth() ? s.GetFormat() : d.GetFormat();
    // For bilinear, the first listed format found on either side wins, so only the other side
    // needs converting. RGB24 stands before RGB565, so that pair is blended in 8-bit channels.
    static const TextureFormat kOrder[] = {kTexFormatARGB32, kTexFormatABGR32,  kTexFormatBGRA32,   kTexFormatRGBA32,
                                           kTexFormatRGB24,  kTexFormatBGR24,   kTexFormatRGB565,   kTexFormatARGB4444,
                                           kTexFormatRGBA4444, kTexFormatAlpha8};
    for (TextureFormat f : kOrder)
    {
        if (f == s.GetFormat() || f == d.GetFormat())
            return f;
    }
    return kTexFormatARGB32;
}

// Builds each destination row in turn: choose the source rows, bring them to the working format if
// needed, run the kernel, then convert the result if needed. The caller has already ruled out
// empty images and formats that are not integer ones.
void BlitScaledInteger(const ImageReference& s, const ImageReference& d, int mode)
{
    const TextureFormat working = BlitWorkingFormat(s, d, mode);
    const bool convertSource = working != s.GetFormat();
    const bool convertDestination = working != d.GetFormat();
    PixelRowConverter sourceConverter(s.GetFormat(), working);
    PixelRowConverter destinationConverter(working, d.GetFormat());
    const BlitAxis ax = BlitAxisSteps(s.GetWidth(), d.GetWidth(), mode);
    const BlitAxis ay = BlitAxisSteps(s.GetHeight(), d.GetHeight(), mode);

    const size_t bpp = GetBytesFromTextureFormat(working);
    // One row size fits both uses of the cache. The source width counts only when source rows are
    // converted, and there is room for one spare pixel.
    const size_t rowBytes = (static_cast<size_t>(std::max(convertSource ? s.GetWidth() : 0, d.GetWidth())) + 1) * bpp;
    // Bilinear keeps two converted source rows and nearest one; the staging row for the output
    // lies behind them.
    const int sourceSlots = convertSource ? (mode == 2 ? 2 : 1) : 0;
    const int rows = sourceSlots + (convertDestination ? 1 : 0);
    uint8_t* cache = nullptr;
    if (rows > 0)
    {
        cache = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, rowBytes * rows));
        // Without memory for the cache the destination stays untouched.
        if (cache == nullptr)
            return;
    }
    // Without conversions there is no cache: no offsets from a null pointer.
    uint8_t* slot[2] = {cache, cache ? cache + rowBytes : nullptr};
    // No row has number -1, so the first pass converts what it needs. In nearest mode the second
    // entry stays -1, so the swap below never happens.
    int slotRow[2] = {-1, -1};
    uint8_t* staging = cache ? cache + rowBytes * sourceSlots : nullptr;

    BlitRowJob job{};
    job.count = d.GetWidth();
    job.sourceWidth = s.GetWidth();
    job.x = ax;
    for (int i = 0; i < d.GetHeight(); ++i)
    {
        const int64_t y = ay.start + i * ay.step;
        const int r0 = static_cast<int>(y >> 16);
        // The last row is blended with itself, so no row past the image is read.
        const int r1 = r0 + 1 < s.GetHeight() ? r0 + 1 : r0;
        if (!convertSource)
        {
            job.row0 = s.GetRowPtr(r0);
            job.row1 = s.GetRowPtr(r1);
        }
        else
        {
            if (slotRow[0] != r0)
            {
                // Moving down one row turns the former second row into the first. Swapping the
                // pointers together with their row numbers saves a conversion: from rows 3 and 4
                // to rows 4 and 5, only row 5 is converted. While enlarging, passes that stay on
                // the same pair convert nothing.
                if (slotRow[1] == r0)
                {
                    std::swap(slot[0], slot[1]);
                    std::swap(slotRow[0], slotRow[1]);
                }
                else
                {
                    sourceConverter.ConvertRow(slot[0], s.GetRowPtr(r0), s.GetWidth());
                    slotRow[0] = r0;
                }
            }
            job.row0 = slot[0];
            job.row1 = slot[0];
            if (mode == 2)
            {
                if (slotRow[1] != r1)
                {
                    sourceConverter.ConvertRow(slot[1], s.GetRowPtr(r1), s.GetWidth());
                    slotRow[1] = r1;
                }
                job.row1 = slot[1];
            }
        }
        // The kernel writes the working format, so it may write straight into the destination only
        // when the formats agree.
        job.destination = convertDestination ? staging : d.GetRowPtr(i);
        job.fraction = static_cast<uint32_t>(y & 0xFFFF);
        BlitScaleRow(job, working, mode);
        if (convertDestination)
            destinationConverter.ConvertRow(d.GetRowPtr(i), staging, d.GetWidth());
    }
    KAVEL_FREE(kMemTempAlloc, cache);
}

bool BlitImageIsEmpty(const ImageReference& image)
{
    return image.GetWidth() <= 0 || image.GetHeight() <= 0 || image.GetImageData() == nullptr;
}
} // namespace

void BlitImagePixels(const ImageReference& s, const ImageReference& d, int mode)
{
    if (BlitImageIsEmpty(s) || BlitImageIsEmpty(d))
        return;
    // Modes 1 and 2 with equal sizes need no scaling and go the same way as mode 0.
    const bool scaling = (mode == 1 || mode == 2) && (s.GetWidth() != d.GetWidth() || s.GetHeight() != d.GetHeight());
    const bool differ = s.GetFormat() != d.GetFormat();
    // Comes before the format checks, so a format without kernels can still be copied onto its own
    // kind. The smaller size rules: 100 pixels wide onto 60 copies 60 per row.
    if (!scaling && !differ)
    {
        const size_t length =
            static_cast<size_t>(std::min(s.GetWidth(), d.GetWidth())) * GetBytesFromTextureFormat(s.GetFormat());
        const int height = std::min(s.GetHeight(), d.GetHeight());
        for (int y = 0; y < height; ++y)
            std::memmove(d.GetRowPtr(y), s.GetRowPtr(y), length);
        return;
    }
    // One floating-point side is enough to leave the integer path.
    if (IsFloatOrHalfPixelFormat(s.GetFormat()) || IsFloatOrHalfPixelFormat(d.GetFormat()))
    {
        BlitFloatImage(s, d, mode);
        return;
    }
    // Formats without kernels (YUY2 and the unnamed ones) are refused.
    if (!IsIntegerPixelFormat(s.GetFormat()) || !IsIntegerPixelFormat(d.GetFormat()))
        return;
    if (!scaling)
    {
        PixelRowConverter converter(s.GetFormat(), d.GetFormat());
        ConvertImageRows(d, s, converter);
        return;
    }
    BlitScaledInteger(s, d, mode);
}

void BlitFloatImage(const ImageReference& s, const ImageReference& d, int mode)
{
    // The checks are repeated because this function can also be called directly, without
    // BlitImagePixels in front.
    if (BlitImageIsEmpty(s) || BlitImageIsEmpty(d) || !HasPixelKernels(s.GetFormat()) ||
        !HasPixelKernels(d.GetFormat()))
        return;
    // Scaling here is always bilinear, whatever the mode asked.
    const bool scaling = (mode == 1 || mode == 2) && (s.GetWidth() != d.GetWidth() || s.GetHeight() != d.GetHeight());
    const bool sourceFloat = IsFloatOrHalfPixelFormat(s.GetFormat());
    const bool destinationFloat = IsFloatOrHalfPixelFormat(d.GetFormat());
    if (!scaling)
    {
        PixelRowConverter converter(s.GetFormat(), d.GetFormat());
        ConvertImageRows(d, s, converter);
    }
    else if (sourceFloat && destinationFloat)
        BlitImageBilinearFloat(s, d);
    else if (sourceFloat)
    {
        // Scaled in the source's own format first, so the blending is done before the values are
        // turned into integers.
        Image scaled(d.GetWidth(), d.GetHeight(), s.GetFormat());
        BlitImageBilinearFloat(s, scaled);
        ConvertFloatImageToInteger(scaled, d);
    }
    else
    {
        // The bilinear kernel takes one floating-point format on both sides, so an integer source
        // is converted to the destination's format at its own size before scaling.
        Image converted(s.GetWidth(), s.GetHeight(), d.GetFormat());
        PixelRowConverter converter(s.GetFormat(), d.GetFormat());
        ConvertImageRows(converted, s, converter);
        BlitImageBilinearFloat(converted, d);
    }
}

void BlitImageAtOffset(const ImageReference& s, const ImageReference& d, int x, int y)
{
    const int left = std::max(0, x);
    const int top = std::max(0, y);
    // The sum is formed in 64 bits so that a large offset cannot wrap. With x = -3, a source 10
    // wide and a destination 8 wide, left is 0 and the width is min(8, 7) - 0 = 7.
    const int width = static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(d.GetWidth(), static_cast<int64_t>(x) + s.GetWidth()) - left));
    const int height = static_cast<int>(
        std::max<int64_t>(0, std::min<int64_t>(d.GetHeight(), static_cast<int64_t>(y) + s.GetHeight()) - top));
    // Must come before the row pointers below, which need real data and a non-empty area.
    if (width == 0 || height == 0 || BlitImageIsEmpty(s) || BlitImageIsEmpty(d))
        return;
    const ImageReference destinationView(width, height, d.GetRowBytes(), d.GetFormat(),
                                         d.GetRowPtr(top) + static_cast<size_t>(left) *
                                                                GetBytesFromTextureFormat(d.GetFormat()));
    // Skips the source pixels that fall off the low edges: for x = -3 the view starts at column 0
    // - (-3) = 3. Both views have the same size, so the blit is one to one.
    const ImageReference sourceView(width, height, s.GetRowBytes(), s.GetFormat(),
                                    s.GetRowPtr(top - y) + static_cast<size_t>(left - x) *
                                                               GetBytesFromTextureFormat(s.GetFormat()));
    BlitImagePixels(sourceView, destinationView, 0);
}

void BlitImageBilinearFloat(const ImageReference& s, const ImageReference& d)
{
    // No conversion happens in this kernel, so mixed formats are logged and refused before any
    // pixel is written.
    if (s.GetFormat() != d.GetFormat())
    {
        LogMessage("Bilinear floating-point blitter is not supported for different pixel formats", 0, "", __LINE__,
                   kLogModeError);
        return;
    }
    if (BlitImageIsEmpty(s) || BlitImageIsEmpty(d) || !IsFloatOrHalfPixelFormat(s.GetFormat()))
        return;
    const bool half = IsHalfTextureFormat(s.GetFormat());
    // Channels are 2 or 4 bytes wide: an 8-byte half pixel has 8 / 2 = 4 of them.
    const int components = GetBytesFromTextureFormat(s.GetFormat()) / (half ? 2 : 4);
    const BlitAxis ax = BlitAxisSteps(s.GetWidth(), d.GetWidth(), 2);
    const BlitAxis ay = BlitAxisSteps(s.GetHeight(), d.GetHeight(), 2);
    auto load = [half](const uint8_t* row, size_t index) {
        if (half)
            return HalfToFloat(static_cast<uint16_t>(row[index * 2] | (row[index * 2 + 1] << 8)));
        float v;
        // Copied bytewise because a row need not be aligned for float access.
        std::memcpy(&v, row + index * 4, 4);
        return v;
    };
    for (int i = 0; i < d.GetHeight(); ++i)
    {
        const int64_t y = ay.start + i * ay.step;
        const int r0 = static_cast<int>(y >> 16);
        const int r1 = r0 + 1 < s.GetHeight() ? r0 + 1 : r0;
        const uint8_t* row0 = s.GetRowPtr(r0);
        const uint8_t* row1 = s.GetRowPtr(r1);
        // Uses all 16 fraction bits, unlike the 8-bit weights of the integer byte kernel: 0x8000
        // becomes 0.5.
        const float fy = static_cast<float>(y & 0xFFFF) * (1.0f / 65536.0f);
        uint8_t* out = d.GetRowPtr(i);
        int64_t x = ax.start;
        for (int j = 0; j < d.GetWidth(); ++j, x += ax.step)
        {
            const int x0 = static_cast<int>(x >> 16);
            const int x1 = BlitRightNeighbour(x0, s.GetWidth());
            const float fx = static_cast<float>(x & 0xFFFF) * (1.0f / 65536.0f);
            for (int c = 0; c < components; ++c)
            {
                const float a0 = load(row0, static_cast<size_t>(x0) * components + c);
                const float a1 = load(row0, static_cast<size_t>(x1) * components + c);
                const float b0 = load(row1, static_cast<size_t>(x0) * components + c);
                const float b1 = load(row1, static_cast<size_t>(x1) * components + c);
                // Blends along both rows first, then between them. The result is not clamped, so
                // values outside 0 to 1 are carried through.
                const float v = (1.0f - fy) * ((1.0f - fx) * a0 + fx * a1) + fy * ((1.0f - fx) * b0 + fx * b1);
                const size_t at = static_cast<size_t>(j) * components + c;
                if (half)
                {
                    const uint16_t h = FloatToHalfTruncated(v);
                    // Stored low byte first, the same order in which load reads a half.
                    out[at * 2] = static_cast<uint8_t>(h);
                    out[at * 2 + 1] = static_cast<uint8_t>(h >> 8);
                }
                else
                    std::memcpy(out + at * 4, &v, 4);
            }
        }
    }
}
