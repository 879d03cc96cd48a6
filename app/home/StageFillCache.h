#pragma once
// The stage picture of the start-up screen and of the pages next to it, as
// scaled for its size, kept in the user's cache folder. Decoding the subject picture and scaling it is
// the longest job before the first frame; a start at the size of the last
// one maps the kept pixels instead. Anything unexpected in the file (another
// size, source or Qt, a short or damaged file) is a miss, and the file is
// written again.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace brevanto::app::stage_fill_cache {

// Where the files lie: the application's cache folder, or none.
QString folder();

// The fill kept for `name` (a subject's storage id) scaled from `source`
// to cover `px` device pixels, or a null image. Its pixels are the file's,
// mapped.
QImage load(const QString& dir, const QString& name, const QString& source, QSize px);

// Whether `fill` is one load() mapped and still holds.
bool isMapped(const QImage& fill);

// Lets the pages of a mapped `fill` go from memory; they are read from the
// file again when next drawn. Nothing for any other image.
void release(const QImage& fill);

// Copies `area` of a mapped `fill` from its file into `out` (row r of the
// area at out + r * outStride), leaving the mapping's pages alone. False
// when `fill` is not mapped or the file cannot be read.
bool readRows(const QImage& fill, const QRect& area, uchar* out, qsizetype outStride);

// The size the fill kept for `name` from `source` covers, or an empty size.
QSize keptSize(const QString& dir, const QString& name, const QString& source);

// Keeps `fill` for the next start; written aside and renamed, so a process
// killed while writing leaves the old file or none. False on any failure.
bool store(const QString& dir, const QString& name, const QString& source, QSize px, const QImage& fill);

}  // namespace brevanto::app::stage_fill_cache
