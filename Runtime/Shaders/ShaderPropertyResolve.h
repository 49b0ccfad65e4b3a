#pragma once

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <cstdint>

struct BuiltinShaderValues;

enum ShaderPropertyType : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
};

// What resolution reads of a property sheet: the value of a property of one
// type and its element count, or null when the sheet has no such property.
// Floats, vectors, matrices, textures (TexturePropertyValue) and buffers
// (ComputeBufferID) are looked up by type.
class ShaderPropertyLookup
{
public:
    virtual const void* FindPropertyValue(ShaderPropertyType type, FastPropertyName name, int32_t& count) const = 0;

protected:
    ~ShaderPropertyLookup() = default;
};

// Where a resolved value came from.
enum ShaderPropertySource : int32_t
{
    kPropertyFromFirstSheet = 0,
    kPropertyFromSecondSheet = 1,
    kPropertyFromBuiltin = 2,
    kPropertyNoName = 3,
    kPropertyDefault = 4,
};

template <class T> struct ResolvedShaderProperty
{
    const T* value;
    int32_t count;
    ShaderPropertySource source;
};

struct ResolvedShaderTexture
{
    TextureID textureID;
    int32_t dimension;
    ShaderPropertySource source;
};

// The value of a property for a draw: built-in ids read the device's built-in
// store; others are searched in the first sheet (the material's), then the
// second (the global one); otherwise the type's default (0, a zero vector,
// identity, buffer 0). Either sheet may be null. The pointers stay valid as
// long as the sheets and the store are unchanged.
ResolvedShaderProperty<float> ResolveFloatProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                   const ShaderPropertyLookup* second,
                                                   const BuiltinShaderValues& builtins);
ResolvedShaderProperty<Vector4f> ResolveVectorProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                       const ShaderPropertyLookup* second,
                                                       const BuiltinShaderValues& builtins);
ResolvedShaderProperty<Matrix4x4f> ResolveMatrixProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                         const ShaderPropertyLookup* second,
                                                         const BuiltinShaderValues& builtins);
ResolvedShaderProperty<ComputeBufferID> ResolveBufferProperty(FastPropertyName name,
                                                              const ShaderPropertyLookup* first,
                                                              const ShaderPropertyLookup* second,
                                                              const BuiltinShaderValues& builtins);
// A texture counts only when it is set and has the wanted dimension (or
// kTexDimAny is wanted). A sheet texture that does not count but names a
// built-in fallback that does yields that built-in. The default is the texture
// module's default texture for the wanted dimension, from defaultTextures
// (kTexDimSlots ids indexed by dimension; null gives id 0).
ResolvedShaderTexture ResolveTextureProperty(FastPropertyName name, int32_t dimension,
                                             const ShaderPropertyLookup* first, const ShaderPropertyLookup* second,
                                             const BuiltinShaderValues& builtins, const TextureID* defaultTextures);
