// tovik-doc-dump [--props LIST] [--user FILE.css] [--declared] [FILE.html]
//
// Builds a document from an HTML file (standard input when none is given) with a host of fixed
// metrics (every byte of text half the font size wide, 16 px default font, an 800 x 600 screen)
// that reads linked style sheets from files beside the page, and prints its element tree: one line
// per element, indented two spaces per level, with the element's kind and the chosen computed
// values. --props takes a comma-separated list of property names (default
// display,font-size,color); --user adds a user style sheet; --declared also prints each element's
// own declaration block (what the cascade merged), indented below it.
//
//   $ echo '<p style="color:red">Hi</p>' | tovik-doc-dump --props display,color
//   html [html_tag] display=block color=#000000ff
//     head [html_tag] display=none color=#000000FF
//     body [html_tag] display=block color=#000000FF
//       p [html_tag] display=block color=#FF0000FF
//         text: "Hi" display=inline-text color=#FF0000FF
#include "FileContainer.h"
#include "StyleDump.h"
#include "ToolSupport.h"
#include "Tovik.Document.h"
#include "Tovik.HtmlTag.h"
#include "Tovik.Init.h"
#include "Tovik.Style.h"

#include <charconv>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The item of a ";"-separated keyword list at index, or the index itself when the list is shorter.
std::string Keyword(std::string_view list, int index) {
    for (int i = 0; i < index; ++i) {
        const std::size_t semicolon = list.find(';');
        if (semicolon == std::string_view::npos)
            return std::to_string(index);
        list.remove_prefix(semicolon + 1);
    }
    return std::string(list.substr(0, list.find(';')));
}

std::string Pixels(float value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr) + "px";
}

std::string Color(const TTovikWebColor& color) {
    return TovikStyleDumpColor(color);
}

std::string Length(const TTovikCssLength& length) {
    return TovikStyleDumpLength(length);
}

using TReader = std::function<std::string(const TTovikCssProperties&)>;

struct TProperty {
    std::string_view Name;
    TReader Read;
};

// The computed values the tool can print.
const std::vector<TProperty>& Properties() {
    using C = const TTovikCssProperties&;
    static const std::vector<TProperty> properties = {
        {"display", [](C c) { return Keyword(kTovikDisplayKeywords, c.Display); }},
        {"position", [](C c) { return Keyword(kTovikPositioningKeywords, c.Position); }},
        {"float", [](C c) { return Keyword(kTovikFloatKeywords, c.Float); }},
        {"clear", [](C c) { return Keyword(kTovikClearKeywords, c.Clear); }},
        {"visibility", [](C c) { return Keyword(kTovikVisibilityKeywords, c.Visibility); }},
        {"overflow", [](C c) { return Keyword(kTovikOverflowKeywords, c.Overflow); }},
        {"white-space", [](C c) { return Keyword(kTovikWhiteSpaceKeywords, c.WhiteSpace); }},
        {"text-align", [](C c) { return Keyword(kTovikTextAlignKeywords, c.TextAlign); }},
        {"text-transform", [](C c) { return Keyword(kTovikTextTransformKeywords, c.TextTransform); }},
        {"vertical-align", [](C c) { return Keyword(kTovikVerticalAlignKeywords, c.VerticalAlign); }},
        {"list-style-type", [](C c) { return Keyword(kTovikListStyleTypeKeywords, c.ListStyleType); }},
        {"font-style", [](C c) { return Keyword(kTovikFontStyleKeywords, c.FontStyle); }},
        {"font-size", [](C c) { return Pixels(c.FontSize.Val()); }},
        {"font-weight", [](C c) { return Length(c.FontWeight); }},
        {"font-family", [](C c) { return c.FontFamily; }},
        {"line-height", [](C c) { return Pixels(c.LineHeightPx); }},
        {"color", [](C c) { return Color(c.Color); }},
        {"background-color",
         [](C c) { return c.Background != nullptr ? Color(c.Background->BackgroundColor) : std::string("none"); }},
        {"text-decoration-line", [](C c) { return std::to_string(c.TextDecorationLine); }},
        {"width", [](C c) { return Length(c.Width); }},
        {"height", [](C c) { return Length(c.Height); }},
        {"margin-top", [](C c) { return Length(c.Margins.Top); }},
        {"margin-right", [](C c) { return Length(c.Margins.Right); }},
        {"margin-bottom", [](C c) { return Length(c.Margins.Bottom); }},
        {"margin-left", [](C c) { return Length(c.Margins.Left); }},
        {"padding-top", [](C c) { return Length(c.Paddings.Top); }},
        {"padding-right", [](C c) { return Length(c.Paddings.Right); }},
        {"padding-bottom", [](C c) { return Length(c.Paddings.Bottom); }},
        {"padding-left", [](C c) { return Length(c.Paddings.Left); }},
        {"content", [](C c) { return "\"" + c.Rare().Content + "\""; }},
    };
    return properties;
}

void Print(const TTovikElement& element, int depth, const std::vector<const TProperty*>& properties, bool declared,
           std::string& out) {
    const std::string indent(std::size_t(depth) * 2, ' ');
    out += indent + element.DumpGetName();
    for (const TProperty* property : properties)
        out += " " + std::string(property->Name) + "=" + property->Read(element.Css());
    out += '\n';
    if (declared)
        if (const auto* tag = dynamic_cast<const TTovikHtmlTag*>(&element)) {
            const std::string block = TovikStyleDump(tag->OwnStyle, "\n" + indent + "  | ");
            if (!block.empty())
                out += indent + "  | " + block + '\n';
        }
    for (const TTovikElement* child : element.Children())
        Print(*child, depth + 1, properties, declared, out);
}

int Usage(FILE* to) {
    std::fputs("usage: tovik-doc-dump [--props LIST] [--user FILE.css] [--declared] [FILE.html]\n", to);
    return to == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string propertyList = "display,font-size,color";
    const char* userPath = nullptr;
    const char* htmlPath = nullptr;
    bool declared = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--props" && i + 1 < argc)
            propertyList = argv[++i];
        else if (argument == "--user" && i + 1 < argc)
            userPath = argv[++i];
        else if (argument == "--declared")
            declared = true;
        else if (argument == "--help" || argument == "-h")
            return Usage(stdout);
        else if (argument.starts_with("-") || htmlPath != nullptr)
            return Usage(stderr);
        else
            htmlPath = argv[i];
    }

    std::vector<const TProperty*> properties;
    for (std::string_view rest = propertyList; !rest.empty();) {
        const std::string_view name = rest.substr(0, rest.find(','));
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
        if (name.empty())
            continue;
        const TProperty* found = nullptr;
        for (const TProperty& property : Properties())
            if (property.Name == name)
                found = &property;
        if (found == nullptr) {
            std::fprintf(stderr, "tovik-doc-dump: unknown property %.*s\n", static_cast<int>(name.size()), name.data());
            return 2;
        }
        properties.push_back(found);
    }

    std::string html;
    std::string user;
    if (htmlPath != nullptr ? !ReadFile(htmlPath, html) : !ReadAll(std::cin, html)) {
        std::fprintf(stderr, "tovik-doc-dump: cannot read %s\n", htmlPath != nullptr ? htmlPath : "standard input");
        return 1;
    }
    if (userPath != nullptr && !ReadFile(userPath, user)) {
        std::fprintf(stderr, "tovik-doc-dump: cannot read %s\n", userPath);
        return 1;
    }

    TovikInitialize();
    std::string out;
    // A page too large to build (ETovikPageTooLarge) or memory running out is said, not aborted on.
    try {
        TFileContainer container(htmlPath != nullptr ? std::filesystem::path(htmlPath).parent_path()
                                                     : std::filesystem::current_path());
        const std::unique_ptr<TTovikDocument> document = TTovikDocument::CreateFromString(html, &container, "", user);
        if (document->RootElement != nullptr)
            Print(*document->RootElement, 0, properties, declared, out);
    } catch (const std::exception& error) {
        TovikFinalize();
        std::fprintf(stderr, "tovik-doc-dump: cannot build %s: %s\n", htmlPath != nullptr ? htmlPath : "standard input",
                     error.what());
        return 1;
    }
    TovikFinalize();
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
