#pragma once

#include <QString>
#include <optional>

#include "ui/framework/MessageSink.h"
#include "ui/framework/MyDialog.h"

class QLineEdit;

// One page of the Settings dialog, embedded in it (Enter and Escape go to the dialog). A page
// is built with copies of its settings and shows them; Accept reads the controls, checks them
// and only then copies the values into AppSettings(). A refusing page has shown its reason
// once, focused the field and stored nothing. User-interface thread only.
class CSettingsPage : public CMyDialog {
    Q_OBJECT

public:
    // The area every page is laid out in, below the banner.
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 330;

    explicit CSettingsPage(QWidget* parent = nullptr);

    // Clears the accepted flag, asks the page and sets the flag when it accepted.
    bool Accept();
    bool IsAccepted() const { return m_bAccepted; }
    // Every page accepted: writes what the page keeps outside the settings (a history), so
    // that a cancelled dialog leaves the store as it was.
    virtual void Commit() {}
    // The dialog was cancelled; nothing is stored.
    virtual void CancelPage() {}
    // The ODBC data sources changed (added, edited, removed): pages listing them refill.
    virtual void DataSourcesChanged() {}

    void SetMessageSink(MessageSink sink) { m_sink = std::move(sink); }
    QMessageBox::StandardButton Message(const QString& text,
                                        QMessageBox::Icon icon = QMessageBox::Warning,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

signals:
    // Emitted by a page that changed the data sources, so that every page refills.
    void dataSourcesChanged();
    // The page is about to show a message: the dialog shows the page first.
    void messageComing();

protected:
    // Checks the controls and stores their values; false after telling the user why.
    virtual bool OnAccept() = 0;

    // The integer in the field, or nullopt after "Please enter an integer." (or "Please enter
    // an integer between %1 and %2." when out of range) was shown and the field focused.
    std::optional<int> ReadInteger(QLineEdit* edit, int min, int max);
    // A field that takes digits only.
    QLineEdit* DigitsEdit(int id, int x, int y, int width, int height);

    // Sets the geometry and control id (0: none) of a control of the page.
    template <class Widget>
    Widget* Place(Widget* widget, int id, int x, int y, int width, int height) {
        widget->setGeometry(x, y, width, height);
        if (id > 0) SetControlId(widget, id);
        return widget;
    }

private:
    bool m_bAccepted = false;
    MessageSink m_sink;
};
