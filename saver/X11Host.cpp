/*
 * Attaches to a window of another X client over Qt's own xcb connection and turns its structure
 * events into signals. Open checks the ID with the server, adds to the event mask, wraps the
 * window for Qt and installs the object as a native event filter; from then on the filter tracks
 * size and end. The application object must exist before Open and outlive the host, whose
 * destructor unhooks the filter through it.
 */
#include "X11Host.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace plimsek {

namespace {

xcb_connection_t* Connection() {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

} // namespace

// Uses a short-lived connection of its own, so it works before the application object exists.
// xcb_connect gives back an object even on failure, which must still be disconnected.
bool X11Host::DisplayReachable() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reachable;
}

std::uint32_t X11Host::RootWindow() {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) return 0;
    // Qt connects to the display's default screen, the one DISPLAY names
    // after its dot (":0.1"), or screen 0.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    // For :0.1 this gives 1; in host.name:0 the dot comes before the colon and belongs to the
    // host, so the screen stays 0.
    if (colon >= 0 && dot > colon) screen = display.mid(dot + 1).toInt();
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Stops at the last screen when the number is too high.
    for (int i = 0; i < screen && it.rem > 1; ++i)
        xcb_screen_next(&it);
    return it.rem > 0 ? it.data->root : 0;
}

std::unique_ptr<X11Host> X11Host::Open(std::uint32_t id, QString& error) {
    xcb_connection_t* connection = Connection();
    if (connection == nullptr) {
        error = QStringLiteral("not on an X display");
        return nullptr;
    }
    // Asked once, checked: an ID that names no window must not get as far as
    // Qt, which would only log the X error and go on drawing nowhere.
    xcb_generic_error_t* failure = nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), &failure);
    std::free(failure);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, id), &failure);
    std::free(failure);
    // The window can end between the two requests, so one reply may be there without the other.
    if (geometry == nullptr || attributes == nullptr) {
        std::free(geometry);
        std::free(attributes);
        error = QStringLiteral("no window 0x%1").arg(id, 0, 16);
        return nullptr;
    }
    const QSize size(geometry->width, geometry->height);
    const bool root = geometry->root == id;
    // Each client has its own event mask on a window; this adds to ours only.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(geometry);
    std::free(attributes);
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    std::unique_ptr<X11Host> host(new X11Host(id, size, root));
    host->Foreign = QWindow::fromWinId(id);
    QCoreApplication::instance()->installNativeEventFilter(host.get());
    return host;
}

X11Host::X11Host(std::uint32_t id, QSize size, bool root) : Id(id), CurrentSize(size), Root(root) {}

X11Host::~X11Host() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    delete Foreign;
}

bool X11Host::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Guest and host may both report their end; Ended lets Destroyed out once.
    if (eventType != "xcb_generic_event_t" || Ended) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks an event sent by another client, so it is masked off.
    switch (event->response_type & 0x7f) {
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (configure->window != Id) break;
        const QSize size(configure->width, configure->height);
        // Moves and restacking send this event too, with the size unchanged.
        if (size != CurrentSize) {
            CurrentSize = size;
            emit Resized(size);
        }
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (destroy->window != Id && (Guest == 0 || destroy->window != Guest)) break;
        Ended = true;
        emit Destroyed();
        break;
    }
    default:
        break;
    }
    // Qt still sees every event.
    return false;
}

} // namespace plimsek
