// plimsek-thumbnail [-s SIZE] INPUT OUTPUT
//
// A freedesktop thumbnailer: file managers run it (through their thumbnail
// host, by plimsek.thumbnailer) for every DXF file they list, and read back
// OUTPUT, a PNG of the drawing as Plimsek shows it when complete. It needs no
// display. On any failure it exits non-zero and OUTPUT is not written.

#include "ProcessLimits.h"
#include "ShownDrawing.h"
#include "ThumbnailImage.h"
#include "ThumbnailOptions.h"
#include "ThumbnailOutput.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "plimsek-thumbnail: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    using namespace plimsek;
    // Before anything of the drawing is read.
    if (!LimitThisProcess()) return Fail("cannot limit its own memory and time");

    ThumbnailOptions options;
    const std::string wrong = ParseThumbnailOptions(argc, argv, options);
    if (!wrong.empty()) {
        std::fprintf(stderr,
                     "plimsek-thumbnail: %s\nusage: plimsek-thumbnail [-s SIZE] INPUT OUTPUT\n",
                     wrong.c_str());
        return 2;
    }
    const std::string input = options.input.string();
    try {
        LoadShownDrawing(options.input);
        const GrayPicture picture = DrawThumbnail(options.size);
        if (picture.empty()) return Fail(input + ": nothing to draw");
        // The whole PNG first, so that the file is written in one go.
        const std::string png = EncodePng(picture);
        if (png.empty()) return Fail("cannot make the picture of " + input);
        WriteThumbnail(options.output, options.input, png);
    } catch (const std::bad_alloc&) {
        return Fail(input + ": too large a drawing for a thumbnail");
    } catch (const std::exception& e) {
        // The converter's messages name the file already, the loader's do not.
        const std::string message = e.what();
        return Fail(message.starts_with(input) ? message : input + ": " + message);
    }
    return 0;
}
