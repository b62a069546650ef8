#pragma once

#include <cstdint>

namespace plimsek {

// The frame of the animation, drawn so that a tick costs what it adds, where
// the window keeps what is drawn in it from one frame to the next: the
// front end puts the frame on the screen by a copy that leaves the
// window's framebuffer as it was (GLX's copy of a sub-buffer, a pbuffer),
// rather than by a swap, after which the back buffer holds anything. The
// picture drawn so far then stays there, and each frame draws only the
// entries added since the frame before onto it. It is drawn whole again
// only when what is there no longer shows the table: at the first frame,
// when a cycle starts over, after a reload, when the frame's size changes.
// Elsewhere every frame is drawn whole, as before.
//
// A framebuffer object of the window's size copied into the window at every
// frame would keep the picture anywhere, but Mesa's software renderer
// spends more on that copy than on drawing the whole frame.
//
// The frame looks the same either way, pixel for pixel: wide lines are
// drawn segment by segment, and a strip continued in a later frame starts
// again at its last vertex drawn.
class KeptPicture {
public:
    // A rectangle of the window in OpenGL's window coordinates: its lower
    // left corner and its size, in pixels.
    struct PixelBox {
        int left = 0;
        int bottom = 0;
        int width = 0;
        int height = 0;
    };

    // Whether the window's framebuffer keeps its frames, as its front end
    // presents them; whatever was kept is forgotten (a new context, a lost
    // one).
    void KeepInWindow(bool windowKeepsFrames);

    // Draws the frame of DrawPoints 0..DrawProgress into the framebuffer now
    // bound, over the viewport FormResize set (the frame's size). Allocates
    // nothing.
    void Paint();

    bool Keeps() const { return InWindow; }

    // What the screen shows of the window was lost, or may have been (an
    // exposure, a repaint the window system asked for): the next frame goes
    // to the screen whole, though the picture kept in the window is whole.
    void ShowWhole() { Shown = false; }

    // What the last Paint() has to put on the screen: the frame's whole
    // extent when the frame was drawn whole or after ShowWhole(), else the
    // box around the strips it added, their width and a pixel more on every
    // side; empty when it added nothing, or nothing on the frame.
    const PixelBox& Changed() const { return ChangedBox; }

    // Whether the frame's size (the viewport) is not the one of the kept
    // picture, or nothing is kept yet: the next frame is drawn whole.
    bool SizeChanged() const;

private:
    void ViewSize(int& width, int& height) const;
    void BoxAddedStrips(std::int32_t first, std::int32_t last, int width, int height);

    bool InWindow = false;
    // What the window shows: entries 0..Last of that version of DrawPoints,
    // at that size.
    bool Valid = false;
    int Width = 0;
    int Height = 0;
    std::uint32_t Version = 0;
    std::int32_t Last = -1;
    bool Shown = false; // the screen shows what was drawn so far
    PixelBox ChangedBox;
};

} // namespace plimsek
