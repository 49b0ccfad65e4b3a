#pragma once

#include "Platform/ScriptRuntime/Registration.h"

#include <cstdint>

namespace KavelEngine
{
// A 32-bit mask of layers.
struct LayerMask
{
    KV_CLASS(LayerMask);
    int32_t m_Mask;

    // The index of the layer with that name, -1 when there is none.
    static int32_t NameToLayer(srt::String* layerName);
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    static LayerMask op_Implicit(int32_t intVal) { return {intVal}; }

    operator int32_t() const { return m_Mask; }
};
static_assert(sizeof(LayerMask) == 4);

bool operator==(LayerMask, LayerMask) = delete;
bool operator!=(LayerMask, LayerMask) = delete;
} // namespace KavelEngine
