// Generated content: the ::before and ::after pseudo-elements as real child elements of the element
// they decorate, a TTovikElBefore as its first child and a TTovikElAfter as its last. The cascade
// hands each the declarations of its rules (AddStyle); the content value becomes children of the
// generated element: text and space runs for strings, and the values of attr(), counter() and
// counters(), and an image element for url(), whose URL is resolved against the base URL of the
// style sheet that gave the content.
//
// The generated element is registered with, and owned by, the document. The children it makes are
// not registered: it owns them. A restyle with the same content keeps the same children (their
// render boxes stay valid); children replaced by new content are retired, not freed, until the
// document rebuilds its render tree and calls FlushRetired, so that no render box points to a freed
// element.
#pragma once

#include "Tovik.HtmlTag.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TTovikElBeforeAfterBase : public TTovikHtmlTag {
public:
    // A generated element of the document: tag -tag-before when before is set, else -tag-after.
    TTovikElBeforeAfterBase(TTovikDocument* document, bool before);
    ~TTovikElBeforeAfterBase() override;

    // The content text from which the current children were built.
    std::string LastContent;
    // Children replaced by newer content, kept until FlushRetired.
    std::vector<std::unique_ptr<TTovikElement>> Retired;

    // Frees the retired children. The document calls it when it rebuilds the render tree.
    void FlushRetired();
    // Drops the render boxes of the element and of its children.
    void ClearRenders() override;
    // What the children show, in order: a text child's text, and for any other child the character 1,
    // its "src" attribute and the character 1, followed for an image by its base URL and the
    // character 1.
    std::string ContentSignature() const;
    // Merges the block into the own style and, when the block's content gives children that show
    // something else than the current ones, puts them in place of those (which are retired).
    void AddStyle(const TTovikStyle& style) override;
    void AddRuleStyle(const TTovikStyle& block) override;
    // Whether the content shows the value of a counter (counter() or counters()).
    bool ShowsCounters() const;
    // Builds the children again from the content of the own style with the counter values now in
    // scope, after the document's counters were numbered anew. True when they changed (the new
    // ones are not styled yet).
    bool RenumberContent();
    // Appends a text child for each word of text and a space child for each white-space byte.
    void AddText(std::string_view text);
    // Appends what attr(), counter(), counters() or url() gives for the arguments; other names add
    // nothing.
    void AddFunction(std::string_view name, std::string_view arguments);
    // The UTF-8 encoding of the code point of a CSS escape's hexadecimal digits; U+FFFD for digits
    // that are no number, for 0, for a surrogate and beyond U+10FFFF.
    static std::string ConvertEscape(std::string_view hex);

private:
    // Puts the children that the content value gives in place of the current ones when they show
    // something else; true when they did. Unless again is set, a content text equal to the last one
    // (without attr()) is taken to show the same. No children at all leaves the current ones.
    bool SetContent(const TTovikPropertyValue& value, bool again);

    // The children this element made and shows, which it owns.
    std::vector<std::unique_ptr<TTovikElement>> m_owned;
    // The base URL of the content the children were built from (empty for a plain text value).
    std::string m_contentBaseUrl;
};

class TTovikElBefore : public TTovikElBeforeAfterBase {
public:
    explicit TTovikElBefore(TTovikDocument* document) : TTovikElBeforeAfterBase(document, true) {}
};

class TTovikElAfter : public TTovikElBeforeAfterBase {
public:
    explicit TTovikElAfter(TTovikDocument* document) : TTovikElBeforeAfterBase(document, false) {}
};

// Reads a CSS string from position (just after its opening quote) up to the closing quote, which it
// consumes, or to the end of the text; position ends after what was read. Escapes are decoded: up
// to six hexadecimal digits give a code point (one white-space character after them, or CR LF, is
// part of the escape), a backslash before a line break drops both, and before any other character
// keeps that character.
std::string ReadCssString(std::string_view text, std::size_t& position, char quote);

// A new ::before (before set) or ::after element registered with the document; null without a
// document, which would leave it without an owner.
TTovikElement* CreateBeforeAfter(TTovikDocument* document, bool before);

// Installs CreateBeforeAfter as the element base's generated-content factory; the finalizer takes
// it away again. Called from TovikInitialize and TovikFinalize.
void InitElBeforeAfter();
void FinalizeElBeforeAfter();
