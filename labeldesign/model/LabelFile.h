#pragma once
// The .Label file: one object per line, attributes in the classes' property order, texts as the
// hex of their GBK bytes. The packet converter finds attributes by text search, so the writer's
// layout is a contract (see LabelToScale.h).

#include "labeldesign/model/LabelObjects.h"

#include <QByteArray>
#include <QString>

namespace labeldesign::model {

// The text of a document (CR LF line ends, ASCII only).
QByteArray saveLabelText(TKorvaneLabel &doc);
// Writes the file through a safe save (written in full, then put in place). False and *error on
// failure; the old file then stays as it was.
[[nodiscard]] bool saveLabelFile(TKorvaneLabel &doc, const QString &path, QString *error = nullptr);

// Reads a document from text: syntax errors throw std::runtime_error("Invalid file format") and
// leave the document without pages; unknown classes and bad values are collected in LoadErrors.
void loadLabelText(TKorvaneLabel &doc, const QByteArray &text);
// LoadFromFile: clears the document; false when the file does not exist. Throws as above.
[[nodiscard]] bool loadLabelFile(TKorvaneLabel &doc, const QString &path);

// One object without its children as "<Class attrs/>" (the clipboard form), and back.
QByteArray elementText(TfrxComponent &obj);
TfrxComponent *elementFromText(const QByteArray &text, TfrxComponent *parent, QStringList *errors);

// Number forms of the file: shortest decimal with up to 15 significant digits, point separator.
QByteArray formatFloat(double v);

} // namespace labeldesign::model
