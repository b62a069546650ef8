/*
 * Queues Qt's messages in a replacement handler until a fatal one arrives or the guard is
 * destroyed. A Qt message handler is a plain function, so the state is file-wide and two guards
 * must not overlap.
 */
#include "NoDisplayExit.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace plimsek {

namespace {

// The category is copied because the context's pointer need not outlast the handler call; file,
// line and function are dropped.
struct HeldMessage {
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
QList<HeldMessage> held;
QStringList unreachable; // "X display ':1'", one for each platform that tried

void GiveOn(const HeldMessage& message) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    previous(message.type, context, message.text);
}

// The texts by which Qt's X and Wayland platforms say they found no server.
void NoteUnreachable(const QString& text) {
    static const QString x = QStringLiteral("could not connect to display");
    if (text.startsWith(x)) {
        // "could not connect to display :1" leaves " :1", trimmed to ":1".
        unreachable.append(QStringLiteral("X display '%1'").arg(text.mid(x.size()).trimmed()));
    } else if (text.startsWith(QLatin1String("Failed to create wl_display"))) {
        // The fallback name serves only when the variable is unset.
        const QString name = qEnvironmentVariable("WAYLAND_DISPLAY", QStringLiteral("wayland-0"));
        unreachable.append(QStringLiteral("Wayland display '%1'").arg(name));
    }
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        NoteUnreachable(text);
        held.append({type, QByteArray(context.category ? context.category : ""), text});
        return;
    }
    if (unreachable.isEmpty()) {
        for (const HeldMessage& message : held)
            GiveOn(message);
        previous(type, context, text); // Qt ends the program after this
        return;
    }
    for (const QString& display : unreachable)
        std::fprintf(stderr, "plimsek: cannot open %s\n", display.toLocal8Bit().constData());
    // _Exit flushes no streams and runs no exit handlers or static destructors; returning instead
    // would let Qt abort.
    std::fflush(stderr);
    std::_Exit(1);
}

} // namespace

NoDisplayExit::NoDisplayExit() {
    previous = qInstallMessageHandler(Handle);
}

NoDisplayExit::~NoDisplayExit() {
    // Restored first, so a message logged during the replay cannot grow the list being walked.
    qInstallMessageHandler(previous);
    for (const HeldMessage& message : held)
        GiveOn(message);
    held.clear();
    unreachable.clear();
}

} // namespace plimsek
