#pragma once

#include <QRect>
#include <QWidget>
#include <array>
#include <map>
#include <vector>

#include "engine/ValueFacts.h"

class CElidedCheckBox;
class CElidedLabel;
class CHost;
class QComboBox;
class QLabel;
class QPushButton;

// Control numbers of the host panels (the string table's tool tips use them too); the instance
// combos, the average box and Reset have theirs in ui/framework/CommandIds.h.
enum HostPanelControlId : int {
    IDC_CPU_INSTANCE_LABEL = 1119,
    IDC_DISK_INSTANCE_LABEL = 1120,
    IDC_NET_INSTANCE_LABEL = 1121,
    // The value panels: group, icon, and a caption and a value per row.
    IDC_MEMORY_GROUP = 1131,
    IDC_MEMORY_ICON = 1181,
    IDC_MEMUSED_CAPTION = 1134,
    IDC_MEMPAGES_CAPTION = 1137,
    IDC_MEMPAGEFILE_CAPTION = 1138,
    IDC_MEMUSED = 1031,
    IDC_MEMPAGES = 1034,
    IDC_MEMPAGEFILE = 1037,
    IDC_CPU_GROUP = 1140,
    IDC_CPU_ICON = 1182,
    IDC_CPULOAD_CAPTION = 1142,
    IDC_CPUPROCESSES_CAPTION = 1143,
    IDC_CPUTHREADS_CAPTION = 1144,
    IDC_CPULOAD = 1055,
    IDC_CPUPROCESSES = 1057,
    IDC_CPUTHREADS = 1060,
    IDC_DISK_GROUP = 1145,
    IDC_DISK_ICON = 1183,
    IDC_DISKREAD_CAPTION = 1146,
    IDC_DISKWRITE_CAPTION = 1147,
    IDC_DISKFREE_CAPTION = 1148,
    IDC_DISKREAD = 1061,
    IDC_DISKWRITE = 1062,
    IDC_DISKFREE = 1115,
    IDC_NET_GROUP = 1150,
    IDC_NET_ICON = 1184,
    IDC_NETRECEIVE_CAPTION = 1152,
    IDC_NETSEND_CAPTION = 1154,
    IDC_NETLINK_CAPTION = 1156,
    IDC_NETRECEIVE = 1065,
    IDC_NETSEND = 1077,
    IDC_NETLINK = 1220,
    // Session and system texts.
    IDC_SESSION_GROUP = 1158,
    IDC_BOOT_TIME_CAPTION = 1160,
    IDC_BOOT_TIME = 1026,
    IDC_UP_TIME_CAPTION = 1163,
    IDC_UP_TIME = 1359,
    IDC_SYSTEM_GROUP = 1166,
    IDC_SYSTEM_NAME_CAPTION = 1168,
    IDC_SYSTEM_VERSION_CAPTION = 1170,
    IDC_INSTALL_DATE_CAPTION = 1172,
    IDC_BIOS_DATE_CAPTION = 1174,
    IDC_SYSTEM_NAME = 1351,
    IDC_SYSTEM_VERSION = 1357,
    IDC_INSTALL_DATE = 1353,
    IDC_BIOS_DATE = 1355,
};

// The instance the host's combos choose for values of that instance list; 0 (all) for values
// without instances.
int ChosenInstance(const CHost& host, ValueInstances instances);

// The main window's panels of the selected host: the instance combos (processor, drive,
// adapter), the average box and Reset, the four value panels (memory, CPU, disk, net), and the
// session and system texts. The window hands it the host on every refresh; it keeps no pointer
// to it, only what it shows. User-interface thread only.
class CHostPanels : public QWidget {
    Q_OBJECT

public:
    // Where the panels sit in the window's client as designed; a larger font makes them
    // larger (minimumSizeHint).
    static const QRect kDesignRect;

    explicit CHostPanels(QWidget* parent);

    // The host's instance lists, average choice and system texts: what changes only with the
    // selection or a new connection. An open instance list stays open when its entries did not
    // change.
    void ShowHost(const CHost& host);
    // The values and the up time, current or averaged as the host's average box says.
    void RefreshValues(const CHost& host);
    // "Average values", or with the time since the last reset.
    void RefreshAverageLabel(const CHost& host);
    // Nothing shown.
    void Clear();
    void EnableControls(bool on);
    // The text of a value, caption or system label, or of the average box, by control number.
    QString ControlText(int controlId) const;

signals:
    // The user chose an instance: which is 0 (processor), 1 (drive) or 2 (adapter).
    void instanceChosen(int which, int index);
    void averageClicked(bool on);
    void resetClicked();

private:
    struct ValueLabel {
        ResourceValue value;
        CElidedLabel* label;
    };

    QLabel* AddCaption(int id, const QString& text);
    CElidedLabel* AddValue(int id, int leastWidth,
                           Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    void SetLabelText(int controlId, const QString& text);

    std::array<QComboBox*, 3> m_instanceCombos{};  // CPU, disk, net
    CElidedCheckBox* m_pAverage = nullptr;
    QPushButton* m_pReset = nullptr;
    std::vector<ValueLabel> m_valueLabels;
    std::map<int, CElidedLabel*> m_texts;  // every value and system text, by control number
};
