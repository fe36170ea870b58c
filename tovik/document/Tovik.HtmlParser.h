// The HTML parser: HTML text becomes a temporary tree of parse nodes that the document walks once to
// create its elements and then frees. This header holds the parse nodes with their operations, the
// shared formatting-marker node, the small string routines of the parser, the tokenizer, which
// implements the tokenization stage of the HTML Standard and hands out one token per call, and the
// parse entry TovikParseHtml, whose tree builder (Tovik.HtmlParser.TreeBuilder.h) implements the
// standard's tree construction stage.
//
// InitHtmlParser creates the marker node at engine start-up and FinalizeHtmlParser frees it; both
// are called from TovikInitialize and TovikFinalize.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Tovik.Pool.h"
#include "Tovik.Types.h"

// ---------------------------------------------------------------------------------------------
// Parse nodes

enum TTovikHtmlNodeType : uint8_t {
    hntDocument,   // the root of a parse tree; children only
    hntElement,    // name, namespace, attributes, children
    hntText,       // text in Data; at least one byte is not white space
    hntWhiteSpace, // text in Data; every byte is space, TAB, LF, CR or FF
    hntComment,    // the comment text in Data
};

enum TTovikNamespace : uint8_t { tnsHtml, tnsSvg, tnsMathMl };

// An attribute as written: the name with its ASCII letters in lower case (only the foreign-content
// adjustments put upper-case letters into names) and the value with its references decoded.
struct TTovikHtmlAttribute {
    TTovikPoolString Name;
    TTovikPoolString Value;

    bool operator==(const TTovikHtmlAttribute&) const = default;
};

using TTovikHtmlAttributes = TTovikPoolVector<TTovikHtmlAttribute>;

// The DOCTYPE of a parsed document. It is kept on the document node for tools that print the tree
// (TovikDumpHtmlTree); it is no node, so the document that walks the tree never meets it.
struct TTovikHtmlDoctype {
    std::string Name;
    std::string PublicIdentifier; // a missing identifier is empty, like an empty one
    std::string SystemIdentifier;
    std::size_t Index = 0; // its place among the document node's children: the comments before it
};

// A node of the parse tree. A node owns its children; destroying a node destroys its subtree
// (iteratively, so neither depth nor width of the tree uses the call stack).
//
// A node, its strings and its lists come from the pool current where they are made, so that a
// tree parsed with a pool of its own is counted by that pool and goes with it.
//
// Ownership of a node that has no parent passes to the node it is appended to or inserted into;
// a node that already has a parent is moved. A node taken out with RemoveChild belongs to the
// caller again.
class TTovikHtmlNode : public TTovikPooled {
public:
    explicit TTovikHtmlNode(TTovikHtmlNodeType nodeType);
    ~TTovikHtmlNode();
    TTovikHtmlNode(const TTovikHtmlNode&) = delete;
    TTovikHtmlNode& operator=(const TTovikHtmlNode&) = delete;

    // Fixed at creation, except that the tree builder turns a white-space text node into a text
    // node when it appends text that is not white space.
    TTovikHtmlNodeType NodeType;
    TTovikPoolString Name; // the element name in lower case; empty for other kinds (except the marker)
    TTovikPoolString Data; // the text of text, white-space text and comment nodes
    TTovikNamespace Namespace = tnsHtml;
    TTovikHtmlAttributes Attributes;               // in source order, no two with the same name
    TTovikDocumentMode DocumentMode = tdmNoQuirks; // meaningful on the document node only
    std::unique_ptr<TTovikHtmlDoctype> Doctype;    // document node only: its DOCTYPE, if it had one

    const TTovikPoolVector<std::unique_ptr<TTovikHtmlNode>>& Children() const { return m_children; }
    TTovikHtmlNode* Parent() const { return m_parent; }

    // Takes child out of its parent (if any) and appends it here; appending a node to its own
    // parent moves it to the end. Returns child.
    TTovikHtmlNode* AppendChild(TTovikHtmlNode* child);
    // Moves every child of other, in order, to the end of this node's children. Nothing when other
    // is null or this node.
    void AdoptAllChildrenFrom(TTovikHtmlNode* other);
    // Takes child out of the child list and hands it to the caller; null (and nothing changes)
    // when child is not a child of this node.
    std::unique_ptr<TTovikHtmlNode> RemoveChild(TTovikHtmlNode* child);
    // Takes child out of its parent (if any) and inserts it before reference; appends it when
    // reference is not a child of this node.
    void InsertChildBefore(TTovikHtmlNode* child, TTovikHtmlNode* reference);

    // The value of the attribute whose name equals name byte for byte; empty when there is none.
    std::string_view GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const;

    // A node of the same type with the same name, data, namespace and a copy of the attributes; no
    // children, no parent, document mode no quirks. Reopens formatting elements.
    std::unique_ptr<TTovikHtmlNode> CloneShallow() const;

private:
    // Takes child out of its current parent and returns the owning pointer (a parentless child is
    // taken over as it is).
    static std::unique_ptr<TTovikHtmlNode> Detach(TTovikHtmlNode* child);

    TTovikPoolVector<std::unique_ptr<TTovikHtmlNode>> m_children;
    TTovikHtmlNode* m_parent = nullptr;
};

// The one marker entry of every tree builder's list of active formatting elements: a comment node
// named "#marker", recognised by identity and never inserted into a tree. Valid between
// InitHtmlParser and FinalizeHtmlParser.
TTovikHtmlNode* TovikFormattingMarker();

// Equal byte lengths and equal bytes after folding A-Z to a-z; every other byte must match exactly.
bool StrEqI(std::string_view a, std::string_view b);
// Whether name equals one of names byte for byte.
bool TagIn(std::string_view name, std::initializer_list<std::string_view> names);
// A copy of s with A-Z mapped to a-z; all other bytes unchanged.
std::string LowerStr(std::string_view s);

void InitHtmlParser();
void FinalizeHtmlParser();

// ---------------------------------------------------------------------------------------------
// Tokenizer

enum TTovikTokenKind : uint8_t { tkDoctype, tkStartTag, tkEndTag, tkComment, tkCharacter, tkEndOfFile };

// One token. The tree builder keeps one token object and hands it to every NextToken call, which
// empties it first; the strings keep their buffers, so running text costs no allocation.
struct TTovikToken {
    TTovikTokenKind Kind = tkEndOfFile;
    std::string Name;                // tag name or DOCTYPE name
    std::string PublicIdentifier;    // DOCTYPE only; a missing identifier is empty, like an empty one
    std::string SystemIdentifier;    // DOCTYPE only
    bool ForceQuirks = false;        // DOCTYPE only
    bool SelfClosing = false;        // tags only
    TTovikHtmlAttributes Attributes; // start and end tags, in source order; empty otherwise
    std::string Data;                // comment text, or the UTF-8 of a character token's text
    int32_t CodePoint = 0;           // character token: its first code point

    void Clear();
};

// The tokenizer states, in the HTML Standard's order. The standard's comment less-than sign states
// and its CDATA section bracket and end states are folded into their neighbours, and its character
// reference states are one routine of the tokenizer.
enum TTovikLexState : uint8_t {
    lsData,
    lsRcdata,
    lsRawtext,
    lsScriptData,
    lsPlaintext,
    lsTagOpen,
    lsEndTagOpen,
    lsTagName,
    lsRcdataLessThanSign,
    lsRcdataEndTagOpen,
    lsRcdataEndTagName,
    lsRawtextLessThanSign,
    lsRawtextEndTagOpen,
    lsRawtextEndTagName,
    lsScriptDataLessThanSign,
    lsScriptDataEndTagOpen,
    lsScriptDataEndTagName,
    lsScriptDataEscapeStart,
    lsScriptDataEscapeStartDash,
    lsScriptDataEscaped,
    lsScriptDataEscapedDash,
    lsScriptDataEscapedDashDash,
    lsScriptDataEscapedLessThanSign,
    lsScriptDataEscapedEndTagOpen,
    lsScriptDataEscapedEndTagName,
    lsScriptDataDoubleEscapeStart,
    lsScriptDataDoubleEscaped,
    lsScriptDataDoubleEscapedDash,
    lsScriptDataDoubleEscapedDashDash,
    lsScriptDataDoubleEscapedLessThanSign,
    lsScriptDataDoubleEscapeEnd,
    lsBeforeAttributeName,
    lsAttributeName,
    lsAfterAttributeName,
    lsBeforeAttributeValue,
    lsAttributeValueDoubleQuoted,
    lsAttributeValueSingleQuoted,
    lsAttributeValueUnquoted,
    lsAfterAttributeValueQuoted,
    lsSelfClosingStartTag,
    lsBogusComment,
    lsMarkupDeclarationOpen,
    lsCommentStart,
    lsCommentStartDash,
    lsComment,
    lsCommentEndDash,
    lsCommentEnd,
    lsCommentEndBang,
    lsDoctype,
    lsBeforeDoctypeName,
    lsDoctypeName,
    lsAfterDoctypeName,
    lsAfterDoctypePublicKeyword,
    lsBeforeDoctypePublicIdentifier,
    lsDoctypePublicIdentifierDoubleQuoted,
    lsDoctypePublicIdentifierSingleQuoted,
    lsAfterDoctypePublicIdentifier,
    lsBetweenDoctypePublicAndSystemIdentifiers,
    lsAfterDoctypeSystemKeyword,
    lsBeforeDoctypeSystemIdentifier,
    lsDoctypeSystemIdentifierDoubleQuoted,
    lsDoctypeSystemIdentifierSingleQuoted,
    lsAfterDoctypeSystemIdentifier,
    lsBogusDoctype,
    lsCdataSection,
};

// The tokenization stage of the HTML Standard over a whole UTF-8 text. The input is taken as UTF-8
// without encoding detection; one leading byte-order mark is dropped, CR and CR LF read as LF, and
// malformed UTF-8 reads as U+FFFD. Parse errors are not reported: each is recovered from as the
// standard says.
//
// Character tokens carry one code point each (a character reference that stands for two code
// points, and the "</..." text of an end tag that turns out not to be one, come as one token). A
// NUL in the data state and in a CDATA section is a character token with code point 0 and empty
// data, for the tree builder to drop or replace; elsewhere NUL becomes U+FFFD.
class TTovikTokenizer {
public:
    explicit TTovikTokenizer(std::string input);

    // Fills token with the next token and returns true (it never returns false). After the end of
    // the input every call gives another end-of-file token.
    bool NextToken(TTovikToken& token);

    // The tree builder's switch into RCDATA, RAWTEXT, script data or PLAINTEXT after it inserts an
    // element that needs it; the next call starts in that state.
    void SetState(TTovikLexState state) { m_state = state; }

    // Whether CDATA sections are recognised (the adjusted current node is foreign content).
    void SetForeignContext(bool flag) { m_foreignContext = flag; }

private:
    void Advance();
    int32_t Peek() const;
    bool MatchAhead(std::string_view text, bool ignoreCase) const;
    void ConsumeAhead(std::size_t count) { m_position += count; }
    // "Reconsume in the state": the next round of the state machine takes the current character
    // again, in state.
    void Reconsume(TTovikLexState state) {
        m_state = state;
        m_reconsume = true;
    }

    void StartNewTag(bool isStart);
    void StartNewAttribute();
    void FinishAttr();
    bool IsNewAttributeName();
    bool IsAppropriateEndTag() const;

    void EmitChar(int32_t codePoint);
    void EmitText(int32_t first, std::string_view text);
    void EmitTag();
    void EmitComment();
    void EmitDoctype();
    // Sets the force-quirks flag and emits the DOCTYPE: what the DOCTYPE states other than the
    // bogus one do at the end of the input, and several of them at a ">" that comes too early.
    void EmitQuirksDoctype() {
        m_forceQuirks = true;
        EmitDoctype();
    }
    void EmitEOF();
    void LeaveStateAtEOF();

    // The end tag name states of RCDATA, RAWTEXT, script data and escaped script data, which differ
    // only in the state they fall back to. True when a token is ready.
    bool EndTagNameStep(TTovikLexState textState);
    // The character reference at the current "&": first is -1 when there is none (the position is
    // then where the text goes on), else first and second (or -1) are its code points.
    void ConsumeCharRef(int32_t additionalAllowed, bool inAttribute, int32_t& first, int32_t& second);
    // Emits the reference at the current "&" of text, or "&" when there is none.
    void EmitCharRef();
    // Appends the reference at the current "&" to the attribute value, or "&" when there is none.
    void AppendCharRefToValue(int32_t additionalAllowed);

    std::string m_input;
    std::size_t m_position = 0; // 0-based offset of the next byte to read
    TTovikLexState m_state = lsData;
    bool m_reconsume = false;
    int32_t m_current = 0; // the code point being processed; -1 at the end of the input
    TTovikToken* m_token = nullptr;

    std::string m_tagName;
    bool m_isStartTag = false;
    bool m_selfClosing = false;
    TTovikHtmlAttributes m_attributes;
    std::unordered_set<std::string> m_attributeNames; // duplicate test beyond 16 attributes
    TTovikPoolString m_attrName;
    TTovikPoolString m_attrValue;
    std::string m_comment;
    std::string m_doctypeName;
    std::string m_publicIdentifier;
    std::string m_systemIdentifier;
    bool m_forceQuirks = false;
    std::string m_tempBuffer;
    std::string m_lastStartTag;
    bool m_foreignContext = false;
};

// ---------------------------------------------------------------------------------------------
// Parse entry

// Parses a whole HTML document by the HTML Standard's tree construction rules with scripting off
// and returns its document node, which owns the tree. The document mode is the quirks state that
// the DOCTYPE (or its absence) gave; every element still open at the end is closed but stays in the
// tree. Malformed HTML is repaired by the standard's rules; beyond 512 open elements no further
// element is nested (see TTovikTreeBuilder). Never fails on its input.
std::unique_ptr<TTovikHtmlNode> TovikParseHtml(std::string htmlText);

// The tree under node in the html5lib tree-construction vectors' format, one node per line:
// "| " and two spaces per level below node, then <name> (with "svg " or "math " before foreign
// names), its attributes sorted by name as name="value" one level deeper, "text" in quotes,
// <!-- comment --> and, for a document node, <!DOCTYPE ...> at its place. Template content is
// printed as the template's children (the tree has no separate content fragment).
std::string TovikDumpHtmlTree(const TTovikHtmlNode& node);
