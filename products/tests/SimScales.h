#pragma once
// Simulated scales for the screen tests: scale 1 on 127.0.0.1 and scale 2 on a closed port,
// written into ScaleAddress.ini of the test's program folder, which the transfer layer reads.

#include "core/base/ProfileIni.h"
#include "transfer/link/TransferLink.h"
#include "transfer/sim/SimScale.h"

#include <QDir>
#include <QtEndian>

#include <memory>

struct SimScales
{
    simscale::SimScale scale;
    bool start(const QString &folder)
    {
        if (!scale.start("127.0.0.1", 0))
            return false;
        ProfileIni ini(QDir(folder).filePath("ScaleAddress.ini"));
        ini.writeString("1", "Name", "TK00-5211");
        ini.writeString("1", "IP", "127.0.0.1");
        ini.writeInteger("1", "Port", scale.port());
        ini.writeString("2", "Name", "TK00-5211");
        ini.writeString("2", "IP", "127.0.0.1");
        ini.writeInteger("2", "Port", 1); // nothing listens there
        ini.writeString("Scale", "ScaleNoList", "1,2");
        transfer::TransferSettings s;
        s.addressFolder = folder;
        s.connectTimeoutMs = 500;
        s.answerTimeoutMs = 1000;
        s.retries = 0;
        transfer::SetTransferSettings(s);
        return ini.save();
    }
    // PLU numbers the scale holds, in its key order.
    QList<int> pluNumbers() const
    {
        QList<int> list;
        for (const auto &r : scale.records(1207))
            list << qFromLittleEndian<qint32>(r.data());
        return list;
    }
};
