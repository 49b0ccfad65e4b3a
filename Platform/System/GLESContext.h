#pragma once

#include <memory>

namespace sys
{
// The OpenGL ES context record of the shell: an EGL context of the asked
// API version on the surfaceless Mesa display (no window needed).
class EAGLContext
{
public:
    // Null when no context of that version (2 or 3) can be made here.
    static std::unique_ptr<EAGLContext> Create(int api);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    void* NativeContext() const { return m_Context; }

    // Makes Create refuse a version, as a device without it would (tests).
    static void SetAPIRefused(int api, bool refused);

private:
    EAGLContext(int api, void* context) : m_API(api), m_Context(context) {}
    int m_API;
    void* m_Context;
};
} // namespace sys
