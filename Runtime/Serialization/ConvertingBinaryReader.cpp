/*
 * Reads stored data through the type tree that describes it, finding requested fields by name and
 * converting values whose stored type differs. SetupRead sets the root and byte range; from then
 * on every successful BeginTransfer pushes an entry on m_NodeStack and needs its EndTransfer. An
 * entry remembers the child found last, so fields asked for in stored order take one forward walk.
 * Arrays add an entry to m_ArrayStack that tracks the element index, and the copies recorded for
 * one element can be replayed for the rest. A registry keyed by stored and requested type name
 * supplies the conversions.
 */
#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Serialization/PersistentManagerInterface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace
{
// Nesting depth reserved up front to avoid early reallocation; it is not a limit.
constexpr size_t kReservedStackEntries = 64;

bool IsOldName(const FieldRenameRegistry::OldNames* names, const char* name)
{
    return names != nullptr && names->count(name) != 0;
}
} // namespace

ConvertingBinaryReader::ConvertingBinaryReader() : m_NodeStack(kMemSerialization), m_ArrayStack(kMemSerialization)
{
    m_NodeStack.reserve(kReservedStackEntries);
    m_ArrayStack.reserve(kReservedStackEntries);
}

ConvertingBinaryReader::~ConvertingBinaryReader() = default;

CacheCursorReader& ConvertingBinaryReader::SetupRead(TypeTreeIterator storedRoot, size_t byteStart, size_t byteSize,
                                                     uint32_t flags, MemLabelId label)
{
    m_StoredRoot = storedRoot;
    m_ByteStart = byteStart;
    m_ByteSize = byteSize;
    m_Flags = flags;
    m_MemLabel = label;
    m_NodeStack.clear();
    m_ArrayStack.clear();
    m_DidReadLastField = false;
    // Renames and script class are dropped with the rest of the old state, so a caller that needs
    // them must set them after SetupRead. The returned cursor is m_Cache itself, by reference.
    m_SecondaryRenames = nullptr;
    m_ScriptFieldsClass = {nullptr, 0};
    return m_Cache;
}

size_t ConvertingBinaryReader::BytesLeftAt(int64_t position) const
{
    // The range is half open. With m_ByteStart 100 and m_ByteSize 50, position 130 has 20 bytes
    // left, while 150 and 90 both have 0.
    const int64_t end = static_cast<int64_t>(m_ByteStart + m_ByteSize);
    if (position < static_cast<int64_t>(m_ByteStart) || position >= end)
        return 0;
    return static_cast<size_t>(end - position);
}

bool ConvertingBinaryReader::ValidateStoredCount(int64_t count, size_t minElementSize, int64_t position)
{
    // Runs before a stored count is used to size or loop over anything, so that a damaged count is
    // caught by comparing it with the bytes left. Callers go on with a count of 0 when this
    // returns false.
    if (StoredCountFits(count, minElementSize, BytesLeftAt(position)))
        return true;
    m_Cache.ReportCorrupted();
    return false;
}

void ConvertingBinaryReader::RecordRead(uintptr_t target, size_t n, int64_t position)
{
    ElementRecording& r = *m_Recording;
    const int64_t source = position;
    // A read that leaves the element on either side, or one copy too many, makes the recording
    // unusable for good. The lengths are compared with the room left, not as target + n, so a huge
    // n cannot wrap round; the range tests before them keep the subtractions from going below
    // zero.
    if (!r.usable || r.count == ElementRecording::kMaxCopies || target < r.targetBegin || target > r.targetEnd ||
        n > r.targetEnd - target || source < r.sourceBegin || source > r.sourceEnd ||
        static_cast<int64_t>(n) > r.sourceEnd - source)
    {
        r.usable = false;
        return;
    }
    // Offsets are relative to the element, which is what lets them be applied to other elements: 4
    // bytes read from sourceBegin + 8 into targetBegin + 16 become {16, 8, 4}.
    r.copies[r.count++] = ElementRecording::Copy{static_cast<uint32_t>(target - r.targetBegin),
                                                 static_cast<uint32_t>(source - r.sourceBegin),
                                                 static_cast<uint32_t>(n)};
}

namespace
{
// One field of n elements; field sizes are those of basic values, so the
// copies are single moves rather than a library call per field.
template <size_t kSize>
void CopyColumn(uint8_t* target, size_t targetStride, const uint8_t* source, size_t sourceStride, int32_t n)
{
    for (int32_t j = 0; j < n; ++j)
        std::memcpy(target + static_cast<size_t>(j) * targetStride, source + static_cast<size_t>(j) * sourceStride,
                    kSize);
}

void CopyColumn(uint8_t* target, size_t targetStride, const uint8_t* source, size_t sourceStride, int32_t n,
                uint32_t size)
{
    // Chosen once per column, so the loops inside work with a size known at compile time; other
    // sizes take the plain memcpy loop.
    switch (size)
    {
    case 1:
        return CopyColumn<1>(target, targetStride, source, sourceStride, n);
    case 2:
        return CopyColumn<2>(target, targetStride, source, sourceStride, n);
    case 4:
        return CopyColumn<4>(target, targetStride, source, sourceStride, n);
    case 8:
        return CopyColumn<8>(target, targetStride, source, sourceStride, n);
    default:
        for (int32_t j = 0; j < n; ++j)
            std::memcpy(target + static_cast<size_t>(j) * targetStride,
                        source + static_cast<size_t>(j) * sourceStride, size);
    }
}
// kCopies words per element, element by element, so that each element's
// bytes are written together. The offsets are copied into locals: the byte
// stores could otherwise alias them.
template <uint32_t kCopies>
void CopyWordRows(const uint32_t* targetOffsets, const uint32_t* sourceOffsets, uint8_t* target, size_t targetStride,
                  const uint8_t* source, size_t sourceStride, int32_t n)
{
    uint32_t targets[kCopies];
    uint32_t sources[kCopies];
    for (uint32_t c = 0; c < kCopies; ++c)
    {
        targets[c] = targetOffsets[c];
        sources[c] = sourceOffsets[c];
    }
    for (int32_t j = 0; j < n; ++j)
    {
        uint8_t* element = target + static_cast<size_t>(j) * targetStride;
        const uint8_t* stored = source + static_cast<size_t>(j) * sourceStride;
#pragma GCC unroll 8
        for (uint32_t c = 0; c < kCopies; ++c)
            std::memcpy(element + targets[c], stored + sources[c], 4);
    }
}

// kCopies words that fill the element's bytes from targetOffsets[0] on, the
// sources in target order: gathered in registers and stored as one piece,
// rather than as kCopies narrow stores.
template <uint32_t kCopies>
void GatherWordRows(const uint32_t* targetOffsets, const uint32_t* sourceOffsets, uint8_t* target, size_t targetStride,
                    const uint8_t* source, size_t sourceStride, int32_t n)
{
    uint32_t sources[kCopies];
    for (uint32_t c = 0; c < kCopies; ++c)
        sources[c] = sourceOffsets[c];
    // Just the first target offset is used. The caller must have made sure that the others follow
    // it in steps of 4.
    target += targetOffsets[0];
    for (int32_t j = 0; j < n; ++j)
    {
        const uint8_t* stored = source + static_cast<size_t>(j) * sourceStride;
        uint32_t words[kCopies];
#pragma GCC unroll 8
        for (uint32_t c = 0; c < kCopies; ++c)
            std::memcpy(&words[c], stored + sources[c], 4);
        std::memcpy(target + static_cast<size_t>(j) * targetStride, words, sizeof(words));
    }
}

using RowCopy = void (*)(const uint32_t*, const uint32_t*, uint8_t*, size_t, const uint8_t*, size_t, int32_t);

template <size_t... kCounts> RowCopy PickWordRows(bool gather, uint32_t count, std::index_sequence<kCounts...>)
{
    // The fold turns a run-time count into a template argument. The indices 0 to 6 stand for 2 to
    // 8 words: a count of 3 matches index 1 and picks the 3-word copy, and a count of 9 matches
    // none and leaves null.
    RowCopy picked = nullptr;
    ((count == kCounts + 2 ? (picked = gather ? &GatherWordRows<kCounts + 2> : &CopyWordRows<kCounts + 2>) : picked),
     ...);
    return picked;
}

// The row copy of 2 to 8 words, gathered or not; null for any other count.
RowCopy WordRowsFor(bool gather, uint32_t count)
{
    return PickWordRows(gather, count, std::make_index_sequence<7>());
}
} // namespace

void ConvertingBinaryReader::ReplayElements(const ElementRecording& recording, uint8_t* elements, size_t elementSize,
                                            int64_t start, int32_t storedSize, int32_t count)
{
    if (recording.count == 0)
        return;
    // Elements of 2 to 8 four-byte copies (most plain structures) row by row;
    // any other recording column by column, in recorded order, so that a
    // later copy to the same bytes wins as it would. Chosen once for all
    // the batches below.
    uint32_t targets[ElementRecording::kMaxCopies];
    uint32_t sources[ElementRecording::kMaxCopies];
    RowCopy rows = WordRowsFor(false, recording.count);
    for (uint32_t c = 0; c < recording.count; ++c)
    {
        if (recording.copies[c].size != 4)
            rows = nullptr;
        targets[c] = recording.copies[c].target;
        sources[c] = recording.copies[c].source;
    }
    // Words that fill one run of the element without gaps or overlaps are
    // gathered and stored whole.
    if (rows != nullptr)
    {
        uint32_t order[ElementRecording::kMaxCopies];
        for (uint32_t c = 0; c < recording.count; ++c)
            order[c] = c;
        std::sort(order, order + recording.count, [&](uint32_t a, uint32_t b) { return targets[a] < targets[b]; });
        bool run = true;
        // Targets 8, 0, 4 with sources 20, 12, 16 sort to 0, 4, 8 and form a run, so the sources
        // become 12, 16, 20. A gap or a repeated target breaks the run and leaves the plain row
        // copy in place.
        for (uint32_t c = 1; c < recording.count; ++c)
            run = run && targets[order[c]] == targets[order[0]] + 4 * c;
        if (run)
        {
            const uint32_t first = targets[order[0]];
            uint32_t sorted[ElementRecording::kMaxCopies];
            for (uint32_t c = 0; c < recording.count; ++c)
                sorted[c] = sources[order[c]];
            for (uint32_t c = 0; c < recording.count; ++c)
            {
                sources[c] = sorted[c];
                targets[c] = first + 4 * c;
            }
            rows = WordRowsFor(true, recording.count);
        }
    }
    auto copy = [&](uint8_t* target, const uint8_t* source, size_t sourceStride, int32_t n)
    {
        if (rows != nullptr)
            return rows(targets, sources, target, elementSize, source, sourceStride, n);
        for (uint32_t c = 0; c < recording.count; ++c)
        {
            const ElementRecording::Copy& field = recording.copies[c];
            CopyColumn(target + field.target, elementSize, source + field.source, sourceStride, n, field.size);
        }
    };

    const size_t stride = static_cast<size_t>(storedSize);
    // The middle elements a batch of stored bytes at a time, the batch as
    // large as stays in the first-level cache beside what it is copied to.
    uint8_t batch[16384];
    // A stored size of 12 gives 1365 elements, or 16380 bytes, per batch. A size above 16384 gives
    // 0, which sends all the elements to the field-by-field loop below.
    const int32_t perBatch = static_cast<int32_t>(stride <= sizeof(batch) ? sizeof(batch) / std::max<size_t>(stride, 1) : 0);
    // Element 0 was read by name, which is how the recording came about, so the replay starts at
    // 1.
    int32_t i = 1;
    while (perBatch > 0 && i < count - 1)
    {
        const int32_t n = std::min(perBatch, count - 1 - i);
        m_Cache.ReadAt(static_cast<size_t>(start) + static_cast<size_t>(i) * stride, batch, static_cast<size_t>(n) * stride);
        copy(elements + static_cast<size_t>(i) * elementSize, batch, stride, n);
        i += n;
    }
    // The rest field by field; the last element's reads leave the cursor
    // where reading it by name would.
    for (; i < count; ++i)
    {
        uint8_t* element = elements + static_cast<size_t>(i) * elementSize;
        const size_t stored = static_cast<size_t>(start) + static_cast<size_t>(i) * stride;
        for (uint32_t c = 0; c < recording.count; ++c)
        {
            const ElementRecording::Copy& field = recording.copies[c];
            m_Cache.ReadAt(stored + field.source, element + field.target, field.size);
        }
    }
}

int32_t ConvertingBinaryReader::ReadStoredInt32(int64_t position)
{
    // A count or size read here can differ from one element to the next, so the copies of one
    // element can no longer stand for the others.
    StopRecording();
    int32_t value = 0;
    if (position < 0)
    {
        m_Cache.ReportCorrupted();
        return 0;
    }
    m_Cache.ReadAt(static_cast<size_t>(position), &value, sizeof(value));
    if (ConvertEndianess())
        SwapEndianBytes(value);
    return value;
}

int64_t ConvertingBinaryReader::SkipStoredField(TypeTreeIterator node, int64_t position)
{
    const TypeTreeNode& n = node.GetNode();
    // Only -1 is a legal variable size; any other negative size (damaged
    // data) is treated as variable too, so positions never move backwards.
    if (n.m_ByteSize >= 0 && (n.m_MetaFlag & kMetaChildAligns) == 0)
    {
        // A node with aligning children is not skipped by its size, since the padding inside
        // depends on where it starts; it is walked child by child below.
        position += n.m_ByteSize;
    }
    else if (n.m_IsArray != 0)
    {
        int64_t count = ReadStoredInt32(position);
        position += 4;
        const TypeTreeIterator element = node.ArrayElement();
        if (!element.IsNull())
        {
            const TypeTreeNode& e = element.GetNode();
            const bool fixed = e.HasFixedSizeWithoutAlignment();
            // The least one element can take: its size if fixed, the 4-byte count if it is itself
            // an array, otherwise 1. This bounds the loop over variable elements, which would run
            // for as long as a damaged count says. The count is 64 bits wide so that the product
            // below does not overflow 32.
            const size_t minimumSize = fixed ? static_cast<size_t>(e.m_ByteSize) : (e.m_IsArray != 0 ? 4 : 1);
            if (!ValidateStoredCount(count, minimumSize, position))
                count = 0;
            if (fixed)
            {
                position += count * e.m_ByteSize;
            }
            else
            {
                for (int64_t i = 0; i < count; ++i)
                    position = SkipStoredField(element, position);
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            position = SkipStoredField(child, position);
    }
    // Rounds the absolute stream position, not the offset in the object, up to a multiple of 4: 13
    // becomes 16, and 16 stays.
    if ((n.m_MetaFlag & kMetaAlignAfter) != 0)
        position = (position + 3) & ~int64_t(3);
    return position;
}

void ConvertingBinaryReader::StepPastFixedField(TypeTreeIterator& child, int64_t& position)
{
    // Moves the remembered child on to its next sibling, so that the next field in order matches
    // at the first comparison. Variable-size fields are left alone, as passing them may need reads
    // from the stream, and so is the last child, which has no sibling to move to.
    const TypeTreeNode& node = child.GetNode();
    if (!node.HasFixedSizeWithoutAlignment())
        return;
    const TypeTreeIterator next = child.Next();
    if (next.IsNull())
        return;
    position += node.m_ByteSize;
    child = next;
}

bool ConvertingBinaryReader::FindFromCachedChild(const char* name, TypeTreeIterator& child, int64_t& position)
{
    // Looks forward only and by the current name only. child and position are advanced even when
    // the search fails, so BeginTransfer passes copies and keeps the remembered place of the
    // parent intact.
    while (!child.IsNull() && !TypeTreeNamesEqual(child.Name(), name))
    {
        // Most stored fields are fixed-size leaves: skipped by their size,
        // their sibling the next node.
        const TypeTreeNode& node = child.GetNode();
        // The next node in the tree is the sibling just when its depth is equal. A greater depth
        // means this node has children, a smaller one that it was the last child; both go through
        // SkipStoredField and Next instead.
        const TypeTree& tree = *child.GetTree();
        const uint32_t next = child.GetIndex() + 1;
        if (node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaChildAligns | kMetaAlignAfter)) == 0 &&
            next < tree.GetNodeCount() && tree.GetNode(next).m_Depth == node.m_Depth)
        {
            position += node.m_ByteSize;
            child = TypeTreeIterator(&tree, next);
            continue;
        }
        position = SkipStoredField(child, position);
        child = child.Next();
    }
    return !child.IsNull();
}

int32_t ConvertingBinaryReader::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                              bool acceptAnyType)
{
    if (converter != nullptr)
        *converter = nullptr;
    m_DidReadLastField = false;

    if (m_NodeStack.empty())
    {
        // The root is opened whatever its name: a mismatch is logged and reading goes on. Its type
        // is not compared either.
        if (!TypeTreeNamesEqual(name, m_StoredRoot.Name()))
            LogMessage("name != m_OldBaseType.Name ()", 0, "", __LINE__, kLogModeError);
        PushEntry(m_StoredRoot, typeName, static_cast<int64_t>(m_ByteStart));
        return kMatchesType;
    }

    // Sequential fields: the walk goes on from the child found last.
    NodeEntry& parent = m_NodeStack.back();
    // parent is a reference into m_NodeStack, so it must not be used after PushEntry below, which
    // can move the entries.
    TypeTreeIterator child = parent.cachedChild;
    int64_t position = parent.cachedPosition;
    if (!FindFromCachedChild(name, child, position))
    {
        // From the first child again, accepting the field's old names.
        const FieldRenameRegistry::OldNames* secondary =
            m_SecondaryRenames != nullptr ? m_SecondaryRenames->Find(parent.requestedType, name) : nullptr;
        const FieldRenameRegistry::OldNames* global = FindOldFieldNames(nullptr, parent.requestedType, name);
        // A script's own fields: also the old names of the script class.
        const char* scriptClass = GetCurrentScriptFieldsClass();
        const FieldRenameRegistry::OldNames* secondaryOfScript =
            scriptClass != nullptr && m_SecondaryRenames != nullptr ? m_SecondaryRenames->Find(scriptClass, name)
                                                                    : nullptr;
        const FieldRenameRegistry::OldNames* globalOfScript =
            scriptClass != nullptr ? FindOldFieldNames(nullptr, scriptClass, name) : nullptr;
        // This second pass finds fields requested out of stored order as well as renamed ones. It
        // costs a walk from the start of the parent, and the first stored child that matches any
        // accepted name wins.
        child = parent.node.Children();
        position = parent.position;
        while (!child.IsNull())
        {
            const char* storedName = child.Name();
            if (TypeTreeNamesEqual(storedName, name) || IsOldName(secondary, storedName) ||
                IsOldName(global, storedName) || IsOldName(secondaryOfScript, storedName) ||
                IsOldName(globalOfScript, storedName))
                break;
            position = SkipStoredField(child, position);
            child = child.Next();
        }
        if (child.IsNull())
            return kNotFound;
    }

    // Stored before the index is applied: for an array the remembered position stays that of
    // element 0, from which every later element is worked out.
    parent.cachedChild = child;
    parent.cachedPosition = position;

    // The element of an array: the position of element number i.
    if (parent.node.GetNode().m_IsArray != 0 && child != parent.node.Children() && !m_ArrayStack.empty())
    {
        ArrayEntry& array = m_ArrayStack.back();
        // The first child of an array is its size, so any other child is the element. With 12-byte
        // elements, index 5 lies 60 bytes after element 0.
        const int32_t index = array.nextIndex;
        const TypeTreeNode& element = child.GetNode();
        if (element.HasFixedSizeWithoutAlignment())
        {
            position += static_cast<int64_t>(index) * element.m_ByteSize;
        }
        else
        {
            int64_t elementPosition = position;
            int32_t i = 0;
            // Variable elements have to be skipped one by one. Going on from the last one found
            // makes reading in order cost one skip per element; an index below it starts again
            // from element 0.
            if (array.cachedElementIndex <= index)
            {
                elementPosition = array.cachedElementPosition;
                i = array.cachedElementIndex;
            }
            for (; i < index; ++i)
                elementPosition = SkipStoredField(child, elementPosition);
            array.cachedElementIndex = index;
            array.cachedElementPosition = elementPosition;
            position = elementPosition;
        }
        ++array.nextIndex;
    }

    PushEntry(child, typeName, position);

    // Matching types give a result above zero and the caller reads directly. kNeedsConversion
    // comes with a converter, or with null if none is registered. In both cases the entry has been
    // pushed and EndTransfer is due; after kNotFound nothing was pushed and it must not be called.
    if (acceptAnyType || TypeTreeNamesEqual(child.Type(), typeName))
        return child.GetNode().HasFixedSizeWithoutAlignment() ? kMatchesTypeFixedSize : kMatchesType;
    if (converter != nullptr)
        *converter = FindConverter(child.Type(), typeName);
    return kNeedsConversion;
}

void ConvertingBinaryReader::EndTransfer()
{
    if (!m_NodeStack.empty())
    {
        const TypeTreeIterator closed = m_NodeStack.back().node;
        m_NodeStack.pop_back();
        // An array's elements are placed by index, not found in order.
        if (!m_NodeStack.empty() && !closed.IsNull())
        {
            NodeEntry& parent = m_NodeStack.back();
            // Stepping on inside an array would replace the element node that later indices rely
            // on. The comparison with closed makes sure that the child being passed is the one the
            // position belongs to.
            if (parent.cachedChild == closed && !parent.node.IsNull() && parent.node.GetNode().m_IsArray == 0)
                StepPastFixedField(parent.cachedChild, parent.cachedPosition);
        }
    }
    // BeginTransfer clears this flag, so it stays false after a field that was not found and is
    // true once a field has been closed.
    m_DidReadLastField = true;
}

bool ConvertingBinaryReader::BeginArrayTransfer(const char* name, const char* typeName, int32_t& count)
{
    // Without a converter a differing container type is accepted, and only a missing name ends the
    // transfer. On false nothing stays open, so EndArrayTransfer must not follow; on true it must.
    if (BeginTransfer(name, typeName, nullptr, false) == kNotFound)
        return false;

    ConversionFunction converter = nullptr;
    const int32_t result = BeginTransfer(CommonString::size, CommonString::int_, &converter, false);
    if (result != kNotFound)
    {
        if (result > 0)
            count = ReadStoredInt32(m_NodeStack.back().position);
        else if (converter != nullptr)
            converter(&count, *this);
        // Taken before EndTransfer, which pops the entry of the size; the array node is then on
        // top again for the look-up of its element.
        const int64_t elementsStart = m_NodeStack.back().position + 4;
        EndTransfer();

        const TypeTreeIterator element = m_NodeStack.back().node.ArrayElement();
        size_t minimumSize = 1;
        if (!element.IsNull() && element.GetNode().HasFixedSizeWithoutAlignment())
            minimumSize = static_cast<size_t>(element.GetNode().m_ByteSize);
        if (!ValidateStoredCount(count, minimumSize, elementsStart))
            count = 0;
    }

    // INT32_MAX as the remembered index is above any index in use, so the first variable element
    // is walked to from the start of the array and the -1 position is not used.
    m_ArrayStack.push_back(ArrayEntry{0, -1, INT32_MAX});
    return true;
}

void ConvertingBinaryReader::EndArrayTransfer()
{
    if (!m_ArrayStack.empty())
        m_ArrayStack.pop_back();
    EndTransfer();
}

void ConvertingBinaryReader::SetArrayIndex(int32_t index)
{
    // The next BeginTransfer for an element takes this index and then counts on from it, so
    // elements can be read out of order.
    if (!m_ArrayStack.empty())
        m_ArrayStack.back().nextIndex = index;
}

void ConvertingBinaryReader::SetVersion(int32_t version)
{
    if (!m_NodeStack.empty())
        m_NodeStack.back().version = version;
}

bool ConvertingBinaryReader::IsCurrentVersion() const
{
    if (m_NodeStack.empty())
        return true;
    const NodeEntry& entry = m_NodeStack.back();
    // A missing or null node counts as current, so no upgrade code runs for it; the two
    // stored-version tests below answer false in that case.
    return entry.node.IsNull() || entry.version == entry.node.GetNode().m_Version;
}

bool ConvertingBinaryReader::IsStoredVersion(int32_t version) const
{
    if (m_NodeStack.empty() || m_NodeStack.back().node.IsNull())
        return false;
    return m_NodeStack.back().node.GetNode().m_Version == version;
}

bool ConvertingBinaryReader::IsStoredVersionAtMost(int32_t version) const
{
    if (m_NodeStack.empty() || m_NodeStack.back().node.IsNull())
        return false;
    return m_NodeStack.back().node.GetNode().m_Version <= version;
}

int32_t ConvertingBinaryReader::TransferTypelessData(const char* name)
{
    int32_t count = 0;
    if (!BeginArrayTransfer(name, CommonString::TypelessData, count))
        return 0;
    // Closes the array without reading its bytes. The cursor is left behind the count, where
    // TransferTypelessDataBytes has to pick it up.
    EndArrayTransfer();
    return count;
}

void ConvertingBinaryReader::TransferTypelessDataBytes(int32_t byteCount, void* buffer)
{
    StopRecording();
    if (byteCount <= 0 || buffer == nullptr)
        return;
    // Reads at the cursor, with no position of its own, so no other read may come between
    // TransferTypelessData and this call.
    m_Cache.Read(buffer, static_cast<size_t>(byteCount));
}

void ConvertingBinaryReader::TransferStreamingInfo(const char* name, StreamingInfo& info)
{
    ConversionFunction converter = nullptr;
    const int32_t result = BeginTransfer(name, "StreamingInfo", &converter, true);
    if (result == kNotFound)
        return;
    if (result > 0)
        info.Transfer(*this);
    else if (converter != nullptr)
        converter(&info, *this);
    EndTransfer();
}

void ConvertingBinaryReader::TransferPPtr(InstanceID& id)
{
    if ((m_Flags & kTransferFileLocalReferences) != 0)
    {
        SerializedReference reference;
        Transfer(reference.fileID, "m_FileID");
        Transfer(reference.pathID, "m_PathID");
        // The stored pair means something only relative to the file, so it is mapped to an
        // instance ID here.
        id = SerializedReferenceToInstanceID(reference);
    }
    else
    {
        // Without the flag m_FileID holds the instance ID itself; m_PathID is read and its value
        // dropped.
        Transfer(id, "m_FileID");
        int64_t pathID = 0;
        Transfer(pathID, "m_PathID");
    }
}

// --- Converters -------------------------------------------------------------------

namespace
{
struct TypeNamePairLess
{
    // Compares text, not pointers: the names looked up come from stored trees and differ in
    // address from the literals that were registered. The requested type decides only when the
    // stored types are equal.
    bool operator()(const std::pair<const char*, const char*>& a, const std::pair<const char*, const char*>& b) const
    {
        const int first = std::strcmp(a.first, b.first);
        return first != 0 ? first < 0 : std::strcmp(a.second, b.second) < 0;
    }
};

struct ConverterRegistry
{
    using Key = std::pair<const char*, const char*>;
    // The keys are bare pointers, so a registered name must live as long as its entry; string
    // literals do.
    std::map<Key, ConversionFunction, TypeNamePairLess, LabeledAllocator<std::pair<const Key, ConversionFunction>>>
        converters{TypeNamePairLess(), LabeledAllocator<std::pair<const Key, ConversionFunction>>(kMemSerialization)};
};

RuntimeStatic<ConverterRegistry> g_Converters(kMemSerialization, 16, "Serialization", "ConverterRegistry",
                                              kRuntimeStaticCreateOnFirstUse);

// The conversions exist from start-up on; afterwards the registry is only read.
RuntimeStaticRegistration g_RegisterConverters([](void*) { RegisterAllConverters(); }, nullptr, 1);

template <class Stored, class Requested> bool ConvertValue(void* destination, ConvertingBinaryReader& reader)
{
    Stored value;
    reader.ReadCurrentValue(value);
    // Any non-zero value becomes true: a stored UInt16 of 256 gives true although its low byte is
    // 0.
    if constexpr (std::is_same_v<Requested, bool>)
        *static_cast<bool*>(destination) = value != 0;
    else
        *static_cast<Requested*>(destination) = static_cast<Requested>(value);
    return true;
}

template <class Stored> void RegisterIntegerRow(const char* storedName)
{
    RegisterConverter(storedName, "UInt64", &ConvertValue<Stored, uint64_t>);
    RegisterConverter(storedName, "SInt64", &ConvertValue<Stored, int64_t>);
    RegisterConverter(storedName, "int", &ConvertValue<Stored, int32_t>);
    RegisterConverter(storedName, "unsigned int", &ConvertValue<Stored, uint32_t>);
    RegisterConverter(storedName, "UInt16", &ConvertValue<Stored, uint16_t>);
    RegisterConverter(storedName, "SInt16", &ConvertValue<Stored, int16_t>);
    RegisterConverter(storedName, "UInt8", &ConvertValue<Stored, uint8_t>);
    RegisterConverter(storedName, "SInt8", &ConvertValue<Stored, int8_t>);
    RegisterConverter(storedName, "bool", &ConvertValue<Stored, bool>);
}
} // namespace

void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction function)
{
    // Registering a pair again replaces its function.
    g_Converters.Get()->converters[ConverterRegistry::Key(storedType, requestedType)] = function;
}

ConversionFunction FindConverter(const char* storedType, const char* requestedType)
{
    ConverterRegistry* registry = g_Converters.Get();
    if (registry == nullptr)
        return nullptr;
    // Null is an ordinary answer, meaning that the pair has no conversion; the callers in this
    // reader then leave the destination as it was.
    auto it = registry->converters.find(ConverterRegistry::Key(storedType, requestedType));
    return it != registry->converters.end() ? it->second : nullptr;
}

void RegisterAllConverters()
{
    // Sign extension from the signed stored types, zero extension from the
    // unsigned ones (bool included); narrowing keeps the low-order bits.
    RegisterIntegerRow<uint64_t>("UInt64");
    // A stored -1 read as SInt64 stays -1 and as UInt16 gives 65535, while 300 read as UInt8 gives
    // 44.
    RegisterIntegerRow<int32_t>("int");
    RegisterIntegerRow<uint32_t>("unsigned int");
    RegisterIntegerRow<uint16_t>("UInt16");
    RegisterIntegerRow<int16_t>("SInt16");
    RegisterIntegerRow<uint8_t>("UInt8");
    RegisterIntegerRow<int8_t>("SInt8");
    // A stored bool is read as its byte.
    RegisterIntegerRow<uint8_t>("bool");
    RegisterConverter("float", "double", &ConvertValue<float, double>);
    RegisterConverter("double", "float", &ConvertValue<double, float>);
    // A float holds whole numbers exactly up to 16777216; above that the value is rounded, so
    // 16777217 becomes 16777216.
    RegisterConverter("int", "float", &ConvertValue<int32_t, float>);
}

void ClearConverters()
{
    // From here on FindConverter gives null for every pair until converters are registered again.
    if (ConverterRegistry* registry = g_Converters.Get())
        registry->converters.clear();
}

size_t GetConverterCount()
{
    ConverterRegistry* registry = g_Converters.Get();
    return registry != nullptr ? registry->converters.size() : 0;
}
