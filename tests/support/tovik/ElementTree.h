// Hand-built element trees for tests of the document and layout layers, without the HTML parser:
// a document (over a container the test gives, or none) whose elements the test adds one by one,
// each registered with the document and appended to its parent. TGeneratedContent stands in for
// the generated-content unit while it lives: elements then make ::before and ::after children as
// plain HTML elements of the tags -tag-before and -tag-after.
#pragma once

#include "Tovik.Document.h"
#include "Tovik.ElText.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.Stylesheet.h"

#include <initializer_list>
#include <memory>
#include <string_view>
#include <utility>

// A comment node as the tree sees it.
class TFakeComment : public TTovikElement {
public:
    explicit TFakeComment(TTovikDocument* document) : TTovikElement(document) {}
    bool IsComment() const override { return true; }
};

class TElementTree {
public:
    using TAttributes = std::initializer_list<std::pair<std::string_view, std::string_view>>;

    explicit TElementTree(TTovikContainer* container = nullptr, TTovikDocumentMode mode = tdmNoQuirks)
        : Doc(container) {
        Doc.Mode = mode;
    }

    TTovikDocument Doc;

    // The root element, which the document's :lang() test reads.
    TTovikHtmlTag* Root(std::string_view tag, TAttributes attributes = {}) {
        Doc.RootElement = Tag(nullptr, tag, attributes);
        return static_cast<TTovikHtmlTag*>(Doc.RootElement);
    }
    // A plain HTML element with its tag and attributes set, appended to parent (none: unattached).
    TTovikHtmlTag* Tag(TTovikElement* parent, std::string_view tag, TAttributes attributes = {}) {
        return Add(parent, std::make_unique<TTovikHtmlTag>(&Doc), tag, attributes);
    }
    // An element of a kind the test makes, with its tag and attributes set.
    template <typename T>
    T* Add(TTovikElement* parent, std::unique_ptr<T> element, std::string_view tag = {}, TAttributes attributes = {}) {
        T* raw = Doc.RegisterElement(std::move(element));
        if (!tag.empty())
            raw->SetTagName(tag);
        for (const auto& [name, value] : attributes)
            raw->SetAttr(name, value);
        if (parent != nullptr)
            parent->AppendChild(raw);
        return raw;
    }
    TTovikElText* Text(TTovikElement* parent, std::string_view text) {
        return Add(parent, std::make_unique<TTovikElText>(text, &Doc));
    }
    TTovikElSpace* Space(TTovikElement* parent, std::string_view text) {
        return Add(parent, std::make_unique<TTovikElSpace>(text, &Doc));
    }
    TFakeComment* Comment(TTovikElement* parent) { return Add(parent, std::make_unique<TFakeComment>(&Doc)); }
};

class TGeneratedContent {
public:
    TGeneratedContent() : m_saved(g_tovikCreateBeforeAfterFunc) { g_tovikCreateBeforeAfterFunc = Create; }
    ~TGeneratedContent() { g_tovikCreateBeforeAfterFunc = m_saved; }
    TGeneratedContent(const TGeneratedContent&) = delete;
    TGeneratedContent& operator=(const TGeneratedContent&) = delete;

private:
    static TTovikElement* Create(TTovikDocument* document, bool before) {
        TTovikHtmlTag* element = document->RegisterElement(std::make_unique<TTovikHtmlTag>(document));
        element->SetTagName(before ? "-tag-before" : "-tag-after");
        return element;
    }

    TTovikCreateBeforeAfterFunc m_saved;
};

// A style sheet parsed from text in the mode, sorted into cascade order and with its media
// evaluated for the fake container's screen.
std::unique_ptr<TTovikStylesheet> MakeSheet(std::string_view css, TTovikDocumentMode mode = tdmNoQuirks);

// The first selector of a selector list parsed from text.
std::unique_ptr<TTovikCssSelector> MakeSelector(std::string_view text, TTovikDocumentMode mode = tdmNoQuirks);
