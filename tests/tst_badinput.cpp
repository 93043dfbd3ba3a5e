#include "browser/OutputBox.h"
#include "support/ArrivalWatch.h"
#include "support/DialogUser.h"
#include "support/MainWindowFixture.h"
#include "dialogs/SnippetEntryControls.h"
#include "app/MainWindowControls.h"
#include "dialogs/CategoryManagerControls.h"

#include <QClipboard>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace Qt::Literals::StringLiterals;
namespace Entry = SnippetEntryControls;
namespace Main = MainWindowControls;
namespace Manager = CategoryManagerControls;

using Messages = QList<ScriptedMessages::Shown>;

namespace {

// Longer than this and the window has stopped answering for good: a text box that lays a long line
// out the slow way takes minutes (a wrapping code box, 3 minutes for the 1 MB line). No speed target
// (those are the benchmark's): the sanitizer build on a machine running many suites at once took 5 s
// for the 10 MB paste, so the limit stands well beyond that. It ends no wait: each step runs to its
// end and is measured afterwards, so a shorter limit would not end a failing run any sooner, only fail
// a slow but sound one; a step that never ends is left to the test function's own time limit.
constexpr qint64 kLongestBlockMs = 60000;

const QStringList kRadios = Main::kModeRadios;

QString tenMegabytes()
{
    const QString line = u"    If 文件名 = \"C:\\临时\\a.txt\" Then Call 打开(文件名, 1) ' 注释\r\n"_s;
    return line.repeated(10 * 1024 * 1024 / int(line.size()));
}

QString manyLines()
{
    QString text;
    for (int line = 0; line < 200000; ++line)
        text += u"行%1\n"_s.arg(line);
    return text;
}

QString oneLongLine()
{
    QString text = u"Const 长 = \""_s + u"0123456789abcdef"_s.repeated(64 * 1024) + u'"';
    return text;
}

// Where a text goes. A huge text goes into the code box alone, and the viewer shows it in parts
// unless it is one line, which it shows whole; the others go into every box and both names.
enum class Placement { EveryBox, CodeBoxInParts, CodeBoxInOnePiece };

struct BadText {
    QString text;
    // What a one-line box (names, notes) and a multi-line box (code, declarations, data types,
    // constants) hand over for storage; a null text stands for the text itself.
    QString fromLineBox;
    QString fromTextBox;
    Placement placement;
};

} // namespace

Q_DECLARE_METATYPE(BadText)

// Texts that trip up storage, statements, text boxes and clipboards, entered through the real
// dialogs and read back through the real viewer and the clipboard: each is stored as the user
// entered it, byte for byte, and shown and copied exactly as it is stored.
class TestBadInput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedShownAndCopiedExactly_data();
    void storedShownAndCopiedExactly();

private:
    // Runs step and returns the longest stretch in it during which the event loop did not run:
    // what the user waits for before the window answers again.
    static qint64 blockedFor(const std::function<void()> &step);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestBadInput::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestBadInput::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

qint64 TestBadInput::blockedFor(const std::function<void()> &step)
{
    QElapsedTimer clock;
    clock.start();
    qint64 lastRun = 0;
    qint64 longest = 0;
    const auto eventLoopRan = [&] {
        longest = qMax(longest, clock.elapsed() - lastRun);
        lastRun = clock.elapsed();
    };
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, &ticker, eventLoopRan);
    ticker.start(0);
    step();
    eventLoopRan();
    return longest;
}

void TestBadInput::storedShownAndCopiedExactly_data()
{
    QTest::addColumn<BadText>("input");

    const QString same;
    const auto everywhere = [&](const QString &text, const QString &fromLineBox = {}, const QString &fromTextBox = {}) {
        return BadText{text, fromLineBox, fromTextBox, Placement::EveryBox};
    };
    QTest::newRow("single and double quotes") << everywhere(u"it's \"quoted\" 'twice'' \"\""_s);
    QTest::newRow("SQL injection") << everywhere(u"'; DROP TABLE 源码数据库; --"_s);
    QTest::newRow("SQL injection, double quotes") << everywhere(u"\" OR 1=1; DELETE FROM 分类名称; --"_s);
    QTest::newRow("wildcards and escapes") << everywhere(u"100% _a_ [ab] [!a] \\ \\% %% ^$ *?"_s);
    // A text box breaks lines its own way: CR and CR LF come out as LF, as the box shows them.
    QTest::newRow("CR") << everywhere(u"a\rb\r"_s, same, u"a\nb\n"_s);
    QTest::newRow("LF") << everywhere(u"a\nb\n\n"_s);
    QTest::newRow("CR LF") << everywhere(u"Sub 甲()\r\n\tB\r\nEnd Sub\r\n"_s, same, u"Sub 甲()\n\tB\nEnd Sub\n"_s);
    QTest::newRow("paragraph and line separators") << everywhere(u"a\u2029b\u2028c"_s, same, u"a\nb\u2028c"_s);
    QTest::newRow("tabs") << everywhere(u"\t缩进\t\tx\t"_s);
    QTest::newRow("NUL characters") << everywhere(u"\0a\0\0b\0"_s);
    QTest::newRow("outside the BMP") << everywhere(u"😀 👨‍👩‍👧 🇨🇳 𠀀𝄞"_s);
    QTest::newRow("right to left") << everywhere(u"שלום عربي \u200F\u202Eabc\u202C\u200E"_s);
    QTest::newRow("combining marks") << everywhere(u"e\u0301 a\u0308\u0323 Z\u0351\u0352\u0353 \u1112\u1161\u11AB"_s);
    QTest::newRow("byte-order marks") << everywhere(u"\uFEFF开头\uFEFF中间"_s);
    // U+FFFE and U+FFFF are no characters: SQLite reads them back as U+FFFD. The text around them,
    // even after a U+FFFE at its very start, stays as it is.
    QTest::newRow("noncharacters") << everywhere(u"\uFFFE起\uFFFF止"_s, u"\uFFFD起\uFFFD止"_s, u"\uFFFD起\uFFFD止"_s);
    // Half a surrogate pair is no character either; UTF-8 cannot hold it, so it is stored as U+FFFD,
    // and the characters beside it stay as they are.
    QTest::newRow("lone surrogates") << everywhere(QString(QChar(0xD800)) + u"后"_s + QChar(0xDC00),
                                                   u"\uFFFD后\uFFFD"_s, u"\uFFFD后\uFFFD"_s);
    QTest::newRow("10 MB") << BadText{tenMegabytes(), same, tenMegabytes().replace(u"\r\n"_s, u"\n"_s),
                                      Placement::CodeBoxInParts};
    QTest::newRow("200,000 lines") << BadText{manyLines(), same, same, Placement::CodeBoxInParts};
    QTest::newRow("one 1 MB line") << BadText{oneLongLine(), same, same, Placement::CodeBoxInOnePiece};
}

void TestBadInput::storedShownAndCopiedExactly()
{
    QFETCH(BadText, input);
    const QString &text = input.text;
    const QString fromLineBox = input.fromLineBox.isNull() ? text : input.fromLineBox;
    const QString fromTextBox = input.fromTextBox.isNull() ? text : input.fromTextBox;
    const bool huge = input.placement != Placement::EveryBox;
    const auto asLineBoxStores = [&](const QString &prefix) { return huge ? prefix : prefix + fromLineBox; };

    const QString category = huge ? u"类"_s : u"类"_s + text;
    const Snippet entered{.name = huge ? u"码"_s : u"码"_s + text,
                          .category = category,
                          .code = text,
                          .dllDeclarations = huge ? u"声明"_s : text,
                          .dataTypes = huge ? u"数据"_s : text,
                          .constants = huge ? u"常量"_s : text,
                          .notes = huge ? u"备注"_s : text};
    const Snippet stored{.name = asLineBoxStores(u"码"_s),
                         .category = asLineBoxStores(u"类"_s),
                         .code = fromTextBox,
                         .dllDeclarations = huge ? entered.dllDeclarations : fromTextBox,
                         .dataTypes = huge ? entered.dataTypes : fromTextBox,
                         .constants = huge ? entered.constants : fromTextBox,
                         .notes = huge ? entered.notes : fromLineBox};
    QVERIFY(m_fixture->start());

    QVERIFY(DialogUser::whileOpen(m_fixture->control<QPushButton>(Main::kCategoryManagerButton), [&](QDialog *dialog) {
        DialogUser::paste(dialog->findChild<QLineEdit *>(Manager::kNewNameBox), category);
        DialogUser::press(dialog, Manager::kAddButton);
        QCOMPARE(m_fixture->messages().takeShown(), (Messages{{u"新增成功！"_s, 64, u"提示"_s}}));
        DialogUser::press(dialog, Manager::kBackButton);
    }));
    QCOMPARE(m_fixture->library().value(u"SELECT 名称分类 FROM 分类名称"_s).toString(), stored.category);

    qint64 longestEntryBlock = 0;
    QVERIFY(DialogUser::whileOpen(m_fixture->control<QPushButton>(Main::kAddSnippetButton), [&](QDialog *dialog) {
        Snippet choice = entered;
        choice.category = stored.category;
        longestEntryBlock = blockedFor([&] { QVERIFY(DialogUser::fillInSnippet(dialog, choice)); });
        DialogUser::press(dialog, Entry::kAddButton);
        QCOMPARE(m_fixture->messages().takeShown(), (Messages{{u"数据入库成功！"_s, 64, u"提示"_s}}));
        DialogUser::press(dialog, Entry::kBackButton);
    }));
    const QList<QVariantList> rows = m_fixture->library().rows(
        u"SELECT 源码名称, 源码分类, 代码区域, 引用Api, 引用数据, 引用常量, 源码备注 FROM 源码数据库"_s);
    QCOMPARE(rows.size(), 1);
    QStringList columns;
    for (const QVariant &value : rows.first())
        columns << value.toString();
    // Compared column by column, so that a difference names its column without printing 10 MB.
    for (int column = 0; column < columns.size(); ++column)
        QVERIFY2(columns.at(column) == textsOf(stored).at(column), qPrintable(u"column %1"_s.arg(column)));

    // Back through the tree, the viewer and the copy button.
    const int categoryItem = m_fixture->itemNamed(stored.category);
    QVERIFY(categoryItem >= 0);
    m_fixture->doubleClick(categoryItem);
    const int snippetItem = m_fixture->itemNamed(stored.name);
    QCOMPARE(m_fixture->items().itemParent(snippetItem), categoryItem);
    auto *output = m_fixture->control<OutputBox>(Main::kOutputBox);
    auto *copy = m_fixture->control<QPushButton>(Main::kCopyButton);
    qint64 longestViewerBlock = 0;
    const bool uiRanWhileShowing =
        uiRanWhileArriving([&] { longestViewerBlock = blockedFor([&] { m_fixture->click(snippetItem); }); },
                           [&] { return qint64(output->document()->characterCount()); });
    QVERIFY(output->text() == stored.code);
    // The window paints while the parts of a long code arrive in the box.
    if (input.placement == Placement::CodeBoxInParts)
        QVERIFY(uiRanWhileShowing);
    const QStringList fields = textsOf(stored).mid(2);
    for (int mode = kRadios.size() - 1; mode >= 0; --mode) {
        longestViewerBlock =
            qMax(longestViewerBlock, blockedFor([&] { m_fixture->control<QRadioButton>(kRadios.at(mode))->click(); }));
        copy->click();
        QVERIFY2(QGuiApplication::clipboard()->text() == fields.at(mode), qPrintable(kRadios.at(mode)));
    }

    // Reading the code of a huge snippet: to its end, downwards and sideways.
    for (QScrollBar *bar : {output->verticalScrollBar(), output->horizontalScrollBar()}) {
        longestViewerBlock = qMax(longestViewerBlock, blockedFor([&] {
                                      bar->setValue(bar->maximum());
                                      output->viewport()->repaint();
                                  }));
    }
    if (huge) {
        qInfo("the window answered again at most %lld ms after each step of the viewer, %lld ms after the "
              "paste into the entry dialog",
              longestViewerBlock, longestEntryBlock);
    }
    QVERIFY(m_fixture->messages().shown().isEmpty());
    QVERIFY2(longestViewerBlock < kLongestBlockMs, qPrintable(QString::number(longestViewerBlock)));
    // Were the entry dialog's code box to wrap at word boundaries, Qt would look for a boundary afresh
    // on every wrapped line: a line with none would take time that grows with the square of its length.
    QVERIFY2(longestEntryBlock < kLongestBlockMs, qPrintable(QString::number(longestEntryBlock)));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
