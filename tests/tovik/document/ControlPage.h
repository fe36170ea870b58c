// A page of form controls hosted over the recording canvas, laid out at width 800, with clicks sent
// through the document. Shared by the tests of the form controls.
#pragma once

#include "FakeContainer.h"
#include "LayoutPage.h"
#include "RecordingCanvas.h"
#include "Tovik.Document.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TControlPage : public ::testing::Test {
protected:
    TRecordingCanvas canvas;
    TCanvasContainer container{canvas};
    std::unique_ptr<TTovikDocument> doc;
    // The elements whose click reached the host, in order.
    std::vector<const TTovikElement*>& clicks = container.ElementClicks;

    void Load(std::string_view html) { doc = LayoutHtml(html, container); }

    // The n-th element (from 0) of the kind in document order; null when there is none.
    template <typename T>
    T* Nth(std::size_t n = 0) const {
        for (const std::unique_ptr<TTovikElement>& element : doc->Elements)
            if (auto* found = dynamic_cast<T*>(element.get()); found != nullptr && n-- == 0)
                return found;
        return nullptr;
    }

    // The element whose id attribute is id.
    template <typename T = TTovikElement>
    T* ById(std::string_view id) const {
        return dynamic_cast<T*>(doc->GetElementById(id));
    }

    // The calls of painting element alone at the canvas origin, with an optional clip.
    std::vector<std::string> Paint(TTovikElement* element, const TTovikPosition* clip = nullptr) {
        canvas.Calls.clear();
        element->Draw(1, 0, 0, clip, element->GetRenderItem());
        return canvas.Calls;
    }

    // The centre of the element's content box in document coordinates.
    static TTovikPointF Centre(const TTovikElement* element) {
        const TTovikPosition box = element->GetRenderItem()->AbsolutePos();
        return {box.X + box.Width / 2, box.Y + box.Height / 2};
    }

    // A press and release at the point, laid out again afterwards as the view does.
    void ClickAt(TTovikPointF point) {
        doc->OnLButtonDown(nullptr, false, point.X, point.Y, point.X, point.Y);
        doc->OnLButtonUp(nullptr, point.X, point.Y, point.X, point.Y);
        LayoutDocument(*doc);
    }
    void Click(const TTovikElement* element) { ClickAt(Centre(element)); }
    // The pointer moved to the point (hover changes restyle), or out of the page.
    void MoveTo(TTovikPointF point) { doc->OnMouseOver(nullptr, point.X, point.Y, point.X, point.Y); }
    void Leave() { doc->OnMouseLeave(nullptr); }
};

// The calls among calls that start with prefix.
inline std::vector<std::string> CallsStarting(const std::vector<std::string>& calls, std::string_view prefix) {
    std::vector<std::string> result;
    for (const std::string& call : calls)
        if (call.starts_with(prefix))
            result.push_back(call);
    return result;
}
