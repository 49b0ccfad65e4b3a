/*
 * Decodes PNG and JPEG bytes into caller-supplied pixel rows through libpng and libjpeg, and loads
 * the result into textures. A decoder is given its source first, which reads the header and fixes
 * the size. The caller then allocates a destination and calls Decode, which consumes the codec
 * state and releases it. Both codecs report errors by longjmp, so each phase sets its own jump
 * point and turns an error into the failed state. The texture loaders pick a codec by the first
 * byte and fall back to an error image. Decoding off the main thread ends with a message that
 * finishes the texture on the main thread.
 */
#include "Runtime/Textures/Texture/ImageDecoder.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MainThreadMessageQueue.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/SharedTextureData.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <png.h>
// jpeglib.h expects size_t and FILE declared first.
#include <jpeglib.h>

// The source must be stored first, because ReadHeader pulls bytes through it at once. Size or
// failure is therefore known as soon as this returns.
void ImageDecoder::Init(ReadFunction read, void* userData)
{
    m_Read = read;
    m_UserData = userData;
    ReadHeader();
}

void ImageDecoder::SetSourceMemory(const void* data, uint32_t size)
{
    if (data == nullptr)
    {
        SetFailed();
        return;
    }
    // The memory cursor is set before Init, whose header read already advances it. The decoder is
    // its own user data, so it must stay at the same address until decoding ends. The bytes are
    // not copied and must live as long.
    m_Memory = static_cast<const uint8_t*>(data);
    m_MemoryRemaining = size;
    Init(&ImageDecoder::ReadMemory, this);
}

size_t ImageDecoder::ReadMemory(void* userData, void* destination, size_t count)
{
    ImageDecoder& self = *static_cast<ImageDecoder*>(userData);
    // Clamps to what is left. With 10 bytes remaining, a request for 65536 copies 10 and the next
    // one returns 0, which callers take as the end of the data.
    const size_t copied = count < self.m_MemoryRemaining ? count : self.m_MemoryRemaining;
    std::memcpy(destination, self.m_Memory, copied);
    self.m_Memory += copied;
    self.m_MemoryRemaining -= static_cast<uint32_t>(copied);
    return copied;
}

size_t ImageDecoder::ReadFrom(void* decoder, void* destination, size_t count)
{
    return static_cast<ImageDecoder*>(decoder)->Read(destination, count);
}

// Zeroing the size along with the flag keeps a caller from sizing a buffer by a header whose
// decode failed.
void ImageDecoder::SetFailed()
{
    m_Failed = true;
    m_Width = 0;
    m_Height = 0;
}

uint8_t* ImageDecoder::RowDestination(void* destination, int rowBytes, bool flip, int row) const
{
    // With flip and a height of 4, picture row 0 goes to index 3 and row 3 to index 0. The offset
    // is computed in size_t, so large images do not overflow int.
    const size_t index = static_cast<size_t>(flip ? m_Height - 1 - row : row);
    return static_cast<uint8_t*>(destination) + static_cast<size_t>(rowBytes) * index;
}

// ---- PNG

namespace
{
void PngReadCallback(png_structp png, png_bytep data, png_size_t length)
{
    // libpng expects exactly length bytes, so a short read is an error. png_error does not return;
    // it jumps to the setjmp of the phase that is running.
    if (ImageDecoder::ReadFrom(png_get_io_ptr(png), data, length) != length)
        png_error(png, "Read Error");
}

// Plain C data only between setjmp and a possible longjmp.
bool PngReadHeader(png_structp png, png_infop info, uint32_t& width, uint32_t& height)
{
    // An error in any libpng call below lands here with a nonzero value. The jump point is valid
    // only while this function is active, which is why decoding the rows sets another one.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_read_info(png, info);
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    return width != 0 && height != 0;
}

// Sets up the conversions that turn any PNG colour type into four 8-bit channels in the requested
// order, then reads all rows. Rows must hold height pointers, each to at least rowBytes writable
// bytes. False means an unsupported format, rows too wide or a libpng error; rows may be partly
// written by then.
bool PngDecodeRows(png_structp png, png_infop info, TextureFormat format, bool strict, png_bytepp rows,
                   uint32_t height, size_t rowBytes)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    uint32_t width = 0, imageHeight = 0;
    int bitDepth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &imageHeight, &bitDepth, &colorType, nullptr, nullptr, nullptr);
    // Looks only at the colour type, so an image whose transparency comes from a tRNS chunk counts
    // as having no alpha here.
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    switch (format)
    {
    case kTexFormatBGRA32:
        png_set_bgr(png);
        if (!hasAlpha)
            png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
        break;
    case kTexFormatARGB32:
        // Opaque images get their 255 placed ahead of the colour bytes. Images with a real alpha
        // channel store it last, and the swap below moves it to the front.
        if (!hasAlpha)
            png_set_add_alpha(png, 255, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
        break;
    case kTexFormatRGBA32:
        if (!hasAlpha)
            png_set_add_alpha(png, 255, PNG_FILLER_AFTER);
        break;
    default:
        return false;
    }
    // 16-bit channels are cut to 8 bits and pixels smaller than a byte are unpacked to one byte
    // each, so the later steps deal in whole bytes.
    png_set_strip_16(png);
    png_set_packing(png);
    // Set after the header was read, so it governs the chunks read from here on.
    if (!strict)
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    const bool grey = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    // Palette entries become RGB, low-depth grey becomes 8-bit and tRNS becomes a full alpha
    // channel. A 4-bit grey image, for example, takes this path and is then widened to RGB below.
    if (colorType == PNG_COLOR_TYPE_PALETTE || (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) ||
        png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_expand(png);
    if (grey)
        png_set_gray_to_rgb(png);
    double gamma = 0.0;
    // Only files that carry a gAMA chunk are gamma converted; the rest keep their stored values.
    if (png_get_gAMA(png, info, &gamma))
        png_set_gamma(png, 2.0, gamma);
    const int passes = png_set_interlace_handling(png);
    // Must follow every transformation request and precede png_get_rowbytes, which then reports
    // the converted row size rather than the one in the file.
    png_read_update_info(png, info);
    // The destination rows hold four bytes a pixel; refuse anything wider.
    if (png_get_rowbytes(png, info) > rowBytes)
        return false;
    // An interlaced file takes several passes, and each pass fills in more pixels of the same
    // rows. The whole row table is therefore needed, not one row at a time.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // Reads the chunks after the pixels. An error here fails the decode even though all rows are
    // already written.
    png_read_end(png, nullptr);
    return true;
}
} // namespace

PngDecoder::~PngDecoder()
{
    Destroy();
}

// Releases the libpng structs and clears both pointers, so the failure paths, Decode and the
// destructor can each call it without freeing twice. It also copes with a read struct whose info
// struct could not be made.
void PngDecoder::Destroy()
{
    if (m_Png == nullptr)
        return;
    auto* png = static_cast<png_structp>(m_Png);
    auto* info = static_cast<png_infop>(m_Info);
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    m_Png = nullptr;
    m_Info = nullptr;
}

void PngDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // Stored before anything else can fail, so that Destroy finds whatever has been created so
    // far.
    m_Png = png;
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    m_Info = info;
    if (info == nullptr)
    {
        Destroy();
        SetFailed();
        return;
    }
    // The pointer is converted to the base type first because ReadFrom casts the void pointer back
    // to exactly that type.
    png_set_read_fn(png, static_cast<ImageDecoder*>(this), &PngReadCallback);
    uint32_t width = 0, height = 0;
    // Sizes beyond int32 cannot be texture sizes; libpng's own limit
    // refuses them already.
    if (!PngReadHeader(png, info, width, height) || width > 0x7fffffffu || height > 0x7fffffffu)
    {
        Destroy();
        SetFailed();
        return;
    }
    m_Width = static_cast<int32_t>(width);
    m_Height = static_cast<int32_t>(height);
}

// Builds a table of row pointers, which is how flipping is done without moving pixels afterwards.
// The libpng state is destroyed whatever the outcome, so a decoder is good for one Decode.
void PngDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return;
    // Allocated outside PngDecodeRows, so a longjmp inside it cannot leak the table; it is freed
    // below on success and failure alike.
    auto* rows = static_cast<png_bytepp>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(m_Height)));
    if (rows == nullptr)
    {
        Destroy();
        SetFailed();
        return;
    }
    for (int i = 0; i < m_Height; ++i)
        rows[i] = RowDestination(destination, rowBytes, flip, i);
    const bool decoded = PngDecodeRows(static_cast<png_structp>(m_Png), static_cast<png_infop>(m_Info), format,
                                       m_Strict, rows, static_cast<uint32_t>(m_Height), static_cast<size_t>(rowBytes));
    std::free(rows);
    Destroy();
    if (!decoded)
        SetFailed();
}

// ---- JPEG

namespace
{
// Also the end-of-data test: a read that returns less than this is taken as the last one.
const size_t kJpegBufferSize = 65536;

struct JpegErrorManager
{
    // Must stay the first member: libjpeg only knows the jpeg_error_mgr pointer, and JpegErrorExit
    // casts it back to the whole struct.
    jpeg_error_mgr manager;
    jmp_buf jump;
};

struct JpegSource
{
    // First member for the same reason as in the error manager: the callbacks cast info->src back
    // to JpegSource.
    jpeg_source_mgr manager;
    JOCTET* buffer;
    ImageDecoder::ReadFunction read;
    void* userData;
};
} // namespace

struct JpegDecoderState
{
    jpeg_decompress_struct decompress;
    JpegErrorManager error;
    // True once jpeg_CreateDecompress has returned; Destroy must not hand libjpeg a struct that
    // was never set up.
    bool created;
};

namespace
{
// libjpeg requires that error_exit never returns, so this reports the message and jumps to the
// setjmp of the running phase.
void JpegErrorExit(j_common_ptr info)
{
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    error->manager.output_message(info);
    longjmp(error->jump, 1);
}

void JpegSourceNothing(j_decompress_ptr)
{
}

// Refills the whole buffer from the decoder's source. It never suspends: at the end of the data it
// supplies a marker, so it always returns TRUE with at least two bytes.
boolean JpegFill(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    size_t count = source->read(source->userData, source->buffer, kJpegBufferSize);
    // A short file ends at an end-of-image marker, so a truncated picture
    // still finishes.
    if (count < kJpegBufferSize)
    {
        // A read of 65535 bytes puts the marker at indices 65535 and 65536, which the two extra
        // bytes of the buffer allow for.
        source->buffer[count++] = 0xFF;
        source->buffer[count++] = JPEG_EOI;
    }
    source->manager.next_input_byte = source->buffer;
    source->manager.bytes_in_buffer = count;
    return TRUE;
}

// Skips across refills. To skip 70000 bytes with 65536 buffered, it uses up the buffer, refills,
// and moves 4464 bytes into the new one. Past the end of the data each refill still yields two
// marker bytes, so the loop ends.
void JpegSkip(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    while (static_cast<size_t>(count) > source.bytes_in_buffer)
    {
        count -= static_cast<long>(source.bytes_in_buffer);
        source.fill_input_buffer(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= static_cast<size_t>(count);
}

bool JpegReadHeader(JpegDecoderState& state, ImageDecoder::ReadFunction read, void* userData)
{
    jpeg_decompress_struct& info = state.decompress;
    // The error manager is installed and the jump point set before jpeg_CreateDecompress, since
    // that call can already raise an error, such as on a library version or struct size mismatch.
    info.err = jpeg_std_error(&state.error.manager);
    state.error.manager.error_exit = &JpegErrorExit;
    if (setjmp(state.error.jump) != 0)
        return false;
    jpeg_CreateDecompress(&info, 62, sizeof(jpeg_decompress_struct));
    state.created = true;
    // Both the source and its buffer come from libjpeg's permanent pool. jpeg_destroy_decompress
    // frees them, so nothing here deletes them.
    auto* source = static_cast<JpegSource*>(
        info.mem->alloc_small(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegSource)));
    // Two bytes past the buffer for the appended end-of-image marker.
    source->buffer = static_cast<JOCTET*>(
        info.mem->alloc_large(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, kJpegBufferSize + 2));
    source->read = read;
    source->userData = userData;
    source->manager.init_source = &JpegSourceNothing;
    source->manager.fill_input_buffer = &JpegFill;
    source->manager.skip_input_data = &JpegSkip;
    source->manager.resync_to_restart = &jpeg_resync_to_restart;
    source->manager.term_source = &JpegSourceNothing;
    info.src = &source->manager;
    // Loads the first bytes up front; init_source does nothing, so the header read starts from a
    // filled buffer.
    JpegFill(&info);
    return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.image_height != 0;
}

// Converts and reads the image one scanline at a time into the given rows. The size checks come
// after jpeg_start_decompress, because only then are the output dimensions and component count
// settled.
bool JpegDecodeRows(JpegDecoderState& state, J_COLOR_SPACE space, uint8_t* const* rows,
                    uint32_t height, size_t rowBytes)
{
    jpeg_decompress_struct& info = state.decompress;
    if (setjmp(state.error.jump) != 0)
        return false;
    info.out_color_space = space;
    jpeg_start_decompress(&info);
    // The row table has exactly height entries, and each scanline must fit its row: 100 pixels of
    // 4 components need rowBytes of at least 400.
    if (info.output_height != height ||
        static_cast<size_t>(info.output_width) * static_cast<size_t>(info.output_components) > rowBytes)
        return false;
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rows[info.output_scanline];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    Destroy();
}

// Frees the libjpeg state, then the struct that holds it. The pointer is cleared so that later
// calls do nothing.
void JpegDecoder::Destroy()
{
    if (m_State == nullptr)
        return;
    if (m_State->created)
        jpeg_destroy_decompress(&m_State->decompress);
    delete m_State;
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    if (m_Failed)
        return;
    // The parentheses zero the struct, so created starts out false.
    m_State = new JpegDecoderState();
    if (!JpegReadHeader(*m_State, &ImageDecoder::ReadFrom, this) ||
        m_State->decompress.image_width > 0x7fffffffu || m_State->decompress.image_height > 0x7fffffffu)
    {
        Destroy();
        SetFailed();
        return;
    }
    m_Width = static_cast<int32_t>(m_State->decompress.image_width);
    m_Height = static_cast<int32_t>(m_State->decompress.image_height);
}

void JpegDecoder::Decode(void* destination, int rowBytes, bool flip, TextureFormat format)
{
    if (m_Failed)
        return;
    // The format decides the channel order libjpeg writes. The JCS_EXT values are libjpeg-turbo
    // extensions that produce the order directly, so no pass over the pixels is needed afterwards.
    J_COLOR_SPACE space;
    switch (format)
    {
    case kTexFormatRGB24: space = JCS_RGB; break;
    case kTexFormatRGBA32: space = JCS_EXT_RGBA; break;
    case kTexFormatARGB32: space = JCS_EXT_ARGB; break;
    case kTexFormatBGR24: space = JCS_EXT_BGR; break;
    case kTexFormatBGRA32: space = JCS_EXT_BGRA; break;
    default:
        Destroy();
        SetFailed();
        return;
    }
    auto* rows = static_cast<uint8_t**>(std::malloc(sizeof(uint8_t*) * static_cast<size_t>(m_Height)));
    // A failed row table allocation leaves this false and goes through the same cleanup as a
    // failed decode.
    bool decoded = false;
    if (rows != nullptr)
    {
        for (int i = 0; i < m_Height; ++i)
            rows[i] = RowDestination(destination, rowBytes, flip, i);
        decoded = JpegDecodeRows(*m_State, space, rows, static_cast<uint32_t>(m_Height),
                                 static_cast<size_t>(rowBytes));
        std::free(rows);
    }
    Destroy();
    if (!decoded)
        SetFailed();
}

// ---- Loading into textures

namespace
{
// A red question mark on white, bottom row first.
const char* const kErrorImageRows[8] = {"...RR...", "...RR...", "........", "...RR...",
                                        "....RR..", ".RR..RR.", ".RR..RR.", "..RRRR.."};

bool IsDXTFormat(TextureFormat format)
{
    return format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
}

// Decodes into the texture, or with compress into a temporary RGBA32 buffer
// (returned in temporary, to be freed by the caller).
bool DecodeIntoTexture(ImageDecoder& decoder, Texture2D& texture, TextureFormat targetFormat, bool compress,
                       uint8_t*& temporary)
{
    if (decoder.IsFailed())
        return false;
    const int32_t width = decoder.GetWidth();
    const int32_t height = decoder.GetHeight();
    const SharedTextureData* data = texture.GetTextureData();
    // Read before InitTexture can change the texture, so a texture that had mips, or was created
    // to have them, gets them again at the new size.
    const bool mips = (texture.GetCreationOptions() & kTexture2DMipMaps) != 0 || texture.HasMipMap();
    const TextureFormat format = compress ? kTexFormatDXT5 : targetFormat;
    // HasPixelData is tested first, so data is not dereferenced when the texture has no pixels.
    // Storage of the right size and format is reused rather than reallocated.
    const bool sameSize = texture.HasPixelData() && data->GetWidth() == width && data->GetHeight() == height;
    if (!sameSize || data->GetFormat() != format)
    {
        const int32_t options = (mips ? kTexture2DMipMaps : 0) | kTexture2DNoZeroFill;
        if (!texture.InitTexture(width, height, format, options, 1, -1, 0))
            return false;
    }
    ImageReference destination;
    if (compress)
    {
        // The width is widened to 64 bits before multiplying, so a huge header size is caught by
        // the range check below instead of wrapping to a small allocation.
        const uint64_t bytes = mips ? CalculateImageSizeWithMips(width, height, kTexFormatRGBA32)
                                    : static_cast<uint64_t>(width) * 4u * static_cast<uint64_t>(height);
        if (bytes == 0 || bytes > 0xffffffffu)
            return false;
        temporary = static_cast<uint8_t*>(std::malloc(bytes));
        if (temporary == nullptr)
            return false;
        destination = ImageReference(width, height, width * 4, kTexFormatRGBA32, temporary);
    }
    else if (!texture.GetWritableImageReference(destination, 0, 0))
        return false;
    // Flipped because texture rows run from the bottom up while image files store the top row
    // first.
    decoder.Decode(destination.GetImageData(), destination.GetRowBytes(), true, destination.GetFormat());
    if (decoder.IsFailed())
    {
        // On failure the buffer is freed and nulled here, so the caller's own free is harmless and
        // a second attempt starts from null.
        std::free(temporary);
        temporary = nullptr;
        return false;
    }
    return true;
}

// Replaces whatever the texture held with the 8x8 RGB24 image. Since the pattern is stored bottom
// row first, y indexes pattern and texture rows alike.
bool FillErrorImage(Texture2D& texture)
{
    if (!texture.InitTexture(8, 8, kTexFormatRGB24, 0, 1, 1, 0))
        return false;
    ImageReference image;
    if (!texture.GetWritableImageReference(image, 0, 0))
        return false;
    for (int y = 0; y < 8; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = 0; x < 8; ++x)
        {
            const bool red = kErrorImageRows[y][x] == 'R';
            // An R cell becomes 255, 0, 0 and any other cell 255, 255, 255; red is full in both
            // cases.
            row[x * 3 + 0] = 255;
            row[x * 3 + 1] = red ? 0 : 255;
            row[x * 3 + 2] = red ? 0 : 255;
        }
    }
    return true;
}
} // namespace

bool LoadMemoryImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress,
                                bool markNonReadable)
{
    // Without S3TC support a compress request is dropped and the image is loaded uncompressed.
    compress = compress && GetGraphicsCaps().hasS3TCCompression;
    if (texture.GetTextureData() != nullptr)
        texture.GetWritableTextureData();
    uint8_t* temporary = nullptr;
    bool decoded = false;
    // The memory source counts in 32 bits; larger inputs are not images.
    if (data != nullptr && size != 0 && size <= 0xffffffffu)
    {
        // Only the first byte selects the codec; the codec's own header read rejects data that
        // merely starts alike.
        if (data[0] == 0xFF)
        {
            JpegDecoder decoder;
            decoder.SetSourceMemory(data, static_cast<uint32_t>(size));
            decoded = DecodeIntoTexture(decoder, texture, kTexFormatRGB24, compress, temporary);
        }
        if (!decoded && data[0] == 0x89)
        {
            PngDecoder decoder;
            decoder.SetSourceMemory(data, static_cast<uint32_t>(size));
            decoded = DecodeIntoTexture(decoder, texture, kTexFormatARGB32, compress, temporary);
        }
    }
    // Undecodable input is not a failure in itself: once the error image is in place, loading goes
    // on and can still return true.
    if (!decoded && !FillErrorImage(texture))
        return false;
    std::free(temporary);
    // The readable flags below are left untouched when the result is false.
    if (IsDXTFormat(texture.GetTextureFormat()))
        return false;
    if (markNonReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    return true;
}

namespace
{
void UploadDecodedImage(Texture2D& texture)
{
    if (IsDXTFormat(texture.GetTextureFormat()))
        texture.UpdateImageDataDontTouchMipmap();
    else
        texture.UpdateImageData();
}

// Finishes a texture decoded off the main thread: only the main thread may
// enter it into the id map and reach the device.
class ImageTextureCompletion : public MainThreadMessage
{
public:
    explicit ImageTextureCompletion(Texture2D* texture) : m_Texture(texture) {}
    void Run() override
    {
        // The id is assigned before the upload and the awake, which then work on a registered
        // object.
        Object::AssignNewInstanceID(m_Texture);
        UploadDecodedImage(*m_Texture);
        m_Texture->AwakeAfterLoad(2);
    }

private:
    // Not owned: the message does not delete the texture, which must stay alive until Run has been
    // called.
    Texture2D* m_Texture;
};
} // namespace

bool LoadImageIntoTexture(Texture2D& texture, const uint8_t* data, size_t size, bool compress, bool markNonReadable)
{
    // A false result skips the upload, although the texture's CPU contents may already have been
    // replaced.
    if (!LoadMemoryImageIntoTexture(texture, data, size, compress, markNonReadable))
        return false;
    UploadDecodedImage(texture);
    return true;
}

void CreateTextureFromImageData(const uint8_t* data, size_t size, bool markNonReadable, Texture2D*& result)
{
    // Cleared first, so each early return leaves the caller with null.
    result = nullptr;
    const ClassType* type = Object::GetClassType(Texture2D::kClassID);
    if (type == nullptr || type->factory == nullptr)
        return;
    auto* texture = static_cast<Texture2D*>(type->factory(kMemBaseObject, kCreateObjectFromNonMainThread));
    if (texture == nullptr)
        return;
    Object::SetClassIDBits(texture);
    texture->ResetToDefaults();
    // The format is that of a freshly reset texture, so the defaults and markNonReadable decide
    // this, not the image.
    const bool compress = IsDXTFormat(texture->GetTextureFormat()) && markNonReadable;
    // Bytes that do not decode yield the error image and carry on from here; the texture is
    // destroyed only when the load itself returns false.
    if (!LoadMemoryImageIntoTexture(*texture, data, size, compress, markNonReadable))
    {
        DestroySingleObject(texture);
        return;
    }
    result = texture;
    // Posted last: the main thread may run the completion at any moment after this, so this thread
    // no longer touches the texture. The caller can hold result before the texture has an id or is
    // uploaded.
    GetMainThreadMessageQueue()->Post(KavelNew<ImageTextureCompletion>(kMemMessageLoop, texture));
}
