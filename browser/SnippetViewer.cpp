#include "browser/SnippetViewer.h"

#include "ui/UiYield.h"
#include "browser/OutputBox.h"
#include "browser/SnippetTree.h"
#include "db/LibraryReads.h"
#include "db/Statements.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::Literals::StringLiterals;

namespace {

// What each view mode shows and how the copy button then reads.
struct ModeField {
    const QString &column;
    QString Snippet::*member;
    QString copyCaption;
};

const std::array<ModeField, SnippetViewer::kModeCount> &modeFields()
{
    static const std::array<ModeField, SnippetViewer::kModeCount> fields{{
        {Statements::kCode, &Snippet::code, u"复制代码"_s},
        {Statements::kDllDeclarations, &Snippet::dllDeclarations, u"复制声明"_s},
        {Statements::kDataTypes, &Snippet::dataTypes, u"复制数据"_s},
        {Statements::kConstants, &Snippet::constants, u"复制常量"_s},
        {Statements::kNotes, &Snippet::notes, u"复制备注"_s},
    }};
    return fields;
}

const QString kLit = u"有"_s;

} // namespace

SnippetViewer::SnippetViewer(SnippetTree &tree, RecordSet &records, UiYield &yield, OutputBox *output,
                             QPushButton *copyButton, const std::array<ModeControls, kModeCount> &modes,
                             QObject *parent)
    : QObject(parent)
    , m_tree(tree)
    , m_records(records)
    , m_yield(yield)
    , m_output(output)
    , m_copyButton(copyButton)
    , m_modes(modes)
{
    for (int i = 0; i < kModeCount; ++i) {
        connect(m_modes[size_t(i)].radio, &QRadioButton::clicked, this, [this, i] { ShowSnippetField(ViewMode(i)); });
    }
    connect(&m_tree, &SnippetTree::selectionEvent, this, &SnippetViewer::ShowSelectedSnippet);
    connect(&m_tree, &SnippetTree::currentItemClicked, this, &SnippetViewer::ShowUnlessShown);
    // A rebuilt tree holds none of the items shown so far, whatever their numbers.
    connect(&m_tree.items(), &QAbstractItemModel::modelReset, this, [this] { m_shownItem = TreeItemModel::kNoItem; });
    connect(m_copyButton, &QPushButton::clicked, this, &SnippetViewer::CopyOutput);
}

std::optional<qint64> SnippetViewer::currentSnippetId() const
{
    const TreeItemModel &items = m_tree.items();
    const int current = m_tree.CurrentItem();
    // Only a snippet item's value is an ID; any other item shows what no row matches.
    if (!items.isSnippetItem(current))
        return std::nullopt;
    return items.ItemValue(current);
}

void SnippetViewer::ShowSelectedSnippet()
{
    QRadioButton *codeRadio = m_modes[size_t(ViewMode::Code)].radio;
    if (!codeRadio->isChecked()) {
        ShowSnippetField(ViewMode::Code);
        // A direct change of the checked state: no radio's click handler runs.
        codeRadio->setChecked(true);
    }
    for (const ModeControls &mode : m_modes)
        mode.indicator->setText(QString());

    const int current = m_tree.CurrentItem();
    m_shownItem = TreeItemModel::kNoItem;
    if (const std::optional<qint64> id = currentSnippetId()) {
        UiYield::Loop loop(m_yield);
        LibraryReads(m_records).snippet(
            *id,
            [this, current, &loop](const Snippet &snippet) {
                for (int i = 0; i < kModeCount; ++i) {
                    if (!(snippet.*modeFields()[size_t(i)].member).isEmpty()) {
                        QLabel *indicator = m_modes[size_t(i)].indicator;
                        indicator->setText(kLit);
                        indicator->setStyleSheet(u"color: rgb(255, 0, 0);"_s);
                    }
                }
                m_output->setText(snippet.code, [&loop] { loop.YieldToUi(); });
                m_shownItem = current;
                loop.YieldToUi();
            },
            [&loop] { loop.YieldToUi(); });
    }
    m_output->moveCaretToStart();
}

void SnippetViewer::ShowUnlessShown()
{
    // What the box shows may hold the user's edits, which a second click must not throw away.
    if (m_tree.CurrentItem() != m_shownItem)
        ShowSelectedSnippet();
}

void SnippetViewer::ShowSnippetField(ViewMode mode)
{
    const ModeField &shown = modeFields()[size_t(mode)];
    m_copyButton->setText(shown.copyCaption);
    m_copyButton->setAccessibleName(shown.copyCaption);
    // Only the mode's own column: showing the notes of a snippet with megabytes of code reads no code.
    if (const std::optional<qint64> id = currentSnippetId()) {
        UiYield::Loop loop(m_yield);
        LibraryReads(m_records).snippetField(
            *id, shown.column,
            [this, &loop](const QString &text) {
                m_output->setText(text, [&loop] { loop.YieldToUi(); });
                loop.YieldToUi();
            },
            [&loop] { loop.YieldToUi(); });
    }
    m_output->moveCaretToStart();
}

void SnippetViewer::CopyOutput()
{
    QGuiApplication::clipboard()->setText(m_output->text());
}
