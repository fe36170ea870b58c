#include "GUI.BrowserFrame.h"

#include "GUI.Common.h"
#include "GUI.HtmlText.h"
#include "GUI.Lang.h"
#include "GUI.SharedStyle.h"

#include <algorithm>
#include <limits>

TStatusLine RedirectionLine(const TCacheStatus& status) {
    if (!InRedirectedStates(status.State))
        return {};
    return {FormatHtml(Lang().GetItemName(RedirectionPattern(status)), {status.Target}),
            status.State == csLinked ? "linked" : "dangling"};
}

std::string SizeLine(uint64_t size, uint64_t files) {
    if (size == 0 || files == 0)
        return {};
    const auto count = static_cast<int64_t>(std::min<uint64_t>(files, std::numeric_limits<int64_t>::max()));
    return HtmlText(FormatSize(size)) + "&emsp;" +
           HtmlText(Lang().PluralFmt("%.0n file", "%.0n files", count, {static_cast<double>(files)}));
}

std::string StatusBody(const std::string& html, const std::string& cssClass) {
    return "<div class=\"status " + cssClass + "\">" + html + "</div>";
}

std::string StatusCss() {
    return BaseCss() + ".status{font-weight:bold;overflow-wrap:anywhere}.linked{color:var(--accent)}"
                       ".dangling{color:var(--red)}";
}
