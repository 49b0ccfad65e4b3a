#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"

#include <string>

class Mesh;

namespace TextRenderingPrivate
{

class Font;

// Shows a text in the world: its own mesh, filled from the text mesh cache,
// handed to the game object's mesh renderer. Material slot i of the renderer
// draws the characters of rich-text material i.
class TextMesh : public Component
{
    KAVEL_DECLARE_OBJECT_CLASS(TextMesh, Component, 102)
    KAVEL_DECLARE_SERIALIZE(TextMesh)

public:
    TextMesh(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();

    void AwakeAfterLoad(int32_t awakeMode) override;
    void ResetToDefaults() override;
    void CleanupBeforeDestroy() override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text);
    // The resolved font, else the built-in font.
    Font* GetFont() const;
    void SetFont(PPtr<Font> font);
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment);

    void ApplyToMesh();
    void ApplyToMeshRenderer();
    // The own mesh, or null before it is needed.
    Mesh* GetOwnMesh() const;

    // Fields, public to the text code and its tests.
    std::string m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color{255, 255, 255, 255};

private:
    static void OnDidAddComponentMessage(Object* receiver, int32_t messageID, MessageData& data);
    Mesh& OwnMesh();

    // By reference: the mesh may be destroyed first when everything unloads.
    PPtr<Mesh> m_Mesh;
};

} // namespace TextRenderingPrivate
