// plimsek-saver: Plimsek's animation as an XScreenSaver display mode. It draws
// into the window its host names and does nothing else: no dialog, no message
// box, no pointer or keyboard, and the remembered drawing is only read.

#include "LoadDrawing.h"
#include "PlimsekFolder.h"
#include "ProgramDir.h"
#include "SaverOptions.h"
#include "SaverWindow.h"
#include "Settings.h"
#include "SharedValues.h"
#include "TerminationSignals.h"
#include "X11Host.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

// The host logs what its display modes write to standard error.
void Complain(const QString& message) {
    std::fprintf(stderr, "plimsek-saver: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The drawing to show; with a failure, a message and an empty screen.
void LoadTheDrawing(const QString& given) {
    using namespace plimsek;
    try {
        DrawingFileName = (given.isEmpty() ? ReadDrawingFileName() : given).toStdU16String();
        LoadDrawing(DrawingPath());
    } catch (const std::exception& error) {
        Complain(DrawingFileName.empty()
                     ? QString::fromLocal8Bit(error.what())
                     : QString::fromStdU16String(DrawingFileName) + QStringLiteral(": ") +
                           QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace plimsek;
    using Target = SaverOptions::Target;

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const ParsedOptions parsed = ParseSaverOptions(arguments);
    if (!parsed.error.isEmpty()) {
        Complain(parsed.error);
        return 1;
    }
    const SaverOptions& options = parsed.options;
    if (options.help || options.version) {
        std::fputs((options.help ? SaverUsage() : SaverVersion()).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }

    std::uint32_t hostId = options.windowId;
    if (options.target == Target::Root && qEnvironmentVariableIsSet("XSCREENSAVER_WINDOW")) {
        const QString named = qEnvironmentVariable("XSCREENSAVER_WINDOW");
        if (!ParseWindowId(named, hostId)) {
            Complain(QStringLiteral("bad window ID '%1' in XSCREENSAVER_WINDOW").arg(named));
            return 1;
        }
    }
    if (options.target != Target::OwnWindow) {
        // Window IDs are X's: only Qt's X platform can draw into one.
        if (!X11Host::DisplayReachable()) {
            Complain(
                QStringLiteral("cannot open X display '%1'").arg(qEnvironmentVariable("DISPLAY")));
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // The host's sizes are device pixels; so are this program's.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    // Without a session bus to use, Qt's accessibility bridge would have D-Bus
    // start one on the display (a dbus-launch and a dbus-daemon that outlive the
    // display mode), as under an XScreenSaver started from a bare X session. A
    // display mode needs no D-Bus: an address that names no transport keeps it off.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");

    // Only the program's name reaches Qt: the options above are all it reads.
    int programNameOnly = argc > 0 ? 1 : 0;
    QGuiApplication application(programNameOnly, argv);

    // The host ends its display mode with a signal when the user comes back.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::Received, &application,
                     &QCoreApplication::quit);

    std::unique_ptr<X11Host> host;
    if (options.target != Target::OwnWindow) {
        if (hostId == 0) hostId = X11Host::RootWindow();
        QString error;
        host = X11Host::Open(hostId, error);
        if (!host) {
            Complain(error);
            return 1;
        }
    }

    ProgramDir = PlimsekFolder();
    LoadTheDrawing(options.drawing);

    bool hostGone = false;
    SaverWindow window(host.get());
    if (host) {
        QObject::connect(host.get(), &X11Host::Destroyed, &application, [&hostGone] {
            hostGone = true;
            QCoreApplication::quit();
        });
    }
    window.Start();
    const int result = QGuiApplication::exec();
    // With the host gone, its X windows and this one's are gone too: undoing
    // them would only earn errors from the X server.
    if (hostGone) std::_Exit(0);
    return result;
}
