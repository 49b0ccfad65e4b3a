/*
 * Interns shader tag strings as integer ids and turns the tag maps built from those ids into light
 * modes, pass flags and render queues. The parsers for light mode and pass flags look a key up in
 * the map, ask the global registry for the value's string and match that text without regard to
 * case. They therefore need the registry to exist, while the queue parser works on a plain string.
 * An ordered set of shader messages and the current shader's name are kept here as well.
 */
#include "Runtime/Shaders/ShaderTags.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/StringUtility.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <tuple>

namespace
{
// The position of a string is its id, so the order must follow ShaderTagID. Two entries differing
// only in case would share one id and shift all later ones down.
const char* const kFixedTags[kShaderTagFixedCount] = {
    "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM",
    "VertexLMRGBM", "true", "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
    "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
};

const char* const kLightModeNames[kShaderLightModeCount] = {
    "ALWAYS",        "VERTEX",   "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",   "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS",
};

// Indexed by light mode. The entries other than kRenderPathNone are modes 1 to 7, 10 and 12, the
// bits set in kRenderPathLightModeMask (0x14FE), so the two must change together.
const ShaderRenderPath kLightModeRenderPaths[kShaderLightModeCount] = {
    kRenderPathNone,    kRenderPathVertexLit, kRenderPathVertexLitLightmaps, kRenderPathVertexLitLightmaps,
    kRenderPathForward, kRenderPathForward,   kRenderPathPrepass,            kRenderPathPrepass,
    kRenderPathNone,    kRenderPathNone,      kRenderPathDeferred,           kRenderPathNone,
    kRenderPathMotionVectors,
};

struct QueueName
{
    const char* name;
    int32_t base;
};
const QueueName kQueueNames[] = {
    {"BACKGROUND", kShaderQueueBackground}, {"GEOMETRY", kShaderQueueGeometry},
    {"ALPHATEST", kShaderQueueAlphaTest},   {"TRANSPARENT", kShaderQueueTransparent},
    {"OVERLAY", kShaderQueueOverlay},
};

// Only a-z change: tag values are ASCII words.
std::string ToUpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::unique_ptr<ShaderTagRegistry> g_TagRegistry;

// The value string of a key; false when the map lacks the key.
bool TagValue(const ShaderTagMap& tags, int32_t key, std::string& value)
{
    auto it = tags.find(key);
    if (it == tags.end())
        return false;
    ShaderTagRegistry* registry = GetShaderTagRegistry();
    // Without a registry the key still counts as present, with a placeholder as its value.
    value = registry != nullptr ? registry->GetName(it->second) : std::string("<unknown tag>");
    return true;
}
} // namespace

bool ShaderTagRegistry::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const
{
    return StrICmp(a.c_str(), b.c_str()) < 0;
}

ShaderTagRegistry::ShaderTagRegistry()
{
    for (const char* tag : kFixedTags)
        GetID(tag);
}

int32_t ShaderTagRegistry::GetID(const std::string& name)
{
    auto it = m_Ids.find(name);
    if (it != m_Ids.end())
        return it->second;
    // Entries are never erased, so the size before insertion is the next free id: the first string
    // after the 13 fixed tags gets 13. The spelling registered first is the one GetName returns.
    const int32_t id = static_cast<int32_t>(m_Ids.size());
    m_Ids.emplace(name, id);
    return id;
}

std::string ShaderTagRegistry::GetName(int32_t id) const
{
    // The map is keyed by string, so finding a name by id is a linear scan.
    for (const auto& entry : m_Ids)
        if (entry.second == id)
            return entry.first;
    return "<unknown tag>";
}

void InitializeShaderTagRegistry()
{
    // A repeated call replaces the registry, and ids handed out beyond the fixed ones lose their
    // meaning.
    g_TagRegistry = std::make_unique<ShaderTagRegistry>();
}

void CleanupShaderTagRegistry()
{
    g_TagRegistry.reset();
}

ShaderTagRegistry* GetShaderTagRegistry()
{
    return g_TagRegistry.get();
}

bool ParseShaderQueue(const std::string& value, int32_t& out)
{
    const std::string upper = ToUpperAscii(value);
    for (const QueueName& queue : kQueueNames)
    {
        const size_t length = std::strlen(queue.name);
        if (upper.compare(0, length, queue.name) != 0)
            continue;
        if (upper.size() == length)
        {
            out = queue.base;
            return true;
        }
        const char* start = upper.c_str() + length;
        char* end = nullptr;
        // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
        // reject a good offset.
        errno = 0;
        const long offset = std::strtol(start, &end, 10);
        // A queue outside the int range is no queue.
        const long long sum = static_cast<long long>(queue.base) + offset;
        // "Geometry-10" gives 2000 - 10 = 1990. "GeometryX" has no digits, leaves end at start and
        // matches no other name, so the result is false.
        if (end != start && errno != ERANGE && sum >= INT32_MIN && sum <= INT32_MAX)
        {
            out = static_cast<int32_t>(sum);
            return true;
        }
    }
    return false;
}

ShaderRenderPath GetLightModeRenderPath(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount ? kLightModeRenderPaths[lightMode] : kRenderPathNone;
}

const char* GetShaderLightModeName(int32_t lightMode)
{
    return lightMode >= 0 && lightMode < kShaderLightModeCount ? kLightModeNames[lightMode] : "";
}

int32_t ParseShaderLightMode(const ShaderTagMap& tags)
{
    std::string value;
    if (!TagValue(tags, kShaderTagLightMode, value))
        return kShaderLightModeAlways;
    // Matching goes by text because tag ids and light modes number differently: the value
    // "ShadowCaster" has tag id 1 but light mode 8.
    for (int32_t mode = 0; mode < kShaderLightModeCount; ++mode)
        if (StrICmp(value.c_str(), kLightModeNames[mode]) == 0)
            return mode;
    LogMessage(("Invalid lightMode: " + value).c_str(), 0, "", __LINE__, kLogModeError);
    return kShaderLightModeAlways;
}

uint8_t ParseShaderPassFlags(const ShaderTagMap& tags)
{
    uint8_t flags = 0;
    std::string value;
    // A substring search, so the tag may list other words beside this one.
    if (TagValue(tags, kShaderTagRequireOptions, value) &&
        ToUpperAscii(value).find("SOFTVEGETATION") != std::string::npos)
        flags |= kShaderPassFlagSoftVegetation;
    if (TagValue(tags, kShaderTagPassFlags, value) && ToUpperAscii(value).find("ONLYDIRECTIONAL") != std::string::npos)
        flags |= kShaderPassFlagOnlyDirectional;
    return flags;
}

bool ShaderError::operator<(const ShaderError& other) const
{
    // std::string compares bytes as unsigned characters, a proper prefix first.
    return std::tie(warning, file, line, platform, message) <
           std::tie(other.warning, other.file, other.line, other.platform, other.message);
}

void ShaderErrors::AddShaderError(const std::string& message, int32_t line, bool warning, bool keepOnReparse)
{
    ShaderError error;
    error.message = message;
    error.line = line;
    error.warning = warning;
    error.keepOnReparse = keepOnReparse;
    AddShaderError(error);
}

void ShaderErrors::AddShaderError(const ShaderError& error)
{
    // The set ignores a record whose key is already present, so details and keepOnReparse stay
    // those of the first one added.
    m_Errors.insert(error);
}

void ShaderErrors::ClearParseErrors()
{
    // Erasing invalidates the iterator, so the loop continues from the one erase returns.
    for (auto it = m_Errors.begin(); it != m_Errors.end();)
        it = it->keepOnReparse ? std::next(it) : m_Errors.erase(it);
}

bool ShaderErrors::HasErrors() const
{
    // Errors sort first.
    return !m_Errors.empty() && !m_Errors.begin()->warning;
}

namespace
{
std::string& CurrentShaderName()
{
    // Constructed on first use, so it is ready even for callers running during static
    // initialisation.
    static std::string name;
    return name;
}
} // namespace

const std::string& GetCurrentShaderName()
{
    return CurrentShaderName();
}

void SetCurrentShaderName(const std::string& name)
{
    CurrentShaderName() = name;
}
