#include "ErrorBox.h"

#include "ErrorText.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace plimsek {

QString ApplicationTitleOf(const QString& executableFileName) {
    const QString name = executableFileName.section(QLatin1Char('.'), 0, 0);
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitleOf(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

void ShowErrorBox(const std::string& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    QString::fromStdString(ErrorBoxText(message)), QMessageBox::Ok);
    // The other windows wait for the box; the event loop inside exec() keeps the
    // animation timer ticking behind it.
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace plimsek
