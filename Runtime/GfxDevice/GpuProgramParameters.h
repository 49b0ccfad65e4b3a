#pragma once

// The parameter layout of a GPU program, filled by the back end's reflection,
// and the flat value buffer prepared from property sheets before a draw. The
// threaded client, display lists and both back ends exchange that buffer:
//
//   per section (the parameters outside constant buffers, then each constant
//   buffer): for each parameter a header word (count << 16 | parameter index)
//   and count elements of 4 (float), 16 (vector) or 64 (matrix) bytes, then
//   the end word 0xFFFF; a skipped constant buffer is the end word alone;
//   the texture section: a count word and count GfxTextureBinding records;
//   the buffer section: {parameter index, buffer id} per buffer parameter;
//   the end word 0xFFFFFFFF.

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ShaderPropertySheet;

enum GpuProgramParamBaseType : int32_t
{
    kGpuParamFloat = 0,
    kGpuParamInt = 1,
    kGpuParamBool = 2,
    kGpuParamHalf = 3,
    kGpuParamShort = 4,
    kGpuParamUInt = 5,
};

enum GpuProgramParamFlags : uint8_t
{
    kGpuParamMatrix = 1,
    kGpuParamRowVectors = 2, // a matrix declared as an array of row vectors
};

struct GpuProgramValueParam
{
    FastPropertyName name;
    int32_t location;  // or the offset inside its constant buffer
    int32_t arraySize; // 0 means 1
    int32_t baseType;
    uint8_t rows;
    uint8_t columns; // 1 for scalars
    uint8_t flags;
};

struct GpuProgramTextureParam
{
    FastPropertyName name;
    int32_t textureUnit;
    int32_t samplerSlot;
    int32_t dimension; // TextureDimension
};

struct GpuProgramBufferParam
{
    FastPropertyName name;
    int32_t binding;
    int32_t counterBinding;
    int32_t counterOffset;
};

struct GpuProgramConstantBuffer
{
    FastPropertyName name;
    dynamic_array<GpuProgramValueParam> params{kMemDynamicArray};
    int32_t bindIndex = -1;
    int32_t size = 0;
    bool skip = false; // its values are provided elsewhere: the section stays empty
    int32_t floatCount = 0;
    int32_t vectorCount = 0;
    int32_t matrixCount = 0;
};

// Indices of the per-object matrices in the built-in matrix table.
enum BuiltinPerObjectMatrix
{
    kPerObjectMatrixMVP = 0,
    kPerObjectMatrixMV = 1,
    kPerObjectMatrixObjectToWorld = 2,
    kPerObjectMatrixWorldToObject = 3,
    kPerObjectMatrixTransposeMV = 4,
    kPerObjectMatrixInvTransposeMV = 5,
};

struct Matrix4x4f;
struct BuiltinMatrixParamIndices;

// Hands each per-object matrix a program's table asks for to send. The
// model-view-projection always goes; the world-view ones when worldViewDirty,
// the world ones when worldDirty. affineInverses: invert as affine transforms
// (otherwise general inverses).
using SendBuiltinMatrix = void (*)(void* context, int32_t entry, const Matrix4x4f& value);
void SendBuiltinObjectMatrices(const BuiltinMatrixParamIndices* table, const Matrix4x4f& projection,
                               const Matrix4x4f& world, const Matrix4x4f& worldView, bool worldDirty,
                               bool worldViewDirty, bool affineInverses, SendBuiltinMatrix send, void* context);

// Where a display list must write a fresh value before each replay.
// cachedPosition is the property's index among the sheet's names of its
// kind (textures and buffers: the value's byte offset in the sheet), or -1
// when the replay must look the name up.
struct DisplayListPatch
{
    int32_t cachedPosition;
    int32_t name;
    int64_t dataOffset; // of the value in the recorded bytes
    uint16_t count;     // elements of a float, vector or matrix value
    int16_t textureWord0;
    int16_t textureWord1;
};

enum DisplayListPatchKind
{
    kPatchFloat = 0,
    kPatchVector = 1,
    kPatchMatrix = 2,
    kPatchTexture = 3,
    kPatchBuffer = 4,
    kPatchKindCount = 5,
};

// The patches of a recording and the number of float, vector and matrix
// values they cover.
struct DisplayListPatchLists
{
    dynamic_array<DisplayListPatch> patches[kPatchKindCount]; // label DynamicArray
    int64_t valueCounts[3] = {0, 0, 0};                       // float, vector, matrix
};

// A section as the per-draw copies walk it: where its places start and the
// counts it is written by; a skipped constant buffer has no values.
struct GpuProgramValueSection
{
    int32_t placeStart;
    int32_t floats;
    int32_t vectors;
    int32_t matrices;
};

namespace GpuParams
{
struct LayoutAccess;
}

class GpuProgramParameters
{
public:
    using NamesList = dynamic_array<FastPropertyName>;

    GpuProgramParameters();

    // Layout building. Names are registered with FastPropertyName::Init, so
    // the name registry must exist. The layout's own names list, and the one
    // given, collect the ids of user properties (and -1) the program reads.
    void AddVectorParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType, int32_t columns,
                        int32_t constantBuffer, NamesList* names);
    // A per-object matrix name (or alias) fills its built-in table entry
    // instead of becoming a parameter.
    void AddValueParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType, int32_t rows,
                       int32_t columns, int32_t constantBuffer, uint8_t flags, NamesList* names);
    void AddMatrixParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType, int32_t rows,
                        int32_t columns, int32_t constantBuffer, NamesList* names);
    void AddTextureParam(const char* name, int32_t unit, int32_t samplerSlot, int32_t dimension, NamesList* names);
    void AddBufferParam(const char* name, int32_t binding, NamesList* names, int32_t counterBinding,
                        int32_t counterOffset);
    // Returns the new buffer's index, which value parameters then name.
    int32_t AddConstantBuffer(FastPropertyName name, int32_t size, int32_t bindIndex);
    void SetConstantBufferSkip(int32_t index, bool skip);
    // The names-list rule: user ids and -1 are recorded, built-ins are not.
    static void AddUsedName(FastPropertyName name, NamesList* names);

    // Sorts every value list by rows, columns and matrix flag, counts the
    // floats, vectors and matrices, and computes the prepared size.
    void Finish();

    // Appends the value buffer from the two sheets (either may be null). With
    // patch lists, every value read from a sheet or the built-in store gets a
    // patch at patchBase + its position in the destination, and
    // needsPatching (when given) is set when a buffer binding came from such
    // a property, which a display list cannot patch.
    void PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                       dynamic_array<uint8_t>& destination, int64_t patchBase, DisplayListPatchLists* patches = nullptr,
                       bool* needsPatching = nullptr) const;
    // The same into memory of at least GetPreparedSize() bytes; returns the end.
    uint8_t* PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                           uint8_t* destination, int64_t patchBase, DisplayListPatchLists* patches = nullptr,
                           bool* needsPatching = nullptr) const;
    // A draw's values, without patch lists: the calls nearly every draw
    // makes, which pass nothing else.
    void PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                       dynamic_array<uint8_t>& destination) const;
    uint8_t* PrepareValues(const ShaderPropertySheet* properties, const ShaderPropertySheet* fallback,
                           uint8_t* destination) const;
    // The same format holding only what the sheet itself defines.
    void PrepareOverrideValues(const ShaderPropertySheet& properties, dynamic_array<uint8_t>& destination) const;

    int32_t GetFloatCount() const { return m_FloatCount; }
    int32_t GetVectorCount() const { return m_VectorCount; }
    int32_t GetMatrixCount() const { return m_MatrixCount; }
    // Bytes PrepareValues writes at most; kept an upper bound while the
    // layout is built, exact for the sections once it is finished.
    int32_t GetPreparedSize() const { return m_PreparedSize; }
    const dynamic_array<GpuProgramValueParam>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<GpuProgramTextureParam>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<GpuProgramBufferParam>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<GpuProgramConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const NamesList& GetNamesUsed() const { return m_NamesUsed; }
    // Six entries, indexed by BuiltinPerObjectMatrix.
    const BuiltinMatrixParamIndices* GetBuiltinMatrixParams() const { return m_BuiltinMatrixParams; }

private:
    friend struct GpuParams::LayoutAccess;

    bool RegisterBuiltinMatrixParam(const char* name, int32_t location, int32_t rows, int32_t columns,
                                    int32_t constantBuffer, uint8_t flags);
    void AppendValueParam(const char* name, int32_t location, int32_t arraySize, int32_t baseType, int32_t rows,
                          int32_t columns, int32_t constantBuffer, uint8_t flags, NamesList* names);
    FastPropertyName RegisterName(const char* name, NamesList* names);
    void UpdatePreparedSize();
    void UpdateValueSections();
    // Null for a constant buffer that was never added.
    dynamic_array<GpuProgramValueParam>* ValueList(int32_t constantBuffer);

    int32_t m_FloatCount = 0;
    int32_t m_VectorCount = 0;
    int32_t m_MatrixCount = 0;
    int32_t m_PreparedSize = 0;
    dynamic_array<GpuProgramValueParam> m_ValueParams{kMemDynamicArray};
    dynamic_array<GpuProgramTextureParam> m_TextureParams{kMemDynamicArray};
    dynamic_array<GpuProgramBufferParam> m_BufferParams{kMemDynamicArray};
    std::vector<GpuProgramConstantBuffer> m_ConstantBuffers;
    NamesList m_NamesUsed{kMemDynamicArray};
    BuiltinMatrixParamIndices m_BuiltinMatrixParams[6];
    // Where each value parameter's property sat in the two sheets last time,
    // per parameter counted at Finish, in section order, and a run end after
    // each section's floats, vectors and matrices (an array keeps both in the
    // fallback's); only places to look first, written by whichever thread
    // prepares values.
    mutable dynamic_array<int32_t> m_ValuePlaces{kMemDynamicArray};
    mutable dynamic_array<int32_t> m_FallbackPlaces{kMemDynamicArray};
    // Beside each place, the name of a single-valued user parameter, which
    // the per-draw copies may take straight from the first sheet and compare
    // with the sheet's name where the place points, or -1 (whose first-sheet
    // place no lookup renews); and -1 for the run ends and a few places past
    // the last, so that a group of consecutive places can be read at once.
    dynamic_array<int32_t> m_PlainNames{kMemDynamicArray};
    // The global section, then each constant buffer's, with their places.
    dynamic_array<GpuProgramValueSection> m_ValueSections{kMemDynamicArray};
    bool m_HasBindings = false;      // texture or buffer parameters
    bool m_HasMoreSections = false; // constant buffers or bindings
};

// The float cache of a GLSL program: the offset of every value parameter
// (the global ones, then each constant buffer's in order) and the cached
// values, all NaN at first so that the first upload is never skipped.
struct GpuProgramParameterValueCache
{
    dynamic_array<int32_t> offsets{kMemDynamicArray};
    dynamic_array<float> values{kMemDynamicArray};
};
void CreateParameterValueCache(GpuProgramParameterValueCache& cache, const GpuProgramParameters& parameters);

// True when the name ends in "[0]" (hasSuffix; only names of four or more
// characters) or the array size is above 1.
bool IsArrayParameterName(const char* name, size_t length, int32_t arraySize, bool& hasSuffix);

// Binds the texture section of a prepared buffer for the stage and returns
// the position after it.
const uint8_t* BindShaderTextures(const uint8_t* block, GfxDevice& device, ShaderType stage);

// The texture module's default texture ids by dimension (kTexDimSlots
// entries), used for unset textures; installed by that module, and id 0 is
// bound while none is installed.
void SetDefaultTextureIDTable(const TextureID* table);
const TextureID* GetDefaultTextureIDTable();
