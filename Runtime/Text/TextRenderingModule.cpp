/*
 * Puts one module object behind the text interface and keeps the text caches in step with the
 * engine. Create publishes the object and hooks cache upkeep into the player loop, level loads and
 * graphics device events; Destroy withdraws the object but leaves those hooks in place. Calls
 * through the interface are forwarded to the mesh cache or to a cached mesh, except character
 * counting, which is worked out here from the font's advances. The rebuild functions run from the
 * fonts outwards: atlases, then the cache, then the text meshes.
 */
#include "Runtime/Text/TextRendering.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextMeshCache.h"

#include <new>

namespace TextRenderingPrivate
{
namespace
{

TextRenderingModule* s_Module = nullptr;
// Destroy leaves this set, so creating the module again does not register the callbacks a second
// time.
bool s_HooksRegistered = false;

// The per-frame and event reactions stay registered after the module goes;
// without it they do nothing.
void PurgeHook(int32_t)
{
    if (GetITextRendering() != nullptr)
        PurgeUnusedTextMeshes();
}

void ClearHook()
{
    if (GetITextRendering() != nullptr)
        ClearTextMeshCache();
}

void RebuildHook()
{
    if (GetITextRendering() != nullptr)
        RebuildAllFontTextures();
}

} // namespace

CachedTextMesh* TextRenderingModule::GetCachedTextMesh(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                                       int32_t alignment, bool richText, bool pixelCorrect,
                                                       ColorRGBA32 color, int32_t fontSize, float wrapWidth,
                                                       float tabSize, float lineSpacing, float snapScale,
                                                       int32_t fontStyle)
{
    return TextRenderingPrivate::GetCachedTextMesh(text, length, font, anchor, alignment, richText, pixelCorrect, color,
                                                   fontSize, wrapWidth, tabSize, lineSpacing, snapScale, fontStyle);
}

Vector2f TextRenderingModule::GetCursorPosition(const CachedTextMesh& mesh, const Rectf& rect, int32_t index)
{
    return mesh.GetCursorPosition(rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const CachedTextMesh& mesh, const Rectf& rect,
                                                      const Vector2f& position)
{
    return mesh.GetCursorIndexAtPosition(rect, position);
}

void TextRenderingModule::ClearTextMeshCache()
{
    // The namespace has to be spelled out: the bare name would find this method and recurse
    // without end.
    TextRenderingPrivate::ClearTextMeshCache();
}

int32_t TextRenderingModule::CountCharactersThatFit(Font& font, const uint16_t* text, int32_t length, int32_t size,
                                                    int32_t style, float width)
{
    font.CacheFontForText(text, length, 0, 0, nullptr, 1.0f);
    float sum = 0;
    for (int32_t i = 0; i < length; ++i)
    {
        // The width is tested after adding, so a sum equal to it still fits. With advances 5, 5, 5
        // and width 12 the sums are 5, 10 and 15, and the third character returns 2. Empty text
        // returns 0.
        const float advance = font.GetCharacterAdvance(text[i], size, style, 1.0f);
        if (advance == 0)
            return -1;
        sum += advance;
        if (sum > width)
            return i;
    }
    return length;
}

void TextRenderingModule::Create()
{
    if (s_Module != nullptr)
        return;
    // Placement new on labelled memory, so Destroy must run the destructor itself and free under
    // the same label.
    void* memory = NewWithLabel(sizeof(TextRenderingModule), kMemFont, 16, __FILE__, __LINE__);
    s_Module = new (memory) TextRenderingModule();
    SetITextRendering(s_Module);
    SetRefreshAllTextMeshesFunction(&RefreshAllTextMeshesNow);
    // A plain slot assignment can be repeated on each Create, so it needs no guard.
    GetPlayerLoopHooks().slots[kLoopHookTextMeshCleanup] = &PurgeHook;
    if (!s_HooksRegistered)
    {
        s_HooksRegistered = true;
        GlobalCallbacks::Get().didLoadLevel.Register(&ClearHook);
        GetGfxDeviceRecreateCallbacks().Register(&RebuildHook);
        GetGfxDeviceCleanupCallbacks().Register(&ClearHook);
    }
}

void TextRenderingModule::Destroy()
{
    if (s_Module == nullptr)
        return;
    s_Module->~TextRenderingModule();
    DeleteWithLabel(s_Module, kMemFont);
    s_Module = nullptr;
    SetITextRendering(nullptr);
    // Cleared directly, as ClearHook does nothing once the interface is null.
    TextRenderingPrivate::ClearTextMeshCache();
}

void RegisterTextRenderingModule()
{
    AddModuleRegistration(EngineModule::kTextRendering, &TextRenderingModule::Create, &TextRenderingModule::Destroy);
}

void RefreshAllTextMeshesNow()
{
    ClearTextMeshCache();
    dynamic_array<Object*> textMeshes;
    Object::FindObjectsOfType(TextMesh::kClassID, textMeshes);
    for (Object* object : textMeshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void RebuildAllFontTextures()
{
    dynamic_array<Object*> fonts;
    Object::FindObjectsOfType(Font::kClassID, fonts);
    for (Object* object : fonts)
        static_cast<Font*>(object)->ResetGlyphAtlas();
    // Runs once after the loop: it refreshes the text meshes of all fonts, so calling it per font
    // would repeat that work.
    RefreshAllTextMeshesNow();
}

} // namespace TextRenderingPrivate
