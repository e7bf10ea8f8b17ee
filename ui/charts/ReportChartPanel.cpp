/*
 * Connects a column combo and a save button to a CReportChart. The samples read from the rows stay
 * in the panel. Each change of rows or of the chosen column calls Rebuild, which builds that
 * column's series and hands them to the chart. Saving goes from the file dialog through
 * SaveAsPngTo to the chart's ExportPng.
 */
#include "ui/charts/ReportChartPanel.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "config/ProductInfo.h"
#include "ui/charts/ReportChart.h"
#include "ui/framework/FileQuestions.h"

CReportChartPanel::CReportChartPanel(QWidget* parent) : QWidget(parent) {
    m_column = new QComboBox(this);
    // Combo entry i stands for ReportChartColumns()[i], which Column, SetColumn and Rebuild rely
    // on.
    for (const ReportColumn& column : ReportChartColumns()) m_column->addItem(column.title);
    m_column->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* label = new QLabel("&Column:", this);
    label->setBuddy(m_column);
    m_save = new QPushButton("Save as &PNG...", this);
    m_save->setToolTip("Save the chart as shown to a PNG image file.");
    m_chart = new CReportChart(this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(label);
    bar->addWidget(m_column);
    bar->addStretch(1);
    bar->addWidget(m_save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addWidget(m_chart, 1);

    // SetColumn with a different index also emits this signal, so it rebuilds through here;
    // selecting the current index again rebuilds nothing.
    connect(m_column, &QComboBox::currentIndexChanged, this, [this] { Rebuild(); });
    connect(m_save, &QPushButton::clicked, this, &CReportChartPanel::SaveAsPng);
    // Gives the chart and the save button a state matching the first column before any rows
    // arrive.
    Rebuild();
}

void CReportChartPanel::SetRows(const std::vector<OdbcTextRow>& rows) {
    m_samples = ReadReportSamples(rows);
    Rebuild();
}

void CReportChartPanel::SetColumn(std::size_t column) {
    // An index past the end of ReportChartColumns is ignored and the selection stays as it was.
    if (column < ReportChartColumns().size()) m_column->setCurrentIndex(static_cast<int>(column));
}

std::size_t CReportChartPanel::Column() const {
    // A currentIndex of -1 is read as column 0.
    return static_cast<std::size_t>(std::max(0, m_column->currentIndex()));
}

void CReportChartPanel::Rebuild() {
    m_chart->SetSeries(BuildReportSeries(m_samples, Column()), Column());
    // There is nothing to save while the chart has no series.
    m_save->setEnabled(!m_chart->IsEmpty());
}

bool CReportChartPanel::SaveAsPng() {
    QFileDialog dialog(this, "Save Chart as PNG");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("PNG Images (*.png)");
    dialog.setDefaultSuffix("png");
    // The replace question is ours, so its wording is the program's.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // A cancelled dialog, or one that returns no file, returns false and writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    return SaveAsPngTo(dialog.selectedFiles().front());
}

bool CReportChartPanel::SaveAsPngTo(const QString& path) {
    // When MayWriteChosenFile returns false, nothing is written and false is returned.
    if (!MayWriteChosenFile(this, path)) return false;
    const QString error = m_chart->ExportPng(path);
    if (!error.isEmpty()) {
        QMessageBox::critical(this, kProductName, error);
        return false;
    }
    return true;
}
