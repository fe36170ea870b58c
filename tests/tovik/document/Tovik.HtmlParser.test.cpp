/*
 * Checks the HTML parse tree and the tokenizer from the outside, through small inputs with exact
 * expected results. The tree tests build nodes by hand and compare the order of children, the
 * parent links and who owns a node after each move. The tokenizer tests mostly pass through one
 * helper that drains a tokenizer into readable lines, so a case is just an input and its list of
 * lines; the others step through tokens by hand where reuse of the token or the timing of a call
 * matters. The replaced global allocation functions serve the whole program but count only while
 * one tree is being freed.
 */
#include "Tovik.HtmlParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

// The test program's allocation functions count what the current thread allocates while a test
// asks them to, so that a test can show an operation that must not allocate (freeing a parse tree
// once memory has run out) allocates nothing.
namespace {
// Both variables are per thread, so work on another thread can neither switch counting on nor add
// to the figure. AllocationsToFree is the one place that sets the flag.
thread_local bool g_countAllocations = false;
thread_local std::size_t g_allocations = 0;

// Counts the request before trying it, so a failed allocation is counted too. A size of zero asks
// for one byte, because malloc(0) may return null, which would be mistaken for exhausted memory,
// while operator new must return a usable pointer.
void* Allocate(std::size_t size) {
    if (g_countAllocations)
        ++g_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

// Keeps its own body instead of calling Allocate, since failure must come back as null here: an
// exception leaving a noexcept function would end the program.
void* AllocateNoThrow(std::size_t size) noexcept {
    if (g_countAllocations)
        ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

// The plain, array and no-throw forms are replaced together, so that a container, a smart pointer
// or a direct new expression is counted alike, whichever form it uses.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateNoThrow(size);
}
// The forms of delete below all use std::free, because the memory came from std::malloc. Handing
// it to the library's own delete would mix two allocators, which is undefined.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
// The compiler may pick this form when it knows the object's size. free needs no size, so the
// argument is left unnamed.
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace {

using namespace std::string_view_literals;

// ---------------------------------------------------------------------------------------------
// Parse nodes

TTovikHtmlNode* NewElement(std::string_view name) {
    // Returned as a raw owning pointer: the caller must pass it on to a parent, as the tests do
    // with AppendChild and InsertChildBefore, or it leaks.
    auto* node = new TTovikHtmlNode(hntElement);
    node->Name = name;
    return node;
}

// The names of the children of node, separated by spaces.
std::string ChildNames(const TTovikHtmlNode& node) {
    std::string names;
    for (const auto& child : node.Children()) {
        if (!names.empty())
            names += " ";
        names += child->Name;
        // Checks the back link as well as the order, so a test that compares names also fails when
        // a move forgets to update the parent. It is an EXPECT, not an ASSERT, because ASSERT
        // returns void and cannot be used in a function with a result.
        EXPECT_EQ(child->Parent(), &node) << child->Name;
    }
    return names;
}

TEST(TovikHtmlNode, CreateGivesAnEmptyHtmlNode) {
    const TTovikHtmlNode node(hntText);
    EXPECT_EQ(node.NodeType, hntText);
    EXPECT_EQ(node.Namespace, tnsHtml);
    EXPECT_EQ(node.DocumentMode, tdmNoQuirks);
    EXPECT_EQ(node.Parent(), nullptr);
    EXPECT_TRUE(node.Children().empty());
    EXPECT_TRUE(node.Attributes.empty());
}

TEST(TovikHtmlNode, AppendChildMovesANodeFromItsParent) {
    TTovikHtmlNode root(hntDocument);
    TTovikHtmlNode* a = root.AppendChild(NewElement("a"));
    TTovikHtmlNode* b = root.AppendChild(NewElement("b"));
    TTovikHtmlNode* c = a->AppendChild(NewElement("c"));
    EXPECT_EQ(ChildNames(root), "a b");

    // c still belongs to a at this point, so the call has to detach it first. The same pointer
    // coming back shows that the node was moved and not copied.
    EXPECT_EQ(b->AppendChild(c), c);
    EXPECT_EQ(ChildNames(*a), "");
    EXPECT_EQ(ChildNames(*b), "c");

    root.AppendChild(a); // to its own parent: moves to the end
    EXPECT_EQ(ChildNames(root), "b a");
}

TEST(TovikHtmlNode, InsertChildBefore) {
    TTovikHtmlNode root(hntDocument);
    TTovikHtmlNode* a = root.AppendChild(NewElement("a"));
    TTovikHtmlNode* b = root.AppendChild(NewElement("b"));
    root.InsertChildBefore(NewElement("x"), b);
    EXPECT_EQ(ChildNames(root), "a x b");

    root.InsertChildBefore(b, a); // within the same parent
    EXPECT_EQ(ChildNames(root), "b a x");

    TTovikHtmlNode other(hntElement);
    TTovikHtmlNode* stranger = other.AppendChild(NewElement("s"));
    root.InsertChildBefore(NewElement("y"), stranger); // not a child here: appended
    EXPECT_EQ(ChildNames(root), "b a x y");

    // After this call root owns stranger, so it must be gone from other: both are locals that free
    // their children on leaving the test, and a node listed in both would be freed twice.
    root.InsertChildBefore(stranger, a); // taken from the other parent
    EXPECT_EQ(ChildNames(root), "b s a x y");
    EXPECT_TRUE(other.Children().empty());
}

TEST(TovikHtmlNode, AdoptAllChildrenFrom) {
    TTovikHtmlNode target(hntElement);
    TTovikHtmlNode source(hntElement);
    target.AppendChild(NewElement("t"));
    source.AppendChild(NewElement("a"));
    source.AppendChild(NewElement("b"));

    target.AdoptAllChildrenFrom(&source);
    EXPECT_EQ(ChildNames(target), "t a b");
    EXPECT_TRUE(source.Children().empty());

    // Adopting from itself or from null changes nothing. Without a guard, the first would alter
    // the list of children while reading it.
    target.AdoptAllChildrenFrom(&target);
    target.AdoptAllChildrenFrom(nullptr);
    EXPECT_EQ(ChildNames(target), "t a b");
}

TEST(TovikHtmlNode, RemoveChildHandsTheNodeToTheCaller) {
    TTovikHtmlNode root(hntDocument);
    TTovikHtmlNode* a = root.AppendChild(NewElement("a"));
    root.AppendChild(NewElement("b"));
    a->AppendChild(NewElement("inner"));

    // From here removed owns the node and its subtree, while a stays usable as a plain pointer to
    // the same object.
    std::unique_ptr<TTovikHtmlNode> removed = root.RemoveChild(a);
    ASSERT_EQ(removed.get(), a);
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(ChildNames(*a), "inner");
    EXPECT_EQ(ChildNames(root), "b");

    // Null tells the caller that nothing was handed over. The node is still held by removed, so
    // returning it again would create a second owner.
    EXPECT_EQ(root.RemoveChild(a), nullptr); // no longer a child
    // release() is needed because AppendChild takes ownership: with get(), both removed and root
    // would free the node.
    root.AppendChild(removed.release());     // a parentless node passes to its new parent
    EXPECT_EQ(ChildNames(root), "b a");
}

TEST(TovikHtmlNode, AttributesCompareNamesByteForByte) {
    TTovikHtmlNode node(hntElement);
    node.Attributes = {{"id", "main"}, {"class", ""}};
    EXPECT_EQ(node.GetAttribute("id"), "main");
    // A missing attribute reads as an empty string, just as the present but empty class does, so
    // only HasAttribute tells the two apart.
    EXPECT_EQ(node.GetAttribute("ID"), "");
    EXPECT_FALSE(node.HasAttribute("ID"));
    EXPECT_TRUE(node.HasAttribute("class"));
    EXPECT_EQ(node.GetAttribute("missing"), "");
}

TEST(TovikHtmlNode, CloneShallowCopiesAttributesButNoChildren) {
    TTovikHtmlNode root(hntDocument);
    TTovikHtmlNode* b = root.AppendChild(NewElement("b"));
    b->Namespace = tnsSvg;
    b->Data = "data";
    // Set to a value other than the default, so that the tdmNoQuirks expected of the clone proves
    // the mode is not copied.
    b->DocumentMode = tdmQuirks;
    b->Attributes = {{"class", "x"}, {"id", "y"}};
    b->AppendChild(NewElement("child"));

    const std::unique_ptr<TTovikHtmlNode> clone = b->CloneShallow();
    EXPECT_EQ(clone->NodeType, hntElement);
    EXPECT_EQ(clone->Name, "b");
    EXPECT_EQ(clone->Data, "data");
    EXPECT_EQ(clone->Namespace, tnsSvg);
    EXPECT_EQ(clone->DocumentMode, tdmNoQuirks);
    EXPECT_EQ(clone->Attributes, b->Attributes);
    EXPECT_TRUE(clone->Children().empty());
    EXPECT_EQ(clone->Parent(), nullptr);

    // Changes one copied value and grows the clone's list; the source must keep "x" and its two
    // attributes, which shows that the lists share no storage.
    clone->Attributes[0].Value = "changed";
    clone->Attributes.push_back({"title", "t"});
    EXPECT_EQ(b->GetAttribute("class"), "x");
    EXPECT_EQ(b->Attributes.size(), 2u);
}

TEST(TovikHtmlNode, DeepAndWideTreesAreFreedWithoutRecursion) {
    // Both shapes would exhaust the stack of a recursive destructor (the sanitizer build has
    // large frames); the leak checker sees that every node is freed.
    auto deep = std::make_unique<TTovikHtmlNode>(hntDocument);
    TTovikHtmlNode* node = deep.get();
    // AppendChild returns the child, so node moves one level down on each turn and the result is a
    // single chain 200000 elements deep.
    for (int i = 0; i < 200000; ++i)
        node = node->AppendChild(NewElement("div"));
    deep.reset();

    auto wide = std::make_unique<TTovikHtmlNode>(hntDocument);
    // The returned p receives the text node, which gives 1000 siblings with one child each: the
    // freeing code must visit both siblings and their children.
    for (int i = 0; i < 1000; ++i)
        wide->AppendChild(NewElement("p"))->AppendChild(new TTovikHtmlNode(hntText));
    wide.reset();
}

// The number of allocations made while the tree is freed.
std::size_t AllocationsToFree(std::unique_ptr<TTovikHtmlNode> tree) {
    // The order matters: the counter is cleared first, and the flag is on for the reset alone, so
    // nothing the test framework allocates before or after is counted. A result of 0 means the
    // destructor never called operator new.
    g_allocations = 0;
    g_countAllocations = true;
    tree.reset();
    g_countAllocations = false;
    return g_allocations;
}

TEST(TovikHtmlNode, TreesAreFreedWithoutAllocating) {
    // A page that runs out of memory while it is parsed ends with its partial tree being freed:
    // that must not need memory of its own. Misnested formatting tags build the widest and
    // deepest mix of reopened elements the parser makes.
    std::string misnested;
    // In each round </b> arrives while the <i> inside it is still open, so the formatting has to
    // be split and reopened, and the trailing <p> opens before the next round starts.
    for (int i = 0; i < 2000; ++i)
        misnested += "<b><i>x</b>y</i><p>";
    std::unique_ptr<TTovikHtmlNode> parsed = TovikParseHtml(misnested);
    // Stops here on null, since freeing no tree would also count 0 allocations and the check below
    // would pass without testing anything.
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(AllocationsToFree(std::move(parsed)), 0u);

    auto deep = std::make_unique<TTovikHtmlNode>(hntDocument);
    TTovikHtmlNode* node = deep.get();
    for (int i = 0; i < 20000; ++i)
        node = node->AppendChild(NewElement("div"));
    EXPECT_EQ(AllocationsToFree(std::move(deep)), 0u);
}

TEST(TovikHtmlNode, MarkerIsACommentNamedMarker) {
    // The test only looks at the marker and does not delete it: the pointer is borrowed.
    TTovikHtmlNode* marker = TovikFormattingMarker();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->NodeType, hntComment);
    EXPECT_EQ(marker->Name, "#marker");
    EXPECT_EQ(marker->Parent(), nullptr);
}

TEST(TovikHtmlParserStrings, StrEqITagInLowerStr) {
    EXPECT_TRUE(StrEqI("Path", "path"));
    EXPECT_TRUE(StrEqI("", ""));
    // "[" is 0x5B and "{" is 0x7B, a difference of 0x20 just as between "A" and "a". A comparison
    // that merely ignored that bit would wrongly call them equal.
    EXPECT_FALSE(StrEqI("a[", "a{")); // only letters fold
    EXPECT_FALSE(StrEqI("path", "paths"));
    // These are the UTF-8 forms of an upper-case and a lower-case e with acute accent. Their last
    // bytes, 0x89 and 0xA9, also differ by 0x20, so folding byte by byte without a letter test
    // would match them.
    EXPECT_FALSE(StrEqI("\xC3\x89", "\xC3\xA9")); // non-ASCII bytes never fold

    EXPECT_TRUE(TagIn("td", {"th", "td"}));
    // TagIn compares exactly, so callers must pass a name that is already in lower case.
    EXPECT_FALSE(TagIn("TD", {"th", "td"}));
    EXPECT_FALSE(TagIn("td", {}));

    // The Z after the two non-ASCII bytes shows that lowering carries on past them and leaves them
    // unchanged.
    EXPECT_EQ(LowerStr("ForeignObject \xC3\x89Z"), "foreignobject \xC3\x89z");
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

// Control characters shown as escapes, so that failures read well.
std::string Escape(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else
            out.push_back(c);
    return out;
}

// Tokenizes input and returns one line per token, with adjacent character tokens joined:
// "text:..", "<name a=v/>", "</name>", "comment:..", "doctype:name|public|system|quirks". A NUL
// character token (code point 0, empty data) shows as \0.
struct TTokenizeOptions {
    // The tokenizer state to test, set before the first token unless AfterStartTag delays it.
    TTovikLexState State = lsData;
    bool AfterStartTag = false; // start in the data state and switch to State after a start tag
    bool Foreign = false;
};

std::vector<std::string> Tokenize(std::string_view input, TTokenizeOptions options = {}) {
    // Building the string from the view keeps its length, so inputs with embedded NULs arrive
    // whole.
    TTovikTokenizer tokenizer{std::string(input)};
    if (!options.AfterStartTag)
        tokenizer.SetState(options.State);
    // Set once and left alone, so it holds for the whole input; a test that needs it to change
    // midway must drive the tokenizer itself.
    tokenizer.SetForeignContext(options.Foreign);
    std::vector<std::string> lines;
    bool text = false;
    // The same token object is reused on every turn, so anything NextToken failed to clear would
    // show up in a later line. The end-of-file token stops the loop and adds no line.
    for (TTovikToken token; tokenizer.NextToken(token) && token.Kind != tkEndOfFile;) {
        // The switch has to come before the next NextToken call, as that call already reads the
        // element's content. It happens after any start tag, so such inputs should yield only one
        // start tag token.
        if (token.Kind == tkStartTag && options.AfterStartTag)
            tokenizer.SetState(options.State);
        if (token.Kind == tkCharacter) {
            // A NUL token carries no data, so without this substitution it would vanish from the
            // joined text and the test could not tell it from a dropped character.
            const std::string data = token.CodePoint == 0 ? std::string("\\0") : Escape(token.Data);
            if (text)
                lines.back() += data;
            else
                lines.push_back("text:" + data);
            text = true;
            continue;
        }
        // Ends the run of text, so characters after a tag open a new line: "x<b>y" gives "text:x",
        // "<b>", "text:y".
        text = false;
        switch (token.Kind) {
        case tkStartTag:
        case tkEndTag: {
            std::string line = token.Kind == tkStartTag ? "<" : "</";
            line += token.Name;
            // The "=" is written even when there is no value, so "<a b>" and "<a b=''>" both show
            // as "<a b=>".
            for (const TTovikHtmlAttribute& attribute : token.Attributes)
                line += " " + std::string(attribute.Name) + "=" + Escape(attribute.Value);
            lines.push_back(line + (token.SelfClosing ? "/>" : ">"));
            break;
        }
        case tkComment:
            lines.push_back("comment:" + Escape(token.Data));
            break;
        case tkDoctype:
            // The identifiers are not escaped, so a line feed inside one appears as a real line
            // feed in the expected line. Missing and empty identifiers look the same here; only
            // the quirks suffix can separate them.
            lines.push_back("doctype:" + token.Name + "|" + token.PublicIdentifier + "|" + token.SystemIdentifier +
                            (token.ForceQuirks ? "|quirks" : ""));
            break;
        default:
            break;
        }
    }
    return lines;
}

using TLines = std::vector<std::string>;

TEST(TovikHtmlTokenizer, CrAndCrLfReadAsOneLineFeedWherever) {
    struct TCase {
        std::string_view Input;
        TLines Expected;
    };
    // In the first case CR LF, then CR alone, each give one line feed, but LF followed by CR is
    // two, hence the double one before d. "\r\r\n\n" reads as CR, CR LF, LF and gives three. In
    // the comment case a line feed stands between the dashes, so they do not close it and the
    // comment runs to the end of the input.
    const TCase cases[] = {
        {"a\r\nb\rc\n\rd", {"text:a\\nb\\nc\\n\\nd"}},
        {"\r", {"text:\\n"}},
        {"a\r", {"text:a\\n"}},
        {"\r\r\n\n", {"text:\\n\\n\\n"}},
        {"<a\r\nb\rc=\"\r\n\">\r\n", {"<a b= c=\\n>", "text:\\n"}},
        {"<a\r\n>", {"<a>"}},
        {"<!--\r\n-\r->", {"comment:\\n-\\n->"}},
        {"&amp\r\n", {"text:&\\n"}},
        {"&#65\r", {"text:A\\n"}},
        {"&\r\n", {"text:&\\n"}},
        {"<!DOCTYPE\rhtml\r\nPUBLIC\r'a\r\nb'>", {"doctype:html|a\nb|"}},
        {"</a\r\n>", {"</a>"}},
        {"<\r\n", {"text:<\\n"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input), c.Expected) << Escape(c.Input);

    // In this state "</b>" stays text, since no start tag came before it, which leaves one run to
    // compare: CR LF and the following CR give two line feeds, the last CR a third.
    const TTokenizeOptions rcdata{.State = lsRcdata};
    EXPECT_EQ(Tokenize("a\r\n\r</b>\r", rcdata), (TLines{"text:a\\n\\n</b>\\n"}));
}

TEST(TovikHtmlTokenizer, OneTokenPerCharacter) {
    TTovikTokenizer tokenizer("a\xC3\xA9\xF0\x9F\x98\x80"
                              "&nvlt;");
    TTovikToken token;
    // The characters take one, two and four bytes, yet each is one token. The reference &nvlt;
    // stands for two code points, "<" and the combining U+20D2; it also arrives as one token, with
    // CodePoint holding the first and Data holding both.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {'a', "a"}, {0xE9, "\xC3\xA9"}, {0x1F600, "\xF0\x9F\x98\x80"}, {'<', "<\xE2\x83\x92"}};
    for (const auto& [codePoint, data] : expected) {
        ASSERT_TRUE(tokenizer.NextToken(token));
        EXPECT_EQ(token.Kind, tkCharacter);
        EXPECT_EQ(token.CodePoint, codePoint);
        EXPECT_EQ(token.Data, data);
    }
    tokenizer.NextToken(token);
    EXPECT_EQ(token.Kind, tkEndOfFile);
}

TEST(TovikHtmlTokenizer, EndOfFileRepeats) {
    // The inputs break off in different states: nothing read, text, comment, doctype, attribute
    // value, and just after "</" and "<".
    for (const std::string_view input : {"", "a", "<!-- x", "<!DOCTYPE", "<a b='c", "</", "<"}) {
        TTovikTokenizer tokenizer{std::string(input)};
        TTovikToken token;
        int tokens = 0;
        // The limit of nine tokens turns a tokenizer that never reaches the end into a failure
        // instead of an endless loop.
        while (tokenizer.NextToken(token) && token.Kind != tkEndOfFile)
            ASSERT_LT(++tokens, 10) << input;
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(tokenizer.NextToken(token));
            EXPECT_EQ(token.Kind, tkEndOfFile) << input;
        }
    }
}

TEST(TovikHtmlTokenizer, ByteOrderMarkAndFirstAndLastBytes) {
    struct TCase {
        std::string_view Input;
        TLines Expected;
    };
    // A sequence that is cut off gives one U+FFFD for all its bytes, not one per byte: EF BB
    // becomes a single replacement, and so does E2 82 before ">", which must still close the tag.
    const TCase cases[] = {
        // One leading byte-order mark is dropped; a second one, or one later on, is text.
        {"\xEF\xBB\xBF<!DOCTYPE html>", {"doctype:html||"}},
        {"\xEF\xBB\xBF\xEF\xBB\xBFx", {"text:\xEF\xBB\xBFx"}},
        {"x\xEF\xBB\xBF", {"text:x\xEF\xBB\xBF"}},
        {"\xEF\xBB", {"text:\xEF\xBF\xBD"}}, // a cut-off mark is malformed UTF-8
        // Markup at the first and up to the last byte.
        {"<b>", {"<b>"}},
        {"x<b>", {"text:x", "<b>"}},
        {"<b>x", {"<b>", "text:x"}},
        {"<", {"text:<"}},
        {"x<", {"text:x<"}},
        {"&", {"text:&"}},
        {"x&amp", {"text:x&"}},
        {"x\xC3", {"text:x\xEF\xBF\xBD"}},          // UTF-8 cut off at the end
        {"\x80x", {"text:\xEF\xBF\xBDx"}},          // a stray continuation byte first
        {"<a b=\xE2\x82>", {"<a b=\xEF\xBF\xBD>"}}, // cut off before the closing ">"
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input), c.Expected) << Escape(c.Input);
}

TEST(TovikHtmlTokenizer, Tags) {
    struct TCase {
        std::string_view Input;
        TLines Expected;
    };
    // A quoted value ends its attribute even without a space, so b='c'd yields a second attribute
    // d. A slash not followed by ">" only separates, so <a/b> has the attribute b and is not
    // self-closing. The sv suffix on the NUL case is needed because a plain literal would be
    // measured up to its first NUL.
    const TCase cases[] = {
        {"<DiV Id=a CLASS='b c' data-X=\"d\" checked>", {"<div id=a class=b c data-x=d checked=>"}},
        {"<br/><img src=x />", {"<br/>", "<img src=x/>"}},
        {"<a id=1 ID=2 Id=3>", {"<a id=1>"}}, // the first of a repeated name wins
        {"<a =b>", {"<a =b=>"}},              // a name may start with "="
        {"<a b='c'd>", {"<a b=c d=>"}},
        {"<a/b>", {"<a b=>"}},
        {"<a \"b\"='c' <=d>", {"<a \"b\"=c <=d>"}},
        {"<a b=c\"d`e<f=>", {"<a b=c\"d`e<f=>"}},
        {"<a\xC3\xA9 b\xC3\x89=1>", {"<a\xC3\xA9 b\xC3\x89=1>"}}, // only ASCII letters fold
        {"</a b=c>", {"</a b=c>"}},                               // end tags carry attributes too
        {"</>", {}},
        {"</ x>", {"comment: x"}},
        {"</1>", {"comment:1"}},
        {"<1>", {"text:<1>"}},
        {"<?xml version?>", {"comment:?xml version?"}},
        {"<a\0b c\0=\0>"sv,
         {"<a\xEF\xBF\xBD"
          "b c\xEF\xBF\xBD=\xEF\xBF\xBD>"}},
        // Cut off by the end of the input: the tag is lost, the text before it arrives.
        {"text</di", {"text:text"}},
        {"text</", {"text:text</"}},
        {"<a b='c", {}},
        {"<a b", {}},
        {"<a/", {}},
        {"<div", {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input), c.Expected) << Escape(c.Input);
}

TEST(TovikHtmlTokenizer, ManyAttributesUseTheHashedDuplicateTest) {
    // Twenty attributes whose last repeats the first; then repeats past the sixteenth, where the
    // test switches from scanning the list to the hash set.
    std::string input = "<x";
    for (int i = 1; i <= 19; ++i)
        input += " a" + std::to_string(i) + "=" + std::to_string(i);
    // A1 is lowered to a1 and repeats the first name; a17, a19 and a18 repeat names past the
    // sixteenth. Only a20 is new, so 19 + 1 = 20 attributes remain.
    input += " A1=dup a17=dup a19=dup a20=20 a18=dup>";
    TTovikTokenizer tokenizer(input);
    TTovikToken token;
    tokenizer.NextToken(token);
    ASSERT_EQ(token.Kind, tkStartTag);
    ASSERT_EQ(token.Attributes.size(), 20u);
    // Each value must equal its number, which also shows that the first occurrence wins: a "dup"
    // in any place would mean a repeat had overwritten it.
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(std::string_view(token.Attributes[i - 1].Name), "a" + std::to_string(i));
        EXPECT_EQ(std::string_view(token.Attributes[i - 1].Value), std::to_string(i));
    }

    // The next tag starts with an empty name set.
    TTovikTokenizer second(input + "<y a1=1 a1=2>");
    // The first call reads the long tag and fills the name set, the second reads y. A name set
    // left over from x would reject y's a1 altogether, while no duplicate test at all would keep
    // both.
    second.NextToken(token);
    second.NextToken(token);
    EXPECT_EQ(token.Attributes, (TTovikHtmlAttributes{{"a1", "1"}}));
}

TEST(TovikHtmlTokenizer, CommentsAndBogusComments) {
    struct TCase {
        std::string_view Input;
        TLines Expected;
    };
    // Of the four dashes in "a---->" the last two close the comment and the first two are data.
    // After "--!" a dash resumes the comment, so "a--!-->" keeps "--!" as data and closes at the
    // next "-->". At the end of the input a pending "--" is dropped, so "<!-- a--" gives " a".
    const TCase cases[] = {
        {"<!--a--b-->", {"comment:a--b"}},
        {"<!--a--!b-->", {"comment:a--!b"}},
        {"<!--a--!>", {"comment:a"}},
        {"<!--a--!-->", {"comment:a--!"}},
        {"<!--a---->", {"comment:a--"}},
        {"<!---->", {"comment:"}},
        {"<!-->", {"comment:"}},
        {"<!--->", {"comment:"}},
        {"<!--<!---->", {"comment:<!--"}},
        {"<!-- a", {"comment: a"}},
        {"<!-- a--", {"comment: a"}},
        {"<!--", {"comment:"}},
        {"<!x>", {"comment:x"}},
        {"<!>", {"comment:"}},
        {"<!-x>", {"comment:-x"}},
        {"<![CDATA[x]]>", {"comment:[CDATA[x]]"}}, // not in foreign content
        // A NUL becomes U+FFFD in every comment state, the dash states included.
        {"<!--\0-->"sv, {"comment:\xEF\xBF\xBD"}},
        {"<!---\0-->"sv, {"comment:-\xEF\xBF\xBD"}},
        {"<!--a-\0-->"sv, {"comment:a-\xEF\xBF\xBD"}},
        {"<!--a--\0-->"sv, {"comment:a--\xEF\xBF\xBD"}},
        {"<!--a--!\0-->"sv, {"comment:a--!\xEF\xBF\xBD"}},
        {"<!\0>"sv, {"comment:\xEF\xBF\xBD"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input), c.Expected) << Escape(c.Input);
}

TEST(TovikHtmlTokenizer, Doctypes) {
    struct TCase {
        std::string_view Input;
        TLines Expected;
    };
    // PUBLIC "" and PUBLIC alone both show empty identifiers, but only the missing one forces
    // quirks. Junk after a system identifier is ignored without quirks, whereas junk after a
    // public one, where a system identifier could follow, forces them.
    const TCase cases[] = {
        {"<!doctype html>", {"doctype:html||"}},
        {"<!DOCTYPE HTML>", {"doctype:html||"}},
        {"<!DOCTYPE>", {"doctype:|||quirks"}},
        {"<!DOCTYPE", {"doctype:|||quirks"}},
        {"<!DOCTYPE ", {"doctype:|||quirks"}},
        {"<!DOCTYPEhtml>", {"doctype:html||"}},
        {"<!DOCTYPE html", {"doctype:html|||quirks"}},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" 'http://x'>",
         {"doctype:html|-//W3C//DTD HTML 4.01//EN|http://x"}},
        {"<!DOCTYPE html public\"p\">", {"doctype:html|p|"}},
        {"<!DOCTYPE html SYSTEM 's'>", {"doctype:html||s"}},
        {"<!DOCTYPE html PUBLIC \"\">", {"doctype:html||"}},
        {"<!DOCTYPE html PUBLIC>", {"doctype:html|||quirks"}},
        {"<!DOCTYPE html PUBLIC \"a>", {"doctype:html|a||quirks"}},
        {"<!DOCTYPE html SYSTEM 's' junk>", {"doctype:html||s"}},
        {"<!DOCTYPE html junk>", {"doctype:html|||quirks"}},
        {"<!DOCTYPE html PUBLIC 'p' x>", {"doctype:html|p||quirks"}},
        {"<!DOCTYPE h\0>"sv, {"doctype:h\xEF\xBF\xBD||"}},
        {"<!DOCTYPE html>x", {"doctype:html||", "text:x"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input), c.Expected) << Escape(c.Input);
}

TEST(TovikHtmlTokenizer, NulDependsOnTheState) {
    // The length is given because the view would otherwise stop at the NUL and hold only "a".
    const std::string_view nul("a\0b", 3);
    EXPECT_EQ(Tokenize(nul), (TLines{"text:a\\0b"}));
    // The literal is split because b is a hexadecimal digit: written together, it would be read as
    // part of the \xBD escape.
    const std::string replaced = "text:a\xEF\xBF\xBD"
                                 "b";
    // Here the tokenizer itself replaces the NUL with U+FFFD, while the data and CDATA states pass
    // it on as a token with code point 0.
    for (const TTovikLexState state : {lsRcdata, lsRawtext, lsScriptData, lsPlaintext})
        EXPECT_EQ(Tokenize(nul, {.State = state}), TLines{replaced}) << int(state);
    EXPECT_EQ(Tokenize(nul, {.State = lsCdataSection}), (TLines{"text:a\\0b"}));
}

TEST(TovikHtmlTokenizer, TextStatesEndOnlyAtTheirOwnEndTag) {
    struct TCase {
        std::string_view Input;
        TTovikLexState State; // entered after the first start tag, as the tree builder does
        TLines Expected;
    };
    // An end tag counts only if its whole name matches and a space, "/" or ">" follows, so
    // </titlex> stays text. RCDATA decodes &amp; but RAWTEXT does not. Inside "<!--", a nested
    // <script> makes the first </script> only undo that nesting, and the second closes the
    // element; <scripts> is a different name and starts no nesting.
    const TCase cases[] = {
        {"<title>a<b>&amp;</title>", lsRcdata, {"<title>", "text:a<b>&", "</title>"}},
        {"<title>a</titlex></title >", lsRcdata, {"<title>", "text:a</titlex>", "</title>"}},
        {"<title>a</TITLE/>", lsRcdata, {"<title>", "text:a", "</title/>"}},
        {"<title>a</ti", lsRcdata, {"<title>", "text:a</ti"}},
        {"<title>a</", lsRcdata, {"<title>", "text:a</"}},
        {"<title>a</p>", lsRcdata, {"<title>", "text:a</p>"}},
        {"<style>&amp;<b></style>", lsRawtext, {"<style>", "text:&amp;<b>", "</style>"}},
        {"<plaintext></plaintext>", lsPlaintext, {"<plaintext>", "text:</plaintext>"}},
        // Script data with its escaped and double-escaped states.
        {"<script>a</scriptx></script>", lsScriptData, {"<script>", "text:a</scriptx>", "</script>"}},
        {"<script>a</script \n>b", lsScriptData, {"<script>", "text:a", "</script>", "text:b"}},
        {"<script><!--</script>", lsScriptData, {"<script>", "text:<!--", "</script>"}},
        {"<script><!--<script></script>x</script>-->",
         lsScriptData,
         {"<script>", "text:<!--<script></script>x", "</script>", "text:-->"}},
        {"<script><!--<SCRIPT>--></script>", lsScriptData, {"<script>", "text:<!--<SCRIPT>-->", "</script>"}},
        {"<script><!-- x --></script>", lsScriptData, {"<script>", "text:<!-- x -->", "</script>"}},
        {"<script><!--<scripts></script>", lsScriptData, {"<script>", "text:<!--<scripts>", "</script>"}},
        {"<script><!--<script>-</script>--></script>",
         lsScriptData,
         {"<script>", "text:<!--<script>-</script>-->", "</script>"}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Tokenize(c.Input, {.State = c.State, .AfterStartTag = true}), c.Expected) << c.Input;

    // Without a start tag before, no end tag is appropriate.
    EXPECT_EQ(Tokenize("a</title>", {.State = lsRawtext}), (TLines{"text:a</title>"}));
}

TEST(TovikHtmlTokenizer, CdataSectionsOnlyInForeignContent) {
    const TTokenizeOptions foreign{.Foreign = true};
    // "&amp;" stays undecoded inside the section. The c after "]]>" is ordinary text again, but
    // the helper joins adjacent characters, so both appear on one line.
    EXPECT_EQ(Tokenize("<![CDATA[a<b>&amp;]]>c", foreign), (TLines{"text:a<b>&amp;c"}));
    // Of three brackets only the last two belong to the closing "]]>", so the first is data.
    EXPECT_EQ(Tokenize("<![CDATA[a]]]>", foreign), (TLines{"text:a]"}));
    EXPECT_EQ(Tokenize("<![CDATA[a]] >]]>", foreign), (TLines{"text:a]] >"}));
    EXPECT_EQ(Tokenize("<![CDATA[a", foreign), (TLines{"text:a"}));
    EXPECT_EQ(Tokenize("<![cdata[a]]>", foreign), (TLines{"comment:[cdata[a]]"})); // the keyword is exact
    EXPECT_EQ(Tokenize("<![CDATA[a]]>"), (TLines{"comment:[CDATA[a]]"}));

    // The flag is read when the section starts, so the tree builder sets it after every token.
    TTovikTokenizer tokenizer("<svg><![CDATA[x]]>");
    TTovikToken token;
    tokenizer.NextToken(token);
    // Called between the svg tag and the section, with the tokenizer standing just before "<![".
    // Set any later, the section would already have been read as a comment.
    tokenizer.SetForeignContext(true);
    tokenizer.NextToken(token);
    EXPECT_EQ(token.Kind, tkCharacter);
    EXPECT_EQ(token.Data, "x");
}

TEST(TovikHtmlTokenizer, TokenIsEmptiedAndItsAttributesHandedOver) {
    TTovikTokenizer tokenizer("<a href=x class=y>t<!--c-->");
    TTovikToken token;
    tokenizer.NextToken(token);
    // ASSERT makes sure there were attributes to clear, so that the emptiness checked after the
    // next call means something.
    ASSERT_EQ(token.Attributes.size(), 2u);
    tokenizer.NextToken(token);
    EXPECT_EQ(token.Kind, tkCharacter);
    EXPECT_TRUE(token.Attributes.empty());
    EXPECT_TRUE(token.Name.empty());
    tokenizer.NextToken(token);
    EXPECT_EQ(token.Kind, tkComment);
    EXPECT_EQ(token.Data, "c");
    // The character token before this one held the code point of "t", so 0 shows that the field is
    // reset for other kinds of token.
    EXPECT_EQ(token.CodePoint, 0);
}

} // namespace
