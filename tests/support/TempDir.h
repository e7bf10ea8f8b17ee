#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// A scratch folder removed with everything in it when the test ends.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-test-XXXXXX");
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFileText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Points HOME and the XDG folders at a scratch folder for the life of the object, so tests
// never touch the real user's files.
class ScopedXdgHome {
public:
    explicit ScopedXdgHome(const TempDir& dir) {
        Save("HOME", dir.Path());
        Save("XDG_CONFIG_HOME", dir / "config");
        Save("XDG_DATA_HOME", dir / "data");
        Save("XDG_DATA_DIRS", dir / "system");
    }
    ~ScopedXdgHome() {
        for (int i = m_count - 1; i >= 0; --i) {
            if (m_had[i]) {
                ::setenv(m_names[i], m_old[i].c_str(), 1);
            } else {
                ::unsetenv(m_names[i]);
            }
        }
    }

private:
    void Save(const char* name, const std::string& value) {
        const char* old = ::getenv(name);
        m_names[m_count] = name;
        m_had[m_count] = old != nullptr;
        m_old[m_count] = old ? old : "";
        ++m_count;
        ::setenv(name, value.c_str(), 1);
    }
    const char* m_names[4]{};
    bool m_had[4]{};
    std::string m_old[4];
    int m_count = 0;
};

// A temporary folder as HOME and XDG folders, made afresh for each test function of a Qt test:
// Begin in init(), End in cleanup().
class PerTestHome {
public:
    void Begin() {
        End();
        m_dir = std::make_unique<TempDir>();
        m_home = std::make_unique<ScopedXdgHome>(*m_dir);
    }
    void End() {
        m_home.reset();
        m_dir.reset();
    }
    const TempDir& Dir() const { return *m_dir; }

private:
    std::unique_ptr<TempDir> m_dir;
    std::unique_ptr<ScopedXdgHome> m_home;
};
