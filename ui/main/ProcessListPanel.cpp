#include "ui/main/ProcessListPanel.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <vector>

#include "engine/HostValues.h"
#include "engine/ProcessColumns.h"
#include "ui/controls/ElidedText.h"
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
    auto place = [](QWidget* widget, int id, int x, int y, int w, int h) {
        widget->setGeometry(x - kDesignRect.x(), y - kDesignRect.y(), w, h);
        CMyDialog::SetControlId(widget, id);
        return widget;
    };
    auto* group = new QGroupBox("Processes", this);
    place(group, IDC_PROCESS_GROUP, 627, 4, 227, 526);
    auto* label = new CElidedLabel(this);
    label->SetText("Display");
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    place(label, IDC_PROCESS_LABEL, 637, 26, 50, 20);
    m_pColumn = new QComboBox(this);
    for (const ProcessColumn& column : kProcessColumns) m_pColumn->addItem(column.name);
    place(m_pColumn, IDC_PROCESS_COLUMN, 690, 24, 156, 26);
    m_pList = new CMyListCtrl(this);
    place(m_pList, IDC_PROCESS_LIST, 635, 56, 211, 466);
    group->lower();
    m_pList->SetRowSource(m_rows.get());

    // The group and the list take the panel's growth; the column choice its width.
    m_layout.Attach(this, true, 100);
    m_layout.AddControl(group, 0, 0, 100, 100);
    m_layout.AddControl(m_pColumn, 0, 0, 100, 0);
    m_layout.AddControl(m_pList, 0, 0, 100, 100);

    connect(m_pColumn, &QComboBox::activated, this, &CProcessListPanel::columnChosen);
}

CProcessListPanel::~CProcessListPanel() {
    // The list, a child, outlives the rows by a moment: it lets go of them first.
    m_pList->SetRowSource(nullptr);
}

void CProcessListPanel::AddColumns(float scaleX) {
    m_pList->InsertColumn(0, "Name", int(90 * scaleX));
    m_pList->InsertColumn(1, "Value", int(73 * scaleX), Qt::AlignRight);
    m_pList->SetColumnTypes({CMyListCtrl::COLUMN_TEXT, CMyListCtrl::COLUMN_NUMBER});
    m_pList->SortBy(0, true);
    // Process names are long and their values short.
    m_pList->SetColumnGrowth(0, 70);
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
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        control->setVisible(on);
    }
    setVisible(on);
}

void CProcessListPanel::SetGridLines(bool on) {
    m_pList->SetGridLines(on);
}
