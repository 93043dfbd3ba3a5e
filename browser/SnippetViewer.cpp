#include "browser/SnippetViewer.h"

#include "app/UiYield.h"
#include "browser/OutputBox.h"
#include "browser/SnippetTree.h"
#include "db/RecordSet.h"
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
    QString copyCaption;
};

const std::array<ModeField, SnippetViewer::kModeCount> &modeFields()
{
    static const std::array<ModeField, SnippetViewer::kModeCount> fields{{
        {Statements::kCode, u"复制代码"_s},
        {Statements::kDllDeclarations, u"复制声明"_s},
        {Statements::kDataTypes, u"复制数据"_s},
        {Statements::kConstants, u"复制常量"_s},
        {Statements::kNotes, u"复制备注"_s},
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

template <typename OnRow>
void SnippetViewer::forEachRowOfCurrentSnippet(const QString &statement, OnRow onRow)
{
    const TreeItemModel &items = m_tree.items();
    const int current = m_tree.CurrentItem();
    // Only a snippet item's value is an ID; any other item shows what no row matches.
    if (!items.isSnippetItem(current))
        return;
    const qint64 id = items.ItemValue(current);
    UiYield::Loop loop(m_yield);
    m_records.Open(Statements::kSnippetTable, RecordSet::Kind::Table);
    m_records.Open(statement, RecordSet::Kind::Statement, {{Statements::kIdParam, id}});
    m_records.MoveFirst();
    while (!m_records.IsEof()) {
        onRow(loop);
        m_records.MoveNext();
        loop.YieldToUi();
    }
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
    forEachRowOfCurrentSnippet(Statements::selectSnippetById(), [this, current](UiYield::Loop &loop) {
        QString code;
        for (int i = 0; i < kModeCount; ++i) {
            const QString field = m_records.ReadText(modeFields()[size_t(i)].column);
            if (!field.isEmpty()) {
                QLabel *indicator = m_modes[size_t(i)].indicator;
                indicator->setText(kLit);
                indicator->setStyleSheet(u"color: rgb(255, 0, 0);"_s);
            }
            if (ViewMode(i) == ViewMode::Code)
                code = field;
        }
        m_output->setText(code, [&loop] { loop.YieldToUi(); });
        m_shownItem = current;
    });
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
    forEachRowOfCurrentSnippet(Statements::selectSnippetFieldById(shown.column), [this, &shown](UiYield::Loop &loop) {
        m_output->setText(m_records.ReadText(shown.column), [&loop] { loop.YieldToUi(); });
    });
    m_output->moveCaretToStart();
}

void SnippetViewer::CopyOutput()
{
    QGuiApplication::clipboard()->setText(m_output->text());
}
