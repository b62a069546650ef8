#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class QWindow;

namespace plimsek {

// A window of another X client that the display mode draws into: XScreenSaver's
// window, a preview, or the root window. Qt does not follow the size or the
// end of a window it did not make, so this watches the window's own
// structure events. Needs Qt's xcb platform.
class X11Host : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    // Null, with the reason in error, when there is no such window.
    static std::unique_ptr<X11Host> Open(std::uint32_t id, QString& error);
    // Whether the X display in DISPLAY takes a connection; Qt's X platform
    // aborts the program when it does not.
    static bool DisplayReachable();
    // The default screen's root window.
    static std::uint32_t RootWindow();
    ~X11Host() override;

    QWindow* Window() const { return Foreign; }
    QSize Size() const { return CurrentSize; }
    bool IsRoot() const { return Root; }
    // The display mode's own window inside this one, whose end means the
    // host's end is under way (X ends children first).
    void SetGuest(std::uint32_t id) { Guest = id; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void Resized(QSize size);
    void Destroyed();

private:
    X11Host(std::uint32_t id, QSize size, bool root);

    std::uint32_t Id;
    std::uint32_t Guest = 0;
    QSize CurrentSize;
    bool Root;
    bool Ended = false;
    QWindow* Foreign = nullptr;
};

} // namespace plimsek
