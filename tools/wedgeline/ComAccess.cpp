#include "tools/wedgeline/ComAccess.h"

#include <utility>

ComAccess::ComAccess(QObject *parent) : QObject(parent)
{
    m_silence.setSingleShot(true);
    m_silence.setTimerType(Qt::PreciseTimer);
    m_silence.setInterval(SilenceMs);
    // The port stops taking bytes from the device when this much waits.
    m_port.setReadBufferSize(MaxWaiting);
    connect(&m_port, &QSerialPort::readyRead, this, &ComAccess::readAvailable);
    connect(&m_silence, &QTimer::timeout, this, &ComAccess::endText);
}

ComAccess::~ComAccess()
{
    ClosePort();
}

bool ComAccess::OpenPort(const QString &name, qint32 baud, QSerialPort::Parity parity,
                         QSerialPort::StopBits stopBits, QSerialPort::DataBits byteSize)
{
    ClosePort();
    m_error.clear();
    m_dropped = 0;
    m_port.setPortName(name);
    if (!m_port.open(QIODevice::ReadWrite)) {
        m_error = m_port.errorString();
        return false;
    }
    if (!m_port.setBaudRate(baud) || !m_port.setParity(parity) || !m_port.setStopBits(stopBits)
        || !m_port.setDataBits(byteSize) || !m_port.setFlowControl(QSerialPort::NoFlowControl)
        || !m_port.clear(QSerialPort::AllDirections)) {
        m_error = m_port.errorString();
        m_port.close();
        return false;
    }
    return true;
}

void ComAccess::startReading()
{
    m_reading = true;
    readAvailable();
}

void ComAccess::ClosePort()
{
    m_reading = false;
    m_silence.stop();
    m_text.clear();
    if (m_port.isOpen())
        m_port.close();
}

void ComAccess::readAvailable()
{
    if (!m_reading || !m_port.isOpen())
        return;
    // The queue is full: the device sends faster than its texts can be typed. What waits can
    // never be typed in time; it goes, so that what comes next is typed while it is fresh.
    if (m_port.bytesAvailable() >= MaxWaiting) {
        // readAll, not skip: reading past what waits restarts the port's intake, which stopped
        // when its queue was full.
        const qint64 waiting = m_port.readAll().size();
        const bool first = m_dropped == 0;
        m_dropped += waiting;
        if (first)
            emit inputDropped();
    }
    while (m_text.size() < TextSize) {
        const QByteArray chunk = m_port.read(TextSize - m_text.size());
        if (chunk.isEmpty())
            return;
        m_text += chunk;
        if (chunk.contains('\r') || chunk.contains('\n')) {
            m_silence.stop();
            emit textRead(std::exchange(m_text, QByteArray()));
        } else {
            m_silence.start();
        }
    }
    // Full without a line break: what follows stays queued until the silence ends the text.
}

void ComAccess::endText()
{
    if (!m_text.isEmpty())
        emit textRead(std::exchange(m_text, QByteArray()));
    readAvailable();
}
