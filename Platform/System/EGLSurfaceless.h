#pragma once

namespace sys
{
// Mesa's surfaceless EGL display, initialised once for the process; null
// when the machine has none. There is no window system behind it, so no
// context has a framebuffer 0: every frame goes into a framebuffer object.
void* GetSurfacelessDisplay();

// Looks a GL entry point up by name for the whole process. Core names come
// from the process's own symbols (the GL libraries are opened once, globally,
// so they stay loaded); a name with a vendor suffix (EXT, OES, KHR, NV, ARB,
// APPLE, IMG, ANGLE) goes through eglGetProcAddress, which answers for any
// name, known or not: callers ask for such a name only when the extension
// that defines it is listed. Null when absent. Safe from any thread.
void* LookUpGLEntryPoint(const char* name);

// Fills a table entry with the named entry point; complete turns false when
// it is absent.
template <typename F> void LoadGLEntryPoint(F& entry, const char* name, bool& complete)
{
    entry = reinterpret_cast<F>(LookUpGLEntryPoint(name));
    complete = complete && entry != nullptr;
}

// True when the name ends in one of the vendor suffixes above.
bool HasGLVendorSuffix(const char* name);
} // namespace sys
