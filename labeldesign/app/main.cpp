// Tagsmith: the label editor. Designs the labels of classic scales, keeps them in the label
// library beside the program, sends them to scales and fetches them back.
#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"
#include "labeldesign/model/LabelDM.h"
#include "labeldesign/ui/Unit_frmmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    chineseui::install();
    labeldesign::model::TDM dm;
    if (!dm.DataModuleCreate(QCoreApplication::applicationDirPath()))
        return 0;
    labeldesign::model::TKorvaneLabel label;
    label.SetName(QStringLiteral("KorvaneLabel"));
    labeldesign::ui::TFrmMain designer(dm, label);
    designer.show();
    return app.exec();
}
