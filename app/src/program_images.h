// The program's pictures, drawn in code: the toolbar's strip of eight images (118 x 63 pixels
// each, side by side, in toolbar order) and the program icon.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QVector>

inline constexpr int kToolbarImageWidth = 118;
inline constexpr int kToolbarImageHeight = 63;
inline constexpr int kToolbarImageCount = 8;

// The strip: 944 x 63 pixels on white, 24-bit colour.
QImage ToolbarStrip();
// The strip cut into its eight images.
QVector<QPixmap> ToolbarImages();
// The program icon at `size` x `size` pixels.
QPixmap ProgramIcon(int size);
