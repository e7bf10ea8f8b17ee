// Feeds arbitrary bytes to CXmlDocument: as a text to parse and walk, and as a program of
// writing operations whose result must read back the same after parsing it again.
//
// First byte: bit 0 set = write a new document, else parse the rest; bit 1 = with a parsed
// text, also write into it using the last bytes; bit 2 = write arbitrary names, not names
// from a table (no read-back comparison then, as such names need not parse).

#include "session/XmlDocument.h"
#include "support/XmlDump.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Aborting makes the fuzzer record the input as a crash.
void Check(bool bCondition) {
    if (!bCondition) std::abort();
}

const char* const ELEMENT_NAMES[] = {"A", "B", "HOST", "NAME"};
const char* const ATTRIBUTE_NAMES[] = {"id", "v", "on"};

// Fails when the dump finds the document inconsistent; returns the dump so two documents can be
// compared.
std::string Walk(CXmlDocument& doc) {
    bool consistent = false;
    std::string strOut = DumpXmlDocument(doc, consistent);
    Check(consistent);
    return strOut;
}

// Past the end Byte gives 0, so a program that runs out of input reads zeros instead of failing.
class CByteReader {
public:
    explicit CByteReader(std::string_view sv) : m_sv(sv) {}
    bool AtEnd() const { return m_nPos >= m_sv.size(); }
    uint8_t Byte() { return AtEnd() ? 0 : static_cast<uint8_t>(m_sv[m_nPos++]); }
    std::string Bytes(size_t nMax) {
        // The first byte picks a length from 0 to nMax; substr clips it at the end. Example: nMax
        // 12 and byte 30 take 30 % 13 = 4 bytes.
        const size_t n = Byte() % (nMax + 1);
        std::string str(m_sv.substr(m_nPos, n));
        m_nPos += str.size();
        return str;
    }

private:
    std::string_view m_sv;
    size_t m_nPos = 0;
};

// Each operation reads an opcode byte first, so the loop always advances and ends; cases 1 and 2
// both append a child, making that twice as likely.
void RunWrites(CXmlDocument& doc, CByteReader& reader, bool bRawNames) {
    auto name = [&](const char* const* apszNames, size_t nCount) {
        // Raw names are up to 7 arbitrary bytes; otherwise a byte picks a table entry modulo its
        // count.
        return bRawNames ? reader.Bytes(7) : std::string(apszNames[reader.Byte() % nCount]);
    };
    while (!reader.AtEnd()) {
        switch (reader.Byte() % 8) {
            case 0: {
                const std::string strName = name(ELEMENT_NAMES, 4);
                const std::string strText = reader.Bytes(12);
                if (doc.AppendElement(strName.c_str(), strText.c_str())) {
                    Check(doc.HasRoot());
                }
                break;
            }
            case 1:
            case 2: {
                const std::string strName = name(ELEMENT_NAMES, 4);
                const std::string strText = reader.Bytes(12);
                if (doc.AppendChild(strName.c_str(), strText.c_str())) {
                    // The text up to its first zero byte, which is what AppendChild was given,
                    // must read back unchanged.
                    Check(doc.GetChildText() == strText.c_str());
                }
                break;
            }
            case 3: {
                const std::string strName = name(ATTRIBUTE_NAMES, 3);
                const std::string strValue = reader.Bytes(12);
                doc.AddAttribute(strName.c_str(), strValue.c_str());
                break;
            }
            case 4:
                doc.EnterChild();
                break;
            case 5:
                doc.LeaveToParent();
                break;
            case 6:
                doc.SelectNextChild(name(ELEMENT_NAMES, 4).c_str());
                break;
            default:
                doc.ResetPosition();
                doc.SelectNext();
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
    if (nSize == 0) return 0;
    const uint8_t nMode = pData[0];
    const std::string_view svInput(reinterpret_cast<const char*>(pData) + 1, nSize - 1);
    const bool bRawNames = (nMode & 4) != 0;

    CXmlDocument doc;
    if ((nMode & 1) == 0) {
        // A successful parse must leave a root, and a failure on non-empty input must carry an
        // error text.
        const bool bOk = doc.SetText(svInput);
        Check(bOk == doc.HasRoot());
        Check(bOk || svInput.empty() || !doc.GetError().empty());
        Walk(doc);
        if ((nMode & 2) == 0) return 0;
        // The last 24 bytes at most become the write program: a 100-byte input uses bytes 76 to
        // 99, a 10-byte input all of it.
        CByteReader reader(svInput.substr(svInput.size() - std::min<size_t>(svInput.size(), 24)));
        RunWrites(doc, reader, bRawNames);
        CXmlDocument reparsed;
        // The edited text is reparsed and both documents walked for consistency; their dumps are
        // not compared.
        reparsed.SetText(doc.GetText());
        Walk(reparsed);
        Walk(doc);
        return 0;
    }

    // Write mode: the whole input is the program, applied to an empty document.
    CByteReader reader(svInput);
    RunWrites(doc, reader, bRawNames);
    const std::string strWritten = Walk(doc);
    CXmlDocument reparsed;
    const bool bOk = reparsed.SetText(doc.GetText());
    if (!bRawNames) {
        // With table names the reparse must succeed exactly when the written document has a root,
        // and must dump the same.
        Check(bOk == doc.HasRoot());
        Check(Walk(reparsed) == strWritten);
    }
    return 0;
}
