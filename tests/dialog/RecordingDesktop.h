#pragma once

#include "DesktopSeam.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stdexcept>

namespace plimsek::test {

inline const QString Title = QStringLiteral("Хранитель экрана <Quillory>");

// Stands in for the file chooser and the desktop: answers the chooser with
// `answer` and records what was asked.
class RecordingDesktop final : public DesktopSeam {
public:
    std::optional<QString> answer;
    QStringList presets;
    QList<QUrl> opened;
    bool failOpen = false;

    std::optional<QString> chooseDrawing(QWidget*, const QString& preset) override {
        presets << preset;
        return answer;
    }
    void open(const QUrl& url, std::function<void(const QString&)>) override {
        opened << url;
        if (failOpen) throw std::runtime_error("no viewer");
    }
};

} // namespace plimsek::test
