#pragma once

// Script fields of the GUI style class. The immediate-mode GUI owns the
// native style behind a script-side style, so it registers at start-up how
// to make, copy and transfer one; without a registration such fields are not
// serialized.

#include "Runtime/Scripting/ScriptingTypes.h"

class BinaryStreamWriter;
class BinaryStreamReader;
class BinaryStreamReaderSwapped;
class ConvertingBinaryReader;
class TypeTreeBuilder;
class PointerRemapTransfer;

struct ScriptStyleFieldHooks
{
    // The script class whose fields hold a style; null while it is unknown.
    ScriptingClassPtr (*styleClass)();
    // A default native style, and its end.
    void* (*create)();
    void (*destroy)(void* style);
    void (*copy)(void* to, const void* from);
    // The style's stored fields, one per transfer kind (the caller opens and
    // closes the style's own node where the kind has nodes).
    void (*write)(void* style, BinaryStreamWriter& writer);
    void (*read)(void* style, BinaryStreamReader& reader);
    void (*readSwapped)(void* style, BinaryStreamReaderSwapped& reader);
    void (*convertingRead)(void* style, ConvertingBinaryReader& reader);
    void (*typeTree)(void* style, TypeTreeBuilder& builder);
    void (*remap)(void* style, PointerRemapTransfer& remapper);
};

// Null clears the registration. The hooks must outlive every transfer.
void SetScriptStyleFieldHooks(const ScriptStyleFieldHooks* hooks);
const ScriptStyleFieldHooks* GetScriptStyleFieldHooks();
