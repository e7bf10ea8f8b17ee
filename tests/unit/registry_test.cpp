/*
 * Tests the file-backed registry. A RegistryStore names one file in a temporary directory, and
 * each CRegistry built on it opens or creates a key, reads and writes string and DWORD values, and
 * deletes them. The tests cover round trips of awkward texts and key names, defaults on every
 * failed read, the string size limit, and how Delete treats a subkey with the value's name. They
 * also cover recovery from damaged files and writers in several processes and threads sharing one
 * file.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/Registry.h"
#include "support/TempDir.h"

namespace {

// Each test gets a fresh TempDir. Store and Reg build new objects on every call, so each CRegistry
// starts closed and sees only what earlier ones wrote to the file.
class RegistryTest : public ::testing::Test {
protected:
    RegistryStore Store() const { return RegistryStore(m_dir / "registry.reg"); }
    CRegistry Reg() const { return CRegistry(Store()); }
    TempDir m_dir;
};

// The texts hold quotes, backslashes, a closing bracket, control bytes and multi-byte characters,
// all of which must come back unchanged from the file.
TEST_F(RegistryTest, ValuesSurviveInTheFileWithAwkwardTexts) {
    const std::string texts[] = {
        "",
        "plain",
        "quote \" backslash \\ and ] bracket",
        "lines\r\nand\ttabs\x01\x7f",
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe2\x82\xac",
    };
    {
        CRegistry reg = Reg();
        // Create formats the path with the extra arguments; the %s inside the last argument is
        // inserted literally, not expanded again.
        ASSERT_EQ(reg.Create(HKEY_CURRENT_USER, "Software\\%s\\%s\\Settings\\%s", "Quenbury",
                             "Orvane", "Odd ] %s key"),
                  ERROR_SUCCESS);
        for (std::size_t i = 0; i < std::size(texts); ++i) {
            std::string name = "Text" + std::to_string(i);
            EXPECT_EQ(reg.WriteString(name.c_str(), texts[i]), ERROR_SUCCESS);
        }
        EXPECT_EQ(reg.WriteDword("Number", 0xFFFFFFFFu), ERROR_SUCCESS);
        EXPECT_EQ(reg.Close(), ERROR_SUCCESS);
    }
    CRegistry reg = Reg();
    // Open formats its path as well, so the literal percent sign written by Create has to be
    // spelled %%s here.
    ASSERT_EQ(reg.Open(HKEY_CURRENT_USER, "Software\\Quenbury\\Orvane\\Settings\\Odd ] %%s key"),
              ERROR_SUCCESS);
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        std::string name = "Text" + std::to_string(i), value;
        EXPECT_EQ(reg.ReadString(name.c_str(), value, "default"), ERROR_SUCCESS);
        EXPECT_EQ(value, texts[i]);
    }
    int32_t number = 0;
    // The stored 0xFFFFFFFF read into an int32_t comes out as -1.
    EXPECT_EQ(reg.ReadDword("Number", number, 7), ERROR_SUCCESS);
    EXPECT_EQ(number, -1);
}

TEST_F(RegistryTest, FailedReadsGiveTheDefault) {
    CRegistry reg = Reg();
    std::string text;
    uint32_t number = 0;
    // Not open.
    EXPECT_EQ(reg.ReadString("X", text, "def"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(text, "def");
    EXPECT_EQ(reg.WriteDword("X", 1), ERROR_INVALID_HANDLE);
    // Missing key, missing value, other kind.
    EXPECT_EQ(reg.Open(HKEY_CURRENT_USER, "Software\\Missing"), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(reg.IsOpen());
    ASSERT_EQ(reg.Create(HKEY_CURRENT_USER, "A\\B\\C"), ERROR_SUCCESS);
    EXPECT_EQ(reg.ReadDword("Nothing", number, 42), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(number, 42u);
    reg.WriteString("Text", "12");
    reg.WriteDword("Number", 12);
    // A value of the other kind is not converted: the string "12" is not read as a number, and
    // both reads give their defaults.
    EXPECT_NE(reg.ReadDword("Text", number, 5), ERROR_SUCCESS);
    EXPECT_EQ(number, 5u);
    EXPECT_NE(reg.ReadString("Number", text, "five"), ERROR_SUCCESS);
    EXPECT_EQ(text, "five");
    // GetLastResult reports the most recent call, here the ReadString on a DWORD.
    EXPECT_EQ(reg.GetLastResult(), ERROR_INVALID_DATATYPE);
    reg.Close();
    // Create made the parents too.
    EXPECT_EQ(reg.Open(HKEY_CURRENT_USER, "A\\B"), ERROR_SUCCESS);
}

TEST_F(RegistryTest, TextsAreReadUpToTheBufferLimit) {
    CRegistry reg = Reg();
    reg.Create(HKEY_CURRENT_USER, "Limits");
    // kMaxStringBytes counts the terminating NUL, so kMaxStringBytes - 1 characters fill the
    // buffer exactly. One more character gives ERROR_MORE_DATA and the default.
    std::string fits(CRegistry::kMaxStringBytes - 1, 'a');  // plus its NUL: exactly the buffer
    std::string tooLong(CRegistry::kMaxStringBytes, 'b');
    reg.WriteString("Fits", fits);
    reg.WriteString("TooLong", tooLong);
    std::string value;
    EXPECT_EQ(reg.ReadString("Fits", value, "d"), ERROR_SUCCESS);
    EXPECT_EQ(value, fits);
    EXPECT_EQ(reg.ReadString("TooLong", value, "d"), ERROR_MORE_DATA);
    EXPECT_EQ(value, "d");
}

TEST_F(RegistryTest, DeleteRemovesTheValueThenASubkeyOfTheSameName) {
    CRegistry reg = Reg();
    // First a subkey Root\Orvane is made, then a value of the same name under Root.
    reg.Create(HKEY_CURRENT_USER, "Root\\Orvane");
    reg.Close();
    reg.Create(HKEY_CURRENT_USER, "Root");
    reg.WriteString("Orvane", "x");
    // Deleting the value also removes the subkey of that name, as the reload from the file
    // confirms.
    EXPECT_EQ(reg.Delete("Orvane"), ERROR_SUCCESS);
    std::string value;
    EXPECT_EQ(reg.ReadString("Orvane", value, ""), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(Store().Load().HasKey("Root\\Orvane"));

    // Without the value, the sub key stays.
    reg.Create(HKEY_CURRENT_USER, "Root\\Kept");
    reg.Create(HKEY_CURRENT_USER, "Root");
    // With no value of that name, Delete reports ERROR_FILE_NOT_FOUND and leaves the subkey alone.
    EXPECT_EQ(reg.Delete("Kept"), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(Store().Load().HasKey("Root\\Kept"));
}

// Files damaged in different ways: whatever can be read is used, the rest is default, and
// the first write keeps the damaged file aside instead of overwriting it.
TEST_F(RegistryTest, DamagedFilesKeepWhatCanBeReadAndAreKeptAside) {
    CRegistry writer = Reg();
    writer.Create(HKEY_CURRENT_USER, "S");
    writer.WriteDword("First", 1);
    writer.WriteString("Second", "two");
    writer.WriteDword("Third", 3);
    writer.Close();
    // The text as written is used to cut the truncated case.
    const std::string good = ReadFileText(Store().Path());

    // Each case gives the file text and the expected First and Second. Cutting four characters
    // past the start of the Third name leaves First and Second whole and Third unreadable. The
    // wrong kinds and the unterminated string give defaults, and the binary text gives nothing.
    struct Case {
        const char* label;
        std::string text;
        uint32_t first;
        const char* second;
    } cases[] = {
        {"truncated", good.substr(0, good.find("\"Third\"") + 4), 1, "two"},
        {"binary",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0\xff\xfe",
                     13),
         100, "default"},
        {"wrong kinds", "[S]\n\"First\"=\"not a number\"\n\"Second\"=dword:00000002\n", 100,
         "default"},
        {"garbled line", "[S]\n\"First\"=dword:00000001\n\"Second\"=\"unterminated\n", 1,
         "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removing and recreating the directory clears the previous case's aside copy, so exactly
        // one is counted per case.
        std::filesystem::remove_all(m_dir.Path());
        std::filesystem::create_directories(m_dir.Path());
        WriteFileText(Store().Path(), c.text);

        CRegistry reg = Reg();
        // The result of Open is not checked; every read below is judged only by the value it
        // leaves.
        reg.Open(HKEY_CURRENT_USER, "S");
        uint32_t first = 0, third = 0;
        std::string second;
        reg.ReadDword("First", first, 100);
        reg.ReadString("Second", second, "default");
        reg.ReadDword("Third", third, 300);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
        // None of the damaged texts holds a readable Third, so it always falls back to 300.
        EXPECT_EQ(third, 300u);

        // The first write after loading a damaged file must copy it aside under a name containing
        // .damaged- with its text unchanged. It must then write a file that parses without damage
        // and holds the new value.
        reg.Create(HKEY_CURRENT_USER, "S");
        reg.WriteDword("Third", 33);
        int aside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            if (entry.path().filename().string().find(".damaged-") != std::string::npos) {
                ++aside;
                EXPECT_EQ(ReadFileText(entry.path()), c.text);
            }
        }
        EXPECT_EQ(aside, 1);
        bool damaged = true;
        RegistryTree::Parse(ReadFileText(Store().Path()), damaged);
        EXPECT_FALSE(damaged);
        reg.ReadDword("Third", third, 300);
        EXPECT_EQ(third, 33u);
    }
}

// Writers in several processes and threads at once: every write lands and the file stays whole.
TEST_F(RegistryTest, ConcurrentWritersLoseNothing) {
    // Three forked processes and two threads each write forty DWORDs to their own key
    // Shared\WriterN, with N from 0 to 4.
    constexpr int kProcesses = 3, kThreads = 2, kWrites = 40;
    auto writeMany = [&](int writer) {
        CRegistry reg = Reg();
        reg.Create(HKEY_CURRENT_USER, "Shared\\Writer%d", writer);
        for (int i = 0; i < kWrites; ++i) {
            reg.WriteDword(("V" + std::to_string(i)).c_str(), static_cast<uint32_t>(i));
        }
    };
    // All forks happen before any writer thread starts, so no child is forked while this process
    // is running writers.
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child ends with _exit, so it skips the exit handlers and test framework teardown
        // inherited from the parent.
        if (pid == 0) {
            writeMany(p);
            ::_exit(0);
        }
        children.push_back(pid);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(writeMany, kProcesses + t);
    }
    for (auto& t : threads) t.join();
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    // Starting damaged at true makes sure Parse itself clears it.
    bool damaged = true;
    RegistryTree tree = RegistryTree::Parse(ReadFileText(Store().Path()), damaged);
    EXPECT_FALSE(damaged);
    // All 200 values must be in the final file, showing no writer's update overwrote another's.
    for (int w = 0; w < kProcesses + kThreads; ++w) {
        for (int i = 0; i < kWrites; ++i) {
            const RegValue* v =
                tree.FindValue("Shared\\Writer" + std::to_string(w), "V" + std::to_string(i));
            ASSERT_NE(v, nullptr) << w << " " << i;
            EXPECT_EQ(v->dword, static_cast<uint32_t>(i));
        }
    }
}

}  // namespace
