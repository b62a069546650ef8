#include "About.h"
#include "Bevel.h"
#include "CloseModalsOnFailure.h"
#include "RecordingDesktop.h"
#include "Scaling.h"
#include "SharedState.h"
#include "SharedValues.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <functional>
#include <optional>
#include <stdexcept>

using namespace plimsek;

namespace {

using test::RecordingDesktop;
using test::Title;

// Set in the child run that shows a failing check inside the chooser's loop.
const char* const FailInsideChooser = "PLIMSEK_TEST_FAIL_INSIDE_CHOOSER";

// Prepares the dialog as the main window's key handler does before each showing.
void Prepare(TFormA& form) {
    form.ButtonPlimsek->setVisible(true);
    HelpFileName = u"/opt/plimsek/vudezuvuzev.rtf";
    form.LabelTitle->setText(Title);
}

// Guards the dialog's handlers as the main window does, what a failure
// reports going to `reported` instead of an error box.
void RecordFailures(TFormA& form, QStringList& reported) {
    form.HandlerGuard = [&reported](const std::function<void()>& handler) {
        try {
            handler();
        } catch (const std::exception& error) {
            reported << QString::fromUtf8(error.what());
        }
    };
}

// Shows the dialog modally and runs `act` inside the modal loop once it is on
// screen and active. A watchdog closes a dialog the test failed to close, so a
// failure cannot hang the run; it returns whether the dialog was still open then.
bool ShowAndAct(TFormA& form, const std::function<void()>& act, int keepOpenMs = 0) {
    bool stillOpen = false;
    QTimer::singleShot(0, &form, [&] {
        if (QTest::qWaitForWindowActive(&form)) act();
        if (form.isVisible() && keepOpenMs > 0) QTest::qWait(keepOpenMs);
        stillOpen = form.isVisible();
        if (stillOpen) form.done(QDialog::Rejected);
    });
    form.ShowModal();
    return stillOpen;
}

// Presses the picture button on a shown dialog and runs `act` on the real
// chooser once it is on screen; `act` confirms or cancels it.
void WithRealChooser(TFormA& form, const std::function<void(QFileDialog*, QLineEdit*)>& act) {
    QTimer::singleShot(0, [&] {
        QFileDialog* chooser = nullptr;
        QTRY_VERIFY((chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        QVERIFY(QTest::qWaitForWindowExposed(chooser));
        auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        // Until the name box has the keyboard, the chooser writes the selected
        // file's name into it whenever it changes: over what the test types.
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        QTRY_VERIFY(name->hasFocus());
        act(chooser, name);
        if (QTest::currentTestFailed()) return;
        // A chooser left open would wait for the watchdog; failing here lets
        // the failure closer end it at once.
        QTRY_VERIFY2(!chooser->isVisible(), "the chooser is still open");
    });
    form.ButtonPlimsek->setFocus();
    QTest::keyClick(form.ButtonPlimsek, Qt::Key_Space);
}

QPushButton* ButtonNamed(TFormA& form, const QString& name) {
    return form.findChild<QPushButton*>(name);
}

void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QVERIFY(target);
    QTest::keyClick(target, key, modifiers);
}

} // namespace

class TestAbout : public QObject {
    Q_OBJECT

    RecordingDesktop desktop;
    test::CloseModalsOnFailure closer;
    std::optional<test::SharedState> state;

private slots:
    void init() {
        desktop = RecordingDesktop();
        InstallDesktop(&desktop);
        state.emplace(test::SharedStart{.drawingFileName = u"/home/user/drawings/1.dxf"});
    }
    void cleanup() {
        InstallDesktop(nullptr);
        state.reset();
    }

    void layout_data();
    void layout();
    void outerSizeLeavesRoomForTheFrame();
    void showingHasTitleFourButtonsAndArrowPointer();
    void looksAsDesigned();
    void buttons_data();
    void buttons();
    void focusMoves_data();
    void focusMoves();
    void enterOrSpacePressesFocusedButton_data();
    void enterOrSpacePressesFocusedButton();
    void escapeIsIgnored();
    void closeBoxActsAsOk();
    void focusIsRememberedBetweenShowings();
    void handlersRunUnderTheGuard();
    void realDesktopSaysWhatItCannotOpen_data();
    void realDesktopSaysWhatItCannotOpen();
    void realChooserAcceptsAName();
    void realChooserTakesTheNameAsItStands_data();
    void realChooserTakesTheNameAsItStands();
    void quotedFolderNameOpensTheFolder();
    void cancelledChooserGivesTheFocusBack();
    void chooserOpeningsLeaveNothingBehind();
    void chooserKeepsNoSettingsOfQts_data();
    void chooserKeepsNoSettingsOfQts();
    void failedCheckInsideTheChooserEndsTheTest();
    void failingCheckInsideTheChooser();
};

void TestAbout::layout_data() {
    QTest::addColumn<qreal>("dpi");
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<QList<QRect>>("buttons");  // Button1, Button2, Button3, ButtonPlimsek
    QTest::addColumn<QList<QPoint>>("corners"); // Label1, Label2, Label5, ProgramIcon
    QTest::addColumn<QRect>("bevel");
    QTest::addColumn<QList<int>>("fonts"); // Label1, Label2, LabelTitle, Label5, buttons, dialog
    QTest::addColumn<QSize>("outer");

    QTest::newRow("120 ppi, as designed")
        << 120.0 << 20
        << QList<QRect>{{360, 168, 105, 33},
                        {248, 168, 89, 33},
                        {136, 168, 89, 33},
                        {24, 168, 89, 33}}
        << QList<QPoint>{{224, 128}, {336, 40}, {280, 80}, {10, 48}} << QRect(16, 113, 449, 7)
        << QList<int>{15, 17, 23, 17, 15, 18} << QSize(495, 231);
    // Each edge scales and rounds on its own, so widths can differ by a pixel.
    QTest::newRow("96 ppi") << 96.0 << 16
                            << QList<QRect>{{288, 134, 84, 27},
                                            {198, 134, 72, 27},
                                            {109, 134, 71, 27},
                                            {19, 134, 71, 27}}
                            << QList<QPoint>{{179, 102}, {269, 32}, {224, 64}, {8, 38}}
                            << QRect(13, 90, 359, 6) << QList<int>{12, 14, 18, 14, 12, 14}
                            << QSize(402, 191);
    QTest::newRow("144 ppi") << 144.0 << 24
                             << QList<QRect>{{432, 202, 126, 39},
                                             {298, 202, 106, 39},
                                             {163, 202, 107, 39},
                                             {29, 202, 107, 39}}
                             << QList<QPoint>{{269, 154}, {403, 48}, {336, 96}, {12, 58}}
                             << QRect(19, 136, 539, 8) << QList<int>{18, 20, 28, 20, 18, 22}
                             << QSize(588, 271);
}

void TestAbout::layout() {
    QFETCH(qreal, dpi);
    QFETCH(int, lineHeight);
    QFETCH(QList<QRect>, buttons);
    QFETCH(QList<QPoint>, corners);
    QFETCH(QRect, bevel);
    QFETCH(QList<int>, fonts);
    QFETCH(QSize, outer);

    QCOMPARE(DialogLineHeight(dpi), lineHeight);
    TFormA form(dpi, nullptr);
    QCOMPARE(form.LineHeight(), lineHeight);

    const QList<QPushButton*> buttonList{form.Button1, form.Button2, form.Button3,
                                         form.ButtonPlimsek};
    for (int i = 0; i < buttonList.size(); ++i)
        QCOMPARE(buttonList[i]->geometry(), buttons[i]);
    const QList<QWidget*> cornered{form.Label1, form.Label2, form.Label5, form.ProgramIcon};
    for (int i = 0; i < cornered.size(); ++i)
        QCOMPARE(cornered[i]->pos(), corners[i]);
    QCOMPARE(form.Bevel1->geometry(), bevel);
    QVERIFY(form.ProgramIcon->pixmap().size() == QSize(88, 46));
    QCOMPARE(form.ProgramIcon->size(), QSize(88, 46)); // the picture never scales

    const QList<QWidget*> texts{form.Label1, form.Label2,  form.LabelTitle,
                                form.Label5, form.Button1, &form};
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(texts[i]->font().pixelSize(), fonts[i]);
    for (QPushButton* b : buttonList)
        QCOMPARE(b->font().pixelSize(), fonts[4]);

    // Labels fit their text from their top-left corner: the wrapping ones stay
    // within their designed width, the title spans the client width.
    for (QLabel* label : {form.Label1, form.Label2}) {
        QVERIFY(label->wordWrap());
        QVERIFY(label->height() < 2 * QFontMetrics(label->font()).height()); // one line
        QVERIFY2(label->geometry().right() < outer.width(), qPrintable(label->text()));
    }
    const int attributionWidth = ScaleRect({224, 128, 232, 18}, lineHeight).width();
    QVERIFY(form.Label1->width() <= attributionWidth);
    form.Label1->setText(QStringLiteral("a longer attribution line that has to wrap twice over"));
    Prepare(form);
    ShowAndAct(form, [&] { form.cancel_(); });
    QVERIFY(form.Label1->width() <= attributionWidth);
    QVERIFY(form.Label1->height() >= 2 * QFontMetrics(form.Label1->font()).height());
    QCOMPARE(form.Label1->pos(), corners[0]);
    QCOMPARE(form.Label5->size(), QFontMetrics(form.Label5->font()).size(0, form.Label5->text()));
    QCOMPARE(form.LabelTitle->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(form.LabelTitle->width(), form.width());

    QCOMPARE(form.OuterSize(), outer);
    QCOMPARE(form.frameGeometry().topLeft(), QPoint(70, 70));
}

void TestAbout::outerSizeLeavesRoomForTheFrame() {
    TFormA form(120.0, nullptr);
    QCOMPARE(form.OuterSize(), QSize(495, 231));
    // Borders of 4 and a caption bar of 26: the buttons' lower edge (201) is just cut off.
    QCOMPARE(TFormA::ClientSizeFor(form.OuterSize(), QMargins(4, 26, 4, 4)), QSize(487, 201));
    QCOMPARE(TFormA::ClientSizeFor(form.OuterSize(), QMargins()), QSize(495, 231));

    // Whatever frame this display puts round it, the outer size is the one asked for.
    Prepare(form);
    ShowAndAct(form, [&] {
        QCOMPARE(form.frameGeometry().size(), QSize(495, 231));
        QCOMPARE(form.frameGeometry().topLeft(), QPoint(70, 70));
    });
}

void TestAbout::showingHasTitleFourButtonsAndArrowPointer() {
    TFormA form(120.0, nullptr);
    QVERIFY(!form.ButtonPlimsek->isVisibleTo(&form)); // hidden until the key handler shows it
    form.setWindowTitle(QStringLiteral("left over"));
    QGuiApplication::setOverrideCursor(Qt::BlankCursor); // the main window's hidden pointer
    Prepare(form);
    ShowAndAct(form, [&] {
        QCOMPARE(form.LabelTitle->text(), Title);
        QVERIFY(form.LabelTitle->isVisible());
        for (QPushButton* b : {form.Button1, form.Button2, form.Button3, form.ButtonPlimsek})
            QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
        QVERIFY(form.windowTitle().trimmed().isEmpty());
        QVERIFY(form.windowHandle()->title().trimmed().isEmpty());
        QVERIFY(!form.windowHandle()->title().isEmpty()); // else Qt shows the program's name
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::ArrowCursor);
        QVERIFY(!form.isSizeGripEnabled());
        QCOMPARE(form.minimumSize(), form.maximumSize());
        form.cancel_();
    });
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    QGuiApplication::restoreOverrideCursor();
    QVERIFY(!QGuiApplication::overrideCursor());
}

void TestAbout::looksAsDesigned() {
    TFormA form(120.0, nullptr);
    Prepare(form);
    ShowAndAct(form, [&] {
        QTest::qWait(50);
        const QImage shot = form.screen()->grabWindow(form.winId()).toImage();
        QVERIFY(!shot.isNull());
        const QColor face = form.palette().color(QPalette::Button);
        const auto at = [&](QPoint p) { return shot.pixel(p) & 0xffffffu; };
        const auto rgb = [](QColor c) { return c.rgb() & 0xffffffu; };
        QCOMPARE(at({5, shot.height() - 5}), rgb(face));

        // The etched line: shadow on the top row, highlight directly beneath.
        const QPoint bevel = form.Bevel1->geometry().topLeft() + QPoint(100, 0);
        QCOMPARE(at(bevel), rgb(form.palette().color(QPalette::Dark)));
        QCOMPARE(at(bevel + QPoint(0, 1)), rgb(form.palette().color(QPalette::Light)));
        QCOMPARE(at(bevel + QPoint(0, 2)), rgb(face));

        // The picture is drawn as it is, pixel for pixel.
        const QImage picture =
            form.ProgramIcon->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.copy(form.ProgramIcon->geometry()).convertToFormat(QImage::Format_RGB32),
                 picture);

        // The links are drawn in pure blue, the other texts are not.
        const auto hasBlue = [&](QWidget* w) {
            const QRect r = w->geometry();
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (at({x, y}) == 0x0000ffu) return true;
            return false;
        };
        QVERIFY(hasBlue(form.Label2));
        QVERIFY(hasBlue(form.Label5));
        QVERIFY(!hasBlue(form.Label1));
        QVERIFY(!hasBlue(form.LabelTitle));
        QVERIFY(form.Label2->font().underline() && form.Label5->font().underline());
        QVERIFY(form.Label2->font().bold() && !form.Label5->font().bold());
        form.cancel_();
    });
}

void TestAbout::buttons_data() {
    QTest::addColumn<QString>("press"); // a button's or a link's name
    QTest::addColumn<QString>("caption");
    QTest::addColumn<std::optional<QString>>("chooserAnswer");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<bool>("reload");
    QTest::addColumn<QString>("drawing");
    QTest::addColumn<QStringList>("opened");

    const QString old = QStringLiteral("/home/user/drawings/1.dxf");
    const QString chosen = QStringLiteral("/home/user/other/house.dxf");
    const auto none = std::optional<QString>();
    QTest::newRow("OK closes") << "Button1"
                               << "OK" << none << false << false << false << old << QStringList();
    QTest::newRow("Help opens the document, stays open")
        << "Button2"
        << "Help" << none << true << false << false << old
        << QStringList{QStringLiteral("file:///opt/plimsek/vudezuvuzev.rtf")};
    QTest::newRow("close-program button asks to quit")
        << "Button3"
        << "Закрыть" << none << false << true << false << old << QStringList();
    QTest::newRow("chosen drawing is taken")
        << "ButtonPlimsek"
        << "Plimsek" << std::optional(chosen) << false << false << true << chosen << QStringList();
    QTest::newRow("cancelled chooser changes nothing")
        << "ButtonPlimsek"
        << "Plimsek" << none << true << false << false << old << QStringList();
    QTest::newRow("mail link") << "Label2"
                               << "pk@velmar.test" << none << true << false << false << old
                               << QStringList{QStringLiteral("mailto:pk@velmar.test")};
    QTest::newRow("web link") << "Label5"
                              << "velmar.test/plimsek" << none << true << false << false << old
                              << QStringList{QStringLiteral("https://velmar.test/plimsek")};
}

void TestAbout::buttons() {
    QFETCH(QString, press);
    QFETCH(QString, caption);
    QFETCH(std::optional<QString>, chooserAnswer);
    QFETCH(bool, staysOpen);
    QFETCH(bool, quit);
    QFETCH(bool, reload);
    QFETCH(QString, drawing);
    QFETCH(QStringList, opened);

    desktop.answer = chooserAnswer;
    TFormA form(120.0, nullptr);
    Prepare(form);
    const bool stillOpen = ShowAndAct(form, [&] {
        auto* target = form.findChild<QWidget*>(press);
        QVERIFY(target);
        const auto* button = qobject_cast<QPushButton*>(target);
        const auto* label = qobject_cast<QLabel*>(target);
        QCOMPARE(button ? button->text() : label ? label->text() : QString(), caption);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(5, 5));
    });
    QCOMPARE(stillOpen, staysOpen);
    QCOMPARE(QuitRequested, quit);
    QCOMPARE(ReloadRequested, reload);
    QCOMPARE(QString::fromStdU16String(DrawingFileName), drawing);
    QStringList urls;
    for (const QUrl& url : desktop.opened)
        urls << url.toString();
    QCOMPARE(urls, opened);
    if (press == QLatin1String("ButtonPlimsek"))
        QCOMPARE(desktop.presets, QStringList{QStringLiteral("/home/user/drawings/1.dxf")});
}

void TestAbout::focusMoves_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("to");

    const int none = Qt::NoModifier;
    QTest::newRow("Tab") << "Button1" << int(Qt::Key_Tab) << none << "Button2";
    QTest::newRow("Tab wraps to the first")
        << "ButtonPlimsek" << int(Qt::Key_Tab) << none << "Button1";
    QTest::newRow("Shift+Tab wraps to the last")
        << "Button1" << int(Qt::Key_Tab) << int(Qt::ShiftModifier) << "ButtonPlimsek";
    QTest::newRow("Backtab") << "Button3" << int(Qt::Key_Backtab) << int(Qt::ShiftModifier)
                             << "Button2";
    QTest::newRow("Right") << "Button2" << int(Qt::Key_Right) << none << "Button3";
    QTest::newRow("Down") << "Button3" << int(Qt::Key_Down) << none << "ButtonPlimsek";
    QTest::newRow("Down wraps") << "ButtonPlimsek" << int(Qt::Key_Down) << none << "Button1";
    QTest::newRow("Left wraps") << "Button1" << int(Qt::Key_Left) << none << "ButtonPlimsek";
    QTest::newRow("Up") << "Button2" << int(Qt::Key_Up) << none << "Button1";
}

void TestAbout::focusMoves() {
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, to);

    TFormA form(120.0, nullptr);
    Prepare(form);
    ShowAndAct(form, [&] {
        ButtonNamed(form, from)->setFocus();
        Key(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(QApplication::focusWidget(), ButtonNamed(form, to));
        // The links never take the focus: a full round visits only the buttons.
        QSet<QWidget*> visited;
        for (int i = 0; i < 8; ++i) {
            Key(Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited,
                 (QSet<QWidget*>{form.Button1, form.Button2, form.Button3, form.ButtonPlimsek}));
        form.cancel_();
    });
}

void TestAbout::enterOrSpacePressesFocusedButton_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("chooserRuns");

    QTest::newRow("Enter on OK") << "Button1" << int(Qt::Key_Return) << false << false << 0 << 0;
    QTest::newRow("Enter on Help") << "Button2" << int(Qt::Key_Return) << true << false << 1 << 0;
    QTest::newRow("keypad Enter on Закрыть")
        << "Button3" << int(Qt::Key_Enter) << false << true << 0 << 0;
    QTest::newRow("Space on Help") << "Button2" << int(Qt::Key_Space) << true << false << 1 << 0;
    QTest::newRow("Space on Plimsek")
        << "ButtonPlimsek" << int(Qt::Key_Space) << true << false << 0 << 1;
    QTest::newRow("Enter on Plimsek")
        << "ButtonPlimsek" << int(Qt::Key_Return) << true << false << 0 << 1;
}

void TestAbout::enterOrSpacePressesFocusedButton() {
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, staysOpen);
    QFETCH(bool, quit);
    QFETCH(int, opened);
    QFETCH(int, chooserRuns);

    TFormA form(120.0, nullptr);
    Prepare(form);
    const bool stillOpen = ShowAndAct(form, [&] {
        ButtonNamed(form, focused)->setFocus();
        Key(Qt::Key(key));
    });
    QCOMPARE(stillOpen, staysOpen);
    QCOMPARE(QuitRequested, quit);
    QCOMPARE(desktop.opened.size(), opened);
    QCOMPARE(desktop.presets.size(), chooserRuns);
}

void TestAbout::escapeIsIgnored() {
    TFormA form(120.0, nullptr);
    Prepare(form);
    const bool stillOpen = ShowAndAct(form, [&] {
        form.Button2->setFocus();
        Key(Qt::Key_Escape);
        QTest::keyClick(&form, Qt::Key_Escape);
    });
    QVERIFY(stillOpen);
    QVERIFY(!QuitRequested && !ReloadRequested);
    QCOMPARE(QString::fromStdU16String(DrawingFileName),
             QStringLiteral("/home/user/drawings/1.dxf"));
    QVERIFY(desktop.opened.isEmpty());
}

void TestAbout::closeBoxActsAsOk() {
    TFormA form(120.0, nullptr);
    Prepare(form);
    int result = -1;
    QSignalSpy finished(&form, &QDialog::finished);
    const bool stillOpen = ShowAndAct(form, [&] {
        // What the window manager sends for the close box, the system menu and Alt+F4.
        form.windowHandle()->close();
    });
    QVERIFY(!stillOpen);
    QCOMPARE(finished.size(), 1);
    result = finished.front().front().toInt();
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(!QuitRequested && !ReloadRequested);
}

void TestAbout::focusIsRememberedBetweenShowings() {
    TFormA form(120.0, nullptr);
    Prepare(form);
    ShowAndAct(form, [&] {
        QCOMPARE(QApplication::focusWidget(), form.Button1); // first showing: on "OK"
        Key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.Button2);
        form.close();
    });
    Prepare(form);
    ShowAndAct(form, [&] {
        QCOMPARE(QApplication::focusWidget(), form.Button2);
        Key(Qt::Key_Right);
        Key(Qt::Key_Return); // "Закрыть" closes with the focus on itself
    });
    QVERIFY(QuitRequested);
    Prepare(form);
    ShowAndAct(form, [&] {
        QCOMPARE(QApplication::focusWidget(), form.Button3);
        form.cancel_();
    });
}

// A failing handler stops there and is reported by whoever guards the handlers;
// the dialog stays usable.
void TestAbout::handlersRunUnderTheGuard() {
    TFormA form(120.0, nullptr);
    QStringList reported;
    RecordFailures(form, reported);
    desktop.failOpen = true;
    Prepare(form);
    const bool stillOpen = ShowAndAct(form, [&] {
        QTest::mouseClick(form.Button2, Qt::LeftButton);
        QTest::mouseClick(form.Label5, Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(reported, (QStringList{QStringLiteral("no viewer"), QStringLiteral("no viewer")}));
        QTest::mouseClick(form.Button3, Qt::LeftButton);
    });
    QVERIFY(!stillOpen);
    QVERIFY(QuitRequested);
}

// The real desktop (xdg-open) on a desktop that has no program for RTF files,
// e-mail or the web, as a plain Debian desktop may be: each request that fails
// comes back to the user in the error box, naming what and why, and the dialog
// stays usable.
void TestAbout::realDesktopSaysWhatItCannotOpen_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("help"); // the help document's name in the scratch folder
    QTest::addColumn<QString>("failure");
    QTest::newRow("help, no viewer") << "Button2"
                                     << "vudezuvuzev.rtf"
                                     << "{dir}/vudezuvuzev.rtf could not be opened: "
                                        "no program on this desktop opens it";
    QTest::newRow("help document missing")
        << "Button2"
        << "gone/vudezuvuzev.rtf"
        << "{dir}/gone/vudezuvuzev.rtf could not be opened: there is no such file";
    QTest::newRow("mail link, no mail program")
        << "Label2"
        << "vudezuvuzev.rtf"
        << "mailto:pk@velmar.test could not be opened: no program on this desktop opens it";
    QTest::newRow("web link, no browser")
        << "Label5"
        << "vudezuvuzev.rtf"
        << "https://velmar.test/plimsek could not be opened: no program on this desktop "
           "opens it";
}

void TestAbout::realDesktopSaysWhatItCannotOpen() {
    QFETCH(QString, press);
    QFETCH(QString, help);
    QFETCH(QString, failure);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile document(folder.filePath(QStringLiteral("vudezuvuzev.rtf")));
    QVERIFY(document.open(QIODevice::WriteOnly));
    document.write("{\\rtf1\\ansi Help.}\n");
    document.close();
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("empty")));
    const QString empty = folder.filePath(QStringLiteral("empty"));

    // A desktop xdg-open knows nothing of, whose programs and associations are
    // none: no desktop named, no data or configuration folders, no mailcap, and
    // a browser that always fails. Nor a session bus to ask which desktop it is.
    const QList<QPair<const char*, QByteArray>> unknownDesktop{
        {"XDG_DATA_HOME", empty.toLocal8Bit()},
        {"XDG_DATA_DIRS", empty.toLocal8Bit()},
        {"XDG_CONFIG_HOME", empty.toLocal8Bit()},
        {"XDG_CONFIG_DIRS", empty.toLocal8Bit()},
        {"MAILCAPS", empty.toLocal8Bit() + "/none"},
        {"BROWSER", "false"},
        {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        {"XDG_CURRENT_DESKTOP", {}},
        {"DESKTOP_SESSION", {}},
        {"KDE_FULL_SESSION", {}},
        {"GNOME_DESKTOP_SESSION_ID", {}},
        {"MATE_DESKTOP_SESSION_ID", {}}};
    QList<QPair<const char*, std::optional<QByteArray>>> before;
    for (const auto& [name, value] : unknownDesktop) {
        before.append(
            {name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    const auto restore = qScopeGuard([&before] {
        for (const auto& [name, value] : before)
            value ? qputenv(name, *value) : qunsetenv(name);
    });

    InstallDesktop(nullptr);
    TFormA form(120.0, nullptr);
    QStringList reported;
    RecordFailures(form, reported);
    Prepare(form);
    HelpFileName = folder.filePath(help).toStdU16String();
    const bool stillOpen = ShowAndAct(form, [&] {
        QTest::mouseClick(form.findChild<QWidget*>(press), Qt::LeftButton, {}, QPoint(3, 3));
        QTRY_COMPARE_WITH_TIMEOUT(reported.size(), 1, 5000);
    });
    QVERIFY(stillOpen);
    QCOMPARE(reported,
             QStringList{QString(failure).replace(QStringLiteral("{dir}"), folder.path())});
}

void TestAbout::realChooserAcceptsAName() {
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString preset = folder.filePath(QStringLiteral("first.dxf")); // does not exist either
    const test::SharedState start({.drawingFileName = preset.toStdU16String()});

    // The animation's timer must keep ticking while the chooser is open.
    int ticks = 0;
    QTimer animation;
    connect(&animation, &QTimer::timeout, [&] { ++ticks; });
    animation.start(10);

    TFormA form(120.0, nullptr);
    Prepare(form);
    bool sawChooser = false;
    ShowAndAct(form, [&] {
        QTimer::singleShot(0, [&] {
            QFileDialog* chooser = nullptr;
            QTRY_VERIFY((chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
            QVERIFY(QTest::qWaitForWindowExposed(chooser));
            sawChooser = true;
            QCOMPARE(chooser->objectName(), QStringLiteral("OpenDialog1"));
            QCOMPARE(chooser->acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(chooser->fileMode(), QFileDialog::AnyFile);
            QCOMPARE(chooser->nameFilters(), QStringList{QStringLiteral("dxf (*.dxf)")});
            QCOMPARE(QDir(chooser->directory()).canonicalPath(),
                     QDir(folder.path()).canonicalPath());
            auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            QCOMPARE(name->text(), QStringLiteral("first.dxf"));
            const int before = ticks;
            QTest::qWait(100);
            QVERIFY(ticks > before);
            name->clear();
            QTest::keyClicks(name, QStringLiteral("not-there.dxf"));
            QTest::keyClick(name, Qt::Key_Return);
        });
        QTest::mouseClick(form.ButtonPlimsek, Qt::LeftButton);
    });
    QVERIFY(sawChooser);
    QVERIFY(ReloadRequested);
    QCOMPARE(QString::fromStdU16String(DrawingFileName),
             folder.filePath(QStringLiteral("not-there.dxf")));
}

void TestAbout::realChooserTakesTheNameAsItStands_data() {
    QTest::addColumn<QString>("preset");  // "{dir}" is a folder that exists
    QTest::addColumn<QString>("typed");   // nothing typed: confirmed as shown
    QTest::addColumn<QString>("offered"); // what the name box's list offers, then taken
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("stored");

    QTest::newRow("folder there, confirmed unchanged") << "{dir}/first.dxf"
                                                       << ""
                                                       << ""
                                                       << "first.dxf"
                                                       << "{dir}/first.dxf";
    QTest::newRow("folder gone, confirmed unchanged") << "{dir}/gone/deeper/1.dxf"
                                                      << ""
                                                      << ""
                                                      << "{dir}/gone/deeper/1.dxf"
                                                      << "{dir}/gone/deeper/1.dxf";
    QTest::newRow("remembered name with double quotes, confirmed unchanged")
        << "{dir}/a \"b\" c.dxf"
        << ""
        << ""
        << "a \"b\" c.dxf"
        << "{dir}/a \"b\" c.dxf";
    QTest::newRow("typed name with double quotes") << "{dir}/first.dxf"
                                                   << "a \"b\" c.dxf"
                                                   << ""
                                                   << "first.dxf"
                                                   << "{dir}/a \"b\" c.dxf";
    QTest::newRow("typed full name with double quotes, folder gone") << "{dir}/first.dxf"
                                                                     << "{dir}/gone/\"q\" 1.dxf"
                                                                     << ""
                                                                     << "first.dxf"
                                                                     << "{dir}/gone/\"q\" 1.dxf";
    QTest::newRow("typed name the name box completes") << "{dir}/gone/1.dxf"
                                                       << "{dir}/fir"
                                                       << "first.dxf"
                                                       << "{dir}/gone/1.dxf"
                                                       << "{dir}/first.dxf";
}

void TestAbout::realChooserTakesTheNameAsItStands() {
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, offered);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto inFolder = [&](QString text) {
        return text.replace(QStringLiteral("{dir}"), folder.path());
    };
    const test::SharedState start({.drawingFileName = inFolder(preset).toStdU16String()});
    QFile existing(folder.filePath(QStringLiteral("first.dxf")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();

    TFormA form(120.0, nullptr);
    Prepare(form);
    QString seen;
    bool completionLeftOpen = false;
    ShowAndAct(form, [&] {
        WithRealChooser(form, [&](QFileDialog*, QLineEdit* name) {
            seen = name->text();
            if (!typed.isEmpty()) {
                name->clear();
                QTest::keyClicks(name, inFolder(typed));
            }
            if (!offered.isEmpty()) {
                const QCompleter* completion = name->completer();
                QVERIFY(completion);
                // The folder's names come from a thread of the chooser's: until
                // they have, the list can still hold those of a shorter name
                // (folders of the temporary folder), and taking a folder only
                // opens it.
                const auto offers = [&] {
                    const QAbstractItemModel* list = completion->popup()->model();
                    return completion->popup()->isVisible() && list->rowCount() == 1 &&
                           list->index(0, 0).data().toString() == offered;
                };
                QTRY_VERIFY(offers());
                QTest::keyClick(completion->popup(), Qt::Key_Down);
            }
            QTest::keyClick(name, Qt::Key_Return);
        });
        // The chooser is kept between openings; nothing of it may stay on the screen.
        QTest::qWait(100);
        for (const QWidget* w : QApplication::topLevelWidgets())
            if (w != &form && w->isVisible()) completionLeftOpen = true;
    });
    QVERIFY(!completionLeftOpen);
    QCOMPARE(seen, inFolder(shown));
    QVERIFY(ReloadRequested);
    QCOMPARE(QString::fromStdU16String(DrawingFileName), inFolder(stored));
}

// A name with quotes is taken as it stands, but a folder's is still a folder
// to go into, not a drawing.
void TestAbout::quotedFolderNameOpensTheFolder() {
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString quoted = QStringLiteral("a \"b\" c");
    QVERIFY(QDir(folder.path()).mkdir(quoted));
    const QString inside = QDir(folder.filePath(quoted)).filePath(QStringLiteral("inner.dxf"));
    const test::SharedState start(
        {.drawingFileName = folder.filePath(QStringLiteral("first.dxf")).toStdU16String()});
    TFormA form(120.0, nullptr);
    Prepare(form);
    ShowAndAct(form, [&] {
        WithRealChooser(form, [&](QFileDialog* chooser, QLineEdit* name) {
            name->clear();
            QTest::keyClicks(name, quoted);
            QTest::keyClick(name, Qt::Key_Return);
            QVERIFY(chooser->isVisible());
            QCOMPARE(QDir(chooser->directory()).canonicalPath(),
                     QDir(folder.filePath(quoted)).canonicalPath());
            QTRY_VERIFY(name->hasFocus());
            name->clear();
            QTest::keyClicks(name, QStringLiteral("inner.dxf"));
            QTest::keyClick(name, Qt::Key_Return);
        });
    });
    QVERIFY(ReloadRequested);
    QCOMPARE(QString::fromStdU16String(DrawingFileName), inside);
}

// With no window manager (as under a screen-saver host) nobody but the dialog
// itself can take the keyboard back when the chooser closes.
void TestAbout::cancelledChooserGivesTheFocusBack() {
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    const test::SharedState start(
        {.drawingFileName = folder.filePath(QStringLiteral("first.dxf")).toStdU16String()});
    TFormA form(120.0, nullptr);
    Prepare(form);
    const bool stillOpen = ShowAndAct(form, [&] {
        WithRealChooser(form, [&](QFileDialog* chooser, QLineEdit*) {
            QTest::keyClick(chooser, Qt::Key_Escape);
        });
        // Long enough for the window system's own word on the focus to arrive.
        QTest::qWait(300);
        QCOMPARE(QGuiApplication::focusWindow(), form.windowHandle());
        QCOMPARE(QApplication::focusWidget(), form.ButtonPlimsek);
    });
    QVERIFY(stillOpen);
    QVERIFY(!ReloadRequested);
    QCOMPARE(QString::fromStdU16String(DrawingFileName),
             folder.filePath(QStringLiteral("first.dxf")));
}

// Each opening of a chooser made afresh kept about 14 KiB for good (new icons
// in Qt's pixmap cache); bench_chooser measures it. The same chooser serves every
// opening, and nothing is left behind by one.
void TestAbout::chooserOpeningsLeaveNothingBehind() {
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    const test::SharedState start(
        {.drawingFileName = folder.filePath(QStringLiteral("first.dxf")).toStdU16String()});
    TFormA form(120.0, nullptr);
    Prepare(form);
    const auto liveObjects = [&] {
        qsizetype count = qApp->findChildren<QObject*>().size();
        for (QWidget* w : QApplication::topLevelWidgets())
            count += 1 + w->findChildren<QObject*>().size();
        return count;
    };
    ShowAndAct(form, [&] {
        const auto openAndCancel = [&] {
            QPointer<QFileDialog> seen;
            WithRealChooser(form, [&](QFileDialog* chooser, QLineEdit*) {
                seen = chooser;
                chooser->reject();
            });
            return seen;
        };
        const QPointer<QFileDialog> first = openAndCancel();
        QVERIFY(first);
        const qsizetype before = liveObjects();
        for (int i = 0; i < 10; ++i) {
            QCOMPARE(openAndCancel().data(), first.data());
            QVERIFY(first); // kept, not made again
        }
        QCOMPARE(liveObjects(), before);
        form.cancel_();
    });
}

void TestAbout::chooserKeepsNoSettingsOfQts_data() {
    QTest::addColumn<bool>("planted");
    QTest::newRow("none there") << false;
    QTest::newRow("one left by another Qt program") << true;
}

// Qt's chooser would keep its history, sidebar and last folder in Qt's own
// settings file beside the user's, and read them back at the next run; the
// program reads and writes no configuration but its drawing's name.
void TestAbout::chooserKeepsNoSettingsOfQts() {
    QFETCH(bool, planted);
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const test::SharedState start(
        {.drawingFileName = folder.filePath(QStringLiteral("first.dxf")).toStdU16String()});
    const QString qts = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/QtProject.conf");
    const QString plantedFolder = QUrl::fromLocalFile(folder.path()).toString();
    const QByteArray stored =
        "[FileDialog]\nhistory=file:///planted/history\nlastVisited=" + plantedFolder.toUtf8() +
        "\nshortcuts=" + plantedFolder.toUtf8() + "\nsidebarWidth=77\nviewMode=List\n";
    QFile::remove(qts);
    if (planted) {
        QFile file(qts);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }

    QStringList history;
    QList<QUrl> sidebar;
    {
        TFormA form(120.0, nullptr);
        Prepare(form);
        ShowAndAct(form, [&] {
            WithRealChooser(form, [&](QFileDialog* chooser, QLineEdit*) {
                history = chooser->history();
                sidebar = chooser->sidebarUrls();
                chooser->reject();
            });
            form.cancel_();
        });
    } // the chooser goes with the dialog, which is when Qt would write

    QVERIFY2(!history.contains(QStringLiteral("/planted/history")), qPrintable(history.join(' ')));
    QVERIFY(!sidebar.contains(QUrl(plantedFolder)));
    QFile file(qts);
    if (planted) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
    } else {
        QVERIFY2(!file.exists(), "Qt's settings file was written");
    }
}

// Runs failingCheckInsideTheChooser on its own: it must fail at once with its
// message, not wait for the run's time limit with the chooser open.
void TestAbout::failedCheckInsideTheChooserEndsTheTest() {
    if (qEnvironmentVariableIsSet(FailInsideChooser)) QSKIP("the child run itself");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(FailInsideChooser), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("failingCheckInsideTheChooser")});
    QVERIFY(child.waitForStarted());
    const bool ended = child.waitForFinished(20000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray output = child.readAll();
    QVERIFY2(ended, output.constData());
    QVERIFY2(child.exitCode() != 0, output.constData());
    QVERIFY2(output.contains("deliberately failed inside the chooser"), output.constData());
}

void TestAbout::failingCheckInsideTheChooser() {
    if (!qEnvironmentVariableIsSet(FailInsideChooser))
        QSKIP("run as a child by failedCheckInsideTheChooserEndsTheTest");
    InstallDesktop(nullptr);
    QTemporaryDir folder;
    const test::SharedState start(
        {.drawingFileName = folder.filePath(QStringLiteral("first.dxf")).toStdU16String()});
    TFormA form(120.0, nullptr);
    Prepare(form);
    ShowAndAct(form, [&] {
        WithRealChooser(form, [&](QFileDialog*, QLineEdit*) {
            QVERIFY2(false, "deliberately failed inside the chooser");
        });
    });
}

int main(int argc, char* argv[]) {
    // Never the user's own settings: a chooser that kept its state would keep it there.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // Set up as the program sets itself up, so the layout is the one users see.
    UseWholeDevicePixels();
    QApplication application(argc, argv);
    TestAbout test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_About.moc"
