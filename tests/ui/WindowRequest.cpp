// Does to an X11 window what another client can: asks it to close as a
// window manager's close button does (the WM_DELETE_WINDOW protocol; the
// end-to-end test has no window manager), or destroys it outright, as a
// forced close or a crashing compositor can, while its program goes on.
//   WindowRequest close|destroy WINDOW_ID
#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool sendCloseRequest(Display *display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool destroy = argc == 3 && std::strcmp(argv[1], "destroy") == 0;
    if (!close && !destroy) {
        std::fprintf(stderr, "usage: %s close|destroy WINDOW_ID\n", argv[0]);
        return 2;
    }
    char *end = nullptr;
    const unsigned long window = std::strtoul(argv[2], &end, 0);
    if (*argv[2] == '\0' || *end != '\0') {
        std::fprintf(stderr, "%s: not a window id: %s\n", argv[0], argv[2]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
        return 1;
    }
    bool done = true;
    if (close)
        done = sendCloseRequest(display, window);
    else
        XDestroyWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return done ? 0 : 1;
}
