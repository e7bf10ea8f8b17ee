#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>
#include <utility>

// Sets (or with nullopt removes) one environment variable for the life of the object and puts
// the old value back afterwards, so one test's setting never leaks into the next.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = ::getenv(name)) m_old = old;
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (m_old) {
            ::setenv(m_name, m_old->c_str(), 1);
        } else {
            ::unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// TZ set for the life of the object, and the C library told each time, so local times follow.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) : m_env(std::in_place, "TZ", std::string(zone)) {
        ::tzset();
    }
    ~ScopedTimeZone() {
        m_env.reset();
        ::tzset();
    }

private:
    std::optional<ScopedEnv> m_env;
};
