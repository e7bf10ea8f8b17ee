/*
 * Holds an XML document as its text plus an index of element records. Each record keeps the
 * offsets of its start and end tags and of the next '<' after it, with parent, first-child and
 * next-sibling links, and record 0 stands above the single root. SetText parses the text into
 * records without recursion. SelectNext, SelectNextChild, EnterChild and LeaveToParent move a main
 * position and a child position along the links, while GetChildText and GetAttribute read at the
 * recorded offsets. AppendElement, AppendChild and AddAttribute edit the text in place, one
 * element per CR LF line, and then shift the offsets of everything that follows.
 */
#include "session/XmlDocument.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>

// Texts are UTF-8. UTF-8 never uses an ASCII byte as a trail byte, so scanning byte by byte can
// never take part of a multibyte character for "<", ">", "=", "/" or a quote.

namespace {

constexpr size_t NPOS = std::string_view::npos;
// Offsets are 32-bit; a longer text cannot be indexed.
constexpr size_t MAX_TEXT = static_cast<size_t>(std::numeric_limits<int32_t>::max());

// Bytes in neither class (0) make up names and unquoted values; quotes and '&' are class 0 as
// well.
constexpr uint8_t CHAR_SPACE = 1;
constexpr uint8_t CHAR_DELIMITER = 2;

constexpr std::array<uint8_t, 256> MakeCharClasses() {
    std::array<uint8_t, 256> a{};
    for (unsigned char c : std::string_view(" \t\n\r")) a[c] = CHAR_SPACE;
    // Each delimiter is a one-byte token of its own, so "a=b" splits into three tokens.
    for (unsigned char c : std::string_view("<>=\\/?!")) a[c] = CHAR_DELIMITER;
    return a;
}
constexpr std::array<uint8_t, 256> CHAR_CLASSES = MakeCharClasses();

bool IsSpace(char c) {
    return CHAR_CLASSES[static_cast<unsigned char>(c)] == CHAR_SPACE;
}

// A token inside a tag. svText is cut where the scan must stop, so nothing past it is read.
struct Token {
    size_t nStart = 0;  // first byte of the value (after the opening quote)
    size_t nEnd = 0;    // one past the value
    size_t nNext = 0;   // scan position after the token
    bool bFound = false;
    bool bQuoted = false;

    std::string_view Value(std::string_view svText) const {
        return svText.substr(nStart, nEnd - nStart);
    }
    // True only for an unquoted one-byte token equal to c, so a quoted "/" is not a slash.
    bool Is(std::string_view svText, char c) const {
        return bFound && !bQuoted && nEnd == nStart + 1 && svText[nStart] == c;
    }
    // An unterminated quote runs to the end of the scan and has no closing quote.
    bool IsClosedQuote() const { return bQuoted && nNext > nEnd; }
};

// Skips spaces, then takes one of three things: a quoted value up to the next quote (no escapes
// inside), a single delimiter, or a run of class-0 bytes. From offset 1 in "<SESSION version" it
// yields SESSION. With only spaces left, bFound stays false and every offset is the size.
Token NextToken(std::string_view svText, size_t nPos) {
    Token tok;
    const size_t nSize = svText.size();
    while (nPos < nSize && IsSpace(svText[nPos])) ++nPos;
    if (nPos >= nSize) {
        tok.nStart = tok.nEnd = tok.nNext = nSize;
        return tok;
    }
    tok.bFound = true;
    if (svText[nPos] == '"') {
        tok.bQuoted = true;
        tok.nStart = nPos + 1;
        const size_t nQuote = svText.find('"', tok.nStart);
        tok.nEnd = nQuote == NPOS ? nSize : nQuote;
        tok.nNext = nQuote == NPOS ? nSize : nQuote + 1;
        return tok;
    }
    tok.nStart = nPos;
    if (CHAR_CLASSES[static_cast<unsigned char>(svText[nPos])] == CHAR_DELIMITER) {
        tok.nEnd = tok.nNext = nPos + 1;
        return tok;
    }
    while (nPos < nSize && CHAR_CLASSES[static_cast<unsigned char>(svText[nPos])] == 0) ++nPos;
    tok.nEnd = tok.nNext = nPos;
    return tok;
}

// Only the five named entities are replaced. Any other '&', such as "&#60;", is kept and scanning
// goes on after it: "a&amp;b&x" gives "a&b&x".
std::string Decode(std::string_view svText) {
    struct Entity {
        std::string_view svName;
        char c;
    };
    static constexpr Entity ENTITIES[] = {
        {"&lt;", '<'}, {"&amp;", '&'}, {"&gt;", '>'}, {"&apos;", '\''}, {"&quot;", '"'}};
    std::string str;
    str.reserve(svText.size());
    size_t nPos = 0;
    for (;;) {
        const size_t nAmp = svText.find('&', nPos);
        if (nAmp == NPOS) {
            str.append(svText.substr(nPos));
            return str;
        }
        str.append(svText.substr(nPos, nAmp - nPos));
        nPos = nAmp + 1;
        char cDecoded = '&';
        for (const Entity& ent : ENTITIES) {
            if (svText.substr(nAmp, ent.svName.size()) == ent.svName) {
                cDecoded = ent.c;
                nPos = nAmp + ent.svName.size();
                break;
            }
        }
        str.push_back(cDecoded);
    }
}

// Quotes are escaped only in attribute values, where a bare quote would end the value.
void AppendEscaped(std::string& str, std::string_view svText, bool bAttribute) {
    for (char c : svText) {
        switch (c) {
            case '<':
                str.append("&lt;");
                break;
            case '&':
                str.append("&amp;");
                break;
            case '>':
                str.append("&gt;");
                break;
            case '\'':
                str.append(bAttribute ? "&apos;" : "'");
                break;
            case '"':
                str.append(bAttribute ? "&quot;" : "\"");
                break;
            default:
                str.push_back(c);
                break;
        }
    }
}

std::string_view ViewOf(const char* psz) {
    return psz ? std::string_view(psz) : std::string_view();
}

}  // namespace

// Record 0 always exists, so the links can use 0 to mean none.
CXmlDocument::CXmlDocument() {
    m_aElements.resize(8);
    x_ClearIndex();
}

bool CXmlDocument::SetText(const char* pszText) {
    return SetText(ViewOf(pszText));
}

// Position and error are reset and the index cleared before parsing, so a failure leaves no
// selection and no records. An empty text fails without a message.
bool CXmlDocument::SetText(std::string_view svText) {
    ResetPosition();
    m_strError.clear();
    m_strText.assign(svText.data(), svText.size());
    // One record per 64 bytes plus 8 is only a starting size; x_NewElement grows the table as
    // needed.
    m_aElements.resize(m_strText.size() / 64 + 8);
    x_ClearIndex();
    if (m_strText.empty())
        return false;
    if (m_strText.size() > MAX_TEXT) {
        m_strError = "Text too long";
        return false;
    }
    return x_Parse();
}

bool CXmlDocument::HasRoot() const {
    return !m_aElements.empty() && m_aElements[0].iFirstChild != 0;
}

void CXmlDocument::x_ClearIndex() {
    // Old records are not wiped here; x_NewElement resets each one as it hands it out.
    m_nNextFree = 1;
    m_aElements[0] = ElementRec{};
}

int32_t CXmlDocument::x_NewElement() {
    const int32_t i = m_nNextFree++;
    // Growing by half keeps both the index just handed out and the next one inside the table. The
    // resize moves the records, so callers must index again afterwards.
    if (static_cast<size_t>(m_nNextFree) >= m_aElements.size()) {
        m_aElements.resize(m_aElements.size() + m_aElements.size() / 2 + 1);
    }
    m_aElements[i] = ElementRec{};
    return i;
}

bool CXmlDocument::x_IsEmpty(int32_t i) const {
    const ElementRec& e = m_aElements[i];
    // A self-closing tag has its end tag start at the '/' just before the start tag's '>': for
    // "<A/>" at 0 these are 2 and 3.
    return i != 0 && e.nStartTagEnd == e.nEndTagStart + 1;
}

std::string_view CXmlDocument::x_TagName(int32_t i) const {
    const ElementRec& e = m_aElements[i];
    // The tag is cut at its '>' so the name token cannot run past it.
    const std::string_view svTag = std::string_view(m_strText).substr(0, e.nStartTagEnd);
    return NextToken(svTag, e.nStartTagStart + 1).Value(svTag);
}

// Nesting is followed through the parent links rather than by recursion, so deep input cannot
// exhaust the stack. Records are taken in document order, as a recursive descent would.
bool CXmlDocument::x_Parse() {
    const std::string_view svText(m_strText);
    const size_t nSize = svText.size();
    // Every failure clears the index, so a half-built tree is never left behind.
    auto fail = [this](std::string strMessage) {
        m_strError = std::move(strMessage);
        x_ClearIndex();
        return false;
    };
    auto setFollowing = [&](ElementRec& e) {
        // nFollowing is where a sibling inserted after this element goes: the next '<', or the end
        // of the text.
        const size_t n = svText.find('<', static_cast<size_t>(e.nEndTagEnd) + 1);
        e.nFollowing = static_cast<int32_t>(n == NPOS ? nSize : n);
    };

    int32_t iParent = 0;  // the element whose children are being parsed
    int32_t iLast = 0;    // its last child so far
    size_t nScan = 0;
    for (;;) {
        // Find the next start tag, skipping comments, declarations, CDATA and PIs, or an end tag.
        size_t nTag = NPOS;
        size_t nTagEnd = NPOS;
        size_t nPos = nScan;
        for (;;) {
            nTag = svText.find('<', nPos);
            if (nTag == NPOS)
                break;
            const Token tok = NextToken(svText, nTag + 1);
            if (!tok.bFound)
                return fail("Abrupt end within tag");
            if (tok.bQuoted)
                return fail("Tag starts with quote");
            if (tok.Is(svText, '/'))
                break;
            // '<?' ends at "?>", '<![' at "]]>", '<!-' at "-->", and any other '<!' at the first
            // '>'. All of these are skipped; only plain start tags are kept.
            std::string_view svMarker = ">";
            if (tok.Is(svText, '?')) {
                svMarker = "?>";
            } else if (tok.Is(svText, '!')) {
                const char c = tok.nNext < nSize ? svText[tok.nNext] : '\0';
                svMarker = c == '[' ? "]]>" : c == '-' ? "-->" : ">";
            }
            const size_t nMarker = svText.find(svMarker, tok.nNext);
            if (nMarker == NPOS)
                return fail("End of tag not found");
            if (!tok.Is(svText, '?') && !tok.Is(svText, '!')) {
                nTagEnd = nMarker;
                break;
            }
            nPos = nMarker + svMarker.size();
        }

        if (nTagEnd != NPOS) {
            const int32_t i = x_NewElement();
            ElementRec& e = m_aElements[i];
            e.nStartTagStart = static_cast<int32_t>(nTag);
            e.nStartTagEnd = static_cast<int32_t>(nTagEnd);
            e.iParent = iParent;
            if (iLast != 0) {
                m_aElements[iLast].iNextSibling = i;
            } else {
                m_aElements[iParent].iFirstChild = i;
            }
            // A '/' before the '>' makes the element self-closing: it gets no children and the
            // parse stays at this level. A self-closing root ends the parse.
            if (svText[nTagEnd - 1] == '/') {
                e.nEndTagStart = static_cast<int32_t>(nTagEnd - 1);
                e.nEndTagEnd = static_cast<int32_t>(nTagEnd);
                setFollowing(e);
                if (iParent == 0)
                    return true;  // only one root is parsed
                iLast = i;
            } else {
                // An open start tag becomes the parent of what follows, with no children yet.
                iParent = i;
                iLast = 0;
            }
            nScan = nTagEnd + 1;
            continue;
        }

        // An end tag, or the end of the text, where the next child would start: close iParent.
        // Where the root should start, either means there is no root.
        if (iParent == 0)
            return fail("Element tag not found");
        // Here nTag is either NPOS or points at "</", since the inner loop stops at nothing else.
        const std::string_view svName = x_TagName(iParent);
        if (nTag == NPOS)
            return fail("End tag of " + std::string(svName) + " element not found");
        const Token tokSlash = NextToken(svText, nTag + 1);
        if (!tokSlash.Is(svText, '/')) {
            return fail("Expecting end tag of element " + std::string(svName));
        }
        const Token tokName = NextToken(svText, tokSlash.nNext);
        if (!tokName.bFound || tokName.Value(svText) != svName) {
            return fail("End tag does not correspond to " + std::string(svName));
        }
        size_t nClose = NPOS;
        // Anything between the name and '>' is passed over until the '>' token.
        for (Token tok = NextToken(svText, tokName.nNext); tok.bFound;
             tok = NextToken(svText, tok.nNext)) {
            if (tok.Is(svText, '>')) {
                nClose = tok.nStart;
                break;
            }
        }
        if (nClose == NPOS) {
            return fail("End tag not completed for element " + std::string(svName));
        }
        ElementRec& e = m_aElements[iParent];
        e.nEndTagStart = static_cast<int32_t>(nTag);
        e.nEndTagEnd = static_cast<int32_t>(nClose);
        setFollowing(e);
        // Closing the root ends the parse, and anything after it is ignored.
        if (e.iParent == 0)
            return true;
        // The closed element becomes its parent's last child, so the next sibling links after it.
        iLast = iParent;
        iParent = e.iParent;
        nScan = nClose + 1;
    }
}

void CXmlDocument::ResetPosition() {
    m_nMainPos = 0;
    m_nChildPos = 0;
    m_nLevel = 0;
}

int32_t CXmlDocument::x_FindSibling(int32_t i, const char* pszName) const {
    const std::string_view svName = ViewOf(pszName);
    for (; i != 0; i = m_aElements[i].iNextSibling) {
        // A null or empty name matches any element.
        if (svName.empty() || x_TagName(i) == svName)
            return i;
    }
    return 0;
}

bool CXmlDocument::SelectNext(const char* pszName) {
    // With nothing selected, the search starts at the root, which is record 0's first child; the
    // child position is reset on success.
    const int32_t iStart =
        m_nMainPos != 0 ? m_aElements[m_nMainPos].iNextSibling : m_aElements[0].iFirstChild;
    const int32_t i = x_FindSibling(iStart, pszName);
    if (i == 0)
        return false;
    m_nMainPos = i;
    m_nChildPos = 0;
    return true;
}

bool CXmlDocument::SelectNextChild(const char* pszName) {
    // With nothing selected, the root is selected first; a self-closing main element has no
    // children.
    if (m_nMainPos == 0 && !SelectNext())
        return false;
    if (x_IsEmpty(m_nMainPos))
        return false;
    const int32_t iStart = m_nChildPos != 0 ? m_aElements[m_nChildPos].iNextSibling
                                            : m_aElements[m_nMainPos].iFirstChild;
    const int32_t i = x_FindSibling(iStart, pszName);
    if (i == 0)
        return false;
    m_nChildPos = i;
    return true;
}

bool CXmlDocument::EnterChild() {
    // Without a current child, the first one is chosen. m_nLevel counts the entries, so
    // LeaveToParent stops at the level where entering began.
    if (m_nChildPos == 0 && !SelectNextChild())
        return false;
    m_nMainPos = m_nChildPos;
    m_nChildPos = 0;
    ++m_nLevel;
    return true;
}

bool CXmlDocument::LeaveToParent() {
    if (m_nMainPos == 0 || m_nLevel == 0)
        return false;
    // The element left becomes the current child, so the next search or append continues after it.
    m_nChildPos = m_nMainPos;
    m_nMainPos = m_aElements[m_nMainPos].iParent;
    --m_nLevel;
    return true;
}

std::string CXmlDocument::GetChildText() const {
    if (m_nChildPos == 0)
        return {};
    const ElementRec& e = m_aElements[m_nChildPos];
    // An element with children, or a self-closing one, has no text.
    if (e.iFirstChild != 0 || x_IsEmpty(m_nChildPos))
        return {};
    const std::string_view svText(m_strText);
    const size_t nContent = static_cast<size_t>(e.nStartTagEnd) + 1;
    const size_t nEnd = static_cast<size_t>(e.nEndTagStart);
    size_t nPos = nContent;
    while (nPos < nEnd && IsSpace(svText[nPos])) ++nPos;
    constexpr std::string_view CDATA_OPEN = "<![CDATA[";
    // At least 12 bytes are needed for "<![CDATA[" plus "]]>". CDATA content comes back undecoded,
    // and any text after "]]>" is dropped.
    if (nPos < nEnd && nEnd - nPos > 11 && svText.substr(nPos, CDATA_OPEN.size()) == CDATA_OPEN) {
        const size_t nData = nPos + CDATA_OPEN.size();
        const size_t nClose = svText.substr(0, nEnd).find("]]>", nData);
        if (nClose != NPOS)
            return std::string(svText.substr(nData, nClose - nData));
    }
    // Otherwise the whole content is decoded, leading and trailing spaces included.
    return Decode(svText.substr(nContent, nEnd - nContent));
}

std::string CXmlDocument::GetAttribute(const char* pszName) const {
    const std::string_view svName = ViewOf(pszName);
    if (m_nMainPos == 0 || svName.empty())
        return {};
    const ElementRec& e = m_aElements[m_nMainPos];
    const std::string_view svTag = std::string_view(m_strText).substr(0, e.nStartTagEnd);
    const Token tokTagName = NextToken(svTag, e.nStartTagStart + 1);
    Token tok = NextToken(svTag, tokTagName.nNext);
    while (tok.bFound) {
        if (!tok.bQuoted && tok.Value(svTag) == svName) {
            const Token tokEquals = NextToken(svTag, tok.nNext);
            if (tokEquals.Is(svTag, '=')) {
                const Token tokValue = NextToken(svTag, tokEquals.nNext);
                // Only a closed quoted value counts; an unquoted or unterminated value gives an
                // empty string.
                return tokValue.IsClosedQuote() ? Decode(tokValue.Value(svTag)) : std::string();
            }
            // In <S a a="1"> the first a is followed by another a, not '=', so the search resumes
            // at that token and finds "1".
            tok = tokEquals;  // may itself be the name
            continue;
        }
        tok = NextToken(svTag, tok.nNext);
    }
    return {};
}

bool CXmlDocument::AppendElement(const char* pszName, const char* pszText) {
    if (pszName == nullptr)
        return false;
    // With the root or nothing selected, the new element goes at the top level. That is allowed
    // only while no root exists, and the text is wiped first. A deeper element gets a sibling
    // right after it.
    const int32_t iParent = m_nMainPos != 0 ? m_aElements[m_nMainPos].iParent : 0;
    if (iParent == 0) {
        if (HasRoot())
            return false;
        m_strText.clear();
        x_ClearIndex();
        ResetPosition();
    }
    const int32_t i = x_InsertElement(iParent, m_nMainPos, pszName, pszText);
    if (i == 0)
        return false;
    m_nMainPos = i;
    m_nChildPos = 0;
    return true;
}

bool CXmlDocument::AppendChild(const char* pszName, const char* pszText) {
    if (m_nMainPos == 0 || pszName == nullptr)
        return false;
    // Without a current child, the new one goes after the last existing child, so repeated calls
    // append in order.
    if (m_nChildPos == 0) {
        for (int32_t i = m_aElements[m_nMainPos].iFirstChild; i != 0;
             i = m_aElements[i].iNextSibling) {
            m_nChildPos = i;
        }
    }
    const int32_t i = x_InsertElement(m_nMainPos, m_nChildPos, pszName, pszText);
    if (i == 0)
        return false;
    m_nChildPos = i;
    return true;
}

bool CXmlDocument::AddAttribute(const char* pszName, const char* pszValue) {
    if (m_nMainPos == 0 || pszName == nullptr)
        return false;
    std::string strAttribute = " ";
    strAttribute.append(pszName);
    strAttribute.append("=\"");
    AppendEscaped(strAttribute, ViewOf(pszValue), true);
    strAttribute.push_back('"');
    if (m_strText.size() + strAttribute.size() > MAX_TEXT)
        return false;

    ElementRec& e = m_aElements[m_nMainPos];
    // In a self-closing tag the attribute goes before the '/': "<SESSION/>" becomes "<SESSION
    // version="001"/>".
    const size_t nInsert = x_IsEmpty(m_nMainPos) ? e.nStartTagEnd - 1 : e.nStartTagEnd;
    m_strText.insert(nInsert, strAttribute);
    const auto nDelta = static_cast<int32_t>(strAttribute.size());
    e.nStartTagEnd += nDelta;
    // Shifting from the first child, with this element as parent, moves its children, its own end
    // tag (for "<A/>" the '/' and '>'), and everything that follows.
    x_ShiftFollowing(e.iFirstChild, m_nMainPos, nDelta);
    return true;
}

// Builds one CR LF line for the element and its offsets within that line. "<ID>x</ID>\r\n" has its
// start tag end at 3, end tag start at 5 and end tag end at 9; "<ID/>\r\n" has 4, 3 and 4.
int32_t CXmlDocument::x_InsertElement(int32_t iParent, int32_t iPrev, const char* pszName,
                                      const char* pszText) {
    const std::string_view svName(pszName);
    const std::string_view svText = ViewOf(pszText);
    std::string strLine = "<";
    strLine.append(svName);
    size_t nStartTagEnd = 0;
    size_t nEndTagStart = 0;
    if (svText.empty()) {
        strLine.append("/>\r\n");
        nEndTagStart = 1 + svName.size();
        nStartTagEnd = nEndTagStart + 1;
    } else {
        strLine.push_back('>');
        nStartTagEnd = strLine.size() - 1;
        AppendEscaped(strLine, svText, false);
        nEndTagStart = strLine.size();
        strLine.append("</");
        strLine.append(svName);
        strLine.append(">\r\n");
    }
    const size_t nEndTagEnd = strLine.size() - 3;

    // Where the line goes; an empty parent "<P/>" becomes "<P>" CR LF line "</P>".
    const ElementRec& parent = m_aElements[iParent];
    const bool bOpenParent = parent.iFirstChild == 0 && x_IsEmpty(iParent);
    size_t nInsert = 0;
    std::string strInsert;
    // The line goes at iPrev's nFollowing, or before the parent's first child, or, for a parent
    // without children, at the parent's end tag.
    if (iPrev != 0) {
        nInsert = m_aElements[iPrev].nFollowing;
    } else if (parent.iFirstChild != 0) {
        nInsert = m_aElements[parent.iFirstChild].nStartTagStart;
    } else {
        nInsert = parent.nEndTagStart;
    }
    // For an empty parent the '/' is replaced: "<P/>" becomes "<P>\r\n<C/>\r\n</P>", with the new
    // line starting 3 bytes after the old '/'.
    if (bOpenParent) {
        strInsert = ">\r\n" + strLine + "</";
        strInsert.append(x_TagName(iParent));
    } else {
        strInsert = std::move(strLine);
    }
    const size_t nRemoved = bOpenParent ? 1 : 0;
    // Over the size cap, nothing has changed yet and 0 is returned.
    if (m_strText.size() - nRemoved + strInsert.size() > MAX_TEXT)
        return 0;

    const size_t nLine = nInsert + (bOpenParent ? 3 : 0);
    const int32_t i = x_NewElement();  // may move the records: no references held across
    ElementRec& e = m_aElements[i];
    e.nStartTagStart = static_cast<int32_t>(nLine);
    e.nStartTagEnd = static_cast<int32_t>(nLine + nStartTagEnd);
    e.nEndTagStart = static_cast<int32_t>(nLine + nEndTagStart);
    e.nEndTagEnd = static_cast<int32_t>(nLine + nEndTagEnd);
    // nFollowing is just past the line's CR LF.
    e.nFollowing = e.nEndTagEnd + 3;
    e.iParent = iParent;
    if (iPrev != 0) {
        e.iNextSibling = m_aElements[iPrev].iNextSibling;
        m_aElements[iPrev].iNextSibling = i;
    } else {
        e.iNextSibling = m_aElements[iParent].iFirstChild;
        m_aElements[iParent].iFirstChild = i;
    }

    m_strText.replace(nInsert, nRemoved, strInsert);
    // The new element already has its final offsets; only its later siblings and the ancestors'
    // end tags and what follows them move.
    x_ShiftFollowing(e.iNextSibling, iParent, static_cast<int32_t>(strInsert.size() - nRemoved));
    if (bOpenParent) {
        ElementRec& p = m_aElements[iParent];
        // The parent's start tag now ends at the inserted '>', and its end tag starts right after
        // the child's line.
        p.nStartTagEnd = static_cast<int32_t>(nInsert);
        p.nEndTagStart = e.nFollowing;
    }
    return i;
}

// Moves every offset that lies after an insertion: the subtrees of iNext and its following
// siblings, then the end tag and following siblings of each ancestor. Only what follows in
// document order is visited, so appending at the end of a large document stays cheap.
void CXmlDocument::x_ShiftFollowing(int32_t iNext, int32_t iParent, int32_t nDelta) {
    for (;;) {
        int32_t i = iNext;
        // Walks each subtree in document order, climbing back through parent links and stopping at
        // iParent.
        while (i != 0) {
            ElementRec& e = m_aElements[i];
            e.nStartTagStart += nDelta;
            e.nStartTagEnd += nDelta;
            e.nEndTagStart += nDelta;
            e.nEndTagEnd += nDelta;
            e.nFollowing += nDelta;
            if (e.iFirstChild != 0) {
                i = e.iFirstChild;
                continue;
            }
            while (i != 0 && m_aElements[i].iNextSibling == 0) {
                i = m_aElements[i].iParent;
                if (i == iParent)
                    i = 0;
            }
            if (i != 0)
                i = m_aElements[i].iNextSibling;
        }
        ElementRec& p = m_aElements[iParent];
        p.nEndTagStart += nDelta;
        p.nEndTagEnd += nDelta;
        // Record 0 has no siblings, so the walk ends there.
        if (iParent == 0)
            return;
        p.nFollowing += nDelta;
        iNext = p.iNextSibling;
        iParent = p.iParent;
    }
}
