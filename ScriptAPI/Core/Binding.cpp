#include "ScriptAPI/Core/Binding.h"

#include "Platform/ScriptRuntime/Exception.h"

namespace kvapi
{
void RaiseMissingBinding(const char* scriptingName)
{
    srt::Raise("System", "MissingMethodException", scriptingName);
}
} // namespace kvapi
