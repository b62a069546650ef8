#include "ShowFailure.h"

#include "render/ErrorText.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace plimsek {

namespace {

bool Named(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The platforms Qt would try, where a display is named. Qt ends the process
// when none of its list starts; offscreen always starts and shows nobody
// anything, so last in the list it lets a display that is named but gone still
// give the caller the message and the exit status.
QByteArray PlatformsToTry() {
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        if (Named("WAYLAND_DISPLAY")) platforms += "wayland;";
        if (Named("DISPLAY")) platforms += "xcb;";
        if (platforms.isEmpty()) return {};
    } else {
        platforms += ';';
    }
    return platforms + "offscreen";
}

bool OnADesktop(const QString& platform) {
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

} // namespace

void ReportShowFailure(const std::string& message) {
    const std::string text = ErrorBoxText(message);
    std::fprintf(stderr, "plimsek-convert: %s\n", text.c_str());
    std::fflush(stderr);
    const QByteArray platforms = PlatformsToTry();
    if (isatty(STDERR_FILENO) || platforms.isEmpty()) return;

    qputenv("QT_QPA_PLATFORM", platforms);
    // No command line reaches Qt: the arguments were ours.
    static char name[] = "plimsek-convert";
    static char* arguments[] = {name, nullptr};
    int count = 1;
    QApplication application(count, arguments);
    if (!OnADesktop(QGuiApplication::platformName())) return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Plimsek"), QString::fromLocal8Bit(text),
                    QMessageBox::Ok);
    box.exec();
}

} // namespace plimsek
