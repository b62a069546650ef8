#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWidget;

namespace plimsek {

// What the dialog asks of the desktop: a drawing chosen by the user, and a
// document or link opened with the user's associated program. The program uses
// the real chooser and desktop services; tests install a recording stand-in.
class DesktopSeam {
public:
    virtual ~DesktopSeam() = default;

    // Runs the open-file chooser preset to `preset` (its folder, its name filled in).
    // The chosen full file name, or nothing when the user cancels.
    virtual std::optional<QString> chooseDrawing(QWidget* parent, const QString& preset) = 0;

    // Opens a document or link with the user's associated program. When the desktop
    // cannot, `failed` gets a sentence naming it and saying why, later, on the UI thread.
    virtual void open(const QUrl& url, std::function<void(const QString& failure)> failed) = 0;
};

// The seam in use: the real one unless another has been installed.
DesktopSeam& Desktop();

// Installs `seam` (not owned) for the dialog to use; nullptr puts the real one back.
void InstallDesktop(DesktopSeam* seam);

} // namespace plimsek
