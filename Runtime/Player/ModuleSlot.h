#pragma once

#include <type_traits>

// A function slot that an optional engine module fills while it
// initializes: a build without that module leaves it empty and its callers
// skip it. Every other slot of the player's and the shell's tables belongs to
// a part the player always has, so the player's install fills it.
template <class F> struct ModuleSlot
{
    static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>);

    F function = nullptr;

    // A captureless lambda or a function converts to the slot's type.
    template <class G>
    requires std::is_convertible_v<G, F> ModuleSlot& operator=(G filled)
    {
        function = filled;
        return *this;
    }
    ModuleSlot& operator=(std::nullptr_t)
    {
        function = nullptr;
        return *this;
    }
    explicit operator bool() const { return function != nullptr; }
    bool operator==(std::nullptr_t) const { return function == nullptr; }
    template <class... Args> decltype(auto) operator()(Args&&... args) const
    {
        return function(static_cast<Args&&>(args)...);
    }
};
