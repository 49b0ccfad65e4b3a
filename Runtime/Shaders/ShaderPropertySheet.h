#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Utilities/ThreadSharedObject.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Shaders/ShaderPropertyResolve.h"
#include "Runtime/Shaders/TexturePropertyValue.h"

#include <cstddef>
#include <cstdint>

class Texture;

// Setter flags.
enum ShaderPropertyFlags : int32_t
{
    kShaderPropGammaFlag = 1,  // colour data: converted to linear in linear colour space
    kShaderPropAppendFlag = 2, // the caller knows the name is new: no lookup
};

// Descriptor bits: value offset, array size, colour, texture companion.
constexpr uint32_t kShaderPropOffsetMask = 0xFFFFF;
constexpr int32_t kShaderPropArrayShift = 20;
constexpr uint32_t kShaderPropArrayMask = 0x3FF;
constexpr uint32_t kShaderPropGammaBit = 1u << 30;
constexpr uint32_t kShaderPropCompanionBit = 1u << 31;
constexpr int32_t kShaderPropMaxArraySize = 1023;
constexpr int32_t kShaderPropTypeCount = 5;

// What render loops know of a texture they bind.
struct ShaderTextureInfo
{
    TextureID texID;
    int32_t dimension;
    Vector4f texelSize;
    Vector4f hdrDecode;
};

// The shader texture property a sheet entry is made for: its default texture
// name and the dimension it accepts.
struct ShaderTexturePropertyDefinition
{
    const char* defaultTexName;
    int32_t dimension;
};

// Shader property values under their names: floats, vectors, matrices,
// textures (with "_ST", "_TexelSize" and "_HDR" companion vectors) and
// compute buffers. Names and descriptors sit in two parallel arrays grouped
// by type, all values in one buffer whose offsets never move until Clear.
// Written by one thread at a time; shared read-only through the count.
class ShaderPropertySheet : public ThreadSharedObject, public ShaderPropertyLookup
{
public:
    explicit ShaderPropertySheet(MemLabelId label);
    // A copy whose arrays take the given label.
    ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelId label);
    // Copies choose their label: the constructor above or CopyFrom.
    ShaderPropertySheet(const ShaderPropertySheet&) = delete;
    ShaderPropertySheet& operator=(const ShaderPropertySheet&) = delete;
    ~ShaderPropertySheet() override = default;

    virtual bool HasDynamicEntries() const { return false; }

    // Assignment; this sheet keeps its labels.
    void CopyFrom(const ShaderPropertySheet& other);
    // Empty again, hashes 0; keepMemory keeps the arrays' capacity.
    void Clear(bool keepMemory);
    void ReserveProperties(int32_t count);
    void ComputeHash();
    bool HasProperty(FastPropertyName name) const;

    // Byte offsets of values, or -1.
    int32_t GetFloatValueOffset(FastPropertyName name) const { return GetValueOffset(name, kShaderPropertyFloat); }
    int32_t GetVectorValueOffset(FastPropertyName name) const { return GetValueOffset(name, kShaderPropertyVector); }
    int32_t GetMatrixValueOffset(FastPropertyName name) const { return GetValueOffset(name, kShaderPropertyMatrix); }
    int32_t GetTextureValueOffset(FastPropertyName name) const
    {
        return GetValueOffset(name, kShaderPropertyTexture);
    }
    int32_t GetBufferValueOffset(FastPropertyName name) const { return GetValueOffset(name, kShaderPropertyBuffer); }
    int32_t FindPropertyIndex(FastPropertyName name, ShaderPropertyType type) const
    {
        const FastPropertyName* names = m_Names.data();
        const int32_t end = m_TypeStart[type + 1];
        for (int32_t i = m_TypeStart[type]; i < end; ++i)
        {
            if (names[i] == name)
                return i;
        }
        return -1;
    }
    // FindPropertyValue without the virtual call, for per-draw readers.
    const void* FindValue(ShaderPropertyType type, FastPropertyName name, int32_t& count) const
    {
        const int32_t index = FindPropertyIndex(name, type);
        if (index < 0)
            return nullptr;
        const uint32_t desc = m_Descs.data()[index];
        count = GetDescElementCount(desc);
        return GetValueBuffer() + (desc & kShaderPropOffsetMask);
    }
    // The elements a descriptor's value holds: its array size, 1 for a plain value.
    static int32_t GetDescElementCount(uint32_t desc)
    {
        const int32_t arraySize = static_cast<int32_t>((desc >> kShaderPropArrayShift) & kShaderPropArrayMask);
        return arraySize == 0 ? 1 : arraySize;
    }

    void SetFloat(FastPropertyName name, int32_t flags, float value);
    void SetVector(FastPropertyName name, const Vector4f& value, int32_t flags);
    void SetVectorComponent(FastPropertyName name, int32_t component, const Vector4f& defaultValue, int32_t flags,
                            float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& value, int32_t flags);
    void SetBuffer(FastPropertyName name, ComputeBufferID handle, int32_t flags);
    // Float, vector or matrix arrays; a null source writes zeros. Returns the
    // property index, or -1 for count 0 (or a sheet out of value room).
    int32_t SetArrayProperty(FastPropertyName name, ShaderPropertyType type, const void* source,
                             int32_t elementBytes, int32_t count);
    // Appends a property with uninitialised value bytes. False (logged) when
    // the value would end past what a descriptor can address.
    bool AddProperty(FastPropertyName name, ShaderPropertyType type, int32_t bytes, int32_t arraySize,
                     uint32_t descFlags, int32_t& index, int32_t& offset);

    // Texture entries; the offsets are those of their values (-1 when the
    // sheet is out of value room).
    int32_t AddTextureProperty(FastPropertyName name, const ShaderTexturePropertyDefinition* definition);
    int32_t GetOrAddTextureValueOffset(FastPropertyName name);
    void SetTexture(FastPropertyName name, const Texture* texture);
    void SetTextureAt(int32_t offset, FastPropertyName name, const Texture* texture, bool useGpuTexture);
    void SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture, const Vector2f& scale,
                                   const Vector2f& uvOffset);
    void SetTextureWithScaleOffsetOriginalSize(FastPropertyName name, const Texture* texture,
                                               const Vector2f& scale, const Vector2f& uvOffset);
    void SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& uvOffset);
    void SetTextureFromInfo(FastPropertyName name, const ShaderTextureInfo* info);
    void SetTextureByIDAndSize(FastPropertyName name, TextureID texture, int32_t width, int32_t height,
                               float texelSizeX, float texelSizeY);
    void SetTextureByID(FastPropertyName name, TextureID texture, int32_t dimension);
    void SetTextureEntry(FastPropertyName name, const TexturePropertyValue& entry);
    // The source must hold the texture property.
    void CopyTextureProperty(FastPropertyName name, const ShaderPropertySheet& source);

    // Values as the user set them: colours converted back to gamma.
    float GetFloat(int32_t index) const;
    Vector4f GetVector(int32_t index) const;

    // The flat form a threaded device carries; an adopted sheet is a
    // read-only view of the block, which must outlive it.
    size_t GetFlattenedSize() const;
    void Flatten(void* destination) const;
    void AdoptFlattened(const void* block, size_t size);

    // Final: per-draw readers call FindValue directly and must see the same answer.
    const void* FindPropertyValue(ShaderPropertyType type, FastPropertyName name, int32_t& count) const final;

    // Raw access for readers that walk the sheet.
    const int32_t* GetTypeStarts() const { return m_TypeStart; }
    int32_t GetPropertyCount() const { return m_TypeStart[kShaderPropTypeCount]; }
    const FastPropertyName* GetNames() const { return m_Names.data(); }
    const uint32_t* GetDescs() const { return m_Descs.data(); }
    const uint8_t* GetValueBuffer() const { return reinterpret_cast<const uint8_t*>(m_ValueBuffer.data()); }
    size_t GetValueBufferSize() const { return m_ValueBuffer.size() * sizeof(uint32_t); }
    size_t GetPropertyCapacity() const { return m_Names.capacity(); }
    size_t GetValueCapacity() const { return m_ValueBuffer.capacity() * sizeof(uint32_t); }
    bool OwnsMemory() const { return m_Names.owns_data() && m_Descs.owns_data() && m_ValueBuffer.owns_data(); }
    uint32_t GetHash() const { return m_Hash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }
    MemLabelId GetMemoryLabel() const { return m_Label; }
    bool GetSheetFlag() const { return m_SheetFlag; }

    template <class T> const T& GetValueAt(int32_t offset) const
    {
        return *reinterpret_cast<const T*>(GetValueBuffer() + offset);
    }
    const TexturePropertyValue& GetTextureEntryAt(int32_t offset) const
    {
        return GetValueAt<TexturePropertyValue>(offset);
    }

protected:
    // Value bytes no property names yet, at the end of the value buffer:
    // their offset, or -1 (logged) when the sheet is out of value room.
    int32_t AppendUnnamedValue(FastPropertyName name, const void* value, int32_t bytes);
    // Names a value appended that way: a property at the end of its type's group.
    void NameValueAt(FastPropertyName name, ShaderPropertyType type, int32_t offset);

private:
    int32_t GetValueOffset(FastPropertyName name, ShaderPropertyType type) const;
    template <class T> T& ValueAt(int32_t offset)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(m_ValueBuffer.data()) + offset);
    }
    // The property's index (looked up unless flags ask to append, added when
    // missing); -1 when it cannot be added.
    int32_t LookupOrAdd(FastPropertyName name, ShaderPropertyType type, int32_t bytes, int32_t flags);
    bool IsLinearGamma(int32_t index) const;
    void SetCompanion(int32_t entryOffset, FastPropertyName textureName, int32_t which, const Vector4f& value);
    void SetScaleOffsetAt(int32_t entryOffset, FastPropertyName name, const Vector2f& scale,
                          const Vector2f& uvOffset);
    void SetEmptyTextureCompanions(int32_t entryOffset, FastPropertyName name);
    void CopyVectorProperty(FastPropertyName name, const ShaderPropertySheet& source, int32_t sourceIndex);

    int32_t m_TypeStart[kShaderPropTypeCount + 1]; // [0] stays 0: the floats start the arrays
    dynamic_array<FastPropertyName> m_Names;
    dynamic_array<uint32_t> m_Descs;
    // Whole 32-bit words keep the values aligned; every value is a multiple of 4 bytes.
    dynamic_array<uint32_t> m_ValueBuffer;
    uint32_t m_Hash;
    uint32_t m_LayoutHash;
    MemLabelId m_Label;
    bool m_SheetFlag;
};
