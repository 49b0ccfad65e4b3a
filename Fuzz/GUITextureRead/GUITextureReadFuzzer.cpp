// Reads a GUI texture from arbitrary bytes through the plain, byte-swapped
// and converting readers, points it at a live texture, builds its property
// sheet and geometry, measures it for a camera and writes it back: any
// colour, inset and borders must give bounded work without a crash.

#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzObjectReads.h"
#include "Fuzz/GUITextureRead/GUITextureFuzz.h"
#include "Runtime/Objects/Tests/WrittenBytes.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Texture2D& texture = StartGUITextureFuzzRuntime();
    FuzzBlocks blocks(data, size);
    auto* element = static_cast<GUITexture*>(Object::Produce(GUITexture::kClassID));
    element->ResetToDefaults();
    const Rectf cameraRect{0, 0, 640, 480};
    ReadObjectEveryWay(*element, blocks, size, 0,
                       [&](GUITexture& read)
                       {
                           read.SetTexture(&texture);
                           GUIVertex vertices[kGUIMaxVertices];
                           read.BuildGeometry(cameraRect, texture.GetDataWidth(), texture.GetDataHeight(), vertices);
                           read.RenderGUIElement(cameraRect);
                           (void)read.GetScreenRect(cameraRect);
                           (void)WriteObject(read, 0);
                       });
    DestroySingleObject(element);
    return 0;
}
