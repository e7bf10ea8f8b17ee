#include "app/VersionUpgrade.h"

#include "config/ProductInfo.h"
#include "config/Registry.h"
#include "config/Settings.h"

void CheckVersionUpgrade(const std::function<bool()>& askAssociate) {
    CRegistry reg;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, kCompanyKey, kProductName);
    std::string version;
    reg.ReadString("Version", version, "0");
    if (version == kProgramVersion) return;
    // Written before asking, so a refusal is not asked again until the next version.
    reg.WriteString("Version", kProgramVersion);
    reg.Close();
    if (!askAssociate()) return;
    AppSettings().SetFileTypeRegistration(kSessionExtension, true);
}
