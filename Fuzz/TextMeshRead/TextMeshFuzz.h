/*
 * Starts the quiet runtime, registers and initializes the texture, mesh, font and text classes,
 * and fills one font by hand. All of this runs in the initializer of a function static, so the
 * first call does the work and later ones return the same font. That lets the read target ask for
 * it on every input.
 */
#pragma once

// The text read targets' world: the classes text meshes and GUI texts use
// and a static font with a small glyph table. Shared by the targets and
// their seed writers.
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Textures/Texture/Texture2D.h"

// Call this before producing a text mesh, since its class is registered here. The font is shared
// and stays in use between inputs, so a caller must not destroy it.
inline TextRenderingPrivate::Font& StartTextMeshFuzzRuntime()
{
    using TextRenderingPrivate::Font;
    using TextRenderingPrivate::TextMesh;
    static Font& font = []() -> Font&
    {
        InitializeQuietFuzzRuntime();
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, &Font::InitializeClass, nullptr,
                               &Font::CleanupClass);
        RegisterClassCallbacks(TextMesh::kClassID, &TextMesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(TextRenderingPrivate::GUIText::kClassID, &TextRenderingPrivate::GUIText::RegisterClass,
                               nullptr, nullptr, nullptr);
        // Registration has to be complete before initialization, and both before the font is
        // produced below.
        Object::RegisterAllClasses();
        Object::InitializeAllClasses();
        Font& made = *static_cast<Font*>(Object::Produce(Font::kClassID));
        made.m_FontSize = 10;
        made.m_LineSpacing = 12;
        made.m_Ascent = 9;
        made.m_Descent = -3;
        made.m_PixelScale = 0.1f;
        // Codes 32 to 127 get identical rects; only the space differs, with 5 where the others
        // have 10.
        for (uint32_t c = ' '; c < 0x80; ++c)
            made.AddCharacterInfo(Rectf{0.1f, 0.2f, 0.3f, 0.4f}, Rectf{1, 8, 8, -8}, c, false, 10, 0,
                                  c == ' ' ? 5.0f : 10.0f, 1.0f);
        return made;
    }();
    return font;
}
