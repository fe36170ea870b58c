// The walk over render boxes with which inline layout collects the items of a line: the boxes to
// step into (inline boxes) are walked through, announced on entry and exit when asked, and the
// selected boxes (atomic inlines and floats) are handed to the callback.
#pragma once

#include "Tovik.RenderItem.h"

#include <functional>

// What the callback is told about a box.
enum TTovikIterateKind : uint8_t { ikItem, ikEnter, ikLeave };

using TTovikRenderPredicate = bool (*)(const TTovikRenderItem* box);
using TTovikIterateCallback = std::function<void(TTovikRenderItem* box, TTovikIterateKind kind)>;

// Walks the children of root in order: a child goInside accepts is entered (its children walked the
// same way, between an enter and a leave call when notifyEnterLeave); another child is given to
// callback as an item when select is null or accepts it. Each child list is walked over the length
// it had when the walk reached it, by position, so the callback may append to it.
void TovikIterateElements(TTovikRenderItem* root, bool notifyEnterLeave, TTovikRenderPredicate goInside,
                          TTovikRenderPredicate select, const TTovikIterateCallback& callback);
// Display inline and not floated.
bool TovikGoInsideInline(const TTovikRenderItem* box);
// Display inline-block, inline-table, inline-text, inline-flex or inline-grid, or floated.
bool TovikSelectInline(const TTovikRenderItem* box);
