#include "browser/OutputBox.h"

#include "ui/PlainText.h"

#include <QScopeGuard>
#include <QScrollBar>

OutputBox::OutputBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
}

namespace {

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

} // namespace

void OutputBox::setText(const QString &text, const std::function<void()> &betweenParts)
{
    // A new text starts a new history, and putting it in is no step of it: the parts of a 5 MB
    // text would otherwise sit on the undo stack until the next text.
    setUndoRedoEnabled(false);
    const auto historyFromHere = qScopeGuard([this] { setUndoRedoEnabled(true); });
    m_givenText = text;
    qsizetype end = betweenParts ? partEnd(text, 0) : text.size();
    setPlainText(end == text.size() ? text : text.first(end));
    if (end == text.size())
        return;
    QTextCursor cursor(document());
    while (end < text.size()) {
        betweenParts();
        const qsizetype start = end;
        end = partEnd(text, start);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text.sliced(start, end - start));
    }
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
