/*
 * Pins down how URL text is split into five parts, rebuilt from them and resolved against a base,
 * together with the dot-segment, decoding and path helpers underneath. The resolution tests run
 * both texts through TTovikUrl::Create, pass the results to TovikResolveUrl and compare the final
 * text, so a change in splitting can make them fail too. Cases stand in constant tables, run by a
 * loop with a trace naming the row or as parameterized tests. An empty string stands for an absent
 * part throughout.
 */
#include "Tovik.Url.h"

#include <gtest/gtest.h>

namespace {

struct TSplitCase {
    const char* text;
    const char* scheme;
    const char* authority;
    const char* path;
    const char* query;
    const char* fragment;
};

TEST(TTovikUrl, SplitsIntoFiveParts) {
    // The scheme ends at the first ":", and the authority runs from "//" to the next "/", "?" or
    // "#", so a port or a bracketed address stays inside it. Delimiters are dropped from the
    // parts, except that the path keeps its leading "/".
    const TSplitCase cases[] = {
        {"x://host:80/a/b?k=1#top", "x", "host:80", "/a/b", "k=1", "top"},
        {"a.png", "", "", "a.png", "", ""},
        {"//cdn/y.css", "", "cdn", "/y.css", "", ""},
        {"x://h", "x", "h", "", "", ""},
        {"x://h?q#f", "x", "h", "", "q", "f"},
        {"http://[::1]:8080/p", "http", "[::1]:8080", "/p", "", ""},
        {"mailto:a@b.c", "mailto", "", "a@b.c", "", ""},
        {"c:\\dir\\a.png", "c", "", "\\dir\\a.png", "", ""}, // a drive letter reads as a scheme
        {"1a+b-c.d:e", "1a+b-c.d", "", "e", "", ""},         // the first character need not be a letter
        {"/a:b", "", "", "/a:b", "", ""},                    // "/" is no scheme code point
        {":x", "", "", ":x", "", ""},                        // an empty scheme is none
        {"a?b#c?d", "", "", "a", "b", "c?d"},                // the first "#" ends the query
        {"a#b?c", "", "", "a", "", "b?c"},
        {"x:?#", "x", "", "", "", ""}, // present but empty parts read as absent
        {"", "", "", "", "", ""},
    };
    for (const TSplitCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TTovikUrl url = TTovikUrl::Create(c.text);
        // The text is kept as given and not rebuilt: "x:?#" stays whole, while putting its parts
        // together again would give only "x:".
        EXPECT_EQ(url.Url, c.text);
        EXPECT_EQ(url.Scheme, c.scheme);
        EXPECT_EQ(url.Authority, c.authority);
        EXPECT_EQ(url.Path, c.path);
        EXPECT_EQ(url.Query, c.query);
        EXPECT_EQ(url.Fragment, c.fragment);
    }
}

TEST(TTovikUrl, RebuildsTextFromParts) {
    // Creating from parts puts back ":", "//", "?" and "#", each only when its part is not empty.
    EXPECT_EQ(TTovikUrl::Create("x", "h:1", "/p", "q", "f").Url, "x://h:1/p?q#f");
    EXPECT_EQ(TTovikUrl::Create("", "", "a/b", "", "").Url, "a/b");
    EXPECT_EQ(TTovikUrl::Create("tel", "", "123", "", "").Url, "tel:123");
    EXPECT_EQ(TTovikUrl::Create("", "h", "", "", "f").Url, "//h#f");
    // A query without a path shows that the Has methods answer for each part on its own.
    const TTovikUrl url = TTovikUrl::Create("x", "", "", "q", "");
    EXPECT_EQ(url.Url, "x:?q");
    EXPECT_TRUE(url.HasScheme());
    EXPECT_FALSE(url.HasAuthority());
    EXPECT_FALSE(url.HasPath());
    EXPECT_TRUE(url.HasQuery());
}

struct TResolveCase {
    const char* reference;
    const char* expected;
};

// RFC 3986 section 5.4: every normal and abnormal example, resolved against the RFC's base. The
// engine's simplifications (dot segments kept in relative merged paths, "+" decoded as a space)
// change none of these results, because the base has an absolute path.
const TResolveCase kRfc3986Examples[] = {
    // 5.4.1 Normal Examples
    {"g:h", "g:h"},
    {"g", "http://a/b/c/g"},
    {"./g", "http://a/b/c/g"},
    {"g/", "http://a/b/c/g/"},
    {"/g", "http://a/g"},
    {"//g", "http://g"},
    {"?y", "http://a/b/c/d;p?y"},
    {"g?y", "http://a/b/c/g?y"},
    {"#s", "http://a/b/c/d;p?q#s"},
    {"g#s", "http://a/b/c/g#s"},
    {"g?y#s", "http://a/b/c/g?y#s"},
    {";x", "http://a/b/c/;x"},
    {"g;x", "http://a/b/c/g;x"},
    {"g;x?y#s", "http://a/b/c/g;x?y#s"},
    {"", "http://a/b/c/d;p?q"},
    {".", "http://a/b/c/"},
    {"./", "http://a/b/c/"},
    {"..", "http://a/b/"},
    {"../", "http://a/b/"},
    {"../g", "http://a/b/g"},
    {"../..", "http://a/"},
    {"../../", "http://a/"},
    {"../../g", "http://a/g"},
    // 5.4.2 Abnormal Examples
    {"../../../g", "http://a/g"},
    {"../../../../g", "http://a/g"},
    {"/./g", "http://a/g"},
    {"/../g", "http://a/g"},
    {"g.", "http://a/b/c/g."},
    {".g", "http://a/b/c/.g"},
    {"g..", "http://a/b/c/g.."},
    {"..g", "http://a/b/c/..g"},
    {"./../g", "http://a/b/g"},
    {"./g/.", "http://a/b/c/g/"},
    {"g/./h", "http://a/b/c/g/h"},
    {"g/../h", "http://a/b/c/h"},
    {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
    {"g;x=1/../y", "http://a/b/c/y"},
    {"g?y/./x", "http://a/b/c/g?y/./x"},
    {"g?y/../x", "http://a/b/c/g?y/../x"},
    {"g#s/./x", "http://a/b/c/g#s/./x"},
    {"g#s/../x", "http://a/b/c/g#s/../x"},
    {"http:g", "http:g"}, // the strict reading
};

// An empty fixture that only fixes the parameter type; each table row becomes a separate test, so
// one failing example does not hide the others.
class TovikResolveUrlRfc3986 : public testing::TestWithParam<TResolveCase> {};

TEST_P(TovikResolveUrlRfc3986, MatchesTheExample) {
    // A relative path replaces what follows the last "/" of the base path "/b/c/d;p". For "../g"
    // the merged path is "/b/c/../g", which shrinks to "/b/g". The base query "q" survives only
    // when the reference has neither a path nor a query.
    const TTovikUrl base = TTovikUrl::Create("http://a/b/c/d;p?q");
    EXPECT_EQ(TovikResolveUrl(base, TTovikUrl::Create(GetParam().reference)).Url, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, TovikResolveUrlRfc3986, testing::ValuesIn(kRfc3986Examples),
                         [](const testing::TestParamInfo<TResolveCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the row index is used; a reference such as "../g"
                             // could not serve. Counting starts at 0.
                             return "Example" + std::to_string(info.index);
                         });

struct TResolveWithBaseCase {
    const char* base;
    const char* reference;
    const char* expected;
};

TEST(TovikResolveUrl, ResolvesAgainstOtherBases) {
    const TResolveWithBaseCase cases[] = {
        {"x://h/a/b?q#f", "", "x://h/a/b?q"}, // the base without its fragment
        {"x://h/a/b?q#f", "#z", "x://h/a/b?q#z"},
        {"x://h/a/b?q#f", "?y", "x://h/a/b?y"},
        {"x://h/a/b", "../c", "x://h/c"},
        {"x://h/a/b", "../../../c", "x://h/c"},
        {"x://h/", "//other/p", "x://other/p"},
        {"x://h/", "//other/a/./b/../c", "x://other/a/c"},
        {"x://h/a/b", "/m/./n", "x://h/m/n"},
        {"x://h", "c", "x://h/c"}, // an empty base path under an authority merges as "/"
        {"x://h/a", "tel:123", "tel:123"},
        {"x://h/a", "data:text/plain,a/../b", "data:text/plain,a/../b"}, // no authority: kept as it is
        {"x://h/a", "y://k/a/../b?q", "y://k/b?q"},
        {"x://h/a", "Y://K/a?", "Y://K/a?"}, // needs no change: the text, "?" included, is kept
        // A base path without "/" merges to a path that begins with "./"; a relative merged path
        // keeps its dot segments (RFC 3986 would remove them).
        {"index.html", "c", "./c"},
        {"x:index.html", "c", "x:./c"},
        {"a/b", "../c", "a/../c"},
        {"a/b", "/../c", "/c"}, // an absolute reference path still loses them
    };
    for (const TResolveWithBaseCase& c : cases) {
        // Both texts go into the trace, since the same reference, such as "c", occurs with several
        // bases.
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        EXPECT_EQ(TovikResolveUrl(TTovikUrl::Create(c.base), TTovikUrl::Create(c.reference)).Url, c.expected);
    }
}

TEST(TovikResolveUrl, ResultCarriesItsParts) {
    // The parts must agree with the new text, because a resolved URL may itself serve as the next
    // base. Here the reference's query "k" replaces "q", and its fragment comes along.
    const TTovikUrl url = TovikResolveUrl(TTovikUrl::Create("x://h/a/b?q"), TTovikUrl::Create("../c?k#f"));
    EXPECT_EQ(url.Scheme, "x");
    EXPECT_EQ(url.Authority, "h");
    EXPECT_EQ(url.Path, "/c");
    EXPECT_EQ(url.Query, "k");
    EXPECT_EQ(url.Fragment, "f");
}

TEST(RemoveDotSegments, RemovesDotsFromAbsolutePaths) {
    // A ".." removes the segment before it, and at the root it removes nothing: "/a/b/../../.."
    // loses b, then a, and ends as "/". A trailing "." or ".." leaves a closing "/", so the result
    // still names a directory. Empty segments stay, as in "/a//b", and names that merely begin
    // with dots are ordinary.
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a/"},
        {"/../a", "/a"},
        {"/a//b", "/a//b"},
        {"/a/b/", "/a/b/"},
        {"/a/./b/.", "/a/b/"},
        {"/.", "/"},
        {"/..", "/"},
        {"/", "/"},
        {"/a/.b/..c", "/a/.b/..c"},
        {"/a/b/../../..", "/"},
        {"a/../b", "a/../b"}, // relative: returned as it is
        {"", ""},
    };
    for (const auto& [path, expected] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(RemoveDotSegments(path), expected);
    }
}

TEST(TTovikUrl, DecodesPercentAndPlus) {
    // The expected side is a std::string because "%00" decodes to a zero byte, where a C string
    // would end; the explicit length 2 keeps the "x" after it. After a malformed escape only the
    // "%" is copied and reading goes on right behind it, so "%%41" gives "%A". Hex digits may be
    // lower case.
    const std::pair<const char*, std::string> cases[] = {
        {"%41%42+c", "AB c"},
        {"%4", "%4"},
        {"%zz", "%zz"},
        {"%4g%41", "%4gA"},
        {"a%", "a%"},
        {"%e2%82%ac", "\xE2\x82\xAC"},
        {"%00x", std::string("\0x", 2)},
        {"%%41", "%A"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TTovikUrl::Decode(text), expected);
    }
}

TEST(TovikUrlPath, DirectoryAppendAndResolve) {
    // The directory is everything up to and including the last "/", so a path that already ends in
    // one comes back whole.
    EXPECT_EQ(TovikUrlPathDirectoryName("/a/b.css"), "/a/");
    EXPECT_EQ(TovikUrlPathDirectoryName("/a/"), "/a/");
    // With no "/" the directory is "."; appending "c" to that gives "./c", the form the resolving
    // test expects for the base "index.html".
    EXPECT_EQ(TovikUrlPathDirectoryName("b.css"), ".");
    // Appending adds a "/" only where the left side does not end in one, and an empty side leaves
    // the other unchanged.
    EXPECT_EQ(TovikUrlPathAppend("/a", "b"), "/a/b");
    EXPECT_EQ(TovikUrlPathAppend("/a/", "b"), "/a/b");
    EXPECT_EQ(TovikUrlPathAppend("", "b"), "b");
    EXPECT_EQ(TovikUrlPathAppend("/a", ""), "/a");
    // The reference joins the directory "/a/", not "/a/b" itself; an absolute second path, as on
    // the next line, wins outright.
    EXPECT_EQ(TovikUrlPathResolve("/a/b", "c"), "/a/c");
    EXPECT_EQ(TovikUrlPathResolve("/a/b", "/c"), "/c");
    EXPECT_TRUE(TovikIsUrlPathAbsolute("/"));
    EXPECT_FALSE(TovikIsUrlPathAbsolute("a/"));
    // "+" has to pass for the scheme "1a+b-c.d" in the splitting test to be recognised.
    EXPECT_TRUE(IsUrlSchemeCodePoint('+'));
    EXPECT_FALSE(IsUrlSchemeCodePoint('_'));
}

} // namespace
