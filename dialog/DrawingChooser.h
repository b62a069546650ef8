#pragma once

#include <QFileDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace plimsek {

// OpenDialog1: Qt's own open-file chooser for one drawing. One is kept for as
// long as the dialog that owns it: a chooser made afresh at each opening leaves
// new icons in Qt's pixmap cache every time.
class DrawingChooser final : public QFileDialog {
    Q_OBJECT

public:
    explicit DrawingChooser(QWidget* parent);

    // Runs the chooser preset to `preset` (its folder, the name filled in as it
    // stands); the chosen full file name, or nothing when the user cancels.
    std::optional<QString> Execute(const QString& preset);

    void accept() override;

private:
    QLineEdit* NameEdit() const;

    QString chosen_;
};

} // namespace plimsek
