#pragma once

#include <QCheckBox>
#include <QLabel>

// A one-line label whose text ends in "…" when it does not fit; text() stays the whole text,
// and the tool tip shows it (before the control's own tip, if it has one) while it is cut.
// Set the text with SetText so the tip follows. User-interface thread only.
class CElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit CElidedLabel(QWidget* parent = nullptr) : QLabel(parent) {}

    void SetText(const QString& text);
    // Whether the shown text is cut at the current width.
    bool IsElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdateTip();

    QString m_strHelp;  // the control's own tip
    bool m_bSettingTip = false;
};

// A check box whose label ends in "…" when it does not fit, with the whole label in the tool
// tip; text() stays the whole label. Set the label with SetText so the tip follows.
class CElidedCheckBox : public QCheckBox {
    Q_OBJECT

public:
    explicit CElidedCheckBox(const QString& text, QWidget* parent = nullptr);

    void SetText(const QString& text);
    bool IsElided() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int TextWidth() const;
    void UpdateTip();

    QString m_strHelp;
    bool m_bSettingTip = false;
};
