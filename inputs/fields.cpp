/*
 * Derives the window's starting texts from kFields and tells which later-added fields have a text
 * worth keeping.
 */
#include "inputs/fields.h"

TFieldTexts DefaultFieldTexts(std::string_view decimalSeparator) {
    TFieldTexts texts;
    for (const TField& field : kFields) {
        std::string& text = texts.*field.text;
        for (char c : field.defaultText) {
            // Only decimal fields get the separator, so a motor name keeps its commas.
            if (field.kind == fkDecimal && c == ',')
                text += decimalSeparator;
            else
                text += c;
        }
    }
    return texts;
}

bool KeepsLaterField(const TField& field, const std::string& text) {
    return !field.later || text != field.defaultText;
}
