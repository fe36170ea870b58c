// One pass through the document layer with outside input, shared by the document's fuzz target and
// the smoke test that runs the HTML tree-construction vectors through it.
//
// The input up to its first NUL byte is the page; whatever follows that byte is the text of every
// style sheet the page links. The page is built with the fixed-metric host and the fake render
// boxes; then one element, chosen from the input's length, is hovered and the styles that change refreshed, the
// document is rebuilt, its render tree is rebuilt twice, and the document is destroyed. A broken
// invariant aborts: the element tree's links disagree or reach an element that neither the document
// nor a generated element owns, a render box belongs to such an element, a rebuild flag stays set,
// or two render-tree rebuilds give different trees.
#pragma once

#include <string_view>

void WorkOutDocument(std::string_view input);
