/*
 * Implements the shared dialog look from fixed constants: margins and spacing for a top-level
 * layout, a heading widget that pairs a bold caption with a sunken rule, and one common minimum
 * width for a row of buttons.
 */
#include "app/WindowLook.h"

#include <QBoxLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace window_look {

namespace {
constexpr int kMargin = 12;
constexpr int kSpacing = 10;
constexpr int kMinButtonWidth = 88;
}  // namespace

void ApplyDialogMargins(QBoxLayout* layout) {
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
}

QWidget* SectionHeading(const QString& title, QWidget* parent) {
    auto* heading = new QWidget(parent);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);
    auto* caption = new QLabel(title, heading);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    auto* rule = new QFrame(heading);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    row->addWidget(caption);
    // Stretch 1 gives the rule all the width the caption leaves.
    row->addWidget(rule, 1);
    return heading;
}

void MatchButtonWidths(const QList<QPushButton*>& buttons) {
    int width = kMinButtonWidth;
    // Every button is measured before any is set, so each gets the widest size hint or 88; an
    // empty list changes nothing.
    for (const QPushButton* button : buttons) width = std::max(width, button->sizeHint().width());
    for (QPushButton* button : buttons) button->setMinimumWidth(width);
}

}  // namespace window_look
