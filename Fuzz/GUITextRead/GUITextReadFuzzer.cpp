// Reads a GUI text from arbitrary bytes through the plain, byte-swapped and
// converting readers, then lays its text out on a static font, places it for
// a camera without a device and measures its screen rectangle, and writes it
// back: any text, anchor, alignment, offsets, sizes and flags must give a
// bounded layout and a rectangle without a crash.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/GUITextRead/GUITextFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using TextRenderingPrivate::GUIText;
    TextRenderingPrivate::Font& font = StartGUITextFuzzRuntime();
    FuzzBlocks blocks(data, size);
    auto* text = static_cast<GUIText*>(Object::Produce(GUIText::kClassID));
    text->ResetToDefaults();
    const Rectf cameraRect{0, 0, 640, 480};
    ReadObjectEveryWay(*text, blocks, size, 0,
                       [&](GUIText& read)
                       {
                           read.m_Font = &font;
                           read.m_Material = PPtr<Material>();
                           read.RenderGUIElement(cameraRect);
                           (void)read.GetScreenRect(cameraRect);
                           (void)WriteObject(read, 0);
                       });
    DestroySingleObject(text);
    TextRenderingPrivate::ClearTextMeshCache();
    return 0;
}
