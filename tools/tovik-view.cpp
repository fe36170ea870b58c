// tovik-view FILE [--zoom Z]
//
// Shows FILE in an 800 by 600 window through the engine's HTML view, loaded as tovik-render loads
// it: an HTML page with its relative URLs resolved in the file's folder and "file:" URLs read from
// disk, or an SVG image fitted into the window. People click, select (Ctrl+C copies), scroll (wheel,
// arrow and page keys, the scroll bar's thumb) and zoom (Ctrl+wheel, Ctrl+0) in it. A link to a local
// file opens that file in the window (and jumps to its "#name"); any other link is printed on
// standard output as "link: URL". Z is the starting zoom (0.25 to 4).
// Exit status: 0 when the window is closed, 1 when FILE cannot be read, is larger than 64 MiB or
// holds binary content, or no display can be opened, 2 usage.
#include "HtmlPage.h"
#include "Tovik.HtmlView.h"
#include "Tovik.Init.h"
#include "Tovik.NativeContainer.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* kTool = "tovik-view";
constexpr const char* kUsage = "usage: tovik-view FILE [--zoom Z]\n";

bool ParseZoom(std::string_view text, double& zoom) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), zoom);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(zoom) && zoom > 0;
}

// Why a file cannot be shown; empty when text holds it.
std::string ReadShowable(const std::string& path, std::string& text) {
    switch (ReadPageFile(path, text)) {
    case prRead:
        break;
    case prUnreadable:
        return "cannot read " + path;
    case prTooLarge:
        return path + " is larger than " + std::to_string(kPageMaxFileBytes >> 20) + " MiB";
    }
    if (PageTextKind(text) == ptkBinary)
        return path + " holds binary content";
    return {};
}

// The window, its view and the file shown.
class TViewer {
public:
    TViewer() {
        m_window.set_default_size(800, 600);
        m_view.SetBorderStyle(bsNone);
        m_view.set_size_request(-1, -1);
        m_window.add(m_view);
        m_view.OnFetchUrl() = [](void*, std::string_view url, TStream& stream, bool& success) {
            if (ReadFileUrl(url, stream))
                success = true;
        };
        m_view.OnAnchorClick() = [this](void*, TTovikElement*, std::string_view url) { FollowLink(url); };
        m_view.OnAfterPaint() = [this](void*) { JumpToPendingFragment(); };
        m_view.Core->Container->CaptionChangedHandler = [this](TTovikNativeContainer&) { UpdateTitle(); };
        m_window.signal_hide().connect([] { gtk_main_quit(); });
    }

    // Shows the file (text already read from it) and, after its first layout, its "#name".
    void Show(const std::filesystem::path& path, const std::string& text, std::string_view fragment) {
        m_path = path;
        m_fragment = fragment;
        m_view.LoadFromString(text, path.parent_path().string());
        UpdateTitle();
        m_view.grab_focus();
    }

    // Shows the window and, once it has its size, the file (text already read from it) in it, so
    // that the page is built for the view's real width.
    void Run(double zoom, const std::filesystem::path& path, const std::string& text) {
        m_view.SetZoom(zoom);
        m_window.show_all();
        while (gtk_events_pending())
            gtk_main_iteration();
        Show(path, text, "");
        gtk_main();
    }

private:
    void UpdateTitle() {
        const std::string& caption = m_view.Core->Container->DocumentCaption;
        const std::string name = m_path.filename().string();
        m_window.set_title(caption.empty() ? name + " - tovik-view" : caption + " - " + name);
    }

    void JumpToPendingFragment() {
        if (m_fragment.empty())
            return;
        const std::string target = "#" + m_fragment;
        m_fragment.clear();
        m_view.Core->DoAnchorClick(nullptr, target);
    }

    // A local file opens here; any other link is printed.
    void FollowLink(std::string_view url) {
        std::string_view rest = url;
        std::string fragment;
        if (const std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
            fragment = std::string(rest.substr(hash + 1));
            rest = rest.substr(0, hash);
        }
        if (const std::size_t query = rest.find('?'); query != std::string_view::npos)
            rest = rest.substr(0, query);
        std::filesystem::path target;
        if (rest.starts_with("file:"))
            target = FileUrlPath(rest);
        else if (!HasScheme(rest) && !rest.starts_with("//"))
            target = rest.empty() ? m_path : (m_path.parent_path() / PercentDecode(rest)).lexically_normal();
        if (target.empty()) {
            std::printf("link: %.*s\n", int(url.size()), url.data());
            std::fflush(stdout);
            return;
        }
        if (target == m_path && !fragment.empty()) {
            m_view.Core->DoAnchorClick(nullptr, "#" + fragment);
            return;
        }
        std::error_code error;
        if (std::filesystem::is_directory(target, error))
            target /= "index.html";
        std::string text;
        const std::string problem = ReadShowable(target.string(), text);
        if (!problem.empty()) {
            std::fprintf(stderr, "%s: %s\n", kTool, problem.c_str());
            return;
        }
        Show(target, text, fragment);
    }

    static bool HasScheme(std::string_view url) {
        const std::size_t colon = url.find(':');
        if (colon == std::string_view::npos || colon < 2)
            return false;
        for (std::size_t i = 0; i < colon; ++i) {
            const char c = url[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
                return false;
        }
        return true;
    }

    Gtk::Window m_window;
    TTovikHtmlView m_view;
    std::filesystem::path m_path;
    std::string m_fragment;
};

} // namespace

int main(int argc, char** argv) {
    double zoom = 1.0;
    const char* input = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--zoom" && i + 1 < argc) {
            if (!ParseZoom(argv[++i], zoom)) {
                std::fprintf(stderr, "%s: --zoom needs a number above 0\n", kTool);
                return 2;
            }
        } else if (arg.starts_with("-") || input != nullptr) {
            std::fputs(kUsage, stderr);
            return 2;
        } else {
            input = argv[i];
        }
    }
    if (input == nullptr) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string text;
    const std::string problem = ReadShowable(input, text);
    if (!problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", kTool, problem.c_str());
        return 1;
    }
    if (!TovikInitGtk(&argc, &argv)) {
        std::fprintf(stderr, "%s: cannot open a display\n", kTool);
        return 1;
    }
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(input, error).lexically_normal();
    TovikInitialize();
    int status = 0;
    try {
        TViewer viewer;
        viewer.Run(zoom, path, text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kTool, e.what());
        status = 1;
    }
    TovikFinalize();
    return status;
}
