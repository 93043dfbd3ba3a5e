#include "db/LikePrefilter.h"

#include "db/SqliteStatement.h"
#include "db/Statements.h"

#include <QLoggingCategory>
#include <QSqlDatabase>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <string_view>

Q_LOGGING_CATEGORY(lcLikePrefilter, "vantrel.db.likeprefilter")

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char lowered(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool isContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// True when every character is well-formed UTF-8 that SQLite reads back as itself: no overlong
// form, no surrogate, no U+FFFE or U+FFFF (which it reads as U+FFFD), nothing beyond U+10FFFF.
bool readsAsWritten(QByteArrayView text)
{
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const auto *end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        qsizetype length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length || p[1] < low || p[1] > high)
            return false;
        for (qsizetype i = 2; i < length; ++i) {
            if (!isContinuation(p[i]))
                return false;
        }
        if (c == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
            return false;
        p += length;
    }
    return true;
}

// Where needle (ASCII letters in lower case) stands in text, ASCII letters compared without case.
bool containsFolded(QByteArrayView text, const QByteArray &needle)
{
    if (text.size() < needle.size())
        return false;
    const char first = needle.front();
    const char firstUpper = isAsciiLetter(first) ? char(first - 'a' + 'A') : first;
    const qsizetype rest = needle.size() - 1;
    const char *p = text.data();
    const char *last = text.data() + text.size() - needle.size();
    while (p <= last) {
        // The next place where either case of the first byte stands.
        const auto span = size_t(last - p + 1);
        const char *lower = static_cast<const char *>(std::memchr(p, first, span));
        const char *upper = firstUpper == first ? nullptr : static_cast<const char *>(std::memchr(p, firstUpper, span));
        const char *at = !lower ? upper : (!upper ? lower : std::min(lower, upper));
        if (!at)
            return false;
        qsizetype i = 0;
        while (i < rest && lowered(at[1 + i]) == needle.at(1 + i))
            ++i;
        if (i == rest)
            return true;
        p = at + 1;
    }
    return false;
}

void mayBeLike(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const QByteArrayView text(reinterpret_cast<const char *>(sqlite3_value_text(arguments[0])),
                              sqlite3_value_bytes(arguments[0]));
    // The pattern is the same for every row of a statement: it is made into a filter once and kept
    // with the statement, which may also let go of it at once.
    if (const auto *kept = static_cast<const LikePrefilter *>(sqlite3_get_auxdata(context, 1))) {
        sqlite3_result_int(context, kept->mayMatch(text));
        return;
    }
    auto *made = new LikePrefilter(QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(arguments[1])),
                                                  sqlite3_value_bytes(arguments[1])));
    sqlite3_result_int(context, made->mayMatch(text));
    sqlite3_set_auxdata(context, 1, made, [](void *filter) { delete static_cast<LikePrefilter *>(filter); });
}

} // namespace

LikePrefilter::LikePrefilter(QByteArrayView pattern)
{
    // LIKE reads the pattern up to its first NUL, and so does the test.
    const qsizetype nul = pattern.indexOf('\0');
    if (nul >= 0)
        pattern = pattern.first(nul);
    // The runs between wildcards: % matches any run, _ any one character. An ASCII-only run is
    // preferred when it has two bytes or more, since it holds for any text.
    QByteArrayView longest;
    QByteArrayView longestAscii;
    qsizetype start = 0;
    qsizetype asciiStart = 0;
    for (qsizetype i = 0; i <= pattern.size(); ++i) {
        const bool wildcard = i == pattern.size() || pattern.at(i) == '%' || pattern.at(i) == '_';
        const bool nonAscii = !wildcard && (pattern.at(i) & 0x80);
        if (wildcard || nonAscii) {
            if (i - asciiStart > longestAscii.size())
                longestAscii = pattern.sliced(asciiStart, i - asciiStart);
            asciiStart = i + 1;
        }
        if (wildcard) {
            if (i - start > longest.size())
                longest = pattern.sliced(start, i - start);
            start = i + 1;
        }
    }
    const QByteArrayView anchor =
        (longestAscii.size() >= 2 || longestAscii.size() == longest.size()) ? longestAscii : longest;
    m_anchor.reserve(anchor.size());
    for (const char c : anchor) {
        m_anchor.append(lowered(c));
        m_asciiOnly = m_asciiOnly && !(c & 0x80);
        m_hasLetters = m_hasLetters || isAsciiLetter(c);
    }
}

bool LikePrefilter::mayMatch(QByteArrayView text) const
{
    if (m_anchor.isEmpty())
        return true;
    const bool found = m_hasLetters ? containsFolded(text, m_anchor)
                                    : std::string_view(text.data(), size_t(text.size()))
                                              .find(std::string_view(m_anchor.constData(), size_t(m_anchor.size()))) !=
                                          std::string_view::npos;
    return found || (!m_asciiOnly && !readsAsWritten(text));
}

bool LikePrefilter::install(sqlite3 *db)
{
    const QByteArray name = Statements::kLikePrefilterFunction.toUtf8();
    const int result =
        sqlite3_create_function_v2(db, name.constData(), 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                   nullptr, mayBeLike, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        qCWarning(lcLikePrefilter) << "cannot install" << name << ":" << sqlite3_errstr(result);
    return result == SQLITE_OK;
}

bool LikePrefilter::install(const QSqlDatabase &db)
{
    sqlite3 *sqlite = sqliteHandleOf(db);
    if (!sqlite) {
        qCWarning(lcLikePrefilter) << "the connection has no SQLite handle";
        return false;
    }
    return install(sqlite);
}
