#include "Tovik.SimpleXml.h"

#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <cstring>

namespace {

// Elements nested deeper than this keep no content, which bounds the tree's depth.
constexpr std::size_t kMaxDepth = 256;
// The longest reference name (between "&" and ";") that is looked at.
constexpr std::size_t kMaxReferenceName = 33;
// Numeric references accumulate up to this value and stay there: it is past the last code point.
constexpr uint32_t kBeyondCodePoints = 0x110000;

// White space for this reader is every byte from 0x00 to 0x20.
bool IsXmlSpace(char c) {
    return static_cast<unsigned char>(c) <= 0x20;
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsXmlSpace);
}

// Element and attribute names lose everything up to and including their first ":" (svg:rect is
// rect, xlink:href is href): namespaces are not resolved.
std::string_view DropPrefix(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of a numeric reference without its "#": decimal digits, or "x" or "X" and hexadecimal
// digits. Any other byte, or no digit at all, gives 0.
uint32_t NumericReferenceValue(std::string_view digits) {
    uint32_t base = 10;
    if (!digits.empty() && (digits.front() == 'x' || digits.front() == 'X')) {
        base = 16;
        digits.remove_prefix(1);
    }
    uint32_t value = 0;
    for (const char c : digits) {
        const int32_t digit = TovikDigitValue(c, static_cast<int32_t>(base));
        if (digit < 0)
            return 0;
        value = std::min(value * base + static_cast<uint32_t>(digit), kBeyondCodePoints);
    }
    return value;
}

// Appends what the reference &name; stands for: the five entities predefined by XML 1.0 and numeric
// references. Every other name, and a numeric reference of 0, is kept as written; HTML entity names
// have no meaning here.
void DecodeEntity(std::string_view name, std::string& out) {
    static constexpr struct {
        std::string_view Name;
        char Character;
    } kPredefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& entity : kPredefined) {
        if (name == entity.Name) {
            out += entity.Character;
            return;
        }
    }
    if (!name.empty() && name.front() == '#') {
        uint32_t value = NumericReferenceValue(name.substr(1));
        if (value > 0) {
            if (value >= kBeyondCodePoints || (value >= 0xD800 && value <= 0xDFFF))
                value = kTovikReplacementChar;
            AppendUtf8Char(out, value);
            return;
        }
    }
    out += '&';
    out += name;
    out += ';';
}

// The reader's cursor over the sanitised text. Every step moves the cursor forward or leaves the
// loop that called it, so parsing takes time linear in the text; nesting is kept on an explicit
// stack of at most kMaxDepth elements, never on the call stack.
class TXmlParser {
public:
    explicit TXmlParser(std::string text) : m_storage(TovikSanitizeUtf8(std::move(text))), m_text(m_storage) {}

    std::unique_ptr<TXMLDocument> ParseDocument();

private:
    bool AtEnd() const { return m_position >= m_text.size(); }
    bool Matches(std::string_view literal) const { return m_text.substr(m_position).starts_with(literal); }
    void SkipWhitespace();
    // Moves past the next occurrence of terminator, or to the end of the text when there is none.
    void SkipPast(std::string_view terminator);
    // Steps over a declaration, cursor after "<!": nested "<" and ">" are counted, quotes are not.
    void SkipDoctype();
    // Skips what the prolog and element content skip: a comment, processing instruction or
    // declaration (but not a CDATA section). False, and the cursor stays, at anything else.
    bool SkipMarkup();
    std::string_view ReadCData();
    std::string_view ReadName();
    void ReadAttrValue(std::string& value);
    void ReadText(char stop, std::string& out);
    void ReadReference(char stop, std::string& out);
    std::unique_ptr<TDOMElement> ParseElement(bool& hasContent);
    void ParseChildren(TDOMElement* root);
    void SkipElementContent();
    static void AppendText(TDOMElement* parent, std::string_view text);

    std::string m_storage;
    std::string_view m_text;
    std::size_t m_position = 0;
};

void TXmlParser::SkipWhitespace() {
    while (!AtEnd() && IsXmlSpace(m_text[m_position]))
        ++m_position;
}

void TXmlParser::SkipPast(std::string_view terminator) {
    const std::size_t found = m_text.find(terminator, m_position);
    m_position = found == std::string_view::npos ? m_text.size() : found + terminator.size();
}

void TXmlParser::SkipDoctype() {
    // An internal subset's nested declarations are skipped whole this way.
    std::size_t level = 1;
    while (level > 0 && !AtEnd()) {
        const char c = m_text[m_position++];
        if (c == '<')
            ++level;
        else if (c == '>')
            --level;
    }
}

bool TXmlParser::SkipMarkup() {
    if (Matches("<!--")) {
        m_position += 4;
        SkipPast("-->");
    } else if (Matches("<?")) {
        m_position += 2;
        SkipPast("?>");
    } else if (Matches("<!")) {
        m_position += 2;
        SkipDoctype();
    } else {
        return false;
    }
    return true;
}

std::string_view TXmlParser::ReadCData() {
    const std::size_t start = m_position;
    const std::size_t end = std::min(m_text.find("]]>", start), m_text.size());
    m_position = end == m_text.size() ? end : end + 3;
    return m_text.substr(start, end - start);
}

std::string_view TXmlParser::ReadName() {
    const std::size_t start = m_position;
    const std::size_t end = m_text.find_first_of("\t\n\r /=>", start);
    m_position = end == std::string_view::npos ? m_text.size() : end;
    return m_text.substr(start, m_position - start);
}

void TXmlParser::ReadAttrValue(std::string& value) {
    SkipWhitespace();
    if (AtEnd())
        return;
    const char quote = m_text[m_position];
    if (quote != '"' && quote != '\'')
        return; // unquoted values are not part of the grammar: the value is empty
    ++m_position;
    ReadText(quote, value);
    if (!AtEnd())
        ++m_position; // the closing quote
}

void TXmlParser::ReadText(char stop, std::string& out) {
    while (!AtEnd()) {
        const char* begin = m_text.data() + m_position;
        const std::size_t left = m_text.size() - m_position;
        const auto* stopByte = static_cast<const char*>(std::memchr(begin, stop, left));
        const std::size_t runLength = stopByte == nullptr ? left : static_cast<std::size_t>(stopByte - begin);
        const auto* ampersand = static_cast<const char*>(std::memchr(begin, '&', runLength));
        const std::size_t plain = ampersand == nullptr ? runLength : static_cast<std::size_t>(ampersand - begin);
        out.append(begin, plain);
        m_position += plain;
        if (ampersand == nullptr)
            return;
        ReadReference(stop, out);
    }
}

// Cursor at "&". The name runs to ";"; the scan gives up at the stop byte, at "<", at white space,
// at the end of the text or after kMaxReferenceName bytes, and the "&" then stays a literal "&".
void TXmlParser::ReadReference(char stop, std::string& out) {
    const std::size_t nameStart = m_position + 1;
    const std::size_t scanEnd = std::min(m_text.size(), nameStart + kMaxReferenceName + 1);
    for (std::size_t i = nameStart; i < scanEnd; ++i) {
        const char c = m_text[i];
        if (c == ';') {
            m_position = i + 1;
            DecodeEntity(m_text.substr(nameStart, i - nameStart), out);
            return;
        }
        if (c == stop || c == '<' || IsXmlSpace(c))
            break;
    }
    out += '&';
    m_position = nameStart;
}

// Cursor at "<": reads a start tag with its attributes. Null, with the "<" consumed, when no name
// follows (a stray "<" in text is dropped this way). hasContent is false for a self-closing tag.
std::unique_ptr<TDOMElement> TXmlParser::ParseElement(bool& hasContent) {
    hasContent = false;
    if (AtEnd() || m_text[m_position] != '<')
        return nullptr;
    ++m_position;
    const std::string_view name = ReadName();
    if (name.empty())
        return nullptr;
    auto element = std::make_unique<TDOMElement>();
    element->TagName = TovikLowerCase(DropPrefix(name));
    while (!AtEnd()) {
        SkipWhitespace();
        if (AtEnd() || m_text[m_position] == '/' || m_text[m_position] == '>')
            break;
        const std::string_view rawName = ReadName();
        if (rawName.empty()) {
            ++m_position; // a stray "=" is stepped over
            continue;
        }
        const std::string_view attrName = DropPrefix(rawName);
        std::string value;
        SkipWhitespace();
        if (!AtEnd() && m_text[m_position] == '=') {
            ++m_position;
            ReadAttrValue(value);
        } else {
            value = attrName; // a name without "=" is its own value
        }
        element->AttrNames.emplace_back(attrName);
        element->AttrValues.push_back(std::move(value));
    }
    hasContent = true;
    if (!AtEnd() && m_text[m_position] == '/') {
        ++m_position;
        hasContent = false;
    }
    if (!AtEnd() && m_text[m_position] == '>')
        ++m_position;
    return element;
}

void TXmlParser::AppendText(TDOMElement* parent, std::string_view text) {
    auto node = std::make_unique<TDOMNode>(kDomTextNode);
    node->NodeValue = text;
    parent->AppendChild(std::move(node));
}

// Parses the content of root up to its end tag or the end of the text. Any end tag closes the
// current element, whatever its name; at the end of the text every open element is closed.
void TXmlParser::ParseChildren(TDOMElement* root) {
    std::vector<TDOMElement*> open{root};
    std::string text;
    while (!open.empty() && !AtEnd()) {
        TDOMElement* current = open.back();
        if (Matches("</")) {
            SkipPast(">"); // the name is not compared with the open element's
            open.pop_back();
            continue;
        }
        if (Matches("<![CDATA[")) {
            m_position += 9;
            const std::string_view data = ReadCData();
            if (!data.empty())
                AppendText(current, data); // exactly as written: no references, white space kept
            continue;
        }
        if (SkipMarkup())
            continue;
        if (m_text[m_position] == '<') {
            bool hasContent = false;
            std::unique_ptr<TDOMElement> element = ParseElement(hasContent);
            TDOMElement* child = element.get();
            current->AppendChild(std::move(element));
            if (!hasContent)
                continue;
            if (open.size() < kMaxDepth)
                open.push_back(child);
            else
                SkipElementContent();
            continue;
        }
        text.clear();
        ReadText('<', text);
        // White space between elements is dropped, except inside text and tspan, where it is part
        // of the text that is drawn.
        if (!IsBlank(text) || current->TagName == "text" || current->TagName == "tspan")
            AppendText(current, text);
    }
}

// Cursor after the start tag of an element nested too deep: skips its content, counting start and
// end tags, up to and including its end tag.
void TXmlParser::SkipElementContent() {
    std::size_t open = 1;
    while (open > 0 && !AtEnd()) {
        if (Matches("</")) {
            --open;
            m_position = std::min(m_text.find('>', m_position), m_text.size());
        } else if (Matches("<![CDATA[")) {
            m_position += 9;
            SkipPast("]]>");
            continue;
        } else if (SkipMarkup()) {
            continue;
        } else if (m_text[m_position] == '<') {
            // A start tag runs to the first ">" outside a quoted value; a tag cut off by the end of
            // the text counts as open.
            char quote = 0;
            for (++m_position; !AtEnd(); ++m_position) {
                const char c = m_text[m_position];
                if (quote != 0) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                }
            }
            if (AtEnd() || m_text[m_position - 1] != '/')
                ++open;
        }
        if (!AtEnd())
            ++m_position;
    }
}

std::unique_ptr<TXMLDocument> TXmlParser::ParseDocument() {
    if (m_text.size() > 2 && m_text.starts_with("\xEF\xBB\xBF"))
        m_position = 3;
    for (;;) {
        SkipWhitespace();
        if (AtEnd() || !SkipMarkup())
            break;
    }
    bool hasContent = false;
    std::unique_ptr<TDOMElement> root = ParseElement(hasContent);
    if (root == nullptr)
        return nullptr;
    if (hasContent)
        ParseChildren(root.get());
    return std::make_unique<TXMLDocument>(std::move(root));
}

} // namespace

TDOMNode::~TDOMNode() {
    // Frees the subtree with an explicit work list: each node's children are moved to the list
    // before the node goes, so no destructor ever finds children of its own to recurse into.
    std::vector<std::unique_ptr<TDOMNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<TDOMNode> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<TDOMNode>& child : node->m_children)
            pending.push_back(std::move(child));
        node->m_children.clear();
    }
}

TDOMNode* TDOMNode::AppendChild(std::unique_ptr<TDOMNode> node) {
    if (node == nullptr)
        return nullptr;
    TDOMNode* last = LastChild();
    node->m_previousSibling = last;
    node->m_parentNode = this;
    if (last != nullptr)
        last->m_nextSibling = node.get();
    m_children.push_back(std::move(node));
    return m_children.back().get();
}

std::string_view TDOMElement::GetAttribute(std::string_view name) const {
    const auto found = std::find(AttrNames.begin(), AttrNames.end(), name);
    return found == AttrNames.end() ? std::string_view() : std::string_view(AttrValues[found - AttrNames.begin()]);
}

std::unique_ptr<TXMLDocument> TovikParseXml(std::string text) {
    return TXmlParser(std::move(text)).ParseDocument();
}
