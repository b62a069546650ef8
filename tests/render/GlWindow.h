#pragma once

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QTest>
#include <QWindow>

#include <memory>

namespace plimsek::test {

// A shown square window with a compatibility-profile context current on it,
// as the program's own window has: the fixed-function calls the frame makes
// need that profile. False when any step fails.
inline bool OpenGlWindow(int side, std::unique_ptr<QWindow>& window,
                         std::unique_ptr<QOpenGLContext>& context) {
    QSurfaceFormat format;
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    window = std::make_unique<QWindow>();
    window->setSurfaceType(QSurface::OpenGLSurface);
    window->setFormat(format);
    window->setGeometry(0, 0, side, side);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    return context->create() && context->makeCurrent(window.get());
}

} // namespace plimsek::test
