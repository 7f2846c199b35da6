#pragma once
// The chooser's commands on a stored solution, for every dialog that offers them on its own
// combo box of solution names (the chooser TFrmImportMain, Pushrun's settings dialog): modify in
// the wizard, delete, export to a .KSLN file, import from one. The chosen solution is the combo
// box's trimmed text; the list that they change and save to ImportSolution.lst is its entries.

#include <QString>

#include <functional>

class QComboBox;
class QWidget;
class TFrmImportSetting;

namespace imports::ui {

struct Target
{
    QWidget *parent = nullptr;
    QString appPath;
    QComboBox *combo = nullptr;
    bool sheetLibReady = true;
    // Shows the wizard modally (tests replace it to drive the wizard themselves).
    std::function<void(TFrmImportSetting &wizard)> runWizard;
};

void modifySolution(const Target &t);
void deleteSolution(const Target &t);
void exportSolution(const Target &t);
void importSolution(const Target &t);

} // namespace imports::ui
