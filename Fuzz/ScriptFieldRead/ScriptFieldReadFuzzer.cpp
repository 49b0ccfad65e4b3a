// Reads a test script object (numbers, a string, lists and arrays, a nested
// class and a list of them, engine value types), or one of the UI toolkit's
// components (the event system, the event trigger with its stored entries
// and their callbacks, the layout element, the graphic raycaster, the image,
// the text with its font data, the stencil mask, the rect mask, the
// horizontal and grid layout groups with their padding, the canvas scaler,
// the content size and aspect ratio fitters, the scrollbar, the slider, the
// scroll rect, the selectable, the button, the toggle, the toggle group and
// the drop-down with its options, the input field, the raw image, the
// shadow, the physics raycaster), a test object with GUI styles, or a GUI
// skin with its styles, from arbitrary bytes through
// the converting read, against an arbitrary stored type tree (the class's own
// when the input has none), and through the byte-swapped read. A damaged
// input must give the readers' errors, never a crash, a hang or a managed
// array out of proportion to the input.
//
// Input: mode byte (bit 0: big-endian for the converting read; bits 1-5: the
// object, 0 the test object, 1 the event system, 2 the event trigger, 3 the
// layout element, 4 the graphic raycaster, 5 the image, 6 the text, 7 the
// mask, 8 the rect mask, 9 the horizontal layout group, 10 the grid layout
// group, 11 the canvas scaler, 12 the content size fitter, 13 the aspect
// ratio fitter, 14 the scrollbar, 15 the slider, 16 the scroll rect, 17 the
// styled test object, 18 the skin, 19 the selectable, 20 the button, 21 the
// toggle, 22 the toggle group, 23 the drop-down, 24 the input field, 25 the
// raw image, 26 the shadow, 27 the physics raycaster), node count
// and string-buffer size (16-bit little-endian each), the stored tree's nodes
// and names, then the object's bytes.

#include "Fuzz/ScriptFieldRead/ScriptFieldReadSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ScriptFuzzState& state = StartScriptRuntime();
    InputStyleRecords().clear();
    if (!state.started || size < kScriptFuzzHeaderSize)
        return 0;
    const uint8_t mode = data[0];
    const size_t which = (mode >> 1) & 31;
    ScriptFuzzSubject& subject = state.subjects[which < kScriptFuzzSubjects ? which : 0];
    const size_t nodeCount = static_cast<size_t>(data[1] | (data[2] << 8));
    const size_t stringSize = static_cast<size_t>(data[3] | (data[4] << 8));
    const size_t treeBytes = nodeCount * sizeof(TypeTreeNode) + stringSize;
    if (size - kScriptFuzzHeaderSize < treeBytes)
        return 0;

    TypeTree fuzzedTree;
    const TypeTree* stored = subject.ownTree;
    if (nodeCount != 0)
    {
        fuzzedTree.Nodes().resize_uninitialized(nodeCount);
        std::memcpy(fuzzedTree.Nodes().data(), data + kScriptFuzzHeaderSize, nodeCount * sizeof(TypeTreeNode));
        const uint8_t* strings = data + kScriptFuzzHeaderSize + nodeCount * sizeof(TypeTreeNode);
        fuzzedTree.StringBuffer().assign(reinterpret_cast<const char*>(strings),
                                         reinterpret_cast<const char*>(strings + stringSize));
        stored = &fuzzedTree;
    }
    const uint8_t* object = data + kScriptFuzzHeaderSize + treeBytes;
    const size_t objectSize = size - kScriptFuzzHeaderSize - treeBytes;
    FuzzBlocks blocks(object, objectSize);
    const uint32_t convertingFlags = (mode & 1) != 0 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;

    {
        ConvertingBinaryReader reader;
        CacheCursorReader& cursor = reader.SetupRead(stored->Root(), 0, objectSize, convertingFlags, kMemDefault);
        cursor.Begin(blocks.Reader(), 0, objectSize);
        ScriptingObjectPtr target = ScriptingObjectNew(subject.cache->klass);
        if (reader.BeginTransfer("Base", "MonoBehaviour", nullptr, true) != ConvertingBinaryReader::kNotFound)
        {
            TransferScriptFields(reader, target, subject.cache->klass, subject.cache);
            reader.EndTransfer();
        }
        cursor.End();
    }
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness);
        reader.GetCursor().Begin(blocks.Reader(), 0, objectSize);
        TransferScriptFields(reader, ScriptingObjectNew(subject.cache->klass), subject.cache->klass, subject.cache);
        reader.GetCursor().End();
    }
    return 0;
}
