// SPDX-License-Identifier: MIT
// What assistive technology gets from a PlainTextArea: the text as the user knows it.

#pragma once

// Qt's own interface for a plain text area reads each block as a paragraph, so that every soft
// joint would reach a screen reader as a line break and shift every offset after it. Installs,
// once, an interface that speaks in offsets of the text as the user knows it (a joint takes
// none, a line break is one LF), and an update handler that translates Qt's text events for
// the areas into those offsets. An update handler installed before stays the next in line.
void installTextAreaAccessibility();
