#pragma once
// The find dialog of the record grids (Ctrl+F on the grid): asks for a text and moves to the
// next cell of a shown column that holds it, letter case ignored, from the row after the
// current one to the end and then from the top. Rows not read yet are read as the search
// reaches them.

class QTableView;
class QWidget;

namespace grid {

// Shows the dialog ("FindDialog", title "查找") and searches; nothing on cancel or empty text.
void findInGrid(QTableView *view, QWidget *parent);

} // namespace grid
