#include "DesktopSeam.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QStringList>

namespace plimsek {

namespace {

class RealDesktop final : public DesktopSeam {
public:
    std::optional<QString> chooseDrawing(QWidget* parent, const QString& preset) override {
        QFileDialog chooser(parent);
        chooser.setObjectName(QStringLiteral("OpenDialog1"));
        chooser.setAcceptMode(QFileDialog::AcceptOpen);
        // Any name is accepted, existing or not: a missing file is reported by the
        // reload that follows, and the name is remembered all the same.
        chooser.setFileMode(QFileDialog::AnyFile);
        chooser.setNameFilter(QStringLiteral("dxf (*.dxf)"));
        if (!preset.isEmpty()) chooser.selectFile(preset);
        if (chooser.exec() != QDialog::Accepted) return std::nullopt;
        const QStringList chosen = chooser.selectedFiles();
        if (chosen.isEmpty()) return std::nullopt;
        return chosen.front();
    }

    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

RealDesktop realDesktop;
DesktopSeam* installed = nullptr;

} // namespace

DesktopSeam& Desktop() {
    return installed ? *installed : realDesktop;
}

void InstallDesktop(DesktopSeam* seam) {
    installed = seam;
}

} // namespace plimsek
