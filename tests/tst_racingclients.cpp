#include "app/MainWindowControls.h"
#include "archive/ExportReader.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SnippetEntryControls.h"
#include "support/DialogUser.h"
#include "support/HelperProcess.h"
#include "support/MainWindowFixture.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTest>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;
namespace Entry = SnippetEntryControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// Who changes the library between the user's look and the click: another connection of this
// process, or another process.
enum class Other { Connection, Process };

// What the other hand does, and what the user then does with what the window still shows.
enum class Race {
    // Renames StaleA to StaleA2 (with its snippets) while the category manager shows StaleA marked.
    RenamedBeforeCategoryDelete,
    // The same while StaleA is picked for a rename to StaleB.
    RenamedBeforeRename,
    // Deletes the category Gone while the entry dialog lists it.
    DeletedBeforeSave,
    // Deletes the snippet 甲 and files another under its ID, as a restore of an older copy does,
    // while the tree shows 甲 current.
    IdGivenToAnotherBeforeDelete,
    // Files 甲 under Other while the tree shows it current beneath StaleA.
    MovedBeforeDelete,
};

constexpr int kSnippetsOfStaleA = 30;

ScriptedMessages::Shown error(const QString &text)
{
    return {text, MessageRoutine::kErrorStyle, u"提示"_s};
}

ScriptedMessages::Shown question(const QString &text)
{
    return {text, MessageRoutine::kQuestionStyle, u"提示"_s};
}

QString categoryDeleteQuestion(const QString &name)
{
    return u"是否要删除选中的： "_s + name +
           u" 分类？\r\n\r\n删除指定分类名称会连同删除该分类下与该分类名称相符的所有的代码！"_s;
}

} // namespace

Q_DECLARE_METATYPE(Other)
Q_DECLARE_METATYPE(Race)

// Two clients of one library racing each other: whatever the other did between the user's look and
// the click, a change acts on the rows the user saw or fails, no snippet is left under a category
// that is gone, and a deletion backup holds every row the delete took.
class TestRacingClients : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void changeActsOnlyOnTheRowsShown_data();
    void changeActsOnlyOnTheRowsShown();
    void deletionBackupHoldsWhatAnotherFiledMeanwhile_data();
    void deletionBackupHoldsWhatAnotherFiledMeanwhile();

private:
    // The other hand's statements, in one transaction of its own.
    void otherRuns(Other other, const QStringList &statements);
    // Every snippet as "name|category", sorted.
    QStringList snippetRows();
    QStringList categoryNames();
    // Snippets filed under a name that no category bears.
    int orphans();
    // Where the deletion backups of the fixture's library go.
    QString backupsFolder() const;

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestRacingClients::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
    TestLibrary &library = m_fixture->library();
    for (const QString &name : {u"StaleA"_s, u"Other"_s, u"Gone"_s})
        QVERIFY(library.addCategory(name) > 0);
    QVERIFY(library.addSnippet(u"甲"_s, u"StaleA"_s, u"code of 甲"_s) > 0);
    for (int i = 1; i < kSnippetsOfStaleA; ++i)
        QVERIFY(library.addSnippet(u"片%1"_s.arg(i, 2, 10, QChar(u'0')), u"StaleA"_s) > 0);
    QVERIFY(library.addSnippet(u"留"_s, u"Gone"_s) > 0);
}

void TestRacingClients::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

void TestRacingClients::otherRuns(Other other, const QStringList &statements)
{
    if (other == Other::Connection) {
        for (const QString &statement : statements)
            QVERIFY(m_fixture->library().exec(statement));
        return;
    }
    HelperProcess helper;
    QVERIFY(helper.start(QStringList{u"exec"_s, m_fixture->library().argument()} + statements));
    QCOMPARE(helper.nextLine(), u"done"_s);
    QVERIFY(helper.finish());
}

QStringList TestRacingClients::snippetRows()
{
    QStringList rows;
    for (const QVariantList &row : m_fixture->library().rows(u"SELECT 源码名称, 源码分类 FROM 源码数据库"_s))
        rows << row.at(0).toString() + u'|' + row.at(1).toString();
    rows.sort();
    return rows;
}

QStringList TestRacingClients::categoryNames()
{
    QStringList names;
    for (const QVariantList &row : m_fixture->library().rows(u"SELECT 名称分类 FROM 分类名称"_s))
        names << row.at(0).toString();
    names.sort();
    return names;
}

int TestRacingClients::orphans()
{
    return m_fixture->library()
        .value(u"SELECT count(*) FROM 源码数据库 WHERE 源码分类 NOT IN (SELECT 名称分类 FROM 分类名称)"_s)
        .toInt();
}

QString TestRacingClients::backupsFolder() const
{
    // A server library's backups go beside the program, here the test.
    const QString beside =
        TestLibrary::onServer() ? QCoreApplication::applicationDirPath() : m_fixture->library().folder();
    return QDir(beside).filePath(u"backups"_s);
}

void TestRacingClients::changeActsOnlyOnTheRowsShown_data()
{
    QTest::addColumn<Race>("race");
    QTest::addColumn<Other>("other");
    const QList<std::pair<const char *, Race>> races{
        {"category renamed before its delete", Race::RenamedBeforeCategoryDelete},
        {"category renamed before its rename", Race::RenamedBeforeRename},
        {"category deleted before a save into it", Race::DeletedBeforeSave},
        {"snippet ID given to another before the delete", Race::IdGivenToAnotherBeforeDelete},
        {"snippet moved before its delete", Race::MovedBeforeDelete},
    };
    for (const auto &[name, race] : races) {
        QTest::addRow("%s, another connection", name) << race << Other::Connection;
        QTest::addRow("%s, another process", name) << race << Other::Process;
    }
}

void TestRacingClients::changeActsOnlyOnTheRowsShown()
{
    QFETCH(Race, race);
    QFETCH(Other, other);
    const QStringList renameStaleA{u"UPDATE 分类名称 SET 名称分类 = 'StaleA2' WHERE 名称分类 = 'StaleA'"_s,
                                   u"UPDATE 源码数据库 SET 源码分类 = 'StaleA2' WHERE 源码分类 = 'StaleA'"_s};
    const qint64 idOf甲 =
        m_fixture->library().value(u"SELECT \"ID\" FROM 源码数据库 WHERE 源码名称 = '甲'"_s).toLongLong();
    QVERIFY(m_fixture->start());
    QStringList snippetsAfter = snippetRows();
    QStringList categoriesAfter = categoryNames();
    Messages expected;

    switch (race) {
    case Race::RenamedBeforeCategoryDelete:
    case Race::RenamedBeforeRename: {
        const bool deleting = race == Race::RenamedBeforeCategoryDelete;
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
            const int row = DialogUser::rowNamed(dialog, u"StaleA"_s);
            if (deleting) {
                DialogUser::markRow(dialog, row);
            } else {
                DialogUser::pickRow(dialog, row);
                DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"StaleB"_s);
            }
            otherRuns(other, renameStaleA);
            DialogUser::press(dialog, deleting ? Manager::kDeleteButton : Manager::kRenameButton);
        }));
        expected = deleting ? Messages{question(categoryDeleteQuestion(u"StaleA"_s)), error(u"删除失败！"_s)}
                            : Messages{question(u"确认要将：StaleA 改成：StaleB 吗？"_s), error(u"严重错误！"_s)};
        snippetsAfter.replaceInStrings(u"|StaleA"_s, u"|StaleA2"_s);
        categoriesAfter.replaceInStrings(u"StaleA"_s, u"StaleA2"_s);
        break;
    }
    case Race::DeletedBeforeSave:
        QVERIFY(m_fixture->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
            QVERIFY(DialogUser::fillInSnippet(dialog, {0, u"新"_s, u"Gone"_s, u"code"_s, {}, {}, {}, {}}));
            otherRuns(other, {u"DELETE FROM 分类名称 WHERE 名称分类 = 'Gone'"_s,
                              u"DELETE FROM 源码数据库 WHERE 源码分类 = 'Gone'"_s});
            DialogUser::press(dialog, Entry::kAddButton);
        }));
        expected = {error(u"失败"_s)};
        snippetsAfter.removeAll(u"留|Gone"_s);
        categoriesAfter.removeAll(u"Gone"_s);
        break;
    case Race::IdGivenToAnotherBeforeDelete:
    case Race::MovedBeforeDelete: {
        const int category = m_fixture->itemNamed(u"StaleA"_s);
        m_fixture->doubleClick(category);
        const int shown = m_fixture->itemNamed(u"甲"_s);
        QVERIFY(shown != TreeItemModel::kNoItem);
        m_fixture->click(shown);
        if (race == Race::MovedBeforeDelete) {
            otherRuns(other, {u"UPDATE 源码数据库 SET 源码分类 = 'Other' WHERE 源码名称 = '甲'"_s});
            snippetsAfter.replaceInStrings(u"甲|StaleA"_s, u"甲|Other"_s);
        } else {
            otherRuns(other, {u"DELETE FROM 源码数据库 WHERE 源码名称 = '甲'"_s,
                              u"INSERT INTO 源码数据库 (\"ID\", 源码名称, 源码分类, 代码区域, \"引用Api\", 引用数据, "
                              u"引用常量, 源码备注) VALUES (%1, '乙', 'StaleA', '', '', '', '', '')"_s.arg(idOf甲)});
            snippetsAfter.replaceInStrings(u"甲|StaleA"_s, u"乙|StaleA"_s);
            snippetsAfter.sort();
        }
        m_fixture->messages().takeShown();
        m_fixture->messages().answerNext(MessageRoutine::kYesResult);
        m_fixture->control<QPushButton>(Main::kDeleteSnippetButton)->click();
        expected = {question(u"是否要删除选中的： 甲 ？"_s), error(u"删除失败！"_s)};
        break;
    }
    }

    QCOMPARE(m_fixture->messages().shown(), expected);
    QCOMPARE(categoryNames(), categoriesAfter);
    QCOMPARE(snippetRows(), snippetsAfter);
    QCOMPARE(orphans(), 0);
}

void TestRacingClients::deletionBackupHoldsWhatAnotherFiledMeanwhile_data()
{
    QTest::addColumn<int>("holdMs");
    // The other client's transaction is still open at the click and commits while the delete waits
    // for it, well within the lock wait.
    QTest::newRow("filed while the delete waits") << 400;
}

void TestRacingClients::deletionBackupHoldsWhatAnotherFiledMeanwhile()
{
    QFETCH(int, holdMs);
    const qint64 staleA =
        m_fixture->library().value(u"SELECT \"ID\" FROM 分类名称 WHERE 名称分类 = 'StaleA'"_s).toLongLong();
    const QStringList pattern{u"deleted-* category %1 StaleA*"_s.arg(staleA)};
    // A server library's backups lie beside the test, where an earlier run may have left one.
    for (const QString &old : QDir(backupsFolder()).entryList(pattern, QDir::Files))
        QVERIFY(QFile::remove(QDir(backupsFolder()).filePath(old)));
    QVERIFY(m_fixture->start());
    const QStringList before = snippetRows();

    HelperProcess other;
    QVERIFY(other.start(
        {u"file-held"_s, m_fixture->library().argument(), u"StaleA"_s, u"迟到"_s, QString::number(holdMs)}));
    QCOMPARE(other.nextLine(), u"holding"_s);
    m_fixture->messages().answerNext(MessageRoutine::kYesResult);
    QVERIFY(m_fixture->whileDialogOpen(Main::kCategoryManagerButton, [&](QDialog *dialog) {
        DialogUser::markRow(dialog, DialogUser::rowNamed(dialog, u"StaleA"_s));
        DialogUser::press(dialog, Manager::kDeleteButton);
    }));
    QCOMPARE(other.nextLine(), u"committed"_s);
    QVERIFY(other.finish());
    QCOMPARE(m_fixture->messages().shown(), Messages{question(categoryDeleteQuestion(u"StaleA"_s))});

    // Whatever the delete took is in its backup, the late snippet included.
    QSet<QString> deleted;
    for (const QString &row : before + QStringList{u"迟到|StaleA"_s}) {
        if (!snippetRows().contains(row))
            deleted.insert(row);
    }
    QCOMPARE(deleted.size(), kSnippetsOfStaleA + 1);
    QCOMPARE(orphans(), 0);

    const QStringList backups = QDir(backupsFolder()).entryList(pattern, QDir::Files);
    QCOMPARE(backups.size(), 1);
    QFile file(QDir(backupsFolder()).filePath(backups.constFirst()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    ExportReader reader(file);
    ExportReader::Entry entry;
    QSet<QString> saved;
    ExportReader::Result result;
    while ((result = reader.next(&entry)) == ExportReader::Result::Entry) {
        if (const auto *snippet = std::get_if<StoredSnippet>(&entry))
            saved.insert(QString::fromUtf8(snippet->name()) + u'|' + QString::fromUtf8(snippet->category()));
    }
    QCOMPARE(result, ExportReader::Result::End);
    file.close();
    QVERIFY(file.remove());
    QCOMPARE(saved, deleted);
}

QTEST_MAIN(TestRacingClients)
#include "tst_racingclients.moc"
