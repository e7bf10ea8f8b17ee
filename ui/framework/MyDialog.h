#pragma once

#include <QDialog>
#include <string>

#include "ui/framework/DesignScale.h"
#include "ui/framework/ResizeCtrl.h"

class QKeyEvent;

// The base of every window of the program. A derived dialog builds its controls with absolute
// geometry in design pixels (DesignScale.h), gives them their control ids (SetControlId) and
// calls InitDialog() at the end. InitDialog scales the window's size and its controls' geometry
// to the current font, as dialog units do (not in a window with a layout: the layout does it);
// from then on the controls show the tool tips of the string table, the window may fade while
// dragged ("WindowAlpha") and its resize engine is attached but off, with the current size as
// the minimum. Resizable dialogs then add their controls to Resize() and switch it on.
// User-interface thread only.
class CMyDialog : public QDialog {
    Q_OBJECT

public:
    explicit CMyDialog(QWidget* parent = nullptr);
    ~CMyDialog() override;

    // The control's number (the string-table entry of its tool tip); kept as a property.
    static void SetControlId(QWidget* w, int id);
    // -1 when the widget has none.
    static int ControlId(const QWidget* w);
    // The first descendant with that control id; null when none.
    QWidget* Control(int id) const;

    void InitDialog();
    // The window's font against the design font, fixed by InitDialog; geometry set after it
    // (a page placed later, a control moved) goes through Scaled().
    const DesignScale& Scale() const { return m_scale; }
    QRect Scaled(const QRect& designed) const { return m_scale.Rect(designed); }
    // A resizable window may shrink to this designed size (scaled), smaller than its own when
    // a list can be shorter; the default minimum is the size at InitDialog.
    void SetMinimumDesignSize(int width, int height);
    // Registers the string-table tool tips of all descendants with a control id; InitDialog
    // does it once, a dialog that creates controls later calls it again.
    void RegisterToolTips();

    // Scale of the window's current size against the size it was designed with (after
    // InitDialog, the font's scale until SetDesignSize); dialogs multiply their list column
    // widths by ScaleX() so that columns keep their proportions.
    void SetDesignSize(int width, int height);
    float ScaleX() const { return m_fScaleX; }
    float ScaleY() const { return m_fScaleY; }

    // The window's position (top-left of its frame) and size (without the frame) as the DWORD
    // values "HorizPos", "VertPos", "HorizSize" and "VertSize" of the key, a path under
    // HKEY_CURRENT_USER. A stored position is restored only when both coordinates are not 0,
    // a size only when both extents are not 0; the window then goes fully onto a connected
    // screen, maximised when larger than it (FitWindowOntoScreen). RestorePlacement says
    // whether it gave the window a stored size.
    void SavePlacement(bool position, bool size, const std::string& key);
    bool RestorePlacement(bool position, bool size, const std::string& key);

    CResizeCtrl& Resize() { return m_resize; }

    // A dialog embedded as a page of another dialog: Enter (unless the focused control takes
    // it) and Escape go to the dialog around it.
    void SetChildPage(bool on) { m_bChildPage = on; }
    bool IsChildPage() const { return m_bChildPage; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    CResizeCtrl m_resize;
    DesignScale m_scale;
    float m_fScaleX = 1.0f;
    float m_fScaleY = 1.0f;
    bool m_bChildPage = false;
    QObject* m_toolTips = nullptr;  // shows the registered tips; a child of the dialog
};

// Makes every tool tip of the program wait the setting "TooltipDelay" (its low 16 bits, in
// milliseconds) before it shows, read each time a tip is about to show. Installed once for
// the application by the first InitDialog.
void InstallToolTipDelay();
