#pragma once

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace plimsek::test {

// A check that fails inside a modal loop returns from the code that would have
// closed the window, and the loop waits forever. Once the running test function
// has failed, this closes every modal window still open, innermost first, so the
// failure ends the test function at once with its message.
class CloseModalsOnFailure final : public QObject {
public:
    CloseModalsOnFailure() {
        connect(&poll_, &QTimer::timeout, this, [] {
            if (!QTest::currentTestFailed()) return;
            for (int left = 16; left > 0; --left) {
                QWidget* modal = QApplication::activeModalWidget();
                if (modal == nullptr) break;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->done(QDialog::Rejected);
                else
                    modal->close();
            }
        });
        poll_.start(50);
    }

private:
    QTimer poll_;
};

} // namespace plimsek::test
