// SPDX-License-Identifier: MIT
// What assistive technology is told of a text area's changes, caret and selection.
//
// What holds: every text, caret and selection event of a LogicalTextArea reaches the platform
// in offsets of the text the user knows (a joint takes none, a line break is one LF), with the
// texts the user knows; a change that only cut or joined blocks is not told at all. Events of
// every other object pass on unchanged.

#pragma once

// Installs, once, the update handler that translates them; the handler installed before stays
// the next in line. Called by installTextAreaAccessibility().
void installTextEventTranslation();
