/*
 * Turns the command line into a ParsedOptions in one pass from left to right, and stops at the
 * first argument it can't accept. An argument is split into name and value, the rule on whether
 * that name takes a value is checked, and the matching field is set; window IDs go through
 * ParseWindowId. Nothing is printed here: errors, help and version come back as strings for the
 * caller to write.
 */
#include "SaverOptions.h"

#include <limits>

namespace plimsek {

namespace {

// "--name" and "-name" alike; "--name=value" gives the value too.
struct Option {
    QString name;
    QString value;
    bool hasValue = false;
};

// The argument must start with a dash, which the caller has checked. Only the first equals sign
// splits, so --drawing=a=b.dxf gives the name drawing and the value a=b.dxf.
Option Split(const QString& argument) {
    Option option;
    QString body = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = body.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        option.value = body.mid(equals + 1);
        option.hasValue = true;
        body.truncate(equals);
    }
    option.name = body;
    return option;
}

} // namespace

// Writes id only on success, so a failed parse leaves the caller's value as it was. 0x1A passes as
// the digits 1A and gives 26.
bool ParseWindowId(const QString& text, std::uint32_t& id) {
    bool ok = false;
    const bool hex = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    // Digits only: toULongLong alone would take a sign or blanks.
    const QString digits = hex ? text.mid(2) : text;
    if (digits.isEmpty()) return false;
    for (const QChar c : digits)
        if (!(hex ? c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c) : c.isDigit()))
            return false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    // Overflow of 64 bits clears ok; a number that fits there but not in 32 bits, such as
    // 4294967296, fails the last test.
    if (!ok || value == 0 || value > std::numeric_limits<std::uint32_t>::max()) return false;
    id = static_cast<std::uint32_t>(value);
    return true;
}

ParsedOptions ParseSaverOptions(const QStringList& arguments) {
    ParsedOptions parsed;
    SaverOptions& options = parsed.options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // A lone dash has no name to look up, so it is refused here along with plain words.
        if (!argument.startsWith(QLatin1Char('-')) || argument.size() < 2) {
            parsed.error = QStringLiteral("unexpected argument '%1'").arg(argument);
            return parsed;
        }
        Option option = Split(argument);
        const bool takesValue =
            option.name == QLatin1String("window-id") || option.name == QLatin1String("drawing");
        if (takesValue && !option.hasValue) {
            if (i + 1 >= arguments.size()) {
                parsed.error = QStringLiteral("--%1 needs a value").arg(option.name);
                return parsed;
            }
            // Advancing i keeps the value from being read as an option itself: after --drawing,
            // even --root is taken as the file name.
            option.value = arguments.at(++i);
        } else if (!takesValue && option.hasValue) {
            parsed.error = QStringLiteral("--%1 takes no value").arg(option.name);
            return parsed;
        }

        if (option.name == QLatin1String("root")) {
            options.target = SaverOptions::Target::Root;
        } else if (option.name == QLatin1String("window")) {
            options.target = SaverOptions::Target::OwnWindow;
        } else if (option.name == QLatin1String("window-id")) {
            if (!ParseWindowId(option.value, options.windowId)) {
                parsed.error = QStringLiteral("bad window ID '%1'").arg(option.value);
                return parsed;
            }
            options.target = SaverOptions::Target::WindowId;
        } else if (option.name == QLatin1String("drawing")) {
            // An empty name would read as no drawing given, and the remembered one would be shown
            // silently.
            if (option.value.isEmpty()) {
                parsed.error = QStringLiteral("--drawing needs a file name");
                return parsed;
            }
            options.drawing = option.value;
        } else if (option.name == QLatin1String("help") || option.name == QLatin1String("h")) {
            options.help = true;
        } else if (option.name == QLatin1String("version")) {
            options.version = true;
        } else {
            parsed.error = QStringLiteral("unknown option '%1' (try --help)").arg(argument);
            return parsed;
        }
    }
    return parsed;
}

QString SaverUsage() {
    return QStringLiteral(
        "Usage: plimsek-saver [--root | --window-id ID | --window] [--drawing FILE]\n"
        "Redraws a DXF drawing stroke by stroke, as an XScreenSaver display mode.\n"
        "\n"
        "  --root            draw into $XSCREENSAVER_WINDOW, else the root window\n"
        "  --window-id ID    draw into the window ID (decimal or 0x hex)\n"
        "  --window          draw into a window of its own (the default)\n"
        "  --drawing FILE    show FILE instead of the drawing chosen in Plimsek\n"
        "  --help            show this and end\n"
        "  --version         show the version and end\n");
}

QString SaverVersion() {
    return QStringLiteral("plimsek-saver " PLIMSEK_VERSION "\n");
}

} // namespace plimsek
