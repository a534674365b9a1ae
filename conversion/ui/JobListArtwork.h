#pragma once
// The pictures the job list is drawn from, made by code: the list area's
// background, the two row backgrounds and the shading picture multiplied
// over the whole list once it holds jobs.

#include <QImage>

// 435 x 408, the window's background under the list.
QImage JobListBackground();
// 434 x 81 with transparent corners; one picture for the selected row, one
// for the others.
QImage JobRowPicture(bool selected);
// 435 x 408 grey levels: a soft shadow under the tool bar and at the foot.
QImage JobListShading();

// Multiplies the colour bytes of `picture` with those of `shading` (same
// size, both RGB32): each byte becomes (a x b) >> 8.
void MultiplyPicture(QImage& picture, const QImage& shading);
