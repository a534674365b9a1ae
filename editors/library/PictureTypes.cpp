/*
 * Describes the picture types of the library in two lists. One is the import dialog's filter,
 * built into the form QFileDialog takes. The other is the sorted extension list that
 * IsLibraryPicture searches to decide which files a category shows.
 */
#include "editors/library/PictureTypes.h"

#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

struct FilterEntry {
    const char* name;
    const char* patterns;  // separated by ';'
};

// Each entry becomes one line of the dialog's type list, in this order.
constexpr std::array<FilterEntry, 21> kFilter = {{
    {"All Pictures",
     "*.tif;*.gif;*.jpg;*.pcx;*.bmp;*.ico;*.cur;*.png;*.dcm;*.wmf;*.emf;*.tga;*.pxm;*.wbmp;*.jp2;"
     "*.j2k;*.dcx;*.crw;*.psd;*.iev"},
    {"Portable Network Graphics", "*.png"},
    {"CompuServe Bitmap", "*.gif"},
    {"JPEG Bitmap", "*.jpg;*.jpeg;*.jpe;*.jif"},
    {"PaintBrush", "*.pcx"},
    {"Windows Bitmap", "*.bmp;*.dib;*.rle"},
    {"Windows Icon", "*.ico"},
    {"Windows Cursor", "*.cur"},
    {"TIFF Bitmap", "*.tif;*.tiff;*.fax;*.g3n;*.g3f;*.xif"},
    {"DICOM Bitmap", "*.dcm;*.dic;*.dicom"},
    {"Windows Metafile", "*.wmf"},
    {"Enhanced Windows Metafile", "*.emf"},
    {"Targa Bitmap", "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix"},
    {"Portable Pixmap, GrayMap, BitMap", "*.pxm;*.ppm;*.pgm;*.pbm"},
    {"Wireless Bitmap", "*.wbmp"},
    {"JPEG2000", "*.jp2"},
    {"JPEG2000 Code Stream", "*.j2k;*.jpc;*.j2c"},
    {"Multipage PCX", "*.dcx"},
    {"Camera RAW", "*.crw;*.cr2;*.nef;*.raw;*.pef;*.raf;*.x3f;*.bay;*.orf;*.srf;*.mrw;*.dcr;*.sr2"},
    {"Photoshop PSD", "*.psd"},
    {"Vectorial objects", "*.iev"},
}};

// The extensions the library lists, sorted for the look-up.
constexpr std::array<std::string_view, 45> kShown = {
    ".bay",   ".bmp", ".cr2", ".crw",  ".cur", ".dcm", ".dcr",  ".dcx", ".dib",
    ".dic",   ".emf", ".fax", ".g3f",  ".g3n", ".gif", ".icb",  ".ico", ".j2k",
    ".jp2",   ".jpc", ".jpe", ".jpeg", ".jpg", ".mrw", ".nef",  ".orf", ".pcx",
    ".pef",   ".pgm", ".png", ".ppm",  ".psd", ".pxm", ".raf",  ".raw", ".srf",
    ".targa", ".tga", ".tif", ".tiff", ".vda", ".vst", ".wbmp", ".wmf", ".x3f",
};
// binary_search needs the sorted order, so an extension added out of place stops the build.
static_assert(std::is_sorted(kShown.begin(), kShown.end()));

}  // namespace

// Each entry becomes "name (patterns)" with the semicolons turned into spaces. For example, {"JPEG
// Bitmap", "*.jpg;*.jpeg;*.jpe;*.jif"} gives "JPEG Bitmap (*.jpg *.jpeg *.jpe *.jif)".
QString LibraryPictureFilter() {
    QStringList entries;
    for (const FilterEntry& entry : kFilter) {
        const QString patterns = QLatin1String(entry.patterns);
        entries << QStringLiteral("%1 (%2)").arg(
            QLatin1String(entry.name),
            QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return entries.join(QStringLiteral(";;"));
}

// Only the text from the last dot counts, dot included. So "a.tar.PNG" gives ".png" and is shown,
// while a name without a dot never is.
bool IsLibraryPicture(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    const QByteArray extension = name.mid(dot).toLower().toUtf8();
    return std::binary_search(kShown.begin(), kShown.end(),
                              std::string_view(extension.constData(), extension.size()));
}
