/*
 * Turns the content value of ::before and ::after into child elements. The cascade enters through
 * AddStyle or AddRuleStyle, and a counter renumbering through RenumberContent; all three end in
 * SetContent, which scans the content text and calls AddText and AddFunction to append children.
 * The new children are then compared with the old by ContentSignature, and either the old ones are
 * put back or they move to Retired and the render tree is marked dirty. The child list holds bare
 * pointers while m_owned holds the ownership, so the two must change together.
 */
#include "Tovik.ElBeforeAfter.h"

#include "Tovik.Document.h"
#include "Tovik.ElImage.h"
#include "Tovik.ElText.h"
#include "Tovik.StringId.h"
#include "Tovik.Utf8.h"
#include "Tovik.Utils.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// The content keywords that generate nothing here.
constexpr std::string_view kNoContentKeywords = "none;normal;open-quote;close-quote;no-open-quote;no-close-quote";
// "attr;counter;counters;url"
enum TContentFunction : int32_t { cfAttr, cfCounter, cfCounters, cfUrl };
constexpr std::string_view kContentFunctions = "attr;counter;counters;url";

constexpr uint32_t kReplacementCharacter = 0xFFFD;

bool IsWhiteSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// The arguments of counter() and counters(): cut at the commas outside double quotes, each trimmed.
std::vector<std::string> CounterArguments(std::string_view arguments) {
    std::vector<std::string> parts;
    TovikSplitString(arguments, parts, ",", "", "\"");
    for (std::string& part : parts)
        part = std::string(TovikTrim(part, kTovikWhiteSpace));
    return parts;
}

} // namespace

// The flag decides the tag name and nothing else; both pseudo-elements share the rest of the
// behaviour.
TTovikElBeforeAfterBase::TTovikElBeforeAfterBase(TTovikDocument* document, bool before) : TTovikHtmlTag(document) {
    SetTagName(TovikStr(before ? tsid__tag_before : tsid__tag_after));
}

TTovikElBeforeAfterBase::~TTovikElBeforeAfterBase() {
    // The children go first, then the retired ones; the child list only refers to them.
    MutableChildren().clear();
    m_owned.clear();
    Retired.clear();
}

void TTovikElBeforeAfterBase::FlushRetired() {
    Retired.clear();
}

void TTovikElBeforeAfterBase::ClearRenders() {
    TTovikHtmlTag::ClearRenders();
    for (TTovikElement* child : Children())
        child->ClearRenders();
}

std::string TTovikElBeforeAfterBase::ContentSignature() const {
    std::string signature;
    for (const TTovikElement* child : Children()) {
        if (child->IsText()) {
            child->GetText(signature);
        } else {
            // The character 1 on both sides keeps an image apart from text: a text child "a.png"
            // and an image whose src is a.png must not give equal signatures.
            signature += '\x01';
            signature += child->GetAttr("src", "");
            signature += '\x01';
            // The same URL from another style sheet may name another image.
            if (const auto* image = dynamic_cast<const TTovikElImage*>(child)) {
                signature += image->ImageBaseUrl;
                signature += '\x01';
            }
        }
    }
    return signature;
}

void TTovikElBeforeAfterBase::AddStyle(const TTovikStyle& style) {
    TTovikHtmlTag::AddStyle(style);
    // A block whose content is neither a string nor a token list leaves the content text empty, so
    // SetContent keeps the children already there.
    SetContent(style.GetProperty(tsid_content), false);
}

void TTovikElBeforeAfterBase::AddRuleStyle(const TTovikStyle& block) {
    TTovikHtmlTag::AddRuleStyle(block);
    SetContent(block.GetProperty(tsid_content), false);
}

bool TTovikElBeforeAfterBase::ShowsCounters() const {
    // One search finds both functions, because "counters" begins with "counter"; the lower-casing
    // makes it find them in any case, as SetContent does when it calls AddFunction.
    return TovikLowerCase(LastContent).find("counter") != std::string::npos;
}

bool TTovikElBeforeAfterBase::RenumberContent() {
    // The content text is usually the same as before while the counter values differ, so the
    // shortcut for equal text has to be switched off here.
    return SetContent(OwnStyle.GetProperty(tsid_content), true);
}

bool TTovikElBeforeAfterBase::SetContent(const TTovikPropertyValue& value, bool again) {
    std::string content;
    // A token list keeps the base URL of its declaration, against which url() content is resolved.
    std::string baseUrl;
    if (value.Kind == pkString) {
        content = value.StrVal;
    } else if (value.Kind == pkTokenVec) {
        content = TovikTrim(TovikResolveCssVars(TovikCssGetRepr(value.TokenVec()), this), kTovikWhiteSpace);
        baseUrl = value.StrVal;
    }
    // attr() may give something else with the same content text.
    if (!again && !Children().empty() && content == LastContent && baseUrl == m_contentBaseUrl &&
        TovikLowerCase(content).find("attr") == std::string::npos)
        return false;

    // Must be taken before the child list is moved away, since it is computed from that list.
    const std::string oldSignature = ContentSignature();
    TTovikElementList oldChildren = std::move(MutableChildren());
    MutableChildren().clear();
    std::vector<std::unique_ptr<TTovikElement>> oldOwned = std::move(m_owned);
    m_owned.clear();
    // The new base URL has to be in place before the scan, because AddFunction copies it into the
    // images it makes.
    std::string oldBaseUrl = std::exchange(m_contentBaseUrl, baseUrl);

    if (!content.empty() && !TovikValueInList(content, kNoContentKeywords)) {
        std::string pendingName;
        // Bare text gathers in pendingName until a quote or a parenthesis decides what it was. For
        // "Fig. " counter(fig), the quote gives AddText the string, then " counter" gathers, and
        // the parenthesis calls AddFunction with "counter" and "fig". Words not followed by a
        // parenthesis add nothing.
        for (std::size_t i = 0; i < content.size();) {
            const char c = content[i];
            if (c == '"' || c == '\'') {
                pendingName.clear();
                ++i;
                AddText(ReadCssString(content, i, c));
            } else if (c == '(') {
                const std::size_t close = content.find(')', i + 1);
                // Without a closing parenthesis the rest of the text is the argument, and i then
                // moves to the end, which finishes the scan.
                const std::size_t end = close == std::string::npos ? content.size() : close;
                AddFunction(TovikLowerCase(TovikTrim(pendingName, kTovikWhiteSpace)),
                            std::string_view(content).substr(i + 1, end - i - 1));
                pendingName.clear();
                i = end == content.size() ? end : end + 1;
            } else {
                pendingName += c;
                ++i;
            }
        }
    }

    const auto restoreOld = [&] {
        // The list is pointed back at the old children before the assignment to m_owned frees the
        // new ones, so it does not refer to freed elements.
        MutableChildren() = std::move(oldChildren);
        m_owned = std::move(oldOwned);
        m_contentBaseUrl = std::move(oldBaseUrl);
    };
    // Content that gives nothing, such as none or an attr() without a value, changes no state:
    // LastContent also keeps the text that the children still shown were built from.
    if (Children().empty()) {
        restoreOld();
        return false;
    }
    // Recorded even if the old children stay, so that the next call with this text can take the
    // shortcut above.
    LastContent = content;
    if (!oldChildren.empty() && ContentSignature() == oldSignature) {
        // The old children show the same: they stay, with their render boxes.
        restoreOld();
        return false;
    }
    TTovikDocument* document = GetDocument();
    // The old children keep their parent link: render boxes made for them may still be asked until
    // the render tree is rebuilt. The pointer over one of them is over this element now.
    if (document != nullptr)
        for (TTovikElement* old : oldChildren)
            document->ForgetElement(old, this);
    for (std::unique_ptr<TTovikElement>& old : oldOwned)
        Retired.push_back(std::move(old));
    // The children changed, also when there were none before: the render tree must show the new
    // ones.
    if (document != nullptr)
        document->MarkRenderTreeDirty();
    return true;
}

void TTovikElBeforeAfterBase::AddText(std::string_view text) {
    TTovikDocument* document = GetDocument();
    // The child list gets a bare pointer and m_owned the ownership; moving the pointer into the
    // vector does not move the element itself.
    const auto append = [this](std::unique_ptr<TTovikElement> child) {
        AppendChild(child.get());
        m_owned.push_back(std::move(child));
    };
    std::size_t wordStart = 0;
    // The loop runs one step past the last byte so that a word ending the text is added too. "ab
    // c" gives the word "ab" at i = 2, a space child, and the word "c" at i = 4. Two spaces in a
    // row give two space children and no empty word.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !IsWhiteSpaceByte(text[i]))
            continue;
        if (i > wordStart)
            append(std::make_unique<TTovikElText>(text.substr(wordStart, i - wordStart), document));
        if (i < text.size())
            append(std::make_unique<TTovikElSpace>(text.substr(i, 1), document));
        wordStart = i + 1;
    }
}

void TTovikElBeforeAfterBase::AddFunction(std::string_view name, std::string_view arguments) {
    switch (TovikValueIndex(name, kContentFunctions)) {
    case cfAttr:
        // The attribute is read from the decorated element, which is the parent, and not from this
        // generated one. A missing or empty attribute adds no child.
        if (const TTovikElement* decorated = Parent()) {
            const std::string value = decorated->GetAttr(TovikLowerCase(TovikTrim(arguments, kTovikWhiteSpace)), "");
            if (!value.empty())
                AddText(value);
        }
        break;
    case cfCounter: {
        const std::vector<std::string> parts = CounterArguments(arguments);
        // The second argument, the counter style, is optional and is passed as an empty view when
        // it is left out.
        if (!parts.empty())
            AddText(GetCounterValue(parts[0], parts.size() > 1 ? std::string_view(parts[1]) : std::string_view()));
        break;
    }
    case cfCounters:
        AddText(GetCountersValue(CounterArguments(arguments)));
        break;
    case cfUrl: {
        std::string_view url = TovikTrim(arguments, kTovikWhiteSpace);
        if (!url.empty() && (url.front() == '"' || url.front() == '\''))
            url.remove_prefix(1);
        if (!url.empty() && (url.back() == '"' || url.back() == '\''))
            url.remove_suffix(1);
        if (url.empty())
            break;
        auto image = std::make_unique<TTovikElImage>(GetDocument());
        image->SetTagName("img");
        image->SetAttr("src", url);
        image->SetAttr("style", "display:inline-block");
        // The image keeps the base URL of the declaration beside its src, and its ComputeStyles
        // later hands both to the container to load it.
        image->ImageBaseUrl = m_contentBaseUrl;
        AppendChild(image.get());
        image->ParseAttributes();
        m_owned.push_back(std::move(image));
        break;
    }
    default:
        break;
    }
}

std::string TTovikElBeforeAfterBase::ConvertEscape(std::string_view hex) {
    uint32_t code = 0;
    const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), code, 16);
    // The end pointer must reach the last digit, so a text that is only partly a number is
    // refused. "26" gives U+0026, the ampersand, while "110000" is just past the last code point
    // and gives U+FFFD.
    if (hex.empty() || error != std::errc() || end != hex.data() + hex.size() || code == 0 || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
        code = kReplacementCharacter;
    std::string out;
    AppendUtf8Char(out, code);
    return out;
}

std::string ReadCssString(std::string_view text, std::size_t& position, char quote) {
    std::string out;
    while (position < text.size()) {
        const char c = text[position++];
        if (c == quote)
            break;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape and is dropped.
        if (position >= text.size())
            break;
        const char next = text[position];
        if (TovikDigitValue(next, 16) >= 0) {
            const std::size_t start = position;
            // At most six digits belong to the escape: in \0000261 the first six give an ampersand
            // and the final 1 stays as text.
            while (position < text.size() && position - start < 6 && TovikDigitValue(text[position], 16) >= 0)
                ++position;
            out += TTovikElBeforeAfterBase::ConvertEscape(text.substr(start, position - start));
            // The white space that ends an escape is swallowed. In "\26 B" the digits stop at the
            // space, which is skipped, and the result is "&B"; without the space, B would count as
            // a third digit.
            if (TovikMatch(text, static_cast<std::ptrdiff_t>(position), "\r\n"))
                position += 2;
            else if (position < text.size() && IsWhiteSpaceByte(text[position]))
                ++position;
        } else if (next == '\n' || next == '\r' || next == '\f') {
            position += TovikMatch(text, static_cast<std::ptrdiff_t>(position), "\r\n") ? 2 : 1;
        } else {
            out += next;
            ++position;
        }
    }
    return out;
}

TTovikElement* CreateBeforeAfter(TTovikDocument* document, bool before) {
    // Nobody would own an element without a document.
    if (document == nullptr)
        return nullptr;
    // The document takes the ownership through RegisterElement, unlike the children of these
    // elements, which stay in m_owned.
    if (before)
        return document->RegisterElement(std::make_unique<TTovikElBefore>(document));
    return document->RegisterElement(std::make_unique<TTovikElAfter>(document));
}

void InitElBeforeAfter() {
    g_tovikCreateBeforeAfterFunc = CreateBeforeAfter;
}

void FinalizeElBeforeAfter() {
    g_tovikCreateBeforeAfterFunc = nullptr;
}
