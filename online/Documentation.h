#pragma once

#include <string>
#include <vector>

// The README to open as documentation when the build has no web server: the first of
// candidates that exists, else empty.
std::string FirstExistingFile(const std::vector<std::string>& candidates);

// Where the README of this program may be, best first: the HTML and text forms installed
// under the program's prefix (<prefix>/share/doc/orvane/) and in /usr/share/doc/orvane, then
// the source tree's README.md of a program run from its build folder.
std::vector<std::string> ReadmeCandidates();
