#pragma once

#include <QDialog>
#include <QMargins>
#include <QSize>

#include <functional>

class QLabel;
class QUrl;
class QPushButton;

namespace plimsek {

class Bevel;
class CaptionBar;

// The information dialog: the program's title and contact links, and four
// buttons (close, help, end the program, choose another drawing). It never calls
// into the main window; it only sets the shared values the next tick acts on.
class TFormA : public QDialog {
    Q_OBJECT

public:
    // Lays the dialog out for the screen it will appear on.
    explicit TFormA(QWidget* parent = nullptr);
    // Lays the dialog out as for a screen of the given logical density.
    TFormA(qreal logicalDpi, QWidget* parent);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* LabelTitle = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* ProgramIcon = nullptr;
    Bevel* Bevel1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QPushButton* ButtonPlimsek = nullptr;
    // OpenDialog1, the drawing chooser, is made on demand by the desktop seam.

    // Runs each click handler. The program puts its error-box runner here so that a
    // failure in the dialog is reported like a failure in any other handler; by
    // default the handler simply runs.
    std::function<void(const std::function<void()>&)> HandlerGuard;

    // Shows the dialog modally with the ordinary arrow pointer; the pointer the
    // program had before comes back when the dialog closes.
    int ShowModal();

    void FormCreate();
    void FormShow();
    void cancel_();
    void Button2Click();
    void Button3Click();
    void ButtonPlimsekClick();
    void Label2Click();
    void Label5Click();

    // The line height of the dialog's own font as laid out (20 at 120 ppi).
    int LineHeight() const { return lineHeight_; }
    // The outer size (the window system's frame included) FormCreate asks for,
    // from Button1's place; a frame the dialog draws itself comes on top.
    QSize OuterSize() const { return outerSize_; }
    // The client size that gives `outer` once the window system adds `frame`.
    static QSize ClientSizeFor(QSize outer, QMargins frame);

    // Every way of closing passes here; it remembers the focused button for the next showing.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildComponents();
    void Open(const QUrl& url);
    void FitLabels();
    void ApplyOuterSize();
    bool MoveFocus(QPushButton* from, bool forward);
    // Where the client area starts and how wide it is: past the frame the
    // dialog draws itself, where it does (see CaptionBar), else the whole widget.
    QPoint ClientOrigin() const;
    int ClientWidth() const;
    void Run(void (TFormA::*handler)());

    int lineHeight_ = 20;
    QMargins ownFrame_;
    CaptionBar* caption_ = nullptr;
    QSize outerSize_;
    QPushButton* lastFocused_ = nullptr;
};

// The program's one information dialog, made after the main window and gone
// before it; null outside that time.
extern TFormA* FormA;

} // namespace plimsek
