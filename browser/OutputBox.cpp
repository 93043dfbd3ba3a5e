#include "browser/OutputBox.h"

#include "ui/CodeFont.h"
#include "ui/PlainText.h"

using namespace Qt::Literals::StringLiterals;

#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextBlock>

#include <algorithm>

OutputBox::OutputBox(QWidget *parent)
    : QPlainTextEdit(parent)
    , m_gutter(new QWidget(this))
{
    showAsCode(this);
    m_gutter->setObjectName(u"行号"_s);
    m_gutter->installEventFilter(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &OutputBox::fitGutterToLineCount);
    connect(this, &QPlainTextEdit::updateRequest, this, &OutputBox::followScrolling);
    fitGutterToLineCount();
}

namespace {

// The gutter's colours: a shade darker than the box's pale blue, the numbers in a muted blue.
const QColor kGutterBackground(186, 209, 229);
const QColor kGutterNumbers(90, 118, 150);
constexpr int kGutterPadding = 4;
// Room for this many digits at least, so that the gutter does not widen between short texts.
constexpr int kMinimumDigits = 3;

// About 6 ms of work for the document each, in characters.
constexpr qsizetype kPartLength = 64 * 1024;

// Where the part that begins at start ends: always after a line break (LF), so that a CR LF pair
// stays together and still reads as one break, and no line is ever split. A line longer than a
// part goes in whole: a line put in piece by piece is laid out again for every piece.
qsizetype partEnd(const QString &text, qsizetype start)
{
    const qsizetype end = qMin(start + kPartLength, text.size());
    if (end == text.size())
        return end;
    qsizetype lineEnd = text.lastIndexOf(u'\n', end - 1);
    if (lineEnd < start)
        lineEnd = text.indexOf(u'\n', end);
    return lineEnd < 0 ? text.size() : lineEnd + 1;
}

// The lines the box shows for text: it starts a new one at LF, CR LF, a lone CR and a paragraph
// separator.
int linesShownFor(const QString &text)
{
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool crOfCrLf = c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n';
        if (!crOfCrLf && (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator))
            ++lines;
    }
    return lines;
}

} // namespace

void OutputBox::setText(const QString &text, const std::function<void()> &betweenParts)
{
    // A new text starts a new history, and putting it in is no step of it: the parts of a 5 MB
    // text would otherwise sit on the undo stack until the next text.
    setUndoRedoEnabled(false);
    const auto historyFromHere = qScopeGuard([this] { setUndoRedoEnabled(true); });
    m_givenText = text;
    qsizetype end = betweenParts ? partEnd(text, 0) : text.size();
    const bool parted = end < text.size();
    m_linesComing = parted ? linesShownFor(text) : 0;
    setPlainText(parted ? text.first(end) : text);
    fitGutterToLineCount();
    if (!parted)
        return;
    QTextCursor cursor(document());
    while (end < text.size()) {
        betweenParts();
        const qsizetype start = end;
        end = partEnd(text, start);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.sliced(start, end - start));
    }
    m_linesComing = 0;
    fitGutterToLineCount();
    // The box holds the given text, not an edit of the user's.
    document()->setModified(false);
}

QString OutputBox::text() const
{
    if (!document()->isModified())
        return m_givenText;
    return exactPlainText(this);
}

void OutputBox::moveCaretToStart()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void OutputBox::selectShown(qsizetype start, qsizetype length)
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QList<OutputBox::LineNumber> OutputBox::visibleLineNumbers() const
{
    QList<LineNumber> numbers;
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return numbers;
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    const int bottom = viewport()->height();
    while (block.isValid() && top <= bottom) {
        if (block.isVisible())
            numbers.append({block.blockNumber() + 1, int(qRound(top))});
        top += blockBoundingRect(block).height();
        block = block.next();
    }
    return numbers;
}

QWidget *OutputBox::lineNumberGutter() const
{
    return m_gutter;
}

void OutputBox::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect area = contentsRect();
    m_gutter->setGeometry(area.left(), area.top(), gutterWidth(), area.height());
}

bool OutputBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_gutter && event->type() == QEvent::Paint) {
        paintGutter();
        return true;
    }
    return QPlainTextEdit::eventFilter(watched, event);
}

int OutputBox::gutterWidth() const
{
    int digits = 1;
    for (int lines = std::max({1, blockCount(), m_linesComing}); lines >= 10; lines /= 10)
        ++digits;
    return 2 * kGutterPadding + fontMetrics().horizontalAdvance(u'9') * qMax(digits, kMinimumDigits);
}

void OutputBox::fitGutterToLineCount()
{
    const int width = gutterWidth();
    if (viewportMargins().left() == width)
        return;
    setViewportMargins(width, 0, 0, 0);
    const QRect area = contentsRect();
    m_gutter->setGeometry(area.left(), area.top(), width, area.height());
}

void OutputBox::followScrolling(const QRect &rect, int dy)
{
    if (dy != 0)
        m_gutter->scroll(0, dy);
    else
        m_gutter->update(0, rect.y(), m_gutter->width(), rect.height());
}

void OutputBox::paintGutter()
{
    QPainter painter(m_gutter);
    painter.fillRect(m_gutter->rect(), kGutterBackground);
    painter.setPen(kGutterNumbers);
    painter.setFont(font());
    const int lineHeight = fontMetrics().height();
    const int width = m_gutter->width() - kGutterPadding;
    for (const LineNumber &line : visibleLineNumbers())
        painter.drawText(0, line.top, width, lineHeight, Qt::AlignRight | Qt::AlignTop, QString::number(line.number));
}
