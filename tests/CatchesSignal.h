#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace plimsek::test {

// Whether the process has its own handler for the signal yet (Linux's view
// of it), so a test never races the program's start-up.
inline bool Catches(qint64 pid, int signal) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    return false;
}

} // namespace plimsek::test
