#include "app/Program.h"
#include "archive/BackupFolder.h"
#include "archive/DailyBackup.h"
#include "support/LibraryWarnings.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"
#include "support/ProgramWindow.h"
#include "dialogs/AboutControls.h"
#include "app/MainWindowControls.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace About = AboutControls;
namespace Main = MainWindowControls;

// The shell: start-up and its failure, the fixed buttons, the skin and the dialog launchers.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void failedStartEndsTheProgram_data();
    void failedStartEndsTheProgram();
    void accessLibraryIsLeftAndTheLogTellsTheCommand_data();
    void accessLibraryIsLeftAndTheLogTellsTheCommand();
    void programRunsUntilItsWindowCloses();
    void startUpState();
    void settingsButtonIsUnderDevelopment();
    void skinIsAppliedWhenPresent();
    void aboutDialogOpensAfreshEveryTime();
    void launcherIgnoresClicksWhileItsDialogIsOpen();
    void exitLeavesNoSideFiles();

private:
    QPushButton *button(const QString &name) const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestMainWindow::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestMainWindow::cleanup()
{
    m_fixture.reset();
    qApp->setStyleSheet(QString());
    verifyNoVisibleWindow();
}

QPushButton *TestMainWindow::button(const QString &name) const
{
    return m_fixture->control<QPushButton>(name);
}

void TestMainWindow::failedStartEndsTheProgram_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::newRow("no library") << QByteArray() << false;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("not a library") << QByteArray("Standard Jet DB\0\0\0 garbage", 26) << true;
}

void TestMainWindow::failedStartEndsTheProgram()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);

    QTemporaryDir dir;
    if (present) {
        QFile file(dir.filePath(u"db.Mdb"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScriptedMessages messages;
    QCOMPARE_NE(runProgram(dir.path(), messages.routine()), 0);
    QCOMPARE(messages.shown(), (QList<ScriptedMessages::Shown>{{u"连接数据库失败！"_s, 16, u"提示"_s}}));
    QCOMPARE(QFileInfo::exists(dir.filePath(u"db.Mdb"_s)), present);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestMainWindow::accessLibraryIsLeftAndTheLogTellsTheCommand_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("engine");
    QTest::newRow("Jet 3") << u"patched/vantrel_jet3.mdb"_s << u"Jet 3 (Access 97)"_s;
    QTest::newRow("Jet 4") << u"patched/vantrel_jet4.mdb"_s << u"Jet 4 (Access 2000–2003)"_s;
    QTest::newRow("ACE") << u"patched/vantrel_ace.accdb"_s << u"ACE (Access 2007 or later)"_s;
}

// The library of the program this one replaces: refused as any other file the program cannot open,
// left byte for byte, and the log names the file and the command that brings its snippets over.
void TestMainWindow::accessLibraryIsLeftAndTheLogTellsTheCommand()
{
    QFETCH(QString, fixture);
    QFETCH(QString, engine);
    QTemporaryDir dir;
    const QString library = dir.filePath(u"db.Mdb"_s);
    QVERIFY(QFile::copy(QDir(QString::fromUtf8(VANTREL_ACCESS_FIXTURES)).filePath(fixture), library));
    QFile file(library);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    ScriptedMessages messages;
    const LibraryWarnings warnings;
    QCOMPARE_NE(runProgram(dir.path(), messages.routine()), 0);
    QCOMPARE(messages.shown(), (QList<ScriptedMessages::Shown>{{u"连接数据库失败！"_s, 16, u"提示"_s}}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"db.Mdb"_s});
    const QString renamed = QDir::toNativeSeparators(dir.filePath(u"db-access.Mdb"_s));
    const QString command = u"vantrel-db import-access \"%1\" \"%2\""_s.arg(QDir::toNativeSeparators(library), renamed);
    const QStringList named = warnings.messages().filter(command);
    QVERIFY2(named.size() == 1, qPrintable(warnings.messages().join(u'\n')));
    QVERIFY2(named.first().contains(u"is an Access database, %1, not a Vantrel library"_s.arg(engine)),
             qPrintable(named.first()));
}

// Behind the window the program makes the day's copy of a file library.
void TestMainWindow::programRunsUntilItsWindowCloses()
{
    TestLibrary &library = m_fixture->library();
    library.addSnippet(u"一"_s, u"甲"_s, u"code"_s);
    const QDir backups(BackupFolder::of(library.path()));
    const auto dailyCopies = [&backups] {
        return backups.entryList({DailyBackup::kPrefix + u'*' + DailyBackup::kSuffix}, QDir::Files);
    };
    ScriptedMessages messages;
    QString title;
    bool copiedWhileRunning = false;
    onProgramWindow(this, [&](QWidget *window) {
        title = window->windowTitle();
        // The end of the program stops a copy under way, so the window stays until it stands.
        copiedWhileRunning = QTest::qWaitFor([&] { return !dailyCopies().isEmpty(); }, kPatienceMs);
        window->close();
    });
    QCOMPARE(runProgram(library.folder(), messages.routine()), 0);
    QCOMPARE(title, u"Vantrel v1.0"_s);
    QVERIFY(messages.shown().isEmpty());
    QVERIFY2(copiedWhileRunning, "the program made no daily copy of its library");
    const QStringList copies = dailyCopies();
    QCOMPARE(copies.size(), 1);
    TestLibrary check(u"check.Mdb"_s);
    QVERIFY(check.exec(u"ATTACH DATABASE :path AS copy"_s, {{u":path"_s, backups.filePath(copies.first())}}));
    QCOMPARE(check.value(u"SELECT 代码区域 FROM copy.源码数据库 WHERE 源码名称 = '一'"_s).toString(), u"code"_s);
}

void TestMainWindow::startUpState()
{
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());
    MainWindow &window = m_fixture->window();
    QCOMPARE(window.windowTitle(), u"Vantrel v1.0"_s);
    // It opens at its layout's size, the least it can be made by hand; larger it may be.
    QCOMPARE(window.minimumSize(), window.size());
    QVERIFY(m_fixture->control<QRadioButton>(Main::kCodeRadio)->isChecked());
    QCOMPARE(button(Main::kCopyButton)->text(), u"复制代码"_s);
    for (const QPushButton *b : window.findChildren<QPushButton *>()) {
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        QCOMPARE(b->accessibleName(), b->text());
    }
    // No skin file beside the library: nothing said, nothing applied.
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QVERIFY(qApp->styleSheet().isEmpty());
}

void TestMainWindow::settingsButtonIsUnderDevelopment()
{
    QVERIFY(m_fixture->start());
    button(Main::kSettingsButton)->click();
    button(Main::kSettingsButton)->click();
    const ScriptedMessages::Shown notice{u"开发中！"_s, 64, u"提示"_s};
    QCOMPARE(m_fixture->messages().shown(), (QList<ScriptedMessages::Shown>{notice, notice}));
}

void TestMainWindow::skinIsAppliedWhenPresent()
{
    const QString sheet = u"QPushButton { border-radius: 3px; }"_s;
    QFile skin(QDir(m_fixture->library().folder()).filePath(u"skinh.She"_s));
    QVERIFY(skin.open(QIODevice::WriteOnly));
    skin.write(sheet.toUtf8());
    skin.close();
    QVERIFY(m_fixture->start());
    QCOMPARE(qApp->styleSheet(), sheet);
}

void TestMainWindow::aboutDialogOpensAfreshEveryTime()
{
    QVERIFY(m_fixture->start());
    for (int opening = 0; opening < 2; ++opening) {
        QString title, version;
        bool closedByEnter = false;
        QVERIFY(m_fixture->whileDialogOpen(Main::kAboutButton, [&](QDialog *dialog) {
            title = dialog->windowTitle();
            version = dialog->findChild<QLabel *>(About::kVersionLabel)->text();
            QTest::keyClick(dialog, Qt::Key_Return);
            closedByEnter = !dialog->isVisible();
        }));
        QCOMPARE(title, u"关于我们"_s);
        QCOMPARE(version, u"软件版本：v1.0"_s);
        QVERIFY(closedByEnter);
    }
    QVERIFY(m_fixture->window().findChildren<QDialog *>().isEmpty());
}

void TestMainWindow::launcherIgnoresClicksWhileItsDialogIsOpen()
{
    QVERIFY(m_fixture->start());
    int dialogsWhileOpen = 0;
    QVERIFY(m_fixture->whileDialogOpen(Main::kAboutButton, [&](QDialog *) {
        button(Main::kAboutButton)->click();
        dialogsWhileOpen = int(m_fixture->window().findChildren<QDialog *>().size());
    }));
    QCOMPARE(dialogsWhileOpen, 1);
}

void TestMainWindow::exitLeavesNoSideFiles()
{
    m_fixture->library().addCategory(u"甲"_s);
    QVERIFY(m_fixture->start());
    button(Main::kExitButton)->click();
    QVERIFY(!m_fixture->window().isVisible());
    m_fixture->destroyWindow();
    QCOMPARE(QDir(m_fixture->library().folder()).entryList(QDir::Files), QStringList{u"db.Mdb"_s});
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
