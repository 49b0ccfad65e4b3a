/*
 * Runs an Xvfb process for tests and acts as an X client on it. VirtualDisplay::Start spawns the
 * server, learns its display number through a pipe and keeps the process id and the ":N" name,
 * which Stop ends and clears. The free functions share no state with the class: each takes the
 * display name, opens its own connection through Open, does one job and disconnects when it
 * returns. A test therefore starts the server first, finds a window's id by title, then passes
 * name and id to the calls that read pixels, send input or request a close.
 */
#include "TestSupport/VirtualDisplay.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{
namespace
{
// Long enough for a server starting on a loaded two-core machine.
constexpr int kServerStartMilliseconds = 30000;

struct DisplayCloser
{
    // unique_ptr skips its deleter for a null pointer, so XCloseDisplay is not reached when
    // XOpenDisplay failed.
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, DisplayCloser>;

// Writes error only on failure, so a caller's earlier text stays when the connection opens.
Connection Open(const std::string& name, std::string& error)
{
    Connection connection(XOpenDisplay(name.c_str()));
    if (!connection)
        error = "cannot open the X display \"" + name + "\"";
    return connection;
}

bool HasTitle(Display* display, Window window, const std::string& title)
{
    char* name = nullptr;
    // A window without a name gives zero or a null pointer here, and nothing has to be freed on
    // that path. It also never matches an empty title.
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return false;
    const bool same = title == name;
    // Xlib allocated the name, so it goes back through XFree, and only after the comparison has
    // read it.
    XFree(name);
    return same;
}
} // namespace

bool VirtualDisplay::Start(int width, int height, std::string& error)
{
    // A second Start ends the earlier server first; otherwise its process id would be overwritten
    // and nobody could stop or reap it.
    Stop();
    int ready[2];
    if (pipe(ready) != 0)
    {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    // Only the server's end goes to the server.
    fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // The server inherits the write end under the same descriptor number, so the number itself
    // goes on its command line.
    const std::string fd = std::to_string(ready[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // No reset when the last client leaves: a reset refuses the connections
    // that come while it runs, so a test's short look at the server (finding
    // a window before the player has connected) could turn the player away.
    const char* const arguments[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen",  "0",
                                     screen.c_str(), "-nolisten",  "tcp",      "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's own output is discarded, which keeps it out of the test's log. The display
    // number is unaffected, as it comes through the pipe.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failure =
        posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy of the write end closed, a server that exits early leaves no writer,
    // and the read below sees end of file at once instead of waiting out the timeout.
    close(ready[1]);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(failure).
    if (failure != 0)
    {
        close(ready[0]);
        error = std::string("cannot start Xvfb (scripts/setup installs it): ") + std::strerror(failure);
        return false;
    }
    // Stored before the server has answered, so that the Stop on the failure path below has a
    // process to end.
    m_Server = pid;
    // The server writes its display number once it takes connections.
    std::string number;
    pollfd wait = {ready[0], POLLIN, 0};
    char c = 0;
    // Reads one byte at a time up to the newline: "99\n" gives number "99" and the name ":99". The
    // timeout applies to each wait for a byte, not to the whole line.
    while (poll(&wait, 1, kServerStartMilliseconds) == 1 && read(ready[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(ready[0]);
    // c still holds the last byte read, so anything but a newline means that a timeout, an error
    // or end of file cut the line short, and the digits so far may be incomplete.
    if (number.empty() || c != '\n')
    {
        error = "Xvfb did not report a display";
        Stop();
        return false;
    }
    m_Name = ":" + number;
    return true;
}

void VirtualDisplay::Stop()
{
    // The guard matters beyond saving a call: kill with -1 would signal every process the user may
    // signal. It also makes repeated calls harmless, such as Stop followed by the destructor.
    if (m_Server > 0)
    {
        kill(m_Server, SIGTERM);
        int status = 0;
        // Blocks until the server has exited and reaps it, so no zombie remains.
        waitpid(m_Server, &status, 0);
    }
    m_Server = -1;
    m_Name.clear();
}

unsigned long FindWindowTitled(const std::string& name, const std::string& title)
{
    // The reason for a failed connection is dropped here; the caller sees the same 0 as for a
    // window that is not there.
    std::string error;
    const Connection connection = Open(name, error);
    if (!connection)
        return 0;
    Display* display = connection.get();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // Lists only the direct children of the root window. A window nested deeper, as under a window
    // manager that adds frames, would not be found.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return 0;
    Window found = 0;
    // Stops at the first match. XQueryTree lists children from the bottom of the stack up, so of
    // two windows with one title the lower one wins.
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            HasTitle(display, children[i], title))
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

bool ReadWindowPixels(const std::string& name, unsigned long window, int& width, int& height,
                      std::vector<uint8_t>& rgba, std::string& error)
{
    const Connection connection = Open(name, error);
    if (!connection)
        return false;
    Display* display = connection.get();
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0)
    {
        error = "no such window";
        return false;
    }
    XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        error = "the server gave no image of the window";
        return false;
    }
    // Each channel from its mask: the shift of its lowest bit, scaled to 8 bits.
    const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
    // The outputs are written only from here on, so every failure above leaves the caller's values
    // as they were.
    width = attributes.width;
    height = attributes.height;
    // Filling with 255 sets alpha for good, since the loop below writes only the first three bytes
    // of each pixel.
    rgba.assign(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The cast makes the product size_t, so a large window does not overflow int. At width
            // 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c)
            {
                const unsigned long mask = masks[c];
                // A channel without a mask keeps its 255; __builtin_ctzl is undefined for 0, and
                // top would be a zero divisor.
                if (mask == 0)
                    continue;
                const int shift = __builtin_ctzl(mask);
                const unsigned long top = mask >> shift;
                // With mask 0xF800 the shift is 11 and top is 31, so a channel value of 16 becomes
                // 16 * 255 / 31 = 131, and 31 becomes 255.
                out[c] = static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / top);
            }
        }
    }
    XDestroyImage(image);
    return true;
}

bool SendPointerSteps(const std::string& name, unsigned long window, const std::vector<PointerStep>& steps,
                      std::string& error)
{
    const Connection connection = Open(name, error);
    if (!connection)
        return false;
    Display* display = connection.get();
    int event = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &errorBase, &major, &minor))
    {
        error = "the X server has no XTEST extension";
        return false;
    }
    for (const PointerStep& step : steps)
    {
        if (step.kind == PointerStep::kMove)
        {
            int rootX = 0, rootY = 0;
            Window child = 0;
            // XTEST wants screen coordinates. With the window's origin at (100, 50), a step to
            // (10, 20) goes to (110, 70). Translating at each step follows a window that moves in
            // between.
            XTranslateCoordinates(display, window, DefaultRootWindow(display), step.x, step.y, &rootX, &rootY,
                                  &child);
            // The last argument is a delay in milliseconds; CurrentTime is 0, so the event is not
            // held back.
            XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        }
        else
            XTestFakeButtonEvent(display, 1, step.kind == PointerStep::kPressLeft, CurrentTime);
        // One step at a time, so the window sees each one as its own event.
        XSync(display, False);
    }
    return true;
}

bool RequestWindowClose(const std::string& name, unsigned long window, std::string& error)
{
    const Connection connection = Open(name, error);
    if (!connection)
        return false;
    Display* display = connection.get();
    XEvent message;
    std::memset(&message, 0, sizeof message);
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 means that the data is read as the long array l, even where long has 64 bits.
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With NoEventMask the event goes to the client that created the window, whichever events it
    // selected.
    if (XSendEvent(display, window, False, NoEventMask, &message) == 0)
    {
        error = "the close request could not be sent";
        return false;
    }
    // Pushes the request out before the connection closes. True means that the message was sent,
    // not that the window has closed.
    XSync(display, False);
    return true;
}
} // namespace testsupport
