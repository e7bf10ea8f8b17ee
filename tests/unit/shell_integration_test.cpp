/*
 * Tests ShellIntegration, which writes and checks desktop entries for autostart and for a
 * file-type association under XDG folders, together with the desktop-entry and Exec quoting
 * helpers it uses. Each fixture gets its own config, data and system data folders under a
 * temporary directory, so nothing outside it is touched. Registration checks compare the program
 * in an entry's Exec line with the path the object was built with, so an object built on another
 * path sees nothing registered. When a package-installed entry on the system folders resolves
 * through PATH to the program, that entry is used instead of a written one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "config/ShellIntegration.h"
#include "platform/DesktopEntry.h"
#include "support/TempDir.h"

namespace {

class ShellIntegrationTest : public ::testing::Test {
protected:
    // Only one system data folder is given, and the association lookup in the system folders
    // searches it.
    ShellIntegration Shell(const std::string& program) const {
        XdgDirs dirs;
        dirs.configHome = m_dir / "config";
        dirs.dataHome = m_dir / "data";
        dirs.dataDirs = {m_dir / "system"};
        return ShellIntegration(program, dirs);
    }
    TempDir m_dir;
    // Holds a space, a dollar sign, an apostrophe and double quotes, each of which the Exec line
    // must quote.
    const std::string m_program = "/opt/My Tools/$HOME's \"orvane\"/orvane";
};

TEST_F(ShellIntegrationTest, AutostartEntryCarriesTheQuotedProgramAndSlashI) {
    ShellIntegration shell = Shell(m_program);
    EXPECT_FALSE(shell.IsAutostartRegistered());
    shell.SetAutostart(true);
    EXPECT_TRUE(shell.IsAutostartRegistered());

    // Exec is parsed and then split, so the check covers quoting and escaping, not just the raw
    // text.
    auto exec = DesktopEntryValue(ReadFileText(shell.AutostartFile()), "Desktop Entry", "Exec");
    ASSERT_TRUE(exec);
    EXPECT_EQ(DesktopExecSplit(*exec), (std::vector<std::string>{m_program, "/i"}));

    // Same entry file, different program path: the entry does not count for that program.
    EXPECT_FALSE(Shell("/usr/bin/orvane").IsAutostartRegistered());

    // The desktop's own way of switching it off.
    WriteFileText(shell.AutostartFile(), ReadFileText(shell.AutostartFile()) + "Hidden=true\n");
    EXPECT_FALSE(shell.IsAutostartRegistered());

    // Switching autostart off deletes the file rather than marking it hidden.
    shell.SetAutostart(false);
    EXPECT_FALSE(std::filesystem::exists(shell.AutostartFile()));
    EXPECT_FALSE(shell.IsAutostartRegistered());
}

TEST_F(ShellIntegrationTest, AssociationSetsTheDefaultAndOffKeepsTypeAndEntry) {
    ShellIntegration shell = Shell(m_program);
    // Defaults and added associations for other types already exist, and registration must keep
    // them.
    WriteFileText(shell.MimeAppsFile(),
                  "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\n"
                  "image/png=viewer.desktop;\n");
    EXPECT_FALSE(shell.IsFileTypeRegistered(".orv"));

    // Registration sets this program as the type's default in the mimeapps file, writes a MIME
    // package with the glob, and writes a desktop entry whose Exec passes the file as %f.
    shell.SetFileTypeRegistration(".orv", true);
    EXPECT_TRUE(shell.IsFileTypeRegistered(".orv"));
    std::string mimeApps = ReadFileText(shell.MimeAppsFile());
    EXPECT_NE(mimeApps.find("text/plain=editor.desktop"), std::string::npos);
    EXPECT_NE(mimeApps.find("image/png=viewer.desktop;"), std::string::npos);
    EXPECT_NE(ReadFileText(shell.MimePackageFile()).find("<glob pattern=\"*.orv\"/>"),
              std::string::npos);
    auto exec = DesktopEntryValue(ReadFileText(shell.DesktopFile()), "Desktop Entry", "Exec");
    ASSERT_TRUE(exec);
    EXPECT_EQ(DesktopExecSplit(*exec), (std::vector<std::string>{m_program, "%f"}));

    EXPECT_FALSE(Shell("/elsewhere/orvane").IsFileTypeRegistered(".orv"));
    EXPECT_FALSE(shell.IsFileTypeRegistered(".txt"));

    // Switching off only drops the default; the MIME package, the desktop entry and the other
    // types' defaults stay.
    shell.SetFileTypeRegistration(".orv", false);
    EXPECT_FALSE(shell.IsFileTypeRegistered(".orv"));
    EXPECT_TRUE(std::filesystem::exists(shell.MimePackageFile()));
    EXPECT_TRUE(std::filesystem::exists(shell.DesktopFile()));
    EXPECT_NE(ReadFileText(shell.MimeAppsFile()).find("text/plain=editor.desktop"),
              std::string::npos);
}

TEST_F(ShellIntegrationTest, EntriesShowTheProgramsIconInstalledInTheUsersTheme) {
    // The icon path in the fixture's own data home, used by the replacement check at the end.
    const std::string icon = m_dir / "data/icons/hicolor/scalable/apps/orvane.svg";
    const std::string svg = ShellIntegration::IconSvg();
    // rfind with a start position of 0 only matches at the beginning, so this is a prefix check.
    EXPECT_EQ(svg.rfind("<svg ", 0), 0u) << svg.substr(0, 40);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);

    // Each entry kind runs in a fresh directory, so whichever is written must install the icon on
    // its own.
    for (bool autostart : {true, false}) {
        TempDir dir;
        XdgDirs dirs;
        dirs.configHome = dir / "config";
        dirs.dataHome = dir / "data";
        const ShellIntegration shell(m_program, dirs);
        std::string entryFile;
        if (autostart) {
            shell.SetAutostart(true);
            entryFile = shell.AutostartFile();
        } else {
            shell.SetFileTypeRegistration(".orv", true);
            entryFile = shell.DesktopFile();
        }
        // Icon names the theme icon rather than a file path.
        EXPECT_EQ(DesktopEntryValue(ReadFileText(entryFile), "Desktop Entry", "Icon"), "orvane")
            << entryFile;
        EXPECT_EQ(shell.IconFile(), dir / "data/icons/hicolor/scalable/apps/orvane.svg");
        EXPECT_EQ(ReadFileText(shell.IconFile()), svg) << entryFile;
    }

    // A damaged or older icon is replaced.
    ShellIntegration shell = Shell(m_program);
    // A short SVG placed at the icon path must be overwritten by the next registration.
    WriteFileText(icon, "<svg/>");
    shell.SetAutostart(true);
    EXPECT_EQ(ReadFileText(icon), svg);
}

TEST_F(ShellIntegrationTest, EntriesPassTheDesktopEntryValidator) {
    // A nonzero status from the shell means the validator is not on PATH, so the test is skipped.
    if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed";
    ShellIntegration shell = Shell(m_program);
    shell.SetAutostart(true);
    shell.SetFileTypeRegistration(".orv", true);
    for (const std::string& entry : {shell.AutostartFile(), shell.DesktopFile()}) {
        const std::string report = m_dir / "report.txt";
        // The validator's output goes to a file so it can be shown on failure and also required to
        // be empty.
        const std::string command = "desktop-file-validate '" + entry + "' >'" + report + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << ReadFileText(report);
        // Hints too: an entry listed twice in the menus is a fault a user sees.
        EXPECT_EQ(ReadFileText(report), "") << entry;
    }
}

TEST_F(ShellIntegrationTest, AssociationFindsTheEntryInTheSystemFolders) {
    ShellIntegration shell = Shell("/usr/bin/orvane");
    // The default names an entry that does not exist yet, so the type reads as unregistered until
    // that entry appears in a system folder.
    WriteFileText(shell.MimeAppsFile(),
                  "[Default Applications]\napplication/x-orvane-session=packaged.desktop;\n");
    EXPECT_FALSE(shell.IsFileTypeRegistered(".orv"));
    // The entry goes in the applications folder of the single system data folder, and its Exec
    // matches the object's program.
    WriteFileText(m_dir / "system/applications/packaged.desktop",
                  "[Desktop Entry]\nType=Application\nExec=/usr/bin/orvane %f\n");
    EXPECT_TRUE(shell.IsFileTypeRegistered(".orv"));
}

// As the package installs it: the entry names the program by its name on PATH, and the
// program's own registration must use that entry, never write a second one.
TEST_F(ShellIntegrationTest, AnInstalledEntryIsUsedInsteadOfWritingOne) {
    const std::string bin = m_dir / "bin";
    const std::string program = bin + "/orvane";
    WriteFileText(program, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The fake bin folder goes first on PATH, so the installed entry's bare "orvane" resolves to
    // this program.
    ASSERT_EQ(::setenv("PATH", (bin + ":" + path).c_str(), 1), 0);
    WriteFileText(m_dir / "system/applications/orvane.desktop",
                  "[Desktop Entry]\nType=Application\nExec=orvane %f\nIcon=orvane\n");
    WriteFileText(m_dir / "system/icons/hicolor/scalable/apps/orvane.svg", "<svg/>");
    ShellIntegration shell = Shell(program);
    // The installed entry is found because its bare Exec name resolves through PATH to the
    // object's program path.
    EXPECT_EQ(shell.InstalledDesktopFile(), m_dir / "system/applications/orvane.desktop");
    // An entry left by a build run from elsewhere would hide the installed one.
    WriteFileText(shell.DesktopFile(), "[Desktop Entry]\nType=Application\nExec=/src/orvane %f\n");
    EXPECT_FALSE(shell.IsFileTypeRegistered(".orv"));

    // Registering removes the shadowing user entry and writes no MIME package of its own, relying
    // on the installed entry.
    shell.SetFileTypeRegistration(".orv", true);
    EXPECT_TRUE(shell.IsFileTypeRegistered(".orv"));
    EXPECT_FALSE(std::filesystem::exists(shell.DesktopFile()));
    EXPECT_FALSE(std::filesystem::exists(shell.MimePackageFile()));
    shell.SetAutostart(true);
    EXPECT_TRUE(shell.IsAutostartRegistered());
    // No icon is copied into the user's theme when the installed entry is used.
    EXPECT_FALSE(std::filesystem::exists(shell.IconFile()));
    // Another copy of the program is not the installed one.
    EXPECT_EQ(Shell("/elsewhere/orvane").InstalledDesktopFile(), "");
    ::setenv("PATH", path.c_str(), 1);
}

// DesktopEntryWithValue changes one key: it replaces it, appends it at the end of its section,
// removes it when given nullopt, or creates the section in empty text, keeping comments and blank
// lines.
TEST(DesktopEntry, EditsOneKeyAndKeepsTheRest) {
    const std::string text = "# mine\n[A]\nx=1\n\n[B]\ny=2\n";
    EXPECT_EQ(DesktopEntryWithValue(text, "A", "x", std::string("9")),
              "# mine\n[A]\nx=9\n\n[B]\ny=2\n");
    EXPECT_EQ(DesktopEntryWithValue(text, "B", "z", std::string("3")),
              "# mine\n[A]\nx=1\n\n[B]\ny=2\nz=3\n");
    EXPECT_EQ(DesktopEntryWithValue(text, "A", "x", std::nullopt), "# mine\n[A]\n\n[B]\ny=2\n");
    // A backslash is written as two; on reading, two backslashes give one and \s gives a space.
    EXPECT_EQ(DesktopEntryWithValue("", "C", "k", std::string("a\\b")), "[C]\nk=a\\\\b\n");
    EXPECT_EQ(DesktopEntryValue("[C]\nk=a\\\\b\\sc\n", "C", "k"), "a\\b c");
    EXPECT_EQ(DesktopEntryValue(text, "B", "x"), std::nullopt);
}

TEST(DesktopEntry, ExecQuotingRoundTrips) {
    // Covers shell and Exec special characters, an empty argument and a literal %f; each must
    // split back to exactly itself next to a plain second argument.
    for (const std::string arg : {"/usr/bin/orvane", "/a b/c", "it's", "$x`y`\"z\"\\", "", "%f"}) {
        std::string exec = DesktopExecQuote(arg) + " /i";
        EXPECT_EQ(DesktopExecSplit(exec), (std::vector<std::string>{arg, "/i"})) << exec;
    }
    // A path with nothing special stays unquoted, and one with a space is wrapped in double
    // quotes.
    EXPECT_EQ(DesktopExecQuote("/usr/bin/orvane"), "/usr/bin/orvane");
    EXPECT_EQ(DesktopExecQuote("/a b"), "\"/a b\"");
}

TEST(ProgramPath, FirstArgumentIsMadeAbsolute) {
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(ProgramPathFromArgv0("/opt/orvane"), "/opt/orvane");
    // A relative path is joined to the current directory, with the leading ./ dropped.
    EXPECT_EQ(ProgramPathFromArgv0("./bin/orvane"), std::string(cwd) + "/bin/orvane");
    // A bare name is looked up on PATH; only the leading slash is checked, since the folder it is
    // found in varies.
    EXPECT_EQ(ProgramPathFromArgv0("sh").front(), '/');  // found through PATH
    // A name not found on PATH is returned unchanged.
    EXPECT_EQ(ProgramPathFromArgv0("no-such-program-here"), "no-such-program-here");
}

}  // namespace
