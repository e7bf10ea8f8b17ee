#pragma once

#include <QWidget>
#include <vector>

#include "app/ReportSeries.h"

class CReportChart;
class QComboBox;
class QPushButton;

// The Report Log's chart as one widget: a combo choosing the value column above the chart,
// and "Save as PNG...". The window hands it the rows it shows; everything else happens here.
// User-interface thread only.
class CReportChartPanel : public QWidget {
    Q_OBJECT

public:
    explicit CReportChartPanel(QWidget* parent = nullptr);

    // The rows the Report Log shows, as QueryLog returns them (ID first). They are read once
    // here; the panel keeps no reference to them. An empty list shows "No data".
    void SetRows(const std::vector<OdbcTextRow>& rows);
    // The value column charted, an index into ReportChartColumns (0, "CPU Load", at first).
    void SetColumn(std::size_t column);
    std::size_t Column() const;

    CReportChart* Chart() const { return m_chart; }

    // Writes the chart to path as a PNG after asking before replacing a file; a failure is
    // shown in an error box. True when the file was written.
    bool SaveAsPngTo(const QString& path);

public slots:
    // "Save as PNG...": asks for a file name, then SaveAsPngTo.
    bool SaveAsPng();

private:
    void Rebuild();

    ReportSamples m_samples;
    QComboBox* m_column = nullptr;
    QPushButton* m_save = nullptr;
    CReportChart* m_chart = nullptr;
};
