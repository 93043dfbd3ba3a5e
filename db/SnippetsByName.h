#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PageBlock;
struct UCollator;

// The snippets of one listing (a category's, or a search's hits), put in the order in which a
// reader of Chinese looks for names: the collation of zh_CN (pinyin for Chinese characters,
// letters regardless of case, as QCollator orders them), then the code points, then the ID, so
// that the order is total and the same whichever library file or server delivered the rows, in
// whatever order.
class SnippetsByName
{
public:
    // A listed snippet: all a listing needs of it.
    struct IdAndName {
        qint64 id;
        QString name;
    };

    // The order of the last long listing that had to be sorted, kept for the next ones while the
    // program runs. A snippet listed again under the same ID and exactly the same name keeps its place, so
    // a listing made only of such snippets (the same category opened again, a search among the
    // names of a listing before) is put in order without a key or a comparison. Another hand's
    // rename or insert shows in the rows themselves and sends the listing to the sort.
    class Remembered
    {
    public:
        Remembered();
        ~Remembered();
        Remembered(const Remembered &) = delete;
        Remembered &operator=(const Remembered &) = delete;

        qsizetype size() const;
        void forget();

    private:
        friend class SnippetsByName;
        // What was read, and the version of the library's rows before the read.
        QString m_source;
        std::optional<QString> m_version;
        // The snippets in their order.
        std::vector<IdAndName> m_sorted;
        // The place in m_sorted of each snippet, in the order the rows came: a listing read again
        // comes in that order, or in that order with rows left out, and is matched row by row.
        std::vector<quint32> m_arrival;
    };

    // remembered, when given, must outlive this listing: its order serves this listing where it
    // can, and this listing's order is remembered when it had to be sorted.
    explicit SnippetsByName(Remembered *remembered = nullptr);
    ~SnippetsByName();
    SnippetsByName(const SnippetsByName &) = delete;
    SnippetsByName &operator=(const SnippetsByName &) = delete;

    // Says what this listing reads (source: the read and its values, in words of the caller's
    // choosing) and the version of the library's rows before the read. When the remembered listing
    // was read from the same source at the same version, nothing has changed its rows since: this
    // listing then takes them, in the order they came, and true tells that the read is not needed.
    bool takeRemembered(const QString &source, const std::optional<QString> &version,
                        const std::function<void()> &betweenSteps = {});
    void add(qint64 id, const QString &name);
    // Puts what was added in order; betweenSteps runs between the steps of the sort, so that the
    // window can repaint while a million names are sorted.
    void sort(const std::function<void()> &betweenSteps = {});

    // Whether a stands before b in this order: to place a few names among many sorted already.
    bool precedes(const IdAndName &a, const IdAndName &b) const;
    // Drops the listing, a slice of names at a time with betweenSteps run between them: a million
    // names let go at once hold the window for tens of milliseconds.
    void clear(const std::function<void()> &betweenSteps);

    qsizetype size() const;
    // Once sorted: whether the remembered order served, without a sort.
    bool orderReused() const;
    // Once sorted: index 0 is the first in ascending order.
    const IdAndName &at(qsizetype index) const;

private:
    // A name's place in the sort: the first bytes of its collation key, in an integer that
    // compares as they do, settle most comparisons without reading the key itself.
    struct Entry {
        quint64 keyPrefix;
        quint32 snippet;
    };
    struct CloseCollator {
        void operator()(UCollator *collator) const;
    };

    bool less(const Entry &a, const Entry &b) const;
    // The remembered place of the snippet, when it was remembered under exactly this name.
    std::optional<quint32> rememberedPlace(qint64 id, const QString &name);
    // Once a snippet is found that was not remembered.
    void stopReusing();
    void sortByKeys(const std::function<void()> &step);
    // Each snippet's key, and its prefix in an entry of the order in which the snippets came.
    void writeKeys(const std::function<void()> &step);
    void sortByRememberedPlaces(const std::function<void()> &step);
    void remember(const std::function<void()> &step);
    void releaseKeys(const std::function<void()> &betweenSteps);

    std::unique_ptr<UCollator, CloseCollator> m_collator;
    std::vector<IdAndName> m_snippets;
    Remembered *m_remembered;
    // While every snippet so far was remembered: each one's remembered place, and where in the
    // remembered arrival the next row is looked for first.
    bool m_reusing;
    std::vector<quint32> m_places;
    qsizetype m_arrivalCursor = 0;
    QString m_source;
    std::optional<QString> m_version;
    // The collation keys, each computed once and ending in its 0 byte, packed into large blocks:
    // a million keys are a few dozen allocations, made and freed in a moment, where one object
    // per key took 100 ms to free at the end of a listing.
    std::vector<PageBlock> m_keyBlocks;
    // Each snippet's key, by the snippet's index.
    std::vector<const char *> m_keys;
    std::vector<Entry> m_order;
};
