/*
 * Paints the program's pictures with QPainter at run time. ToolbarStrip walks kDrawers and
 * kCaptions by the same index and shifts the painter one image width to the right for each entry,
 * so every Draw function works in local coordinates. Below each drawing it writes the caption, and
 * ToolbarImages cuts that strip back into separate pixmaps. The Draw functions share the helpers
 * Arrow, Sheet, Workbook and RecordRows and the file's colour constants. ProgramIcon stands apart
 * and paints a 64-unit design scaled to the requested size.
 */
#include "program_images.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Index i is the caption of the image drawn by kDrawers[i]; both arrays follow the toolbar order.
const char* const kCaptions[kToolbarImageCount] = {
    "Auto import", "Local import", "Manual import", "Report",
    "Edit",        "Export",       "Delete",        "Rename item"};

const QColor kInk(0x33, 0x3d, 0x4a);
const QColor kBlue(0x2f, 0x6f, 0xc4);
const QColor kGreen(0x2e, 0x8b, 0x57);
const QColor kRed(0xc6, 0x3b, 0x32);
const QColor kPaper(0xfa, 0xfb, 0xfd);

// Draws a 4-pixel round-capped shaft and an arrowhead at `to`. The head is two 9-pixel wings that
// start at the tip on the reversed line and turn 35 degrees to either side. For (55,23) to (75,23)
// the reversed angle is 180, so the wings point at 215 and 145 degrees, back toward `from`. Leaves
// the pen set to `color`.
void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& color) {
  QPen pen(color, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.drawLine(from, to);
  QLineF line(to, from);
  QLineF wing1 = line;
  wing1.setLength(9);
  wing1.setAngle(line.angle() + 35);
  QLineF wing2 = line;
  wing2.setLength(9);
  wing2.setAngle(line.angle() - 35);
  p.drawLine(wing1);
  p.drawLine(wing2);
}

// A sheet of paper with a folded corner at `r`.
void Sheet(QPainter& p, const QRectF& r) {
  // The outline cuts off the top-right corner with an 8-pixel diagonal, and the two lines drawn
  // after the fill add the crease of the fold. Leaves the ink pen and the paper brush set.
  QPainterPath path;
  path.moveTo(r.topLeft());
  path.lineTo(r.right() - 8, r.top());
  path.lineTo(r.right(), r.top() + 8);
  path.lineTo(r.bottomRight());
  path.lineTo(r.bottomLeft());
  path.closeSubpath();
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(kPaper);
  p.drawPath(path);
  p.drawLine(QPointF(r.right() - 8, r.top()), QPointF(r.right() - 8, r.top() + 8));
  p.drawLine(QPointF(r.right() - 8, r.top() + 8), QPointF(r.right(), r.top() + 8));
}

// A spreadsheet: a sheet with a green grid.
void Workbook(QPainter& p, const QRectF& r) {
  Sheet(p, r);
  p.setPen(QPen(kGreen, 1.2));
  for (int i = 1; i < 4; ++i) {
    // Three rules spread over the sheet below a 10-pixel top margin. For a 36-pixel-high sheet at
    // top 5, (36-14)/4 is 5.5, so y is 20.5, 26 and 31.5.
    const qreal y = r.top() + 10 + i * (r.height() - 14) / 4;
    p.drawLine(QPointF(r.left() + 4, y), QPointF(r.right() - 4, y));
  }
  // One column rule 3 pixels left of centre, running from below the fold to 4 pixels above the
  // bottom.
  p.drawLine(QPointF(r.center().x() - 3, r.top() + 12), QPointF(r.center().x() - 3, r.bottom() - 4));
}

// A list: rows with a check box each.
void RecordRows(QPainter& p, const QRectF& r, int highlighted) {
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(Qt::white);
  p.drawRect(r);
  // There are always four equal rows, so a 32-pixel-high box gives 8-pixel rows. A `highlighted`
  // value outside 0 to 3 shades no row.
  const qreal h = r.height() / 4;
  for (int i = 0; i < 4; ++i) {
    QRectF row(r.left(), r.top() + i * h, r.width(), h);
    // The shading starts one pixel inside the top and left edges, so the fill does not cover the
    // outer frame there.
    if (i == highlighted) p.fillRect(row.adjusted(1, 1, 0, 0), QColor(0xcf, 0xe2, 0xfa));
    // The pen and brush are reset for every row because the frame used a thicker pen and a white
    // brush, and the check box must stay unfilled.
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(row.left() + 3, row.center().y() - 2.5, 5, 5));
    p.drawLine(QPointF(row.left() + 12, row.center().y()), QPointF(row.right() - 4, row.center().y()));
  }
}

void DrawAutoImport(QPainter& p) {
  // The instrument: a cabinet with a display and a sample rack.
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(0xe4, 0xe9, 0xf1));
  p.drawRoundedRect(QRectF(10, 6, 40, 34), 4, 4);
  p.setBrush(QColor(0x9f, 0xd3, 0xf5));
  p.drawRect(QRectF(15, 11, 18, 12));
  p.setBrush(kBlue);
  for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(15 + i * 9, 28, 6, 6));
  Arrow(p, QPointF(55, 23), QPointF(75, 23), kBlue);
  RecordRows(p, QRectF(80, 7, 30, 32), 3);
}

void DrawLocalImport(QPainter& p) {
  Workbook(p, QRectF(14, 5, 30, 36));
  Arrow(p, QPointF(50, 23), QPointF(72, 23), kGreen);
  RecordRows(p, QRectF(78, 7, 30, 32), 3);
}

void DrawManualImport(QPainter& p) {
  RecordRows(p, QRectF(22, 7, 44, 32), 3);
  // A pen writing a new row.
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  QPolygonF pen;
  // A slanted pen body with its point at the lower left; the green plus drawn next to it is the
  // added row.
  pen << QPointF(74, 40) << QPointF(96, 12) << QPointF(101, 16) << QPointF(79, 44) << QPointF(72, 46);
  p.drawPolygon(pen);
  p.setPen(QPen(kGreen, 3.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(90, 30), QPointF(104, 30));
  p.drawLine(QPointF(97, 23), QPointF(97, 37));
}

void DrawReport(QPainter& p) {
  Sheet(p, QRectF(40, 4, 36, 38));
  p.setPen(Qt::NoPen);
  // Three bars 6 pixels wide stand on y = 36 at x 46, 55 and 64. The first is 12 high and spans y
  // 24 to 36; the axis line below sits one pixel lower, at y 37.
  const QColor bars[3] = {kBlue, kGreen, kRed};
  const int heights[3] = {12, 22, 16};
  for (int i = 0; i < 3; ++i) {
    p.setBrush(bars[i]);
    p.drawRect(QRectF(46 + i * 9, 36 - heights[i], 6, heights[i]));
  }
  p.setPen(QPen(kInk, 1));
  p.drawLine(QPointF(44, 37), QPointF(72, 37));
}

void DrawEdit(QPainter& p) {
  RecordRows(p, QRectF(14, 7, 58, 32), 1);
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(0xf2, 0xb1, 0x34));
  QPolygonF pen;
  // The same pen outline as in Manual import, only larger; the second polygon caps its upper end
  // at the edge from (94,6) to (100,11).
  pen << QPointF(68, 34) << QPointF(94, 6) << QPointF(100, 11) << QPointF(74, 39) << QPointF(66, 41);
  p.drawPolygon(pen);
  p.setBrush(QColor(0xe8, 0x8f, 0x8f));
  p.drawPolygon(QPolygonF() << QPointF(94, 6) << QPointF(97, 3) << QPointF(103, 8) << QPointF(100, 11));
}

void DrawExport(QPainter& p) {
  RecordRows(p, QRectF(10, 7, 30, 32), 0);
  Arrow(p, QPointF(46, 23), QPointF(68, 23), kGreen);
  Workbook(p, QRectF(74, 5, 30, 36));
}

void DrawDelete(QPainter& p) {
  // A waste bin with a red cross.
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(QColor(0xe4, 0xe9, 0xf1));
  QPolygonF bin;
  bin << QPointF(42, 12) << QPointF(76, 12) << QPointF(72, 44) << QPointF(46, 44);
  p.drawPolygon(bin);
  p.drawRect(QRectF(38, 7, 42, 5));
  p.drawRect(QRectF(53, 3, 12, 4));
  // Three slats inside the tapering bin. Their top ends are at x 51, 59 and 67, and each bottom
  // end shifts by -(i-1), to 52, 59 and 66, so the outer slats lean in with the sides.
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(51 + i * 8, 17), QPointF(51 + i * 8 - (i - 1), 40));
  p.setPen(QPen(kRed, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(78, 22), QPointF(96, 40));
  p.drawLine(QPointF(96, 22), QPointF(78, 40));
}

void DrawRename(QPainter& p) {
  // This changes the painter's font, but ToolbarStrip sets the caption font after every drawer, so
  // this font never reaches the caption.
  QFont f("DejaVu Sans", 15, QFont::Bold);
  p.setFont(f);
  p.setPen(QPen(kInk, 1.5));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(10, 9, 34, 28), 4, 4);
  p.drawRoundedRect(QRectF(74, 9, 34, 28), 4, 4);
  // Text takes only the pen's colour, so the pen is swapped between the two letters.
  p.setPen(kInk);
  p.drawText(QRectF(10, 9, 34, 28), Qt::AlignCenter, "A");
  p.setPen(kBlue);
  p.drawText(QRectF(74, 9, 34, 28), Qt::AlignCenter, "B");
  Arrow(p, QPointF(49, 23), QPointF(69, 23), kBlue);
}

using DrawFn = void (*)(QPainter&);
// This array must keep the order of kCaptions, because ToolbarStrip calls entry i for slot i.
const DrawFn kDrawers[kToolbarImageCount] = {DrawAutoImport, DrawLocalImport, DrawManualImport,
                                             DrawReport,     DrawEdit,        DrawExport,
                                             DrawDelete,     DrawRename};

}  // namespace

QImage ToolbarStrip() {
  // The strip is one slot per image wide: 118 x 8 = 944 pixels. RGB888 has no alpha channel, so
  // everything is painted over the white fill.
  QImage strip(kToolbarImageWidth * kToolbarImageCount, kToolbarImageHeight, QImage::Format_RGB888);
  strip.fill(Qt::white);
  QPainter p(&strip);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont caption("DejaVu Sans");
  caption.setPixelSize(11);
  for (int i = 0; i < kToolbarImageCount; ++i) {
    // save and restore around each slot undo the translation, clip, pen, brush and font a drawer
    // leaves behind, so no slot affects the next.
    p.save();
    p.translate(i * kToolbarImageWidth, 0);
    // The clip is in translated coordinates, so a drawing that runs past the slot width is cut off
    // instead of spilling into the next slot.
    p.setClipRect(0, 0, kToolbarImageWidth, kToolbarImageHeight);
    kDrawers[i](p);
    p.setFont(caption);
    p.setPen(kInk);
    // The caption band runs from y 46 to 62, below the drawings and within the 63-pixel height.
    p.drawText(QRect(0, 46, kToolbarImageWidth, 16), Qt::AlignCenter, kCaptions[i]);
    p.restore();
  }
  return strip;
}

QVector<QPixmap> ToolbarImages() {
  const QImage strip = ToolbarStrip();
  QVector<QPixmap> images;
  for (int i = 0; i < kToolbarImageCount; ++i) {
    // Slot i starts at x = i x 118, so image 2 covers columns 236 to 353.
    images.push_back(QPixmap::fromImage(
        strip.copy(i * kToolbarImageWidth, 0, kToolbarImageWidth, kToolbarImageHeight)));
  }
  return images;
}

QPixmap ProgramIcon(int size) {
  QPixmap icon(size, size);
  // The transparent fill lets the background show through at the badge's rounded corners.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything below uses a 64 x 64 design grid. For size 32 the scale is 0.5, so the 60-unit
  // rounded square becomes 30 pixels with a 1-pixel margin.
  p.scale(size / 64.0, size / 64.0);
  QLinearGradient back(0, 0, 0, 64);
  back.setColorAt(0, QColor(0x3b, 0x82, 0xd6));
  back.setColorAt(1, QColor(0x1f, 0x4e, 0x94));
  p.setPen(Qt::NoPen);
  p.setBrush(back);
  p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  // A test tube over a rising line of results.
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(14, 10, 12, 40), 6, 6);
  p.setBrush(QColor(0x7f, 0xd8, 0x9a));
  p.drawRoundedRect(QRectF(16, 30, 8, 18), 4, 4);
  p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPolygonF line;
  line << QPointF(32, 46) << QPointF(40, 36) << QPointF(46, 40) << QPointF(54, 20);
  p.drawPolyline(line);
  return icon;
}
