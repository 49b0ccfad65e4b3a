/*
 * Keeps the process-wide list of declared bindings and raises the error for a scripting name that
 * does not resolve.
 */
#include "ScriptAPI/Core/Binding.h"

#include "Platform/ScriptRuntime/Exception.h"

namespace kvapi
{
namespace
{
std::vector<DeclaredBinding>& DeclaredBindingList()
{
    // Function-local, so it is built on first use: DeclareBinding runs from static initializers of
    // other translation units, whose order is not fixed.
    static std::vector<DeclaredBinding> list;
    return list;
}
} // namespace

const std::vector<DeclaredBinding>& DeclaredBindings()
{
    return DeclaredBindingList();
}

bool DeclareBinding(const char* scriptingName, const std::type_info& signature)
{
    DeclaredBindingList().push_back({scriptingName, &signature});
    return true;
}

void RaiseMissingBinding(const char* scriptingName)
{
    srt::Raise("System", "MissingMethodException", scriptingName);
}
} // namespace kvapi
