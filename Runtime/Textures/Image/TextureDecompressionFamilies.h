#pragma once

// The decoders behind DecompressNativeTextureFormat. The dispatcher has
// checked the arguments: sizes are not negative, the source holds every
// block the walk reads and the destination is pitch x rows pixels.

#include <cstddef>
#include <cstdint>

void DecodeETCRGBBlocks(int width, int height, const uint8_t* source, int destPitch, int destRows, uint8_t* dest);
void DecodeETC2PunchThroughBlocks(int width, int height, const uint8_t* source, int destPitch, int destRows,
                                  uint8_t* dest);
void DecodeETC2RGBABlocks(int width, int height, const uint8_t* source, int destPitch, int destRows, uint8_t* dest);

// Width and height are powers of two; bitsPerPixel is 2 or 4.
void DecodePVRTCBlocks(int width, int height, int bitsPerPixel, const uint8_t* source, int destPitch, int destRows,
                       uint8_t* dest);

// footprint is the block's side (4, 5, 6, 8, 10 or 12). False when the codec
// failed; the error has been reported then.
bool DecompressASTCWithKit(int width, int height, int footprint, const uint8_t* source, size_t sourceBytes,
                           int destPitch, int destRows, uint8_t* dest);
