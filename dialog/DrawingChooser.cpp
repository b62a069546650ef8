#include "DrawingChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

namespace plimsek {

namespace {
const QString Filter = QStringLiteral("dxf (*.dxf)");
const QChar Quote = QLatin1Char('"');
} // namespace

DrawingChooser::DrawingChooser(QWidget* parent) : QFileDialog(parent) {
    setObjectName(QStringLiteral("OpenDialog1"));
    setAcceptMode(QFileDialog::AcceptOpen);
    // Any name is accepted, existing or not: a missing file is reported by the
    // reload that follows, and the name is remembered all the same.
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(Filter);
}

// Qt's own chooser calls its name box this; without it the chooser still works,
// only the two mends below are left out.
QLineEdit* DrawingChooser::NameEdit() const {
    return findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

std::optional<QString> DrawingChooser::Execute(const QString& preset) {
    chosen_.clear();
    selectNameFilter(Filter);
    QLineEdit* name = NameEdit();
    if (name != nullptr) name->clear();
    if (!preset.isEmpty()) {
        selectFile(preset);
        // When the folder is gone Qt shows the name cut down to a relative one,
        // which confirming unchanged would resolve to another file.
        if (name != nullptr && !QFileInfo(preset).dir().exists()) name->setText(preset);
    }
    const int result = exec();
    // A chooser that is kept keeps its name box's completion list too, which
    // Return in the name box can leave open over the screen once it has closed.
    if (name != nullptr && name->completer() != nullptr) name->completer()->popup()->hide();
    if (result != QDialog::Accepted) return std::nullopt;
    if (!chosen_.isEmpty()) return chosen_;
    const QStringList chosen = selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.front();
}

void DrawingChooser::accept() {
    const QLineEdit* name = NameEdit();
    const QString typed = name != nullptr ? name->text() : QString();
    // Qt reads double quotes in the name box as a list of names ("a" "b"); this
    // chooser takes one file, so the box holds one name, quotes and all.
    if (!typed.contains(Quote)) {
        QFileDialog::accept();
        return;
    }
    const QString full = QDir(directory()).absoluteFilePath(typed);
    if (QFileInfo(full).isDir()) {
        setDirectory(full);
        return;
    }
    chosen_ = full;
    QDialog::accept();
}

} // namespace plimsek
