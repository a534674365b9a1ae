/*
 * Looks up a row of the format table by its exact item text, or a disc rule by its disc kind, and
 * passes encoder-name mapping on to the encoding rules.
 */
#include "conversion/OutputFormats.h"

#include "media/EncodeRules.h"

// The comparison is exact and case-sensitive, so the doubled blanks in the item texts must match
// too.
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
    return encoding::AvailableEncoder(name);
}
