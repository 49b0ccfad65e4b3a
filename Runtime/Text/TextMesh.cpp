/*
 * Turns a component's text and settings into a mesh and gives that mesh to the mesh renderer on
 * the same game object. The geometry comes from the shared text mesh cache and is copied, scaled
 * and shifted into a mesh this component owns. Setters rebuild the mesh only when a value differs,
 * while direct writes to the public fields need a call to ApplyToMesh. Loading the component, or
 * adding another one to the object, connects the renderer again.
 */
#include "Runtime/Text/TextMesh.h"

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"

namespace TextRenderingPrivate
{
KAVEL_IMPLEMENT_CLASS(TextMesh)

TextMesh::TextMesh(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

void TextMesh::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &OnDidAddComponentMessage, Component::kClassID);
}

void TextMesh::OnDidAddComponentMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<TextMesh*>(receiver)->ApplyToMeshRenderer();
}

void TextMesh::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Text.clear();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4;
    m_FontSize = 0;
    m_FontStyle = 0;
    m_RichText = true;
    m_Font = PPtr<Font>();
    m_Color = ColorRGBA32(255, 255, 255, 255);
}

void TextMesh::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    // The first call may pass mesh id 0, since m_Mesh is not serialized; ApplyToMesh then creates
    // the mesh and, given a font, sets its id on the renderer.
    if (gameObject != nullptr && gameObject->IsActiveInHierarchy())
    {
        ApplyToMeshRenderer();
        ApplyToMesh();
    }
}

void TextMesh::CleanupBeforeDestroy()
{
    // The reference resolves to null when the mesh is already gone, so it is not destroyed twice.
    if (Mesh* mesh = m_Mesh)
        DestroySingleObject(mesh);
    m_Mesh = PPtr<Mesh>();
    Super::CleanupBeforeDestroy();
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetBuiltinFont();
}

void TextMesh::SetFont(PPtr<Font> font)
{
    if (font.GetInstanceID() == m_Font.GetInstanceID())
        return;
    m_Font = font;
    ApplyToMesh();
}

void TextMesh::SetAlignment(int16_t alignment)
{
    if (alignment == m_Alignment)
        return;
    m_Alignment = alignment;
    ApplyToMesh();
}

Mesh* TextMesh::GetOwnMesh() const
{
    return m_Mesh;
}

Mesh& TextMesh::OwnMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh == nullptr)
    {
        mesh = CreateHiddenTextMesh();
        m_Mesh = mesh;
    }
    return *mesh;
}

void TextMesh::ApplyToMesh()
{
    Mesh& mesh = OwnMesh();
    const UTF16String text(m_Text.c_str());
    Font* font = GetFont();
    CachedTextMesh* entry = GetCachedTextMesh(text.text(), text.length(), font, m_Anchor, m_Alignment, m_RichText,
                                              false, m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1, m_FontStyle);
    // Without any font the own mesh keeps its previous content and the renderer is left alone.
    if (entry == nullptr || font == nullptr)
        return;
    const float W = entry->rect.width, H = entry->rect.height;
    // The rectangle of width -W and height 2H turns GetTextOffset into a pivot shift: the columns
    // give 0, -W/2 and -W, the rows 0, H/2 and H. Lines are laid out around x = 0 by alignment, so
    // W/2 or W is added to bring their left edge back to 0. With W = 10, anchor 4 and alignment 1,
    // x is -5 + 5 = 0 and the text is centred.
    Vector2f offset = entry->GetTextOffset(Rectf{0, 0, -W, 2 * H});
    if (m_Alignment == 1)
        offset.x += W / 2;
    else if (m_Alignment == 2)
        offset.x += W;
    const float s = m_CharacterSize * font->m_PixelScale;
    Matrix4x4f translate, scale;
    translate.SetTranslate(Vector3f(offset.x * s, offset.y * s, m_OffsetZ));
    // Layout has y growing downward, the world upward, hence the negative y scale. The offset is
    // multiplied by s above because the translation is applied after the scale.
    scale.SetScale(Vector3f(s, -s, s));
    const Matrix4x4f matrix = translate * scale;
    mesh.CopyTransformed(*entry->mesh, matrix);
    AABB bounds;
    TransformAABB(entry->mesh->GetLocalAABB(), matrix, bounds);
    mesh.SetLocalAABB(bounds);
    if (GameObject* gameObject = GetGameObjectPtr())
        if (auto* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactClassID(MeshRenderer::kClassID)))
            renderer->SetSharedMesh(mesh.GetInstanceID());
}

void TextMesh::ApplyToMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    auto* renderer = static_cast<MeshRenderer*>(gameObject->QueryComponentExactClassID(MeshRenderer::kClassID));
    if (renderer == nullptr)
        return;
    renderer->SetSharedMesh(Object::IDToPointer(m_Mesh.GetInstanceID()) != nullptr ? m_Mesh.GetInstanceID() : 0);
    // Only an unresolved first material is replaced by the font's, so a material that was assigned
    // stays.
    if (renderer->GetMaterialCount() > 0 && Object::IDToPointer(renderer->GetMaterial(0)) == nullptr)
        if (Font* font = GetFont())
            renderer->SetMaterial(font->m_DefaultMaterial, 0);
}

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_RichText, "m_RichText");
    // Pads after the bool so that the next field starts aligned; moving this would change the
    // stored layout.
    transfer.Align();
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Color, "m_Color");
}

KAVEL_IMPLEMENT_SERIALIZE(TextMesh)
KAVEL_INSTANTIATE_TRANSFER(TextMesh)

} // namespace TextRenderingPrivate
