#include "archive/MarkdownExportWriter.h"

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

bool MarkdownExportWriter::category(const QString &)
{
    // Headings come with the snippets, so every category shown has its snippets beneath it.
    return true;
}

bool MarkdownExportWriter::snippet(const Snippet &snippet)
{
    if (!m_inCategory || snippet.category != m_category) {
        m_inCategory = true;
        m_category = snippet.category;
        if (!write(u"\n## "_s + oneLine(snippet.category) + u'\n'))
            return false;
    }
    return write(u"\n### "_s + oneLine(snippet.name) + u'\n') && block(u"代码"_s, snippet.code) &&
           block(u"DLL 声明"_s, snippet.dllDeclarations) && block(u"数据类型"_s, snippet.dataTypes) &&
           block(u"常量"_s, snippet.constants) && block(u"备注"_s, snippet.notes);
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
