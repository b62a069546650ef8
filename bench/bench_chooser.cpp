// What each opening of the drawing chooser costs in memory: opens the real
// chooser over the real dialog again and again, cancelling it each time, and
// reports the growth of the resident set, of the heap in use and of the
// objects left behind. A chooser made afresh at each opening kept about 14 KiB
// an opening (new icons in Qt's pixmap cache); the one kept for the dialog's
// lifetime keeps about 1 KiB, which Qt's own chooser keeps at each showing.
// Run by hand under a display:
//   xvfb-run -a -s "-screen 0 1024x768x24" build/bench/bench_chooser 300
// Exits non-zero when objects are left behind by the openings.

#include "About.h"
#include "DesktopSeam.h"
#include "SharedValues.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <unistd.h>

namespace {

long ResidentKiB() {
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return -1;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = -1;
    std::fclose(statm);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Every object still alive under the application, the dialog and the top-level widgets.
long HeapInUseKiB() {
    return long(mallinfo2().uordblks / 1024);
}

int LiveObjects(const plimsek::TFormA& form) {
    int count =
        int(qApp->findChildren<QObject*>().size()) + int(form.findChildren<QObject*>().size());
    for (QWidget* w : QApplication::topLevelWidgets())
        count += 1 + int(w->findChildren<QObject*>().size());
    return count;
}

// Opens the chooser from the dialog and cancels it as soon as it shows.
void OpenAndCancel(plimsek::TFormA& form) {
    QTimer::singleShot(0, &form, [] {
        QTimer::singleShot(0, [] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (chooser != nullptr) chooser->reject();
        });
    });
    form.ButtonPlimsekClick();
}

} // namespace

int main(int argc, char* argv[]) {
    const int openings = argc > 1 ? std::atoi(argv[1]) : 300;
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    QApplication application(argc, argv);
    QTemporaryDir folder;
    plimsek::DrawingFileName = folder.filePath(QStringLiteral("1.dxf")).toStdU16String();

    plimsek::TFormA form(120.0, nullptr);
    form.ButtonPlimsek->setVisible(true);
    int status = 0;
    QTimer::singleShot(0, &form, [&] {
        // The first openings load what Qt keeps for the whole run (styles, icons, fonts).
        for (int i = 0; i < 20; ++i)
            OpenAndCancel(form);
        const long residentBefore = ResidentKiB();
        const long heapBefore = HeapInUseKiB();
        const int objectsBefore = LiveObjects(form);
        for (int i = 0; i < openings; ++i)
            OpenAndCancel(form);
        const long residentAfter = ResidentKiB();
        const long heapAfter = HeapInUseKiB();
        const int objectsAfter = LiveObjects(form);
        std::printf("%d openings: resident %+ld KiB (%.1f KiB each), heap in use %+ld KiB "
                    "(%.2f KiB each), objects %+d\n",
                    openings, residentAfter - residentBefore,
                    double(residentAfter - residentBefore) / openings, heapAfter - heapBefore,
                    double(heapAfter - heapBefore) / openings, objectsAfter - objectsBefore);
        status = objectsAfter > objectsBefore ? 1 : 0;
        form.done(QDialog::Accepted);
    });
    form.ShowModal();
    return status;
}
