/*
 * Holds the rules for adding video files. The filter table pairs a label with a pattern list, and
 * the same table, lower-cased and joined into one string, is what ExtensionPasses searches for a
 * file's suffix. ListFolderFiles lists one folder level without subfolders or dot-names.
 * UnrecognisedMessage and DuplicateMessage build the texts for refused and repeated files over a
 * shared name list capped at nine entries.
 */
#include "conversion/AddRules.h"

#include <QDir>
#include <QFileInfo>

const FileFilter kVideoFileFilters[11] = {
    {"AVI *.avi;*.avm;*.avs", "*.avi;*.avm;*.avs"},
    {"MPEG *.mpg;*.mpeg;*.m1v;*.mp2;*.DAT", "*.mpg;*.mpeg;*.m1v;*.mp2;*.DAT"},
    {"Windows Media *.wmv;*.wm;*.asf", "*.wmv;*.wm;*.asf"},
    {"DVD *.vob", "*.vob"},
    {"MicroSoft TV *.dvr-ms", "*.dvr-ms"},
    {"RealMedia *.rm;*.rmvb", "*.rm;*.rmvb"},
    {"Flash Video *.flv;*.swf", "*.flv;*.swf"},
    {"QuickTime *.mov", "*.mov"},
    // Beyond the classic list, the containers of today that FFmpeg reads:
    // web and phone video, broadcast and camera files, raw streams.
    {"Other Video Files "
     "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts;*.webm;*.m4v;*.ogv;*.mxf;"
     "*.f4v;*.divx;*.mjpeg;*.mjpg;*.y4m;*.3g2;*.mk3d;*.ivf;*.nut;*.wtv",
     "*.mp4;*.3gp;*.mkv;*.ogm;*.ts;*.tp;*.ifo;*.nsv;*.m2ts;*.mts;*.webm;*.m4v;*.ogv;*.mxf;"
     "*.f4v;*.divx;*.mjpeg;*.mjpg;*.y4m;*.3g2;*.mk3d;*.ivf;*.nut;*.wtv"},
    {"All Supported Video Files  "
     "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;"
     "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS;*.WEBM;*.M4V;*.OGV;*.MXF;"
     "*.F4V;*.DIVX;*.MJPEG;*.MJPG;*.Y4M;*.3G2;*.MK3D;*.IVF;*.NUT;*.WTV",
     "*.AVI;*.AVM;*.ASF;*.WMV;*.AVS;*.FLV;*.SWF;*.MKV;*.MOV;*.3GP;*.MP4;*.MPG;*.MPEG;*.DAT;"
     "*.OGM;*.VOB;*.RM;*.RMVB;*.TS;*.TP;*.IFO;*.NSV;*.M2TS;*.MTS;*.WEBM;*.M4V;*.OGV;*.MXF;"
     "*.F4V;*.DIVX;*.MJPEG;*.MJPG;*.Y4M;*.3G2;*.MK3D;*.IVF;*.NUT;*.WTV"},
    {"All Files *.*", "*.*"},
};

// Built once, on the first call, from every label and pattern list joined with '|'. Later calls
// return the same string.
const QString& LowerCaseFilterText() {
    static const QString text = [] {
        QStringList parts;
        for (const FileFilter& f : kVideoFileFilters) {
            parts << QString::fromLatin1(f.label) << QString::fromLatin1(f.patterns);
        }
        return parts.join(u'|').toLower();
    }();
    return text;
}

// "clip.MKV" gives ".mkv", which is found in the lower-cased text. A name without a dot has an
// empty suffix and is refused.
bool ExtensionPasses(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.isEmpty()) return false;
    return LowerCaseFilterText().contains(u'.' + suffix.toLower());
}

// `base` always ends in '/', so "a" and "a/" both give "a/x". Entries come in the file system's
// own order.
QStringList ListFolderFiles(const QString& folder) {
    QString base = folder;
    if (!base.endsWith(u'/')) base += u'/';
    QStringList paths;
    const QDir dir(base);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Hidden and System are listed only so the name test decides: names starting with '.' and
        // folders are dropped here.
        if (entry.fileName().startsWith(u'.') || entry.isDir()) continue;
        paths << base + entry.fileName();
    }
    return paths;
}

namespace {

// At most nine names, each followed by its reason in brackets (when there
// is one) and a line break; "......" once a tenth name is met.
QString NameList(const QStringList& paths, const QStringList& reasons) {
    QString list;
    for (int i = 0; i < paths.size(); ++i) {
        // With twelve paths, nine names are written, then "......", and the loop stops.
        if (i == 9) {
            list += QStringLiteral("......");
            break;
        }
        list += paths[i];
        // `reasons` may be shorter than `paths`; a missing or empty reason adds nothing.
        if (i < reasons.size() && !reasons[i].isEmpty())
            list += QStringLiteral(" (%1)").arg(reasons[i]);
        list += u'\n';
    }
    return list;
}

}  // namespace

QString UnrecognisedMessage(const QStringList& paths, const QStringList& reasons) {
    // No paths gives an empty message. The count appears in the heading only for two or more.
    if (paths.isEmpty()) return {};
    const QString head =
        paths.size() == 1
            ? QStringLiteral("Tessaly does not recognizing file: 1")
            : QStringLiteral("Tessaly does not recognizing files (%1):").arg(paths.size());
    return head + QStringLiteral("\n\n") + NameList(paths, reasons);
}

QString DuplicateMessage(const QStringList& paths) {
    // No paths gives an empty message. The list carries no reasons.
    if (paths.isEmpty()) return {};
    const QString head =
        paths.size() == 1
            ? QStringLiteral("Below file can not be added again :")
            : QStringLiteral("Below files can not be added again (%1):").arg(paths.size());
    return head + QStringLiteral("\n\n") + NameList(paths, {});
}
