#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One XML text in memory with an index of its elements (no text nodes), a cursor to read it and
// operations to build a new document element by element. Forgiving: comments, processing
// instructions, declarations and CDATA sections between elements are skipped.
//
// Cursor: the main position is the current element, the child position the current child of it.
// Children are looked up in document order from the cursor onwards, never backwards.
// Not thread-safe; one owner at a time. Returned references stay valid until the next change.
class CXmlDocument {
public:
    CXmlDocument();

    // Replaces the document and indexes its root element; null is the empty text. False on an
    // empty text or a parse error (see GetError); the index is then empty.
    bool SetText(const char* pszText);
    bool SetText(std::string_view svText);
    const std::string& GetText() const { return m_strText; }
    bool HasRoot() const;
    const std::string& GetError() const { return m_strError; }

    void ResetPosition();
    // Name null or empty matches any element.
    bool SelectNext(const char* pszName = nullptr);
    bool SelectNextChild(const char* pszName = nullptr);
    bool EnterChild();
    bool LeaveToParent();
    // Text of the child element, entity-decoded (CDATA content is returned as it is).
    std::string GetChildText() const;
    // Value of a double-quoted attribute of the main element; empty when absent.
    std::string GetAttribute(const char* pszName) const;

    // Writing. Text null or empty writes the empty form "<name/>".
    bool AppendElement(const char* pszName, const char* pszText = nullptr);
    bool AppendChild(const char* pszName, const char* pszText = nullptr);
    bool AddAttribute(const char* pszName, const char* pszValue);

private:
    // Offsets into m_strText; an element is empty when nStartTagEnd == nEndTagStart + 1.
    struct ElementRec {
        int32_t nStartTagStart = 0;
        int32_t nStartTagEnd = 0;
        int32_t nEndTagStart = 0;
        int32_t nEndTagEnd = 0;
        int32_t nFollowing = 0;
        int32_t iParent = 0;
        int32_t iFirstChild = 0;
        int32_t iNextSibling = 0;
    };

    void x_ClearIndex();
    int32_t x_NewElement();
    bool x_Parse();
    bool x_IsEmpty(int32_t i) const;
    std::string_view x_TagName(int32_t i) const;
    int32_t x_FindSibling(int32_t i, const char* pszName) const;
    // Writes and indexes a new element after iPrev (0: first) under iParent; 0 on failure.
    int32_t x_InsertElement(int32_t iParent, int32_t iPrev, const char* pszName,
                            const char* pszText);
    void x_ShiftFollowing(int32_t iNext, int32_t iParent, int32_t nDelta);

    std::string m_strText;
    int32_t m_nLevel = 0;
    std::string m_strError;
    std::vector<ElementRec> m_aElements;
    int32_t m_nMainPos = 0;
    int32_t m_nChildPos = 0;
    int32_t m_nNextFree = 1;
};
