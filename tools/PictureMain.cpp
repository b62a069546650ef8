// plimsek-picture OUT.png WxH PROGRESS FILE
//
// The picture of plimsek-inspect --picture, a program of its own so that only
// a picture starts Qt and the OpenGL driver: plimsek-inspect checks the
// command line and runs this in its place. PROGRESS is an entry of the draw
// order, or "all" for the whole drawing. Messages speak as plimsek-inspect,
// the program the user ran.

#include "ErrorText.h"
#include "IoError.h"
#include "LoadDrawing.h"
#include "Picture.h"
#include "PictureOptions.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

int main(int argc, char** argv) {
    using namespace plimsek;
    PictureOptions options;
    if (argc != 5 || argv[1][0] == '\0' ||
        !ParsePictureSize(argv[2], options.width, options.height) ||
        (std::strcmp(argv[3], "all") != 0 && !ParseProgress(argv[3], options.progress))) {
        std::fprintf(stderr, "usage: plimsek-picture OUT.png WxH PROGRESS|all FILE\n"
                             "(plimsek-inspect --picture runs it)\n");
        return 2;
    }
    options.output = argv[1];
    const char* file = argv[4];
    try {
        LoadDrawing(file);
    } catch (const IoError& e) {
        std::fprintf(stderr, "plimsek-inspect: %s: %s\n", file, ErrorBoxText(e.what()).c_str());
        return 1;
    }
    std::string failure;
    try {
        failure = WritePicture(options);
    } catch (const std::bad_alloc&) {
        failure = "not enough memory for a picture of that size";
    }
    if (!failure.empty()) {
        std::fprintf(stderr, "plimsek-inspect: %s\n", failure.c_str());
        return 1;
    }
    return 0;
}
