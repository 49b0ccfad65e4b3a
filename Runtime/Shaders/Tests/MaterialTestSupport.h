#pragma once

// Materials on shaders built from text through the shader parser and
// runtime build. Test code only.

#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Shaders/Tests/ShaderTextAssetTestSupport.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <string>

// A pass with a vertex and a fragment program; extra goes inside the pass.
inline std::string MaterialTestPass(const std::string& extra)
{
    return "Pass { " + extra +
           " Program \"vp\" { SubProgram \"gles3 \" { \"v\" } } Program \"fp\" { SubProgram \"gles3 \" { \"f\" } } }";
}

// "_Cull" drives the main pass's state; "_Glossiness" drives nothing.
inline std::string LitMaterialShaderText(const std::string& name = "Test/Lit")
{
    return "Shader \"" + name + R"(" {
Properties {
  _Color ("c", Color) = (0.5, 0.5, 0.5, 1)
  _Glossiness ("g", Range(0, 1)) = 0.5
  _Cull ("cull", Float) = 2
  _MainTex ("t", 2D) = "white" {}
}
SubShader { Tags { "RenderType" = "Opaque" } )" +
           MaterialTestPass("Name \"MAIN\" Cull [_Cull]") +
           MaterialTestPass("Name \"CASTER\" Tags { \"LightMode\" = \"ShadowCaster\" }") + " } }";
}

inline FastPropertyName MaterialTestName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

class MaterialTest : public ShaderTextAssetTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, &Material::InitializeClass, nullptr,
                               &Material::CleanupClass);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        ShaderTextAssetTest::SetUp();
        // An error shader with a property of its own, to tell it apart.
        Shader::ReleaseErrorShader();
        error = MakeShader("Shader \"Hidden/Error\" { Properties { _ErrorColor (\"e\", Color) = (1, 0, 1, 1) } "
                           "SubShader { " +
                           MaterialTestPass("") + " } }");
        Shader::InstallErrorShader(error);
        lit = MakeShader(LitMaterialShaderText());
    }
    void TearDown() override
    {
        DestroyMaterials();
        ShaderTextAssetTest::TearDown();
    }
    // Materials may be made by the code under test: destroyed by class.
    void DestroyMaterials()
    {
        dynamic_array<InstanceID> ids(kMemTempAlloc);
        Object::FindInstanceIDsOfType(Material::kClassID, ids);
        for (InstanceID id : ids)
            if (Object* object = Object::FindInIDMap(id))
            {
                made.erase(std::remove(made.begin(), made.end(), object), made.end());
                DestroySingleObject(object);
            }
    }

    Material* MakeMaterial(Shader* shader) { return Material::CreateMaterial(shader, 0); }

    LogCapture log; // the shader build's console notes stay off the output
    Shader* error = nullptr;
    Shader* lit = nullptr;
};
