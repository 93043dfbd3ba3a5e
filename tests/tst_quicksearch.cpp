/*
 * Opens the quick search box on a real main window, types into it key by key and compares the hits
 * it lists with those each test spells out. The tests mostly fill the fixture's library first,
 * then call open, which starts the program when it is not running, then type or retype, then
 * listed. Many search once more after waitForIndex, so that a plain scan and a search through the
 * index have to give the same list. One flag, m_started, ties open and endProgram together, so a
 * test that starts the program by hand sets it itself. The same tests serve a library file and a
 * server library, and those that fit only one of them skip on the other.
 */
#include "app/MainWindowControls.h"
#include "ui/MessageRoutine.h"
#include "browser/OutputBox.h"
#include "browser/QuickSearchBox.h"
#include "db/QuickSearch.h"
#include "browser/QuickSearchHits.h"
#include "db/QuickSearchIndex.h"
#include "db/Statements.h"
#include "dialogs/CategoryManagerControls.h"
#include "dialogs/SnippetEntryControls.h"
#include "support/DialogUser.h"
#include "support/LibraryWarnings.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
namespace Entry = SnippetEntryControls;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

// One hit as the list shows it: the snippet's name and the field that matched.
struct ListedHit {
    QString name;
    QString field;
    // QCOMPARE on two lists of hits needs this; both the name and the field have to agree, so a
    // snippet found through the wrong field fails the test.
    bool operator==(const ListedHit &) const = default;
};
Q_DECLARE_METATYPE(ListedHit)
using ListedHits = QList<ListedHit>;
Q_DECLARE_METATYPE(ListedHits)

namespace QTest {
// QCOMPARE prints hits through this specialization when two lists differ, as "name @ field".
template <>
char *toString(const ListedHit &hit)
{
    // Qt Test frees the returned string with delete[], so it has to come from qstrdup, which also
    // copies the bytes before the temporary QByteArray is gone at the end of the statement.
    return qstrdup((hit.name + u" @ "_s + hit.field).toUtf8().constData());
}
} // namespace QTest

// The quick search, opened with Ctrl+K or Ctrl+P on a real main window and typed into key by key:
// what it finds in each field, how it folds case, the order of its hits, a keystroke during a long
// search, Enter, and hits that stay exact while another connection changes the library and when
// its index is deleted. With a server library the same, through the trigram index that the companion
// tool makes.
class TestQuickSearch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void opensOnBothShortcutsAndEscGivesFocusBack();
    void clickElsewhereClosesTheBox();
    void findsWordsInEveryField_data();
    void findsWordsInEveryField();
    void hitsComeByFieldThenName();
    void enterShowsTheHitWithTheWordSelected_data();
    void enterShowsTheHitWithTheWordSelected();
    void keysAndTheMouseChooseAmongTheHits();
    void keystrokeDuringALongSearchDropsIt();
    void staysExactWhileAnotherConnectionChangesRows();
    void ownChangesKeepTheIndex_data();
    void ownChangesKeepTheIndex();
    void anotherCommitBesideOwnChangesIsNotMissed();
    void ownChangesKeepTheIndexForTheNextSession();
    void deletedIndexIsBuiltAgainWithTheSameHits();
    void libraryStaysAnOrdinaryFile_data();
    void libraryStaysAnOrdinaryFile();
    void indexOfAnEarlierSessionOnlyForTheSameState_data();
    void indexOfAnEarlierSessionOnlyForTheSameState();
    void theToolListsWhatTheBoxLists_data();
    void theToolListsWhatTheBoxLists();
    void foldingPartnersAreNeverLost_data();
    void foldingPartnersAreNeverLost();
    void toolMakesTheTrigramIndex_data();
    void toolMakesTheTrigramIndex();
    void trigramIndexRefusedToARoleWithoutTheRight();
    void lostServerSessionIsToldAndThenConnectedAgain();

private:
    QuickSearchBox *box() const;
    void open(Qt::Key key = Qt::Key_K);
    // Types text into the box key by key, as a user does, and waits for the last search to end.
    void type(const QString &text);
    // Empties the line edit before typing, so the search is for text alone and the same word can
    // be searched a second time, for instance before and after the index is ready.
    void retype(const QString &text);
    // The keys alone, without waiting.
    void typeKeys(const QString &text);
    // The rows the list's model holds now, in their order; while the box has more hits to fetch,
    // these are only the first of them.
    ListedHits listed() const;
    void waitForIndex();
    // When the index file now in place was written.
    QDateTime indexWritten() const;
    // Searches once for word, waits for the index and closes the box, so that the window is free.
    void searchUntilIndexed(const QString &word);
    // Saves a new snippet of category 类 through the window's entry dialog; whileOpen runs before
    // the dialog is filled in.
    void saveThroughTheWindow(const QString &name, const QString &code, const std::function<void()> &whileOpen = {});
    // Closes the box and ends the program, as the user does; the library and the index stay.
    void endProgram();
    // Runs the companion tool; its exit status, with what it wrote to its error stream in *errors.
    int runTool(const QStringList &arguments, QString *errors = nullptr);

    // A new fixture for each test, with its own library and window. Pointers into the window, such
    // as the box or its list, hold only until endProgram or cleanup.
    std::unique_ptr<MainWindowFixture> m_program;
    // Watches the hit list's model for the rest of a session and reports a broken model as a test
    // failure. The model goes with the window, so the tester is reset before the window is
    // destroyed.
    std::unique_ptr<QAbstractItemModelTester> m_modelTester;
    // Whether the program is running, as open sees it. A test that calls start itself and then
    // open has to set this, or open would start the program a second time.
    bool m_started = false;
};

// Qt Test runs this before each test function and again before each of its data rows, so no row
// sees what an earlier one wrote to its library.
void TestQuickSearch::init()
{
    m_program = std::make_unique<MainWindowFixture>();
    m_started = false;
    TestLibrary &library = m_program->library();
    QVERIFY(library.isValid());
    if (TestLibrary::onServer()) {
        // The trigram index, as the tool makes it, and every session of the program made to use it
        // wherever it can: a table of a few rows would otherwise always be scanned.
        for (const QString &statement : Statements::createServerQuickSearchIndex())
            QVERIFY(library.exec(statement));
        // ALTER DATABASE takes a name and no expression, so the name is read first and quoted. The
        // setting reaches sessions that begin later, which is why it has to be made before the
        // program starts; the session that makes it keeps its old value.
        const QString database = library.value(u"SELECT current_database()"_s).toString();
        QVERIFY(library.exec(u"ALTER DATABASE \""_s + database + u"\" SET enable_seqscan = off"_s));
    }
}

// The tester goes first because the model it watches goes with the window. The check for visible
// windows comes last, when the program's own are gone and only one left behind can still show.
void TestQuickSearch::cleanup()
{
    m_modelTester.reset();
    m_program.reset();
    verifyNoVisibleWindow();
}

// Looks the box up by its object name on each call and keeps no pointer, because endProgram
// destroys the window and the next start brings another. The result is null while the window has
// no such child; open checks for that.
QuickSearchBox *TestQuickSearch::box() const
{
    return m_program->window().findChild<QuickSearchBox *>(u"快速搜索"_s);
}

// Starts the program on the first call of a session only, so a test can fill the library
// beforehand and open the box as often as it likes afterwards. If the start fails, QVERIFY returns
// from here and m_started stays false.
void TestQuickSearch::open(Qt::Key key)
{
    if (!m_started)
        QVERIFY(m_program->start());
    m_started = true;
    // As the user's click on it does once a dialog has closed.
    QApplication::setActiveWindow(&m_program->window());
    QTest::keyClick(&m_program->window(), key, Qt::ControlModifier);
    QVERIFY(box());
    QTRY_VERIFY_WITH_TIMEOUT(box()->isVisible(), kPatienceMs);
    // One tester per session: a later open finds it in place, while endProgram drops it so that
    // the next open attaches a new one to the new window's model.
    if (!m_modelTester)
        m_modelTester = std::make_unique<QAbstractItemModelTester>(box()->hitList()->model());
}

void TestQuickSearch::type(const QString &text)
{
    typeKeys(text);
    // Without this wait, listed could read the rows of a search still under way.
    QTRY_VERIFY_WITH_TIMEOUT(!box()->isSearching(), kPatienceMs);
}

void TestQuickSearch::typeKeys(const QString &text)
{
    DialogUser::type(box()->lineEdit(), text);
}

void TestQuickSearch::retype(const QString &text)
{
    box()->lineEdit()->clear();
    type(text);
}

ListedHits TestQuickSearch::listed() const
{
    ListedHits hits;
    const QAbstractItemModel *model = box()->hitList()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        hits.append({index.data().toString(), index.data(QuickSearchHits::FieldNameRole).toString()});
    }
    return hits;
}

// Needs a running program, since it looks the search object up in the window. With a server it
// returns at once, and a retype that follows merely repeats the search.
void TestQuickSearch::waitForIndex()
{
    // A server's index is the server's to keep up to date.
    if (TestLibrary::onServer())
        return;
    const auto *search = m_program->window().findChild<QuickSearch *>();
    QVERIFY(search);
    QTRY_VERIFY_WITH_TIMEOUT(search->indexInUse(), kPatienceMs);
}

// Read before and after a change, equal times show that the index file was not written again in
// between.
QDateTime TestQuickSearch::indexWritten() const
{
    return QFileInfo(QuickSearchIndex::pathFor(m_program->library().path())).lastModified();
}

void TestQuickSearch::searchUntilIndexed(const QString &word)
{
    open();
    type(word);
    waitForIndex();
    QTest::keyClick(box()->lineEdit(), Qt::Key_Escape);
}

void TestQuickSearch::saveThroughTheWindow(const QString &name, const QString &code,
                                           const std::function<void()> &whileOpen)
{
    // The lambda runs while the entry dialog is open, so whatever whileOpen commits comes before
    // the program's own save, which the press of the add button sets off.
    QVERIFY(m_program->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
        if (whileOpen)
            whileOpen();
        QVERIFY(DialogUser::fillInSnippet(dialog, {0, name, u"类"_s, code, {}, {}, {}, {}}));
        DialogUser::press(dialog, Entry::kAddButton);
    }));
}

// Needs a box, so call it after open. The order matters: Escape closes the box, the tester lets go
// of the model, and only then is the window destroyed; clearing m_started makes the next open
// start the program again.
void TestQuickSearch::endProgram()
{
    QTest::keyClick(box()->lineEdit(), Qt::Key_Escape);
    m_modelTester.reset();
    m_program->destroyWindow();
    m_started = false;
}

// Gives -1 for a tool that did not start, ran longer than 60 seconds or crashed, so that none of
// these can pass for an exit status the tests expect. In the first two cases *errors is left as it
// was.
int TestQuickSearch::runTool(const QStringList &arguments, QString *errors)
{
    QProcess tool;
    tool.start(QString::fromUtf8(VANTREL_DB_TOOL), arguments);
    if (!tool.waitForFinished(60000))
        return -1;
    if (errors)
        *errors = QString::fromUtf8(tool.readAllStandardError());
    // exitCode means something only after a normal exit, so a crash is told apart first.
    return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}

void TestQuickSearch::opensOnBothShortcutsAndEscGivesFocusBack()
{
    m_program->library().addCategory(u"网络"_s);
    m_program->library().addSnippet(u"读取端口"_s, u"网络"_s, u"Socket"_s);
    QVERIFY(m_program->start());
    m_started = true;
    // Gives the focus a known place to start from; after Escape it has to be back here, not merely
    // somewhere in the window.
    m_program->tree()->setFocus();
    for (const Qt::Key key : {Qt::Key_K, Qt::Key_P}) {
        open(key);
        QCOMPARE(QApplication::focusWidget(), box()->lineEdit());
        QVERIFY(!box()->accessibleName().isEmpty());
        QVERIFY(!box()->lineEdit()->accessibleName().isEmpty());
        QVERIFY(!box()->hitList()->accessibleName().isEmpty());
        // The second round types the same word into the same box and expects the same hit, so text
        // from the first round must not stay in front of it: "socksock" occurs nowhere.
        type(u"sock"_s);
        QCOMPARE(listed(), (ListedHits{{u"读取端口"_s, u"子程序代码"_s}}));
        QTest::keyClick(box()->lineEdit(), Qt::Key_Escape);
        QVERIFY(!box()->isVisible());
        QCOMPARE(QApplication::focusWidget(), m_program->tree());
    }
}

void TestQuickSearch::clickElsewhereClosesTheBox()
{
    m_program->library().addCategory(u"网络"_s);
    m_program->library().addSnippet(u"读取端口"_s, u"网络"_s, u"Socket"_s);
    open();
    type(u"sock"_s);
    // Inside the box, beside its controls: it stays, and so does the focus.
    QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(2, 2));
    QVERIFY(box()->isVisible());
    QCOMPARE(QApplication::focusWidget(), box()->lineEdit());

    // On a control that takes the focus: the box closes and the focus stays there.
    QTest::mouseClick(m_program->tree()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!box()->isVisible());
    QCOMPARE(QApplication::focusWidget(), m_program->tree());

    // On one that takes none: the box closes all the same.
    open();
    // The box keeps its last text across a close by a click.
    QCOMPARE(box()->lineEdit()->text(), u"sock"_s);
    QWidget *surface = &m_program->window();
    QPoint bare;
    // Looks for a spot where the window itself lies bare, from the bottom row upwards in steps of
    // 4 pixels, since a click on a child would test that child instead. A null QPoint means "not
    // found yet"; as x starts at 1 and y stays above 0, a spot that is found can't be (0, 0) and
    // be mistaken for it.
    for (int y = surface->height() - 1; y > 0 && bare.isNull(); y -= 4) {
        for (int x = 1; x < surface->width() && bare.isNull(); x += 4) {
            if (!surface->childAt(x, y))
                bare = QPoint(x, y);
        }
    }
    // Fails here, with a clear cause, if the children cover every spot tried.
    QVERIFY(!bare.isNull());
    QTest::mouseClick(surface, Qt::LeftButton, {}, bare);
    QVERIFY(!box()->isVisible());

    // Tab leaves it too.
    open();
    QTest::keyClick(box()->lineEdit(), Qt::Key_Tab);
    QVERIFY(!box()->isVisible());
}

// The rows count on the exact texts that findsWordsInEveryField adds. Hits in the name come first,
// then those in the category, then the remaining fields together by snippet name.
void TestQuickSearch::findsWordsInEveryField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<ListedHits>("hits");
    const QString code = u"子程序代码"_s;
    QTest::newRow("name") << u"alpha"_s << ListedHits{{u"Alpha打开"_s, u"名称"_s}};
    QTest::newRow("category") << u"工具箱"_s << ListedHits{{u"Alpha打开"_s, u"分类"_s}, {u"Beta"_s, u"分类"_s}};
    QTest::newRow("code") << u"createfilew"_s << ListedHits{{u"Alpha打开"_s, code}};
    QTest::newRow("dll declarations") << u"kernel32"_s << ListedHits{{u"Beta"_s, u"Dll声明"_s}};
    QTest::newRow("data types") << u"RECT结构"_s << ListedHits{{u"Gamma"_s, u"数据类型"_s}};
    QTest::newRow("constants") << u"MAX_PATH"_s << ListedHits{{u"Gamma"_s, u"常量"_s}};
    QTest::newRow("notes") << u"备忘"_s << ListedHits{{u"Beta"_s, u"备注"_s}};
    // The blanks before, between and after the words count for nothing. One word is in Alpha打开's
    // name and the other in its code; the snippet is listed once, under the name.
    QTest::newRow("words across fields") << u"  alpha   CreateFile "_s << ListedHits{{u"Alpha打开"_s, u"名称"_s}};
    // Alpha打开 has the first word and Beta the second, but no snippet has both, so nothing is
    // listed.
    QTest::newRow("every word must occur") << u"alpha kernel32"_s << ListedHits{};
    QTest::newRow("a word in two snippets") << u"句柄"_s << ListedHits{{u"Beta"_s, code}, {u"Gamma"_s, code}};
    QTest::newRow("percent and underscore are plain") << u"50%_"_s << ListedHits{{u"Delta"_s, code}};
    // Delta's code has "50%_off". Read as a LIKE pattern, "5%" would match it; as plain text it
    // occurs nowhere.
    QTest::newRow("percent matches no other character") << u"5%"_s << ListedHits{};
    // Delta's code ends in "abc", which the pattern "a_c" would match and the plain text does not.
    QTest::newRow("underscore matches no other character") << u"a_c"_s << ListedHits{};
    QTest::newRow("asterisk is plain") << u"*.txt"_s << ListedHits{{u"Delta"_s, u"备注"_s}};
    QTest::newRow("quotes") << u"\"it's\""_s << ListedHits{{u"Delta"_s, u"常量"_s}};
    QTest::newRow("ASCII case folded") << u"SOCKET"_s << ListedHits{{u"Epsilon"_s, code}};
    // Epsilon's note is written with U+212A, the Kelvin sign, which case folding turns into an
    // ordinary k.
    QTest::newRow("Kelvin sign is k") << u"kelvin"_s << ListedHits{{u"Epsilon"_s, u"备注"_s}};
    QTest::newRow("Greek folded") << u"ΣΟΦΊΑ"_s << ListedHits{{u"Epsilon"_s, u"数据类型"_s}};
    // Epsilon has "Straße" in its notes and Eta "STRASSE" in its declarations. Both fold to
    // "strasse", so each of the three spellings below has to find both.
    const ListedHits sharpS{{u"Epsilon"_s, u"备注"_s}, {u"Eta"_s, u"Dll声明"_s}};
    QTest::newRow("ss finds sharp s") << u"strasse"_s << sharpS;
    QTest::newRow("sharp s finds ss") << u"Straße"_s << sharpS;
    QTest::newRow("capital sharp s") << u"STRAẞE"_s << sharpS;
    // "Straße" folds to "strasse", where "stras" would end between the two letters that came from
    // one ß. Such half a character is no hit, so only Eta's "STRASSE" remains.
    QTest::newRow("a lone s does not split sharp s") << u"stras"_s << ListedHits{{u"Eta"_s, u"Dll声明"_s}};
    // Alpha打开 has the letters f and i in "CreateFileW", Eta the single character U+FB01 in front
    // of "le"; folding makes "file" of both.
    QTest::newRow("fi finds the ligature") << u"FILE"_s << ListedHits{{u"Alpha打开"_s, code}, {u"Eta"_s, code}};
    QTest::newRow("the ligature finds fi") << u"ﬁle"_s << ListedHits{{u"Alpha打开"_s, code}, {u"Eta"_s, code}};
    // Eta's constants hold U+1FB3, one character that folds into alpha and iota.
    QTest::newRow("Greek ligature") << u"ΑΙ"_s << ListedHits{{u"Eta"_s, u"常量"_s}};
    QTest::newRow("Armenian ligature") << u"ԵՒ"_s << ListedHits{{u"Eta"_s, u"数据类型"_s}};
    // The note holds U+10428, the small partner of the capital typed here. Both are surrogate
    // pairs in a QString, so folding has to go by code point and not by QChar.
    QTest::newRow("astral letters folded") << u"\U00010400"_s << ListedHits{{u"Zeta"_s, u"备注"_s}};
    QTest::newRow("astral symbol") << u"😀"_s << ListedHits{{u"Zeta"_s, code}};
    // One character makes no trigram, yet the hits have to be the same when the index is in use.
    QTest::newRow("one character") << u"箱"_s << ListedHits{{u"Alpha打开"_s, u"分类"_s}, {u"Beta"_s, u"分类"_s}};
    QTest::newRow("nothing") << u"无此内容"_s << ListedHits{};
}

void TestQuickSearch::findsWordsInEveryField()
{
    QFETCH(QString, typed);
    QFETCH(ListedHits, hits);
    // Each text is there for certain rows of the data function. A word added to one snippet may
    // turn up in the hits of another row: a further "file" anywhere, for example, would break both
    // ligature rows.
    TestLibrary &library = m_program->library();
    library.addCategory(u"工具箱"_s);
    library.addCategory(u"杂项"_s);
    library.addSnippet(u"Alpha打开"_s, u"工具箱"_s, u"h = CreateFileW(path)"_s);
    library.addSnippet(u"Beta"_s, u"工具箱"_s, u"关闭句柄"_s, u"Declare Function CloseHandle Lib \"kernel32\""_s, {},
                       {}, u"第一行\r\n备忘：用完即关"_s);
    library.addSnippet(u"Gamma"_s, u"杂项"_s, u"取窗口句柄"_s, {}, u"Type RECT结构"_s, u"MAX_PATH = 260"_s);
    library.addSnippet(u"Delta"_s, u"杂项"_s, u"折扣 50%_off, abc"_s, {}, {}, u"Const Q = \"it's\""_s, u"匹配 *.txt"_s);
    library.addSnippet(u"Epsilon"_s, u"杂项"_s, u"Dim s As Socket"_s, {}, u"σοφία"_s, {},
                       u"温度 \u212Aelvin, Straße"_s);
    library.addSnippet(u"Zeta"_s, u"杂项"_s, u"表情 😀"_s, {}, {}, {}, u"Deseret \U00010428"_s);
    library.addSnippet(u"Eta"_s, u"杂项"_s, u"Open \uFB01le"_s, u"STRASSE"_s, u"\u0587"_s, u"\u1FB3 tail"_s);
    open();
    type(typed);
    QCOMPARE(listed(), hits);
    // The same once the index narrows the candidates down.
    waitForIndex();
    retype(typed);
    QCOMPARE(listed(), hits);
}

void TestQuickSearch::hitsComeByFieldThenName()
{
    TestLibrary &library = m_program->library();
    library.addCategory(u"Key工具"_s);
    library.addCategory(u"其他"_s);
    // Names in the tree's order: pinyin, letters regardless of case.
    library.addSnippet(u"转换"_s, u"其他"_s, u"key"_s);
    library.addSnippet(u"按键"_s, u"其他"_s, {}, {}, {}, {}, u"hotKEY"_s);
    // The snippets go in out of order on purpose, zKey before aKey and b before a, so a list in
    // the order of insertion would fail.
    library.addSnippet(u"zKey"_s, u"其他"_s);
    library.addSnippet(u"b"_s, u"Key工具"_s);
    library.addSnippet(u"aKey"_s, u"其他"_s);
    // Matches in its category and in its code as well, and has to be listed once only, under the
    // category, which ranks higher.
    library.addSnippet(u"a"_s, u"Key工具"_s, u"key"_s);
    library.addSnippet(u"无关"_s, u"其他"_s, u"nothing"_s);
    open();
    type(u"key"_s);
    // Two names, then two categories, then the rest. In that last group the name decides and not
    // the field: 按键 (an) matches in its notes and 转换 (zhuan) in its code, and they stand in pinyin
    // order.
    QCOMPARE(listed(), (ListedHits{{u"aKey"_s, u"名称"_s},
                                   {u"zKey"_s, u"名称"_s},
                                   {u"a"_s, u"分类"_s},
                                   {u"b"_s, u"分类"_s},
                                   {u"按键"_s, u"备注"_s},
                                   {u"转换"_s, u"子程序代码"_s}}));
}

void TestQuickSearch::enterShowsTheHitWithTheWordSelected_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("radio");
    QTest::addColumn<QString>("selected");
    QTest::newRow("code") << u"writefile"_s << Main::kCodeRadio << u"WriteFile"_s;
    // The stored text has this word at offset 14, after two lines of 5 characters and a CR LF
    // each. A text document counts each line break as one character and has it at 12, so the
    // offset can't be used as it is.
    QTest::newRow("constants, after CR LF lines") << u"ERROR_"_s << Main::kConstantsRadio << u"ERROR_"_s;
    // In the note 提示 stands before zz9. The selection goes to the word that comes first in the
    // text, not to the one typed first.
    QTest::newRow("notes, second word first") << u"zz9 提示"_s << Main::kNotesRadio << u"提示"_s;
    // Five letters typed, four characters selected: the length of the selection has to come from
    // the stored text, not from the typed word. The ligature row below does the same with three
    // letters and two characters.
    QTest::newRow("notes, a letter folded into two") << u"MASSE"_s << Main::kNotesRadio << u"Maße"_s;
    QTest::newRow("notes, a ligature") << u"FIX"_s << Main::kNotesRadio << u"\uFB01x"_s;
    // A name is not part of any view's text, so there is nothing to select, and the code view is
    // shown.
    QTest::newRow("name: the code view, nothing selected") << u"目标"_s << Main::kCodeRadio << QString();
}

void TestQuickSearch::enterShowsTheHitWithTheWordSelected()
{
    QFETCH(QString, typed);
    QFETCH(QString, radio);
    QFETCH(QString, selected);
    TestLibrary &library = m_program->library();
    library.addCategory(u"第一类"_s);
    library.addCategory(u"文件"_s);
    library.addSnippet(u"别的"_s, u"第一类"_s);
    QString code;
    // Four hundred lines in front of the word push it far below what the output box shows at
    // first, so that the check of the caret's position at the end means something.
    for (int line = 0; line < 400; ++line)
        code += u"行 %1\r\n"_s.arg(line);
    code += u"调用 WriteFile(h)\r\n"_s;
    const int id = library.addSnippet(u"目标"_s, u"文件"_s, code, {}, {}, u"A = 1\r\nB = 2\r\nERROR_SUCCESS = 0"_s,
                                      u"注：前面的提示 zz9，Maße \uFB01x"_s);
    library.addSnippet(u"另一个"_s, u"文件"_s);
    open();
    type(typed);
    QCOMPARE(box()->hitList()->model()->rowCount(), 1);
    // The hit's line marks the very characters that will be selected.
    const QModelIndex hit = box()->hitList()->model()->index(0, 0);
    // The mark's start and length count characters of the context as stored, so for "MASSE" they
    // have to cut out the four of "Maße".
    if (!selected.isEmpty())
        QCOMPARE(hit.data(QuickSearchHits::ContextRole)
                     .toString()
                     .mid(hit.data(QuickSearchHits::MarkStartRole).toInt(),
                          hit.data(QuickSearchHits::MarkLengthRole).toInt()),
                 selected);
    QTest::keyClick(box()->lineEdit(), Qt::Key_Return);
    QVERIFY(!box()->isVisible());

    TreeItemModel &items = m_program->items();
    const int current = items.itemAt(m_program->tree()->currentIndex());
    // The tree has to stand on the very snippet added above. Its parent has to be 文件, the second
    // category, and be expanded, which rules out a tree left at its first entry.
    QCOMPARE(items.ItemValue(current), qint64(id));
    QCOMPARE(items.ItemText(items.itemParent(current)), u"文件"_s);
    QVERIFY(m_program->tree()->isExpanded(items.indexOfItem(items.itemParent(current))));
    QVERIFY(m_program->control<QRadioButton>(radio)->isChecked());
    auto *output = m_program->control<OutputBox>(Main::kOutputBox);
    // For the hit in the name both sides are empty: QString compares a null and an empty string as
    // equal.
    QCOMPARE(output->textCursor().selectedText(), selected);
    if (!selected.isEmpty()) {
        // Scrolled to it: the caret is inside the box's visible area.
        QVERIFY(output->viewport()->rect().contains(output->cursorRect().center()));
    }
}

// Up and Down move one hit, PageUp and PageDown a screenful, never past either end; Enter shows the
// hit the keys came to, and a click shows the hit clicked.
void TestQuickSearch::keysAndTheMouseChooseAmongTheHits()
{
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    // Fourteen hits fit the steps below: a page moves 9 rows, so PageDown goes from 2 to 11, the
    // next would reach 20 and stops at 13, and PageUp goes from 13 back to 4, which is kHits - 10.
    constexpr int kHits = 14;
    // Two digits with a leading zero keep the names in the order of their numbers; otherwise 片段10
    // could sort ahead of 片段2.
    for (int i = 0; i < kHits; ++i)
        library.addSnippet(u"片段%1"_s.arg(i, 2, 10, QChar(u'0')), u"类"_s);
    const auto shownInTheTree = [this] {
        TreeItemModel &items = m_program->items();
        return items.ItemText(items.itemAt(m_program->tree()->currentIndex()));
    };
    open();
    type(u"片段"_s);
    QListView *list = box()->hitList();
    QCOMPARE(list->model()->rowCount(), kHits);
    const auto nameAt = [list](int row) { return list->model()->index(row, 0).data().toString(); };
    const auto press = [this](Qt::Key key) { QTest::keyClick(box()->lineEdit(), key); };
    QCOMPARE(list->currentIndex().row(), 0);
    press(Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 0);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    press(Qt::Key_Up);
    QCOMPARE(list->currentIndex().row(), 2);
    press(Qt::Key_PageDown);
    QCOMPARE(list->currentIndex().row(), 11);
    press(Qt::Key_PageDown);
    QCOMPARE(list->currentIndex().row(), kHits - 1);
    press(Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), kHits - 1);
    press(Qt::Key_PageUp);
    QCOMPARE(list->currentIndex().row(), kHits - 10);
    // Read before Enter, while the list still holds the hits.
    const QString chosen = nameAt(kHits - 10);
    press(Qt::Key_Return);
    QVERIFY(!box()->isVisible());
    QCOMPARE(shownInTheTree(), chosen);

    open();
    type(u"片段"_s);
    list = box()->hitList();
    const QModelIndex clicked = list->model()->index(5, 0);
    const QString clickedName = clicked.data().toString();
    // If row 5 had the name that Enter already showed, the tree would pass the last check without
    // the click having done anything.
    QVERIFY(clickedName != chosen);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(clicked).center());
    QVERIFY(!box()->isVisible());
    QCOMPARE(shownInTheTree(), clickedName);
}

void TestQuickSearch::keystrokeDuringALongSearchDropsIt()
{
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    // Many snippets whose texts all have to be read: no index yet, and a word of two letters.
    const QString longCode = QString(u"x"_s).repeated(20000);
    // One transaction for all the rows; otherwise each insert would be a commit of its own and the
    // test would spend its time on those.
    QVERIFY(library.exec(u"BEGIN"_s));
    // Odd numbers end in "ab" and even ones in "ac", so "a" matches all 3000 snippets and "ab"
    // exactly 1500. The x's in front match neither.
    for (int i = 0; i < 3000; ++i)
        library.addSnippet(u"片段%1"_s.arg(i, 4, 10, QChar(u'0')), u"类"_s, longCode + (i % 2 ? u"ab"_s : u"ac"_s));
    QVERIFY(library.exec(u"COMMIT"_s));
    if (!TestLibrary::onServer())
        QFile::remove(QuickSearchIndex::pathFor(library.path()));
    open();
    // Every hit the list ever shows contains what stands in the line edit at that moment.
    QStringList wrong;
    connect(box()->hitList()->model(), &QAbstractItemModel::rowsInserted, this,
            [this, &wrong](const QModelIndex &, int first, int last) {
                const QString typed = box()->lineEdit()->text();
                for (int row = first; row <= last; ++row) {
                    const QModelIndex index = box()->hitList()->model()->index(row, 0);
                    // The line edit is read at the moment the rows arrive. A late row of the
                    // search for "a" that ends in "ac" would come in while "ab" stands there, and
                    // be recorded. Case is ignored as the search ignores it.
                    if (!index.data(QuickSearchHits::ContextRole).toString().contains(typed, Qt::CaseInsensitive))
                        wrong << typed + u" → "_s + index.data().toString();
                }
            });
    typeKeys(u"a"_s);
    // The second key has to fall into a search that has shown hits and still has more to give;
    // hence the wait for the first row and the check that follows.
    QTRY_VERIFY_WITH_TIMEOUT(box()->hitList()->model()->rowCount() > 0, kPatienceMs);
    QVERIFY(box()->hasMoreHits());
    // Only the keys are sent: type would wait for a search to end, and the check is about rows
    // that arrive in the meantime.
    typeKeys(u"b"_s);
    // The rest arrive as the user scrolls down.
    QListView *list = box()->hitList();
    // Hits come in portions. Each round lets the portion under way end and then scrolls to the
    // bottom, which asks for the next, until the box has no more.
    while (box()->hasMoreHits()) {
        QTRY_VERIFY_WITH_TIMEOUT(!box()->isSearching(), kPatienceMs);
        list->scrollToBottom();
    }
    QCOMPARE(list->model()->rowCount(), 1500);
    QCOMPARE(wrong, QStringList());
}

void TestQuickSearch::staysExactWhileAnotherConnectionChangesRows()
{
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    const int changed = library.addSnippet(u"二"_s, u"类"_s, u"needle"_s);
    const int deleted = library.addSnippet(u"三"_s, u"类"_s, {}, {}, {}, {}, u"needle"_s);
    library.addSnippet(u"四"_s, u"类"_s, u"haystack"_s);
    open();
    type(u"needle"_s);
    waitForIndex();
    // Searched again now that the index is in use, so that the changes below meet a search that
    // relies on it.
    retype(u"needle"_s);
    QCOMPARE(listed().size(), 3);

    // Another program, behind the window's back.
    QVERIFY(library.exec(u"INSERT INTO 源码数据库(源码名称, 源码分类, 代码区域) VALUES ('五', '类', 'a needle')"_s));
    // The quotes around ID are for PostgreSQL, which folds an unquoted name to lower case and
    // would look for a column called id.
    QVERIFY(library.exec(u"UPDATE 源码数据库 SET 代码区域 = 'thread' WHERE \"ID\" = :id"_s, {{u":id"_s, changed}}));
    QVERIFY(library.exec(u"DELETE FROM 源码数据库 WHERE \"ID\" = :id"_s, {{u":id"_s, deleted}}));
    QVERIFY(library.exec(u"UPDATE 源码数据库 SET 源码备注 = 'NEEDLE' WHERE 源码名称 = '四'"_s));
    retype(u"needle"_s);
    // 二 lost the word and 三 is gone, while 四 gained it in its notes and 五 is new. Notes and code
    // rank alike, so pinyin alone orders them: si, wu, yi.
    QCOMPARE(listed(), (ListedHits{{u"四"_s, u"备注"_s}, {u"五"_s, u"子程序代码"_s}, {u"一"_s, u"子程序代码"_s}}));
    // Once the index is built again, it gives the same.
    waitForIndex();
    retype(u"needle"_s);
    QCOMPARE(listed(), (ListedHits{{u"四"_s, u"备注"_s}, {u"五"_s, u"子程序代码"_s}, {u"一"_s, u"子程序代码"_s}}));
}

// The ways in which the tests let the program itself change the library through its own window and
// dialogs.
enum class OwnChange { SaveSnippet, DeleteSnippet, RenameCategory, DeleteCategory };
Q_DECLARE_METATYPE(OwnChange)

void TestQuickSearch::ownChangesKeepTheIndex_data()
{
    QTest::addColumn<OwnChange>("change");
    QTest::addColumn<ListedHits>("hits");
    const QString code = u"子程序代码"_s;
    const QString notes = u"备注"_s;
    // The new snippet takes its place by name among the others: er, san, xin, yi.
    QTest::newRow("a snippet saved") << OwnChange::SaveSnippet
                                     << ListedHits{{u"二"_s, notes}, {u"三"_s, code}, {u"新"_s, code}, {u"一"_s, code}};
    QTest::newRow("a snippet deleted") << OwnChange::DeleteSnippet << ListedHits{{u"二"_s, notes}, {u"三"_s, code}};
    QTest::newRow("a category renamed") << OwnChange::RenameCategory
                                        << ListedHits{{u"二"_s, notes}, {u"三"_s, code}, {u"一"_s, code}};
    // Deleting 类 takes its snippets 一 and 二 along, so only 三 in 别类 is left.
    QTest::newRow("a category deleted") << OwnChange::DeleteCategory << ListedHits{{u"三"_s, code}};
}

// The program's own saves and deletions are brought into what the quick search holds: the next
// search through the index finds exactly the rows as they now are, and the index is not built
// again for it.
void TestQuickSearch::ownChangesKeepTheIndex()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    QFETCH(OwnChange, change);
    QFETCH(ListedHits, hits);
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    library.addCategory(u"别类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    library.addSnippet(u"二"_s, u"类"_s, {}, {}, {}, {}, u"needle"_s);
    library.addSnippet(u"三"_s, u"别类"_s, u"a Needle"_s);
    library.addSnippet(u"四"_s, u"别类"_s, u"haystack"_s);
    searchUntilIndexed(u"needle"_s);
    // Taken once the index is in use, as the time that has to stand unchanged after the program's
    // own change.
    const QDateTime built = indexWritten();

    // Laid down before the change is made, so that the answer is ready when the program asks
    // whether to go ahead.
    m_program->messages().answerNext(MessageRoutine::kYesResult);
    switch (change) {
    case OwnChange::SaveSnippet: saveThroughTheWindow(u"新"_s, u"new NEEDLE"_s); break;
    case OwnChange::DeleteSnippet:
        // The category is opened in the tree first, so that its snippet can be clicked; the delete
        // button then acts on the snippet chosen there.
        m_program->doubleClick(m_program->itemNamed(u"类"_s));
        m_program->click(m_program->itemNamed(u"一"_s));
        m_program->control<QPushButton>(MainWindowControls::kDeleteSnippetButton)->click();
        break;
    case OwnChange::RenameCategory:
    case OwnChange::DeleteCategory:
        QVERIFY(m_program->whileDialogOpen(Main::kCategoryManagerButton, [change](QDialog *dialog) {
            const int row = DialogUser::rowNamed(dialog, u"类"_s);
            // Deletion goes by the rows that are marked, renaming by the row picked and the new
            // name pasted into the box.
            if (change == OwnChange::DeleteCategory) {
                DialogUser::markRow(dialog, row);
                DialogUser::press(dialog, Manager::kDeleteButton);
            } else {
                DialogUser::pickRow(dialog, row);
                DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kRenameToBox), u"新类"_s);
                DialogUser::press(dialog, Manager::kRenameButton);
            }
        }));
        break;
    }

    open();
    retype(u"needle"_s);
    QCOMPARE(listed(), hits);
    const auto *search = m_program->window().findChild<QuickSearch *>();
    // Right hits alone would not do, as a scan finds them too. The index must be in use without a
    // wait, and its file must still bear the time from before the change.
    QVERIFY(search->indexInUse());
    QCOMPARE(indexWritten(), built);
    // No text contains 新类 apart from the new category name, so the two hits, 一 and 二, show that
    // the rename reached what the search holds for each snippet of the category.
    if (change == OwnChange::RenameCategory) {
        retype(u"新类"_s);
        QCOMPARE(listed().size(), 2);
    }
}

// A commit of another program that falls between the program's own is not taken for one of them.
void TestQuickSearch::anotherCommitBesideOwnChangesIsNotMissed()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    searchUntilIndexed(u"needle"_s);
    // The other connection commits 外 while the dialog is open, then the program commits 新. Two
    // commits lie between the indexed state and the next search; a program that took both for its
    // own save would not list 外.
    saveThroughTheWindow(u"新"_s, u"needle"_s, [&library] {
        QVERIFY(library.exec(u"INSERT INTO 源码数据库(源码名称, 源码分类, 代码区域) VALUES ('外', '类', 'needle')"_s));
    });
    // A further foreign commit, this time after the program's own. 一 already matched in its code,
    // and it stays listed under the code although its notes now match as well.
    QVERIFY(library.exec(u"UPDATE 源码数据库 SET 源码备注 = 'needle' WHERE 源码名称 = '一'"_s));
    open();
    retype(u"needle"_s);
    const ListedHits expected{{u"外"_s, u"子程序代码"_s}, {u"新"_s, u"子程序代码"_s}, {u"一"_s, u"子程序代码"_s}};
    QCOMPARE(listed(), expected);
    waitForIndex();
    retype(u"needle"_s);
    QCOMPARE(listed(), expected);
}

// The index of a session that only the program itself changed the library in serves the next one
// as it stands, with the snippets written meanwhile compared beside it.
void TestQuickSearch::ownChangesKeepTheIndexForTheNextSession()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    searchUntilIndexed(u"needle"_s);
    saveThroughTheWindow(u"新"_s, u"a new needle"_s);
    open();
    endProgram();

    // Started by hand instead of through open, so that the index can be looked at before the box
    // is opened or anything typed.
    QVERIFY(m_program->start());
    m_started = true;
    // Taken at once, before any build could have run.
    QVERIFY(m_program->window().findChild<QuickSearch *>()->indexInUse());
    open();
    type(u"needle"_s);
    QCOMPARE(listed(), (ListedHits{{u"新"_s, u"子程序代码"_s}, {u"一"_s, u"子程序代码"_s}}));

    // Another program's change after the session: the index is built again.
    endProgram();
    QVERIFY(library.exec(u"UPDATE 源码数据库 SET 源码备注 = 'needle' WHERE 源码名称 = '一'"_s));
    QVERIFY(m_program->start());
    // Checked straight after the start: the index file is still there, but the update above came
    // from outside the program, so it must not be taken into use.
    QVERIFY(!m_program->window().findChild<QuickSearch *>()->indexInUse());
}

void TestQuickSearch::deletedIndexIsBuiltAgainWithTheSameHits()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    // The numbers from 0 to 49 divisible by 3 are 17, and these get "WriteFile"; the other 33 get
    // "ReadFile", which the search must leave out.
    for (int i = 0; i < 50; ++i)
        library.addSnippet(u"片段%1"_s.arg(i), u"类"_s, i % 3 ? u"ReadFile"_s : u"WriteFile"_s);
    open();
    type(u"writefile"_s);
    waitForIndex();
    retype(u"writefile"_s);
    const ListedHits before = listed();
    QCOMPARE(before.size(), 17);
    const QString index = QuickSearchIndex::pathFor(library.path());
    QVERIFY(QFile::exists(index));

    // Deleted while the program runs: the next start finds none and builds it again.
    endProgram();
    QVERIFY(QFile::remove(index));
    // endProgram cleared m_started, so this starts the program anew, with no index file in place.
    // The first list comes from reading the snippets, the second, after waitForIndex, from the
    // index built again.
    open();
    type(u"writefile"_s);
    QCOMPARE(listed(), before);
    waitForIndex();
    QVERIFY(QFile::exists(index));
    retype(u"writefile"_s);
    QCOMPARE(listed(), before);

    // A damaged index is not trusted: it is built again, with the same hits.
    endProgram();
    // The same path with a few bytes of plain text in it, so the file exists but can't be read as
    // an index. It is closed before the program starts, so that the bytes are on disk by then.
    QFile file(index);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not an index");
    file.close();
    open();
    type(u"writefile"_s);
    QCOMPARE(listed(), before);
    waitForIndex();
    retype(u"writefile"_s);
    QCOMPARE(listed(), before);
}

void TestQuickSearch::libraryStaysAnOrdinaryFile_data()
{
    QTest::addColumn<bool>("wal");
    QTest::newRow("rollback journal") << false;
    QTest::newRow("WAL") << true;
}

void TestQuickSearch::libraryStaysAnOrdinaryFile()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    QFETCH(bool, wal);
    TestLibrary &library = m_program->library();
    // SQLite keeps WAL mode in the database file itself, so the program's connection finds it too.
    if (wal)
        QVERIFY(library.exec(u"PRAGMA journal_mode = WAL"_s));
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    // The test's own connection is closed first, so that any change to the bytes and any file left
    // in the folder comes from the program.
    library.close();
    const QByteArray bytes = library.bytes();
    open();
    type(u"needle"_s);
    waitForIndex();
    // A library in WAL mode is checkpointed as the program ends; in rollback mode nothing is written.
    if (!wal)
        QCOMPARE(library.bytes(), bytes);
    endProgram();
    // No log, no lock file left beside the library: only the index of its own.
    QCOMPARE(QDir(library.folder()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"db.Mdb"_s, u"db.Mdb.quicksearch"_s}));
    QVERIFY(library.reopen());
    // The search adds nothing to the library's schema: no trigger to follow changes and no virtual
    // table, such as a full-text one, for its index.
    QCOMPARE(
        library.value(u"SELECT count(*) FROM sqlite_schema WHERE type = 'trigger' OR sql LIKE '%VIRTUAL%'"_s).toInt(),
        0);
}

void TestQuickSearch::indexOfAnEarlierSessionOnlyForTheSameState_data()
{
    // Each row gives the journal mode, what happens between two sessions, whether the second
    // session uses the old index at once, and the hits for the word then. The text "another
    // library" is no statement but a mark that the test looks for.
    QTest::addColumn<bool>("wal");
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<int>("hits");
    QTest::addColumn<QString>("word");
    // Takes the word from 一, so only 二 still matches and an index taken over wrongly would list
    // one hit too many.
    const QString change = u"UPDATE 源码数据库 SET 代码区域 = 'none' WHERE 源码名称 = '一'"_s;
    QTest::newRow("unchanged") << false << QString() << true << 2 << u"needle"_s;
    QTest::newRow("a row changed") << false << change << false << 1 << u"needle"_s;
    QTest::newRow("a row added")
        << false << u"INSERT INTO 源码数据库(源码名称, 源码分类, 源码备注) VALUES ('三', '类', 'needle')"_s << false
        << 3 << u"needle"_s;
    QTest::newRow("switched to WAL") << false << u"PRAGMA journal_mode = WAL"_s << false << 2 << u"needle"_s;
    // Another library with as many commits and pages, put in its place.
    QTest::newRow("another library of the same shape") << false << u"another library"_s << false << 1 << u"other"_s;
    // WAL mode leaves the change counter alone, so nothing tells whether the rows changed.
    QTest::newRow("WAL, unchanged") << true << QString() << false << 2 << u"needle"_s;
    QTest::newRow("WAL, a row changed") << true << change << false << 1 << u"needle"_s;
}

void TestQuickSearch::indexOfAnEarlierSessionOnlyForTheSameState()
{
    if (TestLibrary::onServer())
        QSKIP("a library file's own index");
    QFETCH(bool, wal);
    QFETCH(QString, between);
    QFETCH(bool, trusted);
    QFETCH(int, hits);
    QFETCH(QString, word);
    TestLibrary &library = m_program->library();
    if (wal)
        QVERIFY(library.exec(u"PRAGMA journal_mode = WAL"_s));
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    library.addSnippet(u"二"_s, u"类"_s, u"a needle"_s);
    open();
    type(u"needle"_s);
    waitForIndex();
    endProgram();
    // Builds a second library by the same steps, in which only 二's text differs. The old index
    // knows nothing of "other", so a program that relied on it would miss the one hit expected.
    if (between == u"another library"_s) {
        // The same statements with other words: the same commits and pages, other texts.
        TestLibrary other;
        other.addCategory(u"类"_s);
        other.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
        other.addSnippet(u"二"_s, u"类"_s, u"an other"_s);
        other.close();
        library.close();
        QTest::qWait(20);
        // QFile::copy does not overwrite, so the old file has to go first. Both libraries are
        // closed by then, which leaves the whole content in the files.
        QVERIFY(QFile::remove(library.path()));
        QVERIFY(QFile::copy(other.path(), library.path()));
        // Makes sure the case is the intended one: with equal change counters, the counter can't
        // be what tells the two libraries apart.
        QCOMPARE(QuickSearchIndex::stampOf(library.path())->changeCounter,
                 QuickSearchIndex::stampOf(other.path())->changeCounter);
        QVERIFY(library.reopen());
    } else if (!between.isEmpty()) {
        QVERIFY(library.exec(between));
    }
    QVERIFY(m_program->start());
    m_started = true;
    const auto *search = m_program->window().findChild<QuickSearch *>();
    QVERIFY(search);
    // Asked right after the start, before the box is opened. Later the answer would be true in
    // every row, as the waitForIndex below requires.
    QCOMPARE(search->indexInUse(), trusted);
    open();
    type(word);
    QCOMPARE(listed().size(), hits);
    waitForIndex();
    retype(word);
    QCOMPARE(listed().size(), hits);
}

void TestQuickSearch::theToolListsWhatTheBoxLists_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("one word in many fields") << u"句柄"_s;
    QTest::newRow("two words") << u"handle 句柄"_s;
    QTest::newRow("mixed case") << u"hANDLE"_s;
    // Shorter than a trigram and common in the texts, so the tool and the box have to agree on
    // many hits and on their order.
    QTest::newRow("one letter") << u"e"_s;
    QTest::newRow("nothing") << u"没有的"_s;
}

void TestQuickSearch::theToolListsWhatTheBoxLists()
{
    QFETCH(QString, typed);
    TestLibrary &library = m_program->library();
    library.addCategory(u"句柄工具"_s);
    library.addCategory(u"窗口"_s);
    library.addSnippet(u"关闭句柄"_s, u"窗口"_s, u"CloseHandle(h)"_s);
    library.addSnippet(u"Handle表"_s, u"句柄工具"_s, u"x"_s, {}, {}, {}, u"句柄的表"_s);
    library.addSnippet(u"取窗口"_s, u"窗口"_s, u"GetWindow"_s, u"Declare Function GetWindow"_s, {}, {}, u"返回句柄"_s);
    library.addSnippet(u"比较"_s, u"句柄工具"_s, u"CompareHandles"_s);
    library.addSnippet(u"a"_s, u"窗口"_s, {}, {}, u"HANDLE hWnd"_s);
    // A snippet without a name: both sides have to list it, and both with an empty name.
    library.addSnippet(QString(), u"窗口"_s, u"一个没有名称的句柄"_s);
    open();
    type(typed);
    const ListedHits inBox = listed();
    QProcess tool;
    tool.start(QString::fromUtf8(VANTREL_DB_TOOL), {u"find"_s, library.argument(), u"--text"_s, typed, u"--json"_s});
    QVERIFY(tool.waitForFinished(60000));
    // The tool ends with 0 for the row without hits as well; finding nothing is no error.
    QCOMPARE(tool.exitCode(), 0);
    ListedHits byTool;
    // The tool names the column of the table, the box the label shown to the user. A column not
    // listed here would become an empty string and fail the comparison.
    static const QHash<QString, QString> kFieldOfColumn{{u"源码名称"_s, u"名称"_s},       {u"源码分类"_s, u"分类"_s},
                                                        {u"代码区域"_s, u"子程序代码"_s}, {u"引用Api"_s, u"Dll声明"_s},
                                                        {u"引用数据"_s, u"数据类型"_s},   {u"引用常量"_s, u"常量"_s},
                                                        {u"源码备注"_s, u"备注"_s}};
    // One JSON object to a line; the break after the last line leaves an empty piece, which is
    // skipped.
    for (const QByteArray &line : tool.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonObject hit = QJsonDocument::fromJson(line).object();
        byTool.append({hit.value(u"name"_s).toString(), kFieldOfColumn.value(hit.value(u"column"_s).toString())});
    }
    QCOMPARE(byTool, inBox);
    // Two empty lists would agree as well, so hits are required in each row but one. The unnamed
    // snippet's text has 没有名称的 and not 没有的, so it doesn't spoil that row.
    QCOMPARE(inBox.isEmpty(), typed == u"没有的"_s);
}

// Characters that fold into an ASCII letter or into another character, and those that fold into
// none: what the server's lower() leaves apart must still be found.
void TestQuickSearch::foldingPartnersAreNeverLost_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<ListedHits>("hits");
    const QString code = u"子程序代码"_s;
    // "Claſs" holds U+017F, the long s, which folds into an ordinary s.
    QTest::newRow("long s in the text") << u"CLASS"_s << ListedHits{{u"英文"_s, code}, {u"长音"_s, code}};
    // A long s typed is searched as s, so it finds the plain s of "ıstanbul" and of "Kelvin class"
    // as well as the one in "Claſs".
    QTest::newRow("long s typed") << u"ſ"_s << ListedHits{{u"土耳其"_s, code}, {u"英文"_s, code}, {u"长音"_s, code}};
    QTest::newRow("Kelvin sign in the text") << u"kelvin"_s << ListedHits{{u"开尔文"_s, code}, {u"英文"_s, code}};
    QTest::newRow("Kelvin sign typed") << u"\u212Aelvin"_s << ListedHits{{u"开尔文"_s, code}, {u"英文"_s, code}};
    QTest::newRow("Kelvin sign, one letter") << u"k"_s << ListedHits{{u"开尔文"_s, code}, {u"英文"_s, code}};
    // The text ends in the final form of sigma. It folds into the ordinary small sigma, just as
    // the capital does, so this row and the next find the same word.
    QTest::newRow("final sigma") << u"ΛΌΓΟΣ"_s << ListedHits{{u"希腊"_s, code}};
    QTest::newRow("sigma typed small") << u"όγοσ"_s << ListedHits{{u"希腊"_s, code}};
    // Only the letters after the dotless i are folded. It stays a letter of its own, which is why
    // "istanbul" in the next row finds nothing.
    QTest::newRow("dotless i kept") << u"ıSTANBUL"_s << ListedHits{{u"土耳其"_s, code}};
    QTest::newRow("dotless i is no i") << u"istanbul"_s << ListedHits{};
    QTest::newRow("astral letter, other case") << u"\U00010428\U00010429\U0001042A"_s << ListedHits{{u"犹他"_s, code}};
}

void TestQuickSearch::foldingPartnersAreNeverLost()
{
    QFETCH(QString, typed);
    QFETCH(ListedHits, hits);
    TestLibrary &library = m_program->library();
    library.addCategory(u"折叠"_s);
    library.addSnippet(u"长音"_s, u"折叠"_s, u"Claſs"_s);
    library.addSnippet(u"开尔文"_s, u"折叠"_s, u"\u212AELVIN"_s);
    library.addSnippet(u"希腊"_s, u"折叠"_s, u"λόγος"_s);
    library.addSnippet(u"土耳其"_s, u"折叠"_s, u"ıstanbul"_s);
    library.addSnippet(u"英文"_s, u"折叠"_s, u"Kelvin class"_s);
    library.addSnippet(u"犹他"_s, u"折叠"_s, u"\U00010400\U00010401\U00010402"_s);
    open();
    type(typed);
    QCOMPARE(listed(), hits);
}

void TestQuickSearch::toolMakesTheTrigramIndex_data()
{
    QTest::addColumn<QString>("verb");
    QTest::addColumn<int>("runs");
    QTest::newRow("create") << u"create"_s << 1;
    QTest::newRow("optimize") << u"optimize"_s << 1;
    QTest::newRow("optimize twice") << u"optimize"_s << 2;
}

void TestQuickSearch::toolMakesTheTrigramIndex()
{
    if (!TestLibrary::onServer())
        QSKIP("a server library's index");
    QFETCH(QString, verb);
    QFETCH(int, runs);
    TestLibrary &library = m_program->library();
    // What the tool is to make, gone first: create wants an empty database, optimize a library.
    QVERIFY(library.exec(u"DROP EXTENSION pg_trgm CASCADE"_s));
    if (verb == u"create"_s)
        QVERIFY(library.exec(u"DROP TABLE \"源码数据库\", \"分类名称\""_s));
    // PostgreSQL gives a new index a new oid, so an equal oid after the second run shows that the
    // tool did not drop the index and make it again.
    const QString indexOid = u"SELECT oid FROM pg_class WHERE relname = :name"_s;
    const Bindings index{{u":name"_s, Statements::kServerQuickSearchIndex}};
    QVariant firstOid;
    for (int run = 0; run < runs; ++run) {
        QString errors;
        QCOMPARE(runTool({verb, library.argument()}, &errors), 0);
        QCOMPARE(errors, QString());
        if (run == 0)
            firstOid = library.value(indexOid, index);
    }
    // Made once, and left alone by a second run.
    QVERIFY(firstOid.isValid());
    QCOMPARE(library.value(indexOid, index), firstOid);
    const QString definition =
        library.value(u"SELECT indexdef FROM pg_indexes WHERE tablename = '源码数据库' AND indexname = :name"_s, index)
            .toString();
    QVERIFY2(definition.contains(u"USING gin"_s) && definition.contains(u"gin_trgm_ops"_s), qPrintable(definition));
    // The index serves the search's own statement: the same text, folded the same way.
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"h = CreateFileW(path)"_s);
    QString candidates = Statements::selectServerQuickSearchCandidates(1);
    // EXPLAIN is run here without bound values, so a literal takes the parameter's place, in small
    // letters because the statement compares folded text.
    candidates.replace(Statements::patternParam(0), u"'%createfile%'"_s);
    // Needed in this session too: it began before init set the same for the database, and that
    // setting reaches only later sessions. On a table of one row the planner would otherwise scan.
    QVERIFY(library.exec(u"SET enable_seqscan = off"_s));
    QString plan;
    for (const QVariantList &row : library.rows(u"EXPLAIN "_s + candidates))
        plan += row.value(0).toString() + u'\n';
    QVERIFY2(plan.contains(Statements::kServerQuickSearchIndex), qPrintable(plan));
    open();
    type(u"CREATEFILE"_s);
    QCOMPARE(listed(), (ListedHits{{u"一"_s, u"子程序代码"_s}}));
}

void TestQuickSearch::trigramIndexRefusedToARoleWithoutTheRight()
{
    if (!TestLibrary::onServer())
        QSKIP("a server library's index");
    TestLibrary &library = m_program->library();
    QVERIFY(library.exec(u"DROP EXTENSION pg_trgm CASCADE"_s));
    // A role belongs to the whole server and not to one database, so it may be there already from
    // an earlier test; the outcome is therefore not checked.
    library.tryExec(u"CREATE ROLE quick_reader LOGIN"_s);
    QVERIFY(library.exec(u"GRANT SELECT ON ALL TABLES IN SCHEMA public TO quick_reader"_s));
    QString reader = library.argument();
    reader.replace(u"://vantrel@"_s, u"://quick_reader@"_s);
    // If the user name had not been replaced, the tool would run with the owner's rights and the
    // refusal would not come about.
    QVERIFY(reader != library.argument());
    QString errors;
    QCOMPARE(runTool({u"optimize"_s, reader}, &errors), 1);
    QVERIFY2(errors.contains(u"could not make the quick search's trigram index"_s) &&
                 errors.contains(u"permission denied"_s),
             qPrintable(errors));
    // The library goes on working, its quick search reading every snippet.
    library.addCategory(u"类"_s);
    // With the extension dropped there is no trigram index. Turning enable_seqscan off only makes
    // scans look dear to the planner, so the server still scans when it has no other way.
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    open();
    type(u"needle"_s);
    QCOMPARE(listed(), (ListedHits{{u"一"_s, u"子程序代码"_s}}));
}

void TestQuickSearch::lostServerSessionIsToldAndThenConnectedAgain()
{
    if (!TestLibrary::onServer())
        QSKIP("a server's session");
    TestLibrary &library = m_program->library();
    library.addCategory(u"类"_s);
    library.addSnippet(u"一"_s, u"类"_s, u"needle"_s);
    open();
    type(u"needle"_s);
    QCOMPARE(listed().size(), 1);
    // The search's own session ends, as an administrator or a restart of the server ends it.
    const LibraryWarnings warnings;
    // Counts the sessions ended, and there has to be exactly one: the quick search has a session
    // of its own, known by its application name, and the window's main connection is left alone.
    QCOMPARE(
        library
            .value(u"SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = :name"_s,
                   {{u":name"_s, Statements::kQuickSearchSessionName}})
            .toInt(),
        1);
    // The text has to differ from what stands there, as QLineEdit reports no change for the same
    // text and no search would start. Folded, it is still the same word.
    box()->lineEdit()->setText(u"needle"_s.toUpper());
    QTRY_VERIFY_WITH_TIMEOUT(!box()->isSearching(), kPatienceMs);
    const auto *status = box()->findChild<QLabel *>(u"快速搜索_状态"_s);
    QVERIFY(status);
    QVERIFY(status->isVisible());
    QCOMPARE(status->text(), u"无法读取源码库，找到的可能不全。"_s);
    QVERIFY2(!warnings.messages().isEmpty(), "the cause is not in the log");
    // The next keystroke connects again.
    typeKeys(u"x"_s);
    QTRY_VERIFY_WITH_TIMEOUT(!box()->isSearching(), kPatienceMs);
    // The search for "NEEDLEx" finds nothing, so the list can't tell whether it ran. The status
    // can: it is hidden or says something other than that the library can't be read.
    QVERIFY(!status->isVisible() || status->text() != u"无法读取源码库，找到的可能不全。"_s);
    retype(u"needle"_s);
    QCOMPARE(listed(), (ListedHits{{u"一"_s, u"子程序代码"_s}}));
}

// The box is made of widgets, so this needs a QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestQuickSearch)
#include "tst_quicksearch.moc"
