#pragma once
// The shared look of the small dialogs (options, video information): the
// same margins, spacing and button sizes, so they read as one program.

#include <QList>

class QBoxLayout;
class QPushButton;
class QString;
class QWidget;

namespace window_look {

// How far a section's contents sit right of its heading.
inline constexpr int kSectionIndent = 8;

// Outer margins and spacing of a dialog's top-level layout.
void ApplyDialogMargins(QBoxLayout* layout);

// A section title: bold caption followed by a thin rule across the window.
QWidget* SectionHeading(const QString& title, QWidget* parent);

// Gives the buttons one common width (the widest one's, at least 88 px), so
// a row of OK / Cancel / Reset looks even.
void MatchButtonWidths(const QList<QPushButton*>& buttons);

}  // namespace window_look
