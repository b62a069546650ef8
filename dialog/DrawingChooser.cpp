#include "DrawingChooser.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSettings>
#include <QStringList>

namespace plimsek {

namespace {
const QString Filter = QStringLiteral("dxf (*.dxf)");
const QChar Quote = QLatin1Char('"');

// Qt's chooser keeps its history, sidebar, view and last folder in a settings
// file of Qt's own (QtProject.conf beside the user's), writes it when a chooser
// goes and reads it back when the next is made, in this run or the next, under
// a lock that can hold the exit as the program's own could. The program reads
// and writes no configuration but its drawing's name, and Qt has no option to
// keep a chooser's state to itself; the state goes through QSettings' native
// format, so that format's folders are pointed where no file can be, and the
// chooser starts afresh every run. The program's own setting names its file
// outright and stays where it is.
QWidget* KeepingQtsSettingsOut(QWidget* parent) {
#ifndef Q_OS_WIN // the registry's keys take no folder
    static const bool pointedAway = [] {
        const QString nowhere = QStringLiteral("/dev/null");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, nowhere);
        return true;
    }();
    Q_UNUSED(pointedAway);
#endif
    return parent;
}

} // namespace

// Qt's chooser reads its state as it is made: it is kept out before that.
DrawingChooser::DrawingChooser(QWidget* parent) : QFileDialog(KeepingQtsSettingsOut(parent)) {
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
