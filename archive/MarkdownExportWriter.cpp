#include "archive/MarkdownExportWriter.h"

#include "db/StoredText.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace {

// A heading is one line: line breaks inside a name would end it early.
QString oneLine(QString text)
{
    text.replace(u"\r\n"_s, u" "_s);
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

} // namespace

MarkdownExportWriter::MarkdownExportWriter(QIODevice &device)
    : m_device(device)
{
}

bool MarkdownExportWriter::begin()
{
    return write(u"# Vantrel\n"_s);
}

bool MarkdownExportWriter::category(const QByteArray &)
{
    // Headings come with the snippets, so every category shown has its snippets beneath it.
    return true;
}

bool MarkdownExportWriter::snippet(const StoredSnippet &stored)
{
    // For reading: what is not UTF-8 shows as U+FFFD; the JSON export keeps it.
    std::array<QString, 7> text;
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = StoredText::fromBytesForReading(stored.texts[i]);
    if (!m_inCategory || text[1] != m_category) {
        m_inCategory = true;
        m_category = text[1];
        if (!write(u"\n## "_s + oneLine(m_category) + u'\n'))
            return false;
    }
    return write(u"\n### "_s + oneLine(text[0]) + u'\n') && block(u"代码"_s, text[2]) &&
           block(u"DLL 声明"_s, text[3]) && block(u"数据类型"_s, text[4]) && block(u"常量"_s, text[5]) &&
           block(u"备注"_s, text[6]);
}

bool MarkdownExportWriter::end()
{
    return true;
}

QString MarkdownExportWriter::fenceFor(const QString &text)
{
    qsizetype longest = 0;
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c == u'`' ? run + 1 : 0;
        longest = qMax(longest, run);
    }
    return QString(qMax<qsizetype>(3, longest + 1), u'`');
}

bool MarkdownExportWriter::block(const QString &label, const QString &text)
{
    if (text.isEmpty())
        return true;
    const QString fence = fenceFor(text);
    const bool endsInBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    return write(u"\n"_s + label + u":\n\n"_s + fence + u'\n' + text + (endsInBreak ? u""_s : u"\n"_s) + fence + u'\n');
}

bool MarkdownExportWriter::write(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return m_device.write(bytes) == bytes.size();
}
