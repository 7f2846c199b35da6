#include "transfer/ui/ScaleAddressFile.h"
#include "core/base/SafeSave.h"

#include "core/base/ProfileIni.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace transfer {

bool copyFileOver(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return false;
    return safesave::replaceFile(target, bytes);
}

bool writeScaleAddressIni(const QString &appPath, const QList<ScaleInfo> &rows)
{
    QString dir = QDir::fromNativeSeparators(appPath);
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    const QString path = dir + QLatin1String(ScaleAddressFileName);

    ProfileIni ini(path);
    // Every numbered section goes, 255 included: a scale 255 deleted from the registry must
    // not stay reachable through a stale section.
    for (int no = 0; no <= 255; ++no)
        ini.eraseSection(QString::number(no));

    QStringList list;
    for (const ScaleInfo &s : rows) {
        const QString section = QString::number(s.ScaleNo);
        if (scalemodel::isKnown(s.ScaleTypeNo))
            ini.writeString(section, QStringLiteral("Name"), scalemodel::modelName(s.ScaleTypeNo));
        ini.writeString(section, QStringLiteral("IP"), s.ScaleIP);
        ini.writeInteger(section, QStringLiteral("Port"), s.Port);
        ini.writeInteger(section, QStringLiteral("Result"), -1);
        list << section;
    }
    ini.writeString(QStringLiteral("Scale"), QStringLiteral("ScaleNoList"), list.join(u','));
    if (!ini.save()) {
        qWarning().noquote() << "ScaleAddress.ini not written:" << ini.errorString();
        return false;
    }

    const QString editorDir = dir + QLatin1String(LabelEditorFolder);
    if (QFileInfo(editorDir).isDir()
        && !copyFileOver(path, editorDir + u'/' + QLatin1String(ScaleAddressFileName)))
        qWarning().noquote() << "ScaleAddress.ini not copied into" << editorDir;
    return true;
}

} // namespace transfer
