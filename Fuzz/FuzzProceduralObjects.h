/*
 * Builds the class setup in three stages: the quiet runtime, the callbacks of eight classes, then
 * one registration pass and one initialisation pass over them. The result is a constant true, so a
 * caller can keep it in a function-local static and have the setup run once per process.
 */
#pragma once

// The runtime the procedural-object target and its corpus writer share: a
// quiet runtime with the material and texture classes and the procedural
// ones registered and initialised.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"

inline bool StartProceduralObjectsFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    RegisterClassCallbacks(EditorExtension::kClassID, &EditorExtension::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
    // Texture, like ProceduralMaterial below, also hands over an initialise and a cleanup
    // callback; the other entries give only their RegisterClass function.
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ProceduralMaterial::kClassID, &ProceduralMaterial::RegisterClass,
                           &ProceduralMaterial::InitializeClass, nullptr, &ProceduralMaterial::CleanupClass);
    RegisterClassCallbacks(ProceduralTexture::kClassID, &ProceduralTexture::RegisterClass, nullptr, nullptr, nullptr);
    // Both passes come after the last callback is recorded, so a class added to this list belongs
    // above this line.
    Object::RegisterAllClasses();
    Object::InitializeAllClasses();
    return true;
}
