/*
 * Decides whether one snippet holds every searched word and builds the excerpt shown for it. The
 * group that groupOf gives from name and category is passed to judge, which collects found words
 * across the fields in one set of flags, so the words may be spread over several fields. The texts
 * are fetched only if that leaves a word or the excerpt open. setContext then cuts the excerpt
 * around the first place found.
 */
#include "db/QuickSearchMatch.h"

#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace QuickSearchMatch {

namespace {

// How much of a long line a hit shows on either side of the word, in bytes of UTF-8.
constexpr qsizetype kContextBefore = 40;
constexpr qsizetype kContextAfter = 120;

bool isContinuation(char c)
{
    // The top two bits are 10 only in a character's later bytes: in "é" (C3 A9), A9 passes and C3
    // does not.
    return (uchar(c) & 0xC0) == 0x80;
}

// The line of text around place, cut at character boundaries when long, with where the word
// stands in it.
void setContext(QuickSearchHit &hit, QByteArrayView text, const QuickSearchWords::BytePlace &place)
{
    qsizetype begin = place.start;
    while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r' && place.start - begin < kContextBefore)
        --begin;
    // Stopping after 40 bytes may land inside a character; stepping forward drops its remaining
    // bytes, which would otherwise decode as U+FFFD.
    while (begin > 0 && begin < place.start && isContinuation(text[begin]))
        ++begin;
    const qsizetype wordEnd = place.start + place.length;
    qsizetype end = wordEnd;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r' && end - wordEnd < kContextAfter)
        ++end;
    while (end < text.size() && end > wordEnd && isContinuation(text[end]))
        --end;
    const bool cutBefore = begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r';
    const bool cutAfter = end < text.size() && text[end] != '\n' && text[end] != '\r';
    const QString before = QString::fromUtf8(text.sliced(begin, place.start - begin));
    const QString word = QString::fromUtf8(text.sliced(place.start, place.length));
    hit.context = (cutBefore ? u"…"_s : QString()) + before;
    // The mark counts UTF-16 units of the decoded string, not bytes: "…" and "é" before the word
    // give 2, though "é" alone takes two bytes.
    hit.markStart = hit.context.size();
    hit.markLength = word.size();
    hit.context += word + QString::fromUtf8(text.sliced(wordEnd, end - wordEnd)) + (cutAfter ? u"…"_s : QString());
    // One unit replaces one unit, so the mark stays right.
    hit.context.replace(u'\t', u' ');
}

} // namespace

int groupOf(const QuickSearchWords &words, QByteArrayView name, QByteArrayView category)
{
    if (words.firstPlace(name))
        return kNameField;
    return words.firstPlace(category) ? kCategoryField : kFirstTextField;
}

std::optional<QuickSearchHit> judge(const QuickSearchWords &words, QByteArrayView name, QByteArrayView category,
                                    int group, const std::function<std::optional<Texts>()> &readTexts)
{
    std::vector<bool> found(size_t(words.count()), false);
    words.markWordsIn(name, found);
    words.markWordsIn(category, found);
    const auto all = [&found] { return std::all_of(found.cbegin(), found.cend(), [](bool f) { return f; }); };
    QuickSearchHit hit;
    hit.field = group;
    std::optional<QuickSearchWords::BytePlace> place;
    if (group == kNameField)
        place = words.firstPlace(name);
    else if (group == kCategoryField)
        place = words.firstPlace(category);
    if (place)
        setContext(hit, group == kNameField ? name : category, *place);
    if (!all() || group >= kFirstTextField) {
        // Texts holds only views, so the bytes behind them must outlive this loop.
        const std::optional<Texts> texts = readTexts();
        if (!texts)
            return std::nullopt;
        for (int column = 0; column < kTextFields; ++column) {
            const QByteArrayView text = (*texts)[size_t(column)];
            // Only the first text with a word sets field and context; later ones just add flags.
            if (!place) {
                place = words.firstPlace(text);
                if (place) {
                    hit.field = kFirstTextField + column;
                    setContext(hit, text, *place);
                }
            }
            words.markWordsIn(text, found);
            if (place && all())
                break;
        }
    }
    if (!place || !all())
        return std::nullopt;
    return hit;
}

} // namespace QuickSearchMatch
