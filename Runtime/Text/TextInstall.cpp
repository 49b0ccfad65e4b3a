#include "Runtime/Text/TextInstall.h"

#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Text/TextBindings.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Text/TextRendering.h"

void AddTextEngineParts()
{
    TextRenderingPrivate::RegisterTextRenderingModule();
    AddTextBindingFamilies();
    AddClassRegistration(TextRenderingPrivate::TextMesh::kClassID, &TextRenderingPrivate::TextMesh::RegisterClass,
                         &TextRenderingPrivate::TextMesh::InitializeClass, nullptr, nullptr);
}
