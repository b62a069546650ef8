#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QList>
#include <QProcess>

namespace plimsek {

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)

namespace {

// The sentence for a failure of xdg-open with the given exit status, as
// xdg-open(1) gives their meanings; what = the file or link.
QString XdgOpenFailure(const QString& what, int status) {
    const auto because = [&what](const QString& reason) {
        return QStringLiteral("%1 could not be opened: %2").arg(what, reason);
    };
    switch (status) {
    case 2:
        return because(QStringLiteral("there is no such file"));
    case 3:
        return because(QStringLiteral("no program on this desktop opens it"));
    case 4:
        return because(QStringLiteral("the program that opens it failed"));
    case 5:
        return because(QStringLiteral("it cannot be read"));
    default:
        return because(QStringLiteral("xdg-open ended with status %1").arg(status));
    }
}

// Openers still running. A desktop without a launcher service of its own runs
// the viewer inside xdg-open, which then ends only when the viewer does. One
// still running when the program ends is left to run, with the viewer: it has
// no parent to destroy it (and kill it) at exit, only this list, which keeps it
// in reach for leak checkers.
QList<QProcess*> running;

} // namespace

void OpenWithDesktop(const QUrl& url, std::function<void(const QString& failure)> failed) {
    // Qt's own request starts xdg-open and forgets it; its status is the only
    // word of a failure, so it is started here and its end is watched.
    const QString what = url.isLocalFile() ? url.toLocalFile() : url.toString();
    auto* opener = new QProcess;
    running.append(opener);
    // The viewer's output may go on for as long as it runs: none of it is kept.
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    const auto done = [opener] {
        running.removeOne(opener);
        opener->deleteLater();
    };
    QObject::connect(opener, &QProcess::finished, opener,
                     [opener, what, failed, done](int status, QProcess::ExitStatus how) {
                         done();
                         if (how != QProcess::NormalExit)
                             failed(QStringLiteral("%1 could not be opened: xdg-open ended "
                                                   "abnormally")
                                        .arg(what));
                         else if (status != 0)
                             failed(XdgOpenFailure(what, status));
                     });
    QObject::connect(opener, &QProcess::errorOccurred, opener,
                     [opener, what, failed, done](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         done();
                         failed(QStringLiteral("%1 could not be opened: xdg-open, the desktop's "
                                               "opener (package xdg-utils), cannot be started")
                                    .arg(what));
                     });
    // As a URL, even a local file: a path beginning with a dash would pass for an option.
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

#else

void OpenWithDesktop(const QUrl& url, std::function<void(const QString& failure)> failed) {
    if (!QDesktopServices::openUrl(url))
        failed(QStringLiteral("%1 could not be opened: no program on this desktop opens it")
                   .arg(url.isLocalFile() ? url.toLocalFile() : url.toString()));
}

#endif

} // namespace plimsek
