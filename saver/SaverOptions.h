#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace plimsek {

// What the command line asks of the display mode. XScreenSaver's display
// modes take their options with one dash or two; so does this one.
struct SaverOptions {
    enum class Target { OwnWindow, Root, WindowId };

    Target target = Target::OwnWindow;
    std::uint32_t windowId = 0; // with Target::WindowId
    QString drawing;            // empty: the remembered one
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    SaverOptions options;
    QString error; // one line for standard error; empty when the options are good
};

// The arguments after the program's name. Of several targets the last counts.
ParsedOptions ParseSaverOptions(const QStringList& arguments);

// A window ID as XScreenSaver and xwininfo write it: decimal or 0x hex,
// non-zero and within X's 32 bits. False for anything else.
bool ParseWindowId(const QString& text, std::uint32_t& id);

// What --help prints.
QString SaverUsage();

// What --version prints: the program's name and version.
QString SaverVersion();

} // namespace plimsek
