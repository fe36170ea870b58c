/*
 * Runs small CSS texts through the stylesheet parser and compares what the sheet then holds:
 * selectors with their order numbers, declaration blocks, media lists, font faces and lookup
 * buckets. Parse fills a sheet, and Selectors and Bucket turn the result into one string for a
 * case to compare. The order of calls matters: an importer or font-face list has to be attached
 * before parsing, because rules are acted on as they are read. Likewise IsUsed reports the outcome
 * of ApplyMediaFeatures, and the candidate lookups return null until SortSelectors has run.
 */
#include "Tovik.Stylesheet.h"

#include "CssSelectorDump.h"
#include "Tovik.StringId.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Init has to come first, or it could overwrite the values set after it. Cases that depend on the
// (color) query set Color on the result themselves.
TTovikMediaFeatures Screen(float width) {
    TTovikMediaFeatures features;
    features.Init();
    features.MediaType = kMediaTypeScreen;
    features.Width = width;
    features.Height = 600;
    return features;
}

// Adds to whatever the sheet already holds, so a second call on the same sheet continues its order
// numbers and its import count. The media text plays the part of a media attribute around the
// whole sheet, and ownership of its list-list passes to the sheet.
void Parse(TTovikStylesheet& sheet, std::string_view css, std::string_view media = {},
           TTovikDocumentMode mode = tdmNoQuirks) {
    // Stays null when there is no media text, which is why a rule outside every @media block then
    // has a null MediaList instead of an empty list-list.
    std::unique_ptr<TTovikMediaQueryListList> lists;
    if (!media.empty()) {
        lists = std::make_unique<TTovikMediaQueryListList>();
        lists->Add(TTovikMediaQueryList::ParseFromString(media));
    }
    sheet.ParseCssStylesheet(css, "https://example.com/css/", mode, std::move(lists), true);
}

// The sheet's selectors in their current order, each with its Order: "a@0, b@1".
std::string Selectors(const TTovikStylesheet& sheet) {
    std::string out;
    for (const auto& selector : sheet.Selectors)
        out += (out.empty() ? "" : ", ") + TovikSelectorDump(*selector) + "@" + std::to_string(selector->Order);
    return out;
}

// Takes a fresh sheet, so orders start at 0. Neither an importer nor a font-face list is attached,
// so @import and @font-face rules leave no trace in the result.
std::string SelectorsOf(std::string_view css) {
    TTovikStylesheet sheet;
    Parse(sheet, css);
    return Selectors(sheet);
}

// Serves the sheets of a map to @import rules, each with its own URL as its base URL, and keeps the
// URL and the base URL of every request.
struct TSheetServer {
    // The transparent comparator std::less<> lets find take the string_view directly, without
    // building a std::string first.
    std::map<std::string, std::string, std::less<>> Sheets;
    std::vector<std::pair<std::string, std::string>> Requests;

    // The callback captures this, so the server has to outlive every parse of the sheet it is
    // attached to.
    void Attach(TTovikStylesheet& sheet) {
        sheet.Import = [this](std::string& text, std::string_view url, std::string& baseUrl) {
            // baseUrl is both input and output: on entry it is the base of the sheet that holds
            // the rule, on return that of the imported sheet. The request must be recorded before
            // the assignment below replaces it.
            Requests.emplace_back(url, baseUrl);
            const auto found = Sheets.find(url);
            // An unknown URL yields an empty text, which counts as an import that brings nothing.
            text = found == Sheets.end() ? "" : found->second;
            baseUrl = url;
        };
    }
};

// A null bucket gives "null" and an empty one "", so a test can tell a key without a bucket from a
// bucket without selectors.
std::string Bucket(const TTovikCssSelectorArray* bucket) {
    if (!bucket)
        return "null";
    std::string out;
    for (const TTovikCssSelector* selector : *bucket)
        out += (out.empty() ? "" : ", ") + TovikSelectorDump(*selector);
    return out;
}

TEST(TovikStylesheet, RulesGetConsecutiveOrdersAndShareTheirBlock) {
    TTovikStylesheet sheet;
    Parse(sheet, "a { color: red } b, c! { color: blue } h1, H2 { margin: 0; list-style-image: url(i.png) }");
    // One bad selector discards its whole list, so b is dropped along with c! and neither uses up
    // an order: h1 follows a directly with 1.
    EXPECT_EQ(Selectors(sheet), "a@0, h1@1, h2@2");
    ASSERT_EQ(sheet.Styles.size(), 2u); // the invalid rule keeps no block
    EXPECT_EQ(sheet.Selectors[0]->Style, sheet.Styles[0].get());
    EXPECT_EQ(sheet.Selectors[1]->Style, sheet.Styles[1].get());
    EXPECT_EQ(sheet.Selectors[2]->Style, sheet.Styles[1].get());
    EXPECT_EQ(sheet.Selectors[1]->MediaList, nullptr);
    EXPECT_EQ(sheet.Selectors[1]->Specificity.D, 1);
    const TTovikStyle& block = *sheet.Styles[1];
    EXPECT_EQ(block.GetProperty(tsid_margin_left).Kind, pkLength);
    EXPECT_EQ(block.GetProperty(tsid_list_style_image_baseurl).StrVal, "https://example.com/css/");
    EXPECT_EQ(sheet.Styles[0]->GetProperty(tsid_color).Kind, pkColor);

    // Orders go on across the texts parsed into one sheet.
    Parse(sheet, "p {}");
    EXPECT_EQ(sheet.Selectors.back()->Order, 3);
    EXPECT_EQ(sheet.NextOrder, 4);
}

TEST(TovikStylesheet, TopLevelTextSkipsCommentMarkers) {
    TTovikStylesheet sheet;
    Parse(sheet, "<!-- p { color: red } -->");
    EXPECT_EQ(Selectors(sheet), "p@0");
    // Inside a block the markers start a rule like any other token, which fails as a selector.
    EXPECT_EQ(SelectorsOf("@media all { <!-- p {} }"), "");
}

TEST(TovikStylesheet, QuirksModeReachesNestedRules) {
    TTovikStylesheet sheet;
    // Quirks mode folds class names to lower case. Were the mode lost on the way into the block,
    // the dump would show .Foo.
    Parse(sheet, "@media all { .Foo {} }", {}, tdmQuirks);
    EXPECT_EQ(Selectors(sheet), ".foo@0");
}

TEST(TovikStylesheet, NestedMediaBlocksStackTheirLists) {
    TTovikStylesheet sheet;
    // "@media print;" has no block and leaves no list behind. The counts below therefore stay at
    // three, and r falls under the media attribute alone.
    Parse(sheet, "@media screen { @media (min-width: 500px) { p { } } q {} } @media print; r {}", "(color)");
    EXPECT_EQ(Selectors(sheet), "p@0, q@1, r@2");
    // The media attribute's list-list and one per @media block; the sheet owns every query list.
    ASSERT_EQ(sheet.MediaListLists.size(), 3u);
    ASSERT_EQ(sheet.MediaLists.size(), 3u);
    const TTovikMediaQueryListList* p = sheet.Selectors[0]->MediaList;
    const TTovikMediaQueryListList* q = sheet.Selectors[1]->MediaList;
    const TTovikMediaQueryListList* r = sheet.Selectors[2]->MediaList;
    ASSERT_TRUE(p && q && r);
    EXPECT_EQ(r, sheet.MediaListLists[0].get());
    EXPECT_EQ(q, sheet.MediaListLists[1].get());
    EXPECT_EQ(p, sheet.MediaListLists[2].get());
    // Outermost first: the media attribute, screen, then min-width.
    const std::vector<TTovikMediaQueryList*> expected = {sheet.MediaLists[0].get(), sheet.MediaLists[1].get(),
                                                         sheet.MediaLists[2].get()};
    EXPECT_EQ(p->Lists(), expected);
    EXPECT_EQ(q->Lists().size(), 2u);

    TTovikMediaFeatures features = Screen(400);
    features.Color = 8;
    sheet.ApplyMediaFeatures(features);
    // A list-list applies only if all its lists match. At width 400 the color and screen lists
    // hold but min-width: 500px does not, so p is out while q and r stay in.
    EXPECT_FALSE(p->IsUsed());
    EXPECT_TRUE(q->IsUsed());
    EXPECT_TRUE(r->IsUsed());
    features.Width = 800;
    sheet.ApplyMediaFeatures(features);
    EXPECT_TRUE(p->IsUsed());
    features.Color = 0; // the media attribute fails: nothing applies
    sheet.ApplyMediaFeatures(features);
    EXPECT_FALSE(p->IsUsed() || q->IsUsed() || r->IsUsed());
}

TEST(TovikStylesheet, MalformedMediaKeepsRulesThatNeverApply) {
    TTovikStylesheet sheet;
    // Width 800 would satisfy a well-formed "<= 800px", and screen matches too, so a false result
    // can only come from the malformed syntax. Both queries must fail, because one match in a
    // comma-separated list is enough.
    Parse(sheet, "@media (width < = 800px), screen and { p {} }");
    ASSERT_EQ(Selectors(sheet), "p@0");
    sheet.ApplyMediaFeatures(Screen(800));
    EXPECT_FALSE(sheet.Selectors[0]->MediaList->IsUsed());
}

// Unlike @media, whose rules are kept and switched on and off later, a false @supports condition
// leaves no selector in the sheet at all.
TEST(TovikStylesheet, SupportsDecidesOnceWhetherItsRulesCount) {
    struct TCase {
        const char* condition;
        bool kept;
    };
    // Operators may not be mixed at one level without parentheses. "(color: red) and (color: red)
    // or (color: red)" is rejected although each operand is true, while the parenthesized
    // combination further down is accepted. A known property with a var() value counts as
    // supported, since its final value is not known yet.
    const TCase cases[] = {
        {"(display: grid)", true},
        {"(display: nonsense)", false},
        {"(DISPLAY : Block)", true},
        // Every property that the dispatch reads counts, wherever its name lies among the known names.
        {"(aspect-ratio: 1)", true},
        {"(aspect-ratio: 16 / 9)", true},
        {"(aspect-ratio: auto)", false},
        {"(word-wrap: break-word)", true},
        {"(-webkit-user-select: none)", true},
        {"(--brand: #123)", true},
        {"(color: var(--brand))", true},
        // A name the dispatch does not read is unsupported, whatever it would store.
        {"(foo: bar)", false},
        {"(foo: var(--x))", false},
        {"(foo: inherit)", false},
        {"(background-image-baseurl: x)", false},
        {"(hover: hover)", false},
        {"not (foo: bar)", true},
        {"not (color: red)", false},
        {"not (color: red) and (color: red)", false},
        {"(color: red) and (foo: bar)", false},
        {"(color: red) or (foo: bar)", true},
        {"(color: red) and (color: red) and (color: red)", true},
        {"(color: red) and (color: red) or (color: red)", false},
        {"(color: red) (color: red)", false},
        {"(color: red) and", false},
        {"((color: red))", true},
        {"((color: red) or (foo: bar)) and (not (foo: bar))", true},
        {"selector(a > b)", true},
        {"selector(a, :foo)", false},
        {"not selector(:foo)", true},
        {"foo(x)", false},
        {"[color: red]", false},
        {"()", false},
        {"", false},
        {"color: red", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.condition);
        EXPECT_EQ(SelectorsOf("@supports " + std::string(c.condition) + " { p { } }"), c.kept ? "p@0" : "");
    }
}

TEST(TovikStylesheet, SupportsNestingIsBounded) {
    const auto nested = [](int depth) {
        // The innermost pair encloses the declaration and the others are grouping, so depth 40
        // means 39 groups around one test. A condition beyond the bound counts as false and its
        // rules are dropped.
        return "@supports " + std::string(depth, '(') + "color: red" + std::string(depth, ')') + " { p {} }";
    };
    EXPECT_EQ(SelectorsOf(nested(40)), "p@0");
    EXPECT_EQ(SelectorsOf(nested(300)), "");
}

TEST(TovikStylesheet, LayersAreFlattenedAndOtherAtRulesIgnored) {
    struct TCase {
        const char* css;
        const char* selectors;
    };
    // The blocks of ignored at-rules are skipped whole. Otherwise "from", "to" or the p inside
    // "@page :first" would turn up as selectors.
    const TCase cases[] = {
        {"@layer base { p { } } q {}", "p@0, q@1"},
        {"@layer a, b; p {}", "p@0"},
        {"@LAYER x { @layer y { p {} } }", "p@0"},
        {"@charset \"utf-8\"; p {}", "p@0"},
        {"@import url(x.css); @import \"y.css\" { p {} }", ""},
        {"@keyframes k { from { } to { } }", ""},
        {"@page { margin: 0 } @page :first { p { } }", ""},
        {"@font-face { font-family: X; src: url(x.woff) }", ""},
        {"@media print { @supports (color: red) { @layer { p {} } } }", "p@0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.css);
        EXPECT_EQ(SelectorsOf(c.css), c.selectors);
    }
}

TEST(TovikStylesheet, ImportedRulesStandInPlaceOfTheirRule) {
    TSheetServer server;
    server.Sheets = {{"a.css", "a {}"}, {"b.css", "b {}"}, {"ab.css", "@import 'a.css'; ab {}"}};
    struct TCase {
        const char* css;
        const char* selectors;
    };
    // An imported sheet is parsed at the point of its rule, before the text after it. So ab.css,
    // which itself imports a.css, gives a@0 and ab@1, and the importing sheet's p comes last.
    const TCase cases[] = {
        {"@import \"a.css\"; p {}", "a@0, p@1"},
        {"@IMPORT url(a.css); @import url(\"b.css\") ; p {}", "a@0, b@1, p@2"},
        {"@import 'ab.css'; @import 'b.css'; p {}", "a@0, ab@1, b@2, p@3"},
        // Only @charset and @layer statements may come first; a rule that fails, an @import that
        // brings nothing and an unknown at-rule do not count.
        {"@charset \"utf-8\"; @layer x, y; @import \"a.css\"; p {}", "a@0, p@1"},
        {"b! {} @import \"missing.css\"; @import \"a.css\";", "a@0"},
        {"p {} @import \"a.css\";", "p@0"},
        {"@layer x { } @import \"a.css\";", ""},
        {"@media print {} @import \"a.css\";", ""},
        {"@media all { @import \"a.css\"; } @supports (color: red) { @import \"b.css\"; }", ""},
        {"@import \"a.css\" { p {} } @import \"b.css\";", "b@0"},
        // Layers are flattened; supports() decides once.
        {"@import \"a.css\" layer; @import \"b.css\" layer(base) supports(display: grid);", "a@0, b@1"},
        {"@import \"a.css\" supports(foo: bar); @import \"b.css\" supports(not (foo: bar));", "b@0"},
        {"@import \"\"; @import url(); @import 12px; @import; p {}", "p@0"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.css);
        // A new sheet per case restarts the orders at 0 and keeps the imports of one case from
        // counting against the bounds of the next.
        TTovikStylesheet sheet;
        server.Attach(sheet);
        Parse(sheet, c.css);
        EXPECT_EQ(Selectors(sheet), c.selectors);
    }
    // Without an importer attached, @import rules are ignored.
    EXPECT_EQ(SelectorsOf("@import \"a.css\"; p {}"), "p@0");
}

TEST(TovikStylesheet, ImportedRulesApplyUnderTheRulesMediaAndBase) {
    TSheetServer server;
    server.Sheets = {{"a.css", "a {}"},
                     {"sub/c.css", "@import 'd.css' print; c { list-style-image: url(i.png) }"},
                     {"d.css", "d {}"}};
    TTovikStylesheet sheet;
    server.Attach(sheet);
    Parse(sheet, "@import 'a.css' (min-width: 500px); @import 'sub/c.css'; p {}", "(color)");
    ASSERT_EQ(Selectors(sheet), "a@0, d@1, c@2, p@3");
    // Each sheet's base URL goes to the importer with the rules it holds.
    const std::vector<std::pair<std::string, std::string>> requests = {
        {"a.css", "https://example.com/css/"}, {"sub/c.css", "https://example.com/css/"}, {"d.css", "sub/c.css"}};
    EXPECT_EQ(server.Requests, requests);
    // Styles follow the same order as the selectors here, so index 2 is the block of c. Its
    // url(i.png) keeps the base of the imported sheet, not that of the sheet importing it.
    EXPECT_EQ(sheet.Styles[2]->GetProperty(tsid_list_style_image_baseurl).StrVal, "sub/c.css");
    // The media attribute's list-list, then one that adds each media query list of a rule.
    const TTovikMediaQueryListList* attribute = sheet.MediaListLists[0].get();
    const TTovikMediaQueryListList* a = sheet.Selectors[0]->MediaList;
    const TTovikMediaQueryListList* d = sheet.Selectors[1]->MediaList;
    // An @import without a media query reuses the surrounding list-list instead of making a new
    // one, so c and p share one pointer.
    EXPECT_EQ(sheet.Selectors[2]->MediaList, attribute);
    EXPECT_EQ(sheet.Selectors[3]->MediaList, attribute);
    ASSERT_TRUE(a && d);
    EXPECT_EQ(a->Lists().size(), 2u);
    EXPECT_EQ(d->Lists().size(), 2u);
    TTovikMediaFeatures features = Screen(800);
    features.Color = 8;
    sheet.ApplyMediaFeatures(features);
    EXPECT_TRUE(a->IsUsed());
    // The list for d holds (color) and print. Color 8 satisfies the first, but the medium is
    // screen, so d stays out at any width.
    EXPECT_FALSE(d->IsUsed());
    features.Width = 400;
    sheet.ApplyMediaFeatures(features);
    EXPECT_FALSE(a->IsUsed());
}

TEST(TovikStylesheet, ImportCyclesEndAtTheSheetThatIsBeingImported) {
    TSheetServer server;
    server.Sheets = {{"self.css", "@import 'self.css'; self {}"},
                     {"ping.css", "@import 'pong.css'; ping {}"},
                     {"pong.css", "@import 'ping.css'; pong {}"}};
    TTovikStylesheet sheet;
    server.Attach(sheet);
    Parse(sheet, "@import 'self.css'; @import 'ping.css'; p {}");
    // pong precedes ping because the import at the top of ping.css is taken in before ping's own
    // rule. A refused import does not end the sheet that holds it: the rest of pong.css is still
    // parsed.
    EXPECT_EQ(Selectors(sheet), "self@0, pong@1, ping@2, p@3");
    // self.css once more, and ping.css from pong.css: each is asked for and not taken in.
    EXPECT_EQ(server.Requests.size(), 5u);
}

TEST(TovikStylesheet, ImportsAreBounded) {
    // A chain of sheets each importing the next ends at the depth bound.
    {
        TTovikStylesheet sheet;
        int imports = 0;
        sheet.Import = [&imports](std::string& text, std::string_view url, std::string& baseUrl) {
            ++imports;
            text = "@import 'next.css'; p {}";
            // The counter makes every base URL different. With a repeated one the chain would look
            // like a cycle and end before it reached the depth bound.
            baseUrl = std::string(url) + std::to_string(imports);
        };
        Parse(sheet, "@import 'next.css'; p {}");
        EXPECT_EQ(imports, kTovikMaxCssImportDepth);
        // One p for each imported sheet, plus the p of the outermost text.
        EXPECT_EQ(sheet.Selectors.size(), std::size_t(kTovikMaxCssImportDepth) + 1);
    }
    // Sheets that each import two more would ask for 2^17 sheets; the count bound stops them.
    {
        TTovikStylesheet sheet;
        int imports = 0;
        sheet.Import = [&imports](std::string& text, std::string_view, std::string& baseUrl) {
            ++imports;
            text = "@import 'a.css'; @import 'b.css';";
            baseUrl = std::to_string(imports);
        };
        Parse(sheet, "@import 'a.css'; @import 'b.css';");
        EXPECT_EQ(imports, kTovikMaxCssImports);
        // Parsing more text into the sheet imports nothing more.
        Parse(sheet, "@import 'a.css';");
        EXPECT_EQ(imports, kTovikMaxCssImports);
    }
    // Large sheets stop at the bound on the imported text.
    {
        TTovikStylesheet sheet;
        // Each sheet is 3,145,737 bytes (3 MiB of dashes and 9 other characters) but holds a
        // single selector, so the number of selectors tells how many sheets were taken in.
        const std::string large = "p {} /*" + std::string(std::size_t(3) << 20, '-') + "*/";
        sheet.Import = [&large](std::string& text, std::string_view url, std::string& baseUrl) {
            text = large;
            baseUrl = url;
        };
        std::string css;
        for (int i = 0; i < 8; ++i)
            css += "@import '" + std::to_string(i) + ".css';";
        Parse(sheet, css);
        // The division rounds down because a sheet that would cross the bound is left out
        // entirely. The eight imports ask for 25,165,896 bytes; if the bound grew to hold nine
        // sheets, the loop above would need more of them.
        EXPECT_EQ(sheet.Selectors.size(), kTovikMaxImportedCssBytes / large.size());
        EXPECT_LE(sheet.ImportedBytes, kTovikMaxImportedCssBytes);
    }
}

TEST(TovikStylesheet, FontFacesGoToTheAttachedList) {
    const std::string css = "@font-face { font-family: X; src: url(x.woff) } "
                            "@media print { @font-face { font-family: Y; src: url(y.woff) } } "
                            "@font-face { font-family: Z } @font-face;";
    TTovikFontFaceRegistry registry;
    TTovikStylesheet sheet;
    // The sheet only points to the list and does not own it, so the registry has to stay alive
    // while the sheet parses.
    sheet.FontFaces = &registry.Items;
    Parse(sheet, css);
    // The face for Y counts although it stands in a print block: faces are registered without
    // regard to the media around them.
    ASSERT_EQ(registry.Items.size(), 2u); // Z has no source
    EXPECT_EQ(registry.Items[0]->Family, "X");
    EXPECT_EQ(registry.Items[0]->BaseUrl, "https://example.com/css/");
    EXPECT_EQ(registry.Items[1]->Family, "Y");
    sheet.FontFaces = nullptr; // detached: the rules are ignored
    Parse(sheet, css);
    EXPECT_EQ(registry.Items.size(), 2u);
}

TEST(TovikStylesheet, IndexFilesEachSelectorUnderItsRightmostKey) {
    TTovikStylesheet sheet;
    // Only the rightmost compound decides the bucket, by its id first, then a class, then the tag,
    // else the universal list. So ".y#b" is filed under b although its class comes first, and "a >
    // p" under p.
    Parse(sheet, "div#main .x {} div#main {} p.x {} p {} * {} [href] {} :hover {} .x {} #a.y {} .y#b {} "
                 "p::before {} a > p {}");
    EXPECT_EQ(sheet.GetCandidatesByTag(tsid_p), nullptr); // before the index is built
    EXPECT_EQ(sheet.GetUniversalCandidates(), nullptr);
    sheet.SortSelectors();
    // Buckets keep cascade order: lower specificity first.
    EXPECT_EQ(Bucket(sheet.GetCandidatesByClass(TovikIdCS("x"))), ".x, p.x, div#main .x");
    EXPECT_EQ(Bucket(sheet.GetCandidatesById(TovikIdCS("main"))), "div#main");
    EXPECT_EQ(Bucket(sheet.GetCandidatesById(TovikIdCS("a"))), "#a.y");
    EXPECT_EQ(Bucket(sheet.GetCandidatesById(TovikIdCS("b"))), ".y#b");
    EXPECT_EQ(Bucket(sheet.GetCandidatesByClass(TovikIdCS("y"))), "null");
    EXPECT_EQ(Bucket(sheet.GetCandidatesByTag(tsid_p)), "p, p::before, a > p");
    // The last two are equal in specificity and keep their source order.
    EXPECT_EQ(Bucket(sheet.GetUniversalCandidates()), "*, [href], :hover");
    EXPECT_EQ(Bucket(sheet.GetCandidatesByTag(tsid_table)), "null");
    EXPECT_EQ(Bucket(sheet.GetCandidatesById(TovikIdCS("X"))), "null"); // ids keep their case

    // Three selectors each in the universal, tag, class and id parts make up the twelve parsed. An
    // equal sum shows that none was lost or filed twice.
    std::size_t filed = sheet.Universal.size();
    for (const TTovikSelectorIndexMap* map : {&sheet.TagIndex, &sheet.ClassIndex, &sheet.IdIndex})
        for (const auto& [key, bucket] : *map)
            filed += bucket.size();
    EXPECT_EQ(filed, sheet.Selectors.size());

    sheet.ClearIndex();
    EXPECT_EQ(sheet.GetCandidatesByTag(tsid_p), nullptr);
    EXPECT_EQ(sheet.GetUniversalCandidates(), nullptr);
}

TEST(TovikStylesheet, WouldMediaChangeComparesFreshEvaluations) {
    TTovikStylesheet plain;
    Parse(plain, "p {}");
    EXPECT_FALSE(plain.WouldMediaChange(Screen(500), Screen(700)));

    TTovikStylesheet sheet;
    Parse(sheet, "p {} @media (max-width: 600px) { q {} }");
    EXPECT_TRUE(sheet.WouldMediaChange(Screen(500), Screen(700)));
    EXPECT_TRUE(sheet.WouldMediaChange(Screen(700), Screen(500)));
    EXPECT_FALSE(sheet.WouldMediaChange(Screen(500), Screen(550)));
    // Widths 500 and 550 both match max-width: 600px, so the flag would be true here if the
    // comparison had stored its evaluations.
    EXPECT_FALSE(sheet.MediaListLists[0]->IsUsed()); // the cache is left alone
}

} // namespace
