#pragma once

#include <QColor>
#include <QWidget>

// The band above a Settings page: its path name in bold and its description below, in white
// on a solid colour inside a sunken edge. The description wraps and ends in "…" when it does
// not fit; the whole text is then the tool tip.
class CSettingsBanner : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeight = 54;

    explicit CSettingsBanner(QWidget* parent = nullptr);

    void SetTexts(const QString& title, const QString& description);
    const QString& Title() const { return m_title; }
    const QString& Description() const { return m_description; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect DescriptionRect() const;
    // The description as it fits two lines, and the tip when it was cut.
    void UpdateShownDescription();

    QColor m_colour{96, 96, 128};
    QString m_title;
    QString m_description;
    QString m_shown;
};
