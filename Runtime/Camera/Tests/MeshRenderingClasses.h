/*
 * Passes the callbacks of the shader, texture, mesh, manager, renderer and camera classes to the
 * class registry, one RegisterClassCallbacks call per class ID. The whole set sits in one inline
 * function, so several test sources can include the header without clashing definitions.
 */
#pragma once

// Registers the classes a camera needs to cull and draw mesh renderers with
// shaders and materials. Test code only; call before the object model starts.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshFilter.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

// After the class ID come the callbacks for registering, initialising, post-initialising and
// cleaning up, in that order; nullptr fills a stage for which a class supplies none. A test that
// needs further classes registers them next to this call, as MotionVectorsGLES does with
// GraphicsSettings.
inline void RegisterMeshRenderingClasses()
{
    RegisterClassCallbacks(Shader::kClassID, &Shader::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(ScriptMapper::kClassID, &ScriptMapper::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, nullptr,
                           &Material::CleanupClass);
    RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                           &Texture::CleanupClass);
    RegisterClassCallbacks(RenderTexture::kClassID, &RenderTexture::RegisterClass, &RenderTexture::InitializeClass,
                           nullptr, &RenderTexture::CleanupClass);
    RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
    // The one class here that also has a post-initialise step, so its four slots are all filled.
    RegisterClassCallbacks(Renderer::kClassID, &Renderer::RegisterClass, &Renderer::InitializeClass,
                           &Renderer::PostInitializeClass, &Renderer::CleanupClass);
    // Has an initialise step but no clean-up to pair with it, as does Camera below.
    RegisterClassCallbacks(MeshFilter::kClassID, &MeshFilter::RegisterClass, &MeshFilter::InitializeClass, nullptr,
                           nullptr);
    RegisterClassCallbacks(MeshRenderer::kClassID, &MeshRenderer::RegisterClass, &MeshRenderer::InitializeClass,
                           nullptr, &MeshRenderer::CleanupClass);
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
}
