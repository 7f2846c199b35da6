#pragma once
// Painting the keyboard sheet: on a painter set up in millimetres, and on an A4 landscape page
// (margins 10 mm left and top) through the print preview.

#include "layouts/data/KeySheet.h"

class QPainter;
class QPrinter;
class QWidget;

namespace layouts::ui {

// Sets a printer up for the sheet: A4 landscape, margins 10 mm left and top, none else.
void SetUpSheetPrinter(QPrinter &printer);
// Paints the sheet on one page of the printer; false when the painter could not start.
bool PrintKeySheet(const data::KeySheet &sheet, QPrinter &printer);
// The modal print preview of the sheet.
void PreviewKeySheet(const data::KeySheet &sheet, QWidget *parent);

} // namespace layouts::ui
