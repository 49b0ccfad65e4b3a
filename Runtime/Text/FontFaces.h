#pragma once

// The FreeType side of fonts: the library with its memory under the Font
// label, face searches over names, fallback fonts and system files, and the
// system font lookup the platform layer installs.

#include "Runtime/Text/Font.h"

#include <cstdint>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_MemoryRec_;

namespace TextRenderingPrivate
{

// The platform's answer for a family and traits; every string empty when
// nothing matches.
struct SystemFontMatch
{
    std::string fontName;
    std::string familyName;
    std::string styleName;
    std::string path;
    bool bold = false;
    bool italic = false;
};

using SystemFontLookupFunction = SystemFontMatch (*)(const std::string& family, bool bold, bool italic);
// A null-terminated list of names.
using PlatformFallbackNamesFunction = const char* const* (*)();

// Installed by the player (over the platform layer) or by tests; without a
// lookup no system font is found, without a list no platform name is added.
void SetSystemFontLookup(SystemFontLookupFunction lookup, PlatformFallbackNamesFunction fallbackNames);

// A FreeType library whose memory comes through the record made from the
// template under the Font label; FreeType's error code.
int InitFreeTypeWithEngineMemory(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate);
int DoneFreeTypeWithEngineMemory(FT_LibraryRec_* library);

void InitializeFontClass();
void CleanupFontClass();

FT_FaceRec_* FindFace(FaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbackFonts);
FT_FaceRec_* LoadSystemFace(FaceCache& cache, const FontKey& key);
FT_FaceRec_* FindFaceWithCharacter(FaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbackFonts,
                                   uint32_t code);
FT_FaceRec_* FindFaceForCharacter(FaceCache& cache, const std::vector<std::string>& names,
                                  const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t code);
bool ComputeFontMetrics(FaceCache& cache, const std::vector<std::string>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbackFonts, float& ascent, float& lineSpacing);
const std::vector<std::string>& GetFallbackFontNames();
int32_t GetFreeTypeLoadFlags(int32_t renderingMode);
// Closes every face of the cache (null entries included) and empties it.
void CloseFaces(FaceCache& cache);

// Test seams: the count of live FreeType blocks taken through the
// Font label, whether every one was 16-byte aligned, and failure injection
// (1: the memory record cannot be allocated, 2: no FreeType allocation
// succeeds).
struct FreeTypeMemoryStats
{
    int64_t liveBlocks = 0;
    int64_t totalBlocks = 0;
    bool allAligned = true;
};
FreeTypeMemoryStats GetFreeTypeMemoryStats();
void SetFreeTypeAllocationFailureForTests(int mode);
// The library's state: created and usable.
bool IsFreeTypeLibraryAvailable();

} // namespace TextRenderingPrivate
