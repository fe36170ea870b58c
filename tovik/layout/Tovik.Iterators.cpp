/*
 * A depth-first walk that reports boxes through a callback, plus two predicates that steer it
 * through inline content.
 */
#include "Tovik.Iterators.h"

void TovikIterateElements(TTovikRenderItem* root, bool notifyEnterLeave, TTovikRenderPredicate goInside,
                          TTovikRenderPredicate select, const TTovikIterateCallback& callback) {
    const std::size_t count = root->ChildCount();
    // The second test ends the walk early if the callback shortens the list: of 3 children cut to
    // 2, index 2 is not read.
    for (std::size_t i = 0; i < count && i < root->ChildCount(); ++i) {
        TTovikRenderItem* child = root->ChildItem(i);
        if (goInside != nullptr && goInside(child)) {
            if (notifyEnterLeave)
                callback(child, ikEnter);
            TovikIterateElements(child, notifyEnterLeave, goInside, select, callback);
            if (notifyEnterLeave)
                callback(child, ikLeave);
        } else if (select == nullptr || select(child)) {
            callback(child, ikItem);
        }
    }
}

bool TovikGoInsideInline(const TTovikRenderItem* box) {
    // A floated inline box fails here but passes TovikSelectInline, so it is reported whole and
    // its children are not visited.
    return box->Css().Display == tdInline && box->Css().Float == efNone;
}

bool TovikSelectInline(const TTovikRenderItem* box) {
    const TTovikDisplay display = box->Css().Display;
    return TovikIsAtomicInline(display) || display == tdInlineText || box->Css().Float != efNone;
}
