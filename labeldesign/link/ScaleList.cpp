/*
 * Keeps an editable table of scales, loaded from and saved to an ini file, and the input logic
 * that adds or changes its rows. Rows are numbered from 1 and are independent of the scale number
 * they hold. Edits touch the table in memory only; nothing reaches the file until SaveScaleList
 * runs. Loading, saving and input apply the same address check and port range.
 */
#include "labeldesign/link/ScaleList.h"

#include "core/base/ProfileIni.h"
#include "core/base/ShowMsg.h"
#include "labeldesign/convert/LabelText.h"

#include <algorithm>

namespace labeldesign::link {

namespace {

using msg::Caption;

// A cell as a decimal number; 0 when it is not one.
int cellNumber(const QString &cell, int def = 0)
{
    int v = 0;
    return convert::parseInt(cell.trimmed().toStdString(), v) ? v : def;
}

bool validAddress(const QString &ip)
{
    return convert::isValidIPv4(ip.toStdString());
}

bool listPort(int port)
{
    return port >= kMinListPort && port <= kMaxListPort;
}

} // namespace

ScaleListModel::ScaleListModel(const QString &iniPath) : m_path(iniPath) { }

// Valid sections are packed into the rows from the top: if only sections 2 and 7 are valid, they
// fill rows 1 and 2 and keep 2 and 7 as their numbers. Rows loaded before are discarded first.
void ScaleListModel::LoadScaleList()
{
    m_rows.fill(ScaleListRow());
    const ProfileIni ini(m_path);
    int r = 1;
    for (int n = 1; n <= kScaleListRows; ++n) {
        const QString section = QString::number(n);
        const QString ip = ini.readString(section, QStringLiteral("IP"), QString());
        const int port = ini.readInteger(section, QStringLiteral("PORT"), 3001);
        if (!validAddress(ip) || !listPort(port))
            continue;
        row(r++) = { QString::number(n), ip, QString::number(port) };
    }
}

bool ScaleListModel::SaveScaleList(QString *error)
{
    ProfileIni ini(m_path);
    // Leaves before anything is erased, so a file that could not be read is not overwritten with
    // the table.
    if (!ini.loaded()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    // Sections are erased first so that scales deleted or renumbered in the table do not survive
    // in the file. Rows that fail the checks below are not written back.
    for (int n = 1; n <= kScaleListRows; ++n)
        ini.eraseSection(QString::number(n));
    for (const ScaleListRow &r : m_rows) {
        const int no = cellNumber(r.No);
        const int port = cellNumber(r.Port);
        if (!validAddress(r.IP) || no < 1 || no > kScaleListRows || !listPort(port))
            continue;
        const QString section = QString::number(no);
        ini.writeString(section, QStringLiteral("NAME"), section);
        ini.writeString(section, QStringLiteral("IP"), r.IP);
        ini.writeInteger(section, QStringLiteral("PORT"), port);
    }
    if (!ini.isModified())
        return true;
    if (!ini.save()) {
        if (error)
            *error = ini.errorString();
        return false;
    }
    return true;
}

int ScaleListModel::usedRows() const
{
    return static_cast<int>(std::count_if(m_rows.begin(), m_rows.end(),
                                          [](const ScaleListRow &r) { return !r.isFree(); }));
}

// Leaves the outputs untouched for a free row. In a used row, a number cell that does not parse
// gives scale number 0, while such a port cell gives 3001.
bool ScaleListModel::entryOf(int r, int &scaleNo, QString &ip, int &port) const
{
    const ScaleListRow &cells = row(r);
    if (cells.isFree())
        return false;
    scaleNo = cellNumber(cells.No);
    ip = cells.IP;
    port = cellNumber(cells.Port, 3001);
    return true;
}

bool ScaleListModel::btnDelClick(int r)
{
    if (row(r).isFree())
        return false;
    if (msg::show(QStringLiteral("确定要删除所选择的秤吗?"), Caption, msg::QuestionBox)
        != msg::IDYES)
        return false;
    // Moves the following rows up by one, so the deletion leaves no gap; the last row is then
    // cleared, as it would otherwise appear twice.
    for (int i = r; i < kScaleListRows; ++i)
        row(i) = row(i + 1);
    row(kScaleListRows) = ScaleListRow();
    return true;
}

ScaleAddressInput::ScaleAddressInput(ScaleListModel &list, Mode mode, int changedRow)
    : m_list(list),
      m_mode(mode),
      m_row(changedRow)
{
}

void ScaleAddressInput::setSpinScaleNo(int v)
{
    m_scaleNo = std::clamp(v, 1, kScaleListRows);
}

void ScaleAddressInput::setSpinPort(int v)
{
    m_port = std::clamp(v, kMinListPort, kMaxListPort);
}

ScaleAddressInput::Outcome ScaleAddressInput::btnOkClick()
{
    auto refuse = [](const QString &text) {
        msg::show(text, Caption, msg::InfoBox);
        return Refused;
    };
    if (!validAddress(edtIP))
        return refuse(QStringLiteral("请输入正确的IP地址!"));
    const QString ip = edtIP.trimmed();
    for (int r = 1; r <= kScaleListRows; ++r) {
        // The row being changed is not compared with itself, or keeping its number or address
        // would be refused as a duplicate.
        if (m_mode == ChangeMode && r == m_row)
            continue;
        const ScaleListRow &cells = m_list.row(r);
        if (cellNumber(cells.No) == m_scaleNo)
            return refuse(QStringLiteral("相同的秤号已存在,请在检查后重试!"));
        if (cells.IP.trimmed() == ip)
            return refuse(QStringLiteral("相同的秤地址已存在,请在检查后重试!"));
    }
    int target = m_row;
    if (m_mode == ChangeMode && (target < 1 || target > kScaleListRows))
        return Refused;
    if (m_mode == AddMode) {
        // Rows start at 1, so 0 can stand for "no free row found"; the loop stops at the first
        // free one.
        target = 0;
        for (int r = 1; r <= kScaleListRows && target == 0; ++r)
            if (m_list.row(r).isFree())
                target = r;
        if (target == 0)
            return refuse(QStringLiteral("秤列表已满,请在检查后重试!"));
    }
    m_list.row(target) = { QString::number(m_scaleNo), ip, QString::number(m_port) };
    if (m_mode == ChangeMode)
        return Changed;
    // Prepares the input for the next scale. At the highest number the clamp keeps the value, so
    // another add is refused as a duplicate until a different number is set.
    setSpinScaleNo(m_scaleNo + 1);
    edtIP.clear();
    return Added;
}

} // namespace labeldesign::link
