#pragma once

class CSettingsDlg;
class HostCommandPrograms;
class ISecretStore;

// Adds the program's Settings pages in tree order. The Host Commands page edits programs; the
// data source pages keep the passwords of the data sources they add in secrets (may be null).
void AddSettingsPages(CSettingsDlg& dialog, HostCommandPrograms& programs, ISecretStore* secrets);
