// URLs as the engine's host sees them: a URL text split into its five parts and put together again,
// a reference resolved against a base URL in the manner of RFC 3986 section 5.2, percent-decoding,
// and the path helpers that resolution uses.
//
// Two simplifications differ from RFC 3986: dot segments are removed only from absolute paths (a
// relative merged path keeps them), and percent-decoding also turns "+" into a space. An empty part
// stands for an absent one, so a trailing "?" or "#" is not kept.
#pragma once

#include <string>
#include <string_view>

struct TTovikUrl {
    std::string Url;       // the whole text: the text that was split, or the text rebuilt from the parts
    std::string Scheme;    // without the ":"
    std::string Authority; // without the leading "//"
    std::string Path;
    std::string Query;    // without the "?"
    std::string Fragment; // without the "#"

    // Splits text: a scheme (one or more scheme code points before the first ":"; a drive letter
    // such as "c:" counts as one), then an authority after "//" up to the next "/", "?" or "#",
    // then the fragment after the first "#", the query after the first "?", and the path that is
    // left. Any text splits; Url is the text itself.
    static TTovikUrl Create(std::string_view text);
    // Stores the parts and rebuilds Url: scheme and ":", "//" and authority, path, "?" and query,
    // "#" and fragment, each part with its marks only when the part is not empty.
    static TTovikUrl Create(std::string_view scheme, std::string_view authority, std::string_view path,
                            std::string_view query, std::string_view fragment);

    bool HasScheme() const { return !Scheme.empty(); }
    bool HasAuthority() const { return !Authority.empty(); }
    bool HasPath() const { return !Path.empty(); }
    bool HasQuery() const { return !Query.empty(); }

    // Percent-decoding: "%" and two hexadecimal digits (either case) give the byte they spell, "+"
    // gives a space; a "%" without two hexadecimal digits after it and every other byte stay.
    static std::string Decode(std::string_view text);
};

// An ASCII letter or digit, "+", "-" or ".".
bool IsUrlSchemeCodePoint(char c);

// Whether the path begins with "/".
bool TovikIsUrlPathAbsolute(std::string_view path);

// The path up to and including its last "/"; "." when it has no "/".
std::string TovikUrlPathDirectoryName(std::string_view path);

// base, then "/" when both are non-empty and base does not end with "/", then path.
std::string TovikUrlPathAppend(std::string_view base, std::string_view path);

// path when it is absolute; otherwise path appended to the directory of basePath.
std::string TovikUrlPathResolve(std::string_view basePath, std::string_view path);

// Removes the "." and ".." segments of an absolute path (RFC 3986 section 5.2.4): ".." above the
// root is dropped, empty segments stay, and a path that ends in "." or ".." ends with "/". So
// /a/b/../c gives /a/c and /a/b/.. gives /a/. A path that does not begin with "/" is returned as
// it is.
std::string RemoveDotSegments(std::string_view path);

// Resolves reference against base (RFC 3986 section 5.2.2, with the simplifications above). The
// fragment always comes from reference; an empty reference gives base without its fragment; a
// reference with a scheme is taken as it is (with the dot segments of an absolute path removed
// when it also has an authority). The result's Url is rebuilt from its parts, except for a
// reference with a scheme that needed no change, which is returned unchanged.
TTovikUrl TovikResolveUrl(const TTovikUrl& base, const TTovikUrl& reference);
