/*
 * Defines the stored form of a GUIStyle and lets the script-field serializer use it without
 * knowing the type. The style's Transfer walks its members in stored order and passes each state
 * and offset record to its own SerializeTraits. The same code serves reading, writing and pointer
 * remapping, since the transfer object decides the direction. A table of untyped function pointers
 * wraps it, together with creation, deletion and copying, and the register function installs that
 * table.
 */
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/Serialization/ScriptStyleFields.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"
#include "Runtime/UI/IMGUI/IMGUIModule.h"

template <> struct SerializeTraits<GUIStyleState>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = true;
    // The text colour's four floats take 16 of these bytes and the background reference the other
    // 12.
    static constexpr size_t kMinimumSerializedSize = 28;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction> static void Transfer(GUIStyleState& state, TransferFunction& transfer)
    {
        // The state holds a bare instance id, so it is wrapped in a typed reference for the
        // transfer to treat it as an object link. Copying the id back afterwards is what lets a
        // read or a remap reach the state.
        PPtr<Texture2D> background(state.background);
        transfer.Transfer(background, "m_Background");
        state.background = background.GetInstanceID();
        transfer.Transfer(state.textColor, "m_TextColor");
    }
};

template <> struct SerializeTraits<RectOffsetRecord>
{
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = true;
    static constexpr bool kMightContainReferences = false;
    // Holds only while the record is exactly the four offsets below, with no padding or extra
    // member.
    static constexpr size_t kMinimumSerializedSize = sizeof(RectOffsetRecord);
    static const char* GetTypeString() { return "RectOffset"; }
    template <class TransferFunction> static void Transfer(RectOffsetRecord& offset, TransferFunction& transfer)
    {
        transfer.Transfer(offset.left, "m_Left");
        transfer.Transfer(offset.right, "m_Right");
        transfer.Transfer(offset.top, "m_Top");
        transfer.Transfer(offset.bottom, "m_Bottom");
    }
};

template <class TransferFunction> void GUIStyle::Transfer(TransferFunction& transfer)
{
    // Indexed by GUIStyleStateIndex, so the order must follow that enum: index 4 is
    // kGUIStateOnNormal and pairs with "m_OnNormal".
    static const char* const kStateNames[kGUIStateCount] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                                            "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
    transfer.Transfer(name, "m_Name");
    for (int32_t i = 0; i < kGUIStateCount; ++i)
        transfer.Transfer(states[i], kStateNames[i]);
    transfer.Transfer(border, "m_Border");
    transfer.Transfer(margin, "m_Margin");
    transfer.Transfer(padding, "m_Padding");
    transfer.Transfer(overflow, "m_Overflow");
    PPtr<TextRenderingPrivate::Font> fontReference(font);
    transfer.Transfer(fontReference, "m_Font");
    font = fontReference.GetInstanceID();
    // Stored after the font, unlike in memory.
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(fontStyle, "m_FontStyle");
    transfer.Transfer(alignment, "m_Alignment");
    transfer.Transfer(wordWrap, "m_WordWrap");
    transfer.Transfer(richText, "m_RichText");
    // The two flags before this take one byte each, so the stream is padded here to bring the next
    // 32-bit value back to a four-byte boundary. Reader and writer share this call and so stay in
    // step.
    transfer.Align();
    transfer.Transfer(clipping, "m_TextClipping");
    transfer.Transfer(imagePosition, "m_ImagePosition");
    // The clip offset would belong next to this one; a read leaves it at whatever the style
    // already held.
    transfer.Transfer(contentOffset, "m_ContentOffset");
    transfer.Transfer(fixedWidth, "m_FixedWidth");
    transfer.Transfer(fixedHeight, "m_FixedHeight");
    transfer.Transfer(stretchWidth, "m_StretchWidth");
    transfer.Transfer(stretchHeight, "m_StretchHeight");
    transfer.Align();
}

KAVEL_INSTANTIATE_TRANSFER(GUIStyle)

namespace
{
// Gives every transfer type the same untyped signature for the table below. The cast is unchecked,
// so the pointer must really be a GUIStyle.
template <class TransferFunction> void TransferStyle(void* style, TransferFunction& transfer)
{
    static_cast<GUIStyle*>(style)->Transfer(transfer);
}

// The entries are matched by position to the members of ScriptStyleFieldHooks, so the order
// matters. A style made by the creation entry is owned by the caller and goes back through the
// deletion entry. The class lookup yields null while there is no IMGUI module.
const ScriptStyleFieldHooks kStyleFieldHooks = {
    []() -> ScriptingClassPtr
    {
        IIMGUI* imgui = GetIIMGUI();
        return imgui != nullptr ? imgui->GetGUIStyleClass() : nullptr;
    },
    []() -> void* { return new GUIStyle(); },
    [](void* style) { delete static_cast<GUIStyle*>(style); },
    [](void* to, const void* from) { *static_cast<GUIStyle*>(to) = *static_cast<const GUIStyle*>(from); },
    &TransferStyle<BinaryStreamWriter>,
    &TransferStyle<BinaryStreamReader>,
    &TransferStyle<BinaryStreamReaderSwapped>,
    &TransferStyle<ConvertingBinaryReader>,
    &TransferStyle<TypeTreeBuilder>,
    &TransferStyle<PointerRemapTransfer>,
};
} // namespace

void RegisterGUIStyleFieldHooks()
{
    SetScriptStyleFieldHooks(&kStyleFieldHooks);
}

void UnregisterGUIStyleFieldHooks()
{
    // Clears the hooks only while this table is the installed one, so a table set later by other
    // code survives, and a second call does nothing.
    if (GetScriptStyleFieldHooks() == &kStyleFieldHooks)
        SetScriptStyleFieldHooks(nullptr);
}
