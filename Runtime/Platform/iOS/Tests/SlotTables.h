#pragma once

#include "Runtime/Player/ModuleSlot.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

// A generic walk over the function-slot tables the shell, the iOS layer and
// the player call through: plain aggregates of function pointers, some of
// them marked as the slots of an optional module (ModuleSlot). The walk finds
// the fields by aggregate initialisation, so a slot added to a table is
// walked without naming it here.
namespace slot_tables
{
// Converts to any field type; only used in unevaluated initialisations.
struct AnyField
{
    template <class T> operator T() const;
};

// Converts only to a plain function pointer.
struct FunctionPointerField
{
    template <class F>
    requires(std::is_pointer_v<F>&& std::is_function_v<std::remove_pointer_t<F>>) operator F() const;
};

// Converts only to an optional module's slot.
struct ModuleSlotField
{
    template <class F> operator ModuleSlot<F>() const;
};

template <size_t I, class Probe, size_t At> using FieldProbe = std::conditional_t<I == At, Probe, AnyField>;

template <class T, class Probe, size_t At, size_t... I> constexpr bool InitialisesWith(std::index_sequence<I...>)
{
    return requires
    {
        T{FieldProbe<I, Probe, At>{}...};
    };
}

// The number of fields: the longest list of initialisers the table takes.
template <class T, size_t N = 0> constexpr size_t FieldCount()
{
    if constexpr (InitialisesWith<T, AnyField, size_t(-1)>(std::make_index_sequence<N + 1>()))
        return FieldCount<T, N + 1>();
    else
        return N;
}

enum class SlotKind
{
    kFunction,
    kModule,
    kOther,
};

template <class T, size_t At> constexpr SlotKind KindOf()
{
    // A module slot is an aggregate around its function pointer, which a
    // plain function pointer would initialise by brace elision: asked first.
    constexpr size_t count = FieldCount<T>();
    if constexpr (InitialisesWith<T, ModuleSlotField, At>(std::make_index_sequence<count>()))
        return SlotKind::kModule;
    else if constexpr (InitialisesWith<T, FunctionPointerField, At>(std::make_index_sequence<count>()))
        return SlotKind::kFunction;
    else
        return SlotKind::kOther;
}

template <class T, size_t... I> constexpr std::array<SlotKind, sizeof...(I)> KindsOf(std::index_sequence<I...>)
{
    return {KindOf<T, I>()...};
}

struct SlotState
{
    size_t index = 0;
    SlotKind kind = SlotKind::kFunction;
    bool filled = false;
};

// Every field of the table with its kind and whether it is filled. A table
// is walked only when each field is one pointer-sized slot, so field i lies
// at i pointers from the start.
template <class T> std::vector<SlotState> WalkSlots(const T& table)
{
    static_assert(std::is_aggregate_v<T> && std::is_standard_layout_v<T>);
    constexpr size_t count = FieldCount<T>();
    static_assert(count * sizeof(void*) == sizeof(T), "a slot table holds one pointer-sized slot per field");
    constexpr auto kinds = KindsOf<T>(std::make_index_sequence<count>());
    std::vector<SlotState> states;
    for (size_t i = 0; i < count; ++i)
    {
        void* word = nullptr;
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(&table) + i * sizeof(void*), sizeof(void*));
        states.push_back(SlotState{i, kinds[i], word != nullptr});
    }
    return states;
}
} // namespace slot_tables
