// SPDX-License-Identifier: MIT
// What a text area that holds its text in bounded blocks (see TextBlocks.h) offers beyond
// QPlainTextEdit, for those who speak in offsets of the text the user knows: assistive
// technology (TextAreaAccessibility.h, AccessibleEvents.h).
//
// What holds: joints() describes the document as it is, except while QTextDocument reports a
// change, when it still describes the text before it.

#pragma once

#include "JointIndex.h"

#include <QString>

class LogicalTextArea
{
public:
    virtual const TextBlocks::JointIndex &joints() const = 0;
    // Replaces the text between two offsets of the text the user knows, as one undo step, the
    // way a paste would; the caret stays where it is.
    virtual void replaceLogicalRange(int from, int to, const QString &text) = 0;

protected:
    ~LogicalTextArea() = default;
};
