/*
 * Tests that CheckVersionUpgrade calls its prompt callback only when the running version differs
 * from the one recorded under the info key. It registers the file type only when the callback
 * returns true, and afterwards the running version is what reads back from that key.
 */
#include <gtest/gtest.h>

#include "app/VersionUpgrade.h"
#include "config/Registry.h"
#include "config/Settings.h"
#include "support/TempDir.h"

namespace {

TEST(VersionUpgrade, AsksOncePerVersionAndRegistersUnlessRefused) {
    TempDir dir;
    // Points the settings home at the fresh temporary directory, so the first check finds no
    // recorded version and asks.
    ScopedXdgHome home(dir);
    AppSettings().SetProgramPath("/opt/orvane/bin/orvane");
    int asked = 0;
    CheckVersionUpgrade([&] {
        ++asked;
        return false;  // refused
    });
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(AppSettings().IsFileTypeRegistered(".orv"));
    CheckVersionUpgrade([&] { return ++asked, true; });
    EXPECT_EQ(asked, 1);  // same version: not asked again

    // A different version ran last: asked again, and this time registered.
    CRegistry reg;
    // Storing an older version under the info key makes the next check see a version change.
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, "Quenbury", "Orvane");
    reg.WriteString("Version", "1.0.0");
    reg.Close();
    CheckVersionUpgrade([&] { return ++asked, true; });
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(AppSettings().IsFileTypeRegistered(".orv"));
    std::string version;
    reg.Create(HKEY_CURRENT_USER, kInfoKeyPattern, "Quenbury", "Orvane");
    reg.ReadString("Version", version, "");
    EXPECT_EQ(version, "1.0.1");
}

}  // namespace
