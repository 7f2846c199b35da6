#pragma once
// A small object inspector over the property rows: one line per row (name, value), values edited
// in place, a double click steps through a row's value list or opens the text-lines dialog.
// Accepted edits are reported through the designer's SetModified; refusals are shown and keep
// the value.

#include "labeldesign/ui/PropertyList.h"

#include <QWidget>

#include <functional>

class QTableWidget;

namespace labeldesign::ui {

class TfrxDesignerState;

class TfrxObjectInspector : public QWidget
{
    Q_OBJECT
public:
    // unit: the designer's measuring unit at the time of each rebuild.
    TfrxObjectInspector(TfrxDesignerState &state, std::function<int()> unit,
                        QWidget *parent = nullptr);

    // Rebuilds the rows for the present selection (after selection changes and refreshes).
    void UpdateProperties();
    QTableWidget *Grid() const { return m_grid; }
    const TfrxPropertyList &List() const { return m_list; }

private:
    void valueEdited(int row);
    void rowDoubleClicked(int row);
    void editLines(const QString &name);
    void modified();

    TfrxDesignerState &m_state;
    std::function<int()> m_unit;
    TfrxPropertyList m_list;
    QTableWidget *m_grid = nullptr;
    bool m_filling = false;
};

} // namespace labeldesign::ui
