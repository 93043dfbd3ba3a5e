#include "db/SnippetsByName.h"

#include "db/PageBlock.h"

#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>

namespace {

// Sorted apart before they are merged: a run this long sorts in well under a millisecond.
constexpr qsizetype kRunLength = 4096;
// The keys of about ten thousand names.
constexpr qsizetype kKeyBlockBytes = 1024 * 1024;
// Entries merged between two chances to repaint.
constexpr qsizetype kMergeSlice = 65536;
// Freed between two chances to repaint.
constexpr qsizetype kBlocksPerRelease = 8;
// Writing a collation key is most of a long sort's cost, and each key is written alone: a long
// listing's keys are written by several threads, each taking at least this many names, so that a
// short listing does not pay for starting them.
constexpr qsizetype kKeysPerThread = 16384;
constexpr unsigned kMostKeyThreads = 8;
// How long the thread that waits for the key writers sleeps between two chances to repaint.
constexpr auto kKeyWaitTick = std::chrono::milliseconds(2);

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

// The first eight bytes of a key, the first one highest, and zeros after its end: two prefixes
// compare as the bytes do. A key holds no 0 byte but its last.
quint64 prefixOf(const char *key)
{
    quint64 prefix = 0;
    int shift = 56;
    for (const char *byte = key; *byte && shift >= 0; ++byte, shift -= 8)
        prefix |= quint64(quint8(*byte)) << shift;
    return prefix;
}

// QCollator's own collator for the locale, case insensitive: the same keys, byte for byte, as
// QCollator::sortKey gives, written where the caller wants them.
UCollator *openCollator()
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray locale = QLocale(QLocale::Chinese, QLocale::China).bcp47Name().replace(u'-', u'_').toLatin1();
    UCollator *collator = ucol_open(locale.constData(), &status);
    if (U_FAILURE(status)) {
        qWarning("Cannot open the collator of %s: %s", locale.constData(), u_errorName(status));
        return nullptr;
    }
    ucol_setAttribute(collator, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    ucol_setAttribute(collator, UCOL_STRENGTH, UCOL_SECONDARY, &status);
    ucol_setAttribute(collator, UCOL_NUMERIC_COLLATION, UCOL_OFF, &status);
    ucol_setAttribute(collator, UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
    if (U_FAILURE(status))
        qWarning("Cannot set up the collator of %s: %s", locale.constData(), u_errorName(status));
    return collator;
}

// Writes collation keys into large blocks of its own, each key ending in its 0 byte. A collator
// serves one thread at a time, so each writer has its own.
class KeyWriter
{
public:
    KeyWriter()
        : m_collator(openCollator())
    {
    }
    ~KeyWriter() { ucol_close(m_collator); }
    KeyWriter(const KeyWriter &) = delete;
    KeyWriter &operator=(const KeyWriter &) = delete;

    // Where the name's key now stands; it stays there as long as the blocks are kept.
    const char *write(const QString &name)
    {
        const auto *text = reinterpret_cast<const UChar *>(name.constData());
        const auto length = int32_t(name.size());
        // Written into the free end of the last block, or into a new one when it does not fit there.
        int32_t written = 0;
        if (m_collator && !m_blocks.empty())
            written = ucol_getSortKey(m_collator, text, length, tail(), room());
        if (m_blocks.empty() || written > room() || written == 0) {
            const int32_t needed = m_collator ? ucol_getSortKey(m_collator, text, length, nullptr, 0) : 1;
            m_blockSize = std::max<qsizetype>(kKeyBlockBytes, needed);
            m_blocks.emplace_back(size_t(m_blockSize));
            m_blockUsed = 0;
            written = m_collator ? ucol_getSortKey(m_collator, text, length, tail(), room()) : 1;
        }
        const char *key = m_blocks.back().data() + m_blockUsed;
        m_blockUsed += std::max(written, int32_t(1));
        return key;
    }

    std::vector<PageBlock> &blocks() { return m_blocks; }

private:
    int32_t room() const { return int32_t(std::min<qsizetype>(m_blockSize - m_blockUsed, INT32_MAX)); }
    uint8_t *tail() const { return reinterpret_cast<uint8_t *>(m_blocks.back().data() + m_blockUsed); }

    UCollator *m_collator;
    std::vector<PageBlock> m_blocks;
    qsizetype m_blockUsed = 0;
    qsizetype m_blockSize = 0;
};

qsizetype keyThreadsFor(qsizetype count)
{
    const qsizetype cores = std::clamp<qsizetype>(std::thread::hardware_concurrency(), 1, kMostKeyThreads);
    return std::clamp<qsizetype>(count / kKeysPerThread, 1, cores);
}

} // namespace

void SnippetsByName::CloseCollator::operator()(UCollator *collator) const
{
    ucol_close(collator);
}

SnippetsByName::Remembered::Remembered() = default;

SnippetsByName::Remembered::~Remembered() = default;

qsizetype SnippetsByName::Remembered::size() const
{
    return qsizetype(m_sorted.size());
}

void SnippetsByName::Remembered::forget()
{
    m_source.clear();
    m_version.reset();
    m_sorted = {};
    m_arrival = {};
}

SnippetsByName::SnippetsByName(Remembered *remembered)
    : m_collator(openCollator())
    , m_remembered(remembered)
    , m_reusing(remembered && remembered->size() > 0)
{
}

SnippetsByName::~SnippetsByName() = default;

bool SnippetsByName::takeRemembered(const QString &source, const std::optional<QString> &version,
                                    const std::function<void()> &betweenSteps)
{
    m_source = source;
    m_version = version;
    if (!m_reusing || !m_snippets.empty() || !version || m_remembered->m_source != source ||
        m_remembered->m_version != version)
        return false;
    const std::vector<quint32> &arrival = m_remembered->m_arrival;
    m_snippets.reserve(arrival.size());
    for (const quint32 place : arrival) {
        m_snippets.push_back(m_remembered->m_sorted[place]);
        if (qsizetype(m_snippets.size()) % kMergeSlice == 0 && betweenSteps)
            betweenSteps();
    }
    m_places = arrival;
    m_arrivalCursor = qsizetype(arrival.size());
    return true;
}

void SnippetsByName::add(qint64 id, const QString &name)
{
    if (m_reusing) {
        if (const std::optional<quint32> place = rememberedPlace(id, name)) {
            // The remembered string, so that the listings share one copy of each name.
            m_snippets.push_back(m_remembered->m_sorted[*place]);
            m_places.push_back(*place);
            return;
        }
        stopReusing();
    }
    m_snippets.push_back({id, name});
}

std::optional<quint32> SnippetsByName::rememberedPlace(qint64 id, const QString &name)
{
    // The rows of a listing read again come in the remembered order, some perhaps left out: the
    // cursor only moves on, so a whole listing costs one walk of the remembered one at most.
    const std::vector<quint32> &arrival = m_remembered->m_arrival;
    const std::vector<IdAndName> &sorted = m_remembered->m_sorted;
    for (; m_arrivalCursor < qsizetype(arrival.size()); ++m_arrivalCursor) {
        const quint32 place = arrival[size_t(m_arrivalCursor)];
        const IdAndName &known = sorted[place];
        if (known.id != id)
            continue;
        if (known.name != name)
            return std::nullopt;
        ++m_arrivalCursor;
        return place;
    }
    return std::nullopt;
}

void SnippetsByName::stopReusing()
{
    m_reusing = false;
    m_places = {};
}

void SnippetsByName::sort(const std::function<void()> &betweenSteps)
{
    const auto step = [&betweenSteps] {
        if (betweenSteps)
            betweenSteps();
    };
    if (m_reusing) {
        sortByRememberedPlaces(step);
        return;
    }
    sortByKeys(step);
    releaseKeys(betweenSteps);
    // A short listing sorts in a moment and does not push out a long one.
    if (m_remembered && qsizetype(m_snippets.size()) >= kRunLength)
        remember(step);
}

void SnippetsByName::sortByRememberedPlaces(const std::function<void()> &step)
{
    // The places are those of one order, a snippet listed twice under one place: counted, then
    // laid out place by place, without a comparison.
    const qsizetype count = qsizetype(m_snippets.size());
    std::vector<quint32> firstOfPlace(m_remembered->m_sorted.size() + 1, 0);
    for (const quint32 place : m_places)
        ++firstOfPlace[place + 1];
    std::partial_sum(firstOfPlace.begin(), firstOfPlace.end(), firstOfPlace.begin());
    step();
    m_order.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const quint32 place = m_places[size_t(i)];
        m_order[firstOfPlace[place]++] = {place, quint32(i)};
    }
    m_places = {};
    step();
}

void SnippetsByName::sortByKeys(const std::function<void()> &step)
{
    const auto less = [this](const Entry &a, const Entry &b) { return this->less(a, b); };
    const auto count = qsizetype(m_snippets.size());
    writeKeys(step);
    // A merge sort in steps of a few milliseconds each: one call of std::sort over a million names
    // would hold the window for far longer. The runs are merged back and forth between two arrays,
    // a slice at a time: the last merge alone puts every name in its place.
    for (qsizetype start = 0; start < count; start += kRunLength) {
        std::sort(m_order.begin() + start, m_order.begin() + std::min(start + kRunLength, count), less);
        step();
    }
    std::vector<Entry> merged(count > kRunLength ? size_t(count) : 0);
    for (qsizetype width = kRunLength; width < count; width *= 2) {
        qsizetype sinceStep = 0;
        for (qsizetype start = 0; start < count; start += 2 * width) {
            qsizetype first = start;
            qsizetype second = std::min(start + width, count);
            const qsizetype firstEnd = second;
            const qsizetype end = std::min(start + 2 * width, count);
            for (qsizetype out = start; out < end; ++out) {
                const bool takeSecond =
                    first == firstEnd || (second < end && less(m_order[size_t(second)], m_order[size_t(first)]));
                merged[size_t(out)] = m_order[size_t(takeSecond ? second++ : first++)];
                if (++sinceStep == kMergeSlice) {
                    sinceStep = 0;
                    step();
                }
            }
        }
        m_order.swap(merged);
    }
}

void SnippetsByName::writeKeys(const std::function<void()> &step)
{
    const auto count = qsizetype(m_snippets.size());
    m_keys.assign(size_t(count), nullptr);
    m_order.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_order[size_t(i)] = {0, quint32(i)};
    // Each writer fills its own range of the keys and of the entries' prefixes, and nothing else:
    // the entries' snippets stay as they are until the keys are all written.
    const auto writeRange = [this](KeyWriter &writer, qsizetype first, qsizetype end) {
        for (qsizetype i = first; i < end; ++i) {
            m_keys[size_t(i)] = writer.write(m_snippets[size_t(i)].name);
            m_order[size_t(i)].keyPrefix = prefixOf(m_keys[size_t(i)]);
        }
    };
    const qsizetype threads = keyThreadsFor(count);
    std::vector<KeyWriter> writers(static_cast<size_t>(threads));
    if (threads == 1) {
        for (qsizetype first = 0; first < count; first += kRunLength) {
            writeRange(writers.front(), first, std::min(first + kRunLength, count));
            step();
        }
    } else {
        std::mutex mutex;
        std::condition_variable finished;
        qsizetype running = threads;
        std::vector<std::thread> workers;
        workers.reserve(size_t(threads));
        for (qsizetype t = 0; t < threads; ++t) {
            workers.emplace_back([&, t] {
                writeRange(writers[size_t(t)], count * t / threads, count * (t + 1) / threads);
                const std::lock_guard lock(mutex);
                if (--running == 0)
                    finished.notify_one();
            });
        }
        // The window keeps its turns while the keys are written.
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, kKeyWaitTick, [&running] { return running == 0; })) {
            lock.unlock();
            step();
            lock.lock();
        }
        lock.unlock();
        for (std::thread &worker : workers)
            worker.join();
    }
    for (KeyWriter &writer : writers)
        std::move(writer.blocks().begin(), writer.blocks().end(), std::back_inserter(m_keyBlocks));
}

void SnippetsByName::remember(const std::function<void()> &step)
{
    const qsizetype count = qsizetype(m_snippets.size());
    // The names of the listing before, a million perhaps that nothing else holds any more, are
    // freed a slice at a time.
    std::vector<IdAndName> before = std::exchange(m_remembered->m_sorted, {});
    for (qsizetype i = 0; i < qsizetype(before.size()); ++i) {
        before[size_t(i)].name = QString();
        if ((i + 1) % kMergeSlice == 0)
            step();
    }
    before = {};
    m_remembered->forget();
    m_remembered->m_source = m_source;
    m_remembered->m_version = m_version;
    m_remembered->m_sorted.reserve(size_t(count));
    m_remembered->m_arrival.resize(size_t(count));
    for (qsizetype place = 0; place < count; ++place) {
        const quint32 snippet = m_order[size_t(place)].snippet;
        m_remembered->m_sorted.push_back(m_snippets[snippet]);
        m_remembered->m_arrival[snippet] = quint32(place);
        if ((place + 1) % kMergeSlice == 0)
            step();
    }
}

void SnippetsByName::releaseKeys(const std::function<void()> &betweenSteps)
{
    m_keys = {};
    while (!m_keyBlocks.empty()) {
        const qsizetype keep = std::max<qsizetype>(0, qsizetype(m_keyBlocks.size()) - kBlocksPerRelease);
        m_keyBlocks.erase(m_keyBlocks.begin() + keep, m_keyBlocks.end());
        if (betweenSteps)
            betweenSteps();
    }
    m_keyBlocks.shrink_to_fit();
}

void SnippetsByName::clear(const std::function<void()> &betweenSteps)
{
    m_order = {};
    while (!m_snippets.empty()) {
        m_snippets.resize(size_t(std::max<qsizetype>(0, qsizetype(m_snippets.size()) - kMergeSlice)));
        if (betweenSteps)
            betweenSteps();
    }
    m_snippets.shrink_to_fit();
}

qsizetype SnippetsByName::size() const
{
    return qsizetype(m_snippets.size());
}

bool SnippetsByName::orderReused() const
{
    return m_reusing;
}

const SnippetsByName::IdAndName &SnippetsByName::at(qsizetype index) const
{
    return m_snippets[m_order[size_t(index)].snippet];
}

bool SnippetsByName::precedes(const IdAndName &a, const IdAndName &b) const
{
    // Comparing two strings gives what comparing their keys gives.
    if (m_collator) {
        const UCollationResult byCollation =
            ucol_strcoll(m_collator.get(), reinterpret_cast<const UChar *>(a.name.constData()), int32_t(a.name.size()),
                         reinterpret_cast<const UChar *>(b.name.constData()), int32_t(b.name.size()));
        if (byCollation != UCOL_EQUAL)
            return byCollation == UCOL_LESS;
    }
    if (const int byCodePoints = compareCodePoints(a.name, b.name))
        return byCodePoints < 0;
    return a.id < b.id;
}

bool SnippetsByName::less(const Entry &a, const Entry &b) const
{
    if (a.keyPrefix != b.keyPrefix)
        return a.keyPrefix < b.keyPrefix;
    if (const int byKey = std::strcmp(m_keys[a.snippet], m_keys[b.snippet]))
        return byKey < 0;
    const IdAndName &first = m_snippets[a.snippet];
    const IdAndName &second = m_snippets[b.snippet];
    if (const int byCodePoints = compareCodePoints(first.name, second.name))
        return byCodePoints < 0;
    return first.id < second.id;
}
