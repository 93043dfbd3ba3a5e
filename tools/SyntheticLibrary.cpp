/*
 * Fills a new library file with made-up categories and snippets, in the amounts the options ask
 * for. create() makes the file and hands it to fill(), which seeds the generator, inserts the
 * categories, deals them out to the snippets and then makes and inserts one snippet at a time, all
 * in one transaction. The text makers draw from the word pools through pick(), chance() and
 * below(), which share one generator, so adding, dropping or moving a single draw changes
 * everything made after it.
 */
#include "tools/SyntheticLibrary.h"

#include "db/ConnectionName.h"
#include "db/Schema.h"
#include "db/SnippetFields.h"
#include "db/SqlTransaction.h"
#include "db/Statements.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// The pools hold neither the characters of keyword() nor an ASCII word that could run into
// "Qz", so a keyword search finds exactly the texts it was put into.
const QStringList kChineseWords{
    u"读取"_s, u"写入"_s, u"文件"_s, u"缓冲区"_s, u"字符串"_s, u"转换"_s,   u"网络"_s, u"连接"_s, u"窗口"_s, u"句柄"_s,
    u"进程"_s, u"线程"_s, u"内存"_s, u"注册表"_s, u"加密"_s,   u"解密"_s,   u"压缩"_s, u"图片"_s, u"列表"_s, u"排序"_s,
    u"查找"_s, u"替换"_s, u"时间"_s, u"日期"_s,   u"格式"_s,   u"编码"_s,   u"记录"_s, u"字段"_s, u"目录"_s, u"路径"_s,
    u"系统"_s, u"信息"_s, u"版本"_s, u"键盘"_s,   u"鼠标"_s,   u"热键"_s,   u"托盘"_s, u"菜单"_s, u"按钮"_s, u"消息"_s,
    u"端口"_s, u"协议"_s, u"下载"_s, u"上传"_s,   u"校验"_s,   u"随机数"_s, u"数组"_s, u"整数"_s, u"文本"_s, u"取出"_s,
    u"设置"_s, u"获取"_s, u"删除"_s, u"创建"_s,   u"打开"_s,   u"关闭"_s,   u"检查"_s, u"判断"_s, u"计算"_s, u"显示"_s,
    u"隐藏"_s, u"启动"_s, u"结束"_s, u"等待"_s,
};
const QStringList kAsciiWords{
    u"Read"_s,   u"Write"_s,   u"File"_s, u"Buffer"_s, u"String"_s, u"Convert"_s, u"Net"_s,     u"Socket"_s,
    u"Window"_s, u"Handle"_s,  u"Proc"_s, u"Thread"_s, u"Memory"_s, u"Reg"_s,     u"Encrypt"_s, u"Decrypt"_s,
    u"Zip"_s,    u"Image"_s,   u"List"_s, u"Sort"_s,   u"Find"_s,   u"Replace"_s, u"Time"_s,    u"Date"_s,
    u"Format"_s, u"Encode"_s,  u"Db"_s,   u"Record"_s, u"Field"_s,  u"Dir"_s,     u"Path"_s,    u"Sys"_s,
    u"Info"_s,   u"Version"_s, u"Clip"_s, u"Key"_s,    u"Mouse"_s,  u"Hotkey"_s,  u"Tray"_s,    u"Menu"_s,
    u"Button"_s, u"Edit"_s,    u"Msg"_s,  u"Timer"_s,  u"Port"_s,   u"Http"_s,    u"Get"_s,     u"Set"_s,
    u"Delete"_s, u"Create"_s,  u"Open"_s, u"Close"_s,  u"Check"_s,  u"Calc"_s,    u"Show"_s,    u"Hide"_s,
    u"Start"_s,  u"Stop"_s,    u"Wait"_s, u"Count"_s,  u"Size"_s,   u"Index"_s,   u"Text"_s,    u"Data"_s,
};
const QStringList kCategoryWords{
    u"文件操作"_s, u"字符串"_s,   u"网络通信"_s, u"系统"_s,     u"窗口"_s,     u"注册表"_s,   u"数据库"_s,
    u"加密解密"_s, u"图形图像"_s, u"多媒体"_s,   u"进程线程"_s, u"内存"_s,     u"时间日期"_s, u"数学"_s,
    u"界面"_s,     u"键盘鼠标"_s, u"剪贴板"_s,   u"压缩"_s,     u"编码转换"_s, u"杂项"_s,
};
const QStringList kTypes{u"整数型"_s, u"文本型"_s, u"长整数型"_s, u"字节型"_s, u"逻辑型"_s, u"小数型"_s, u"字节集"_s};
const QStringList kDlls{u"kernel32.dll"_s, u"user32.dll"_s, u"gdi32.dll"_s, u"advapi32.dll"_s,
                        u"shell32.dll"_s,  u"ws2_32.dll"_s, u"winmm.dll"_s, u"ole32.dll"_s};

// Sizes are counted as the library stores the texts: UTF-8.
qsizetype utf8Size(QStringView text)
{
    qsizetype bytes = 0;
    // A surrogate counts 2, so a pair adds up to the 4 bytes its character takes in UTF-8; a
    // Chinese character of the pools counts 3.
    for (const QChar c : text)
        bytes += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return bytes;
}

// Lines of a multi-line text end in CR LF, as texts typed on Windows do.
void addLine(QString &text, qsizetype &bytes, const QString &line)
{
    // The break goes in front of every line but the first, so a text never ends in CR LF. The
    // caller's byte count grows along with the text, which spares measuring the whole text again
    // for each line.
    if (!text.isEmpty()) {
        text += u"\r\n"_s;
        bytes += 2;
    }
    text += line;
    bytes += utf8Size(line);
}

} // namespace

SyntheticLibrary::SyntheticLibrary(const Options &options)
    : m_options(options)
{
}

QString SyntheticLibrary::keyword()
{
    return u"踪迹Qz"_s;
}

QString SyntheticLibrary::nameWord()
{
    return u"子程序"_s;
}

QString SyntheticLibrary::categoryName(int index)
{
    // The words repeat once the pool is used up, and the number keeps the names apart: with 20
    // words, index 0 and index 20 share a word but end in _00001 and _00021.
    return kCategoryWords.at(index % kCategoryWords.size()) + u"_%1"_s.arg(index + 1, 5, 10, QChar(u'0'));
}

QString SyntheticLibrary::hugeSnippetName()
{
    return u"巨型源码_HugeSource_"_s + nameWord() + u"000000"_s;
}

bool SyntheticLibrary::create(const QString &path, QString *error)
{
    if (!Schema::createLibrary(path, error))
        return false;
    // From here on the file is known to be one made by this call, so it may be deleted when
    // filling fails. Had createLibrary() failed, nothing would be removed here.
    const bool filled = fill(path, error);
    if (!filled)
        QFile::remove(path);
    return filled;
}

void SyntheticLibrary::setProgress(std::function<void(qint64 done)> progress)
{
    m_progress = std::move(progress);
}

bool SyntheticLibrary::fill(const QString &path, QString *error)
{
    // A negative firstCategorySnippets passes: it means that no share is fixed for the first
    // category. Refusing snippets without a category also keeps categoryOfEachSnippet() from
    // taking a remainder by zero.
    if (m_options.snippets < 0 || m_options.categories < 0 || (m_options.snippets > 0 && m_options.categories == 0) ||
        m_options.firstCategorySnippets > m_options.snippets) {
        *error = u"snippets need at least one category, and the first category cannot hold more than all of them"_s;
        return false;
    }
    // Seeded at each fill, not in the constructor, so a second create() on the same object starts
    // from the same draws as the first.
    m_random.seed(m_options.seed);
    const QString connectionName = uniqueConnectionName(u"synthetic-library"_s);
    bool committed = false;
    {
        // The inner block ends the life of the database handle, the queries and the transaction
        // before closeDirect() is called, because Qt can remove a connection properly only when
        // nothing uses it any more.
        const QSqlDatabase db = Schema::openDirect(path, connectionName);
        SqlTransaction transaction(db);
        if (!transaction.isActive()) {
            *error = db.lastError().text();
        } else {
            QSqlQuery category(db);
            QSqlQuery snippet(db);
            // Columns and bound values both follow the order of snippetFields(), so value v always
            // lands in column v. A field added there is stored without a change here.
            QStringList snippetColumns;
            for (const SnippetField &field : snippetFields())
                snippetColumns.append(field.column);
            bool ok =
                category.prepare(
                    Statements::insertRow(Statements::kCategoryTable, {Statements::kCategoryName}, Dialect::Sqlite)) &&
                snippet.prepare(Statements::insertRow(Statements::kSnippetTable, snippetColumns, Dialect::Sqlite));
            for (int i = 0; ok && i < m_options.categories; ++i) {
                category.bindValue(Statements::valueParam(0), categoryName(i));
                ok = category.exec();
            }
            // Drawn after the categories are inserted but before the first snippet is made; the
            // shuffle takes its numbers from the same generator as the texts.
            const QList<int> categories = categoryOfEachSnippet();
            for (int i = 0; ok && i < m_options.snippets; ++i) {
                // Only the first snippet can be the huge one; categoryOfEachSnippet() relies on
                // that when it sets entry 0.
                Snippet made = makeSnippet(i == 0 && m_options.hugeCodeBytes > 0);
                made.category = categoryName(categories.at(i));
                // Empty texts are stored as the empty text, as the program stores them, never as no value.
                for (qsizetype v = 0; v < qsizetype(snippetFields().size()); ++v) {
                    const QString &value = made.*snippetFields()[size_t(v)].member;
                    snippet.bindValue(Statements::valueParam(v), value.isNull() ? u""_s : value);
                }
                ok = snippet.exec();
                // Reported inside the transaction: even the last call comes before the commit, so
                // it does not yet mean that anything is stored.
                if (ok && m_progress)
                    m_progress(i + 1);
            }
            // The snippet statement is not run after a category failed, so an error on the
            // category query is the one that stopped the work.
            if (!ok)
                *error = (category.lastError().isValid() ? category.lastError() : snippet.lastError()).text();
            // A failed commit counts as a failed fill, and create() then deletes the file.
            committed = ok && transaction.commit();
            if (ok && !committed)
                *error = db.lastError().text();
        }
    }
    Schema::closeDirect(connectionName);
    return committed;
}

QList<int> SyntheticLibrary::categoryOfEachSnippet()
{
    const int first = qMax(m_options.firstCategorySnippets, 0);
    // With the first category's share fixed, the others share the rest.
    const int spreadFrom = m_options.firstCategorySnippets >= 0 && m_options.categories > 1 ? 1 : 0;
    QList<int> categories;
    categories.reserve(m_options.snippets);
    // With 10 snippets, 4 categories and a first share of 4, entries 0 to 3 get category 0 and the
    // other six go 1, 2, 3, 1, 2, 3. Without a fixed share the entries run 0, 1, 2, 3, 0 and so
    // on. If there is only one category, it takes the rest as well.
    for (int i = 0; i < m_options.snippets; ++i)
        categories.append(i < first ? 0 : spreadFrom + (i - first) % (m_options.categories - spreadFrom));
    // A Fisher-Yates shuffle: each entry from the last down to the second trades places with one
    // at or before it. It mixes the order and leaves the size of each category as dealt.
    for (qsizetype i = categories.size() - 1; i > 0; --i)
        std::swap(categories[i], categories[below(int(i) + 1)]);
    // The huge snippet, made first, is filed under the first category, where a reader can find it.
    if (m_options.hugeCodeBytes > 0 && !categories.isEmpty()) {
        // Swapping keeps the category sizes as they were. If the first category was dealt no
        // snippet, there is nothing to swap with, and the huge one is put there in addition to its
        // share.
        const qsizetype inFirst = categories.indexOf(0);
        if (inFirst > 0)
            std::swap(categories[0], categories[inFirst]);
        categories[0] = 0;
    }
    return categories;
}

Snippet SyntheticLibrary::makeSnippet(bool huge)
{
    Snippet snippet;
    // The keyword is drawn for the name here and again for the notes below, each at 1 percent, so
    // a snippet may carry it in either, in both or in neither.
    snippet.name = huge ? hugeSnippetName() : makeName(chance(1));
    // A few snippets were saved before their code was written.
    snippet.code = huge ? makeCode(m_options.hugeCodeBytes) : chance(2) ? QString() : makeCode(1600 + below(900));
    snippet.dllDeclarations = makeDllDeclarations();
    snippet.dataTypes = makeDataTypes();
    snippet.constants = makeConstants();
    snippet.notes = makeNotes(chance(1));
    return snippet;
}

QString SyntheticLibrary::makeName(bool withKeyword)
{
    // The keyword is closed off by an underscore, so the ASCII word after it cannot run into it.
    // Every name ends in nameWord() and six digits, such as 000042 for a draw of 42.
    QString name = pick(kChineseWords) + pick(kChineseWords) + u'_';
    if (withKeyword)
        name += keyword() + u'_';
    return name + pick(kAsciiWords) + pick(kAsciiWords) + pick(kAsciiWords) + u'_' + nameWord() +
           u"%1"_s.arg(below(1000000), 6, 10, QChar(u'0'));
}

QString SyntheticLibrary::makeCode(qsizetype bytes)
{
    const auto variable = [this] { return pick(kAsciiWords).toLower() + QString::number(below(100)); };
    QString text;
    qsizetype size = 0;
    addLine(text, size,
            u".子程序 "_s + pick(kAsciiWords) + pick(kAsciiWords) + u", "_s + pick(kTypes) + u", 公开, "_s +
                pick(kChineseWords) + pick(kChineseWords));
    // The size is checked only between whole blocks, so the text reaches the wanted size and may
    // pass it by part of a block, but no line or block is cut. The header line stands even when 0
    // bytes are asked for.
    while (size < bytes) {
        // Indents by 0, 4 or 8 blanks; the lines of one block share the same indent.
        const QString indent(4 * below(3), u' ');
        switch (below(7)) {
        case 0: addLine(text, size, u".参数 "_s + variable() + u", "_s + pick(kTypes)); break;
        case 1: addLine(text, size, u".局部变量 "_s + variable() + u", "_s + pick(kTypes)); break;
        case 2:
            addLine(text, size,
                    indent + variable() + u" ＝ "_s + pick(kAsciiWords) + pick(kAsciiWords) + u" ("_s + variable() +
                        u", "_s + QString::number(below(1000)) + u")  ' "_s + pick(kChineseWords) +
                        pick(kChineseWords) + pick(kChineseWords));
            break;
        case 3:
            addLine(text, size, indent + u".如果 ("_s + variable() + u" ＞ "_s + QString::number(below(1000)) + u')');
            addLine(text, size, indent + u"    返回 ("_s + variable() + u')');
            addLine(text, size, indent + u".如果结束"_s);
            break;
        case 4:
            addLine(text, size,
                    indent + pick(kAsciiWords) + u" ("_s + variable() + u", “"_s + pick(kChineseWords) +
                        pick(kChineseWords) + u"”)"_s);
            break;
        case 5:
            addLine(text, size,
                    indent + u".计次循环首 ("_s + QString::number(below(100)) + u", "_s + variable() + u')');
            addLine(text, size, indent + u"    处理事件 ()"_s);
            addLine(text, size, indent + u".计次循环尾 ()"_s);
            break;
        default:
            addLine(text, size, indent + u"' "_s + pick(kChineseWords) + pick(kAsciiWords) + pick(kChineseWords));
            break;
        }
    }
    return text;
}

QString SyntheticLibrary::makeDllDeclarations()
{
    const qsizetype bytes = optionalFieldBytes();
    QString text;
    qsizetype size = 0;
    // A size of 0 skips the loop and leaves the field empty. Otherwise whole declarations are
    // added until the size is reached.
    while (size < bytes) {
        const QString function = pick(kAsciiWords) + pick(kAsciiWords);
        addLine(text, size,
                u".DLL命令 "_s + function + u", "_s + pick(kTypes) + u", \""_s + pick(kDlls) + u"\", \""_s + function +
                    u"A\", 公开, "_s + pick(kChineseWords) + pick(kChineseWords));
        // Counts down to 0 inclusive, so below(4), which gives 0 to 3, makes 1 to 4 parameters.
        for (int i = below(4); i >= 0; --i)
            addLine(text, size, u"    .参数 "_s + pick(kAsciiWords).toLower() + u", "_s + pick(kTypes));
    }
    return text;
}

QString SyntheticLibrary::makeDataTypes()
{
    const qsizetype bytes = optionalFieldBytes();
    QString text;
    qsizetype size = 0;
    while (size < bytes) {
        addLine(text, size,
                u".数据类型 "_s + pick(kAsciiWords) + pick(kAsciiWords) + u", 公开, "_s + pick(kChineseWords));
        // Makes 1 to 5 members, so no data type is left without one.
        for (int i = below(5); i >= 0; --i) {
            addLine(text, size,
                    u"    .成员 "_s + pick(kAsciiWords).toLower() + u", "_s + pick(kTypes) + u", , , "_s +
                        pick(kChineseWords) + pick(kChineseWords));
        }
    }
    return text;
}

QString SyntheticLibrary::makeConstants()
{
    const qsizetype bytes = optionalFieldBytes();
    QString text;
    qsizetype size = 0;
    while (size < bytes) {
        addLine(text, size,
                u".常量 "_s + pick(kAsciiWords).toUpper() + u'_' + pick(kAsciiWords).toUpper() + u'_' +
                    QString::number(below(100)) + u", \""_s + QString::number(below(100000)) + u"\", 公开, "_s +
                    pick(kChineseWords) + pick(kChineseWords));
    }
    return text;
}

QString SyntheticLibrary::makeNotes(bool withKeyword)
{
    // Notes that carry the keyword are never empty.
    const qsizetype bytes = withKeyword ? 250 + below(751) : optionalFieldBytes();
    // Without the keyword the line is -1, which no line number matches and which never keeps the
    // loop below going, so such notes can be empty.
    const int keywordLine = withKeyword ? below(4) : -1;
    QString text;
    qsizetype size = 0;
    // The second condition holds the loop open until the keyword's line is written, however soon
    // the size is reached.
    for (int line = 0; size < bytes || line <= keywordLine; ++line) {
        QString sentence;
        for (int words = 3 + below(6); words > 0; --words)
            sentence += chance(25) ? u' ' + pick(kAsciiWords) + u' ' : pick(kChineseWords);
        // The comma in front and the full stop behind set the keyword apart from the words around
        // it.
        if (line == keywordLine)
            sentence += u"，"_s + keyword();
        addLine(text, size, sentence + u"。"_s);
    }
    return text;
}

qsizetype SyntheticLibrary::optionalFieldBytes()
{
    // Empty in 45 of 100 cases, otherwise 250 to 1000 bytes. The second number is drawn only when
    // the field is filled.
    return chance(45) ? 0 : 250 + below(751);
}

// Gives a number from 0 to bound - 1 by scaling a 32-bit draw: a draw of 2^31, half the range,
// with bound 100 gives 50. The product is taken in 64 bits, since it would overflow 32. A bound of
// 0 gives 0.
int SyntheticLibrary::below(int bound)
{
    // Multiply and shift rather than std::uniform_int_distribution, whose results differ between
    // standard libraries.
    return int((std::uint64_t(m_random()) * std::uint64_t(bound)) >> 32);
}

bool SyntheticLibrary::chance(int percent)
{
    // below(100) gives 0 to 99, so 0 percent never holds and 100 always does.
    return below(100) < percent;
}

// The list must not be empty, as at(0) would then be out of range. The result refers into the list
// itself, so the list has to outlive it; the pools above last as long as the program.
const QString &SyntheticLibrary::pick(const QStringList &words)
{
    return words.at(below(int(words.size())));
}
