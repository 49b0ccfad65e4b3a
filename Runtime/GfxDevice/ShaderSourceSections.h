#pragma once

// Text helpers of the GPU program code. A combined program text holds every
// stage, each stage's code inside "#ifdef VERTEX" ... "#endif" style
// sections, with the common code outside them.

#include <cstdint>
#include <string>

// The bodies of every section that opens with "#ifdef " and the symbol
// (followed by white space), back to back in source order. The remainder,
// when asked for, is the text outside those sections without their
// directives; it may be the same string as the source.
std::string ExtractIfdefSections(const char* symbol, const std::string& source, std::string* remainder);

// The vertex channel of an input semantic name (ASCII case-insensitive):
// VERTEX 0, NORMAL 1, COLOR 2, TEXCOORD 3, TEXCOORD1-3 4-6, TANGENT 7;
// any other name gives -1.
int32_t GetShaderChannelFromName(const char* name);
