#pragma once

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Math/Color.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector4.h"

#include <cstdint>

// The engine's name of the record that crosses by address.
struct Vector4f;

namespace KavelEngine
{
struct Texture;

// A shader asset; properties are addressed by the ids PropertyToID gives,
// which stay the same for the life of the process.
struct Shader : Object
{
    KV_CLASS(Shader);

    bool get_isSupported();
    // -1 for null.
    static int32_t PropertyToID(srt::String* name);
};
static_assert(sizeof(Shader) == sizeof(Object));

// A shader with property values. The by-name members convert the name on
// every call; callers that set properties each frame keep the ids.
struct Material : Object
{
    KV_CLASS(Material);

    // The main texture's property name, which the shaders use too.
    static constexpr char kMainTextureName[] = "_MainTex";

    // A null shader or source raises NullReferenceException and leaves the
    // wrapper without an engine object.
    void ctor(Shader* shader);
    void ctor(Material* source);

    // Bindings.
    static void Internal_CreateWithShader(Material* mono, Shader* shader);
    static void Internal_CreateWithMaterial(Material* mono, Material* source);
    Ref<Shader> get_shader();
    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    void SetTexture(int32_t nameID, Texture* texture);
    Ref<Texture> GetTexture(int32_t nameID);
    static void Internal_GetTextureScaleAndOffset(Material* mat, srt::String* name, Vector4& output);
    static void INTERNAL_CALL_SetTextureOffset(Material* self, srt::String* propertyName, Vector2& offset);
    static void INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix);
    void SetFloat(int32_t nameID, float value);
    // The buffer is a compute buffer or null.
    void SetBuffer(srt::String* propertyName, srt::Object* buffer);
    bool HasProperty(int32_t nameID);
    int32_t get_passCount();
    bool SetPass(int32_t pass);
    void EnableKeyword(srt::String* keyword);
    void DisableKeyword(srt::String* keyword);

    // Script-side members.
    Ref<Texture> get_mainTexture();
    void set_mainTexture(Texture* value);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 value);
    void SetColor(srt::String* propertyName, Color color);
    void SetColor(int32_t nameID, Color color);
    void SetVector(srt::String* propertyName, Vector4 vector);
    void SetTexture(srt::String* propertyName, Texture* texture);
    Ref<Texture> GetTexture(srt::String* propertyName);
    void SetTextureOffset(srt::String* propertyName, Vector2 offset);
    Vector2 GetTextureOffset(srt::String* propertyName);
    void SetMatrix(srt::String* propertyName, Matrix4x4 matrix);
    void SetMatrix(int32_t nameID, Matrix4x4 matrix);
    void SetFloat(srt::String* propertyName, float value);
    void SetInt(srt::String* propertyName, int32_t value);
    bool HasProperty(srt::String* propertyName);
};
static_assert(sizeof(Material) == sizeof(Object));

} // namespace KavelEngine

namespace kvapi
{
// Shaders and materials.
void RegisterMaterialTypes(srt::ImageBuilder& image);
} // namespace kvapi
