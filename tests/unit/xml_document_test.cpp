/*
 * Exercises CXmlDocument, which keeps the XML text together with a cursor made of a main position
 * (the current element) and a child position inside it. Parsing tests check SetText's result and
 * error texts, and that comments, processing instructions, declarations and CDATA are passed over
 * when looking for elements. Navigation tests walk SelectNext, SelectNextChild, EnterChild and
 * LeaveToParent, which only search forward from the cursor. Writing tests insert elements,
 * children and attributes straight into the text. They check the exact output and that parsing it
 * again dumps the same structure as the edited document.
 */
#include "session/XmlDocument.h"
#include "support/XmlDump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Fails the test unless the dump helper also reports the document's structure as consistent.
std::string Dump(CXmlDocument& doc) {
    bool consistent = false;
    std::string strOut = DumpXmlDocument(doc, consistent);
    EXPECT_TRUE(consistent);
    return strOut;
}

// Reads each remaining child from the child position on; on a fresh document the first call also
// selects the root.
std::vector<std::string> ChildTexts(CXmlDocument& doc) {
    std::vector<std::string> aTexts;
    while (doc.SelectNextChild()) aTexts.push_back(doc.GetChildText());
    return aTexts;
}

// One parse input with the expected SetText result and GetError text; a null text is allowed.
struct ParseCase {
    const char* pszText;
    bool bOk;
    const char* pszError;
};

TEST(XmlDocument, ParseResultsAndErrors) {
    // Null or empty text fails with an empty error, while text with no element tag reports that
    // none was found. The failing cases cover each way a tag, comment, instruction, CDATA section
    // or end tag can be cut short or mismatched. The passing ones show that an end tag may carry
    // spaces and extra tokens, and that anything after the root is ignored.
    const ParseCase cases[] = {
        {nullptr, false, ""},
        {"", false, ""},
        {"no markup at all", false, "Element tag not found"},
        {"<!-- only a comment -->", false, "Element tag not found"},
        {"</A>", false, "Element tag not found"},
        {"<", false, "Abrupt end within tag"},
        {"text < \r\n\t", false, "Abrupt end within tag"},
        {"<\"A\">", false, "Tag starts with quote"},
        {"<A", false, "End of tag not found"},
        {"<!-- open", false, "End of tag not found"},
        {"<?pi >", false, "End of tag not found"},
        {"<A><![CDATA[x</A>", false, "End of tag not found"},
        {"<A>", false, "End tag of A element not found"},
        {"<A><B/>text <!-- c -->", false, "End tag of A element not found"},
        {"<A><B></A>", false, "End tag does not correspond to B"},
        {"<A></B>", false, "End tag does not correspond to A"},
        {"<A></", false, "End tag does not correspond to A"},
        {"<A></A", false, "End tag not completed for element A"},
        {"<A></A x", false, "End tag not completed for element A"},
        {"<A></A \">\"", false, "End tag not completed for element A"},
        {"<A/>", true, ""},
        {"<A></A \"x\" y>", true, ""},
        {"< A >< / A >", true, ""},
        {"<A/>trailing <junk and </B>", true, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.pszText ? c.pszText : "(null)");
        CXmlDocument doc;
        // Loading a valid document first shows that a failing SetText drops the earlier root
        // instead of keeping it.
        ASSERT_TRUE(doc.SetText("<Old/>"));
        EXPECT_EQ(doc.SetText(c.pszText), c.bOk);
        EXPECT_EQ(doc.HasRoot(), c.bOk);
        EXPECT_EQ(doc.GetError(), c.pszError);
        // The text is kept exactly as given even when parsing fails, and null reads back as an
        // empty string.
        EXPECT_EQ(doc.GetText(), c.pszText ? c.pszText : "");
        // From a fresh cursor SelectNext finds the root, so it succeeds exactly when parsing did.
        EXPECT_EQ(doc.SelectNext(), c.bOk);
    }
}

TEST(XmlDocument, SkipsCommentsInstructionsDeclarationsAndCdata) {
    // Each text hides an X element inside a comment, instruction or CDATA section, or puts loose
    // text between children; only A and B may be found.
    const char* texts[] = {
        "<?xml version=\"1.0\"?>\r\n<R><A>1</A><B>2</B></R>",
        "<!-- <X>x</X> --><!DOCTYPE R><R><A>1</A><!-- <X>x</X> --><B>2</B></R>",
        "<R><A>1</A><?pi <X>x</X> ?><![CDATA[<X>x</X>]]><B>2</B></R>",
        "<R>text <A>1</A> more <B>2</B> tail</R>",
    };
    for (const char* pszText : texts) {
        SCOPED_TRACE(pszText);
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetText(pszText));
        EXPECT_EQ(ChildTexts(doc), (std::vector<std::string>{"1", "2"}));
    }
}

// Root R holds A, then B wrapping C, a second A and an empty E, all separated by CRLF.
const char* const CURSOR_DOC =
    "<R>\r\n<A>one</A>\r\n<B><C>deep</C></B>\r\n<A>two</A>\r\n<E/>\r\n</R>\r\n";

TEST(XmlDocument, ChildrenAreFoundInOrderFromTheCursorOnwards) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(CURSOR_DOC));
    // Without a main position the root is selected first.
    ASSERT_TRUE(doc.SelectNextChild("A"));
    EXPECT_EQ(doc.GetChildText(), "one");
    ASSERT_TRUE(doc.SelectNextChild("A"));
    EXPECT_EQ(doc.GetChildText(), "two");
    // B lies behind the cursor: not found, and the cursor stays on the second A.
    EXPECT_FALSE(doc.SelectNextChild("B"));
    EXPECT_FALSE(doc.SelectNextChild("a"));
    EXPECT_EQ(doc.GetChildText(), "two");
    // Only E follows the second A, and its empty element reads as an empty string.
    ASSERT_TRUE(doc.SelectNextChild());
    EXPECT_EQ(doc.GetChildText(), "");
    EXPECT_FALSE(doc.SelectNextChild());
}

TEST(XmlDocument, SelectNextStaysOnTheCursorLevel) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(CURSOR_DOC));
    // With no main position SelectNext searches the top level, where only R exists, so A is not
    // found there.
    EXPECT_FALSE(doc.SelectNext("A"));
    ASSERT_TRUE(doc.SelectNext("R"));
    EXPECT_FALSE(doc.SelectNext());
    // The root has no parent to leave to.
    EXPECT_FALSE(doc.LeaveToParent());

    ASSERT_TRUE(doc.SelectNextChild("B"));
    // Entering B makes it the main position, so SelectNext now searches its later siblings: B
    // itself is not found, the second A is.
    ASSERT_TRUE(doc.EnterChild());
    EXPECT_FALSE(doc.SelectNext("B"));
    ASSERT_TRUE(doc.SelectNext("A"));
    // The second A holds no elements.
    EXPECT_FALSE(doc.SelectNextChild());
    ASSERT_TRUE(doc.LeaveToParent());
    // Leaving makes the element left the child position.
    EXPECT_EQ(doc.GetChildText(), "two");
    EXPECT_FALSE(doc.LeaveToParent());
}

TEST(XmlDocument, EnterAndLeaveWalkTheTree) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(CURSOR_DOC));
    // EnterChild without a child position takes the first child.
    ASSERT_TRUE(doc.EnterChild());
    EXPECT_FALSE(doc.EnterChild());
    ASSERT_TRUE(doc.LeaveToParent());
    // Back on R with A as child position, the next child is B, whose text is empty because it
    // holds only C.
    ASSERT_TRUE(doc.SelectNextChild());
    EXPECT_EQ(doc.GetChildText(), "");
    ASSERT_TRUE(doc.EnterChild());
    ASSERT_TRUE(doc.SelectNextChild("C"));
    EXPECT_EQ(doc.GetChildText(), "deep");
    ASSERT_TRUE(doc.LeaveToParent());
    ASSERT_TRUE(doc.SelectNextChild("E"));
    // E is self-closing: it can be entered, but it has no child to select or enter.
    ASSERT_TRUE(doc.EnterChild());
    EXPECT_FALSE(doc.SelectNextChild());
    EXPECT_FALSE(doc.EnterChild());
    ASSERT_TRUE(doc.LeaveToParent());
    EXPECT_FALSE(doc.LeaveToParent());

    // After ResetPosition there is no main element, so leaving fails and text and attribute reads
    // come back empty.
    doc.ResetPosition();
    EXPECT_FALSE(doc.LeaveToParent());
    EXPECT_EQ(doc.GetChildText(), "");
    EXPECT_EQ(doc.GetAttribute("x"), "");
}

TEST(XmlDocument, ChildText) {
    // The five predefined entities are decoded once; unknown, numeric and unterminated references
    // stay as written. CDATA preceded only by whitespace yields its raw content, and later text is
    // dropped. CDATA after text and comments come back raw, and an element holding a child element
    // reads as empty.
    const struct {
        const char* pszChild;
        const char* pszExpected;
    } cases[] = {
        {"<A>  a &amp; b  </A>", "  a & b  "},
        {"<A>&lt;&gt;&apos;&quot;&amp;lt;</A>", "<>'\"&lt;"},
        {"<A>&x; &#65; &amp &</A>", "&x; &#65; &amp &"},
        {"<A>\xc3\xa9t\xc3\xa9 \xe2\x82\xac</A>", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
        {"<A><![CDATA[<x> &amp; ]]></A>", "<x> &amp; "},
        {"<A>\r\n  <![CDATA[x]]> tail</A>", "x"},
        {"<A><![CDATA[]]></A>", ""},
        {"<A>x<![CDATA[y]]></A>", "x<![CDATA[y]]>"},
        {"<A><!-- c --></A>", "<!-- c -->"},
        {"<A><B>inner</B></A>", ""},
        {"<A/>", ""},
        {"<A></A>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszChild);
        CXmlDocument doc;
        // Before any child is selected there is no child position, so the text is empty.
        ASSERT_TRUE(doc.SetText(std::string("<R>") + c.pszChild + "</R>"));
        EXPECT_EQ(doc.GetChildText(), "");
        ASSERT_TRUE(doc.SelectNextChild("A"));
        EXPECT_EQ(doc.GetChildText(), c.pszExpected);
    }
}

TEST(XmlDocument, Attributes) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(
        "<R x=\"a\" a=\"1\" b='2' c = \"x &amp; &quot;y&quot;\" d=e f=\"\" g h=\"\xc3\xa9\" "
        "i=\"open/>"));
    ASSERT_TRUE(doc.SelectNext());
    // Of these, only double-quoted values come back. Single-quoted, unquoted, valueless, empty and
    // unterminated ones give an empty string, as do absent names, the element's own name, an empty
    // name and null. Spaces around '=' are accepted and entities are decoded.
    const struct {
        const char* pszName;
        const char* pszExpected;
    } cases[] = {
        {"x", "a"}, {"a", "1"}, {"b", ""},         {"c", "x & \"y\""}, {"d", ""},
        {"f", ""},  {"g", ""},  {"h", "\xc3\xa9"}, {"i", ""},          {"R", ""},
        {"A", ""},  {"", ""},   {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName ? c.pszName : "(null)");
        EXPECT_EQ(doc.GetAttribute(c.pszName), c.pszExpected);
    }
}

TEST(XmlDocument, DeepNestingParsesWithoutRecursion) {
    // Deep enough that recursing once per level could exhaust the stack; both the failing and the
    // succeeding parse must finish.
    constexpr int DEPTH = 200000;
    std::string strText;
    for (int i = 0; i < DEPTH; ++i) strText += "<a>";
    CXmlDocument doc;
    EXPECT_FALSE(doc.SetText(strText));
    EXPECT_EQ(doc.GetError(), "End tag of a element not found");

    strText += "x";
    for (int i = 0; i < DEPTH; ++i) strText += "</a>";
    ASSERT_TRUE(doc.SetText(strText));
    // Counts the root; each successful EnterChild goes one level down, until the innermost a,
    // which has no child.
    int nLevels = 1;
    while (doc.EnterChild()) ++nLevels;
    EXPECT_EQ(nLevels, DEPTH);
    // Leaving the innermost a makes it the child position, whose text is the single x.
    ASSERT_TRUE(doc.LeaveToParent());
    EXPECT_EQ(doc.GetChildText(), "x");
}

TEST(XmlDocument, WritesOneLinePerElement) {
    CXmlDocument doc;
    // On an empty document AppendElement creates the root and makes it the main position, so the
    // attribute and the children go into it.
    ASSERT_TRUE(doc.AppendElement("ROOT"));
    ASSERT_TRUE(doc.AddAttribute("version", "001"));
    ASSERT_TRUE(doc.AppendChild("A", "x"));
    // An empty value is written as a self-closing tag.
    ASSERT_TRUE(doc.AppendChild("B", ""));
    EXPECT_EQ(doc.GetText(), "<ROOT version=\"001\">\r\n<A>x</A>\r\n<B/>\r\n</ROOT>\r\n");
    EXPECT_TRUE(doc.HasRoot());
}

TEST(XmlDocument, AppendingIntoAnEmptyElementOpensIt) {
    // An empty element at the top or nested level is rewritten as an open and close pair before
    // children go in. The space before "/>" stays before ">", and the surrounding text is left as
    // it was.
    const struct {
        const char* pszBefore;
        bool bNested;
        const char* pszAfter;
        const char* pszAttribute;
    } cases[] = {
        {"<A/>", false, "<A>\r\n<B>t</B>\r\n<C/>\r\n</A>", ""},
        {"<A x=\"1\" />\r\n", false, "<A x=\"1\" >\r\n<B>t</B>\r\n<C/>\r\n</A>\r\n", "1"},
        {"<R><A/><Z>z</Z></R>", true, "<R><A>\r\n<B>t</B>\r\n<C/>\r\n</A><Z>z</Z></R>", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszBefore);
        CXmlDocument doc;
        ASSERT_TRUE(doc.SetText(c.pszBefore));
        if (c.bNested) {
            ASSERT_TRUE(doc.SelectNextChild("A"));
            ASSERT_TRUE(doc.EnterChild());
        } else {
            ASSERT_TRUE(doc.SelectNext("A"));
        }
        ASSERT_TRUE(doc.AppendChild("B", "t"));
        ASSERT_TRUE(doc.AppendChild("C"));
        EXPECT_EQ(doc.GetText(), c.pszAfter);
        // The child position ends on C, which is empty.
        EXPECT_EQ(doc.GetChildText(), "");
        EXPECT_EQ(doc.GetAttribute("x"), c.pszAttribute);

        // Comparing dumps before and after a fresh parse shows the edited document's positions
        // match what parsing its text produces.
        const std::string strWritten = Dump(doc);
        CXmlDocument reparsed;
        ASSERT_TRUE(reparsed.SetText(doc.GetText()));
        EXPECT_EQ(Dump(reparsed), strWritten);
    }
}

TEST(XmlDocument, AppendChildAfterAMiddleChild) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.AppendElement("R"));
    ASSERT_TRUE(doc.AppendChild("A", "a"));
    ASSERT_TRUE(doc.AppendChild("B", "b"));
    ASSERT_TRUE(doc.AppendChild("C", "c"));
    doc.ResetPosition();
    ASSERT_TRUE(doc.SelectNextChild("B"));
    // AppendChild inserts right after the child position, not at the end of R, and selects the new
    // element.
    ASSERT_TRUE(doc.AppendChild("X", "x"));
    EXPECT_EQ(doc.GetText(), "<R>\r\n<A>a</A>\r\n<B>b</B>\r\n<X>x</X>\r\n<C>c</C>\r\n</R>\r\n");
    EXPECT_EQ(doc.GetChildText(), "x");
    // C was moved by the insertion.
    ASSERT_TRUE(doc.SelectNextChild());
    EXPECT_EQ(doc.GetChildText(), "c");
    // With C selected, D goes after it, which is now the end of R.
    ASSERT_TRUE(doc.AppendChild("D"));
    EXPECT_EQ(doc.GetText(),
              "<R>\r\n<A>a</A>\r\n<B>b</B>\r\n<X>x</X>\r\n<C>c</C>\r\n<D/>\r\n</R>\r\n");
}

TEST(XmlDocument, AppendElementAddsASiblingAfterTheMainElement) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<R><A>a</A><B>b</B></R>"));
    ASSERT_TRUE(doc.EnterChild());
    // From A, entered as the main position, X is written right after A's end tag with a CRLF
    // behind it and becomes the main position.
    ASSERT_TRUE(doc.AppendElement("X", "x"));
    EXPECT_EQ(doc.GetText(), "<R><A>a</A><X>x</X>\r\n<B>b</B></R>");
    ASSERT_TRUE(doc.AppendChild("Y"));
    // Y goes inside X after its text x, opening the element.
    EXPECT_EQ(doc.GetText(), "<R><A>a</A><X>x<Y/>\r\n</X>\r\n<B>b</B></R>");
    EXPECT_EQ(doc.GetChildText(), "");
    EXPECT_FALSE(doc.SelectNextChild());
    // Leaving X makes it R's child position; with Y inside, its text reads empty.
    ASSERT_TRUE(doc.LeaveToParent());
    EXPECT_EQ(doc.GetChildText(), "");
    ASSERT_TRUE(doc.SelectNextChild("B"));
    EXPECT_EQ(doc.GetChildText(), "b");
}

// Text escapes &, < and >, and attribute values also escape both quotes. Existing entities are
// escaped again, so values read back unchanged, while spaces and multibyte characters pass through
// as they are.
TEST(XmlDocument, Escapes) {
    const struct {
        const char* pszValue;
        const char* pszText;
        const char* pszAttribute;
    } cases[] = {
        {"<&>", "&lt;&amp;&gt;", "&lt;&amp;&gt;"},
        {"'\"", "'\"", "&apos;&quot;"},
        {"a &amp; b", "a &amp;amp; b", "a &amp;amp; b"},
        {" \xc3\xa9 ", " \xc3\xa9 ", " \xc3\xa9 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszValue);
        CXmlDocument doc;
        ASSERT_TRUE(doc.AppendElement("R"));
        ASSERT_TRUE(doc.AddAttribute("v", c.pszValue));
        ASSERT_TRUE(doc.AppendChild("A", c.pszValue));
        EXPECT_EQ(doc.GetText(), std::string("<R v=\"") + c.pszAttribute + "\">\r\n<A>" +
                                     c.pszText + "</A>\r\n</R>\r\n");
        EXPECT_EQ(doc.GetChildText(), c.pszValue);
        EXPECT_EQ(doc.GetAttribute("v"), c.pszValue);
    }
}

TEST(XmlDocument, AppendElementAtTheTopFailsWhenThereIsARoot) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText(CURSOR_DOC));
    // A document holds one root, so appending at the top level fails.
    EXPECT_FALSE(doc.AppendElement("X"));
    // The cursor is on the root, with B as its child: both stay.
    ASSERT_TRUE(doc.SelectNextChild("B"));
    // With R as main position, X would be a second root, so the call fails and leaves the text and
    // the child position on B untouched.
    EXPECT_FALSE(doc.AppendElement("X", "x"));
    EXPECT_EQ(doc.GetText(), CURSOR_DOC);
    ASSERT_TRUE(doc.SelectNextChild());
    EXPECT_EQ(doc.GetChildText(), "two");
}

TEST(XmlDocument, AppendElementReplacesATextWithoutRoot) {
    CXmlDocument doc;
    // Without a root there is no element to take a child or an attribute.
    EXPECT_FALSE(doc.AppendChild("A"));
    EXPECT_FALSE(doc.AddAttribute("a", "1"));
    // The failed SetText still replaces the text; AppendElement then writes over it.
    EXPECT_FALSE(doc.SetText("no root here"));
    ASSERT_TRUE(doc.AppendElement("R", "r"));
    EXPECT_EQ(doc.GetText(), "<R>r</R>\r\n");
    EXPECT_FALSE(doc.AppendElement("S"));
}

TEST(XmlDocument, AddAttributeDoesNotReplace) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.SetText("<R><A>a</A></R>"));
    ASSERT_TRUE(doc.SelectNext());
    ASSERT_TRUE(doc.AddAttribute("k", "1"));
    // A repeated name is appended beside the first, not merged, and GetAttribute returns the first
    // value.
    ASSERT_TRUE(doc.AddAttribute("k", "2"));
    EXPECT_EQ(doc.GetText(), "<R k=\"1\" k=\"2\"><A>a</A></R>");
    EXPECT_EQ(doc.GetAttribute("k"), "1");
    // The inserted attributes shifted A, yet its text is still found.
    ASSERT_TRUE(doc.SelectNextChild());
    EXPECT_EQ(doc.GetChildText(), "a");
}

// Writes out of order (inserting before later hosts, attributes on early elements) so that
// offsets of following elements, ancestors and their siblings all have to move.
TEST(XmlDocument, WrittenDocumentReadsBackTheSame) {
    CXmlDocument doc;
    ASSERT_TRUE(doc.AppendElement("SESSION"));
    ASSERT_TRUE(doc.AddAttribute("version", "001"));
    // Each pass adds a HOST after the last one, fills it with NAME and an empty TRIGGER, then puts
    // an attribute on the TRIGGER.
    for (const char* pszName : {"alpha", "gamma"}) {
        ASSERT_TRUE(doc.AppendChild("HOST"));
        ASSERT_TRUE(doc.EnterChild());
        ASSERT_TRUE(doc.AppendChild("NAME", pszName));
        ASSERT_TRUE(doc.AppendChild("TRIGGER"));
        ASSERT_TRUE(doc.EnterChild());
        ASSERT_TRUE(doc.AddAttribute("on", "cpu > 90"));
        // Two leaves return to SESSION with the new host as child position, so the next host
        // follows it.
        ASSERT_TRUE(doc.LeaveToParent());
        ASSERT_TRUE(doc.LeaveToParent());
    }
    // A host between the two, then an attribute and a child on the first one.
    doc.ResetPosition();
    ASSERT_TRUE(doc.SelectNextChild("HOST"));
    // Inserting after the first HOST puts the new host between alpha and gamma.
    ASSERT_TRUE(doc.AppendChild("HOST"));
    ASSERT_TRUE(doc.EnterChild());
    ASSERT_TRUE(doc.AppendChild("NAME", "beta & co"));
    ASSERT_TRUE(doc.LeaveToParent());
    doc.ResetPosition();
    ASSERT_TRUE(doc.SelectNextChild("HOST"));
    ASSERT_TRUE(doc.EnterChild());
    // The attribute grows the first HOST's start tag, moving everything after it, and ADDRESS then
    // goes in after NAME, before TRIGGER.
    ASSERT_TRUE(doc.AddAttribute("id", "1"));
    ASSERT_TRUE(doc.SelectNextChild("NAME"));
    ASSERT_TRUE(doc.AppendChild("ADDRESS", "10.0.0.1"));

    const std::string strWritten = Dump(doc);
    CXmlDocument reparsed;
    ASSERT_TRUE(reparsed.SetText(doc.GetText()));
    EXPECT_EQ(Dump(reparsed), strWritten);

    reparsed.ResetPosition();
    ASSERT_TRUE(reparsed.SelectNext("SESSION"));
    EXPECT_EQ(reparsed.GetAttribute("version"), "001");
    const struct {
        const char* pszId;
        const char* pszName;
        const char* pszAddress;
        const char* pszTrigger;
    } hosts[] = {
        {"1", "alpha", "10.0.0.1", "cpu > 90"},
        {"", "beta & co", "", ""},
        {"", "gamma", "", "cpu > 90"},
    };
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.pszName);
        ASSERT_TRUE(reparsed.SelectNextChild("HOST"));
        ASSERT_TRUE(reparsed.EnterChild());
        EXPECT_EQ(reparsed.GetAttribute("id"), h.pszId);
        ASSERT_TRUE(reparsed.SelectNextChild("NAME"));
        EXPECT_EQ(reparsed.GetChildText(), h.pszName);
        // A failed search leaves the child position on NAME, so without an ADDRESS the name is
        // read again.
        EXPECT_EQ(reparsed.SelectNextChild("ADDRESS"), *h.pszAddress != '\0');
        EXPECT_EQ(reparsed.GetChildText(), *h.pszAddress ? h.pszAddress : h.pszName);
        if (reparsed.SelectNextChild("TRIGGER")) {
            ASSERT_TRUE(reparsed.EnterChild());
            EXPECT_EQ(reparsed.GetAttribute("on"), h.pszTrigger);
            ASSERT_TRUE(reparsed.LeaveToParent());
        } else {
            EXPECT_EQ(*h.pszTrigger, '\0');
        }
        ASSERT_TRUE(reparsed.LeaveToParent());
    }
    // All three hosts have been read; nothing follows gamma.
    EXPECT_FALSE(reparsed.SelectNextChild("HOST"));
}

}  // namespace
