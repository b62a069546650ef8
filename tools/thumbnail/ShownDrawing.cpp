/*
 * Fills the display's tables by one of two routes: straight from the file, or from converted text
 * held in memory, whose conversion report goes unread.
 */
#include "ShownDrawing.h"

#include "Convert.h"
#include "LoadDrawing.h"
#include "LoadDrawingFrom.h"

#include <string>

namespace plimsek {

void LoadShownDrawing(const std::filesystem::path& drawing) {
    if (convert::ShowsAsItStands(drawing)) {
        LoadDrawing(drawing);
        return;
    }
    convert::ConvertReport report;
    const std::string converted = convert::ConvertToText(drawing, report);
    MemorySource source(converted);
    LoadDrawingFrom(source);
}

} // namespace plimsek
