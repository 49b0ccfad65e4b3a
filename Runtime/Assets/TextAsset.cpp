#include "Runtime/Assets/TextAsset.h"

#include "Runtime/Serialization/TransferFunctions.h"

#include <cstring>

KAVEL_IMPLEMENT_CLASS(TextAsset)

namespace
{
// The contents node's flags: the string's own flag and the byte-buffer mark.
constexpr uint32_t kTextAssetScriptMetaFlags = 0x4000000 | kMetaHideInEditor;
} // namespace

TextAsset::TextAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

bool TextAsset::AssignScript(const std::string& script)
{
    m_Script = script;
    return true;
}

const std::string& TextAsset::GetOwnText() const
{
    static const std::string empty;
    return empty;
}

std::string TextAsset::GetScriptText() const
{
    return std::string(m_Script.c_str());
}

template <class TransferFunction> void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The strings align after their data themselves.
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Script, "m_Script", kTextAssetScriptMetaFlags);
        transfer.Transfer(m_PathName, "m_PathName", kMetaHideInEditor);
    }
}

KAVEL_IMPLEMENT_SERIALIZE(TextAsset)
// Subclasses (the shader asset) run the base transfer from their own files.
KAVEL_INSTANTIATE_TRANSFER(TextAsset)
