/*
 * Rebuilds the scale sections of an ini file from a list of scales, saves it and then copies the
 * saved file into the label editor's folder. The copy reads from disk, so it has to follow a
 * successful save. A failed save ends the call with false, a failed copy is reported in the error
 * text alone.
 */
#include "transfer/ui/ScaleAddressFile.h"
#include "core/base/SafeSave.h"

#include "core/base/ProfileIni.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace transfer::ui {

bool copyFileOver(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    // The source is read completely before the target is touched, so a read error leaves the
    // target as it was.
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = in.errorString();
        return false;
    }
    return safesave::replaceFile(target, bytes, error);
}

bool writeScaleAddressIni(const QString &appPath, const QList<ScaleInfo> &rows, QString *error)
{
    // Cleared first, because the caller tells a failed copy from full success by this text alone.
    if (error)
        error->clear();
    // Logs the failure and fills the text for the user; whether the call fails is decided where it
    // is used.
    const auto fail = [error](const QString &file, const QString &reason) {
        qWarning().noquote() << file << "not written:" << reason;
        if (error)
            *error = QStringLiteral("电子秤地址文件保存失败,请在检查后重试!\n%1\n%2")
                             .arg(QDir::toNativeSeparators(file), reason);
    };
    // "C:\App" becomes "C:/App/"; an empty path stays empty, so the file name is then relative to
    // the working folder.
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
        // The section was erased above, so an unknown model is left with no Name instead of an old
        // one.
        if (link::isKnown(s.ScaleTypeNo))
            ini.writeString(section, QStringLiteral("Name"), link::modelName(s.ScaleTypeNo));
        ini.writeString(section, QStringLiteral("IP"), s.ScaleIP);
        ini.writeInteger(section, QStringLiteral("Port"), s.Port);
        // Each rewrite sets the result back to -1, so no earlier result is carried over.
        ini.writeInteger(section, QStringLiteral("Result"), -1);
        list << section;
    }
    ini.writeString(QStringLiteral("Scale"), QStringLiteral("ScaleNoList"), list.join(u','));
    if (!ini.save()) {
        fail(path, ini.errorString());
        return false;
    }

    // The label editor sends with its own copy.
    const QString editorDir = dir + QLatin1String(LabelEditorFolder);
    const QString copy = editorDir + u'/' + QLatin1String(ScaleAddressFileName);
    QString reason;
    if (QFileInfo(editorDir).isDir() && !copyFileOver(path, copy, &reason))
        fail(copy, reason);
    return true;
}

} // namespace transfer::ui
