// Imgforge: converts the pictures of a folder to one format and size.
#include "core/ui/MessageBoxSink.h"
#include "tools/imgforge/Unit_frmmain.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    msg::installMessageBoxSink();
    TFrmImgforge FrmImgforge;
    FrmImgforge.show();
    return app.exec();
}
