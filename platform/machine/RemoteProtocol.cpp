#include "platform/machine/RemoteProtocol.h"

#include <string_view>

#include "platform/machine/ProcText.h"

namespace {

// The remote loop, one line long and free of single quotes and '!' so that any login shell
// (csh included) passes it to bash unchanged. A snapshot that asks for the slow figures ('f':
// free space and link speeds) forks once, for the stat -f of the block-device mounts;
// everything else is read with bash built-ins
// (read, mapfile, globs). Each answer is built in B and written at once, so it travels in as
// few SSH packets as possible. The greeting line before the loop lets the reader skip whatever
// the login shell printed first.
// LC_ALL=C makes ${#v} count bytes and keeps names of any bytes intact; stderr is dropped so
// that files vanishing mid-read cannot fill a channel nobody reads.
//   sf NAME FILE  answers a file as a section (nothing when it is unreadable or empty)
//   sv NAME TEXT  answers a text as a section
// Mount points are looked up with the kernel's \ooo escapes decoded by printf (the format
// form: %b would take "\0401" for one escape); keys keep the escaped form.
constexpr const char* kScript =
    R"sh(export LC_ALL=C; exec 2>/dev/null; shopt -s nullglob dotglob; printf -v N "\n"; )sh"
    R"sh(T=$(getconf CLK_TCK)$N; P=$(getconf PAGESIZE)$N; )sh"
    R"sh(sf() { v=; IFS= read -r -d "" v < "$2"; [[ -n $v ]] && B+="@@ $1 ${#v}$N$v$N"; }; )sh"
    R"sh(sv() { B+="@@ $1 ${#2}$N$2$N"; }; )sh"
    R"sh(snap() { )sh"
    R"sh(sf stat /proc/stat; sf meminfo /proc/meminfo; sf vmstat /proc/vmstat; )sh"
    R"sh(sf uptime /proc/uptime; sf loadavg /proc/loadavg; sf diskstats /proc/diskstats; )sh"
    R"sh(sf mountinfo /proc/self/mountinfo; sf netdev /proc/net/dev; )sh"
    R"sh(sv clk_tck "$T"; sv pagesize "$P"; )sh"
    R"sh(if [[ $1 == *f* ]]; then o=; for x in /sys/class/net/*/speed; do n=${x%/speed}; )sh"
    R"sh(n=${n##*/}; v=; IFS= read -r v < "$x"; o+="$n ${v:--1}$N"; done; sv netspeed "$o"; fi; )sh"
    R"sh(m=(); k=(); mapfile -t L < /proc/self/mountinfo; )sh"
    R"sh(for l in "${L[@]}"; do r=${l#* - }; r=${r#* }; [[ $r == /dev/* ]] || continue; )sh"
    R"sh(e=${l#* * * * }; e=${e%% *}; k+=("$e"); printf -v d "${e//"%"/%%}"; m+=("$d"); done; )sh"
    R"sh(o=; w=0; if [[ $1 == *f* ]]; then w=1; )sh"
    R"sh(if (( ${#m[@]} )); then R=$(stat -f -c "%S %b %f %a" -- "${m[@]}"); )sh"
    R"sh(mapfile -t L <<< "$R"; w=0; if [[ -n $R ]] && (( ${#L[@]} == ${#m[@]} )); then w=1; )sh"
    R"sh(for ((j = 0; j < ${#m[@]}; j++)); do o+="${k[j]} ${L[j]}$N"; done; fi; fi; fi; )sh"
    R"sh((( w )) && sv statvfs "$o"; )sh"
    R"sh(p=(/proc/[0-9]*); q=("${p[@]#/proc/}" ""); IFS=$N; o="${q[*]}"; unset IFS; )sh"
    R"sh(sv pids "$o"; )sh"
    R"sh(case $1 in *[sti]*) for x in "${p[@]}"; do n=${x#/proc/}; )sh"
    R"sh(sf "pstat/$n" "$x/stat" || continue; [[ $1 == *t* ]] && sf "pstatus/$n" "$x/status"; )sh"
    R"sh([[ $1 == *i* ]] && sf "pio/$n" "$x/io"; done;; esac; }; )sh"
    R"sh(info() { sf os-release /etc/os-release || sf os-release /usr/lib/os-release; )sh"
    R"sh(sf osrelease /proc/sys/kernel/osrelease; sf kversion /proc/sys/kernel/version; )sh"
    R"sh(sf bios_date /sys/class/dmi/id/bios_date; )sh"
    R"sh(b=$(stat -c %W /); [[ $b == [1-9]* ]] || b=$(stat -c %Z /etc/machine-id); )sh"
    R"sh([[ $b == [1-9]* ]] && b+=$N || b=; sv root_birth "$b"; )sh"
    R"sh(sv clk_tck "$T"; sv pagesize "$P"; }; )sh"
    R"sh(printf "%s\n" "@@ORVANE 1"; )sh"
    R"sh(while IFS= read -r q; do B=; case $q in "S "*) snap "${q#S }";; I) info;; esac; )sh"
    R"sh(printf "%s@@END\n" "$B"; done)sh";

constexpr std::size_t kMaxHeaderBytes = 256;

// Section names are single words of printable ASCII.
bool IsValidName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (c <= ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string RemoteCommand() {
    // env drops BASH_ENV, which a non-interactive bash would otherwise run first.
    return std::string("exec env -u BASH_ENV LC_ALL=C bash --noprofile --norc -c '") + kScript +
           "'";
}

std::string SnapshotRequestLine(const ProcessFields& fields) {
    std::string line = "S ";
    if (fields.Any()) {
        line += 's';
    }
    if (fields.status) {
        line += 't';
    }
    if (fields.io) {
        line += 'i';
    }
    if (fields.slowFigures) {
        line += 'f';
    }
    if (line.size() == 2) {
        line += '-';
    }
    return line + "\n";
}

std::string SystemInfoRequestLine() {
    return "I\n";
}

ResponseReader::State ResponseReader::Fail(std::string reason) {
    m_strError = std::move(reason);
    m_strBuffer.clear();
    m_nParsed = 0;
    return m_state = State::Malformed;
}

ResponseReader::State ResponseReader::Feed(const char* data, std::size_t size) {
    if (m_state == State::Malformed) {
        return m_state;
    }
    m_strBuffer.append(data, size);
    if (m_state == State::Complete) {
        // Kept for the next answer, which can be no larger than any other.
        if (m_strBuffer.size() - m_nParsed > kMaxResponseBytes) {
            return Fail("answer larger than " + std::to_string(kMaxResponseBytes) + " bytes");
        }
        return m_state;
    }
    return m_state = Parse();
}

// The remote loop's first line; see the script.
constexpr std::string_view kGreeting = "@@ORVANE 1\n";

bool ResponseReader::SkipToGreeting() {
    for (std::size_t pos = m_strBuffer.find(kGreeting, m_nParsed); pos != std::string::npos;
         pos = m_strBuffer.find(kGreeting, pos + 1)) {
        if (pos == 0 || m_strBuffer[pos - 1] == '\n') {
            m_nParsed = pos + kGreeting.size();
            m_bAwaitGreeting = false;
            return true;
        }
    }
    return false;
}

ResponseReader::State ResponseReader::Parse() {
    if (m_bAwaitGreeting && !SkipToGreeting()) {
        if (m_strBuffer.size() > kMaxGreetingNoise) {
            return Fail("the remote loop did not start (no greeting in the first " +
                        std::to_string(kMaxGreetingNoise) + " bytes)");
        }
        return State::NeedMore;
    }
    for (;;) {
        std::string_view rest(m_strBuffer);
        rest.remove_prefix(m_nParsed);
        if (m_bInBody) {
            if (rest.size() < m_nSectionBytes + 1) {
                break;
            }
            if (rest[m_nSectionBytes] != '\n') {
                return Fail("section " + m_strSection + " does not end where its length says");
            }
            auto [it, added] = m_snapshot.sections.emplace(std::move(m_strSection),
                                                           rest.substr(0, m_nSectionBytes));
            if (!added) {
                return Fail("section " + it->first + " came twice");
            }
            m_strSection.clear();
            m_nParsed += m_nSectionBytes + 1;
            m_nAnswerBytes += m_nSectionBytes + 1;
            m_bInBody = false;
            continue;
        }
        const std::size_t end = rest.substr(0, kMaxHeaderBytes).find('\n');
        if (end == std::string_view::npos) {
            // Reject what can no longer become a header without waiting for more.
            if (rest.size() >= kMaxHeaderBytes) {
                return Fail("section header too long");
            }
            if (rest.substr(0, 2) != std::string_view("@@").substr(0, rest.size())) {
                return Fail("answer does not start with a section header");
            }
            break;
        }
        const std::string_view header = rest.substr(0, end);
        m_nParsed += end + 1;
        m_nAnswerBytes += end + 1;
        if (header == "@@END") {
            return State::Complete;
        }
        const std::size_t space = header.rfind(' ');
        if (header.substr(0, 3) != "@@ " || space < 3) {
            return Fail("bad section header");
        }
        const std::string_view name = header.substr(3, space - 3);
        const auto length = proctext::ParseCanonicalU64(header.substr(space + 1));
        if (!IsValidName(name) || !length) {
            return Fail("bad section header");
        }
        if (m_nAnswerBytes >= kMaxResponseBytes ||
            *length > kMaxResponseBytes - m_nAnswerBytes - 1) {
            return Fail("answer larger than " + std::to_string(kMaxResponseBytes) + " bytes");
        }
        m_strSection.assign(name);
        m_nSectionBytes = static_cast<std::size_t>(*length);
        m_bInBody = true;
    }
    if (m_nAnswerBytes + (m_strBuffer.size() - m_nParsed) > kMaxResponseBytes) {
        return Fail("answer larger than " + std::to_string(kMaxResponseBytes) + " bytes");
    }
    // Drop what was taken apart once it outweighs what is left, so the buffer stays bounded.
    if (m_nParsed > 4096 && m_nParsed * 2 > m_strBuffer.size()) {
        m_strBuffer.erase(0, m_nParsed);
        m_nParsed = 0;
    }
    return State::NeedMore;
}

RawSnapshot ResponseReader::Take() {
    if (m_state != State::Complete) {
        return {};
    }
    RawSnapshot answer = std::move(m_snapshot);
    m_snapshot = RawSnapshot();
    m_strBuffer.erase(0, m_nParsed);
    m_nParsed = 0;
    m_nAnswerBytes = 0;
    m_state = State::NeedMore;
    if (!m_strBuffer.empty()) {
        m_state = Parse();
    }
    return answer;
}
