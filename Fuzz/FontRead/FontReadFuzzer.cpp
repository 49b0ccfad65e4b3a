// Reads a Font from arbitrary bytes through the plain, byte-swapped or
// converting reader (the converting one against a stored layout of the font
// builder: old versions and grid fonts), then wakes it, which opens a dynamic
// font's embedded data through FreeType, and caches a text. Input: the
// reader and layout (byte 0: 0 plain, 1 swapped, else converting against
// layout (byte 0 - 2) mod the layout count), then the object.

#include "Fuzz/FontRead/FontLayouts.h"
#include "Fuzz/FuzzBlocks.h"
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <memory>

using TextRenderingPrivate::Font;

namespace
{
const std::vector<std::unique_ptr<TypeTree>>& Trees()
{
    static const std::vector<std::unique_ptr<TypeTree>> trees = []
    {
        InitializeQuietFuzzRuntime();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        std::vector<std::unique_ptr<TypeTree>> out;
        for (const tools::BuiltObject& layout : font_fuzz::StoredLayouts())
        {
            out.push_back(std::make_unique<TypeTree>());
            ToTypeTree(layout.tree, *out.back());
        }
        return out;
    }();
    return trees;
}

void ReadFont(Font& font, uint8_t selector, CacheReaderBase& cache, size_t size)
{
    if (selector >= 2)
    {
        const auto& trees = Trees();
        ConvertingBinaryReader converting;
        CacheCursorReader& cursor =
            converting.SetupRead(trees[(selector - 2u) % trees.size()]->Root(), 0, size, 0, font.GetMemoryLabel());
        cursor.Begin(cache, 0, size);
        font.TransferReadConverting(converting);
        cursor.End();
        return;
    }
    if (selector == 1)
    {
        BinaryStreamReaderSwapped swapped(kTransferSwapEndianness, nullptr, font.GetMemoryLabel());
        swapped.GetCursor().Begin(cache, 0, size);
        font.TransferReadSwapped(swapped);
        swapped.GetCursor().End();
        return;
    }
    BinaryStreamReader plain(0, nullptr, font.GetMemoryLabel());
    plain.GetCursor().Begin(cache, 0, size);
    font.TransferRead(plain);
    plain.GetCursor().End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = !Trees().empty();
    (void)initialized;
    if (size < 1)
        return 0;
    FuzzBlocks blocks(data + 1, size - 1);
    auto* font = static_cast<Font*>(Object::Produce(Font::kClassID));
    font->ResetToDefaults();
    ReadFont(*font, data[0], blocks.Reader(), size - 1);
    font->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    const uint16_t text[] = {'A', 'g', 0x4e2d, 7};
    font->CacheFontForText(text, 4, 0, 3, nullptr, 1.0f);
    Rectf vert, uv;
    bool flipped = false;
    font->GetCharacterRenderInfo('A', 0, 0, vert, uv, flipped, 1.0f);
    font->GetCharacterAdvance('g', 0, 0, 1.0f);
    DestroySingleObject(font);
    return 0;
}
