#pragma once

#include <cstdint>

struct BuiltinShaderValues;

// A shader property, uniform or texture slot named by a 32-bit id. The two
// top bits give the kind: 00 a user property numbered in order of first
// registration, 01 a built-in vector, 10 a built-in matrix, 11 a built-in
// texture; the rest is the number within its kind. -1 means not initialised.
struct FastPropertyName
{
    static constexpr int32_t kKindMask = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kBuiltinVector = 0x40000000;
    static constexpr int32_t kBuiltinMatrix = static_cast<int32_t>(0x80000000u);
    static constexpr int32_t kBuiltinTexture = static_cast<int32_t>(0xC0000000u);
    static constexpr int32_t kIndexMask = 0x3FFFFFFF;

    int32_t index = -1;

    // Sets the id from the name. Before the registry exists (static
    // initialisers) the request waits in a queue and this object keeps its
    // value until start-up resolves it, so the object must outlive start-up.
    void Init(const char* name);
    // The name: the canonical one for built-ins, "<noninit>" for -1 and for
    // user ids the registry does not know (or after its shutdown).
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsUserProperty() const { return index >= 0 && index <= kIndexMask; }
    bool IsBuiltin() const { return index != -1 && (index & kKindMask) != 0; }
    int32_t GetKind() const { return index & kKindMask; }
    int32_t GetBuiltinIndex() const { return index & kIndexMask; }

    friend bool operator==(FastPropertyName a, FastPropertyName b) { return a.index == b.index; }
    friend bool operator!=(FastPropertyName a, FastPropertyName b) { return a.index != b.index; }
    friend bool operator<(FastPropertyName a, FastPropertyName b) { return a.index < b.index; }
};

// The id of a texture property's companion vector: the texture's name
// followed by "_ST" (which 0), "_TexelSize" (1) or "_HDR" (2); -1 for another
// which. Remembered per user id, so sheets do not build the name for every
// texture they add.
constexpr int32_t kTextureCompanionCount = 3;
FastPropertyName GetTextureCompanionName(FastPropertyName texture, int32_t which);

// The 28-bit name hash of material animation bindings (CRC-32 of the bytes,
// low 28 bits) and its reverse lookup over the registered names: out is -1
// without a registry or a match; of several matches the last in strcmp order
// of the names wins.
uint32_t ComputePropertyNameHash(const char* name);
void FindPropertyIdByNameHash(uint32_t hash, FastPropertyName& out);

// The fixed tables of built-in parameter names. Name lookups resolve aliases
// and array bases to their canonical index; index lookups give the canonical
// name, or null outside the table.
enum
{
    kBuiltinPerObjectMatrixCount = 6,
};
bool GetBuiltinPerObjectMatrixIndex(const char* name, int32_t& index);
bool GetBuiltinVectorIndex(const char* name, int32_t& index);
bool GetBuiltinMatrixIndex(const char* name, int32_t& index);
bool GetBuiltinTextureIndex(const char* name, int32_t& index);
const char* GetBuiltinPerObjectMatrixName(int32_t index);
const char* GetBuiltinVectorName(int32_t index);
const char* GetBuiltinMatrixName(int32_t index);
const char* GetBuiltinTextureName(int32_t index);
// 1 for a plain entry, the array length for an array base's index, 0 outside the table.
int32_t GetBuiltinVectorArraySize(int32_t index);
int32_t GetBuiltinMatrixArraySize(int32_t index);

// The registry lives between the runtime-static initialisation and clean-up
// passes; these run from there and are public for tests that need a
// registry's start or end at a chosen moment.
void InitializePropertyNameRegistry();
void CleanupPropertyNameRegistry();

// Writes "_Time", "_SinTime", "_CosTime", "_PiTime", "kavel_DeltaTime" and the
// colour-space constants into the built-in store. The delta times are
// limited to [0.005, 0.2]; colorSpace 1 is linear, anything else gamma.
void WriteBuiltinTimeAndColorSpaceValues(BuiltinShaderValues& values, float time, float deltaTime,
                                         float smoothDeltaTime, int32_t colorSpace);
// The per-frame form: a negative time means the time manager's frame time;
// the deltas come from the time manager, the colour space from the player,
// and the values go to the current device. Without a device it does nothing.
void SetBuiltinTimeAndColorSpaceValues(float time);
