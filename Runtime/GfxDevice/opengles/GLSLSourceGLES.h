#pragma once

// The text side of GLSL programs: a combined program text cut into its
// stages, and stage texts patched for the driver before they are compiled.

#include <cstdint>
#include <string>

class GLApi;
struct ShaderChannelBindings;

struct GLSLStageTexts
{
    std::string vertex, fragment, geometry, domain, hull;
};

// Each stage is the text outside every stage section followed by the
// stage's own sections, trimmed of blanks, newlines and tabs. A geometry,
// domain or hull section of two characters or fewer stands alone, so that a
// program without those stages has empty texts for them.
GLSLStageTexts SplitGLSLStages(const std::string& source);

// Puts text after the leading #version and #extension lines (which GLSL
// wants first) and before the rest.
std::string InsertAfterGLSLPreamble(const std::string& text, const std::string& insertion);

// ES levels (1-4) need a default float precision in fragment shaders; a text
// that states one keeps its own. Adreno drivers get their define.
std::string PrepareGLSLFragmentText(const std::string& text, int32_t level, bool highPrecision, bool adreno);

// False, with the error logged, when the vertex text samples textures and the
// device cannot; otherwise the text with the Adreno define where it applies.
bool PrepareGLSLVertexText(std::string& text, bool hasVertexTextureFetch, bool adreno);

// Gives every vertex input the vertex text names (by its legacy or modern
// name) its fixed attribute location and records which vertex channel feeds
// it; the tessellation position and the tangent take the places left. A
// location beyond the device's attributes logs an error and ends the binding.
void BindGLSLVertexAttributeLocations(GLApi& api, const std::string& text, ShaderChannelBindings& bindings,
                                      uint32_t program);
