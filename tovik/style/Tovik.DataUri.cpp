#include "Tovik.DataUri.h"

#include "Tovik.Url.h"

#include <exception>

void WritePercentDecoded(TStream& stream, std::string_view text, std::size_t start) {
    if (start >= text.size())
        return;
    const std::string bytes = TTovikUrl::Decode(text.substr(start));
    stream.Write(bytes.data(), bytes.size());
}

bool DecodeDataUri(std::string_view uri, std::unique_ptr<TMemoryStream>& stream) {
    stream.reset();
    // The media type ends at the first "," (as in the data: URL processor of the WHATWG Fetch
    // Standard), so a percent-encoded payload that happens to hold ";base64," stays text.
    const std::size_t comma = uri.find(',');
    if (comma == std::string_view::npos)
        return false;
    const std::string_view head = uri.substr(0, comma);
    try {
        auto result = std::make_unique<TMemoryStream>();
        if (head.ends_with(";base64")) {
            TReadOnlyStream payload(uri.data() + comma + 1, uri.size() - comma - 1);
            TBase64DecodingStream decoder(payload);
            result->CopyFrom(decoder);
        } else if (head.starts_with("data:")) {
            WritePercentDecoded(*result, uri, comma + 1);
        } else {
            return false;
        }
        if (result->Size() == 0)
            return false;
        result->SetPosition(0);
        stream = std::move(result);
        return true;
    } catch (const std::exception&) {
        // Base64 that does not decode, or a payload too large to hold.
        return false;
    }
}
