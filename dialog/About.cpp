#include "About.h"

#include "Bevel.h"
#include "CaptionBar.h"
#include "DesktopSeam.h"
#include "DialogDesign.h"
#include "KeyboardFocus.h"
#include "Scaling.h"
#include "SharedValues.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QMoveEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

#include <array>
#include <stdexcept>

namespace plimsek {

TFormA* FormA = nullptr;

namespace {

using Design = DialogDesign;

const QString PicturePath = QStringLiteral(":/ProgramIcon.png");

const QColor LinkBlue(Design::LinkRed, Design::LinkGreen, Design::LinkBlue);

QFont FontOf(DesignFace face, int pixels, bool bold, bool underline = false) {
    QFont font;
    if (face == DesignFace::Arial) {
        // Liberation Sans has Arial's metrics, so the layout reads the same without Arial.
        font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    } else {
        font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

qreal ScreenDpi(QWidget* parent) {
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : 120.0;
}

} // namespace

TFormA::TFormA(QWidget* parent) : TFormA(ScreenDpi(parent), parent) {}

TFormA::TFormA(qreal logicalDpi, QWidget* parent)
    : QDialog(parent), lineHeight_(DialogLineHeight(logicalDpi)) {
    setObjectName(QStringLiteral("FormA"));
    // A dialog frame with a close box, not resizable (the size is fixed below).
    // Where the client draws the frame, Qt's own would offer minimise and
    // maximise whatever the flags say; the dialog draws its own instead.
    if (CaptionBar::Wanted()) {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        ownFrame_ = CaptionBar::Frame();
    } else {
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    }
    setSizeGripEnabled(false);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);
    // Draws nothing itself; it is the font the layout was designed in.
    setFont(FontOf(DesignFace::SansSerif, ScaleDesignLength(Design::DialogFontPixels, lineHeight_),
                   true));

    BuildComponents();
    if (!ownFrame_.isNull()) caption_ = new CaptionBar(this);
    FitLabels();
    FormCreate();
}

void TFormA::BuildComponents() {
    const auto place = [this](QWidget* w, DesignBox design) {
        w->setGeometry(ScaleRect(design, lineHeight_).translated(ClientOrigin()));
    };
    const auto scaled = [this](int pixels) { return ScaleDesignLength(pixels, lineHeight_); };
    const auto fontOf = [&](const DesignControl& control) {
        return FontOf(control.font.face, scaled(control.font.pixels), control.font.bold,
                      control.font.underline);
    };
    const auto makeLabel = [&](const DesignControl& control) {
        auto* label = new QLabel(this);
        label->setObjectName(QString::fromLatin1(control.name));
        label->setFont(fontOf(control));
        label->setFocusPolicy(Qt::NoFocus);
        place(label, control.box);
        return label;
    };
    const auto makeLink = [&](QLabel* label, std::u16string_view text) {
        QPalette blue = label->palette();
        blue.setColor(QPalette::WindowText, LinkBlue);
        label->setPalette(blue);
        label->setText(QStringView(text).toString());
        label->installEventFilter(this);
    };
    const auto makeButton = [&](const DesignControl& control) {
        auto* button = new QPushButton(QStringView(control.text).toString(), this);
        button->setObjectName(QString::fromLatin1(control.name));
        button->setFont(fontOf(control));
        button->setFocusPolicy(Qt::StrongFocus);
        // Enter presses the focused button: an auto-default button takes Enter while
        // it has the focus, so no other button can be pressed by it.
        button->setAutoDefault(true);
        button->setDefault(false);
        button->installEventFilter(this);
        place(button, control.box);
        return button;
    };

    // Created in the design's order, which is also their stacking order.
    Label1 = makeLabel(Design::Label1);
    Label1->setWordWrap(true);
    Label1->setText(QStringView(Design::Label1.text).toString());

    Label2 = makeLabel(Design::Label2);
    Label2->setWordWrap(true);
    makeLink(Label2, Design::Label2.text);

    LabelTitle = makeLabel(Design::LabelTitle);
    LabelTitle->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Label5 = makeLabel(Design::Label5);
    makeLink(Label5, Design::Label5.text);

    ProgramIcon = new QLabel(this);
    ProgramIcon->setObjectName(QString::fromLatin1(Design::ProgramIcon.name));
    ProgramIcon->setFocusPolicy(Qt::NoFocus);
    const QPixmap picture(PicturePath);
    ProgramIcon->setPixmap(picture);
    // The picture keeps its own size on every screen; only its place scales.
    const DesignBox icon = Design::ProgramIcon.box;
    const QRect iconPlace = ScaleRect(icon, lineHeight_).translated(ClientOrigin());
    ProgramIcon->setGeometry(
        QRect(iconPlace.topLeft(), picture.isNull() ? QSize(icon.width, icon.height)
                                                    : picture.deviceIndependentSize().toSize()));

    Bevel1 = new Bevel(this);
    Bevel1->setObjectName(QString::fromLatin1(Design::Bevel1.name));
    place(Bevel1, Design::Bevel1.box);

    Button1 = makeButton(Design::Button1);
    Button2 = makeButton(Design::Button2);
    Button3 = makeButton(Design::Button3);
    ButtonPlimsek = makeButton(Design::ButtonPlimsek);
    // Shown by the key handler before each showing.
    ButtonPlimsek->setVisible(false);

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, Button3);
    setTabOrder(Button3, ButtonPlimsek);
    lastFocused_ = Button1;

    connect(Button1, &QPushButton::clicked, this, [this] { Run(&TFormA::cancel_); });
    connect(Button2, &QPushButton::clicked, this, [this] { Run(&TFormA::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { Run(&TFormA::Button3Click); });
    connect(ButtonPlimsek, &QPushButton::clicked, this,
            [this] { Run(&TFormA::ButtonPlimsekClick); });

    resize(QSize(scaled(Design::Client.width), scaled(Design::Client.height)).grownBy(ownFrame_));
}

// Each label takes the size of its text from its top-left corner; the wrapping
// ones wrap within their designed width, and the title spans the whole width.
void TFormA::FitLabels() {
    for (QLabel* label : {Label1, Label2}) {
        const int designWidth =
            ScaleRect(label == Label1 ? Design::Label1.box : Design::Label2.box, lineHeight_)
                .width();
        const QRect text =
            QFontMetrics(label->font())
                .boundingRect(QRect(0, 0, designWidth, 1 << 20), Qt::TextWordWrap, label->text());
        label->resize(text.size());
    }
    Label5->resize(QFontMetrics(Label5->font()).size(0, Label5->text()));
    LabelTitle->setGeometry(
        QRect(ClientOrigin(), QSize(ClientWidth(), QFontMetrics(LabelTitle->font()).height())));
}

QSize TFormA::ClientSizeFor(QSize outer, QMargins frame) {
    return outer.shrunkBy(frame);
}

void TFormA::ApplyOuterSize() {
    // The frame is known only once the window system has put one round the window;
    // until then (and with no window manager at all) it counts as none.
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // A frame the dialog draws itself (Wayland) goes round the client area
    // the window system gives it, which is then that of an X11 window with
    // no window manager: the caption bar stands above it, as a window
    // manager's does, and cuts nothing off.
    setFixedSize(ClientSizeFor(outerSize_, frame).grownBy(ownFrame_));
}

QPoint TFormA::ClientOrigin() const {
    return QPoint(ownFrame_.left(), ownFrame_.top());
}

int TFormA::ClientWidth() const {
    return width() - ownFrame_.left() - ownFrame_.right();
}

void TFormA::FormCreate() {
    move(Design::Left, Design::Top);
    // Measured in the client area, as the outer size is counted from it.
    const QRect ok = Button1->geometry().translated(-ClientOrigin());
    outerSize_ = QSize(ok.left() + ok.width() + Design::MarginBelowAndRight,
                       ok.top() + ok.height() + Design::MarginBelowAndRight);
    ApplyOuterSize();
}

void TFormA::FormShow() {
    // An empty caption. Qt puts the program's name in place of an empty title, so
    // the caption bar is given a blank one instead.
    setWindowTitle(QStringLiteral(" "));
}

int TFormA::ShowModal() {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    struct RestorePointer {
        ~RestorePointer() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    return exec();
}

void TFormA::cancel_() {
    accept();
}

void TFormA::Button2Click() {
    Open(QUrl::fromLocalFile(QString::fromStdU16String(HelpFileName)));
}

void TFormA::Button3Click() {
    QuitRequested = true;
    accept();
}

void TFormA::ButtonPlimsekClick() {
    QWidget* hadFocus = focusWidget();
    const std::optional<QString> chosen =
        Desktop().chooseDrawing(this, QString::fromStdU16String(DrawingFileName));
    if (!chosen) {
        // With no window manager, or under some Wayland shells, nobody hands the
        // keyboard back to the dialog when the chooser closes; until it has it,
        // Space and Enter would do nothing.
        AskForKeyboard(windowHandle(), [this] { update(); });
        if (hadFocus != nullptr) hadFocus->setFocus(Qt::OtherFocusReason);
        return;
    }
    DrawingFileName = chosen->toStdU16String();
    ReloadRequested = true;
    accept();
}

void TFormA::Label2Click() {
    Open(QUrl(QStringView(Design::MailScheme).toString() +
              QStringView(Design::MailAddress).toString()));
}

void TFormA::Label5Click() {
    Open(QUrl(QStringView(Design::WebScheme).toString() +
              QStringView(Design::WebAddress).toString()));
}

void TFormA::Open(const QUrl& url) {
    // The desktop answers later, maybe once the dialog is closed or gone; what it
    // could not open is reported as a failing handler is.
    Desktop().open(url, [dialog = QPointer<TFormA>(this)](const QString& failure) {
        if (dialog && dialog->HandlerGuard)
            dialog->HandlerGuard([&failure] { throw std::runtime_error(failure.toStdString()); });
    });
}

void TFormA::showEvent(QShowEvent* event) {
    // Some window managers (openbox) give a dialog or a utility window a minimise
    // action whatever its hints say, and minimising it takes the whole program
    // along, leaving a black screen. As a torn-off menu it can only be moved and
    // closed under openbox, and it keeps its caption and close box under marco,
    // which frames no toolbar, and under xfwm4. Qt puts the type only on a window that
    // exists, and it must be there before the window is mapped, so it is put
    // again at each showing. Only X11 has window types.
    setAttribute(Qt::WA_X11NetWmWindowTypeMenu, false);
    setAttribute(Qt::WA_X11NetWmWindowTypeMenu);
    FormShow();
    FitLabels();
    ApplyOuterSize();
    QDialog::showEvent(event);
    lastFocused_->setFocus(Qt::OtherFocusReason);
}

void TFormA::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    LabelTitle->resize(ClientWidth(), LabelTitle->height());
    if (caption_ != nullptr) caption_->resize(width(), ownFrame_.top());
}

void TFormA::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // A window manager puts its frame round the window only once it is on screen,
    // which moves the client area; the outer size is kept to what FormCreate asked.
    if (isVisible()) ApplyOuterSize();
}

void TFormA::keyPressEvent(QKeyEvent* event) {
    // No button cancels the dialog, so Escape does nothing here.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFormA::closeEvent(QCloseEvent* event) {
    // The close box, the system menu and Alt+F4 all act as "OK".
    event->accept();
    cancel_();
}

void TFormA::done(int result) {
    if (auto* button = qobject_cast<QPushButton*>(focusWidget())) lastFocused_ = button;
    QDialog::done(result);
}

void TFormA::Run(void (TFormA::*handler)()) {
    const auto call = [this, handler] { (this->*handler)(); };
    if (HandlerGuard)
        HandlerGuard(call);
    else
        call();
}

bool TFormA::MoveFocus(QPushButton* from, bool forward) {
    const std::array<QPushButton*, 4> order{Button1, Button2, Button3, ButtonPlimsek};
    const auto count = static_cast<int>(order.size());
    int at = 0;
    while (at < count && order[at] != from)
        ++at;
    if (at == count) return false;
    for (int step = 1; step < count; ++step) {
        QPushButton* next = order[(at + (forward ? step : count - step)) % count];
        if (next->isVisibleTo(this) && next->isEnabled()) {
            next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;
}

bool TFormA::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* button = qobject_cast<QPushButton*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        if (button && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const bool shiftTab = key->key() == Qt::Key_Tab && key->modifiers() & Qt::ShiftModifier;
            if (shiftTab) return MoveFocus(button, false);
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Right:
            case Qt::Key_Down:
                return MoveFocus(button, true);
            case Qt::Key_Backtab:
            case Qt::Key_Left:
            case Qt::Key_Up:
                return MoveFocus(button, false);
            default:
                break;
            }
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && mouse->button() == Qt::LeftButton &&
            label->rect().contains(mouse->position().toPoint())) {
            if (label == Label2) Run(&TFormA::Label2Click);
            if (label == Label5) Run(&TFormA::Label5Click);
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace plimsek
