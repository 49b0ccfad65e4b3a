#pragma once

#include <memory>

namespace sys
{
// The OpenGL ES context record of the shell: an EGL context of the asked
// API version on the surfaceless Mesa display (no window needed).
class EAGLContext
{
public:
    // The API of the desktop core context that tests use; the shell asks for 2 or 3.
    static constexpr int kDesktopCoreAPI = 45;

    // Null when no context of that version (2 or 3) can be made here. A
    // context made with a share group holds the same textures, buffers and
    // programs as that one.
    static std::unique_ptr<EAGLContext> Create(int api, const EAGLContext* shareWith = nullptr);
    // A desktop OpenGL 4.5 core context (for tests of the desktop paths).
    static std::unique_ptr<EAGLContext> CreateDesktopCore(const EAGLContext* shareWith = nullptr);
    // A context that is current on some thread is released from it first.
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int API() const { return m_API; }
    void* NativeContext() const { return m_Context; }

    // Makes this context current on the calling thread, without surfaces.
    bool MakeCurrent();
    // Leaves the calling thread with no current context.
    static bool ClearCurrent();
    // The context current on the calling thread, or null.
    static EAGLContext* GetCurrent();

    // Makes Create refuse a version, as a device without it would (tests).
    static void SetAPIRefused(int api, bool refused);

private:
    EAGLContext(int api, void* context) : m_API(api), m_Context(context) {}
    int m_API;
    void* m_Context;
};
} // namespace sys
