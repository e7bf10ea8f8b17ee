#pragma once

class CSettingsDlg;
class HostCommandPrograms;

// Adds the program's Settings pages in tree order; the Host Commands page edits programs.
void AddSettingsPages(CSettingsDlg& dialog, HostCommandPrograms& programs);
