/*
 * Compares two shared style sheets with their expected raw text: one defines colours as CSS custom
 * properties for a light and a dark scheme, the other holds the rules that use them through var().
 * Reordering declarations or changing their spacing can fail these tests even where a browser
 * would render the same page.
 */
#include "GUI.SharedStyle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GuiSharedStyle, TokenSheetHasALightAndADarkBlock) {
    const std::string& css = TokenCss();
    const std::string dark = "@media (prefers-color-scheme: dark){";
    ASSERT_TRUE(css.starts_with("html{--accent:#4f8a00;--system-accent:#0078d4;--link:#0070a8;"));
    const size_t media = css.find(dark);
    // Stops the test on failure, because media serves as an offset into the sheet below.
    ASSERT_NE(media, std::string::npos);
    EXPECT_TRUE(css.substr(0, media).ends_with("--bad-bg:#fceeec;--bad-bd:#efbbb4;}"));
    EXPECT_TRUE(css.substr(media + dark.size()).starts_with("html{--accent:#8cc63f;--system-accent:#0078d4;"));
    EXPECT_TRUE(css.ends_with("--bad-bg:#382a2a;--bad-bd:#a85550;}}"));
    EXPECT_NE(css.find("--pill:#ffffff;"), std::string::npos);
    EXPECT_NE(css.find("--red:#f2705f;"), std::string::npos);
    EXPECT_EQ(&TokenCss(), &css); // made once
}

TEST(GuiSharedStyle, BaseSheetRulesStandInOrder) {
    const std::string& css = BaseCss();
    EXPECT_TRUE(css.starts_with("body{margin:0}a{color:var(--link);text-decoration:none}a:hover{"));
    EXPECT_NE(css.find(".note{margin-top:14px;padding:10px 14px;border:1px solid;border-radius:8px;"
                       "color:var(--note-ink)}.plain{"),
              std::string::npos);
    EXPECT_TRUE(css.ends_with(".bar.orange div{background:var(--orange)}"
                              "code{font-family:Consolas,Menlo,\"DejaVu Sans Mono\",\"Liberation Mono\",monospace}"));
}

} // namespace
