#pragma once

#include <QString>

namespace plimsek {

// The folder of the installed Plimsek, where its default drawing 1.dxf lives,
// ending with the path separator. The display mode is installed elsewhere
// (where XScreenSaver looks for its modes), so it finds that folder by the
// path between the two install folders, fixed when it was built; run from the
// build tree, it takes the build tree's program folder.
QString PlimsekFolder();

} // namespace plimsek
