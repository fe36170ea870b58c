// Fuzz target of the HTML tokenizer. It defends against reads past the input (look-ahead,
// references and UTF-8 at the end of the text), hangs (every call must consume input or end), and
// malformed UTF-8 leaking into token text.
//
// The first byte picks the state the tokenizer starts in (as the tree builder switches it) and
// whether CDATA sections are allowed; the rest is the HTML text. Every token's text must be
// well-formed UTF-8, and the end-of-file token must come within one token per input byte. It does
// not check the tokens against the HTML Standard: the conformance vectors do that.
#include "FuzzSupport.h"
#include "Tovik.HtmlParser.h"
#include "Tovik.Utf8.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace {

void CheckUtf8(std::string_view text) {
    Check(TovikSanitizeUtf8(text) == text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static constexpr TTovikLexState kStates[] = {lsData,       lsRcdata,    lsRawtext,
                                                 lsScriptData, lsPlaintext, lsCdataSection};
    const uint8_t control = data[0];
    TTovikTokenizer tokenizer(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    tokenizer.SetState(kStates[control % std::size(kStates)]);
    tokenizer.SetForeignContext((control & 0x80) != 0);

    TTovikToken token;
    for (size_t limit = size + 1;; --limit) {
        Check(limit != 0); // an end of file comes after at most a token per byte
        tokenizer.NextToken(token);
        if (token.Kind == tkEndOfFile)
            break;
        CheckUtf8(token.Data);
        CheckUtf8(token.Name);
        CheckUtf8(token.PublicIdentifier);
        CheckUtf8(token.SystemIdentifier);
        for (const TTovikHtmlAttribute& attribute : token.Attributes) {
            CheckUtf8(attribute.Name);
            CheckUtf8(attribute.Value);
        }
        // Switching into the text states after a start tag, as the tree builder does.
        if (token.Kind == tkStartTag && (control & 0x40) != 0)
            tokenizer.SetState(kStates[token.Name.size() % std::size(kStates)]);
    }
    return 0;
}
