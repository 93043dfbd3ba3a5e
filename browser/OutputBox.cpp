#include "browser/OutputBox.h"

#include <QScrollBar>
#include <QTextBlock>

OutputBox::OutputBox(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Snippets are code: no rich text, no undo history worth the memory of a 10 MB text.
    setUndoRedoEnabled(false);
}

void OutputBox::setText(const QString &text)
{
    m_givenText = text;
    setPlainText(text);
}

QString OutputBox::text() const
{
    if (!document()->isModified())
        return m_givenText;
    // The box's own text, line breaks as LF, no character replaced.
    QString shown = document()->toRawText();
    shown.replace(QChar::ParagraphSeparator, u'\n');
    return shown;
}

void OutputBox::moveCaretToStart()
{
    QTextCursor cursor = textCursor();
    cursor.setPosition(0);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}
