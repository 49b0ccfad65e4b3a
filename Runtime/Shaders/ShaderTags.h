#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

// Tag keys and values of sub-shaders and passes, interned into one id space.
// Keys compare case-insensitively (ASCII), so "LightMode" and "LIGHTMODE" are
// one id. Main thread only: ids are made while shaders load, and render code
// only reads tag maps filled then.
class ShaderTagRegistry
{
public:
    // Registers the fixed ids below, in their order.
    ShaderTagRegistry();

    // The id of the string, registering it when new.
    int32_t GetID(const std::string& name);
    // The first key in map order with that id, or "<unknown tag>".
    std::string GetName(int32_t id) const;

private:
    struct CaseInsensitiveLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    std::map<std::string, int32_t, CaseInsensitiveLess> m_Ids;
};

// The ids every registry starts with.
enum ShaderTagID : int32_t
{
    kShaderTagLightMode = 0,
    kShaderTagShadowCaster = 1,
    kShaderTagShadowCollector = 2,
    kShaderTagVertex = 3,
    kShaderTagVertexLM = 4,
    kShaderTagVertexLMRGBM = 5,
    kShaderTagTrue = 6,
    kShaderTagQueue = 7,
    kShaderTagRequireOptions = 8,
    kShaderTagForceNoShadowCasting = 9,
    kShaderTagIgnoreProjector = 10,
    kShaderTagShadowSupport = 11,
    kShaderTagPassFlags = 12,
    kShaderTagFixedCount = 13,
};

// The process's registry, between shader-system start-up and shutdown; null outside.
void InitializeShaderTagRegistry();
void CleanupShaderTagRegistry();
ShaderTagRegistry* GetShaderTagRegistry();

// Key id to value id.
using ShaderTagMap = std::map<int32_t, int32_t>;

// Render queue bases by name.
enum ShaderQueue : int32_t
{
    kShaderQueueBackground = 1000,
    kShaderQueueGeometry = 2000,
    kShaderQueueAlphaTest = 2450,
    kShaderQueueTransparent = 3000,
    kShaderQueueOverlay = 4000,
};

// A queue tag value: a queue name (any case), optionally followed by a signed
// offset ("Transparent+1" is 3001). False leaves out unchanged.
bool ParseShaderQueue(const std::string& value, int32_t& out);

enum ShaderLightMode : int32_t
{
    kShaderLightModeAlways = 0,
    kShaderLightModeVertex = 1,
    kShaderLightModeVertexLM = 2,
    kShaderLightModeVertexLMRGBM = 3,
    kShaderLightModeForwardBase = 4,
    kShaderLightModeForwardAdd = 5,
    kShaderLightModePrepassBase = 6,
    kShaderLightModePrepassFinal = 7,
    kShaderLightModeShadowCaster = 8,
    kShaderLightModeShadowCollector = 9,
    kShaderLightModeDeferred = 10,
    kShaderLightModeMeta = 11,
    kShaderLightModeMotionVectors = 12,
    kShaderLightModeCount = 13,
};

// Render paths a sub-shader is chosen for; light modes outside them give kRenderPathNone.
enum ShaderRenderPath : int32_t
{
    kRenderPathVertexLit = 0,
    kRenderPathVertexLitLightmaps = 1,
    kRenderPathForward = 2,
    kRenderPathPrepass = 3,
    kRenderPathDeferred = 4,
    kRenderPathMotionVectors = 5,
    kRenderPathNone = 6,
    kRenderPathCount = 6,
};
// The light modes that belong to a render path, one bit per light mode.
constexpr uint32_t kRenderPathLightModeMask = 0x14FE;
ShaderRenderPath GetLightModeRenderPath(int32_t lightMode);
const char* GetShaderLightModeName(int32_t lightMode);

// The LightMode tag's light mode; 0 without the tag, and 0 with the error
// "Invalid lightMode: <value>" logged for an unknown value.
int32_t ParseShaderLightMode(const ShaderTagMap& tags);

enum ShaderPassFlags : uint8_t
{
    kShaderPassFlagSoftVegetation = 1,
    kShaderPassFlagOnlyDirectional = 2,
};
// From the RequireOptions ("SoftVegetation") and PassFlags ("OnlyDirectional") tags.
uint8_t ParseShaderPassFlags(const ShaderTagMap& tags);

struct ShaderError
{
    std::string message;
    std::string details;
    std::string file;
    int32_t platform = -1;
    int32_t line = -1;
    bool warning = false;
    bool keepOnReparse = false;

    // Errors before warnings, then by file, line, platform and message; the
    // details take no part.
    bool operator<(const ShaderError& other) const;
};

// The ordered messages of one shader's parse and load; one record per key.
class ShaderErrors
{
public:
    using ErrorSet = std::set<ShaderError>;

    void AddShaderError(const std::string& message, int32_t line, bool warning, bool keepOnReparse = false);
    void AddShaderError(const ShaderError& error);
    // Drops every record not kept on reparse.
    void ClearParseErrors();
    void Clear() { m_Errors.clear(); }
    bool HasErrors() const;
    const ErrorSet& GetErrors() const { return m_Errors; }

private:
    ErrorSet m_Errors;
};

// The name of the shader being parsed or loaded, printed first in the
// runtime's console messages. Main thread only.
const std::string& GetCurrentShaderName();
void SetCurrentShaderName(const std::string& name);
