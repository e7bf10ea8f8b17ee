#pragma once

#include <string>

#include "session/XmlDocument.h"

// Every element in document order through the cursor: depth, child text and a few attributes.
// Reading a written index and its re-parsed text must give the same result. consistent turns
// false when the cursor does not behave (a child it found cannot be entered, or the walk does
// not end where it began).
inline std::string DumpXmlDocument(CXmlDocument& doc, bool& consistent) {
    std::string strOut;
    auto addAttributes = [&] {
        for (const char* pszName : {"id", "v", "on"}) {
            strOut += std::string(" ") + pszName + "=" + doc.GetAttribute(pszName);
        }
        strOut += "\n";
    };
    consistent = true;
    doc.ResetPosition();
    if (!doc.SelectNext()) return strOut;
    addAttributes();
    int nDepth = 0;
    for (;;) {
        if (doc.SelectNextChild()) {
            strOut += std::string(nDepth + 1, '.') + "[" + doc.GetChildText() + "]";
            consistent = doc.EnterChild() && consistent;
            ++nDepth;
            addAttributes();
            continue;
        }
        if (!doc.LeaveToParent()) break;
        --nDepth;
    }
    consistent = nDepth == 0 && consistent;
    return strOut;
}
