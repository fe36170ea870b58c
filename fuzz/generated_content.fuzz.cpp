// Fuzzes the content scanner of generated content with arbitrary bytes: the input, split at its
// first "|", gives two content values that a ::before element receives one after the other, as on a
// restyle; the element sits in a list item with a title and a counter, so that attr(), counter()
// and counters() find something. It defends against reads past the end of strings and escapes
// (a backslash or a run of hexadecimal digits at the very end, unterminated strings and functions),
// escapes outside Unicode, and children or retired children leaked or freed too early. It checks
// that every child is a word without white space, a single white-space byte or an image of a URL,
// and that a string read stops within the text.
#include "FuzzSupport.h"
#include "Tovik.Document.h"
#include "Tovik.ElBeforeAfter.h"
#include "Tovik.ElImage.h"
#include "Tovik.ElText.h"
#include "Tovik.StringId.h"

#include <memory>
#include <string>
#include <string_view>

namespace {

bool IsWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

void CheckChildren(const TTovikElBeforeAfterBase& generated) {
    for (const TTovikElement* child : generated.Children()) {
        Check(child->Parent() == &generated);
        // url() makes an image of a URL that is not empty.
        if (const auto* image = dynamic_cast<const TTovikElImage*>(child)) {
            Check(!image->ImageSrc.empty());
            continue;
        }
        const std::string text = child->GetTextContent();
        Check(!text.empty());
        if (child->IsSpace()) {
            Check(text.size() == 1 && IsWhiteSpace(text[0]));
        } else {
            Check(child->IsText());
            for (const char c : text)
                Check(!IsWhiteSpace(c));
        }
    }
}

void Feed(TTovikElBeforeAfterBase& generated, std::string_view content) {
    TTovikStyle style;
    style.AddParsedProperty(tsid_content, TTovikPropertyValue::FromString(std::string(content), false));
    generated.AddStyle(style);
    CheckChildren(generated);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t bar = input.find('|');
    const std::string_view first = input.substr(0, bar);
    const std::string_view second = bar == std::string_view::npos ? first : input.substr(bar + 1);

    for (const char quote : {'"', '\''}) {
        std::size_t position = 0;
        ReadCssString(first, position, quote);
        Check(position <= first.size());
    }

    TTovikDocument document(nullptr);
    auto* list = document.RegisterElement(std::make_unique<TTovikHtmlTag>(&document));
    list->SetTagName("ol");
    list->ResetCounter(TovikId("item"), 2);
    auto* item = document.RegisterElement(std::make_unique<TTovikHtmlTag>(&document));
    item->SetTagName("li");
    item->SetAttr("title", "a b\tc");
    list->AppendChild(item);
    item->IncrementCounter(TovikId("item"), 1);
    auto* generated = static_cast<TTovikElBeforeAfterBase*>(item->AddPseudoBefore());
    Check(generated != nullptr && item->Children().front() == generated);

    Feed(*generated, first);
    const std::string signature = generated->ContentSignature();
    Feed(*generated, second);
    if (second == first)
        Check(generated->ContentSignature() == signature && generated->Retired.empty());
    generated->FlushRetired();
    Feed(*generated, first);
    generated->ClearRenders();
    return 0;
}
