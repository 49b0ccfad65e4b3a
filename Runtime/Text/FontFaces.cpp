/*
 * Runs FreeType on engine memory, finds a face for a family and style, and renders single glyphs
 * as 8-bit coverage. A search goes from the font's own face cache through its fallback fonts to
 * the system's font files, whose locations are kept in a table shared between fonts. RenderGlyph
 * builds on that search and on one shared conversion bitmap, so it is bound to the main thread.
 * InitializeFontClass has to run before faces can be opened, and CleanupFontClass ends the library
 * along with faces still open.
 */
#include "Runtime/Text/FontFaces.h"

#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H

#include <cassert>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace TextRenderingPrivate
{

namespace
{
// Where a system face was found. An empty path records that a key has no file, which spares
// another lookup.
struct SystemFontFile
{
    std::string path;
    int32_t faceIndex = 0;
};

FT_Library s_Library = nullptr;
// Set even when the library could not be made; the clean-up then meets a null library and has
// nothing to end.
bool s_LibraryCreated = false;
// FreeType keeps the record it was made with but does not hand it back.
FT_Memory s_MemoryRecord = nullptr;
FT_Bitmap s_ConversionBitmap;
bool s_ConversionBitmapInUse = false;
std::map<FontKey, SystemFontFile>* s_SystemFonts = nullptr;
std::set<std::string>* s_ScannedFiles = nullptr;
std::vector<std::string>* s_FallbackNames = nullptr;
SystemFontLookupFunction s_SystemFontLookup = nullptr;
PlatformFallbackNamesFunction s_PlatformFallbackNames = nullptr;
FreeTypeMemoryStats s_MemoryStats;
int s_FailureMode = 0;

// The answer of a library set-up without its memory record.
constexpr int kFreeTypeNoMemoryManager = 7;
const char* const kUnreadableFontName = "Unreadeable font name.";

void CountBlock(void* block)
{
    if (block == nullptr)
        return;
    ++s_MemoryStats.liveBlocks;
    ++s_MemoryStats.totalBlocks;
    if ((reinterpret_cast<uintptr_t>(block) & 15u) != 0)
        s_MemoryStats.allAligned = false;
}

void* FreeTypeAlloc(FT_Memory, long size)
{
    if (s_FailureMode == 2)
        return nullptr;
    void* block = MallocWithLabel(static_cast<size_t>(size), 16, kMemFont, 0, __FILE__, __LINE__);
    CountBlock(block);
    return block;
}

void FreeTypeFree(FT_Memory, void* block)
{
    if (block != nullptr)
        --s_MemoryStats.liveBlocks;
    FreeWithLabel(block, kMemFont);
}

// A failed call leaves the old block and its count alone. A successful one counts as a release
// plus a new allocation, so totalBlocks includes resizes.
void* FreeTypeRealloc(FT_Memory, long, long newSize, void* block)
{
    if (s_FailureMode == 2)
        return nullptr;
    void* moved = ReallocWithLabel(block, static_cast<size_t>(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
    if (moved != nullptr)
    {
        if (block != nullptr)
            --s_MemoryStats.liveBlocks;
        CountBlock(moved);
    }
    return moved;
}

// FreeType's italic flag is bit 0 and its bold flag bit 1; the engine's are
// the other way round.
int32_t EngineStyle(FT_Long styleFlags)
{
    // Example: FreeType's 1, italic, becomes 2, and its 2, bold, becomes 1; 0 and 3 stay as they
    // are.
    const int32_t s = static_cast<int32_t>(styleFlags & 3);
    return ((s & 1) << 1) | ((s & 2) >> 1);
}

void ScanSystemFontFile(const std::string& path)
{
    if (s_Library == nullptr)
        return;
    // A file can hold several faces, and their number is known once one opens, so the loop starts
    // with 1 and then takes over the real count.
    FT_Long faceCount = 1;
    for (FT_Long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(s_Library, path.c_str(), i, &face) != 0 || face == nullptr)
            continue;
        faceCount = face->num_faces;
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
        {
            const FontKey key{face->family_name, EngineStyle(face->style_flags)};
            s_SystemFonts->emplace(key, SystemFontFile{path, static_cast<int32_t>(i)});
        }
        // The scan needs just the names and styles; LoadSystemFace opens the file again when a
        // face is wanted.
        FT_Done_Face(face);
    }
}

// FreeType reads from these bytes for as long as the face is open, so the vector must not change
// or go away before the face is closed.
FT_Face OpenMemoryFace(const std::vector<char>& data)
{
    FT_Face face = nullptr;
    if (s_Library == nullptr || FT_New_Memory_Face(s_Library, reinterpret_cast<const FT_Byte*>(data.data()),
                                                   static_cast<FT_Long>(data.size()), 0, &face) != 0)
        return nullptr;
    return face;
}

void LogFontError(const char* message)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, 0);
}
} // namespace

// Either function may be null. The platform's names are read when the fallback list is first
// filled, so setting them later has no effect until CleanupFontClass deletes that list.
void SetSystemFontLookup(SystemFontLookupFunction lookup, PlatformFallbackNamesFunction fallbackNames)
{
    s_SystemFontLookup = lookup;
    s_PlatformFallbackNames = fallbackNames;
}

FreeTypeMemoryStats GetFreeTypeMemoryStats()
{
    return s_MemoryStats;
}

// Mode 1 refuses the memory record, so the library set-up fails; mode 2 refuses the blocks
// FreeType asks for. Other values leave allocation alone.
void SetFreeTypeAllocationFailureForTests(int mode)
{
    s_FailureMode = mode;
}

bool IsFreeTypeLibraryAvailable()
{
    return s_Library != nullptr;
}

// Uses FT_New_Library, because FT_Init_FreeType would bring its own memory functions. The library
// keeps a pointer to the record, so the record has to live as long as the library does. On failure
// the record is released and the library pointer is null.
int InitFreeTypeWithEngineMemory(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate)
{
    *library = nullptr;
    void* record = s_FailureMode == 1 ? nullptr : NewWithLabel(sizeof(FT_MemoryRec_), kMemFont, 16, __FILE__, __LINE__);
    if (record == nullptr)
    {
        LogFontError("FT_Init_FreeType: cannot allocate memory manager");
        return kFreeTypeNoMemoryManager;
    }
    FT_Memory memory = static_cast<FT_Memory>(record);
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        *library = nullptr;
        DeleteWithLabel(record, kMemFont);
        return error;
    }
    // A library made by FT_New_Library starts without font drivers and renderers, so no font file
    // would open without this step.
    FT_Add_Default_Modules(*library);
    s_MemoryRecord = memory;
    return 0;
}

int DoneFreeTypeWithEngineMemory(FT_LibraryRec_* library)
{
    if (library == nullptr)
        return 0;
    // Ending the library still frees blocks through the memory record, so the record has to be
    // deleted afterwards.
    FT_Done_Library(library);
    DeleteWithLabel(s_MemoryRecord, kMemFont);
    s_MemoryRecord = nullptr;
    return 0;
}

void InitializeFontClass()
{
    if (s_FallbackNames == nullptr)
        s_FallbackNames = new std::vector<std::string>();
    FT_MemoryRec_ memoryTemplate{nullptr, &FreeTypeAlloc, &FreeTypeFree, &FreeTypeRealloc};
    if (InitFreeTypeWithEngineMemory(&s_Library, memoryTemplate) != 0)
        LogFontError("Could not initialize FreeType");
    s_LibraryCreated = true;
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void CleanupFontClass()
{
    // The bitmap's pixels belong to the library's memory, so they are released while the library
    // still exists.
    if (s_ConversionBitmapInUse)
    {
        FT_Bitmap_Done(s_Library, &s_ConversionBitmap);
        s_ConversionBitmapInUse = false;
    }
    if (s_LibraryCreated)
    {
        DoneFreeTypeWithEngineMemory(s_Library);
        s_Library = nullptr;
        s_LibraryCreated = false;
    }
    delete s_SystemFonts;
    s_SystemFonts = nullptr;
    delete s_ScannedFiles;
    s_ScannedFiles = nullptr;
    delete s_FallbackNames;
    s_FallbackNames = nullptr;
}

void CloseFaces(FaceCache& cache)
{
    // Without the library its faces are gone already: FT_Done_Library closed them.
    if (s_Library != nullptr)
        for (auto& entry : cache)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    cache.clear();
}

// Resolves a key to a file and opens it into the caller's cache. The shared table keeps the
// outcome, hit or miss, so the system is asked once per key.
FT_Face LoadSystemFace(FaceCache& cache, const FontKey& key)
{
    if (s_SystemFonts == nullptr)
        s_SystemFonts = new std::map<FontKey, SystemFontFile>();
    if (s_ScannedFiles == nullptr)
        s_ScannedFiles = new std::set<std::string>();
    SystemFontFile file;
    auto found = s_SystemFonts->find(key);
    if (found != s_SystemFonts->end())
        file = found->second;
    else
    {
        const SystemFontMatch match = s_SystemFontLookup != nullptr
                                          ? s_SystemFontLookup(key.name, (key.style & 1) != 0, (key.style & 2) != 0)
                                          : SystemFontMatch();
        bool alias = false;
        if (match.path.empty())
            (*s_SystemFonts)[key] = SystemFontFile();
        else if (s_ScannedFiles->count(match.path) == 0)
        {
            ScanSystemFontFile(match.path);
            s_ScannedFiles->insert(match.path);
            if (match.familyName == key.name)
                file = (*s_SystemFonts)[key]; // an empty entry when the scan found none
            else
                alias = true;
        }
        else if (match.familyName == key.name)
            (*s_SystemFonts)[key] = SystemFontFile();
        else
            alias = true;
        // The system offered another family for the wanted name. Example: a request for A answered
        // with B copies B's entry to A, so the next request for A is found directly. If the table
        // holds no entry for B, both are recorded as having no file.
        if (alias)
        {
            const FontKey key2{match.familyName, (match.italic ? 2 : 0) + (match.bold ? 1 : 0)};
            auto other = s_SystemFonts->find(key2);
            if (other != s_SystemFonts->end())
            {
                file = other->second;
                (*s_SystemFonts)[key] = file;
            }
            else
            {
                (*s_SystemFonts)[key2] = SystemFontFile();
                (*s_SystemFonts)[key] = SystemFontFile();
            }
        }
    }
    if (file.path.empty())
        return nullptr;
    // A failed opening leaves a null entry, which FindFace returns next time instead of trying the
    // file again.
    FT_Face& face = cache[key];
    face = nullptr;
    if (s_Library == nullptr || FT_New_Face(s_Library, file.path.c_str(), file.faceIndex, &face) != 0)
        face = nullptr;
    return face;
}

// A face found in a fallback font is borrowed and stays out of this cache; otherwise CloseFaces on
// the two caches would close it twice.
FT_Face FindFace(FaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbackFonts)
{
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second;
    for (const PPtr<Font>& fallback : fallbackFonts)
        if (Font* font = fallback)
        {
            auto other = font->faceCache.find(key);
            if (other != font->faceCache.end())
                return other->second;
        }
    return LoadSystemFace(cache, key);
}

// Glyph index 0 means that the face lacks the character. A styled request then tries the plain
// face, for which RenderGlyph imitates the missing style.
FT_Face FindFaceWithCharacter(FaceCache& cache, const FontKey& key, const std::vector<PPtr<Font>>& fallbackFonts,
                              uint32_t code)
{
    FT_Face face = FindFace(cache, key, fallbackFonts);
    if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
        return face;
    if (key.style != 0)
    {
        face = FindFace(cache, FontKey{key.name, 0}, fallbackFonts);
        if (face != nullptr && FT_Get_Char_Index(face, code) != 0)
            return face;
    }
    return nullptr;
}

FT_Face FindFaceForCharacter(FaceCache& cache, const std::vector<std::string>& names,
                             const std::vector<PPtr<Font>>& fallbackFonts, int32_t style, uint32_t code)
{
    for (const std::string& name : names)
    {
        if (FT_Face face = FindFaceWithCharacter(cache, FontKey{name, style}, fallbackFonts, code))
            return face;
        // Names can carry the style. Example: "Arial Bold Italic" with style 0 is searched as
        // "Arial" with style 3.
        std::string stripped = name;
        int32_t style2 = style;
        size_t at = stripped.find(" Bold");
        if (at != std::string::npos)
        {
            stripped.erase(at, 5);
            style2 |= 1;
        }
        at = stripped.find(" Italic");
        if (at != std::string::npos)
        {
            stripped.erase(at, 7);
            style2 |= 2;
        }
        if (FT_Face face = FindFaceWithCharacter(cache, FontKey{stripped, style2}, fallbackFonts, code))
            return face;
    }
    for (const std::string& name : GetFallbackFontNames())
        if (FT_Face face = FindFaceWithCharacter(cache, FontKey{name, style}, fallbackFonts, code))
            return face;
    return nullptr;
}

// Takes the metrics of the first name that has a face, and leaves both outputs untouched when none
// has.
bool ComputeFontMetrics(FaceCache& cache, const std::vector<std::string>& names, int32_t pixelSize,
                        const std::vector<PPtr<Font>>& fallbackFonts, float& ascent, float& lineSpacing)
{
    for (const std::string& name : names)
    {
        FT_Face face = FindFace(cache, FontKey{name, 0}, fallbackFonts);
        if (face == nullptr)
            continue;
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(std::max(pixelSize, 0)), 0);
        const float ppem = static_cast<float>(face->size->metrics.y_ppem);
        const float unitsPerEM = face->units_per_EM != 0 ? static_cast<float>(face->units_per_EM) : 1.0f;
        // Converts font units to pixels. Example: an ascender of 1600 with 2000 units per em at 16
        // pixels gives 12.8.
        ascent = static_cast<float>(face->ascender) * ppem / unitsPerEM;
        lineSpacing = static_cast<float>(face->height) * ppem / unitsPerEM;
        return true;
    }
    return false;
}

// Fills the list once, in order of preference, with the last resort at the end. The returned
// reference holds until CleanupFontClass deletes the list.
const std::vector<std::string>& GetFallbackFontNames()
{
    if (s_FallbackNames == nullptr)
        s_FallbackNames = new std::vector<std::string>();
    if (s_FallbackNames->empty())
    {
        *s_FallbackNames = {
            "Arial",         "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
            "Malgun Gothic", "MS Gothic",        "Nirmala UI"};
        if (s_PlatformFallbackNames != nullptr)
            if (const char* const* names = s_PlatformFallbackNames())
                for (; *names != nullptr; ++names)
                    s_FallbackNames->push_back(*names);
        s_FallbackNames->push_back("LastResort");
    }
    return *s_FallbackNames;
}

// The flags also carry the render mode in bits 16 to 19, which RenderGlyph takes out again. Mode 2
// thereby asks for one-bit bitmaps, which are converted there.
int32_t GetFreeTypeLoadFlags(int32_t renderingMode)
{
    switch (renderingMode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        LogFontError("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

void Font::LoadFacesFromFontData()
{
    if (!m_FontData.empty() && faceCache.empty())
    {
        FT_Face face = OpenMemoryFace(m_FontData);
        if (face == nullptr)
        {
            if (s_Library != nullptr)
                LogMessage("Failed to load font from memory", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        }
        else
        {
            const std::string family = face->family_name != nullptr ? face->family_name : kUnreadableFontName;
            // The embedded family goes to the front, so searches by name try it before the other
            // names.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const FontKey key{family, EngineStyle(face->style_flags)};
            faceCache[key] = face;
            // A bold or italic file also answers plain requests. It is opened a second time for
            // that, because CloseFaces closes one handle per cache entry.
            if (key.style != 0)
                if (FT_Face plain = OpenMemoryFace(m_FontData))
                    faceCache[FontKey{family, 0}] = plain;
        }
    }
    // An ascent of 0 counts as not yet known. The embedded face is in the cache by now, so its
    // metrics can be found here.
    if (m_Ascent == 0)
    {
        if (!ComputeFontMetrics(faceCache, m_FontNames, m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing))
            ComputeFontMetrics(faceCache, GetFallbackFontNames(), m_FontSize, m_FallbackFonts, m_Ascent, m_LineSpacing);
    }
}

const uint8_t* Font::RenderGlyph(uint32_t code, int32_t size, float scale, int32_t style, RenderedGlyph& out)
{
    assert(IsMainThread());
    out = RenderedGlyph();
    if (size == 0)
        size = m_FontSize;
    if (s_Library == nullptr || !(scale > 0))
        return nullptr;
    FT_Face face = FindFaceForCharacter(faceCache, m_FontNames, m_FallbackFonts, style, code);
    if (face == nullptr)
    {
        Font* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(Font::kClassID, "Arial.ttf"));
        // The built-in font does not ask itself again, since its own search has just failed.
        if (builtin == nullptr || builtin == this)
            return nullptr;
        face = FindFaceForCharacter(builtin->faceCache, builtin->m_FontNames, builtin->m_FallbackFonts, style, code);
        if (face == nullptr)
            return nullptr;
    }
    FT_Matrix matrix;
    // Imitates a style the face lacks, in 16.16 fixed point: 0x14000 is 1.25 and widens the
    // outline for bold, while 0x4000 is 0.25 and slants it for italic. A face that has the style
    // itself is left alone, so the effect is not doubled.
    matrix.xx = ((style & 1) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    matrix.xy = ((style & 2) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // The transform stays with the face, which later requests share, so it is set even when it
    // changes nothing.
    FT_Set_Transform(face, &matrix, nullptr);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is a pixel. Example: size 16 at
    // scale 2 gives 2048, which is 32 pixels.
    const double height = static_cast<double>(size) * scale * 64.0;
    if (!(height >= 0 && height < 2147483647.0))
        return nullptr;
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(height), 72, 72);
    const FT_UInt glyphIndex = FT_Get_Char_Index(face, code);
    if (glyphIndex == 0)
        return nullptr;
    const int32_t flags = GetFreeTypeLoadFlags(m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyphIndex, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return nullptr;
    FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!s_ConversionBitmapInUse)
        {
            FT_Bitmap_Init(&s_ConversionBitmap);
            s_ConversionBitmapInUse = true;
        }
        // The 4 pads rows to a multiple of four bytes, so a glyph 5 wide has 8 bytes per row.
        // AddGlyphToAtlas strips that padding.
        if (FT_Bitmap_Convert(s_Library, bitmap, &s_ConversionBitmap, 4) != 0)
            return nullptr;
        if (s_ConversionBitmap.num_grays != 256 && s_ConversionBitmap.num_grays > 1)
        {
            // Spreads the gray levels over 0 to 255. Example: one-bit pixels have 2 levels, so 1
            // becomes 255; with 5 levels the factor is 63.75 and 1 becomes 63.
            const float factor = (1.0f / static_cast<float>(s_ConversionBitmap.num_grays - 1)) * 255.0f;
            const size_t n = static_cast<size_t>(s_ConversionBitmap.rows) * std::abs(s_ConversionBitmap.pitch);
            for (size_t i = 0; i < n; ++i)
                s_ConversionBitmap.buffer[i] =
                    static_cast<uint8_t>(static_cast<int>(factor * static_cast<float>(s_ConversionBitmap.buffer[i])));
        }
        bitmap = &s_ConversionBitmap;
    }
    const float inv = 1.0f / scale;
    out.width = static_cast<int32_t>(bitmap->width);
    out.rows = static_cast<int32_t>(bitmap->rows);
    out.pitch = bitmap->pitch;
    out.vert = Rectf{static_cast<float>(slot->bitmap_left) * inv, static_cast<float>(slot->bitmap_top) * inv,
                     static_cast<float>(out.width) * inv, -(static_cast<float>(out.rows) * inv)};
    // FreeType gives the advance in 1/64 pixel. Example: 1184 is 18.5 pixels, which at scale 2 is
    // 9.25 and rounds to 9.
    out.advance = std::floor(inv * (static_cast<float>(slot->metrics.horiAdvance) / 64.0f) + 0.5f);
    // A space ends here: it has no pixels, but its advance is already filled in for
    // AddGlyphToAtlas.
    if (static_cast<int64_t>(out.width) * out.rows == 0)
        return nullptr;
    return bitmap->buffer;
}

} // namespace TextRenderingPrivate
