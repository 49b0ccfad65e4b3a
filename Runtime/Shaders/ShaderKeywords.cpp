/*
 * Gives each shader keyword name a small fixed index and converts keyword sets to and from text.
 * One registry owns the names; it is filled with the built-in list first and then installed as the
 * shader runtime's keyword source. Names met later get the next free index, up to
 * kMaxShaderKeywords. An index stays valid until the registry is cleaned up or initialised again.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// The position in this list becomes the keyword's index, as InitShaderKeywords registers it in
// order into an empty registry: SPOT is 0, POINT is 3. An insertion shifts the indices of all
// names after it.
const char* const kBuiltinKeywordNames[] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "KAVEL_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "KAVEL_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
};

// Compares the text and not the pointers, so a caller's own buffer finds the stored copy.
struct KeywordByteOrder
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

class ShaderKeywordRegistry final : public IShaderRuntime
{
public:
    // The map holds bare pointers, so the copies made on registration are freed by hand.
    ~ShaderKeywordRegistry() override
    {
        for (auto& entry : m_Names)
            KAVEL_FREE(kMemShader, const_cast<char*>(entry.first));
    }

    // Nothing is ever removed, so the map's size is always the next free index.
    int32_t GetOrCreateShaderKeyword(const char* name) override
    {
        auto found = m_Names.find(name);
        if (found != m_Names.end())
            return found->second;
        const int32_t count = static_cast<int32_t>(m_Names.size());
        if (count < kMaxShaderKeywords)
        {
            const size_t length = std::strlen(name);
            // The name is copied because callers may reuse their buffer, as
            // ShaderKeywordSetFromString does for every piece.
            char* copy = static_cast<char*>(KAVEL_MALLOC(kMemShader, length + 1));
            std::memcpy(copy, name, length + 1);
            m_Names.emplace(copy, count);
            return count;
        }
        char head[512];
        std::snprintf(head, sizeof(head),
                      "Maximum number (%i) of shader keywords exceeded, keyword %s will be ignored.\n"
                      "You will have to delete some shaders or make them use less keywords.\n"
                      "Keywords used in project now:",
                      kMaxShaderKeywords, name);
        std::string message = head;
        for (auto& entry : m_Names)
        {
            message += ' ';
            message += entry.first;
        }
        LogMessageOnce(message, kLogModeError);
        // The refused name is not stored. The caller gets the highest index, which still fits a
        // keyword set but already belongs to the keyword registered last.
        return kMaxShaderKeywords - 1;
    }

    // The map is ordered by name, so finding an index takes a walk over all entries; an unknown
    // index gives an empty string.
    const char* GetName(int32_t index) const
    {
        for (auto& entry : m_Names)
        {
            if (entry.second == index)
                return entry.first;
        }
        return "";
    }

    int32_t Count() const { return static_cast<int32_t>(m_Names.size()); }

private:
    std::map<const char*, int32_t, KeywordByteOrder> m_Names;
};

ShaderKeywordRegistry* g_KeywordRegistry = nullptr;
} // namespace

// Cleans up first, so a repeated call starts again from index 0 and drops names added since.
void InitShaderKeywords()
{
    CleanupShaderKeywords();
    g_KeywordRegistry = KavelNew<ShaderKeywordRegistry>(kMemShader);
    for (const char* name : kBuiltinKeywordNames)
        g_KeywordRegistry->GetOrCreateShaderKeyword(name);
    SetIShaderRuntime(g_KeywordRegistry);
}

void CleanupShaderKeywords()
{
    if (g_KeywordRegistry == nullptr)
        return;
    // Uninstalled before deletion, and only if this registry is the one installed.
    if (GetIShaderRuntime() == g_KeywordRegistry)
        SetIShaderRuntime(nullptr);
    KavelDelete(g_KeywordRegistry, kMemShader);
    g_KeywordRegistry = nullptr;
}

// Needs a registry, so InitShaderKeywords must have run.
int32_t GetOrCreateShaderKeyword(const char* name)
{
    return g_KeywordRegistry->GetOrCreateShaderKeyword(name);
}

const char* GetShaderKeywordName(int32_t index)
{
    if (g_KeywordRegistry == nullptr)
        InitShaderKeywords();
    return g_KeywordRegistry->GetName(index);
}

int32_t GetShaderKeywordCount()
{
    return g_KeywordRegistry == nullptr ? 0 : g_KeywordRegistry->Count();
}

// Replaces the set with the keywords named in a space-separated text, registering unknown ones.
// Repeated spaces give empty pieces, which are skipped: "SPOT  POINT" enables two keywords.
void ShaderKeywordSetFromString(ShaderKeywordSet& set, const char* text)
{
    set = ShaderKeywordSet();
    const size_t length = std::strlen(text);
    // Pieces are at most the text's length; small texts stay on the stack.
    char stackBuffer[2000];
    std::string heapBuffer;
    char* piece = stackBuffer;
    // A text of 1983 characters still uses the stack buffer; from 1984 on the heap string is used.
    if (length + 16 >= sizeof(stackBuffer))
    {
        heapBuffer.resize(length + 16);
        piece = heapBuffer.data();
    }
    size_t start = 0;
    while (start < length)
    {
        const char* space = static_cast<const char*>(std::memchr(text + start, ' ', length - start));
        const size_t end = space != nullptr ? static_cast<size_t>(space - text) : length;
        if (end > start)
        {
            std::memcpy(piece, text + start, end - start);
            piece[end - start] = '\0';
            set.Enable(GetOrCreateShaderKeyword(piece));
        }
        // After the last piece this is length + 1, which ends the loop.
        start = end + 1;
    }
}

// Sorting by name makes the result independent of the order in which keywords were registered.
void ShaderKeywordSetGetSortedNames(const ShaderKeywordSet& set, std::vector<std::string>& out)
{
    out.clear();
    out.reserve(static_cast<size_t>(set.Count()));
    for (int32_t i = 0; i < kMaxShaderKeywords; ++i)
    {
        if (set.IsEnabled(i))
            out.emplace_back(GetShaderKeywordName(i));
    }
    // std::string compares bytes as unsigned char, like strcmp.
    std::sort(out.begin(), out.end());
}

// Joins the sorted names with single spaces: POINT and FOG_EXP give "FOG_EXP POINT", and an empty
// set gives an empty string.
void ShaderKeywordSetToString(const ShaderKeywordSet& set, std::string& out)
{
    std::vector<std::string> names;
    ShaderKeywordSetGetSortedNames(set, names);
    size_t total = 0;
    for (const std::string& name : names)
        total += name.size() + 1;
    out.clear();
    out.reserve(total);
    for (const std::string& name : names)
    {
        if (!out.empty())
            out += ' ';
        out += name;
    }
}
