#include "app/MainWindowControls.h"
#include "app/QtChinese.h"
#include "browser/OutputBox.h"
#include "dialogs/AboutControls.h"
#include "dialogs/SnippetEntryControls.h"
#include "support/MainWindowFixture.h"
#include "support/Patience.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;
namespace Main = MainWindowControls;
namespace Entry = SnippetEntryControls;
namespace About = AboutControls;

namespace {

// Text drawn in black in a font, centred on a white square.
QImage drawn(const QFont &font, const QString &text)
{
    QImage image(64, 64, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

// The share of the inked pixels of two drawings that only one of them inks.
double inkDifference(const QImage &a, const QImage &b)
{
    int inked = 0;
    int different = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const bool inA = qGray(a.pixel(x, y)) < 128;
            const bool inB = qGray(b.pixel(x, y)) < 128;
            inked += inA || inB;
            different += inA != inB;
        }
    }
    return inked == 0 ? 0 : double(different) / inked;
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line)
        lines << u"line %1 of the snippet"_s.arg(line);
    return lines.join(u'\n');
}

// Counts the times a widget was resized.
class Resizes : public QObject
{
public:
    explicit Resizes(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Resize;
        return false;
    }
};

} // namespace

// Code shown as code: a fixed-width face with tab stops of four, line numbers beside the output box
// that are never part of its text, Qt's own texts in Chinese, the about banner's name.
class TestCodeView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void codeBoxesUseAFixedWidthFace();
    void lineNumbersStandBesideTheText_data();
    void lineNumbersStandBesideTheText();
    void longTextWidensTheGutterOnce_data();
    void longTextWidensTheGutterOnce();
    void numbersAreNeverCopied();
    void qtTextsAreChinese();
    void aboutBannerDrawsTheName();

private:
    // Starts the window on one snippet of this code and shows it.
    OutputBox *showSnippet(const QString &code);

    std::unique_ptr<MainWindowFixture> m_fixture;
};

void TestCodeView::initTestCase()
{
    // As the program does before its window is made.
    QVERIFY(installQtChinese(QCoreApplication::applicationDirPath()));
}

void TestCodeView::init()
{
    m_fixture = std::make_unique<MainWindowFixture>();
}

void TestCodeView::cleanup()
{
    m_fixture.reset();
    verifyNoVisibleWindow();
}

OutputBox *TestCodeView::showSnippet(const QString &code)
{
    m_fixture->library().addCategory(u"甲"_s);
    m_fixture->library().addSnippet(u"片段"_s, u"甲"_s, code);
    if (!m_fixture->start())
        return nullptr;
    m_fixture->doubleClick(m_fixture->itemNamed(u"甲"_s));
    m_fixture->click(m_fixture->itemNamed(u"片段"_s));
    return m_fixture->control<OutputBox>(Main::kOutputBox);
}

void TestCodeView::codeBoxesUseAFixedWidthFace()
{
    OutputBox *output = showSnippet(u"\tx = 1;\n    x = 1;\n中文 = 1;"_s);
    QVERIFY(output);
    QList<QPlainTextEdit *> boxes{output};
    QVERIFY(m_fixture->whileDialogOpen(Main::kAddSnippetButton, [&](QDialog *dialog) {
        for (const QString &name :
             {Entry::kCodeBox, Entry::kDllDeclarationsBox, Entry::kDataTypesBox, Entry::kConstantsBox}) {
            auto *box = dialog->findChild<QPlainTextEdit *>(name);
            QVERIFY(QFontInfo(box->font()).fixedPitch());
            QCOMPARE(box->tabStopDistance(), output->tabStopDistance());
            QCOMPARE(box->font(), output->font());
        }
    }));
    const QFont font = output->font();
    QVERIFY(QFontInfo(font).fixedPitch());
    // At the size of the window's other text, with a Chinese fixed-width face behind it.
    QCOMPARE(font.pointSizeF(), m_fixture->window().font().pointSizeF());
    QVERIFY(font.families().contains(u"WenQuanYi Micro Hei Mono"_s));
    QVERIFY(QFontMetrics(font).inFont(u'中'));
    // A tab reaches as far as four blanks: the x after each stands at the same place.
    const auto xOnLine = [output](int line) {
        QTextCursor cursor(output->document()->findBlockByNumber(line));
        cursor.movePosition(QTextCursor::NextWord);
        return output->cursorRect(cursor).left();
    };
    QCOMPARE(xOnLine(0), xOnLine(1));
    QCOMPARE(output->tabStopDistance(), 4 * QFontMetricsF(font).horizontalAdvance(u' '));
}

void TestCodeView::lineNumbersStandBesideTheText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QPlainTextEdit::LineWrapMode>("wrap");
    QTest::addColumn<QList<int>>("firstNumbers");

    const QString longLine = QString(u"x"_s).repeated(3000);
    QTest::newRow("short lines") << u"a\nb\r\nc"_s << QPlainTextEdit::NoWrap << QList<int>{1, 2, 3};
    QTest::newRow("a long line, not wrapped")
        << u"a\n"_s + longLine + u"\nc"_s << QPlainTextEdit::NoWrap << QList<int>{1, 2, 3};
    // A line that wraps is numbered once, beside its first row.
    QTest::newRow("a long line, wrapped")
        << u"a\n"_s + longLine + u"\nc"_s << QPlainTextEdit::WidgetWidth << QList<int>{1, 2};
    QTest::newRow("2,000 lines") << numberedLines(2000) << QPlainTextEdit::NoWrap << QList<int>{1, 2, 3, 4};
}

void TestCodeView::lineNumbersStandBesideTheText()
{
    QFETCH(QString, code);
    QFETCH(QPlainTextEdit::LineWrapMode, wrap);
    QFETCH(QList<int>, firstNumbers);
    OutputBox *output = showSnippet(code);
    QVERIFY(output);
    // The layout's box does not wrap; the gutter follows whatever the box does.
    QCOMPARE(output->lineWrapMode(), QPlainTextEdit::NoWrap);
    output->setLineWrapMode(wrap);

    QWidget *gutter = output->lineNumberGutter();
    QVERIFY(gutter->isVisible());
    QVERIFY(gutter->width() > 0);
    QCOMPARE(gutter->geometry().right() + 1, output->viewport()->geometry().left());
    QTRY_VERIFY_WITH_TIMEOUT(!output->visibleLineNumbers().isEmpty(), kPatienceMs);
    const QList<OutputBox::LineNumber> numbers = output->visibleLineNumbers();
    QList<int> shown;
    for (const OutputBox::LineNumber &line : numbers)
        shown << line.number;
    QCOMPARE(shown.mid(0, firstNumbers.size()), firstNumbers);
    const int lineHeight = output->fontMetrics().lineSpacing();
    QVERIFY(numbers.at(0).top >= 0 && numbers.at(0).top < lineHeight);
    if (wrap == QPlainTextEdit::WidgetWidth && numbers.size() > 2)
        QVERIFY(numbers.at(2).top - numbers.at(1).top > 2 * lineHeight);
    else if (numbers.size() > 1)
        QCOMPARE(numbers.at(1).top - numbers.at(0).top, lineHeight);
    // The numbers are drawn on the gutter's ground.
    const QImage image = gutter->grab().toImage();
    int drawnPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawnPixels += image.pixel(x, y) != image.pixel(0, 0);
    }
    QVERIFY(drawnPixels > 0);

    // Scrolled to the end, the numbers follow.
    output->verticalScrollBar()->setValue(output->verticalScrollBar()->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(output->visibleLineNumbers().constLast().number, output->document()->blockCount(),
                              kPatienceMs);
}

void TestCodeView::longTextWidensTheGutterOnce_data()
{
    QTest::addColumn<QString>("code");
    const QString lines = numberedLines(12'000);
    // Every other break another kind: the parts end at LFs only.
    const auto alternating = [&lines](const QString &other) {
        QString code;
        bool plain = true;
        for (const QChar c : lines) {
            code += c == u'\n' && !std::exchange(plain, !plain) ? other : QString(c);
        }
        return code;
    };
    QTest::newRow("LF") << lines;
    QTest::newRow("CR LF") << QString(lines).replace(u'\n', u"\r\n"_s);
    QTest::newRow("LF and lone CR") << alternating(u"\r"_s);
    QTest::newRow("LF and paragraph separators") << alternating(QString(QChar::ParagraphSeparator));
}

// A text that goes in in parts has its gutter as wide as its last number from the first part on:
// widening the gutter lays out the whole text again, which for a 5 MB text took the window away
// for a tenth of a second at every further digit.
void TestCodeView::longTextWidensTheGutterOnce()
{
    QFETCH(QString, code);
    OutputBox box;
    box.resize(400, 300);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box, kPatienceMs));
    const Resizes resizes(box.viewport());
    int parts = 0;
    box.setText(code, [&parts] { ++parts; });
    QVERIFY(parts > 1);
    QCOMPARE(resizes.count, 1);
    QCOMPARE(box.text(), code);
    QCOMPARE(box.document()->blockCount(), 12'000);
    QVERIFY(box.lineNumberGutter()->width() >= box.fontMetrics().horizontalAdvance(u"12000"_s));
    QCOMPARE(box.lineNumberGutter()->geometry().right() + 1, box.viewport()->geometry().left());
}

void TestCodeView::numbersAreNeverCopied()
{
    const QString code = numberedLines(30);
    OutputBox *output = showSnippet(code);
    QVERIFY(output);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(m_fixture->control<QPushButton>(Main::kCopyButton), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), code);

    // Selected and copied in the box itself.
    QGuiApplication::clipboard()->clear();
    output->setFocus();
    QTest::keyClick(output, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(output, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), code);
    QCOMPARE(output->text(), code);
}

void TestCodeView::qtTextsAreChinese()
{
    OutputBox *output = showSnippet(u"x"_s);
    QVERIFY(output);
    // The menu of a right click in the box, as the user gets it.
    const QPoint at = output->viewport()->rect().center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, output->viewport()->mapToGlobal(at));
    QApplication::sendEvent(output->viewport(), &click);
    QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMenu *>(QApplication::activePopupWidget()), kPatienceMs);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts << action->text().section(u'\t', 0, 0);
    }
    menu->close();
    QCOMPARE(texts, (QStringList{u"撤消(&U)"_s, u"重做(&R)"_s, u"剪切(&T)"_s, u"复制(&C)"_s, u"粘贴(&P)"_s, u"删除"_s,
                                 u"全选"_s}));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"确定"_s);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
}

void TestCodeView::aboutBannerDrawsTheName()
{
    QVERIFY(m_fixture->start());
    QVERIFY(m_fixture->whileDialogOpen(Main::kAboutButton, [&](QDialog *dialog) {
        const QLabel *banner = dialog->findChild<QLabel *>(About::kBanner);
        QCOMPARE(banner->text(), u"Vantrel"_s);
        const QFont font = banner->font();
        QCOMPARE(font.pixelSize(), 29);
        QVERIFY(!font.bold() && !font.italic() && !font.underline() && !font.strikeOut());
        // Every letter of the name is in the face that draws it, and an l is no 1.
        for (const QChar letter : banner->text())
            QVERIFY2(QRawFont::fromFont(font).supportsCharacter(letter), qPrintable(QFontInfo(font).family()));
        QVERIFY2(inkDifference(drawn(font, u"l"_s), drawn(font, u"1"_s)) > 0.15, qPrintable(QFontInfo(font).family()));
    }));
}

QTEST_MAIN(TestCodeView)
#include "tst_codeview.moc"
