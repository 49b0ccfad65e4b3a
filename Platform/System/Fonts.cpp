/*
 * Finds installed fonts by reading the faces in the font folders with FreeType and scoring them
 * against a family and two traits. The first match after start or after a change of folders does
 * the scan, and later matches search the kept list. One mutex guards the folders, the list and the
 * scanned flag, so a match can wait for a whole scan.
 */
#include "Platform/System/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <mutex>

namespace sys
{
namespace
{
std::mutex g_FontMutex;
std::vector<std::string> g_FontFolders = {"/usr/share/fonts"};
bool g_Scanned = false;
std::vector<FontDescriptor> g_Faces;

// Case does not matter: "A.TTF" counts. A file named just ".ttf" does not, as its path has no
// extension.
bool IsFontFile(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ttf" || extension == ".otf" || extension == ".ttc" || extension == ".otc";
}

// The number of faces is known only once a face is open, so count starts at 1 and is corrected
// inside the loop. A collection with 3 faces is thus opened at indexes 0, 1 and 2. A face that
// fails to open ends the file; those already added stay.
void AddFaces(FT_Library library, const std::string& path)
{
    FT_Long count = 1;
    for (FT_Long index = 0; index < count; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), index, &face) != 0)
            return;
        count = face->num_faces;
        // Matching goes by family name, so a face without one could not be found.
        if (face->family_name != nullptr)
        {
            FontDescriptor descriptor;
            descriptor.path = path;
            descriptor.family = face->family_name;
            descriptor.style = face->style_name != nullptr ? face->style_name : "";
            const char* postScript = FT_Get_Postscript_Name(face);
            descriptor.fontName = postScript != nullptr ? postScript : "";
            descriptor.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
            descriptor.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
            g_Faces.push_back(std::move(descriptor));
        }
        FT_Done_Face(face);
    }
}

// The caller must hold g_FontMutex. If FreeType cannot start, g_Scanned stays false and the next
// match tries again.
void ScanLocked()
{
    g_Faces.clear();
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return;
    std::vector<std::string> files;
    for (const std::string& folder : g_FontFolders)
    {
        std::error_code error;
        auto options = std::filesystem::directory_options::skip_permission_denied;
        // A missing folder or a failed step ends the walk of that folder only.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, options, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        {
            if (it->is_regular_file(error) && IsFontFile(it->path()))
                files.push_back(it->path().string());
        }
    }
    // Directory order is the file system's; sorted, a match is the same everywhere.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files)
        AddFaces(library, file);
    FT_Done_FreeType(library);
    g_Scanned = true;
}

bool IsRegularStyle(const std::string& style)
{
    return style == "Regular" || style == "Book" || style == "Normal" || style == "Roman" || style == "Medium";
}
} // namespace

std::vector<std::string> GetFontFolders()
{
    std::lock_guard<std::mutex> lock(g_FontMutex);
    return g_FontFolders;
}

void SetFontFolders(const std::vector<std::string>& folders)
{
    std::lock_guard<std::mutex> lock(g_FontMutex);
    g_FontFolders = folders;
    // The old faces stay in the list until the next match rescans.
    g_Scanned = false;
}

std::optional<FontDescriptor> MatchFontDescriptor(const std::string& family, bool bold, bool italic)
{
    std::lock_guard<std::mutex> lock(g_FontMutex);
    if (!g_Scanned)
        ScanLocked();
    const FontDescriptor* best = nullptr;
    // Below the lowest score of 0, so an installed family yields a face even when neither trait
    // fits.
    int bestScore = -1;
    for (const FontDescriptor& face : g_Faces)
    {
        if (face.family != family)
            continue;
        // Traits first, then a regular weight among equals.
        const int score = (face.bold == bold) * 4 + (face.italic == italic) * 2 + IsRegularStyle(face.style);
        // Asked for bold upright, a Bold face scores 4 + 2 = 6, Bold Italic 4 and Regular 2 + 1 =
        // 3. On a tie the earlier face in path order stays.
        if (score > bestScore)
        {
            best = &face;
            bestScore = score;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    // Copied while the lock is held, since a later scan clears the list that best points into.
    return *best;
}
} // namespace sys
