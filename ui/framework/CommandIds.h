#pragma once

// Command numbers of the menus, buttons and the tray menu; the tool tips of the
// string table and the tray menu use the same numbers.
enum CommandId : int {
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_SAVE_AS = 57604,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_HELP = 57670,
    ID_MAXIMIZE = 32771,
    ID_MINIMIZE = 32774,
    ID_CHECK_UPDATES = 32775,
    ID_FEEDBACK = 32777,
    ID_CONNECT = 32778,
    ID_DISCONNECT = 32780,
    ID_ACTIVITY_LOG = 32784,
    ID_SETTINGS = 32781,
    ID_TRACE_ROUTE = 32802,
    ID_FIND_COMPUTERS = 32803,
    ID_ONLINE_DOCUMENTATION = 32805,
    ID_APPLICATION_LOG = 32806,
    ID_REPORT_LOG = 32807,
};

// Controls of the main window.
enum MainControlId : int {
    IDC_HOSTS_GROUP = 1178,
    IDC_DISPLAY_VALUE = 1128,
    IDC_HOST_LIST = 1002,
    IDC_ADD = 1005,
    IDC_EDIT = 1018,
    IDC_REMOVE = 1023,
    IDC_DISPLAY_GROUP = 1122,
    IDC_CPU_INSTANCE = 1102,
    IDC_DISK_INSTANCE = 1117,
    IDC_NET_INSTANCE = 1113,
    IDC_AVERAGE = 1118,
    IDC_RESET = 1090,
    IDC_PROCESS_GROUP = 1176,
    IDC_PROCESS_LABEL = 1177,
    IDC_PROCESS_COLUMN = 1124,
    IDC_PROCESS_LIST = 1106,
};
