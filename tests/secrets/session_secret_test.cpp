/*
 * Saves sessions whose host passwords go to the secret service, keyed by host and user, while the
 * file holds only the encoded empty password. The file is then read by a second session with its
 * own service connection, standing for another run. SaveTo answers every question of the session's
 * interface with one fixed path and declines to save changes. Further tests check that a file
 * written without a service still opens with its password, and that the next save moves the
 * password into the service. Cleared and changed passwords do not come back from the service on
 * reload.
 */
#include <gtest/gtest.h>

#include "engine/PasswordCodec.h"
#include "platform/secrets/SecretStore.h"
#include "session/Session.h"
#include "support/TempDir.h"

// Runs with a secret service of its own (servers/keyring.sh).
namespace {

// Built with the same codec the session uses, so a test can look for the exact element that an
// empty or a given password produces for that host and user.
std::string PasswordElement(const std::string& password, const std::string& host,
                            const std::string& user) {
    return "<PASSWORD>" + EncodeStoredPassword(password, host, user) + "</PASSWORD>";
}

// Hands back the same path for both open and save, answers No to saving changes, and discards
// error messages.
struct SaveTo : ISessionUi {
    explicit SaveTo(std::string path) : path(std::move(path)) {}
    std::optional<std::string> AskOpenPath() override { return path; }
    std::optional<std::string> AskSavePath() override { return path; }
    Answer AskSaveChanges() override { return Answer::No; }
    void ShowError(const std::string&) override {}
    std::string path;
};

class SessionSecretTest : public ::testing::Test {
protected:
    SessionSecretTest() {
        m_session.SetUi(&m_ui);
        m_session.SetSecretStore(m_secrets.get());
    }

    // The file read by a session and a service connection of their own, as by another run.
    std::unique_ptr<CSession> Reopened() {
        // Kept in a member so the store outlives the returned session that uses it; each call
        // replaces it.
        m_otherSecrets = OpenSecretService();
        auto session = std::make_unique<CSession>(&m_otherSnapshot);
        session->SetSecretStore(m_otherSecrets.get());
        EXPECT_EQ(session->Load(m_ui.path.c_str()), 0);
        return session;
    }

    TempDir m_dir;
    // Declared after m_dir because its path is built from that directory.
    SaveTo m_ui{m_dir / "hosts.orv"};
    std::unique_ptr<ISecretStore> m_secrets = OpenSecretService();
    CSession m_snapshot;
    // The session and its snapshot are separate objects; the constructor then gives the session
    // its interface and secret store.
    CSession m_session{&m_snapshot};
    std::unique_ptr<ISecretStore> m_otherSecrets;
    CSession m_otherSnapshot;
};

TEST_F(SessionSecretTest, PasswordsGoToTheServiceKeyedByHostAndUser) {
    // Without a secret service there is nothing to test, so the test stops here.
    ASSERT_NE(m_secrets, nullptr) << "no secret service: run under servers/keyring.sh";
    m_session.AddHost("server1", "admin", "first secret", true, false);
    // Quotes, angle brackets and an ampersand check that a password passes through the service
    // unchanged.
    m_session.AddHost("server1", "backup", "second \"secret\" <&>", true, false);
    m_session.AddHost("server2", "admin", "third", true, false);
    ASSERT_EQ(m_session.Save(), 0);

    std::string file = ReadFileText(m_ui.path);
    // Each host, including two users on one server, has only the empty element in the file.
    EXPECT_NE(file.find(PasswordElement("", "server1", "admin")), std::string::npos);
    EXPECT_NE(file.find(PasswordElement("", "server1", "backup")), std::string::npos);
    EXPECT_NE(file.find(PasswordElement("", "server2", "admin")), std::string::npos);

    auto reopened = Reopened();
    // The reloaded session equals the saved one and, having just been loaded, counts as
    // unmodified.
    EXPECT_TRUE(*reopened == m_session);
    EXPECT_EQ(reopened->GetHost(0)->GetPassword(), "first secret");
    EXPECT_EQ(reopened->GetHost(1)->GetPassword(), "second \"secret\" <&>");
    EXPECT_FALSE(reopened->IsModified());
}

TEST_F(SessionSecretTest, AFileThatHoldsAPasswordOpensAndTheServiceTakesItAtTheNextSave) {
    {
        // Written by a run without a secret service.
        CSession old;
        // No secret store is set, so this save writes the encoded password into the file.
        old.SetUi(&m_ui);
        old.AddHost("server1", "admin", "from the file", true, false);
        ASSERT_EQ(old.Save(), 0);
    }
    ASSERT_NE(ReadFileText(m_ui.path).find(PasswordElement("from the file", "server1", "admin")),
              std::string::npos);

    // A session that has a store still reads the password held in the file.
    ASSERT_EQ(m_session.Load(m_ui.path.c_str()), 0);
    EXPECT_EQ(m_session.GetHost(0)->GetPassword(), "from the file");
    ASSERT_EQ(m_session.Save(), 0);
    // After the next save the file holds only the empty element for that host and user.
    EXPECT_NE(ReadFileText(m_ui.path).find(PasswordElement("", "server1", "admin")),
              std::string::npos);
    // A separate service connection finds the password that was moved there.
    EXPECT_EQ(Reopened()->GetHost(0)->GetPassword(), "from the file");
}

TEST_F(SessionSecretTest, AClearedOrChangedPasswordDoesNotComeBack) {
    m_session.AddHost("server1", "admin", "old", true, false);
    m_session.AddHost("server2", "admin", "old", true, false);
    ASSERT_EQ(m_session.Save(), 0);
    // The first host's password is cleared and the second's changed, then saved again over the
    // stored "old".
    m_session.GetHost(0)->Setup("server1", "admin", "", true, false);
    m_session.GetHost(1)->Setup("server2", "admin", "new", true, false);
    ASSERT_EQ(m_session.Save(), 0);

    auto reopened = Reopened();
    // The reload gives an empty password, not the "old" one from the first save.
    EXPECT_EQ(reopened->GetHost(0)->GetPassword(), "");
    EXPECT_EQ(reopened->GetHost(1)->GetPassword(), "new");
}

}  // namespace
