#pragma once

class QPlainTextEdit;

// Shows a box's text as code: in the system's fixed-width face at the box's size, with Chinese
// fixed-width faces behind it for the characters a Latin face lacks (else the system would pick
// any Chinese face, often a brush style), and a tab stop every 4 characters.
void showAsCode(QPlainTextEdit *box);
