// The structural and document-level element kinds of HTML whose behaviour goes beyond a plain HTML
// element:
// - body, div, p, font, ol, ul and hr turn their presentational attributes (bgcolor, align, color,
//   size, type, ...) into declarations of their own style, which the author sheet and the style
//   attribute override;
// - title, base and link tell the container the caption, the base URL and the linked style sheets;
//   style and link hand their sheets to the document;
// - script, style and comment hold content that is never laid out;
// - br ends a line, and the body is the element whose background the root falls back to.
//
// Script and style keep their text children without attaching them, so that the text takes no part
// in styling, selectors, layout or the text of their ancestors (a comment's text does count there).
#pragma once

#include "Tovik.HtmlTag.h"

#include <string>
#include <string_view>
#include <vector>

class TTovikElBody : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    // bgcolor and text, as legacy colours.
    void ParseOwnAttributes() override;
    // A body that does not show overflow hands it to the root: when the root's overflow is visible,
    // the body's becomes visible too.
    void ComputeStyles(bool recursive) override;
    bool IsBody() const override { return true; }
};

class TTovikElBreak : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    bool IsBreak() const override { return true; }
};

// div, p, ol and ul map align; ol and ul also map type to a list-style-type.
class TTovikElDiv : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

class TTovikElPara : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

class TTovikElOl : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

class TTovikElUl : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

// color, face and size (1 to 7, or relative to 3 with a sign) as colour, family and a font-size
// keyword.
class TTovikElFont : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

// color, noshade, size and width as the rule's border, background, height and width.
class TTovikElHr : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseOwnAttributes() override;
};

// A style sheet link (rel stylesheet) whose sheet the container supplies goes to the document's
// author sheets; the container is shown every other link element.
class TTovikElLink : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseAttributes() override;
};

// The document's first title outside SVG content: its text becomes the caption.
class TTovikElTitle : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseAttributes() override;
};

// href becomes the container's base URL.
class TTovikElBase : public TTovikHtmlTag {
public:
    using TTovikHtmlTag::TTovikHtmlTag;

    void ParseAttributes() override;
};

// Keeps the text of its children; it is never run, shown or laid out.
class TTovikElScript : public TTovikElement {
public:
    explicit TTovikElScript(TTovikDocument* document) : TTovikElement(document) {}

    const std::string& ScriptText() const { return m_scriptText; }

    // Takes the child's text; the child stays unattached.
    bool AppendChild(TTovikElement* element) override;
    int32_t GetTag() const override;
    std::string_view GetTagName() const override { return "script"; }
    void ParseAttributes() override {}
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;

private:
    std::string m_scriptText;
};

// Keeps its text children (unattached) and its media attribute, and hands its sheet to the
// document whenever the document collects the author sheets. Not displayed.
class TTovikElStyle : public TTovikElement {
public:
    explicit TTovikElStyle(TTovikDocument* document) : TTovikElement(document) {}

    const std::vector<TTovikElement*>& TextChildren() const { return m_textChildren; }
    const std::string& Media() const { return m_media; }

    // Keeps a text or space child; refuses any other.
    bool AppendChild(TTovikElement* element) override;
    int32_t GetTag() const override;
    std::string_view GetTagName() const override { return "style"; }
    // Keeps only media (any letter case).
    void SetAttr(std::string_view name, std::string_view value) override;
    void ParseAttributes() override;
    void ComputeStyles(bool recursive) override;

private:
    std::vector<TTovikElement*> m_textChildren;
    std::string m_media;
};

// A comment of the source: its text counts in its ancestors' text; it is never laid out.
class TTovikElComment : public TTovikElement {
public:
    explicit TTovikElComment(TTovikDocument* document) : TTovikElement(document) {}

    void SetData(std::string_view text) override { m_commentText += text; }
    bool IsComment() const override { return true; }
    void GetText(std::string& text) const override { text += m_commentText; }
    std::unique_ptr<TTovikRenderNode> CreateRenderItem(TTovikRenderNode* parent) override;

private:
    std::string m_commentText;
};
