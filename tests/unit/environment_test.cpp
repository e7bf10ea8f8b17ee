/*
 * Tests reading major and minor numbers out of a kernel release, and probing the environment, both
 * on the running machine and against a directory that lacks the performance files.
 */
#include <gtest/gtest.h>

#include "config/Environment.h"
#include "support/TempDir.h"

namespace {

TEST(Environment, KernelReleaseGivesMajorAndMinor) {
    struct {
        const char* release;
        bool ok;
        uint32_t major, minor;
    } cases[] = {
        {"6.1.0-18-amd64", true, 6, 1},
        {"5.15.153.1-microsoft-standard-WSL2", true, 5, 15},
        {"4.9", true, 4, 9},
        {"6", false, 0, 0},
        {"", false, 0, 0},
        {"abc", false, 0, 0},
        {"99999999999.1", false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t major = 0, minor = 0;
        // On failure both outputs must stay 0; a release without a minor and an overflowing major
        // both fail.
        EXPECT_EQ(ParseKernelRelease(c.release, major, minor), c.ok) << c.release;
        EXPECT_EQ(major, c.major) << c.release;
        EXPECT_EQ(minor, c.minor) << c.release;
    }
}

TEST(Environment, ProbeNeedsTheLocalPerformanceData) {
    EnvironmentRecord real = ProbeEnvironment();
    EXPECT_EQ(real.m_bPdh, 1) << real.m_strPdhProblem;
    EXPECT_GE(real.m_dwOsMajor, 3u);
    EXPECT_FALSE(real.m_strKernelRelease.empty());

    TempDir dir;
    WriteFileText(dir / "stat", "cpu 1 2 3 4\n");
    // The directory holds only 'stat', so the probe reports meminfo as unreadable.
    EnvironmentRecord missing = ProbeEnvironment(dir.Path());
    EXPECT_EQ(missing.m_bPdh, 0);
    EXPECT_EQ(missing.m_strPdhProblem, "cannot read " + (dir / "meminfo"));
}

}  // namespace
