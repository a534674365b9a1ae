#include "conversion/OutputFormats.h"

namespace {

// Encoders this FFmpeg build lacks and what stands in for them. The AMR
// entries take both the codec names (what the 3GP muxer asks for by
// default) and the encoder names of the libraries that would provide them.
struct EncoderSubstitute {
    const char* wanted;
    const char* present;
};
constexpr EncoderSubstitute kEncoderSubstitutes[] = {
    {"libfaac", "aac"}, {"amr_nb", "aac"},         {"libopencore_amrnb", "aac"},
    {"amr_wb", "aac"},  {"libvo_amrwbenc", "aac"},
};

}  // namespace

const OutputFormat* FindOutputFormat(const QString& item) {
    for (const OutputFormat& row : kOutputFormats)
        if (item == QLatin1String(row.item)) return &row;
    return nullptr;
}

const DiscRule* FindDiscRule(DiscTarget disc) {
    for (const DiscRule& rule : kDiscRules)
        if (rule.disc == disc) return &rule;
    return nullptr;
}

QString AvailableEncoder(const QString& name) {
    for (const EncoderSubstitute& s : kEncoderSubstitutes)
        if (name == QLatin1String(s.wanted)) return QString::fromLatin1(s.present);
    return name;
}
