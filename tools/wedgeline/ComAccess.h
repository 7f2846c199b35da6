#pragma once
// The scale's serial port and the cut of what it sends into texts. A text ends at the first
// line break (bytes of the same read after it belong to it), after 20 ms of silence following
// its last byte, or, at 256 bytes without a line break, 20 ms after the byte that filled it;
// bytes beyond the 256th start the next text.
//
// At most MaxWaiting bytes wait to be cut: a device that sends faster than texts can be typed
// (a USB serial line streaming without pause) would otherwise fill memory. What waits when that
// bound is reached is dropped and counted; inputDropped says so the first time.

#include <QByteArray>
#include <QObject>
#include <QSerialPort>
#include <QTimer>

class ComAccess : public QObject
{
    Q_OBJECT
public:
    static constexpr qsizetype TextSize = 256;
    static constexpr int SilenceMs = 20;
    // The reader's queue: room for 32 whole texts while the typing catches up.
    static constexpr qint64 MaxWaiting = 8192;

    explicit ComAccess(QObject *parent = nullptr);
    ~ComAccess() override;

    // Opens the device exclusively with the given line settings, no flow control, and drops
    // whatever waited in its queues. False on failure (the port is then closed).
    [[nodiscard]] bool OpenPort(const QString &name, qint32 baud, QSerialPort::Parity parity,
                                QSerialPort::StopBits stopBits, QSerialPort::DataBits byteSize);
    void ClosePort();
    // Texts are cut from what arrives from here on, and from what waited since the open.
    void startReading();
    bool opened() const { return m_port.isOpen(); }
    // Why the last OpenPort failed.
    const QString &errorString() const { return m_error; }
    // Bytes dropped because more waited than the reader's queue holds.
    qint64 dropped() const { return m_dropped; }

signals:
    // One text as it came, at most TextSize bytes.
    void textRead(const QByteArray &text);
    // The first drop since the port was opened.
    void inputDropped();

private:
    void readAvailable();
    void endText();

    QSerialPort m_port;
    QTimer m_silence;
    QByteArray m_text;
    QString m_error;
    bool m_reading = false;
    qint64 m_dropped = 0;
};
