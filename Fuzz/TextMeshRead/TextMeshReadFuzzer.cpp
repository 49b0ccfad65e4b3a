// Reads a text mesh from arbitrary bytes through the plain, byte-swapped and
// converting readers, then lays its text out on a static font into its own
// mesh and writes it back: any text, anchor, alignment, sizes, tab size and
// colour must give a bounded mesh.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/TextMeshRead/TextMeshFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using TextRenderingPrivate::TextMesh;
    TextRenderingPrivate::Font& font = StartTextMeshFuzzRuntime();
    FuzzBlocks blocks(data, size);
    auto* text = static_cast<TextMesh*>(Object::Produce(TextMesh::kClassID));
    text->ResetToDefaults();
    ReadObjectEveryWay(*text, blocks, size, 0,
                       [&](TextMesh& read)
                       {
                           read.m_Font = &font;
                           read.ApplyToMesh();
                           (void)WriteObject(read, 0);
                       });
    DestroySingleObject(text);
    TextRenderingPrivate::ClearTextMeshCache();
    return 0;
}
