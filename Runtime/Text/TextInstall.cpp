#include "Runtime/Text/TextInstall.h"

#include "Runtime/Text/TextBindings.h"
#include "Runtime/Text/TextRendering.h"

void AddTextEngineParts()
{
    TextRenderingPrivate::RegisterTextRenderingModule();
    AddTextBindingFamilies();
}
