/*
 * Builds the small world a sprite renderer needs: texture and object classes, a graphics device
 * that records, a tag manager in the manager context, and one texture with a sprite on it. The
 * class callbacks are registered before the classes are initialized, and the objects are produced
 * only after that. The start function does all its work on each call, so a caller calls it once
 * and keeps the reference, as the read target does in a function static.
 */
#pragma once

// What the sprite renderer read target and its seed maker share: the
// classes, and the sprite every read renderer is given.

#include "Fuzz/FuzzManagerClasses.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Textures/Texture/Texture2D.h"

// Seeds are written and inputs are read with this same flag, so both sides agree on which fields
// the bytes hold.
constexpr uint32_t kSpriteRendererFuzzFlags = kTransferSkipGameObjectReference;

// A full-rect sprite on a small texture, made once.
inline Sprite& StartSpriteRendererFuzzRuntime()
{
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
    StartManagerClassesFuzzRuntime({
        {Component::kClassID, &Component::RegisterClass},
        {TagManager::kClassID, &TagManager::RegisterClass},
        {Sprite::kClassID, &Sprite::RegisterClass},
        {SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass},
    });
    Object::InitializeAllClasses();
    // Static because SetGfxDevice is handed its address, which is used after this function
    // returns.
    static RecordingGfxDevice device;
    SetGfxDevice(&device);
    auto* tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
    tags->ResetToDefaults();
    SetManagerInContext(ManagerContext::kTagManager, tags);
    auto* texture = static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID));
    texture->InitTexture(32, 16, kTexFormatRGBA32, 0, 1, -1, 0);
    texture->AwakeAfterLoad(4);
    // The rect matches the 32 x 16 given to InitTexture, so the sprite covers the whole texture.
    return *Sprite::Create(texture, Rectf(0, 0, 32, 16), Vector2f(0.25f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                           Vector4f(0, 0, 0, 0), nullptr);
}
