#pragma once
// What the tests of the file lists' import commands share: source text in GBK, a delimited
// import solution and the solution chooser driven to a stored solution.

#include "core/dm/Unit_dm.h"
#include "core/tests/ScreenTestSupport.h"
#include "core/ui/Choosers.h"
#include "imports/solution/ImportSolutionFile.h"

#include <QComboBox>
#include <QPushButton>

#include <cstdint>
#include <initializer_list>

inline QByteArray gbk(const QString &text)
{
    return TDM::WideToCodePage(text, 936);
}

// A delimited solution (",", data from the first row) reading the given fields from columns 0,
// 1, ... in that order; every other field is left out.
inline imports::solution::ImportSolutionFile
delimitedSolution(std::initializer_list<imports::solution::Field> fields)
{
    imports::solution::ImportSolutionFile s;
    s.setKind(imports::solution::ImportSolutionFile::KindDelimited);
    s.setFileFormat(0);
    s.setStartRow(1);
    s.setSeparator(",");
    for (int f = 0; f < imports::solution::FieldCount; ++f)
        s.setColumn(imports::solution::Field(f), -1);
    std::int16_t column = 0;
    for (imports::solution::Field f : fields)
        s.setColumn(f, column++);
    return s;
}

// Answers every file chooser with *chosen as it is then, adding the filter it was asked with to
// *filters.
inline void answerFileChooser(const QString *chosen, QStringList *filters)
{
    choose::setFileHook([chosen, filters](QWidget *, const choose::FileRequest &r) {
        *filters << r.filter;
        return *chosen;
    });
}

// Picks the solution in the chooser and presses "立即导入", or closes the chooser when the name
// is empty.
inline void chooseSolution(const QString &name)
{
    onModal([name](QDialog *chooser) {
        if (name.isEmpty())
            return;
        auto *box = chooser->findChild<QComboBox *>("cboImportSolution");
        box->setCurrentIndex(box->findText(name));
        chooser->findChild<QPushButton *>("btnImport")->click();
    });
}
