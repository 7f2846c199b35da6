#pragma once
// One run of Pushrun: fetch the source (local file, FTP into tmp/, or the database view), turn
// it into the standard PLU text (and, where the source has them, extra texts) under tmp/, send
// both with flag 0 to the scales of ScaleAddress.ini, and log every step and, after a failed
// send, each scale's result. The work files in tmp/ are removed when the run ends, whatever its
// outcome; each listed scale's Result in ScaleAddress.ini is written once, when the sends are
// over: 0 when every send of the run reached it, else the first failure.
//
// A run never throws: an error that a step does not handle itself is logged and ends the run
// before anything is sent, and the schedule goes on.

#include "autodownload/run/PushrunSettings.h"
#include "imports/solution/ConvertSupport.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>

namespace autodownload::run {

// Table codes of the two sends.
inline constexpr int PluTextTable = 1207;
inline constexpr int EtTextTable = 1209;

class PushrunRun
{
public:
    // appPath: the program folder with a trailing '/'. The settings are read at every run, so
    // changes of the settings dialog act at once.
    PushrunRun(const QString &appPath, const PushrunSettings &settings,
               imports::solution::LogSink log);

    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    // Whether spreadsheets can be read (the data module's SheetLibReady).
    bool sheetReady = true;
    // How long the FTP server may take to greet and log in (tests on a loaded machine give it
    // more room).
    int ftpConnectTimeoutMs = 1000;

    // Called with each work file of a run just before it is removed (tests read them here).
    std::function<void(const QString &path)> workFileDone;

    // btnRunClick: byHand for "立即执行", false for a scheduled run.
    void run(bool byHand);

    // tmp/kv_<yyyyMMddHHmmsszzz>.txt of this moment (made unique when it exists already).
    QString workFilePath();
    [[nodiscard]] bool BuildStandardTextFile(const QString &output);
    // Sends both files and stores the scales' results in ScaleAddress.ini (also when a send
    // throws).
    void SendFilesToScales(const QString &pluPath, const QString &etPath);
    // Reads ScaleNoList and marks each listed scale's result of this run as not known yet (-1);
    // returns the list as read. Nothing is written until the sends are over.
    QString ResetScaleResults();
    // Logs each listed scale's result of the last send.
    void LogScaleResults();
    // Writes the run's results into ScaleAddress.ini in one safe save (none when nothing
    // changed); false, logged, when the file could not be written.
    bool StoreScaleResults();

    // The source file of the current run.
    const QString &sourcePath() const { return m_sourcePath; }

private:
    [[nodiscard]] bool fetchSource();
    [[nodiscard]] bool convertCommonFormat(const QString &output, const QString &etPath);
    [[nodiscard]] int sendToScale(const QString &list, int table, const QString &path);
    void logDataFileError(int code);
    void removeWorkFiles(const QString &output);

    QString m_appPath;
    const PushrunSettings &m_settings;
    imports::solution::LogSink m_log;
    QString m_sourcePath;
    QList<int> m_listed; // the scales of ScaleNoList, ascending
    QMap<int, int> m_results; // scale -> result of this run so far (-1: not reached)
    QMap<int, int> m_lastSend; // scale -> result of the last send
};

// Scale numbers 1..254 named in a ScaleNoList, in ascending order.
QList<int> listedScales(const QString &scaleNoList);

} // namespace autodownload::run
