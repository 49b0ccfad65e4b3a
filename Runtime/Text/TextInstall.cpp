/*
 * Hands the text module, its bindings and its classes to the lists the engine later starts from.
 * Class hooks travel as function addresses, so AddTextEngineParts calls none of them itself, and a
 * class without a given hook passes nullptr in its place.
 */
#include "Runtime/Text/TextInstall.h"

#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Text/GUIText.h"
#include "Runtime/Text/TextBindings.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/UI/IMGUI/GUIElement.h"
#include "Runtime/UI/IMGUI/GUILayer.h"
#include "Runtime/UI/IMGUI/GUILayerBindings.h"

void AddTextEngineParts()
{
    TextRenderingPrivate::RegisterTextRenderingModule();
    AddTextBindingFamilies();
    AddBindingFamily("GUILayer", &RegisterGUILayerBindings);
    // InitializeClass is handed over because it installs the message handler that reconnects text
    // and renderer; without it a TextMesh would not react to a component added later.
    AddClassRegistration(TextRenderingPrivate::TextMesh::kClassID, &TextRenderingPrivate::TextMesh::RegisterClass,
                         &TextRenderingPrivate::TextMesh::InitializeClass, nullptr, nullptr);
    // The GUI layer's registration creates the element registry and installs
    // the camera's GUI-layer step.
    AddClassRegistration(GUILayer::kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                         &GUILayer::CleanupClass);
    AddClassRegistration(TextRenderingPrivate::GUIText::kClassID, &TextRenderingPrivate::GUIText::RegisterClass,
                         nullptr, nullptr, &TextRenderingPrivate::GUIText::CleanupClass);
    AddClassRegistration(GUIElement::kClassID, &GUIElement::RegisterClass, nullptr, nullptr, nullptr);
}
