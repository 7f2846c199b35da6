#pragma once
// The progress panel of the picture screens: the log, the gauge, the stop button and the hints
// on the scales' FTP server (its account named with the password masked). The stop sets the
// data module's CancelFlag and the panel's own stop mark, which the running command keeps
// until it ends, so no later phase of it clears the request.

#include <QFrame>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TDM;

class PictureProgress : public QFrame
{
    Q_OBJECT

public:
    PictureProgress(TDM &dm, QWidget *parent);

    QPlainTextEdit *memLog;
    QProgressBar *CGauge1;
    QPushButton *btnExit;
    QLabel *lblAccount;

    // A command starts: the log emptied, the stop mark and CancelFlag cleared.
    void start();
    bool stopRequested() const;
    void log(const QString &line);
    // The gauge: value of maximum.
    void gauge(int value, int maximum);

private:
    TDM &m_dm;
    bool m_stop = false;
};
