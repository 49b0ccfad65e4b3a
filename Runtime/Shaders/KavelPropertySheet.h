#pragma once

// The property values a material stores: textures with their tiling and
// offset, floats and colours, each under a property name. The runtime
// property sheet of a material is built from its shader's defaults with these
// written over them. Matrices and buffers are never stored.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <map>
#include <utility>
#include <vector>

class ShaderPropertySheet;
class Texture;

struct KavelTexEnv
{
    KAVEL_DECLARE_TRANSFER_STRUCT(KavelTexEnv)

    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};
    PPtr<Texture> m_Texture;
};

class KavelPropertySheet
{
public:
    KAVEL_DECLARE_TRANSFER_STRUCT(KavelPropertySheet)

    using TexEnvMap = std::map<FastPropertyName, KavelTexEnv>;
    using FloatMap = std::map<FastPropertyName, float>;
    using ColorMap = std::map<FastPropertyName, ColorRGBA>;

    // Saved values into a runtime sheet, only for names the sheet has.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const;
    // Saves every float, colour and texture of the sheet not saved yet;
    // true when anything was added.
    bool AddNewShaderProperties(const ShaderPropertySheet& sheet);
    // Copies the entries of another set whose names are missing here.
    void AddMissingFrom(const KavelPropertySheet& other);

    KavelTexEnv& GetOrAddTexEnv(FastPropertyName name) { return m_TexEnvs[name]; }
    float& GetOrAddFloat(FastPropertyName name) { return m_Floats.try_emplace(name, 0.0f).first->second; }
    ColorRGBA& GetOrAddColor(FastPropertyName name)
    {
        return m_Colors.try_emplace(name, ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f)).first->second;
    }

    // One map's entries sorted by the byte order of the names' texts, as written.
    void GetSortedTexEnvs(std::vector<std::pair<FastPropertyName, KavelTexEnv>>& out) const;
    void GetSortedFloats(std::vector<std::pair<FastPropertyName, float>>& out) const;
    void GetSortedColors(std::vector<std::pair<FastPropertyName, ColorRGBA>>& out) const;

    void Clear()
    {
        m_TexEnvs.clear();
        m_Floats.clear();
        m_Colors.clear();
    }

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
