/*
 * Lists of GL function names written as X-macros: each one takes the name of a macro X and applies
 * it to its entries in turn, so a single list can produce table members, name lookups or whatever
 * else an includer needs per function. Nothing is declared or called here. The core lists hand X
 * one argument and the extension list hands it two, so the two kinds need different macros. Every
 * expansion of a list yields the same order, which keeps things generated from it in step with one
 * another. To add an entry point, add one line to one list; a name listed twice would be expanded
 * twice.
 */
#pragma once

// clang-format off

// The GL entry points of the function table, by family, in lookup order.
// GL_CORE_ENTRY(name) is looked up by that name in the core pass;
// GL_EXT_ENTRY(member, typeSource) has no core name and is filled from
// extension names only (its type is that of typeSource).

#define GL_CORE_ENTRIES_ES20(X) \
    X(glActiveTexture) \
    X(glAttachShader) \
    X(glBindAttribLocation) \
    X(glBindBuffer) \
    X(glBindFramebuffer) \
    X(glBindRenderbuffer) \
    X(glBindTexture) \
    X(glBlendEquation) \
    X(glBlendEquationSeparate) \
    X(glBlendFuncSeparate) \
    X(glBufferData) \
    X(glBufferSubData) \
    X(glCheckFramebufferStatus) \
    X(glClear) \
    X(glClearColor) \
    X(glClearDepthf) \
    X(glClearStencil) \
    X(glColorMask) \
    X(glCompileShader) \
    X(glCompressedTexImage2D) \
    X(glCompressedTexSubImage2D) \
    X(glCopyTexImage2D) \
    X(glCopyTexSubImage2D) \
    X(glCreateProgram) \
    X(glCreateShader) \
    X(glCullFace) \
    X(glDeleteBuffers) \
    X(glDeleteFramebuffers) \
    X(glDeleteProgram) \
    X(glDeleteRenderbuffers) \
    X(glDeleteShader) \
    X(glDeleteTextures) \
    X(glDepthFunc) \
    X(glDepthMask) \
    X(glDisable) \
    X(glDisableVertexAttribArray) \
    X(glDrawArrays) \
    X(glDrawElements) \
    X(glIsEnabled) \
    X(glEnable) \
    X(glEnableVertexAttribArray) \
    X(glFinish) \
    X(glFlush) \
    X(glFramebufferRenderbuffer) \
    X(glFramebufferTexture2D) \
    X(glFrontFace) \
    X(glGenBuffers) \
    X(glGenerateMipmap) \
    X(glGenFramebuffers) \
    X(glGenRenderbuffers) \
    X(glGenTextures) \
    X(glGetActiveAttrib) \
    X(glGetActiveUniform) \
    X(glGetAttribLocation) \
    X(glGetError) \
    X(glGetFramebufferAttachmentParameteriv) \
    X(glGetIntegerv) \
    X(glGetProgramiv) \
    X(glGetProgramInfoLog) \
    X(glValidateProgram) \
    X(glGetShaderiv) \
    X(glGetShaderSource) \
    X(glGetShaderInfoLog) \
    X(glGetShaderPrecisionFormat) \
    X(glGetString) \
    X(glGetTexParameteriv) \
    X(glGetUniformiv) \
    X(glGetUniformLocation) \
    X(glGetVertexAttribfv) \
    X(glGetVertexAttribiv) \
    X(glGetVertexAttribPointerv) \
    X(glLinkProgram) \
    X(glPixelStorei) \
    X(glPolygonOffset) \
    X(glReadPixels) \
    X(glRenderbufferStorage) \
    X(glScissor) \
    X(glShaderSource) \
    X(glStencilFunc) \
    X(glStencilFuncSeparate) \
    X(glStencilMask) \
    X(glStencilOp) \
    X(glStencilOpSeparate) \
    X(glTexImage2D) \
    X(glTexParameterf) \
    X(glTexParameteri) \
    X(glTexParameteriv) \
    X(glTexSubImage2D) \
    X(glUniform1fv) \
    X(glUniform1i) \
    X(glUniform1iv) \
    X(glUniform2fv) \
    X(glUniform2iv) \
    X(glUniform3fv) \
    X(glUniform3iv) \
    X(glUniform4fv) \
    X(glUniform4iv) \
    X(glUniformMatrix3fv) \
    X(glUniformMatrix4fv) \
    X(glUseProgram) \
    X(glVertexAttrib4f) \
    X(glVertexAttribPointer) \
    X(glViewport)

#define GL_CORE_ENTRIES_ES30(X) \
    X(glGenQueries) \
    X(glDeleteQueries) \
    X(glBindVertexArray) \
    X(glIsVertexArray) \
    X(glDeleteVertexArrays) \
    X(glGenVertexArrays) \
    X(glBeginTransformFeedback) \
    X(glEndTransformFeedback) \
    X(glTransformFeedbackVaryings) \
    X(glBindTransformFeedback) \
    X(glDeleteTransformFeedbacks) \
    X(glGenTransformFeedbacks) \
    X(glTexImage3D) \
    X(glTexSubImage3D) \
    X(glCompressedTexSubImage3D) \
    X(glTexStorage2D) \
    X(glTexStorage3D) \
    X(glBlitFramebuffer) \
    X(glRenderbufferStorageMultisample) \
    X(glGetStringi) \
    X(glGetIntegeri_v) \
    X(glMapBufferRange) \
    X(glUnmapBuffer) \
    X(glFlushMappedBufferRange) \
    X(glInvalidateFramebuffer) \
    X(glDrawArraysInstanced) \
    X(glDrawElementsInstanced) \
    X(glCopyBufferSubData) \
    X(glDrawBuffers) \
    X(glReadBuffer) \
    X(glFramebufferTextureLayer) \
    X(glFramebufferTexture) \
    X(glBindBufferBase) \
    X(glGetActiveUniformsiv) \
    X(glGetUniformBlockIndex) \
    X(glGetActiveUniformBlockiv) \
    X(glGetActiveUniformBlockName) \
    X(glUniformBlockBinding) \
    X(glVertexAttribIPointer) \
    X(glGetProgramBinary) \
    X(glProgramBinary) \
    X(glProgramParameteri) \
    X(glGenSamplers) \
    X(glDeleteSamplers) \
    X(glBindSampler) \
    X(glSamplerParameteri) \
    X(glGetInternalformativ) \
    X(glFenceSync) \
    X(glClientWaitSync) \
    X(glDeleteSync)

// The glProgramUniform entries take the program as their first argument and set its uniforms
// without making it current, unlike the glUniform entries of the ES 2.0 list, which write to the
// program in use. In the matrix names the first digit counts columns and the second rows:
// glProgramUniformMatrix2x3fv reads 2 x 3 = 6 floats per matrix.
#define GL_CORE_ENTRIES_ES31(X) \
    X(glProgramUniform1fv) \
    X(glProgramUniform1iv) \
    X(glProgramUniform2fv) \
    X(glProgramUniform2iv) \
    X(glProgramUniform3fv) \
    X(glProgramUniform3iv) \
    X(glProgramUniform4fv) \
    X(glProgramUniform4iv) \
    X(glProgramUniformMatrix2fv) \
    X(glProgramUniformMatrix3fv) \
    X(glProgramUniformMatrix4fv) \
    X(glProgramUniformMatrix2x3fv) \
    X(glProgramUniformMatrix3x2fv) \
    X(glProgramUniformMatrix2x4fv) \
    X(glProgramUniformMatrix4x2fv) \
    X(glProgramUniformMatrix3x4fv) \
    X(glProgramUniformMatrix4x3fv) \
    X(glProgramUniform1uiv) \
    X(glProgramUniform2uiv) \
    X(glProgramUniform3uiv) \
    X(glProgramUniform4uiv) \
    X(glBindImageTexture) \
    X(glDispatchCompute) \
    X(glDispatchComputeIndirect) \
    X(glGetProgramInterfaceiv) \
    X(glGetProgramResourceName) \
    X(glGetProgramResourceiv) \
    X(glDrawArraysIndirect) \
    X(glMemoryBarrier) \
    X(glTexStorage2DMultisample)

// Entries that no single ES version covers: glPatchParameteri and glCopyImageSubData are core in
// ES 3.2, while glPatchParameterfv, glQueryCounter and glGetQueryObjectui64v are core names on
// desktop GL only. GLIncludes.h declares those last three itself, because the ES headers have no
// prototypes under these names.
#define GL_CORE_ENTRIES_MISC(X) \
    X(glPatchParameteri) \
    X(glPatchParameterfv) \
    X(glCopyImageSubData) \
    X(glQueryCounter) \
    X(glGetQueryObjectui64v)

// glClearDepth takes a double, whereas glClearDepthf of the ES 2.0 list takes a float, so the two
// are separate entries with different types. The two BaseVertex draws are also core in ES 3.2 and
// get their prototypes from gl32.h; the other five are declared by hand in GLIncludes.h.
#define GL_CORE_ENTRIES_DESKTOP(X) \
    X(glDrawBuffer) \
    X(glPolygonMode) \
    X(glClearDepth) \
    X(glDrawElementsBaseVertex) \
    X(glDrawElementsInstancedBaseVertex) \
    X(glClearBufferData) \
    X(glClearBufferSubData)

// Joins the five core families, and a new family has to be added here to reach code that expands
// this list. No separator is put between entries, so X must supply its own semicolon or comma.
#define GL_CORE_ENTRIES(X) \
    GL_CORE_ENTRIES_ES20(X) GL_CORE_ENTRIES_ES30(X) GL_CORE_ENTRIES_ES31(X) GL_CORE_ENTRIES_MISC(X) \
        GL_CORE_ENTRIES_DESKTOP(X)

// The second argument has to name a function whose prototype is visible where the list is
// expanded; GLIncludes.h defines GL_GLEXT_PROTOTYPES around gl2ext.h so that the suffixed names
// qualify. Member and type source differ in three entries, glBufferStorage,
// glFramebufferTexture2DMultisample and glTexPageCommitment, whose types come from the EXT
// prototypes.
#define GL_EXT_ENTRIES(X) \
    X(glBufferStorage, glBufferStorageEXT) \
    X(glFramebufferTexture2DMultisample, glFramebufferTexture2DMultisampleEXT) \
    X(glResolveMultisampleFramebufferAPPLE, glResolveMultisampleFramebufferAPPLE) \
    X(glBlendBarrier, glBlendBarrier) \
    X(glMapBufferOES, glMapBufferOES) \
    X(glTexPageCommitment, glTexPageCommitmentEXT) \
    X(glDebugMessageControl, glDebugMessageControl) \
    X(glDebugMessageCallback, glDebugMessageCallback) \
    X(glDebugMessageInsert, glDebugMessageInsert) \
    X(glObjectLabel, glObjectLabel) \
    X(glGetObjectLabel, glGetObjectLabel) \
    X(glPushDebugGroup, glPushDebugGroup) \
    X(glPopDebugGroup, glPopDebugGroup) \
    X(glPushGroupMarkerEXT, glPushGroupMarkerEXT) \
    X(glPopGroupMarkerEXT, glPopGroupMarkerEXT) \
    X(glLabelObjectEXT, glLabelObjectEXT) \
    X(glGetObjectLabelEXT, glGetObjectLabelEXT)
// clang-format on
