#include "ShowFailure.h"

#include "ErrorText.h"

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

void ReportShowFailure(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) {
        const std::string line = ErrorBoxText(message);
        std::fprintf(stderr, "plimsek-convert: %s\n", line.c_str());
        text += (text.empty() ? "" : "\n") + line;
    }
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
