#pragma once

// A virtual X server for tests of the window driver, and the few X client
// calls they make on it: find a window by its title, read its pixels back,
// move and press the pointer through the XTEST extension (as real input
// arrives), and ask a window to close as a window manager does. X's own
// headers stay out of this one: their macros (None, Status, Bool...) would
// clash with names of the code under test.

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport
{
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    ~VirtualDisplay() { Stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Starts Xvfb with one screen of the size at 24 bits; the server picks a
    // free display number itself, so tests running side by side never meet.
    // False, with the reason, when no server started.
    bool Start(int width, int height, std::string& error);
    // Ends the server and waits for it.
    void Stop();
    // ":N", what DISPLAY is set to.
    const std::string& Name() const { return m_Name; }

private:
    pid_t m_Server = -1;
    std::string m_Name;
};

// A mapped top-level window of the display whose title is the one given, or 0.
unsigned long FindWindowTitled(const std::string& display, const std::string& title);

// The window's pixels as the server has them: RGBA rows from the top, alpha
// 255. False, with the reason, when they cannot be read.
bool ReadWindowPixels(const std::string& display, unsigned long window, int& width, int& height,
                      std::vector<uint8_t>& rgba, std::string& error);

// Pointer input in the window's coordinates, through the XTEST extension.
struct PointerStep
{
    enum Kind
    {
        kMove,
        kPressLeft,
        kReleaseLeft,
    } kind = kMove;
    int x = 0; // for kMove
    int y = 0;
};
bool SendPointerSteps(const std::string& display, unsigned long window, const std::vector<PointerStep>& steps,
                      std::string& error);

// Sends the window the close request of the window-manager protocol
// (WM_DELETE_WINDOW), what a person's click on its close box does.
bool RequestWindowClose(const std::string& display, unsigned long window, std::string& error);
} // namespace testsupport
