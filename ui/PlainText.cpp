/*
 * Takes the document's raw text and rewrites only its paragraph separators, U+2029.
 */
#include "ui/PlainText.h"

#include <QPlainTextEdit>
#include <QTextDocument>

QString exactPlainText(const QPlainTextEdit *box)
{
    QString text = box->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}
