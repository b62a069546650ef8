// The display mode under the real XScreenSaver daemon, on an X server of the
// test's own: activated, watched frame by frame against the drawing's tables,
// deactivated. XScreenSaver runs no display mode for root, so as root (as in
// CI) the daemon runs as an unprivileged user that the test makes.

#include "LoadDrawing.h"
#include "SaverTestSupport.h"
#include "Tables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineF>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <pwd.h>
#include <unistd.h>

using namespace plimsek::test;

namespace {

constexpr auto TestUser = "plimsek-saver-test";

// Rows joined at alternate ends: every segment's middle stretch lies well
// away from every other segment, so each tells by itself whether it is drawn.
Polyline Serpentine() {
    Polyline points;
    constexpr int Rows = 20;
    for (int row = 0; row < Rows; ++row) {
        const double y = 90 - row * 180.0 / (Rows - 1);
        const double from = row % 2 == 0 ? -120 : 120;
        points.append({from, y});
        points.append({-from, y});
    }
    return points;
}

// The draw order's first polyline, as the loader and the draw order make it
// from the file, back in file units.
Polyline FirstDrawnPolyline(const QString& file) {
    plimsek::LoadDrawing(std::filesystem::path(file.toStdU16String()));
    Polyline points;
    for (int k = 0; k < plimsek::DrawPointsSize && !plimsek::IsSeparator(plimsek::DrawPoints[k]);
         ++k)
        points.append({plimsek::DrawPoints[k].x * 20.0, plimsek::DrawPoints[k].y * 20.0});
    return points;
}

// The processes running this program file.
QList<qint64> ProcessesOf(const QString& program) {
    QList<qint64> found;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number &&
            QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget() == program)
            found.append(pid);
    }
    return found;
}

// Gone, or ended and waiting for its parent to notice.
bool HasEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

// What a saver that has not ended is doing: each thread's state and the
// kernel function it waits in.
QByteArray StateOf(qint64 pid) {
    QByteArray state;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
        QFile wchan(tasks.filePath(task + QStringLiteral("/wchan")));
        if (!stat.open(QIODevice::ReadOnly) || !wchan.open(QIODevice::ReadOnly)) continue;
        state += stat.readAll().trimmed() + " wchan " + wchan.readAll() + '\n';
    }
    return state;
}

bool Give(const QString& path, uid_t uid, gid_t gid) {
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// Which of the segments are drawn, judged at three points along each: true
// or false per segment, nothing when a segment is only partly there.
std::optional<QVector<bool>> DrawnSegments(const QImage& shot, const Polyline& points) {
    QVector<bool> drawn;
    for (int i = 0; i + 1 < points.size(); ++i) {
        const QLineF segment(PixelOf(points[i], shot.size()), PixelOf(points[i + 1], shot.size()));
        int white = 0;
        for (const double t : {0.25, 0.5, 0.75}) {
            const QPointF p = segment.pointAt(t);
            white += IsWhite(shot.pixel(int(p.x()), int(p.y()))) ? 1 : 0;
        }
        if (white != 0 && white != 3) return std::nullopt;
        drawn.append(white == 3);
    }
    return drawn;
}

double Distance(QPointF p, const QLineF& segment) {
    const QPointF d = segment.p2() - segment.p1();
    const double length2 = QPointF::dotProduct(d, d);
    const double t =
        length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - segment.p1(), d) / length2, 0.0, 1.0);
    return QLineF(p, segment.p1() + t * d).length();
}

// White pixels that no segment of the drawing accounts for.
int StrayPixels(const QImage& shot, const Polyline& points) {
    QVector<QLineF> segments;
    for (int i = 0; i + 1 < points.size(); ++i)
        segments.append(
            QLineF(PixelOf(points[i], shot.size()), PixelOf(points[i + 1], shot.size())));
    int stray = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            if (!IsWhite(shot.pixel(x, y))) continue;
            const QPointF centre(x + 0.5, y + 0.5);
            bool near = false;
            for (const QLineF& segment : segments)
                if (Distance(centre, segment) <= 3) {
                    near = true;
                    break;
                }
            stray += near ? 0 : 1;
        }
    return stray;
}

} // namespace

class TestXScreenSaver : public QObject {
    Q_OBJECT

private:
    QTemporaryDir Folder;
    QString Home, Saver, Drawing, SettingsFile, ClientAuth, Runtime, DaemonLog;
    QString Display;
    bool AsOtherUser = false;
    bool MadeUser = false;
    QProcess Server;
    QProcess Daemon;
    QByteArray StoredSettings;
    QStringList ConfigFiles;

    // A command as the daemon's user, in the environment a session gives it.
    QStringList AsUser(const QStringList& command) const {
        QStringList line;
        if (AsOtherUser)
            line << QStringLiteral("runuser") << QStringLiteral("-u") << TestUser
                 << QStringLiteral("--");
        line << QStringLiteral("env") << QStringLiteral("-i") << QStringLiteral("HOME=") + Home
             << QStringLiteral("DISPLAY=") + Display << QStringLiteral("XAUTHORITY=") + ClientAuth
             << QStringLiteral("XDG_RUNTIME_DIR=") + Runtime
             << QStringLiteral("PATH=/usr/bin:/bin");
        return line + command;
    }

    bool Command(const QStringList& command, QByteArray* output = nullptr) {
        const QStringList line = AsUser(command);
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(line.first(), line.mid(1));
        if (!process.waitForFinished(10000)) return false;
        if (output) *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QByteArray HostLog() const {
        QFile log(DaemonLog);
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray("no host log\n");
    }

    QImage Screenshot() {
        QProcess import;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("DISPLAY"), Display);
        environment.insert(QStringLiteral("XAUTHORITY"), ClientAuth);
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        import.setProcessEnvironment(environment);
        import.start(QStringLiteral("import"),
                     {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
        if (!import.waitForFinished(10000)) return {};
        return QImage::fromData(import.readAllStandardOutput(), "PNG");
    }

private slots:
    void initTestCase() {
        for (const char* tool : {"xscreensaver", "xscreensaver-command", "Xvfb", "xauth", "import"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed (scripts/setup installs it)")
                                     .arg(QLatin1String(tool))));
        QVERIFY(Folder.isValid());

        uid_t uid = ::getuid();
        gid_t gid = ::getgid();
        if (uid == 0) {
            // XScreenSaver refuses to run display modes as root.
            // Made for this run and removed again at its end: an account the
            // test leaves behind would stay on the machine for good. The name
            // is the test's own, so one left by a run that was killed is used
            // and removed as well.
            if (::getpwnam(TestUser) == nullptr)
                MadeUser = QProcess::execute(
                               QStringLiteral("useradd"),
                               {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"),
                                QString::fromLatin1(TestUser)}) == 0;
            const passwd* user = ::getpwnam(TestUser);
            if (user == nullptr)
                QSKIP("running as root, and no unprivileged user could be made for XScreenSaver");
            if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty())
                QSKIP("running as root, and runuser is missing to run XScreenSaver unprivileged");
            uid = user->pw_uid;
            gid = user->pw_gid;
            AsOtherUser = true;
        }

        // Everything the daemon's user reads lives here, away from the build tree.
        QFile::setPermissions(Folder.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ExeOwner | QFile::ReadOther |
                                                 QFile::ExeOther | QFile::ReadGroup |
                                                 QFile::ExeGroup);
        Saver = Folder.filePath(QStringLiteral("plimsek-saver"));
        QVERIFY(QFile::copy(QStringLiteral(SAVER), Saver));
        Drawing = Folder.filePath(QStringLiteral("serpentine.dxf"));
        QVERIFY(WriteFile(Drawing, DxfOf({Serpentine()})));
        QFile::setPermissions(Drawing, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                           QFile::ReadGroup);

        Home = Folder.filePath(QStringLiteral("home"));
        Runtime = Folder.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(Home + QStringLiteral("/.config/Velmar")));
        QVERIFY(QDir().mkpath(Runtime));
        QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The drawing chosen in Plimsek, spelt as the read asks for it, so
        // that any write, which spells it "FileName", shows.
        SettingsFile = Home + QStringLiteral("/.config/Velmar/Plimsek.conf");
        StoredSettings = "[General]\nFilename=" + QFile::encodeName(Drawing) + "\n";
        QVERIFY(WriteFile(SettingsFile, StoredSettings));
        // Only this display mode, chosen for good; nothing between the
        // command and the drawing: no splash, no fading, no lock. It runs at
        // the test's own priority: at XScreenSaver's usual nice 10, the tests
        // beside it on a busy machine could hold back its frames and its
        // ending by seconds (the sanitizers' leak check at exit most of all).
        QVERIFY(WriteFile(Home + QStringLiteral("/.xscreensaver"),
                          "timeout: 0:30:00\ncycle: 0:30:00\nlock: False\nsplash: False\n"
                          "fade: False\nunfade: False\ndpmsEnabled: False\ngrabDesktopImages: "
                          "False\nnice: 0\nmode: one\nselected: 0\nprograms: " +
                              QFile::encodeName(Saver) + " --root \\n\n"));
        QStringList theirs = FilesBelow(Home);
        theirs << Home << Home + QStringLiteral("/.config")
               << Home + QStringLiteral("/.config/Velmar") << Runtime;
        for (const QString& path : theirs)
            QVERIFY(Give(path, uid, gid));
        ConfigFiles = FilesBelow(Home + QStringLiteral("/.config"));

        // An X server of the test's own, open only to holders of its cookie.
        const QString cookie =
            QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') +
            QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
        const QString serverAuth = Folder.filePath(QStringLiteral("server.auth"));
        ClientAuth = Folder.filePath(QStringLiteral("client.auth"));
        // Made first, so that xauth does not announce it makes them.
        QVERIFY(WriteFile(serverAuth, {}) && WriteFile(ClientAuth, {}));
        QCOMPARE(QProcess::execute(QStringLiteral("xauth"),
                                   {QStringLiteral("-q"), QStringLiteral("-f"), serverAuth,
                                    QStringLiteral("add"), QStringLiteral(":0"),
                                    QStringLiteral("MIT-MAGIC-COOKIE-1"), cookie}),
                 0);
        Server.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                      QStringLiteral("-auth"), serverAuth, QStringLiteral("-nolisten"),
                      QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1024x768x24")});
        QVERIFY(Server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(Server.canReadLine(), 20000);
        Display = QStringLiteral(":") + QString::fromLatin1(Server.readLine().trimmed());
        QCOMPARE(QProcess::execute(QStringLiteral("xauth"),
                                   {QStringLiteral("-q"), QStringLiteral("-f"), ClientAuth,
                                    QStringLiteral("add"), Display,
                                    QStringLiteral("MIT-MAGIC-COOKIE-1"), cookie}),
                 0);
        QVERIFY(Give(ClientAuth, uid, gid));

        const QStringList daemon =
            AsUser({QStringLiteral("xscreensaver"), QStringLiteral("-no-splash"),
                    QStringLiteral("-verbose")});
        DaemonLog = Folder.filePath(QStringLiteral("xscreensaver.log"));
        Daemon.setProcessChannelMode(QProcess::MergedChannels);
        Daemon.setStandardOutputFile(DaemonLog);
        Daemon.start(daemon.first(), daemon.mid(1));
        QVERIFY(Daemon.waitForStarted());
        // Answers once it is up.
        QTRY_VERIFY_WITH_TIMEOUT(
            Command({QStringLiteral("xscreensaver-command"), QStringLiteral("-time")}), 20000);
    }

    void cleanupTestCase() {
        if (Daemon.state() != QProcess::NotRunning) {
            Command({QStringLiteral("xscreensaver-command"), QStringLiteral("-exit")});
            if (!Daemon.waitForFinished(5000)) Daemon.kill();
            Daemon.waitForFinished(5000);
        }
        if (Server.state() != QProcess::NotRunning) {
            Server.terminate();
            if (!Server.waitForFinished(5000)) Server.kill();
        }
        // userdel refuses while a display mode of the user is still on its way out.
        if (MadeUser || AsOtherUser)
            QTRY_VERIFY_WITH_TIMEOUT(QProcess::execute(QStringLiteral("userdel"),
                                                       {QString::fromLatin1(TestUser)}) == 0 ||
                                         ::getpwnam(TestUser) == nullptr,
                                     20000);
    }

    void drawsStrokeByStrokeUntilTheUserComesBack() {
        QVERIFY(Command({QStringLiteral("xscreensaver-command"), QStringLiteral("-activate")}));
        QList<qint64> running;
        QTRY_VERIFY_WITH_TIMEOUT(!(running = ProcessesOf(Saver)).isEmpty(), 20000);
        QCOMPARE(running.size(), 1);
        const qint64 pid = running.first();

        // Frames for a whole cycle: 39 segments, 3 entries per 300 ms tick.
        const Polyline points = FirstDrawnPolyline(Drawing);
        QCOMPARE(points.size(), Serpentine().size());
        // Until the one-tick final frame has been seen after some growth: a
        // cycle takes about 4 s, and on a busy machine a screenshot can miss
        // that frame, so several cycles are allowed.
        const int complete = int(points.size()) - 1;
        QVector<int> drawnCounts;
        const auto seenEnough = [&] {
            return drawnCounts.size() >= 5 && drawnCounts.contains(complete);
        };
        QElapsedTimer watching;
        watching.start();
        while (!seenEnough() && watching.elapsed() < 60000) {
            const QImage shot = Screenshot();
            QCOMPARE(shot.size(), QSize(1024, 768));
            const std::optional<QVector<bool>> drawn = DrawnSegments(shot, points);
            QVERIFY2(drawn, "a segment only partly drawn");
            const int count = int(drawn->count(true));
            // The frame shows a prefix of the draw order, whole ticks of it.
            for (int i = 0; i < drawn->size(); ++i)
                QVERIFY2(drawn->at(i) == (i < count), qPrintable(QString::number(i)));
            QVERIFY2(count % 3 == 0, qPrintable(QString::number(count)));
            QCOMPARE(StrayPixels(shot, points), 0);
            if (drawnCounts.isEmpty() || drawnCounts.last() != count) drawnCounts.append(count);
        }
        qInfo("segments drawn, frame after frame: %s", qPrintable([&] {
                  QStringList seen;
                  for (const int count : drawnCounts)
                      seen << QString::number(count);
                  return seen.join(QLatin1Char(' '));
              }()));
        // It grew, stroke by stroke, and reached the end.
        int growths = 0;
        int byOneTick = 0;
        for (int i = 1; i < drawnCounts.size(); ++i) {
            growths += drawnCounts[i] > drawnCounts[i - 1] ? 1 : 0;
            byOneTick += drawnCounts[i] == drawnCounts[i - 1] + 3 ? 1 : 0;
        }
        QVERIFY2(growths >= 4, qPrintable(QString::number(growths)));
        // A slow screenshot can miss a frame; most show the next tick's.
        QVERIFY2(byOneTick * 2 >= growths, qPrintable(QString::number(byOneTick)));
        QVERIFY(drawnCounts.contains(complete));

        QVERIFY(Command({QStringLiteral("xscreensaver-command"), QStringLiteral("-deactivate")}));
        QElapsedTimer ending;
        ending.start();
        // How soon is bench material; here it must end by itself, well before
        // a busy machine's bound.
        QTRY_VERIFY2_WITH_TIMEOUT(HasEnded(pid), qPrintable(StateOf(pid) + HostLog()), 30000);
        qInfo("ended %lld ms after the deactivation", ending.elapsed());

        // Read, never written.
        QFile settings(SettingsFile);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QCOMPARE(settings.readAll(), StoredSettings);
        QCOMPARE(FilesBelow(Home + QStringLiteral("/.config")), ConfigFiles);
        // And nothing to complain about in the host's log.
        const QByteArray logged = HostLog();
        QVERIFY2(!logged.contains("plimsek-saver:"), logged.constData());
    }
};

QTEST_GUILESS_MAIN(TestXScreenSaver)
#include "tst_xscreensaver.moc"
