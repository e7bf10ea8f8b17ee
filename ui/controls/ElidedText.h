#pragma once

#include <QCheckBox>
#include <QLabel>

// The tool tip of a control whose text may be cut: the whole text while it is cut, before the
// control's own explanation (a tip set from outside).
class ElidedTip {
public:
    // For the control's event(): true when the tip must be worked out again (the font or the
    // explanation changed); a tip set from outside is kept as the explanation.
    bool Notice(const QWidget& control, const QEvent* event);
    void Update(QWidget& control, bool elided, const QString& text);

private:
    QString m_strHelp;
    bool m_bSetting = false;
};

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

    ElidedTip m_tip;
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

    ElidedTip m_tip;
};
