#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace plimsek {

// A converted drawing that cannot be kept. The message is what the user sees.
class DrawingsFolderError : public std::runtime_error {
public:
    explicit DrawingsFolderError(const std::string& message) : std::runtime_error(message) {}
};

// The user's own folder of converted drawings, made if missing: Plimsek/drawings
// in the XDG data folder, $XDG_DATA_HOME or else ~/.local/share. Throws
// DrawingsFolderError.
QString DrawingsFolder();

// The prefix of the hidden files a conversion is written into before it is kept.
inline constexpr char ConvertingPrefix[] = ".converting-";

// Removes what conversions killed before they ended left in `folder`: hidden
// files of ConvertingPrefix (and the converter's own temporary files made
// from their names) that have not changed for a minute, so that a conversion
// running beside this one keeps its file. Failures are left for the next time.
void RemoveStaleConversions(const QString& folder);

// The name a drawing called `fileName` is kept under (NumberedName.h).
QString NumberedName(const QString& fileName, int number);

// Moves the file `converted`, which lies in `folder`, to the
// drawing's own name, never replacing a different drawing: a file of that name
// with the same content is taken as it is and `converted` removed, any other
// makes it try the next numbered name. Returns the full file name of the
// drawing kept. Throws DrawingsFolderError.
QString KeepConverted(const QString& converted, const QString& folder, const QString& fileName);

} // namespace plimsek
