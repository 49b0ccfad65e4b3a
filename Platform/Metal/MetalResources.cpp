// Pixel formats, buffers, textures and the state objects.

#include "Platform/Metal/MetalInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mtl::detail
{
// Maps pixel formats to block sizes, keeps buffer and texture contents in ordinary CPU memory, and
// snapshots the settings of state objects. GetFormatInfo is the base: the texture constructor
// sizes its images from it, CheckRegion turns a pixel region into byte offsets with it, and
// EncodeClearColor picks its encoding from it. Both copy directions pass through CheckRegion,
// which validates the region and fills in missing pitches, before they move one block row at a
// time. State objects copy their descriptors' settings at construction. Static getters given a
// null self answer zero, null or empty.
FormatInfo GetFormatInfo(uint32_t format)
{
    FormatInfo info;
    info.known = true;
    // Leaves block width and height at their defaults. Kind None with 0 components marks a format
    // that the per-component loop in EncodeClearColor cannot write: either it has a packing case
    // of its own there, or it is refused.
    auto plain = [&info](uint32_t bytes, ComponentKind kind, uint32_t components)
    {
        info.bytesPerBlock = bytes;
        info.kind = kind;
        info.components = components;
    };
    auto blocks = [&info](uint32_t width, uint32_t height, uint32_t bytes)
    {
        info.blockWidth = width;
        info.blockHeight = height;
        info.bytesPerBlock = bytes;
    };
    switch (format)
    {
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
        plain(1, ComponentKind::Unorm8, 1);
        break;
    case MTLPixelFormatR8Unorm_sRGB:
        plain(1, ComponentKind::Unorm8, 1);
        info.srgb = true;
        break;
    case MTLPixelFormatR16Unorm:
        plain(2, ComponentKind::Unorm16, 1);
        break;
    case MTLPixelFormatR16Float:
        plain(2, ComponentKind::Float16, 1);
        break;
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm:
        // The channels share one 16-bit word, so no per-component kind fits; EncodeClearColor
        // packs each of these three in its own case.
        plain(2, ComponentKind::None, 0);
        break;
    case MTLPixelFormatR32Sint:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
        // Of these, only RGB10A2 has a packing case in EncodeClearColor. The other two get a size
        // for storage and copies but no clear encoding.
        plain(4, ComponentKind::None, 0);
        break;
    case MTLPixelFormatR32Float:
    case MTLPixelFormatDepth32Float:
        plain(4, ComponentKind::Float32, 1);
        break;
    case MTLPixelFormatRG16Float:
        plain(4, ComponentKind::Float16, 2);
        break;
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatBGRA8Unorm:
        plain(4, ComponentKind::Unorm8, 4);
        break;
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm_sRGB:
        plain(4, ComponentKind::Unorm8, 4);
        info.srgb = true;
        break;
    case MTLPixelFormatRG32Sint:
        plain(8, ComponentKind::None, 0);
        break;
    case MTLPixelFormatRG32Float:
        plain(8, ComponentKind::Float32, 2);
        break;
    case MTLPixelFormatRGBA16Float:
        plain(8, ComponentKind::Float16, 4);
        break;
    case MTLPixelFormatRGBA32Sint:
        plain(16, ComponentKind::None, 0);
        break;
    case MTLPixelFormatRGBA32Float:
        plain(16, ComponentKind::Float32, 4);
        break;
    case MTLPixelFormatStencil8:
        plain(1, ComponentKind::None, 0);
        break;
    default:
        // Dividing by 2 pairs the numbers and % 2 alternates the pairs: 160 and 161 give 8x4
        // blocks, 162 and 163 give 4x4, 164 and 165 give 8x4 again. At 8 bytes a block that is 64
        // bits over 32 or 16 pixels.
        if (format >= 160 && format <= 167) // PVRTC: 2 bpp in 8x4 blocks, 4 bpp in 4x4
            blocks(((format - 160) / 2) % 2 == 0 ? 8 : 4, 4, 8);
        else if (format >= 170 && format <= 183) // EAC and ETC2: R11 and RGB in 8 bytes
            blocks(4, 4, format == 174 || format == 176 || format == 178 || format == 179 ? 16 : 8);
        else if (format >= 186 && format <= 218) // ASTC: 16 bytes a block of its size
        {
            // Each row holds a format number, its block width and its block height.
            static const uint32_t kAstcSizes[][3] = {{186, 4, 4},   {188, 5, 5},   {190, 6, 6},   {194, 8, 8},
                                                     {198, 10, 10}, {200, 12, 12}, {204, 4, 4},   {206, 5, 5},
                                                     {208, 6, 6},   {212, 8, 8},   {216, 10, 10}, {218, 12, 12}};
            // The range has gaps, so a number is known only if the table lists it: 194 gives 8x8
            // blocks, while 187 stays unknown.
            info.known = false;
            for (const auto& size : kAstcSizes)
                if (size[0] == format)
                {
                    blocks(size[1], size[2], 16);
                    info.known = true;
                }
        }
        else
            info.known = false;
        break;
    }
    return info;
}

// Rounds up, because a partly covered block is stored whole: width 10 with 4-wide blocks gives (10
// + 3) / 4 = 3 columns.
size_t BlockColumns(const FormatInfo& info, size_t width)
{
    return (width + info.blockWidth - 1) / info.blockWidth;
}

// Rounds up as BlockColumns does, so a mip level 1 pixel high still takes a full row of 4-high
// blocks.
size_t BlockRows(const FormatInfo& info, size_t height)
{
    return (height + info.blockHeight - 1) / info.blockHeight;
}

// Narrows by dropping the low mantissa bits, so it rounds toward zero: 65535 becomes 0x7BFF, which
// is 65504, and not infinity. 1.0 becomes 0x3C00.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000);
    // Swaps the float bias of 127 for the half bias of 15. Results from 1 to 30 are normal halves;
    // values outside that range are handled separately below.
    const int32_t exponent = static_cast<int32_t>((bits >> 23) & 0xFF) - 127 + 15;
    const uint32_t mantissa = bits & 0x7FFFFF;
    // Infinity and NaN must be caught before the overflow test, which would turn a NaN into
    // infinity. A NaN keeps its sign but not its payload; it gets the single bit 0x200.
    if (((bits >> 23) & 0xFF) == 0xFF)
        return static_cast<uint16_t>(sign | 0x7C00 | (mantissa != 0 ? 0x200 : 0));
    // Too large for a half: 65536 rebiases to 31 and becomes infinity with its sign.
    if (exponent >= 31)
        return static_cast<uint16_t>(sign | 0x7C00);
    if (exponent <= 0)
    {
        // Below this the shift would leave no bits, so the result is a signed zero. It also keeps
        // the shift count at 24 or less.
        if (exponent < -10)
            return sign;
        // Builds a subnormal half. The leading one that a float only implies is made explicit with
        // 0x800000, then shifted into place: 2^-24 has exponent -9, and 0x800000 >> 23 gives 1,
        // the smallest nonzero half.
        return static_cast<uint16_t>(sign | ((mantissa | 0x800000) >> (14 - exponent)));
    }
    return static_cast<uint16_t>(sign | (exponent << 10) | (mantissa >> 13));
}

// The exact inverse for finite halves, since a float can hold every half value. NaN payload bits
// are carried over too.
float HalfToFloat(uint16_t half)
{
    const uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    if (exponent == 0)
    {
        // Zero and subnormals have no implied leading one, so the value is just the mantissa times
        // 2^-24. Negating the magnitude keeps the sign of a negative zero.
        const float magnitude = std::ldexp(static_cast<float>(mantissa), -24);
        return sign != 0 ? -magnitude : magnitude;
    }
    // Exponent 31 maps to the float's all-ones exponent for infinity and NaN. Others gain 112,
    // which is 127 - 15: 0x3C00 has exponent 15, giving 127 and so 1.0.
    uint32_t bits =
        sign | (exponent == 31 ? 0x7F800000 | (mantissa << 13) : ((exponent + 112) << 23) | (mantissa << 13));
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

namespace
{
// Applies the sRGB curve: linear near black, a power above that. Clamping first keeps a negative
// base out of pow. Linear 0.5 gives about 0.735, stored as 188 in 8 bits.
float LinearToSrgb(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    return value <= 0.0031308f ? value * 12.92f : 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

// Scales to the largest value the field can hold and rounds to nearest, halves going up: 0.5 in 8
// bits is 127.5 and becomes 128. The count must stay below 32 for the shift; callers pass at most
// 16.
uint32_t UnormBits(double value, uint32_t bits)
{
    const double max = static_cast<double>((1u << bits) - 1);
    return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * max));
}
} // namespace

// Writes one pixel of the clear color in the format's memory layout. The caller must provide room
// for the format's bytesPerBlock. With no components and no packing case it returns false and
// leaves pixel untouched.
bool EncodeClearColor(uint32_t format, const MTLClearColor& color, uint8_t* pixel)
{
    const FormatInfo info = GetFormatInfo(format);
    double rgba[4] = {color.red, color.green, color.blue, color.alpha};
    // Only the three color channels take the curve; alpha is stored linearly even in sRGB formats.
    if (info.srgb)
        for (int i = 0; i < 3; ++i)
            rgba[i] = LinearToSrgb(static_cast<float>(rgba[i]));
    switch (format)
    {
    case MTLPixelFormatA8Unorm:
        pixel[0] = static_cast<uint8_t>(UnormBits(rgba[3], 8));
        return true;
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
        // Blue comes first in memory, so red and blue trade places and the loop below writes the
        // components in order.
        std::swap(rgba[0], rgba[2]);
        break;
    case MTLPixelFormatB5G6R5Unorm:
    {
        // Red sits in the top five bits and blue in the lowest: pure red gives 31 << 11, which is
        // 0xF800.
        const uint16_t packed =
            static_cast<uint16_t>(UnormBits(rgba[0], 5) << 11 | UnormBits(rgba[1], 6) << 5 | UnormBits(rgba[2], 5));
        // The copy sets no alignment demand on pixel and stores the word in the host's byte order.
        std::memcpy(pixel, &packed, 2);
        return true;
    }
    case MTLPixelFormatABGR4Unorm:
    {
        // The first channel named takes the highest bits here: opaque red packs to 0xF00F, with
        // alpha in the top nibble and red in the bottom one.
        const uint16_t packed = static_cast<uint16_t>(UnormBits(rgba[3], 4) << 12 | UnormBits(rgba[2], 4) << 8 |
                                                      UnormBits(rgba[1], 4) << 4 | UnormBits(rgba[0], 4));
        std::memcpy(pixel, &packed, 2);
        return true;
    }
    case MTLPixelFormatA1BGR5Unorm:
    {
        // Alpha has a single bit, so rounding makes it 1 from 0.5 upward. Opaque red packs to
        // 0x801F.
        const uint16_t packed = static_cast<uint16_t>(UnormBits(rgba[3], 1) << 15 | UnormBits(rgba[2], 5) << 10 |
                                                      UnormBits(rgba[1], 5) << 5 | UnormBits(rgba[0], 5));
        std::memcpy(pixel, &packed, 2);
        return true;
    }
    case MTLPixelFormatRGB10A2Unorm:
    {
        // Red is in the low ten bits and alpha in the top two, so opaque red is 3 << 30 | 1023, or
        // 0xC00003FF.
        const uint32_t packed = UnormBits(rgba[3], 2) << 30 | UnormBits(rgba[2], 10) << 20 |
                                UnormBits(rgba[1], 10) << 10 | UnormBits(rgba[0], 10);
        std::memcpy(pixel, &packed, 4);
        return true;
    }
    default:
        break;
    }
    // Reached by formats whose components are stored side by side, in the order rgba now has. A
    // format with fewer than four takes the leading ones, so a single-channel format stores red.
    for (uint32_t c = 0; c < info.components; ++c)
    {
        switch (info.kind)
        {
        case ComponentKind::Unorm8:
            pixel[c] = static_cast<uint8_t>(UnormBits(rgba[c], 8));
            break;
        case ComponentKind::Unorm16:
        {
            const uint16_t value = static_cast<uint16_t>(UnormBits(rgba[c], 16));
            std::memcpy(pixel + c * 2, &value, 2);
            break;
        }
        case ComponentKind::Float16:
        {
            // Float formats are not clamped to 0..1, unlike the unorm ones, so a clear value of
            // 4.0 survives.
            const uint16_t value = FloatToHalf(static_cast<float>(rgba[c]));
            std::memcpy(pixel + c * 2, &value, 2);
            break;
        }
        case ComponentKind::Float32:
        {
            const float value = static_cast<float>(rgba[c]);
            std::memcpy(pixel + c * 4, &value, 4);
            break;
        }
        case ComponentKind::None:
            return false;
        }
    }
    return info.components > 0;
}

// Mixes each byte in before multiplying, so the order of the bytes affects the result. The product
// wraps modulo 2^64 by unsigned arithmetic. With size 0 bytes is not read and the starting value
// comes back.
uint64_t HashBytes(const uint8_t* bytes, size_t size)
{
    uint64_t hash = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
} // namespace mtl::detail

using mtl::detail::ReportValidationError;

// ---- buffers ---------------------------------------------------------------------------

MTLBuffer::MTLBuffer(MTLDevice* device, size_t length, const void* bytes)
    : m_Device(device), m_Length(length), m_Bytes(new uint8_t[length > 0 ? length : 1]())
{
    // Keeps the device alive as long as the buffer; the destructor gives this reference back. The
    // storage above was zero-filled and is at least one byte, so an empty buffer still has a
    // non-null address.
    MTLObject::retain(m_Device);
    // The data is copied, so the caller may free its own bytes afterwards. Without bytes the
    // contents stay zero.
    if (bytes != nullptr && length > 0)
        std::memcpy(m_Bytes, bytes, length);
}

MTLBuffer::~MTLBuffer()
{
    delete[] m_Bytes;
    MTLObject::release(m_Device);
}

// Hands out the storage itself, not a copy: writes through the pointer change the buffer, and the
// pointer must not be used after the buffer is destroyed.
void* MTLBuffer::contents(const MTLBuffer* self)
{
    return self != nullptr ? self->m_Bytes : nullptr;
}

size_t MTLBuffer::length(const MTLBuffer* self)
{
    return self != nullptr ? self->m_Length : 0;
}

MTLDevice* MTLBuffer::device(const MTLBuffer* self)
{
    return self != nullptr ? self->m_Device : nullptr;
}

// ---- textures --------------------------------------------------------------------------

namespace
{
// The array length counts only for 2D arrays; a cube has its 6 faces and other types have one
// slice. The constructor and the storage lookups share this rule, which keeps their index bounds
// in agreement.
size_t SliceCount(uint32_t type, size_t arrayLength)
{
    if (type == MTLTextureType2DArray)
        return arrayLength;
    return type == MTLTextureTypeCube ? 6 : 1;
}

// Each level halves the size, rounding down but not below 1: a 64x16 texture at level 5 is 2x1.
// Depth shrinks only for 3D textures and is 1 for the rest.
MTLSize LevelSize(size_t width, size_t height, size_t depth, uint32_t type, size_t level)
{
    return {std::max<size_t>(width >> level, 1), std::max<size_t>(height >> level, 1),
            type == MTLTextureType3D ? std::max<size_t>(depth >> level, 1) : 1};
}

// The part of a texture a region of one slice and level touches, checked.
struct TextureAccess
{
    // Points into the texture's own storage and is not owned here.
    uint8_t* image = nullptr;
    // Pitches of the stored level, which is tightly packed; they are independent of the caller's
    // pitches.
    size_t imageRowBytes = 0, imageBytesPerPlane = 0;
    // Rows here are rows of blocks, not of pixels, and the column offset is already in bytes.
    size_t firstColumnByte = 0, firstRow = 0, rowBytes = 0, rows = 0;
};
} // namespace

MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor)
    : m_Device(device), m_Type(MTLTextureDescriptor::textureType(descriptor)),
      m_Format(MTLTextureDescriptor::pixelFormat(descriptor)), m_Width(MTLTextureDescriptor::width(descriptor)),
      m_Height(MTLTextureDescriptor::height(descriptor)), m_Depth(MTLTextureDescriptor::depth(descriptor)),
      m_Levels(MTLTextureDescriptor::mipmapLevelCount(descriptor)),
      m_Samples(MTLTextureDescriptor::sampleCount(descriptor)),
      m_ArrayLength(MTLTextureDescriptor::arrayLength(descriptor))
{
    // Matched by the release in the destructor. The descriptor's settings were copied into
    // members, so the descriptor is not needed afterwards.
    MTLObject::retain(m_Device);
    const mtl::detail::FormatInfo info = mtl::detail::GetFormatInfo(m_Format);
    const size_t slices = SliceCount(m_Type, m_ArrayLength);
    // One flat list, slice by slice with the levels of a slice together: with 3 levels, slice 2
    // level 1 is entry 2 * 3 + 1 = 7. StorageOf and StorageSize rely on the same order.
    m_Images.resize(slices * m_Levels);
    for (size_t s = 0; s < slices; ++s)
        for (size_t l = 0; l < m_Levels; ++l)
        {
            const MTLSize size = LevelSize(m_Width, m_Height, m_Depth, m_Type, l);
            // Sized in whole blocks and zero-filled. A 10x10 level in 4x4 blocks of 16 bytes takes
            // 3 * 16 * 3 = 144 bytes. The sample count plays no part in the size.
            m_Images[s * m_Levels + l].assign(mtl::detail::BlockColumns(info, size.width) * info.bytesPerBlock *
                                                  mtl::detail::BlockRows(info, size.height) * size.depth,
                                              0);
        }
}

MTLTexture::~MTLTexture()
{
    MTLObject::release(m_Device);
}

// Answers 0 for null, as do the numeric getters that follow, in the way Objective-C treats a
// message to nil.
uint32_t MTLTexture::textureType(const MTLTexture* self)
{
    return self != nullptr ? self->m_Type : 0;
}
uint32_t MTLTexture::pixelFormat(const MTLTexture* self)
{
    return self != nullptr ? self->m_Format : 0;
}
size_t MTLTexture::width(const MTLTexture* self)
{
    return self != nullptr ? self->m_Width : 0;
}
size_t MTLTexture::height(const MTLTexture* self)
{
    return self != nullptr ? self->m_Height : 0;
}
size_t MTLTexture::depth(const MTLTexture* self)
{
    return self != nullptr ? self->m_Depth : 0;
}
size_t MTLTexture::mipmapLevelCount(const MTLTexture* self)
{
    return self != nullptr ? self->m_Levels : 0;
}
size_t MTLTexture::sampleCount(const MTLTexture* self)
{
    return self != nullptr ? self->m_Samples : 0;
}
size_t MTLTexture::arrayLength(const MTLTexture* self)
{
    return self != nullptr ? self->m_ArrayLength : 0;
}
MTLDevice* MTLTexture::device(const MTLTexture* self)
{
    return self != nullptr ? self->m_Device : nullptr;
}

// Gives the start of one image, or null if the slice or level is out of range. Block rows follow
// each other without padding, and the planes of a 3D level come one after another. The texture
// keeps ownership.
uint8_t* MTLTexture::StorageOf(MTLTexture* self, size_t slice, size_t level)
{
    if (self == nullptr || level >= self->m_Levels || slice >= SliceCount(self->m_Type, self->m_ArrayLength))
        return nullptr;
    return self->m_Images[slice * self->m_Levels + level].data();
}

// Uses the same bounds as StorageOf and answers 0 where that one answers null.
size_t MTLTexture::StorageSize(const MTLTexture* self, size_t slice, size_t level)
{
    if (self == nullptr || level >= self->m_Levels || slice >= SliceCount(self->m_Type, self->m_ArrayLength))
        return 0;
    return self->m_Images[slice * self->m_Levels + level].size();
}

namespace
{
// Checks a region of a texture's slice and level for a CPU copy with the
// caller's row and image pitches; reports what is wrong.
bool CheckRegion(MTLTexture* texture, MTLRegion region, size_t level, size_t slice, const void* bytes,
                 size_t& bytesPerRow, size_t& bytesPerImage, const char* what, TextureAccess& access)
{
    // Returns false so that each check can report and leave in a single statement.
    auto fail = [what](const char* why)
    {
        ReportValidationError(std::string(what) + ": " + why);
        return false;
    };
    if (bytes == nullptr)
        return fail("no bytes");
    const uint32_t format = MTLTexture::pixelFormat(texture);
    const mtl::detail::FormatInfo info = mtl::detail::GetFormatInfo(format);
    if (!info.known)
        return fail("pixel format without storage");
    if (MTLTexture::sampleCount(texture) > 1)
        return fail("multisample texture");
    // Doubles as the range check for slice and level, and must precede LevelSize, which shifts by
    // the level.
    uint8_t* image = MTLTexture::StorageOf(texture, slice, level);
    if (image == nullptr)
        return fail("level or slice out of range");
    const MTLSize size = LevelSize(MTLTexture::width(texture), MTLTexture::height(texture), MTLTexture::depth(texture),
                                   MTLTexture::textureType(texture), level);
    const MTLOrigin& o = region.origin;
    const MTLSize& s = region.size;
    if (s.width == 0 || s.height == 0 || s.depth == 0 || o.x + s.width > size.width || o.y + s.height > size.height ||
        o.z + s.depth > size.depth)
        return fail("region outside the level");
    // Compressed regions cover whole blocks, or reach the level's edge.
    if (o.x % info.blockWidth != 0 || o.y % info.blockHeight != 0 ||
        (s.width % info.blockWidth != 0 && o.x + s.width != size.width) ||
        (s.height % info.blockHeight != 0 && o.y + s.height != size.height))
        return fail("region not on block boundaries");
    // Origins divide exactly here, while sizes round up at an edge. With 4x4 blocks of 8 bytes in
    // a level 10 wide, x = 8 and width 2 give a first column byte of 16, rowBytes of 8 and an
    // imageRowBytes of 24.
    access.image = image;
    access.imageRowBytes = mtl::detail::BlockColumns(info, size.width) * info.bytesPerBlock;
    access.imageBytesPerPlane = access.imageRowBytes * mtl::detail::BlockRows(info, size.height);
    access.firstColumnByte = (o.x / info.blockWidth) * info.bytesPerBlock;
    access.firstRow = o.y / info.blockHeight;
    access.rowBytes = mtl::detail::BlockColumns(info, s.width) * info.bytesPerBlock;
    access.rows = mtl::detail::BlockRows(info, s.height);
    // PVRTC data comes with pitches of 0: tightly packed.
    const bool pvrtc = format >= 160 && format <= 167;
    // The pitches are references, so the caller's copy loop sees the value filled in here. For
    // other formats a 0 falls through to the size check and fails.
    if (bytesPerRow == 0 && pvrtc)
        bytesPerRow = access.rowBytes;
    if (bytesPerRow < access.rowBytes)
        return fail("bytes per row too small");
    // Must follow the row pitch fix, as it multiplies by that pitch. A single plane needs no image
    // pitch from the caller.
    if (bytesPerImage == 0 && (s.depth == 1 || pvrtc))
        bytesPerImage = bytesPerRow * access.rows;
    // With a depth of 1 the image pitch is only ever multiplied by plane 0, so a small value does
    // no harm and is not checked.
    if (s.depth > 1 && bytesPerImage < bytesPerRow * access.rows)
        return fail("bytes per image too small");
    return true;
}
} // namespace

// Copies caller data into one slice and level. A failed check is reported and leaves the texture
// unchanged, since no byte moves before CheckRegion has passed.
void MTLTexture::replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(MTLTexture* self, MTLRegion region,
                                                                                     size_t level, size_t slice,
                                                                                     const void* bytes,
                                                                                     size_t bytesPerRow,
                                                                                     size_t bytesPerImage)
{
    if (self == nullptr)
        return;
    TextureAccess access;
    // May rewrite both pitches, so the loops below must use them only after this call.
    if (!CheckRegion(self, region, level, slice, bytes, bytesPerRow, bytesPerImage, "replaceRegion", access))
        return;
    const auto* source = static_cast<const uint8_t*>(bytes);
    // Rows are copied singly because the two sides have different pitches. For a 4x4 RGBA8
    // texture, a 2x1 region at (1, 2) lands at 2 * 16 + 4 = byte 36 and copies 8 bytes; the rest
    // of that row is kept.
    for (size_t z = 0; z < region.size.depth; ++z)
        for (size_t row = 0; row < access.rows; ++row)
            std::memcpy(access.image + (region.origin.z + z) * access.imageBytesPerPlane +
                            (access.firstRow + row) * access.imageRowBytes + access.firstColumnByte,
                        source + z * bytesPerImage + row * bytesPerRow, access.rowBytes);
}

// Works on slice 0 with an image pitch of 0. CheckRegion fills that in for a depth of 1 or PVRTC;
// a deeper region in another format is refused, so it needs the longer method.
void MTLTexture::replaceRegion_mipmapLevel_withBytes_bytesPerRow(MTLTexture* self, MTLRegion region, size_t level,
                                                                 const void* bytes, size_t bytesPerRow)
{
    replaceRegion_mipmapLevel_slice_withBytes_bytesPerRow_bytesPerImage(self, region, level, 0, bytes, bytesPerRow, 0);
}

// The reverse of replaceRegion, with the same region and pitch rules. The destination is left
// untouched when a check fails.
void MTLTexture::getBytes_bytesPerRow_bytesPerImage_fromRegion_mipmapLevel_slice(const MTLTexture* self, void* bytes,
                                                                                 size_t bytesPerRow,
                                                                                 size_t bytesPerImage, MTLRegion region,
                                                                                 size_t level, size_t slice)
{
    if (self == nullptr)
        return;
    // A writer number above the completed count means that the work is still pending: writer 5
    // with 4 completed is refused, with 5 completed it passes.
    if (self->m_LastWriter.load() > MTLDevice::CompletedCount(self->m_Device))
    {
        ReportValidationError("getBytes: the texture is written by a command buffer not yet completed");
        return;
    }
    TextureAccess access;
    // CheckRegion is shared with the writing path and takes a mutable texture; this method only
    // reads through the result.
    auto* texture = const_cast<MTLTexture*>(self);
    if (!CheckRegion(texture, region, level, slice, bytes, bytesPerRow, bytesPerImage, "getBytes", access))
        return;
    auto* destination = static_cast<uint8_t*>(bytes);
    // Only rowBytes are written for each row, so padding in the caller's wider rows keeps its old
    // contents.
    for (size_t z = 0; z < region.size.depth; ++z)
        for (size_t row = 0; row < access.rows; ++row)
            std::memcpy(destination + z * bytesPerImage + row * bytesPerRow,
                        access.image + (region.origin.z + z) * access.imageBytesPerPlane +
                            (access.firstRow + row) * access.imageRowBytes + access.firstColumnByte,
                        access.rowBytes);
}

// Reads slice 0 and passes no image pitch, with the same limit on depth as the short
// replaceRegion.
void MTLTexture::getBytes_bytesPerRow_fromRegion_mipmapLevel(const MTLTexture* self, void* bytes, size_t bytesPerRow,
                                                             MTLRegion region, size_t level)
{
    getBytes_bytesPerRow_bytesPerImage_fromRegion_mipmapLevel_slice(self, bytes, bytesPerRow, 0, region, level, 0);
}

// ---- state objects, functions, libraries -------------------------------------------------

MTLSamplerState::MTLSamplerState(const MTLSamplerDescriptor* d)
    : minFilter(MTLSamplerDescriptor::minFilter(d)), magFilter(MTLSamplerDescriptor::magFilter(d)),
      mipFilter(MTLSamplerDescriptor::mipFilter(d)), sAddressMode(MTLSamplerDescriptor::sAddressMode(d)),
      tAddressMode(MTLSamplerDescriptor::tAddressMode(d)), rAddressMode(MTLSamplerDescriptor::rAddressMode(d)),
      maxAnisotropy(MTLSamplerDescriptor::maxAnisotropy(d))
{
    MTLObject::setLabel(this, MTLObject::label(d));
}

namespace
{
// The first value records whether a stencil descriptor was given. The getters are called even for
// null and so must accept it. Values match Face's members by position, so a reordering there must
// be repeated here.
MTLDepthStencilState::Face FaceOf(const MTLStencilDescriptor* s)
{
    return {s != nullptr,
            MTLStencilDescriptor::stencilCompareFunction(s),
            MTLStencilDescriptor::stencilFailureOperation(s),
            MTLStencilDescriptor::depthFailureOperation(s),
            MTLStencilDescriptor::depthStencilPassOperation(s),
            MTLStencilDescriptor::readMask(s),
            MTLStencilDescriptor::writeMask(s)};
}
} // namespace

// Each face is filled separately, so one set only for the back leaves the front marked as not
// present.
MTLDepthStencilState::MTLDepthStencilState(const MTLDepthStencilDescriptor* d)
    : depthCompareFunction(MTLDepthStencilDescriptor::depthCompareFunction(d)),
      depthWriteEnabled(MTLDepthStencilDescriptor::depthWriteEnabled(d)),
      front(FaceOf(MTLDepthStencilDescriptor::frontFaceStencil(d))),
      back(FaceOf(MTLDepthStencilDescriptor::backFaceStencil(d)))
{
    MTLObject::setLabel(this, MTLObject::label(d));
}

// Functions are kept by name only, which means the state does not hold on to the function objects.
// A missing fragment function leaves an empty name.
MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor* d)
    : vertexFunctionName(MTLFunction::name(MTLRenderPipelineDescriptor::vertexFunction(d))),
      fragmentFunctionName(MTLFunction::name(MTLRenderPipelineDescriptor::fragmentFunction(d))),
      depthPixelFormat(MTLRenderPipelineDescriptor::depthAttachmentPixelFormat(d)),
      stencilPixelFormat(MTLRenderPipelineDescriptor::stencilAttachmentPixelFormat(d)),
      sampleCount(MTLRenderPipelineDescriptor::sampleCount(d)),
      alphaToCoverage(MTLRenderPipelineDescriptor::alphaToCoverageEnabled(d))
{
    MTLObject::setLabel(this, MTLObject::label(d));
    using C = MTLRenderPipelineColorAttachmentDescriptor;
    for (size_t i = 0; i < MTLRenderPipelineDescriptor::kColorAttachments; ++i)
    {
        // A slot can be null, and then the getters below supply the values they give for null. The
        // list is matched by position, and several neighbors share a type, so a swap would still
        // compile.
        const C* c = d != nullptr ? d->m_ColorAttachments[i] : nullptr;
        colorAttachments[i] = {C::pixelFormat(c),
                               C::writeMask(c),
                               C::blendingEnabled(c),
                               C::sourceRGBBlendFactor(c),
                               C::destinationRGBBlendFactor(c),
                               C::rgbBlendOperation(c),
                               C::sourceAlphaBlendFactor(c),
                               C::destinationAlphaBlendFactor(c),
                               C::alphaBlendOperation(c)};
    }
    const MTLVertexDescriptor* v = MTLRenderPipelineDescriptor::vertexDescriptor(d);
    for (size_t i = 0; i < MTLVertexDescriptor::kSlots; ++i)
    {
        const MTLVertexAttributeDescriptor* a = v != nullptr ? v->m_Attributes[i] : nullptr;
        // The present flag tells an unused slot from one whose offset and buffer index are really
        // 0.
        attributes[i] = {a != nullptr, MTLVertexAttributeDescriptor::format(a), MTLVertexAttributeDescriptor::offset(a),
                         MTLVertexAttributeDescriptor::bufferIndex(a)};
        const MTLVertexBufferLayoutDescriptor* l = v != nullptr ? v->m_Layouts[i] : nullptr;
        // Layouts are indexed by their own slot and are present independently of the attributes.
        layouts[i] = {l != nullptr, MTLVertexBufferLayoutDescriptor::stride(l),
                      MTLVertexBufferLayoutDescriptor::stepFunction(l), MTLVertexBufferLayoutDescriptor::stepRate(l)};
    }
}

MTLFunction::MTLFunction(std::string name, uint32_t type) : m_Name(std::move(name)), m_Type(type) {}

std::string MTLFunction::name(const MTLFunction* self)
{
    return self != nullptr ? self->m_Name : std::string();
}

uint32_t MTLFunction::functionType(const MTLFunction* self)
{
    return self != nullptr ? self->m_Type : 0;
}

MTLLibrary::MTLLibrary(std::vector<Entry> entries) : m_Entries(std::move(entries)) {}

// Makes a new function object on each successful call, which the caller must release. The first
// entry with the name wins, and an unknown name gives null without reporting an error.
MTLFunction* MTLLibrary::newFunctionWithName(const MTLLibrary* self, const std::string& name)
{
    if (self == nullptr)
        return nullptr;
    for (const Entry& entry : self->m_Entries)
        if (entry.name == name)
            return new MTLFunction(entry.name, entry.type);
    return nullptr;
}

// Keeps the order of the entries and returns copies, so the list outlives the library.
std::vector<std::string> MTLLibrary::functionNames(const MTLLibrary* self)
{
    std::vector<std::string> names;
    if (self != nullptr)
        for (const Entry& entry : self->m_Entries)
            names.push_back(entry.name);
    return names;
}
