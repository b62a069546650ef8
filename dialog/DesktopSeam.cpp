/*
 * Holds the pointer that decides which desktop the dialog talks to: the built-in one, or whatever
 * was installed last. The built-in one keeps its file chooser between calls and passes links
 * straight on.
 */
#include "DesktopSeam.h"

#include "DesktopOpener.h"
#include "DrawingChooser.h"

#include <QPointer>

#include <utility>

namespace plimsek {

namespace {

class RealDesktop final : public DesktopSeam {
public:
    std::optional<QString> chooseDrawing(QWidget* parent, const QString& preset) override {
        // One chooser per dialog, made at its first opening and gone with the dialog.
        if (chooser_ == nullptr || chooser_->parentWidget() != parent) {
            delete chooser_;
            chooser_ = new DrawingChooser(parent);
        }
        return chooser_->Execute(preset);
    }

    void open(const QUrl& url, std::function<void(const QString& failure)> failed) override {
        OpenWithDesktop(url, std::move(failed));
    }

private:
    // The parent dialog deletes its child chooser; QPointer then reads null instead of dangling,
    // and the next call makes a new one.
    QPointer<DrawingChooser> chooser_;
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
