#pragma once

// DejaVu Sans as a dynamic font on an atlas texture of its own, awoken as
// loaded: the font the text benchmarks lay out with, and the object model of
// the classes it needs.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <fstream>
#include <iterator>

// The texture, mesh and font classes registered and initialized for the
// object's life.
struct TextObjectModel
{
    TextObjectModel()
    {
        using TextRenderingPrivate::Font;
        StartObjectModel({{Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, &Texture::CleanupClass},
                          {Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr},
                          {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                          {Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, &Font::CleanupClass}});
    }
    ~TextObjectModel() { StopObjectModel(); }
    TextObjectModel(const TextObjectModel&) = delete;
    TextObjectModel& operator=(const TextObjectModel&) = delete;
};

// The font's atlas is returned through `atlas`; the classes must be registered.
inline TextRenderingPrivate::Font* MakeBenchDejaVuFont(int32_t size, Texture2D*& atlas)
{
    using TextRenderingPrivate::Font;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    atlas = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    auto* font = static_cast<Font*>(Object::Produce(Font::kClassID));
    font->m_ConvertCase = Font::kDynamicConvertCase;
    font->m_FontData.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    font->m_FontNames = {"DejaVu Sans"};
    font->m_FontSize = size;
    font->m_Texture = PPtr<Texture>(atlas);
    font->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    return font;
}
