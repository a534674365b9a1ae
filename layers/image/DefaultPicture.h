#pragma once
// The picture a picture layer shows when it has none of its own: the image
// editor's picture until one is chosen, a new layer whose file cannot be
// read, and a template's layer whose picture is missing. Our own logo, drawn
// by code, so it needs no file beside the program.

struct PictureFrame;

// 64 x 64: a teal tile with rounded corners and a white "T", transparent
// around the corners (the mask carries the soft edge).
const PictureFrame& DefaultPicture();
