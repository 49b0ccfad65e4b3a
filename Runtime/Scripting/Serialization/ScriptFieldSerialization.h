#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <atomic>
#include <cstdint>
#include <vector>

class BinaryStreamWriter;
class BinaryStreamReader;
class BinaryStreamReaderSwapped;
class PointerRemapTransfer;
class TypeTreeBuilder;
class ConvertingBinaryReader;

// The fields of a script class are stored positionally: no names, no types,
// only the order in which the fields are visited. The visit is compiled once
// per class and transfer kind into a flat list of commands, each a function
// pointer with its arguments, and kept in the script's cache record.

// Low byte: the transfer kind; high byte: 1 when only reference-holding
// fields get commands.
using TransferKindKey = uint16_t;
enum : TransferKindKey
{
    kFieldKeyRead = 1,
    kFieldKeyReadSwapped = 2,
    kFieldKeyWrite = 3,
    kFieldKeyConvertingRead = 5,
    kFieldKeyTypeTree = 6,
    kFieldKeyRemap = 0x107,
};

// The object whose fields a command transfers. A field at offset f (header
// included) lies at address + f for an object, at address + f - 16 for the
// unboxed data of a struct.
struct ManagedValueRef
{
    bool isReference = true;
    void* address = nullptr;
    ScriptingClassPtr klass = nullptr;
};

// Length -1: no array (the field is null, or there is no owner).
struct ManagedArrayValue
{
    ScriptingArrayPtr array = nullptr;
    int32_t length = -1;
};

struct FieldCommand;
struct FieldCommandArgs;

struct FieldCommandCursor
{
    const FieldCommand* begin = nullptr;
    const FieldCommand* next = nullptr;
    const FieldCommand* end = nullptr;
    int32_t remaining = 0;
    int32_t total = 0;
};

struct FieldCommandContext
{
    ManagedValueRef target;
    FieldCommandCursor* cursor = nullptr;
    void* transfer = nullptr;
    // Array operations only.
    ManagedArrayValue* array = nullptr;
};

using FieldCommandFunction = void (*)(const FieldCommandArgs& args, FieldCommandContext& context);

struct FieldCommandArgs
{
    ScriptingFieldPtr field;
    const char* fieldName;
    // The names stored data may hold the field under instead, null-terminated;
    // null when the field has none.
    const char* const* formerNames;
    const char* className;
    ScriptingClassPtr fieldClass;
    int32_t typeCode;
    int32_t offset;
    uint32_t metaFlags;
    // The field's class, or the element class of an array or list.
    ScriptingClassPtr createClass;
    int32_t createTypeCode;
    const char* elementClassName;
    FieldCommandFunction elementOperation;
    // The commands right after this one that belong to it.
    int32_t childCount;
    // Callback commands.
    ScriptingMethodPtr method;
    uint8_t afterDeserialize;
    uint8_t beforeSerialize;
};

struct FieldCommand
{
    FieldCommandFunction execute;
    FieldCommandArgs args;
};

using FieldCommandList = dynamic_array<FieldCommand>;

constexpr int32_t kFieldCommandCacheSlots = 9;

// One block per script class; written once, read-only once published. The
// byte-swapped list is built on its first use and published on its own, as
// big-endian data is rare.
struct FieldCommandCache
{
    FieldCommandCache() = default;
    ~FieldCommandCache();
    FieldCommandCache(const FieldCommandCache&) = delete;
    FieldCommandCache& operator=(const FieldCommandCache&) = delete;

    struct Slot
    {
        TransferKindKey key = 0;
        FieldCommandList list;
    };
    // Unique to this block for the life of the process: what readers derive
    // from its lists is kept under it.
    uint64_t serial = 0;
    int32_t slotCount = 0;
    Slot slots[kFieldCommandCacheSlots];
    std::atomic<FieldCommandList*> swappedList{nullptr};
};

// ---- Cache ----
// Null without a cache record. Builds and publishes the cache on first use,
// the key 2 list on its own first use; a thread that loses a race frees its copy.
const FieldCommandList* GetFieldCommandList(MonoScriptCache* cache, TransferKindKey key, bool* depthReported);
FieldCommandCache* BuildFieldCommandCache(ScriptingClassPtr scriptClass, bool* depthReported);
const FieldCommandList* FindFieldCommandList(const FieldCommandCache* cache, TransferKindKey key);
void FreeFieldCommandCache(FieldCommandCache* cache);

using FieldCommandExtensionBuilder = void (*)(ScriptingClassPtr scriptClass, FieldCommandCache* cache,
                                              bool* depthReported);
// Extra builders run after the built-in kinds; they may fill the free slots.
std::vector<FieldCommandExtensionBuilder>& FieldCommandExtensionBuilders();

// Builds the list of one kind for a class, as the cache does (for tests and
// for transfers without a script cache record).
void BuildFieldCommandList(TransferKindKey key, ScriptingClassPtr scriptClass, FieldCommandList& out,
                           bool* depthReported);

// ---- Running ----
void RunFieldCommands(const FieldCommand* begin, const FieldCommand* end, void* transfer,
                      const ManagedValueRef& target);

// Transfers the script fields of one behaviour: its managed instance, the
// instance's script class and the script's cache record (or null).
void TransferScriptFields(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache);
void TransferScriptFields(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache);
void TransferScriptFields(BinaryStreamReaderSwapped& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache);
void TransferScriptFields(PointerRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache);
void TransferScriptFields(ConvertingBinaryReader& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache);
void TransferScriptFields(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache);

// ---- Services of the scripting bridge used here ----
// The wrapper of the object with that id (created when it has none), or null:
// for id 0, a missing object, or an object whose script class is not klass or
// derived from it. Transfer flag 0x800000 resolves without loading.
ScriptingObjectPtr ScriptingObjectFromInstanceID(InstanceID id, ScriptingClassPtr klass, uint32_t transferFlags);
