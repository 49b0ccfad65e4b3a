#include "ScriptAPI/Platform/TextAsset.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

srt::String* TextAsset::get_text()
{
    return FromBinding<srt::String>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.TextAsset::get_text()")(ToBinding(this)));
}

srt::Array<uint8_t>* TextAsset::get_bytes()
{
    return FromBinding<srt::Array<uint8_t>>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.TextAsset::get_bytes()")(ToBinding(this)));
}
} // namespace KavelEngine
