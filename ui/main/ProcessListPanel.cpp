#include "ui/main/ProcessListPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "engine/HostValues.h"
#include "engine/ProcessColumns.h"
#include "ui/controls/MyListCtrl.h"
#include "ui/framework/CommandIds.h"
#include "ui/framework/MyDialog.h"
#include "ui/framework/TextConversion.h"

const QRect CProcessListPanel::kDesignRect(627, 4, 227, 526);

// The processes of the last pass in the order they first came. A process is known by its name
// and its place among the processes of that name ("bash#1"), as the counters tell them apart.
class CProcessListPanel::Rows : public CMyListCtrl::RowSource {
public:
    struct Row {
        QString key;
        QString name;
        QString valueText;
        int64_t value = 0;
    };

    QString Text(int row, int column) const override {
        const Row& r = m_rows[static_cast<std::size_t>(row)];
        return column == 0 ? r.name : r.valueText;
    }
    int64_t Number(int row, int column) const override {
        return column == 1 ? m_rows[static_cast<std::size_t>(row)].value : 0;
    }

    // Takes the pass's rows; returns the rows that left (as numbered before) and how many
    // joined at the end.
    std::pair<std::vector<int>, int> Update(std::vector<Row> pass) {
        QHash<QString, std::size_t> fresh;
        for (std::size_t i = 0; i < pass.size(); ++i) fresh.insert(pass[i].key, i);
        std::vector<bool> kept(pass.size(), false);
        std::vector<int> left;
        std::vector<Row> rows;
        rows.reserve(pass.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            const auto at = fresh.constFind(m_rows[i].key);
            if (at == fresh.constEnd()) {
                left.push_back(static_cast<int>(i));
                continue;
            }
            kept[*at] = true;
            rows.push_back(std::move(pass[*at]));
        }
        int joined = 0;
        for (std::size_t i = 0; i < pass.size(); ++i) {
            if (kept[i]) continue;
            rows.push_back(std::move(pass[i]));
            ++joined;
        }
        m_rows = std::move(rows);
        return {left, joined};
    }

    void Clear() { m_rows.clear(); }

private:
    std::vector<Row> m_rows;
};

CProcessListPanel::CProcessListPanel(QWidget* parent)
    : QWidget(parent), m_rows(std::make_unique<Rows>()) {
    setGeometry(kDesignRect);
    // Laid out from the font: the label as wide as its text, the choice and the list the rest.
    auto* group = new QGroupBox("Processes", this);
    CMyDialog::SetControlId(group, IDC_PROCESS_GROUP);
    auto* label = new QLabel("Display", group);
    CMyDialog::SetControlId(label, IDC_PROCESS_LABEL);
    m_pColumn = new QComboBox(group);
    for (const ProcessColumn& column : kProcessColumns) m_pColumn->addItem(column.name);
    CMyDialog::SetControlId(m_pColumn, IDC_PROCESS_COLUMN);
    // Not as wide as its longest entry: the panel stays narrow at large fonts.
    m_pColumn->setMinimumContentsLength(10);
    m_pColumn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pList = new CMyListCtrl(group);
    CMyDialog::SetControlId(m_pList, IDC_PROCESS_LIST);
    m_pList->SetRowSource(m_rows.get());
    auto* rows = new QGridLayout(group);
    rows->addWidget(label, 0, 0);
    rows->addWidget(m_pColumn, 0, 1);
    rows->addWidget(m_pList, 1, 0, 1, 2);
    rows->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(group);

    connect(m_pColumn, &QComboBox::activated, this, &CProcessListPanel::columnChosen);
}

CProcessListPanel::~CProcessListPanel() {
    // The list, a child, outlives the rows by a moment: it lets go of them first.
    m_pList->SetRowSource(nullptr);
}

void CProcessListPanel::AddColumns(float scaleX) {
    // Values are short: their column is as wide as a long one in the list's font, and the
    // names take the rest of the list's width and all it gains.
    const QFontMetrics metrics(m_pList->font());
    const int valueWidth =
        metrics.horizontalAdvance("9999.9 MB/s") + metrics.averageCharWidth() * 2;
    // The list's width as laid out now; the panel may not have been shown yet.
    layout()->activate();
    m_pList->parentWidget()->layout()->activate();
    const int rows = m_pList->contentsRect().width();
    m_pList->InsertColumn(0, "Name", std::max(int(90 * scaleX), rows - valueWidth));
    m_pList->InsertColumn(1, "Value", valueWidth, Qt::AlignRight);
    m_pList->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
    m_pList->SortBy(0, true);
    m_pList->SetColumnGrowth(0, 100);
    m_pList->SetLastColumnFills(true);
}

void CProcessListPanel::SetColumn(int column) {
    if (m_pColumn->currentIndex() != column) m_pColumn->setCurrentIndex(column);
}

void CProcessListPanel::ShowProcesses(const CHostSamples& samples) {
    std::vector<Rows::Row> pass;
    pass.reserve(samples.m_arrProcessNames.size());
    QHash<QString, int> seen;
    for (std::size_t i = 0; i < samples.m_arrProcessNames.size(); ++i) {
        Rows::Row row;
        row.name = ToQString(samples.m_arrProcessNames[i]);
        row.key = row.name + "#" + QString::number(seen[row.name]++);
        row.valueText = ToQString(CHostValues::ProcessValueText(samples, static_cast<int>(i)));
        row.value = i < samples.m_arrProcessValues.size()
                        ? static_cast<int64_t>(samples.m_arrProcessValues[i])
                        : 0;
        pass.push_back(std::move(row));
    }
    const auto [left, joined] = m_rows->Update(std::move(pass));
    m_pList->SourceRowsRemoved(left);
    m_pList->SourceRowsAppended(joined);
    m_pList->SourceRowsChanged();
    m_pList->SortBy(-1, m_pList->SortAscending());
}

void CProcessListPanel::Clear() {
    m_rows->Clear();
    m_pList->SetRowSource(m_rows.get());
}

void CProcessListPanel::SetHint(const QString& hint) {
    if (hint != m_pList->EmptyText()) m_pList->SetEmptyText(hint);
}

void CProcessListPanel::EnableControls(bool on) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setEnabled(on);
    }
}

void CProcessListPanel::SetShown(bool on) {
    // The group and every control on it: each says whether it is hidden. (Not deeper: a
    // combo's list is a child of its own.)
    QList<QWidget*> controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    controls += m_pList->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* control : controls) {
        control->setVisible(on);
    }
    setVisible(on);
}

void CProcessListPanel::SetGridLines(bool on) {
    m_pList->SetGridLines(on);
}
