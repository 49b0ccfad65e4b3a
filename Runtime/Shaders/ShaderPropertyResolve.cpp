/*
 * Finds the value a draw uses for a shader property and reports where it came from. Each public
 * resolver handles an invalid id first, then a built-in id, and only then searches the two sheets,
 * so a built-in id is never looked up in a sheet. Vectors, matrices and buffers share one template
 * for this; floats and textures have their own paths. Nothing is copied for non-texture types: the
 * result points into a sheet, the built-in store or a default defined here.
 */
#include "Runtime/Shaders/ShaderPropertyResolve.h"

#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// Results carry pointers to these defaults, so they need static storage; a local fallback would
// dangle once the resolver returned.
const float kDefaultFloat = 0.0f;
const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
const ComputeBufferID kDefaultBuffer = 0;

// Built on the first call and kept, so the reference can be handed out as a result pointer.
const Matrix4x4f& DefaultMatrix()
{
    static const Matrix4x4f identity = [] {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }();
    return identity;
}

// Decides whether a found value ends the search. For general types presence is enough: a float 0
// in the first sheet still hides the second sheet's value.
template <class T> bool Counts(const T*)
{
    return true;
}
// Overload resolution prefers this non-template version for buffers. Handle 0 is treated as unset,
// so the search moves on to the next sheet.
bool Counts(const ComputeBufferID* buffer)
{
    return *buffer != 0;
}

// The two sheets in order, then the default.
template <class T>
ResolvedShaderProperty<T> ResolveFromSheets(ShaderPropertyType type, FastPropertyName name,
                                            const ShaderPropertyLookup* first, const ShaderPropertyLookup* second,
                                            const T& fallback)
{
    const ShaderPropertyLookup* sheets[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        // Stays 1 if the lookup does not write a count.
        int32_t count = 1;
        const T* value = static_cast<const T*>(sheets[i]->FindPropertyValue(type, name, count));
        if (value != nullptr && Counts(value))
            return {value, count, static_cast<ShaderPropertySource>(kPropertyFromFirstSheet + i)};
    }
    return {&fallback, 1, kPropertyDefault};
}

// Built-in ids of another kind than the one asked for have no value of that type.
template <class T>
ResolvedShaderProperty<T> Resolve(ShaderPropertyType type, FastPropertyName name, const ShaderPropertyLookup* first,
                                  const ShaderPropertyLookup* second, const T& fallback, int32_t builtinKind,
                                  const T* builtinValues, int32_t (*arraySize)(int32_t))
{
    if (!name.IsValid())
        return {&fallback, 1, kPropertyNoName};
    if (name.IsBuiltin())
    {
        const int32_t index = name.GetBuiltinIndex();
        // The order of the tests matters: the kind is checked before the index is passed to
        // arraySize, and a null table stops before either. A size of 0 also gives the default.
        if (builtinValues == nullptr || name.GetKind() != builtinKind || arraySize(index) == 0)
            return {&fallback, 1, kPropertyDefault};
        return {builtinValues + index, arraySize(index), kPropertyFromBuiltin};
    }
    return ResolveFromSheets(type, name, first, second, fallback);
}

int32_t NoBuiltin(int32_t)
{
    return 0;
}

// With 2D wanted, a set cubemap does not count, and id 0 does not count even when any dimension is
// wanted.
bool TextureCounts(TextureID id, int32_t dimension, int32_t wanted)
{
    return id != 0 && (wanted == kTexDimAny || dimension == wanted);
}

// Writes out only on success; callers rely on a failed call leaving their prepared default
// untouched.
bool BuiltinTexture(FastPropertyName name, int32_t wanted, const BuiltinShaderValues& builtins,
                    ResolvedShaderTexture& out)
{
    if (name.GetKind() != FastPropertyName::kBuiltinTexture || name.GetBuiltinIndex() >= kBuiltinTextureCount)
        return false;
    const BuiltinTextureEntry& slot = builtins.textures[name.GetBuiltinIndex()];
    if (!TextureCounts(slot.textureID, slot.dimension, wanted))
        return false;
    out = {slot.textureID, slot.dimension, kPropertyFromBuiltin};
    return true;
}
} // namespace

ResolvedShaderProperty<float> ResolveFloatProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                   const ShaderPropertyLookup* second,
                                                   const BuiltinShaderValues& builtins)
{
    if (!name.IsValid())
        return {&kDefaultFloat, 1, kPropertyNoName};
    if (name.IsBuiltin())
    {
        // A float built-in is the x component of the built-in vector.
        if (name.GetKind() == FastPropertyName::kBuiltinVector && name.GetBuiltinIndex() < kBuiltinVectorCount)
            return {&builtins.vectors[name.GetBuiltinIndex()].x, 1, kPropertyFromBuiltin};
        return {&kDefaultFloat, 1, kPropertyDefault};
    }
    return ResolveFromSheets(kShaderPropertyFloat, name, first, second, kDefaultFloat);
}

ResolvedShaderProperty<Vector4f> ResolveVectorProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                       const ShaderPropertyLookup* second,
                                                       const BuiltinShaderValues& builtins)
{
    return Resolve(kShaderPropertyVector, name, first, second, kDefaultVector, FastPropertyName::kBuiltinVector,
                   builtins.vectors, &GetBuiltinVectorArraySize);
}

ResolvedShaderProperty<Matrix4x4f> ResolveMatrixProperty(FastPropertyName name, const ShaderPropertyLookup* first,
                                                         const ShaderPropertyLookup* second,
                                                         const BuiltinShaderValues& builtins)
{
    return Resolve(kShaderPropertyMatrix, name, first, second, DefaultMatrix(), FastPropertyName::kBuiltinMatrix,
                   builtins.matrices, &GetBuiltinMatrixArraySize);
}

ResolvedShaderProperty<ComputeBufferID> ResolveBufferProperty(FastPropertyName name,
                                                              const ShaderPropertyLookup* first,
                                                              const ShaderPropertyLookup* second,
                                                              const BuiltinShaderValues&)
{
    // The type argument is spelled out because T cannot be deduced from nullptr. The null table
    // ends the built-in branch early, so kind 0 and NoBuiltin have no effect on the result.
    return Resolve<ComputeBufferID>(kShaderPropertyBuffer, name, first, second, kDefaultBuffer, 0, nullptr,
                                    &NoBuiltin);
}

ResolvedShaderTexture ResolveTextureProperty(FastPropertyName name, int32_t dimension,
                                             const ShaderPropertyLookup* first, const ShaderPropertyLookup* second,
                                             const BuiltinShaderValues& builtins, const TextureID* defaultTextures)
{
    // A dimension outside the table gives id 0 instead of reading past the array.
    const TextureID defaultID =
        defaultTextures != nullptr && dimension >= 0 && dimension < kTexDimSlots ? defaultTextures[dimension] : 0;
    ResolvedShaderTexture result{defaultID, dimension, kPropertyDefault};
    if (!name.IsValid())
    {
        result.source = kPropertyNoName;
        return result;
    }
    if (name.IsBuiltin())
    {
        // The return value can be ignored: on failure result still holds the default texture.
        BuiltinTexture(name, dimension, builtins, result);
        return result;
    }
    const ShaderPropertyLookup* sheets[2] = {first, second};
    for (int i = 0; i < 2; ++i)
    {
        if (sheets[i] == nullptr)
            continue;
        int32_t count = 1;
        const TexturePropertyValue* value =
            static_cast<const TexturePropertyValue*>(sheets[i]->FindPropertyValue(kShaderPropertyTexture, name, count));
        if (value == nullptr)
            continue;
        if (TextureCounts(value->texID, value->texDim, dimension))
            return {value->texID, value->texDim, static_cast<ShaderPropertySource>(kPropertyFromFirstSheet + i)};
        // The fallback is tried before the next sheet, so a built-in named by the first sheet wins
        // over a real texture in the second.
        if (BuiltinTexture(value->defaultTexName, dimension, builtins, result))
            return result;
    }
    return result;
}
