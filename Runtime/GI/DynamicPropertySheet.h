#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <cstdint>

class GfxDevice;
struct BuiltinShaderValues;

// One recorded override: its type (0 float, 1 vector, 2 matrix, 3 texture),
// its property id (built-ins carry their kind bits) and where its value sits
// in the sheet's value buffer.
struct DynamicPropertyEntry
{
    int32_t type;
    FastPropertyName id;
    int32_t offset;
};

// Per-draw overrides of built-in shader values, collected while a pass is
// prepared and handed to the device as one property set. All arrays use the
// temporary label. Main thread, or the one thread preparing the pass.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    DynamicPropertySheet();
    ~DynamicPropertySheet() override;

    bool HasDynamicEntries() const override { return !m_Entries.empty(); }
    const dynamic_array<DynamicPropertyEntry>& GetEntries() const { return m_Entries; }

    // Appends the value bytes and an entry; a value recorded again before the
    // next apply replaces the earlier one, so each name reaches the device once.
    void Record(ShaderPropertyType type, FastPropertyName id, const void* value, int32_t bytes);
    // Names the entries' values: per type, after the sheet's own properties.
    void FoldEntries();
    // Empty again, memory kept.
    void ClearKeepingMemory();

private:
    dynamic_array<DynamicPropertyEntry> m_Entries;
};

// The sheet bound to a device and its built-in value block; lives on the
// stack of the pass that uses it (or inside a batch renderer).
class DynamicPropertySheetContext
{
public:
    explicit DynamicPropertySheetContext(GfxDevice& device);
    DynamicPropertySheetContext(const DynamicPropertySheetContext&) = delete;
    DynamicPropertySheetContext& operator=(const DynamicPropertySheetContext&) = delete;

    // Writes the value into the device's block and records it.
    void SetBuiltinVector(int32_t index, const Vector4f& value);
    void SetBuiltinMatrix(int32_t index, const Matrix4x4f& value);

    BuiltinShaderValues* m_Builtins;
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet;
};

// Folds the entries into the sheet, hands the sheet to the device as one
// copied property set and clears it, keeping its memory.
void ApplyDynamicProperties(DynamicPropertySheetContext& context);
