// Where converted drawings are kept, on a real disk in a temporary folder: the
// XDG data folder as the environment names it, and a drawing moved in without
// ever replacing another one of the same name.

#include "DrawingsFolder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

using namespace plimsek;

namespace {

// What a folder holds, as the test sets it up: a file's content, or one of the
// markers below for a thing that is not a file.
using Entries = QMap<QString, QByteArray>;
// Make and Read use the same markers, so the map a test starts from can be compared directly with
// what is found afterwards. No file in a test may have a marker as its content.
const QByteArray AFolder = "<folder>";
const QByteArray ADanglingLink = "<dangling link>";

void Make(const QString& folder, const Entries& entries) {
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        const QString path = folder + '/' + entry.key();
        if (entry.value() == AFolder) {
            QVERIFY(QDir().mkpath(path));
        } else if (entry.value() == ADanglingLink) {
            // Nothing called "gone" is ever made there, so the link leads nowhere.
            QVERIFY(QFile::link(folder + "/gone", path));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(entry.value()), entry.value().size());
        }
    }
}

Entries Read(const QString& folder) {
    Entries found;
    // Hidden is needed for names with a leading dot such as ".converting-1.dxf", which would
    // otherwise stay behind unseen. System is needed because QDir lists dangling links only with
    // it.
    const auto all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    for (const QFileInfo& info : QDir(folder).entryInfoList(all)) {
        QFile file(info.filePath());
        // exists() follows a link, so a link that does not exist is a dangling one. A link to
        // something real is taken for what it leads to, and a file that cannot be opened counts as
        // empty.
        found[info.fileName()] = info.isSymLink() && !info.exists() ? ADanglingLink
                                 : info.isDir()                     ? AFolder
                                 : file.open(QIODevice::ReadOnly)   ? file.readAll()
                                                                    : QByteArray();
    }
    return found;
}

// An empty result means that no DrawingsFolderError was thrown; other exceptions pass through.
QString ErrorOf(const auto& action) {
    try {
        action();
    } catch (const DrawingsFolderError& error) {
        return QString::fromStdString(error.what());
    }
    return QString();
}

} // namespace

class TestDrawingsFolder : public QObject {
    Q_OBJECT

private slots:
    void folderFromEnvironment_data();
    void folderFromEnvironment();
    void folderThatCannotBeMade();
    void numberedName_data();
    void numberedName();
    void keepConverted_data();
    void keepConverted();
    void keepFails();
};

void TestDrawingsFolder::folderFromEnvironment_data() {
    QTest::addColumn<QByteArray>("dataHome"); // "-" for unset; HOME is "<tmp>/home"
    QTest::addColumn<QString>("expected");    // under <tmp>

    // "<tmp>" stands for the temporary folder, which is known only when the row runs; the test
    // puts the real path in.
    QTest::newRow("XDG_DATA_HOME") << QByteArray("<tmp>/data") << "data/Plimsek/drawings";
    QTest::newRow("unset") << QByteArray("-") << "home/.local/share/Plimsek/drawings";
    QTest::newRow("empty") << QByteArray("") << "home/.local/share/Plimsek/drawings";
    // A relative path is no setting by the XDG rules, not a folder below the current one.
    QTest::newRow("relative") << QByteArray("data") << "home/.local/share/Plimsek/drawings";
    QTest::newRow("trailing slash") << QByteArray("<tmp>/data/") << "data/Plimsek/drawings";
}

void TestDrawingsFolder::folderFromEnvironment() {
    QFETCH(QByteArray, dataHome);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray oldHome = qgetenv("HOME");
    // Runs however the function is left, including the early return of a failed check, so the next
    // row does not inherit these variables.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        qunsetenv("XDG_DATA_HOME");
    });
    qputenv("HOME", (tmp.path() + "/home").toLocal8Bit());
    if (dataHome == "-")
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", dataHome.replace("<tmp>", tmp.path().toLocal8Bit()));
    // The current folder is the temporary one, where a relative name would land.
    const QString oldCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(tmp.path()));
    // Guards and folder are undone in reverse order, so the process has left the temporary folder
    // before it is deleted.
    const auto back = qScopeGuard([&] { QDir::setCurrent(oldCurrent); });

    QCOMPARE(DrawingsFolder(), tmp.path() + '/' + expected);
    // DrawingsFolder must make the folder with all its parents, not just name it; nothing below
    // the temporary folder exists before the call.
    QVERIFY(QFileInfo(tmp.path() + '/' + expected).isDir());
    // In the rows that fall back on HOME, a "data" folder here would mean that the relative value
    // had been used.
    if (!expected.startsWith("data")) QVERIFY(!QFileInfo::exists(tmp.path() + "/data"));
}

void TestDrawingsFolder::folderThatCannotBeMade() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // A plain file as one step of the path stops the folder from being made, also for root, whom
    // permission bits would not stop.
    Make(tmp.path(), {{"data", "a file where the folder should be"}});
    qputenv("XDG_DATA_HOME", (tmp.path() + "/data").toLocal8Bit());
    const auto restore = qScopeGuard([] { qunsetenv("XDG_DATA_HOME"); });
    QCOMPARE(ErrorOf([] { DrawingsFolder(); }),
             "Cannot make the folder " + tmp.path() + "/data/Plimsek/drawings: Not a directory");
}

void TestDrawingsFolder::numberedName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("expected");

    // Number 1 is the plain name and adds nothing; the numbers shown start at 2.
    QTest::newRow("kept") << "part.dxf" << 1 << "part.dxf";
    QTest::newRow("numbered") << "part.dxf" << 2 << "part (2).dxf";
    // The extension is recognised in capitals and keeps its spelling.
    QTest::newRow("extension in capitals") << "PART.DXF" << 3 << "PART (3).DXF";
    QTest::newRow("no extension") << "part" << 1 << "part.dxf";
    QTest::newRow("no extension, numbered") << "part" << 2 << "part (2).dxf";
    // Only .dxf counts as the extension. Another ending is part of the name, and .dxf is added
    // after it.
    QTest::newRow("another extension") << "part.txt" << 1 << "part.txt.dxf";
    QTest::newRow("dots inside") << "v1.2.dxf" << 12 << "v1.2 (12).dxf";
    // %1 and %2 are the place markers of QString::arg, so a name pasted into a pattern too early
    // would have them replaced by the number.
    QTest::newRow("per cent signs") << "50%2 off%1.dxf" << 2 << "50%2 off%1 (2).dxf";
    QTest::newRow("spaces and letters beyond ASCII")
        << QString::fromUtf8("Деталь 1.dxf") << 2 << QString::fromUtf8("Деталь 1 (2).dxf");
}

void TestDrawingsFolder::numberedName() {
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, expected);
    QCOMPARE(NumberedName(name, number), expected);
}

void TestDrawingsFolder::keepConverted_data() {
    QTest::addColumn<Entries>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kept");

    const QString part = "part.dxf";
    QTest::newRow("empty folder") << Entries{} << part << part;
    QTest::newRow("name without extension") << Entries{} << "part" << part;
    QTest::newRow("same drawing again") << Entries{{part, "converted"}} << part << part;
    QTest::newRow("another drawing of that name")
        << Entries{{part, "other one"}} << part << "part (2).dxf";
    // "Converted" and "converted" are both 9 bytes long, so comparing sizes alone would take them
    // for the same drawing and lose one.
    QTest::newRow("same size, other bytes")
        << Entries{{part, "Converted"}} << part << "part (2).dxf";
    QTest::newRow("longer, same start")
        << Entries{{part, "converted and more"}} << part << "part (2).dxf";
    QTest::newRow("first free number")
        << Entries{{part, "a"}, {"part (2).dxf", "b"}, {"part (3).dxf", "c"}} << part
        << "part (4).dxf";
    // The search passes "part.dxf", whose content differs, and ends at "part (2).dxf", which holds
    // the same bytes, so converting a drawing again adds no further copy.
    QTest::newRow("same drawing under a number")
        << Entries{{part, "a"}, {"part (2).dxf", "converted"}} << part << "part (2).dxf";
    QTest::newRow("a folder of that name") << Entries{{part, AFolder}} << part << "part (2).dxf";
    // A plain test for existence follows the link and would call this name free. The link has to
    // survive, so the next number is used.
    QTest::newRow("a dangling link of that name")
        << Entries{{part, ADanglingLink}} << part << "part (2).dxf";
    // Equal content matters only under the wanted name and its numbers; "plate.dxf" is neither
    // reused nor touched.
    QTest::newRow("other drawings stay apart")
        << Entries{{"plate.dxf", "converted"}} << part << part;
}

void TestDrawingsFolder::keepConverted() {
    QFETCH(Entries, before);
    QFETCH(QString, name);
    QFETCH(QString, kept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    Make(folder.path(), before);
    // The converted file already lies in the folder it is to be kept in, under a name that no row
    // uses.
    const QString converted = ".converting-1.dxf";
    Make(folder.path(), {{converted, "converted"}});

    QCOMPARE(KeepConverted(folder.path() + '/' + converted, folder.path(), name),
             folder.path() + '/' + kept);

    // Everything that was there is there unchanged; the converted file has
    // gone into its name, or away where the same drawing was there already.
    Entries expected = before;
    // Adds the new name, or changes nothing where the same drawing was there. The temporary name
    // is not in the map, so a file left under it fails the comparison.
    expected[kept] = "converted";
    QCOMPARE(Read(folder.path()), expected);
}

void TestDrawingsFolder::keepFails() {
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The folder is never made, so neither the converted file nor a place for it exists. The
    // message names the target and not the source.
    const QString folder = tmp.path() + "/gone";
    QCOMPARE(ErrorOf([&] { KeepConverted(folder + "/.converting-1.dxf", folder, "part.dxf"); }),
             "Cannot keep the converted drawing as " + folder +
                 "/part.dxf: No such file or directory");
}

// Gives the tests a QCoreApplication without a GUI, so they run where there is no display.
QTEST_GUILESS_MAIN(TestDrawingsFolder)
#include "tst_drawingsfolder.moc"
