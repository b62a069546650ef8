// thumbnail_queue SECONDS FLAVOR URI MIME-TYPE [URI MIME-TYPE ...]
//
// Asks the thumbnail host on the session bus for thumbnails, as a file
// manager does, and prints what it answers, one line each, until it says the
// request is finished: "ready URI", "error URI CODE MESSAGE", "finished".
// tumbler sends its signals to the asking connection alone, and drops a
// request whose asker has gone, so the asker must stay and listen: hence a
// program of its own rather than a one-shot gdbus call. Exits 0 once
// finished, 3 when SECONDS pass first, 1 when the host cannot be asked.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QTimer>

#include <cstdio>

namespace {

const QString Service = QStringLiteral("org.freedesktop.thumbnails.Thumbnailer1");
const QString Path = QStringLiteral("/org/freedesktop/thumbnails/Thumbnailer1");
const QString Interface = Service;

class Listener : public QObject {
    Q_OBJECT
public:
    uint handle = 0;
    bool asked = false;

public slots:
    void ready(uint h, const QStringList& uris) {
        if (!asked || h != handle) return;
        for (const QString& uri : uris)
            std::printf("ready %s\n", qPrintable(uri));
        std::fflush(stdout);
    }
    void error(uint h, const QStringList& uris, int code, const QString& message) {
        if (!asked || h != handle) return;
        for (const QString& uri : uris)
            std::printf("error %s %d %s\n", qPrintable(uri), code,
                        qPrintable(QString(message).replace('\n', ' ')));
        std::fflush(stdout);
    }
    void finished(uint h) {
        if (!asked || h != handle) return;
        std::printf("finished\n");
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5 || argc % 2 != 1) {
        std::fprintf(stderr,
                     "usage: thumbnail_queue SECONDS FLAVOR URI MIME-TYPE [URI MIME-TYPE ...]\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "thumbnail_queue: no session bus\n");
        return 1;
    }
    Listener listener;
    // Listening before asking, so that no answer can come first.
    bus.connect(Service, Path, Interface, "Ready", &listener, SLOT(ready(uint, QStringList)));
    bus.connect(Service, Path, Interface, "Error", &listener,
                SLOT(error(uint, QStringList, int, QString)));
    bus.connect(Service, Path, Interface, "Finished", &listener, SLOT(finished(uint)));

    QStringList uris, types;
    for (int i = 3; i + 1 < argc; i += 2) {
        uris << QString::fromLocal8Bit(argv[i]);
        types << QString::fromLocal8Bit(argv[i + 1]);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, "Queue");
    call << uris << types << QString::fromLocal8Bit(argv[2]) << QStringLiteral("default") << 0u;
    const QDBusReply<uint> reply = bus.call(call);
    if (!reply.isValid()) {
        std::fprintf(stderr, "thumbnail_queue: Queue: %s\n", qPrintable(reply.error().message()));
        return 1;
    }
    // Signals of this handle that came with the reply are still queued for the loop.
    listener.handle = reply.value();
    listener.asked = true;
    QTimer::singleShot(static_cast<int>(QString(argv[1]).toDouble() * 1000), [] {
        std::printf("timeout\n");
        std::fflush(stdout);
        QCoreApplication::exit(3);
    });
    return app.exec();
}

#include "thumbnail_queue.moc"
