/*
 * Pins down how plain text becomes HTML for the view: escaping, replacement of bytes it cannot
 * show, kept spacing, emphasised format arguments and break points in paths. Most tests run a
 * table of inputs through one function and compare the exact markup. The last one sends a hostile
 * folder name through the whole chain and checks that the result is still valid UTF-8 text.
 */
#include "GUI.HtmlText.h"

#include "Tovik.Types.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

struct TTextCase {
    std::string Input;
    std::string Expected;
};

// U+FFFD, the Unicode replacement character, in UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(GuiHtmlText, EscapesMarkupAndReplacesWhatTheViewRefuses) {
    // Each refused control character, NUL included, gives one replacement, while the whitespace
    // controls pass unchanged. A sequence cut short gives a single replacement for its two bytes.
    const TTextCase cases[] = {
        {"a < b & \"c\" > d", "a &lt; b &amp; &quot;c&quot; &gt; d"},
        {"&amp;", "&amp;amp;"},
        {"it's", "it's"},
        {"x\x1By", "x" + kReplacement + "y"},
        {"\x01\x08\x0E\x1F"s + '\0', kReplacement + kReplacement + kReplacement + kReplacement + kReplacement},
        {"\t\n\v\f\r", "\t\n\v\f\r"},
        {"caf\xE9", "caf" + kReplacement},                // Latin-1
        {"\xE2\x82", kReplacement},                       // a sequence cut short
        {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"}, // well-formed text stays
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(HtmlText(c.Input), c.Expected);
    }
    EXPECT_EQ(DisplayText("caf\xE9 \x1B"), "caf" + kReplacement + " \x1B"); // labels keep controls
}

TEST(GuiHtmlText, PlainTextKeepsLineBreaksAndRunsOfSpaces) {
    // Runs alternate a plain space with &nbsp;, starting with the plain one, so lines can still
    // wrap. A tab counts as four spaces, and CR LF gives one break, not two.
    const TTextCase cases[] = {
        {"a  b", "a &nbsp;b"},        {"a   b", "a &nbsp; b"},
        {"a\tb", "a &nbsp; &nbsp;b"}, {"a\r\nb\rc\nd", "a<br>b<br>c<br>d"},
        {"<x>\n", "&lt;x&gt;<br>"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(PlainHtml(c.Input), c.Expected);
    }
}

TEST(GuiHtmlText, FormatHtmlEmphasisesEachArgument) {
    const TFormatSettings saved = DefaultFormatSettings();
    // The expected 1,234 depends on these separators, so they are fixed for the test and restored
    // at its end.
    DefaultFormatSettings() = TFormatSettings{".", ",", ""};
    // Surplus arguments are ignored. In "%*d|%s" the star takes 3 as the width and d takes 7,
    // giving two spaces and a 7; that padding then becomes a space and &nbsp; inside the bold
    // element.
    const struct {
        const char* Fmt;
        std::vector<TFormatArg> Args;
        const char* Expected;
    } cases[] = {
        {"Redirected to %s", {"/tmp/a&b"}, "Redirected to <b>/tmp/a&amp;b</b>"},
        {"Redirected, but the target cannot be read", {"/x"}, "Redirected, but the target cannot be read"},
        {"Cannot delete %s: %s", {"/a", "b<c"}, "Cannot delete <b>/a</b>: <b>b&lt;c</b>"},
        {"%1:s before %0:s", {"a", "b"}, "<b>b</b> before <b>a</b>"},
        {"%*d|%s", {3, 7, "x"}, "<b> &nbsp;7</b>|<b>x</b>"},
        {"100%% <%s>", {"x"}, "100% &lt;<b>x</b>&gt;"},
        {"%.0n files", {1234.0}, "<b>1,234</b> files"},
        {"two  spaces\n%s", {"a  b"}, "two &nbsp;spaces<br><b>a &nbsp;b</b>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fmt);
        EXPECT_EQ(FormatHtml(c.Fmt, c.Args), c.Expected);
    }
    // A wrong argument type, a missing argument and a specifier without its letter all throw.
    EXPECT_THROW(FormatHtml("%d", {"x"}), EConvertError);
    EXPECT_THROW(FormatHtml("%s and %s", {"x"}), EConvertError);
    EXPECT_THROW(FormatHtml("cut %5", {"x"}), EConvertError);
    DefaultFormatSettings() = saved;
}

TEST(GuiHtmlText, PathsMayBreakAfterEachSeparator) {
    const TTextCase cases[] = {
        {"/home/me/ramdisk/Telegram", "/<wbr>home/<wbr>me/<wbr>ramdisk/<wbr>Telegram"},
        {"/a&b/<c>/", "/<wbr>a&amp;b/<wbr>&lt;c&gt;/<wbr>"},
        {"/x  y", "/<wbr>x &nbsp;y"},
        {"name", "name"},
    };
    for (const TTextCase& c : cases) {
        SCOPED_TRACE(c.Input);
        EXPECT_EQ(PathHtml(c.Input), c.Expected);
    }
    // Only the arguments are paths: a "/" of the fixed text stays as it is.
    EXPECT_EQ(FormatPathHtml("and/or %s", {"/tmp/a"}), "and/or <b>/<wbr>tmp/<wbr>a</b>");
}

TEST(GuiHtmlText, AFolderNameNeverMakesTheStatusDocumentBinary) {
    // A target named with markup, two spaces, ESC and a Latin-1 letter.
    const std::string target = "/tmp/a&<>\"  b\x1B\xE9";
    const std::string html = FormatHtml("Redirected to %s", {target});
    EXPECT_EQ(html, "Redirected to <b>/tmp/a&amp;&lt;&gt;&quot; &nbsp;b" + kReplacement + kReplacement + "</b>");
    EXPECT_FALSE(TovikIsBinaryString(html));
    EXPECT_TRUE(g_utf8_validate(html.data(), static_cast<gssize>(html.size()), nullptr));
    // The address is escaped too: a raw quote in it would end the href attribute.
    EXPECT_EQ(LinkHtml("https://example.com/?a=1&b=\"2\"", "Read <this>"),
              "<a href=\"https://example.com/?a=1&amp;b=&quot;2&quot;\">Read &lt;this&gt;</a>");
}

} // namespace
