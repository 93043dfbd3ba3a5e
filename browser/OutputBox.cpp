#include "browser/OutputBox.h"

#include "app/PlainText.h"

#include <QScrollBar>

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
