#include "Tovik.Url.h"

#include "Tovik.Utils.h"

TTovikUrl TTovikUrl::Create(std::string_view text) {
    TTovikUrl url;
    url.Url = text;
    std::string_view rest = text;

    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        bool isScheme = true;
        for (std::size_t i = 0; i < colon && isScheme; ++i)
            isScheme = IsUrlSchemeCodePoint(rest[i]);
        if (isScheme) {
            url.Scheme = rest.substr(0, colon);
            rest.remove_prefix(colon + 1);
        }
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t end = rest.find_first_of("/?#");
        url.Authority = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }

    const std::size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.Fragment = rest.substr(hash + 1);
        rest = rest.substr(0, hash);
    }
    const std::size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.Query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }
    url.Path = rest;
    return url;
}

TTovikUrl TTovikUrl::Create(std::string_view scheme, std::string_view authority, std::string_view path,
                            std::string_view query, std::string_view fragment) {
    TTovikUrl url;
    url.Scheme = scheme;
    url.Authority = authority;
    url.Path = path;
    url.Query = query;
    url.Fragment = fragment;
    if (!scheme.empty())
        url.Url.append(scheme).append(":");
    if (!authority.empty())
        url.Url.append("//").append(authority);
    url.Url.append(path);
    if (!query.empty())
        url.Url.append("?").append(query);
    if (!fragment.empty())
        url.Url.append("#").append(fragment);
    return url;
}

std::string TTovikUrl::Decode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const int32_t high = i + 2 < text.size() ? TovikDigitValue(text[i + 1], 16) : -1;
        const int32_t low = i + 2 < text.size() ? TovikDigitValue(text[i + 2], 16) : -1;
        if (c == '%' && high >= 0 && low >= 0) {
            result += static_cast<char>(high * 16 + low);
            i += 2;
        } else if (c == '+') {
            result += ' ';
        } else {
            result += c;
        }
    }
    return result;
}

bool IsUrlSchemeCodePoint(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
           c == '.';
}

bool TovikIsUrlPathAbsolute(std::string_view path) {
    return path.starts_with('/');
}

std::string TovikUrlPathDirectoryName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string(".") : std::string(path.substr(0, slash + 1));
}

std::string TovikUrlPathAppend(std::string_view base, std::string_view path) {
    std::string result(base);
    if (!base.empty() && !path.empty() && !base.ends_with('/'))
        result += '/';
    result += path;
    return result;
}

std::string TovikUrlPathResolve(std::string_view basePath, std::string_view path) {
    if (TovikIsUrlPathAbsolute(path))
        return std::string(path);
    return TovikUrlPathAppend(TovikUrlPathDirectoryName(basePath), path);
}

// RFC 3986 section 5.2.4, "Remove Dot Segments", taken a segment at a time: each segment is the
// text after a "/" up to the next "/" or the end.
std::string RemoveDotSegments(std::string_view path) {
    // Differs from the standard: a relative path keeps its dot segments. Resolution makes one only
    // from a base whose path is itself relative, where ".." has no root to stop at.
    if (!TovikIsUrlPathAbsolute(path))
        return std::string(path);
    std::string output;
    output.reserve(path.size() + 1);
    std::size_t start = 1;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string_view segment = path.substr(start, last ? std::string_view::npos : slash - start);
        if (segment == "..") {
            const std::size_t cut = output.rfind('/');
            if (cut != std::string::npos)
                output.resize(cut);
        }
        if (segment == ".." || segment == ".") {
            if (last)
                output += '/';
        } else {
            output += '/';
            output += segment;
        }
        if (last)
            return output;
        start = slash + 1;
    }
}

// RFC 3986 section 5.2.2, "Transform References".
TTovikUrl TovikResolveUrl(const TTovikUrl& base, const TTovikUrl& reference) {
    const TTovikUrl& r = reference;
    const TTovikUrl& b = base;
    // The path of a reference with an authority loses its dot segments (an absolute path without
    // "/." has none, and a relative one keeps them).
    const std::string path = r.HasAuthority() ? RemoveDotSegments(r.Path) : r.Path;

    if (r.HasScheme()) {
        // Differs from the standard: the dot segments of a reference that has a scheme but no
        // authority (tel:, data:, mailto:) are not removed, so that such a reference passes as it is.
        if (path == r.Path)
            return r;
        return TTovikUrl::Create(r.Scheme, r.Authority, path, r.Query, r.Fragment);
    }
    if (r.HasAuthority())
        return TTovikUrl::Create(b.Scheme, r.Authority, path, r.Query, r.Fragment);
    if (r.HasPath()) {
        if (TovikIsUrlPathAbsolute(r.Path))
            return TTovikUrl::Create(b.Scheme, b.Authority, RemoveDotSegments(r.Path), r.Query, r.Fragment);
        // RFC 3986 section 5.2.3, "Merge Paths".
        std::string merged = b.HasAuthority() && !b.HasPath() ? "/" + r.Path : TovikUrlPathResolve(b.Path, r.Path);
        merged = RemoveDotSegments(merged);
        return TTovikUrl::Create(b.Scheme, b.Authority, merged, r.Query, r.Fragment);
    }
    if (r.HasQuery())
        return TTovikUrl::Create(b.Scheme, b.Authority, b.Path, r.Query, r.Fragment);
    return TTovikUrl::Create(b.Scheme, b.Authority, b.Path, b.Query, r.Fragment);
}
