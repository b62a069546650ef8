#pragma once

#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace plimsek::test {

// Sends every frame drawn on the current context into an offscreen buffer
// while it lives, so the test reads exactly what the frame drew: this window
// system's front buffer cannot be read back after a swap.
class FrameCapture {
public:
    explicit FrameCapture(QSize size) : Pixels(size) {
        Gl.initializeOpenGLFunctions();
        Gl.glGenRenderbuffers(1, &Colour);
        Gl.glBindRenderbuffer(GL_RENDERBUFFER, Colour);
        Gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.width(), size.height());
        Gl.glGenFramebuffers(1, &Framebuffer);
        Gl.glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer);
        Gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour);
        Complete = Gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~FrameCapture() {
        Gl.glBindFramebuffer(GL_FRAMEBUFFER,
                             QOpenGLContext::currentContext()->defaultFramebufferObject());
        Gl.glDeleteFramebuffers(1, &Framebuffer);
        Gl.glDeleteRenderbuffers(1, &Colour);
    }
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    bool IsComplete() const { return Complete; }
    QSize Size() const { return Pixels; }
    // Sends the frames here again, after another buffer had them.
    void Bind() { Gl.glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer); }

    // The last frame, row 0 at the bottom as OpenGL counts rows.
    QImage Read() {
        QImage image(Pixels, QImage::Format_RGBA8888);
        Gl.glFinish();
        Gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        Gl.glReadPixels(0, 0, Pixels.width(), Pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        image.bits());
        return image;
    }

private:
    QOpenGLFunctions Gl;
    QSize Pixels;
    GLuint Colour = 0;
    GLuint Framebuffer = 0;
    bool Complete = false;
};

inline bool IsWhite(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255;
}

inline bool IsBlack(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0;
}

inline int CountWhite(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += IsWhite(image, x, y) ? 1 : 0;
    return count;
}

} // namespace plimsek::test
