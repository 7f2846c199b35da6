// Imgforge: converts the pictures of a folder to one format and size.
#include "core/ui/ChineseUi.h"
#include "core/ui/MessageBoxSink.h"
#include "tools/imgforge/Unit_frmmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    chineseui::install();
    TFrmImgforge FrmImgforge;
    FrmImgforge.show();
    return app.exec();
}
