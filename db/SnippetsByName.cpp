#include "db/SnippetsByName.h"

#include <algorithm>
#include <numeric>

namespace {

// Sorted apart before they are merged: a run this long sorts in about a millisecond.
constexpr qsizetype kRunLength = 4096;

// The rank of a UTF-16 code unit in code-point order: surrogates stand for code points above
// U+FFFF, so they rank above the units U+E000 to U+FFFF.
char16_t codePointRank(char16_t unit)
{
    if (unit >= 0xE000)
        return char16_t(unit - 0x800);
    if (unit >= 0xD800)
        return char16_t(unit + 0x2000);
    return unit;
}

int compareCodePoints(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return codePointRank(a[i].unicode()) < codePointRank(b[i].unicode()) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace

SnippetsByName::SnippetsByName()
    : m_collator(QLocale(QLocale::Chinese, QLocale::China))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
}

void SnippetsByName::add(qint64 id, const QString &name)
{
    m_snippets.push_back({id, name});
    m_keys.push_back(m_collator.sortKey(name));
}

void SnippetsByName::sort(const std::function<void()> &betweenSteps)
{
    const auto step = [&betweenSteps] {
        if (betweenSteps)
            betweenSteps();
    };
    const auto less = [this](int a, int b) { return this->less(a, b); };
    const auto count = qsizetype(m_snippets.size());
    m_order.resize(size_t(count));
    std::iota(m_order.begin(), m_order.end(), 0);
    // A merge sort in steps of a few milliseconds each: one call of std::sort over 100,000 names
    // holds the window for about 80 ms.
    const auto at = [this](qsizetype index) { return m_order.begin() + index; };
    for (qsizetype start = 0; start < count; start += kRunLength) {
        std::sort(at(start), at(std::min(start + kRunLength, count)), less);
        step();
    }
    for (qsizetype width = kRunLength; width < count; width *= 2) {
        for (qsizetype start = 0; start + width < count; start += 2 * width) {
            std::inplace_merge(at(start), at(start + width), at(std::min(start + 2 * width, count)), less);
            step();
        }
    }
}

qsizetype SnippetsByName::size() const
{
    return qsizetype(m_snippets.size());
}

const SnippetsByName::IdAndName &SnippetsByName::at(qsizetype index) const
{
    return m_snippets[size_t(m_order[size_t(index)])];
}

bool SnippetsByName::less(int a, int b) const
{
    if (const int byKey = m_keys[size_t(a)].compare(m_keys[size_t(b)]))
        return byKey < 0;
    const IdAndName &first = m_snippets[size_t(a)];
    const IdAndName &second = m_snippets[size_t(b)];
    if (const int byCodePoints = compareCodePoints(first.name, second.name))
        return byCodePoints < 0;
    return first.id < second.id;
}
