#pragma once
// Copies a smart scale's pictures, recognition model files and logs into a local data folder,
// and sends the pictures (with their index) and the model files from there to chosen scales.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDM;

class TFrmAIDataRecvSend : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAIDataRecvSend(TDM &dm, QWidget *parent = nullptr);

    QLineEdit *edtPicDir;
    QPushButton *btnSelPicDir;
    QRadioButton *rb01, *rb02, *rb03;
    QPushButton *btnReadFromScale, *btnSendToScale, *btnClose;
    QPlainTextEdit *memLog;
    QProgressBar *CGauge1;
    QPushButton *btnExit;
    QLabel *lblAccount;

private:
    void btnSelPicDirClick();
    void btnReadFromScaleClick();
    void btnSendToScaleClick();
    // The data folder of edtPicDir ending with "/", after its two checks; empty when refused.
    QString dataFolder();
    void hold(bool on);
    void log(const QString &line);
    void gauge(int value, int maximum);
    bool readFolder(const QString &address, const QString &remote, const QString &first,
                    const QString &second, const QString &local, const QString &what);
    bool stopped() const;

    TDM &m_dm;
    bool m_stop = false;
};
