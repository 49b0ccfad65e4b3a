/*
 * Keeps shader properties as parallel name and descriptor lists grouped by type, with the values
 * in one buffer of 32-bit words that a descriptor's byte offset points into. Setters find or add a
 * property and then write through that offset. An add can move the buffer and shift the indices of
 * later types, but offsets stay the same, so code that may add holds offsets rather than
 * references. A texture entry is accompanied by vector properties for its scale and offset, texel
 * size and HDR decoding. Setters leave the hashes alone; ComputeHash brings them up to date.
 */
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Textures/Image/ImageOperations.h"
#include "Runtime/Textures/Texture/Texture.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t kSheetValueBytes[kShaderPropTypeCount] = {4, 16, 64, 28, 4};
constexpr uint32_t kSheetHashSeed = 0x9747B28C;
// Scale in xy and offset in zw, as SetScaleOffsetAt stores them.
const Vector4f kDefaultScaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
// Texel size in xy, then width and height in zw, as the texture setters store them.
const Vector4f kDefaultTexelSize(1.0f, 1.0f, 1.0f, 1.0f);
const Vector4f kDefaultHDRDecode(1.0f, 0.01f, 0.0f, 0.0f);

// The values index kCompanionIndices and are passed to GetTextureCompanionName, so renumbering
// them would mix up the companions.
enum CompanionKind
{
    kCompanionScaleOffset = 0,
    kCompanionTexelSize = 1,
    kCompanionHDRDecode = 2,
};

bool ActiveColorSpaceIsLinear()
{
    return GetActiveColorSpace() == 1;
}

// The entry's cached companion indices, in CompanionKind order.
constexpr int32_t TexturePropertyValue::*kCompanionIndices[3] = {
    &TexturePropertyValue::scaleOffsetIndex, &TexturePropertyValue::texelSizeIndex,
    &TexturePropertyValue::hdrDecodeIndex};

// Opens a slot at index, growing to twice the capacity when full.
template <class T> void InsertAt(dynamic_array<T>& array, int32_t index, T value)
{
    // Works bytewise, so T must be trivially copyable. With 5 elements and index 2, the last 3
    // move up by one; inserting at the end moves nothing. The slot address is taken after the
    // resize because growth can move the array.
    const size_t oldSize = array.size();
    array.resize_uninitialized(oldSize + 1, true);
    T* slot = array.data() + index;
    std::memmove(slot + 1, slot, (oldSize - static_cast<size_t>(index)) * sizeof(T));
    *slot = value;
}

void LogSheetError(const std::string& text)
{
    LogMessage(text.c_str(), 0, "", __LINE__, kLogModeError);
}
} // namespace

const char* GetTextureDimensionName(int32_t dimension)
{
    static const char* const names[kTexDimSlots] = {"NONE", "1D", "2D", "3D", "cubemap", "2DArray", "any"};
    return dimension >= 0 && dimension < kTexDimSlots ? names[dimension] : "Unknown";
}

// The id and dimension are stored before the check, so a mismatch is logged but the texture stays
// assigned. ResolveTextureProperty compares the dimension again when a draw asks for it.
void TexturePropertyValue::Set(TextureID texture, int32_t dimension, FastPropertyName propertyName)
{
    texID = texture;
    texDim = dimension;
    // Clearing with 0 and 0 fits any required dimension, so it skips the check.
    if (texture == 0 && dimension == 0)
        return;
    if (requiredDim != kTexDimAny && requiredDim != dimension)
    {
        LogSheetError(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                   GetTextureDimensionName(dimension), GetTextureDimensionName(requiredDim),
                                   propertyName.GetName()));
    }
}

// Entry t of m_TypeStart is the first index of type t, entry t + 1 is its end, and the last entry
// is the property count. All zeros therefore means every type is empty.
ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_TypeStart{0, 0, 0, 0, 0, 0}, m_Names(label), m_Descs(label), m_ValueBuffer(label), m_Hash(0),
      m_LayoutHash(0), m_Label(label), m_SheetFlag(true)
{
}

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other, MemLabelId label)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    // Without this, the arrays would be assigned from their own storage.
    if (&other == this)
        return;
    std::memcpy(m_TypeStart, other.m_TypeStart, sizeof(m_TypeStart));
    // assign keeps this sheet's labels and always leaves owned memory.
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_Descs.assign(other.m_Descs.begin(), other.m_Descs.end());
    m_ValueBuffer.assign(other.m_ValueBuffer.begin(), other.m_ValueBuffer.end());
    m_Hash = other.m_Hash;
    m_LayoutHash = other.m_LayoutHash;
    m_SheetFlag = other.m_SheetFlag;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_TypeStart, 0, sizeof(m_TypeStart));
    m_Hash = 0;
    m_LayoutHash = 0;
    // Adopted views never keep their memory: it is not theirs to write into.
    if (keepMemory && OwnsMemory())
    {
        m_Names.clear();
        m_Descs.clear();
        m_ValueBuffer.clear();
        return;
    }
    // Replacing the arrays drops an adopted view or releases owned memory, and keeps the sheet's
    // label.
    m_Names = dynamic_array<FastPropertyName>(m_Label);
    m_Descs = dynamic_array<uint32_t>(m_Label);
    m_ValueBuffer = dynamic_array<uint32_t>(m_Label);
}

// Reserves the two lists only; the value buffer still grows as properties are added.
void ShaderPropertySheet::ReserveProperties(int32_t count)
{
    m_Names.reserve(static_cast<size_t>(count));
    m_Descs.reserve(static_cast<size_t>(count));
}

// Chains three hashes, each seeding the next: names, descriptors, values. Sheets that differ only
// in values share m_LayoutHash. Descriptors hold offsets, so the order of adding counts: a float
// then a vector get offsets 0 and 4, while the reverse order gives 16 and 0, and thus a different
// descriptor input.
void ShaderPropertySheet::ComputeHash()
{
    // A sheet without named properties hashes to 0, even if AppendUnnamedValue has put data in its
    // buffer.
    if (GetPropertyCount() == 0)
    {
        m_Hash = 0;
        m_LayoutHash = 0;
        return;
    }
    const size_t count = static_cast<size_t>(GetPropertyCount());
    const uint32_t namesHash = MurmurHash2A(m_Names.data(), count * sizeof(FastPropertyName), kSheetHashSeed);
    m_LayoutHash = MurmurHash2A(m_Descs.data(), count * sizeof(uint32_t), namesHash);
    m_Hash = MurmurHash2A(m_ValueBuffer.data(), GetValueBufferSize(), m_LayoutHash);
}

// Scans all types, so it also finds a name that a typed lookup would miss.
bool ShaderPropertySheet::HasProperty(FastPropertyName name) const
{
    const int32_t count = GetPropertyCount();
    for (int32_t i = 0; i < count; ++i)
    {
        if (m_Names[i] == name)
            return true;
    }
    return false;
}

int32_t ShaderPropertySheet::GetValueOffset(FastPropertyName name, ShaderPropertyType type) const
{
    const int32_t index = FindPropertyIndex(name, type);
    return index < 0 ? -1 : static_cast<int32_t>(m_Descs[index] & kShaderPropOffsetMask);
}

// Lets the resolve functions read the sheet through ShaderPropertyLookup.
const void* ShaderPropertySheet::FindPropertyValue(ShaderPropertyType type, FastPropertyName name,
                                                   int32_t& count) const
{
    return FindValue(type, name, count);
}

// Inserts at the end of the type's range and takes room for the value at the end of the buffer.
// With two floats and one vector m_TypeStart is {0,2,3,3,3,3}; a new float gets index 2 and leaves
// {0,3,4,4,4,4}, so the vector moves from index 2 to 3. There is no duplicate check, and the value
// is uninitialized until the caller writes it.
bool ShaderPropertySheet::AddProperty(FastPropertyName name, ShaderPropertyType type, int32_t bytes,
                                      int32_t arraySize, uint32_t descFlags, int32_t& index, int32_t& offset)
{
    const size_t oldSize = GetValueBufferSize();
    // A value must be addressable by the descriptor's 20-bit offset, end included.
    if (oldSize + static_cast<size_t>(bytes) > kShaderPropOffsetMask)
    {
        LogSheetError(FormatString("Property (%s) does not fit: a property sheet holds at most %u bytes of values.",
                                   name.GetName(), kShaderPropOffsetMask));
        // Both outputs are set so that callers which ignore the return value, such as LookupOrAdd,
        // can still test the index.
        index = -1;
        offset = -1;
        return false;
    }
    index = m_TypeStart[type + 1];
    for (int32_t t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_TypeStart[t];

    // The offset takes the low bits, the element count sits above it and the flags are added on
    // top. A count of 0 marks a single value.
    const uint32_t desc = static_cast<uint32_t>(oldSize) |
                          (static_cast<uint32_t>(arraySize) << kShaderPropArrayShift) | descFlags;
    InsertAt(m_Names, index, name);
    InsertAt(m_Descs, index, desc);
    // The buffer counts words, so bytes must be a multiple of 4. Growth can move it, which
    // invalidates references obtained earlier from ValueAt.
    m_ValueBuffer.resize_uninitialized(m_ValueBuffer.size() + static_cast<size_t>(bytes) / sizeof(uint32_t));
    offset = static_cast<int32_t>(oldSize);
    return true;
}

// Stores a value that no name refers to yet and returns its byte offset, or -1 when it does not
// fit. NameValueAt can attach names to that offset later. The source must not lie in this sheet's
// buffer, since the resize can move it before the copy.
int32_t ShaderPropertySheet::AppendUnnamedValue(FastPropertyName name, const void* value, int32_t bytes)
{
    const size_t oldSize = GetValueBufferSize();
    if (oldSize + static_cast<size_t>(bytes) > kShaderPropOffsetMask)
    {
        LogSheetError(FormatString("Property (%s) does not fit: a property sheet holds at most %u bytes of values.",
                                   name.GetName(), kShaderPropOffsetMask));
        return -1;
    }
    m_ValueBuffer.resize_uninitialized(m_ValueBuffer.size() + static_cast<size_t>(bytes) / sizeof(uint32_t));
    std::memcpy(reinterpret_cast<uint8_t*>(m_ValueBuffer.data()) + oldSize, value, static_cast<size_t>(bytes));
    return static_cast<int32_t>(oldSize);
}

// Adds a name for a value already in the buffer without copying it, so several names can share one
// offset. The descriptor holds the offset alone: no element count, gamma bit or companion bit.
void ShaderPropertySheet::NameValueAt(FastPropertyName name, ShaderPropertyType type, int32_t offset)
{
    const int32_t index = m_TypeStart[type + 1];
    for (int32_t t = type + 1; t <= kShaderPropTypeCount; ++t)
        ++m_TypeStart[t];
    InsertAt(m_Names, index, name);
    InsertAt(m_Descs, index, static_cast<uint32_t>(offset));
}

// Returns the property's index, or -1 when the sheet is full. The append flag skips the search, so
// the caller must know the name is new or a second entry of that name appears. A new value must be
// written at once, and the index holds only until the next add.
int32_t ShaderPropertySheet::LookupOrAdd(FastPropertyName name, ShaderPropertyType type, int32_t bytes,
                                         int32_t flags)
{
    const uint32_t gammaBit = (flags & kShaderPropGammaFlag) != 0 ? kShaderPropGammaBit : 0;
    if ((flags & kShaderPropAppendFlag) == 0)
    {
        const int32_t index = FindPropertyIndex(name, type);
        if (index >= 0)
        {
            // The gamma bit is only ever added here, so a property once marked keeps it when later
            // set without the flag.
            m_Descs[index] |= gammaBit;
            return index;
        }
    }
    int32_t index, offset;
    AddProperty(name, type, bytes, 0, gammaBit, index, offset);
    return index;
}

bool ShaderPropertySheet::IsLinearGamma(int32_t index) const
{
    return (m_Descs[index] & kShaderPropGammaBit) != 0 && ActiveColorSpaceIsLinear();
}

void ShaderPropertySheet::SetFloat(FastPropertyName name, int32_t flags, float value)
{
    const int32_t index = LookupOrAdd(name, kShaderPropertyFloat, 4, flags);
    if (index < 0)
        return;
    // Tests the descriptor rather than the flags, so a plain write to a property marked earlier is
    // converted too.
    if (IsLinearGamma(index))
        value = GammaToLinearSpace(value);
    ValueAt<float>(m_Descs[index] & kShaderPropOffsetMask) = value;
}

void ShaderPropertySheet::SetVector(FastPropertyName name, const Vector4f& value, int32_t flags)
{
    const int32_t index = LookupOrAdd(name, kShaderPropertyVector, 16, flags);
    if (index < 0)
        return;
    // Only x, y and z are converted; w is stored as given.
    Vector4f stored = value;
    if (IsLinearGamma(index))
    {
        stored.x = GammaToLinearSpace(value.x);
        stored.y = GammaToLinearSpace(value.y);
        stored.z = GammaToLinearSpace(value.z);
    }
    ValueAt<Vector4f>(m_Descs[index] & kShaderPropOffsetMask) = stored;
}

void ShaderPropertySheet::SetVectorComponent(FastPropertyName name, int32_t component, const Vector4f& defaultValue,
                                             int32_t flags, float value)
{
    // A property that is about to be added needs its other three components filled first, because
    // new values start uninitialized.
    const bool added = (flags & kShaderPropAppendFlag) != 0 || FindPropertyIndex(name, kShaderPropertyVector) < 0;
    if (added)
    {
        SetVector(name, defaultValue, flags);
        // SetVector has just added the property; leaving the append flag on would make the lookup
        // below add a second one.
        flags &= ~kShaderPropAppendFlag;
    }
    const int32_t index = LookupOrAdd(name, kShaderPropertyVector, 16, flags);
    // With a component outside 0 to 3, a newly added property keeps its default vector and an
    // existing one is unchanged.
    if (index < 0 || component < 0 || component > 3)
        return;
    if (IsLinearGamma(index))
        value = GammaToLinearSpace(value);
    (&ValueAt<Vector4f>(m_Descs[index] & kShaderPropOffsetMask).x)[component] = value;
}

void ShaderPropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value, int32_t flags)
{
    // Masking the flags to the append flag keeps the gamma bit off, as matrices are never
    // converted.
    const int32_t index = LookupOrAdd(name, kShaderPropertyMatrix, 64, flags & kShaderPropAppendFlag);
    if (index >= 0)
        std::memcpy(&ValueAt<float>(m_Descs[index] & kShaderPropOffsetMask), &value, 64);
}

void ShaderPropertySheet::SetBuffer(FastPropertyName name, ComputeBufferID handle, int32_t flags)
{
    const int32_t index = LookupOrAdd(name, kShaderPropertyBuffer, 4, flags & kShaderPropAppendFlag);
    if (index >= 0)
        ValueAt<ComputeBufferID>(m_Descs[index] & kShaderPropOffsetMask) = handle;
}

// The first call fixes the element count. If a vector array starts with 8 elements (128 bytes), a
// later call with 10 writes only 8, and one with 3 writes 48 bytes and leaves elements 3 to 7 as
// they were. Returns the index, or -1 for a count of 0 or less or a full sheet.
int32_t ShaderPropertySheet::SetArrayProperty(FastPropertyName name, ShaderPropertyType type, const void* source,
                                              int32_t elementBytes, int32_t count)
{
    if (count <= 0)
        return -1;
    int32_t bytes = elementBytes * count;
    int32_t index = FindPropertyIndex(name, type);
    int32_t offset;
    if (index < 0)
    {
        if (count > kShaderPropMaxArraySize)
        {
            LogMessage(FormatString("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                                    name.GetName(), count, kShaderPropMaxArraySize)
                           .c_str(),
                       0, "", __LINE__, kLogModeWarningWithLocation);
            count = kShaderPropMaxArraySize;
            bytes = elementBytes * count;
        }
        if (!AddProperty(name, type, bytes, count, 0, index, offset))
            return -1;
    }
    else
    {
        offset = static_cast<int32_t>(m_Descs[index] & kShaderPropOffsetMask);
        // A property first added as a single value has count 0 here, so an array write to it
        // copies nothing.
        const int32_t previous = static_cast<int32_t>((m_Descs[index] >> kShaderPropArrayShift) & kShaderPropArrayMask);
        if (previous < count)
        {
            LogMessage(FormatString("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                                    name.GetName(), count, previous)
                           .c_str(),
                       0, "", __LINE__, kLogModeWarningWithLocation);
            bytes = elementBytes * previous;
        }
    }
    // Taken only after any add, since adding can move the buffer.
    uint8_t* destination = &ValueAt<uint8_t>(offset);
    // A null source zero-fills the elements, which sets an array's size before its data is known.
    if (source != nullptr)
        std::memcpy(destination, source, static_cast<size_t>(bytes));
    else
        std::memset(destination, 0, static_cast<size_t>(bytes));
    return index;
}

// Returns the entry's byte offset, not its index: the companion vectors added below sit before the
// textures in the lists and would shift the index. The caller must have checked that the name has
// no texture entry yet.
int32_t ShaderPropertySheet::AddTextureProperty(FastPropertyName name,
                                                const ShaderTexturePropertyDefinition* definition)
{
    int32_t index, offset;
    if (!AddProperty(name, kShaderPropertyTexture, 28, 0, 0, index, offset))
        return -1;
    TexturePropertyValue& entry = ValueAt<TexturePropertyValue>(offset);
    // The -1 values mean the companions have not been located. This reference must not be used
    // after the first SetCompanion call, which can grow the buffer.
    entry = {0, 0, kTexDimAny, FastPropertyName(), -1, -1, -1};
    if (definition != nullptr)
    {
        entry.requiredDim = definition->dimension;
        // A local id: a request parked before start-up must not point into the buffer.
        FastPropertyName defaultName;
        defaultName.Init(definition->defaultTexName);
        entry.defaultTexName = defaultName;
    }
    SetCompanion(offset, name, kCompanionScaleOffset, kDefaultScaleOffset);
    SetCompanion(offset, name, kCompanionTexelSize, kDefaultTexelSize);
    SetCompanion(offset, name, kCompanionHDRDecode, GetTextureDecodeValues(0, false));
    return offset;
}

// An entry made here has no definition, so it accepts any dimension and names no default texture.
int32_t ShaderPropertySheet::GetOrAddTextureValueOffset(FastPropertyName name)
{
    const int32_t offset = GetTextureValueOffset(name);
    return offset >= 0 ? offset : AddTextureProperty(name, nullptr);
}

// The entry caches each companion's position relative to the start of the vectors. New vectors go
// to the end of their group, so that position holds: with vectors starting at 2, a companion at
// index 5 is cached as 3; after a float is added the start is 3 and the sum gives 6, its new
// index.
void ShaderPropertySheet::SetCompanion(int32_t entryOffset, FastPropertyName textureName, int32_t which,
                                       const Vector4f& value)
{
    int32_t relative = ValueAt<TexturePropertyValue>(entryOffset).*kCompanionIndices[which];
    if (relative < 0)
    {
        const FastPropertyName companion = GetTextureCompanionName(textureName, which);
        int32_t index = FindPropertyIndex(companion, kShaderPropertyVector);
        // A vector already set under the companion's name is taken over and marked, and its value
        // is overwritten below.
        if (index >= 0)
            m_Descs[index] |= kShaderPropCompanionBit;
        else
        {
            int32_t offset;
            // When the sheet is full the cached position stays -1, so a later call tries again.
            if (!AddProperty(companion, kShaderPropertyVector, 16, 0, kShaderPropCompanionBit, index, offset))
                return;
        }
        relative = index - m_TypeStart[kShaderPropertyVector];
        // The entry is fetched again by offset because AddProperty may have moved the buffer.
        ValueAt<TexturePropertyValue>(entryOffset).*kCompanionIndices[which] = relative;
    }
    const int32_t index = m_TypeStart[kShaderPropertyVector] + relative;
    // Written directly, without the gamma conversion that SetVector applies.
    ValueAt<Vector4f>(m_Descs[index] & kShaderPropOffsetMask) = value;
}

// The scale and offset companion is left alone, so tiling set earlier survives clearing the
// texture.
void ShaderPropertySheet::SetEmptyTextureCompanions(int32_t entryOffset, FastPropertyName name)
{
    SetCompanion(entryOffset, name, kCompanionTexelSize, kDefaultTexelSize);
    SetCompanion(entryOffset, name, kCompanionHDRDecode, kDefaultHDRDecode);
}

void ShaderPropertySheet::SetTexture(FastPropertyName name, const Texture* texture)
{
    SetTextureAt(GetOrAddTextureValueOffset(name), name, texture, true);
}

// Accepts the -1 offset of a failed add and then does nothing. The flag chooses the id and the
// matching width and height together.
void ShaderPropertySheet::SetTextureAt(int32_t offset, FastPropertyName name, const Texture* texture,
                                       bool useGpuTexture)
{
    if (offset < 0)
        return;
    if (texture == nullptr)
    {
        ValueAt<TexturePropertyValue>(offset).Set(0, 0, name);
        SetEmptyTextureCompanions(offset, name);
        return;
    }
    const TextureID id = useGpuTexture ? texture->GetTextureID() : texture->GetOriginalSizeTextureID();
    ValueAt<TexturePropertyValue>(offset).Set(id, texture->GetDimension(), name);
    const float width = static_cast<float>(useGpuTexture ? texture->GetGpuWidth() : texture->GetDataWidth());
    const float height = static_cast<float>(useGpuTexture ? texture->GetGpuHeight() : texture->GetDataHeight());
    SetCompanion(offset, name, kCompanionTexelSize,
                 Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), width, height));
    // Linear decoding is requested only when the project's color space is linear and the texture's
    // stored color space is nonzero.
    const bool linear = ActiveColorSpaceIsLinear() && texture->GetStoredColorSpace() != 0;
    SetCompanion(offset, name, kCompanionHDRDecode, GetTextureDecodeValues(texture->GetUsageMode(), linear));
}

void ShaderPropertySheet::SetScaleOffsetAt(int32_t entryOffset, FastPropertyName name, const Vector2f& scale,
                                           const Vector2f& uvOffset)
{
    if (entryOffset < 0)
        return;
    // Near-default values are snapped to exact ones, so rounding noise does not change the value
    // hash. The scale snaps only if both parts are close: (1.0000005, 1) becomes (1, 1), while
    // (1.0000005, 2) is stored as given.
    constexpr float kEpsilon = 1e-6f;
    const bool unitScale = std::fabs(scale.x - 1.0f) <= kEpsilon && std::fabs(scale.y - 1.0f) <= kEpsilon;
    const bool zeroOffset = std::fabs(uvOffset.x) <= kEpsilon && std::fabs(uvOffset.y) <= kEpsilon;
    const Vector2f s = unitScale ? Vector2f(1.0f, 1.0f) : scale;
    const Vector2f o = zeroOffset ? Vector2f(0.0f, 0.0f) : uvOffset;
    SetCompanion(entryOffset, name, kCompanionScaleOffset, Vector4f(s.x, s.y, o.x, o.y));
}

void ShaderPropertySheet::SetTextureWithScaleOffset(FastPropertyName name, const Texture* texture,
                                                    const Vector2f& scale, const Vector2f& uvOffset)
{
    // One lookup serves both calls, because the offset stays valid while companions are added.
    const int32_t offset = GetOrAddTextureValueOffset(name);
    SetTextureAt(offset, name, texture, true);
    SetScaleOffsetAt(offset, name, scale, uvOffset);
}

void ShaderPropertySheet::SetTextureWithScaleOffsetOriginalSize(FastPropertyName name, const Texture* texture,
                                                                const Vector2f& scale, const Vector2f& uvOffset)
{
    const int32_t offset = GetOrAddTextureValueOffset(name);
    SetTextureAt(offset, name, texture, false);
    SetScaleOffsetAt(offset, name, scale, uvOffset);
}

void ShaderPropertySheet::SetTextureScaleOffset(FastPropertyName name, const Vector2f& scale,
                                                const Vector2f& uvOffset)
{
    // A name without a texture gets an empty entry, so scale and offset can be set before any
    // texture.
    SetScaleOffsetAt(GetOrAddTextureValueOffset(name), name, scale, uvOffset);
}

// Takes the texel size and decode values as the caller supplies them. A null info or id 0 clears
// the texture instead.
void ShaderPropertySheet::SetTextureFromInfo(FastPropertyName name, const ShaderTextureInfo* info)
{
    const int32_t offset = GetOrAddTextureValueOffset(name);
    if (offset < 0)
        return;
    if (info == nullptr || info->texID == 0)
    {
        ValueAt<TexturePropertyValue>(offset).Set(0, 0, name);
        SetEmptyTextureCompanions(offset, name);
        return;
    }
    ValueAt<TexturePropertyValue>(offset).Set(info->texID, info->dimension, name);
    SetCompanion(offset, name, kCompanionTexelSize, info->texelSize);
    SetCompanion(offset, name, kCompanionHDRDecode, info->hdrDecode);
}

// For textures known only by id: the dimension is recorded as 2D and the default decode values are
// used.
void ShaderPropertySheet::SetTextureByIDAndSize(FastPropertyName name, TextureID texture, int32_t width,
                                                int32_t height, float texelSizeX, float texelSizeY)
{
    const int32_t offset = GetOrAddTextureValueOffset(name);
    if (offset < 0)
        return;
    if (texture == 0)
    {
        ValueAt<TexturePropertyValue>(offset).Set(0, 0, name);
        SetEmptyTextureCompanions(offset, name);
        return;
    }
    ValueAt<TexturePropertyValue>(offset).Set(texture, kTexDim2D, name);
    SetCompanion(offset, name, kCompanionTexelSize,
                 Vector4f(texelSizeX, texelSizeY, static_cast<float>(width), static_cast<float>(height)));
    SetCompanion(offset, name, kCompanionHDRDecode, kDefaultHDRDecode);
}

// Writes no companions: a new entry gets none, and an existing one keeps the values stored for its
// previous texture.
void ShaderPropertySheet::SetTextureByID(FastPropertyName name, TextureID texture, int32_t dimension)
{
    int32_t offset = GetTextureValueOffset(name);
    if (offset < 0)
    {
        int32_t index;
        if (!AddProperty(name, kShaderPropertyTexture, 28, 0, 0, index, offset))
            return;
        ValueAt<TexturePropertyValue>(offset) = {0, 0, kTexDimAny, FastPropertyName(), -1, -1, -1};
    }
    ValueAt<TexturePropertyValue>(offset).Set(texture, dimension, name);
}

// Overwrites the whole entry, including the cached companion positions, so those must match this
// sheet's vector order or be -1.
void ShaderPropertySheet::SetTextureEntry(FastPropertyName name, const TexturePropertyValue& entry)
{
    const int32_t offset = GetOrAddTextureValueOffset(name);
    if (offset >= 0)
        ValueAt<TexturePropertyValue>(offset) = entry;
}

void ShaderPropertySheet::CopyVectorProperty(FastPropertyName name, const ShaderPropertySheet& source,
                                             int32_t sourceIndex)
{
    const uint32_t sourceDesc = source.m_Descs[sourceIndex];
    // Reads the stored value without converting it back, and holds a copy because the lookup below
    // can grow the buffer when both sheets are the same.
    const Vector4f value = source.GetValueAt<Vector4f>(static_cast<int32_t>(sourceDesc & kShaderPropOffsetMask));
    // Stored as it was stored there: the bits come over after the write.
    const int32_t index = LookupOrAdd(name, kShaderPropertyVector, 16, 0);
    if (index < 0)
        return;
    ValueAt<Vector4f>(m_Descs[index] & kShaderPropOffsetMask) = value;
    // Only these two bits carry over; the source's offset and element count do not.
    m_Descs[index] |= sourceDesc & (kShaderPropGammaBit | kShaderPropCompanionBit);
}

void ShaderPropertySheet::CopyTextureProperty(FastPropertyName name, const ShaderPropertySheet& source)
{
    const int32_t sourceOffset = source.GetTextureValueOffset(name);
    if (sourceOffset < 0)
        return;
    // Copied first: the source may be this sheet.
    const TexturePropertyValue sourceEntry = source.GetTextureEntryAt(sourceOffset);
    const int32_t offset = GetOrAddTextureValueOffset(name);
    if (offset < 0)
        return;
    TexturePropertyValue& entry = ValueAt<TexturePropertyValue>(offset);
    // The source's cached positions refer to its own vector group, so they are reset to -1 and
    // SetCompanion finds the companions again by name.
    entry = {sourceEntry.texID, sourceEntry.texDim, sourceEntry.requiredDim, sourceEntry.defaultTexName, -1, -1, -1};
    if (&source == this)
        return;
    // The companions are copied under the source's names. One the source never located is skipped,
    // leaving this sheet's own value.
    for (int32_t which = 0; which < 3; ++which)
    {
        const int32_t relative = sourceEntry.*kCompanionIndices[which];
        if (relative < 0)
            continue;
        const int32_t sourceIndex = source.m_TypeStart[kShaderPropertyVector] + relative;
        CopyVectorProperty(source.m_Names[sourceIndex], source, sourceIndex);
    }
}

// Undoes the conversion made by SetFloat, so the caller gets the value back as it was given, up to
// rounding.
float ShaderPropertySheet::GetFloat(int32_t index) const
{
    const float value = GetValueAt<float>(static_cast<int32_t>(m_Descs[index] & kShaderPropOffsetMask));
    return IsLinearGamma(index) ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertySheet::GetVector(int32_t index) const
{
    Vector4f value = GetValueAt<Vector4f>(static_cast<int32_t>(m_Descs[index] & kShaderPropOffsetMask));
    if (IsLinearGamma(index))
    {
        value.x = LinearToGammaSpace(value.x);
        value.y = LinearToGammaSpace(value.y);
        value.z = LinearToGammaSpace(value.z);
    }
    return value;
}

// Each property takes 8 bytes, a name and a descriptor; the fixed 32 are 24 for m_TypeStart and 8
// for the two hashes. A sheet with one float and one vector needs 20 + 16 + 32 = 68 bytes.
size_t ShaderPropertySheet::GetFlattenedSize() const
{
    return GetValueBufferSize() + 8 * static_cast<size_t>(GetPropertyCount()) + 32;
}

// Writes type starts, names, descriptors, values and hashes, in the order AdoptFlattened reads
// them. The destination must hold GetFlattenedSize bytes. The hashes go out as they stand, so
// ComputeHash has to run first if anything changed.
void ShaderPropertySheet::Flatten(void* destination) const
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t listBytes = static_cast<size_t>(GetPropertyCount()) * 4;
    std::memcpy(out, m_TypeStart, sizeof(m_TypeStart));
    out += sizeof(m_TypeStart);
    // Empty arrays may have a null data pointer, which memcpy does not allow even for zero bytes.
    if (listBytes != 0)
    {
        std::memcpy(out, m_Names.data(), listBytes);
        std::memcpy(out + listBytes, m_Descs.data(), listBytes);
    }
    out += 2 * listBytes;
    if (GetValueBufferSize() != 0)
        std::memcpy(out, m_ValueBuffer.data(), GetValueBufferSize());
    out += GetValueBufferSize();
    std::memcpy(out, &m_Hash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Points the arrays into the block instead of copying, so the block must be aligned for 32-bit
// words and outlive the view. The value length is not stored but follows from size, which must be
// exact: with 68 bytes and 2 properties, names start at 24, descriptors at 32 and values at 40,
// ending at 60 where the hashes begin.
void ShaderPropertySheet::AdoptFlattened(const void* block, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(block);
    std::memcpy(m_TypeStart, in, sizeof(m_TypeStart));
    const size_t count = static_cast<size_t>(m_TypeStart[kShaderPropTypeCount]);
    // The view is read-only; the arrays only take non-const pointers.
    auto* names = reinterpret_cast<FastPropertyName*>(const_cast<uint8_t*>(in) + sizeof(m_TypeStart));
    auto* descs = reinterpret_cast<uint32_t*>(names + count);
    auto* values = descs + count;
    auto* valuesEnd = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(in) + size - 8);
    m_Names.assign_external(names, names + count);
    m_Descs.assign_external(descs, descs + count);
    m_ValueBuffer.assign_external(values, valuesEnd);
    std::memcpy(&m_Hash, in + size - 8, 4);
    std::memcpy(&m_LayoutHash, in + size - 4, 4);
}
