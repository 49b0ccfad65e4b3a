/*
 * Holds the class registration of EditorExtension and no other code.
 */
#include "Runtime/Objects/EditorExtension.h"

KAVEL_IMPLEMENT_CLASS(EditorExtension)
