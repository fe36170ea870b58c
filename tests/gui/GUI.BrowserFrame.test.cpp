#include "GUI.BrowserFrame.h"

#include "GUI.Lang.h"
#include "GUI.SharedStyle.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The translator in a language, and the number settings of a locale, for one test.
class GuiStatusLines : public ::testing::Test {
protected:
    void SetUp() override {
        InitializeLang();
        m_saved = DefaultFormatSettings();
    }
    void TearDown() override {
        DefaultFormatSettings() = m_saved;
        FinalizeLang();
    }
    void Use(const char* language, const char* decimal, const char* thousands) {
        Lang().SetCurrLang(language);
        DefaultFormatSettings().DecimalSeparator = decimal;
        DefaultFormatSettings().ThousandSeparator = thousands;
    }

private:
    TFormatSettings m_saved;
};

const std::string kReplacement = "\xEF\xBF\xBD";

TEST_F(GuiStatusLines, EachStateHasItsLine) {
    Use("English", ".", ",");
    const std::string odd = "/tmp/a&<>\"  b\x1B\xE9";
    const struct {
        TCacheState State;
        std::string Target;
        std::string Html;
        const char* Class;
    } cases[] = {
        {csAbsent, "", "", ""},
        {csFolder, "", "", ""},
        {csLinked, odd, "Redirected to <b>/tmp/a&amp;&lt;&gt;&quot; &nbsp;b" + kReplacement + kReplacement + "</b>",
         "linked"},
        {csLinkDangling, "/gone", "Redirected to <b>/gone</b> (target folder is missing!)", "dangling"},
        {csLinkDangling, "", "Redirected, but the target cannot be read", "dangling"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Html);
        const TStatusLine line = RedirectionLine({c.State, "/cache", c.Target});
        EXPECT_EQ(line.Html, c.Html);
        EXPECT_EQ(line.CssClass, c.Class);
    }
}

TEST_F(GuiStatusLines, TheSizeLineCountsFilesInTheUsersLanguage) {
    const struct {
        const char* Language;
        const char* Decimal;
        const char* Thousands;
        uint64_t Size, Files;
        std::string Expected;
    } cases[] = {
        {"English", ".", ",", 0, 0, ""},   // an empty folder shows nothing
        {"English", ".", ",", 0, 3, ""},   // three empty files
        {"English", ".", ",", 512, 0, ""}, // a size without files cannot be shown either
        {"English", ".", ",", 1536, 1, "1.50 KB&emsp;1 file"},
        {"English", ".", ",", 2048, 2, "2.00 KB&emsp;2 files"},
        {"English", ".", ",", 5u << 20, 1234567, "5.00 MB&emsp;1,234,567 files"},
        {"German", ",", ".", 1536, 1, "1,50 KB&emsp;1 Datei"},
        {"German", ",", ".", 1536, 1234, "1,50 KB&emsp;1.234 Dateien"},
        {"Russian", ",", "\xC2\xA0", 100, 3,
         "100 \xD0\xB1\xD0\xB0\xD0\xB9\xD1\x82&emsp;3 \xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB\xD0\xB0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        Use(c.Language, c.Decimal, c.Thousands);
        EXPECT_EQ(SizeLine(c.Size, c.Files), c.Expected);
    }
}

TEST_F(GuiStatusLines, TheStatusDocumentCarriesTheLineAndItsClasses) {
    EXPECT_EQ(StatusBody("x &amp; y", "linked"), "<div class=\"status linked\">x &amp; y</div>");
    EXPECT_EQ(StatusBody("1 file", ""), "<div class=\"status \">1 file</div>");
    const std::string css = StatusCss();
    EXPECT_EQ(css.find(BaseCss()), 0u);
    EXPECT_NE(css.find(".dangling{color:var(--red)}"), std::string::npos);
    EXPECT_NE(css.find(".linked{color:var(--accent)}"), std::string::npos);
}

} // namespace
