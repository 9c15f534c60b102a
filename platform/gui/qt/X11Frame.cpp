/*
 * Reads the frame extents that the window manager has put on a window from the X server, through
 * the xcb connection of Qt's application, and returns them reordered to left, top, right, bottom.
 * The property's atom is looked up once and cached. Every platform other than xcb, and any window
 * that is not shown, gives no answer.
 */
#include "platform/gui/qt/X11Frame.h"

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace {

// The atom is cached once it is known. A failed lookup leaves XCB_ATOM_NONE, so the next call asks
// the server again.
xcb_atom_t FrameExtentsAtom(xcb_connection_t* connection) {
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (atom != XCB_ATOM_NONE)
        return atom;
    const char name[] = "_NET_FRAME_EXTENTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (reply) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

} // namespace

std::optional<std::array<int, 4>> WindowManagerFrame(const QWidget* window) {
    // Only the xcb platform has an X server behind it (offscreen has the interface, but no connection).
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return std::nullopt;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The window must be shown and have a native window id, because the window manager sets the
    // property only on a window it manages.
    if (!x11 || !x11->connection() || !window || !window->isVisible() || !window->internalWinId())
        return std::nullopt;
    xcb_connection_t* connection = x11->connection();
    const xcb_atom_t atom = FrameExtentsAtom(connection);
    if (atom == XCB_ATOM_NONE)
        return std::nullopt;
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<std::array<int, 4>> frame;
    // Only exactly four 32-bit values are accepted. The property's order left, right, top, bottom
    // becomes left, top, right, bottom: extents[2] is top and extents[1] is right.
    if (reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        uint32_t extents[4]; // left, right, top, bottom
        std::memcpy(extents, xcb_get_property_value(reply), sizeof extents);
        frame = std::array<int, 4>{static_cast<int>(extents[0]), static_cast<int>(extents[2]),
                                   static_cast<int>(extents[1]), static_cast<int>(extents[3])};
    }
    // xcb replies belong to the caller and are freed with free(), whether or not a frame was read
    // from them.
    std::free(reply);
    return frame;
}
