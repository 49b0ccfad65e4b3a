/*
 * Collects overrides of built-in shader values and hands them to the device as one property set.
 * The context's setters write each value into the device's built-in block and also record it in
 * the sheet, where its bytes sit unnamed for the time being. ApplyDynamicProperties then names
 * those bytes, hashes the sheet, sends it and empties it, so the same context can go on to the
 * next set.
 */
#include "Runtime/GI/DynamicPropertySheet.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

DynamicPropertySheet::DynamicPropertySheet() : ShaderPropertySheet(kMemTempAlloc), m_Entries(kMemTempAlloc) {}

// The entries go first, then the base's value, descriptor and name arrays,
// each with its own label.
DynamicPropertySheet::~DynamicPropertySheet() = default;

void DynamicPropertySheet::Record(ShaderPropertyType type, FastPropertyName id, const void* value, int32_t bytes)
{
    for (const DynamicPropertyEntry& entry : m_Entries)
        if (entry.id == id && entry.type == type)
        {
            // The new bytes go over the old ones at the same offset, so a repeated id and type
            // must come with the same size as the first time.
            std::memcpy(const_cast<uint8_t*>(GetValueBuffer()) + entry.offset, value, static_cast<size_t>(bytes));
            return;
        }
    const int32_t offset = AppendUnnamedValue(id, value, bytes);
    if (offset >= 0)
        m_Entries.push_back(DynamicPropertyEntry{static_cast<int32_t>(type), id, offset});
}

void DynamicPropertySheet::FoldEntries()
{
    for (const DynamicPropertyEntry& entry : m_Entries)
        NameValueAt(entry.id, static_cast<ShaderPropertyType>(entry.type), entry.offset);
    m_Entries.clear();
}

void DynamicPropertySheet::ClearKeepingMemory()
{
    m_Entries.clear();
    Clear(true);
}

DynamicPropertySheetContext::DynamicPropertySheetContext(GfxDevice& device)
    : m_Builtins(&device.GetBuiltinValues()), m_Device(&device)
{
}

void DynamicPropertySheetContext::SetBuiltinVector(int32_t index, const Vector4f& value)
{
    m_Builtins->vectors[index] = value;
    FastPropertyName id;
    id.index = FastPropertyName::kBuiltinVector | index;
    m_Sheet.Record(kShaderPropertyVector, id, &value, sizeof(Vector4f));
}

void DynamicPropertySheetContext::SetBuiltinMatrix(int32_t index, const Matrix4x4f& value)
{
    m_Builtins->matrices[index] = value;
    FastPropertyName id;
    id.index = FastPropertyName::kBuiltinMatrix | index;
    m_Sheet.Record(kShaderPropertyMatrix, id, &value, sizeof(Matrix4x4f));
}

void ApplyDynamicProperties(DynamicPropertySheetContext& context)
{
    DynamicPropertySheet& sheet = context.m_Sheet;
    sheet.FoldEntries();
    // The hash has to wait for the folding, which is what turns the recorded bytes into named
    // properties.
    sheet.ComputeHash();
    context.m_Device->SetShaderPropertiesCopied(sheet);
    sheet.ClearKeepingMemory();
}
