#pragma once

#include <QString>

class QPlainTextEdit;

// What a text box holds, exactly: QPlainTextEdit::toPlainText() turns no-break spaces into blanks
// and line separators into line breaks, and a snippet must be kept as it was typed or pasted.
// Line breaks come out as LF.
QString exactPlainText(const QPlainTextEdit *box);
