/*
 * Implements X11Windows over one Xlib Display kept in a Connection. The constructor installs an X
 * error handler that ignores every error for the whole process, then opens the display.
 * WaitForWindow polls the window tree from the root for a UTF-8 title with the given prefix,
 * reopening the display when it is not yet open. AskToClose, FocusRoot, OpenWindow and
 * ActiveWindow use the same display. When no display is open they return 0 or do nothing.
 */
#include "tests/app/X11Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace tunelark::test {

// Holding the Display here keeps Xlib types out of the header.
struct X11Windows::Connection {
    std::string name;
    Display* display = nullptr;
};

namespace {

// A window property's items as bytes, when it has the given type and item size (8, or 32 for
// items Xlib hands out as longs); empty otherwise.
std::string Property(Display* display, Window window, Atom name, Atom type, int format,
                     long length) {
    // Asks for length items from offset 0 without deleting the property. A property of another
    // type or item size gives empty bytes. For format 32, each item takes sizeof(long) bytes, so a
    // window id on a 64-bit build is 8 bytes.
    Atom actualType = 0;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    if (XGetWindowProperty(display, window, name, 0, length, False, type, &actualType,
                           &actualFormat, &count, &left, &data) == Success &&
        data) {
        const std::size_t itemSize = format == 32 ? sizeof(long) : 1;
        if (actualType == type && actualFormat == format) {
            bytes.assign(reinterpret_cast<char*>(data), count * itemSize);
        }
        XFree(data);
    }
    return bytes;
}

// The window's title as UTF-8 (_NET_WM_NAME; WM_NAME holds a non-Latin title as compound
// text, which XFetchName does not give).
std::string TitleOf(Display* display, Window window) {
    // The length is counted in 32-bit units, so 1024 allows titles of up to 4096 bytes; longer
    // titles are cut off.
    return Property(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, 1024);
}

// Depth-first search that checks the window itself before its children; rfind(prefix, 0) == 0
// means "starts with", so an empty prefix matches the starting window.
Window FindWindow(Display* display, Window from, const std::string& prefix) {
    if (TitleOf(display, from).rfind(prefix, 0) == 0) return from;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A failed query ends the search in this branch with 0.
    if (!XQueryTree(display, from, &root, &parent, &children, &count)) return 0;
    Window result = 0;
    // Stops at the first match; XQueryTree lists children from the bottom of the stacking order
    // up.
    for (unsigned int i = 0; i < count && !result; ++i) {
        result = FindWindow(display, children[i], prefix);
    }
    if (children) XFree(children);
    return result;
}

// A window that went away between finding it and writing to it is not fatal for the test.
int IgnoreError(Display*, XErrorEvent*) {
    // Returning 0 lets Xlib carry on after any error instead of exiting; this applies to every
    // display in the process.
    return 0;
}

}  // namespace

X11Windows::X11Windows(const std::string& displayName)
    : connection_(std::make_unique<Connection>()) {
    // Installed before opening the display, so errors on this connection are never fatal to the
    // test.
    XSetErrorHandler(&IgnoreError);
    connection_->name = displayName;
    // A null display is allowed here: Connected reports it, and WaitForWindow retries the open.
    connection_->display = XOpenDisplay(displayName.c_str());
}

X11Windows::~X11Windows() {
    if (connection_->display) XCloseDisplay(connection_->display);
}

bool X11Windows::Connected() const {
    return connection_->display != nullptr;
}

unsigned long X11Windows::WaitForWindow(const std::string& prefix,
                                        std::chrono::milliseconds limit) {
    // steady_clock keeps the deadline correct if the wall clock changes.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // A server refusing a connection for a moment (busy, a killed client's connections not
        // yet gone) is asked again rather than taken for no window.
        if (!connection_->display) connection_->display = XOpenDisplay(connection_->name.c_str());
        Display* display = connection_->display;
        if (display) {
            if (Window window = FindWindow(display, DefaultRootWindow(display), prefix))
                return window;
        }
        // Polls every 100 ms; a limit of zero returns 0 without trying once.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Prints a message only when no connection was ever made, so a missing window and a missing
    // server can be told apart.
    if (!connection_->display)
        std::fprintf(stderr, "cannot connect to %s\n", connection_->name.c_str());
    return 0;
}

void X11Windows::AskToClose(unsigned long window) {
    Display* display = connection_->display;
    if (!display) return;
    // A WM_PROTOCOLS message with the WM_DELETE_WINDOW atom in the first data item and a timestamp
    // in the second.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // Sent with no event mask, so it goes to the client that created the window; XFlush sends it
    // without waiting for a reply.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

}  // namespace tunelark::test

namespace tunelark::test {

void X11Windows::FocusRoot() {
    Display* display = connection_->display;
    if (!display) return;
    // XSync waits until the server has handled the request, so focus has already moved when this
    // returns.
    XSetInputFocus(display, DefaultRootWindow(display), RevertToPointerRoot, CurrentTime);
    XSync(display, False);
}

unsigned long X11Windows::OpenWindow(const std::string& name) {
    Display* display = connection_->display;
    if (!display) return 0;
    // A 200 by 100 window at (300, 300) on the root, with no border and a white background.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 300, 300, 200,
                                              100, 0, 0, WhitePixel(display, 0));
    XStoreName(display, window, name.c_str());
    XMapWindow(display, window);
    // XSync makes sure the server has handled the name and map requests before the id is returned.
    XSync(display, False);
    return window;
}

unsigned long X11Windows::ActiveWindow() {
    Display* display = connection_->display;
    if (!display) return 0;
    // Reads one 32-bit-format item from the root window, which Xlib gives as one long.
    const std::string bytes =
        Property(display, DefaultRootWindow(display),
                 XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32, 1);
    unsigned long window = 0;
    // The size check leaves 0 when the property is missing or has another type.
    if (bytes.size() == sizeof window) std::memcpy(&window, bytes.data(), sizeof window);
    return window;
}

}  // namespace tunelark::test
