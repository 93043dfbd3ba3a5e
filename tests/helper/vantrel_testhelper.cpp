// vantrel_testhelper: the second process in the tests of crashes, locks and concurrent use. It
// answers in lines on its standard output; the tests drive it through HelperProcess.
//
//   churn FOLDER PREFIX SEED       the program on FOLDER with a user who makes changes until killed:
//                                  "TRY change" before each click, "DONE change" once the program
//                                  has acknowledged it, "FAILED message" (or "FAILED " when the
//                                  program said nothing) otherwise
//   add-snippets FOLDER PREFIX N   the program on FOLDER; once a line arrives on standard input, adds
//                                  N snippets, pressing again after each "失败" ("RETRY name")
//   hold-lock FILE immediate|exclusive
//                                  takes a write lock on FILE ("locked") and holds it until a line
//                                  or the end arrives on standard input
//   write-now FILE                 adds a category to FILE without waiting for any lock: "written",
//                                  or "busy reason" and status 1
//   start FOLDER                   starts the program as if installed in FOLDER (its data folder
//                                  that of the program, vantrel), reports each message it shows as
//                                  "MESSAGE text", and ends with the program's status
//   daily-copy FILE                the program's daily copy of FILE, due or not: "started", then
//                                  status 0 once the copy is made
//   load URI PREFIX ROUNDS [SHARED]
//                                  one client of the load test on the library at URI (LoadClient)

#include "LoadClient.h"

#include "app/MainWindow.h"
#include "archive/DailyBackup.h"
#include "ui/MessageRoutine.h"
#include "app/Program.h"
#include "db/Schema.h"
#include "support/DialogUser.h"
#include "support/LibraryChange.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;

namespace {

enum Status { Success = 0, Failure = 1, BadArguments = 2 };

const QStringList kAcknowledgements{u"数据入库成功！"_s, u"新增成功！"_s, u"修改成功！"_s};

// Each line reaches the pipe before the next step, so that a kill loses nothing already said.
void say(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void waitForLineOnInput()
{
    std::string line;
    std::getline(std::cin, line);
}

// The user's side of the message boxes: Yes to every question, OK to everything else, and the
// last message remembered so the user knows what the program said about the last click.
class Answers
{
public:
    Answers()
        : m_routine([this](const QString &text, int style, const QString &) {
            if (style == MessageRoutine::kQuestionStyle)
                return MessageRoutine::kYesResult;
            m_lastMessage = text;
            // Acknowledged the moment the box comes up, before the user has even read it.
            if (m_reportAcknowledgements && kAcknowledgements.contains(text))
                say(u"DONE "_s + m_pending);
            return MessageRoutine::kOkResult;
        })
    {
    }

    const MessageRoutine &routine() const { return m_routine; }

    // Clicks, reporting the change it is meant to make; returns the program's last message, or
    // the empty text when it showed none.
    QString attempt(const LibraryChange &change, const std::function<void()> &click)
    {
        m_pending = change.toLine();
        m_lastMessage.clear();
        m_reportAcknowledgements = true;
        say(u"TRY "_s + m_pending);
        click();
        m_reportAcknowledgements = false;
        // A deletion that succeeds shows no message: the reloaded list is its acknowledgement.
        if (m_lastMessage.isEmpty() && change.kind == LibraryChange::Kind::DeleteCategory)
            say(u"DONE "_s + m_pending);
        else if (!kAcknowledgements.contains(m_lastMessage))
            say(u"FAILED "_s + m_lastMessage);
        return m_lastMessage;
    }

private:
    MessageRoutine m_routine;
    QString m_pending;
    QString m_lastMessage;
    bool m_reportAcknowledgements = false;
};

QPushButton *launcher(const MainWindow &window, const QString &name)
{
    return window.findChild<QPushButton *>(name);
}

// One visit to the entry dialog: a few snippets under categories picked at random, then 返回.
void addSomeSnippets(const MainWindow &window, Answers &answers, QRandomGenerator &random,
                     const std::function<QString()> &newName)
{
    DialogUser::whileOpen(launcher(window, u"按钮1"_s), [&](QDialog *dialog) {
        const auto *choices = dialog->findChild<QComboBox *>(u"组合框1"_s);
        const int adds = 1 + int(random.bounded(4));
        for (int i = 0; i < adds && choices->count() > 0; ++i) {
            const LibraryChange change{LibraryChange::Kind::AddSnippet, newName(),
                                       choices->itemText(int(random.bounded(choices->count())))};
            DialogUser::fillInSnippet(dialog, LibraryChange::snippetTexts(change.name, change.other));
            answers.attempt(change, [dialog] { DialogUser::press(dialog, u"按钮1"_s); });
        }
        DialogUser::press(dialog, u"按钮2"_s);
    });
}

// One visit to the category manager: a few adds, renames and deletes, then 返回.
void changeSomeCategories(const MainWindow &window, Answers &answers, QRandomGenerator &random,
                          const std::function<QString()> &newName)
{
    DialogUser::whileOpen(launcher(window, u"按钮4"_s), [&](QDialog *dialog) {
        const int changes = 1 + int(random.bounded(4));
        for (int i = 0; i < changes; ++i) {
            const QStringList rows = DialogUser::categoryRows(dialog);
            const int pick = int(random.bounded(10));
            if (rows.isEmpty() || pick < 5) {
                const LibraryChange change{LibraryChange::Kind::AddCategory, newName(), {}};
                DialogUser::paste(dialog->findChild<QLineEdit *>(u"编辑框1"_s), change.name);
                answers.attempt(change, [dialog] { DialogUser::press(dialog, u"按钮1"_s); });
                continue;
            }
            const int row = int(random.bounded(rows.size()));
            const QString name = rows.at(row).section(u'|', 1);
            if (pick < 8) {
                const LibraryChange change{LibraryChange::Kind::RenameCategory, name, newName()};
                DialogUser::pickRow(dialog, row);
                DialogUser::paste(dialog->findChild<QLineEdit *>(u"编辑框4"_s), change.other);
                answers.attempt(change, [dialog] { DialogUser::press(dialog, u"按钮2"_s); });
            } else {
                DialogUser::markRow(dialog, row);
                answers.attempt({LibraryChange::Kind::DeleteCategory, name, {}},
                                [dialog] { DialogUser::press(dialog, u"按钮4"_s); });
            }
        }
        DialogUser::press(dialog, u"按钮3"_s);
    });
}

// Starts the program on the library in folder and tells the test whether it could: READY with the
// window on screen, or REFUSED and no window.
std::unique_ptr<MainWindow> startWindow(const QString &folder, const Answers &answers)
{
    auto window = std::make_unique<MainWindow>(folder, answers.routine());
    if (!window->OnMainWindowCreated()) {
        say(u"REFUSED"_s);
        return nullptr;
    }
    window->show();
    say(u"READY"_s);
    return window;
}

int churn(const QString &folder, const QString &prefix, quint32 seed)
{
    Answers answers;
    const std::unique_ptr<MainWindow> shown = startWindow(folder, answers);
    if (!shown)
        return Failure;
    MainWindow &window = *shown;

    QRandomGenerator random(seed);
    int count = 0;
    const std::function<QString()> newName = [&] { return u"%1-%2"_s.arg(prefix).arg(++count); };
    QTimer::singleShot(0, &window, [&] {
        // Until the kill.
        for (;;) {
            if (random.bounded(2) == 0)
                addSomeSnippets(window, answers, random, newName);
            else
                changeSomeCategories(window, answers, random, newName);
        }
    });
    return QApplication::exec();
}

int addSnippets(const QString &folder, const QString &prefix, int count)
{
    // Another process may hold the file for a while; a user who is told "失败" presses again.
    constexpr int kMaxPressesPerSnippet = 100;
    Answers answers;
    const std::unique_ptr<MainWindow> shown = startWindow(folder, answers);
    if (!shown)
        return Failure;
    MainWindow &window = *shown;
    waitForLineOnInput();

    int added = 0;
    bool givenUp = false;
    QTimer::singleShot(0, &window, [&] {
        for (int opening = 0; added < count && !givenUp && opening < kMaxPressesPerSnippet * count; ++opening) {
            // The categories may not have been readable while the other process wrote: open again.
            DialogUser::whileOpen(launcher(window, u"按钮1"_s), [&](QDialog *dialog) {
                const auto *choices = dialog->findChild<QComboBox *>(u"组合框1"_s);
                while (added < count && choices->count() > 0 && !givenUp) {
                    const LibraryChange change{LibraryChange::Kind::AddSnippet, u"%1-%2"_s.arg(prefix).arg(added),
                                               choices->itemText(0)};
                    const Snippet texts = LibraryChange::snippetTexts(change.name, change.other);
                    DialogUser::fillInSnippet(dialog, texts);
                    for (int press = 0;; ++press) {
                        const QString message =
                            answers.attempt(change, [dialog] { DialogUser::press(dialog, u"按钮1"_s); });
                        if (kAcknowledgements.contains(message)) {
                            ++added;
                            break;
                        }
                        // Pressing again only makes sense while the boxes still hold the snippet.
                        if (message != u"失败"_s || DialogUser::snippetBoxes(dialog) != textsOf(texts) ||
                            press == kMaxPressesPerSnippet) {
                            givenUp = true;
                            break;
                        }
                        say(u"RETRY "_s + change.name);
                    }
                }
                DialogUser::press(dialog, u"按钮2"_s);
            });
        }
        window.close();
    });
    QApplication::exec();
    return added == count ? Success : Failure;
}

int holdLock(const QString &path, const QString &kind)
{
    const QString connectionName = u"lock"_s;
    int status = Success;
    {
        QSqlDatabase db = Schema::openDirect(path, connectionName);
        QSqlQuery query(db);
        if (query.exec(kind == u"exclusive"_s ? u"BEGIN EXCLUSIVE"_s : u"BEGIN IMMEDIATE"_s)) {
            say(u"locked"_s);
            waitForLineOnInput();
            query.exec(u"ROLLBACK"_s);
        } else {
            say(u"refused "_s + query.lastError().text());
            status = Failure;
        }
    }
    Schema::closeDirect(connectionName);
    return status;
}

int writeNow(const QString &path)
{
    const QString connectionName = u"now"_s;
    QString problem;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
        db.setDatabaseName(path);
        // Qt's own default would wait five seconds for a lock; this write must not wait at all.
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        QSqlQuery query(db);
        if (!db.open())
            problem = db.lastError().text();
        for (const QString &statement :
             {u"BEGIN EXCLUSIVE"_s, u"INSERT INTO 分类名称 (名称分类) VALUES ('另一进程')"_s, u"COMMIT"_s}) {
            if (problem.isEmpty() && !query.exec(statement))
                problem = query.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
    say(problem.isEmpty() ? u"written"_s : u"busy "_s + problem);
    return problem.isEmpty() ? Success : Failure;
}

int dailyCopy(const QString &path)
{
    // An empty folder of copies makes the copy due at once.
    if (!DailyBackup::isDue(path, QDate::currentDate())) {
        say(u"not due"_s);
        return Failure;
    }
    DailyBackup backup(path);
    backup.start(QDate::currentDate());
    say(u"started"_s);
    return backup.wait() ? Success : Failure;
}

int start(const QString &folder)
{
    const MessageRoutine routine([](const QString &text, int, const QString &) {
        say(u"MESSAGE "_s + text);
        return MessageRoutine::kOkResult;
    });
    // Named as the program is, so that its data folder is the program's.
    QCoreApplication::setApplicationName(u"vantrel"_s);
    // Reached only when the library was opened: the window then closes at once.
    QTimer::singleShot(0, qApp, [] { QApplication::closeAllWindows(); });
    return runProgram(folder, routine);
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString mode = arguments.value(0);
    if (mode == u"churn"_s && arguments.size() == 4)
        return churn(arguments.at(1), arguments.at(2), arguments.at(3).toUInt());
    if (mode == u"add-snippets"_s && arguments.size() == 4)
        return addSnippets(arguments.at(1), arguments.at(2), arguments.at(3).toInt());
    if (mode == u"hold-lock"_s && arguments.size() == 3)
        return holdLock(arguments.at(1), arguments.at(2));
    if (mode == u"write-now"_s && arguments.size() == 2)
        return writeNow(arguments.at(1));
    if (mode == u"load"_s && (arguments.size() == 4 || arguments.size() == 5))
        return LoadClient(LibraryLocation::fromText(arguments.at(1), {}), arguments.at(2), arguments.value(4))
            .run(arguments.at(3).toInt());
    if (mode == u"daily-copy"_s && arguments.size() == 2)
        return dailyCopy(arguments.at(1));
    if (mode == u"start"_s && arguments.size() == 2)
        return start(arguments.at(1));
    std::fputs("usage: see the head of tests/helper/vantrel_testhelper.cpp\n", stderr);
    return BadArguments;
}
